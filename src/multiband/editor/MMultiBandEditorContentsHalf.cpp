/*
 * Builds the multiband part of the plug-in editor and ties it to the band records, the band
 * effects and the level meters. Build creates the toolbar, the band editor, the driver rows, the
 * meters, the band panels and the global controls in that order, and calls InitBandGraph last,
 * which calls back into ShowBandPanel and ShowBandMeters. Handlers find out what a control stands
 * for from the tag attached under kKey. The plug-in and the audio path keep raw pointers to these
 * controls; Release takes them back, the meter pointers under the processing lock, and deletes
 * none of the controls itself.
 */
#include "multiband/editor/MMultiBandEditorContentsHalf.h"

#include "adapter/ParameterMainBase.h"
#include "adapter/editor/MAdapterEditorContentsHalf.h"
#include "adapter/editor/MMultiParameterButtons.h"
#include "controls/buttons/MButton.h"
#include "controls/buttons/MCaptionButton.h"
#include "controls/content/MControlContent.h"
#include "controls/content/MPanel.h"
#include "controls/content/MStaticAxis.h"
#include "controls/values/MKnob.h"
#include "controls/values/MTracker.h"
#include "controls/values/MValueButton.h"
#include "editors/graph/MGraphEditor.h"
#include "editors/records/MRecordValue.h"
#include "foundation/MStringFormatter.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MControlInvalidator.h"
#include "foundation/threads/MLock.h"
#include "graphics/MTextLayout.h"
#include "modulation/MAudioEffectPluginHost.h"
#include "multiband/editor/MMultiBandBandEditorHalf.h"
#include "multiband/editor/MPluginParametersExtMB.h"
#include "plugin/MAudioPluginAutomationAdapter.h"
#include "plugin/editor/MAudioPluginEditor.h"
#include "presets/editor/MPresetBarT.h"
#include "values/MUnitValues.h"
#include "values/ValueTexts.h"
#include "windowing/layout/MLayoutGrid.h"
#include "windowing/layout/MLayoutOccupyBorder.h"
#include "windowing/layout/MLayoutSide.h"
#include "windowing/layout/MLayoutSwitch.h"

#include <algorithm>

namespace {

using MultiBandAdapter = MAudioEffectPluginToAudioPluginMultiBandAdapter;

// The band index a band panel carries, the value record a bound control
// carries, the button number (0: 0 %, 1: 100 %) a dry/wet button carries.
constexpr uint32_t kKey = 0;

// Vertically centred single-line text.
constexpr uint8_t kTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;

constexpr int32_t kBandEditorHeight = 80;
// Outside knob mode each row fills four cells. Dry/wet: label, control and two buttons. Input
// gain: label and a control spanning kSpan = 3. Output gain: label, control and the Auto button
// spanning kSpan - 1 = 2. Changing one of these numbers means redoing the sums.
constexpr int32_t kGridColumns = 4;
constexpr int32_t kSpan = 3;
constexpr int32_t kMeterGap = 6;

const char* const kCollapseHelp =
    "<name><img icon=collapse> button</name> shows or hides the multiband editor and peak meters leaving more space "
    "for the rest of the plugin.";
const char* const kBandEditorHelp =
    "<name>Band editor</name> shows available bands, cross-over frequencies delimiting them, and input gains. Use "
    "left mouse button to change cross-overs or input gains. Use right mouse button to add more bands, solo them etc.";
const char* const kMetersHelp =
    "<name>Meter display</name> contains peak meters for each band. Meter named <reference>M</reference> contains "
    "measurements for the master output.";
const char* const kLinkHelp =
    "<name>Link button</name> enables parameter linking between bands. Every change performed with this enabled "
    "changes all bands.";
const char* const kDryWetHelp =
    "<name>Dry/wet</name> defines ratio between dry and wet signals. 100% means fully processed, 0% means no "
    "processing at all.";
const char* const kInputGainHelp =
    "<name>Input gain</name> defines power modification applied on the incoming signal, before it is split into "
    "bands.";
const char* const kOutputGainHelp =
    "<name>Output gain</name> defines power modification applied on the output signal, right after it is summed from "
    "the bands.";
const char* const kAutoHelp =
    "<name>Auto button</name> uses AGC (automatic gain compensation) processor to calculate ideal output gain to make "
    "the output audio level equal to the input level. If AGC is turned on, you can turn it off afterwards. If AGC is "
    "turned off, clicking this button will temporarily enable it. To ensure correct results, you should feed the "
    "plugin some \"universal\" signal, white noise in most cases. Note however that the resulting output gain will "
    "probably not fix all cases, and in many cases (e.g. tremolo) this is even not desired.";

// A caption button whose state is one of the band set's option bytes,
// which the audio thread reads as atomics: the button reads and writes the
// byte itself.
class MFlagCaptionButton final : public MCaptionButton {
 public:
  // The base class gets a link that holds its own copy of the state; the byte behind flag_ is what
  // counts. The button keeps a reference, so the band set must outlive it.
  MFlagCaptionButton(const MString& name, const MContentRef& face, MRelaxedAtomic<uint8_t>& flag)
      : MCaptionButton(name, face, true, MValueLink<bool>::Holding(flag.Load() != 0)), flag_(flag) {}
  // Read from the byte at each call, so several buttons on one option agree without telling each
  // other.
  bool IsSwitchedOn() const override { return flag_.Load() != 0; }
  void SetSwitchedOn(bool on) override {
    MCaptionButton::SetSwitchedOn(on);
    flag_ = uint8_t(on ? 1 : 0);
  }

