// The editor as a Linux host sees it: the built bundle loaded by our test host, its view
// embedded in a window of the host's own through the VST 3 view interface, driven by the
// host's run loop, with synthetic X events sent to the plug-in's window. Runs against a
// private Xvfb (see XServerMain.cpp).
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

// Our headers before Xlib's, whose macros (Bool, Status, None) would clash with them.
#include "tests/editor/EditorTestSupport.h"
#include "tests/editor/ExpectedLayout.h"
#include "platform/igraphics/IGraphics.h"
#include "tools/vst3host/EditorWindow.h"
#include "tools/vst3host/Module.h"
#include "tools/vst3host/Plugin.h"

// Loads the built plug-in bundle and drives its editor through the VST 3 view interface, with real
// X windows and a run loop the test controls. The fixture holds a module and one plug-in instance;
// tests open an editor window, send mouse events, let the loop run so that timers and X events are
// handled, then check the reported edits or compare the window's pixels with a picture built from
// expected values. Timer and handler counts on the shared run loop show whether views clean up
// after themselves. Later tests attach views by hand to try refusals and unusual teardown orders.
extern char** environ;

namespace {

using namespace vst3host;
namespace fs = std::filesystem;

const std::string kBundle = DREMOLIN_BUNDLE;
const std::string kResources = kBundle + "/Contents/Resources";

// Normalised values of the controls by index, as constructed.
constexpr double kInitial[kNumEditorControls] = {0, 0, 0, 0.5, 0, 0, 0, 0};

// The count includes the entries for the directory itself, its parent and the descriptor used for
// reading. They are there on each call, so only the difference between two counts means anything.
int OpenFileDescriptors()
{
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd"))
  {
    while (readdir(d))
      ++n;
    closedir(d);
  }
  return n;
}

class EditorHost : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(Load(kBundle));
    // Taken before a view exists, this is the baseline that ViewTimers() subtracts.
    instanceTimers = Loop().timerCount();
    EXPECT_EQ(instanceTimers, 1) << "the plug-in's own timer on the host context's run loop";
  }

  // Returns a bool instead of using ASSERT macros, which need a void function, so the caller has
  // to check the result. A test may call it again for another bundle after resetting plugin and
  // module.
  bool Load(const std::string& bundle)
  {
    std::string error;
    module = Module::load(bundle, error);
    if (!module)
    {
      ADD_FAILURE() << error;
      return false;
    }
    plugin = Plugin::createEffect(module, error);
    if (!plugin || !plugin->start(StartOptions(), error))
    {
      ADD_FAILURE() << error;
      return false;
    }
    return true;
  }

  // On failure this records the error and returns null. The test goes on, so callers check the
  // pointer before using it.
  std::unique_ptr<EditorWindow> Open(Plugin& p)
  {
    std::string error;
    auto w = EditorWindow::open(p, module->runLoop(), error);
    EXPECT_TRUE(w) << error;
    return w;
  }

  // Blocks of silence; host edits queued with setParameter go with the first.
  void Process(Plugin& p, int blocks)
  {
    std::vector<float> l(512), r(512);
    // Input and output are the same buffers, so the plug-in processes in place.
    float* ch[2] = {l.data(), r.data()};
    for (int i = 0; i < blocks; ++i)
      ASSERT_EQ(p.process(ch, ch, 512), kResultOk);
  }

  // The edits the plug-in reported since the last call, e.g. "b0 p0 e0".
  std::string Edits(Plugin& p, double* lastValue = nullptr)
  {
    // Collects begin, perform and end calls in order and then clears the handler, so a call made
    // only for its side effect throws away earlier edits. lastValue is left alone when there was
    // no perform call.
    std::ostringstream s;
    for (const HandlerCall& c : p.handler().calls())
    {
      const char k = c.kind == HandlerCall::kBeginEdit     ? 'b'
                     : c.kind == HandlerCall::kPerformEdit ? 'p'
                     : c.kind == HandlerCall::kEndEdit     ? 'e'
                                                           : 0;
      // Other handler calls, such as a restart request, do not appear in the trace.
      if (!k)
        continue;
      if (c.kind == HandlerCall::kPerformEdit && lastValue)
        *lastValue = c.value;
      s << (s.tellp() > 0 ? " " : "") << k << c.id;
    }
    p.handler().clear();
    return s.str();
  }

  PixelImage Grab(const EditorWindow& w)
  {
    std::vector<std::uint32_t> px;
    int width = 0, height = 0;
    PixelImage img;
    // A failed grab gives an empty image.
    if (!w.grab(px, width, height))
      return img;
    img.Resize(width, height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        img.Row(y)[x] = px[static_cast<std::size_t>(y) * width + x];
    return img;
  }

  RunLoop& Loop() { return module->runLoop(); }
  // Timers of views on the run loop: those past the plug-in instances' own (one each).
  int ViewTimers() { return Loop().timerCount() - instanceTimers; }

  int instanceTimers = 0;
  std::shared_ptr<Module> module;
  // Declared after module, so the instance is destroyed before the fixture lets go of the library
  // its code lives in.
  std::unique_ptr<Plugin> plugin;
};

