#pragma once
// One of the adapter's four modulators as the host automates it: the state
// model of MLFO plus the records it lacks (42 in all with MLFO's own), the
// modulator's other settings, its host synchronisation with its four
// records, the fields where its open editors are kept, and ResetSettings,
// which returns the modulator to its default state.
//
// The records have no storage key and no help text: the modulator stores
// itself through its own XML routine and is edited in its own editor.
//
// Threads: ResetSettings takes no lock; its callers (construction, loading)
// hold what loading holds. The engine reads the records on the audio
// thread.

#include "adapter/MLFO.h"
#include "dsp/filters/MIncrementTrack.h"
#include "dsp/midi/MMIDIResetProcessor.h"
#include "dynamics/MDynamicsProcessorSideChain.h"
#include "foundation/MEnumNameHash.h"
#include "plugin/MAudioEffectPlugin.h"
#include "plugin/MAudioPluginAutomationAdapter.h"
#include "plugin/MAudioPluginHostSync.h"
#include "plugin/MFloatBuffer.h"
#include "plugin/MPluginParameter.h"
#include "presets/MPresetBase.h"
#include "presets/MPresetManagerT.h"

#include <atomic>
#include <cstdint>

class MAdapterLFO;
class MXMLItem;

// The names of a modulator's follower mode (MAdapterLFO::FollowerMode).
enum class MAdapterLFOFollowerMode : int32_t {
  Linear,
  Squared,
  Logarithmic,
  Direct,
};

template <>
struct MEnumDeclaration<MAdapterLFOFollowerMode> {
  static const MEnumNameHash& Names() noexcept;
};

// The names of a modulator's envelope trigger (MAdapterLFO::EnvelopeTrigger).
enum class MAdapterLFOEnvelopeMode : int32_t {
  Midi,
  Audio,
};

template <>
struct MEnumDeclaration<MAdapterLFOEnvelopeMode> {
  static const MEnumNameHash& Names() noexcept;
};

// The names of a modulator's mode (MAdapterLFO::Mode).
enum class MAdapterLFOMode : int32_t {
  Normal,
  Envelope,
  MidiEnvelope,
  Random,
  Pitch,
};

template <>
struct MEnumDeclaration<MAdapterLFOMode> {
  static const MEnumNameHash& Names() noexcept;
};

// A single-modulator preset is the modulator's settings-only element.
template <>
struct MPresetKind<MAdapterLFO> {
  static bool Load(MPresetManagerT<MAdapterLFO>& manager, MXMLItem& plain);
  // A new preset: the name asked (false: cancelled), then the settings.
  static bool Store(MPresetManagerT<MAdapterLFO>& manager, MXMLItem& preset);
  // The settings into an emptied preset, which keeps its name.
  static bool Resave(MPresetManagerT<MAdapterLFO>& manager, MXMLItem& preset, uint32_t presetCount);
};

class MAdapterLFO : public MLFO {
 public:
  enum Mode : uint32_t { ModeNormal = 0, ModeEnvelope = 1, ModeMIDIEnvelope = 2, ModeRandom = 3, ModePitch = 4 };
  enum FollowerMode : uint32_t { FollowerLinear = 0, FollowerSquared = 1, FollowerLogarithmic = 2, FollowerDirect = 3 };
  enum EnvelopeTrigger : uint32_t { TriggerMIDI = 0, TriggerAudio = 1 };
  static constexpr int32_t kRecordCount = 42;

  // Declares the host synchronisation records, then resets.
  MAdapterLFO();
  ~MAdapterLFO() override = default;

  // The default state: one disabled target, every record declared anew
  // (flags, scale laws given by no table and wrappers kept), the settings
  // cleared. The shape, the MIDI envelope, the host synchronisation and the
  // MIDI reset settings stay.
  void ResetSettings();

  // The 42 records in the order of their table: "Enabled", "Frequency",
  // "Side-chain", "Automated value", the follower, envelope, randomizer and
  // pitch records.
  MPluginParameter* GetRecord(int32_t number);

  // --- engine (MAdapterLFOEngine.cpp) -------------------------------------------
  // 440 x 2^(1/4) Hz: the frequency of note 60 for the pitch mode.
  static const double kReferenceFrequency;
  static constexpr uint64_t kRandomHashMultiplier = 0x7f902c850237d73dull;
  // Work room of the signal modes made at construction; PrepareEngine grows
  // it to the announced block. Longer blocks are worked through in pieces
  // of this size, so the audio thread never allocates.
  static constexpr int32_t kDefaultWorkBlock = 1024;

