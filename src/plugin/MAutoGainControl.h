#pragma once
// Loudness matching of the output to the input: the K-weighted mean square
// of the main input and of the main output over a sliding window (400 ms
// unless set otherwise), and an output gain of sqrt(in / out), limited to +-40 dB and ramped across
// each block. For two seconds after a preparation the gain may not exceed 1,
// so an effect that starts quietly is not boosted before the windows fill.
// The input is measured through a delay of the plug-in's total latency, so
// both windows cover the same audio.
//
// Threads: Prepare on the thread that initialises processing (under the
// owner's locks); the measurements on the audio thread. The last applied
// gain is read by the GUI thread through LastGain().

#include "dsp/filters/IIRStateSet.h"
#include "dsp/filters/MFilterCascade.h"
#include "dsp/filters/MMovingAverage.h"
#include "foundation/MArrayQueue.h"
#include "plugin/MFloatBuffer.h"

#include <atomic>
#include <cstdint>

class MAutoGainControl {
 public:
  static constexpr int32_t kMaxChannels = 8;
  // The mean square a plug-in without inputs is matched to.
  static constexpr double kReferenceMeanSquare = 0.05;

  MAutoGainControl();
  MAutoGainControl(const MAutoGainControl&) = delete;
  MAutoGainControl& operator=(const MAutoGainControl&) = delete;

  // The delay of the input measurement in host samples; takes effect at the
  // next Prepare.
  void SetInputDelay(int32_t samples) { inputDelay_ = samples < 0 ? 0 : samples; }
  int32_t GetInputDelay() const { return inputDelay_; }
  // The length of both windows in seconds (0.4 after construction; a
  // length that is not positive is ignored); takes effect at the next
  // Prepare.
  void SetWindowSeconds(double seconds) {
    if (seconds > 0.0) windowSeconds_.store(seconds, std::memory_order_relaxed);
  }
  double GetWindowSeconds() const { return windowSeconds_.load(std::memory_order_relaxed); }

  // Restarts the analysis: windows of 0.4 s cleared, weighting designed for
  // the rate, filter histories dropped, gain 0 (the next block fades in)
  // and two seconds of hold-off. channels is limited to 1 .. 8. Blocks of
  // up to maxBlock samples are measured without allocating.
  void Prepare(double sampleRate, int32_t channels, int32_t maxBlock = 0);

  // --- audio thread: no allocation once the block size has been seen ------
  void MeasureInput(const float* const* input, int32_t n, int32_t channels);
  // Stands in for an input measurement: the input window reads as the
  // reference mean square.
  void SetInputReference();
  // Measures the output, then scales it in place.
  void MeasureOutputAndApply(float* const* output, int32_t n, int32_t channels);

  // The gain applied to the end of the last block (0 right after Prepare).
  double LastGain() const { return lastGain_.load(std::memory_order_relaxed); }
  // Output blocks measured since the last Prepare.
  uint32_t MeasuredBlocks() const { return measuredBlocks_.load(std::memory_order_relaxed); }
  double GetSampleRate() const { return sampleRate_; }
  int32_t GetChannels() const { return channels_; }
  int32_t GetHoldOff() const { return holdOff_; }
  const MMovingAverage& GetInputWindow() const { return inputWindow_; }
  const MMovingAverage& GetOutputWindow() const { return outputWindow_; }
  const MFilterCascade<2>& GetWeighting() const { return weighting_; }

 private:
  // The weighted mean square of the channels into meanSquare_.
  void MeanSquare(const float* const* channels, int32_t n, int32_t count, IIRStateSet (*states)[2], bool delayed);

  MMovingAverage inputWindow_;
  MMovingAverage outputWindow_;
  MFilterCascade<2> weighting_;
  IIRStateSet inputStates_[kMaxChannels][2];
  IIRStateSet outputStates_[kMaxChannels][2];
  MFloatBuffer meanSquare_;
  MFloatBuffer work_;
  MArrayQueue<float> delays_[kMaxChannels];
  int32_t holdOff_ = 0;
  double sampleRate_ = 0.0;
  int32_t channels_ = 0;
  std::atomic<double> lastGain_{0.0};
  std::atomic<uint32_t> measuredBlocks_{0};
  int32_t inputDelay_ = 0;
  // Set on the GUI thread, read by Prepare on the thread that initialises.
  std::atomic<double> windowSeconds_{0.4};
};

// The two sections of the K weighting at a sample rate: a high shelf of
// +4 dB at 1501.5 Hz and a high-pass at 38.05 Hz.
void DesignLoudnessWeighting(MFilterCascade<2>& weighting, double sampleRate);
