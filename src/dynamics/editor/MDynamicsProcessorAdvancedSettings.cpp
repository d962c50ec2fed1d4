/*
 * Builds the window that edits a follower's detector settings, its two drawn shapes and the
 * side-chain equalizer in place. Check boxes and mode lists work on copies held by the window, and
 * their handlers write those copies to the settings before relaying the change event. The shape
 * graphs edit the follower's own envelopes, so their changes need no copying, just the relay. The
 * equalizer draws into an editor owned by this window, which the destructor detaches because the
 * equalizer lives longer.
 */
#include "dynamics/editor/MDynamicsProcessorAdvancedSettings.h"

#include "controls/buttons/MCaptionButton.h"
#include "controls/buttons/MCheckBox.h"
#include "controls/content/MControlContent.h"
#include "controls/values/MSwitcher.h"
#include "dsp/equalizer/editor/MEqualizerEditorGraphs.h"
#include "dynamics/MDynamicsProcessorSideChain.h"
#include "editors/graph/MGraphEditor.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/MTextLayout.h"
#include "values/MValueList.h"
#include "windowing/layout/MLayoutClient.h"
#include "windowing/layout/MLayoutGrid.h"
#include "windowing/layout/MLayoutSide.h"

namespace {

constexpr uint32_t kExclusive = MERWLock::kExclusive;
constexpr uint8_t kTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;
constexpr int32_t kModeCount = 8;

// Indexed by the numeric value of the mode: the lists edit an int that is cast straight to and
// from MAttackReleaseMode. Reordering the names without the enumeration would show one mode and
// store another.
const char* const kModeNames[kModeCount] = {"Slowest", "Slow",    "Medium", "Fast",
                                            "Fastest", "Extreme", "Custom", "Custom (logarithmic)"};

const char* const kAttackModeHelp =
    "<name>Attack shape</name> controls the shape of attack stage. The shape defines the ratio between pumping and "
    "distortion, and the attack time depends on it as well. Slow modes pump more and distort less, fast modes "
    "distort more and pump less. The two custom modes let you draw the shape yourself in the <name>Custom attack "
    "shape</name> graph, which maps the difference between the input level and the envelope value (X axis) to the "
    "speed of the envelope (Y axis). A flat line at 100 % behaves like the Slow mode; raising the right point to "
    "400 % makes the envelope follow big jumps four times faster at first; lowering the left point to 0 % slows "
    "the envelope down as it nears the level.";
const char* const kReleaseModeHelp =
    "<name>Release shape</name> controls the shape of release stage. The shape defines the ratio between pumping "
    "and distortion, and the release time depends on it as well. Slow modes pump more and distort less, fast modes "
    "distort more and pump less. The two custom modes let you draw the shape yourself in the <name>Custom release "
    "shape</name> graph, which maps the difference between the input level and the envelope value (X axis) to the "
    "speed of the envelope (Y axis). A flat line at 100 % behaves like the Slow mode; raising the right point to "
    "400 % makes the envelope follow big jumps four times faster at first; lowering the left point to 0 % slows "
    "the envelope down as it nears the level.";

// Translation happens when the window is built, so the tables and help texts can stay plain
// constant strings.
MString T(const char* text) { return TranslateText(MString(text)); }
MContentRef Caption(const char* text) { return MContentRef::FromText(T(text), kTextFlags); }

// True for the two modes whose curve the user draws; the other modes leave the matching graph
// editor disabled.
bool DrawsShape(int mode) noexcept {
  return mode == int(MAttackReleaseMode::Custom) || mode == int(MAttackReleaseMode::CustomLogarithmic);
}

// Creates the panel without placing it. Each caller does that itself, through a layout or as the
// client control.
MPanel* AddPanel(MControl* parent, const char* id, const char* caption) {
  auto* panel = new MPanel(parent, MString(id), true);
  panel->SetControlType(MControlType::Panel);
  panel->SetCaption(T(caption), MCaptionType::Normal);
  return panel;
}

// Binds the graph to its envelope, lock and point limit first, and then shows it in a new editor,
// so the editor never sees the graph's initial private envelope. The graph stays a member of the
// window; the editor just refers to it.
MGraphEditor* AddShapeEditor(MControl& host, MLayout& layout, const char* id, const char* caption,
                             MEnvelopeGraph& graph, MEnvelope& envelope, MSynchronizer* lock) {
  // The shape is the follower's; an envelope the graph made for itself goes.
  graph.SetEnvelope(&envelope, false);
  graph.SetLock(lock);
  // No more points than a load of the shape keeps.
  graph.MaxPointCount = MEnvelope::kMaxPoints;
  auto* editor = new MGraphEditor(&host, MString(id));
  // Held until the function returns, so the editor's set-up and its insertion into the layout
  // happen as one step under the window lock.
  MSynchronizationGuard guard(host.GetWindowLock(), kExclusive);
  editor->SetCaption(T(caption), MCaptionType::Normal);
  editor->minimalClientSize = {200, 200};
  editor->AddGraph(&graph, true);
  layout.AppendControl(*editor);
  return editor;
}

}  // namespace

