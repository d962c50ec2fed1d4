/*
 * Covers the signal generator editor itself: which generator it edits, its layout, the two modes,
 * the harmonics controls, its events, the windows and menu it opens, and loading and saving. An
 * edit writes the generator and rebuilds its wave table at once, while a bound target's played
 * table changes only when RecalculateIfNeeded runs. Most table checks therefore compare against a
 * copy rebuilt from the same settings. Make builds the editor inside a window held by the fixture,
 * and Deliver must run before queued events show up in the counters.
 */
#include "controls/buttons/MButton.h"
#include "controls/buttons/MCaptionButton.h"
#include "controls/core/MControl.h"
#include "controls/core/MXmlLoader.h"
#include "controls/values/MControlValue.h"
#include "dialogs/DialogFixture.h"
#include "editors/MEditorCreators.h"
#include "editors/envelope/MEnvelopeEditor.h"
#include "editors/graph/MGraphEditor.h"
#include "editors/signal/MSignalGeneratorEditor.h"
#include "editors/signal/MSignalGeneratorReference.h"
#include "editors/signal/MSignalGeneratorViewer.h"
#include "foundation/MException.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MEventProcessor.h"
#include "foundation/threads/MRandom.h"
#include "graphics/MAlphaMask.h"
#include "lists/MMenu.h"
#include "richtext/MSTML.h"
#include "richtext/MSTMLDump.h"
#include "shapes/generator/MSignalGeneratorRebuilder.h"
#include "streams/xml/MXMLItem.h"
#include "windowing/layout/MLayoutGrid.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace vellisant::test {
namespace {

// Modifier bit given to the backend before a click; the randomize button reads it as the Ctrl key.
constexpr uint32_t kCtrl = 16;

// The floats must be identical, so both tables have to come from the same calculation on the same
// settings.
bool SameTable(const MSignalGenerator& a, const MSignalGenerator& b) {
  return std::equal(a.GetWaveTable(), a.GetWaveTable() + MSignalGenerator::kTableLength + 1, b.GetWaveTable());
}

// The generator rebuilt from its own settings, as a fresh rebuild gives it.
MSignalGenerator Rebuilt(const MSignalGenerator& from) {
  // Works on a copy, so the source keeps its table even when that table is behind its settings.
  // SameTable(g, Rebuilt(g)) therefore tells whether g is up to date.
  MSignalGenerator copy(from);
  copy.Recalculate();
  return copy;
}

// Counts the records of one event, with the item of each.
class Counter : public MEventTarget {
 public:
  // A notify event has no item, so -1 marks it; a list of {-1} means that the event fired exactly
  // once.
  void OnNotify(MOnNotifyParams&) { items.push_back(-1); }
  void OnItem(MOnItemParams<int32_t>& params) { items.push_back(params.item); }
  std::vector<int32_t> items;
};

// Holds the window, the editor in it and one counter for each editor event. The counters are
// members because the editor's events keep pointing at them, and they last through several calls
// of Make in one test.
class SignalGeneratorEditorTest : public DialogTest {
 protected:
  // Events still queued are delivered while the editor is alive. Destroying the window deletes the
  // editor as its child, so the plain pointer is cleared first, and the base tear-down runs last,
  // when no window is left.
  void TearDown() override {
    Deliver();
    editor = nullptr;
    window.reset();
    DialogTest::TearDown();
  }
  // Posted events wait in the global processor until this runs; fired ones do not need it.
  void Deliver() { GetGlobalEventProcessor().ProcessPendingEvents(); }

  // The editor in an open, laid-out window of 600 x 400.
  MSignalGeneratorEditor& Make(const MSignalGeneratorReference& reference, uint32_t kind = 0, int32_t variant = 1) {
    // A second call replaces the window and so deletes the editor made before, which ends the life
    // of references returned earlier. The defaults, kind 0 and variant 1, give the wide layout.
    window = std::make_unique<MControl>(nullptr, MString("window"));
    window->size = {600, 400};
    editor = new MSignalGeneratorEditor(window.get(), MString("SignalGenerator"), reference, kind, variant);
    window->SetClientControl(editor);
    OpenLaidOut(*window, *system, *backend);
    Deliver();
    return *editor;
  }

  // Every event of the editor counted by its source.
  void CountAll(MSignalGeneratorEditor& e) {
    // Handlers are attached to this one editor, so a test that calls Make again has to call this
    // again.
    for (size_t i = 0; i < e.notify.size(); ++i) e.notify[i].AddHandler(&notifies[i], &Counter::OnNotify);
    for (size_t i = 0; i < e.item.size(); ++i) e.item[i].AddHandler(&items[i], &Counter::OnItem);
    e.changed.AddHandler(&changes, &Counter::OnNotify);
  }
  // The counters survive a new editor, so records from opening or from an earlier case must be
  // dropped before an exact count is checked.
  void ClearCounts() {
    for (Counter& c : notifies) c.items.clear();
    for (Counter& c : items) c.items.clear();
    changes.items.clear();
  }
  // Notify n (1 .. 5) and item n (1 .. 6) as the events name them.
  std::vector<int32_t>& Notified(int n) { return notifies[size_t(n - 1)].items; }
  std::vector<int32_t>& Item(int n) { return items[size_t(n - 1)].items; }