 private:
  MRelaxedAtomic<uint8_t>& flag_;
};

// The meter strip: before it paints, its meters take the levels the audio
// path left (their bars read them when they paint).
class MMultiBandMeterStrip final : public MControl {
 public:
  MMultiBandMeterStrip(MControl* parent, MMultiBandEditorContentsHalf& owner)
      : MControl(parent, MString("Meters")), owner_(owner) {}
  void DrawContent(MDrawer& drawer) override {
    // Release sets the entries to null while the strip itself may still exist and paint, hence the
    // test.
    for (MMultiBandEditorContentsHalf::BandMeter* meter : owner_.meters)
      if (meter != nullptr) meter->UpdateDisplay();
    MControl::DrawContent(drawer);
  }

 private:
  MMultiBandEditorContentsHalf& owner_;
};

// Returns -1 for a null control or one without a tag. Zero cannot serve for that, being a valid
// key: the first band and the 0 % button both carry it.
int64_t KeyOf(MControlBase* control) {
  if (control == nullptr) return -1;
  MTaggedValue* tag = control->attachedData.Get(kKey);
  return tag != nullptr ? tag->GetValue() : -1;
}

// The band editor's axis texts: X runs over log10 20 Hz .. 20 kHz, Y over
// -24 .. 24 dB.
MString& FormatBandFrequency(MString& result, MGraphEditor&, double value) {
  // The graph works with positions from 0 to 1; here they are mapped back to the records'
  // logarithmic units before formatting.
  result = FormatLogFrequency(MMultiBandBands::kMinLimit +
                              value * (MMultiBandBands::kMaxLimit - MMultiBandBands::kMinLimit));
  return result;
}
MString& FormatBandGain(MString& result, MGraphEditor&, double value) {
  // Position 0.5 gives 0 dB and 0.75 gives -24 + 36 = +12 dB. The range has to agree with the gain
  // values of the band graph and with gainAxis.
  result = MStringFormatter::Create(MString("{+0.2} dB")).AddArgument(-24.0 + 48.0 * value).GetResult();
  return result;
}

}  // namespace

// The three hooks are replaceable function pointers. Their callers test for null, so a hook set to
// null leaves its row empty or its button without effect.
MMultiBandEditorContentsHalf::RowBuilder MMultiBandEditorContentsHalf::multiParameterRow =
    &MMultiParameterButtons::BuildRow;
MMultiBandEditorContentsHalf::RowBuilder MMultiBandEditorContentsHalf::modulatorRow =
    [](MAudioEffectPluginToAudioPluginAdapter& adapter, MControl& row) { adapter.CreateModulatorButtons(&row); };
MMultiBandEditorContentsHalf::AutoHandler MMultiBandEditorContentsHalf::autoGain =
    [](MAudioEffectPluginToAudioPluginAdapter& adapter) {
      // The AGC routine has the signature of a click handler; called from here it gets default
      // parameters.
      MOnClickParams params;
      adapter.ProcessPresetsWithAGC(params);
    };

MMultiBandEditorContentsHalf::MMultiBandEditorContentsHalf(MultiBandAdapter& plugin)
    : frequencyAxis(MMultiBandBands::kMinLimit, MMultiBandBands::kMaxLimit), plugin_(plugin) {
  // Both axes are members because the band editor keeps pointers to them as its renderers.
  gainAxis.SetRange(-24.0, 24.0, 12, true);
}

// Defined here, where MControlInvalidator is a complete type, as the unique_ptr holding one needs
// that to delete it.
MMultiBandEditorContentsHalf::~MMultiBandEditorContentsHalf() = default;

// --- the build ---------------------------------------------------------------------------

