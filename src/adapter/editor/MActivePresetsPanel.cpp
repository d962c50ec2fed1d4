/*
 * Builds two sibling views inside the editor window, a compact panel and an empty container for
 * the full editor, and shows one or the other according to the adapter's activePresetsEdit flag.
 * The constructor lays out the buttons, the preset list, the meters and the area for
 * multiparameter controls, then Apply brings the visibility in line with the flag. Clicks and
 * preset choices change state held in the adapter and come back through Apply, which rebuilds the
 * knobs and switches on each return to the compact view. Pointers to the meters and controls are
 * mirrored into the adapter, so they have to be withdrawn or cleared before the controls go.
 */
#include "adapter/editor/MActivePresetsPanel.h"

#include "adapter/MAudioEffectPluginToAudioPluginAdapter.h"
#include "adapter/MMultiParameterText.h"
#include "adapter/editor/MSlotValue.h"
#include "controls/arrange/MSelector.h"
#include "controls/buttons/MButton.h"
#include "controls/buttons/MCaptionButton.h"
#include "controls/content/MColorBox.h"
#include "controls/content/MControlContent.h"
#include "controls/values/MKnob.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MLock.h"
#include "graphics/MTextLayout.h"
#include "plugin/MLockOrder.h"
#include "plugin/editor/MAudioPluginEditor.h"
#include "richtext/MSTML.h"
#include "streams/module/MModule.h"
#include "streams/module/MModuleInstance.h"
#include "values/MUnitValues.h"
#include "windowing/layout/MLayoutClient.h"
#include "windowing/layout/MLayoutOccupyBorder.h"
#include "windowing/layout/MLayoutSide.h"
#include "windowing/layout/MLayoutSwitch.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using EffectAdapter = MAudioEffectPluginToAudioPluginAdapter;
using Meters = MTopPanelPeakMeter;

// Vertically centred, single line.
constexpr uint8_t kTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;
constexpr int32_t kBorder = 10;
constexpr int32_t kGainReductionColor = 1;
// Shared by the gain reduction axis and its meter, so the scale drawn beside the bar covers the
// same range as the bar.
constexpr double kGainReductionFloorDb = -20.0;

const char* const kMetersHelp =
    "<name>Meters panel</name> contains a powerful metering system for up to 8 surround channels. The meter always "
    "shows actual channels being processed, thus in M/S mode, it shows mono and stereo channels. Each of the meters "
    "contains a box with maximum value. Click on the box to reset the value. <p><value>In</value> shows an input "
    "peak meter. <p><value>Out</value> shows an output peak meter. It is recommended to keep the output below 0dB.";

// One face for both edit buttons, the one in the caption and the one in the panel, so they look
// alike.
MContentRef EditFace() {
  return MContentRef::FromTextAndIcon(TranslateText(MString("Edit")), MStdIcon::Process, MContentData::kLeftOfText);
}

// Gives an empty text when there is no module instance, so a button is then built without help
// instead of failing.
MString Documentation(const char* key) {
  MModule* module = GetModuleInstance();
  return module != nullptr ? module->LoadDocumentation(MString(key)) : MString();
}

// A name from the presets file goes in as text, never as mark-up.
MContentRef CentredName(const MString& name) {
  auto* document = new MSTML;
  // The tag is parsed before the name is appended as plain text, so a preset called "A<B" keeps
  // its bracket and is still centred.
  document->SetText(MString("<center>"));
  document->AppendPlainText(name);
  MContentRef content;
  content.GetWritableData().SetSTMLObject(document);
  return content;
}

const char* const kNoEditorText =
    "<l1>No editor available</l1><p>There are no named multiparameters, therefore there are no controls here.<p>"
    "Switch to the edit mode to define some.";

// The multiparameters the compact panel shows: named, and not hidden by a
// leading "*".
bool IsShown(const MMultiParameter& mp) { return !mp.name.IsEmpty() && mp.name.GetChar(0) != u'*'; }

// The sign orders the two groups and zero means the same group. The range is one longer than the
// longer text, so neither is cut: "EQ" against "EQ 2" compares over max(2, 4) + 1 = 5 characters
// and the two stay distinct.
int32_t CompareGroups(const MString& a, const MString& b) {
  return MString::CompareRange(a, 0, b, 0, std::max(a.GetLength(), b.GetLength()) + 1);
}

