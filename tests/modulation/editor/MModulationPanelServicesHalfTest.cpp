// The modulation bases' panel services on the off-screen backend: the sync
// group's buttons, the shape editor and the MIDI reset settings window.

#include "controls/buttons/MButton.h"
#include "controls/content/MPanel.h"
#include "controls/core/ControlFixture.h"
#include "controls/values/MValueButton.h"
#include "dsp/midi/MMIDIResetProcessor.h"
#include "editors/settings/MMIDIResetProcessorEditor.h"
#include "editors/signal/MSignalGeneratorEditor.h"
#include "foundation/threads/MEventProcessor.h"
#include "modulation/MModulationPluginBase.h"
#include "modulation/editor/MModulationPanelServicesHalf.h"
#include "support/MStringPrinting.h"
#include "windowing/layout/MLayoutGrid.h"
#include "windowing/layout/MLayoutSide.h"

#include <gtest/gtest.h>

namespace {

using namespace vellisant::test;

// Reset does nothing because the window test only needs a processor for the editor to refer to and
// never checks that a reset happens.
class Processor : public MMIDIResetProcessor {
 public:
  void Reset() override {}
};

// Gives each test a 600 by 400 root control in a window and the installed panel services.
// Installed() hands back a reference to a pointer that outlives the fixture, so the constructor
// fills it and the destructor sets it to null; otherwise one test's services would still be
// installed in the next.
class ModulationPanelServicesTest : public ControlTest {
 protected:
  ModulationPanelServicesTest() {
    root.size = {600, 400};
    MakeWindow(root);
    InstallModulationPanelServices();
    services = MModulationPanelServices::Installed();
  }
  ~ModulationPanelServicesTest() override { MModulationPanelServices::Installed() = nullptr; }

  // The context must point to an int that is still alive when the callback runs; the tests pass
  // the address of a local counter.
  static void Count(void* context) { ++*static_cast<int*>(context); }

