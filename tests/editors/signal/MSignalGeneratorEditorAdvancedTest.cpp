/*
 * Drives the advanced window of the signal generator editor from the outside: each test builds an
 * editor on a reference, opens the window through the editor's button or handler, changes controls
 * or clicks switches, and checks the generator's fields, its wave table and the events that fire.
 * Edits go from a control into the generator and on to the window's and the editor's events.
 * Handlers are attached after opening and before the edit, and Deliver runs before events are
 * counted. The last tests load audio files through scripted dialogs, where the choice must be set
 * up before the load starts.
 */
#include "SignalWindowsFixture.h"
#include "controls/buttons/MButton.h"
#include "controls/buttons/MCaptionButton.h"
#include "controls/values/MControlValue.h"
#include "editors/envelope/MEnvelopeEditor.h"
#include "editors/graph/MGraphEditor.h"
#include "editors/signal/MSignalGeneratorEditorAdvanced.h"
#include "editors/signal/MSignalGeneratorEditorHarmonicsGenerator.h"
#include "foundation/MTaggedValue.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vellisant::test {
namespace {

using Advanced = MSignalGeneratorEditorAdvanced;
using Harmonics = MSignalGeneratorEditorHarmonicsGenerator;

// Exact comparison, with no tolerance, over kTableLength + 1 entries: the one entry past the
// nominal length must match too.
bool SameTable(const MSignalGenerator& a, const MSignalGenerator& b) {
  return std::equal(a.GetWaveTable(), a.GetWaveTable() + MSignalGenerator::kTableLength + 1, b.GetWaveTable());
}

// Returns a copy, so a table read before a load can still be compared after the generator's own
// array has been overwritten.
std::vector<float> CustomTable(const MSignalGenerator& g) {
  return {g.GetCustomTable(), g.GetCustomTable() + MSignalGenerator::kTableLength};
}

// A switch caption button clicked as the style's button does it.
void ClickSwitch(MCaptionButton& button) {
  // The state flips before the event fires, because a handler that reads IsSwitchedOn must already
  // see the new state.
  button.SetSwitchedOn(!button.IsSwitchedOn());
  button.onClick.Fire(MOnItemParams<MCaptionButton*>{nullptr, nullptr, &button});
}

class AdvancedWindowTest : public SignalWindowsTest {
 protected:
  // The window is looked up only after the click has been delivered. Opening again deletes the
  // window opened before, so a reference returned here must not be used after another opening.
  Advanced& Open(MSignalGeneratorEditor& e) {
    e.advancedButton->Click(0, 0);
    Deliver();
    auto* w = dynamic_cast<Advanced*>(e.advancedWindow);
    EXPECT_NE(w, nullptr);
    return *w;
  }
};

TEST_F(AdvancedWindowTest, OpeningEitherWindowTwiceDeletesTheFirst) {
  MSignalGeneratorReference reference;
  MSignalGeneratorEditor& e = Make(reference);
  // Both windows go through the same steps, picked by a pointer to the opening handler and a
  // pointer to the editor field that holds the window.
  struct Case {
    const char* name;
    void (MSignalGeneratorEditor::*open)(MOnClickParams&);
    MControl* MSignalGeneratorEditor::*window;
  } cases[] = {{"advanced", &MSignalGeneratorEditor::OnAdvanced, &MSignalGeneratorEditor::advancedWindow},
               {"harmonics", &MSignalGeneratorEditor::OnHarmonicsGenerator, &MSignalGeneratorEditor::harmonicsWindow}};
  for (const Case& c : cases) {
    MOnClickParams click;
    (e.*c.open)(click);
    Deliver();
    MControl* first = e.*c.window;
    ASSERT_NE(first, nullptr) << c.name;
    bool gone = false;
    // The window owns the sentinel, so the flag turns true when the window is destroyed. The flag
    // is a local of this pass, so the first window has to be gone before the pass ends.
    first->AddOwnedObject(new GoneSentinel(gone));
    (e.*c.open)(click);
    Deliver();
    EXPECT_TRUE(gone) << c.name;
    EXPECT_NE(e.*c.window, nullptr) << c.name;
    // Only the addresses are compared, since first is already deleted here and must not be
    // dereferenced.
    EXPECT_NE(e.*c.window, first) << c.name;
  }
  EXPECT_EQ(Text(e.advancedWindow->id), "AdvancedShapeEditor");
  EXPECT_EQ(Text(e.harmonicsWindow->id), "MSignalGeneratorHarmonicsGenerator");
  EXPECT_GE(e.advancedWindow->minimalClientSize.x, Advanced::kMinClientWidth);
}

// The field pointers lead straight into the bound target, so the checks read what the editor
// writes in place. Values inside a control's range survive opening and values outside move to the
// nearer end: Depth 3.0 becomes 1.0, Skew -2.0 becomes -1.0, and the phase of harmonic 5 goes from
// -0.5 to 0.0, because harmonic phases start at zero.
TEST_F(AdvancedWindowTest, StoredValuesAreClampedAtOpeningAndEveryResetGivesZero) {
  MSignalGenerator target;
  MSignalGenerator::Transformations& ops = target.Operations;
  MSignalGeneratorReference reference(target);
  MSignalGeneratorEditor& e = Make(reference);
  struct Case {
    const char* name;
    double* field;
    double stored;
    double opened;
  } cases[] = {
      {"Depth", &target.Depth, 3.0, 1.0},
      {"Phase", &ops.Phase, 1.5, 1.0},
      {"Skew", &ops.Skew, -2.0, -1.0},
      {"FullSkew", &ops.FullSkew, 0.4, 0.4},
      {"Halve", &ops.Halve, -0.3, -0.3},
      {"5", &ops.Harmonic[3], 1.25, 1.0},
      {"5phase", &ops.HarmonicPhase[3], -0.5, 0.0},
      {"8phase", &ops.HarmonicPhase[6], 0.7, 0.7},
  };
  // Stored before Open, because opening the window is what clamps them.
  for (const Case& c : cases) *c.field = c.stored;
  Advanced& w = Open(e);
  // One list of the three groups lets each case find its control by id, whichever group it belongs
  // to.
  std::vector<MControlValue*> controls = {w.depthControl};
  controls.insert(controls.end(), w.shapeControls.begin(), w.shapeControls.end());
  controls.insert(controls.end(), w.harmonicControls.begin(), w.harmonicControls.end());
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(*c.field, c.opened) << c.name;
    auto found = std::find_if(controls.begin(), controls.end(),
                              [&](MControlValue* control) { return Text(control->id) == c.name; });
    ASSERT_NE(found, controls.end()) << c.name;
    (*found)->ResetToDefault();
    // No Deliver stands between the reset and this check: the control must write the field
    // directly and not through a queued event.
    EXPECT_DOUBLE_EQ(*c.field, 0.0) << c.name;
  }
}

