#pragma once
// The flanger's per-sample algorithm as kernels over explicit state: the
// block constants (FlangerBlock), one channel's lines and filter states
// (FlangerChannel), and 64 loops, one for every reader and combination of
// the five block-constant selectors, so that the inner loop tests none of
// them.
//
// Per sample: the modulated line is read m = (lfo - 1) r samples off its
// centre; the input goes through the pre-delay, a low-pass and a high-pass
// (transposed direct form II in double precision), optionally the
// saturator, and into the modulated line together with feedback of the wet
// sample; the output mixes the wet sample (optionally scaled by the jet) and
// the dry signal by Depth.
//
// While saturating, the input chain's value passes a DC blocker before it
// joins the feedback: the curve's asymmetry gives it an offset, which the
// loop would gather. The wet signal passes a second one on its way out: a
// loop of gain near 1 at 0 Hz also gathers what the read's motion moves
// there (a fast, deep sweep, the steps of a stepped one), and the jet moves
// low products there; a blocker inside the loop would not do, as with such
// a sweep it takes part in what the motion moves and holds more there.
//
// Denormals stay out by the framework's offset: 1e-15 before the low-pass
// (and once more before the high-pass and in the input chain's DC blocker
// while saturating), and the 1e-15 in every filter coefficient; the wet
// signal's blocker is settled between blocks instead.
//
// Thread: the audio thread; nothing here allocates or locks.

#include "dsp/filters/MAudioFilters.h"
#include "dsp/shaper/MWaveShaper.h"
#include "effect/VibratoReaders.h"
#include "modulation/MModulationShape.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

// One biquad section's taps as the loops use them.
struct FlangerBiquad {
  double b0 = 1.0;
  double b1 = 0.0;
  double b2 = 0.0;
  double minusA1 = 0.0;
  double minusA2 = 0.0;

  static FlangerBiquad From(const MAudioFilters::Filter<double>& filter) {
    return FlangerBiquad{filter.b0, filter.b1, filter.b2, filter.minusA1, filter.minusA2};
  }
  // y = b0 x + z1; z1 = b1 x - a1 y + z2; z2 = b2 x - a2 y.
  double Run(double x, double& z1, double& z2) const {
    const double y = b0 * x + z1;
    z1 = b1 * x + minusA1 * y + z2;
    z2 = b2 * x + minusA2 * y;
    return y;
  }
};

// A parameter ramped across the block: start value and per-sample step.
struct FlangerRamp {
  double start = 0.0;
  double step = 0.0;
};

// Everything that stays fixed for one block.
struct FlangerBlock {
  FlangerBiquad lowPass;
  FlangerBiquad highPass;
  // The two sections' taps as the cubic reader's AVX2 loops take them, laid
  // out once per design rather than in every block: for b0, b1, b2, -a1 and
  // -a2 the low-pass twice, then the high-pass twice. SetFilters keeps them.
  alignas(32) double skewed[5][4] = {};

  void SetFilters(const FlangerBiquad& low, const FlangerBiquad& high) {
    lowPass = low;
    highPass = high;
    const FlangerBiquad* sections[2] = {&lowPass, &highPass};
    for (int32_t s = 0; s < 2; ++s) {
      const double taps[5] = {sections[s]->b0, sections[s]->b1, sections[s]->b2, sections[s]->minusA1,
                              sections[s]->minusA2};
      for (int32_t t = 0; t < 5; ++t) skewed[t][2 * s] = skewed[t][2 * s + 1] = taps[t];
    }
  }
  const MWaveShaper* saturator = nullptr;  // knee, normaliser and curve
  double saturation = 0.0;                 // mix S
  double saturationComplement = 1.0;       // 1 - S
  double asymmetry = 0.0;
  double blockerPole = 0.0;  // the DC blocker's pole, FlangerBlockerPole of the rate
  double blockerGain = 1.0;  // and its gain, FlangerBlockerGain of the pole
  double increment = 0.0;    // oscillator cycles per sample (the jet's phase)
  MShapeTableView shape;
  double targetRange = 0.0;  // where a glide of the sweep width stops
  FlangerRamp depth;         // set through SetDepth
  // FlangerDryGain and FlangerWetGain of depth.start, which SetDepth keeps:
  // a block that starts where the last one started reuses them.
  double dryGain = 1.0;
  double wetGain = 0.0;
  FlangerRamp feedback;  // its ends through FlangerLoopGain
  // Set when |feedback| rises above kFlangerLoopBlockStart in the block:
  // the loop's DC blocker takes part (the one-channel loops only).
  bool loopBlocking = false;
  FlangerRamp jet;
  FlangerRamp jetPhase;

