#pragma once
// "MIDI settings": the window that maps MIDI input onto the plug-in's
// parameters. It edits the adapter's 32 controller and 32 note-controller
// records and the preset switch trigger; the list of each side chooses the
// record its settings show. Channel and controller or note can be learnt
// from incoming MIDI: every record whose learn flag is on takes the next
// message's channel and number. The records are a preset type of their
// own ("{plug-in presets id}Controllers"), whose bar sits in the caption.
//
// The records' fields that processing reads are written one lock-free word
// at a time (MSlotValue); a target change writes the parameter index last.
// Learn flags live in the window and start cleared, except the record the
// opener prepared.
//
// Threads: GUI thread. The learn handlers receive the adapter's posted
// MIDI reports.

#include "adapter/MAudioEffectPluginToAudioPluginAdapter.h"
#include "adapter/editor/MSlotValue.h"
#include "controls/content/MPanel.h"
#include "controls/core/MOkCancelButtonBar.h"
#include "foundation/MStringList.h"
#include "graphics/MTextLayout.h"
#include "lists/MListBoxItem.h"
#include "lists/MListBoxT.h"
#include "presets/MPresetBase.h"
#include "presets/MPresetManagerT.h"
#include "values/MUnitValues.h"
#include "values/MValueList.h"
#include "values/MValueNumber.h"

#include <cstdint>
#include <memory>
#include <vector>

class MButton;
class MCaptionButton;
class MCheckBox;
class MControlValue;
class MControllerEditor;
class MSwitcher;
class MTracker;

template <>
struct MPresetKind<MControllerEditor> : MPresetBaseKind<MControllerEditor> {};

namespace controller_editor_detail {

// A row of a record list: the record's "Enabled" as its check state, its
// "ParameterName" as its text.
template <class Record>
class SlotItem : public MListBoxItemBaseWithFeatures {
 public:
  SlotItem(MAudioEffectPluginToAudioPluginAdapter& adapter_, Record& record_) : adapter(&adapter_), record(&record_) {
    flags = kEnabled | kHasCheckBox;
  }
  uint8_t GetFlags() const noexcept { return uint8_t((flags & ~kCheckMask) | GetCheckState()); }
  uint8_t GetCheckState() const noexcept { return record->enabledRecord.asBool.state.Load() != 0 ? 1 : 0; }
  void SetCheckState(uint8_t state) noexcept { record->enabledRecord.asBool.state = uint8_t(state != 0 ? 1 : 0); }
  // A saved list state never switches a record.
  void ClearLoadedState() noexcept { flags = uint8_t(flags & ~kSelected); }
  MContentRef GetContent(bool) const {
    return MContentRef::FromText(record->name, MTextLayout::kSingleLine | MTextLayout::kVerticalCentre);
  }

  MAudioEffectPluginToAudioPluginAdapter* adapter;
  Record* record;
};

}  // namespace controller_editor_detail

class MControllerListBoxItem : public controller_editor_detail::SlotItem<MController> {
 public:
  MControllerListBoxItem(MAudioEffectPluginToAudioPluginAdapter& adapter, int32_t slot)
      : SlotItem(adapter, adapter.controllers[slot]), slotIndex(slot) {}
  int32_t slotIndex;
};

class MNoteControllerListBoxItem : public controller_editor_detail::SlotItem<MNoteController> {
 public:
  MNoteControllerListBoxItem(MAudioEffectPluginToAudioPluginAdapter& adapter, int32_t slot)
      : SlotItem(adapter, adapter.noteControllers[slot]), slotIndex(slot) {}
  int32_t slotIndex;
};

class MControllerEditor : public MWindow, public MPresetBase {
 public:
  using EffectAdapter = MAudioEffectPluginToAudioPluginAdapter;
  using ControllerList = MListBoxT<MList<MControllerListBoxItem, 2>>;
  using NoteList = MListBoxT<MList<MNoteControllerListBoxItem, 2>>;
  using ListValue = MSlotValue<MValueList<const char*, const char* const*, int>, int32_t, int>;
  using ModeValue = MSlotValue<MValueList<const char*, const char* const*, int>, uint32_t, int>;
  using ControllerValue = MSlotValue<MValueList<MString, const MStringList&, int>, int32_t, int>;
  using NumberValue = MSlotValue<MValueNumber<double, double, 0, 0>, double>;
  using PercentValue = MSlotValue<MValuePercents, double>;
  using NoteValue = MSlotValue<MValueMIDINote, int32_t, int>;
  using Learned = MOnItemParams<MVector2DT<int32_t>>;

  // The text convertors' context: the window (and its adapter) they read
  // the current rows of.
  class ParameterTag : public MObject {
   public:
    ParameterTag(EffectAdapter& adapter_, MControllerEditor& window_) : adapter(&adapter_), window(&window_) {}
    ~ParameterTag() override;
    EffectAdapter* adapter;
    MControllerEditor* window;
  };