// The switch has to stay usable while its transform is off, or the transform could not be turned
// on again. That is why the transform editor itself stays enabled and only its graph is disabled.
TEST_F(AdvancedWindowTest, ADisabledTransformShowsDisabledContentsWhileItsSwitchTurnsItOn) {
  MSignalGenerator target;
  target.Operations.TransformEnable = 0;
  target.Operations.AmplitudeTransformEnable = 1;
  MSignalGeneratorReference reference(target);
  MSignalGeneratorEditor& e = Make(reference);
  Advanced& w = Open(e);
  EventCounter changes;
  w.changed.AddHandler(&changes, &EventCounter::OnNotify);

  EXPECT_TRUE(w.transformEditor->IsEffectivelyEnabled());
  EXPECT_FALSE(w.transformEditor->graphEditor->IsEffectivelyEnabled());
  EXPECT_TRUE(w.amplitudeTransformEditor->graphEditor->IsEffectivelyEnabled());
  EXPECT_FALSE(w.enabledButtons[0]->IsSwitchedOn());
  EXPECT_TRUE(w.enabledButtons[1]->IsSwitchedOn());
  EXPECT_EQ(Text(w.enabledButtons[0]->name), "Enabled");

  // Cleared first, so the flag read after the click shows what the click did and not a request
  // left from opening.
  target.RecalculatePending = false;
  ClickSwitch(*w.enabledButtons[0]);
  Deliver();
  EXPECT_EQ(target.Operations.TransformEnable, 1);
  EXPECT_TRUE(w.transformEditor->graphEditor->IsEffectivelyEnabled());
  EXPECT_EQ(changes.sources.size(), 1u);
  // The editor took the change: the table is rebuilt at once (the picture
  // shows it) and played from the next block.
  EXPECT_FALSE(target.RecalculatePending.load());
  EXPECT_TRUE(target.RecalculateIfNeeded());

  // This switch starts on, so the click covers the opposite direction: the graph becomes disabled
  // and the editor around it stays enabled.
  ClickSwitch(*w.enabledButtons[1]);
  Deliver();
  EXPECT_EQ(target.Operations.AmplitudeTransformEnable, 0);
  EXPECT_FALSE(w.amplitudeTransformEditor->graphEditor->IsEffectivelyEnabled());
  EXPECT_TRUE(w.amplitudeTransformEditor->IsEffectivelyEnabled());
}