MDynamicsProcessorAdvancedSettings::MDynamicsProcessorAdvancedSettings(MDynamicsProcessorFollower& follower_,
                                                                       MDynamicsProcessorFollower::Settings& settings_,
                                                                       MDynamicsProcessorSideChain& sideChain_,
                                                                       const MString& caption, const MString& id,
                                                                       MSynchronizer* settingsLock)
    : MWindow(nullptr, id), follower(follower_), settings(settings_), sideChain(sideChain_) {
  // No parent window is given, so this is a top-level window.
  InitAsWindow(nullptr, caption, true, {0, 0}, {0, 0});
  flags.savesubcontrolstate = false;

  // The bar has no Cancel: edits reach the settings at once and no earlier state is kept to go
  // back to.
  buttons.emplace(this, false);
  auto* row = new MLayoutHorizontal(this);

  auto* left = new MContainer(this, MString("left"));
  left->SetControlType(MControlType::Empty);
  left->layoutRatio.x = 0;
  row->AppendControl(*left);

  MPanel* rms = AddPanel(left, "RMS", "Signal level detector");
  (new MLayoutTop(left))->AppendControl(*rms);
  // The boxes link to bytes, the settings are converted to and from 0 and 1. The order here, in
  // the table below and in OnBoxChanged must agree: index 1, for example, is the prefiltering in
  // all three places.
  boxStates_[0] = settings.trueRMS ? 1 : 0;
  boxStates_[1] = sideChain.psychoAcousticPrefiltering ? 1 : 0;
  boxStates_[2] = sideChain.threePhaseFiltering ? 1 : 0;
  struct Box {
    const char* id;
    const char* caption;
    const char* description;
  } boxes[] = {
      {"TrueRMS", "True RMS",
       "Enables true RMS calculation instead of simplified approximation with a little different response."},
      {"DynamicsPsychoAcousticPrefiltering", "Psycho-acoustic prefiltering",
       "Enables simulation of human hearing system and makes the processor use an approximated loudness as input "
       "level."},
      {"ThreePhaseFiltering", "Spectral smoothing",
       "Enables special pre processing, which can further reduce distortion, especiall with low attack values."},
  };
  // The index ties each box to its byte, so a new box needs a larger boxStates_ and a line in
  // OnBoxChanged as well.
  for (int32_t i = 0; i < 3; ++i) {
    auto* box = new MCheckBoxWithInfo(rms, MString(boxes[i].id), T(boxes[i].caption), T(boxes[i].description),
                                      MValueLink<uint8_t>(&boxStates_[i]));
    box->changed.AddHandler(this, &MDynamicsProcessorAdvancedSettings::OnBoxChanged);
    (new MLayoutTop(rms))->AppendControl(*box);
  }

  MPanel* detector = AddPanel(left, "EnvelopeDetector", "Envelope detector");
  left->SetClientControl(detector);
  new MLayoutGrid(detector, 2, 0);
  // The lists clamp a mode out of range; the record takes the shown one.
  modes_[0] = int(settings.attackMode);
  modes_[1] = int(settings.releaseMode);
  struct Mode {
    const char* id;
    const char* caption;
    const char* help;
  } modes[] = {{"AttackMode", "Attack shape", kAttackModeHelp}, {"ReleaseMode", "Release shape", kReleaseModeHelp}};
  // Entry 0 is the attack and entry 1 the release, as in OnModeChanged and EnableShapeEditors.
  for (int32_t i = 0; i < 2; ++i) {
    auto* value =
        new MValueList<const char*, const char* const*, int>(MValueLink<int>(&modes_[i]), kModeNames, kModeCount);
    auto* switcher = new MSwitcher(detector, MString(modes[i].id), value, true);
    switcher->SetHelp(T(modes[i].help));
    switcher->changed.AddHandler(this, &MDynamicsProcessorAdvancedSettings::OnModeChanged);
    AddLabeledControl(*detector, Caption(modes[i].caption), *switcher);
  }
  // Must follow the creation of the lists, which may have corrected modes_. These are plain writes
  // and fire no change event.
  settings.attackMode = MAttackReleaseMode(modes_[0]);
  settings.releaseMode = MAttackReleaseMode(modes_[1]);

  auto* shapes = new MLayoutHorizontal(detector);
  attackShapeEditor = AddShapeEditor(*detector, *shapes, "AttackShape", "Custom attack shape", attackShape,
                                     follower.processor.customAttackShape, settingsLock);
  releaseShapeEditor = AddShapeEditor(*detector, *shapes, "ReleaseShape", "Custom release shape", releaseShape,
                                      follower.processor.customReleaseShape, settingsLock);
  attackShape.OnChange.AddHandler(&changed, &NotifyEvent::Relay);
  releaseShape.OnChange.AddHandler(&changed, &NotifyEvent::Relay);
  // Dereferences both shape editors, so it has to come after the two are created.
  EnableShapeEditors();

  sideChainPanel = AddPanel(this, "SideChainEq", "Side-chain equalizer");
  row->AppendControl(*sideChainPanel);
  equalizerEditor = new MGraphEditor(sideChainPanel, MString("EqEditor"));
  equalizerEditor->minimalClientSize = {300, 300};
  sideChainPanel->SetClientControl(equalizerEditor);
  {
    // The band lock covers just the hand-over of the editor to the equalizer and is released at
    // the end of this block.
    MLockGuard guard = sideChain.equalizer.LockBands();
    sideChain.equalizer.SetUpGraphEditor(*equalizerEditor);
  }

  equalizerEnabled_ = sideChain.equalizerEnabled;
  enabledButton = new MCaptionButton(MString("Enabled"), MContentRef::FromIcon(MStdIcon::Enable, 0), true,
                                     MValueLink<bool>(&equalizerEnabled_));
  enabledButton->help =
      T("<name><img icon=enable> button</name> enables or disables the side-chain equalizer. It is disabled by "
        "default to lower CPU consumption.");
  enabledButton->onClick.AddHandler(this, &MDynamicsProcessorAdvancedSettings::OnEnabledClicked);
  sideChainPanel->AddOwnedObject(enabledButton);
  // Set directly and not through UpdateChildrenEnabled, which would also lay out and post a change
  // while the window is still being built.
  sideChainPanel->flags.childrenEnabled = equalizerEnabled_;
}

