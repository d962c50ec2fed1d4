// The ADSR editor on the off-screen backend: which model it edits, the
// controls and their grid, the fourth-power time law, the change
// notification and the custom shape pages.

#include "controls/arrange/MSelector.h"
#include "controls/buttons/MCaptionButton.h"
#include "controls/content/MControlContent.h"
#include "controls/core/ControlFixture.h"
#include "controls/values/MTracker.h"
#include "controls/values/MValueButton.h"
#include "editors/graph/MGraphEditor.h"
#include "editors/settings/MADSREditor.h"
#include "foundation/MList.h"
#include "support/MStringPrinting.h"
#include "windowing/layout/MLayoutGrid.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vellisant::test;

class Notifications : public MEventTarget {
 public:
  void OnChanged(MOnNotifyParams&) { ++count; }
  int count = 0;
};

// Carries the editor under a root control in an off-screen window, plus helpers that act as the
// user would. A test opens an editor, moves a control or clicks, and then reads the model and the
// notification count.
class ADSREditorTest : public ControlTest {
 protected:
  ADSREditorTest() {
    root.size = {900, 700};
    MakeWindow(root);
  }
  // The editor goes first, in the destructor body, while root, its parent, and notifications, its
  // event target, are still alive. Members are destroyed only after this body has run.
  ~ADSREditorTest() override { delete editor; }

  // Overwrites the editor pointer without freeing the old one, so a test that opens a second
  // editor deletes the first beforehand. The notification count runs on from one editor to the
  // next.
  MADSREditor& Open(const MADSRReference& reference, int32_t kind = 0, bool narrow = false) {
    editor = new MADSREditor(&root, MString("adsr"), reference, kind, false, narrow);
    editor->changed.AddHandler(&notifications, &Notifications::OnChanged);
    return *editor;
  }
  // Depth first, testing the starting control itself before its children, so the first match in
  // child order wins. Null means that nothing below has the ID.
  static MControl* Find(MControl* from, const std::string& id) {
    if (from->GetID() == MString::CreateCopy(id.c_str())) return from;
    for (int32_t i = 0; i < from->children.GetCount(); ++i)
      if (MControl* found = Find(from->GetChild(i), id)) return found;
    return nullptr;
  }
  // Null covers two cases: no control has the ID, or the one found is not an MControlValue. Set
  // checks for it, other callers use the result directly.
  MControlValue* Control(MControl* page, const char* id) { return dynamic_cast<MControlValue*>(Find(page, id)); }
  // Moves a control's value as the user does and tells the editor.
  void Set(MControlValue* control, double position) {
    // A failed ASSERT leaves only this helper. The test is marked as failed but carries on after
    // the call.
    ASSERT_NE(control, nullptr);
    // The position is written before the event fires, so that handlers already see the new value.
    control->GetValue()->SetNormalized(position);
    MOnNotifyParams params{nullptr, control};
    control->changed.Fire(params);
  }
  // The switch gets its new state before onClick fires, so a handler that asks the button finds
  // the state after the click.
  void ClickCustomShape(bool on) {
    editor->customShapeButton->SetSwitchedOn(on);
    editor->customShapeButton->onClick.Fire(
        MOnItemParams<MCaptionButton*>{nullptr, nullptr, editor->customShapeButton});
  }
  // Writes the selection straight into the editor and then fires the selector's event, which is
  // what makes the editor change its graph to that part.
  void Select(int32_t part) {
    editor->selection = part;
    MOnNotifyParams params{nullptr, editor->selector};
    editor->selector->changed.Fire(params);
  }
  static MLayoutGrid* Grid(MControl* page) {
    // Runs from the back, so with several grids on a page the one added last is returned.
    for (int32_t i = page->layouts.GetCount() - 1; i >= 0; --i)
      if (auto* grid = dynamic_cast<MLayoutGrid*>(page->layouts.GetAt(i))) return grid;
    return nullptr;
  }
  static std::string CellId(const MLayoutGrid& grid, int32_t row, int32_t column) {
    // A cell may hold nothing, or something that is no MControl. The cast gives null for both and
    // the ID comes out empty. The row and column are not checked here, so they must lie inside the
    // grid.
    const MControlBase* cell = grid.GetRow(row).cells[column];
    const auto* control = dynamic_cast<const MControl*>(cell);
    return control != nullptr ? ToUtf8(control->GetID()) : std::string();
  }

