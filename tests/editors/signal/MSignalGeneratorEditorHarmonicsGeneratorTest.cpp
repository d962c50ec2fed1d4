/*
 * Exercises the harmonics generator window: its value controls, the seed button, the loading of a
 * sample and the drawing of the sample and its period. A setting or a new sample position leads to
 * a fresh analysis, whose message appears in the log and whose magnitudes feed the generator's
 * table. Samples arrive in two ways, from a path already stored in the generator when the window
 * opens, or from the file dialog. The tests mostly bind a local generator, so fields can be
 * prepared before opening and read directly afterwards, and they check that a refused file leaves
 * the earlier sample, path and log in place.
 */
#include "SignalWindowsFixture.h"
#include "controls/buttons/MButton.h"
#include "controls/edit/MEdit.h"
#include "controls/values/MControlValue.h"
#include "editors/graph/MGraphEditor.h"
#include "editors/signal/MSignalGeneratorEditorHarmonicsGenerator.h"
#include "foundation/threads/MRandom.h"
#include "graphics/base/MInputEvent.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace vellisant::test {
namespace {

namespace fs = std::filesystem;
using Harmonics = MSignalGeneratorEditorHarmonicsGenerator;

// A snapshot by value: the generator rewrites its magnitudes in place, so a pointer kept from
// before an edit would show the new numbers.
std::vector<float> MagnitudesOf(const MSignalGenerator& g) {
  return {g.Harmonics.Magnitudes, g.Harmonics.Magnitudes + MSignalGenerator::kHarmonicCount};
}

class HarmonicsWindowTest : public SignalWindowsTest {
 protected:
  // Opened through the editor's button, so the path from the click to the created window is tested
  // along with the window. The window exists only after Deliver.
  Harmonics& Open(MSignalGeneratorEditor& e) {
    e.generatorButton->Click(0, 0);
    Deliver();
    auto* w = dynamic_cast<Harmonics*>(e.harmonicsWindow);
    EXPECT_NE(w, nullptr);
    return *w;
  }
  // Entries of valueControls may be null and are skipped. An unknown id records a failure with its
  // name, so the report says which control was missing.
  static MControlValue* Control(Harmonics& w, const char* id) {
    for (MControlValue* control : w.valueControls)
      if (control != nullptr && Text(control->id) == id) return control;
    ADD_FAILURE() << "no control " << id;
    return nullptr;
  }
  static std::string Log(Harmonics& w) { return Text(w.log->GetText()); }
};

// Unlike the advanced window, a reset here does not always give zero: Harmonicity and Fullness
// return to 0.5, Slope to -0.5, FundamentalMinimum to 0.75 and SampleRatio to 1.0. Out-of-range
// values are first moved to the nearer limit, such as Harmonicity from 2.0 to 1.0 and Fullness
// from -0.5 to 0.0.
TEST_F(HarmonicsWindowTest, StoredValuesAreClampedAndAResetGivesEachSettingsDefault) {
  MSignalGenerator target;
  MSignalGenerator::CustomSample& h = target.Harmonics;
  MSignalGeneratorReference reference(target);
  MSignalGeneratorEditor& e = Make(reference);
  struct Case {
    const char* id;
    double* field;
    double stored;
    double opened;
    double reset;
  } cases[] = {
      {"Harmonicity", &h.Harmonicity, 2.0, 1.0, 0.5},
      {"Slope", &h.Slope, 0.9, 0.9, -0.5},
      {"Fullness", &h.Fullness, -0.5, 0.0, 0.5},
      {"FundamentalMinimum", &h.FundamentalMinimum, 0.1, 0.1, 0.75},
      {"Sharpen", &h.PostProcessSharpen, -1.5, -1.0, 0.0},
      {"Noise", &h.PostProcessNoise, 0.3, 0.3, 0.0},
      {"Clean", &h.PostProcessClean, 0.2, 0.2, 0.0},
      {"Compress", &h.PostProcessCompress, 1.2, 1.0, 0.0},
      {"Harmonize", &h.PostProcessHarmonize, 0.6, 0.6, 0.0},
      {"SampleRatio", &h.SampleRatio, 0.3, 0.3, 1.0},
  };
  // The target has to hold these values before the window opens, since the clamping happens during
  // opening.
  for (const Case& c : cases) *c.field = c.stored;
  Harmonics& w = Open(e);
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(*c.field, c.opened) << c.id;
    MControlValue* control = Control(w, c.id);
    ASSERT_NE(control, nullptr);
    control->ResetToDefault();
    EXPECT_DOUBLE_EQ(*c.field, c.reset) << c.id;
  }
}

