#pragma once
// The parameter panel: shows the parameters of an effect-side plug-in,
// which it reaches only through the plug-in's host. It builds one control
// per parameter record without a hand-made layout (CreateControls), keeps
// each bound to its parameter index, refreshes them when the plug-in
// reports changes (host commands 2 and 3), tells the plug-in of the user's
// changes (plug-in command 4) and its listeners through changeEvent, hands
// the plug-in areas for controls of its own (plug-in commands 5 and 6), and
// owns a second panel of its class that shows the advanced settings in a
// window of its own.
//
// Every control and caption button that stands for a record carries the
// record's index under kIndexKey; a group's switch button also carries its
// group panel under kGroupKey. The host carries the main panel under
// kHostKey while the panel shows its plug-in.
//
// Locks: the panel's root window lock, exclusive in SetPlugin, Clear,
// UpdateParameterControl, the build and the all-changed handler, shared in
// the group-switch and action handlers.
//
// Threads: GUI thread. The plug-in may report changes from any thread, the
// audio thread among them: the host callbacks only leave the report in the
// host's report box and request an update, without a lock or an
// allocation; the editor's timer has every shown panel take its host's
// reports and refresh on the GUI thread (DeliverAllHostReports).
//
// The route of the user's change, from a knob's drag to the host (the
// other way, the host's change to the record, is written in
// plugin/MAudioPluginAutomation.cpp). Paths are under src/.
//   GUI thread, the control's window lock held: the knob's drag steps the
//     control's value (MControlValue::DragStep > StepValue, controls/values;
//     a tracker's drag alike). The value object is the record's
//     (editors/records/MRecordValue.h, made by
//     plugin/editor/CreateParameterControl.cpp): it takes the record's field,
//     changes its copy and stores it back whole. That store is the only
//     write of the record on this route; the GUI thread does it, and the
//     audio thread reads the field whole in its blocks. The control then
//     repaints itself from the value (Refresh) and posts its `changed`
//     notification.
//   GUI thread, the notification: OnControlValueChanged (a text record takes
//     its edit's text first) tells the plug-in, plug-in command 4 through
//     the host (SendParameterChanged > MPlugin::Dispatch: ParameterChanged,
//     then Recalculate for a record with FlagRecalculateOnChange); posts
//     changeEvent for the listeners; shows the change in the other panel
//     when both show the record; then OnParameterChanged.
//   Telling the host: this panel does not. The effect adapter's panel does,
//     in OnParameterChanged (adapter/editor/MPluginParametersExt.cpp): the
//     record's wrapper block, found in the adapter's wrapper table, sends
//     its values (AutomationAdapter::SendAllAutomation) > MAudioPlugin::
//     SendAutomation (the multiband adapter's first, which with Link also
//     sets and sends the same parameter of the other bands). On the editor's
//     thread with a mouse button held the first value opens the parameter's
//     gesture (BeginEdit) and later ones join it; a value without a held
//     button is a gesture of its own (SendChange), open until the host has
//     processed a block with the value. The host
//     adapter passes them on through the host layer's MHostEditQueue
//     (host/MHostEditQueue.h, which decides the thread): VST 2.4
//     audioMasterBeginEdit, audioMasterAutomate, audioMasterEndEdit
//     (host/vst2); VST 3 the
//     component handler's beginEdit, performEdit, endEdit (host/vst3); LV2
//     the UI's port writes inside ui:touch, on the UI thread only
//     (host/lv2). The
//     editor window's timer (plugin/editor/MAudioPluginEditor.cpp, every
//     50 ms) ends the gestures once the button is up
//     (EndReleasedEditGestures), and a change's once a block has taken it
//     (EndProcessedChanges). The host's echo of the value comes back by
//     the first route and changes nothing: VST 2.4 drops it inside the
//     call, VST 3 finds the record holding it.
//   Reports: what the plug-in changes itself (NotifyParameterChanged, host
//     command 3, from any thread) waits in the host's report box
//     (plugin/MHostReports.h); the same 50 ms timer delivers it
//     (DeliverAllHostReports > OnParameterChangedEvent), which repaints the
//     control (UpdateParameterControl) and runs OnParameterChanged, so the
//     adapter's panel tells the host of that change too.

#include "controls/content/MPanel.h"
#include "foundation/MAttachedDataTable.h"
#include "foundation/MList.h"
#include "foundation/threads/MEvent.h"
#include "plugin/MPlugin.h"
#include "plugin/editor/MParameterBindingTable.h"

#include <atomic>
#include <cstdint>

class MCaptionButton;
class MContainer;
class MLayoutSwitch;
class MPluginHost;
class MScroller;

class MPluginParameters : public MPanel, public MPanelParameterControls {
 public:
  static constexpr uint32_t kIndexKey = MakeAttachedDataKey("PPIT");
  static constexpr uint32_t kGroupKey = MakeAttachedDataKey("PAIT");
  static constexpr uint32_t kHostKey = MakeAttachedDataKey("EdPt");

  // A group whose switch decides whether its contents are enabled.
  struct GroupSwitch {
    MControl* group = nullptr;
    std::atomic<bool>* enabled = nullptr;  // the record's switch, not owned
  };

  // Puts a group preset manager's "Random" and "presetbutton" caption
  // buttons into a group panel's caption. The preset windows install it;
  // while none is installed a group with a manager shows neither.
  using GroupPresetButtonsMaker = void (*)(MObject& manager, MControl& group);
  static std::atomic<GroupPresetButtonsMaker> groupPresetButtons;

