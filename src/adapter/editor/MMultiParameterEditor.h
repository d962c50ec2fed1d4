#pragma once
// "Multiparameter N": the modeless window in which the user sets up one
// multiparameter: name, group, mode, value mode and switch time, its
// targets with the way each follows the value, and in Banks mode the
// stored target values of every bank with the bank operations (load, save,
// random, move, reverse, sort, automatic gain). Every edit acts on the
// live multiparameter; there is no OK or Cancel.
//
// The fields the audio thread reads under the multiparameters' lock are
// written under that lock (MMultiParameterFieldValue, and the handlers);
// target and record changes clear the multiparameter's "Enabled" while they
// run, so processing skips it meanwhile.
//
// Threads: GUI thread. The automatic gain blocks it for 4 s per bank while
// the audio thread keeps processing; its waits pump the windows through
// the progress window.

#include "adapter/MAudioEffectPluginToAudioPluginAdapter.h"
#include "adapter/editor/MMultiParameterFieldValue.h"
#include "adapter/editor/MSlotValue.h"
#include "controls/content/MPanel.h"
#include "foundation/MTaggedValue.h"
#include "lists/MListBoxItem.h"
#include "lists/MListBoxT.h"
#include "values/MUnitValues.h"
#include "values/MValueList.h"
#include "values/MValueNumber.h"

#include <cstdint>

class MButton;
class MCaptionButton;
class MCheckBox;
class MColorBox;
class MControlValue;
class MEdit;
class MEditTextDialog;
class MEnvelopeEditorControl;
class MLayoutSwitch;
class MMenu;
class MScroller;
class MSwitcher;
class MTracker;
class MValueButton;

class MMultiParameterEditor : public MWindow {
 public:
  using EffectAdapter = MAudioEffectPluginToAudioPluginAdapter;
  using TargetList = MListBoxT<MList<MStringListBoxItem, 2>>;
  using NumberValue = MSlotValue<MValueNumber<double, double, 0, 0>, double>;
  using DepthValue = MSlotValue<MValuePercents, double>;
  using ListValue = MMultiParameterFieldValue<MValueList<const char*, const char* const*, int>, uint32_t, int>;
  using CountValue = MMultiParameterFieldValue<MValueNumber<int, int, 1, 0>, int32_t, int>;
  using SwitchTimeValue = MSlotValue<MValueTimeMS, double>;
  using BankValue = MMultiParameterFieldValue<MValuePercentsF, float>;
  static constexpr int32_t kBanks = MMultiParameter::kMaxBankCount;

  // What a bank value's text hook reads: the window, the target and the
  // bank.
  class ValueConvertorPresetTag : public MObject {
   public:
    ValueConvertorPresetTag(MMultiParameterEditor& window_, int32_t target_, int32_t bank_)
        : window(&window_), target(target_), bank(bank_) {}
    ~ValueConvertorPresetTag() override;
    MMultiParameterEditor* window;
    int32_t target;
    int32_t bank;
  };

  // Builds the whole window (not shown).
  MMultiParameterEditor(int32_t index, MMultiParameter& multiParameter, EffectAdapter& adapter);
  ~MMultiParameterEditor() override;

  // The automation changed the multiparameter's records: the extra records
  // go into targets 2 to 4 and the value controls show them.
  void Refresh() override;
  // Rebuilds the target list and the bank value controls and binds the
  // target controls to the selected target.
  void UpdateTargetControls();
  // The page of the mode, the visible bank columns and the indicators.
  void UpdateModeControls();
  // After a paste or a load that keeps the window: the targets, the name
  // and group, the mode controls and the captions from the multiparameter.
  void ReloadFromMultiParameter();
  // The adapter's editor lock: a host's state load rewrites the
  // multiparameter under it, so the window's controls draw while it is
  // held.
  MLock* GetContentsLock() override;
  // The bank-number boxes light up around the current value (Banks mode).
  void UpdateBankIndicators();

  // --- target handlers --------------------------------------------------------------
  void OnTargetSelected(MOnNotifyParams& params);
  void OnShapeEnabledClicked(MOnItemParams<MCaptionButton*>& params);
  void OnTargetCheckChanged(MOnItemParams<MStringListBoxItem*>& params);
  void OnChangeTargetParameter(MOnNotifyParams& params);
  void OnChangeTargetParameterClick(MOnClickParams& params);
  void OnAddTarget(MOnClickParams& params);
  void OnDeleteTarget(MOnClickParams& params);
  void OnTargetModeChanged(MOnNotifyParams& params);
  void OnTargetValueChanged(MOnNotifyParams& params);
  void OnTargetShapeChanged(MOnNotifyParams& params);
  static MString ConvertTargetValueText(MValue& value, const MString& text);
  static MString ConvertTargetMaxValueText(MValue& value, const MString& text);