  MControl root{nullptr, MString("root")};
  MADSREditor* editor = nullptr;
  Notifications notifications;
};

TEST_F(ADSREditorTest, ALinkedModelIsEditedInPlace) {
  MADSR model;
  model.SampleRate = 48000.0;
  model.Recalculate();
  MADSREditor& adsr = Open(MADSRReference::Link(model));
  EXPECT_EQ(&adsr.GetModel(), &model);
  // Half of a time control's travel is a sixteenth of the time's range.
  Set(Control(adsr.normalPage, "Attack"), 0.5);
  // 0.5 to the fourth power is 0.0625, and over a range of 10 that makes 0.625.
  EXPECT_DOUBLE_EQ(model.Attack, 0.0625 * 10.0);
  // Counted in samples: 0.625 x 48000 = 30000. An edit that wrote only Attack would leave the old
  // end here.
  EXPECT_DOUBLE_EQ(model.AttackEnd, 0.625 * 48000.0);  // recalculated
  Set(Control(adsr.normalPage, "Sustain"), 0.25);
  // 0.5 is the default sustain, so this asks only that the edit arrived and leaves the control's
  // scale open.
  EXPECT_NE(model.Sustain, 0.5);
  EXPECT_EQ(notifications.count, 2);
}

// Counts the takings and checks that every write of the model's settings
// happens while it is held.
class CountingLock : public MSynchronizer {
 public:
  // The depth returns to zero only if each taking is matched by a release, while taken just grows,
  // so a test can tell "never locked" from "locked and released".
  int32_t Lock(int32_t) override {
    ++taken;
    ++depth;
    return 0;
  }
  void Unlock() override { --depth; }
  int taken = 0;
  int depth = 0;
};

TEST_F(ADSREditorTest, EditsWriteTheModelUnderItsLock) {
  MADSR model;
  CountingLock lock;
  model.LockTarget = &lock;
  model.Recalculate();
  MADSREditor& adsr = Open(MADSRReference::Link(model));
  // Drops whatever the recalculation and the opening took, so that the count below belongs to the
  // one edit.
  lock.taken = 0;
  Set(Control(adsr.normalPage, "Hold"), 0.5);
  EXPECT_GT(lock.taken, 0);
  EXPECT_EQ(lock.depth, 0);
  EXPECT_DOUBLE_EQ(model.Hold, 0.625);
  ClickCustomShape(true);
  Select(MADSREditor::AttackPart);
  // The custom page's graph works on the model's own envelope, so it needs the same lock as the
  // settings.
  EXPECT_EQ(adsr.graph.GetLock(), &lock);
  EXPECT_EQ(lock.depth, 0);
}

TEST_F(ADSREditorTest, AValueReferenceStartsFromItsSettingsOnlyWhenSet) {
  MADSR settings;
  settings.Attack = 2.0;
  settings.Sustain = 0.75;
  settings.SampleRate = 96000.0;
  // With the flag off, the expected numbers are those of a fresh model, although the settings
  // handed in differ. With it on, attack, sustain and rate come from the settings, while decay and
  // release were not touched there and match the defaults.
  struct Case {
    bool set;
    double attack, decay, release, sustain, rate;
  } cases[] = {{false, 0.01, 0.01, 0.05, 0.5, 44100.0}, {true, 2.0, 0.01, 0.05, 0.75, 96000.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set ? "set" : "not set");
    // Null on the first pass, which delete accepts. On the second it frees the previous case's
    // editor before Open overwrites the pointer.
    delete editor;
    MADSREditor& adsr = Open(MADSRReference::Of(settings, c.set));
    const MADSR& model = adsr.GetModel();
    EXPECT_NE(&model, &settings);
    EXPECT_DOUBLE_EQ(model.Attack, c.attack);
    EXPECT_DOUBLE_EQ(model.Decay, c.decay);
    EXPECT_DOUBLE_EQ(model.Release, c.release);
    EXPECT_DOUBLE_EQ(model.Sustain, c.sustain);
    EXPECT_DOUBLE_EQ(model.SampleRate, c.rate);
    // The envelope is already calculated on opening, in both cases, before any edit.
    EXPECT_GT(model.Envelope.GetPointCount(), 0);
    EXPECT_EQ(adsr.IsReferenceSet(), c.set);
    // An edit changes the editor's own model, never the value handed in.
    Set(Control(adsr.normalPage, "Release"), 1.0);
    // Full travel gives the whole range, as 1 to the fourth power is 1: 1 x 10 = 10.
    EXPECT_DOUBLE_EQ(model.Release, 10.0);
    EXPECT_DOUBLE_EQ(settings.Release, 0.05);
  }
}

