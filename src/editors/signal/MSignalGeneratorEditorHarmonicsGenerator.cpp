/*
 * Edits the settings from which a generator derives its harmonics, along with the sample it may
 * analyse for them. The value rows and the position line write the generator's fields in place,
 * while a new seed or a loaded file is stored under its lock. These routes then meet in
 * OnSettingChanged, which runs the analysis under the lock, shows its report and the period found,
 * has the table rebuilt and notifies through the editor. The sample and period graphs draw from
 * audio buffers inside the generator, so the generator must outlive the window.
 */
#include "editors/signal/MSignalGeneratorEditorHarmonicsGenerator.h"

#include "controls/buttons/MButton.h"
#include "controls/content/MControlContent.h"
#include "controls/edit/MEdit.h"
#include "controls/values/MControlValue.h"
#include "controls/values/MValueButton.h"
#include "dsp/audiofiles/MAudioData.h"
#include "editors/graph/MGraphEditor.h"
#include "editors/signal/MSignalGeneratorEditor.h"
#include "editors/signal/SignalAudioFiles.h"
#include "foundation/MException.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MLock.h"
#include "foundation/threads/MRandom.h"
#include "graphics/MTextLayout.h"
#include "values/MUnitValues.h"
#include "windowing/layout/MLayoutClient.h"
#include "windowing/layout/MLayoutSide.h"

namespace {

constexpr uint8_t kTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;

MString T(const char* text) { return TranslateText(MString(text), MString()); }

const char* const kHarmonicityHelp =
    "<name>Harmonicity</name> controls how harmonic the generated timbre is. The 1st harmonic is the fundamental, "
    "the frequency that carries the pitch. The 2nd and the 4th harmonics lie one and two octaves above it and "
    "sound completely natural, the 3rd harmonic sounds a little less natural, and the 5th harmonic can already "
    "sound disharmonic, as can many of the harmonics above it.<p>At 100% only the octaves of the fundamental are "
    "allowed, so the timbre stays as harmonic as it can be. Lowering the value allows more and more disharmonic "
    "harmonics to appear in the timbre, and at 0% all frequencies are allowed alike. Values below 0% go further "
    "and prefer the disharmonic frequencies to the harmonic ones, which gives more ringing, bell-like and metallic "
    "timbres.";

// Text, lower limit and reset value of one percent row. The upper limit is 1.0 for each row, and
// the field it edits is not named here: it is found by the row's position.
struct Row {
  const char* id;
  const char* label;
  double minimum;
  double defaultValue;
  const char* help;
};

// Creates the panel without placing it; the caller puts it into a layout or makes it the window's
// client control.
MPanel* NewPanel(MControl& window, const char* id, const char* caption, const char* help) {
  auto* panel = new MPanel(&window, MString(id), true);
  panel->SetControlType(MControlType::Panel);
  panel->SetCaption(T(caption), MCaptionType::Normal);
  panel->SetHelp(T(help));
  return panel;
}

// The editor keeps the address of the axis, so both graph editors can share one axis object, which
// has to outlive them.
MGraphEditor* NewGraphEditor(MControl& panel, const char* id, const char* caption, const char* help,
                             MAxisRendererList& axis) {
  auto* graphs = new MGraphEditor(&panel, MString(id));
  graphs->SetCaption(T(caption), MCaptionType::Small);
  graphs->SetHelp(T(help));
  graphs->minimalClientSize = {MSignalGeneratorEditorHarmonicsGenerator::kGraphWidth,
                               MSignalGeneratorEditorHarmonicsGenerator::kGraphHeight};
  graphs->yRenderer = &axis;
  graphs->minY = -1.0;
  graphs->maxY = 1.0;
  // The complement is computed as an int, so it is cast back to the width of the options before
  // masking; the other option bits stay as they were.
  graphs->options &= uint16_t(~MGraphEditor::kBottomAxis);
  return graphs;
}

// Audio with a length but no channels, or channels but no length, counts as empty. This test
// decides whether a buffer is attached to a graph and whether the sample has to be read from its
// path.
bool HoldsSamples(const MAudioData& audio) noexcept { return audio.length > 0 && audio.channelCount > 0; }

}  // namespace