// Without regard to case; equal groups keep their index order.
void SortByGroup(std::vector<int32_t>& order, EffectAdapter& adapter) {
  // A bubble sort: each pass moves the last group in order to the end, so the inner loop shrinks
  // by one. The strict "> 0" leaves equal neighbours alone, which keeps their index order: groups
  // B, A, B at 0, 1, 2 become 1, 0, 2. Writing "pass + 1 <" avoids subtracting from an unsigned
  // size that may be zero.
  for (size_t pass = 0; pass + 1 < order.size(); ++pass)
    for (size_t i = 0; i + 1 < order.size() - pass; ++i)
      if (CompareGroups(adapter.multiParameters[order[i]].group, adapter.multiParameters[order[i + 1]].group) > 0)
        std::swap(order[i], order[i + 1]);
}

// A row of controls; `line` receives its horizontal layout.
MContainer* Row(MControl& parent, MLayout& rows, MLayout*& line) {
  // The caller needs both results: the returned container is the parent for new controls, and
  // `line` is the layout they must be appended to.
  auto* row = new MContainer(&parent, MString());
  row->SetControlType(MControlType::NoBackground);
  line = new MLayoutHorizontal(row);
  rows.AppendControl(*row);
  return row;
}

using PercentValue = MSlotValue<MValuePercents, double>;

void AddSpacer(MControl& parent, MLayout& row) {
  auto* spacer = new MSpacer(&parent, MString("Spacer"), {2, 2});
  spacer->SetControlType(MControlType::Empty);
  spacer->layoutRatio = {0, 0};
  row.AppendControl(*spacer);
}

}  // namespace

MControl* MActivePresetsPanel::Create(EffectAdapter& adapter) {
  if (adapter.activePresets.GetCount() < 1) return nullptr;
  MAudioPlugin::MEditor* window = GetPluginEditor(adapter);
  if (window == nullptr) return nullptr;
  // The caller gets the container, not the panel. The panel is a child of the window and registers
  // itself as adapter.topPanel while it is being constructed, through BuildMeters and BindMeters.
  auto* panel = new MActivePresetsPanel(window, adapter);
  return panel->editorContainer;
}

MActivePresetsPanel::MActivePresetsPanel(MControl* window, EffectAdapter& adapter)
    : MContainer(window, MString("ActivePresets")), adapter_(adapter) {
  // Panel and editor container share one switch layout; Apply gives them opposite visibility.
  auto* switcher = new MLayoutSwitch(window);
  editorContainer = new MContainer(window, MString("ActivePresetsEditor"));
  switcher->AppendControl(*this);
  switcher->AppendControl(*editorContainer);

  // The link points at the adapter's own flag, and editButton below links to the same one, so
  // either button toggles a single state before its handler runs.
  editCaptionButton =
      new MCaptionButton(MString("EditButton"), EditFace(), true, MValueLink<bool>(&adapter_.activePresetsEdit));
  editCaptionButton->flags |= MCaptionButton::kGapBefore;
  editCaptionButton->help = Documentation("FActivePresets");
  {
    // Handlers are attached under the global lock, in a block of their own so that the lock is
    // released before more controls are built.
    MGlobalLockGuard lock;
    editCaptionButton->onClick.AddHandler(this, &MActivePresetsPanel::OnEditCaptionButton);
  }
  // Handed to the window and not to this panel, so it remains available while the panel is hidden
  // in the edit mode. Apply walks the same list of owned objects.
  window->AddOwnedObject(editCaptionButton);

  auto* left = new MLayoutLeft(this);
  editButton = new MButton(this, MString("Edit"), EditFace());
  editButton->buttonFlags.switchable = true;
  editButton->SetSwitchedLink(MValueLink<bool>(&adapter_.activePresetsEdit));
  editButton->layoutRatio.y = 0;
  {
    MGlobalLockGuard lock;
    editButton->onClick.AddHandler(this, &MActivePresetsPanel::OnEditActivePresets);
  }
  left->AppendControl(*editButton);
  BuildSelector();
  left->AppendControl(*selector);

  new MLayoutOccupyBorder(this, kBorder, kBorder, kBorder, kBorder);
  BuildMeters();

  auto* imageSide = new MLayoutLeft(this);
  imageBox = new MColorBox(this, MString("ImageBg"), MContentRef::FromText(MString(), kTextFlags), true);
  image = new MStatic(imageBox, MString("Image"), MContentRef::FromText(MString(), kTextFlags), false);
  imageBox->SetClientControl(image);
  imageSide->AppendControl(*imageBox);
  editors = new MContainer(this, MString("Editors"));
  SetClientControl(editors);

  // Has to come last: Apply uses editorContainer, and in the compact state
  // BuildMultiParameterPanel uses imageBox and editors without checking them.
  Apply();
}

