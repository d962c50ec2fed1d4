// The modulator editor's Follower, Envelope, Random and Pitch pages, their
// section panels and the handlers behind them.

#include "adapter/editor/MLFOEditor.h"
#include "adapter/editor/MLFOEditorBuild.h"
#include "controls/buttons/MButton.h"
#include "controls/buttons/MCaptionButton.h"
#include "controls/buttons/MCheckBox.h"
#include "controls/values/MControlValue.h"
#include "controls/values/MSwitcher.h"
#include "controls/values/MTracker.h"
#include "controls/values/MValueButton.h"
#include "dynamics/editor/MDynamicsProcessorAdvancedSettings.h"
#include "editors/records/MRecordValue.h"
#include "editors/settings/MADSREditor.h"
#include "foundation/threads/MLock.h"
#include "plugin/MLockOrder.h"
#include "plugin/editor/CreateParameterControl.h"
#include "values/MValueEnum.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace lfo_editor;

namespace {

// The step constants as single-precision values widened to double.
constexpr double kTimeSmallStep = double(0.001f);
// Widening keeps the single-precision error: 0.01f becomes about 0.0099999998, not 0.01, so a
// comparison with a plain double literal would not match.
constexpr double kTimeLargeStep = double(0.01f);
constexpr double kVolumeSmallStep = double(0.0004f);
constexpr double kVolumeLargeStep = double(0.1f);

template <class V>
using Bound = MRecordValue<V, double>;

// The bounds and the default are in the record's own units, and both steps are the same whatever
// the maximum is: a range up to 0.1 has ten large steps, one up to 1.0 has a hundred.
Bound<MValueTimeMS>* Time(MPluginParameter& record, double maximum, double fallback) {
  auto* value = new Bound<MValueTimeMS>(record.asFloat.value, 0.0, maximum);
  value->SetSmallStep(kTimeSmallStep);
  value->SetLargeStep(kTimeLargeStep);
  value->SetDefaultValue(fallback);
  return value;
}

// Range, steps and default are set on the inner time value before the squared scale goes around
// it. A caller therefore passes the default as the record stores it, such as 0.1 for the release,
// not as a position on the scale.
MValue* SquaredTime(MPluginParameter& record, double maximum, double fallback) {
  return new MBoundValueScaleSqr(Time(record, maximum, fallback), true);
}

// Volumes keep their steps where they stay within 1 % of the range.
Bound<MValueVolume>* Volume(MPluginParameter& record, double fallback) {
  auto* value = new Bound<MValueVolume>(record.asFloat.value, 0.0, 1.0);
  double small = kVolumeSmallStep;
  double large = kVolumeLargeStep;
  if (small > 0.01) {
    small = 0.01;
    large = 0.1;
  }
  value->SetSmallStep(small);
  value->SetLargeStep(large);
  value->SetDefaultValue(fallback);
  return value;
}

MValue* Percents(MPluginParameter& record, double minimum, double maximum, double fallback) {
  auto* value = new Bound<MValuePercents>(record.asFloat.value, minimum, maximum);
  value->SetDefaultValue(fallback);
  return value;
}

// The record holds the base-10 logarithm of the frequency, so the range runs from about 1.301 (20
// Hz) to 4.301 (20 kHz). The default must be a logarithm too: 50 Hz is passed as std::log10(50.0),
// about 1.699, and a plain 50 would lie far outside the range.
MValue* LogFrequency(MPluginParameter& record, double fallback) {
  auto* value = new Bound<MValueFrequencyLog>(record.asFloat.value, std::log10(20.0), std::log10(20000.0));
  value->SetDefaultValue(fallback);
  return value;
}

// One value class serves decibel levels and cents here, so the unit appears only through the
// format text, and the bounds must be given in that same unit.
MValue* Number(MPluginParameter& record, double minimum, double maximum, double fallback, const char* format) {
  auto* value = new MRecordFloatValue(record.asFloat.value, minimum, maximum);
  value->SetDefaultValue(fallback);
  value->SetFormat(MString(format));
  return value;
}

// Edits the integer member of the record where the other helpers use the float one, so it suits
// records that keep their value there. The default is fixed at 0, which the range has to contain,
// as -10..10 and -24..24 do.
MValue* Whole(MPluginParameter& record, int32_t minimum, int32_t maximum) {
  auto* value = new MRecordIntegerValue(record.asInteger.value, minimum, maximum);
  value->SetDefaultValue(0);
  value->SetFormat(MString("{+0}"));
  return value;
}

// Lets a caption button, which links to a bool, work directly on one of the modulator's byte
// flags. The byte must hold 0 or 1, the two values a bool can have; the assertion stops the build
// where the sizes differ.
bool* FlagOf(uint8_t& flag) noexcept {
  static_assert(sizeof(bool) == sizeof(uint8_t));
  return reinterpret_cast<bool*>(&flag);
}

// A field of the modulator that holds an enumeration's index.
MValueLink<int> IndexLink(uint32_t& field) noexcept { return MValueLink<int>(reinterpret_cast<int*>(&field)); }

// Joins "Follower" and "Attack" to "Follower/Attack". The callers pass c_str() of the temporary
// result, which lives until the end of the full expression, so the called function must not keep
// the pointer.
std::string Key(const char* section, const char* id) { return std::string(section) + "/" + id; }

}  // namespace

