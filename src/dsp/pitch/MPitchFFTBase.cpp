#include "dsp/pitch/MPitchFFTBase.h"

#include "platform/dsp/vector_ops.h"

#include <cmath>

namespace platform = vellisant::platform;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 2.0 * kPi;

// trunc(x) as a bin index; x is a non-negative, finite number.
int32_t TruncatedBin(double x) { return x >= 2147483647.0 ? 2147483647 : static_cast<int32_t>(x); }

}  // namespace

template <int32_t N>
MPitchFFTBase<N>::MPitchFFTBase()
    : storage_((sizeof(Arrays) + sizeof(float) - 1) / sizeof(float)),
      arrays_(reinterpret_cast<Arrays*>(storage_.get())) {}

template <int32_t N>
void MPitchFFTBase<N>::SetAnalysisConstants(double sampleRate, double overlapFraction) {
  overlapFactor = 1.0 / (1.0 - overlapFraction);
  expectedPhaseStep = kTwoPi / overlapFactor;
  binWidth = sampleRate / N;
  minBin = TruncatedBin(N * kLowestSearchFrequency / sampleRate);
  const int32_t top = TruncatedBin(N * kHighestSearchFrequency / sampleRate);
  maxBin = top < kBinCount - 1 ? top : kBinCount - 1;
  // Still zero unless a frame was analysed: clearing would back the pages
  // of a detector that never runs.
  if (phasesWritten_) platform::zero_f64(arrays_->previousPhases, kBinCount);
  phasesWritten_ = false;
}

template <int32_t N>
void MPitchFFTBase<N>::Analyse(const float* spectrum, int32_t n) {
  if (n > kBinCount) n = kBinCount;
  Arrays& a = *arrays_;
  phasesWritten_ = true;
  platform::phase_complex_f32(a.phases, spectrum, n);
  const int32_t end = maxBin < n ? maxBin : n;
  for (int32_t k = minBin; k < end; ++k) {
    double d = a.phases[k] - a.previousPhases[k] - k * expectedPhaseStep;
    a.previousPhases[k] = a.phases[k];
    // Into about -pi .. pi by whole turns.
    if (d <= 0.0) {
      const double q = std::trunc(d / kPi);
      d += kTwoPi * std::trunc((1.0 - q) / 2.0);
    } else {
      const double q = std::trunc(-d / kPi);
      d -= kTwoPi * std::trunc((1.0 - q) / 2.0);
    }
    a.binFrequencies[k] = (k + d * overlapFactor / kTwoPi) * binWidth;
  }
  platform::magnitude_complex_f32(a.magnitudes, spectrum, n);
}

template <int32_t N>
int32_t MPitchFFTBase<N>::FindPeakBin(int32_t n) {
  if (n > kBinCount) n = kBinCount;
  if (n < 1) return -1;
  const float* m = arrays_->magnitudes;
  float* w = arrays_->peakWork;
  platform::copy_f32(w, m, n);
  if (!(platform::max_f32(w, n) >= 1.0f)) return -1;

  // Peak skeleton: the falling flanks of every local maximum sink to the
  // floor. The flanks are traced on the magnitudes, so one peak's flank
  // never cuts another's short.
  const float floor = platform::min_f32(m, n);
  for (int32_t i = 1; i < n - 1; ++i) {
    if (!(m[i] > m[i - 1] && m[i] > m[i + 1])) continue;
    for (int32_t k = i - 1; k >= 0 && m[k] < m[k + 1]; --k) w[k] = floor;
    for (int32_t k = i + 1; k < n && m[k] < m[k - 1]; ++k) w[k] = floor;
  }

  const int32_t low = minBin > 0 ? minBin : 0;
  const int32_t high = maxBin < n ? maxBin : n;
  if (high <= low) return -1;
  int32_t index = 0;
  platform::max_index_f32(w + low, high - low, &index);
  const int32_t p = low + index;

  // Harmonic confirmation when another component of at least 1 % of the
  // peak lies below it.
  int32_t start = low;
  const float t = 0.01f * w[p];
  if (p - 1 > low && platform::max_f32(w + low, p - 1 - low) >= t) {
    platform::copy_f32(w, m, n);
    for (int32_t k = p - 1; k >= low; --k)
      if (w[k] < t) w[k] = 0.0f;
    int32_t lowest = p;
    for (int32_t k = low; k <= p; ++k)
      if (w[k] >= t) {
        lowest = k;
        break;
      }
    int32_t j = lowest;
    for (int32_t h = 2; h <= 4; ++h)
      for (j = lowest; j * h < n; ++j) w[j] *= m[j * h];
    platform::zero_f32(w + j, n - j);
    start = lowest;
  }

  platform::max_index_f32(w + start, high - start, &index);
  const int32_t q = start + index;

  // Octave check: a strong bin half-way down is the fundamental.
  if (q >= 2 * low && q >= 2) {
    const int32_t h = q / 2;
    const float t2 = 0.1f * w[q];
    if (w[h] >= t2) return h;
    if (w[h + 1] >= t2) return h + 1;
    if (w[h - 1] >= t2) return h - 1;
  }
  return q;
}

template class MPitchFFTBase<4096>;