// Unbinds while this panel is still the registered one. If another panel has been bound since, its
// meters are left in place.
MActivePresetsPanel::~MActivePresetsPanel() {
  // The adapter no longer feeds meters that are going.
  if (adapter_.topPanel == this) BindMeters(false);
}

void MActivePresetsPanel::BuildSelector() {
  selector = new MSelector(this, MString("Selector"));
  selector->options |= MSelector::kVertical | MSelector::kFaintBackground;
  selector->SetFont(MStdFont(1));
  selector->layoutRatio.x = 0;
  selector->minimalClientSize.x = 100;
  // Items are added in preset order, so an item's position in the selector is also its index in
  // activePresets, the number currentActivePreset holds.
  for (int32_t i = 0; i < adapter_.activePresets.GetCount(); ++i)
    selector->AddItem(CentredName(adapter_.activePresets.GetAt(i).name));
  selector->SetSelected(MValueLink<int32_t>(&adapter_.currentActivePreset), false);
  MGlobalLockGuard lock;
  // Attached after the initial selection has been set, so setting it cannot reach the handler and
  // load a preset.
  selector->changed.AddHandler(this, &MActivePresetsPanel::OnActivePresetSelected);
}

// Lays the meters out from left to right, then sets their channels, and binds them to the adapter
// last, when they are complete. With two input buses and no gain reduction the row is axis, In,
// Side, Out, mirrored axis.
void MActivePresetsPanel::BuildMeters() {
  auto* side = new MLayoutRight(this);
  metersPanel = new MContainer(this, MString("Meters"));
  metersPanel->SetControlType(MControlType::NoBackground);
  metersPanel->layoutRatio.x = 0;
  metersPanel->SetHelp(MString(kMetersHelp));
  side->AppendControl(*metersPanel);
  new MLayoutOccupyBorder(metersPanel, 0, 0, 0, 4);
  auto* row = new MLayoutHorizontal(metersPanel);

  const bool gainReduction = adapter_.gainMeterFollowsGains;
  // Records a meter under its adapter slot in two tables: meterItems, which BindMeters hands to
  // the adapter, and the group record meterData. Slots without a meter stay null.
  const auto add = [&](Meters::Item* item, int32_t slot) {
    item->group = &meterData;
    meterItems[slot] = item;
    meterData.items[slot] = item;
    row->AppendControl(*item);
  };
  if (gainReduction) {
    row->AppendControl(*Meters::AxisdBLogarithmic::Create(metersPanel, false, false, kGainReductionFloorDb, 0.0, 0));
    add(new Meters::GainReductionMeterLogarithmic(metersPanel, MString("R"), kGainReductionColor,
                                                  kGainReductionFloorDb),
        EffectAdapter::GainMeter);
    AddSpacer(*metersPanel, *row);
  }
  auto* lowAxis = new Meters::AxisdB(metersPanel);
  lowAxis->axis->flags.useparenthelp = true;
  row->AppendControl(*lowAxis);
  add(new Meters::PeakMeter(metersPanel, MString("In")), EffectAdapter::InputMeter);
  AddSpacer(*metersPanel, *row);
  // Without a second input bus the side-chain slot stays null; ApplyChannelWindow skips it and
  // BindMeters passes the null on.
  if (adapter_.GetInputBusCount() == 2) {
    add(new Meters::PeakMeter(metersPanel, MString("Side")), EffectAdapter::SideChainMeter);
    AddSpacer(*metersPanel, *row);
  }
  add(new Meters::PeakMeter(metersPanel, MString("Out")), EffectAdapter::OutputMeter);
  if (!gainReduction) {
    auto* highAxis = new Meters::AxisdB(metersPanel);
    highAxis->axis->options.mirrored = true;
    highAxis->axis->flags.useparenthelp = true;
    row->AppendControl(*highAxis);
  }

  // Must exist before the next two calls: ApplyChannelWindow dereferences it and stores its raw
  // pointer in meterData, and BindMeters asks whether it is active.
  invalidator_ = std::make_unique<MControlInvalidator>(metersPanel);
  ApplyChannelWindow();
  BindMeters(true);
}

