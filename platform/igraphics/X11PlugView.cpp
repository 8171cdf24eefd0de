#include "platform/igraphics/X11PlugView.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cstring>

#include "platform/igraphics/IGraphicsLinux.h"
#include "platform/igraphics/UrlOpener.h"
#include "platform/vst3/CPluginFactory.h"
#include "platform/vst3/FUnknownImpl.h"

using namespace Steinberg;

namespace {

// XEmbed: protocol version 0, and the flag that asks the embedder to show us.
constexpr long kXEmbedVersion = 0;
constexpr long kXEmbedMapped = 1;

// Xlib reports protocol errors through one handler for the whole process. While one of our
// own requests may fail (a parent window that is gone, say) we put ours in place, wait for
// the server's answers and put the previous handler back, so that the host's own handler
// (or Xlib's default one, which ends the process) never sees errors we caused.
class XErrorTrap
{
public:
  explicit XErrorTrap(Display* d) : mDisplay(d)
  {
    XSync(mDisplay, False);
    sErrors = 0;
    mPrevious = XSetErrorHandler(&XErrorTrap::Handler);
  }
  ~XErrorTrap() { Finish(); }
  // Waits for the answers so far; true when any request failed.
  bool Failed()
  {
    XSync(mDisplay, False);
    return sErrors != 0;
  }
  void Finish()
  {
    if (!mDisplay)
      return;
    XSync(mDisplay, False);
    XSetErrorHandler(mPrevious);
    mDisplay = nullptr;
  }

private:
  static int Handler(Display*, XErrorEvent*)
  {
    ++sErrors;
    return 0;
  }
  static int sErrors;
  Display* mDisplay;
  XErrorHandler mPrevious = nullptr;
};

int XErrorTrap::sErrors = 0;

int LowestBit(unsigned long mask)
{
  if (mask == 0)
    return 0;
  int s = 0;
  while (!(mask & 1ul))
  {
    mask >>= 1;
    ++s;
  }
  return s;
}

IMouseMod ModFromState(unsigned int state, int button)
{
  IMouseMod m;
  m.L = button == Button1 || (button == 0 && (state & Button1Mask));
  m.R = button == Button3 || (button == 0 && (state & Button3Mask));
  m.S = (state & ShiftMask) != 0;
  m.C = (state & ControlMask) != 0;
  m.A = (state & Mod1Mask) != 0;
  return m;
}

// Keeps a view alive for the length of a callback in which the host may release it.
class SelfRef
{
public:
  explicit SelfRef(FUnknown* o) : mObj(o) { mObj->addRef(); }
  ~SelfRef() { mObj->release(); }

private:
  FUnknown* mObj;
};

}  // namespace

X11PlugView::X11PlugView(IGraphicsLinux* graphics) : mGraphics(graphics)
{
  const ViewRect r(0, 0, graphics->Width(), graphics->Height());
  setRect(r);
}

X11PlugView::~X11PlugView()
{
  CloseWindow();
  if (mGraphics)
    mGraphics->ViewDestroyed(this);
}

void X11PlugView::GraphicsGone()
{
  // The plug-in is going away too: no gesture is ended on it any more.
  mPressedButton = 0;
  CloseWindow();
  mGraphics = nullptr;
}

tresult PLUGIN_API X11PlugView::queryInterface(const TUID iid, void** obj)
{
  IPlugView* view = this;
  return queryInterfaceIn(
      {{FUnknown::iid, view},
       {IPlugView::iid, view},
       {IPlugViewContentScaleSupport::iid, static_cast<IPlugViewContentScaleSupport*>(this)},
       {Linux::IEventHandler::iid, static_cast<Linux::IEventHandler*>(this)},
       {Linux::ITimerHandler::iid, static_cast<Linux::ITimerHandler*>(this)}},
      iid, obj);
}

uint32 PLUGIN_API X11PlugView::addRef()
{
  return CPluginView::addRef();
}

uint32 PLUGIN_API X11PlugView::release()
{
  return CPluginView::release();
}

tresult PLUGIN_API X11PlugView::attached(void* parent, FIDString type)
{
  if (parent == nullptr)
    return kInvalidArgument;
  if (isPlatformTypeSupported(type) != kResultTrue || isAttached() || !mGraphics)
    return kResultFalse;
  if (!OpenWindow(static_cast<Window>(reinterpret_cast<std::uintptr_t>(parent))))
    return kResultFalse;
  return CPluginView::attached(parent, type);
}