  // --- general handlers ---------------------------------------------------------
  void OnNameChanged(MOnNotifyParams& params);
  void OnModeChanged(MOnNotifyParams& params);
  void OnSetDefault(MOnClickParams& params);
  void OnEditInformation(MOnClickParams& params);
  void OnInformationEntered(MOnStringParams& params);
  void OnCopy(MOnItemParams<MCaptionButton*>& params);
  void OnPaste(MOnItemParams<MCaptionButton*>& params);

  // --- banks (the click handlers read the bank from the button's tag 0) -------------
  void OnLoadBank(MOnClickParams& params);
  void OnSaveBank(MOnClickParams& params);
  void OnRandomBank(MOnClickParams& params);
  void OnBankProcess(MOnClickParams& params);
  void OnMoveBank(MOnNotifyParams& params);
  void OnReverseBanks(MOnClickParams& params);
  void OnSortBanks(MOnClickParams& params);
  void OnAutoGain(MOnClickParams& params);
  void OnBankCountChanged(MOnNotifyParams& params);
  static MString ConvertBankValueText(MValue& value, const MString& text);

  // The operations behind them.
  void LoadBank(int32_t bank);
  void SaveBank(int32_t bank);
  // Moves the values of bank `from` to position `to` (both held to 0..32),
  // the ones between shifting by one, then goes to bank `to`.
  void MoveBank(int32_t from, int32_t to);
  void ReverseBanks();
  void SortBanks(bool descending);
  // Measures and corrects the output gain at every bank, storing the
  // corrected target values into the banks. An MException (a cancel) ends
  // it between steps; what was corrected stays.
  void RunAutoGain();

  // The bank count in force (2 to 32).
  int32_t BankCount() const;
  // The selected target, clamped into the list.
  MMultiParameterParameter& SelectedTarget() const;

  int32_t index;
  MMultiParameter* multiParameter;
  EffectAdapter* adapter;

  MEdit* nameEdit = nullptr;
  MEdit* groupEdit = nullptr;
  MSwitcher* modeSwitcher = nullptr;
  MSwitcher* valueModeSwitcher = nullptr;
  MSwitcher* rangeModeSwitcher = nullptr;
  MTracker* switchTimeTracker = nullptr;
  TargetList* targetList = nullptr;
  MButton* parameterButton = nullptr;
  MPanel* parametersPanel = nullptr;
  MContainer* normalPage = nullptr;
  MContainer* bankPage = nullptr;
  MLayoutSwitch* pageSwitch = nullptr;
  MControlValue* valueControl = nullptr;
  MControlValue* maxValueControl = nullptr;
  MControlValue* depthControl = nullptr;
  MCheckBox* invertCheck = nullptr;
  MCheckBox* useFirstRangeCheck = nullptr;
  MEnvelopeEditorControl* shapeEditor = nullptr;
  MCaptionButton* shapeEnabledButton = nullptr;
  MCheckBox* interpolateCheck = nullptr;
  MTracker* bankCountTracker = nullptr;
  MButton* autoGainButton = nullptr;
  MScroller* scroller = nullptr;
  MContainer* bankColumns[kBanks] = {};
  MColorBox* bankBoxes[kBanks] = {};
  MContainer* bankValues[kBanks] = {};

  int32_t selectedTarget = 0;

  NumberValue* targetValue = nullptr;
  NumberValue* targetMaxValue = nullptr;
  DepthValue* depthValue = nullptr;
  ListValue* rangeModeValue = nullptr;
  CountValue* bankCountValue = nullptr;

  MOwnedPointer informationDialog;
  MOwnedPointer bankMenu;
  int32_t bankMenuSource = 0;

 private:
  void BuildGeneral();
  void BuildParameters();
  void BuildBankPage(MControl& parent);
  void BuildBankValueControls();
  // Target changes run with the multiparameter's "Enabled" off.
  void ApplyEnabledStates();
  // To apply at a bank position and relabel.
  void GoTo(double value);
  void Relabel();
  int32_t BankOf(const MOnClickParams& params) const;
  // The check boxes show these; a change goes to the target under the lock.
  uint8_t invertShown_ = 0;
  uint8_t useFirstRangeShown_ = 0;
  uint8_t interpolateShown_ = 0;
  bool shapeEnabledShown_ = false;
};

// What the window does to the multiparameter of its index: opens a new
// window (deleting the previous one of that index) and shows it. Errors go
// to the adapter's error report.
void OpenMultiParameterEditorWindow(MAudioEffectPluginToAudioPluginAdapter& adapter, int32_t index);
// Each open multiparameter editor's Refresh.
void RefreshOpenMultiParameterEditors(MAudioEffectPluginToAudioPluginAdapter& adapter);
// Each open multiparameter editor's ReloadFromMultiParameter (after a load).
void ReloadOpenMultiParameterEditors(MAudioEffectPluginToAudioPluginAdapter& adapter);