void MActivePresetsPanel::ApplyChannelWindow() {
  // Comes first because the channel count, first channel and shown count copied below are read
  // from the adapter after this update.
  adapter_.UpdateMeterChannelWindow();
  meterData.channelCount = adapter_.meterTotal;
  meterData.firstChannel = adapter_.meterFirst;
  meterData.meteredChannels = adapter_.meterShown;
  for (Meters::Item* item : meterItems) {
    if (item == nullptr) continue;
    item->group = &meterData;
    item->SetChannelCount(adapter_.meterShown);
    item->SetSampleRate(&adapter_.meterSampleRate);
    item->InitGUI();
  }
  meterData.invalidator = invalidator_.get();
  invalidator_->InvalidateAll();
}

void MActivePresetsPanel::BindMeters(bool bind) {
  // No block is in flight while the meters change hands.
  MLockGuard guard(adapter_.processingLock);
  // Covers every slot, so unbinding clears all the adapter's meter pointers, and binding also
  // overwrites slots this panel has no meter for with null.
  for (int32_t slot = 0; slot < MEffectAdapterLayer::kMeterCount; ++slot)
    adapter_.meters[slot] = bind ? meterItems[slot] : nullptr;
  // Changed under the same lock as the meter pointers, so a holder of that lock sees the panel and
  // its meters switch together.
  adapter_.topPanel = bind ? this : nullptr;
  // Unbinding stores 0 whatever the invalidator reports; binding stores 1 if the meters are active
  // at that moment.
  meterData.active.Store(uint8_t(bind && Meters::IsActive(invalidator_.get()) ? 1 : 0));
}

// --- the adapter's top panel ---------------------------------------------------------------

void MActivePresetsPanel::InvalidateMeters() {
  // The invalidator is null until BuildMeters creates it, and a call before that does nothing.
  if (invalidator_ != nullptr) invalidator_->InvalidateAll();
}

void MActivePresetsPanel::UpdateMeterLayout() {
  metersPanel->minimalSize = {0, 0};
  metersPanel->DetectMinimalSize();
  Update();
}

// For changes that do not come from an edit button: there is no link to write the flag here, so it
// is set before Apply reads it.
void MActivePresetsPanel::ApplyActivePresetsEdit(bool edit) {
  adapter_.activePresetsEdit = edit;
  Apply();
}

void MActivePresetsPanel::RefreshSelector() { selector->Refresh(); }

// Makes the screen match activePresetsEdit and can be called again at any time, since it derives
// everything from the flag and does not toggle.
void MActivePresetsPanel::Apply() {
  const bool edit = adapter_.activePresetsEdit;
  editorContainer->SetVisible(edit);
  if (MAudioPlugin::MEditor* window = GetPluginEditor(adapter_)) {
    // There is no pointer to this caption button here, so it is looked up by name among the
    // window's owned objects; those of other types fail the cast and are skipped.
    for (int32_t i = 0; i < window->ownedObjects.GetCount(); ++i) {
      auto* button = dynamic_cast<MCaptionButton*>(window->ownedObjects.GetAt(i));
      if (button == nullptr || button->name != MString("CollapseMultiband")) continue;
      // Just the visibility bit changes, so the button's other flags survive the switch.
      if (edit)
        button->flags |= MCaptionButton::kVisible;
      else
        button->flags &= uint16_t(~MCaptionButton::kVisible);
    }
  }
  SetVisible(!edit);
  // Records the state now shown, as distinct from activePresetsEdit, which a click changes before
  // Apply runs.
  adapter_.appliedActivePresetsEdit = edit;
  if (MControl* window = GetParent()) window->Update();
  // Names, groups and modes may have changed since the last build, so the controls are made anew
  // for the compact view. Entering the edit mode leaves the old controls, and the pointers to
  // them, in place but hidden.
  if (!edit) BuildMultiParameterPanel();
}

// --- handlers ----------------------------------------------------------------------------

void MActivePresetsPanel::OnEditActivePresets(MOnClickParams&) {
  Apply();
  if (MControl* window = GetParent()) window->Update();
}