TEST_F(EditorHost, EmbedsAFixedSizeChildWindowAskingToBeMapped)
{
  auto w = Open(*plugin);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->size().getWidth(), 762);
  EXPECT_EQ(w->size().getHeight(), 161);
  const Window child = w->pluginWindow();
  ASSERT_NE(child, 0u);
  XWindowAttributes a;
  ASSERT_TRUE(XGetWindowAttributes(w->display(), child, &a));
  EXPECT_EQ(a.width, 762);
  EXPECT_EQ(a.height, 161);
  // X reports IsViewable only when the window and its ancestors are mapped, so this covers the
  // host's window too.
  EXPECT_EQ(a.map_state, IsViewable);
  EXPECT_EQ(w->xembedFlags() & 1, 1) << "XEMBED_MAPPED";
  // The plug-in's X connection and its redraw timer, plus the host window's own connection.
  EXPECT_EQ(ViewTimers(), 1);
  EXPECT_EQ(Loop().handlerCount(), 2);
  w.reset();
  EXPECT_EQ(ViewTimers(), 0);
  EXPECT_EQ(Loop().handlerCount(), 0);
}

TEST_F(EditorHost, KeepsItsSizeDeclinesScalingAndLeavesKeysToTheHost)
{
  auto w = Open(*plugin);
  ASSERT_TRUE(w);
  IPlugView* v = w->view();
  EXPECT_EQ(v->canResize(), kResultFalse);
  ViewRect other(0, 0, 400, 300);
  // Another size is refused, while the view's own size is accepted.
  EXPECT_EQ(v->onSize(&other), kResultFalse);
  ViewRect same(0, 0, 762, 161);
  EXPECT_EQ(v->onSize(&same), kResultTrue);
  ViewRect asked(0, 0, 1000, 50);
  // The call succeeds by rewriting the rectangle to the fixed size, not by accepting what was
  // asked.
  EXPECT_EQ(v->checkSizeConstraint(&asked), kResultTrue);
  EXPECT_EQ(asked.getWidth(), 762);
  EXPECT_EQ(asked.getHeight(), 161);

  auto* scale = queryInterfaceOf<IPlugViewContentScaleSupport>(v);
  ASSERT_NE(scale, nullptr);
  EXPECT_EQ(scale->setContentScaleFactor(2.0f), kResultFalse);
  EXPECT_EQ(scale->setContentScaleFactor(1.5f), kResultFalse);
  EXPECT_EQ(scale->setContentScaleFactor(1.0f), kResultTrue);
  // The interface query handed out a reference of its own, which is given back here.
  scale->release();
  ViewRect size;
  ASSERT_EQ(v->getSize(&size), kResultOk);
  EXPECT_EQ(size.getWidth(), 762);
  EXPECT_EQ(size.getHeight(), 161);
  // The refused scale factors must not have led to a resize request either.
  EXPECT_EQ(w->frame().resizeRequests(), 0);

  EXPECT_EQ(v->onKeyDown(u'a', 0, 0), kResultFalse);
  EXPECT_EQ(v->onKeyUp(u'a', 0, 0), kResultFalse);
  EXPECT_EQ(v->onWheel(1.0f), kResultFalse);
}

TEST_F(EditorHost, DraggingAKnobIsOneEditOfItsParameter)
{
  struct Case
  {
    const char* what;
    int x, y, dy;
    unsigned state;
    Vst::ParamID param;
    double expected;
  };
  // A full turn takes 256 pixels, or 2560 with Control or Shift. Output starts at 0.5, so 32
  // pixels down in fine mode give 0.5 - 0.0125 = 0.4875.
  const Case cases[] = {
      {"Process up 64 px", 346, 60, -64, 0, 0, 0.25},
      {"Output down 32 px, fine with Control", 519, 60, 32, ControlMask, 1, 0.5 - 32.0 / 2560},
      {"De-Esser up 32 px, fine with Shift", 177, 60, -32, ShiftMask, 2, 32.0 / 2560},
  };
  auto w = Open(*plugin);
  ASSERT_TRUE(w);
  for (const Case& c : cases)
  {
    // Drops edits left over from the previous case.
    Edits(*plugin);
    w->drag(c.x, c.y, c.dy, c.state);
    double last = -1;
    const std::string trace = Edits(*plugin, &last);
    const std::string id = std::to_string(c.param);
    // The number of perform calls depends on how many motion events the drag produces, so only the
    // first and last calls are fixed, with at least one perform between them.
    EXPECT_EQ(trace.substr(0, 3), "b" + id + " ") << c.what;
    EXPECT_EQ(trace.substr(trace.size() - 2), "e" + id) << c.what;
    EXPECT_NE(trace.find("p" + id), std::string::npos) << c.what;
    EXPECT_NEAR(last, c.expected, 1e-9) << c.what;
    EXPECT_NEAR(plugin->getNormalized(c.param), c.expected, 1e-9) << c.what;
  }
}

