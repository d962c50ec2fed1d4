/*
 * Lays out controls that write straight into the fields of one live generator and turns their
 * edits into events. A tracker stores its value itself and then announces it through the window's
 * change event or, for a harmonic, through OnHarmonicChange; rebuilding the table is left to
 * whoever listens. Loading a custom sample is different: it stores the sample under the
 * generator's lock, starts the rebuild itself and then notifies. The enable flags of the two
 * transformations live in the generator as bytes, and UpdateTransformStates brings the buttons and
 * the envelope editors into line with them.
 */
#include "editors/signal/MSignalGeneratorEditorAdvanced.h"

#include "controls/buttons/MCaptionButton.h"
#include "controls/content/MControlContent.h"
#include "controls/values/MTracker.h"
#include "dsp/audiofiles/MAudioData.h"
#include "editors/envelope/MEnvelopeEditor.h"
#include "editors/signal/MSignalGeneratorEditor.h"
#include "editors/signal/SignalAudioFiles.h"
#include "foundation/MException.h"
#include "foundation/MTaggedValue.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MLock.h"
#include "graphics/MTextLayout.h"
#include "values/MUnitValues.h"
#include "windowing/layout/MLayoutClient.h"
#include "windowing/layout/MLayoutGrid.h"
#include "windowing/layout/MLayoutSide.h"

namespace {

constexpr uint8_t kTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;

MString T(const char* text) { return TranslateText(MString(text), MString()); }
MContentRef Caption(const char* text) { return MContentRef::FromText(T(text), kTextFlags); }

// The "Enabled" switch of a transformation editor: its state is the
// generator's byte; the bool the style's button shows follows it.
class MTransformEnableButton final : public MCaptionButton {
 public:
  // The flag is a byte while the button's link takes a bool, so the link holds a bool of its own,
  // started from the flag. The button keeps a reference to the byte, which must outlive it.
  explicit MTransformEnableButton(uint8_t& flag)
      : MCaptionButton(MString("Enabled"), MContentRef::FromIcon(MStdIcon::Enable, 0), true,
                       MValueLink<bool>::Holding(flag != 0)),
        flag_(flag) {}
  bool IsSwitchedOn() const override { return flag_ != 0; }
  // Writes both copies: the base class takes the new state first, then the generator's byte gets
  // the same one.
  void SetSwitchedOn(bool on) override {
    MCaptionButton::SetSwitchedOn(on);
    flag_ = on ? 1 : 0;
  }
  // Copies the other way, from byte to bool, for a flag that was changed without going through
  // SetSwitchedOn.
  void Follow() { *switchedLink.target = flag_ != 0; }

 private:
  uint8_t& flag_;
};

// Gives the panel a top layout of its own in the container, so the panels follow one another in
// the order of the calls.
MPanel* AddPanel(MControl& container, const char* id, const char* caption, const char* help) {
  auto* panel = new MPanel(&container, MString(id), true);
  panel->SetControlType(MControlType::Panel);
  panel->SetCaption(T(caption), MCaptionType::Normal);
  panel->SetHelp(T(help));
  (new MLayoutTop(&container))->AppendControl(*panel);
  return panel;
}

// A tracker owning its value; a reset gives 0.
template <class V>
MTracker* NewTracker(MControl& parent, const MString& id, double& field, double minimum, double maximum) {
  // The link points at the caller's field, so that field must outlive the tracker.
  auto* value = new V(MValueLink<double>(&field), minimum, maximum);
  value->SetDefaultValue(0.0);
  return new MTracker(&parent, id, value, true);
}

template <class V>
MTracker* AddLabeledTracker(MControl& panel, const char* id, const char* label, double& field, double minimum,
                            double maximum) {
  MTracker* tracker = NewTracker<V>(panel, MString(id), field, minimum, maximum);
  AddLabeledControl(panel, Caption(label), *tracker);
  return tracker;
}

// The editor works on the envelope in place, so the envelope and the lock must both outlive it;
// here both come from the generator.
MEnvelopeEditorControl* AddTransformEditor(MControl& window, MLayout& row, const char* id, const char* caption,
                                           const char* help, MEnvelope& envelope, MSynchronizer* lock) {
  auto* editor = new MEnvelopeEditorControl(&window, MString(id), &envelope);
  editor->SetCaption(T(caption), MCaptionType::Small);
  editor->SetHelp(T(help));
  // The audio thread's rebuild reads the envelope under this lock; a point
  // edit may reallocate it.
  editor->graph.SetLock(lock);
  row.AppendControl(*editor);
  return editor;
}

}  // namespace

