/*
 * Designs windowed-sinc low-pass kernels and applies them by overlap-add, N / 2 samples at a time.
 * A design changes the taps but not the spectrum that Process multiplies with; TransformKernel,
 * optionally followed by MultiplyByComplement, brings that up to date. Each signal's overlap lies
 * in its queue, but the scratch block belongs to the filter, so signals sharing a filter must be
 * processed one after the other.
 */
#include "dsp/filters/MFFTFilter.h"

#include "dsp/kernels/ProcessorFeatures.h"
#include "dsp/kernels/VectorKernels.h"
#include "platform/dsp/real_fft.h"
#include "platform/dsp/vector_ops.h"

#include <cmath>
#include <new>

namespace {

namespace platform = vellisant::platform;

constexpr double kPi = 3.141592653589793;
// Kaiser's length estimate 2.285 * 2 pi, with A - 8 = 180 for 188 dB.
constexpr double kKaiserLengthFactor = 14.357078426905355;
constexpr float kSpectrumOffset = 1e-15f;

// dst = -src over n floats: the SSE kernel or the generic loop.
void Negate(float* dst, const float* src, int32_t n) {
  if (ProcessorFeatureFlags::SSE) return CopyScaledFloatsSSE(dst, src, n, -1.0f);
  for (int32_t i = 0; i < n; ++i) dst[i] = src[i] * -1.0f;
}

}  // namespace

template <int32_t K, int32_t N>
void MFFTFilterT<K, N>::DesignLowPass(float cutoff, float sampleRate, int32_t maxLength, double transitionWidth,
                                      bool applyWindow) {
  // Setting the lowest bit makes the length odd (1000 becomes 1001), so there is a centre tap with
  // equal arms; K is odd too, so the cap keeps this.
  int32_t length = maxLength | 1;
  if (length > K) length = K;
  if (length < 1) length = 1;
  int32_t span = length;
  if (transitionWidth > 0.0) {
    // A width of 1000 Hz at 48 kHz gives about 601.8, hence a span of 601 taps.
    const double estimate = 180.0 / ((transitionWidth / sampleRate) * kKaiserLengthFactor);
    // Out-of-range estimates (a tiny width, a zero or odd sample rate) are
    // limited before the conversion to an integer.
    if (estimate >= 0.0 && estimate < length) span = static_cast<int32_t>(estimate) | 1;
    if (span > length) span = length;
  }
  fullLength = length;
  effectiveLength = span;

  const float f = 2.0f * cutoff / sampleRate;
  const int32_t c = length / 2;
  const int32_t half = span / 2;
  // The limit of the sinc at k = 0, where the formula below would divide by zero. A 12 kHz cutoff
  // at 48 kHz gives f = 0.5 here and about 0.318 on either side.
  kernel[c] = f;
  for (int32_t k = 1; k <= half; ++k) {
    const float tap = static_cast<float>(std::sin(k * static_cast<double>(f) * kPi) / (k * kPi));
    kernel[c + k] = tap;
    kernel[c - k] = tap;
  }
  // Clears what a wider earlier design may have left between the span and the full length.
  for (int32_t k = half + 1; k <= c; ++k) {
    kernel[c + k] = 0.0f;
    kernel[c - k] = 0.0f;
  }
  if (applyWindow) {
    // The window depends on the span alone, so a new cutoff with the same span reuses it.
    if (window.length != span) GenerateSignalWindow(window, span, WindowKaiser);
    const int32_t start = (length - span) / 2;
    for (int32_t i = 0; i < span; ++i) kernel[start + i] *= window.buffer[i];
  }
}

template <int32_t K, int32_t N>
void MFFTFilterT<K, N>::CopyKernel(const MFFTFilterT& source) {
  if (&source == this) return;
  platform::copy_f32(kernel, source.kernel, K);
  fullLength = source.fullLength;
  effectiveLength = source.effectiveLength;
  window = source.window;
}

template <int32_t K, int32_t N>
bool MFFTFilterT<K, N>::EnsureFFT() {
  if (fftSize == N) return setup_ != nullptr;
  if (setup_) platform::real_fft_free(setup_);
  setup_ = nullptr;
  work_.reset();
  int32_t order = 0;
  for (int32_t size = N; size > 1; size /= 2) ++order;
  fftOrder = order;
  // divideInverse is read only here; changing it once the FFT exists has no effect until Release.
  platform::real_fft_setup* setup = platform::real_fft_create(
      order, divideInverse ? platform::fft_scaling::divide_inverse_by_n : platform::fft_scaling::none);
  if (!setup) return false;  // fftSize stays 0: the next call tries again
  work_.reset(new (std::nothrow) unsigned char[platform::real_fft_work_size(setup)]);
  block_.reset(new (std::nothrow) float[N]);
  if (!work_ || !block_) {
    platform::real_fft_free(setup);
    return false;
  }
  setup_ = setup;
  fftSize = N;
  return true;
}