// Cuts the links between objects of different lifetimes while all of them still exist.
MDynamicsProcessorAdvancedSettings::~MDynamicsProcessorAdvancedSettings() {
  // The equalizer outlives this window: it must not repaint a gone editor.
  if (MEqualizerEditorGraphs* graphs = MEqualizerEditorGraphs::Of(sideChain.equalizer)) {
    MLockGuard guard = sideChain.equalizer.LockBands();
    // Cleared only when it still points to this window's editor; if the equalizer has been given
    // another one since, that link stays.
    if (graphs->editor == equalizerEditor) graphs->editor = nullptr;
  }
  // The shape graphs are members and go before the child controls.
  for (MGraphEditor* editor : {attackShapeEditor, releaseShapeEditor}) {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    // Empties the editor's list so that the child, deleted later by the base class, holds no
    // pointer to a destroyed member graph.
    editor->graphs.Clear();
  }
}

// Shared by the three boxes. It writes all three values back whichever box changed, which is
// harmless for the unchanged ones.
void MDynamicsProcessorAdvancedSettings::OnBoxChanged(MOnNotifyParams& params) {
  settings.trueRMS = boxStates_[0] != 0;
  sideChain.psychoAcousticPrefiltering = boxStates_[1] != 0;
  sideChain.threePhaseFiltering = boxStates_[2] != 0;
  changed.Relay(params);
}

void MDynamicsProcessorAdvancedSettings::OnModeChanged(MOnNotifyParams& params) {
  settings.attackMode = MAttackReleaseMode(modes_[0]);
  settings.releaseMode = MAttackReleaseMode(modes_[1]);
  // Comes after the settings are written and before the relay, so listeners find both the new
  // modes and the matching editors.
  EnableShapeEditors();
  changed.Relay(params);
}

// Works from modes_, so it serves both construction and later changes. With Custom for attack and
// Slow for release, the attack editor is enabled and the release editor disabled.
void MDynamicsProcessorAdvancedSettings::EnableShapeEditors() {
  attackShapeEditor->SetEnabled(DrawsShape(modes_[0]));
  releaseShapeEditor->SetEnabled(DrawsShape(modes_[1]));
}

void MDynamicsProcessorAdvancedSettings::OnEnabledClicked(MOnItemParams<MCaptionButton*>&) {
  // Relies on the button having updated its linked copy before the click is reported. The store
  // must precede the call below, which reads the side-chain's field and not the copy.
  sideChain.equalizerEnabled = equalizerEnabled_;
  UpdateChildrenEnabled();
}

void MDynamicsProcessorAdvancedSettings::UpdateChildrenEnabled() {
  sideChainPanel->flags.childrenEnabled = sideChain.equalizerEnabled;
  Update();
  PostNotify();
}
