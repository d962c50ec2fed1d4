#include "dsp/filters/MMovingAverage.h"

#include "dsp/filters/SaturatingTruncate.h"
#include "dsp/kernels/VectorKernels.h"
#include "foundation/MList.h"

#include <algorithm>
#include <new>

namespace {

// Windows are at most 2^30 samples, so the power-of-two storage fits 32 bits.
constexpr int32_t kMaxLength = int32_t(1) << 30;

int32_t TargetCapacity(int32_t length) {
  if (length <= 2) return length;
  int32_t capacity = 4;
  while (capacity < length) capacity <<= 1;
  return capacity;
}

}  // namespace

MMovingAverage::~MMovingAverage() {
  ::operator delete(data_);
  data_ = nullptr;
  capacity_ = 0;
  length_ = 0;
}

void MMovingAverage::Reallocate(int32_t capacity) {
  float* fresh = static_cast<float*>(::operator new(sizeof(float) * size_t(capacity), std::nothrow));
  if (fresh == nullptr) ThrowOutOfMemory();
  ::operator delete(data_);
  data_ = fresh;
  capacity_ = capacity;
}

void MMovingAverage::SetLength(double n) {
  const int32_t length = std::clamp(SaturatingTruncate(n), int32_t(1), kMaxLength);
  const int32_t capacity = TargetCapacity(length);
  // Growing keeps a larger array; any other change follows the length, so a
  // shorter window gives its memory back. The content is cleared either way.
  if (length_ < length) {
    if (capacity > capacity_) Reallocate(capacity);
  } else if (capacity != capacity_) {
    Reallocate(capacity);
  }
  length_ = length;
  position = 0;
  sum = 0.0;
  inverseLength = 1.0 / double(length);
  std::fill(data_, data_ + length, 0.0f);
}

void MMovingAverage::Push(const float* values, int32_t n) {
  if (n <= 0 || length_ <= 0) return;
  if (n >= length_) {
    const float* last = values + (n - length_);
    std::copy(last, last + length_, data_);
    sum = SumFloats(data_, length_);
    position = 0;
    return;
  }
  int32_t p = position;
  double s = sum;
  for (int32_t i = 0; i < n; ++i) {
    s -= data_[p];
    data_[p] = values[i];
    s += values[i];
    if (++p == length_) p = 0;
  }
  sum = s;
  position = p;
}