TEST_F(ADSREditorTest, KindsGiveTrackersOrValueButtons) {
  MADSR model;
  struct Case {
    int32_t kind;
    bool buttons;
  } cases[] = {{0, false}, {1, true}, {2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    delete editor;
    MADSREditor& adsr = Open(MADSRReference::Link(model), c.kind);
    // The ten are the seven values from Delay to Smoothing and the three shapes of attack, decay
    // and release.
    ASSERT_EQ(adsr.controls.GetCount(), 12);  // ten on the normal page, two on the custom page
    for (MControl* control : adsr.controls) {
      // Together the two checks ask for exactly one of the classes, so a control of some third
      // class fails as well.
      EXPECT_EQ(dynamic_cast<MValueButton*>(control) != nullptr, c.buttons) << ToUtf8(control->GetID());
      EXPECT_EQ(dynamic_cast<MTracker*>(control) != nullptr, !c.buttons) << ToUtf8(control->GetID());
    }
  }
}

TEST_F(ADSREditorTest, TheGridPairsEachTimeWithItsShape) {
  MADSR model;
  MADSREditor& wide = Open(MADSRReference::Link(model), 0, false);
  MLayoutGrid* grid = Grid(wide.normalPage);
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->GetColumnCount(), 4);
  // An empty string stands for a cell without a control, as CellId reports it. Only the three
  // stages with a shape fill all four columns.
  const std::vector<std::vector<std::string>> rows = {
      {"DelayLabel", "Delay", "", ""},         {"AttackLabel", "Attack", "AttackShapeLabel", "AttackShape"},
      {"HoldLabel", "Hold", "", ""},           {"DecayLabel", "Decay", "DecayShapeLabel", "DecayShape"},
      {"SustainLabel", "Sustain", "", ""},     {"ReleaseLabel", "Release", "ReleaseShapeLabel", "ReleaseShape"},
      {"SmoothingLabel", "Smoothing", "", ""},
  };
  // Further rows below these are allowed. The check keeps the loop from reading past the last row.
  ASSERT_GE(grid->GetRowCount(), int32_t(rows.size()));
  for (size_t r = 0; r < rows.size(); ++r)
    for (int32_t c = 0; c < 4; ++c) EXPECT_EQ(CellId(*grid, int32_t(r), c), rows[r][size_t(c)]) << r << "," << c;
  auto label = [&](MADSREditor& adsr, const char* id) {
    // Goes through the value control to its linked label with an unchecked cast, so the ID must
    // name a value control whose label is an MStatic.
    return static_cast<MStatic*>(Control(adsr.normalPage, id)->linkedControl);
  };
  auto text = [](MStatic* label) { return ToUtf8(label->GetContent().GetData().GetText()); };
  EXPECT_EQ(text(label(wide, "AttackShape")), "Shape");
  EXPECT_EQ(label(wide, "Decay")->font, MStdFont::Bold);
  EXPECT_EQ(label(wide, "Delay")->font, MStdFont::Normal);
  EXPECT_EQ(wide.minimalClientSize.x, 250);

  // The reference called wide dangles from here on, and only the narrow editor may be used.
  delete editor;
  MADSREditor& narrow = Open(MADSRReference::Link(model), 0, true);
  EXPECT_EQ(Grid(narrow.normalPage)->GetColumnCount(), 2);
  // Row 1 is still the attack, after the delay in row 0. With two columns a shape no longer sits
  // beside its time, so its label has to name the stage itself.
  EXPECT_EQ(CellId(*Grid(narrow.normalPage), 1, 0), "AttackLabel");
  EXPECT_EQ(text(label(narrow, "AttackShape")), "Attack shape");
}