// Binds the rows and graphs to the generator and shows what it already holds. No analysis runs
// here, so opening the window leaves the harmonics unchanged; at most the sample is read again
// from its stored path.
MSignalGeneratorEditorHarmonicsGenerator::MSignalGeneratorEditorHarmonicsGenerator(MSignalGenerator* target,
                                                                                   MSignalGeneratorEditor* owner,
                                                                                   uint32_t kind)
    : MWindow(nullptr, MString("MSignalGeneratorHarmonicsGenerator")), generator(target), editor(owner) {
  InitAsWindow(owner, MString(), true, {0, 0}, {1, 1});
  MSignalGenerator::CustomSample& h = generator->Harmonics;
  // These point into the generator and stay the same for the window's life. Loading and analysis
  // replace the contents behind them, not the pointers.
  sampleData = &h.SampleData;
  periodData = &h.PeriodData;
  for (MAudioImageGraph* image : {&sampleImage, &periodImage}) {
    image->alpha = kImageAlpha;
    image->scale = MAudioImageGraph::Linear;
    image->flags = MGraph::kInteractive | MGraph::kVisible;
  }
  // Painted by its own overlay, so that a drag repaints the line alone.
  positionLine.flags = MGraph::kInteractive | MGraph::kVisible | MGraph::kOwnOverlay;
  // A drag writes the position straight into the generator; the handler added to OnChange further
  // down then starts the analysis.
  positionLine.value = &h.SamplePosition;
  // The labels run from -100 to 100 while the graphs run from -1 to 1, so a sample value of 0.5
  // lies at the label 50.
  yAxis.SetRange(-100, 100, 50);

  SetCaption(T("Harmonics generator"), MCaptionType::Normal);
  SetHelp(
      T("<name>Harmonics generator</name> is a powerful tool, that can generate various harmonics-based timbres "
        "and even analyze a sample file and extract harmonics from it."));
  // The rows edit the generator's fields, which are saved with the generator and not with these
  // controls.
  flags.savesubcontrolstate = false;
  closeRow.emplace(this);

  const Row generatorRows[] = {
      {"Harmonicity", "Harmonicity", -1.0, 0.5, kHarmonicityHelp},
      {"Slope", "Slope", -1.0, -0.5,
       "<name>Slope</name> defines the amount of higher harmonics compared to lower ones. When 0%, the higher "
       "harmonics have the same levels as lower ones. Typically you use values below 0%, which attenuates the "
       "higher harmonics making the resulting sound darker. Similarly values above 0% make the sound brighter."},
      {"Fullness", "Fullness", 0.0, 0.5,
       "<name>Fullness</name> controls the number of generated harmonics. With values around 0% the resulting "
       "timbers will contain only a few harmonics making the sound clear. Higher values increase number of "
       "harmonics making the timbre rich."},
      {"FundamentalMinimum", "Fundamental minimum", 0.0, 0.75,
       "<name>Fundamental minimum</name> controls the minimum level of the fundamental (1st harmonic). Most sounds "
       "have the fundamental very strong as it carries the pitch."},
  };
  const Row postRows[] = {
      {"Sharpen", "Sharpen", -1.0, 0.0,
       "<name>Sharpen</name> is a sort of soft compression/expanding unit. Values below 0% increase the level of "
       "silent harmonics, while values above 0% increase their level."},
      {"Noise", "Noise", 0.0, 0.0,
       "<name>Noise</name> defines amount of noise added to the timbre. Noise can make the results dirty providing "
       "much richer timbres."},
      {"Clean", "Clean", 0.0, 0.0,
       "<name>Clean</name> controls the threshold of a gate. It basically attenuates or removes harmonics below "
       "this level making the output cleaner."},
      {"Compress", "Compress", 0.0, 0.0,
       "<name>Compress</name> smallers dynamic range of the harmonics by increasing levels of the silent ones, but "
       "keeping levels of the loud ones."},
      {"Harmonize", "Harmonize", 0.0, 0.0,
       "<name>Harmonize</name> creates additional higher harmonics from existing ones. This is especially useful "
       "to transform rich dirty disharmonic timbres into similarly rich but more harmonic timbres."},
  };
  const Row ratioRow = {
      "SampleRatio", "Sample ratio", 0.0, 1.0,
      "<name>Sample ratio</name> controls the ratio between the harmonics generator and the sample analyzer. When "
      "this is 0% the sample analyzer is disabled. When this is 100% the harmonics generator is disabled."};
  // Matched with the rows by position alone: the four generator rows take 0 to 3, the five
  // post-processor rows 4 to 8 and the ratio row 9. A row that is added or moved needs its pointer
  // at the same place here, or it and the rows after it would edit the wrong fields.
  double* const fields[10] = {&h.Harmonicity,
                              &h.Slope,
                              &h.Fullness,
                              &h.FundamentalMinimum,
                              &h.PostProcessSharpen,
                              &h.PostProcessNoise,
                              &h.PostProcessClean,
                              &h.PostProcessCompress,
                              &h.PostProcessHarmonize,
                              &h.SampleRatio};
  size_t next = 0;
  // Takes the next free field on each call, so the calls must come in the order of the fields
  // array. The counter is captured by reference and carries on across the three groups of rows.
  auto addRow = [&](MControl& panel, const Row& row) {
    auto* value = new MValuePercents(MValueLink<double>(fields[next]), row.minimum, 1.0);
    // Used for a reset only. The row opens with whatever the generator's field holds.
    value->SetDefaultValue(row.defaultValue);
    MControlValue* control = CreateValueControl(panel, int32_t(kind), MContentRef::FromText(T(row.label), kTextFlags),
                                                MString(row.id), value, true);
    // Without a control nobody has taken over the value object, so it is deleted here. The slot in
    // valueControls then stays null and the counter still advances, which keeps the later rows on
    // their own fields.
    if (control == nullptr) {
      delete value;
    } else {
      control->SetHelp(T(row.help));
      control->changed.AddHandler(this, &MSignalGeneratorEditorHarmonicsGenerator::OnValueChanged);
      // Index 4 is the header's notify 5, the event it lists for Randomize, so an owner hears of a
      // changed row as it does of randomized harmonics. This comes besides the window's own
      // handler, which does the analysis.
      if (editor != nullptr) control->changed.AddHandler(&editor->notify[4], &NotifyEvent::Relay);
    }
    valueControls[next++] = control;
  };

  MPanel* generatorPanel = NewPanel(
      *this, "Generator", "Generator",
      "<name>Generator panel</name> contains parameters of the harmonics generator. By touching any of the "
      "parameters, the harmonics are changed, however only <reference>Random seed</reference> button changes the "
      "structure completely. Other parameters can be used to tweak the results.");
  // One top layout takes the generator panel and then the post-processor panel; the analyzer
  // becomes the client control and gets the space that is left.
  auto* top = new MLayoutTop(this);
  top->AppendControl(*generatorPanel);
  for (const Row& row : generatorRows) addRow(*generatorPanel, row);
  newSeedButton =
      new MButton(generatorPanel, MString("NewSeed"), MContentRef::FromText(T("Random seed"), kTextFlags),
                  MButton::Handler::Make(this, &MSignalGeneratorEditorHarmonicsGenerator::OnNewSeedClicked));
  newSeedButton->SetHelp(
      T("<name>Random seed button</name> generates a new series of harmonics. Pressing this button "
        "will create a whole new timbre."));
  (new MLayoutTop(generatorPanel))->AppendControl(*newSeedButton);

  MPanel* postPanel = NewPanel(
      *this, "PostProcessor", "Post-processor",
      "<name>Post-processor panel</name> contains parameters of the harmonics post-processor. The generator and "
      "sample analyzer first create a series of harmonics, the timbre. These harmonics are mixed depending on the "
      "<reference>Sample ratio</reference> parameter. After that the post-processor is engaged, which can further "
      "transform the harmonics in several ways.");
  top->AppendControl(*postPanel);
  for (const Row& row : postRows) addRow(*postPanel, row);

  MPanel* analyzer = NewPanel(
      *this, "SampleAnalyzer", "Sample analyzer",
      "<name>Sample analyzer panel</name> contains paramters of the sample analyzer. If there is no sample loaded, "
      "the sample analyzer is turned off. Note that the samples are not stored with the plugin settings, only path "
      "to the target sample file is stored, so it can be used only on the same computer. However generated "
      "harmonics are not destroyed until you modify the settings somehow.");
  SetClientControl(analyzer);
  addRow(*analyzer, ratioRow);
  fileButton = new MButton(analyzer, MString("File"), MContentRef::FromText(T("Load file"), kTextFlags),
                           MButton::Handler::Make(this, &MSignalGeneratorEditorHarmonicsGenerator::OnFileClicked));
  fileButton->SetHelp(T("<name>Load file button</name> lets you select a sample file to analyzer."));
  (new MLayoutTop(analyzer))->AppendControl(*fileButton);

  MString report;
  {
    // Copied under the lock because an analysis requested by automation can rewrite the message on
    // another thread. The text control is filled from the copy once the lock is free.
    MLockGuard guard(generator->LockTarget);
    report = h.AnalysisMessage;
  }
  log = new MMultiLineEdit(analyzer, MString("Log"), MString(), false);
  log->SetMultiLine(true);
  log->SetReadOnly(true);
  log->SetControlType(MControlType::Panel);
  log->layoutRatio.y = 0;
  // The report's two lines: the outcome, then the pitch and period found.
  log->rows = 2;
  log->SetText(report);
  (new MLayoutBottom(analyzer))->AppendControl(*log);

  auto* graphs = new MLayoutHorizontal(analyzer);
  sampleEditor = NewGraphEditor(
      *analyzer, "Sample", "Sample",
      "<name>Sample graph</name> shows the analyzed sample and contains a position mark which shows the position in "
      "the sample which is analyzed and the harmonics are extracted from. You can drag this vertical line to specify "
      "this position.",
      yAxis);
  // The graphs are members of this window, so the editor is given their addresses and not their
  // ownership.
  sampleEditor->AddGraph(&positionLine, false);
  sampleEditor->AddGraph(&sampleImage, false);
  positionLine.OnChange.AddHandler(this, &MSignalGeneratorEditorHarmonicsGenerator::OnPositionMoved);
  graphs->AppendControl(*sampleEditor);

  // Read only here, never when settings load: the path came from outside.
  if (!HoldsSamples(*sampleData) && !h.SampleFilePath.IsEmpty()) {
    try {
      // The file is read into a local object without the lock, which then covers just the copy
      // into the generator. If reading throws, the generator's sample has not been touched.
      MAudioData loaded;
      signal_audio_files::LoadCheckedAudioFile(loaded, h.SampleFilePath);
      MLockGuard guard(generator->LockTarget);
      *sampleData = loaded;
    } catch (const MException&) {
      // A sample that cannot be had leaves the graphs empty.
    }
  }
  // Tested again because the block above may just have filled the buffer. An empty buffer is left
  // unattached and its graph shows nothing.
  if (HoldsSamples(*sampleData)) sampleImage.SetAudio(sampleData);
  if (HoldsSamples(*periodData)) periodImage.SetAudio(periodData);

  periodEditor =
      NewGraphEditor(*analyzer, "SamplePeriod", "Period",
                     "<name>Period graph</name> shows the image of one period of the analyzed signal.", yAxis);
  periodEditor->AddGraph(&periodImage, false);
  graphs->AppendControl(*periodEditor);
}

