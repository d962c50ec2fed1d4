/*
 * Runs one flanger channel over a block of samples. Six switches are template parameters, so there
 * are 64 compiled loops and the selectors' index picks one, which takes these tests out of the
 * per-sample work. A loop copies the channel's state into locals and gives it back at the end; the
 * range and its step return through references when gliding, while the other ramps start from the
 * block's values. The result is false when an input, fed or output sample was not finite.
 */
#include "effect/FlangerBlock.h"

#include <array>
#include <utility>

namespace {

// The f32 1e-15 widened: the offset the saturating loops add before the
// high-pass.
constexpr double kHighPassOffset = static_cast<double>(1e-15f);

// The channel's running state, taken into locals for the block's loop and
// given back after it.
struct FlangerLoopState {
  MVibratoRing modulated;
  MDelayRing preDelay;
  MDelayRing dry;
  double lz1, lz2, hz1, hz2;
  FlangerBlockerState fedBlocker, wetBlocker;
  double loopLow;

  explicit FlangerLoopState(const FlangerChannel& channel)
      : modulated(channel.modulated),
        preDelay(channel.preDelay),
        dry(channel.dry),
        lz1(channel.lowPassZ1),
        lz2(channel.lowPassZ2),
        hz1(channel.highPassZ1),
        hz2(channel.highPassZ2),
        fedBlocker(channel.fedBlocker),
        wetBlocker(channel.wetBlocker),
        loopLow(channel.loopBlocker.output) {}

