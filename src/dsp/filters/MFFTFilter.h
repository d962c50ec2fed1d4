#pragma once
// A linear-phase FIR filter applied by fast convolution: a windowed-sinc
// kernel of up to KernelTaps taps, zero-padded to FFTPoints and kept as a
// spectrum in the packed layout (DC, Nyquist, then re/im of the bins).
// Design and transform run while preparing; once the FFT exists a redesign
// allocates nothing. Process convolves one signal by overlap-add, its
// running state kept in that signal's band queue, so one filter serves
// several signals.

#include "dsp/filters/MCrossoverBandQueue.h"
#include "dsp/filters/MSignalWindow.h"

#include <cstdint>
#include <memory>

namespace vellisant::platform {
struct real_fft_setup;
}

template <int32_t KernelTaps, int32_t FFTPoints>
class MFFTFilterT {
  static_assert(KernelTaps % 2 == 1 && KernelTaps < FFTPoints && (FFTPoints & (FFTPoints - 1)) == 0);
  static_assert(FFTPoints / 2 <= MCrossoverBandQueue::kMaxBlock);

 public:
  static constexpr int32_t kernelTaps = KernelTaps;
  static constexpr int32_t fftPoints = FFTPoints;
  // Samples taken per transform; a queue reset for this filter leads with
  // one hop of zeros, so a pass delays by hop + kernelTaps / 2.
  static constexpr int32_t hop = FFTPoints / 2;

  float kernel[KernelTaps] = {};
  int32_t fullLength = 0;       // the designed length, odd
  int32_t effectiveLength = 0;  // the non-zero span around the centre, odd
  MSignalWindow window;         // the Kaiser window of the last design
  float spectrum[FFTPoints] = {};
  int32_t fftSize = 0;        // 0 until the FFT is made, then FFTPoints
  bool divideInverse = true;  // the inverse divides by N, the forward not
  float outputScale = 1.0f;
  int32_t fftOrder = 0;

  MFFTFilterT() = default;
  MFFTFilterT(const MFFTFilterT&) = delete;
  MFFTFilterT& operator=(const MFFTFilterT&) = delete;
  ~MFFTFilterT() { Release(); }

  // The windowed-sinc low-pass: cutoff, sample rate and transition width in
  // Hz. The length is made odd and at most KernelTaps; a positive width
  // shortens the non-zero span by Kaiser's estimate for 188 dB. Taps beyond
  // the length keep what they held.
  void DesignLowPass(float cutoff, float sampleRate, int32_t maxLength, double transitionWidth, bool applyWindow);

  // The design of another filter of this size: its taps, lengths and window
  // (with a buffer of this filter's own). The spectrum and the FFT stay as
  // they were: TransformKernel makes them follow. Set-up only: allocates.
  void CopyKernel(const MFFTFilterT& source);

  // The kernel, zero-padded, into `spectrum`, plus 1e-15 on every value.
  void TransformKernel();
  // spectrum *= the spectrum of (unit impulse - lowPass's kernel): the filter
  // becomes its product with the high-pass complement of lowPass. Needs
  // TransformKernel first.
  void MultiplyByComplement(const MFFTFilterT& lowPass);

  // Filters count samples from source to destination (which may be the
  // source) through the queue, which must have been Reset(hop). Audio
  // thread: allocates only while the queues first grow (and the FFT when
  // it does not exist yet).
  void Process(MCrossoverBandQueue& queue, const float* source, float* destination, int32_t count);

  // Forward and inverse transforms of FFTPoints values in place with the
  // filter's own FFT (made here when missing); for the convolution.
  void Forward(float* data);
  void Inverse(float* data);

  // Frees the FFT and the window buffer (fftSize becomes 0).
  void Release();

  const vellisant::platform::real_fft_setup* Setup() const { return setup_; }

 private:
  bool EnsureFFT();

  vellisant::platform::real_fft_setup* setup_ = nullptr;
  std::unique_ptr<unsigned char[]> work_;
  std::unique_ptr<float[]> block_;  // FFTPoints floats for Process
};

using MFFTFilter = MFFTFilterT<2049, 4096>;
