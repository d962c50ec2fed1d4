// The build of a parameter panel from hand-written records: the areas the
// plug-in asks for, the reordering by mode, groups in rows, the grids of
// labels and controls, the bindings to the parameter indexes, caption and
// group switches, and the advanced window.

#include "controls/buttons/MButton.h"
#include "controls/buttons/MCaptionButton.h"
#include "controls/buttons/MCheckBox.h"
#include "controls/content/MControlContent.h"
#include "controls/values/MKnob.h"
#include "plugin/editor/ParameterPanelFixture.h"
#include "windowing/layout/MLayoutClient.h"
#include "windowing/layout/MLayoutGrid.h"
#include "windowing/layout/MLayoutOccupyBorder.h"
#include "windowing/layout/MLayoutSide.h"

#include <climits>
#include <gtest/gtest.h>
#include <new>
#include <string>
#include <vector>

namespace {

using namespace vellisant::test;
using Record = MPluginParameter;
using Rows = std::vector<std::vector<std::string>>;

// The area tests combine these bits. Without kOwnAreas the panel has no separate areas, and the
// two arrangement bits set together give an arrangement of their own.
constexpr uint32_t kOwnAreas = MPluginInfo::InfoFlagOwnAreas;
constexpr uint32_t kArrangement4 = MPluginInfo::InfoFlagAreaArrangement4;
constexpr uint32_t kArrangement5 = MPluginInfo::InfoFlagAreaArrangement5;

// The layouts of a kind that a control owns, in order.
template <class L>
std::vector<L*> LayoutsOf(const MControl& control) {
  std::vector<L*> found;
  // The cast also accepts classes derived from L, so asking for a base layout would return its
  // subclasses too.
  for (MLayoutBase* layout : control.layouts)
    if (auto* kind = dynamic_cast<L*>(layout)) found.push_back(kind);
  return found;
}

// The control ids of a grid's rows, "" for an empty cell, up to the last
// filled cell of each row.
Rows RowsOf(const MLayoutGrid& grid) {
  Rows rows;
  for (int32_t r = 0; r < grid.GetRowCount(); ++r) {
    std::vector<std::string> row;
    for (int32_t c = 0; c < grid.GetColumnCount(); ++c) {
      // An empty cell inside a row has to stay visible as "", because the expected row {"A", "",
      // "B"} of the knobs differs from two controls in neighbouring cells.
      const MControlBase* cell = grid.GetRow(r).cells[c];
      row.push_back(cell != nullptr ? ToUtf8(cell->GetID()) : std::string());
    }
    while (!row.empty() && row.back().empty()) row.pop_back();
    // A row without controls is still pushed, as an empty vector, so an unexpected blank row shows
    // up in the comparison and row numbers match the grid.
    rows.push_back(row);
  }
  return rows;
}

// The ids in a side or client layout, in order.
std::vector<std::string> IdsIn(const MLayout& layout) {
  std::vector<std::string> ids;
  for (int32_t i = 0; i < layout.GetControlCount(); ++i) ids.push_back(ToUtf8(layout.GetControlAt(i)->GetID()));
  return ids;
}

// A record converter that throws, with which a test makes the building of one record's control
// fail as if memory had run out.
void OutOfMemory(MString&, Record&, const MString&) { throw std::bad_alloc(); }

// Builds panels from record lists and looks up their parts by the ids and owned objects that the
// build gives them. A test that shows several panels deletes the old one before the next Show.
class BuildTest : public PanelTest {
 protected:
  // The number is the heading's index in the whole record list, not a count of groups: in {Float,
  // Group, Float, Group} the panels are Group1 and Group3.
  MControl* GroupPanel(int32_t k) const { return Find(Numbered("Group", k).c_str()); }
  static std::string Numbered(const char* prefix, int32_t k) { return prefix + std::to_string(k); }
  // The ids of the value controls a container holds, labels left out.
  static std::vector<std::string> ControlIds(const MControl& container) {
    // A label's id is its control's id plus "Label". The size test comes first because size() - 5
    // would wrap around for a short id such as "R0" and compare would throw. A control whose own
    // name ends in "Label" would be left out as well.
    std::vector<std::string> ids;
    for (const std::string& id : ChildIds(container))
      if (id.size() < 5 || id.compare(id.size() - 5, 5, "Label") != 0) ids.push_back(id);
    return ids;
  }
  // Caption buttons are found among the panel's owned objects; Find does not return them. The
  // result is null when no button has the name, which tests also use to show that a button is
  // absent.
  static MCaptionButton* CaptionButton(const MControl& control, const char* name) {
    for (MObject* object : control.ownedObjects)
      if (auto* button = dynamic_cast<MCaptionButton*>(object); button && button->name == MString(name)) return button;
    return nullptr;
  }
};

// The mode is the index into expected and into the records' per-mode arrays: 0 is Sliders, 1 Knobs
// and 2 Buttons.
TEST_F(BuildTest, AGroupsColumnsGiveOnePairPerRowInSlidersAndTwoInKnobsAndButtons) {
  // The values of InitGroup: 1, 2, 2.
  const Rows expected[3] = {
      {{"ALabel", "A"}, {"BLabel", "B"}, {"CLabel", "C"}},
      {{"A", "", "B"}, {"C"}},
      {{"ALabel", "A", "BLabel", "B"}, {"CLabel", "C"}},
  };
  for (int32_t mode = 0; mode < 3; ++mode) {
    SCOPED_TRACE(mode);
    Show({Group("Delay"), Float("A", 0, 1, 0), Float("B", 0, 1, 0), Float("C", 0, 1, 0)}, mode);
    MControl* group = GroupPanel(0);
    ASSERT_NE(group, nullptr);
    const std::vector<MLayoutGrid*> grids = LayoutsOf<MLayoutGrid>(*group);
    ASSERT_EQ(grids.size(), 1u);
    // Each label and control pair takes two grid columns, so 1, 2 and 2 pairs make 2, 4 and 4
    // columns. With two pairs in a row, three controls leave C alone in the second row.
    EXPECT_EQ(grids[0]->GetColumnCount(), mode == 0 ? 2 : 4);
    EXPECT_EQ(RowsOf(*grids[0]), expected[mode]);
    // A knob takes both cells of its pair.
    if (mode == 1) {
      EXPECT_EQ(MLayoutGrid::ColumnSpanOf(*Find("A")), 2);
    }
    // The destructor takes the panel's callbacks and its attachment off the host, so the next pass
    // starts with a host that no panel holds.
    delete panel;
  }
}

TEST_F(BuildTest, ALabelCarriesTheNameAndFollowsItsControl) {
  Record* bold = With(Integer("Voices", 1, 8, 4), Record::FlagBoldLabel);
  // The switcher form of an integer must still get an ordinary label that is linked to it.
  bold->asInteger.showAsSwitcher = 1;
  for (int32_t mode = 0; mode < 3; ++mode) {
    SCOPED_TRACE(mode);
    // Show is given a copy, since the same record is needed in all three modes; the original stays
    // the test's own and is deleted at the end.
    Show({new Record(*bold), Enumeration("Colour")}, mode);
    auto* label = dynamic_cast<MStatic*>(Find("VoicesLabel"));
    ASSERT_NE(label, nullptr);
    const MContentRef content = label->GetContent();
    EXPECT_EQ(content.GetData().GetText(content), MString("Voices"));
    EXPECT_EQ(content.GetData().textFlags, mode == 0 ? 24 : 25);
    EXPECT_EQ(label->layoutBorder.x, 2);
    EXPECT_EQ(label->font, MStdFont::Bold);
    // Colour has no FlagBoldLabel and shows that the bold font goes by record, not by panel.
    EXPECT_EQ(Find("ColourLabel")->font, MStdFont::Normal);
    EXPECT_EQ(Find("Voices")->linkedControl, label);
    // In Knobs mode the label keeps its width and is not aligned.
    EXPECT_EQ(label->layoutPlacement, mode == 1 ? 0 : 1);
    EXPECT_EQ(label->layoutRatio.x, mode == 1 ? 0 : 100);
    delete panel;
  }
  delete bold;
}

TEST_F(BuildTest, AModeShiftMovesARecordWithinTheList) {
  struct Case {
    const char* name;
    // The pairs are applied to fresh records, so a case lists just the records that move; the
    // others keep a shift of 0.
    std::vector<std::pair<int32_t, int32_t>> shifts;  // record, shift in Sliders mode
    std::vector<std::string> order;
  };
  // A shift counts places and stops at the ends of the list. R1 shifted by 2 passes R2 and R3;
  // shifted by 10 it ends up last. In "two shifts" R0 moves behind R2, giving R1 R2 R0 R3 R4, and
  // then R4 moves before R3.
  const Case cases[] = {
      {"one earlier", {{1, -1}}, {"R1", "R0", "R2", "R3", "R4"}},
      {"two later", {{1, 2}}, {"R0", "R2", "R3", "R1", "R4"}},
      {"past the end", {{1, 10}}, {"R0", "R2", "R3", "R4", "R1"}},
      {"before the start", {{3, -10}}, {"R3", "R0", "R1", "R2", "R4"}},
      {"two shifts", {{0, 2}, {4, -1}}, {"R1", "R2", "R0", "R4", "R3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Record*> records;
    for (int32_t i = 0; i < 5; ++i) records.push_back(Float(("R" + std::to_string(i)).c_str(), 0, 1, 0));
    for (auto [record, shift] : c.shifts) records[size_t(record)]->modeShift[0] = shift;
    // Another mode's shift does not count.
    records[2]->modeShift[1] = -2;
    Show(records, 0);
    EXPECT_EQ(ControlIds(*panel->parametersContainer), c.order);
    // Each control stays bound to its record's place in the plug-in's order.
    for (int32_t i = 0; i < 5; ++i) {
      MControl* control = Find(("R" + std::to_string(i)).c_str());
      // Reordering changes the place on screen only. In "one earlier" R1 is shown first but still
      // carries index 1, the number by which the host reports it.
      EXPECT_EQ(GetParameterIndex(*control), i);
      EXPECT_EQ(panel->GetParameterControl(i), control);
    }
    delete panel;
  }
}

TEST_F(BuildTest, AnEditorModeOutsideTheThreeReordersNothing) {
  Record* shifted = Float("R1", 0, 1, 0);
  // All three modes get a shift, so whichever entry a wrong lookup took for mode 3, R1 would move
  // behind R2 and the test would notice.
  shifted->modeShift[0] = shifted->modeShift[1] = shifted->modeShift[2] = 1;
  Show({Float("R0", 0, 1, 0), shifted, Float("R2", 0, 1, 0)}, 3);
  EXPECT_EQ(ControlIds(*panel->parametersContainer), (std::vector<std::string>{"R0", "R1", "R2"}));
  const std::vector<MLayoutGrid*> grids = LayoutsOf<MLayoutGrid>(*panel->parametersContainer);
  ASSERT_EQ(grids.size(), 1u);
  // The column count has a fallback too: an unknown mode gives one pair per row, as in Sliders
  // mode.
  EXPECT_EQ(grids[0]->GetColumnCount(), 2);
}

TEST_F(BuildTest, ColumnCountsBeyondAGridAreTakenAsAFullGrid) {
  Record* wide = Group("Wide");
  // Two columns per pair would overflow an int32_t here, so the build has to limit the count
  // before any 32-bit doubling.
  wide->modeColumns[0] = INT_MAX;
  Record* narrow = Group("Narrow");
  narrow->modeColumns[0] = -3;  // not positive: the first record's count
  Show({Float("A", 0, 1, 0), wide, Float("B", 0, 1, 0), narrow, Float("C", 0, 1, 0)}, 0);
  EXPECT_EQ(LayoutsOf<MLayoutGrid>(*GroupPanel(1)).back()->GetColumnCount(), MLayoutGrid::kMaxColumns);
  // Narrow ends up with one pair per row, hence two columns, instead of a grid with a negative or
  // zero width.
  EXPECT_EQ(LayoutsOf<MLayoutGrid>(*GroupPanel(3)).back()->GetColumnCount(), 2);
}

TEST_F(BuildTest, AGroupHeadingBecomesACaptionedPanelBoundToItsIndex) {
  // The record holds just a pointer to the icon, and the panel is still there when the test body
  // returns, so the bitmap must not be a local variable.
  static MBitmap icon;
  Record* heading = With(Group("Delay"), Record::FlagCollapsible);
  heading->help = MString("<name>Delay</name> group.");
  heading->asGroup.icon = &icon;
  // With sets the flags of its second argument and clears those of its third, so Output loses both
  // its frame and its enabled state.
  Record* plain = With(Group("Output"), 0, Record::FlagFramed | Record::FlagEnabled);
  Show({Float("Mix", 0, 1, 0), heading, Float("Time", 0, 1, 0), plain, Float("Gain", 0, 1, 0)});
  auto* delay = dynamic_cast<MPanel*>(GroupPanel(1));
  ASSERT_NE(delay, nullptr);
  EXPECT_EQ(delay->GetParent(), panel->parametersContainer);
  EXPECT_EQ(delay->controlType, MControlType::Panel);
  EXPECT_EQ(delay->caption, MString("Delay"));
  EXPECT_EQ(delay->captionType, MCaptionType::Small);
  EXPECT_EQ(delay->minimalClientSize.x, 195);
  EXPECT_EQ(delay->help, MString("<name>Delay</name> group."));
  // A heading occupies an index like any other record: Mix is 0, the Delay group 1, Time 2, the
  // Output group 3 and Gain 4.
  EXPECT_EQ(GetParameterIndex(*delay), 1);
  EXPECT_EQ(panel->GetParameterControl(1), delay);
  EXPECT_EQ(Find("Time")->GetParent(), delay);
  // Its icon at the right.
  MControl* shown = Find(delay, "icon");
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(LayoutsOf<MLayoutRight>(*delay).size(), 1u);
  EXPECT_EQ(IdsIn(*LayoutsOf<MLayoutRight>(*delay)[0]), (std::vector<std::string>{"icon"}));
  // Without a frame and help, disabled; the help comes from the contents.
  MControl* output = GroupPanel(3);
  EXPECT_EQ(output->controlType, MControlType::Empty);
  EXPECT_TRUE(output->flags.container);
  EXPECT_EQ(output->helpFlags, 7u);
  EXPECT_FALSE(output->flags.enabled);
  // Gain's own record is enabled; its effective state is false because the group above it is
  // disabled.
  EXPECT_FALSE(Find("Gain")->IsEffectivelyEnabled());
  // Records before the first group stay in the parameters container; each
  // group starts its own row.
  EXPECT_EQ(Find("Mix")->GetParent(), panel->parametersContainer);
  EXPECT_EQ(LayoutsOf<MLayoutTop>(*panel->parametersContainer).size(), 2u);
}

TEST_F(BuildTest, GroupsBesideThePreviousShareARowAndCollapseTogether) {
  // The second argument of Group asks for a place beside the previous group, so B shares A's row
  // instead of starting one.
  Show({With(Group("A"), Record::FlagCollapsible), Float("a", 0, 1, 0), With(Group("B", true), Record::FlagCollapsible),
        Float("b", 0, 1, 0)});
  const std::vector<MLayoutTop*> rows = LayoutsOf<MLayoutTop>(*panel->parametersContainer);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(IdsIn(*rows[0]), (std::vector<std::string>{"Group0", "Group2"}));
  // Only the last group keeps "collapsable".
  EXPECT_FALSE(GroupPanel(0)->flags.collapsable);
  EXPECT_TRUE(GroupPanel(2)->flags.collapsable);
  // A cannot be collapsed by itself any more, so it has to follow B. The check therefore looks at
  // the group that was not touched.
  GroupPanel(2)->SetCollapsed(true);
  EXPECT_TRUE(GroupPanel(0)->flags.collapsed);
  delete panel;

  // Without a frame, a group beside another keeps a border to it; records
  // before a first group beside them get a container of their own there.
  Show({Float("x", 0, 1, 0), With(Group("A", true), 0, Record::FlagFramed), Float("a", 0, 1, 0)});
  // This container is needed because the first group wants to sit beside the records before it.
  // When that group starts its own row, such records lie directly in the parameters container.
  MControl* first = Find("MainContainer");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Find("x")->GetParent(), first);
  const std::vector<MLayoutTop*> shared = LayoutsOf<MLayoutTop>(*panel->parametersContainer);
  ASSERT_EQ(shared.size(), 1u);
  EXPECT_EQ(IdsIn(*shared[0]), (std::vector<std::string>{"MainContainer", "Group1"}));
  EXPECT_EQ(LayoutsOf<MLayoutOccupyBorder>(*GroupPanel(1)).size(), 1u);
  EXPECT_FALSE(first->flags.collapsable);
}

TEST_F(BuildTest, ACaptionSwitchAfterAFramedGroupGoesIntoItsCaption) {
  Record* sync = Boolean("Sync", true);
  sync->asBool.captionSwitch = 1;
  sync->help = MString("Sync help.");
  Record* early = Boolean("Early");
  early->asBool.captionSwitch = 1;
  // The indexes used below are Early 0, Framed 1, a 2, Plain 3 and Sync 4.
  Show({early, Group("Framed"), Float("a", 0, 1, 0), With(Group("Plain"), 0, Record::FlagFramed), sync});
  // Before any framed group it is an ordinary check box.
  EXPECT_NE(dynamic_cast<MCheckBox*>(Find("Early")), nullptr);
  // After one, a switchable caption button of the most recent framed group,
  // on the record's state, in no grid and with no panel control.
  EXPECT_EQ(Find("Sync"), nullptr);
  MCaptionButton* button = CaptionButton(*GroupPanel(1), "Sync");
  ASSERT_NE(button, nullptr);
  // Plain is the nearer heading, but without a frame it is passed over and the button goes to
  // Framed.
  EXPECT_EQ(CaptionButton(*GroupPanel(3), "Sync"), nullptr);
  EXPECT_EQ(button->content.GetData().GetText(button->content), MString("Sync"));
  EXPECT_EQ(button->help, MString("Sync help."));
  EXPECT_TRUE(button->IsSwitchable());
  EXPECT_TRUE(button->IsSwitchedOn());
  button->SetSwitchedOn(false);
  // The button works on the record's state itself, so the change is there at once, without a click
  // event or a turn of the GUI thread.
  EXPECT_EQ(host.Record(4).asBool.state.Load(), 0);
  EXPECT_EQ(GetParameterIndex(*button), 4);
  // Code that looks for the widget of an index has to ask both functions, because a caption switch
  // is known to GetCaptionButton alone.
  EXPECT_EQ(panel->GetCaptionButton(4), button);
  EXPECT_EQ(panel->GetParameterControl(4), nullptr);
}

TEST_F(BuildTest, AGroupSwitchThatIsOffShowsItsGroupDisabled) {
  for (bool on : {false, true}) {
    SCOPED_TRACE(on);
    // The heading keeps the address of this atomic. The panel is therefore deleted at the end of
    // the pass, before the variable goes out of scope.
    std::atomic<bool> groupSwitch{on};
    Show({Group("Sync", false, &groupSwitch), Float("Rate", 0, 1, 0)});
    MControl* group = GroupPanel(0);
    // The switch acts on childrenEnabled and not on the group's own enabled flag, so the caption
    // with its switch remains usable while the contents are off.
    EXPECT_EQ(group->flags.childrenEnabled, on);
    EXPECT_EQ(Find("Rate")->IsEffectivelyEnabled(), on);
    MCaptionButton* button = CaptionButton(*group, "enable");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->content.GetData().imageNumber, int32_t(MStdIcon::Enable));
    EXPECT_EQ(button->IsSwitchedOn(), on);
    EXPECT_EQ(GetParameterIndex(*button), 0);
    EXPECT_EQ(button->attachedData.Get(MPluginParameters::kGroupKey)->GetPointer(), group);
    ASSERT_EQ(panel->groupSwitches.GetCount(), 1);
    EXPECT_EQ(panel->groupSwitches[0].group, group);
    // The style pass takes the switch again.
    groupSwitch = !on;
    // The atomic was changed behind the button's back, as a plug-in would do it, and UpdateStyle
    // alone has to carry it over to the group.
    panel->UpdateStyle();
    EXPECT_EQ(group->flags.childrenEnabled, !on);
    delete panel;
  }
}

TEST_F(BuildTest, AnActionButtonTakesBothCellsAndCarriesItsIndex) {
  Record* go = Action("Reset", nullptr);
  go->help = MString("Resets.");
  Show({Float("A", 0, 1, 0), go});
  // The id of an action button comes from its place in the panel, not from the record's name, so
  // the second record shown is Button1.
  auto* button = dynamic_cast<MButton*>(Find("Button1"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->help, MString("Resets."));
  EXPECT_EQ(GetParameterIndex(*button), 1);
  // The button has no label, so its row holds one id, and its span of two keeps it as wide as a
  // whole pair.
  EXPECT_EQ(RowsOf(*LayoutsOf<MLayoutGrid>(*panel->parametersContainer)[0]), (Rows{{"ALabel", "A"}, {"Button1"}}));
  EXPECT_EQ(MLayoutGrid::ColumnSpanOf(*button), 2);
}

TEST_F(BuildTest, AnAdvancedOnlyRecordIsShownInTheAdvancedWindow) {
  // A Float record is in the main panel by default. To appear in the advanced window alone it
  // needs that flag cleared as well as the advanced one set.
  Record* advancedOnly = With(Float("Fine", 0, 1, 0), Record::FlagInAdvancedWindow, Record::FlagInMainPanel);
  Record* both = With(Float("Both", 0, 1, 0), Record::FlagInAdvancedWindow);
  Show({Float("Depth", 0, 1, 0), advancedOnly, both});
  EXPECT_EQ(Find("Fine"), nullptr);
  auto* button = dynamic_cast<MButton*>(Find("AdvancedButton"));
  ASSERT_NE(button, nullptr);
  const MContentRef face = button->GetContent();
  EXPECT_EQ(face.GetData().GetText(face), MString("Advanced settings"));
  EXPECT_EQ(button->font, MStdFont::Large3);
  EXPECT_EQ(button->GetParent(), panel->parametersContainer);

  MPluginParameters* window = panel->advancedPanel;
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetID(), MString("ProbeAdvanced"));
  EXPECT_TRUE(window->flags.topLevel);
  EXPECT_EQ(window->caption, MString("Advanced settings"));
  EXPECT_EQ(window->owner, root.get());
  EXPECT_EQ(window->host, &host);
  EXPECT_EQ(window->isAdvancedPanel, 1);
  EXPECT_EQ(FindAdvanced("Depth"), nullptr);
  EXPECT_NE(FindAdvanced("Fine"), nullptr);
  // Both panels count by the plug-in's record list: Fine is the first control of the window and
  // still has index 1 there, while index 1 of the main panel is null.
  EXPECT_EQ(window->GetParameterControl(1), FindAdvanced("Fine"));
  EXPECT_EQ(panel->GetParameterControl(1), nullptr);
  // A record of both panels has a control in each.
  ASSERT_NE(Find("Both"), nullptr);
  ASSERT_NE(FindAdvanced("Both"), nullptr);
  EXPECT_NE(Find("Both"), FindAdvanced("Both"));
  EXPECT_EQ(panel->GetParameterControl(2), Find("Both"));
  EXPECT_EQ(window->GetParameterControl(2), FindAdvanced("Both"));
  EXPECT_EQ(window->mainPanel, panel);
  // The advanced panel neither opens the plug-in's panel nor takes over
  // the reports.
  EXPECT_EQ(host.Sent(MPlugin::CommandOpenEditorPanel).size(), 1u);
}

TEST_F(BuildTest, AHiddenAdvancedRecordStillMakesTheMainPanelOfferTheWindow) {
  Show({Float("Depth", 0, 1, 0), With(Float("Secret", 0, 1, 0), Record::FlagInAdvancedWindow | Record::FlagHidden)});
  EXPECT_NE(Find("AdvancedButton"), nullptr);
  // The window is made because of the advanced flag alone, even though its one flagged record is
  // hidden and gets no control in either panel.
  ASSERT_NE(panel->advancedPanel, nullptr);
  EXPECT_EQ(FindAdvanced("Secret"), nullptr);
  EXPECT_EQ(Find("Secret"), nullptr);
  delete panel;

  Show({Float("Depth", 0, 1, 0), Float("Rate", 0, 1, 0)});
  EXPECT_EQ(panel->advancedPanel, nullptr);
  EXPECT_EQ(Find("AdvancedButton"), nullptr);
}

TEST_F(BuildTest, ThePluginsAreasFollowItsInfoFlags) {
  struct Case {
    const char* name;
    uint32_t flags;
  };
  // Without kArrangement5 the three areas lie directly in the holder; with it a "left" container
  // takes standard and user. The effect of kArrangement4 depends on that: alone it puts the right
  // area into a right layout, together with kArrangement5 it gives the right column a ratio of 0.
  const Case cases[] = {{"left", kOwnAreas},
                        {"right", kOwnAreas | kArrangement4},
                        {"columns", kOwnAreas | kArrangement5},
                        {"fixed right", kOwnAreas | kArrangement4 | kArrangement5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The flags have to be in place before Show, because the areas are made during the build.
    host.pluginInfo.infoFlags.StoreAll(c.flags);
    Show({Float("Depth", 0, 1, 0)});
    MContainer* holder = panel->GetContentHolder();
    MControl* standard = Find("standard");
    MControl* user = Find("user");
    MControl* right = Find("right");
    ASSERT_TRUE(standard && user && right);
    EXPECT_EQ(panel->parametersContainer, standard);
    EXPECT_EQ(standard->layoutRatio.y, 0);
    EXPECT_EQ(Find("Depth")->GetParent(), standard);
    // The plug-in is told of the areas through this structure, so it must name the right controls
    // whichever arrangement was built.
    EXPECT_EQ(panel->editorPanelAreas.own, user);
    EXPECT_EQ(panel->editorPanelAreas.right, right);
    EXPECT_EQ(panel->editorPanelAreas.controls, panel);
    if ((c.flags & kArrangement5) == 0) {
      EXPECT_EQ(ChildIds(*holder), (std::vector<std::string>{"standard", "user", "right"}));
      if ((c.flags & kArrangement4) == 0) {
        ASSERT_EQ(LayoutsOf<MLayoutLeft>(*holder).size(), 1u);
        EXPECT_EQ(IdsIn(*LayoutsOf<MLayoutLeft>(*holder)[0]), (std::vector<std::string>{"standard", "user"}));
        EXPECT_EQ(holder->clientControl, right);
      } else {
        ASSERT_EQ(LayoutsOf<MLayoutRight>(*holder).size(), 1u);
        EXPECT_EQ(IdsIn(*LayoutsOf<MLayoutRight>(*holder)[0]), (std::vector<std::string>{"right"}));
        ASSERT_EQ(LayoutsOf<MLayoutVertical>(*holder).size(), 1u);
        EXPECT_EQ(IdsIn(*LayoutsOf<MLayoutVertical>(*holder)[0]), (std::vector<std::string>{"standard", "user"}));
      }
    } else {
      MControl* left = Find("left");
      ASSERT_NE(left, nullptr);
      EXPECT_EQ(ChildIds(*holder), (std::vector<std::string>{"left", "right"}));
      EXPECT_EQ(ChildIds(*left), (std::vector<std::string>{"standard", "user"}));
      ASSERT_EQ(LayoutsOf<MLayoutHorizontal>(*holder).size(), 1u);
      EXPECT_EQ(IdsIn(*LayoutsOf<MLayoutHorizontal>(*holder)[0]), (std::vector<std::string>{"left", "right"}));
      ASSERT_EQ(LayoutsOf<MLayoutVertical>(*left).size(), 1u);
      EXPECT_EQ(IdsIn(*LayoutsOf<MLayoutVertical>(*left)[0]), (std::vector<std::string>{"standard", "user"}));
      const bool fixed = (c.flags & kArrangement4) != 0;
      EXPECT_EQ(left->flags.minimalSizeAsLayoutRatio, !fixed);
      EXPECT_EQ(right->flags.minimalSizeAsLayoutRatio, !fixed);
      if (fixed) {
        EXPECT_EQ(right->layoutRatio.x, 0);
      }
    }
    delete panel;
  }
}

TEST_F(BuildTest, WithoutAreasThePluginsControlsShareTheParametersContainer) {
  host.pluginInfo.infoFlags.StoreAll(0);
  Show({Float("Depth", 0, 1, 0)});
  MContainer* holder = panel->GetContentHolder();
  EXPECT_EQ(panel->parametersContainer, holder);
  EXPECT_EQ(panel->editorPanelAreas.own, holder);
  EXPECT_EQ(panel->editorPanelAreas.right, nullptr);
  EXPECT_EQ(panel->editorPanelAreas.controls, panel);
  const std::vector<SentCommand> opened = host.Sent(MPlugin::CommandOpenEditorPanel);
  ASSERT_EQ(opened.size(), 1u);
  // The plug-in gets the address of the panel's own member, which is valid only as long as the
  // panel lives.
  EXPECT_EQ(opened[0].pointer, &panel->editorPanelAreas);
  EXPECT_EQ(host.editorPanelOpen, 1);
}

TEST_F(BuildTest, AnEmptyRecordListLeavesTheAreasOnly) {
  host.pluginInfo.infoFlags.StoreAll(kOwnAreas);
  Show({});
  ASSERT_NE(panel->parametersContainer, nullptr);
  EXPECT_EQ(panel->parametersContainer, Find("standard"));
  // An empty list makes no grid at all, yet the areas must exist, as the plug-in can put its own
  // controls there.
  EXPECT_EQ(panel->parametersContainer->children.GetCount(), 0);
  EXPECT_EQ(panel->parametersContainer->layouts.GetCount(), 0);
  EXPECT_NE(Find("user"), nullptr);
  EXPECT_EQ(panel->advancedPanel, nullptr);
  EXPECT_EQ(panel->parameterControls.GetCount(), 0);
}

TEST_F(BuildTest, ARecordThatCannotBeMadeIsLeftOutWhole) {
  Record* failing = Float("Broken", 0, 1, 0, "Needs its range texts.");
  // The converter runs while the panel is built, so its exception has to be caught for this record
  // alone; A and C around it still get their rows.
  failing->converter = &OutOfMemory;
  Record* failingGroup = Group("Lost");
  Record* failingInGroup = Float("AlsoBroken", 0, 1, 0, "Help.");
  failingInGroup->converter = &OutOfMemory;
  // The indexes are A 0, Broken 1, C 2, the Lost group 3, AlsoBroken 4 and D 5. One failure lies
  // outside a group and one directly after a heading.
  Show({Float("A", 0, 1, 0), failing, Float("C", 0, 1, 0), failingGroup, failingInGroup, Float("D", 0, 1, 0)});
  EXPECT_EQ(Find("Broken"), nullptr);
  EXPECT_EQ(Find("BrokenLabel"), nullptr);
  EXPECT_EQ(Find("AlsoBroken"), nullptr);
  EXPECT_EQ(panel->GetParameterControl(1), nullptr);
  EXPECT_EQ(panel->GetParameterControl(4), nullptr);
  // The four are A, C, D and the panel of the Lost group, which counts because a heading is
  // registered under its index like a control.
  EXPECT_EQ(panel->parameterControls.GetCount(), 4);
  // C moves up into the second row: a failed record leaves neither a label nor a blank row behind.
  EXPECT_EQ(RowsOf(*LayoutsOf<MLayoutGrid>(*panel->parametersContainer)[0]), (Rows{{"ALabel", "A"}, {"CLabel", "C"}}));
  EXPECT_EQ(RowsOf(*LayoutsOf<MLayoutGrid>(*GroupPanel(3)).back()), (Rows{{"DLabel", "D"}}));
}

TEST_F(BuildTest, RecordsOfUnknownTypesGetNoControl) {
  Record* unknown = Float("Odd", 0, 1, 0);
  unknown->type = 9;
  Record* none = Float("None", 0, 1, 0);
  none->type = MPluginParameter::TypeNone;
  Show({unknown, none, Float("A", 0, 1, 0)});
  EXPECT_EQ(Find("Odd"), nullptr);
  EXPECT_EQ(Find("None"), nullptr);
  EXPECT_EQ(panel->parameterControls.GetCount(), 1);
  // The records without a control still count, so A keeps index 2 although it is the only control
  // in the panel.
  EXPECT_EQ(panel->GetParameterControl(2), Find("A"));
}

}  // namespace
