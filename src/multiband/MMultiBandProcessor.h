#pragma once
// The audio path of the multiband layer: input gain, output gain and dry/wet
// ramped across the block, the split into B bands (IIR or linear-phase
// crossover), band gain and panorama, each band's effect, band dry/wet,
// bypass, mute, the band sum and the band meters.
//
// Channel slots: every pointer table has 128 slots, slot = bus * 8 +
// channel; every bus has C channels.
//
// Threads:
//   GUI / host   Prepare, SetEffect: with processing stopped (the owner holds
//                the processing lock). Prepare sizes every buffer and
//                channel state for the longest block.
//   audio thread ProcessBlock, ProcessBypassed, FeedMeter: no allocation, no
//                wait: a band's pending recalculation runs under a single
//                try of its effect's lock (RecalculateIfNeeded) and waits
//                for the next block while another thread holds it. They
//                read the band set's records and flags as they are (a
//                change shows at the next read). A block longer than
//                prepared runs in prepared pieces; before the first Prepare
//                the outputs are silenced.

#include "multiband/MIIRCrossover.h"
#include "multiband/MLinearPhaseCrossover.h"
#include "multiband/MMultiBandBands.h"
#include "plugin/MAudioEffectPlugin.h"
#include "plugin/MPeakMeterLevels.h"
#include "plugin/MPlugin.h"

#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

class MMultiBandProcessor {
 public:
  static constexpr int32_t kSlots = 128;
  static constexpr int32_t kSlotsPerBus = 8;
  // A band's effect reads the channels it was prepared for, at most the
  // eight slots of the first bus: only that bus is split into bands (a side
  // chain reaches the modulators unsplit, before the bands).
  static constexpr int32_t kEffectBuses = 1;
  static constexpr int32_t kMaxBands = MMultiBandBands::kMaxBands;

  explicit MMultiBandProcessor(MMultiBandBands& bands);
  ~MMultiBandProcessor();
  MMultiBandProcessor(const MMultiBandProcessor&) = delete;
  MMultiBandProcessor& operator=(const MMultiBandProcessor&) = delete;

  // --- set-up (processing stopped) ---------------------------------------------
  // Band b's effect (not owned; null: the band passes its input).
  void SetEffect(int32_t band, MAudioEffectPlugin* effect) noexcept;
  // Sizes the band buffers and crossover states of every slot for blocks of
  // up to maxBlock samples, silences the crossover memory and starts the
  // band gain and panorama ramps at their current values. May allocate.
  // The linear-phase crossover's channel states are made and silenced by
  // the first Prepare that meets it switched on, or by PrepareLinearPhase
  // before it is switched on; once made, every Prepare silences them.
  void Prepare(int32_t inputBuses, int32_t outputBuses, int32_t channels, int32_t maxBlock);
  int32_t GetPreparedBlock() const noexcept { return maxBlock_; }
  // The linear-phase channel states for the prepared slots and block, when
  // a Prepare has run and they are not made yet (nothing otherwise). Before
  // the linear-phase crossover is switched on, with processing stopped. May
  // allocate.
  void PrepareLinearPhase();
  bool LinearPhasePrepared() const noexcept { return linearPrepared_; }

  // --- audio thread --------------------------------------------------------------
  // Inline: most blocks are a lone band's effect on the host's buffers, and
  // the rest goes out of line.
  [[gnu::always_inline]] void ProcessBlock(const MPluginProcessingInfo* info, float** inputs, float** outputs,
                                           int32_t n) noexcept {
    ProcessBlock(info, inputs, outputs, n, meters.IsActive());
  }
  // The same, with the meters' state as the caller read it for this block.
  [[gnu::always_inline]] void ProcessBlock(const MPluginProcessingInfo* info, float** inputs, float** outputs,
                                           int32_t n, bool metersActive) noexcept {
    if (inputs == nullptr || outputs == nullptr) return;
    // One test for both: n of 0 or less, or longer than prepared (every n
    // before the first Prepare).
    if (uint32_t(n) - 1u >= uint32_t(maxBlock_)) {
      if (n > 0) ProcessLongBlock(info, inputs, outputs, n);
      return;
    }
    bands_.ApplyPendingChanges();
    if (!ran_) StartAtRest();
    if (LinearPhaseOn()) bands_.linearPhaseCrossoverDesign.BeginBlock();
    const bool lone = !metersActive && rampSteps_ == nullptr && LoneBandAsItIs(false);
    if (!lone || !RunLoneBand(info, inputs, outputs, n)) ProcessGuardedPiece(info, inputs, outputs, n, lone);
  }
  // A bypassed channel through the IIR crossover's all-pass chain, in place
  // (nothing with one band or the linear-phase crossover).
  void ProcessBypassed(float* buffer, int32_t n, int32_t slot) noexcept;
  // Input or output meter: channels of bus 0 while the meters are active.
  void FeedMeter(int32_t meter, float* const* slots, int32_t n) noexcept;