  std::unique_ptr<MControl> window;
  MSignalGeneratorEditor* editor = nullptr;  // a child of the window
  std::array<Counter, 5> notifies;
  std::array<Counter, 6> items;
  Counter changes;
};

// --- the edited generator ------------------------------------------------------------------

TEST_F(SignalGeneratorEditorTest, ABoundTargetIsEditedInPlaceAndTheOwnGeneratorStaysAtItsDefaults) {
  MSignalGenerator target;
  target.ShapePosition = 2.0;
  // Brings the table in line with the shape before the editor sees it, so the copy taken below
  // holds the true table for shape 2.0.
  target.Recalculate();
  MSignalGeneratorReference reference(target);
  MSignalGeneratorEditor& e = Make(reference);
  const MSignalGenerator before(target);
  ASSERT_TRUE(e.HasOutsideGenerator());
  EXPECT_EQ(&e.GetGenerator(), &target);
  EXPECT_EQ(&e.viewer->GetGenerator(), &target);
  EXPECT_DOUBLE_EQ(e.shape, 2.0);

  target.RecalculatePending = false;
  // Shape positions run from 0 to 15, so 7 / 15 of the control's way gives position 7.0. The
  // envelope depth runs from 0 to 1 and takes 0.5 directly.
  e.sectionControls[0]->SetNormalizedValue(7.0 / 15.0);
  e.sectionControls[1]->SetNormalizedValue(0.5);
  Deliver();
  EXPECT_DOUBLE_EQ(target.ShapePosition, 7.0);
  EXPECT_DOUBLE_EQ(target.EnvelopeDepth, 0.5);
  // No audio runs: the table the picture draws follows the edit at once;
  // the played one stays until the audio thread takes the new one at its
  // next block.
  EXPECT_FALSE(target.RecalculatePending.load());
  EXPECT_TRUE(SameTable(target, Rebuilt(target)));
  EXPECT_FALSE(SameTable(target, before));
  EXPECT_FALSE(std::equal(target.GetPlayedTable(), target.GetPlayedTable() + MSignalGenerator::kTableLength,
                          target.GetWaveTable()));
  // Stands in for the audio thread's next block: only this call moves the rebuilt table into the
  // played one.
  target.RecalculateIfNeeded();
  EXPECT_TRUE(std::equal(target.GetPlayedTable(), target.GetPlayedTable() + MSignalGenerator::kTableLength,
                         target.GetWaveTable()));

  // Edits to the bound target must not leak into the generator the editor owns, so that one still
  // equals a newly made generator.
  const MSignalGenerator defaults;
  EXPECT_DOUBLE_EQ(e.GetOwnGenerator().ShapePosition, defaults.ShapePosition);
  EXPECT_DOUBLE_EQ(e.GetOwnGenerator().EnvelopeDepth, defaults.EnvelopeDepth);
  EXPECT_TRUE(SameTable(e.GetOwnGenerator(), defaults));
}

TEST_F(SignalGeneratorEditorTest, WithoutATargetTheEditorEditsItsOwnGeneratorAndRebuildsItAtOnce) {
  struct Case {
    const char* name;
    bool bound;
    double value;     // the reference's value's shape
    double expected;  // the editor's start
  };
  // With neither a target nor the bound flag, the value in the reference is ignored and the editor
  // starts at its default shape 5.0, the sine. With the flag set but no target, the value is
  // copied and the editor starts at 9.0.
  for (const Case& c : {Case{"default", false, 9.0, 5.0}, Case{"copied", true, 9.0, 9.0}}) {
    SCOPED_TRACE(c.name);
    MSignalGeneratorReference reference;
    reference.value.ShapePosition = c.value;
    reference.bound = c.bound ? 1 : 0;
    MSignalGeneratorEditor& e = Make(reference);
    EXPECT_FALSE(e.HasOutsideGenerator());
    EXPECT_EQ(&e.GetGenerator(), &e.GetOwnGenerator());
    EXPECT_EQ(&e.viewer->GetGenerator(), &e.GetGenerator());
    EXPECT_DOUBLE_EQ(e.GetGenerator().ShapePosition, c.expected);
    // The editor works on a copy, so the value in the reference is left as it was.
    EXPECT_DOUBLE_EQ(reference.value.ShapePosition, c.value);
    if (!c.bound) {
      EXPECT_EQ(ToUTF8String(e.shapeValue.FormatValue()), "Sine");
    }

    e.sectionControls[0]->SetNormalizedValue(12.0 / 15.0);
    Deliver();
    EXPECT_DOUBLE_EQ(e.GetGenerator().ShapePosition, 12.0);
    EXPECT_FALSE(e.GetGenerator().RecalculatePending.load());
    EXPECT_TRUE(SameTable(e.GetGenerator(), Rebuilt(e.GetGenerator())));
  }
}

// --- layout ------------------------------------------------------------------------------------

// The ids along a grid row (labels show as "label").
std::vector<std::string> RowIds(const MLayoutGrid& grid, int32_t row) {
  // Gives one entry per column: "-" for an empty cell, the id for value controls and buttons, and
  // "label" for everything else. A row's layout can then be compared as a plain list.
  std::vector<std::string> ids;
  for (int32_t c = 0; c < grid.GetColumnCount(); ++c) {
    MControlBase* cell = grid.GetRow(row).cells[c];
    if (cell == nullptr) {
      ids.push_back("-");
      continue;
    }
    auto* control = static_cast<MControl*>(cell);
    ids.push_back(dynamic_cast<MControlValue*>(control) != nullptr || dynamic_cast<MButton*>(control) != nullptr
                      ? ToUTF8String(control->id)
                      : "label");
  }
  return ids;
}

// The first list holds two controls per row, the second one control per row. In the narrow layout
// only the envelope and step rows have an edit button, so the last column of the other two is
// empty.
TEST_F(SignalGeneratorEditorTest, TheGridHasTwoWideRowsOrFourNarrowOnes) {
  using Rows = std::vector<std::vector<std::string>>;
  const Rows wide = {{"label", "Shape", "label", "EnvelopeDepth", "edit"},
                     {"label", "Smoothness", "label", "StepDepth", "edit"}};
  const Rows narrow = {{"label", "Shape", "-"},
                       {"label", "EnvelopeDepth", "edit"},
                       {"label", "StepDepth", "edit"},
                       {"label", "Smoothness", "-"}};
  struct Case {
    uint32_t kind;
    int32_t variant;
    bool wide;
  };
  // Kind 2 is wide for variants 0 and 3 and narrow for -1. Kinds 0 and 1 are wide for variant 1,
  // while kind 0 with variant 0 and kind 1 with variant -1 are narrow.
  for (const Case& c : {Case{2, 0, true}, Case{2, 3, true}, Case{2, -1, false}, Case{0, 1, true}, Case{1, 1, true},
                        Case{0, 0, false}, Case{1, -1, false}}) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.variant);
    MSignalGeneratorReference reference;
    MSignalGeneratorEditor& e = Make(reference, c.kind, c.variant);
    EXPECT_EQ(e.IsWide(), c.wide);
    const Rows& expected = c.wide ? wide : narrow;
    ASSERT_EQ(e.grid->GetRowCount(), int32_t(expected.size()));
    for (int32_t r = 0; r < e.grid->GetRowCount(); ++r) EXPECT_EQ(RowIds(*e.grid, r), expected[size_t(r)]) << r;
    if (!c.wide) {
      // The shape control reaches over the empty third column, so it takes the space where the
      // rows below have their edit button.
      EXPECT_EQ(MLayoutGrid::ColumnSpanOf(*e.sectionControls[0]), 2);
    }
  }
}