  // Set-up thread, under the adapter's processing locks: PrepareProcessing
  // (unless `processingPrepared` says it has just run for this rate), the
  // shape settled (with `settleShape`), the level detector, the band-pass
  // switched on, the work room for blocks of maxBlock samples, and the
  // engine's run state (phase, levels, last pitch, the auto-tune target)
  // cleared.
  void PrepareEngine(double rate, int32_t maxBlock, bool settleShape = true, bool processingPrepared = false);
  // Sets up the level detector's filters for a rate: the fixed weighting
  // bank (a band above half the rate passes unchanged), the all-pass
  // cascade (kept below half the rate, where it stays stable) and the
  // equalizer.
  static void PrepareLevelDetector(MDynamicsProcessorSideChain& detector, double rate);

  // Audio thread: one block. inputs holds 16 channel slots (main bus, then
  // side-chain bus), channels the channels of each bus (at most 8). Takes
  // the modulators' lock (and the locks target writes need) by one try
  // each: when the GUI holds one, the target automation or the target
  // writes wait for the next block. Never allocates, never waits, never
  // calls into the host: with "AutomationW" the value is written into the
  // record and marked for FlushAutomation.
  // GUI / host thread (the adapter's update): sends the automated value to
  // the host when a block wrote one since the last call.
  void FlushAutomation();
  void ProcessBlock(const MPluginProcessingInfo& info, float* const* inputs, int32_t n, int32_t channels);
  // The value of the last block, -1 to 1.
  double GetOutputValue() const noexcept { return outputValue; }

  // The oscillator table read at phase x (wrapping): linear interpolation
  // between neighbouring points of the 8192-point table.
  double TableValue(double x) const noexcept { return shapeGenerator.LookupPlayed8192(x); }
  // The randomizer's hash point of index j, 0 to 1.
  static double RandomHash(uint64_t j) noexcept;
  // The randomizer's curve at t beats: Catmull-Rom (smoothness 1) blended
  // with linear (0) between the hash points at multiples of 1 / 2^speed
  // beats; never below 0.
  static double RandomCurve(double beats, double speed, double smoothness) noexcept;

  // The triggered envelope's run state (audio thread; MIDI notes too).
  void TriggerEnvelope(int32_t offset) noexcept;
  void ReleaseEnvelope(int32_t offset) noexcept;
  // The envelope's value at the run position, then the position moves on
  // by n (or holds in the sustain).
  double AdvanceEnvelope(int32_t n) noexcept;
  double EnvelopeValueAt(double position) noexcept;

  // MIDI hooks (audio thread): the MIDI reset, then in the MIDI envelope
  // mode with the MIDI trigger the first note of a phrase triggers and its
  // last note-off releases.
  void ProcessNote(const MMIDIProcessorBase::NoteEvent& event);
  // The MIDI reset: the phase jumps to the reset's phase while on.
  void ResetPhase() noexcept;

  // --- target editing (GUI thread) ---------------------------------------------
  // The editor's target handlers after its parameter selector: parameter
  // is the chosen index, negative when the selection was cancelled (then
  // nothing changes). Under the plug-in's processing lock and the
  // modulators' lock, with the modulator off meanwhile. ChangeTarget first
  // gives the old parameter its saved value (when it has one) and returns
  // false for a position outside the list; AddTargetAfter inserts a new
  // target after `position` and returns the new selected position.
  bool ChangeTarget(int32_t position, int32_t parameter);
  int32_t AddTargetAfter(int32_t position, int32_t parameter);
  // Removes the target at `position` (its parameter first gets its saved
  // value back, when it has one) under the same locks; the first target's
  // record stays and takes over the second one's settings. False, nothing
  // changed, for the last target or a position outside the list.
  bool DeleteTargetAt(int32_t position);

  // --- stored form (MAdapterLFOStore.cpp), GUI / host thread ------------------
  // Reads or writes the modulator element; full adds "Enabled" and the
  // targets. Loading clears learning.
  void Store(MXMLStoreContext& context, bool full);
  // The clipboard format registered under "QuorvaneModulator" (GUI thread;
  // throws the clipboard's MException without a window system).
  static uint32_t GetClipboardFormat();
  // Under the plug-in's processing lock and the modulators' lock: the full
  // element "Modulator" onto the clipboard, or loaded from it. Throws the
  // clipboard's or the XML layer's MException (pasting changes nothing
  // then) and "Could not acquire mutex.".
  void CopyToClipboard();
  void PasteFromClipboard();
  // The single-modulator preset: the settings-only element under the
  // plug-in's processing lock; "Enabled" and the targets stay.
  bool LoadPreset(MXMLItem& element);

