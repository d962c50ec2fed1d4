#include "shapes/generator/MGaussianKernel.h"

#include "dsp/kernels/VectorKernels.h"
#include "platform/dsp/vector_ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform = vellisant::platform;

namespace {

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

// The largest half width ever built: a width of 2^20 taps is far beyond any
// use and keeps every size inside 32 bits.
constexpr int32_t kMaxHalfWidth = 1 << 20;

}  // namespace

MGaussianKernel::MGaussianKernel(const MGaussianKernel& other) : fft_(true) { *this = other; }

MGaussianKernel& MGaussianKernel::operator=(const MGaussianKernel& other) {
  if (this == &other) return *this;
  if (other.tapCapacity_ > tapCapacity_) Grow(taps_, tapCapacity_, other.tapCapacity_);
  if (other.halfWidth_ >= 0) std::memcpy(taps_.get(), other.taps_.get(), sizeof(float) * size_t(other.GetTapCount()));
  halfWidth_ = other.halfWidth_;
  sum_ = other.sum_;
  if (other.blockCapacity_ > blockCapacity_) Grow(block_, blockCapacity_, other.blockCapacity_);
  if (other.spectrumCapacity_ > spectrumCapacity_) Grow(kernelSpectrum_, spectrumCapacity_, other.spectrumCapacity_);
  fft_ = other.fft_;
  spectrumSize_ = 0;  // recomputed on first use
  return *this;
}

MGaussianKernel::~MGaussianKernel() = default;

void MGaussianKernel::Grow(std::unique_ptr<float[]>& block, int32_t& capacity, int32_t needed) {
  if (needed <= capacity) return;
  const int32_t size = NextPowerOfTwo(needed);
  std::unique_ptr<float[]> grown(new float[size_t(size)]);
  if (capacity > 0) std::memcpy(grown.get(), block.get(), sizeof(float) * size_t(capacity));
  block = std::move(grown);
  capacity = size;
}

void MGaussianKernel::Reserve(int32_t halfWidth, int32_t count) {
  halfWidth = std::clamp(halfWidth, 0, kMaxHalfWidth);
  count = std::max(count, 1);
  Grow(taps_, tapCapacity_, 2 * halfWidth + 1);
  const int32_t fftSize = NextPowerOfTwo(count + 2 * halfWidth);
  Grow(block_, blockCapacity_, fftSize);
  if (halfWidth >= kDirectHalfWidthLimit) {
    Grow(kernelSpectrum_, spectrumCapacity_, fftSize);
    fft_.Prepare(OrderOf(fftSize));
  }
}

void MGaussianKernel::SetWidth(double width) {
  int32_t n = 0;
  if (width > 0.0) n = width >= double(kMaxHalfWidth) ? kMaxHalfWidth : int32_t(std::ceil(width));
  if (n == halfWidth_) return;
  Grow(taps_, tapCapacity_, 2 * n + 1);
  halfWidth_ = n;
  float* k = taps_.get();
  k[n] = 1.0f;
  double tail = 0.0;
  for (int32_t i = 1; i <= n; ++i) {
    const double t = 2.0 * i / width;
    const float v = float(std::exp(-t * t));
    k[n - i] = k[n + i] = v;
    tail += v;
  }
  sum_ = 1.0 + 2.0 * tail;
  ScaleFloats(k, 2 * n + 1, float(1.0 / sum_));
  spectrumSize_ = 0;
}

void MGaussianKernel::ConvolveCircular(float* dst, const float* src, int32_t count, bool allowFFT) {
  if (count < 1) return;
  if (halfWidth_ <= 0) {
    // One tap of weight 1 (or none built yet): the block itself.
    if (dst != src) std::memmove(dst, src, sizeof(float) * size_t(count));
    return;
  }
  if (!allowFFT || halfWidth_ < kDirectHalfWidthLimit || halfWidth_ > count)
    ConvolveDirect(dst, src, count);
  else
    ConvolveByFFT(dst, src, count);
}

void MGaussianKernel::ConvolveDirect(float* dst, const float* src, int32_t count) {
  const int32_t n = halfWidth_;
  const float* k = taps_.get();
  // The source with its last n values before it and its first n after it;
  // a kernel wider than the block wraps around it several times.
  const int32_t padded = count + 2 * n;
  Grow(block_, blockCapacity_, padded);
  float* ext = block_.get();
  for (int32_t i = 0; i < padded; ++i) {
    int32_t j = (i - n) % count;
    if (j < 0) j += count;
    ext[i] = src[j];
  }
  // One scaled pass of the padded copy per tap: the passes vectorise, a sum
  // per output would not.
  ScaleVector(dst, ext, count, k[0]);
  for (int32_t i = 1; i <= 2 * n; ++i) AddScaledFloats(dst, ext + i, count, k[i]);
}

void MGaussianKernel::ConvolveByFFT(float* dst, const float* src, int32_t count) {
  const int32_t n = halfWidth_;
  // A transform of at least count + 2n points: the wrap of the linear
  // convolution then only reaches outputs before the ones kept.
  const int32_t size = NextPowerOfTwo(count + 2 * n);
  Grow(block_, blockCapacity_, size);
  Grow(kernelSpectrum_, spectrumCapacity_, size);
  if (!fft_.Prepare(OrderOf(size))) {
    ConvolveDirect(dst, src, count);
    return;
  }
  float* spectrum = kernelSpectrum_.get();
  if (spectrumSize_ != size) {
    platform::zero_f32(spectrum, size);
    platform::copy_f32(spectrum, taps_.get(), 2 * n + 1);
    fft_.Forward(spectrum);
    spectrumSize_ = size;
  }
  float* block = block_.get();
  platform::copy_f32(block, src + count - n, n);
  platform::copy_f32(block + n, src, count);
  platform::copy_f32(block + n + count, src, n);
  platform::zero_f32(block + count + 2 * n, size - count - 2 * n);
  fft_.Forward(block);
  block[0] *= spectrum[0];
  block[1] *= spectrum[1];
  platform::mul_complex_f32(block + 2, block + 2, spectrum + 2, size / 2 - 1);
  fft_.InverseScaled(block);
  // Output j of the convolution sits at 2n + j of the linear result.
  std::memmove(dst, block + 2 * n, sizeof(float) * size_t(count));
}
