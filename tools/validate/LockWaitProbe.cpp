#include "validate/LockWaitProbe.h"

#include <cstdlib>
#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

#if defined(__SANITIZE_THREAD__)
#define VELLISANT_LOCK_PROBE 0
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VELLISANT_LOCK_PROBE 0
#endif
#endif
#ifndef VELLISANT_LOCK_PROBE
#define VELLISANT_LOCK_PROBE 1
#endif

namespace {

thread_local std::int64_t tWaits = 0;
thread_local int tActiveProbes = 0;

}  // namespace

namespace vellisant::validate {

LockWaitProbe::LockWaitProbe() : start_(tWaits) { ++tActiveProbes; }
LockWaitProbe::~LockWaitProbe() { --tActiveProbes; }
std::int64_t LockWaitProbe::Waits() const { return tWaits - start_; }
bool LockWaitProbe::Available() { return VELLISANT_LOCK_PROBE != 0; }

}  // namespace vellisant::validate

#if VELLISANT_LOCK_PROBE

namespace {

// The system's entries, looked up at the first call of each. Plain
// pointers, no guarded statics: the first call may come from the loader or
// the runtime's own start-up, before any initialiser.
template <typename Function>
Function Next(Function& slot, const char* name) {
  Function function = __atomic_load_n(&slot, __ATOMIC_ACQUIRE);
  if (function == nullptr) {
    function = reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
    __atomic_store_n(&slot, function, __ATOMIC_RELEASE);
  }
  return function;
}

using MutexFn = int (*)(pthread_mutex_t*);
using TimedMutexFn = int (*)(pthread_mutex_t*, const struct timespec*);
using RWLockFn = int (*)(pthread_rwlock_t*);
using SemFn = int (*)(sem_t*);
using TimedSemFn = int (*)(sem_t*, const struct timespec*);
using CondFn = int (*)(pthread_cond_t*, pthread_mutex_t*);
using TimedCondFn = int (*)(pthread_cond_t*, pthread_mutex_t*, const struct timespec*);

MutexFn gMutexLock = nullptr;
TimedMutexFn gMutexTimedLock = nullptr;
RWLockFn gReadLock = nullptr;
RWLockFn gWriteLock = nullptr;
SemFn gSemWait = nullptr;
TimedSemFn gSemTimedWait = nullptr;
// The condition entries carry symbol versions; dlsym finds the default one,
// which is what callers bind to.
CondFn gCondWait = nullptr;
TimedCondFn gCondTimedWait = nullptr;

// VELLISANT_LOCK_PROBE_TRACE=N prints where the first N counted calls come
// from, to find what waits.
int TraceLeft() {
  static int left = [] {
    const char* text = std::getenv("VELLISANT_LOCK_PROBE_TRACE");
    return text != nullptr ? std::atoi(text) : 0;
  }();
  return left > 0 ? left-- : 0;
}

// The calling thread's id, asked of the system once: a system call on every
// lock would add to the block times the battery measures.
thread_local int tThreadId = 0;
inline int ThreadId() {
  if (tThreadId == 0) tThreadId = int(::gettid());
  return tThreadId;
}

inline void Count() {
  if (tActiveProbes <= 0) return;
  ++tWaits;
  if (TraceLeft() > 0) {
    void* frames[32];
    const int depth = ::backtrace(frames, 32);
    ::backtrace_symbols_fd(frames, depth, 2);
    ::write(2, "--\n", 3);
  }
}

}  // namespace

extern "C" {

int pthread_mutex_lock(pthread_mutex_t* mutex) {
  // Taking again a re-entrant lock the thread holds never waits.
  if (tActiveProbes > 0 && mutex->__data.__owner != ThreadId()) Count();
  return Next(gMutexLock, "pthread_mutex_lock")(mutex);
}
int pthread_mutex_timedlock(pthread_mutex_t* mutex, const struct timespec* until) {
  if (tActiveProbes > 0 && mutex->__data.__owner != ThreadId()) Count();
  return Next(gMutexTimedLock, "pthread_mutex_timedlock")(mutex, until);
}
int pthread_rwlock_rdlock(pthread_rwlock_t* lock) {
  Count();
  return Next(gReadLock, "pthread_rwlock_rdlock")(lock);
}
int pthread_rwlock_wrlock(pthread_rwlock_t* lock) {
  Count();
  return Next(gWriteLock, "pthread_rwlock_wrlock")(lock);
}
int sem_wait(sem_t* semaphore) {
  Count();
  return Next(gSemWait, "sem_wait")(semaphore);
}
int sem_timedwait(sem_t* semaphore, const struct timespec* until) {
  Count();
  return Next(gSemTimedWait, "sem_timedwait")(semaphore, until);
}
int pthread_cond_wait(pthread_cond_t* condition, pthread_mutex_t* mutex) {
  Count();
  return Next(gCondWait, "pthread_cond_wait")(condition, mutex);
}
int pthread_cond_timedwait(pthread_cond_t* condition, pthread_mutex_t* mutex, const struct timespec* until) {
  Count();
  return Next(gCondTimedWait, "pthread_cond_timedwait")(condition, mutex, until);
}

}  // extern "C"

#endif
