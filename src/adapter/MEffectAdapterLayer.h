#pragma once
// The effect adapter's host-facing layer: the part of
// MAudioEffectPluginToAudioPluginAdapter that sits on MAudioPlugin and
// answers the processing core, the host's state calls and the preset
// managers. It owns the hosted effect's host, drives the effect per block
// (sub-blocks only while a modulator runs or a switch glide moves), feeds
// the top-panel meters, re-initialises processing under the plug-in's locks,
// stores the adapter's settings document, and keeps the preset triggers,
// the preset steps and the active presets.
//
// The layer is never used alone: it is the base of the adapter, whose
// model (modulators, multiparameters, controller records, the shape lock
// and ramp state) it reaches through Self().
//
// Threads:
//   audio thread  UpdateProcessingBlockSize, PrepareForProcessingOnce,
//                 Process, PrepareForProcessing, UpdateOutputMeters,
//                 ResetMeters: inside the core's single tries of the plug-in
//                 and processing locks; no allocation, no waiting, no file
//                 or XML work. A driver whose locks are busy skips its step
//                 for that block.
//   GUI / host    InitProcessing (plug-in, editor, processing lock, in that
//                 order, waited for), the settings document, presets, the
//                 active presets file, learning, the editor hooks.
//   preset steps  asked for on any thread (RequestPresetStep: an atomic
//                 store, so the audio thread never posts, allocates or reads
//                 the presets file); done by ServicePendingPresetStep off
//                 the audio thread: by its hand-off to the GUI thread, in
//                 ProcessUpdate (the editor's timer and the host's idle
//                 call) or, without a window system, on the update thread
//                 (ServiceDeferredWork).

#include "foundation/MList.h"
#include "foundation/MString.h"
#include "foundation/threads/MEvent.h"
#include "foundation/threads/MGuiMailbox.h"
#include "foundation/threads/MRelaxedAtomic.h"
#include "plugin/MAudioEffectPlugin.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MPeakMeterLevels.h"
#include "plugin/MPluginParameter.h"
#include "presets/MPresetBase.h"
#include "presets/MPresetManagerT.h"
#include "streams/xml/MAttribute.h"

#include <atomic>
#include <cstdint>

class MAudioEffectPluginHost;
class MAudioEffectPluginToAudioPluginAdapter;
class MEffectAdapterLayer;
class MXMLStoreContext;

template <>
struct MPresetKind<MEffectAdapterLayer> : MPresetBaseKind<MEffectAdapterLayer> {};

// The top panel the editor builds: the meter panel the meter invalidator is
// bound to and the active-preset views. While none is bound the meters are
// inactive.
class MAdapterTopPanel {
 public:
  // Any thread (the invalidator is thread-safe): repaint of the meter panel.
  virtual void InvalidateMeters() = 0;
  // GUI thread: the meter container recomputes its minimal size and updates.
  virtual void UpdateMeterLayout() = 0;
  // GUI thread: the active-presets editor shown exactly when edit is set,
  // the "Edit" button checked by it, the active presets shown otherwise
  // (with the named-multiparameter panel rebuilt).
  virtual void ApplyActivePresetsEdit(bool edit) = 0;
  // GUI thread: the "Selector" refreshes itself.
  virtual void RefreshSelector() = 0;

 protected:
  ~MAdapterTopPanel() = default;
};

// The editor code that builds the adapter's part of the editor (toolbar,
// user controls, parameter panel, multiparameter and modulator buttons,
// the special editors). The window layer installs one; while none is
// installed (no window system) the editor gets no contents.
class MAdapterEditorContents {
 public:
  virtual ~MAdapterEditorContents() = default;
  // GUI thread, under the plug-in's editor lock.
  virtual void Build(MAudioEffectPluginToAudioPluginAdapter& adapter) = 0;
  // GUI thread, before the controls go: the parameter panel lets go of
  // the effect.
  virtual void Release(MAudioEffectPluginToAudioPluginAdapter& adapter) { (void)adapter; }

  // The installed builder; null while there is no window system.
  static MAdapterEditorContents*& Installed() {
    static MAdapterEditorContents* builder = nullptr;
    return builder;
  }
};