TEST_F(SignalGeneratorEditorTest, TheModeIconsAreThirtyTwoPixelMasks) {
  for (const uint8_t* data :
       {MSignalGeneratorEditor::GetShapeIconData(), MSignalGeneratorEditor::GetHarmonicsIconData()}) {
    MAlphaMask mask;
    mask.LoadFromMemory(data, MSignalGeneratorEditor::kIconBytes);
    EXPECT_EQ(mask.GetWidth(), 32);
    EXPECT_EQ(mask.GetHeight(), 32);
    // Counts the pixels with any coverage at all. More than 40 of the 1024 must be set, so a mask
    // that loads but is almost blank fails.
    int covered = 0;
    for (int32_t y = 0; y < 32; ++y)
      for (int32_t x = 0; x < 32; ++x) covered += mask.GetCoverage(x, y) != 0;
    EXPECT_GT(covered, 40);
  }
}

// --- modes -------------------------------------------------------------------------------------

TEST_F(SignalGeneratorEditorTest, ModeButtonsAndConvertFollowTheGeneratorsMode) {
  MSignalGeneratorReference reference;
  MSignalGeneratorEditor& e = Make(reference);
  CountAll(e);
  MSignalGenerator& g = e.GetGenerator();
  // The mode shows in five places that must agree: the stored value, two buttons, two panels and
  // the convert button, which is enabled only in mode 0 because converting starts from a shape.
  auto expectMode = [&](int32_t mode) {
    EXPECT_EQ(g.Mode, mode);
    EXPECT_EQ(e.modeButtons[0]->IsSwitched(), mode == 0);
    EXPECT_EQ(e.modeButtons[1]->IsSwitched(), mode == 1);
    EXPECT_EQ(e.modePanels[0]->flags.visible, mode == 0);
    EXPECT_EQ(e.modePanels[1]->flags.visible, mode == 1);
    EXPECT_EQ(e.convertButton->flags.enabled, mode == 0);
  };
  expectMode(0);

  // Convert: the spectrum of the shown table, harmonics mode.
  MSignalGenerator expected(g);
  // The copy converts its own current table, the one the editor shows, which gives the reference
  // result for the click.
  expected.ConvertToHarmonics(expected.GetWaveTable());
  e.convertButton->Click(0, 0);
  Deliver();
  expectMode(1);
  EXPECT_TRUE(std::equal(g.Harmonics.Magnitudes, g.Harmonics.Magnitudes + 256, expected.Harmonics.Magnitudes));
  EXPECT_TRUE(SameTable(g, expected));
  EXPECT_EQ(changes.items.size(), 1u);

  // Shape: back to shape mode, the table rebuilt for it.
  e.modeButtons[0]->Click(0, 0);
  Deliver();
  expectMode(0);
  MSignalGenerator shapeMode(g);
  // The copy already has mode 0 from the click; setting it again keeps the reference independent
  // of the editor.
  shapeMode.Mode = 0;
  EXPECT_TRUE(SameTable(g, Rebuilt(shapeMode)));
  // Proves that the table was rebuilt for the shape and that the converted one did not simply stay
  // in place.
  EXPECT_FALSE(SameTable(g, expected));

  e.modeButtons[1]->Click(0, 0);
  Deliver();
  expectMode(1);
  // Convert and the two mode clicks each announced exactly one change.
  EXPECT_EQ(changes.items.size(), 3u);
}

