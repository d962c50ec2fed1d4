#pragma once
// The single-band flanger: up to eight channels of one band through a
// delay line whose read point sweeps with the modulation base's
// oscillator, with pre-delay, band limits, saturation, feedback, a tremolo
// on the wet part ("Jet") and a Depth mix with the dry signal. The adapters
// create it through OndrelAudioEffectPluginInterface and drive it with the
// plug-in commands; the multiband adapter calls Recalculate and Process
// directly for every band.
//
// Threads: Process, Prepare and IsSilent on the audio thread (or with audio
// stopped); Recalculate on the thread that changed a parameter or the audio
// thread before a block; Load on the GUI thread. They share the lock behind
// lockRef (MPlugin.h), so a block never sees half-recalculated filters or
// line lengths. The audio thread only tries it: Process delivers a silent
// block and IsSilent answers "not silent" while another thread holds it.
// Recalculate designs before taking it and holds it for the stores only;
// Load holds it only where the shape and the recalculation publish.

#include "dsp/filters/IIRStateSet.h"
#include "dsp/filters/MAudioFilters.h"
#include "dsp/filters/MAudioFiltersDelay.h"
#include "dsp/shaper/MWaveShaper.h"
#include "effect/FlangerBlock.h"
#include "effect/FlangerLanes.h"
#include "foundation/threads/MRelaxedAtomic.h"
#include "modulation/MModulationPluginBase.h"
#include "platform/system/library_export.h"
#include "plugin/MPluginCallArgs.h"
#include "plugin/MPluginParameter.h"

#include <cstdint>
#include <limits>

class OndrelAudioEffectPlugin : public MModulationPluginBase {
 public:
  static constexpr int32_t kParameterCount = 18;
  static constexpr int32_t kChannels = 8;

  // Indices of the parameter records.
  enum ParameterIndex : int32_t {
    MainGroup = 0,
    Mode = 1,
    Depth = 2,
    Range = 3,
    Rate = 4,
    Feedback = 5,
    PhaseDifference = 6,
    AdvancedGroup = 7,
    Delay = 8,
    MinFrequency = 9,
    MaxFrequency = 10,
    Jet = 11,
    JetPhase = 12,
    Saturation = 13,
    SyncGroup = 14,
    SyncLength = 15,
    SyncType = 16,
    SyncPhase = 17,
  };
  enum ModeIndex : int32_t { ModeDefault = 0, ModeTape = 1, ModeTape2 = 2 };
  static const char* const kModeNames[3];

  OndrelAudioEffectPlugin();
  ~OndrelAudioEffectPlugin() override;

  // Any thread that changes parameters; the audio thread before a block.
  void Recalculate() override;
  // GUI thread: the base's load, then the old Range attribute.
  bool Load(MXMLItem& item) override;
  // Audio set-up: silences the lines and filters, restarts the sweep.
  int32_t Prepare(int32_t channels, double sampleRate) override;
  // Audio thread: allocates nothing after Prepare; a block longer than
  // maximumBlockSize runs in pieces.
  void Process(const MPluginProcessingInfo* hostTime, float* const* inputs, float* const* outputs,
               int32_t samples) override;
  // Audio thread: true while every modulated line is silent (below 1e-20).
  int32_t IsSilent() override;
  void InitializeSyncParameters() override;
  // Points the "Shape" record at the shape's object.
  void ShapeReplaced() override;

  MPluginParameter parameters[kParameterCount];
  MPluginSpecialParameter specialParameters[1];
  double maxRangeSamples = 0.0;
  double rangeSamples = 0.0;
  double targetRangeSamples = 0.0;
  double rangeStep = 0.0;
  MAudioFilters::Vibrato<float> modulatedLines[kChannels];
  MAudioFilters::Delay<float> preDelayLines[kChannels];
  MAudioFilters::Delay<float> dryLines[kChannels];
  MAudioFilters::Filter<double> lowPass;
  MAudioFilters::Filter<double> highPass;
  // What lowPass and highPass were designed for (the two records' values in
  // force and the rate), stored with them under lockRef: a recalculation
  // that finds them unchanged keeps the designs. A band recalculates after
  // each step of its own ramps, mostly with its limits as they were.
  MRelaxedAtomic<double> designedMinimum{std::numeric_limits<double>::quiet_NaN()};
  MRelaxedAtomic<double> designedMaximum{std::numeric_limits<double>::quiet_NaN()};
  MRelaxedAtomic<double> designedRate{0.0};
  // The channels' filter states; those of the channels the last block ran
  // are current only after ReleaseHeld.
  IIRStateSet lowPassStates[kChannels];
  IIRStateSet highPassStates[kChannels];
  // Under the lock or with audio stopped: gives the loop states that the
  // lanes keep from block to block back to the lines and filter states.
  void ReleaseHeld();
  MWaveShaper saturator;
  double saturationAsymmetry = 0.0;
  uint8_t dryDelayed = 0;
  // The modulator values of channels that run side by side.
  MSampleBlock laneModulators[2];

