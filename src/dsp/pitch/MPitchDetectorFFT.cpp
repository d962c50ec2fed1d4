#include "dsp/pitch/MPitchDetectorFFT.h"

#include "platform/dsp/vector_ops.h"

#include <cmath>

namespace platform = vellisant::platform;

MPitchDetectorFFT::MPitchDetectorFFT() { MPitchDetectorFFT::UpdateSettings(); }

MPitchDetectorFFT::~MPitchDetectorFFT() = default;

void MPitchDetectorFFT::UpdateSettings() {
  if (frameSize != kFrameLength) frameSize = kFrameLength;
  MAudioFFTReader::UpdateSettings();
  SetSampleRate(sampleRate);
}

void MPitchDetectorFFT::SetSampleRate(double rate) {
  if (std::isfinite(rate) && rate > 0.0) sampleRate = rate;
  pitch = 0.0;
  candidate = 0.0;
  countdown = 0;

  // Settings out of their ranges act as the nearest value in range.
  if (!(speed >= 0.0)) speed = speed < 0.0 ? 0.0 : 1.0;
  if (speed > 1.0) speed = 1.0;
  if (!(stabilisationTime >= 0.0)) stabilisationTime = 0.0;

  const double hop = GetHop();
  const double frames = std::floor(sampleRate / hop * stabilisationTime + 0.5);
  stabilisationCount = frames < 2147483647.0 ? static_cast<int32_t>(frames) : 2147483647;

  if (speed + 1e-50 < 1.0) {
    const double s2 = speed * speed;
    maxStep = (s2 * s2 * 20.0 + 0.01) * hop / sampleRate;
    if (stabilisationCount > 0) maxStep *= stabilisationCount;
    limiting = true;
  } else {
    limiting = false;
  }
  SetAnalysisConstants(sampleRate, overlapFraction);
}

void MPitchDetectorFFT::ProcessFFT(int32_t n, float* spectrum) {
  int32_t bins = n / 2;
  if (bins > kBinCount) bins = kBinCount;
  Analyse(spectrum, bins);

  if (levelThreshold > 0.0 && platform::max_f32(GetMagnitudes(), bins) < bins * levelThreshold) return;
  const int32_t b = FindPeakBin(bins);
  if (b < 1) return;
  // The harmonic product can crown a bin that holds nothing but rounding
  // noise when an overtone lands on a strong component above the search
  // range (a lone 2500 Hz tone would read as 833 Hz): the chosen bin must
  // carry at least 1 % of the frame's strongest magnitude.
  if (!(GetMagnitudes()[b] >= 0.01f * platform::max_f32(GetMagnitudes(), bins))) return;
  const double f = GetBinFrequencies()[b];
  // Written so that a frequency that is not a number is refused too.
  if (!(f >= minFrequency && f <= maxFrequency)) return;

  if (stabilisationCount >= 1) {
    const bool inBand = 0.8 * candidate <= f && f <= 1.25 * candidate;
    candidate = f;
    if (!inBand) {
      countdown = stabilisationCount;
      return;
    }
    if (--countdown > 0) return;
    countdown = stabilisationCount;
  }

  if (limiting && pitch >= 1.0) {
    const double current = std::log10(pitch);
    double c = std::log10(f);
    if (c < current - maxStep) c = current - maxStep;
    if (c > current + maxStep) c = current + maxStep;
    pitch = std::pow(10.0, c);
  } else {
    pitch = f;
  }
}