TEST_F(HarmonicsWindowTest, RandomSeedStoresTheSuccessiveStatesOfTheGlobalSeed) {
  MSignalGeneratorReference reference;
  MSignalGeneratorEditor& e = Make(reference);
  Harmonics& w = Open(e);
  // The start value uses the upper 32 bits as well, so a seed cut to 32 bits on its way to the
  // generator would not match.
  const uint64_t start = 0xFEDCBA9876543210ull;
  // Set after the window is open, so nothing drawn during opening can shift the expected sequence.
  MRandom::SetSeedSource(start);
  // The seed moves on before it is stored, so the first click gives start * 214013 + 2531011 and
  // not start itself. The unsigned product wraps modulo 2 to the power of 64, which the language
  // defines.
  const uint64_t first = start * 214013u + 2531011u;
  const uint64_t second = first * 214013u + 2531011u;
  const std::vector<float> before = MagnitudesOf(e.GetGenerator());
  w.newSeedButton->Click(0, 0);
  Deliver();
  EXPECT_EQ(e.GetGenerator().Harmonics.Seed, first);
  const std::vector<float> afterFirst = MagnitudesOf(e.GetGenerator());
  EXPECT_NE(afterFirst, before);
  w.newSeedButton->Click(0, 0);
  Deliver();
  EXPECT_EQ(e.GetGenerator().Harmonics.Seed, second);
  EXPECT_NE(MagnitudesOf(e.GetGenerator()), afterFirst);
}

TEST_F(HarmonicsWindowTest, WithoutASampleTheGraphsStayEmptyAndChangesStillRecalculate) {
  MSignalGenerator target;
  MSignalGeneratorReference reference(target);
  MSignalGeneratorEditor& e = Make(reference);
  Harmonics& w = Open(e);
  EXPECT_EQ(w.sampleImage.GetAudio(), nullptr);
  EXPECT_EQ(w.periodImage.GetAudio(), nullptr);
  EXPECT_EQ(Log(w), Text(target.Harmonics.AnalysisMessage));
  EventCounter harmonicsChanged;
  // Attached after opening, so the single record expected below comes from the slope edit alone.
  e.notify[4].AddHandler(&harmonicsChanged, &EventCounter::OnNotify);

  const std::vector<float> before = MagnitudesOf(target);
  // As automation leaves it: the window's own analysis answers it.
  target.AnalysisPending = true;
  target.RecalculatePending = false;
  Control(w, "Slope")->SetNormalizedValue(0.95);
  Deliver();
  EXPECT_EQ(Log(w), "Sample not loaded or too short.");
  EXPECT_EQ(w.sampleImage.GetAudio(), nullptr);
  EXPECT_EQ(w.periodImage.GetAudio(), nullptr);
  EXPECT_NE(MagnitudesOf(target), before);
  // The table is rebuilt at once, without a new analysis, and played from
  // the audio thread's next block.
  EXPECT_FALSE(target.RecalculatePending.load());
  // Called before the analysis flag is checked, so the check also covers a request raised by the
  // takeover itself.
  EXPECT_TRUE(target.RecalculateIfNeeded());
  EXPECT_FALSE(target.AnalysisPending.load());
  EXPECT_EQ(harmonicsChanged.sources.size(), 1u);
  // A missing sample is reported in the log only; no error window may interrupt a slider edit.
  EXPECT_EQ(modalLoops, 0);
}