  // Only the positions of the rings go back, which relies on the copies sharing the channel's
  // sample memory.
  void GiveBack(FlangerChannel& channel, bool loopBlocking) {
    channel.modulated.position = modulated.position;
    channel.preDelay.position = preDelay.position;
    channel.dry.position = dry.position;
    channel.lowPassZ1 = lz1;
    channel.lowPassZ2 = lz2;
    channel.highPassZ1 = hz1;
    channel.highPassZ2 = hz2;
    FlangerSettleBlocker(wetBlocker);
    // With loop blocking off the channel's value stays untouched. Otherwise a remainder such as
    // 5e-31 becomes exactly zero.
    if (loopBlocking) {
      channel.loopBlocker.output = std::fabs(loopLow) < 1e-30 ? 0.0 : loopLow;
    }
    channel.fedBlocker = fedBlocker;
    channel.wetBlocker = wetBlocker;
  }
};

template <bool Sinc, bool Dry, bool Saturating, bool Gliding, bool DepthRamping, bool Jet>
bool RunFlangerLoop(const FlangerBlock& block, FlangerChannel& channel, const double* lfo, double psi, double& rangeRef,
                    double& rangeStepRef, const float* input, float* output, int32_t n) {
  FlangerLoopState state(channel);
  const bool loopBlocking = block.loopBlocking;
  // The loop blocker's low-pass: y += (1 - pole) (x - y), its corner at
  // 20 Hz (the other blockers' pole squared), the lowest band limit: a
  // 10 Hz corner left what a noise-like sweep moves to 1 Hz and so still an
  // offset of 0.01 at 8 kHz.
  const double loopLowShare = 1.0 - block.blockerPole * block.blockerPole;
  const FlangerBiquad lowPass = block.lowPass;
  const FlangerBiquad highPass = block.highPass;
  const double target = block.targetRange;
  const double increment = block.increment;
  const MShapeTableView shape = block.shape;
  const MWaveShaper* saturator = block.saturator;
  const double mix = block.saturation, complement = block.saturationComplement, asymmetry = block.asymmetry;

  double r = rangeRef;
  double dr = rangeStepRef;
  double depth = block.depth.start;
  double feedback = block.feedback.start;
  double jet = block.jet.start;
  double jetPhase = block.jetPhase.start;
  double dryGain = FlangerDryGain(depth);
  double wetGain = FlangerWetGain(depth);
  // Stays 0 while every written value is finite (x - x is NaN otherwise).
  float guard = 0.0f;

  for (int32_t k = 0; k < n; ++k) {
    // With r = 100, an lfo value of 1 reads at 0, a value of 0 at -100 and a value of -1 at -200.
    const double m = (lfo[k] - 1.0) * r;
    if constexpr (Gliding) {
      r = r + dr;
      // Snaps to the target once it is reached or passed: from 10 with a step of 0.5 towards 11,
      // the second sample lands on 11 and the step becomes 0, which holds it there.
      if ((dr > 0.0 && r >= target) || (dr <= 0.0 && r < target)) {
        r = target;
        dr = 0.0;
      }
    }
    double g = 0.0;
    if constexpr (Jet) {
      psi = psi + increment;
      g = FlangerJetGain(shape.ValueAtScaled(psi + jetPhase), jet);
    }
    // Read before this sample's write, so the feedback works on values already in the ring.
    const float w = vibrato_detail::ReadAt<Sinc>(state.modulated, m);
    const float x = input[k];
    // Also the input: held in the pre-delay or dry line it would outlast the block.
    guard += x - x;
    const float p = state.preDelay.Step(x);
    // Added in single precision, the offset vanishes beside a normal signal and matters only near
    // silence.
    const double u = static_cast<double>(p + 1e-15f);
    double a = lowPass.Run(u, state.lz1, state.lz2);
    if constexpr (Saturating) a = a + kHighPassOffset;
    const double f = highPass.Run(a, state.hz1, state.hz2);
    double v = f;
    if constexpr (Saturating) v = FlangerSaturate(*saturator, f, mix, complement, asymmetry);
    float fedInput = static_cast<float>(v);
    if constexpr (Saturating)
      fedInput = FlangerBlockDC(fedInput, block.blockerPole, block.blockerGain, state.fedBlocker);
    double back = w;
    // Subtracting a share of the low-passed signal holds back offsets that would build up in the
    // loop; the wet output uses the result too.
    if (loopBlocking) {
      state.loopLow += loopLowShare * (back - state.loopLow);
      back -= FlangerLoopBlockShare(std::fabs(feedback)) * state.loopLow;
    }
    // Bounded before it is written, since whatever enters the ring comes round again.
    const float fed = FlangerBoundFeed(static_cast<float>(back * feedback) + fedInput);
    guard += fed - fed;
    state.modulated.Write(fed);
    if constexpr (DepthRamping) {
      dryGain = FlangerDryGain(depth);
      wetGain = FlangerWetGain(depth);
    }
    float d = x;
    if constexpr (Dry) d = state.dry.Step(x);
    double wet;
    if constexpr (Jet)
      wet = (g * jet + 1.0) * wetGain * back;
    else
      wet = wetGain * back;
    if constexpr (Saturating)
      wet = FlangerBlockStep(wet, block.blockerPole, block.blockerGain, kWetBlockerOffset, state.wetBlocker);
    const float out = static_cast<float>(wet + d * dryGain);
    guard += out - out;
    output[k] = out;
    // Stepped after use, so sample k works with start + k * step.
    depth += block.depth.step;
    feedback += block.feedback.step;
    if constexpr (Jet) {
      jet += block.jet.step;
      jetPhase += block.jetPhase.step;
    }
  }

  state.GiveBack(channel, loopBlocking);
  if constexpr (Gliding) {
    rangeRef = r;
    rangeStepRef = dr;
  }
  (void)saturator;
  return guard == 0.0f;
}

template <std::size_t... I>
constexpr auto MakeLoopTable(std::index_sequence<I...>) {
  // The bit order has to match the selectors' Index: 37 = 32 + 4 + 1 means Sinc, Gliding and Jet.
  return std::array<FlangerLoop, sizeof...(I)>{
      &RunFlangerLoop<(I & 32) != 0, (I & 16) != 0, (I & 8) != 0, (I & 4) != 0, (I & 2) != 0, (I & 1) != 0>...};
}

}  // namespace

FlangerLoop SelectFlangerLoop(const FlangerSelectors& selectors) {
  static constexpr auto kLoops = MakeLoopTable(std::make_index_sequence<64>{});
  // The array access is unchecked, so the index has to stay within 0 to 63.
  return kLoops[static_cast<std::size_t>(selectors.Index())];
}

// A NaN fails both comparisons and stays; if low exceeds high, values end at high.
void ClampBlock(double* values, int32_t n, double low, double high) {
  for (int32_t i = 0; i < n; ++i)
    if (values[i] < low) values[i] = low;
  for (int32_t i = 0; i < n; ++i)
    if (values[i] > high) values[i] = high;
}
