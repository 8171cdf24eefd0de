#pragma once
// Keeps a lost X connection of ours from ending the host's process.
//
// Xlib treats a broken connection as fatal: it calls the process-wide I/O error handler,
// whose default prints a message and calls exit, and then the display's own exit handler,
// whose default calls exit too. For a watched connection both return instead: the connection
// is marked lost (Lost()), Xlib's calls on it do nothing from then on, and the owner stops
// using it and closes it.
//
// While any connection is watched, our handler is the process's I/O error handler, put in
// front of the one that was there. For every display that is not watched (the host's own) it
// calls that previous handler, so the host's handling of its own connections is unchanged.
// When the last watch stops, and when the module is unloaded, the previous handler is put
// back, unless another handler has since been put in front of ours (it may pass displays on
// to ours): ours then stays, passing everything on, and is never installed twice.
//
// Threads: Start, Stop and Lost on the thread that uses the connection (the host's UI
// thread). The process-wide handler runs on whatever thread meets an I/O error, for the
// host's displays too; what it reads is under a mutex of its own.
// Failure: Start allocates; std::bad_alloc propagates and nothing is watched then.

#include <X11/Xlib.h>

#include <cstdint>

class XConnectionWatch
{
public:
  XConnectionWatch() = default;
  ~XConnectionWatch() { Stop(); }
  XConnectionWatch(const XConnectionWatch&) = delete;
  XConnectionWatch& operator=(const XConnectionWatch&) = delete;

  // Watches d, a connection we have just opened, before any request is made on it.
  void Start(Display* d);
  // Ends the watch, once the connection is closed (XCloseDisplay, which may still meet the
  // loss, runs while it is watched). Nothing happens when nothing is watched.
  void Stop();
  // True once the watched connection has broken.
  bool Lost() const { return mLost; }

private:
  static void OnLost(Display* d, void* self);

  std::uintptr_t mKey = 0;  // the watched display's address; 0: none
  bool mLost = false;
};
