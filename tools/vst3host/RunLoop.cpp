/*
 * Waits in poll for registered file descriptors and timers, then calls their handlers on the
 * calling thread. Registration edits two lists that runOnce walks, so unregistering only marks
 * entries dead while a dispatch is under way, and sweep erases them once the outermost dispatch
 * has ended. runFor repeats runOnce with the time that is left. PlugFrame hands the loop to a view
 * and passes the view's resize requests back to it.
 */
#include "tools/vst3host/RunLoop.h"

#include <poll.h>

#include <algorithm>

namespace vst3host {

tresult PLUGIN_API RunLoop::queryInterface(const TUID iid, void** obj)
{
  Linux::IRunLoop* self = this;
  return queryInterfaceIn({{FUnknown::iid, self}, {Linux::IRunLoop::iid, self}}, iid, obj);
}

tresult PLUGIN_API RunLoop::registerEventHandler(Linux::IEventHandler* handler,
                                                 Linux::FileDescriptor fd)
{
  if (handler == nullptr || fd < 0)
    return kInvalidArgument;
  for (const FdEntry& e : mFds)
    if (e.alive && e.handler == handler && e.fd == fd)
      return kResultFalse;
  mFds.push_back({handler, fd, true});
  return kResultOk;
}

tresult PLUGIN_API RunLoop::unregisterEventHandler(Linux::IEventHandler* handler)
{
  bool found = false;
  for (FdEntry& e : mFds)
    if (e.alive && e.handler == handler)
    {
      // Erasing here could shift later entries under the walk in runOnce, which would then skip
      // one.
      e.alive = false;
      found = true;
    }
  sweep();
  return found ? kResultOk : kResultFalse;
}

tresult PLUGIN_API RunLoop::registerTimer(Linux::ITimerHandler* handler,
                                          Linux::TimerInterval milliseconds)
{
  if (handler == nullptr || milliseconds == 0)
    return kInvalidArgument;
  // Timers are keyed by handler alone, so a second interval for the same handler is refused; fds
  // are keyed by the pair.
  for (const TimerEntry& e : mTimers)
    if (e.alive && e.handler == handler)
      return kResultFalse;
  const auto interval = std::chrono::milliseconds(milliseconds);
  mTimers.push_back({handler, interval, Clock::now() + interval, true});
  return kResultOk;
}

tresult PLUGIN_API RunLoop::unregisterTimer(Linux::ITimerHandler* handler)
{
  bool found = false;
  for (TimerEntry& e : mTimers)
    if (e.alive && e.handler == handler)
    {
      e.alive = false;
      found = true;
    }
  sweep();
  return found ? kResultOk : kResultFalse;
}

int RunLoop::handlerCount() const
{
  return static_cast<int>(
      std::count_if(mFds.begin(), mFds.end(), [](const FdEntry& e) { return e.alive; }));
}

int RunLoop::timerCount() const
{
  return static_cast<int>(
      std::count_if(mTimers.begin(), mTimers.end(), [](const TimerEntry& e) { return e.alive; }));
}

void RunLoop::sweep()
{
  // A depth count, not a flag: a callback may call runOnce itself, and the inner call must not
  // erase entries the outer walk still indexes.
  if (mDispatching > 0)
    return;
  mFds.erase(std::remove_if(mFds.begin(), mFds.end(), [](const FdEntry& e) { return !e.alive; }),
             mFds.end());
  mTimers.erase(
      std::remove_if(mTimers.begin(), mTimers.end(), [](const TimerEntry& e) { return !e.alive; }),
      mTimers.end());
}

int RunLoop::runOnce(int timeoutMs)
{
  const Clock::time_point now = Clock::now();
  int waitMs = timeoutMs < 0 ? 0 : timeoutMs;
  for (const TimerEntry& t : mTimers)
  {
    if (!t.alive)
      continue;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t.due - now).count();
    // The nearest timer shortens the wait, and an overdue one makes it 0: with timeoutMs 100 and
    // timers due in 30 and -5 ms, waitMs goes 100, 30, 0.
    waitMs = std::max(0, std::min<int>(waitMs, static_cast<int>(left)));
  }

  std::vector<pollfd> fds;
  // Handlers sharing an fd get one poll entry between them; a duplicate would make the dispatch
  // below call each of them twice.
  for (const FdEntry& e : mFds)
    if (e.alive &&
        std::none_of(fds.begin(), fds.end(), [&](const pollfd& p) { return p.fd == e.fd; }))
      fds.push_back({e.fd, POLLIN, 0});
  // When poll fails it answers -1: the fd handlers are skipped, but due timers still run.
  const int ready = poll(fds.empty() ? nullptr : fds.data(), fds.size(), waitMs);

  int calls = 0;
  ++mDispatching;
  if (ready > 0)
  {
    // Index-based walk: handlers may register more entries while we go.
    const std::size_t count = mFds.size();
    for (const pollfd& p : fds)
    {
      if ((p.revents & (POLLIN | POLLHUP | POLLERR)) == 0)
        continue;
      for (std::size_t i = 0; i < count && i < mFds.size(); ++i)
      {
        // alive is tested at the moment of the call, since an earlier callback in this pass may
        // have unregistered this entry.
        if (mFds[i].alive && mFds[i].fd == p.fd)
        {
          mFds[i].handler->onFDIsSet(p.fd);
          ++calls;
        }
      }
    }
  }
  // The clock is read again so that timers falling due during the wait or the fd callbacks fire in
  // this pass.
  const Clock::time_point after = Clock::now();
  const std::size_t timerCount = mTimers.size();
  for (std::size_t i = 0; i < timerCount && i < mTimers.size(); ++i)
  {
    if (!mTimers[i].alive || mTimers[i].due > after)
      continue;
    // The next due time counts from now, so a late timer fires once instead of catching up:
    // interval 10, due at 100, handled at 135 gives 145. It is set before the callback, which may
    // register timers and so move the vector's storage.
    mTimers[i].due = after + mTimers[i].interval;
    Linux::ITimerHandler* h = mTimers[i].handler;
    h->onTimer();
    ++calls;
  }
  --mDispatching;
  sweep();
  return calls;
}

void RunLoop::runFor(int ms)
{
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
  for (;;)
  {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    // Less than a whole millisecond left rounds to 0 and ends the loop.
    if (left <= 0)
      break;
    runOnce(static_cast<int>(left));
  }
}

tresult PLUGIN_API PlugFrame::queryInterface(const TUID iid, void** obj)
{
  IPlugFrame* self = this;
  // The run loop is offered while the frame has one.
  return queryInterfaceIn({{FUnknown::iid, self},
                           {IPlugFrame::iid, self},
                           {Linux::IRunLoop::iid, static_cast<Linux::IRunLoop*>(mLoop)}},
                          iid, obj);
}

tresult PLUGIN_API PlugFrame::resizeView(IPlugView* view, ViewRect* newSize)
{
  if (view == nullptr || newSize == nullptr)
    return kInvalidArgument;
  // Recorded before onSize, so a request counts even when the view refuses the size.
  ++mResizeRequests;
  mLastSize = *newSize;
  return view->onSize(newSize);
}

}  // namespace vst3host