void MMultiBandEditorContentsHalf::Build() {
  MControl* body = plugin_.CreateToolbar();
  MAudioPlugin::MEditor* editor = GetPluginEditor(plugin_);
  // Without a body or an editor nothing is built, and no pointer in this object or the plug-in is
  // set by the steps below.
  if (body == nullptr || editor == nullptr) return;

  // Only ever raised here: a larger minimum set earlier remains.
  plugin_.minimumEditorSize.x = std::max(plugin_.minimumEditorSize.x, kMinimalWidth);
  editor->minimalClientSize = plugin_.minimumEditorSize;

  // Each new editor starts expanded. The collapse button is linked to this very field, so it is
  // set before the button is made.
  collapsed = false;
  multiBandArea = new MContainer(body, MString("MultiBand"));
  (new MLayoutTop(body))->AppendControl(*multiBandArea);

  {
    // Handlers are added under the global lock, here and in the builders below.
    MGlobalLockGuard lock;
    collapseButton = new MCaptionButton(MString("CollapseMultiband"), MContentRef::FromIcon(MStdIcon::Collapse, 0),
                                        true, MValueLink<bool>(&collapsed));
    // Collapsed, the triangle points the other way: the play icon is the
    // collapse icon turned round.
    collapseButton->switchedContent = MContentRef::FromIcon(MStdIcon::Play, 0);
    collapseButton->flags |= MCaptionButton::kHasSwitchedContent;
    collapseButton->help = TranslateText(MString(kCollapseHelp));
    collapseButton->onClick.AddHandler(this, &MMultiBandEditorContentsHalf::OnCollapse);
  }
  editor->AddOwnedObject(collapseButton);

  topPanel = new MContainer(multiBandArea, MString("top"));
  (new MLayoutTop(multiBandArea))->AppendControl(*topPanel);
  // Created ahead of the band editor's layout but filled only later, once metersControl exists.
  auto* metersSide = new MLayoutRight(topPanel);

  BuildBandEditor();

  // The driver rows; the multiparameter and modulator button code fills them.
  auto* multiParameters = new MContainer(body, MString("MultiParameters"));
  // The plug-in keeps this pointer and the one to the modulator row until Release clears them.
  // Each is set before its hook runs.
  plugin_.multiParameterButtons = multiParameters;
  (new MLayoutBottom(body))->AppendControl(*multiParameters);
  if (multiParameterRow != nullptr) multiParameterRow(plugin_, *multiParameters);
  auto* modulators = new MContainer(body, MString("LFOs"));
  plugin_.modulatorButtons = modulators;
  (new MLayoutBottom(body))->AppendControl(*modulators);
  if (modulatorRow != nullptr) modulatorRow(plugin_, *modulators);

  metersControl = new MMultiBandMeterStrip(topPanel, *this);
  metersControl->SetControlType(MControlType::NoBackground);
  metersControl->SetHelp(TranslateText(MString(kMetersHelp)));
  metersSide->AppendControl(*metersControl);
  // Needs metersControl, the parent of every meter and of both scales.
  BuildMeters();

  // Comes after BuildBandEditor, since every panel is handed the band editor control.
  BuildBandPanels(*body);
  BuildGlobalControls();

  // Done once the rows, panels and global controls are all there.
  for (int32_t i = 0; i < plugin_.GetAutomationAdapterCount(); ++i) plugin_.GetAutomationAdapterAt(i)->AttachEditor();

  MMultiBandBands& bands = plugin_.GetBands();
  // Model and graph are both set to band 0, so a new editor does not open on a band selected in an
  // earlier one.
  bands.editedBand = 0;
  if (auto* half = dynamic_cast<MMultiBandBandEditorHalf*>(plugin_.GetBandEditor())) half->graph.SetSelection(0);

  // The standard panel and its collapse button show; with active presets
  // the top panel then shows what the edit mode asks for.
  collapseButton->flags |= MCaptionButton::kVisible;
  multiBandArea->SetVisible(true);
  if (plugin_.topPanel != nullptr) plugin_.topPanel->ApplyActivePresetsEdit(plugin_.activePresetsEdit);
  editor->Update();

  // Has to be last. The half is attached by now, so this call makes the items and then calls
  // ShowBandPanel and ShowBandMeters. Before the panels and meters exist, those two would find
  // null pointers and do nothing.
  plugin_.InitBandGraph();
}