MSignalGeneratorEditorAdvanced::MSignalGeneratorEditorAdvanced(MSignalGenerator* target, MSignalGeneratorEditor* owner)
    : MWindow(nullptr, MString("AdvancedShapeEditor")), generator(target), editor_(owner) {
  InitAsWindow(nullptr, T("Advanced settings"), true, {0, 0}, {1, 1});
  minimalClientSize.x = kMinClientWidth;
  // The controls hold no settings of their own. What they edit belongs to the generator, which the
  // editor's SaveState stores as a whole.
  flags.savesubcontrolstate = false;

  buttons.emplace(this, false);

  MSignalGenerator& g = *generator;
  MSignalGenerator::Transformations& ops = g.Operations;
  // The header numbers these events from 1, so index 2 is its notify 3. Without an owner the
  // pointer stays null and the shape trackers relay to the window's change event alone.
  NotifyEventType* transformations = owner != nullptr ? &owner->notify[2] : nullptr;

  auto* container = new MContainer(this, MString("Container"));
  (new MLayoutTop(this))->AppendControl(*container);

  customSamplePanel =
      AddPanel(*container, "CustomSample", "Custom sample",
               "<name>Custom sample panel</name> contains paramters of the custom sample you can load and mix with "
               "the other sources.");
  depthControl = AddLabeledTracker<MValuePercents>(*customSamplePanel, "Depth", "Depth", g.Depth, 0.0, 1.0);
  depthControl->changed.AddHandler(&changed, &NotifyEvent::Relay);
  loadButton = new MCaptionButton(MString("Load"), Caption("Load sample"), false, MValueLink<bool>());
  loadButton->onClick.AddHandler(this, &MSignalGeneratorEditorAdvanced::OnLoadClicked);
  customSamplePanel->AddOwnedObject(loadButton);
  // Without a custom sample the depth mixes nothing (a rebuild zeroes it);
  // the caption's Load button stays usable.
  customSamplePanel->flags.childrenEnabled = g.CustomSampleEnabled != 0;

  MPanel* shapePanel = AddPanel(*container, "Shape", "Shape",
                                "<name>Shape panel</name> contains paramters modifying shape of the signal.");
  shapeControls = {
      AddLabeledTracker<MValueDegreesFrom01>(*shapePanel, "Phase", "Phase", ops.Phase, -1.0, 1.0),
      AddLabeledTracker<MValuePercents>(*shapePanel, "Skew", "Skew", ops.Skew, -1.0, 1.0),
      AddLabeledTracker<MValuePercents>(*shapePanel, "FullSkew", "Full skew", ops.FullSkew, -1.0, 1.0),
      AddLabeledTracker<MValuePercents>(*shapePanel, "Halve", "Halve", ops.Halve, -1.0, 1.0),
  };
  for (MControlValue* control : shapeControls) {
    control->changed.AddHandler(&changed, &NotifyEvent::Relay);
    if (transformations != nullptr) control->changed.AddHandler(transformations, &NotifyEventType::Relay);
  }

  MPanel* harmonicsPanel =
      AddPanel(*container, "Harmonics", "Harmonics",
               "<name>Harmonics panel</name> lets you add separate harmonics of the original signal.");
  // Three columns for a harmonic: its number, the amplitude tracker and the phase tracker. The
  // phase is appended after the labelled amplitude so that it lands in the third one.
  auto* grid = new MLayoutGrid(harmonicsPanel, 3, 0);
  for (int32_t k = 0; k < MSignalGenerator::kAddedHarmonicCount; ++k) {
    // The array index starts at the second harmonic: k = 0 gives the ids "2" and "2phase", k = 6
    // gives "8" and "8phase".
    const MString number = MString::FromInteger(k + 2);
    MString phaseId(number);
    phaseId.Append(MString("phase"));
    MTracker* amplitude = NewTracker<MValuePercents>(*harmonicsPanel, number, ops.Harmonic[k], -1.0, 1.0);
    AddLabeledControl(*harmonicsPanel, MContentRef::FromText(number, kTextFlags), *amplitude);
    MTracker* phase = NewTracker<MValueDegreesFrom01>(*harmonicsPanel, phaseId, ops.HarmonicPhase[k], 0.0, 1.0);
    grid->AppendControl(*phase);
    // The attached value is also the tracker's index in harmonicControls, and a listener splits it
    // again by halving. For harmonic 4, k is 2, so the amplitude carries 4 and the phase 5; 5 / 2
    // gives back index 2, and the odd value tells that it is the phase.
    amplitude->attachedData.Set(kHarmonicTag, MTaggedValue::FromValue(2 * k));
    phase->attachedData.Set(kHarmonicTag, MTaggedValue::FromValue(2 * k + 1));
    harmonicControls[size_t(2 * k)] = amplitude;
    harmonicControls[size_t(2 * k + 1)] = phase;
  }
  // These trackers relay to OnHarmonicChange and not to the window's change event. The listener
  // needs the tracker as the source to read the value attached to it.
  for (MControlValue* control : harmonicControls)
    control->changed.AddHandler(&OnHarmonicChange, &NotifyEventType::Relay);

  auto* row = new MLayoutHorizontal(this);
  transformEditor = AddTransformEditor(
      *this, *row, "Transform", "Shape transformation",
      "<name>Shape transformation graph</name> lets you perform arbitrary modification on the graph shape. Y axis "
      "represents position in the source signal attached to position in the target signal.",
      ops.Transform, g.LockTarget);
  amplitudeTransformEditor = AddTransformEditor(
      *this, *row, "AmplitudeTransform", "Amplitude transformation",
      "<name>Amplitude transformation graph</name> lets you perform arbitrary modification on the graph amplitude. "
      "X axis represents original values, Y axis defines resulting values.",
      ops.AmplitudeTransform, g.LockTarget);

  // Same order as in UpdateTransformStates, which pairs enabledButtons[i] with the editor at the
  // same index; change both lists together.
  const std::array<std::pair<MEnvelopeEditorControl*, uint8_t*>, 2> switches = {
      std::pair{transformEditor, &ops.TransformEnable},
      std::pair{amplitudeTransformEditor, &ops.AmplitudeTransformEnable}};
  for (size_t i = 0; i < switches.size(); ++i) {
    auto [transform, flag] = switches[i];
    transform->changed.AddHandler(&changed, &NotifyEvent::Relay);
    auto* button = new MTransformEnableButton(*flag);
    button->onClick.AddHandler(this, &MSignalGeneratorEditorAdvanced::OnEnabledClicked);
    transform->AddOwnedObject(button);
    enabledButtons[i] = button;
  }

  // Comes last because it uses both envelope editors and both buttons.
  UpdateTransformStates();
}

