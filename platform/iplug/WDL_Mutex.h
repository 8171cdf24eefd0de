#pragma once
// The framework's recursive mutex and its scoped lock.
//
// One WDL_Mutex per plug-in instance serialises the host's audio thread (process) with its
// main thread (editor edits, state save and restore, preset restore). It is recursive: a
// thread that holds it may take it again, as OnParamChange does inside every caller that
// already holds it.

#include <pthread.h>

class WDL_Mutex
{
public:
  WDL_Mutex()
  {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mMutex, &attr);
    pthread_mutexattr_destroy(&attr);
  }
  ~WDL_Mutex() { pthread_mutex_destroy(&mMutex); }

  WDL_Mutex(const WDL_Mutex&) = delete;
  WDL_Mutex& operator=(const WDL_Mutex&) = delete;

  // Any thread. Blocks until this thread holds the mutex (once more, when it already does).
  void Enter() { pthread_mutex_lock(&mMutex); }
  // Any thread that holds the mutex: gives up one level of holding.
  void Leave() { pthread_mutex_unlock(&mMutex); }

private:
  pthread_mutex_t mMutex;
};

// Holds a WDL_Mutex for the lifetime of the object (released on every path out of a scope).
// A null mutex is allowed and does nothing.
class WDL_MutexLock
{
public:
  explicit WDL_MutexLock(WDL_Mutex* mutex) : mMutex(mutex)
  {
    if (mMutex)
      mMutex->Enter();
  }
  ~WDL_MutexLock()
  {
    if (mMutex)
      mMutex->Leave();
  }

  WDL_MutexLock(const WDL_MutexLock&) = delete;
  WDL_MutexLock& operator=(const WDL_MutexLock&) = delete;

private:
  WDL_Mutex* mMutex;
};