void MMultiBandEditorContentsHalf::BuildBandEditor() {
  bandEditor = new MGraphEditor(topPanel, MString("bands"));
  bandEditor->SetHelp(TranslateText(MString(kBandEditorHelp)));
  bandEditor->minimalClientSize.y = kBandEditorHeight;
  // The band editor shows the whole axis: no zoom bars.
  bandEditor->SetOptions(uint16_t(bandEditor->options & ~(MGraphEditor::kZoomX | MGraphEditor::kZoomY)));
  bandEditor->xFormatter = &FormatBandFrequency;
  bandEditor->xRenderer = &frequencyAxis;
  bandEditor->yFormatter = &FormatBandGain;
  bandEditor->yRenderer = &gainAxis;
  (new MLayoutTop(topPanel))->AppendControl(*bandEditor);
  // With no band editor, or one of another type, the control is still built but shows no graph.
  if (auto* half = dynamic_cast<MMultiBandBandEditorHalf*>(plugin_.GetBandEditor())) {
    // The graph is a member of the half and stays with it when this control goes.
    bandEditor->AddGraph(&half->graph, false);
    // From here on IsAttached is true, and a rebuild asked for by another thread is left to the
    // GUI thread. The lambdas hold `this`, which is why Release detaches again.
    half->AttachEditor(
        bandEditor, [this](int32_t band) { ShowBandPanel(band); }, [this](int32_t count) { ShowBandMeters(count); });
  }
}

void MMultiBandEditorContentsHalf::BuildMeters() {
  (new MLayoutOccupyBorder(metersControl, 0, 0, 0, 4));
  // Left to right, each of the full height.
  const auto append = [&](MControl& control) { (new MLayoutLeft(metersControl))->AppendControl(control); };

  MMultiBandMeterGroup& group = plugin_.GetBandProcessor().meters;
  const int32_t channels = std::max(plugin_.GetProcessChannelCount(), 1);
  // A meter shows two channels at most: with eight processed channels, shown is 2 and
  // group.firstChannel selects the first of the pair.
  const int32_t shown = std::min(channels, 2);

  auto* lowAxis = new MBandPeakMeter::AxisdB(metersControl);
  append(*lowAxis);
  // The slot is the index in both `meters` and group.items; the loop under the lock below depends
  // on the two matching.
  const auto makeMeter = [&](int32_t slot, const MString& id) {
    auto* meter = new BandMeter(metersControl, id);
    meter->group = &group;
    meter->SetChannelCount(shown);
    meter->SetSampleRate(&group.sampleRate);
    meter->InitGUI();
    meters[slot] = meter;
    append(*meter);
  };
  // A meter is made for every possible band, whatever the present count. ShowBandMeters hides the
  // surplus ones, so adding a band needs no new control.
  for (int32_t b = 0; b < MultiBandAdapter::kMaxBands; ++b)
    makeMeter(MMultiBandMeterGroup::FirstBandMeter + b, MString::FromInteger(b + 1));
  // A narrow gap between the bands and the master meters.
  auto* spacer = new MStatic(metersControl, MString("spacer"), MContentRef::FromText(MString(), kTextFlags), false);
  // The gap alone, not a label's minimal width from the style.
  spacer->SetControlType(MControlType::NoBackground);
  spacer->minimalClientSize = {kMeterGap, 0};
  spacer->layoutRatio = {0, 0};
  append(*spacer);
  makeMeter(MMultiBandMeterGroup::InputMeter, MString("In"));
  makeMeter(MMultiBandMeterGroup::OutputMeter, MString("Out"));
  auto* highAxis = new MBandPeakMeter::AxisdB(metersControl);
  // The right-hand scale is the mirror image of the left one.
  highAxis->axis->options.mirrored = true;
  append(*highAxis);

  // Owned here while the group holds a bare pointer to it; Release must clear that pointer before
  // this object goes.
  meterInvalidator_ = std::make_unique<MControlInvalidator>(metersControl);
  // The audio path feeds the items only once every one exists.
  MLockGuard guard(plugin_.processingLock);
  group.channelCount = channels;
  group.meteredChannels = shown;
  // Keeps the pair inside the channels: with 8 channels the first is at most 6. With 1 channel the
  // inner minimum is at most -1, and the outer maximum turns that into 0.
  group.firstChannel = std::max(0, std::min(group.firstChannel.Load(), channels - 2));
  for (int32_t slot = 0; slot < MMultiBandMeterGroup::kMeterCount; ++slot)
    group.items[slot] = meters[slot] != nullptr ? &meters[slot]->GetLevels() : nullptr;
  group.invalidator = meterInvalidator_.get();
  // Called last, after the counts, the items and the invalidator are in place.
  group.Publish(MBandPeakMeter::IsActive(meterInvalidator_.get()));
}

