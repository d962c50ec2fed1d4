#pragma once
// The effect-to-plug-in adapter's model and its own automation parameters:
// four modulators, four multiparameters, 32 MIDI controller and 32 note
// controller records, the editor-window holders and the wrapper table, the
// creation of their automation wrappers, the relinking of targets after the
// parameters were rebuilt, learn passes, and the teardown order.
//
// Teardown: the destructor closes the editor and clears every automation
// wrapper first, so no wrapper points into the model while it goes; the
// members then go in the reverse of their declaration: note controllers,
// controllers, multiparameters, modulators, the wrapper table, the
// multiparameters' editor holders, the modulators' editor holders, and the
// MAudioPlugin part last.
//
// Threads: construction, the creators, relinking and teardown on the GUI
// thread with processing stopped; the change handlers on the GUI thread
// (posted), except ApplyMultiParameterLocked, which runs synchronously on
// the thread that sets a multiparameter's value.

#include "adapter/CreateEffectParameterWrappers.h"
#include "adapter/MAdapterLFO.h"
#include "adapter/MController.h"
#include "adapter/MEffectAdapterLayer.h"
#include "adapter/MEffectAdapterState.h"
#include "adapter/MLFOsPresetBase.h"
#include "adapter/MModulationTargetOwner.h"
#include "adapter/MMultiParameter.h"
#include "foundation/MEnumNameHash.h"
#include "foundation/MTaggedValue.h"
#include "foundation/MVector2DT.h"
#include "foundation/threads/MEvent.h"
#include "foundation/threads/MGuiMailbox.h"
#include "foundation/threads/MLock.h"
#include "plugin/MAudioPlugin.h"

#include <atomic>
#include <cstdint>
#include <memory>

class MCaptionButton;
class MControl;
class MXMLItem;

// The names of the adapter's channel modes (in the order of MChannelModes::Mode).
enum class MAdapterChannelMode : int32_t {
  LeftPlusRight,
  Left,
  Right,
  Mono,
  Stereo,
  MonoPlusStereo,
  LeftPlusRightNeg,
  Surround,
};

template <>
struct MEnumDeclaration<MAdapterChannelMode> {
  static const MEnumNameHash& Names() noexcept;
};

