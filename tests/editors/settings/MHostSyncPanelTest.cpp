// The host synchronisation panel: what it shows of the object's records,
// the clamping of stored indexes, the switch's enabling and the order of
// the rate update and the change event.

#include "controls/buttons/MCaptionButton.h"
#include "controls/content/MPanel.h"
#include "controls/core/ControlFixture.h"
#include "controls/values/MControlValue.h"
#include "editors/settings/MHostSyncPanel.h"
#include "plugin/MAudioPluginHostSync.h"
#include "support/MStringPrinting.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace vellisant::test;

// Logs the rate updates and the change events in the order they came.
class LoggingSync : public MAudioPluginHostSync {
 public:
  // The object is both sender and receiver of its own event, so rates and changes end up in one
  // log and their order can be compared.
  LoggingSync() { syncChanged.AddHandler(this, &LoggingSync::OnChanged); }
  void UpdateSyncRate() override {
    // Logged before the base class does the real update, which still has to run for the factor to
    // be calculated.
    log.push_back("rate");
    MAudioPluginHostSync::UpdateSyncRate();
  }
  void OnChanged(MOnNotifyParams&) { log.push_back("changed"); }
  std::vector<std::string> log;
};

class HostSyncPanelTest : public ControlTest {
 protected:
  HostSyncPanelTest() {
    root.size = {600, 400};
    MakeWindow(root);
  }
  // The panel is deleted in the body, while root and the sync object it was built for still exist.
  ~HostSyncPanelTest() override { delete syncPanel; }

  // Makes a new panel for the same sync object each time. One test builds twice, so
  // InstallHostSyncPanel must bear a second call, and the old panel must be deleted before the
  // pointer is overwritten.
  MPanel& Build() {
    syncPanel = new MPanel(&root, MString("Sync"), true);
    root.SetClientControl(syncPanel);
    InstallHostSyncPanel();
    sync.BuildPanel(*syncPanel);
    root.Update();
    return *syncPanel;
  }
  static MControl* Find(MControl* from, const char* id) {
    if (from->GetID() == MString(id)) return from;
    for (int32_t i = 0; i < from->children.GetCount(); ++i)
      if (MControl* found = Find(from->GetChild(i), id)) return found;
    return nullptr;
  }
  // Needs a built panel, because Find reads its starting control without a null check.
  MControlValue* Control(const char* id) { return dynamic_cast<MControlValue*>(Find(syncPanel, id)); }
  MCaptionButton* Switch() {
    // Looks through the objects the panel owns and not through its children. The first caption
    // button counts as the switch.
    for (MObject* object : syncPanel->ownedObjects)
      if (auto* button = dynamic_cast<MCaptionButton*>(object)) return button;
    return nullptr;
  }

  MControl root{nullptr, MString("root")};
  LoggingSync sync;
  MPanel* syncPanel = nullptr;
};

TEST_F(HostSyncPanelTest, ShowsTheThreeRecordsUnderTheSynchronizationCaption) {
  // Stored before the panel is built, so the text below shows that the control starts from the
  // record: 0.25 x 360 = 90 degrees.
  sync.phaseRecord->asFloat.value = 0.25;
  MPanel& panel = Build();
  EXPECT_EQ(ToUtf8(panel.caption), "Synchronization");
  EXPECT_EQ(ToUtf8(panel.help), "<name>Synchronization panel</name> contains parameters for to-host synchronization.");
  struct Row {
    const char* id;
    const char* label;
    MPluginParameter* record;
  } rows[] = {{"synclength", "Length", sync.lengthRecord},
              {"synctype", "Type", sync.typeRecord},
              {"syncphase", "Phase", sync.phaseRecord}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    MControlValue* control = Control(row.id);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(GetHostSyncControl(panel, *row.record), control);
    ASSERT_NE(control->linkedControl, nullptr);
    EXPECT_EQ(ToUtf8(static_cast<MControl*>(control->linkedControl)->GetID()), std::string(row.id) + "Label");
  }
  // A quarter is index 9: one step up from here gives index 10, 1 / 8, in the test of control
  // changes.
  EXPECT_EQ(ToUtf8(Control("synclength")->GetValue()->FormatValue()), "1 / 4");
  EXPECT_EQ(ToUtf8(Control("synctype")->GetValue()->FormatValue()), "Straight");
  EXPECT_EQ(ToUtf8(Control("syncphase")->GetValue()->FormatValue()), "90\u00b0 (25.0%)");
  EXPECT_EQ(Control("syncphase")->layoutRatio.y, 0);
  MCaptionButton* button = Switch();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(ToUtf8(button->name), "enabled");
  EXPECT_TRUE(button->IsSwitchable());
}