MSignalGeneratorEditorHarmonicsGenerator::~MSignalGeneratorEditorHarmonicsGenerator() {
  // The graph editors refer to the member graphs and the axis: they go
  // while those exist.
  DeleteChildren(0);
}

// Turns the harmonics into the table the generator plays. The editor chooses between an immediate
// rebuild and one marked for the worker; without an editor the table is recalculated here on the
// calling thread.
void MSignalGeneratorEditorHarmonicsGenerator::Rebuild() {
  if (editor != nullptr) {
    editor->Rebuild();
  } else {
    generator->Recalculate();
  }
}

// Called after each analysis. The pointer is the same as before, but the analysis may have changed
// the period's length or emptied it, so the image is given it anew; null detaches a period that
// holds no samples.
void MSignalGeneratorEditorHarmonicsGenerator::AttachPeriod() {
  periodImage.SetAudio(HoldsSamples(*periodData) ? periodData : nullptr);
  periodEditor->Invalidate();
}

// The common route after a change of any setting, which must already be stored in the generator.
// The order matters: the analysis writes the spectrum from which Rebuild makes the table, so a
// rebuild placed first would still use the previous harmonics.
void MSignalGeneratorEditorHarmonicsGenerator::OnSettingChanged() {
  MString report;
  {
    // The audio thread rebuilds from the spectrum and the period this writes.
    MLockGuard guard(generator->LockTarget);
    generator->AnalyzeCustomSample();
    // Done here: a request left by automation would analyse again on the
    // audio thread, which allocates.
    generator->AnalysisPending = false;
    // Read under the same lock as the analysis, so the text belongs to this run and not to a later
    // one.
    report = generator->Harmonics.AnalysisMessage;
  }
  // From here on the lock is free, so updating the controls does not hold up the audio thread.
  log->SetText(report);
  AttachPeriod();
  Rebuild();
  // The editor repaints its viewer and graphs and tells its owner. With no editor there is nobody
  // to notify, and the method ends with the rebuild.
  if (editor != nullptr) {
    editor->Invalidate();
    editor->PostNotify();
  }
}