class MEffectAdapterLayer : public MAudioPlugin, public MPresetBase {
 public:
  using ProcessingInfo = MPluginProcessingInfo;
  enum Meter : int32_t { InputMeter = 0, SideChainMeter = 1, OutputMeter = 2, GainMeter = 3, kMeterCount = 4 };
  static constexpr uint32_t kStateVersion = 0x070A00;
  static constexpr uint32_t kLegacyStateVersion = 0x050300;
  static constexpr double kTriggerLevel = 0.6666666666666666;
  static constexpr int32_t kMeterChannels = MAdapterPeakMeter::kChannels;
  // The flag of the record an effect marks as its output gain in decibels
  // (a bit MPluginParameter leaves free); ApplyOutputGainCorrection changes
  // the first record that carries it.
  static constexpr uint32_t kOutputGainFlag = 1u << 13;

  MEffectAdapterLayer();
  // Deletes the effect host (and so the effect) when one is still set.
  ~MEffectAdapterLayer() override;

  // --- the hosted effect (GUI thread, set-up) -----------------------------------
  // Takes the host (owned from now on) and its effect. The effect's lock
  // becomes the plug-in's processing lock, so what it locks on the audio
  // thread it takes inside the core's try.
  void SetEffectHost(MAudioEffectPluginHost* host, MAudioEffectPlugin* hostedEffect);
  MAudioEffectPluginHost* GetEffectHost() const noexcept { return effectHost_; }
  MAudioEffectPlugin* GetEffect() const noexcept { return effect_; }
  // Wraps the effect's parameters (the wrapper factory) and points the
  // effect at the processing lock afterwards.
  virtual void CreateEffectParameters();

  // --- the adapter's own operations ---------------------------------------------
  virtual void InitProcessing_LockedPart();
  virtual void InitProcessing_UnLockedPart() {}
  // GUI thread (posted by InitProcessing).
  virtual void InitProcessingGUI(MOnNotifyParams& params);
  virtual bool UpdateMaxBufferSize();
  virtual void UpdateOutputMeters(float** outputs, int32_t samples);
  virtual void StoreSettings(MXMLStoreContext& context);
  virtual void InitProcessingActivePresets();
  virtual void InitProcessingActivePresetsGUI();
  // The meters' channel window from the processed channel count: at most
  // kMeterChannels shown, the first shown one moved back to fit.
  void UpdateMeterChannelWindow();
  virtual void OnBandChange(int32_t band, int32_t code) {
    (void)band;
    (void)code;
  }
  // The modulator engine's per-block run of modulator `number` (audio
  // thread: it may only try its locks); empty until the engine exists.
  virtual void RunModulator(int32_t number, const ProcessingInfo& info, float** inputs, int32_t samples,
                            int32_t channels) {
    (void)number, (void)info, (void)inputs, (void)samples, (void)channels;
  }
  // The learning reports the MIDI processing queued go to their handlers
  // (ProcessUpdate and the deferred work); nothing here.
  virtual void DeliverMIDIReports() {}
  // The element routines of one modulator, one multiparameter and the
  // controller lists; their element formats belong to the modulator,
  // multiparameter and controller code, which replaces these.
  virtual void StoreModulatorElement(int32_t number, MXMLStoreContext& context);
  virtual void ResetModulator(int32_t number);
  virtual void StoreMultiParameterElement(int32_t number, MXMLStoreContext& context);
  virtual void ResetMultiParameter(int32_t number);
  virtual void StoreControllers(MXMLStoreContext& context) { (void)context; }

  // --- MAudioPlugin ----------------------------------------------------------
  void UpdateEffectParameters() override;
  void Store(MXMLStoreContext& context) override;
  int32_t GetInputChannelCount() override;
  int32_t GetProcessChannelCount() override;
  int32_t GetOutputChannelCount() override;
  int32_t GetMaxOutputChannelCount() override;
  int32_t GetInputBusCount() override;
  void UpdateEditorLayout() override;
  void InitProcessing() override;
  // InitProcessing for a settings load: up-samplers that stay as they are
  // keep the audio they hold, and the modulators' shapes are not built
  // again under the locks (see InitProcessing_LockedPart).
  void ReinitialiseAfterLoad();
  void ReinitialiseAfterStateLoad() override { ReinitialiseAfterLoad(); }
  int32_t GetLatency() override;
  int32_t GetTailSize() override;
  void Process(float** inputs, float** outputs, int32_t samples) override;
  void ProcessUpdate() override;
  void ServiceDeferredWork() override;
  void UpdateProcessingBlockSize(float** inputs, float** outputs, int32_t samples, bool replacing) override;
  void ResetMeters(float** inputs, float** outputs, int32_t samples, bool replacing) override;
  void PrepareForProcessingOnce(float** inputs, float** outputs, int32_t samples) override;
  bool ApplyOutputGainCorrection(double factor) override;
  // Builds the contents through the installed builder; an MException is
  // dropped, any other exception reported, and what was built stays.
  void CreateEditorContents() override;
  void ReleaseEditorControls() override;
  void SetEditorOpened(bool opened) override;
  // Also the editor mode, the active presets' edit state and the channels.
  MString GetEditorLayoutKey() override;
  void SetEditorMode(int32_t mode) override;
  void SendAutomation(int32_t index, double value01) override;
  // GUI thread: the learning modulators and multiparameters take parameter
  // `index` over the range a control swept (normalised values, in either
  // order), as if the host had been sent both ends; the host is told
  // nothing.
  virtual void LearnParameterRange(int32_t index, double low, double high);

