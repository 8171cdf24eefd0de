#include "platform/igraphics/IGraphicsLinux.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>

#include "platform/igraphics/X11PlugView.h"
#include "platform/vst3/Module.h"

IGraphicsLinux::IGraphicsLinux(IPlugBase* plug, int width, int height, int fps)
  : IGraphics(plug, width, height, fps)
{
  SetResourceDir(BundleResourceDir());
}

IGraphicsLinux::~IGraphicsLinux()
{
  // GraphicsGone may make a view drop out of mViews; work on a copy.
  const std::vector<X11PlugView*> views = mViews;
  for (X11PlugView* v : views)
    v->GraphicsGone();
  mViews.clear();
}

std::string IGraphicsLinux::BundleResourceDir()
{
  const std::string& bundle = Steinberg::ModuleBundlePath();
  if (bundle.empty())
    return std::string();
  return bundle + "/Contents/Resources";
}

Steinberg::IPlugView* IGraphicsLinux::CreatePlugView()
{
  // A display that cannot be reached now will not be reachable in attached either: say so
  // at once, so that the host shows no empty window.
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name)
    return nullptr;
  Display* probe = XOpenDisplay(nullptr);
  if (!probe)
    return nullptr;
  XCloseDisplay(probe);

  X11PlugView* view = new X11PlugView(this);
  mViews.push_back(view);
  return view;
}

void IGraphicsLinux::ViewDestroyed(X11PlugView* view)
{
  mViews.erase(std::remove(mViews.begin(), mViews.end(), view), mViews.end());
}
