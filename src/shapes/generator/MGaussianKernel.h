#pragma once
// A normalised Gaussian kernel of 2N + 1 taps and the circular convolution
// of a periodic block with it: the smoothing of the signal generator.
// Short kernels convolve directly, long ones by multiplying spectra.
//
// Threads: one owner at a time. SetWidth and ConvolveCircular allocate only
// when they need more room than Reserve (or an earlier call) provided, so an
// owner that reserves for its largest width and block can run both on the
// audio thread.

#include "dsp/filters/MConvolutionFilter.h"

#include <cstdint>

class MGaussianKernel {
 public:
  // Below this half width the direct sum is cheaper than the transforms.
  static constexpr int32_t kDirectHalfWidthLimit = 31;

  MGaussianKernel() = default;

  // Rebuilds the taps when N = ceil(w) differs from the current half width:
  // tap N is 1, taps N +- i are exp(-(2i / w)^2), all divided by their sum.
  // With N unchanged nothing changes, so the taps keep the width of the last
  // rebuild. A width that is not a positive number gives N = 0 (one tap, 1).
  void SetWidth(double width);
  // Room for a kernel of halfWidth and convolutions of count values.
  void Reserve(int32_t halfWidth, int32_t count);
  // The taps, half width and sum of other, which convolve as other's do;
  // the room and the transform stay this kernel's own (its spectrum is made
  // again at the next convolution that uses it). Allocates only beyond the
  // room this kernel has.
  void CopyTapsFrom(const MGaussianKernel& other);

  // dst = src convolved with the kernel, src read as one period of a
  // periodic signal. dst may be src. With allowFFT clear, or N below
  // kDirectHalfWidthLimit, the sum is computed directly.
  void ConvolveCircular(float* dst, const float* src, int32_t count, bool allowFFT);

  int32_t GetHalfWidth() const noexcept { return halfWidth_; }
  int32_t GetTapCount() const noexcept { return 2 * halfWidth_ + 1; }
  // The 2N + 1 taps, centre at index N.
  const float* GetTaps() const noexcept { return filter_.GetKernel(); }
  // Sum of the taps before normalisation.
  double GetSum() const noexcept { return sum_; }

 private:
  void ConvolveDirect(float* dst, const float* src, int32_t count);
  void ConvolveByFFT(float* dst, const float* src, int32_t count);

  int32_t halfWidth_ = -1;  // no taps yet
  // The taps, the padded block (for the direct sum the padded copy of the
  // source) and the kernel's spectrum.
  MConvolutionFilter filter_{true};
  double sum_ = 1.0;
};
