/*
 * Start gets a run loop from the host's context and registers the timer; Stop undoes both.
 */
#include "platform/vst3/RunLoopTimer.h"

namespace Steinberg {

bool RunLoopTimer::Start(FUnknown* context, Linux::TimerInterval intervalMs)
{
  Stop();
  Linux::IRunLoop* loop = queryInterfaceOf<Linux::IRunLoop>(context);
  if (!loop)
    return false;
  if (loop->registerTimer(this, intervalMs) != kResultOk)
  {
    // The query's reference is kept only when registration succeeds.
    loop->release();
    return false;
  }
  mRunLoop = loop;
  return true;
}

void RunLoopTimer::Stop()
{
  if (!mRunLoop)
    return;
  // Unregistering needs the loop alive, so its reference goes last.
  mRunLoop->unregisterTimer(this);
  mRunLoop->release();
  mRunLoop = nullptr;
}

tresult PLUGIN_API RunLoopTimer::queryInterface(const TUID iid, void** obj)
{
  Linux::ITimerHandler* self = this;
  return queryInterfaceIn({{FUnknown::iid, self}, {Linux::ITimerHandler::iid, self}}, iid, obj);
}

}  // namespace Steinberg
