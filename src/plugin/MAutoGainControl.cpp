/*
 * Matches the loudness of the output to that of the input: both are filtered, squared and averaged
 * over sliding windows, and the output is scaled by the square root of their ratio. Prepare sets
 * up windows, filters and ramp before blocks are measured. In each block MeasureInput or
 * SetInputReference comes first, since MeasureOutputAndApply reads the input window they leave.
 * Both measurements work in the same two buffers, so they must not overlap.
 */
#include "plugin/MAutoGainControl.h"

#include "dsp/kernels/VectorKernels.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTwoPi = 6.283185307179586;
// An output mean square below this, -100 dB, counts as silence and gets gain 1 instead of a huge
// quotient.
constexpr double kSilentMeanSquare = 1e-10;
constexpr double kMinGain = 0.01;
constexpr double kMaxGain = 100.0;
constexpr double kHoldOffSeconds = 2.0;

}  // namespace

void DesignLoudnessWeighting(MFilterCascade<2>& weighting, double fs) {
  MAudioFilters::Filter<double>& shelf = weighting.sections[0];
  shelf.type = MAudioFilters::HighShelf;
  shelf.frequency = 1501.5;
  shelf.gain = 4.0;
  shelf.q = 0.7072;
  shelf.sampleRate = fs;
  double w = kTwoPi * 1501.5 / fs;
  shelf.cosw = std::cos(w);
  shelf.alpha = std::sin(w) / 1.4144;
  // The amplitude for +4 dB is 10^(4/40), about 1.26; the divisor 1.4144 above is twice the q of
  // 0.7072.
  shelf.ComputeCoefficients(std::pow(10.0, 0.1));

  MAudioFilters::Filter<double>& highPass = weighting.sections[1];
  highPass.type = MAudioFilters::HighPass;
  highPass.frequency = 38.05;
  highPass.gain = 0.0;
  highPass.q = 0.5;
  highPass.sampleRate = fs;
  w = kTwoPi * 38.05 / fs;
  highPass.cosw = std::cos(w);
  highPass.alpha = std::sin(w) / (2.0 * 0.5);
  highPass.ComputeCoefficients(1.0);
  // Scaling only the numerator raises the level by about 0.043 dB at every frequency and leaves
  // the poles alone.
  const double trim = std::pow(10.0, 0.00216);
  highPass.b0 *= trim;
  highPass.b1 *= trim;
  highPass.b2 *= trim;
  weighting.count = 2;
}

MAutoGainControl::MAutoGainControl() {
  inputWindow_.SetLength(1.0);
  outputWindow_.SetLength(1.0);
}

void MAutoGainControl::Prepare(double sampleRate, int32_t channels, int32_t maxBlock) {
  sampleRate_ = sampleRate;
  meanSquare_.GrowAtLeast(maxBlock);
  work_.GrowAtLeast(maxBlock);
  channels_ = std::clamp(channels, int32_t(1), kMaxChannels);
  const double seconds = GetWindowSeconds();
  inputWindow_.SetLength(sampleRate * seconds);
  outputWindow_.SetLength(sampleRate * seconds);
  DesignLoudnessWeighting(weighting_, sampleRate);
  for (int32_t c = 0; c < channels_; ++c) {
    for (IIRStateSet& s : inputStates_[c]) s.Release();
    for (IIRStateSet& s : outputStates_[c]) s.Release();
  }
  if (inputDelay_ > 0) {
    for (int32_t c = 0; c < channels_; ++c) delays_[c].Resize(inputDelay_);
  }
  lastGain_.store(0.0, std::memory_order_relaxed);
  measuredBlocks_.store(0, std::memory_order_relaxed);
  // Counted in samples: 96000 at 48 kHz.
  holdOff_ = static_cast<int32_t>(sampleRate * kHoldOffSeconds);
}

void MAutoGainControl::MeanSquare(const float* const* channels, int32_t n, int32_t count, IIRStateSet (*states)[2],
                                  bool delayed) {
  meanSquare_.GrowAtLeast(n);
  work_.GrowAtLeast(n);
  float* ms = meanSquare_.data;
  float* work = work_.data;
  for (int32_t c = 0; c < count; ++c) {
    const float* source = channels[c];
    if (delayed && inputDelay_ > 0) {
      delays_[c].ProcessDelay(source, work, n);
      source = work;
    }
    weighting_.Process(states[c], source, work, n);
    // The first channel overwrites the buffer, so nothing of the previous measurement remains and
    // no clearing is needed.
    if (c == 0) {
      for (int32_t i = 0; i < n; ++i) ms[i] = work[i] * work[i];
    } else {
      for (int32_t i = 0; i < n; ++i) ms[i] += work[i] * work[i];
    }
  }
  ScaleFloats(ms, n, 1.0f / static_cast<float>(count));
  // A non-finite sample would stay in the running sum for good.
  for (int32_t i = 0; i < n; ++i) {
    if (!std::isfinite(ms[i])) ms[i] = 0.0f;
  }
}

void MAutoGainControl::MeasureInput(const float* const* input, int32_t n, int32_t channels) {
  const int32_t count = std::min(channels, kMaxChannels);
  if (n <= 0 || count <= 0 || input == nullptr) return;
  MeanSquare(input, n, count, inputStates_, true);
  inputWindow_.Push(meanSquare_.data, n);
}

void MAutoGainControl::SetInputReference() {
  inputWindow_.sum = kReferenceMeanSquare;
  inputWindow_.inverseLength = 1.0;
}

void MAutoGainControl::MeasureOutputAndApply(float* const* output, int32_t n, int32_t channels) {
  const int32_t count = std::min(channels, kMaxChannels);
  if (n <= 0 || count <= 0 || output == nullptr) return;
  // Measured before the gain is applied, so the gain does not feed back into its own measurement.
  MeanSquare(output, n, count, outputStates_, false);
  outputWindow_.Push(meanSquare_.data, n);

  // A running sum can round to slightly below 0, and sqrt would then give NaN.
  const double inMs = std::max(inputWindow_.sum * inputWindow_.inverseLength, 0.0);
  const double outMs = outputWindow_.sum * outputWindow_.inverseLength;
  double gain = 1.0;
  // Input 0.04 against output 0.01 gives sqrt(4) = 2; silent input under a sounding output gives
  // 0.01, not 0.
  if (outMs >= kSilentMeanSquare) gain = std::clamp(std::sqrt(inMs / outMs), kMinGain, kMaxGain);
  if (holdOff_ > 0) {
    gain = std::min(gain, 1.0);
    holdOff_ -= n;
  }
  const double last = lastGain_.load(std::memory_order_relaxed);
  // With last 0, gain 1 and four samples the factors are 0, 0.25, 0.5 and 0.75; the next block
  // starts at 1, so there is no jump.
  const double step = (gain - last) / n;
  for (int32_t c = 0; c < count; ++c) {
    float* x = output[c];
    for (int32_t i = 0; i < n; ++i) x[i] = static_cast<float>(x[i] * (last + i * step));
  }
  lastGain_.store(gain, std::memory_order_relaxed);
  measuredBlocks_.fetch_add(1, std::memory_order_relaxed);
}
