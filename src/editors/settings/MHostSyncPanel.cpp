/*
 * Fills a panel with the controls of a synchronisation object and connects them to it through a
 * handler that the panel owns. The controls edit the flag and the records themselves; the handler
 * then updates the rate and fires syncChanged. The same handler remembers which control belongs to
 * which record, and GetHostSyncControl finds it again among the panel's owned objects.
 */
#include "editors/settings/MHostSyncPanel.h"

#include "controls/buttons/MCaptionButton.h"
#include "controls/content/MControlContent.h"
#include "controls/core/MControl.h"
#include "controls/values/MSwitcher.h"
#include "controls/values/MTracker.h"
#include "editors/records/MRecordValue.h"
#include "foundation/MTranslationTable.h"
#include "graphics/MTextLayout.h"
#include "plugin/MAudioPluginHostSync.h"
#include "values/MUnitValues.h"

#include <memory>

namespace {

constexpr uint8_t kTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;

using MRecordDegreesValue = MRecordValue<MValueDegreesFrom01, double>;

// Owned by the panel: relays the controls' changes and the switch's clicks to
// the synchronisation object, and knows which control shows which record.
class SyncPanelHandler : public MEventTarget {
 public:
  // Both references are kept as long as the handler lives, so the synchronisation object has to
  // outlive the panel's controls.
  SyncPanelHandler(MAudioPluginHostSync& sync, MControl& panel) : sync_(sync), panel_(panel) {}

  void Add(const MPluginParameter* record, MControl* control) {
    // The arrays have three slots, one for each record that BuildHostSyncPanel adds; a fourth
    // record needs larger arrays first.
    records_[count_] = record;
    controls_[count_++] = control;
  }
  // Records are compared by address, so a copy of a record with equal contents gives null.
  MControl* Find(const MPluginParameter& record) const {
    for (int32_t i = 0; i < count_; ++i)
      if (records_[i] == &record) return controls_[i];
    return nullptr;
  }

  void OnValueChanged(MOnNotifyParams& params) { Changed(params.source); }

  // The new state is read from sync_.enabled, which the button edits through its link. Changed
  // updates the rate, then the panel's children follow the flag, and the second syncChanged comes
  // once that is done.
  void OnSwitchClicked(MOnItemParams<MCaptionButton*>& params) {
    Changed(params.source);
    MOnEnableChildrenParams enable{nullptr, params.source, sync_.enabled.load()};
    panel_.OnEnableChildrenEvent(enable);
    MOnNotifyParams notify{nullptr, params.source};
    sync_.syncChanged.Fire(notify);
  }

 private:
  void Changed(MObject* source) {
    // The rate comes first so that handlers of syncChanged find it up to date.
    sync_.UpdateSyncRate();
    MOnNotifyParams notify{nullptr, source};
    sync_.syncChanged.Fire(notify);
  }
  MAudioPluginHostSync& sync_;
  MControl& panel_;
  const MPluginParameter* records_[3] = {};
  MControl* controls_[3] = {};
  int32_t count_ = 0;
};

MContentRef Caption(const char* text) { return MContentRef::FromText(TranslateText(MString(text)), kTextFlags); }

}  // namespace

void BuildHostSyncPanel(MAudioPluginHostSync& sync, MControl& panel) {
  panel.SetCaption(TranslateText(MString("Synchronization")), MCaptionType::Normal);
  panel.SetHelp(
      TranslateText(MString("<name>Synchronization panel</name> contains parameters for to-host synchronization.")));
  auto* handler = new SyncPanelHandler(sync, panel);
  panel.AddOwnedObject(handler);

  // The switch edits the atomic flag the audio thread reads, as the
  // parameter panels' group switches do.
  auto* button = new MCaptionButton(MString("enabled"), MContentRef::FromIcon(MStdIcon::Enable, 0), true,
                                    MValueLink<bool>(reinterpret_cast<bool*>(&sync.enabled)));
  panel.AddOwnedObject(button);
  button->onClick.AddHandler(handler, &SyncPanelHandler::OnSwitchClicked);
  // No click has happened yet, so the children's initial state is taken from the flag here.
  panel.flags.childrenEnabled = sync.enabled.load();

  // The three records must exist by now, and they must outlive the controls, which go on working
  // on their fields.
  MPluginParameter& length = *sync.lengthRecord;
  MPluginParameter& type = *sync.typeRecord;
  MPluginParameter& phase = *sync.phaseRecord;
  // The list values clamp the indexes into their tables and write them back.
  auto* lengthControl = new MSwitcher(
      &panel, MString("synclength"),
      new MRecordEnumValue(length.asEnum.index, MAudioPluginHostSync::kLengthNames, MAudioPluginHostSync::kLengthCount),
      true);
  AddLabeledControl(panel, Caption("Length"), *lengthControl);
  auto* typeControl = new MSwitcher(
      &panel, MString("synctype"),
      new MRecordEnumValue(type.asEnum.index, MAudioPluginHostSync::kTypeNames, MAudioPluginHostSync::kTypeCount),
      true);
  AddLabeledControl(panel, Caption("Type"), *typeControl);
  auto* phaseControl =
      new MTracker(&panel, MString("syncphase"), new MRecordDegreesValue(phase.asFloat.value, 0.0, 1.0), true);
  AddLabeledControl(panel, Caption("Phase"), *phaseControl);
  phaseControl->layoutRatio.y = 0;

  handler->Add(&length, lengthControl);
  handler->Add(&type, typeControl);
  handler->Add(&phase, phaseControl);
  // The casts give the three pointers one common type, which the braced list needs.
  for (MControl* control : {static_cast<MControl*>(lengthControl), static_cast<MControl*>(typeControl),
                            static_cast<MControl*>(phaseControl)}) {
    control->changed.AddHandler(handler, &SyncPanelHandler::OnValueChanged);
  }
}

MControl* GetHostSyncControl(const MControl& panel, const MPluginParameter& record) {
  // The handler type is local to this file, so a panel that owns one was filled here. The first
  // handler found decides the result, null included.
  for (MObject* object : panel.ownedObjects)
    if (auto* handler = dynamic_cast<SyncPanelHandler*>(object)) return handler->Find(record);
  return nullptr;
}

void InstallHostSyncPanel() {
  // The audio side hands the panel on as an MObject: only a control is
  // filled.
  MAudioPluginHostSync::PanelBuilder builder = [](MAudioPluginHostSync& sync, MObject& panel) {
    if (auto* control = dynamic_cast<MControl*>(&panel)) BuildHostSyncPanel(sync, *control);
  };
  // Each call stores the same builder, so installing it again changes nothing.
  MAudioPluginHostSync::InstalledPanelBuilder().store(builder, std::memory_order_release);
}
