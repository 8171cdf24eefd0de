// The framework's recursive mutex and its scoped lock.
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/iplug/WDL_Mutex.h"

namespace {

TEST(WDLMutex, TheHolderMayTakeItAgain)
{
  WDL_Mutex m;
  WDL_MutexLock outer(&m);
  {
    // One thread now holds three levels; a mutex that is not recursive would hang at this point.
    WDL_MutexLock inner(&m);
    WDL_MutexLock innermost(&m);
  }
  WDL_MutexLock nullLock(nullptr);  // allowed, does nothing
}

TEST(WDLMutex, ExcludesOtherThreadsUntilEveryLevelIsLeft)
{
  WDL_Mutex m;
  long counter = 0;
  auto work = [&] {
    for (int i = 0; i < 20000; ++i)
    {
      WDL_MutexLock a(&m);
      WDL_MutexLock b(&m);
      // counter is a plain long, read and written in two steps, so threads inside together could
      // lose increments and end below 80000.
      const long seen = counter;
      counter = seen + 1;
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back(work);
  for (auto& t : threads)
    t.join();
  EXPECT_EQ(counter, 4 * 20000);
}

}  // namespace
