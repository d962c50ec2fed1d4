#pragma once
// Tools of the multi-threaded tests: bounded waits, where the condition is
// what the test waits for and the bound only keeps a broken build from
// hanging, and scripted threads that run one step per go-ahead.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <semaphore>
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

// For "this must not happen yet": true when `condition` stayed false for
// the whole window. A correct build always passes; a broken one is caught
// when the wrong thing happens within the window.
template <class Condition>
bool StaysFalse(Condition condition, std::chrono::milliseconds window = std::chrono::milliseconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + window;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return !condition();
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
