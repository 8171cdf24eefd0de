/*
 * Hosts a plug-in's editor in an X11 window and drives it with synthetic input. Opening runs in a
 * fixed order: connect to the display, get the view and its size, create the parent window, attach
 * the view, complete the XEmbed exchange, then register the connection with the run loop. After
 * that, input methods send events to the plug-in's child window and turn the loop so that the
 * plug-in can react, while grab reads its pixels back. The window's own events and a lost
 * connection are recorded in flags that the loops check. Closing detaches the view before the
 * parent window and the connection go away.
 */
#include "tools/vst3host/EditorWindow.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace vst3host {

namespace {

using Clock = std::chrono::steady_clock;

// A host does not die of a protocol error (a window the plug-in already destroyed, say).
int ReportXError(Display* d, XErrorEvent* e)
{
  char text[128] = {};
  XGetErrorText(d, e->error_code, text, sizeof text - 1);
  std::fprintf(stderr, "vst3host: X error: %s (request %d)\n", text, e->request_code);
  return 0;
}

// Nor of a lost connection: the display is recorded and left to its exit handler.
std::mutex gIOErrorMutex;
std::vector<Display*> gIOErrorDisplays;

// Runs for any connection in the process that uses this handler. After it returns, Xlib calls that
// display's exit handler: ours is markLost, while the default one exits the process. The lock
// covers connections failing on different threads.
int RecordXIOError(Display* d)
{
  std::fprintf(stderr, "vst3host: X connection lost\n");
  std::lock_guard<std::mutex> lock(gIOErrorMutex);
  gIOErrorDisplays.push_back(d);
  return 0;
}

int ElapsedMs(Clock::time_point since)
{
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// Gives the shift that brings a channel mask down to bit 0: 0xFF0000 gives 16, and an empty mask
// gives 0.
int LowestBit(unsigned long mask)
{
  int s = 0;
  while (mask && !(mask & 1ul))
  {
    mask >>= 1;
    ++s;
  }
  return s;
}

}  // namespace

// Watches our own X connection for the run loop.
class EditorWindow::EventPump : public Linux::IEventHandler
{
public:
  explicit EventPump(EditorWindow* owner) : mOwner(owner) {}
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    Linux::IEventHandler* self = this;
    return queryInterfaceIn({{FUnknown::iid, self}, {Linux::IEventHandler::iid, self}}, iid, obj);
  }

  uint32 PLUGIN_API addRef() override { return mRefs.add(); }
  uint32 PLUGIN_API release() override { return mRefs.sub(); }
  void PLUGIN_API onFDIsSet(Linux::FileDescriptor) override { mOwner->handleOwnEvents(); }

private:
  EditorWindow* mOwner;
  RefCount mRefs{0};
};

std::unique_ptr<EditorWindow> EditorWindow::open(Plugin& plugin, RunLoop& loop, std::string& error,
                                                 const char* title)
{
  // If create fails halfway, the destructor cleans up whatever had been set up, so each of its
  // steps tests whether there is something to undo.
  std::unique_ptr<EditorWindow> w(new EditorWindow());
  if (!w->create(plugin, loop, error, title ? title : "vst3host editor"))
    return nullptr;
  return w;
}

