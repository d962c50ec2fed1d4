/*
 * Runs a block of one channel through the enabled stages in a fixed order: cascade, low-pass,
 * high-pass, equalizer, envelope. The first stage that runs reads the source and writes the
 * destination, and the later filters work in place on the destination. Filter memory comes in with
 * the caller's states, but the designs and the three scratch buffers belong to the object, so two
 * Process calls on it must not overlap. The envelope needs SetSampleRate first, which designs its
 * all-pass pair.
 */
#include "plugin/MModulatorInputFilter.h"

#include "dsp/kernels/VectorKernels.h"
#include "platform/dsp/vector_ops.h"

#include <cmath>

namespace {

namespace platform = vellisant::platform;

constexpr float kOffset = 1e-15f;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;

void RunSection(IIRStateSet& state, const MAudioFilters::Filter<double>& section, const float* source,
                float* destination, int32_t n) {
  state.Update(section);
  state.mixed.Filter(source, destination, n);
  // The constant lies far above the denormal range, so silence reaches the next section as a tiny
  // offset and not as a decaying denormal tail.
  platform::add_constant_inplace_f32(destination, kOffset, n);
}

}  // namespace

const double MModulatorInputFilter::kPhasePairs[2][kStages][2] = {
    {{11629.519168, 0.089854}, {13678.52373, 0.282245}, {10391.091572, 0.365443}, {72.411621, 0.289566}},
    {{14284.124297, 0.186869}, {16529.744963, 0.106929}, {15265.468762, 0.432385}, {222.787805, 0.342432}},
};

// The first call designs the pair whatever the rate, because quadratureRate_ starts as NaN and NaN
// equals nothing.
void MModulatorInputFilter::SetSampleRate(double sampleRate) {
  sampleRate_ = sampleRate;
  // The pair depends on the rate alone: the preparation after every load
  // would design it again to the same taps.
  if (!(sampleRate == quadratureRate_)) DesignQuadraturePair(sampleRate);
  equalizer.Prepare(sampleRate);
}

void MModulatorInputFilter::DesignQuadraturePair(double fs) {
  const double amplitude = std::pow(10.0, 0.0 * 0.5 * 0.05);
  for (int32_t k = 0; k < kStages; ++k) {
    for (int32_t chain = 0; chain < 2; ++chain) {
      MAudioFilters::Filter<double>& f = quadrature[2 * k + chain];
      double frequency = kPhasePairs[chain][k][0];
      const double q = kPhasePairs[chain][k][1];
      // Above half the rate sin(w), and with it alpha, would turn negative. At 22050 Hz the limit
      // is 11025 Hz: chain A's stages at 11629.5 and 13678.5 Hz are moved, the one at 10391.1 Hz
      // stays.
      if (frequency >= 0.5 * fs) frequency = kHighestDesignFraction * fs;
      f.sampleRate = fs;
      f.type = MAudioFilters::AllPass;
      f.frequency = frequency;
      f.q = q;
      f.gain = 0.0;
      const double w = frequency * kTwoPi / fs;
      f.cosw = std::cos(w);
      f.alpha = std::sin(w) / (q * 2.0);
      f.ComputeCoefficients(amplitude);
    }
  }
  quadratureRate_ = fs;
}

void MModulatorInputFilter::Reserve(int32_t maxBlock) {
  // Grown without taking the length, which Process sets per block.
  for (MFloatBuffer* b : {&bufferA_, &bufferB_, &bufferC_}) {
    // Room enough: growing would only set the length put back below.
    if (maxBlock <= b->capacity) continue;
    const int32_t length = b->length;
    b->GrowAtLeast(maxBlock);
    b->length = length;
  }
}

void MModulatorInputFilter::Process(const ChannelStates& states, const float* source, float* destination, int32_t n) {
  if (n <= 0) return;
  const float* current = source;
  if (cascadeOn) {
    cascade.Process(states.cascade, current, destination, n);
    current = destination;
  }
  if (lowPassEnabled) {
    RunSection(states.input[0], lowPass, current, destination, n);
    current = destination;
  }
  if (highPassEnabled) {
    RunSection(states.input[1], highPass, current, destination, n);
    current = destination;
  }
  if (equalizerOn) {
    equalizer.ProcessChannel(*states.equalizer, current, destination, n);
    current = destination;
  }
  if (!envelopeOn) {
    // The pointers differ only when no stage ran and the caller did not ask for in-place work;
    // otherwise the result is already there.
    if (current != destination) platform::move_f32(destination, current, n);
    return;
  }

  bufferA_.GrowAtLeast(n);
  bufferB_.GrowAtLeast(n);
  bufferC_.GrowAtLeast(n);
  float* a = bufferA_.data;
  float* b = bufferB_.data;
  float* c = bufferC_.data;
  // Both chains start from the same signal, which may lie in the destination, so nothing is
  // written there until both have read it. From the second stage on each chain works in place in
  // its own scratch buffer.
  const float* inA = current;
  const float* inB = current;
  for (int32_t k = 0; k < kStages; ++k) {
    RunSection(states.pair[2 * k], quadrature[2 * k], inA, a, n);
    RunSection(states.pair[2 * k + 1], quadrature[2 * k + 1], inB, b, n);
    inA = a;
    inB = b;
  }
  // Four projections of the analytic pair 45 degrees apart: their summed
  // magnitudes vary little with the phase.
  const float s1 = static_cast<float>(std::sin(0.25 * kPi));
  const float c1 = static_cast<float>(std::cos(0.25 * kPi));
  const float s3 = static_cast<float>(std::sin(0.75 * kPi));
  const float c3 = static_cast<float>(std::cos(0.75 * kPi));
  MixFloats(c, a, s1, b, c1, n);
  platform::abs_f32(destination, c, n);
  MixFloats(c, a, s3, b, c3, n);
  platform::abs_f32(c, c, n);
  platform::add_inplace_f32(destination, c, n);
  platform::abs_f32(c, a, n);
  platform::add_inplace_f32(destination, c, n);
  platform::abs_f32(c, b, n);
  platform::add_inplace_f32(destination, c, n);
  // With a = 1 and b = 0 the four magnitudes are 0.707, 0.707, 1 and 0, a sum of 2.414 that scales
  // to 0.854. At 22.5 degrees further the sum is 2.613 and the result 0.924, the two ends of the
  // ripple for a steady sine.
  ScaleFloats(destination, n, kEnvelopeScale);
}