// --- shared parts -------------------------------------------------------------------------------

MPanel* MLFOEditor::AddSection(MContainer& page, const char* id, const char* caption, const char* helpKey) {
  // The gap has to be made before the panel is stacked, or it would not separate the panel from
  // what stands above it. Stacking also leaves a new layout as the page's last one, so controls
  // meant for the page's grid must be placed before the first section is added.
  Gap(page);
  auto* panel = new MPanel(&page, MString(id), true);
  panel->SetCaption(T(caption), MCaptionType::Small);
  panel->SetHelp(Help(helpKey));
  Stack(page, *panel);
  return panel;
}

void MLFOEditor::AddProjectionControls(MPanel& panel, int32_t kind, MPluginParameter& phase, MPluginParameter& interval,
                                       const char* helpSection) {
  // The record stores a fraction of a full turn: the default phase of 0.75 is 270 degrees, and the
  // default interval of 0.5 is 180 degrees in a range that reaches two turns.
  auto* phaseValue = new Bound<MValueDegreesFrom01>(phase.asFloat.value, 0.0, 1.0);
  phaseValue->SetDefaultValue(0.75);
  AddControl(panel, kind, "Phase", "Phase", phaseValue, Key(helpSection, "Phase").c_str(), &phase);
  auto* intervalValue = new Bound<MValueDegreesFrom01>(interval.asFloat.value, 0.0, 2.0);
  intervalValue->SetDefaultValue(0.5);
  AddControl(panel, kind, "Interval", "Interval", intervalValue, Key(helpSection, "Interval").c_str(), &interval);
}

MPanel* MLFOEditor::AddProjectionPanel(MContainer& page, int32_t kind, uint8_t& flag, MPluginParameter& phase,
                                       MPluginParameter& interval, const char* helpSection) {
  // The button is linked to the modulator's own flag byte, so the flag has to outlive the window.
  // The caller keeps the returned panel in a member, because ApplyPanelStates later needs it to
  // set the enabled state of the contents.
  MPanel* panel = AddSection(page, "Project", "Project onto the LFO shape", Key(helpSection, "Project").c_str());
  auto* enabled = new MCaptionButton(MString("enabled"), Icon(MStdIcon::Enable), true, MValueLink<bool>(FlagOf(flag)));
  enabled->help = Help(Key(helpSection, "Project/enabled").c_str());
  enabled->onClick.AddHandler(this, &MLFOEditor::OnProjectionEnableChanged);
  // The current count as the index puts the button behind whatever the panel already owns.
  InsertCaptionButton(*panel, panel->ownedObjects.GetCount(), enabled);
  NewGrid(*panel, Columns(kind, 4));
  AddProjectionControls(*panel, kind, phase, interval, helpSection);
  return panel;
}

void MLFOEditor::CreateSideChainCheckBox(MContainer& page) {
  // One input bus is the main input alone, so the box needs a count of at least two. The count is
  // read while the page is built; a window that is already built does not follow a later change.
  if (adapter->GetInputBusCount() <= 1) return;
  auto* box = new MCheckBox(&page, MString("SideChain"), Text("Use side-chain"),
                            MValueLink<uint8_t>(GetStateByte(modulator->sideChain)));
  // The Follower, Envelope and Pitch pages each call this method and their boxes share one
  // modulator field and one help text, so the choice made on one page holds for the others.
  box->SetHelp(Help("Pages/SideChain"));
  Stack(page, *box);
}

// --- the pages ----------------------------------------------------------------------------------

