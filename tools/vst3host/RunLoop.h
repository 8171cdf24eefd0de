#pragma once
// A Linux::IRunLoop that the host drives by calling runOnce / runFor on its own thread, and
// an IPlugFrame that offers it to a plug-in's view.
//
// Handlers may register and unregister (themselves or others) from inside their own
// callbacks: entries are marked dead and swept only between dispatches. The run loop keeps no
// references to handlers (a plug-in must unregister a handler before it dies); handlerCount /
// timerCount let a test check that everything was unregistered.
//
// Threads: one thread only, the one that drives it (the "main" thread).

#include <chrono>
#include <vector>

#include "platform/vst3/vst3.h"
#include "tools/vst3host/HostObjects.h"

namespace vst3host {

class RunLoop : public Linux::IRunLoop
{
public:
  // Waits up to timeoutMs for a registered fd to become readable or a timer to fall due,
  // then calls the handlers of every readable fd and every due timer once. Answers the
  // number of callbacks made.
  int runOnce(int timeoutMs);
  // Keeps running for about ms milliseconds.
  void runFor(int ms);

  int handlerCount() const;
  int timerCount() const;
  uint32 refCount() const { return mRefs.count(); }

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  uint32 PLUGIN_API addRef() override { return mRefs.add(); }
  uint32 PLUGIN_API release() override { return mRefs.sub(); }

  // kInvalidArgument for a null handler or a negative fd; kResultFalse when the pair (or the
  // timer) is already registered.
  tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler,
                                          Linux::FileDescriptor fd) override;
  // Removes every fd of handler; kResultFalse when it had none.
  tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override;
  // kInvalidArgument for a null handler or a zero interval.
  tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler,
                                   Linux::TimerInterval milliseconds) override;
  tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override;

private:
  using Clock = std::chrono::steady_clock;
  struct FdEntry
  {
    Linux::IEventHandler* handler;
    int fd;
    bool alive;
  };
  struct TimerEntry
  {
    Linux::ITimerHandler* handler;
    Clock::duration interval;
    Clock::time_point due;
    bool alive;
  };
  void sweep();

  std::vector<FdEntry> mFds;
  std::vector<TimerEntry> mTimers;
  int mDispatching = 0;
  RefCount mRefs{0};
};

// The frame a host gives a view: records resize requests (and answers them by calling the
// view's onSize, as hosts do) and offers the run loop through queryInterface.
class PlugFrame : public IPlugFrame
{
public:
  explicit PlugFrame(RunLoop* loop) : mLoop(loop) {}

  int resizeRequests() const { return mResizeRequests; }
  const ViewRect& lastRequestedSize() const { return mLastSize; }
  uint32 refCount() const { return mRefs.count(); }

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  uint32 PLUGIN_API addRef() override { return mRefs.add(); }
  uint32 PLUGIN_API release() override { return mRefs.sub(); }

  tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) override;

private:
  RunLoop* mLoop;
  int mResizeRequests = 0;
  ViewRect mLastSize;
  RefCount mRefs{0};
};

}  // namespace vst3host