  // `row`: the controller record to make current (negative: the first);
  // with `learn` that record learns.
  MControllerEditor(EffectAdapter& adapter, int32_t row, bool learn);
  ~MControllerEditor() override;

  // Binds the controls to the current record of each list.
  void Refresh() override;

  // --- MPresetBase ------------------------------------------------------------------
  bool GetPresetName(const MXMLItem& element, MContentRef& caption) override;
  // Every controller and note-controller record, as the adapter stores
  // them ("Controllers" and "NoteControllers").
  bool SavePreset(MXMLItem& element, uint32_t presetCount, MObject* parent, bool skipQuestion) override;
  bool LoadPreset(MXMLItem& element) override;

  // --- handlers -----------------------------------------------------------------------
  void OnEnableChanged(MOnItemParams<MCaptionButton*>& params);
  void OnControllerLearned(Learned& params);
  void OnNoteLearned(Learned& params);
  void OnChangeControllerParameter(MOnClickParams& params);
  void OnChangeNoteParameter(MOnClickParams& params);
  void OnInvertChanged(MOnNotifyParams& params);
  // The automation of a record's parameter changed it: the lists repaint
  // and the value controls show the records again.
  void RefreshFromAutomation();

  // The text convertors of the four target values: the target parameter's
  // own text of the field, and a typed text parsed in its units (held to
  // 0 to 1).
  static MString ConvertValueText(MValue& value, const MString& text);
  static MString ConvertMaxValueText(MValue& value, const MString& text);
  static MString ConvertNoteMinValueText(MValue& value, const MString& text);
  static MString ConvertNoteMaxValueText(MValue& value, const MString& text);

  // The current records (the first while a list has none).
  int32_t GetControllerRow() const;
  int32_t GetNoteRow() const;
  MController& CurrentController();
  MNoteController& CurrentNoteController();

  EffectAdapter& adapter;
  std::unique_ptr<MOkCancelButtonBar> buttons;

  ControllerList* controllerList = nullptr;
  MButton* controllerParameter = nullptr;
  MSwitcher* controllerChannel = nullptr;
  MSwitcher* controllerNumber = nullptr;
  MCaptionButton* controllerLearn = nullptr;
  MTracker* controllerValue = nullptr;
  MTracker* controllerMaxValue = nullptr;
  MTracker* controllerDepth = nullptr;
  MSwitcher* controllerRangeMode = nullptr;
  MCheckBox* controllerInvert = nullptr;

  NoteList* noteList = nullptr;
  MButton* noteParameter = nullptr;
  MSwitcher* noteChannel = nullptr;
  MSwitcher* noteNumber = nullptr;
  MCaptionButton* noteLearn = nullptr;
  MSwitcher* noteMode = nullptr;
  MTracker* noteMinValue = nullptr;
  MTracker* noteMaxValue = nullptr;

  bool controllerLearning[MController::kCount] = {};
  bool noteLearning[MNoteController::kCount] = {};

  MPresetManagerT<MControllerEditor> presetManager;
  MStringList controllerNames;
  // Refreshed by Refresh and by the automation's changes.
  std::vector<MControlValue*> valueControls;

  MPanel* triggerPanel = nullptr;
  MPanel* controllersPanel = nullptr;
  MPanel* notesPanel = nullptr;
  bool triggerLearning = false;

  MCaptionButton* controllersEnable = nullptr;
  MCaptionButton* notesEnable = nullptr;
  MCaptionButton* triggerEnable = nullptr;
  MCaptionButton* triggerLearn = nullptr;
  MSwitcher* triggerChannel = nullptr;
  MSwitcher* triggerController = nullptr;

 private:
  // The check box and the "Enable" buttons show these; a change goes to
  // the record or the adapter's switch whole.
  uint8_t invertShown_ = 0;
  bool controllersEnabledShown_ = false;
  bool notesEnabledShown_ = false;
  bool triggerEnabledShown_ = false;
  ListValue* controllerChannelValue_ = nullptr;
  ControllerValue* controllerNumberValue_ = nullptr;
  NumberValue* controllerValueValue_ = nullptr;
  NumberValue* controllerMaxValueValue_ = nullptr;
  PercentValue* controllerDepthValue_ = nullptr;
  ModeValue* controllerRangeModeValue_ = nullptr;
  ListValue* noteChannelValue_ = nullptr;
  NoteValue* noteNumberValue_ = nullptr;
  ModeValue* noteModeValue_ = nullptr;
  NumberValue* noteMinValueValue_ = nullptr;
  NumberValue* noteMaxValueValue_ = nullptr;

  void BuildControllers();
  void BuildNotes();
  void BuildTrigger();
  // The panels' contents enabled as the adapter's switches say, which the
  // "Enable" buttons show.
  void ApplyEnabledStates();
  // A chosen parameter for a record: its ID as the name, then the index.
  template <class Record>
  void ChangeParameter(Record& record);
};