 private:
  // Per channel (bit c): set when a block runs it, cleared when ClearChannel
  // silences it (both under the effect's lock). Until a block runs it
  // again, resizing only stretches its silence.
  uint32_t channelsRan_ = 0;
  // A block has run since Prepare. Before one, nothing has sounded to glide
  // or ramp from: the sweep width, the ramped values and the shape take
  // what they find.
  bool playedSincePrepare_ = false;
  // The sweep's phase and step on the oscillator's exact grid (OnPhaseGrid),
  // and the oscillator's phase as the last block left it (NaN: none did).
  double sweepPhase_ = 0.0;
  double sweepStep_ = 0.0;
  double phaseLeft_ = std::numeric_limits<double>::quiet_NaN();
  // Kept from block to block, so that a block pays only for what moved:
  // the block constants (the filters' taps stored with the designs), the
  // loop states of the channels being run, and the loops chosen for the
  // selectors' index they were chosen for.
  FlangerBlock block_;
  FlangerChannel laneStates_[kFlangerLanes];
  // Each channel's DC blockers (of the input chain's value, of the wet
  // signal), current only after ReleaseHeld like the filter states.
  FlangerBlockerState blockerStates_[kChannels][3] = {};
  // The first of the heldLanes_ channels whose loop states laneStates_ hold
  // as the last block left them (-1: none), so that a block running the
  // same channels again loads nothing, and their ring positions and filter
  // states, which only the lanes then have. Given back (ReleaseHeld, under
  // the effect's lock) before the lanes take other channels and before
  // whatever resizes or silences a line or a filter state: Store,
  // ClearChannel, Prepare.
  int32_t heldChannel_ = -1;
  int32_t heldLanes_ = 0;
  int32_t loopIndex_ = -1;
  // The inputs of the selectors the loops were chosen by, kept when that
  // block had no ramps (selectorFlags_ then holds kSelectorsKept, the
  // reader's bit 1 and the dry delay's bit 2; else 0).
  static constexpr uint32_t kSelectorsKept = 4;
  uint32_t selectorFlags_ = 0;
  uint64_t selectorSaturation_ = 0;
  uint64_t selectorStep_ = 0;
  uint64_t selectorJet_ = 0;
  FlangerLoop loop_ = nullptr;
  FlangerLaneLoop laneLoop_ = nullptr;

  // Silences a channel's lines and filters; one that has not run since it
  // was last silenced (or made) is left as it is.
  void ClearChannel(int32_t channel);
  bool LinesSized(int32_t channel) const;
  // LinesSized of every channel (bit c), taken where the lines are resized
  // (Store, Prepare), so that a block tests one bit per channel.
  uint32_t sizedChannels_ = 0;
  void NoteSizes();
  // Under the lock: a recalculation's results into the block state.
  void Store(const MAudioFilters::Filter<double>& high, const MAudioFilters::Filter<double>& low, double target,
             int32_t preDelay, int32_t mode, bool sinc);
  void ProcessPiece(const MPluginProcessingInfo* hostTime, float* const* inputs, float* const* outputs,
                    int32_t samples);
  // A block longer than prepared for, as pieces of the prepared length;
  // apart from Process, so that a block of the prepared length only passes
  // through.
  [[gnu::noinline]] void ProcessInPieces(const MPluginProcessingInfo* hostTime, float* const* inputs,
                                         float* const* outputs, int32_t samples);
  // ProcessPiece's steps: only it calls them, and inline they compile into
  // it as one function. The ramp state's phase tracking and the host's time
  // move the oscillator.
  inline void FollowPhase(const MPluginProcessingInfo* hostTime, MBlockRampState* rampState, int32_t n);
  // The block's ramps (taken from the records); Store keeps the filters'
  // taps, ProcessPiece sets the saturation mix. True when none ramps.
  [[gnu::always_inline]] inline bool TakeBlock(FlangerBlock& block, int32_t n);
  // The loops for the block's selectors, chosen again only where an input
  // of theirs moved.
  [[gnu::always_inline]] inline void ChooseLoops(const FlangerBlock& block, bool steady, bool sinc, double saturation);
  // Each channel through its loop: two at a time through the lane loops,
  // a lone one through the one-channel loop, one with unsized lines dry.
  [[gnu::always_inline]] inline void RunChannels(const FlangerBlock& block, float* const* inputs, float* const* outputs,
                                                 int32_t n, double phaseDifference);
  // The loop states of channels c to c + Lanes - 1 (their lines sized), and
  // with one lane its modulator block.
  template <int32_t Lanes>
  inline void LoadChannels(int32_t c, double phaseDifference, int32_t n, double& offset, const double** lfo,
                           double* channelPhases);
  // The loop states back into the lines and filters; a channel whose bit of
  // `finite` is clear starts again from silence.
  template <int32_t Lanes>
  inline void StoreChannels(int32_t c, uint32_t finite, float* const* outputs, int32_t n);
};

// The parameters' text converters (record form of MPluginParameter):
// "{0}% wet, {1}% dry" for Depth, milliseconds, percent.
void ConvertDepthMix(MString& output, MPluginParameter& record, const MString& input);
void ConvertTimeParameter(MString& output, MPluginParameter& record, const MString& input);
void ConvertPercentParameter(MString& output, MPluginParameter& record, const MString& input);

// The effect's exported entry function (the plug-in entry convention).
VELLISANT_EXPORT int64_t OndrelAudioEffectPluginInterface(void* object, int32_t command, MPluginCallArgs& args);