// All panels are made at once and the switch shows one of them, so a change of the band count
// never creates or deletes a panel while the editor is open.
void MMultiBandEditorContentsHalf::BuildBandPanels(MControl& body) {
  auto* container = new MContainer(&body, MString("PluginParametersContainer"));
  body.SetClientControl(container);
  panelSwitch = new MLayoutSwitch(container);
  MMultiBandBands& bands = plugin_.GetBands();
  for (int32_t b = 0; b < MultiBandAdapter::kMaxBands; ++b) {
    const MString number = MString::FromInteger(b + 1);
    auto* panel = new Panel(plugin_, container, MString("BandParameters") + number, true, false);
    panels[b] = panel;
    panel->SetCaption(TranslateText(MString("Band")) + MString(" ") + number, MCaptionType::Normal);
    // Connects the panel with the host object of its band; Release undoes this with null.
    panel->SetPlugin(plugin_.GetBandHost(b), false);
    panel->wrappers = &plugin_.GetBandWrappers(b);
    panel->effect = plugin_.GetBandEffect(b);
    panel->subject = plugin_.GetBandEffect(b);
    panel->bandEditorControl = bandEditor;
    // OnBandPanelNotify reads this tag to learn which band a change came from.
    panel->attachedData.Set(kKey, MTaggedValue::FromValue(b));
    panelSwitch->AppendControl(*panel);
    // Each panel has its own Link button, but all of them work on the one byte bands.link, so
    // switching it in one band shows in the others too.
    auto* link = new MFlagCaptionButton(MString("link"),
                                        MContentRef::FromText(TranslateText(MString("Link")), kTextFlags), bands.link);
    link->help = TranslateText(MString(kLinkHelp));
    panel->AddOwnedObject(link);
    {
      MGlobalLockGuard lock;
      panel->changeEvent.AddHandler(this, &MMultiBandEditorContentsHalf::OnBandPanelNotify);
    }
    // BandPanel returns a reference, so this stores the panel in the plug-in. Release writes null
    // through the same call.
    plugin_.BandPanel(b) = panel;
  }
}

MControl* MMultiBandEditorContentsHalf::MakeValueControl(MPluginParameterValue& value, const char* id,
                                                         const MString& label, MValue* shown, const char* help) {
  MControl* control = nullptr;
  // The editor mode decides the kind of control. A knob carries its caption itself; the other
  // kinds rely on the separate label made below when there is a grid.
  switch (plugin_.editorMode) {
    case MAudioPlugin::Knobs: {
      auto* knob = new MKnob(topPanel, MString(id), shown, true);
      knob->SetCaption(MContentRef::FromText(label, kTextFlags));
      control = knob;
      break;
    }
    case MAudioPlugin::Buttons:
      control = new MValueButton(topPanel, MString(id), shown, true);
      break;
    default:
      control = new MTracker(topPanel, MString(id), shown, true, nullptr, false);
      break;
  }
  // BuildGlobalControls sets exactly one of grid_ and row_ before the first call. The label goes
  // into the grid before its control, which puts it in the cell in front.
  if (grid_ != nullptr) {
    auto* text = new MStatic(topPanel, MString(id) + MString("Label"), MContentRef::FromText(label, kTextFlags), true);
    text->SetFont(MStdFont::Bold);
    control->linkedControl = text;
    grid_->AppendControl(*text);
    grid_->AppendControl(*control);
  } else if (row_ != nullptr) {
    row_->AppendControl(*control);
  }
  control->SetHelp(TranslateText(MString(help)));
  // Set before the binding, so that the parameter has both its value object and its control by the
  // time a change can arrive.
  value.value = shown;
  BindValueControl(value, *control);
  return control;
}