TEST_F(SignalGeneratorEditorTest, ConvertingABoundTargetShowsAtOnceAndReachesTheAudioThreadAtItsNextBlock) {
  MSignalGenerator target;
  MSignalGeneratorReference reference(target);
  MSignalGeneratorEditor& e = Make(reference);
  MSignalGenerator expected(target);
  expected.ConvertToHarmonics(expected.GetWaveTable());
  const MSignalGenerator before(target);
  target.RecalculatePending = false;
  // The handler takes a reference it may change, which a plain temporary cannot bind to; the
  // object behind the pointer lives until the call ends. No Deliver follows, so the mode and the
  // table must be right when the handler returns.
  e.OnConvert(*std::make_unique<MOnClickParams>());
  EXPECT_EQ(target.Mode, 1);
  // The picture's table at once, the played one at the next block.
  EXPECT_TRUE(SameTable(target, expected));
  EXPECT_FALSE(SameTable(target, before));
  // Until the next block the audio side keeps the table from before the conversion.
  EXPECT_TRUE(std::equal(target.GetPlayedTable(), target.GetPlayedTable() + MSignalGenerator::kTableLength,
                         before.GetWaveTable()));
  // The return value reports that a new table was waiting and has been taken over.
  ASSERT_TRUE(target.RecalculateIfNeeded());
  EXPECT_TRUE(std::equal(target.GetPlayedTable(), target.GetPlayedTable() + MSignalGenerator::kTableLength,
                         expected.GetWaveTable()));
  EXPECT_FALSE(e.convertButton->flags.enabled);
}

// --- harmonics -----------------------------------------------------------------------------------

