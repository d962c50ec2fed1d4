#include "foundation/MArrayQueue.h"

#include "foundation/MException.h"
#include "foundation/MList.h"
#include "foundation/MTranslationTable.h"

#include <algorithm>
#include <cstring>
#include <immintrin.h>
#include <new>
#include <type_traits>

namespace {

// Largest count whose power-of-two capacity still fits a signed 32-bit size.
constexpr int64_t kMaxCount = int64_t(1) << 30;

[[noreturn]] void ThrowNotEnoughData() { throw MException(TranslateText("Not enough data in the queue.")); }

// The list growth rule: the count itself up to 2, else the next power of two.
int32_t TargetCapacity(int32_t count) {
  if (count <= 2) return count;
  int32_t capacity = 4;
  while (capacity < count) capacity <<= 1;
  return capacity;
}

}  // namespace

template <typename T>
MArrayQueue<T>::~MArrayQueue() {
  ::operator delete(data_);
  data_ = nullptr;
  capacity_ = 0;
  count_ = 0;
}

template <typename T>
void MArrayQueue<T>::Reallocate(int32_t capacity) {
  T* fresh = static_cast<T*>(::operator new(sizeof(T) * size_t(capacity), std::nothrow));
  if (fresh == nullptr) ThrowOutOfMemory();
  int32_t keep = count_ < capacity ? count_ : capacity;
  if (keep > 0) std::memcpy(fresh, data_, sizeof(T) * size_t(keep));
  ::operator delete(data_);
  data_ = fresh;
  capacity_ = capacity;
}

template <typename T>
void MArrayQueue<T>::GrowCount(int32_t count) {
  if (count <= count_) return;
  int32_t target = TargetCapacity(count);
  if (target > capacity_) Reallocate(target);
  count_ = count;
}

template <typename T>
void MArrayQueue<T>::Unwrap() {
  if (start_ <= 0) return;
  GrowCount(start_ + queued_);
  // The rotated head goes behind the ring first, then everything moves down.
  std::memcpy(data_ + queued_, data_, sizeof(T) * size_t(start_));
  std::memmove(data_, data_ + start_, sizeof(T) * size_t(queued_));
  start_ = 0;
}

template <typename T>
void MArrayQueue<T>::Write(const T* samples, int32_t n) {
  if (n <= 0) return;
  if (int64_t(queued_) + n + start_ > kMaxCount) ThrowOutOfMemory();
  Unwrap();
  GrowCount(queued_ + n);
  std::memcpy(data_ + queued_, samples, sizeof(T) * size_t(n));
  queued_ += n;
}

template <typename T>
void MArrayQueue<T>::Read(T* destination, int32_t n) {
  if (n <= 0) return;
  if (queued_ < n) ThrowNotEnoughData();
  Unwrap();
  std::memcpy(destination, data_, sizeof(T) * size_t(n));
  std::memmove(data_, data_ + n, sizeof(T) * size_t(queued_ - n));
  queued_ -= n;
}

template <typename T>
bool MArrayQueue<T>::Resize(int32_t length) {
  int32_t target = length < 1 ? 1 : length;
  if (target == queued_) return false;
  if (target > kMaxCount) ThrowOutOfMemory();
  Unwrap();
  if (queued_ >= target) {
    ResampleLinearInPlace(data_, queued_, target);
    if (target >= kShrinkThreshold) {
      count_ = target;
      int32_t capacity = TargetCapacity(target);
      // A failed shrink keeps the larger array, which is still valid.
      if (capacity != capacity_) {
        try {
          Reallocate(capacity);
        } catch (const MException&) {
        }
      }
    }
  } else {
    int32_t oldCount = count_;
    if (count_ < target) {
      GrowCount(target);
      std::memset(static_cast<void*>(data_ + oldCount), 0, sizeof(T) * size_t(target - oldCount));
    }
    // An empty line has nothing to stretch: it must delay silence, not the
    // stale samples of its earlier use.
    if (queued_ == 0) std::memset(static_cast<void*>(data_), 0, sizeof(T) * size_t(target));
    ResampleLinearInPlace(data_, queued_, target);
  }
  queued_ = target;
  return true;
}

template <typename T>
void MArrayQueue<T>::ReleaseStorage() {
  ::operator delete(data_);
  data_ = nullptr;
  capacity_ = 0;
  count_ = 0;
  queued_ = 0;
  start_ = 0;
}