TEST_F(HarmonicsWindowTest, AStoredPathIsReadOnlyWhenItNamesAnAbsoluteRegularAudioFile) {
  const std::string sine = Sound("sine.wav", WavBytes({441.0}));
  // Creating a file inside it makes folder.wav a directory whose name has an accepted extension.
  Sound("folder.wav/inner.txt", "x");
  const std::string fifo = Sounds() + "/pipe.wav";
  // Opening a pipe for reading blocks until a writer appears, so an editor that opened this path
  // would hang instead of failing.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string link = Sounds() + "/link.wav";
  fs::create_symlink(sine, link);
  // The contents are a valid wave file, so the extension is the only reason left to refuse it.
  const std::string text = Sound("sine.txt", WavBytes({441.0}));
  // Sparse: over the size limit without taking the disk.
  const std::string huge = Sound("huge.wav", "");
  // One byte above 2 to the power of 30, that is 1073741825 bytes.
  fs::resize_file(huge, (uintmax_t(1) << 30) + 1);
  struct Case {
    const char* name;
    std::string path;
    bool loads;
  } cases[] = {
      {"missing", Sounds() + "/missing.wav", false},
      {"fifo", fifo, false},
      {"directory", Sounds() + "/folder.wav", false},
      {"relative", fs::relative(sine).string(), false},
      {"other extension", text, false},
      {"too large", huge, false},
      {"regular", sine, true},
      {"link to a regular file", link, true},
  };
  for (const Case& c : cases) {
    MSignalGenerator target;
    target.Harmonics.SampleFilePath = FromUTF8String(c.path);
    MSignalGeneratorReference reference(target);
    MSignalGeneratorEditor& e = Make(reference);
    Harmonics& w = Open(e);
    EXPECT_EQ(modalLoops, 0) << c.name;
    // A path that is not loaded still stays stored, so opening the window does not alter the
    // user's settings.
    EXPECT_EQ(Text(target.Harmonics.SampleFilePath), c.path) << c.name;
    EXPECT_EQ(target.Harmonics.SampleData.length, c.loads ? 44100 : 0) << c.name;
    EXPECT_EQ(w.sampleImage.GetAudio(), c.loads ? &target.Harmonics.SampleData : nullptr) << c.name;
    // The window belongs to the fixture and would outlive this pass, while the editor in it is
    // bound to the local target. Pending events are delivered first, then the window is destroyed
    // before target and reference go out of scope.
    Deliver();
    editor = nullptr;
    window.reset();
  }
}

TEST_F(HarmonicsWindowTest, DraggingThePositionLineAnalysesTheNewPlaceAtOnce) {
  MSignalGenerator target;
  // A second at 441 Hz, then a second at 882 Hz.
  target.Harmonics.SampleFilePath = FromUTF8String(Sound("two.wav", WavBytes({441.0, 882.0})));
  // The position is a fraction of the whole sample: 0.1 of 88200 is frame 8820, inside the first
  // second, and 0.6 is frame 52920, inside the second one.
  target.Harmonics.SamplePosition = 0.1;
  MSignalGeneratorReference reference(target);
  MSignalGeneratorEditor& e = Make(reference);
  Harmonics& w = Open(e);
  ASSERT_EQ(target.Harmonics.SampleData.length, 88200);
  w.OnSettingChanged();
  const std::string low = Log(w);
  // A period at 441 Hz is 44100 / 441 = 100 samples and the log gives 101. At 882 Hz the period is
  // 50 samples and the log gives 51.
  EXPECT_NE(low.find("length of a period 101 samples"), std::string::npos) << low;
  ASSERT_EQ(w.periodImage.GetAudio(), &target.Harmonics.PeriodData);

  MGraphEditor& graphs = *w.sampleEditor;
  ASSERT_TRUE(w.positionLine.HasTransform());
  const auto at = graphs.GetPositionInWindow();
  // Sends an event at a given sample position. The line answers in pixels relative to the graph
  // editor, so the editor's place in the window is added, and y is the middle of the graph area.
  auto send = [&](uint32_t type, double position) {
    MInputEvent event;
    event.type = type;
    event.x = at.x + TruncatePixel(w.positionLine.XToPixel(position));
    event.y = at.y + (graphs.graphRect.top + graphs.graphRect.bottom) / 2;
    return w.positionLine.ProcessInput(graphs, event);
  };
  ASSERT_NE(send(kInputLeftDown, 0.1), 0);
  ASSERT_NE(send(kInputMove, 0.6), 0);
  send(kInputLeftUp, 0.6);
  // A rendered period image is dropped for the next paint.
  w.periodImage.Render(*w.periodEditor);
  ASSERT_GT(w.periodImage.GetImage().GetWidth(), 0);
  Deliver();
  // The mouse position was cut to a whole pixel, so the result can only be close to 0.6.
  EXPECT_NEAR(target.Harmonics.SamplePosition, 0.6, 0.01);
  const std::string high = Log(w);
  EXPECT_NE(high.find("length of a period 51 samples"), std::string::npos) << high;
  EXPECT_EQ(high, Text(target.Harmonics.AnalysisMessage));
  EXPECT_EQ(w.periodImage.GetAudio(), &target.Harmonics.PeriodData);
  EXPECT_EQ(w.periodImage.GetImage().GetWidth(), 0);
}

