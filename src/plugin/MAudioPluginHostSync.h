#pragma once
// Synchronisation of an oscillator to the host's tempo and position. Four
// parameters hold the settings (an on/off group switch, a note length, a
// note type, a phase offset); UpdateSyncRate turns them into `factor`,
// oscillator cycles per whole note; once per block ApplyHostTime sets the
// oscillator's increment from the tempo and locks its phase to the song
// position.
//
// Note lengths: index 0 "128" (1/128 cycle per whole note) to 14 "1 / 128"
// (128 cycles); the factor is 2^(index - 7). Types: "Straight" x1,
// "Triplets" x1.5, "Dotted" x4/3, "Tuplets" x1.25.
//
// Threads: the settings are written on the GUI thread (and by host
// automation); `enabled` and `factor` are read by the audio thread and are
// atomics. UpdateSyncRate runs wherever the owner recalculates.

#include "foundation/threads/MEvent.h"
#include "foundation/threads/MRelaxedAtomic.h"
#include "plugin/MAudioEffectPlugin.h"
#include "plugin/MPluginParameter.h"

#include <atomic>
#include <cstdint>

class MXMLStoreContext;

class MAudioPluginHostSyncBase : public MEventTarget {
 public:
  MAudioPluginHostSyncBase() noexcept = default;
  ~MAudioPluginHostSyncBase() override = default;

  // Recomputes `factor` from the settings.
  virtual void UpdateSyncRate() {}
  // The phase offset (0..1); 0 without one.
  virtual double GetSyncPhase() const { return 0.0; }

  std::atomic<bool> enabled{false};  // the sync group's switch points here
  MRelaxedAtomic<double> factor;     // cycles per whole note (four quarter notes)
  MEvent<MOnNotifyParams> syncChanged;
};

class MAudioPluginHostSync : public MAudioPluginHostSyncBase {
 public:
  static constexpr int32_t kLengthCount = 15;
  static constexpr int32_t kDefaultLengthIndex = 9;  // "1 / 4"
  static constexpr int32_t kTypeCount = 4;
  static constexpr double kDefaultPhase = 0.25;
  static const char* const kLengthNames[kLengthCount];
  static const char* const kTypeNames[kTypeCount];

  // The own records serve until InitializeParameters points elsewhere:
  // length index 9, type 0, phase 0.25.
  MAudioPluginHostSync();
  ~MAudioPluginHostSync() override = default;

  // Aims the four pointers at the owner's records and declares them: the
  // group "Synchronization" (key "sync"), the enumerations "Length"
  // ("synclength__") and "Type" ("synctype"), the float "Phase"
  // ("syncphase", 0..1, default 0.25, shown in degrees); each key is
  // followed by keySuffix. Names and help pass through TranslateText.
  void InitializeParameters(MPluginParameter& group, MPluginParameter& length, MPluginParameter& type,
                            MPluginParameter& phase, const MString& keySuffix);

  // factor = 2^(length index - 7) x the type's factor.
  void UpdateSyncRate() override;
  // The phase record's value, 0 without a phase record.
  double GetSyncPhase() const override;

  // Loads (mode 0) or saves the settings as attributes of the context's
  // item: "Enabled" (only when on), "Length" (index - 7, always), "Type"
  // (only when not 0), "Phase" (%.12g, only when not 0.25). A loaded length
  // or type is limited to its range; then UpdateSyncRate.
  void Store(MXMLStoreContext& context);

  // Audio thread, once per block before the oscillator block is drawn.
  // While enabled and with a known tempo: increment = tempo / (sampleRate x
  // 240) x factor; with a known position too: phase = frac(GetSyncPhase() +
  // position x factor / 4). Nothing changes otherwise (nor before the
  // sample rate is known).
  void ApplyHostTime(const MPluginProcessingInfo& hostTime, double& phase, double& increment, double sampleRate) const;
  // The same, under the name of the DSP layer's free function it wraps.
  void ComputeSyncedPhase(const MPluginProcessingInfo& hostTime, double& phase, double& increment,
                          double sampleRate) const {
    ApplyHostTime(hostTime, phase, increment, sampleRate);
  }

  // Fills an editor panel with this object's controls: the switch, the
  // note length, the note type and the phase. The plug-in's editor half
  // builds them; without it, or when `panel` is no control, nothing
  // happens. GUI thread.
  void BuildPanel(MObject& panel);
  using PanelBuilder = void (*)(MAudioPluginHostSync& sync, MObject& panel);
  // The editor half's builder; null while there is none.
  static std::atomic<PanelBuilder>& InstalledPanelBuilder() noexcept;

  // Factors of one length index and one type index (a type outside the
  // table: 1).
  static double LengthFactor(int32_t lengthIndex) noexcept;
  static double TypeFactor(int32_t typeIndex) noexcept;

  MPluginParameter* groupRecord;
  MPluginParameter* lengthRecord;
  MPluginParameter* typeRecord;
  MPluginParameter* phaseRecord;
  MPluginParameter ownGroup;
  MPluginParameter ownLength;
  MPluginParameter ownType;
  MPluginParameter ownPhase;
};

// The phase parameters' converter: shows the value (1.0 = one turn) in
// degrees; a typed number of degrees n becomes n / 360.
void ConvertPhaseParameter(MString& output, MPluginParameter& record, const MString& input);