TEST_F(EditorHost, WheelStepsAndDoubleClickReturnsTheKnob)
{
  auto w = Open(*plugin);
  ASSERT_TRUE(w);
  double last = -1;
  w->wheel(519, 60, 3);
  // Each of the three notches is a complete edit of its own, not one edit around them all.
  EXPECT_EQ(Edits(*plugin, &last), "b1 p1 e1 b1 p1 e1 b1 p1 e1");
  EXPECT_NEAR(last, 0.53, 1e-9);
  w->wheel(519, 60, -1, ShiftMask);
  Edits(*plugin, &last);
  EXPECT_NEAR(last, 0.529, 1e-9);
  w->doubleClick(519, 60);
  // The first press is a plain click on the knob, the second the double-click.
  EXPECT_EQ(Edits(*plugin, &last), "b1 e1 b1 p1 e1");
  EXPECT_DOUBLE_EQ(last, 0.5);
}

TEST_F(EditorHost, SwitchesStepTheirParametersAndTheRestTakesNoEdits)
{
  auto w = Open(*plugin);
  ASSERT_TRUE(w);
  double last = -1;
  struct Case
  {
    int x, y;
    const char* trace;
    double value;
  };
  const Case cases[] = {
      {656, 62, "b3 p3 e3", 1.0},  // Bypass on
      {656, 62, "b3 p3 e3", 0.0},  // and off
      {30, 146, "b4 p4 e4", 1.0},  // Oversample 16x
      {200, 10, "", -1},           // the meter
      {60, 100, "", -1},           // the background
  };
  for (const Case& c : cases)
  {
    // Reset for each case, so that a click without an edit leaves -1 here.
    last = -1;
    w->click(c.x, c.y);
    EXPECT_EQ(Edits(*plugin, &last), c.trace) << c.x << "," << c.y;
    EXPECT_EQ(last, c.value);
  }
  EXPECT_EQ(plugin->getNormalized(3), 0.0);
  EXPECT_EQ(plugin->getNormalized(4), 1.0);
}

TEST_F(EditorHost, TheWindowShowsThePlugInsStateFrameForFrame)
{
  // Host automation, then enough silence for the meter to fall back to frame 1.
  plugin->setParameter(0, 0.5);
  plugin->setParameter(1, 0.25);
  plugin->setParameter(2, 1.0);
  plugin->setParameter(3, 1.0);
  plugin->setParameter(4, 1.0);
  // 100 blocks are 51200 samples; the first one delivers the queued parameter changes.
  Process(*plugin, 100);
  auto w = Open(*plugin);
  ASSERT_TRUE(w);
  // The window is redrawn from a timer, so the loop has to run before the picture is taken.
  w->runFor(150);
  const PixelImage shot = Grab(*w);
  // Indexed by control, not by parameter: 1 is Bypass, 2 Process, 3 Output, 4 De-Esser and 6
  // Oversample.
  const double values[kNumEditorControls] = {0, 1.0, 0.5, 0.25, 1.0, 0.0, 1.0, 0};
  EXPECT_EQ(CountDifferences(shot, ExpectedPicture(kResources, values)), 0);

  // Kept for people to look at.
  ASSERT_TRUE(w->saveScreenshot(EDITOR_SCREENSHOT_PATH));
  PixelImage saved;
  // Reading the file back shows that saving kept each pixel as it was grabbed.
  ASSERT_TRUE(ReadPngFile(EDITOR_SCREENSHOT_PATH, saved));
  EXPECT_EQ(CountDifferences(saved, shot), 0);

  // Audio moves the meter: the ballistics restart from where they are, silence keeps them low.
  Process(*plugin, 10);
  w->runFor(100);
  EXPECT_EQ(CountDifferences(Grab(*w), ExpectedPicture(kResources, values)), 0);
}