template <int32_t K, int32_t N>
void MFFTFilterT<K, N>::TransformKernel() {
  platform::copy_f32(spectrum, kernel, K);
  platform::zero_f32(spectrum + K, N - K);
  if (EnsureFFT()) platform::real_fft_forward(setup_, spectrum, work_.get());
  platform::add_constant_inplace_f32(spectrum, kSpectrumOffset, N);
}

// Works on the spectrum alone: the kernel keeps its taps, so a later TransformKernel discards the
// product.
template <int32_t K, int32_t N>
void MFFTFilterT<K, N>::MultiplyByComplement(const MFFTFilterT& lowPass) {
  float block[N];
  Negate(block, lowPass.kernel, K);
  // The impulse sits on the low-pass's centre tap (index 1024 for 2049 taps), so both share one
  // delay and the difference is the high-pass.
  block[lowPass.fullLength / 2] += 1.0f;
  platform::zero_f32(block + K, N - K);
  if (!EnsureFFT()) return;
  platform::real_fft_forward(setup_, block, work_.get());
  platform::add_constant_inplace_f32(block, kSpectrumOffset, N);
  // DC and Nyquist are real values packed into the first two floats, so they are multiplied apart
  // from the N / 2 - 1 complex bins.
  spectrum[0] *= block[0];
  spectrum[1] *= block[1];
  platform::mul_complex_f32(spectrum + 2, spectrum + 2, block + 2, N / 2 - 1);
}

template <int32_t K, int32_t N>
void MFFTFilterT<K, N>::Forward(float* data) {
  if (EnsureFFT()) platform::real_fft_forward(setup_, data, work_.get());
}

template <int32_t K, int32_t N>
void MFFTFilterT<K, N>::Inverse(float* data) {
  if (EnsureFFT()) platform::real_fft_inverse(setup_, data, work_.get());
}

template <int32_t K, int32_t N>
void MFFTFilterT<K, N>::Release() {
  if (setup_) platform::real_fft_free(setup_);
  setup_ = nullptr;
  work_.reset();
  block_.reset();
  fftSize = 0;
  window.Resize(0);
  window.length = 0;  // the next design generates it again
}

template <int32_t K, int32_t N>
void MFFTFilterT<K, N>::Process(MCrossoverBandQueue& queue, const float* source, float* destination, int32_t count) {
  if (count <= 0) return;
  queue.input.Write(source, count);
  const bool ready = EnsureFFT();
  float* overlap = queue.work;
  while (queue.input.GetQueued() >= hop) {
    if (!ready) {
      // Without a transform nothing can be filtered: the hop leaves as silence.
      float* block = overlap;
      // Reading through the overlap and zeroing it also drops the tail of earlier blocks.
      queue.input.Read(block, hop);
      platform::zero_f32(block, hop);
      queue.output.Write(block, hop);
      continue;
    }
    float* block = block_.get();
    queue.input.Read(block, hop);
    // A hop convolved with K taps spans hop + K - 1 values, 2048 + 2048 = 4096 for the larger
    // size, so the circular product does not wrap around.
    platform::zero_f32(block + hop, N - hop);
    platform::real_fft_forward(setup_, block, work_.get());
    platform::add_constant_inplace_f32(block, kSpectrumOffset, N);
    block[0] *= spectrum[0];
    block[1] *= spectrum[1];
    platform::mul_complex_f32(block + 2, block + 2, spectrum + 2, N / 2 - 1);
    platform::real_fft_inverse(setup_, block, work_.get());
    if (std::fabs(outputScale - 1.0f) >= 1e-20f) platform::mul_constant_inplace_f32(block, outputScale, N);
    // The first half is complete once the previous block's tail is added; the second half waits as
    // the tail for the next block.
    platform::add_inplace_f32(block, overlap, hop);
    queue.output.Write(block, hop);
    platform::copy_f32(overlap, block + hop, hop);
  }
  // Input and output together hold one hop between calls, so count samples are ready here. With a
  // hop of 2048, a first call of 3000 leaves 952 in the input and 1096 in the output.
  queue.output.Read(destination, count);
}

// The member definitions are in this source file, so another size needs its own instantiation here
// to link.
template class MFFTFilterT<2049, 4096>;
template class MFFTFilterT<513, 1024>;
