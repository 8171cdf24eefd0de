#include "platform/igraphics/XConnectionWatch.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// The watched displays and the handler ours stands in front of.
struct Watched
{
  std::mutex mutex;
  std::vector<std::uintptr_t> keys;
  XIOErrorHandler previous = nullptr;  // never null while installed
  bool installed = false;
} gWatched;

std::uintptr_t KeyOf(Display* d)
{
  return reinterpret_cast<std::uintptr_t>(d);
}

int OnIOError(Display* d)
{
  Watched& w = gWatched;
  XIOErrorHandler previous = nullptr;
  {
    std::lock_guard<std::mutex> lock(w.mutex);
    if (std::find(w.keys.begin(), w.keys.end(), KeyOf(d)) != w.keys.end())
      return 0;  // ours: Xlib goes on to the display's exit handler, which marks it lost
    previous = w.previous;
  }
  return previous(d);
}

// Puts the previous handler back when ours is the one in place; another handler in front of
// ours may pass displays on to ours, so then both stay. Under w.mutex.
void Uninstall(Watched& w)
{
  if (!w.installed)
    return;
  // Xlib only swaps handlers: put the previous one back and look at what was in place.
  const XIOErrorHandler current = XSetIOErrorHandler(w.previous);
  if (current == &OnIOError)
    w.installed = false;
  else
    XSetIOErrorHandler(current);
}

// Our handler must not stay in Xlib once this module's code is unloaded. Declared after
// gWatched, so destroyed before it.
struct UninstallAtUnload
{
  ~UninstallAtUnload()
  {
    std::lock_guard<std::mutex> lock(gWatched.mutex);
    Uninstall(gWatched);
  }
} gUninstallAtUnload;

}  // namespace

void XConnectionWatch::Start(Display* d)
{
  Stop();
  Watched& w = gWatched;
  {
    std::lock_guard<std::mutex> lock(w.mutex);
    w.keys.push_back(KeyOf(d));
    if (!w.installed)
    {
      w.previous = XSetIOErrorHandler(&OnIOError);
      w.installed = true;
    }
  }
  mKey = KeyOf(d);
  mLost = false;
  XSetIOErrorExitHandler(d, &XConnectionWatch::OnLost, this);
}

void XConnectionWatch::Stop()
{
  if (mKey == 0)
    return;
  Watched& w = gWatched;
  std::lock_guard<std::mutex> lock(w.mutex);
  w.keys.erase(std::find(w.keys.begin(), w.keys.end(), mKey));
  mKey = 0;
  mLost = false;
  if (w.keys.empty())
    Uninstall(w);
}

void XConnectionWatch::OnLost(Display*, void* self)
{
  static_cast<XConnectionWatch*>(self)->mLost = true;
}
