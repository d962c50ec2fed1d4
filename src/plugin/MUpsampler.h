#pragma once
// One channel's rate change around processing at f times the host rate:
// Upsample zero-stuffs a host block and removes the images, Downsample
// removes what would alias and keeps every f-th sample. High quality uses a
// linear-phase FIR filter by fast convolution (513 taps, or 2049 above an
// internal rate of 200 kHz); otherwise a 20th-order Butterworth cascade.
// The host is told either path's delay.
//
// Thread: the setters, Reconfigure and Prepare belong to the owner's
// processing initialisation (under its processing lock); Upsample and
// Downsample to the audio thread. After Prepare(n) blocks of up to n host
// samples allocate nothing and design nothing. An up-sampler is about
// 60 KB at high quality: keep it on the heap.

#include "dsp/filters/IIRStateSet.h"
#include "dsp/filters/MCrossoverBandQueue.h"
#include "dsp/filters/MFFTFilter.h"
#include "dsp/filters/MFilterCascade.h"
#include "foundation/MObject.h"
#include "plugin/MFloatBuffer.h"

#include <cstdint>
#include <memory>

class MUpsampler : public MObject {
 public:
  using SmallFilter = MFFTFilterT<513, 1024>;
  using LargeFilter = MFFTFilterT<2049, 4096>;

  // Internal rates above this use the large filter.
  static constexpr double kLargeFilterRate = 200000.0;
  // Up-filter plus down-filter, in internal-rate samples.
  static constexpr int32_t kSmallFilterLatency = 2 * (SmallFilter::hop + SmallFilter::kernelTaps / 2);  // 1536
  static constexpr int32_t kLargeFilterLatency = 2 * (LargeFilter::hop + LargeFilter::kernelTaps / 2);  // 6144
  static constexpr int32_t kMaxFactor = 16;

  MUpsampler();
  ~MUpsampler() override;
  MUpsampler(const MUpsampler&) = delete;
  MUpsampler& operator=(const MUpsampler&) = delete;

  // Each setter stores a differing value and reconfigures at once; an equal
  // one changes nothing. The factor is limited to 1 .. 16.
  void SetFactor(int32_t factor);
  void SetHighQuality(bool highQuality);
  void SetSampleRate(double hostRate);

  // Rebuilds the filters for the current factor, quality and host rate:
  // the FIR kernel with fresh queues (a gap of zeros), or the cascade with
  // its histories dropped. Nothing happens at factor 1.
  void Reconfigure();

  // Sizes the high-rate buffers and the filter queues for host blocks of
  // up to maxHostBlock samples at the current factor; set-up only.
  void Prepare(int32_t maxHostBlock);
  // The longest host block Upsample takes without allocating.
  int32_t GetPreparedBlock() const { return factor_ > 0 ? input_.capacity / factor_ : 0; }

  // n host samples in: f n filtered samples in the high-rate input, and f n
  // cleared samples in the high-rate output for the processing to fill.
  void Upsample(const float* input, int32_t n);
  // The high-rate output filtered in place, every f-th sample written (or
  // added) to n host samples.
  void Downsample(float* output, int32_t n, bool accumulate);

  // Upsample of two channels with equal settings at once: each up-sampler
  // ends as its own call would leave it, with the same samples. Where both
  // use the cascade, the two run side by side.
  static void UpsamplePair(MUpsampler& a, const float* inputA, MUpsampler& b, const float* inputB, int32_t n);
  // UpsamplePair of two pairs (up[0] with up[1], up[2] with up[3]); where
  // all four use the cascade, the second pair follows the first through
  // one run of the side-by-side loop.
  static void UpsampleTwoPairs(MUpsampler* const up[4], const float* const input[4], int32_t n);
  // The filtering half of Downsample(n) for two channels, side by side
  // where both use the cascade; each one's next Downsample with the same n
  // then only picks its samples.
  static void FilterDownPair(MUpsampler& a, MUpsampler& b, int32_t n);

  // The delay of Upsample plus Downsample in internal-rate samples: 0 at
  // factor 1 or without high quality.
  int32_t GetFilterLatency() const;
  // The delay of Upsample plus Downsample in host samples, 0 at factor 1:
  // the FIR passes' divided by the factor; the cascade's group delay at
  // low frequencies (both passes), rounded.
  int32_t GetHostLatency() const;

  int32_t GetFactor() const { return factor_; }
  bool IsHighQuality() const { return highQuality_; }
  double GetSampleRate() const { return hostRate_; }
  bool UsesLargeFilter() const { return large_; }
  float* GetInput() { return input_.data; }
  float* GetOutput() { return output_.data; }
  int32_t GetLength() const { return input_.length; }

 private:
  void ReleaseStates();
  // The high-rate buffers grown to f n samples for a new block.
  void BeginBlock(int32_t n);
  // Zero-stuffing into the high-rate input (grown to f n); the filters
  // and the cleared output follow.
  void Stuff(const float* input, int32_t n);
  void FilterUp(int32_t total);
  // The host samples Downsample reads: fewer where the last Upsample was
  // shorter.
  int32_t DownsampleLength(int32_t n) const;
  void FilterDown(int32_t total);
  bool PairsWith(const MUpsampler& other) const;
  // Upsample's filtering and clearing, with no look at repeats.
  void RunUpsample(const float* input, int32_t n);
  // A cascade fed one constant value block after block settles where a
  // block ends in the state it began with; from then on each block's
  // samples are the last one's. True when this block of input is such a
  // repeat: the block is then done (the kept samples back in the high-rate
  // input, the output cleared) and the states stay as they are.
  bool RepeatBlock(const float* input, int32_t n);
  // After a block was filtered: keeps its samples while a repeat may be
  // coming.
  void KeepForRepeat(int32_t n);
  void ForgetRepeat() {
    repeatLength_ = 0;
    repeating_ = false;
  }
  // Up-sampling of a pair, or of one of it where the other repeated.
  static void RunPair(MUpsampler& a, const float* inputA, bool repeatA, MUpsampler& b, const float* inputB,
                      bool repeatB, int32_t n);

  double hostRate_ = 44100.0;
  int32_t factor_ = 1;
  MFloatBuffer input_;
  MFloatBuffer output_;
  // Made by the first high-quality Reconfigure.
  std::unique_ptr<SmallFilter> smallFilter_;
  MCrossoverBandQueue smallUp_{SmallFilter::hop};
  MCrossoverBandQueue smallDown_{SmallFilter::hop};
  std::unique_ptr<LargeFilter> largeFilter_;
  MCrossoverBandQueue largeUp_{LargeFilter::hop};
  MCrossoverBandQueue largeDown_{LargeFilter::hop};
  bool large_ = false;
  MFilterCascade<10> cascade_;
  IIRStateSet upStates_[10];
  IIRStateSet downStates_[10];
  bool highQuality_ = true;
  // The cascade's group delay at 0 Hz in internal-rate samples, one pass.
  double cascadeDelay_ = 0.0;
  // The host length FilterDownPair filtered ahead of Downsample, or 0.
  int32_t filteredAhead_ = 0;
  // The constant input of the blocks being watched for a repeat (its bits)
  // and their host length, 0 while the input is not constant.
  uint32_t repeatValue_ = 0;
  int32_t repeatLength_ = 0;
  bool repeating_ = false;
  // The up-states at the start of the last watched block, and its samples.
  vellisant::platform::biquad_64f_32f repeatStart_[10] = {};
  MFloatBuffer repeatSamples_;
};