TEST_F(ADSREditorTest, TheNormalGraphShowsANormalisedReadOnlyCopy) {
  MADSR model;
  model.Recalculate();
  MADSREditor& adsr = Open(MADSRReference::Link(model));
  EXPECT_TRUE(adsr.normalPage->flags.visible);
  EXPECT_FALSE(adsr.customPage->flags.visible);
  MEnvelope* shown = adsr.graph.GetEnvelope();
  ASSERT_NE(shown, nullptr);
  EXPECT_NE(shown, &model.Envelope);
  EXPECT_FALSE(adsr.graph.TakesInput());
  EXPECT_EQ(adsr.graph.GetLock(), nullptr);
  ASSERT_EQ(shown->GetPointCount(), model.Envelope.GetPointCount());
  const double end = model.Envelope.MaxX;
  // MaxX and DecayEnd are in samples, so the stretch is multiplied by the rate before it is
  // compared.
  EXPECT_GE(end - model.DecayEnd, MADSR::kSustainStretch * model.SampleRate);
  // Every x is divided by the model's end: a point halfway along lands on 0.5 and the last one on
  // 1.0.
  for (int32_t i = 0; i < shown->GetPointCount(); ++i)
    EXPECT_DOUBLE_EQ(shown->GetPoint(i)->x, model.Envelope.GetPoint(i)->x / end) << i;
  EXPECT_DOUBLE_EQ(shown->GetPoint(shown->GetPointCount() - 1)->x, 1.0);
  EXPECT_DOUBLE_EQ(shown->MaxX, 1.0);
  for (MGraphEditor* graphEditor : {adsr.normalGraph, adsr.customGraph}) {
    // Only these five options must be off. The mask leaves the others unchecked.
    EXPECT_EQ(graphEditor->options & (MGraphEditor::kZoomX | MGraphEditor::kZoomY | MGraphEditor::kBottomAxis |
                                      MGraphEditor::kLeftAxis | MGraphEditor::kAxisLines),
              0);
    EXPECT_EQ(graphEditor->minimalClientSize.x, 250);
  }
}

TEST_F(ADSREditorTest, CustomShapePagesPreviewOrEditTheDrawnStages) {
  MADSR model;
  model.Recalculate();
  MADSREditor& adsr = Open(MADSRReference::Link(model));
  ClickCustomShape(true);
  EXPECT_EQ(model.CustomShape, 1);
  EXPECT_TRUE(adsr.customPage->flags.visible);
  EXPECT_FALSE(adsr.normalPage->flags.visible);
  EXPECT_EQ(adsr.selection, MADSREditor::Preview);
  EXPECT_FALSE(adsr.graph.TakesInput());
  // The preview shows an envelope apart from the drawn ones and takes no input, so the drawn
  // stages can be changed only after one of them is selected.
  EXPECT_NE(adsr.graph.GetEnvelope(), &model.EnvelopeAttack);
  EXPECT_DOUBLE_EQ(adsr.graph.GetEnvelope()->MaxX, 1.0);

  Select(MADSREditor::AttackPart);
  // Now the graph holds the model's envelope itself, which is why it takes input and needs the
  // model's lock.
  EXPECT_EQ(adsr.graph.GetEnvelope(), &model.EnvelopeAttack);
  EXPECT_TRUE(adsr.graph.TakesInput());
  EXPECT_EQ(adsr.graph.GetLock(), model.LockTarget);
  Select(MADSREditor::ReleasePart);
  EXPECT_EQ(adsr.graph.GetEnvelope(), &model.EnvelopeRelease);

  // Taken before the switch goes off, as the state to compare with: leaving the custom shape must
  // not redraw the stages.
  const MEnvelope attack = model.EnvelopeAttack;
  const MEnvelope release = model.EnvelopeRelease;
  ClickCustomShape(false);
  EXPECT_EQ(model.CustomShape, 0);
  EXPECT_TRUE(adsr.normalPage->flags.visible);
  // The graph must let go of the drawn stage here, or the normal page would show and edit it.
  EXPECT_NE(adsr.graph.GetEnvelope(), &model.EnvelopeRelease);
  EXPECT_FALSE(adsr.graph.TakesInput());
  // Equal counts are asserted first because the loops below use one index for both envelopes.
  ASSERT_EQ(model.EnvelopeAttack.GetPointCount(), attack.GetPointCount());
  ASSERT_EQ(model.EnvelopeRelease.GetPointCount(), release.GetPointCount());
  for (int32_t i = 0; i < attack.GetPointCount(); ++i)
    EXPECT_EQ(model.EnvelopeAttack.GetPoint(i)->y, attack.GetPoint(i)->y);
  for (int32_t i = 0; i < release.GetPointCount(); ++i)
    EXPECT_EQ(model.EnvelopeRelease.GetPoint(i)->y, release.GetPoint(i)->y);
  // Two clicks and two selections came before, so changing the selected part is announced too.
  EXPECT_EQ(notifications.count, 4);
}

}  // namespace