void MLFOEditor::BuildFollowerPage(MContainer& page, int32_t kind) {
  MAdapterLFO& m = *modulator;
  // This grid must stay the page's last layout until the advanced settings button has been placed
  // and given its span, because both steps look up the last layout.
  NewGrid(page, Columns(kind, 4));
  struct Timing {
    const char* id;
    const char* caption;
    MPluginParameter* record;
    double maximum;
    double fallback;
    bool timing;
  };
  const Timing timings[] = {
      {"Attack", "Attack", &m.followerAttack, 1.0, 0.01, true},
      {"Release", "Release", &m.followerRelease, 1.0, 0.1, true},
      {"Hold", "Hold", &m.followerHold, 1.0, 0.0, true},
      {"RMSLength", "RMS length", &m.followerRMSLength, 0.1, 0.01, false},
  };
  for (const Timing& t : timings) {
    // The id is also the second half of the help key. Renaming one here without its help entry
    // leaves the control with an empty help text.
    MControlValue* control = AddControl(page, kind, t.id, t.caption, SquaredTime(*t.record, t.maximum, t.fallback),
                                        Key("Follower", t.id).c_str(), t.record);
    // The follower's processor is set up from a separate settings structure, so a new field value
    // has to be copied there and Setup run again. The rows marked as timing do this on every
    // change.
    if (t.timing && control != nullptr) control->changed.AddHandler(this, &MLFOEditor::OnFollowerTimingChanged);
  }
  // Both level records hold decibels directly, from -120 to 0, unlike the threshold further down,
  // which is stored as a volume from 0 to 1.
  AddControl(page, kind, "LevelMin", "Level min", Number(m.followerLevelMin, -120.0, 0.0, -50.0, "{+0.2} dB"),
             "Follower/LevelMin", &m.followerLevelMin);
  AddControl(page, kind, "LevelMax", "Level max", Number(m.followerLevelMax, -120.0, 0.0, 0.0, "{+0.2} dB"),
             "Follower/LevelMax", &m.followerLevelMax);
  auto* advanced = new MButton(&page, MString("Advanced"), Text("Advanced detector settings"));
  advanced->onClick.AddHandler(this, &MLFOEditor::OnAdvancedDetectorSettings);
  Place(page, *advanced);
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    // The cast guards against a last layout of another class, in which case the button simply
    // keeps a single cell. Two columns are a whole row of the slider grid and half a row of the
    // four-column one.
    if (auto* grid = dynamic_cast<MLayoutGrid*>(LastLayout(page))) grid->SetSpan(*advanced, 2, true);
  }
  AddControl(page, kind, "LFOAmount", "LFO modulation", Percents(m.followerLFOModulation, 0.0, 1.0, 0.0),
             "Follower/LFOAmount", &m.followerLFOModulation);
  CreateSideChainCheckBox(page);

  MPanel* panel = AddSection(page, "Advanced", "Advanced", "Follower/Advanced");
  auto* mode =
      new MSwitcher(panel, MString("Mode"), new MValueEnum<MAdapterLFOFollowerMode>(IndexLink(m.followerMode)), true);
  // This panel gets no grid of its own. Place uses whatever layout is last and leaves a control
  // unplaced when there is none, so the labelled switcher has to come before the check box and the
  // tracker.
  Labeled(*panel, "Mode", *mode, Help("Follower/Advanced/Mode"));
  auto* maximize =
      new MCheckBox(panel, MString("Maximize"), Text("Maximize"), MValueLink<uint8_t>(&m.followerMaximize));
  maximize->layoutRatio.x = 0;
  Place(*panel, *maximize);
  auto* threshold = new MTracker(
      panel, MString("Threshold"),
      new MBoundValueScaleSqr(Volume(m.followerThreshold, m.followerThreshold.asFloat.defaultValue), true), true);
  // The text of "Maximize" explains the threshold it drives.
  threshold->SetHelp(Help("Follower/Advanced/Threshold"));
  Place(*panel, *threshold);
  // The tracker is built by hand and not through AddControl, so it must be entered in the refresh
  // list here; otherwise it would go on showing the old threshold after a preset load.
  AddValueControl(threshold);

  followerProjectionPanel =
      AddProjectionPanel(page, kind, m.followerProject, m.followerPhase, m.followerIntervalSize, "Follower");

  panel = AddSection(page, "BandPass", "Bandpass", "Follower/BandPass");
  NewGrid(*panel, Columns(kind, 6));
  // The two defaults are the ends of the range, 20 Hz and 20 kHz, so a reset of both limits opens
  // the band to its full width.
  AddControl(*panel, kind, "Minimum", "Minimum", LogFrequency(m.followerBandPassMin, std::log10(20.0)),
             "Follower/Minimum", &m.followerBandPassMin);
  AddControl(*panel, kind, "Maximum", "Maximum", LogFrequency(m.followerBandPassMax, std::log10(20000.0)),
             "Follower/Maximum", &m.followerBandPassMax);
  // The default is one over the square root of two. It is set on the inner value, in units of Q,
  // before the fourth-power scale is put around it.
  auto* q = new MRecordFloatValue(m.followerBandPassQ.asFloat.value, 0.05, 10.0);
  q->SetDefaultValue(0.7071067811865476);
  AddControl(*panel, kind, "Q", "Q", new MBoundValueScalePower4(q, true), "Follower/Q", &m.followerBandPassQ);
}