// A depth edit raises only the window's changed event, a shape edit also raises the editor's third
// notify event, and a harmonic edit raises OnHarmonicChange instead of changed.
TEST_F(AdvancedWindowTest, EachControlReachesItsOwnEvents) {
  MSignalGeneratorReference reference;
  MSignalGeneratorEditor& e = Make(reference);
  Advanced& w = Open(e);
  EventCounter changes, transformations, harmonics;
  w.changed.AddHandler(&changes, &EventCounter::OnNotify);
  e.notify[2].AddHandler(&transformations, &EventCounter::OnNotify);
  w.OnHarmonicChange.AddHandler(&harmonics, &EventCounter::OnNotify);
  struct Case {
    const char* name;
    std::function<void()> edit;
    size_t changed, transformed, harmonic;
  } cases[] = {
      {"Depth", [&] { w.depthControl->SetNormalizedValue(0.4); }, 1, 0, 0},
      {"Phase", [&] { w.shapeControls[0]->SetNormalizedValue(0.7); }, 1, 1, 0},
      {"Halve", [&] { w.shapeControls[3]->SetNormalizedValue(0.2); }, 1, 1, 0},
      {"harmonic", [&] { w.harmonicControls[4]->SetNormalizedValue(0.9); }, 0, 0, 1},
      {"transform",
       [&] {
         // Posted by hand in place of a real edit; the window must pass the transform editor's
         // event on as its own change.
         w.transformEditor->changed.Post(MOnNotifyParams{nullptr, w.transformEditor});
       },
       1, 0, 0},
  };
  for (const Case& c : cases) {
    // Cleared before each case, so the expected counts are per edit and not running totals.
    changes.sources.clear();
    transformations.sources.clear();
    harmonics.sources.clear();
    c.edit();
    Deliver();
    EXPECT_EQ(changes.sources.size(), c.changed) << c.name;
    EXPECT_EQ(transformations.sources.size(), c.transformed) << c.name;
    EXPECT_EQ(harmonics.sources.size(), c.harmonic) << c.name;
  }
  // The control maps 0 to 1 onto -1 to 1, so the 0.7 set above gives -1 + 2 * 0.7 = 0.4.
  EXPECT_DOUBLE_EQ(e.GetGenerator().Operations.Phase, 0.4);
}

TEST_F(AdvancedWindowTest, AHarmonicReportsTwiceItsRowForTheAmplitudeAndOneMoreForThePhase) {
  MSignalGeneratorReference reference;
  MSignalGeneratorEditor& e = Make(reference);
  Advanced& w = Open(e);
  // Harmonic n sits at row k = n - 2 and has two neighbouring controls, 2k for the amplitude and
  // 2k + 1 for the phase. Half of the tag, rounded down, is the row, and its lowest bit tells the
  // phase from the amplitude.
  for (int32_t n = 2; n <= 8; ++n) {
    const int32_t k = n - 2;
    MControlValue* amplitude = w.harmonicControls[size_t(2 * k)];
    MControlValue* phase = w.harmonicControls[size_t(2 * k + 1)];
    EXPECT_EQ(Text(amplitude->id), std::to_string(n));
    EXPECT_EQ(Text(phase->id), std::to_string(n) + "phase");
    EXPECT_EQ(amplitude->attachedData.Get(Advanced::kHarmonicTag)->GetValue(), 2 * k);
    EXPECT_EQ(phase->attachedData.Get(Advanced::kHarmonicTag)->GetValue(), 2 * k + 1);
  }

  EventCounter even, odd;
  e.item[2].AddHandler(&even, &EventCounter::OnItem);
  e.item[3].AddHandler(&odd, &EventCounter::OnItem);
  // Harmonic 5: index 6 for its amplitude, 7 for its phase, both row 3.
  w.harmonicControls[6]->SetNormalizedValue(0.75);
  Deliver();
  EXPECT_DOUBLE_EQ(e.GetGenerator().Operations.Harmonic[3], 0.5);
  // The event carries the row, 6 / 2 = 3, and not the tag 6, which only decides which of the two
  // events fires.
  EXPECT_EQ(even.items, std::vector<int32_t>{3});
  EXPECT_TRUE(odd.items.empty());
  // The own generator's table follows at once.
  MSignalGenerator rebuilt(e.GetGenerator());
  rebuilt.Recalculate();
  EXPECT_TRUE(SameTable(e.GetGenerator(), rebuilt));

  w.harmonicControls[7]->SetNormalizedValue(0.25);
  Deliver();
  // Phases run from 0 to 1, so 0.25 is stored as it is, while the amplitude's range of -1 to 1
  // turned 0.75 into 0.5.
  EXPECT_DOUBLE_EQ(e.GetGenerator().Operations.HarmonicPhase[3], 0.25);
  EXPECT_EQ(even.items, std::vector<int32_t>{3});
  EXPECT_EQ(odd.items, std::vector<int32_t>{3});
}