  MMultiBandMeterGroup meters;

  // A block whose ramps step some bands' effects through sub-blocks: for
  // band b, whether its parameters ramp, and their next step after `samples`
  // more of the band's sub-blocks (the step recalculates the band).
  struct RampSteps {
    void* context = nullptr;
    bool (*ramps)(void* context, int32_t band) = nullptr;
    void (*step)(void* context, int32_t band, int32_t samples) = nullptr;
    int32_t sub = 256;          // samples per sub-block
    double beatsPerSample = 0;  // how far the musical position moves
  };
  // Audio thread, around one ProcessBlock: the steps of its ramps (null: none).
  void SetRampSteps(const RampSteps* steps) noexcept { rampSteps_ = steps; }

 private:
  struct SlotBuffers {
    std::vector<double> work;
    // The IIR split's bands: kMaxBands runs of the prepared block, spaced a
    // little wider than the block.
    std::vector<double> split;
    std::vector<float> bandInput;
    std::vector<float> bandOutput;
    std::vector<float> bandSum;
  };

  // What the steps of one piece share: its length, layout, block ramps and
  // the band pointer tables.
  struct Piece {
    int32_t n = 0;
    int32_t inBuses = 0;
    int32_t outBuses = 0;
    int32_t channels = 0;
    int32_t bandCount = 1;
    bool split = false;     // more than one band: the bands sum into bandSum
    bool expanded = false;  // one band shown alone: no crossover runs
    bool linear = false;    // the linear-phase crossover
    bool metersActive = false;
    // Input and output gain factors at the start and the end of the piece.
    double in0 = 1.0, in1 = 1.0, out0 = 1.0, out1 = 1.0;
    // Dry/wet at the start and the end and per sample.
    float w0 = 1.0f, w1 = 1.0f, wStep = 0.0f;
    bool wetRamp = false;
    // The processor's tables: every piece sets the same slots.
    float** bandInputs = nullptr;
    float** bandOutputs = nullptr;
    float** results = nullptr;
  };
  struct GainRamp {
    float start;
    float step;
  };
  struct PanRamp {
    bool acts = false;  // false: the pan leaves the band's input as it is
    double start = 0.0;
    double step = 0.0;
  };

