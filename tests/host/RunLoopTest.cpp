// The host run loop: fd handlers and timers, including unregistering inside callbacks.

#include <gtest/gtest.h>

#include <unistd.h>

#include "tools/vst3host/RunLoop.h"

using namespace Steinberg;

namespace {

// Counts its callbacks and, when told to, removes itself or another timer from the loop while the
// loop is still calling it.
class Counter : public Linux::IEventHandler, public Linux::ITimerHandler
{
public:
  explicit Counter(vst3host::RunLoop& loop) : mLoop(loop) {}
  tresult PLUGIN_API queryInterface(const TUID, void** obj) override
  {
    *obj = nullptr;
    return kNoInterface;
  }
  // The tests keep Counter objects on the stack, so the count is a constant and release never
  // deletes.
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }
  void PLUGIN_API onFDIsSet(Linux::FileDescriptor fd) override
  {
    ++fdCalls;
    char c;
    // Taking the byte out makes the pipe unreadable again; left there, it would trigger the
    // handler on each later pass.
    if (read(fd, &c, 1) != 1)
      ++readErrors;
    if (unregisterSelf)
      mLoop.unregisterEventHandler(this);
  }
  void PLUGIN_API onTimer() override
  {
    ++timerCalls;
    if (unregisterSelf)
      mLoop.unregisterTimer(this);
    if (other)
      mLoop.unregisterTimer(other);
  }
  int fdCalls = 0, timerCalls = 0, readErrors = 0;
  bool unregisterSelf = false;
  Linux::ITimerHandler* other = nullptr;

private:
  vst3host::RunLoop& mLoop;
};

TEST(RunLoop, DispatchesReadableFdsAndAllowsUnregisteringInside)
{
  vst3host::RunLoop loop;
  Counter h(loop);
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  ASSERT_EQ(kResultOk, loop.registerEventHandler(&h, fds[0]));
  // The same handler with the same descriptor is refused as a duplicate, not as a bad argument.
  EXPECT_EQ(kResultFalse, loop.registerEventHandler(&h, fds[0]));
  EXPECT_EQ(kInvalidArgument, loop.registerEventHandler(nullptr, fds[0]));
  EXPECT_EQ(kInvalidArgument, loop.registerEventHandler(&h, -1));
  // Nothing has been written yet, and a wait of 0 returns at once.
  EXPECT_EQ(0, loop.runOnce(0));
  ASSERT_EQ(1, write(fds[1], "x", 1));
  EXPECT_EQ(1, loop.runOnce(100));
  EXPECT_EQ(1, h.fdCalls);
  h.unregisterSelf = true;
  ASSERT_EQ(1, write(fds[1], "y", 1));
  loop.runOnce(100);
  EXPECT_EQ(2, h.fdCalls);
  EXPECT_EQ(0, loop.handlerCount());
  EXPECT_EQ(kResultFalse, loop.unregisterEventHandler(&h));
  EXPECT_EQ(0, h.readErrors);
  close(fds[0]);
  close(fds[1]);
}

TEST(RunLoop, TimersFireAndMayUnregisterThemselvesAndOthers)
{
  vst3host::RunLoop loop;
  Counter a(loop), b(loop);
  ASSERT_EQ(kResultOk, loop.registerTimer(&a, 1));
  ASSERT_EQ(kResultOk, loop.registerTimer(&b, 1));
  EXPECT_EQ(kInvalidArgument, loop.registerTimer(&a, 0));
  EXPECT_EQ(kResultFalse, loop.registerTimer(&a, 5));
  EXPECT_EQ(2, loop.timerCount());
  // Repeats until both timers have fired, since one pass may serve only one of them or neither.
  while (a.timerCalls == 0 || b.timerCalls == 0)
    loop.runOnce(10);
  // a ends itself and b from inside its own callback.
  a.unregisterSelf = true;
  a.other = &b;
  const int bBefore = b.timerCalls;
  while (loop.timerCount() > 0)
    loop.runOnce(10);
  // b may run once more if its turn comes before a's in the pass where a removes it. With 3 calls
  // before, 4 is still right and 5 is not.
  EXPECT_LE(b.timerCalls, bBefore + 1);
  const int aCalls = a.timerCalls, bCalls = b.timerCalls;
  // One more pass, to show that no callback arrives after the removal.
  loop.runOnce(5);
  EXPECT_EQ(aCalls, a.timerCalls);
  EXPECT_EQ(bCalls, b.timerCalls);
  EXPECT_EQ(kResultFalse, loop.unregisterTimer(&a));
}

TEST(RunLoop, IsReachableThroughTheFrameAndTheHostContext)
{
  vst3host::RunLoop loop;
  vst3host::PlugFrame frame(&loop);
  vst3host::HostApplication host;
  host.setRunLoop(&loop);
  // Both objects are asked through plain FUnknown, as a plug-in would do with its frame or its
  // host context.
  for (FUnknown* via : {static_cast<FUnknown*>(&frame),
                        static_cast<FUnknown*>(static_cast<Vst::IHostApplication*>(&host))})
  {
    Linux::IRunLoop* l = queryInterfaceOf<Linux::IRunLoop>(via);
    ASSERT_EQ(static_cast<Linux::IRunLoop*>(&loop), l);
    // The query handed over a reference. Without this release the count checked at the end would
    // not be back at 0.
    l->release();
  }
  EXPECT_EQ(0u, loop.refCount());
}

}  // namespace
