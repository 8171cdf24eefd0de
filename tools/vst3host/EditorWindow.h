#pragma once
// The host's side of a plug-in editor on Linux: a top-level X11 window of our own that
// embeds the plug-in's view through the VST 3 view interface, as Linux hosts do.
//
//   vst3host::RunLoop& loop = module->runLoop();
//   auto win = vst3host::EditorWindow::open(*plugin, loop, error);
//   win->runFor(500);                          // drive the run loop: X events, timers
//   win->click(100, 60);  win->drag(...);      // synthetic mouse events to the plug-in's window
//   win->saveScreenshot("editor.png");
//   win.reset();                               // removed(), setFrame(null), release
//
// Opening: createView("editor") on the edit controller, isPlatformTypeSupported
// ("X11EmbedWindowID"), setFrame (a frame that offers the run loop), getSize, a window of
// that size, attached(window). After attached the plug-in's child window is found, shown
// when its _XEMBED_INFO asks for it and told it is embedded (XEMBED_EMBEDDED_NOTIFY).
//
// The window has its own X connection, separate from the plug-in's (as in a real host), and
// registers it with the run loop so that closing the window ends runUntilClosed.
//
// A lost X connection does not end the process: the first window installs a process-wide
// I/O error handler that records the display and returns, and each window's connection
// gets an exit handler that marks it lost; the window then stops reading it and leaves the
// run loop, and its calls do nothing. (libX11 1.7 or later.)
//
// Threads: one thread, the one that drives the run loop.

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/vst3/vst3.h"
#include "tools/vst3host/Plugin.h"
#include "tools/vst3host/RunLoop.h"

namespace vst3host {

class EditorWindow
{
public:
  // Null with error when the plug-in has no editor, refuses X11 embedding or attaching, or
  // no X display can be opened.
  static std::unique_ptr<EditorWindow> open(Plugin& plugin, RunLoop& loop, std::string& error,
                                            const char* title = "vst3host editor");
  ~EditorWindow();

  EditorWindow(const EditorWindow&) = delete;
  EditorWindow& operator=(const EditorWindow&) = delete;

  IPlugView* view() const { return mView; }
  PlugFrame& frame() { return *mFrame; }
  Display* display() const { return mDisplay; }
  Window window() const { return mWindow; }
  // The plug-in's child window inside ours (0 when there is none).
  Window pluginWindow() const;
  // The size getSize reported when the view was opened.
  const ViewRect& size() const { return mSize; }
  // The answer of attached.
  tresult attachResult() const { return mAttachResult; }

  // Detaches the view (removed), takes the frame away and releases the view. Safe to call
  // more than once; the destructor calls it.
  tresult close();
  bool isOpen() const { return mView != nullptr; }
  // True once the user closed the window (window manager's close, or the window destroyed).
  bool closedByUser() const { return mClosedByUser; }
  // True once the window's own X connection has broken.
  bool connectionLost() const { return mLost; }
  // Every display the process-wide I/O error handler was called for, in order.
  static std::vector<Display*> ioErrorDisplays();

  // Runs the run loop (and our own X events) for about ms milliseconds.
  void runFor(int ms);
  // Runs until the user closes the window, or for at most maxMs (negative: no limit).
  void runUntilClosed(int maxMs = -1);

  // ---- Synthetic input for tests: events sent to the plug-in's window, as the X server
  // would deliver them (coordinates in the plug-in's window). state: X modifier and button
  // masks held. Each call flushes and runs the loop briefly so the plug-in sees the event.
  void press(int x, int y, unsigned button = 1, unsigned state = 0);
  void release(int x, int y, unsigned button = 1, unsigned state = 0);
  void motion(int x, int y, unsigned state);
  void click(int x, int y, unsigned button = 1, unsigned state = 0);
  void doubleClick(int x, int y, unsigned state = 0);
  // Press at (x, y), move to (x, y + dy) in steps of at most 4 pixels, release.
  void drag(int x, int y, int dy, unsigned state = 0);
  void wheel(int x, int y, int steps, unsigned state = 0);
  // Moves the X clock of the synthetic events on (double-click timing).
  void advanceTime(unsigned long ms) { mTime += ms; }

  // The plug-in window's pixels as 0x00RRGGBB words, row by row; false when unreadable.
  bool grab(std::vector<std::uint32_t>& pixels, int& width, int& height) const;
  bool saveScreenshot(const std::string& pngPath) const;
  // _XEMBED_INFO of the plug-in's window: the flags word, or -1 when it is missing.
  long xembedFlags() const;

private:
  EditorWindow() = default;
  // The steps of opening, in order: the display, the view (createView, the platform type,
  // the frame, the size), our window of that size, attached, the plug-in's window embedded,
  // our connection watched by the run loop.
  bool create(Plugin& plugin, RunLoop& loop, std::string& error, const char* title);
  bool openView(Plugin& plugin, RunLoop& loop, std::string& error);
  void createTopWindow(const char* title);
  void embedPluginWindow();
  void handleOwnEvents();
  static void markLost(Display* d, void* self);
  void sendButton(int type, int x, int y, unsigned button, unsigned state);
  void settle();

  class EventPump;
  RunLoop* mLoop = nullptr;
  std::unique_ptr<PlugFrame> mFrame;
  std::unique_ptr<EventPump> mPump;
  IPlugView* mView = nullptr;
  ViewRect mSize;
  tresult mAttachResult = kResultFalse;
  bool mAttached = false;
  bool mClosedByUser = false;
  bool mLost = false;
  bool mPumpRegistered = false;

  Display* mDisplay = nullptr;
  Window mWindow = 0;
  Atom mDeleteAtom = 0;
  unsigned long mTime = 1000;
};

}  // namespace vst3host
