#pragma once
// The filter chain in front of a modulator that follows audio: a short
// biquad cascade, a low-pass and a high-pass, the six-band equalizer with
// its cut slopes, and an envelope detector on a quadrature all-pass pair
// (two chains whose outputs stay 90 degrees apart from 50 Hz to 19 kHz at
// 44.1 kHz). Each stage runs only when switched on; the settings and the
// designs of the first stages belong to the modulator.
//
// Threads: the settings and designs are changed on the modulator's set-up
// thread under its locks; Process runs on the audio thread and allocates
// nothing for blocks up to the size given to Reserve (the modulator's
// preparation reserves the longest block the processing core hands on).

#include "dsp/equalizer/MEqualizerProcessor.h"
#include "dsp/filters/IIRStateSet.h"
#include "dsp/filters/MAudioFilters.h"
#include "dsp/filters/MEqualizerChannelState.h"
#include "dsp/filters/MFilterCascade.h"
#include "plugin/MFloatBuffer.h"

#include <cstdint>
#include <limits>

class MModulatorInputFilter {
 public:
  // One channel's filter states, kept by the modulator (its channel state
  // record): the low-pass and the high-pass (2), the equalizer, the
  // cascade (4) and the quadrature pair (8, stage by stage: chain A, then
  // chain B).
  struct ChannelStates {
    IIRStateSet* input = nullptr;
    MEqualizerChannelState* equalizer = nullptr;
    IIRStateSet* cascade = nullptr;
    IIRStateSet* pair = nullptr;
  };

  static constexpr int32_t kStages = 4;
  // (frequency in Hz, Q) of chain A's stages, then chain B's.
  static const double kPhasePairs[2][kStages][2];
  // 1 / (2 sqrt 2): brings the sum of four magnitudes to the amplitude.
  static constexpr float kEnvelopeScale = 0.35355338f;

  MModulatorInputFilter() = default;
  MModulatorInputFilter(const MModulatorInputFilter&) = delete;
  MModulatorInputFilter& operator=(const MModulatorInputFilter&) = delete;

  bool cascadeOn = false;
  bool envelopeOn = false;
  bool equalizerOn = false;
  MEqualizerProcessor<6, 0, 0> equalizer;
  MAudioFilters::Filter<double> lowPass;
  MAudioFilters::Filter<double> highPass;
  bool lowPassEnabled = false;
  bool highPassEnabled = false;
  MFilterCascade<4> cascade;
  // Stage k of chain A is quadrature[2k], of chain B quadrature[2k + 1].
  MAudioFilters::Filter<double> quadrature[2 * kStages];

  // Set-up: stores the rate, designs the quadrature pair (unless it was
  // last designed for this rate) and prepares the equalizer for the rate.
  // The cascade's design is the modulator's.
  void SetSampleRate(double sampleRate);
  double GetSampleRate() const { return sampleRate_; }
  // The eight all-pass sections for a rate; every call raises each
  // section's change count, so the channel states take the new taps. A
  // section at or above half the rate (rates up to about 33 kHz) is
  // designed just below it instead, where an all-pass is still stable.
  void DesignQuadraturePair(double sampleRate);

  // Set-up: scratch room for blocks of up to maxBlock samples.
  void Reserve(int32_t maxBlock);

  // Audio thread: n samples of one channel from source to destination
  // (which may be the source).
  void Process(const ChannelStates& states, const float* source, float* destination, int32_t n);

 private:
  double sampleRate_ = 0.0;
  // The rate of the last DesignQuadraturePair (none yet: not a number).
  double quadratureRate_ = std::numeric_limits<double>::quiet_NaN();
  MFloatBuffer bufferA_;
  MFloatBuffer bufferB_;
  MFloatBuffer bufferC_;
};