tresult PLUGIN_API X11PlugView::removed()
{
  if (!isAttached())
    return kResultFalse;
  CloseWindow();
  return CPluginView::removed();
}

tresult PLUGIN_API X11PlugView::onSize(ViewRect* newSize)
{
  if (newSize == nullptr)
    return kInvalidArgument;
  const ViewRect& own = getRect();
  return (newSize->getWidth() == own.getWidth() && newSize->getHeight() == own.getHeight())
             ? kResultTrue
             : kResultFalse;
}

tresult PLUGIN_API X11PlugView::setContentScaleFactor(ScaleFactor factor)
{
  return factor == 1.0f ? kResultTrue : kResultFalse;
}

Linux::IRunLoop* X11PlugView::FindRunLoop()
{
  if (Linux::IRunLoop* rl = queryInterfaceOf<Linux::IRunLoop>(getFrame()))
    return rl;
  // Hosts also offer their run loop through the context given to the factory.
  if (gPluginFactory)
    return queryInterfaceOf<Linux::IRunLoop>(gPluginFactory->getHostContext());
  return nullptr;
}

bool X11PlugView::OpenWindow(Window parent)
{
  const int w = mGraphics->Width(), h = mGraphics->Height();
  if (w <= 0 || h <= 0)
    return false;
  mRunLoop = FindRunLoop();
  if (!mRunLoop)
    return false;
  if (!OpenConnection() || !CreateChildWindow(parent, w, h) || !CreateImage(w, h) ||
      !RegisterWithRunLoop() || !PaintFirstFrame(w, h))
  {
    CloseWindow();
    return false;
  }
  return true;
}

bool X11PlugView::OpenConnection()
{
  mDisplay = XOpenDisplay(nullptr);
  if (!mDisplay)
    return false;
  mConnection.Start(mDisplay);
  XVisualInfo vi;
  if (!XMatchVisualInfo(mDisplay, DefaultScreen(mDisplay), 24, TrueColor, &vi))
    return false;
  mVisual = vi.visual;
  return true;
}

bool X11PlugView::CreateChildWindow(Window parent, int w, int h)
{
  {
    XErrorTrap trap(mDisplay);
    mColormap = XCreateColormap(mDisplay, parent, mVisual, AllocNone);
    XSetWindowAttributes attrs;
    std::memset(&attrs, 0, sizeof attrs);
    attrs.colormap = mColormap;
    attrs.border_pixel = 0;
    attrs.background_pixmap = None;
    attrs.event_mask =
        ExposureMask | ButtonPressMask | ButtonReleaseMask | ButtonMotionMask | StructureNotifyMask;
    mWindow = XCreateWindow(mDisplay, parent, 0, 0, static_cast<unsigned>(w),
                            static_cast<unsigned>(h), 0, 24, InputOutput, mVisual,
                            CWColormap | CWBorderPixel | CWBackPixmap | CWEventMask, &attrs);
    if (trap.Failed())
    {
      // The parent is not a window we can use; the ids we got mean nothing.
      mWindow = 0;
      mColormap = 0;
      return false;
    }
  }
  mWindowAlive = true;

  const Atom xembedInfo = XInternAtom(mDisplay, "_XEMBED_INFO", False);
  const long info[2] = {kXEmbedVersion, kXEmbedMapped};
  XChangeProperty(mDisplay, mWindow, xembedInfo, xembedInfo, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(info), 2);
  return true;
}

bool X11PlugView::CreateImage(int w, int h)
{
  mGC = XCreateGC(mDisplay, mWindow, 0, nullptr);
  mImageBits.assign(static_cast<std::size_t>(w) * h, 0u);
  mImage =
      XCreateImage(mDisplay, mVisual, 24, ZPixmap, 0, reinterpret_cast<char*>(mImageBits.data()),
                   static_cast<unsigned>(w), static_cast<unsigned>(h), 32, w * 4);
  if (!mImage || mImage->bits_per_pixel != 32)
    return false;
  // Our pixels are machine words; Xlib swaps bytes if the server wants another order.
  const unsigned one = 1;
  const bool little = *reinterpret_cast<const unsigned char*>(&one) == 1;
  mImage->byte_order = little ? LSBFirst : MSBFirst;
  XInitImage(mImage);
  mShiftR = LowestBit(mVisual->red_mask);
  mShiftG = LowestBit(mVisual->green_mask);
  mShiftB = LowestBit(mVisual->blue_mask);
  mDirectPixels = mShiftR == 16 && mShiftG == 8 && mShiftB == 0;

  XMapWindow(mDisplay, mWindow);
  XFlush(mDisplay);
  return true;
}