TEST_F(SignalGeneratorEditorTest, RandomizeNudgesWithCtrlAndDrawsFreshSettingsOtherwise) {
  struct Case {
    const char* name;
    uint32_t modifiers;
    double amount;
  };
  // Without a modifier the settings are drawn afresh with amount 1.0; with Ctrl they move by at
  // most a tenth, so existing work is only nudged.
  for (const Case& c : {Case{"plain", 0, 1.0}, Case{"ctrl", kCtrl, 0.1}}) {
    SCOPED_TRACE(c.name);
    MSignalGeneratorReference reference;
    MSignalGeneratorEditor& e = Make(reference);
    CountAll(e);
    ClearCounts();
    MSignalGenerator& g = e.GetGenerator();
    // Set before the copy is made, because a nudge starts from the current value and both
    // generators need the same start.
    g.Harmonics.Harmonicity = 0.25;
    MSignalGenerator expected(g);
    // Both the random state and the seed source are set to fixed values here and set again before
    // the click, so the editor draws the same numbers as the reference. A draw added or left out
    // on either side would break the match.
    MRandom::SetState(4711);
    MRandom::SetSeedSource(17);
    MSignalGenerator::RandomizeHarmonicsGenerator(expected, c.amount);
    // The order counts: the analysis turns the new settings into magnitudes, and the table is then
    // built from those magnitudes.
    expected.AnalyzeCustomSample();
    expected.Recalculate();

    MRandom::SetState(4711);
    MRandom::SetSeedSource(17);
    backend->set_modifiers(c.modifiers);
    e.randomizeButton->Click(0, 0);
    Deliver();
    // Released again, so the next pass does not start with Ctrl held.
    backend->set_modifiers(0);
    EXPECT_DOUBLE_EQ(g.Harmonics.Harmonicity, expected.Harmonics.Harmonicity);
    EXPECT_DOUBLE_EQ(g.Harmonics.Slope, expected.Harmonics.Slope);
    EXPECT_EQ(g.Harmonics.Seed, expected.Harmonics.Seed);
    EXPECT_TRUE(std::equal(g.Harmonics.Magnitudes, g.Harmonics.Magnitudes + 256, expected.Harmonics.Magnitudes));
    EXPECT_TRUE(SameTable(g, expected));
    EXPECT_EQ(Notified(5).size(), 1u);
    EXPECT_EQ(changes.items.size(), 1u);
    if (c.amount < 1.0) {
      // With amount 0.1 the value may move from 0.25 by no more than 0.1, so it stays between 0.15
      // and 0.35.
      EXPECT_NEAR(g.Harmonics.Harmonicity, 0.25, 0.1);
    }
  }
}

TEST_F(SignalGeneratorEditorTest, TheCountStaysWithinItsRangeAndRelabelsBothGraphs) {
  MSignalGeneratorReference reference;
  MSignalGeneratorEditor& e = Make(reference);
  MSignalGenerator& g = e.GetGenerator();
  EXPECT_EQ(e.magnitudesEditor->xRenderer, &e.harmonicAxis);
  EXPECT_EQ(e.phasesEditor->xRenderer, &e.harmonicAxis);
  // The axis is labelled from 0 up to the count, which makes one label more than there are
  // harmonics.
  EXPECT_EQ(e.harmonicAxis.labels.GetCount(), g.Harmonics.Count + 1);
  EXPECT_TRUE(e.harmonicAxis.zeroYields);  // the first harmonic's "1" before "0"

  struct Case {
    double position;
    int32_t count;
  };
  // Positions outside 0 to 1 end at the limits 1 and 256.
  for (const Case& c : {Case{0.0, 1}, Case{1.0, 256}, Case{-3.0, 1}, Case{7.0, 256}}) {
    e.countControl->SetNormalizedValue(c.position);
    Deliver();
    EXPECT_EQ(g.Harmonics.Count, c.count);
    // Steps further outwards from the limit already reached; the count must not move past it.
    e.countControl->StepValue(c.count == 1 ? -10 : 10);
    Deliver();
    EXPECT_EQ(g.Harmonics.Count, c.count);
  }
  // The count is 1 + 255 * position, so 245 / 255 gives 246.
  e.countControl->SetNormalizedValue(245.0 / 255.0);
  Deliver();
  ASSERT_EQ(g.Harmonics.Count, 246);
  ASSERT_EQ(e.harmonicAxis.labels.GetCount(), 247);
  // The labels are spread evenly over 0 to 1, so label i sits at i / 246; label 123 is in the
  // middle at 0.5. The first and last labels are included to check both ends.
  for (int32_t i : {0, 1, 123, 246}) {
    const MAxisLabel& label = *e.harmonicAxis.labels.GetAt(i);
    EXPECT_DOUBLE_EQ(label.value, i / 246.0);
    EXPECT_EQ(ToUTF8String(label.content.GetData().GetText()), std::to_string(i));
  }
  EXPECT_EQ(e.magnitudesEditor->xRenderer, &e.harmonicAxis);
  EXPECT_EQ(e.phasesEditor->xRenderer, &e.harmonicAxis);
  EXPECT_TRUE(SameTable(g, Rebuilt(g)));
}

// --- events ------------------------------------------------------------------------------------------