TEST_F(HarmonicsWindowTest, AnalysingAFileStoresItsPathAndRenewsBothGraphsAndTheLog) {
  Sound("sine.wav", WavBytes({441.0}));
  Sound("empty.wav", "");
  Sound("header.wav", WavBytes({}));
  Sound("huge.wav", "");
  fs::resize_file(Sounds() + "/huge.wav", (uintmax_t(1) << 30) + 1);
  // One frame more than a channel may hold, in a file well under 1 GiB.
  const uint32_t frames = (uint32_t(1) << 26) + 1;
  fs::resize_file(Sound("long.wav", Wav8Header(frames)), 44 + frames);
  MSignalGenerator target;
  MSignalGeneratorReference reference(target);
  MSignalGeneratorEditor& e = Make(reference);
  Harmonics& w = Open(e);
  MSignalGenerator::CustomSample& h = target.Harmonics;

  ChooseFile(Sounds(), "sine.wav");
  w.fileButton->Click(0, 0);
  Deliver();
  EXPECT_EQ(Text(h.SampleFilePath), Sounds() + "/sine.wav");
  EXPECT_EQ(h.SampleData.length, 44100);
  EXPECT_EQ(w.sampleImage.GetAudio(), &h.SampleData);
  EXPECT_EQ(w.periodImage.GetAudio(), &h.PeriodData);
  const std::string report = Log(w);
  // A search limited to position 0 tests for a prefix; the details after the first sentence are
  // free.
  EXPECT_EQ(report.rfind("Sample analyzed successfuly.", 0), 0u) << report;
  EXPECT_EQ(report, Text(h.AnalysisMessage));

  // Failures: the message in the error window, the sample and path kept.
  struct Case {
    const char* name;
    const char* message;
  } cases[] = {{"empty.wav", "Invalid file contents. No WAVe header found."},
               {"header.wav", "Invalid file contents. Invalid data chunk length."},
               {"huge.wav", "Audio file too large."},
               {"long.wav", "Audio file too large."}};
  for (const Case& c : cases) {
    // Emptied for each case, so exactly one message per failed load is required.
    answers->seen.clear();
    ChooseFile(Sounds(), c.name);
    answers->Button(0);
    w.OnLoadFile();
    Deliver();
    EXPECT_EQ(answers->seen, std::vector<std::string>{c.message}) << c.name;
    EXPECT_EQ(Text(h.SampleFilePath), Sounds() + "/sine.wav") << c.name;
    EXPECT_EQ(h.SampleData.length, 44100) << c.name;
    EXPECT_EQ(Log(w), report) << c.name;
  }

  // Cancelled: nothing.
  answers->seen.clear();
  ChooseFile(Sounds(), "");
  w.OnLoadFile();
  Deliver();
  EXPECT_TRUE(answers->seen.empty());
  EXPECT_EQ(Text(h.SampleFilePath), Sounds() + "/sine.wav");
}

TEST_F(HarmonicsWindowTest, TheWindowCarriesItsCaptionHelpAndGraphLayout) {
  MSignalGeneratorReference reference;
  MSignalGeneratorEditor& e = Make(reference);
  Harmonics& w = Open(e);
  EXPECT_EQ(Text(w.caption), "Harmonics generator");
  for (MGraphEditor* graphs : {w.sampleEditor, w.periodEditor}) {
    // Both graphs share one layout and one y axis renderer, and the range of -1 to 1 is that of
    // the sample values. The bottom axis option is off.
    EXPECT_EQ(graphs->minimalClientSize.x, Harmonics::kGraphWidth);
    EXPECT_EQ(graphs->minimalClientSize.y, Harmonics::kGraphHeight);
    EXPECT_DOUBLE_EQ(graphs->minY, -1.0);
    EXPECT_DOUBLE_EQ(graphs->maxY, 1.0);
    EXPECT_EQ(graphs->yRenderer, &w.yAxis);
    EXPECT_EQ(graphs->options & MGraphEditor::kBottomAxis, 0);
  }
  EXPECT_EQ(Text(w.sampleEditor->id), "Sample");
  EXPECT_EQ(Text(w.periodEditor->id), "SamplePeriod");
  EXPECT_TRUE(w.log->IsReadOnly());
  EXPECT_TRUE(w.log->IsMultiLine());
}

}  // namespace
}  // namespace vellisant::test