bool X11PlugView::RegisterWithRunLoop()
{
  if (mRunLoop->registerEventHandler(static_cast<Linux::IEventHandler*>(this),
                                     ConnectionNumber(mDisplay)) != kResultOk)
    return false;
  mHandlerRegistered = true;
  const Linux::TimerInterval interval = static_cast<Linux::TimerInterval>(1000 / mGraphics->FPS());
  if (mRunLoop->registerTimer(static_cast<Linux::ITimerHandler*>(this), interval) != kResultOk)
    return false;
  mTimerRegistered = true;
  return true;
}

bool X11PlugView::PaintFirstFrame(int w, int h)
{
  // The whole editor once; from then on only what changes.
  mGraphics->AddSurface(this);
  mGraphics->SetAllControlsDirty();
  mGraphics->Tick();
  mPending = IRECT(0, 0, w, h);
  PaintPending();
  return !mConnection.Lost();
}

void X11PlugView::CloseWindow()
{
  if (mGraphics)
  {
    mGraphics->RemoveSurface(this);
    if (mPressedButton)
      mGraphics->CancelMouseGesture();
  }
  mPressedButton = 0;
  mHaveLastClick = false;
  mPending = IRECT();

  // The run loop forgets us before the connection it watches goes away.
  if (mRunLoop)
  {
    if (mTimerRegistered)
      mRunLoop->unregisterTimer(static_cast<Linux::ITimerHandler*>(this));
    if (mHandlerRegistered)
      mRunLoop->unregisterEventHandler(static_cast<Linux::IEventHandler*>(this));
    mRunLoop->release();
    mRunLoop = nullptr;
  }
  mTimerRegistered = mHandlerRegistered = false;

  if (mDisplay)
  {
    {
      XErrorTrap trap(mDisplay);
      if (mImage)
      {
        mImage->data = nullptr;  // the bits are ours
        XDestroyImage(mImage);
      }
      if (mGC)
        XFreeGC(mDisplay, mGC);
      if (mWindow && mWindowAlive)
        XDestroyWindow(mDisplay, mWindow);
      if (mColormap)
        XFreeColormap(mDisplay, mColormap);
    }
    // Safe on a lost connection too: Xlib then only frees what is ours.
    XCloseDisplay(mDisplay);
    mConnection.Stop();
  }
  mImage = nullptr;
  mGC = nullptr;
  mWindow = 0;
  mWindowAlive = false;
  mColormap = 0;
  mVisual = nullptr;
  mDisplay = nullptr;
  mImageBits.clear();
  mImageBits.shrink_to_fit();
}

void X11PlugView::InvalidateArea(const IRECT& area)
{
  mPending = mPending.Union(area);
}

void X11PlugView::CloseIfLost()
{
  if (mDisplay && mConnection.Lost())
    CloseWindow();
}

void PLUGIN_API X11PlugView::onFDIsSet(Linux::FileDescriptor)
{
  SelfRef keep(static_cast<IPlugView*>(this));
  PumpEvents();
  PaintPending();
  CloseIfLost();
}

void PLUGIN_API X11PlugView::onTimer()
{
  SelfRef keep(static_cast<IPlugView*>(this));
  PumpEvents();
  if (mDisplay && mGraphics && !mConnection.Lost())
  {
    ReapUrlOpeners();
    mGraphics->IdlePlug();
    // The host may have removed the view from inside what the plug-in told it.
    if (mDisplay && mGraphics)
    {
      mGraphics->Tick();
      PaintPending();
    }
  }
  CloseIfLost();
}

void X11PlugView::PumpEvents()
{
  // An event may lead the host to remove the view (mDisplay becomes null) from inside it.
  while (mDisplay && !mConnection.Lost() && XPending(mDisplay) > 0)
  {
    XEvent ev;
    XNextEvent(mDisplay, &ev);
    HandleEvent(ev);
  }
}