  // Control type panel with its background when framed, else empty; the
  // scroller only when scrollable.
  MPluginParameters(MControl* parent, const MString& id, bool framed, bool scrollable);
  // Clear, then the parts.
  ~MPluginParameters() override;

  // Shows the host's plug-in (null: nothing); `advanced` marks the panel of
  // the advanced window. The host the panel already shows changes nothing.
  void SetPlugin(MPluginHost* newHost, bool advanced);
  // Removes everything the last SetPlugin built; true when the focused
  // control went with it.
  bool Clear();
  // Repaints what shows the parameter: its control, or the whole panel for
  // a caption button.
  void UpdateParameterControl(int32_t index);
  // The control's style, then every switched group's children-enabled flag
  // from its switch.
  void UpdateStyle() override;
  // After a parameter changed through the panel or was reported by the
  // plug-in; empty here.
  virtual void OnParameterChanged(int32_t index);
  // After a value control's change, before OnParameterChanged: the lowest
  // and highest positions its value took since its last change was handled
  // (a whole drag, the press position included; the generated controls'
  // positions are the parameter's normalised values); empty here.
  virtual void OnParameterSwept(int32_t index, double low, double high);

  // Builds the panel's contents for the records in parameter order (the
  // list is the builder's to free) in the editor mode (0 Sliders, 1 Knobs,
  // 2 Buttons); `advanced` applies the advanced window's visibility rule.
  // Called by SetPlugin after Clear emptied the panel.
  static void CreateControls(MPluginParameters& panel, MList<MPluginParameter*> records, int32_t mode, bool advanced);

  // The container the contents go into: the scroller's when the panel
  // scrolls, else the fill container.
  MContainer* GetContentHolder() const noexcept;
  MPluginHost* GetHost() const noexcept { return host; }
  MControl* GetParameterControl(int32_t index) const noexcept override { return parameterControls.Find(index); }
  MCaptionButton* GetCaptionButton(int32_t index) const noexcept { return captionButtons.Find(index); }

  // --- handlers --------------------------------------------------------------------
  // Host command 3 taken on the GUI thread: the parameter's control (the
  // whole parameters container for a negative index), then
  // OnParameterChanged, in this panel and its advanced panel.
  void OnParameterChangedEvent(MOnItemParams<int32_t>& params);
  // Host command 2 taken: UpdateParameterStates of this panel and its
  // advanced panel.
  void OnAllParametersChanged(MOnNotifyParams& params);
  // GUI thread: the main panel takes its host's waiting reports and runs
  // the two handlers above for them (every parameter when the box ran out
  // of slots).
  void DeliverHostReports();
  // GUI thread: DeliverHostReports of every main panel that shows a host.
  static void DeliverAllHostReports();
  // The group switches and the records' enabled flags, as a preset load may
  // have left them: every group's children-enabled flag from its switch,
  // every control's enabled state (repainted, its label along, the focus
  // passed on from one that becomes disabled) and every caption button's
  // enabled flag from its record's.
  void UpdateParameterStates();
  // Any thread, never blocking: the callbacks of host commands 2 and 3.
  static int64_t HostAllChangedCallback(MPluginHost* host, int32_t command, MPluginCallArgs& args);
  static int64_t HostParameterChangedCallback(MPluginHost* host, int32_t index, MPluginCallArgs& args);
  // The value-changed notification of every bound control: a text
  // record takes its edit's text (not a masked edit's) before the plug-in
  // is told, the change is posted, and a record that both panels show
  // shows the change in the other one.
  void OnControlValueChanged(MOnNotifyParams& params);
  // A group's switch: the group's controls are enabled while it is on (the
  // switch in the group's caption stays usable), then the plug-in and the
  // listeners.
  void OnGroupSwitchClick(MOnItemParams<MCaptionButton*>& params);
  void OnCaptionSwitchClick(MOnItemParams<MCaptionButton*>& params);
  void OnActionButtonClick(MOnClickParams& params);
  // Opens the advanced window; nothing without an advanced panel.
  void OnAdvancedButtonClick(MOnClickParams& params);

  // --- record ----------------------------------------------------------------------
  MPluginHost* host = nullptr;  // not owned
  MScroller* scroller = nullptr;
  MContainer* fillContainer = nullptr;
  MControl* parametersContainer = nullptr;
  MLayoutSwitch* layoutSwitch = nullptr;
  MPluginParameters* advancedPanel = nullptr;
  uint8_t ownsAdvancedPanel = 1;
  MPluginParameters* mainPanel = nullptr;  // the advanced panel's, not owned; null in the main panel
  MPluginEditorAreas editorPanelAreas;
  uint8_t scrollable = 0;
  uint8_t isAdvancedPanel = 0;
  MParameterBindingTable<MControl, 32> parameterControls;
  MParameterBindingTable<MCaptionButton, 8> captionButtons;
  MList<GroupSwitch> groupSwitches;
  // Posted after the user changed a parameter in the panel: source the
  // panel, word1 the control or caption button, word2 the parameter index.
  MEvent<MOnPluginParameterChangeParams, MHandlerNoAdditionals> changeEvent;

 private:
  // The record of the index in the host's info block, or null.
  MPluginParameter* RecordAt(int32_t index) const noexcept;
  // Plug-in command 4 with the index.
  void SendParameterChanged(int32_t index);
  void PostChange(MObject* sender, int32_t index);
  static void RequestUpdate() noexcept;
  // The main panels that show a host, in the order they began to.
  static MList<MPluginParameters*>& ShownPanels();
};

// The parameter index a control or caption button carries, or -1.
int32_t GetParameterIndex(MControlBase& control) noexcept;
int32_t GetParameterIndex(MCaptionButton& button) noexcept;