class MAudioEffectPluginToAudioPluginAdapter : public MEffectAdapterLayer,
                                               public MEventTarget,
                                               public MModulationTargetOwner {
 public:
  static constexpr int32_t kModulatorCount = 4;
  static constexpr int32_t kMultiParameterCount = 4;
  // Order keys of the adapter's own parameters.
  static constexpr int32_t kControllerOrder = 73;
  static constexpr int32_t kExtraTargetOrder = 71;

  MAudioEffectPluginToAudioPluginAdapter();
  ~MAudioEffectPluginToAudioPluginAdapter() override;

  // --- MModulationTargetOwner --------------------------------------------------
  MAudioPlugin& GetTargetPlugin() override { return *this; }
  // The shape lock: it guards the modulators' generators and envelopes too.
  MSynchronizer& GetSettingsLock() override { return effectState.shapeLock; }
  // Off the editor's thread (a host's state load) the window stays until
  // the GUI thread's next ProcessUpdate closes it.
  void ReleaseMultiParameterEditor(int32_t number) override;
  // The modulator's editor window goes the same way (GUI thread).
  void ReleaseModulatorEditor(int32_t number);
  // After a load, on any thread: the open modulator and multiparameter
  // windows bind their targets anew and show what was loaded, at once on
  // the editor's thread, else at the GUI thread's next ProcessUpdate; the
  // targets the load replaced go then.
  void ReloadDriverEditorsAfterLoad();

  // --- parameters (GUI thread, processing stopped) ----------------------------
  void CreateModulatorParameters();
  void CreateMultiParameterParameters();
  void CreateControllerParameters();
  // While the parameter-rebuild flag is set: removes the temporary blocks,
  // wraps the effects anew, numbers, relinks the drivers by identifier and
  // the controller records by name, and reconnects open editors.
  void RelinkAllTargets();

  // Host command 5 of a hosted effect, on the thread the effect sends it
  // on: the rebuild and relinking of the parameters is posted to the GUI
  // thread, where it does nothing while the parameters are not built.
  void OnEffectParametersChanged();
  void OnEffectParametersChangedEvent(MOnNotifyParams& params);
  MEvent<MOnNotifyParams, MHandlerNoAdditionals> effectParametersChangedEvent;

  // --- the modulators -----------------------------------------------------------
  // Set-up (the processing locks held): the layer's preparation, then each
  // modulator's engine for the rate and the longest block the core hands
  // on, joined to the ramp state's phase-sync groups.
  void InitProcessing_LockedPart() override;
  // The multiparameters' values, which write their targets.
  std::vector<int32_t> GetDrivingParameters() override;
  // The blocks' answers, with the modulators and multiparameters that the
  // last document held.
  void GetParametersHeldByDocument(std::vector<uint8_t>& held) override;

 private:
  // What each block is to the document (GetParametersHeldByDocument), for
  // the layout of the blocks it was learnt for: its indices and its role,
  // of the blocks with one only.
  struct DocumentRole {
    int32_t first;
    int32_t end;
    uint16_t role;
  };
  std::vector<DocumentRole> documentRoles_;
  uint32_t documentRolesLayout_ = ~0u;
  // Learns documentRoles_ again once the layout of the blocks has changed.
  void LearnDocumentRoles();

 public:
  // Audio thread: one block of modulator `number`.
  void RunModulator(int32_t number, const ProcessingInfo& info, float** inputs, int32_t samples,
                    int32_t channels) override;
  // The full modulator element; a missing element resets the modulator.
  void StoreModulatorElement(int32_t number, MXMLStoreContext& context) override;
  void ResetModulator(int32_t number) override;
  // The windows a load on another thread left to the GUI thread, the
  // layer's update, then the automated values the modulators wrote since
  // the last one go to the host.
  void ProcessUpdate() override;

  // --- randomisation (GUI thread) ----------------------------------------------
  // One coin: random modulators, or every modulator restores its targets
  // and goes off.
  virtual void GenerateRandomModulation();
  // Under the plug-in, editor and processing locks: every parameter block
  // randomised by the amount, at 1.0 the modulation too, then processing
  // re-initialised.
  virtual void GenerateRandomSettings(double amount);
  // Settings mixed from the plug-in presets' randomizer folder; the mixing
  // count (0: nothing changed).
  virtual int32_t GenerateRandomSettingsSmart();
  // The values of the named multiparameters randomised and applied.
  virtual void GenerateRandomSettingsForMultiParameters(double amount);
  // Under the processing lock: 0 to 3 modulators (one draw) get random
  // targets and settings and run; the others restore their targets and go
  // off.
  void RandomizeModulators();
  // One modulator's random targets and settings: its targets restored
  // while it is on, random targets, settings mixed from its presets'
  // randomizer folder, targets whose parameter is gone dropped, the current
  // values taken as saved values.
  void OnRandomizeModulator(MAdapterLFO& modulator);
  // Every modulator that is on gives its enabled targets their saved
  // values; the modulators stay on.
  void RestoreModulatedParameters();

  // --- learn passes (GUI thread) --------------------------------------------
  void StartLearn(MAdapterLFO& modulator, bool clear);
  void StartLearn(MMultiParameter& multiParameter, bool clear);
  void RemoveUnusedTargets(MAdapterLFO& modulator);
  void RemoveUnusedTargets(MMultiParameter& multiParameter);

  // --- handlers ---------------------------------------------------------------
  // GUI thread (posted change events).
  void OnModulatorEnabledChanged(MOnNotifyParams& params);
  void RefreshModulatorEditors(MOnNotifyParams& params);
  void RefreshModulatorEditorsAndShapes(MOnNotifyParams& params);
  void OnFollowerParameterChanged(MOnNotifyParams& params);
  void RefreshControllerEditor(MOnNotifyParams& params);
  void RefreshMultiParameterEditors(MOnNotifyParams& params);
  // Queued from the thread that set a multiparameter's automation
  // parameter: its controls follow once the button row exists.
  void OnMultiParameterChanged(MOnNotifyParams& params);
  // The thread that sets the value: applies the multiparameter under the
  // settings lock (waited for without limit), without notifying the host.
  // Inside the process call (MProcessingThreadScope), and on a thread that
  // has processed audio, every lock is tried once; when one is busy the
  // multiparameter is applied at a later block.
  void ApplyMultiParameterLocked(MOnNotifyParams& params);
  // Audio thread: applies the multiparameters left for a later block by a
  // change inside the process call, each with single tries of its locks.
  // Most blocks find none waiting: the look is inline.
  void ApplyPendingMultiParameters() {
    if (multiParametersPending_.load(std::memory_order_relaxed) != 0) ApplyWaitingMultiParameters();
  }
  // GUI thread: a multiparameter button's click applies its multiparameter
  // with host notification, then updates its controls after the lock.
  void OnMultiParameterButtonClick(MOnClickParams& params);

  // --- the multiparameter buttons (GUI thread) ------------------------------
  // The editor half installs the bodies (MAdapterEditorServices); without
  // it there is no row and these do nothing.
  // Builds the row of the four multiparameter buttons into `parent`.
  void CreateMultiParameterButtons(MControl* parent);
  // Multiparameter `index`'s slider or switch (and the top panel's) show
  // its value again, and its editor's bank indicators follow.
  void UpdateMultiParameterControls(int32_t index);
  // A slider or knob wrote the value (its tag 0 is the index): applied
  // with host notification under the settings lock, then its controls.
  void OnMultiParameterControlChanged(MOnNotifyParams& params);
  // A switch button: one push, the automation to the host, the captions.
  void OnMultiParameterSwitch(MOnClickParams& params);
  // The pencil or a right click on a button: the learn menu, or the end of
  // the learn pass.
  void OnMultiParameterLearnButton(MOnClickParams& params);
  // Links to the row's controls while the editor shows them (the editor
  // owns them), per multiparameter: its button, value slider and switch,
  // and the top panel's knob and switch (null when absent).
  struct MultiParameterRow {
    MControl* buttons[kMultiParameterCount] = {};
    MControl* sliders[kMultiParameterCount] = {};
    MControl* switches[kMultiParameterCount] = {};
    MControl* panelKnobs[kMultiParameterCount] = {};
    MControl* panelSwitches[kMultiParameterCount] = {};
    bool built = false;
  };
  MultiParameterRow multiParameterRow;
  // The editor releases its controls: the links go, and so do the learn
  // menus shown over them.
  void ReleaseMultiParameterRow();

  // --- multiparameter elements and commands (GUI / host thread) ------------
  void StoreMultiParameterElement(int32_t number, MXMLStoreContext& context) override;
  // The multiparameter's context-menu command: 10 attaches a MIDI
  // controller (an MException goes to the error hook), 20 to 23 move it to
  // position 0 to 3 (the others shift by one); others do nothing.
  void OnMultiParameterMenuCommand(int32_t number, int32_t command);
  // Moves the settings of multiparameter `from` to position `to` (both
  // limited to 0..3), the ones between shifting by one.
  void ReorderMultiParameter(int32_t from, int32_t to);
  // The editor's clipboard commands: the element "MultiParameter" in the
  // format "QuorvaneMultiParameter". A paste without data in the format
  // throws the reader's exception and changes nothing.
  void CopyMultiParameter(int32_t number);
  void PasteMultiParameter(int32_t number);
  // The editor's target commands at the selected position: the parameter
  // chosen through the selector (a negative choice changes nothing); add
  // inserts after `selected` and returns the new position (-1: cancelled),
  // change replaces the selected target's parameter.
  int32_t AddMultiParameterTarget(int32_t number, int32_t selected);
  // The editor's bank button: bank `bank` of every target takes its
  // parameter's value in a randomised plug-in state; everything else is
  // given back, then the multiparameter moves to that bank and applies. A
  // bank outside the bank count does nothing.
  void RandomizeMultiParameterBank(int32_t number, int32_t bank);
  void ChangeMultiParameterTarget(int32_t number, int32_t selected);
  // A multiparameter button's click: a learning multiparameter ends its
  // learn pass (unused targets dropped, buttons renamed) and opens nothing;
  // otherwise its editor window opens anew, replacing an open one.
  void OpenMultiParameterEditor(MOnClickParams& params);
  void OpenMultiParameterEditor(int32_t number);
  // A modulator button's click (its index under the button's tag 0): a
  // learning modulator ends its learn pass (unused targets dropped,
  // buttons renamed) and opens nothing; otherwise its editor window opens
  // anew, replacing the previous window object of that modulator.
  void OpenModulatorEditor(MOnClickParams& params);
  void OpenModulatorEditor(int32_t number);
  // The modulator window's close notification: its slot and the
  // modulator's editor pointers are cleared; the holder keeps the object.
  void OnModulatorEditorClosed(MOnNotifyParams& params);
  // Any thread: one refresh of the open modulator editors posted to the GUI
  // thread; calls before it ran join it (with sync panels when any asked).
  void PostModulatorEditorRefresh(bool syncPanels);
  // The AGC buttons: with Alt, Ctrl and Shift held every plug-in preset is
  // loaded, measured, corrected and saved; otherwise the ordinary
  // measurement runs. Without a window system only the ordinary one.
  void ProcessPresetsWithAGC(MOnClickParams& params);
  // The parameter selector ("Select parameter"): the chosen index or a
  // negative number when cancelled. Without a window system nothing is
  // chosen; the window layer (and tests) replace it.
  virtual int32_t SelectParameter(int32_t preselected);
  // Shows an error in a message box over the editor window (the editor
  // services'); without a window system it is dropped.
  virtual void ShowError(const MString& message);

  // --- MIDI controller records (GUI / host thread) ---------------------------
  // "Controllers" and "NoteControllers" children of the context element;
  // an MException ends it quietly where it occurred.
  void StoreControllers(MXMLStoreContext& context) override;
  static void StoreControllerList(MXMLStoreContext& context, MController* records, const MString& prefix, int32_t first,
                                  MAudioPlugin* plugin);
  static void StoreNoteControllerList(MXMLStoreContext& context, MNoteController* records, const MString& prefix,
                                      int32_t first, MAudioPlugin* plugin);
  // A controller record drives the named parameter (an existing record of
  // that name is reused unchanged) and the MIDI settings window opens on it
  // learning. Throws "Sorry, all controllers are already in use." when no
  // record is free (nothing changed but the global switch).
  void AttachMIDIController(const MString& parameterName);
  // Opens the MIDI settings window with record `index` (-1: none) selected.
  // Without a window system only the request is kept.
  virtual void OpenControllerEditor(int32_t index, bool learn);
  // The main menu's entry: the window with no record prepared.
  void OpenMIDISettings();
  // Deletes the MIDI settings window, if any.
  void ReleaseControllerEditor();
  // The window's close notification: it is no longer the open one (its
  // holder keeps it until the next opening).
  void OnMIDISettingsClosed(MOnNotifyParams& params);

  // --- the editor toolbar (GUI thread) ----------------------------------------
  // The editor half installs the bodies (MAdapterToolbar); while none is
  // installed there is no editor: the toolbar is none and the handlers do
  // nothing.
  // The editor window's caption, preset bar, top panel and the "Bypass"
  // and "Panic" caption buttons; returns the control the editor body goes
  // into (the top panel's container, or the editor window).
  MControl* CreateToolbar();
  // Click handlers of the two caption buttons.
  void OnBypassButton(MOnItemParams<MCaptionButton*>& params);
  void OnPanicButton(MOnItemParams<MCaptionButton*>& params);
  // The copy button of a band panel: the settings of the effect the panel
  // shows as the document "Settings" on the clipboard in the format
  // "MAudioPluginSettings" (compact UTF-8 XML); nothing without one. Throws
  // the clipboard's MException (the clipboard unchanged). The panel's
  // shown plug-in comes from the editor services.
  void CopyPluginSettingsToClipboard(MObject& panel);

  // --- the modulator row (GUI thread) ----------------------------------------
  // The editor half installs the bodies (MModulatorRowServices); while none
  // is installed there is no editor and these do nothing.
  // Fills the "LFOs" container: four modulator buttons with their check
  // boxes and pencils, then the menu button.
  void CreateModulatorButtons(MControl* container);
  // The pencil and the right click: the learn menu, or the end of a pass.
  void OnModulatorLearnMenu(MOnClickParams& params);
  // Unchecked: the modulator goes off and its targets get their saved
  // values back; checked: the current values are saved and it goes on.
  void OnModulatorEnableCheckBox(MOnNotifyParams& params);
  void ShowModulatorsMenu(MOnClickParams& params);
  // The modulators menu's closed notification: acts on its chosen value.
  void OnModulatorsMenu(MOnNotifyParams& params);
  // A value control carrying a parameter wrapper under key 0 changed: the
  // wrapper's parameters go to the host.
  void OnCustomParameterControlChanged(MOnNotifyParams& params);
  // The modulators menu's band randomisation (kind 0 band limits, 1 band
  // limits overlapping, 2 band gains, 3 band panorama); nothing without
  // bands.
  virtual void RandomizeBandParameters(int32_t kind) { (void)kind; }

  // The row's buttons while the editor exists (null otherwise), the last
  // modulators menu, and the all-modulators presets ("MModulators").
  MControl* modulatorButtonControls[kModulatorCount] = {};
  MOwnedPointer modulatorsMenu;
  MLFOsPresetBase modulatorSet{*this};
  MPresetManagerT<MLFOsPresetBase> modulatorPresets;

  // --- MIDI (audio thread) -----------------------------------------------------
  // The records are read without a lock. Parameter writes first make single
  // tries of every lock a write can reach; when one is busy the event sets
  // no parameter (it still reaches the processors, trigger and reports).
  void ProcessNote(const NoteEvent& event) override;
  void ProcessAftertouch(int32_t offset, double position, uint8_t channel, uint8_t note, double pressure) override;
  void ProcessPitchBend(int32_t offset, double position, uint8_t channel, double bend) override;
  bool ProcessMIDIController(int32_t offset, double position, uint8_t channel, uint8_t controller,
                             double value) override;
  // The parameter value a Linear or Logarithmic note controller gives a
  // note with a bend in semitones.
  static double NoteControllerValue(const MNoteController& record, int32_t note, double bend) noexcept;

  // Learning reports: (channel 1 to 16, number). The audio thread queues
  // them in a fixed ring (a full ring drops reports); the GUI thread's
  // update, or the update thread without a window system, posts them to
  // the events' handlers.
  using ReceivedEvent = MEvent<MOnItemParams<MVector2DT<int32_t>>, MHandlerNoAdditionals>;
  ReceivedEvent controllerReceivedEvent;
  ReceivedEvent noteReceivedEvent;
  void DeliverMIDIReports() override;

  // --- the model, in the order of its teardown's reverse ---------------------
  // The first settings lock: around multiparameter changes and processing
  // set-up.
  MLock settingsLock;
  MEffectAdapterState effectState{*this};
  MObject* modulatorEditors[kModulatorCount] = {};
  MOwnedPointer modulatorEditorHolders[kModulatorCount];
  MObject* multiParameterEditors[kMultiParameterCount] = {};
  MOwnedPointer multiParameterEditorHolders[kMultiParameterCount];
  MEffectWrapperTable wrapperTable;
  MAdapterLFO modulators[kModulatorCount];
  MMultiParameter multiParameters[kMultiParameterCount];
  MController controllers[MController::kCount];
  MNoteController noteControllers[MNoteController::kCount];
  // The two lists' elements of the last save and the records they were
  // written from (StoreControllers).
  struct SavedControllers;
  std::shared_ptr<SavedControllers> savedControllers_;
  MLock savedControllersLock_;
  // The open MIDI settings window (null once it closed) and its holder,
  // which keeps it until the next opening or the teardown; it goes before
  // the records it edits.
  MObject* controllerEditor = nullptr;
  MOwnedPointer controllerEditorHolder;
  int32_t lastNote = 0;
  // The MIDI settings window last asked for: open, its selected record and
  // whether it learns.
  bool controllerEditorOpen = false;
  int32_t controllerEditorSelection = -1;
  bool controllerEditorLearning = false;
  // Set once the parameters exist; the value events update controls only
  // then.
  bool ready = false;

 private:
  // Applies multiparameter `index` without notifying the host, after single
  // tries of its locks in their order; false (nothing written) when one is
  // busy.
  bool TryApplyMultiParameter(int32_t index);
  // Bit i: multiparameter i waits to be applied.
  std::atomic<uint32_t> multiParametersPending_{0};
  void ApplyWaitingMultiParameters();
  // Hand-offs to the GUI thread (docs/threads.md). The modulator editor
  // refresh asked for on another thread (word bit 0: with sync panels);
  // what a load on another thread left: bit i, the window of multiparameter
  // i to close; the driver windows to reload.
  static void RunModulatorEditorRefresh(void* adapter, uintptr_t word);
  static void RunMultiParameterEditorsRelease(void* adapter, uintptr_t word);
  static void RunDriverEditorsReload(void* adapter, uintptr_t word);
  MGuiHandoff modulatorRefresh_{&RunModulatorEditorRefresh, this};
  MGuiHandoff multiParameterEditorsRelease_{&RunMultiParameterEditorsRelease, this};
  MGuiHandoff driverEditorsReload_{&RunDriverEditorsReload, this};
  void ReloadDriverEditors();

  struct MIDIReport {
    bool note;
    int32_t channel;
    int32_t number;
  };
  static constexpr uint32_t kReportSlots = 256;
  void Report(bool note, int32_t channel, int32_t number) noexcept;
  void ApplyControllers(int32_t controller, uint8_t channel, double value, bool noteOn);
  void PresetTrigger(int32_t controller, uint8_t channel, double value) noexcept;

  MIDIReport reports_[kReportSlots] = {};
  std::atomic<uint32_t> reportHead_{0};  // written by the audio thread
  std::atomic<uint32_t> reportTail_{0};  // written by the delivering thread

  // The multiparameter whose index a wrapper carries, or -1.
  static int32_t MultiParameterIndexOf(const MOnNotifyParams& params) noexcept;
  static void UpdateCaptions(void* adapter);
};