void MActivePresetsPanel::OnEditCaptionButton(MOnItemParams<MCaptionButton*>&) {
  Apply();
  // The click went to the caption button, so the panel's button, linked to the same flag, has to
  // be told to show the new state.
  editButton->Refresh();
  if (MControl* window = GetParent()) window->Update();
}

void MActivePresetsPanel::OnActivePresetSelected(MOnNotifyParams&) {
  adapter_.currentActivePreset = selector->GetSelected();
  // Takes no argument, so the chosen index must already be in currentActivePreset.
  adapter_.LoadActivePreset();
  // Loading leaves the edit mode; the panel shows what the load set.
  if (adapter_.activePresetsEdit) ApplyActivePresetsEdit(false);
  selector->Refresh();
}

// --- the multiparameter panel ------------------------------------------------------------

void MActivePresetsPanel::BuildMultiParameterPanel() {
  // Both sets of pointers are cleared before DeleteChildren destroys the controls they point to,
  // so the adapter is not left holding dead ones.
  for (int32_t i = 0; i < EffectAdapter::kMultiParameterCount; ++i) {
    panelKnobs[i] = nullptr;
    panelSwitches[i] = nullptr;
    adapter_.multiParameterRow.panelKnobs[i] = nullptr;
    adapter_.multiParameterRow.panelSwitches[i] = nullptr;
  }
  // Nothing fills the active-preset image, so its box stays hidden.
  imageBox->SetVisible(false);

  // Holds multiparameter indices in display order. Names "Drive", "", "*Mix", "Tone" give 0 and 3.
  std::vector<int32_t> order;
  for (int32_t i = 0; i < EffectAdapter::kMultiParameterCount; ++i)
    if (IsShown(adapter_.multiParameters[i])) order.push_back(i);
  SortByGroup(order, adapter_);
  editors->DeleteChildren(0);
  editors->DeleteLayouts();

  if (order.empty()) {
    MContentRef text;
    auto* document = new MSTML;
    document->SetText(MString(kNoEditorText));
    text.GetWritableData().SetSTMLObject(document);
    auto* note = new MStatic(editors, MString("NoEditor"), text, false);
    editors->SetClientControl(note);
    editors->layoutPlacement = uint8_t(MAlignment::CenterCenter);
  } else {
    const int32_t n = int32_t(order.size());
    // The limit for row breaks is the square root of the number of controls, rounded up: 1 for one
    // control, 2 for two to four.
    const int32_t m = int32_t(std::ceil(std::sqrt(double(n))));
    auto* outer = new MLayoutVertical(editors);
    MControl* rowsParent = editors;
    MLayout* rows = outer;
    // The first row is made with its first control, inside the group
    // panel when the first multiparameter has a group.
    MLayout* line = nullptr;
    MContainer* row = nullptr;
    int32_t c = 0;
    MString group;
    bool first = true;
    for (int32_t index : order) {
      MMultiParameter& mp = adapter_.multiParameters[index];
      // `group` starts empty, so leading multiparameters without a group match it and go straight
      // into `outer`, with no panel. After sorting equal groups are adjacent, so each gets one
      // panel, captioned with the text of its first member.
      if (CompareGroups(mp.group, group) != 0) {
        if (!first) {
          auto* spacer = new MSpacer(editors, MString("spacer"), {8, 8});
          spacer->SetControlType(MControlType::Empty);
          spacer->layoutRatio = {0, 0};
          outer->AppendControl(*spacer);
        }
        auto* panel = new MPanel(editors, mp.group, true);
        panel->SetCaption(mp.group, MCaptionType(1));
        outer->AppendControl(*panel);
        rows = new MLayoutVertical(panel);
        rowsParent = panel;
        group = mp.group;
        // Makes the ++c below exceed m, so the group's first control opens a row inside the new
        // panel instead of joining the previous group's row.
        c = m;
      }
      first = false;
      // With four ungrouped controls m is 2: the first finds no row and makes one, the second
      // brings c to 2 and joins it, the third brings c to 3, resets it to 0 and opens a second
      // row, and the fourth joins that.
      if (++c > m || row == nullptr) {
        if (c > m) c = 0;
        row = Row(*rowsParent, *rows, line);
      }
      const auto mode = MMultiParameter::Mode(mp.mode);
      if (mode == MMultiParameter::Mode::Switch || mode == MMultiParameter::Mode::Trigger) {
        auto* holder = new MContainer(row, mp.name);
        holder->SetControlType(MControlType::NoBackground);
        line->AppendControl(*holder);
        MContentRef face = MContentRef::FromText(mp.name, kTextFlags);
        auto* button = new MButton(holder, mp.name, face);
        MContentRef switched = face;
        switched.GetWritableData().imageAlpha = 127;
        button->SetSwitchedContent(switched);
        button->layoutRatio = {0, 0};
        button->minimalClientSize = {120, 80};
        button->layoutPlacement = uint8_t(MAlignment::CenterCenter);
        button->buttonFlags.switchable = true;
        bool on = false;
        // A switch in motion shows where it is heading, not where it is: at position 0.2 and
        // moving up it appears on, while at rest at 0.2 it appears off. A Trigger starts off.
        if (mode == MMultiParameter::Mode::Switch) on = mp.moving != 0 ? mp.direction > 0.0 : mp.switchPosition >= 0.5;
        // Made from the value, not from the address of an adapter field as the edit buttons' links
        // are, so a click reaches the multiparameter through OnMultiParameterSwitch.
        button->SetSwitchedLink(MValueLink<bool>::Holding(on));
        button->SetHelp(mp.info);
        // One adapter handler serves all the switches, and this index tells it which
        // multiparameter was clicked. The knobs below do the same.
        button->attachedData.Set(0, MTaggedValue::FromValue(index));
        holder->SetClientControl(button);
        {
          MGlobalLockGuard lock;
          button->onClick.AddHandler(&adapter_, &EffectAdapter::OnMultiParameterSwitch);
        }
        // Stored by multiparameter index, not by place on screen, which sorting may have changed.
        panelSwitches[index] = button;
        adapter_.multiParameterRow.panelSwitches[index] = button;
      } else {
        // Works on the multiparameter's own float by address, in the range 0 to 1, so the small
        // and large steps are 0.1 and 1 percent.
        auto* value = new PercentValue(&mp.valueRecord.asFloat.value, 0.0, 1.0);
        value->SetSmallStep(0.001);
        value->SetLargeStep(0.01);
        value->SetDefaultValue(mp.valueRecord.asFloat.defaultValue);
        // Gives the static text converter a way to the multiparameter behind the value; the
        // pointer is borrowed, as the adapter keeps the record.
        value->SetUserValue(MTaggedValue::FromBorrowed(&mp));
        value->SetTextConverter(&MMultiParameterText::ConvertValueText);
        auto* holder = new MContainer(row, mp.name);
        holder->SetControlType(MControlType::NoBackground);
        line->AppendControl(*holder);
        auto* inner = new MContainer(holder, mp.name);
        inner->SetControlType(MControlType::NoBackground);
        inner->layoutRatio = {0, 0};
        inner->layoutPlacement = uint8_t(MAlignment::CenterCenter);
        holder->SetClientControl(inner);
        auto* column = new MLayoutVertical(inner);
        MContentRef labelText = MContentRef::FromText(mp.name, kTextFlags);
        // Text at the bottom of the label and, below, the knob at the top of its cell keep the two
        // close together.
        labelText.GetWritableData().alignment = uint8_t(MAlignment::CenterBottom);
        auto* label = new MStatic(inner, MString("Label"), labelText, true);
        label->layoutRatio.y = 0;
        column->AppendControl(*label);
        auto* knob = new MRotator(inner, mp.name, value, true);
        knob->layoutPlacement = uint8_t(MAlignment::CenterTop);
        knob->SetHelp(mp.info);
        knob->attachedData.Set(0, MTaggedValue::FromValue(index));
        column->AppendControl(*knob);
        {
          MGlobalLockGuard lock;
          knob->changed.AddHandler(&adapter_, &EffectAdapter::OnMultiParameterControlChanged);
        }
        panelKnobs[index] = knob;
        adapter_.multiParameterRow.panelKnobs[index] = knob;
      }
    }
  }
  // The new controls may need more or less room than the old ones, so the minimum is worked out
  // again from zero before the window is laid out.
  minimalSize = {0, 0};
  DetectMinimalSize();
  if (MControl* window = GetParent()) window->Update();
}