// --- the audio-file dialogs ------------------------------------------------------------------

TEST_F(AdvancedWindowTest, ACustomSampleLoadsIntoTheTableAndAFailedOneChangesNothing) {
  MSignalGeneratorReference reference;
  MSignalGeneratorEditor& e = Make(reference);
  Sound("sine.wav", WavBytes({441.0}));
  Sound("empty.wav", "");
  Advanced& w = Open(e);
  MSignalGenerator& g = e.GetGenerator();
  EventCounter editorChanges;
  e.changed.AddHandler(&editorChanges, &EventCounter::OnNotify);

  // Cancelled: nothing happens and nothing is shown.
  const std::vector<float> initial = CustomTable(g);
  // Depth is disabled as long as the custom sample is off; the successful load below enables it.
  EXPECT_FALSE(w.depthControl->IsEffectivelyEnabled());
  ChooseFile(Sounds(), "");
  w.OnLoadCustomSample();
  Deliver();
  // One modal loop is the file dialog alone, so no error window followed.
  EXPECT_EQ(modalLoops, 1);
  EXPECT_EQ(CustomTable(g), initial);
  EXPECT_EQ(g.CustomSampleEnabled, 0);

  // A zero-length file: the reader's message in the error window.
  ChooseFile(Sounds(), "empty.wav");
  // The answer to the error window is set up before the load, because the load itself opens that
  // window.
  answers->Button(0);
  w.OnLoadCustomSample();
  Deliver();
  ASSERT_EQ(answers->seen.size(), 1u);
  EXPECT_EQ(answers->seen[0], "Invalid file contents. No WAVe header found.");
  EXPECT_EQ(CustomTable(g), initial);
  EXPECT_EQ(g.CustomSampleEnabled, 0);
  EXPECT_TRUE(editorChanges.sources.empty());

  // Through the panel's caption button, as the style's button fires it.
  EXPECT_EQ(Text(w.loadButton->name), "Load");
  ChooseFile(Sounds(), "sine.wav");
  w.loadButton->onClick.Fire(MOnItemParams<MCaptionButton*>{nullptr, nullptr, w.loadButton});
  Deliver();
  // Still the one message of the failed load, so this load raised none.
  EXPECT_EQ(answers->seen.size(), 1u);
  const std::vector<float> loaded = CustomTable(g);
  EXPECT_NE(loaded, initial);
  // One period of the sine over the 8192 points, peak-normalised.
  EXPECT_NEAR(*std::max_element(loaded.begin(), loaded.end()), 1.0f, 1e-3f);
  EXPECT_EQ(g.CustomSampleEnabled, 1);
  EXPECT_TRUE(w.depthControl->IsEffectivelyEnabled());
  EXPECT_FALSE(editorChanges.sources.empty());
  // The custom sample stores no path.
  EXPECT_TRUE(g.Harmonics.SampleFilePath.IsEmpty());
  // One entry per opened dialog: the cancelled, the failed and the successful load make three.
  EXPECT_EQ(filterSeen, (std::vector<std::vector<std::string>>(3, {"flac", "mp3", "wav"})));
}

TEST_F(AdvancedWindowTest, BothDialogsListTheSameSortedExtensionsAndShareTheLastFolder) {
  MSignalGeneratorReference reference;
  MSignalGeneratorEditor& e = Make(reference);
  const std::string folder = Home() + "/deep/folder";
  WriteFile("deep/folder/sine.wav", WavBytes({441.0}));
  Advanced& w = Open(e);
  ChooseFile(folder, "sine.wav");
  w.OnLoadCustomSample();
  Deliver();
  e.generatorButton->Click(0, 0);
  Deliver();
  auto* h = dynamic_cast<Harmonics*>(e.harmonicsWindow);
  ASSERT_NE(h, nullptr);
  // An empty name cancels this dialog: only the folder and the filter it opens with matter here.
  ChooseFile(folder, "");
  h->OnLoadFile();
  Deliver();
  ASSERT_EQ(folderSeen.size(), 2u);
  // Index 1 is the harmonics window's dialog, which must start in the folder last used by the
  // other window's dialog.
  EXPECT_EQ(folderSeen[1], folder);
  EXPECT_EQ(filterSeen, (std::vector<std::vector<std::string>>(2, {"flac", "mp3", "wav"})));
  // Cancelled: no path stored.
  EXPECT_TRUE(e.GetGenerator().Harmonics.SampleFilePath.IsEmpty());
}

}  // namespace
}  // namespace vellisant::test
