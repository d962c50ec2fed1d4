#include "shapes/generator/MGaussianKernel.h"

#include "dsp/kernels/VectorKernels.h"
#include "platform/dsp/vector_ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform = vellisant::platform;

namespace {

// The largest half width ever built: a width of 2^20 taps is far beyond any
// use and keeps every size inside 32 bits.
constexpr int32_t kMaxHalfWidth = 1 << 20;

}  // namespace

void MGaussianKernel::Reserve(int32_t halfWidth, int32_t count) {
  halfWidth = std::clamp(halfWidth, 0, kMaxHalfWidth);
  filter_.Reserve(halfWidth, std::max(count, 1), halfWidth >= kDirectHalfWidthLimit);
}

void MGaussianKernel::SetWidth(double width) {
  int32_t n = 0;
  if (width > 0.0) n = width >= double(kMaxHalfWidth) ? kMaxHalfWidth : int32_t(std::ceil(width));
  if (n == halfWidth_) return;
  halfWidth_ = n;
  float* k = filter_.EditKernel(n);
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
}

void MGaussianKernel::CopyTapsFrom(const MGaussianKernel& other) {
  if (this == &other) return;
  if (other.halfWidth_ >= 0) {
    float* k = filter_.EditKernel(other.halfWidth_);
    std::memcpy(k, other.GetTaps(), sizeof(float) * size_t(2 * other.halfWidth_ + 1));
  }
  halfWidth_ = other.halfWidth_;
  sum_ = other.sum_;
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
  const float* k = filter_.GetKernel();
  // The source with its last n values before it and its first n after it;
  // a kernel wider than the block wraps around it several times.
  const int32_t padded = filter_.PrepareKernel(count, false);
  float* ext = filter_.GetWork();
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
  const int32_t size = filter_.PrepareKernel(count, true);
  if (size == 0) {
    ConvolveDirect(dst, src, count);
    return;
  }
  const float* spectrum = filter_.GetSpectrum();
  float* block = filter_.GetWork();
  platform::copy_f32(block, src + count - n, n);
  platform::copy_f32(block + n, src, count);
  platform::copy_f32(block + n + count, src, n);
  platform::zero_f32(block + count + 2 * n, size - count - 2 * n);
  MRealFFT& fft = filter_.GetFFT();
  fft.Forward(block);
  block[0] *= spectrum[0];
  block[1] *= spectrum[1];
  platform::mul_complex_f32(block + 2, block + 2, spectrum + 2, size / 2 - 1);
  fft.InverseScaled(block);
  // Output j of the convolution sits at 2n + j of the linear result.
  std::memmove(dst, block + 2 * n, sizeof(float) * size_t(count));
}
