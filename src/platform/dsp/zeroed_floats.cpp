#include "platform/dsp/zeroed_floats.h"

#include <cstdlib>
#include <new>
#include <sys/mman.h>
#include <utility>

namespace vellisant::platform {

namespace {

// From four pages on, a mapping: calloc would clear (and so back) memory
// the heap recycles.
constexpr std::size_t kMappedBytes = 16384;

}  // namespace

zeroed_floats::zeroed_floats(std::size_t count) {
  if (count == 0) return;
  const std::size_t bytes = count * sizeof(float);
  if (bytes / sizeof(float) != count) throw std::bad_alloc();
  if (bytes >= kMappedBytes) {
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<float*>(p);
    mapped_ = true;
  } else {
    data_ = static_cast<float*>(std::calloc(count, sizeof(float)));
    if (data_ == nullptr) throw std::bad_alloc();
  }
  count_ = count;
}

zeroed_floats::~zeroed_floats() { reset(); }

zeroed_floats::zeroed_floats(zeroed_floats&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      count_(std::exchange(other.count_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

zeroed_floats& zeroed_floats::operator=(zeroed_floats&& other) noexcept {
  if (this != &other) {
    reset();
    data_ = std::exchange(other.data_, nullptr);
    count_ = std::exchange(other.count_, 0);
    mapped_ = std::exchange(other.mapped_, false);
  }
  return *this;
}

void zeroed_floats::reset() noexcept {
  if (data_ == nullptr) return;
  if (mapped_) {
    ::munmap(data_, count_ * sizeof(float));
  } else {
    std::free(data_);
  }
  data_ = nullptr;
  count_ = 0;
  mapped_ = false;
}

}  // namespace vellisant::platform