  MControl root{nullptr, MString("root")};
  MModulationPanelServices* services = nullptr;
};

TEST_F(ModulationPanelServicesTest, AButtonTakesAWholePairOfTheGroupAndCallsBack) {
  ASSERT_NE(services, nullptr);
  auto* group = new MPanel(&root, MString("Group"), false);
  auto* grid = new MLayoutGrid(group, 4, 0);
  // The panel shows the group for record 3.
  struct GroupThree final : MPanelParameterControls {
    // Answers for record 3 only and gives null for any other index, which is how the test asks for
    // a button whose group is not on the panel.
    explicit GroupThree(MControl* g) : group(g) {}
    MControl* GetParameterControl(int32_t index) const noexcept override { return index == 3 ? group : nullptr; }
    MControl* group;
  } controls(group);
  const MPluginEditorAreas areas{&root, nullptr, &controls};
  int clicks = 0;
  services->AddButton(areas, 3, MString("MIDI reset"), MString("MIDIReset"), MString("<name>help</name>"), &Count,
                      &clicks);
  services->AddButton(areas, 3, MString("Set Rate"), MString("SetAsRate"), MString("rate help"), &Count, &clicks);
  // Record 4 has no group, so this call must add nothing: the group still has two children, and
  // the shared counter ends at 2.
  services->AddButton(areas, 4, MString("Lost"), MString("Lost"), MString("no group"), &Count, &clicks);
  ASSERT_EQ(group->children.GetCount(), 2);
  auto* first = dynamic_cast<MButton*>(group->GetChild(0));
  auto* second = dynamic_cast<MButton*>(group->GetChild(1));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(ToUtf8(first->GetID()), "MIDIReset");
  EXPECT_EQ(ToUtf8(first->help), "<name>help</name>");
  EXPECT_EQ(MLayoutGrid::ColumnSpanOf(*first), 2);
  // Both fit one row of four cells.
  EXPECT_EQ(grid->GetRow(0).cells[0], first);
  // The first button spans columns 0 and 1, so the second starts at 2; with a span of one it would
  // sit in cell 1.
  EXPECT_EQ(grid->GetRow(0).cells[2], second);
  first->onClick.Fire(MOnClickParams{nullptr, first});
  second->onClick.Fire(MOnClickParams{nullptr, second});
  EXPECT_EQ(clicks, 2);
}

// The editor of the generator itself, in the panel's mode and in its wide
// form; below what the area holds, and telling the base of its edits.
TEST_F(ModulationPanelServicesTest, TheShapeEditorEditsTheGeneratorInTheAreaAndReportsEdits) {
  ASSERT_NE(services, nullptr);
  MSignalGenerator generator;
  int edits = 0;
  // Captures nothing: the counter arrives through the context pointer, and the three values passed
  // along are ignored.
  const auto changed = [](void* context, double, double, double) { ++*static_cast<int*>(context); };
  const MPluginEditorAreas areas{&root, nullptr, nullptr};
  // Editors from earlier passes stay in the root, so the order matters: mode 0 meets an empty area
  // and becomes its client control, while modes 1 and 2 find that place taken and are laid out
  // with MLayoutTop.
  for (int32_t mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    MObject* made = services->CreateShapeEditor(areas, MString("signaleditor"), &generator, mode, 1,
                                                MString("<name>Signal graph</name> help"), changed, &edits);
    auto* editor = dynamic_cast<MSignalGeneratorEditor*>(made);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetParent(), &root);
    EXPECT_EQ(ToUtf8(editor->GetID()), "signaleditor");
    EXPECT_EQ(ToUtf8(editor->help), "<name>Signal graph</name> help");
    EXPECT_EQ(&editor->GetGenerator(), &generator);
    EXPECT_EQ(editor->valueControlKind, uint32_t(mode));
    EXPECT_TRUE(editor->IsWide());
    // The first takes the room the area leaves; one more goes below.
    if (mode == 0) {
      EXPECT_EQ(root.clientControl, editor);
    } else {
      EXPECT_NE(dynamic_cast<MLayoutTop*>(editor->layout), nullptr);
    }
    // Cleared after the editor is made, so the count of 1 below belongs to this pass's single
    // edit.
    edits = 0;
    MOnNotifyParams params{nullptr, editor->sectionControls[0]};
    editor->OnValueChanged(params);
    // The count is checked only after pending events have run, so a report that is queued rather
    // than made at once is still seen.
    GetGlobalEventProcessor().ProcessPendingEvents();
    EXPECT_EQ(edits, 1);
  }
  // Areas without a parent control leave nowhere to put an editor, so the result is null.
  EXPECT_EQ(services->CreateShapeEditor(MPluginEditorAreas{}, MString("signaleditor"), &generator, 0, 1, MString(),
                                        changed, &edits),
            nullptr);
}

TEST_F(ModulationPanelServicesTest, TheMIDIResetWindowIsAFreeWindowInTheEditorMode) {
  Processor processor;
  MObject* made = services->CreateMIDIResetEditor(processor, 2);
  auto* window = dynamic_cast<MMIDIResetProcessorEditor*>(made);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(&window->GetProcessor(), &processor);
  EXPECT_TRUE(window->flags.topLevel);
  EXPECT_EQ(ToUtf8(window->caption), "MIDI reset settings");
  int buttons = 0;
  // Looks at the window's direct children only; value buttons nested deeper would not be counted.
  for (int32_t i = 0; i < window->children.GetCount(); ++i)
    if (dynamic_cast<MValueButton*>(window->GetChild(i)) != nullptr) ++buttons;
  EXPECT_EQ(buttons, 5);
  services->ShowModeless(window, MPluginEditorAreas{&root, nullptr, nullptr});
  EXPECT_TRUE(window->flags.visible);
  // The test deletes the window itself, while the processor it refers to is still in scope.
  delete window;
}

}  // namespace