  inline void SetDepth(const FlangerRamp& ramp);
};

// A DC blocker's last input and output.
struct FlangerBlockerState {
  double input = 0.0;
  double output = 0.0;
};

// One channel's state; copied into locals by the loop and stored back.
struct FlangerChannel {
  MVibratoRing modulated;
  MDelayRing preDelay;
  MDelayRing dry;
  double lowPassZ1 = 0.0;
  double lowPassZ2 = 0.0;
  double highPassZ1 = 0.0;
  double highPassZ2 = 0.0;
  // While saturating: the DC blockers of the input chain's value and of
  // the wet signal.
  FlangerBlockerState fedBlocker;
  FlangerBlockerState wetBlocker;
  // At a feedback near +100 %: the low-pass state of the loop's DC blocker
  // (its output; the input is unused).
  FlangerBlockerState loopBlocker;
};

// The reader and the five selectors, fixed for a block.
struct FlangerSelectors {
  bool sinc = false;  // the windowed-sinc reader, else the cubic
  bool dryDelayed = false;
  bool saturating = false;
  bool gliding = false;
  bool depthRamping = false;
  bool jet = false;

  int32_t Index() const {
    return (sinc ? 32 : 0) | (dryDelayed ? 16 : 0) | (saturating ? 8 : 0) | (gliding ? 4 : 0) | (depthRamping ? 2 : 0) |
           (jet ? 1 : 0);
  }
  static FlangerSelectors FromIndex(int32_t index) {
    return FlangerSelectors{(index & 32) != 0, (index & 16) != 0, (index & 8) != 0,
                            (index & 4) != 0,  (index & 2) != 0,  (index & 1) != 0};
  }
};

// One channel's block: lfo holds n modulator values in [-1, 1]; jetPhaseStart
// is the channel's oscillator phase. range and rangeStep are the sweep width
// and its glide step, advanced in gliding loops. Returns false when a value
// that is not finite was read from the input, written into the modulated
// line or written to the output.
using FlangerLoop = bool (*)(const FlangerBlock& block, FlangerChannel& channel, const double* lfo,
                             double jetPhaseStart, double& range, double& rangeStep, const float* input, float* output,
                             int32_t n);

FlangerLoop SelectFlangerLoop(const FlangerSelectors& selectors);

// The bound of the saturation step's value. Its square term grows without
// end with a huge input (1e30 gives 1e60, infinite as a float); bounded, the
// loop (gain at most 0.99) holds no more than 100 times it, and six bands at
// +24 dB with +24 dB of output gain stay finite. Audio never comes near it.
constexpr double kFlangerSaturationLimit = 1e30;

// The bound of what the line is fed: a huge input's value and the loop's
// share of it stay finite as they are summed (infinite input values become
// the bound); a NaN passes, for the loop's guard.
constexpr float kFlangerFeedLimit = 1e32f;
inline float FlangerBoundFeed(float fed) {
  return fed > kFlangerFeedLimit ? kFlangerFeedLimit : fed < -kFlangerFeedLimit ? -kFlangerFeedLimit : fed;
}

// The saturation step: the shaper's curve with its sign, made asymmetric by
// (s - f)^2 x asymmetry, mixed with the clean value by S, within the bound
// (a NaN passes, for the loop's guard).
inline double FlangerSaturate(const MWaveShaper& shaper, double f, double mix, double complement, double asymmetry) {
  const double s = shaper.Process(f);
  const double difference = s - f;
  const double v = (s + difference * difference * asymmetry) * mix + f * complement;
  return v > kFlangerSaturationLimit    ? kFlangerSaturationLimit
         : v < -kFlangerSaturationLimit ? -kFlangerSaturationLimit
                                        : v;
}