  MPluginParameter frequency;
  MPluginParameter sideChain;
  MPluginParameter automatedValue;
  // Follower records beside MLFO's attack, release, hold and RMS length.
  MPluginParameter followerLFOModulation;
  MPluginParameter followerPhase;
  MPluginParameter followerIntervalSize;
  MPluginParameter followerThreshold;
  MPluginParameter followerLevelMin;
  MPluginParameter followerLevelMax;
  MPluginParameter followerBandPassMin;
  MPluginParameter followerBandPassMax;
  MPluginParameter followerBandPassQ;

  // Settings that are not records.
  uint8_t secondRunFlag = 0;
  uint8_t hiSpeed = 0;
  uint8_t restoreWhenDisabled = 0;
  double runValues[3] = {0.0, 0.0, 0.0};
  int32_t phaseSyncGroup = 0;
  uint8_t recording = 0;
  uint8_t automationR = 0;
  uint8_t automationW = 0;
  uint32_t mode = ModeNormal;
  uint8_t followerMaximize = 0;
  uint32_t followerMode = FollowerLogarithmic;
  uint8_t followerProject = 0;
  MDynamicsProcessorSideChain followerBandPass;
  uint32_t envelopeTrigger = TriggerAudio;
  uint8_t envelopeProject = 0;
  uint8_t randomizerProject = 0;
  uint8_t autoTuneEnable = 0;
  // The state the modulator button's check box shows and writes (GUI
  // thread only; the audio thread keeps appliedEnabled for itself).
  uint8_t displayedEnabled = 0;

  // Host synchronisation with its records ("Synchronization", "Length",
  // "Type", "Phase").
  MPluginParameter syncGroup;
  MPluginParameter syncLength;
  MPluginParameter syncType;
  MPluginParameter syncPhase;
  MAudioPluginHostSync hostSync;

  // Where the open shape and envelope editors are kept (null: closed);
  // references, not owned.
  MObject* shapeEditor = nullptr;
  MObject* envelopeEditor = nullptr;
  // The "Automated value" wrapper the engine reads and writes through.
  MAudioPlugin::AutomationAdapter* automatedValueWrapper = nullptr;

  // The MIDI reset of the phase, attached to the plug-in's MIDI processing.
  class MIDIReset final : public MMIDIResetProcessor {
   public:
    void ProcessNote(const NoteEvent& event) override;
    void Reset() override;
    MAdapterLFO* lfo = nullptr;
  };
  MIDIReset midiReset;

  // Engine run state (audio thread; PrepareEngine resets it).
  int32_t index = 0;            // place in the adapter, 0 to 3
  uint8_t previousEnabled = 0;  // the Enabled state the previous block saw
  double phase = 0.0;           // oscillator phase, [0, 1)
  double followerLevel = 0.0;   // [0, 1], used one block later
  double envelopeLevel = 0.0;   // [0, 1]
  double lastPitchValue = 0.0;  // -1 to 1
  double outputValue = 0.0;     // the last block's value
  std::atomic<bool> automationPending{false};
  // The adapter's four phase-sync groups (null: no groups).
  MIncrementTrack (*phaseGroups)[kIncrementTrackCount] = nullptr;
  // The band-pass channel states of the follower, one per channel slot.
  MDynamicsProcessorSideChain::ChannelState bandPassStates[MModulatorChannelState::kChannelSlots];
  // Work room of the follower: the power and one filtered channel.
  MFloatBuffer powerBuffer;
  MFloatBuffer channelBuffer;
  int32_t workBlock = 0;
  // The pitch detector's settings as last handed to it.
  double appliedOverlap = -1.0;
  double appliedStabilization = -1.0;
  double appliedSpeed = -1.0;

  MPresetManagerT<MAdapterLFO> presets;

 private:
  double ProcessFollower(float* const* in, int32_t n, int32_t channels, double lfo);
  double ProcessEnvelopeMode(float* const* in, int32_t n, int32_t channels, double lfo);
  double ProcessRandom(const MPluginProcessingInfo& info, int32_t n, double lfo);
  double ProcessPitch(float* const* in, int32_t n, double lfo);
  double Project(bool project, double y, const MPluginParameter& phaseShift, const MPluginParameter& size,
                 bool clampBoth) const noexcept;
  void UpdateTargetAutomationTry();
  // False while another thread holds the envelope's lock: its computer is
  // not read then.
  bool envelopeReadable_ = true;
  void WriteTargetsTry(double v);
};
