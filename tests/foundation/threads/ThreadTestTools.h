#pragma once
// Tools of the multi-threaded tests: bounded waits, where the condition is
// what the test waits for and the bound only keeps a broken build from
// hanging; the kernel's word on whether a thread sleeps; and scripted
// threads that run one step per go-ahead.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <linux/futex.h>
#include <semaphore>
#include <string>
#include <sys/syscall.h>
#include <sys/types.h>
#include <thread>
#include <utility>
#include <vector>

namespace vellisant::test {

constexpr std::chrono::milliseconds kGenerousBound{10000};

// True as soon as `condition` holds; false when it still does not after
// the bound.
template <class Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds bound = kGenerousBound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

enum class Sleep { kWithoutTimeOut, kWithTimeOut };

// The kernel's view of a thread, for "this must not happen yet": true while
// the thread with kernel id `tid` sleeps on a futex word (inside
// [begin, begin + size) when begin is given), with or without a time-out as
// asked. A thread that sleeps there cannot go on until another thread wakes
// it or, with a time-out, the time passes; so what it would do next has not
// happened, however slow the machine.
inline bool AsleepOnFutex(pid_t tid, Sleep kind, const void* begin = nullptr, std::size_t size = 0) {
  std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long number = -1;
  std::string address, operation, value, timeout;
  if (!(file >> number >> address >> operation >> value >> timeout) || number != SYS_futex) return false;
  const auto word = std::stoull(address, nullptr, 16);
  const auto command = std::stoull(operation, nullptr, 16) & FUTEX_CMD_MASK;
  if (command != FUTEX_WAIT && command != FUTEX_WAIT_BITSET) return false;
  if ((std::stoull(timeout, nullptr, 16) != 0) != (kind == Sleep::kWithTimeOut)) return false;
  const auto start = reinterpret_cast<std::uintptr_t>(begin);
  return begin == nullptr || (word >= start && word < start + size);
}

// Waits (bounded) until AsleepOnFutex holds.
inline bool WaitUntilAsleepOnFutex(pid_t tid, Sleep kind, const void* begin = nullptr, std::size_t size = 0) {
  return WaitUntil([&] { return AsleepOnFutex(tid, kind, begin, size); });
}

// One scripted thread: each step waits for its go-ahead, then runs.
class Actor {
 public:
  explicit Actor(std::vector<std::function<void()>> steps) : steps_(std::move(steps)) {
    thread_ = std::thread([this] {
      for (size_t i = 0; i < steps_.size(); ++i) {
        go_.acquire();
        steps_[i]();
        done_.fetch_add(1);
      }
    });
  }
  ~Actor() { Finish(); }
  // Runs the next step without waiting for it.
  void Next() {
    ++released_;
    go_.release();
  }
  int Done() const { return done_.load(); }
  // Runs the next step and waits until it, and every step before it, has
  // run.
  bool Step() {
    Next();
    return WaitUntil([&] { return static_cast<size_t>(Done()) >= released_; });
  }
  void Finish() {
    if (!thread_.joinable()) return;
    while (released_ < steps_.size()) Next();
    thread_.join();
  }

 private:
  std::vector<std::function<void()>> steps_;
  std::counting_semaphore<64> go_{0};
  std::atomic<int> done_{0};
  size_t released_ = 0;  // go-aheads given, by the test's thread only
  std::thread thread_;
};

}  // namespace vellisant::test