bool EditorWindow::create(Plugin& plugin, RunLoop& loop, std::string& error, const char* title)
{
  mLoop = &loop;
  XSetErrorHandler(&ReportXError);
  // Once, as a host does at start-up: a plug-in may put its own handler in front later.
  static std::once_flag ioHandler;
  std::call_once(ioHandler, [] { XSetIOErrorHandler(&RecordXIOError); });
  mDisplay = XOpenDisplay(nullptr);
  if (!mDisplay)
  {
    error = "cannot open the X display (is DISPLAY set?)";
    return false;
  }
  // Xlib keeps this pointer for as long as the display is open; the destructor closes the display
  // before the object's memory goes.
  XSetIOErrorExitHandler(mDisplay, &EditorWindow::markLost, this);
  // Comes before the window is created, because the window takes its size from the view.
  if (!openView(plugin, loop, error))
    return false;
  createTopWindow(title);
  mAttachResult = mView->attached(reinterpret_cast<void*>(static_cast<std::uintptr_t>(mWindow)),
                                  kPlatformTypeX11EmbedWindowID);
  if (mAttachResult != kResultOk)
  {
    error = "the editor refused to attach";
    return false;
  }
  // Set only after a successful attach, so that close() calls removed() only on a view that was
  // attached.
  mAttached = true;
  // Has to follow attached(), which is when the plug-in creates the child window that is looked up
  // here.
  embedPluginWindow();
  mPump = std::make_unique<EventPump>(this);
  mPumpRegistered = loop.registerEventHandler(mPump.get(), ConnectionNumber(mDisplay)) == kResultOk;
  return true;
}

bool EditorWindow::openView(Plugin& plugin, RunLoop& loop, std::string& error)
{
  Vst::IEditController* controller = plugin.controller();
  if (!controller)
  {
    error = "the plug-in has no edit controller";
    return false;
  }
  mView = controller->createView(Vst::ViewType::kEditor);
  if (!mView)
  {
    error = "the plug-in gave no editor view";
    return false;
  }
  if (mView->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) != kResultTrue)
  {
    error = "the editor does not support X11EmbedWindowID";
    return false;
  }
  // The frame is built around the run loop and handed over before attached(), so the view can
  // already reach it while attaching.
  mFrame = std::make_unique<PlugFrame>(&loop);
  mView->setFrame(mFrame.get());
  // An empty size is refused because X does not allow windows of zero width or height.
  if (mView->getSize(&mSize) != kResultOk || mSize.getWidth() <= 0 || mSize.getHeight() <= 0)
  {
    error = "the editor reported no usable size";
    return false;
  }
  return true;
}

void EditorWindow::createTopWindow(const char* title)
{
  const int screen = DefaultScreen(mDisplay);
  mWindow = XCreateSimpleWindow(mDisplay, RootWindow(mDisplay, screen), 0, 0,
                                static_cast<unsigned>(mSize.getWidth()),
                                static_cast<unsigned>(mSize.getHeight()), 0,
                                BlackPixel(mDisplay, screen), BlackPixel(mDisplay, screen));
  // Asks for the DestroyNotify that handleOwnEvents looks for.
  XSelectInput(mDisplay, mWindow, StructureNotifyMask);
  mDeleteAtom = XInternAtom(mDisplay, "WM_DELETE_WINDOW", False);
  // With this protocol the window manager sends a message when the user closes the window, instead
  // of cutting the connection.
  XSetWMProtocols(mDisplay, mWindow, &mDeleteAtom, 1);
  XStoreName(mDisplay, mWindow, title);
  XSizeHints* hints = XAllocSizeHints();
  if (hints)
  {
    // Equal minimum and maximum sizes ask the window manager for a fixed size; they are set before
    // mapping so that it sees them when the window first appears.
    hints->flags = PMinSize | PMaxSize;
    hints->min_width = hints->max_width = mSize.getWidth();
    hints->min_height = hints->max_height = mSize.getHeight();
    XSetWMNormalHints(mDisplay, mWindow, hints);
    XFree(hints);
  }
  XMapWindow(mDisplay, mWindow);
  // The plug-in may use a connection of its own, so the server must have processed the window's
  // creation before its ID is passed to attached().
  XSync(mDisplay, False);
}

