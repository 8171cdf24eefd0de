#pragma once
// The editor's view as a VST 3 host embeds it on Linux: a child window of the host's X11
// window (platform type "X11EmbedWindowID", XEmbed with the mapped flag set), of the editor's
// fixed size, driven entirely by the host's run loop: the X connection's descriptor is
// watched for events and a timer runs the editor's redraw at its frame rate. There is no
// thread of our own.
//
// Each attached view has its own X connection, opened in attached and closed in removed
// after the run loop has forgotten our handlers; nothing of X is shared between views or
// instances.
//
// A lost connection (the X server gone) never ends the host's process (XConnectionWatch):
// at the end of the callback that meets the loss the view lets go of its handlers, window
// and connection, as removed does, and from then on stays attached and harmless, showing
// nothing, until the host calls removed and releases it.
//
// Threads: every call comes on the host's main (UI) thread.
// Reference count: as CPluginView (1 for the creator); the handlers registered with the run
// loop are this object, kept alive during each callback.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <vector>

#include "platform/igraphics/IGraphics.h"
#include "platform/igraphics/XConnectionWatch.h"
#include "platform/vst3/CPluginView.h"

class IGraphicsLinux;

class X11PlugView : public Steinberg::CPluginView,
                    public Steinberg::IPlugViewContentScaleSupport,
                    public Steinberg::Linux::IEventHandler,
                    public Steinberg::Linux::ITimerHandler,
                    public IGraphicsSurface
{
public:
  // Two presses of the left button closer than this (milliseconds, in the X server's clock)
  // and kDoubleClickSlop pixels make a double-click.
  static constexpr unsigned long kDoubleClickMs = 400;
  static constexpr int kDoubleClickSlop = 4;

  explicit X11PlugView(IGraphicsLinux* graphics);

  // The editor is being destroyed: the view lets go of its window and handlers and refuses
  // to attach again.
  void GraphicsGone();

  // Our child window while attached, else 0 (for tests).
  Window GetWindow() const { return mWindow; }

  // FUnknown: IPlugView, IPlugViewContentScaleSupport, IEventHandler, ITimerHandler.
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override;
  Steinberg::uint32 PLUGIN_API release() override;

  // IPlugView
  // Opens our own X connection and creates the child window in parent. kResultFalse when no
  // display, no run loop (neither from the frame nor from the factory's host context) or no
  // usable visual is there, or the parent is not a window; nothing is left behind then.
  Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override;
  Steinberg::tresult PLUGIN_API removed() override;
  // The size is fixed: kResultTrue for the view's own size, kResultFalse for any other (the
  // view stays as it is).
  Steinberg::tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) override;

  // IPlugViewContentScaleSupport: only a factor of 1 is accepted; the bitmaps have one
  // resolution, so any other factor is declined and the size stays in physical pixels.
  Steinberg::tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override;

  // IEventHandler: the X connection has data.
  void PLUGIN_API onFDIsSet(Steinberg::Linux::FileDescriptor fd) override;
  // ITimerHandler: one tick: the plug-in's idle work, then the redraw.
  void PLUGIN_API onTimer() override;

  // IGraphicsSurface
  void InvalidateArea(const IRECT& area) override;

private:
  ~X11PlugView() override;

  // Opens the view's own connection and its window inside parent, registers with the host's
  // run loop and paints the whole editor once; on any failure closes what it opened.
  bool OpenWindow(Window parent);
  // The steps of OpenWindow, in its order; each answers false when it fails.
  bool OpenConnection();
  bool CreateChildWindow(Window parent, int w, int h);
  bool CreateImage(int w, int h);
  bool RegisterWithRunLoop();
  bool PaintFirstFrame(int w, int h);
  void CloseWindow();
  // After a callback: closes everything when the connection has been lost in it.
  void CloseIfLost();
  Steinberg::Linux::IRunLoop* FindRunLoop();
  void PumpEvents();
  void HandleEvent(XEvent& ev);
  void PaintPending();

  IGraphicsLinux* mGraphics;
  Steinberg::Linux::IRunLoop* mRunLoop = nullptr;  // one reference while attached
  bool mTimerRegistered = false;
  bool mHandlerRegistered = false;

  Display* mDisplay = nullptr;
  XConnectionWatch mConnection;  // watches mDisplay while it is open
  Window mWindow = 0;
  bool mWindowAlive = false;
  Colormap mColormap = 0;
  Visual* mVisual = nullptr;
  GC mGC = nullptr;
  XImage* mImage = nullptr;
  std::vector<std::uint32_t> mImageBits;
  int mShiftR = 16, mShiftG = 8, mShiftB = 0;
  bool mDirectPixels = true;

  IRECT mPending;  // window area still to be put on screen
  int mPressedButton = 0;
  unsigned long mLastClickTime = 0;
  int mLastClickX = 0, mLastClickY = 0;
  bool mHaveLastClick = false;
};
