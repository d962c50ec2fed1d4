#pragma once
// A normalised Gaussian kernel of 2N + 1 taps and the circular convolution
// of a periodic block with it: the smoothing of the signal generator.
// Short kernels convolve directly, long ones by multiplying spectra.
//
// Threads: one owner at a time. SetWidth and ConvolveCircular allocate only
// when they need more room than Reserve (or an earlier call) provided, so an
// owner that reserves for its largest width and block can run both on the
// audio thread.

#include "dsp/filters/MRealFFT.h"

#include <cstdint>
#include <memory>

class MGaussianKernel {
 public:
  // Below this half width the direct sum is cheaper than the transforms.
  static constexpr int32_t kDirectHalfWidthLimit = 31;

  MGaussianKernel() = default;
  MGaussianKernel(const MGaussianKernel& other);
  MGaussianKernel& operator=(const MGaussianKernel& other);
  ~MGaussianKernel();

  // Rebuilds the taps when N = ceil(w) differs from the current half width:
  // tap N is 1, taps N +- i are exp(-(2i / w)^2), all divided by their sum.
  // With N unchanged nothing changes, so the taps keep the width of the last
  // rebuild. A width that is not a positive number gives N = 0 (one tap, 1).
  void SetWidth(double width);
  // Room for a kernel of halfWidth and convolutions of count values.
  void Reserve(int32_t halfWidth, int32_t count);

  // dst = src convolved with the kernel, src read as one period of a
  // periodic signal. dst may be src. With allowFFT clear, or N below
  // kDirectHalfWidthLimit, the sum is computed directly.
  void ConvolveCircular(float* dst, const float* src, int32_t count, bool allowFFT);

  int32_t GetHalfWidth() const noexcept { return halfWidth_; }
  int32_t GetTapCount() const noexcept { return 2 * halfWidth_ + 1; }
  // The 2N + 1 taps, centre at index N.
  const float* GetTaps() const noexcept { return taps_.get(); }
  // Sum of the taps before normalisation.
  double GetSum() const noexcept { return sum_; }

 private:
  static void Grow(std::unique_ptr<float[]>& block, int32_t& capacity, int32_t needed);
  void ConvolveDirect(float* dst, const float* src, int32_t count);
  void ConvolveByFFT(float* dst, const float* src, int32_t count);

  int32_t halfWidth_ = -1;  // no taps yet
  std::unique_ptr<float[]> taps_;
  int32_t tapCapacity_ = 0;
  // The padded block and its spectrum (or, for the direct sum, the padded
  // copy of the source).
  std::unique_ptr<float[]> block_;
  int32_t blockCapacity_ = 0;
  MRealFFT fft_{true};
  // The kernel's spectrum for fftSize_ points, valid until the taps change.
  std::unique_ptr<float[]> kernelSpectrum_;
  int32_t spectrumCapacity_ = 0;
  int32_t spectrumSize_ = 0;
  double sum_ = 1.0;
};
