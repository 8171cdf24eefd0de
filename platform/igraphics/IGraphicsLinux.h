#pragma once
// The editor on Linux: IGraphics with views embedded in the host's X11 window. The bitmaps
// are read from the bundle that holds the loaded module (<bundle>/Contents/Resources/).
//
// Threads: as IGraphics; views are created and destroyed on the host's main thread.

#include <vector>

#include "platform/igraphics/IGraphics.h"

class X11PlugView;

class IGraphicsLinux : public IGraphics
{
public:
  IGraphicsLinux(IPlugBase* plug, int width, int height, int fps = 0);
  // Views the host still holds lose their window and handlers here and stay harmless.
  ~IGraphicsLinux() override;

  // A new view, or null when no X display can be reached (the plug-in works on without).
  Steinberg::IPlugView* CreatePlugView() override;

  // The resource folder of the bundle holding this module: <bundle>/Contents/Resources
  // (empty outside a bundle).
  static std::string BundleResourceDir();

  // Called by a view as it is destroyed.
  void ViewDestroyed(X11PlugView* view);
  int NViews() const { return static_cast<int>(mViews.size()); }

private:
  std::vector<X11PlugView*> mViews;
};