// OnHarmonicChange, a member, goes (disconnecting its handlers) before the
// control part deletes the trackers that relay to it.
MSignalGeneratorEditorAdvanced::~MSignalGeneratorEditorAdvanced() = default;

// Takes the generator's flags as the truth and sets the drawn state of each switch and the enabled
// state of its editor's contents from them. Calling it again without a change is harmless, so it
// can follow any write to the flags.
void MSignalGeneratorEditorAdvanced::UpdateTransformStates() {
  const MSignalGenerator::Transformations& ops = generator->Operations;
  const std::array<std::pair<MEnvelopeEditorControl*, bool>, 2> states = {
      std::pair{transformEditor, ops.TransformEnable != 0},
      std::pair{amplitudeTransformEditor, ops.AmplitudeTransformEnable != 0}};
  for (size_t i = 0; i < states.size(); ++i) {
    // The cast holds because the constructor fills enabledButtons with MTransformEnableButton
    // objects and nothing else.
    static_cast<MTransformEnableButton*>(enabledButtons[i])->Follow();
    MControl& transform = *states[i].first;
    transform.flags.childrenEnabled = states[i].second;
    transform.Update();
  }
}

// The click arrives as an item event about a caption button, so a notification with this window as
// its source is made from it. Listeners hear of the change before the contents of the envelope
// editors are enabled or disabled.
void MSignalGeneratorEditorAdvanced::OnEnabledClicked(MOnItemParams<MCaptionButton*>& params) {
  MOnNotifyParams relayed{params.processor, this};
  changed.Relay(relayed);
  UpdateTransformStates();
}

void MSignalGeneratorEditorAdvanced::OnLoadClicked(MOnItemParams<MCaptionButton*>&) { OnLoadCustomSample(); }

// Works in two stages. Cancelling the file dialog, or a dialog that fails, ends the method without
// a message; from then on an MException leads to the error window.
void MSignalGeneratorEditorAdvanced::OnLoadCustomSample() {
  MString path;
  try {
    if (!signal_audio_files::AskAudioFile(*this, T("Load custom sample"), path)) return;
  } catch (const MException&) {
    return;
  }
  try {
    // Reading the file fills a local object before the lock is taken, so the audio thread does not
    // wait for the disk, and a file that cannot be read never reaches the generator.
    MAudioData audio;
    signal_audio_files::LoadCheckedAudioFile(audio, path);
    {
      // The audio thread's rebuild reads the custom table.
      MLockGuard guard(generator->LockTarget);
      generator->SetCustomSample(audio);
    }
    // The lock is already released here. The editor knows whether its generator is rebuilt at once
    // or marked for the worker; without an editor the table is recalculated on this thread.
    if (editor_ != nullptr) {
      editor_->Rebuild();
    } else {
      generator->Recalculate();
    }
    // Undoes the constructor's disabling of the depth row, now that there is a sample to mix in.
    customSamplePanel->flags.childrenEnabled = true;
    Update();
    PostNotify();
  } catch (const MException& error) {
    try {
      signal_audio_files::ShowAudioFileError(*this, error);
    } catch (const MException&) {
      // No error window to be had: the sample stays as it was either way.
    }
  }
}