void X11PlugView::HandleEvent(XEvent& ev)
{
  if (!mGraphics || ev.xany.window != mWindow)
    return;
  switch (ev.type)
  {
    case Expose:
      mPending = mPending.Union(IRECT(ev.xexpose.x, ev.xexpose.y, ev.xexpose.x + ev.xexpose.width,
                                      ev.xexpose.y + ev.xexpose.height));
      break;

    case ButtonPress:
    {
      const XButtonEvent& b = ev.xbutton;
      if (b.button == Button4 || b.button == Button5)
      {
        if (!mPressedButton)
          mGraphics->OnMouseWheel(b.x, b.y, ModFromState(b.state, 0),
                                  b.button == Button4 ? 1.0 : -1.0);
        break;
      }
      if ((b.button != Button1 && b.button != Button3) || mPressedButton)
        break;
      const IMouseMod mod = ModFromState(b.state, static_cast<int>(b.button));
      const bool dbl = b.button == Button1 && mHaveLastClick &&
                       b.time - mLastClickTime < kDoubleClickMs &&
                       std::abs(b.x - mLastClickX) <= kDoubleClickSlop &&
                       std::abs(b.y - mLastClickY) <= kDoubleClickSlop;
      if (b.button == Button1)
      {
        // A third press starts counting again.
        mHaveLastClick = !dbl;
        mLastClickTime = b.time;
        mLastClickX = b.x;
        mLastClickY = b.y;
      }
      mPressedButton = static_cast<int>(b.button);
      if (dbl)
        mGraphics->OnMouseDblClick(b.x, b.y, mod);
      else
        mGraphics->OnMouseDown(b.x, b.y, mod);
      break;
    }

    case ButtonRelease:
    {
      const XButtonEvent& b = ev.xbutton;
      if (static_cast<int>(b.button) != mPressedButton)
        break;
      mPressedButton = 0;
      mGraphics->OnMouseUp(b.x, b.y, ModFromState(b.state, static_cast<int>(b.button)));
      break;
    }

    case MotionNotify:
    {
      if (!mPressedButton)
        break;
      // Motion queued right behind this one is folded into it: the drag works on the
      // distance moved since the last position, so nothing is lost. Only directly following
      // motion counts, so that no motion jumps ahead of a release or a press.
      while (XPending(mDisplay) > 0)
      {
        XEvent next;
        XPeekEvent(mDisplay, &next);
        if (next.type != MotionNotify || next.xany.window != mWindow)
          break;
        XNextEvent(mDisplay, &ev);
      }
      mGraphics->OnMouseDrag(ev.xmotion.x, ev.xmotion.y, ModFromState(ev.xmotion.state, 0));
      break;
    }

    case DestroyNotify:
      if (ev.xdestroywindow.window == mWindow)
        mWindowAlive = false;
      break;

    default: break;
  }
}

void X11PlugView::PaintPending()
{
  if (!mDisplay || mConnection.Lost() || !mWindowAlive || !mImage || !mGraphics)
    return;
  const PixelImage& off = mGraphics->GetOffscreen();
  const IRECT r = mPending.Intersect(off.Bounds());
  mPending = IRECT();
  if (r.Empty())
    return;
  const int w = off.W();
  for (int y = r.T; y < r.B; ++y)
  {
    const std::uint32_t* src = off.Row(y) + r.L;
    std::uint32_t* dst = mImageBits.data() + static_cast<std::size_t>(y) * w + r.L;
    if (mDirectPixels)
    {
      std::memcpy(dst, src, sizeof(std::uint32_t) * static_cast<std::size_t>(r.W()));
    }
    else
    {
      for (int i = 0; i < r.W(); ++i)
      {
        const std::uint32_t p = src[i];
        dst[i] =
            ((p >> 16) & 0xFFu) << mShiftR | ((p >> 8) & 0xFFu) << mShiftG | (p & 0xFFu) << mShiftB;
      }
    }
  }
  XPutImage(mDisplay, mWindow, mGC, mImage, r.L, r.T, r.L, r.T, static_cast<unsigned>(r.W()),
            static_cast<unsigned>(r.H()));
  XFlush(mDisplay);
}