// Changes the seed and leaves the rows alone, so the same settings lead to another series of
// harmonics.
void MSignalGeneratorEditorHarmonicsGenerator::OnNewSeed() {
  const uint64_t seed = MRandom::NewSeed();
  {
    // The braces end this lock before OnSettingChanged takes it again, so the two are not nested.
    MLockGuard guard(generator->LockTarget);
    generator->Harmonics.Seed = seed;
  }
  OnSettingChanged();
}

// Cancelling the dialog, or a dialog that fails, leaves without a message. A file that cannot be
// loaded is reported and also ends here, with the old sample, its path and the harmonics still in
// place.
void MSignalGeneratorEditorHarmonicsGenerator::OnLoadFile() {
  MString path;
  try {
    if (!signal_audio_files::AskAudioFile(*this, T("Analyse audio file"), path)) return;
  } catch (const MException&) {
    return;
  }
  try {
    MAudioData loaded;
    signal_audio_files::LoadCheckedAudioFile(loaded, path);
    {
      // Sample and path change under one lock, so no other thread that takes it sees the path of
      // one file beside the samples of another. The path is what lets a later window read the
      // sample again.
      MLockGuard guard(generator->LockTarget);
      *sampleData = loaded;
      generator->Harmonics.SampleFilePath = path;
    }
    // Attached anew even though the pointer may be the same, because the samples behind it have
    // changed.
    sampleImage.SetAudio(sampleData);
    sampleEditor->Invalidate();
  } catch (const MException& error) {
    try {
      signal_audio_files::ShowAudioFileError(*this, error);
    } catch (const MException&) {
      // No error window to be had: nothing was changed either way.
    }
    return;
  }
  // Reached only with a new sample in place; the harmonics are now extracted from it.
  OnSettingChanged();
}

// Runs when the control has already written its field. An MException from the analysis or the
// rebuild stops here and does not travel back into the control that raised the event; the edited
// value stays.
void MSignalGeneratorEditorHarmonicsGenerator::OnValueChanged(MOnNotifyParams&) {
  try {
    OnSettingChanged();
  } catch (const MException&) {
  }
}

// The moved line has already stored the new position, so this is handled like a changed row.
void MSignalGeneratorEditorHarmonicsGenerator::OnPositionMoved(MOnNotifyParams& params) { OnValueChanged(params); }

// Keeps an MException inside the click handler, as OnValueChanged does; the new seed stays stored.
void MSignalGeneratorEditorHarmonicsGenerator::OnNewSeedClicked(MOnClickParams&) {
  try {
    OnNewSeed();
  } catch (const MException&) {
  }
}

void MSignalGeneratorEditorHarmonicsGenerator::OnFileClicked(MOnClickParams&) { OnLoadFile(); }