TEST_F(SignalGeneratorEditorTest, EachSourceReachesItsOwnEvent) {
  MSignalGeneratorReference reference;
  MSignalGeneratorEditor& e = Make(reference);
  CountAll(e);
  const std::vector<int32_t> none;
  const std::vector<int32_t> once = {-1};
  // Expects records from one event and none from the other ten. An index of 0 means no event of
  // that kind, since the numbering starts at 1. The counters are cleared at the end, so checks can
  // follow one another.
  auto expectOnly = [&](int notifyIndex, int itemIndex, const std::vector<int32_t>& expected) {
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(Notified(n), n == notifyIndex ? expected : none) << "notify " << n;
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(Item(i), i == itemIndex ? expected : none) << "item " << i;
    ClearCounts();
  };

  for (int section = 0; section < 4; ++section) {
    e.sectionControls[size_t(section)]->SetNormalizedValue(0.3);
    Deliver();
    expectOnly(1, 0, once);
  }

  // Posted on the graph itself with index 7; the editor must pass the index on unchanged, and the
  // phases graph must reach a different event.
  e.magnitudesGraph.onValueChanged.Post({nullptr, nullptr, 7});
  Deliver();
  expectOnly(0, 5, {7});
  e.phasesGraph.onValueChanged.Post({nullptr, nullptr, 12});
  Deliver();
  expectOnly(0, 6, {12});

  // The advanced window's index holds two facts: 7 is odd and halves to 3, so it goes to item 4
  // with row 3, and 6 is even and goes to item 3 with the same row.
  MOnItemParams<int32_t> advanced{nullptr, nullptr, 7};
  e.OnAdvancedItem(advanced);
  // No Deliver here: the handler has to fire the editor's event directly.
  expectOnly(0, 4, {3});
  advanced.item = 6;
  e.OnAdvancedItem(advanced);
  expectOnly(0, 3, {3});

  e.viewer->phaseChanged.Post({nullptr, e.viewer});
  Deliver();
  expectOnly(2, 0, once);

  // The step sequencer window's events are the editor's items 1 and 2.
  EXPECT_EQ(&e.GetStepChangeEvent(), &e.item[0]);
  EXPECT_EQ(&e.GetStepTypeEvent(), &e.item[1]);
}

TEST_F(SignalGeneratorEditorTest, TheStepSequencerWindowWorksOnTheGeneratorsStepsAndIsReplacedOnTheNextClick) {
  MSignalGeneratorReference reference;
  MSignalGeneratorEditor& e = Make(reference);
  e.editButtons[1]->Click(0, 0);
  Deliver();
  ASSERT_NE(e.stepWindow, nullptr);
  MStepSequencerEditor* first = e.stepWindow;
  // The window edits the same generator object as the editor, so step changes need no copying
  // back.
  EXPECT_EQ(first->GetGenerator(), &e.GetGenerator());
  EXPECT_EQ(first->stepOwner, static_cast<MStepSequencerOwner*>(&e));
  EXPECT_EQ(ToUTF8String(first->id), "StepSequencerEditor");

  e.editButtons[1]->Click(0, 0);
  Deliver();
  // Only the presence and the ownership of the current window are checked; the pointer to the
  // first one is not used again, as that window may be deleted.
  EXPECT_NE(e.stepWindow, nullptr);
  EXPECT_TRUE(e.stepWindowOwned);
}

// --- the custom shape window ---------------------------------------------------------------------------

TEST_F(SignalGeneratorEditorTest, CancellingTheCustomShapeWindowLeavesTheTableOfTheRestoredEnvelope) {
  MSignalGeneratorReference reference;
  MSignalGeneratorEditor& e = Make(reference);
  CountAll(e);
  MSignalGenerator& g = e.GetGenerator();
  // Without full envelope depth an edit of the envelope might not show in the table, and the
  // comparisons below would prove nothing.
  e.sectionControls[1]->SetNormalizedValue(1.0);  // the envelope counts fully
  Deliver();
  ClearCounts();
  // Rebuilt from the settings, so it is the table the editor must return to, whatever state the
  // shown one is in.
  const MSignalGenerator before = Rebuilt(g);
  const int32_t points = g.Envelope.GetPointCount();

  bool editedTableDiffered = false;
  // Registered before the window opens: the code runs while the envelope window is modal, since
  // OnCustomShape returns only after that window has been closed.
  During<MEnvelopeEditor>([&](MEnvelopeEditor& open) {
    EXPECT_EQ(ToUTF8String(open.id), "signalenvelopeeditor");
    MEnvelope::Point p;
    p.x = 0.3;
    p.y = 0.9;
    g.Envelope.AddPoint(p);
    // Points are kept in order of x, so a point added at 0.3 has to be sorted into place before
    // the envelope is used.
    g.Envelope.SortPoints();
    open.PostNotify();
    GetGlobalEventProcessor().ProcessPendingEvents();
    // Read between the edit and the cancel. Without it, the final comparison would also pass if
    // the edit had never reached the table.
    editedTableDiffered = !SameTable(g, before);
    open.buttons->cancelButton->Click(0, 0);
    GetGlobalEventProcessor().ProcessPendingEvents();
  });
  MOnClickParams click{nullptr, e.editButtons[0], 0, 0};
  e.OnCustomShape(click);
  Deliver();
  EXPECT_EQ(answered, uint32_t(MModalValue::Cancel));
  EXPECT_TRUE(editedTableDiffered);
  // Cancel must take back the points themselves as well as the table, or the next rebuild would
  // bring the edit back.
  EXPECT_EQ(g.Envelope.GetPointCount(), points);
  EXPECT_TRUE(SameTable(g, before));
  EXPECT_FALSE(Notified(4).empty());
}