void MLFOEditor::BuildEnvelopePage(MContainer& page, int32_t kind) {
  MAdapterLFO& m = *modulator;
  MLFO::EnvelopeSettings& e = m.envelope;
  auto* mode = new MSwitcher(&page, MString("Mode"),
                             new MValueEnum<MAdapterLFOEnvelopeMode>(IndexLink(m.envelopeTrigger)), true);
  AddLabeledControl(page, Text("Mode"), *mode);
  // The enabled states depend on the trigger mode, so a mode change runs the whole Refresh instead
  // of waiting for the next one from outside.
  mode->changed.AddHandler(this, &MControl::RefreshThunk);
  // With sliders the page keeps the layout it has after the labelled switcher; the other kinds
  // start a grid of four columns below it.
  if (kind != 0) NewGrid(page, 4);
  thresholdOnControl =
      AddControl(page, kind, "Threshold On", "Threshold On",
                 new MBoundValueScaleSqr(Volume(e.thresholdOn, e.thresholdOn.asFloat.defaultValue), true),
                 "Envelope/Threshold On", &e.thresholdOn);
  thresholdOffControl =
      AddControl(page, kind, "Threshold Off", "Threshold Off",
                 new MBoundValueScaleSqr(Volume(e.thresholdOff, e.thresholdOff.asFloat.defaultValue), true),
                 "Envelope/Threshold Off", &e.thresholdOff);
  envelopeRMSControl =
      AddControl(page, kind, "RMSLength", "RMS length", SquaredTime(e.rmsLength, 0.1, e.rmsLength.asFloat.defaultValue),
                 "Envelope/RMSLength", &e.rmsLength);
  AddControl(page, kind, "LFOAmount", "LFO modulation", Percents(e.lfoModulation, 0.0, 1.0, 0.0), "Envelope/LFOAmount",
             &e.lfoModulation);
  CreateSideChainCheckBox(page);
  // The switch is a field of the modulator itself, while phase and interval belong to its envelope
  // settings.
  envelopeProjectionPanel = AddProjectionPanel(page, kind, m.envelopeProject, e.phase, e.intervalSize, "Envelope");

  Gap(page);
  adsrEditor = new MADSREditor(&page, MString("Envelope.ADSR"), MADSRReference::Link(e.adsr), kind, false, false);
  adsrEditor->SetControlType(MControlType::Panel);
  adsrEditor->SetCaption(T("Shape"), MCaptionType::Small);
  // The shape editor is the page's client control and not another top strip, so it gets the area
  // which the strips above leave over.
  page.SetClientControl(adsrEditor);
}

void MLFOEditor::BuildRandomPage(MContainer& page, int32_t kind) {
  MAdapterLFO& m = *modulator;
  MLFO::RandomizerSettings& r = m.randomizer;
  // Two columns for every kind of control, unlike the other pages here, which widen their grid for
  // knobs and value buttons.
  NewGrid(page, 2);
  AddControl(page, kind, "Speed", "Speed", Percents(r.speed, -10.0, 10.0, 0.0), "Random/Speed", &r.speed);
  AddControl(page, kind, "Smoothness", "Smoothness", Percents(r.smoothness, 0.0, 1.0, 1.0), "Random/Smoothness",
             &r.smoothness);
  AddControl(page, kind, "LFOAmount", "LFO modulation", Percents(r.lfoModulation, 0.0, 1.0, 0.0), "Random/LFOAmount",
             &r.lfoModulation);
  randomProjectionPanel = AddProjectionPanel(page, kind, m.randomizerProject, r.phase, r.intervalSize, "Random");
}

