#pragma once
// The minimum-phase band splitter of the multiband layer: one design (the
// high-pass, low-pass and all-pass cascades of every crossover point) and
// one state per channel. Band b of a channel gets all-pass 0 .. b - 2,
// high-pass b - 1 and low-pass b .. B - 2, so the bands sum to an all-pass
// response; mode 0 runs each filter once and inverts the odd bands, modes
// 1 .. 5 run high-pass and low-pass twice (Linkwitz-Riley).
//
// Threads: the design changes on whatever thread redesigns; the audio
// thread picks up every changed section through its change count at its
// next block and keeps the filter memory. ProcessBand, ProcessBands,
// RunCascade and ProcessBypassed run on the audio thread and allocate
// nothing once the channel state is prepared for the block size.

#include "dsp/filters/IIRCrossoverDesign.h"
#include "dsp/filters/IIRStateSet.h"
#include "multiband/MIIRCrossoverLanes.h"

#include <cstdint>
#include <memory>
#include <vector>

// The primitive states of one cascade's sections, for one data variant.
template <typename Primitive>
struct MIIRCascadeState {
  Primitive sections[IIRCrossoverDesign::MaxSections];

  void Release() {
    for (Primitive& section : sections) section.Release();
  }
};

using MIIRCascadeState64 = MIIRCascadeState<MBiquadState64f>;
using MIIRCascadeStateFloat = MIIRCascadeState<MBiquadState64f32f>;

class MIIRCrossoverChannelState {
 public:
  static constexpr int32_t MaxBands = IIRCrossoverDesign::MaxBands;
  static constexpr int32_t MaxCrossovers = IIRCrossoverDesign::MaxCrossovers;

  // Sizes the all-pass work buffer for blocks of up to maxBlock samples, so
  // processing such blocks never allocates. Not on the audio thread.
  void Prepare(int32_t maxBlock);
  // Frees every primitive state: the next block rebuilds them with silent
  // filter memory. The work buffer stays.
  void Release();

  // Band b's high-pass states (first and repeated pass); serve cascade b - 1.
  MIIRCascadeState64 highPass[MaxBands][2];
  // Band b's low-pass states for cascade j (j >= b), first and repeated pass.
  MIIRCascadeState64 lowPass[MaxBands][MaxCrossovers][2];
  // Band b's state of all-pass cascade b - 2 (b >= 2).
  MIIRCascadeState64 allPass[MaxBands];
  // The bypass path's all-pass cascade i, float data.
  MIIRCascadeStateFloat bypassAllPass[MaxCrossovers];
  // Carries the all-pass chain from band to band within one block.
  std::vector<double> work;
};

class MIIRCrossover {
 public:
  MIIRCrossover();
  ~MIIRCrossover();
  MIIRCrossover(const MIIRCrossover&) = delete;
  MIIRCrossover& operator=(const MIIRCrossover&) = delete;

  // Redesigns the cascades (see DesignIIRCrossover: modes 0 .. 5, 1 .. 6
  // bands, MException otherwise with nothing changed).
  void SetBands(int32_t bandCount, const double* frequencies, double sampleRate, int32_t mode) {
    design_.SetBands(bandCount, frequencies, sampleRate, mode);
  }
  int32_t BandCount() const { return design_.bandCount; }
  int32_t Mode() const { return design_.orderIndex; }
  const IIRCrossoverDesign& Design() const { return design_; }

  // Writes band b of source into destination (they may be one buffer). The
  // bands of one channel must come in ascending order within a block: the
  // all-pass chain runs on from band to band. Audio thread.
  void ProcessBand(MIIRCrossoverChannelState& state, int32_t band, const double* source, double* destination,
                   int32_t n) const;
  // Bands 0 .. bandCount - 1 of several channels at once: bands[c][b]
  // receives band b of channel c, the same samples ProcessBand gives for the
  // bands in ascending order. Sources are left as they are and must not be
  // one of the band buffers. The vector kinds run the channels and the band
  // chains side by side in lanes (AVX2 only where the processor has it).
  // Audio thread; allocates nothing once the states are prepared for n.
  void ProcessBands(MIIRCrossoverChannelState* const* states, const double* const* sources, double* const* const* bands,
                    int32_t channels, int32_t bandCount, int32_t n, MIIRLaneKind kind) const;
  // A bypassed channel through the all-pass chain of every crossover, in
  // place, so it stays in phase with the split channels. Audio thread.
  void ProcessBypassed(MIIRCrossoverChannelState& state, float* samples, int32_t n) const;

  // One cascade over a block, each section after the first filtering the
  // destination in place; 1e-15 is added after every section to keep the
  // recursion out of denormals.
  static void RunCascade(const IIRCrossoverDesign::Cascade& cascade, MIIRCascadeState64& state, const double* source,
                         double* destination, int32_t n);
  static void RunCascadeFloat(const IIRCrossoverDesign::Cascade& cascade, MIIRCascadeStateFloat& state,
                              const float* source, float* destination, int32_t n);

  // The lane passes ProcessBands ran last, kept to be run again (made with
  // the crossover, so the audio thread never allocates it).
  struct LanePlan;

 private:
  void ReplayPlan(int32_t n) const;

  IIRCrossoverDesign design_;
  std::unique_ptr<LanePlan> plan_;
};

// The last stage of the IIR path: doubles to floats under a gain that
// starts at gain and moves by step per sample (in float); a constant gain
// of 1 is a plain conversion.
void ConvertWithGainRamp(float* destination, const double* source, int32_t n, float gain, float step);