void EditorWindow::embedPluginWindow()
{
  // The embedder's side of XEmbed: show the client when it asks to be shown, and tell it.
  const Window child = pluginWindow();
  if (!child)
    return;
  const long flags = xembedFlags();
  // Bit 0 is the client's request to be mapped. The sign test is needed because -1, meaning no
  // information, also has that bit set.
  if (flags >= 0 && (flags & 1))
    XMapWindow(mDisplay, child);
  XEvent ev;
  std::memset(&ev, 0, sizeof ev);
  ev.xclient.type = ClientMessage;
  ev.xclient.window = child;
  ev.xclient.message_type = XInternAtom(mDisplay, "_XEMBED", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = CurrentTime;
  ev.xclient.data.l[1] = 0;  // XEMBED_EMBEDDED_NOTIFY
  ev.xclient.data.l[3] = static_cast<long>(mWindow);
  ev.xclient.data.l[4] = 0;  // protocol version
  // With an empty event mask the server delivers the message to the client that created the
  // window, whatever events it selected.
  XSendEvent(mDisplay, child, False, NoEventMask, &ev);
  XSync(mDisplay, False);
}

std::vector<Display*> EditorWindow::ioErrorDisplays()
{
  std::lock_guard<std::mutex> lock(gIOErrorMutex);
  return gIOErrorDisplays;
}

void EditorWindow::markLost(Display*, void* self)
{
  static_cast<EditorWindow*>(self)->mLost = true;
}

EditorWindow::~EditorWindow()
{
  // The view goes first, while its parent window and the connection still exist; the pump is
  // unregistered next, before its file descriptor is closed.
  close();
  if (mPumpRegistered)
    mLoop->unregisterEventHandler(mPump.get());
  if (mDisplay)
  {
    if (mWindow)
      XDestroyWindow(mDisplay, mWindow);
    XCloseDisplay(mDisplay);
  }
}

// Can be called early and again by the destructor: the second call finds no view and returns
// kResultFalse. The order is removed(), then dropping the frame, then release(), since the view
// must not be touched after its reference is given up.
tresult EditorWindow::close()
{
  if (!mView)
    return kResultFalse;
  tresult r = kResultOk;
  if (mAttached)
    r = mView->removed();
  mAttached = false;
  mView->setFrame(nullptr);
  mView->release();
  mView = nullptr;
  if (mDisplay)
    XSync(mDisplay, False);
  return r;
}

// Asks the server each time rather than caching the ID, so a child that the plug-in has destroyed
// or replaced is not used. Returns 0 when there is no child.
Window EditorWindow::pluginWindow() const
{
  if (!mDisplay || !mWindow)
    return 0;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  Window child = 0;
  if (XQueryTree(mDisplay, mWindow, &root, &parent, &children, &n) && n > 0)
    child = children[0];
  if (children)
    XFree(children);
  return child;
}

// Called by the pump and also directly from the run methods, because events that Xlib has already
// read into its queue no longer make the file descriptor readable.
void EditorWindow::handleOwnEvents()
{
  while (mDisplay && !mLost && XPending(mDisplay) > 0)
  {
    XEvent ev;
    XNextEvent(mDisplay, &ev);
    if (ev.type == ClientMessage && ev.xclient.window == mWindow &&
        static_cast<Atom>(ev.xclient.data.l[0]) == mDeleteAtom)
      mClosedByUser = true;
    else if (ev.type == DestroyNotify && ev.xdestroywindow.window == mWindow)
    {
      mClosedByUser = true;
      // The ID is dead now; zero keeps the destructor from destroying it again and makes
      // pluginWindow() return 0.
      mWindow = 0;
    }
  }
  // A dead connection's descriptor could keep waking the loop, so it is taken out; clearing the
  // flag prevents a second unregistration in the destructor.
  if (mLost && mPumpRegistered)
  {
    mLoop->unregisterEventHandler(mPump.get());
    mPumpRegistered = false;
  }
}

void EditorWindow::runFor(int ms)
{
  const Clock::time_point start = Clock::now();
  // The time left is measured afresh on each turn, so slow handlers do not add up. A call with 50
  // asks for turns of at most 20, and one with 0 or less only drains the queue.
  for (int left = ms; left > 0; left = ms - ElapsedMs(start))
  {
    handleOwnEvents();
    mLoop->runOnce(left < 20 ? left : 20);
  }
  handleOwnEvents();
}

void EditorWindow::runUntilClosed(int maxMs)
{
  const Clock::time_point start = Clock::now();
  // A negative maxMs means no time limit. The limit is tested between turns, so the last turn can
  // run past it.
  while (!mClosedByUser && (maxMs < 0 || ElapsedMs(start) < maxMs))
  {
    handleOwnEvents();
    mLoop->runOnce(50);
  }
}

void EditorWindow::settle()
{
  // Once the server has our request, the event sits on the plug-in's connection; a few turns
  // of the run loop let its handler read it.
  XSync(mDisplay, False);
  for (int i = 0; i < 3; ++i)
    mLoop->runOnce(10);
}

void EditorWindow::sendButton(int type, int x, int y, unsigned button, unsigned state)
{
  const Window target = pluginWindow();
  if (!target)
    return;
  XEvent ev;
  // Zeroing first leaves no stray stack bytes in the fields not set below.
  std::memset(&ev, 0, sizeof ev);
  XButtonEvent& b = ev.xbutton;
  b.type = type;
  b.display = mDisplay;
  b.window = target;
  b.root = DefaultRootWindow(mDisplay);
  b.subwindow = None;
  b.time = mTime;
  b.x = x;
  b.y = y;
  // Root coordinates repeat the window-relative ones, so distances between events agree in both
  // systems.
  b.x_root = x;
  b.y_root = y;
  b.state = state;
  b.button = button;
  b.same_screen = True;
  // The mask picks the receivers: clients that selected this kind of event on the child. Without
  // propagation it does not travel up to our own window.
  XSendEvent(mDisplay, target, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask,
             &ev);
  settle();
}

void EditorWindow::press(int x, int y, unsigned button, unsigned state)
{
  mTime += 1000;  // far from the last press: no double-click unless asked for
  sendButton(ButtonPress, x, y, button, state);
}

void EditorWindow::release(int x, int y, unsigned button, unsigned state)
{
  mTime += 10;
  // X reports the button state from just before the event, so a release of button 1 or 3 still
  // carries that button's mask. Other buttons, the wheel's included, add none.
  const unsigned held = button == 1 ? Button1Mask : button == 3 ? Button3Mask : 0u;
  sendButton(ButtonRelease, x, y, button, state | held);
}

void EditorWindow::motion(int x, int y, unsigned state)
{
  const Window target = pluginWindow();
  if (!target)
    return;
  mTime += 10;
  XEvent ev;
  std::memset(&ev, 0, sizeof ev);
  XMotionEvent& m = ev.xmotion;
  m.type = MotionNotify;
  m.display = mDisplay;
  m.window = target;
  m.root = DefaultRootWindow(mDisplay);
  m.time = mTime;
  m.x = m.x_root = x;
  m.y = m.y_root = y;
  m.state = state;
  m.same_screen = True;
  XSendEvent(mDisplay, target, False, PointerMotionMask | ButtonMotionMask | Button1MotionMask,
             &ev);
  settle();
}

void EditorWindow::click(int x, int y, unsigned button, unsigned state)
{
  press(x, y, button, state);
  release(x, y, button, state);
}

void EditorWindow::doubleClick(int x, int y, unsigned state)
{
  click(x, y, 1, state);
  // The second press carries a time 60 ms after the first: 10 from the release and 50 here. It
  // calls sendButton directly because press() would add 1000 ms.
  mTime += 50;
  sendButton(ButtonPress, x, y, 1, state);
  release(x, y, 1, state);
}

void EditorWindow::drag(int x, int y, int dy, unsigned state)
{
  press(x, y, 1, state);
  const int step = dy < 0 ? -4 : 4;
  for (int moved = 0; moved != dy;)
  {
    // Moves in steps of 4 and clamps the last one so that the loop ends exactly on dy: 10 gives 4,
    // 8, 10, and -6 gives -4, -6. With dy = 0 there is no motion, just press and release.
    moved = (dy < 0) ? std::max(moved + step, dy) : std::min(moved + step, dy);
    motion(x, y + moved, state | Button1Mask);
  }
  release(x, y + dy, 1, state);
}

void EditorWindow::wheel(int x, int y, int steps, unsigned state)
{
  // X reports wheel turns as clicks of button 4 (up) or 5 (down). So 3 sends three clicks of
  // button 4, -2 sends two of button 5, and 0 sends nothing.
  const unsigned button = steps > 0 ? 4 : 5;
  for (int i = 0; i < (steps > 0 ? steps : -steps); ++i)
  {
    press(x, y, button, state);
    release(x, y, button, state);
  }
}

bool EditorWindow::grab(std::vector<std::uint32_t>& pixels, int& width, int& height) const
{
  const Window child = pluginWindow();
  if (!child)
    return false;
  XWindowAttributes attrs;
  if (!XGetWindowAttributes(mDisplay, child, &attrs))
    return false;
  // Fails, for example, when the child is not viewable; the error handler lets the call return
  // null. The output arguments are still untouched at that point.
  XImage* img = XGetImage(mDisplay, child, 0, 0, static_cast<unsigned>(attrs.width),
                          static_cast<unsigned>(attrs.height), AllPlanes, ZPixmap);
  if (!img)
    return false;
  width = attrs.width;
  height = attrs.height;
  pixels.resize(static_cast<std::size_t>(width) * height);
  // Shifts come from the image's masks, so both RGB and BGR layouts end up as 0xRRGGBB. The 0xFF
  // below expects channels of 8 bits.
  const int sr = LowestBit(img->red_mask), sg = LowestBit(img->green_mask),
            sb = LowestBit(img->blue_mask);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
    {
      const unsigned long p = XGetPixel(img, x, y);
      pixels[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint32_t>(
          ((p >> sr) & 0xFF) << 16 | ((p >> sg) & 0xFF) << 8 | ((p >> sb) & 0xFF));
    }
  XDestroyImage(img);
  return true;
}

bool EditorWindow::saveScreenshot(const std::string& pngPath) const
{
  std::vector<std::uint32_t> px;
  int w = 0, h = 0;
  if (!grab(px, w, h))
    return false;
  // Splitting into single bytes gives the R, G, B order in memory whatever the machine's byte
  // order.
  std::vector<std::uint8_t> rgb(px.size() * 3);
  for (std::size_t i = 0; i < px.size(); ++i)
  {
    rgb[i * 3] = (px[i] >> 16) & 0xFF;
    rgb[i * 3 + 1] = (px[i] >> 8) & 0xFF;
    rgb[i * 3 + 2] = px[i] & 0xFF;
  }
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = static_cast<png_uint_32>(w);
  img.height = static_cast<png_uint_32>(h);
  img.format = PNG_FORMAT_RGB;
  const int ok = png_image_write_to_file(&img, pngPath.c_str(), 0, rgb.data(), w * 3, nullptr);
  png_image_free(&img);
  return ok != 0;
}

long EditorWindow::xembedFlags() const
{
  const Window child = pluginWindow();
  if (!child)
    return -1;
  // Looks the atom up without creating it: None means no client has ever used the name, so the
  // child cannot have the property.
  const Atom info = XInternAtom(mDisplay, "_XEMBED_INFO", True);
  if (info == None)
    return -1;
  Atom type = None;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  long flags = -1;
  if (XGetWindowProperty(mDisplay, child, info, 0, 2, False, AnyPropertyType, &type, &format, &n,
                         &after, &data) == Success &&
      data && format == 32 && n >= 2)
    flags = reinterpret_cast<long*>(data)[1];
  // Freed even when the format or count did not fit, since the call may have allocated it anyway.
  if (data)
    XFree(data);
  return flags;
}

}  // namespace vst3host