void MMultiBandEditorContentsHalf::BuildGlobalControls() {
  MMultiBandBands& bands = plugin_.GetBands();
  // Knobs stand in a single row, everything else in the grid. `place` below hides the difference
  // for the buttons.
  const bool knobs = plugin_.editorMode == MAudioPlugin::Knobs;
  grid_ = nullptr;
  row_ = nullptr;
  if (knobs) {
    row_ = new MLayoutTop(topPanel);
  } else {
    grid_ = new MLayoutGrid(topPanel, kGridColumns, 0);
  }
  const auto place = [&](MControl& control) {
    if (grid_ != nullptr)
      grid_->AppendControl(control);
    else
      row_->AppendControl(control);
  };

  const MString dryWetLabel = TranslateText(MString("Dry/wet"));
  dryWet.Attach(bands.dryWet);
  auto* dryWetValue = new MRecordValue<MValuePercents, double>(bands.dryWet.asFloat.value, 0.0, 1.0);
  // 0.05 % and 0.5 % of the range. The gains further down use the same fractions: 0.024 and 0.24
  // of 48 dB.
  dryWetValue->SetSmallStep(0.0005);
  dryWetValue->SetLargeStep(0.005);
  dryWetValue->SetDefaultValue(bands.dryWet.asFloat.defaultValue);
  MakeValueControl(dryWet, "DryWet.Editor", dryWetLabel, dryWetValue, kDryWetHelp);

  MControl* buttonsParent = topPanel;
  MLayout* buttonsLayout = nullptr;
  // Beside a knob the two buttons share a container of their own; in the grid they take the two
  // cells after the dry/wet control.
  if (knobs) {
    auto* stack = new MContainer(topPanel, MString("DryWetButtons"));
    row_->AppendControl(*stack);
    buttonsParent = stack;
    buttonsLayout = new MLayoutLeft(stack);
  }
  const char* const names[2] = {"drywetb0", "drywetb100"};
  const char* const faces[2] = {"  0%  ", " 100% "};
  const char* const helps[2] = {"<name>0% button</name> makes the <reference>",
                                "<name>100% button</name> makes the <reference>"};
  const char* const helpEnds[2] = {"</reference> virtually 0%. You can use it for comparison.",
                                   "</reference> virtually 100%. You can use it for comparison."};
  // The index is also the button's key: 0 belongs to 0 % and 1 to 100 %, as OnDryWetButton
  // expects.
  MRelaxedAtomic<uint8_t>* flags[2] = {&bands.dryWet0, &bands.dryWet100};
  for (int32_t i = 0; i < 2; ++i) {
    auto* button = new MButton(buttonsParent, MString(names[i]), MContentRef::FromText(MString(faces[i]), kTextFlags));
    button->SetButtonLook(false);
    button->buttonFlags.switchable = true;
    // The button holds a copy that starts from the byte. Later changes go from the button to the
    // byte, in OnDryWetButton.
    button->SetSwitchedLink(MValueLink<bool>::Holding(flags[i]->Load() != 0));
    button->attachedData.Set(kKey, MTaggedValue::FromValue(i));
    // The translated label is put into the middle of the sentence, so the help names the control
    // as the user sees it.
    button->SetHelp(MString(helps[i]) + dryWetLabel + MString(helpEnds[i]));
    {
      MGlobalLockGuard lock;
      button->onClick.AddHandler(this, &MMultiBandEditorContentsHalf::OnDryWetButton);
    }
    dryWetButtons[i] = button;
    if (buttonsLayout != nullptr)
      buttonsLayout->AppendControl(*button);
    else
      place(*button);
  }

  inputGain.Attach(bands.inputGain);
  auto* inputValue = new MRecordFloatValue(bands.inputGain.asFloat.value, -24.0, 24.0);
  inputValue->SetSmallStep(0.024);
  inputValue->SetLargeStep(0.24);
  inputValue->SetDefaultValue(0.0);
  inputValue->SetFormat(MString("{+0.2} dB"));
  MControl* input =
      MakeValueControl(inputGain, "InputGain.Editor", TranslateText(MString("Input gain")), inputValue, kInputGainHelp);
  if (grid_ != nullptr) grid_->SetSpan(*input, kSpan, true);

  outputGain.Attach(bands.outputGain);
  auto* outputValue = new MRecordFloatValue(bands.outputGain.asFloat.value, -24.0, 24.0);
  outputValue->SetSmallStep(0.024);
  outputValue->SetLargeStep(0.24);
  outputValue->SetDefaultValue(0.0);
  outputValue->SetFormat(MString("{+0.2} dB"));
  MakeValueControl(outputGain, "OutputGain.Editor", TranslateText(MString("Output gain")), outputValue,
                   kOutputGainHelp);

  auto* agc = new MButton(topPanel, MString("Auto"), MContentRef::FromText(TranslateText(MString("Auto")), kTextFlags));
  agc->SetHelp(TranslateText(MString(kAutoHelp)));
  {
    MGlobalLockGuard lock;
    agc->onClick.AddHandler(this, &MMultiBandEditorContentsHalf::OnAutoButton);
  }
  autoButton = agc;
  place(*agc);
  if (grid_ != nullptr) grid_->SetSpan(*agc, kSpan - 1, true);
}

// --- release -----------------------------------------------------------------------------

