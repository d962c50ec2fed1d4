/*
 * Holds the taps, work space and spectrum for block convolution and redoes the transform only when
 * needed. EditKernel and assignment set workingLength_ to 0, and PrepareKernel rebuilds the
 * spectrum whenever that mark differs from the length it needs. Buffers grow and never shrink, so
 * a pointer from an earlier call goes stale once a later call grows the same buffer.
 */
#include "dsp/filters/MConvolutionFilter.h"

#include "platform/dsp/vector_ops.h"

#include <algorithm>
#include <cstring>

namespace platform = vellisant::platform;

namespace {

// A kernel of 2^20 taps is far beyond any use and keeps every length inside
// 32 bits.
constexpr int32_t kMaxHalfLength = 1 << 20;
// With the longest kernel this gives 2^28 + 2^21, which rounds up to 2^29 and still fits int32_t.
constexpr int32_t kMaxBlockLength = 1 << 28;

int32_t NextPowerOfTwo(int32_t n) {
  int32_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

int32_t OrderOf(int32_t powerOfTwo) {
  int32_t order = 0;
  while ((1 << order) < powerOfTwo) ++order;
  return order;
}

}  // namespace

void MConvolutionFilter::Buffer::Grow(int32_t needed) {
  if (needed <= capacity) return;
  const int32_t size = NextPowerOfTwo(needed);
  vellisant::platform::zeroed_floats grown{size_t(size)};
  // The whole old capacity moves over, not only the taps in use; before the first growth there is
  // nothing to copy.
  if (capacity > 0) std::memcpy(grown.get(), data.get(), sizeof(float) * size_t(capacity));
  data = std::move(grown);
  capacity = size;
}

MConvolutionFilter::MConvolutionFilter(const MConvolutionFilter& other) : fft_(other.fft_) { *this = other; }

MConvolutionFilter& MConvolutionFilter::operator=(const MConvolutionFilter& other) {
  if (this == &other) return *this;
  kernel_.Grow(other.kernel_.capacity);
  if (other.kernel_.capacity > 0)
    std::memcpy(kernel_.data.get(), other.kernel_.data.get(), sizeof(float) * size_t(2 * other.halfLength_ + 1));
  halfLength_ = other.halfLength_;
  work_.Grow(other.work_.capacity);
  spectrum_.Grow(other.spectrum_.capacity);
  fft_ = other.fft_;
  // The spectrum's contents are not copied, only its room.
  workingLength_ = 0;  // transformed again at the first preparation
  return *this;
}

MConvolutionFilter::~MConvolutionFilter() = default;

float* MConvolutionFilter::EditKernel(int32_t halfLength) {
  halfLength = std::clamp(halfLength, 0, kMaxHalfLength);
  kernel_.Grow(2 * halfLength + 1);
  halfLength_ = halfLength;
  workingLength_ = 0;
  return kernel_.data.get();
}

void MConvolutionFilter::Reserve(int32_t halfLength, int32_t blockLength, bool useFFT) {
  halfLength = std::clamp(halfLength, 0, kMaxHalfLength);
  blockLength = std::clamp(blockLength, 1, kMaxBlockLength);
  kernel_.Grow(2 * halfLength + 1);
  const int32_t length = NextPowerOfTwo(blockLength + 2 * halfLength);
  work_.Grow(length);
  if (useFFT) {
    spectrum_.Grow(length);
    fft_.Prepare(OrderOf(length));
  }
}

int32_t MConvolutionFilter::PrepareKernel(int32_t blockLength, bool useFFT) {
  blockLength = std::clamp(blockLength, 1, kMaxBlockLength);
  int32_t length = blockLength + 2 * halfLength_;
  if (!useFFT) {
    work_.Grow(length);
    return length;
  }
  // A block of 512 with K = 100 needs 712 points and gets 1024.
  length = NextPowerOfTwo(length);
  work_.Grow(length);
  if (length == workingLength_) return length;
  // Cleared before anything can fail, so that a failed Prepare leaves no old spectrum marked as
  // valid.
  workingLength_ = 0;
  spectrum_.Grow(length);
  if (!fft_.Prepare(OrderOf(length))) return 0;
  float* spectrum = spectrum_.data.get();
  const int32_t taps = 2 * halfLength_ + 1;
  kernel_.Grow(taps);  // taps never written are 0
  platform::copy_f32(spectrum, kernel_.data.get(), taps);
  platform::zero_f32(spectrum + taps, length - taps);
  fft_.Forward(spectrum);
  platform::add_constant_inplace_f32(spectrum, 1e-15f, length);
  workingLength_ = length;
  return length;
}