// The feedback that goes round the line for a setting: at unity gain (the
// +-100 % ends) a bounded input could build up without end, so those go
// round at kFlangerMaxLoopGain with their sign; every smaller setting makes a
// loop that settles and passes as it is.
constexpr double kFlangerMaxLoopGain = 0.99;
inline double FlangerLoopGain(double feedback) {
  return std::fabs(feedback) >= 1.0 ? std::copysign(kFlangerMaxLoopGain, feedback) : feedback;
}

// Feedback near its ends makes a loop of high gain: at 0 Hz 1 / (1 - g),
// 100 at the +99 % bound, and near either end the resonances that a fast,
// noise-like or stepped sweep moves down to low frequencies. Either way the
// output gathers an offset far above the input's. From a |feedback| of
// kFlangerLoopBlockStart on, a DC blocker on the line's read (what is fed
// back and what goes out) fades in, wholly in from the bound on, so that
// automation across the start makes no step; at or below the start nothing
// changes.
constexpr double kFlangerLoopBlockStart = 0.9;
inline double FlangerLoopBlockShare(double magnitude) {
  const double share = (magnitude - kFlangerLoopBlockStart) / (kFlangerMaxLoopGain - kFlangerLoopBlockStart);
  return share <= 0.0 ? 0.0 : share >= 1.0 ? 1.0 : share;
}

// The DC blocker's pole at a rate: y = gain (x - x1) + pole y1 with a 10 Hz
// corner, within 1 dB from the band limits' lowest (20 Hz) on.
inline double FlangerBlockerPole(double sampleRate) {
  return sampleRate > 0.0 ? std::exp(-2.0 * std::numbers::pi * 10.0 / sampleRate) : 0.0;
}

// Its gain, (1 + pole) / 2: the response rises to exactly 1 at half the
// rate, so that nothing passes it louder than it came.
inline double FlangerBlockerGain(double pole) { return 0.5 * (1.0 + pole); }

// The offsets the blockers add: the framework's for the input chain's
// value, which keeps its blocker out of denormals; none for the wet
// signal, so that a depth of 0 still gives the dry signal alone (its state
// is settled at each block's end instead, FlangerSettleBlocker).
constexpr double kFedBlockerOffset = static_cast<double>(1e-15f);
constexpr double kWetBlockerOffset = 0.0;

// One step of a DC blocker.
inline double FlangerBlockStep(double x, double pole, double gain, double offset, FlangerBlockerState& state) {
  // The recursion's own path is one product and one sum.
  const double y = ((x - state.input) + offset) * gain + pole * state.output;
  state.input = x;
  state.output = y;
  return y;
}

// The input chain's value (as a float) through its blocker.
inline float FlangerBlockDC(float fed, double pole, double gain, FlangerBlockerState& state) {
  return static_cast<float>(FlangerBlockStep(fed, pole, gain, kFedBlockerOffset, state));
}

// A decayed output taken to 0 between blocks: within a block of even
// 65,536 samples a value above 1e-30 falls to no less than 1e-250 (at
// 8 kHz, the fastest decay), far from double denormals.
inline void FlangerSettleBlocker(FlangerBlockerState& state) {
  if (std::fabs(state.output) < 1e-30) state.output = 0.0;
}

// The jet factor from the shape's value at the jet phase: in [-1, 0] for a
// jet of 0 or more, in [0, 1] for a negative one.
inline double FlangerJetGain(double shapeValue, double jet) {
  double g = (shapeValue + 1.0) * 0.5;
  if (jet >= 0.0) g -= 1.0;
  return g;
}

// Dry gain min(1, 2 - |depth|) and wet gain depth limited to [-1, 1].
inline double FlangerDryGain(double depth) {
  const double g = 2.0 - (depth < 0.0 ? -depth : depth);
  return g < 1.0 ? g : 1.0;
}
inline double FlangerWetGain(double depth) { return depth < -1.0 ? -1.0 : (depth > 1.0 ? 1.0 : depth); }

void FlangerBlock::SetDepth(const FlangerRamp& ramp) {
  if (std::bit_cast<uint64_t>(ramp.start) != std::bit_cast<uint64_t>(depth.start)) {
    dryGain = FlangerDryGain(ramp.start);
    wetGain = FlangerWetGain(ramp.start);
  }
  depth = ramp;
}

// Every value below low becomes low, then every value above high becomes high.
void ClampBlock(double* values, int32_t n, double low, double high);