void MMultiBandEditorContentsHalf::Release() {
  {
    // No block is in flight while the meters go.
    MLockGuard guard(plugin_.processingLock);
    MMultiBandMeterGroup& group = plugin_.GetBandProcessor().meters;
    // Switched off before the items are taken away, the reverse of the order in BuildMeters.
    group.Publish(false);
    for (MPeakMeterLevels*& item : group.items) item = nullptr;
    group.invalidator = nullptr;
  }
  for (BandMeter*& meter : meters) {
    // The controls are not deleted here and may live on for a while; without the group they no
    // longer refer to the band processor's data.
    if (meter != nullptr) meter->group = nullptr;
    meter = nullptr;
  }
  // Possible only now: the group's pointer to it was cleared under the lock, so the audio path
  // cannot reach the deleted object.
  meterInvalidator_.reset();
  if (auto* half = dynamic_cast<MMultiBandBandEditorHalf*>(plugin_.GetBandEditor()))
    half->AttachEditor(nullptr, nullptr);
  for (int32_t b = 0; b < MultiBandAdapter::kMaxBands; ++b) {
    // Disconnects the panel from its band's host before the pointers to the panel are dropped.
    if (panels[b] != nullptr) panels[b]->SetPlugin(nullptr, false);
    panels[b] = nullptr;
    plugin_.BandPanel(b) = nullptr;
  }
  // The three parameters are members and survive the editor. A null control tells OnValueAutomated
  // that nothing is on screen to refresh.
  for (MPluginParameterValue* value : {&dryWet, &inputGain, &outputGain}) {
    value->control = nullptr;
    value->value = nullptr;
  }
  multiBandArea = nullptr;
  collapseButton = nullptr;
  topPanel = nullptr;
  bandEditor = nullptr;
  metersControl = nullptr;
  panelSwitch = nullptr;
  dryWetButtons[0] = dryWetButtons[1] = nullptr;
  autoButton = nullptr;
  grid_ = nullptr;
  row_ = nullptr;
  plugin_.multiParameterButtons = nullptr;
  plugin_.modulatorButtons = nullptr;
}

// Returns the number the preset code writes into n, or 0 for a band out of range or while no
// editor is built.
int32_t MMultiBandEditorContentsHalf::MixBandPresets(int32_t band) {
  if (band < 0 || band >= MultiBandAdapter::kMaxBands || panels[band] == nullptr) return 0;
  int32_t n = 0;
  panels[band]->presets.RandomizeByMixingPresets(&n);
  return n;
}

// --- handlers ----------------------------------------------------------------------------

void MMultiBandEditorContentsHalf::SetCollapsed(bool on) {
  collapsed = on;
  // Without an editor only the field changes, and Build sets it back to false.
  if (multiBandArea == nullptr) return;
  multiBandArea->SetVisible(!collapsed);
  // Measured anew: the editor shrinks by the area, or grows by it, and
  // the host hears of the new size.
  if (MAudioPlugin::MEditor* editor = GetPluginEditor(plugin_)) editor->InvalidateMinimalSize();
}

// The button is linked to the field, so the state is applied as it stands. Toggling it here would
// undo the click.
void MMultiBandEditorContentsHalf::OnCollapse(MOnItemParams<MCaptionButton*>&) { SetCollapsed(collapsed); }

// At most one of the two options is on. With 0 % on, a click on 100 % gives which = 1: dryWet100
// becomes 1, dryWet0 becomes 0 and the 0 % button pops out. A second click on 100 % leaves both
// off.
void MMultiBandEditorContentsHalf::OnDryWetButton(MOnClickParams& params) {
  const int64_t which = KeyOf(params.source);
  // Also covers the -1 of a control without a tag, which would index outside the array.
  if (which != 0 && which != 1) return;
  MMultiBandBands& bands = plugin_.GetBands();
  MButton* clicked = dryWetButtons[which];
  MButton* other = dryWetButtons[1 - which];
  const bool on = clicked != nullptr && clicked->IsSwitched();
  (which == 0 ? bands.dryWet0 : bands.dryWet100) = uint8_t(on ? 1 : 0);
  (which == 0 ? bands.dryWet100 : bands.dryWet0) = 0;
  if (other != nullptr) other->SetSwitched(false);
  if (topPanel != nullptr) topPanel->Invalidate();
}

void MMultiBandEditorContentsHalf::BindValueControl(MPluginParameterValue& value, MControl& control) {
  value.control = &control;
  // Borrowed, because the parameter is a member of this object. OnValueControlChanged takes the
  // pointer back out of the tag.
  control.attachedData.Set(kKey, MTaggedValue::FromBorrowed(&value));
  MGlobalLockGuard lock;
  control.changed.AddHandler(this, &MMultiBandEditorContentsHalf::OnValueControlChanged);
  // A value the host sets reaches the control through the editor update
  // queue, which serves only wrappers whose event has a handler. Once per
  // wrapper however often the editor is built; the connection ends with
  // either object.
  if (auto* wrapper = dynamic_cast<ParameterBaseCustom*>(value.automation)) {
    wrapper->changeEvent.RemoveHandler(this);
    wrapper->changeEvent.AddHandler(this, &MMultiBandEditorContentsHalf::OnValueAutomated);
  }
}

