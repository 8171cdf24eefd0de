#pragma once
// A timer on the host's run loop (Linux::IRunLoop): the host calls it on its main thread, and
// it calls its owner back there, for work that must be done on that thread but may be noticed
// on another.
//
// Threads: main thread only (Start, Stop and the callback).
// Ownership: a member of its owner, never deleted through release; it holds one reference to
// the run loop while started. Stop (and the destructor) unregisters it.
// Failure: Start answers false, and the timer stays stopped, when the context offers no run
// loop or the run loop refuses the timer.

#include "platform/vst3/FUnknownImpl.h"
#include "platform/vst3/view.h"

namespace Steinberg {

class RunLoopTimer : public Linux::ITimerHandler
{
public:
  using Callback = void (*)(void* owner);

  RunLoopTimer(Callback callback, void* owner) : mCallback(callback), mOwner(owner) {}
  ~RunLoopTimer() { Stop(); }
  RunLoopTimer(const RunLoopTimer&) = delete;
  RunLoopTimer& operator=(const RunLoopTimer&) = delete;

  // Registers with the run loop that context answers for Linux::IRunLoop (null: none), to
  // fire every intervalMs. A started timer is stopped first.
  bool Start(FUnknown* context, Linux::TimerInterval intervalMs);
  void Stop();
  bool IsStarted() const { return mRunLoop != nullptr; }

  // FUnknown: ITimerHandler. The count only tells the run loop's references apart.
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  uint32 PLUGIN_API addRef() override { return mRefs.add(); }
  uint32 PLUGIN_API release() override { return mRefs.sub(); }

  void PLUGIN_API onTimer() override { mCallback(mOwner); }

private:
  Callback mCallback;
  void* mOwner;
  Linux::IRunLoop* mRunLoop = nullptr;
  RefCount mRefs{1};
};

}  // namespace Steinberg
