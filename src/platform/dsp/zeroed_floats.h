#pragma once
// Zeroed float storage whose pages the system backs only when they are
// first written: room reserved for what a setting may never use (analysis
// frames, smoothing work) costs no resident memory until it is used. Large
// blocks are mapped anonymous pages, small ones come from calloc.
//
// Threads: allocate and free on set-up threads (mapping is a system call);
// the floats themselves are plain memory for any thread.

#include <cstddef>

namespace vellisant::platform {

class zeroed_floats {
 public:
  zeroed_floats() noexcept = default;
  // count zeros; throws std::bad_alloc when there is no room.
  explicit zeroed_floats(std::size_t count);
  ~zeroed_floats();
  zeroed_floats(zeroed_floats&& other) noexcept;
  zeroed_floats& operator=(zeroed_floats&& other) noexcept;
  zeroed_floats(const zeroed_floats&) = delete;
  zeroed_floats& operator=(const zeroed_floats&) = delete;

  float* get() const noexcept { return data_; }
  std::size_t size() const noexcept { return count_; }
  explicit operator bool() const noexcept { return data_ != nullptr; }
  void reset() noexcept;

 private:
  float* data_ = nullptr;
  std::size_t count_ = 0;
  bool mapped_ = false;
};

}  // namespace vellisant::platform