// --- the signal type menu --------------------------------------------------------------------------------

TEST_F(SignalGeneratorEditorTest, TheViewersRightClickOpensTheTypeMenuWhoseShapeChoiceSetsTheMainShape) {
  MSignalGeneratorReference reference;
  MSignalGeneratorEditor& e = Make(reference);
  CountAll(e);
  MSignalGenerator& g = e.GetGenerator();
  // The menu does not exist until the first right click.
  EXPECT_EQ(e.GetSignalTypeMenu().GetMenu(), nullptr);
  e.viewer->rightClicked.Fire(MOnClickParams{nullptr, e.viewer, 5, 5});
  MMenu* menu = e.GetSignalTypeMenu().GetMenu();
  ASSERT_NE(menu, nullptr);

  // Entry 13 of the menu stands for shape position 13, the built-in full saw.
  menu->SetSelected(13, false);
  Key(*menu, kEnter);
  Deliver();
  EXPECT_DOUBLE_EQ(g.ShapePosition, 13.0);
  EXPECT_DOUBLE_EQ(e.shape, 13.0);
  EXPECT_TRUE(SameTable(g, Rebuilt(g)));
  EXPECT_EQ(changes.items.size(), 1u);

  // The shape already set: rebuilt, repainted and announced all the same.
  g.Operations.Phase = 0.3;  // the table is now behind the settings
  ASSERT_FALSE(SameTable(g, Rebuilt(g)));
  e.viewer->rightClicked.Fire(MOnClickParams{nullptr, e.viewer, 5, 5});
  // Fetched again after the second right click, since the pointer from the first menu may no
  // longer be valid.
  menu = e.GetSignalTypeMenu().GetMenu();
  menu->SetSelected(13, false);
  Key(*menu, kEnter);
  Deliver();
  EXPECT_TRUE(SameTable(g, Rebuilt(g)));
  EXPECT_EQ(changes.items.size(), 2u);

  // Dismissed: nothing changes.
  e.viewer->rightClicked.Fire(MOnClickParams{nullptr, e.viewer, 5, 5});
  Key(*e.GetSignalTypeMenu().GetMenu(), kEscape);
  Deliver();
  EXPECT_DOUBLE_EQ(g.ShapePosition, 13.0);
  EXPECT_EQ(changes.items.size(), 2u);
}

// --- description and state ---------------------------------------------------------------------------------

TEST_F(SignalGeneratorEditorTest, TheTypeAttributeNamesABuiltInShapeInAnyCase) {
  struct Case {
    const char* text;
    double shape;
  };
  for (const Case& c :
       {Case{"sine", 5.0}, Case{"SINE", 5.0}, Case{"sInE", 5.0}, Case{"full saw", 13.0}, Case{"Full Saw", 13.0}}) {
    SCOPED_TRACE(c.text);
    MSignalGeneratorReference reference;
    MSignalGeneratorEditor& e = Make(reference);
    // Moved away from the default first; as sine is the default shape, the check could not
    // otherwise tell a parsed name from an ignored one.
    e.GetGenerator().ShapePosition = 1.0;
    MXMLItem item{MString("signalgeneratoreditor")};
    item.SetAttribute(MString("type"), MString(c.text));
    e.LoadFromXML(item);
    EXPECT_DOUBLE_EQ(e.GetGenerator().ShapePosition, c.shape);
    EXPECT_DOUBLE_EQ(e.shape, c.shape);
    EXPECT_TRUE(SameTable(e.GetGenerator(), Rebuilt(e.GetGenerator())));
  }

  MSignalGeneratorReference reference;
  MSignalGeneratorEditor& e = Make(reference);
  MXMLItem item{MString("signalgeneratoreditor")};
  item.SetAttribute(MString("type"), MString("nothing"));
  item.SetAttribute(MString("help"), MString("own help"));
  // Caught by hand because the message is checked too; reaching the line after the call counts as
  // a failure.
  try {
    e.LoadFromXML(item);
    ADD_FAILURE() << "no exception";
  } catch (const MException& error) {
    EXPECT_EQ(ToUTF8String(error.GetMessage()), "Invalid caption type identifier to parse (nothing).");
  }
  // The other attributes are still applied although the type is refused, and the shape keeps its
  // default.
  EXPECT_EQ(ToUTF8String(e.help), "own help");
  EXPECT_DOUBLE_EQ(e.GetGenerator().ShapePosition, 5.0);
}

