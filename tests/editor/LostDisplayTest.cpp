// The X server going away while the editor is open and audio runs on another thread, as a
// crash or a restarted X server does it: the built bundle in our test host, the host's
// window and the plug-in's view each with their own connection to a private Xvfb that the
// test kills. The host's process and its audio go on; the view lets go of the run loop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

// Our headers before Xlib's, whose macros (Bool, Status, None) would clash with them.
#include "tests/editor/PrivateXServer.h"
#include "tools/vst3host/EditorWindow.h"
#include "tools/vst3host/Module.h"
#include "tools/vst3host/Plugin.h"

// libX11 1.8 unlocks a display's mutex once more when the I/O error handler and the exit
// handler return, as they may: ThreadSanitizer reports that unlock inside libX11. It touches
// only the lost connection's own mutex, which no other thread uses.
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_suppressions()
{
  return "mutex:libX11.so\n";
}

namespace {

using namespace vst3host;
using namespace std::chrono_literals;

// Blocks of a tone through the plug-in on a thread of its own, paced like a host's audio
// thread, until stopped. Counts the blocks, refused calls and samples that are not finite.
class AudioThread
{
public:
  explicit AudioThread(Plugin& plugin) : mThread([this, &plugin] { Run(plugin); }) {}
  ~AudioThread() { Stop(); }

  void Stop()
  {
    mStop = true;
    if (mThread.joinable())
      mThread.join();
  }
  long Blocks() const { return mBlocks.load(); }
  long Faults() const { return mFaults.load(); }

  // Waits until n more blocks have gone through, for at most 10 s; true when they have.
  bool WaitForBlocks(long n) const
  {
    const long target = Blocks() + n;
    for (int i = 0; i < 2000 && Blocks() < target; ++i)
      std::this_thread::sleep_for(5ms);
    return Blocks() >= target;
  }

private:
  void Run(Plugin& plugin)
  {
    constexpr int kFrames = 256;
    std::vector<float> l(kFrames), r(kFrames), outL(kFrames), outR(kFrames);
    float* in[2] = {l.data(), r.data()};
    float* out[2] = {outL.data(), outR.data()};
    for (long block = 0; !mStop; ++block)
    {
      for (int k = 0; k < kFrames; ++k)
        l[k] = r[k] =
            static_cast<float>(0.5 * std::sin(0.3 * static_cast<double>(block * kFrames + k)));
      if (plugin.process(in, out, kFrames) != kResultOk)
        ++mFaults;
      for (int k = 0; k < kFrames; ++k)
        if (!std::isfinite(outL[k]) || !std::isfinite(outR[k]))
          ++mFaults;
      ++mBlocks;
      std::this_thread::sleep_for(2ms);
    }
  }

  std::atomic<bool> mStop{false};
  std::atomic<long> mBlocks{0};
  std::atomic<long> mFaults{0};
  std::thread mThread;
};

// The process-wide I/O error handler now in place (Xlib only swaps them).
XIOErrorHandler CurrentIOErrorHandler()
{
  const XIOErrorHandler current = XSetIOErrorHandler(nullptr);
  XSetIOErrorHandler(current);
  return current;
}

TEST(LostDisplay, TheHostAndItsAudioGoOnAndTheViewLetsGoOfTheRunLoop)
{
  PrivateXServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  std::string error;
  auto module = Module::load(DREMOLIN_BUNDLE, error);
  ASSERT_TRUE(module) << error;
  auto plugin = Plugin::createEffect(module, error);
  ASSERT_TRUE(plugin && plugin->start(StartOptions(), error)) << error;
  plugin->setParameter(0, 0.6);  // Process
  plugin->setParameter(2, 0.3);  // De-Esser: the meter moves
  ASSERT_EQ(plugin->flush(Plugin::Flush::kZeroFrames), kResultOk);
  RunLoop& loop = module->runLoop();
  const int instanceTimers = loop.timerCount();  // the plug-in's own, beside any view

  // A first window installs the host's own handler; the editor puts the plug-in's in front
  // of it only while it is open.
  ASSERT_TRUE(EditorWindow::open(*plugin, loop, error)) << error;
  const XIOErrorHandler hostHandler = CurrentIOErrorHandler();

  auto w = EditorWindow::open(*plugin, loop, error);
  ASSERT_TRUE(w) << error;
  EXPECT_NE(CurrentIOErrorHandler(), hostHandler);
  AudioThread audio(*plugin);
  w->runFor(200);
  ASSERT_EQ(loop.handlerCount(), 2);                 // the host's connection and the plug-in's
  ASSERT_EQ(loop.timerCount(), instanceTimers + 1);  // and the view's redraw
  w->press(346, 60);                                 // a drag of the Process knob begins...
  plugin->handler().clear();

  server.Kill();  // ...and the X server is gone
  w->runFor(300);

  EXPECT_TRUE(w->connectionLost());
  EXPECT_EQ(loop.handlerCount(), 0) << "both connections left the run loop";
  EXPECT_EQ(loop.timerCount(), instanceTimers) << "the view's redraw stopped";
  const std::vector<HandlerCall> calls = plugin->handler().calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].kind, HandlerCall::kEndEdit) << "the gesture under way was ended";
  EXPECT_EQ(calls[0].id, 0u);
  // The host's own handler heard of its own connection, never of the plug-in's.
  const std::vector<Display*> seen = EditorWindow::ioErrorDisplays();
  EXPECT_FALSE(seen.empty());
  for (Display* d : seen)
    EXPECT_EQ(d, w->display());

  EXPECT_TRUE(audio.WaitForBlocks(20)) << "the audio goes on";
  w->runFor(100);
  ViewRect size;
  EXPECT_EQ(w->view()->getSize(&size), kResultOk);
  EXPECT_EQ(w->close(), kResultOk);  // removed, setFrame(null), release
  EXPECT_TRUE(audio.WaitForBlocks(20));
  audio.Stop();
  EXPECT_EQ(audio.Faults(), 0);
  EXPECT_EQ(CurrentIOErrorHandler(), hostHandler) << "the host's handler is back";
}

}  // namespace