  // The first block since Prepare has nothing to ramp from: every ramp
  // starts at the value it finds.
  void StartAtRest() noexcept;
  // A ramping band's effect in sub-blocks with its ramp's steps between.
  void RunSteppedEffect(MAudioEffectPlugin& effect, float* const* bandInputs, float* const* bandOutputs, int32_t n,
                        int32_t b, const MPluginProcessingInfo* info);
  // Before the first Prepare (silence) or longer than prepared (in pieces).
  void ProcessLongBlock(const MPluginProcessingInfo* info, float** inputs, float** outputs, int32_t n) noexcept;
  // One piece as ProcessPiece makes it; a failed one is delivered silent.
  void ProcessGuardedPiece(const MPluginProcessingInfo* info, float* const* inputs, float* const* outputs, int32_t n,
                           bool lone) noexcept;
  // May throw the linear-phase queues' MException.
  inline void ProcessPiece(const MPluginProcessingInfo* info, float* const* inputs, float* const* outputs, int32_t n,
                           bool lone);
  // The lone band's effect straight on the host's tables, as ProcessPiece
  // would hand them, when every input it reads is there and the band has an
  // effect; false (nothing done) otherwise.
  [[gnu::always_inline]] bool RunLoneBand(const MPluginProcessingInfo* info, float* const* inputs,
                                          float* const* outputs, int32_t n) noexcept {
    MAudioEffectPlugin* effect = effects_[0];
    const int32_t channels = loneChannels_;
    if (effect == nullptr || channels == 0) return false;
    // In locals: stores to the tables could otherwise alias what is read.
    float** const direct = directInputs_;
    float** const bandOutputs = bandOutputs_;
    if (__builtin_expect(channels == 2, 1)) {
      // Stereo, the usual layout, without the loop.
      float* const left = inputs[0];
      float* const right = inputs[1];
      if (left == nullptr || right == nullptr) return false;
      direct[0] = left;
      direct[1] = right;
      bandOutputs[0] = outputs[0];
      bandOutputs[1] = outputs[1];
    } else {
      int32_t c = 0;
      do {
        float* const input = inputs[c];
        if (input == nullptr) return false;
        direct[c] = input;
        bandOutputs[c] = outputs[c];
      } while (++c < channels);
    }
    try {
      // Most blocks have nothing to recalculate: the flag is read here.
      if (effect->info.infoFlags.Has(MPluginInfo::InfoFlagRecalculationPending)) RecalculateIfNeeded(*effect);
      effect->Process(info, direct, bandOutputs, n);
    } catch (...) {
      DropFailedBlock(outputs, n);
    }
    return true;
  }
  // In a handler: the exception dropped or reported as CallGuarded does,
  // and the block delivered silent.
  void DropFailedBlock(float* const* outputs, int32_t n) noexcept;
  // The band steps below.
  void ProcessBands(const MPluginProcessingInfo* info, float* const* inputs, float* const* outputs, int32_t n);
  // A block longer than prepared, in prepared pieces.
  void ProcessInPieces(const MPluginProcessingInfo* info, float* const* inputs, float* const* outputs, int32_t n);
  // One band fully wet, at unity gains and unpanned, neither bypassed, muted
  // nor metered, and no ramp starting or running: the piece is its effect
  // on the host's buffers. Read afresh every piece.
  [[gnu::always_inline]] bool LoneBandAsItIs() const noexcept { return LoneBandAsItIs(meters.IsActive()); }
  [[gnu::always_inline]] bool LoneBandAsItIs(bool metersActive) const noexcept {
    const MMultiBandBands& bands = bands_;
    if (bands.GetBandCount() > 1) return false;
    // Everything read, and one test: most blocks pass. Values are compared
    // by their bits, so -0 takes the band steps, which give the same.
    uint64_t off = uint64_t(metersActive) | uint64_t(bands.bypass[0].Load()) | uint64_t(bands.mute[0].Load());
    off |= OffFrom(bands.inputGain, 0) | OffFrom(bands.outputGain, 0) | (Bits(gainStart_[0]) ^ kOneBits) |
           (Bits(bands.gainFactors[0]) ^ kOneBits) | Bits(panStart_[0]) | Bits(bands.panoramas[0]);
    // Fully wet by the record unless the 100 % switch makes it so.
    const uint64_t wet = bands.dryWet0.Load() | OffFrom(bands.dryWet, kOneBits);
    if (bands.dryWet100.Load() == 0) off |= wet;
    return off == 0;
  }
  // A double's bits: exact equality without the sign of zero or NaN's rules.
  static uint64_t Bits(double value) noexcept { return std::bit_cast<uint64_t>(value); }
  static constexpr uint64_t kOneBits = 0x3FF0000000000000u;
  // The bits by which a record differs from holding `bits` with nothing to
  // ramp this block (what TakeRamp finds unchanged): 0 when it holds them.
  [[gnu::always_inline]] static uint64_t OffFrom(const MPluginParameter& record, uint64_t bits) noexcept {
    return (Bits(record.GetEffectiveFloat()) ^ bits) | (Bits(record.asFloat.previousValue.Load()) ^ bits);
  }
  // The steps of a piece, in order; the band steps run for each band. Only
  // ProcessBands calls them, and inline they compile into it as one function.
  inline void PointBandBuffers(Piece& piece, float* const* outputs) noexcept;
  inline void TakeGainRamps(Piece& piece) noexcept;
  inline void TakeDryWet(Piece& piece) noexcept;
  inline GainRamp TakeBandGain(const Piece& piece, int32_t b) noexcept;
  // The band's input, gain ramped: the host input (one band, or the
  // linear-phase crossover, which filters it after) or the IIR split.
  inline void FeedBandInput(const Piece& piece, int32_t b, float* const* inputs, GainRamp gain);
  inline PanRamp TakeBandPan(const Piece& piece, int32_t b) noexcept;
  inline void PanBand(const Piece& piece, PanRamp pan) noexcept;
  // The host's outputs as the band's: one band writes them itself.
  static inline void PointOutputs(float** bandOutputs, float* const* outputs, int32_t outBuses,
                                  int32_t channels) noexcept;
  // The host's inputs in place of the band's own, in directInputs_: for a
  // band that passes as it is, at unity gain and unpanned (a missing input
  // reads silence).
  inline void PointDirectInputs(float* const* inputs, int32_t inBuses, int32_t channels, int32_t n) noexcept;
  // Whether the band's output is the output as it is (MixBand has nothing to do).
  inline bool PassesAsItIs(const Piece& piece, int32_t b) const noexcept;
  inline void RunBandEffect(float* const* bandInputs, float* const* bandOutputs, int32_t n, int32_t b,
                            const MPluginProcessingInfo* info);
  // Band dry/wet, bypass, mute, the band sum and the band's meter.
  inline void MixBand(Piece& piece, int32_t b, float* const* outputs) noexcept;
  // Output gain, then the sums to the host.
  inline void ApplyOutputGain(const Piece& piece, float* const* outputs) noexcept;
  void Silence(float* const* outputs, int32_t n) noexcept;
  // Every band of every input channel through the IIR crossover, into the
  // slots' split buffers.
  void SplitIIR(float* const* inputs, int32_t bandCount, int32_t n) noexcept;
  // Makes and silences the linear-phase states of the prepared slots.
  void PrepareLinearPhaseSlots();
  // The band set has it on and its states exist (they always do once it is
  // on; without them the block keeps to the IIR crossover).
  bool LinearPhaseOn() const noexcept { return bands_.linearPhaseActive != 0 && linearPrepared_; }