  // --- MPresetBase (the plug-in presets) ---------------------------------------
  bool GetPresetName(const MXMLItem& element, MContentRef& caption) override;
  bool SavePreset(MXMLItem& element, uint32_t presetCount, MObject* parent, bool skipQuestion) override;
  bool LoadPreset(MXMLItem& element) override;

  // --- the processing path -------------------------------------------------------
  // Audio thread: host time, modulators, multiparameter glides, input meters.
  void PrepareForProcessing(float** inputs, int32_t samples);
  // GUI / host thread, under the processing lock: every modulator gives its
  // targets their saved values back and goes off. Throws "Could not acquire
  // mutex." (no modulator touched).
  void RestoreModulatorTargets();
  // GUI thread, for the parameter panel: the wrapper of the effect's
  // parameter `index` sends its current values to the host; an index
  // without a wrapper does nothing.
  void SendParameterAutomation(int32_t index);
  // Whether the meters are fed: a top panel is bound and a window system
  // exists.
  bool MetersActive() const noexcept;

  // --- settings document (GUI / host thread; MEffectAdapterLayerSettings.cpp) ------
  void StoreStandardSettings(MXMLStoreContext& context);
  void StoreLFO(MXMLStoreContext& context);
  void StoreMultiParameters(MXMLStoreContext& context);
  void StoreActivePresets(MXMLStoreContext& context);
  // After a load. Off the editor's thread it leaves the controls to the
  // GUI thread's next ProcessUpdate.
  void ActualiseAfterLoading();
  void ActualiseActivePresetsAfterLoading();
  static void StoreCurrentPresetIndex(int32_t& index, MXMLStoreContext& context);

  // --- preset steps ------------------------------------------------------------------
  // Any thread, never blocks or allocates: asks for a step to the previous
  // (-1) or next (+1) plug-in preset; a later request before the step is
  // done replaces it.
  void RequestPresetStep(int32_t delta) noexcept;
  // Off the audio thread: does the step asked for, if any (the presets
  // manager reads its file and loads the preset). Returns whether it stepped.
  bool ServicePendingPresetStep();

  // --- active presets (GUI thread) -----------------------------------------------
  // The file "<product name>presets.active" in the maker's user data folder.
  MString GetActivePresetsPath() const;
  // Reads the list from the file (the list is only appended to); with
  // loadFirst the first entry is loaded and the compact panel shown. Throws
  // the stream's or parser's MException when the file cannot be read.
  void ReadActivePresets(bool loadFirst);
  void ReadActivePresetsFrom(const MString& path, bool loadFirst);
  // Loads the current active preset (nothing when the index is outside the
  // list). Never throws; a damaged body changes nothing.
  void LoadActivePreset();
  // Default MIDI controller slots for the multiparameters the settings name.
  void SetDefaultMultiParameterControllers();