TEST_F(SignalGeneratorEditorTest, TheControlDescriptionNameBuildsAnEditorWithItsOwnGenerator) {
  // The editor's creator has to be installed and the loader initialized before a description can
  // be loaded, or the element name would be unknown.
  MEditorCreators::Install();
  MControl::MXmlLoader::Initialize();
  MControl parent(nullptr, MString("parent"));
  MXMLItem description{MString("controls")};
  // The new item is attached to the description through its parent argument and is not deleted
  // here.
  auto* element = new MXMLItem(&description, MString("SignalGeneratorEditor"));
  element->SetAttribute(MString("type"), MString("Full saw"));
  MControl::MXmlLoader::LoadControls(&parent, &description, false);
  ASSERT_EQ(parent.children.GetCount(), 1);
  auto* created = dynamic_cast<MSignalGeneratorEditor*>(parent.children.GetAt(0));
  ASSERT_NE(created, nullptr);
  EXPECT_FALSE(created->HasOutsideGenerator());
  EXPECT_DOUBLE_EQ(created->GetGenerator().ShapePosition, 13.0);
  // A description gives no kind, so the editor gets kind 0 and the narrow layout, unlike the
  // editors made by the fixture.
  EXPECT_EQ(created->valueControlKind, 0u);
  EXPECT_FALSE(created->IsWide());
}

TEST_F(SignalGeneratorEditorTest, StateKeepsTheGeneratorUnderValueAndAMissingValueLoadsDefaults) {
  MSignalGeneratorReference reference;
  MSignalGeneratorEditor& e = Make(reference);
  MSignalGenerator& g = e.GetGenerator();
  g.ShapePosition = 3.5;
  g.StepDepth = 0.25;
  MXMLItem state{MString("state")};
  EXPECT_TRUE(e.SaveState(state));
  ASSERT_TRUE(state.HasSubItem(MString("value")));

  // Changed after saving, so the values found after loading can only come from the saved state.
  g.ShapePosition = 8.0;
  g.StepDepth = 0.0;
  e.LoadState(state);
  EXPECT_DOUBLE_EQ(g.ShapePosition, 3.5);
  EXPECT_DOUBLE_EQ(g.StepDepth, 0.25);

  // Without "value": read from an empty element, then rebuilt (the table
  // was left behind the settings here).
  g.ShapePosition = 9.0;
  // The reference takes the same route by hand: a copy that loads an empty element, which gives
  // the defaults and their table.
  MSignalGenerator expected(g);
  MXMLItem empty{MString("value")};
  expected.Load(empty);
  // Makes sure that the table really is out of date, so the match at the end shows that loading
  // rebuilt it.
  ASSERT_FALSE(SameTable(g, Rebuilt(g)));
  MXMLItem bare{MString("state")};
  e.LoadState(bare);
  EXPECT_DOUBLE_EQ(g.ShapePosition, expected.ShapePosition);
  EXPECT_TRUE(SameTable(g, expected));
}

TEST_F(SignalGeneratorEditorTest, TheCaptionCarriesTheShapePresetsRandomButtonAndPresetBar) {
  MSignalGeneratorReference reference;
  MSignalGeneratorEditor& e = Make(reference);
  // Collects the caption buttons in the order the editor owns them. The comparison is exact, so an
  // added, missing or moved button fails.
  std::vector<std::string> names;
  for (int32_t i = 0; i < e.ownedObjects.GetCount(); ++i)
    if (auto* b = dynamic_cast<MCaptionButton*>(e.ownedObjects[i])) names.push_back(ToUTF8String(b->name));
  EXPECT_EQ(names, (std::vector<std::string>{"Random", "presetbutton", "presetprevious", "presetnext"}));
}

TEST_F(SignalGeneratorEditorTest, HelpNamesTheEditorAndTheRandomizeTextRenders) {
  MSignalGeneratorReference reference;
  MSignalGeneratorEditor& e = Make(reference);
  e.SetHelp(MString("mine"));
  MXMLItem help{MString("help")};
  e.CollectHelpItems(help);
  EXPECT_EQ(ToUTF8String(help.GetAttributeOrDefault(MString("info"), MString())), "mine");
  EXPECT_EQ(ToUTF8String(help.GetAttributeOrDefault(MString("controlname"), MString())), "Signal-generator editor");
  // Only the beginning of the description is fixed; the rest of the text may change.
  EXPECT_EQ(ToUTF8String(help.GetAttributeOrDefault(MString("control"), MString())).rfind("Signal-generator is", 0),
            0u);
  EXPECT_TRUE(e.HasHelpPage());

  // The text closes <control> with </ctrl>; the reader still shows all of it.
  MSTML document;
  // The text is parsed and dumped as the reader shows it. The three parts looked for include the
  // closing words, so a text cut short at the mismatched tag would fail.
  document.SetText(e.randomizeButton->help);
  const std::string dump = DumpSTML(document);
  for (const char* part : {"Randomize button", "Ctrl", "instead of completely changing them."})
    EXPECT_NE(dump.find(part), std::string::npos) << part << "\n" << dump;
}

}  // namespace
}  // namespace vellisant::test