TEST_F(HostSyncPanelTest, StoredIndexesOutsideTheTablesAreClampedIntoTheRecords) {
  // One index lies above the last entry, 14, and the other below the first, 0, so both ends of the
  // clamping are tried.
  sync.lengthRecord->asEnum.index = 20;
  sync.typeRecord->asEnum.index = -3;
  Build();
  // The record itself is corrected, not just the text shown.
  EXPECT_EQ(sync.lengthRecord->asEnum.index.Load(), 14);
  EXPECT_EQ(ToUtf8(Control("synclength")->GetValue()->FormatValue()), "1 / 128");
  EXPECT_EQ(sync.typeRecord->asEnum.index.Load(), 0);
}

TEST_F(HostSyncPanelTest, TheSwitchEnablesTheControlsWithTheFlag) {
  // Set before the build, so the controls must start disabled without any click.
  sync.enabled = false;
  Build();
  for (const char* id : {"synclength", "synctype", "syncphase"})
    EXPECT_FALSE(Control(id)->IsEffectivelyEnabled()) << id;

  MCaptionButton* button = Switch();
  ASSERT_NE(button, nullptr);
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on ? "on" : "off");
    // Emptied on each pass, so that the first and last entries belong to this click.
    sync.log.clear();
    button->SetSwitchedOn(on);  // what a click does before it tells the handlers
    button->onClick.Fire(MOnItemParams<MCaptionButton*>{nullptr, nullptr, button});
    EXPECT_EQ(sync.enabled.load(), on);
    for (const char* id : {"synclength", "synctype", "syncphase"})
      EXPECT_EQ(Control(id)->IsEffectivelyEnabled(), on) << id;
    // Reading the front or back of an empty vector is undefined, so the test stops here if nothing
    // was logged.
    ASSERT_FALSE(sync.log.empty());
    // Checks only the two ends of the log and allows entries between them. The test of control
    // changes compares the whole log.
    EXPECT_EQ(sync.log.front(), "rate");
    EXPECT_EQ(sync.log.back(), "changed");
  }
}

TEST_F(HostSyncPanelTest, EveryControlChangeUpdatesTheRateOnceBeforeTheEvent) {
  Build();
  struct Case {
    const char* id;
    int32_t steps;
  } cases[] = {{"synclength", 1}, {"synctype", 1}, {"syncphase", 50}};
  // The cases build on one another: nothing is put back between them, and the checks after the
  // loop read the length and type that the first two steps left.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    sync.log.clear();
    MControlValue* control = Control(c.id);
    ASSERT_TRUE(control->GetValue()->Step(c.steps));
    MOnNotifyParams notify{nullptr, control};
    control->changed.Fire(notify);
    // Compares the whole log, so a second rate update fails just as a wrong order does.
    EXPECT_EQ(sync.log, (std::vector<std::string>{"rate", "changed"}));
  }
  // Length 1 / 8 (index 10, 2^3 cycles a whole note) as triplets (x1.5).
  EXPECT_EQ(sync.lengthRecord->asEnum.index.Load(), 10);
  EXPECT_EQ(sync.typeRecord->asEnum.index.Load(), 1);
  // Comes to 12. The phase was moved as well, by 50 steps, but has no part in the factor.
  EXPECT_DOUBLE_EQ(sync.factor.Load(), 8.0 * 1.5);
}

TEST_F(HostSyncPanelTest, AnObjectThatIsNoControlGetsNoPanel) {
  InstallHostSyncPanel();
  sync.lengthRecord->asEnum.index = 20;  // a build would clamp it
  // A plain MObject rather than an MControl, so there is nothing to put controls into.
  MObject notAControl;
  sync.BuildPanel(notAControl);
  EXPECT_EQ(sync.lengthRecord->asEnum.index.Load(), 20);
  EXPECT_TRUE(sync.log.empty());
}

TEST_F(HostSyncPanelTest, APanelBuiltAfterAClosedOneFindsItsOwnControls) {
  Build();
  // Root gives up the panel before it is deleted, so that it does not keep a pointer to a dead
  // client.
  root.SetClientControl(nullptr);
  delete syncPanel;
  syncPanel = nullptr;
  MPanel& panel = Build();
  // The records are the same as for the first panel, so a lookup that remembered controls by
  // record alone would return deleted ones.
  EXPECT_EQ(GetHostSyncControl(panel, *sync.lengthRecord), Control("synclength"));
  EXPECT_EQ(GetHostSyncControl(panel, *sync.typeRecord), Control("synctype"));
  EXPECT_EQ(GetHostSyncControl(panel, *sync.phaseRecord), Control("syncphase"));
  // A record that the panel does not show gives null instead of some other control.
  MPluginParameter other;
  EXPECT_EQ(GetHostSyncControl(panel, other), nullptr);
}

}  // namespace