// Loud hiss with the de-esser at its deepest lights the meter; when the host stops
// processing, by either call, the meter falls to rest (where silence would take it) and the
// next block goes on from there.
TEST_F(EditorHost, TheMeterRestsWhenTheHostStopsProcessing)
{
  struct Row
  {
    const char* call;
    bool endProcessing;  // setProcessing(false); else setActive(false) alone
  };
  double values[kNumEditorControls];
  std::copy(kInitial, kInitial + kNumEditorControls, values);
  values[4] = 1.0;  // De-Esser
  plugin->setParameter(2, 1.0);
  auto w = Open(*plugin);
  ASSERT_TRUE(w);
  // The second pass works with the same instance and window, so it also shows that the meter
  // lights again after the first stop.
  for (const Row& row : {Row{"setProcessing(false)", true}, Row{"setActive(false)", false}})
  {
    SCOPED_TRACE(row.call);
    std::vector<float> l(512), r(512);
    std::uint32_t seed = 1;
    for (int k = 0; k < 512; ++k)
    {
      seed = seed * 1664525u + 1013904223u;
      // Alternating signs put the energy near the top of the spectrum. The top 24 bits of the seed
      // divided by 2^24 give a magnitude from 0 up to 0.8, and the fixed start makes both passes
      // identical.
      l[k] = r[k] = (k % 2 ? 0.8f : -0.8f) * static_cast<float>(seed >> 8) / 16777216.0f;
    }
    float* in[2] = {l.data(), r.data()};
    std::vector<float> ol(512), orr(512);
    float* out[2] = {ol.data(), orr.data()};
    for (int b = 0; b < 20; ++b)
      ASSERT_EQ(plugin->process(in, out, 512), kResultOk);
    w->runFor(100);
    // The expected picture has the meter at rest, so a difference means that it moved.
    EXPECT_GT(CountDifferences(Grab(*w), ExpectedPicture(kResources, values)), 0)
        << "the meter shows gain reduction";

    EXPECT_EQ(row.endProcessing ? plugin->setProcessing(false) : plugin->setActive(false),
              kResultOk);
    w->runFor(100);
    EXPECT_EQ(CountDifferences(Grab(*w), ExpectedPicture(kResources, values)), 0);

    // After setActive(false) the instance must be made active again before processing can start.
    if (!plugin->isActive())
    {
      ASSERT_EQ(plugin->setActive(true), kResultOk);
    }
    ASSERT_EQ(plugin->setProcessing(true), kResultOk);
  }
}

// A host that offers its run loop only to the view (through the frame, as Ardour does): the
// editor's timer tells it of the values a preset changed, on the main thread.
TEST_F(EditorHost, ItsTimerTellsTheHostOfAPresetWhenOnlyTheViewHasARunLoop)
{
  // The run loop is withdrawn only while the second instance is created and started, and put back
  // at once for the rest of the test.
  module->hostApplication().setRunLoop(nullptr);
  std::string error;
  auto other = Plugin::createEffect(module, error);
  module->hostApplication().setRunLoop(&Loop());
  ASSERT_TRUE(other && other->start(StartOptions(), error)) << error;
  EXPECT_EQ(Loop().timerCount(), instanceTimers) << "no timer of its own";
  ASSERT_EQ(other->setParameter(2, 1.0), kResultOk);
  auto w = Open(*other);
  ASSERT_TRUE(w);
  // Clears the handler so that the counts below start from the preset change.
  other->handler().clear();
  ASSERT_EQ(other->controller()->setParamNormalized(0x70727374, 0.0), kResultOk);  // "Preset"
  // The restart request must not come from inside the setter call; it appears once the editor's
  // timer has run.
  EXPECT_EQ(other->handler().count(HandlerCall::kRestartComponent), 0);
  w->runFor(150);
  EXPECT_EQ(other->handler().count(HandlerCall::kRestartComponent), 1);
  EXPECT_EQ(other->handler().record().at(2), 0.0);
  EXPECT_EQ(other->getNormalized(2), 0.0);
}

TEST_F(EditorHost, ARestoredFractionOfASwitchShowsAsTheWholeNumberItActsAs)
{
  auto w = Open(*plugin);
  ASSERT_TRUE(w);
  // Process 0.64, Output -3 dB, De-Esser 12.5, Bypass 0.5, Oversample 0.999; no host bypass.
  State state;
  // The state holds plain values and the picture below takes normalised ones: -3 dB becomes 0.375
  // and De-Esser 12.5 becomes 12.5 / 60.
  for (double v : {0.64, -3.0, 12.5, 0.5, 0.999})
  {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    // Shifting writes the lowest byte first whatever the byte order of the machine.
    for (int i = 0; i < 8; ++i)
      state.controller.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  }
  // Four zero bytes follow the five doubles, which makes the record 44 bytes long.
  state.controller.resize(state.controller.size() + 4, 0);
  ASSERT_EQ(plugin->loadState(state).controller, kResultOk);
  w->runFor(150);
  const double values[kNumEditorControls] = {0, 0.0, 0.8, 0.375, 12.5 / 60, 0.0, 0.0, 0};
  EXPECT_EQ(CountDifferences(Grab(*w), ExpectedPicture(kResources, values)), 0)
      << "both switches off, as the audio takes them";
}