  MMultiBandBands& bands_;
  MAudioEffectPlugin* effects_[kMaxBands] = {};
  int32_t inputBuses_ = 0;
  int32_t outputBuses_ = 0;
  int32_t channels_ = 0;
  int32_t maxBlock_ = 0;
  // The channels RunLoneBand points: channels_ with an input bus and one
  // output bus, 0 (never) otherwise.
  int32_t loneChannels_ = 0;
  SlotBuffers buffers_[kSlots];
  std::unique_ptr<MIIRCrossoverChannelState> iirStates_[kSlots];
  // Per slot: its crossover state ran since Prepare last released it (a new
  // state has nothing to release).
  bool iirRan_[kSlots] = {};
  std::unique_ptr<MLinearPhaseCrossoverChannelState> linearStates_[kSlots];
  bool linearPrepared_ = false;
  // The band gain factors and panoramas at the start of the next block.
  double gainStart_[kMaxBands] = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
  double panStart_[kMaxBands] = {};
  // A block has run since Prepare.
  bool ran_ = false;
  const RampSteps* rampSteps_ = nullptr;
  float* stepInputs_[kSlots] = {};
  float* stepOutputs_[kSlots] = {};
  // The band pointer tables of the pieces. Prepare empties them and points
  // the band inputs; between two Prepares every piece fills the same slots.
  float* bandInputs_[kSlots] = {};
  // bandInputs_ with the host's inputs in the fed slots (PointDirectInputs).
  float* directInputs_[kSlots] = {};
  float* bandOutputs_[kSlots] = {};
  float* bandResults_[kSlots] = {};
  // A gain in decibels and its factor, kept while the gain stays: the input
  // and output gains at the start and the end of the last piece.
  struct GainFactor {
    double decibels = 0.0;
    double factor = 1.0;
    double Of(double db) noexcept;
  };
  GainFactor gainFactors_[4];
};

// Sample i of dst becomes src[i] * (gain + i * step), in float; a step
// within 1e-20 of 0 is a constant (a copy when the gain is within 1e-20 of
// 1; nothing at all when dst is src).
void ScaleWithRamp(float* dst, const float* src, int32_t n, float gain, float step) noexcept;
// The pan law over a channel pair, panorama p0 + i * step for sample i.
void PanPair(float* left, float* right, int32_t n, double p0, double step) noexcept;