  // --- members -------------------------------------------------------------------------
  ProcessingInfo processingInfo;
  int32_t maxBlockSize = 0;
  bool modulationEnabled = true;
  // The modulators and multiparameters (one bit each) whose elements the
  // last document saved or loaded held.
  std::atomic<uint32_t> modulatorsInDocument{0};  // a load writes it while a save may read it
  std::atomic<uint32_t> multiParametersInDocument{0};
  bool subBlocksNeeded = false;
  // The audio thread reads this while a state load writes it.
  MRelaxedAtomic<int32_t> modulationBlockSize{32};
  // The MIDI switches and the trigger's settings: MIDI processing reads
  // them while the settings window or a state load writes them, one word
  // at a time.
  MRelaxedAtomic<bool> controllersEnabled{false};
  MRelaxedAtomic<bool> noteControllersEnabled{false};
  int32_t heldNotes = 0;
  bool secondParameterTable = false;
  bool gainMeterFollowsGains = false;
  struct PresetChangeController {
    MRelaxedAtomic<bool> enabled{false};
    MRelaxedAtomic<int32_t> controller{0};
    MRelaxedAtomic<int32_t> channel{0};
    double lastValue = 0.5;  // the audio thread's alone
  } presetChangeController;
  MPluginParameter presetTriggerPrevious;
  MPluginParameter presetTriggerNext;
  std::atomic<int32_t> pendingPresetStep{0};
  // {name, body}: the name shown, the preset's settings as hexadecimal text
  // of a zlib stream.
  MList<MAttribute, 2> activePresets;
  int32_t currentActivePreset = 0;
  bool activePresetsEdit = false;
  bool appliedActivePresetsEdit = false;
  MString activePresetNamePrefix;
  MAdapterPeakMeter* meters[kMeterCount] = {};
  MAdapterTopPanel* topPanel = nullptr;  // not owned; null: meters inactive
  // Links to the editor's controls while it exists (it owns them): the
  // toolbar's caption buttons, the body container the toolbar returned,
  // the user-controls panel, the parameter panel and the containers of the
  // multiparameter and modulator buttons. Only the editor halves use them,
  // as the controls they are; here they are cleared when the editor goes.
  MObject* bypassButton = nullptr;
  MObject* panicButton = nullptr;
  MObject* toolbarBody = nullptr;
  MObject* userControls = nullptr;
  MObject* parameterPanel = nullptr;
  MObject* multiParameterButtons = nullptr;
  MObject* modulatorButtons = nullptr;
  double meterSampleRate = 0.0;
  int32_t meterShown = kMeterChannels;
  int32_t meterTotal = kMeterChannels;
  int32_t meterFirst = 0;
  int32_t editorMode = 0;
  // The state version of the settings document (7.10.0 for a new plug-in;
  // a loaded document's until the next load) and the mid/side flag.
  uint32_t stateVersion = kStateVersion;
  bool midSide = false;
  MPresetManagerT<MEffectAdapterLayer> pluginPresets;

 protected:
  MAudioEffectPluginToAudioPluginAdapter& Self() noexcept;
  // Switch synchronisation of multiparameter `number` (caller holds the
  // multiparameters' lock).
  void SyncSwitch(int32_t number);
  // Steps 2 to 6 of InitProcessing after the locks are taken.
  void InitProcessingLocked();

  MAudioEffectPluginHost* effectHost_ = nullptr;  // owned
  MAudioEffectPlugin* effect_ = nullptr;          // owned through its host
  // Set by ReinitialiseAfterLoad around its InitProcessing.
  bool reinitialisingAfterLoad_ = false;
  // UpdateProcessingBlockSize's finding that every modulator is off and seen
  // off and no multiparameter is a switch or a trigger (audio thread). Each
  // of PrepareForProcessingOnce and PrepareForProcessing takes it once and
  // then skips its loops over them; a later sub-block looks again.
  bool quietOnce_ = false;
  // The active presets' edit state a load on another thread left for the
  // GUI thread to show (-1: none), and its hand-off there (docs/threads.md).
  std::atomic<int8_t> pendingActivePresetsEdit_{-1};
  static void RunActivePresetsEditShow(void* layer, uintptr_t);
  MGuiHandoff activePresetsEditShow_{&RunActivePresetsEditShow, this};
  // The step RequestPresetStep asked for, done on the GUI thread, and
  // InitProcessing's GUI half, from whatever thread it ran on.
  static void RunPresetStep(void* layer, uintptr_t);
  static void RunInitProcessingGUI(void* layer, uintptr_t);
  MGuiHandoff presetStep_{&RunPresetStep, this};
  MGuiHandoff initProcessingGUI_{&RunInitProcessingGUI, this};
  // The top panel and the editor showing `edit` (GUI thread).
  void ShowActivePresetsEdit(bool edit);
  bool quietPrepare_ = false;
  // The modulators switched since the last block, applied: out of line, so
  // that a block with none pays only for the look.
  [[gnu::noinline]] void ApplyModulatorSwitches();
  // The rare halves, out of line: the block size's look while a modulator
  // is on or seen on or a multiparameter is a switch or a trigger, with the
  // switches' tries; the preparation while anything runs or glides or a top
  // panel is bound; the output meters while one is bound.
  [[gnu::noinline]] void UpdateBusyBlockSize();
  [[gnu::noinline]] void PrepareBusyProcessing(float** inputs, int32_t samples, bool quiet);
  [[gnu::noinline]] void UpdateBoundOutputMeters(float** outputs, int32_t samples);
  // The sub-block limits from subBlocksNeeded, the modulation block size and
  // the longest block.
  void SetSubBlockLimits() noexcept;
};