TEST_F(EditorHost, OpeningAndClosingManyTimesKeepsValuesAndLeaksNothing)
{
  // Taken with the plug-in loaded but no editor open, so that only descriptors left by the views
  // would show.
  const int fdsBefore = OpenFileDescriptors();
  for (int i = 0; i < 20; ++i)
  {
    auto w = Open(*plugin);
    ASSERT_TRUE(w) << "opening " << i;
    ASSERT_NE(w->pluginWindow(), 0u);
    w->runFor(45);
    // The value is set in the first editor and its picture checked in the last, so it has to
    // survive the openings between.
    if (i == 0)
      w->drag(346, 60, -64);  // Process to 0.25
    if (i == 19)
    {
      double values[kNumEditorControls];
      std::copy(kInitial, kInitial + kNumEditorControls, values);
      values[2] = 0.25;
      w->runFor(100);
      EXPECT_EQ(CountDifferences(Grab(*w), ExpectedPicture(kResources, values)), 0);
    }
    EXPECT_EQ(w->close(), kResultOk);
    w.reset();
    // Checked on each pass, so a leak stops the test at the opening that caused it.
    ASSERT_EQ(ViewTimers(), 0) << "after closing " << i;
    ASSERT_EQ(Loop().handlerCount(), 0) << "after closing " << i;
  }
  EXPECT_EQ(OpenFileDescriptors(), fdsBefore) << "every X connection was closed";
}

TEST_F(EditorHost, TwoInstancesEditorsWorkSideBySide)
{
  std::string error;
  auto second = Plugin::createEffect(module, error);
  ASSERT_TRUE(second && second->start(StartOptions(), error)) << error;
  // The second instance brings a timer of its own, so the baseline is taken again.
  instanceTimers = Loop().timerCount();
  auto a = Open(*plugin);
  auto b = Open(*second);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->pluginWindow(), 0u);
  EXPECT_NE(b->pluginWindow(), 0u);
  EXPECT_EQ(ViewTimers(), 2);
  // Each editor is used on a different control. An edit that reached the wrong instance would show
  // up in the other's trace or values.
  b->click(656, 62);
  a->drag(346, 60, -32);
  EXPECT_EQ(Edits(*second), "b3 p3 e3");
  EXPECT_EQ(Edits(*plugin).substr(0, 3), "b0 ");
  EXPECT_EQ(second->getNormalized(0), 0.0);
  EXPECT_EQ(plugin->getNormalized(3), 0.0);
  // Closing one editor must not take away the timer or connection of the other, which still has to
  // redraw.
  a.reset();
  b->runFor(100);  // the other one lives on
  double values[kNumEditorControls];
  std::copy(kInitial, kInitial + kNumEditorControls, values);
  values[1] = 1.0;
  EXPECT_EQ(CountDifferences(Grab(*b), ExpectedPicture(kResources, values)), 0);
  b.reset();
  EXPECT_EQ(ViewTimers(), 0);
  EXPECT_EQ(Loop().handlerCount(), 0);
}