template <typename T>
void MArrayQueue<T>::Clear() {
  queued_ = 0;
  start_ = 0;
}

template <typename T>
void MArrayQueue<T>::ProcessDelay(const T* input, T* output, int32_t n) {
  if (n <= 0) return;
  if (queued_ <= 0) {
    if (output != input) std::memmove(output, input, sizeof(T) * size_t(n));
    return;
  }
  int32_t position = start_;
  for (int32_t done = 0; done < n;) {
    const int32_t chunk = std::min(n - done, queued_ - position);
    T* line = data_ + position;
    if (output == input) {
      std::swap_ranges(output + done, output + done + chunk, line);
    } else {
      std::memcpy(output + done, line, sizeof(T) * size_t(chunk));
      std::memcpy(line, input + done, sizeof(T) * size_t(chunk));
    }
    done += chunk;
    position += chunk;
    if (position == queued_) position = 0;
  }
  start_ = position;
}

template <typename T>
void MArrayQueue<T>::SetStart(int32_t start) {
  if (queued_ <= 0) {
    start_ = 0;
    return;
  }
  // Mostly already inside the line: no division then.
  if (start >= 0 && start < queued_) {
    start_ = start;
    return;
  }
  start %= queued_;
  start_ = start < 0 ? start + queued_ : start;
}

namespace {

// Four new samples at a time, [i, i + 4): the scalar loop's operations on
// each, every old sample read before any of the four is stored. In a shrink
// (forward) and a stretch (backward) the reads of a new sample lie at or
// above, respectively at or below, its own index, so four read together
// still find old samples.
__attribute__((target("avx2"))) void ResampleFourAVX2(float* data, int32_t i, double r) {
  const __m256d x = _mm256_mul_pd(_mm256_cvtepi32_pd(_mm_add_epi32(_mm_set1_epi32(i), _mm_setr_epi32(0, 1, 2, 3))),
                                  _mm256_set1_pd(r));
  const __m128i k = _mm256_cvttpd_epi32(x);
  const __m256d f = _mm256_sub_pd(x, _mm256_cvtepi32_pd(k));
  const __m256d a = _mm256_cvtps_pd(_mm_i32gather_ps(data, k, 4));
  const __m256d b = _mm256_cvtps_pd(_mm_i32gather_ps(data + 1, k, 4));
  const __m256d y = _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(_mm256_set1_pd(1.0), f), a), _mm256_mul_pd(f, b));
  _mm_storeu_ps(data + i, _mm256_cvtpd_ps(y));
}

bool HasAVX2() noexcept {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
}

}  // namespace

template <typename T>
void ResampleLinearInPlace(T* data, int32_t n, int32_t m) {
  if (m < 2 || n == m || n <= 0) return;
  if (n == 1) {
    for (int32_t i = 1; i < m; ++i) data[i] = data[0];
    return;
  }
  const double r = double(n - 1) / double(m - 1);
  auto sample = [&](int32_t i) {
    double x = i * r;
    int32_t k = int32_t(x);
    double f = x - k;
    return T((1.0 - f) * double(data[k]) + f * double(data[k + 1]));
  };
  // A delay line stretched at every step of a ramp: four at a time where
  // the processor can.
  constexpr bool kFour = std::is_same_v<T, float>;
  const bool four = kFour && HasAVX2();
  // Each new sample reads only old samples that are not yet overwritten:
  // a shrink reads at or above i, a stretch at or below i.
  if (n > m) {
    int32_t i = 1;
    if constexpr (kFour)
      for (; four && i + 4 <= m - 1; i += 4) ResampleFourAVX2(data, i, r);
    for (; i < m - 1; ++i) data[i] = sample(i);
    data[m - 1] = data[n - 1];
  } else {
    data[m - 1] = data[n - 1];
    int32_t i = m - 2;
    if constexpr (kFour)
      for (; four && i - 3 >= 1; i -= 4) ResampleFourAVX2(data, i - 3, r);
    for (; i >= 1; --i) data[i] = sample(i);
  }
}

template class MArrayQueue<float>;
template class MArrayQueue<double>;
template void ResampleLinearInPlace<float>(float*, int32_t, int32_t);
template void ResampleLinearInPlace<double>(double*, int32_t, int32_t);
