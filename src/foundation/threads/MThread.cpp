/*
 * Drives one system thread through creation, start, stop and collection. Start opens the gate and
 * ThreadProc runs the virtual body, stores its result and announces the end; WaitForEnd joins the
 * thread and Collect resets the object for another start. The stop flag is shared between threads
 * under stateLock_, while the wake semaphore cuts short a body's waiting. createStopMutex_ keeps
 * creation, start, priority changes and destruction apart.
 */
#include "foundation/threads/MThread.h"

#include "foundation/MException.h"

#include <cerrno>

namespace {

vellisant::platform::thread_priority ToSystemPriority(MThread::Priority priority) {
  using vellisant::platform::thread_priority;
  switch (priority) {
    case MThread::Priority::Idle:
      return thread_priority::idle;
    case MThread::Priority::Lowest:
      return thread_priority::lowest;
    case MThread::Priority::Low:
      return thread_priority::low;
    case MThread::Priority::Normal:
      return thread_priority::normal;
    case MThread::Priority::High:
      return thread_priority::high;
    case MThread::Priority::Highest:
      return thread_priority::highest;
    case MThread::Priority::Critical:
      return thread_priority::critical;
  }
  // Reached only by a value outside the enumerators, such as a cast 7.
  throw MException(MString("Could not set thread priority."));
}

}  // namespace

MThread::MThread() {
  // Starts with no counts, so the first WaitForWake blocks until somebody calls Wake.
  wakeSemaphore_.Create(0);
  createStopMutex_.Create();
  MLockGuard lock(stateLock_);
  stopRequested_ = false;
}

MThread::~MThread() {
  // Waited for without limit: a mutex that still refuses is left alone
  // rather than throwing out of a destructor.
  const bool locked = createStopMutex_.Lock(MSynchronizer::kWaitForever) == 0;
  if (handle_.is_created()) {
    {
      MLockGuard lock(stateLock_);
      stopRequested_ = true;
    }
    Wake();
    WaitForEnd(MSynchronizer::kWaitForever);
  }
  if (locked) createStopMutex_.Unlock();
}

int32_t MThread::Thread() { return 0; }

void MThread::OnThreadEnd() {}

void MThread::CreateSystemThread() {
  MLockGuard lock(createStopMutex_);
  if (handle_.is_created()) return;
  if (handle_.create(&MThread::ThreadProc, this) != 0) throw MException(MString("Could not create system thread."));
  resumed_ = false;
}

void MThread::SetPriority(Priority priority) {
  // Converted first, so that an invalid priority throws before a system thread is created.
  const vellisant::platform::thread_priority systemPriority = ToSystemPriority(priority);
  CreateSystemThread();
  MLockGuard lock(createStopMutex_);
  const int error = handle_.set_priority(systemPriority);
  // ESRCH: the body has already returned; there is nothing left to change.
  if (error != 0 && error != ESRCH) throw MException(MString("Could not set thread priority."));
}

void MThread::Start() {
  // Held across the whole start. CreateSystemThread takes the same mutex again on this thread,
  // which works because MMutex is re-entrant.
  MLockGuard lock(createStopMutex_);
  {
    MLockGuard state(stateLock_);
    // Must be cleared before the gate opens: ThreadProc tests the flag first and would return 0
    // without running the body.
    stopRequested_ = false;
  }
  CreateSystemThread();
  handle_.resume();
  resumed_ = true;
}

void MThread::RequestStop() {
  {
    MLockGuard lock(stateLock_);
    stopRequested_ = true;
  }
  // Woken after the flag is set, so a body that returns from WaitForWake and tests the flag sees
  // the request.
  Wake();
}

bool MThread::IsStopRequested() const {
  MLockGuard lock(stateLock_);
  return stopRequested_;
}

void MThread::Wake() { wakeSemaphore_.Unlock(); }

bool MThread::WaitForWake(int32_t timeoutMs) { return wakeSemaphore_.Lock(timeoutMs) == 0; }

bool MThread::WaitForEnd(int32_t timeoutMs) {
  if (!handle_.is_created()) return true;
  if (!resumed_) {
    // Held at its gate it would never end: let it go with the stop flag
    // set, so that the entry returns before the body.
    {
      MLockGuard lock(stateLock_);
      stopRequested_ = true;
    }
    handle_.resume();
    resumed_ = true;
  }
  if (!handle_.join(timeoutMs)) return false;
  Collect();
  return true;
}

// Called once the join has succeeded, when the body can no longer write result_. The exit code is
// saved in lastExitCode_, which outlives the reset; a body that returned 5 leaves 5 there while
// result_ goes back to kNoResult.
void MThread::Collect() noexcept {
  lastExitCode_ = handle_.exit_code();
  result_.store(kNoResult, std::memory_order_release);
  resumed_ = false;
  MLockGuard lock(stateLock_);
  stopRequested_ = false;
}

int MThread::ThreadProc(void* argument) noexcept {
  auto* thread = static_cast<MThread*>(argument);
  try {
    {
      MLockGuard lock(thread->stateLock_);
      if (thread->stopRequested_) return 0;
    }
    int32_t value = -1;
    // The inner try catches only MException, so after one the end steps and the announcement still
    // run and the exit code is -1. Any other exception goes to the outer handlers, which skip
    // both.
    try {
      value = thread->Thread();
      thread->result_.store(value, std::memory_order_release);
    } catch (const MException&) {
      // Dropped: the exit code says -1 and the previous result stays.
    }
    thread->OnThreadEnd();
    if (MEventProcessor* processor = thread->finishedProcessor_) {
      MOnThreadNotifyParams params;
      params.processor = processor;
      params.thread = thread;
      // Posted before Notify, so the event is already there when the processor is told to look.
      thread->OnThreadFinished.Post(processor, params);
      processor->Notify();
    }
    return value;
  } catch (const MException&) {
    return -1;
  } catch (...) {
    ReportUnexpectedException(MString("MThreadProc"));
    return -1;
  }
}

namespace {

// In the order of the enumerators: index 3 is "Normal", as MThreadPriority::Normal is 3. A new
// priority needs its name at the same position and the counts of 7 below raised.
const char* const kMThreadPriorityNames[] = {
    "Idle", "Lowest", "Low", "Normal", "High", "Highest", "Critical",
};

constexpr MEnumTable kMThreadPriorityTable = {
    .names = kMThreadPriorityNames, .nameCount = 7, .count = 7, .emptyValue = 0, .missValue = 0, .missError = nullptr};

uint32_t gMThreadPriorityStorage[2 * 7];
constinit MEnumNameHash gMThreadPriorityNames(kMThreadPriorityTable, gMThreadPriorityStorage);

}  // namespace

const MEnumNameHash& MEnumDeclaration<MThreadPriority>::Names() noexcept { return gMThreadPriorityNames; }