// A component handler that closes the editor when an edit ends: the view is removed from
// inside its own event callback.
class ClosingHandler : public Vst::IComponentHandler
{
public:
  // Not owned. While it is null, endEdit only counts.
  EditorWindow* window = nullptr;
  int ends = 0;
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    if (iidEqual(iid, FUnknown::iid) || iidEqual(iid, Vst::IComponentHandler::iid))
    {
      *obj = this;
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  // The object lives on the test's stack, so reference counts are not kept and release never
  // deletes it.
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }
  tresult PLUGIN_API beginEdit(Vst::ParamID) override { return kResultOk; }
  tresult PLUGIN_API performEdit(Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
  tresult PLUGIN_API endEdit(Vst::ParamID) override
  {
    ++ends;
    if (window)
      window->close();
    return kResultOk;
  }
  tresult PLUGIN_API restartComponent(int32) override { return kResultOk; }
};

TEST_F(EditorHost, RemovedFromInsideItsOwnCallback)
{
  ClosingHandler closer;
  ASSERT_EQ(plugin->controller()->setComponentHandler(&closer), kResultOk);
  auto w = Open(*plugin);
  ASSERT_TRUE(w);
  // Set only after opening, because the handler has to be installed before the window exists.
  closer.window = w.get();
  w->press(656, 62);
  w->release(656, 62);  // endEdit: the host closes the editor right there
  EXPECT_EQ(closer.ends, 1);
  EXPECT_FALSE(w->isOpen());
  // The view's timer is gone although the close came from inside its own event handling.
  EXPECT_EQ(ViewTimers(), 0);
  EXPECT_EQ(Loop().handlerCount(), 1) << "only the host window's own connection is left";
  w->runFor(100);  // nothing of the plug-in is called any more
  w.reset();
  EXPECT_EQ(Loop().handlerCount(), 0);
  // The controller must go back to the fixture's handler before closer goes out of scope, or it
  // would be left with a pointer to a dead object.
  plugin->controller()->setComponentHandler(&plugin->handler());
}

// A frame that offers no run loop.
class BareFrame : public IPlugFrame
{
public:
  // Only the base and frame interfaces are answered. A request for a run loop gets kNoInterface,
  // so the view has to look elsewhere.
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    if (iidEqual(iid, FUnknown::iid) || iidEqual(iid, IPlugFrame::iid))
    {
      *obj = this;
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }
  tresult PLUGIN_API resizeView(IPlugView*, ViewRect*) override { return kResultFalse; }
};

// A bare X window on a connection of its own, for attaching views without EditorWindow. d stays
// null when the display cannot be opened, so tests check it first.
class RawParent
{
public:
  RawParent()
  {
    d = XOpenDisplay(nullptr);
    if (d)
      w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 762, 161, 0, 0, 0);
    // Waits until the server has handled the creation; otherwise the plug-in's connection could
    // use the window id before it exists.
    if (d)
      XSync(d, False);
  }
  ~RawParent()
  {
    if (d)
    {
      XDestroyWindow(d, w);
      XCloseDisplay(d);
    }
  }
  // The window id itself travels in the pointer value; nothing is pointed to.
  void* handle() const { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(w)); }
  Display* d = nullptr;
  Window w = 0;
};

TEST_F(EditorHost, FindsTheRunLoopThroughTheFactoryContextOrRefusesToAttach)
{
  RawParent parent;
  ASSERT_TRUE(parent.d);
  BareFrame frame;
  IPlugView* v = plugin->controller()->createView("editor");
  ASSERT_NE(v, nullptr);
  v->setFrame(&frame);
  EXPECT_EQ(v->attached(parent.handle(), kPlatformTypeX11EmbedWindowID), kResultOk)
      << "the module's host context offers the run loop";
  EXPECT_EQ(ViewTimers(), 1);
  EXPECT_EQ(v->removed(), kResultOk);
  EXPECT_EQ(ViewTimers(), 0);

  // Now neither the frame nor the host context has a run loop, so attaching must fail and leave
  // nothing registered.
  module->hostApplication().setRunLoop(nullptr);
  EXPECT_EQ(v->attached(parent.handle(), kPlatformTypeX11EmbedWindowID), kResultFalse);
  EXPECT_EQ(ViewTimers(), 0);
  EXPECT_EQ(Loop().handlerCount(), 0);
  EXPECT_EQ(v->removed(), kResultFalse) << "it never was attached";
  // Put back for the fixture's remaining teardown.
  module->hostApplication().setRunLoop(&Loop());
  // The frame is a local object, so the view is detached from it before being released.
  v->setFrame(nullptr);
  v->release();
}