void MLFOEditor::BuildPitchPage(MContainer& page, int32_t kind) {
  MAdapterLFO& m = *modulator;
  MLFO::PitchSettings& p = m.pitch;
  NewGrid(page, Columns(kind, 4));
  AddControl(page, kind, "MinFrequency", "Min frequency", LogFrequency(p.minFrequency, std::log10(20.0)),
             "Pitch/MinFrequency", &p.minFrequency);
  AddControl(page, kind, "MaxFrequency", "Max frequency", LogFrequency(p.maxFrequency, std::log10(20000.0)),
             "Pitch/MaxFrequency", &p.maxFrequency);
  AddControl(page, kind, "LFOAmount", "LFO modulation", Percents(p.lfoModulation, 0.0, 1.0, 0.0), "Pitch/LFOAmount",
             &p.lfoModulation);
  CreateSideChainCheckBox(page);

  MPanel* panel = AddSection(page, "Detector", "Detector", "Pitch/Detector");
  NewGrid(*panel, Columns(kind, 4));
  // These limits bound what the detector recognises and are separate records from the pair at the
  // top of the page. The captions are the same, so the ids and help keys carry "Rec" to keep them
  // apart. The range is again 20 Hz to 20 kHz, with defaults of 50 Hz and 2 kHz.
  AddControl(*panel, kind, "MinFrequencyRec", "Min frequency", LogFrequency(p.minRecognizedFrequency, std::log10(50.0)),
             "Pitch/MinFrequencyRec", &p.minRecognizedFrequency);
  AddControl(*panel, kind, "MaxFrequencyRec", "Max frequency",
             LogFrequency(p.maxRecognizedFrequency, std::log10(2000.0)), "Pitch/MaxFrequencyRec",
             &p.maxRecognizedFrequency);
  // A new grid makes the next four controls start on a fresh row of their own; with sliders they
  // carry on in the two-column grid.
  if (kind != 0) NewGrid(*panel, 4);
  const MPluginParameter& s = p.stabilization;
  // The limits come from the record and are sorted, so a record whose minimum is above its maximum
  // still gives a proper range.
  auto* stabilization =
      new Bound<MValueTimeMS>(p.stabilization.asFloat.value, std::min(s.asFloat.minimum, s.asFloat.maximum),
                              std::max(s.asFloat.minimum, s.asFloat.maximum));
  const double span = std::max(s.asFloat.minimum, s.asFloat.maximum) - std::min(s.asFloat.minimum, s.asFloat.maximum);
  // The steps are a thousandth and a hundredth of the range: a span of 0.5 gives 0.0005 and 0.005.
  // Equal limits give a span of 0, where the fixed steps of 1 and 10 keep a step from becoming
  // zero.
  stabilization->SetSmallStep(span > 0.0 ? span * 0.001 : 1.0);
  stabilization->SetLargeStep(span > 0.0 ? span * 0.01 : 10.0);
  stabilization->SetDefaultValue(s.asFloat.defaultValue);
  AddControl(*panel, kind, "Stabilization", "Stabilization", stabilization, "Pitch/Stabilization", &p.stabilization);
  // The help key has three parts because the auto-tune panel on this page has a "Speed" as well.
  AddControl(*panel, kind, "Speed", "Speed", Percents(p.speed, 0.0, 1.0, p.speed.asFloat.defaultValue),
             "Pitch/Detector/Speed", &p.speed);
  AddControl(*panel, kind, "Accuracy", "Accuracy",
             Percents(p.detectionAccuracy, 0.0, 1.0, p.detectionAccuracy.asFloat.defaultValue), "Pitch/Accuracy",
             &p.detectionAccuracy);
  // The volume is used without the squared scale that the follower and envelope thresholds have.
  AddControl(*panel, kind, "Threshold", "Threshold", Volume(p.threshold, p.threshold.asFloat.defaultValue),
             "Pitch/Detector/Threshold", &p.threshold);

  panel = AddSection(page, "Shift", "Shift", "Pitch/Shift");
  NewGrid(*panel, Columns(kind, 6));
  AddControl(*panel, kind, "Octaves", "Octaves", Whole(p.shift.octaves, -10, 10), "Pitch/Octaves", &p.shift.octaves);
  AddControl(*panel, kind, "Semitones", "Semitones", Whole(p.shift.semitones, -24, 24), "Pitch/Semitones",
             &p.shift.semitones);
  AddControl(*panel, kind, "Cents", "Cents", Number(p.shift.cents, -100.0, 100.0, 0.0, "{+0.1}"), "Pitch/Cents",
             &p.shift.cents);

  autoTunePanel = AddSection(page, "Auto-tune", "Auto-tune", "Pitch/Auto-tune");
  auto* enabled =
      new MCaptionButton(MString("enabled"), Icon(MStdIcon::Enable), true, MValueLink<bool>(FlagOf(m.autoTuneEnable)));
  enabled->help = Help("Pitch/Auto-tune/enabled");
  // The projection handler serves this button too, since ApplyPanelStates covers the auto-tune
  // panel along with the three projection panels.
  enabled->onClick.AddHandler(this, &MLFOEditor::OnProjectionEnableChanged);
  InsertCaptionButton(*autoTunePanel, autoTunePanel->ownedObjects.GetCount(), enabled);
  NewGrid(*autoTunePanel, Columns(kind, 4));
  AddControl(*autoTunePanel, kind, "Speed", "Speed", Percents(p.autoTuneSpeed, 0.0, 1.0, 0.5), "Pitch/Auto-tune/Speed",
             &p.autoTuneSpeed);
  AddControl(*autoTunePanel, kind, "Depth", "Depth", Percents(p.autoTuneDepth, 0.0, 1.0, 0.5), "Pitch/Auto-tune/Depth",
             &p.autoTuneDepth);
}