// The wrapper's connection lasts longer than one editor, so a notification can come in after
// Release; the null control then filters it out.
void MMultiBandEditorContentsHalf::OnValueAutomated(MOnNotifyParams& params) {
  for (MPluginParameterValue* value : {&dryWet, &inputGain, &outputGain})
    if (value->control != nullptr && value->automation != nullptr && params.source == value->automation)
      value->control->Refresh();
}

void MMultiBandEditorContentsHalf::OnValueControlChanged(MOnNotifyParams& params) {
  auto* control = dynamic_cast<MControlBase*>(params.source);
  if (control == nullptr) return;
  MTaggedValue* tag = control->attachedData.Get(kKey);
  if (tag == nullptr) return;
  auto* value = static_cast<MPluginParameterValue*>(tag->GetPointer());
  // The pointer from the tag is used only if it is one of the three known parameters.
  if (value != &dryWet && value != &inputGain && value != &outputGain) return;
  // The range the user swept is passed on for learning only when the wrapper covers a single
  // parameter, as firstIndex would not say which one was meant otherwise.
  double low = 0, high = 0;
  auto* valueControl = dynamic_cast<MControlValue*>(control);
  // The value objects here cover the records' own ranges linearly: their
  // positions are the parameters' normalised values.
  if (valueControl != nullptr && valueControl->TakeChangedRange(low, high) && value->automation != nullptr &&
      value->automation->count == 1)
    plugin_.LearnParameterRange(value->automation->firstIndex, low, high);
  if (value->automation != nullptr) value->automation->SendAllAutomation();
  // -1 for both arguments, as this change belongs to no single band; OnBandPanelNotify passes a
  // real band index.
  plugin_.OnBandChange(-1, -1);
}

void MMultiBandEditorContentsHalf::OnBandPanelNotify(MOnPluginParameterChangeParams& params) {
  auto* panel = dynamic_cast<MControlBase*>(params.source);
  // KeyOf accepts the null of a failed cast and answers -1, so the one test below covers both
  // cases.
  const int64_t band = KeyOf(panel);
  if (band < 0) return;
  plugin_.OnBandChange(int32_t(band), int32_t(params.word2));
}

void MMultiBandEditorContentsHalf::OnAutoButton(MOnClickParams&) {
  if (autoGain != nullptr) autoGain(plugin_);
}

void MMultiBandEditorContentsHalf::ShowBandPanel(int32_t band) {
  if (panelSwitch == nullptr) return;
  // A band index of -1, meaning no selection, shows the first panel.
  band = std::clamp(band, 0, MultiBandAdapter::kMaxBands - 1);
  panelSwitch->ShowControl(panels[band], true);
}

void MMultiBandEditorContentsHalf::ShowBandMeters(int32_t count) {
  bool changed = false;
  for (int32_t b = 0; b < MultiBandAdapter::kMaxBands; ++b) {
    BandMeter* meter = meters[MMultiBandMeterGroup::FirstBandMeter + b];
    // Only meters whose visibility differs are touched. Going from 3 to 4 bands changes just b = 3
    // and sets `changed`; the same count again changes nothing, and no new editor size is asked
    // for.
    if (meter == nullptr || meter->flags.visible == (b < count)) continue;
    meter->SetVisible(b < count);
    changed = true;
  }
  if (metersControl == nullptr) return;
  // Another band count is another minimal size, measured anew as a fresh
  // editor's: the editor grows to hold every meter and both scales, and
  // the host hears of its new size. The strip laid out in the old width
  // would squeeze the master meters and push the right scale out.
  MAudioPlugin::MEditor* editor = GetPluginEditor(plugin_);
  if (changed && editor != nullptr) {
    editor->InvalidateMinimalSize();
  } else {
    // With the same count, or without an editor, the strip is merely updated in its present size.
    metersControl->Update();
  }
}

// --- installation ------------------------------------------------------------------------

void InstallMultiBandEditorContents() {
  // A static initialiser runs once per process, even with several threads calling, so repeated
  // calls do not install anything twice.
  [[maybe_unused]] static const bool installed = [] {
    InstallAdapterEditorContents();
    InstallMultiBandBandEditor();
    InstallPresetBar<MPluginParametersExtMB>();
    // Set after the parts it builds on: the adapter contents, the band editor half and the preset
    // bar of the band panels.
    MMultiBandEditorContents::Installed() = [](MultiBandAdapter& plugin) -> std::unique_ptr<MMultiBandEditorContents> {
      return std::make_unique<MMultiBandEditorContentsHalf>(plugin);
    };
    return true;
  }();
}