TEST_F(EditorHost, RefusesWhatItCannotEmbedIn)
{
  RawParent parent;
  ASSERT_TRUE(parent.d);
  PlugFrame frame(&Loop());
  IPlugView* v = plugin->controller()->createView("editor");
  ASSERT_NE(v, nullptr);
  v->setFrame(&frame);
  EXPECT_EQ(v->isPlatformTypeSupported("NSView"), kResultFalse);
  EXPECT_EQ(v->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
  EXPECT_EQ(v->attached(parent.handle(), "HWND"), kResultFalse);
  // A missing parent is reported as a bad argument, unlike an unsupported platform type, which
  // gives kResultFalse.
  EXPECT_EQ(v->attached(nullptr, kPlatformTypeX11EmbedWindowID), kInvalidArgument);
  // A window id that names nothing: refused, and nothing is left registered.
  EXPECT_EQ(v->attached(reinterpret_cast<void*>(std::uintptr_t(0x3FFFFFF)),
                        kPlatformTypeX11EmbedWindowID),
            kResultFalse);
  EXPECT_EQ(ViewTimers(), 0);
  EXPECT_EQ(Loop().handlerCount(), 0);
  // And it still attaches properly afterwards, once.
  EXPECT_EQ(v->attached(parent.handle(), kPlatformTypeX11EmbedWindowID), kResultOk);
  // A second attach while the view is attached is refused; the single removed below is enough to
  // undo the first.
  EXPECT_EQ(v->attached(parent.handle(), kPlatformTypeX11EmbedWindowID), kResultFalse);
  EXPECT_EQ(v->removed(), kResultOk);
  v->setFrame(nullptr);
  v->release();
  EXPECT_EQ(ViewTimers(), 0);
}

TEST_F(EditorHost, SurvivesTheHostsWindowGoingFirst)
{
  // Held by pointer so that the window can be destroyed in the middle of the test.
  auto parent = std::make_unique<RawParent>();
  ASSERT_TRUE(parent->d);
  PlugFrame frame(&Loop());
  IPlugView* v = plugin->controller()->createView("editor");
  ASSERT_NE(v, nullptr);
  v->setFrame(&frame);
  ASSERT_EQ(v->attached(parent->handle(), kPlatformTypeX11EmbedWindowID), kResultOk);
  Loop().runOnce(50);
  // Destroying an X window destroys its children as well, so the plug-in's window disappears
  // without the view being told through the interface.
  parent.reset();  // the host destroys its window (and with it ours) before removed
  // Gives the view a chance to handle the loss while it still counts as attached.
  Loop().runOnce(50);
  Loop().runOnce(50);
  EXPECT_EQ(v->removed(), kResultOk);
  EXPECT_EQ(ViewTimers(), 0);
  EXPECT_EQ(Loop().handlerCount(), 0);
  v->setFrame(nullptr);
  v->release();
}

TEST_F(EditorHost, AViewOutlivingThePlugInIsHarmless)
{
  RawParent parent;
  ASSERT_TRUE(parent.d);
  PlugFrame frame(&Loop());
  // One view is attached and one is not, because both have to cope with the plug-in disappearing.
  IPlugView* attachedView = plugin->controller()->createView("editor");
  IPlugView* idleView = plugin->controller()->createView("editor");
  ASSERT_TRUE(attachedView && idleView);
  attachedView->setFrame(&frame);
  ASSERT_EQ(attachedView->attached(parent.handle(), kPlatformTypeX11EmbedWindowID), kResultOk);
  plugin.reset();  // a host that releases the plug-in before its views
  // The whole count is checked here, not ViewTimers(), because the instance's own timer must be
  // gone as well.
  EXPECT_EQ(Loop().timerCount(), 0) << "the editor took its view off the run loop as it went, "
                                       "the plug-in its own timer";
  EXPECT_EQ(Loop().handlerCount(), 0);
  Loop().runOnce(50);
  EXPECT_EQ(idleView->attached(parent.handle(), kPlatformTypeX11EmbedWindowID), kResultFalse);
  // The loop registrations are already gone, yet the view still counts as attached and accepts its
  // removal once.
  EXPECT_EQ(attachedView->removed(), kResultOk);
  attachedView->setFrame(nullptr);
  attachedView->release();
  idleView->release();
}

TEST_F(EditorHost, WithoutADisplayOnlyTheViewIsRefused)
{
  // Copied into a string because changing the environment may invalidate the pointer getenv
  // returns.
  const std::string display = std::getenv("DISPLAY");
  unsetenv("DISPLAY");
  EXPECT_EQ(plugin->controller()->createView("editor"), nullptr);
  setenv("DISPLAY", ":99999", 1);  // set, but no server there
  EXPECT_EQ(plugin->controller()->createView("editor"), nullptr);
  setenv("DISPLAY", display.c_str(), 1);
  // Audio and parameter changes go on although no view could be created.
  Process(*plugin, 4);
  plugin->setParameter(1, 1.0);
  Process(*plugin, 1);
  auto w = Open(*plugin);
  EXPECT_TRUE(w) << "and it opens once the display is back";
}

TEST_F(EditorHost, MissingOrDamagedImagesShowPlaceholdersAndTheRestWorks)
{
  TempDir dir;
  const fs::path copy = fs::path(dir.Path()) / "Copy.vst3";
  fs::copy(kBundle, copy, fs::copy_options::recursive);
  // A VST 3 bundle on Linux contains a library of the same name, so the copy's library is renamed
  // with it.
  fs::rename(copy / "Contents/x86_64-linux/Dremolin.so", copy / "Contents/x86_64-linux/Copy.so");
  fs::remove(copy / "Contents/Resources/DES.png");
  // The file begins with the first four bytes of the PNG signature and then turns to garbage, so
  // it can be opened but not decoded.
  WriteBytes((copy / "Contents/Resources/OUT.png").string(),
             {0x89, 'P', 'N', 'G', 'g', 'a', 'r', 'b', 'a', 'g', 'e'});

  // The instance goes before its module, and both go before the damaged copy is loaded.
  plugin.reset();
  module.reset();
  ASSERT_TRUE(Load(copy.string()));
  Process(*plugin, 4);
  auto w = Open(*plugin);
  ASSERT_TRUE(w);
  w->runFor(100);
  const PixelImage shot = Grab(*w);
  ASSERT_EQ(shot.W(), 762);
  // These are the top left corners of the De-Esser and Output knobs, whose images are gone.
  for (const auto& corner : {std::pair<int, int>{145, 28}, {487, 28}})
  {
    // Grabbed pixels carry nothing in the top byte, so alpha is masked off the expected colour.
    EXPECT_EQ(shot.Pixel(corner.first, corner.second), kPlaceholderEdge & 0xFFFFFFu)
        << corner.first;
    EXPECT_EQ(shot.Pixel(corner.first + 20, corner.second + 3), kPlaceholderFill & 0xFFFFFFu)
        << corner.first;
  }
  // The Process knob and the background are the real images.
  const double values[kNumEditorControls] = {0, 0, 0, 0.5, 0, 0, 0, 0};
  // Built from the intact bundle, so it is compared only at points the placeholders do not cover.
  const PixelImage expected = ExpectedPicture(kResources, values);
  for (const auto& p : {std::pair<int, int>{346, 60}, {320, 35}, {60, 100}, {700, 150}})
    EXPECT_EQ(shot.Pixel(p.first, p.second), expected.Pixel(p.first, p.second) & 0xFFFFFFu)
        << p.first;
  // The placeholder knob still turns its parameter.
  w->drag(165, 48, -20);
  double last = -1;
  EXPECT_EQ(Edits(*plugin, &last).substr(0, 3), "b2 ");
  // The drag distance follows the placeholder's own height: a full turn is four times
  // kMissingBitmapSide.
  EXPECT_NEAR(last, 20.0 / (kMissingBitmapSide * 4), 1e-9);
}

TEST_F(EditorHost, TheClickAreaOpensTheProductPageAsOneArgument)
{
  TempDir dir;
  const std::string script = dir.File("opener.sh"), record = dir.File("args.txt");
  {
    std::ofstream f(script);
    // The script writes the argument count and then each argument on a line. It writes to a
    // temporary name and renames it, so the wait below cannot see a half-written file.
    f << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > '" << record
      << ".tmp'\nmv '" << record << ".tmp' '" << record << "'\n";
  }
  chmod(script.c_str(), 0755);
  setenv("IGRAPHICS_URL_OPENER", script.c_str(), 1);
  auto w = Open(*plugin);
  ASSERT_TRUE(w);
  w->click(664, 150);  // just outside the area: the background
  w->click(700, 150);
  // The opener runs as a separate process, so the test polls for its record, for at least 4
  // seconds (200 rounds of 20 ms) before giving up.
  for (int i = 0; i < 200 && access(record.c_str(), F_OK) != 0; ++i)
    w->runFor(20);
  unsetenv("IGRAPHICS_URL_OPENER");
  std::ifstream f(record);
  std::stringstream s;
  s << f.rdbuf();
  // The leading 1 shows that the address arrived as a single argument, and that the click outside
  // the area did not replace or add to it.
  EXPECT_EQ(s.str(), std::string("1\n") + DREMOLIN_PRODUCT_URL + "\n");
  EXPECT_EQ(Edits(*plugin), "");
}

TEST(EditorCommand, RunsForAWhileAndSavesAScreenshot)
{
  TempDir dir;
  const std::string shot = dir.File("shot.png");
  std::vector<std::string> args = {VST3HOST_PATH, "editor",  kBundle,        "--seconds",
                                   "0.5",         "--noise", "--screenshot", shot};
  std::vector<char*> argv;
  // These pointers lead into the strings in args, which must stay unchanged until the process has
  // been spawned.
  for (std::string& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptor 1 is the child's standard output; its error output stays visible in the test log.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  ASSERT_EQ(posix_spawn(&pid, VST3HOST_PATH, &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // Being ended by a signal counts as a failure too, and WEXITSTATUS has a meaning only after a
  // normal exit.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  PixelImage img;
  ASSERT_TRUE(ReadPngFile(shot, img));
  EXPECT_EQ(img.W(), 762);
  EXPECT_EQ(img.H(), 161);
}

}  // namespace