// --- handlers -----------------------------------------------------------------------------------

void MLFOEditor::OnFollowerTimingChanged(MOnNotifyParams&) { SetUpFollower(); }

void MLFOEditor::SetUpFollower() {
  // Copies the edited timing fields into the follower's settings and prepares the processor from
  // them. It runs after a timing edit on the page and after a change in the advanced settings
  // window. The guards release the locks in reverse order on every way out, the early return
  // included.
  MAdapterLFO& m = *modulator;
  // The processing lock first: the audio thread reads the follower's
  // processor while it holds it, and Setup allocates.
  MOrderedLockGuard processing(adapter->processingLock, MLockLevel::Processing);
  MOrderedLockGuard first(adapter->settingsLock, MLockLevel::Settings);
  MOrderedLockGuard second(adapter->GetSettingsLock(), MLockLevel::Shape);
  // Not prepared yet: the preparation for a rate will set it up.
  if (!(m.sampleRate > 0.0)) return;
  MDynamicsProcessorFollower& f = m.follower;
  // Five settings are overwritten from the modulator's fields; the rest of the structure keeps
  // what the advanced settings window has put there.
  f.settings.sampleRate = m.sampleRate;
  f.settings.attack = m.followerAttack.asFloat.value.Load();
  f.settings.release = m.followerRelease.asFloat.value.Load();
  f.settings.rmsLength = m.followerRMSLength.asFloat.value.Load();
  f.settings.peakHold = m.followerHold.asFloat.value.Load();
  // Setup takes the settings as a whole, so all of the assignments must come before it, and the
  // state is attached after it to the processor just prepared.
  f.processor.Setup(f.settings);
  MDynamicsProcessorFollower::AttachSettings(f.processor, f.state);
  // The detector of the band-pass depends on the same sample rate, so it is prepared under the
  // same locks.
  MAdapterLFO::PrepareLevelDetector(m.followerBandPass, m.sampleRate);
}

void MLFOEditor::OnProjectionEnableChanged(CaptionParams&) { ApplyPanelStates(); }

void MLFOEditor::OnAdvancedDetectorSettings(MOnClickParams&) { OpenAdvancedDetectorSettings(); }

void MLFOEditor::OpenAdvancedDetectorSettings() {
  MAdapterLFO& m = *modulator;
  // The previous window works on the same follower, so it is let go before its successor is built.
  // Should the construction throw, the holder is left empty and not pointing to an old window.
  advancedSettings.Set(nullptr, true);
  // The window works on the modulator's own follower, settings and band-pass, so the modulator
  // must outlive it. The lock handed over is the one SetUpFollower takes last.
  auto* window = new MDynamicsProcessorAdvancedSettings(m.follower, m.follower.settings, m.followerBandPass,
                                                        T("Advanced settings"), MString("AdvancedDetectorSettings"),
                                                        &adapter->GetSettingsLock());
  // The holder takes the window before anything else is done with it, so a later exception does
  // not leak it.
  advancedSettings.Set(window, true);
  {
    MGlobalLockGuard lock;
    // Connected before the window is shown, so that the first edit already reaches SetUpFollower.
    // The block ends the global lock before ShowModeless runs.
    window->changed.AddHandler(this, &MLFOEditor::OnFollowerTimingChanged);
  }
  // The call returns while the window is still open, which is why a member has to own it and not
  // this function.
  window->ShowModeless(this);
}
