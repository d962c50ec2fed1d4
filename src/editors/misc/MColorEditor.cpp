/*
 * Keeps one colour as seven byte-sized components, red to alpha and hue to value, and lets the
 * user change it through trackers, a colour field, a hex edit, preset buttons, the clipboard or
 * stored presets. Whichever way is used, the new colour goes through SetColor, which brings the
 * components, the trackers, the hex text and, if asked, the field into step. The handlers for user
 * edits post the change notification after that, while loading from XML or a saved state sets the
 * colour without posting. Component and field updates run under the window lock, which the same
 * thread takes again in nested calls. The last part runs the editor as a modal window for a colour
 * button and passes changes on while it is open.
 */
#include "editors/misc/MColorEditor.h"

#include "controls/buttons/MCaptionButton.h"
#include "controls/buttons/MCheckBox.h"
#include "controls/buttons/MColorButton.h"
#include "controls/content/MControlContent.h"
#include "controls/edit/MEdit.h"
#include "controls/values/MTracker.h"
#include "editors/color/MColorClipboard.h"
#include "editors/misc/MColorEditorField.h"
#include "editors/misc/MColorPresets.h"
#include "foundation/MException.h"
#include "foundation/MSharedBuffer.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/MDrawer.h"
#include "graphics/MTextLayout.h"
#include "graphics/base/MStyle.h"
#include "streams/MMemoryStream.h"
#include "streams/xml/MClipboard.h"
#include "streams/xml/MXMLItem.h"
#include "windowing/layout/MLayoutGrid.h"
#include "windowing/layout/MLayoutSide.h"

namespace {

constexpr uint32_t kShared = MERWLock::kShared;
constexpr uint32_t kExclusive = MERWLock::kExclusive;
constexpr uint8_t kSingleLineCentred = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;
constexpr int32_t kPresetColumns = 8;
constexpr int32_t kMinimalTrackerWidth = 64;
constexpr int32_t kLargeStep = 10;
constexpr int32_t kDefaultComponent = 128;
constexpr int32_t kInitialComponent = 255;
// The mode index a box carries.
constexpr uint32_t kModeTag = 0;

// Indexed by component, so the order must match kRed to kAlpha and then kHue, kSaturation and
// kValue. The constructor uses each name three ways: as the tracker's id, as the stem of the
// label's id and as the caption's translation key.
const char* const kComponentNames[MColorEditor::kComponentCount] = {"Red", "Green",      "Blue", "Alpha",
                                                                    "Hue", "Saturation", "Value"};

MString T(const char* text) { return TranslateText(MString(text)); }

// Holding a value: the set flag on, as the editor's readers give it.
MValueLink<MColor> Carrying(MColor color) { return MValueLink<MColor>::Holding(color); }

void SetIfDifferent(int32_t& component, int32_t value) noexcept {
  if (component != value) component = value;
}

}  // namespace

// --- construction ---------------------------------------------------------------------

const std::array<MColor, MColorEditor::kPresetColorCount>& MColorEditor::PresetColors() {
  // Built once, on the first call, and shared by all editors. The list holds 16 colours, which
  // fill two rows of the eight-column preset grid in this order.
  static const std::array<MColor, kPresetColorCount> colors = {
      MColor::FromRGBA(128, 128, 128, 255), MColor::FromRGBA(255, 0, 0, 255),     MColor::FromRGBA(255, 255, 0, 255),
      MColor::FromRGBA(0, 255, 0, 255),     MColor::FromRGBA(0, 255, 255, 255),   MColor::FromRGBA(0, 0, 255, 255),
      MColor::FromRGBA(255, 0, 255, 255),   MColor::FromRGBA(255, 255, 255, 255), MColor::FromRGBA(0, 0, 0, 255),
      MColor::FromRGBA(128, 0, 0, 255),     MColor::FromRGBA(128, 128, 0, 255),   MColor::FromRGBA(0, 128, 0, 255),
      MColor::FromRGBA(0, 128, 128, 255),   MColor::FromRGBA(0, 0, 128, 255),     MColor::FromRGBA(128, 0, 128, 255),
      MColor::FromRGBA(64, 64, 64, 255),
  };
  return colors;
}

// Builds the controls in dependency order: the values before the trackers that show them, and the
// field before the mode boxes, whose first state is read from field->mode. The colour link is
// stored, but the colour behind it is not read here; the components start at 255.
MColorEditor::MColorEditor(MControl* parent, const MString& id, const MValueLink<MColor>& color)
    : MPanel(parent, id, true), modeGroup(std::make_unique<MCheckBoxGroup>()) {
  // While this flag is off, LoadState stops after the panel's own part and takes neither colour
  // nor mode from the saved item.
  flags.savesubcontrolstate = false;
  for (int32_t i = 0; i < kComponentCount; ++i) {
    components[size_t(i)] = kInitialComponent;
    // The value links to the component by address, so a tracker's edit lands straight in the
    // components array, and the array must stay in place as long as the values live.
    auto value = std::make_unique<Value>(MValueLink<int32_t>(&components[size_t(i)]), 0, 255);
    value->SetDefaultValue(kDefaultComponent);
    value->SetSmallStep(1);
    value->SetLargeStep(kLargeStep);
    values[size_t(i)] = std::move(value);
  }
  colorLink = color;

  auto* copy =
      new MCaptionButton(MString("copy"), MContentRef::FromIcon(MStdIcon::ClipboardCopy, 0), false, MValueLink<bool>());
  copy->onClick.AddHandler(this, &MColorEditor::OnCopyButton);
  auto* paste = new MCaptionButton(MString("paste"), MContentRef::FromIcon(MStdIcon::ClipboardPaste, 0), false,
                                   MValueLink<bool>());
  paste->onClick.AddHandler(this, &MColorEditor::OnPasteButton);
  // These two buttons are created without a parent, so the panel is given them explicitly.
  AddOwnedObject(copy);
  AddOwnedObject(paste);

  presetManager.SetId(MString("mcolor"));
  presetManager.SetOwner(this);
  // Relays the preset manager's change event as the editor's own. LoadPreset posts nothing itself,
  // so listeners to changed depend on this link for presets.
  presetManager.GetChangeEvent().AddHandler(&changed, &NotifyEvent::Relay);
  presetManager.CreateRandomButton(this);
  presetManager.CreatePresetButtons(this, true, false);

  MLayoutGrid* presetGrid = nullptr;
  {
    // The lock is taken for the layout work alone; the buttons below are created outside it, and
    // it is taken again for each append.
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    presetGrid = new MLayoutGrid(this, kPresetColumns, 0);
  }
  for (const MColor& preset : PresetColors()) {
    auto* button = new MColorButton(this, MString(), Carrying(preset));
    button->onClick.AddHandler(this, &MColorEditor::OnPresetClicked);
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    presetGrid->AppendControl(*button);
  }

  field = new MColorEditorField(this, MString("field"));
  field->changed.AddHandler(this, &MColorEditor::OnFieldChanged);
  MLayoutGrid* rows = nullptr;
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    (new MLayoutLeft(this))->AppendControl(*field);
    rows = new MLayoutGrid(this, 2, 0);
  }

  for (int32_t i = 0; i < kComponentCount; ++i) {
    const MString name(kComponentNames[i]);
    // Only the caption is translated; ids keep the untranslated name, so they do not vary with the
    // language.
    const MContentRef caption = MContentRef::FromText(T(kComponentNames[i]), kSingleLineCentred);
    MControl* label = nullptr;
    // Red to alpha get a plain label. Hue, saturation and value get a check box instead, because
    // each of them can also be chosen as the field's mode.
    if (i < kHue) {
      label = new MStatic(this, name + MString("label"), caption, false);
    } else {
      // The mode counts from hue: hue is 0, saturation 1 and value 2. The box carries this number
      // as its tag, and ApplyModeFromGroup copies it to the field, so with field->mode at 1 the
      // saturation box starts checked.
      const int32_t index = i - kHue;
      auto* box = new MCheckBox(this, name + MString("label"), caption,
                                MValueLink<uint8_t>::Holding(uint32_t(index) == field->mode ? 1 : 0));
      modeGroup->Add(box);
      box->attachedData.Set(kModeTag, MTaggedValue::FromValue(index));
      box->changed.AddHandler(this, &MColorEditor::OnModeChanged);
      label = box;
    }
    // The tracker gets a bare pointer; the values array keeps the ownership.
    auto* tracker = new MTracker(this, name, values[size_t(i)].get(), false);
    if (i < kHue)
      tracker->changed.AddHandler(this, &MColorEditor::OnRGBAChanged);
    else
      tracker->changed.AddHandler(this, &MColorEditor::OnHSVChanged);
    trackers.Add(tracker);
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    label->layoutRatio.x = 0;
    tracker->minimalClientSize.x = kMinimalTrackerWidth;
    // Label and tracker are appended as a pair into a two-column grid, so each component takes one
    // row. An extra control appended between them would shift all later rows.
    rows->AppendControl(*label);
    rows->AppendControl(*tracker);
  }

  hexEdit = new MEdit(this, MString("hex"), MString(), true);
  hexEdit->enterPressed.AddHandler(this, &MColorEditor::OnHexEntered);
  AddLabeledControl(*this, MContentRef::FromText(T("Hex"), kSingleLineCentred), *hexEdit);
}

MColorEditor::~MColorEditor() = default;

// --- the colour ---------------------------------------------------------------------------

void MColorEditor::SetColor(const MValueLink<MColor>& color, bool updateField) {
  // Callers such as OnHSVChanged already hold this lock, so it has to allow the same thread in
  // again. No notification is posted here; that is left to the caller.
  MSynchronizationGuard guard(GetWindowLock(), kExclusive);
  AssignValueLink(colorLink, color);
  const MColor current = *colorLink.target;
  SetIfDifferent(components[kRed], current.red);
  SetIfDifferent(components[kGreen], current.green);
  SetIfDifferent(components[kBlue], current.blue);
  SetIfDifferent(components[kAlpha], current.alpha);
  // The present bytes go in as starting values because not every colour determines them: black has
  // no hue or saturation and a grey has no hue. Starting from zero would make those trackers jump
  // when the colour passes through black or grey.
  uint8_t hue = Byte(kHue), saturation = Byte(kSaturation), value = Byte(kValue);
  MColorEditorField::ApplyRGB(current, hue, saturation, value);
  SetIfDifferent(components[kHue], hue);
  SetIfDifferent(components[kSaturation], saturation);
  SetIfDifferent(components[kValue], value);
  RefreshControlList(trackers);
  // False when the change came from the field itself, whose own bytes are then left as they are.
  if (updateField) {
    field->hue = Byte(kHue);
    field->saturation = Byte(kSaturation);
    field->value = Byte(kValue);
    field->SetColor(current);
  }
  // Rewrites the text from the colour in use, so whatever was typed is replaced by the standard
  // form.
  hexEdit->SetText(MColor::ToHexString(current));
  Invalidate();
}

MColor MColorEditor::GetColor() {
  MSynchronizationGuard guard(GetWindowLock(), kShared);
  return MColor::FromRGBA(Byte(kRed), Byte(kGreen), Byte(kBlue), Byte(kAlpha));
}

// --- handlers -------------------------------------------------------------------------------

void MColorEditor::OnRGBAChanged(MOnNotifyParams&) {
  // The tracker has already written its component, so GetColor returns the edited colour, and
  // SetColor derives hue, saturation and value from it. The inner block ends the lock before
  // listeners are notified.
  CallGuarded("MColorEditor::OnRGBAChanged", [&] {
    {
      MSynchronizationGuard guard(GetWindowLock(), kExclusive);
      SetColor(Carrying(GetColor()), true);
    }
    PostNotify();
  });
}

void MColorEditor::OnHSVChanged(MOnNotifyParams&) {
  CallGuarded("MColorEditor::OnHSVChanged", [&] {
    {
      MSynchronizationGuard guard(GetWindowLock(), kExclusive);
      // Starting from the present colour supplies the alpha, which the three HSV bytes do not
      // contain.
      MColor color = GetColor();
      color.SetHSV(Byte(kHue), Byte(kSaturation), Byte(kValue));
      SetColor(Carrying(color), true);
    }
    PostNotify();
  });
}

void MColorEditor::OnPresetClicked(MOnClickParams& params) {
  CallGuarded("MColorEditor::OnPresetClicked", [&] {
    auto* button = dynamic_cast<MColorButton*>(params.source);
    // A click from any other kind of control changes nothing and posts nothing.
    if (button == nullptr) return;
    SetColor(Carrying(button->GetLinkedColor()), true);
    PostNotify();
  });
}

void MColorEditor::OnHexEntered(MOnNotifyParams&) {
  CallGuarded("MColorEditor::OnHexEntered", [&] {
    SetColor(Carrying(MColor::FromHexString(hexEdit->GetText())), true);
    PostNotify();
  });
}

void MColorEditor::OnFieldChanged(MOnNotifyParams&) {
  CallGuarded("MColorEditor::OnFieldChanged", [&] {
    {
      MSynchronizationGuard guard(GetWindowLock(), kExclusive);
      // The field edits a copy of the present colour. Its HSV bytes must be stored before
      // SetColor, which uses the components as starting values, and the lock is held throughout so
      // that no locked reader meets new HSV beside old RGB.
      MColor color = GetColor();
      field->GetColor(color);
      // The field's own bytes, so that black keeps its hue and saturation
      // and a grey its hue.
      components[kHue] = field->hue;
      components[kSaturation] = field->saturation;
      components[kValue] = field->value;
      SetColor(Carrying(color), false);
    }
    PostNotify();
  });
}

void MColorEditor::OnModeChanged(MOnNotifyParams&) {
  CallGuarded("MColorEditor::OnModeChanged", [&] { ApplyModeFromGroup(); });
}

void MColorEditor::ApplyModeFromGroup() {
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    MCheckBox* box = modeGroup->current;
    MTaggedValue* index = box != nullptr ? box->attachedData.Get(kModeTag) : nullptr;
    // With no current box, or one without a tag, the function ends here, and the field keeps its
    // mode and is not repainted.
    if (index == nullptr) return;
    field->mode = uint32_t(index->GetValue());
    // Both pictures depend on the mode, so they are painted again under the same lock that covers
    // the change of mode.
    field->PaintStrip();
    field->PaintSquare();
  }
  field->Invalidate();
}

void MColorEditor::OnCopyButton(MOnItemParams<MCaptionButton*>&) {
  CallGuarded("MColorEditor::CopyToClipboard", [&] { CopyToClipboard(); });
}

void MColorEditor::OnPasteButton(MOnItemParams<MCaptionButton*>&) {
  CallGuarded("MColorEditor::PasteFromClipboard", [&] { PasteFromClipboard(); });
}

void MColorEditor::CopyToClipboard() { CopyColorToClipboard(GetColor()); }

void MColorEditor::PasteFromClipboard() {
  // Declared outside the try block because its value is still needed after it. Only an MException
  // is swallowed below, leaving the colour as it was; others reach the caller's guard.
  MXMLItem document{MString()};
  try {
    const uint32_t format = MClipboard::RegisterFormat(MString(kColorClipboardFormat));
    MSharedBuffer* buffer = MSharedBuffer::Create(0);
    if (buffer == nullptr) return;
    MMemoryStream stream;
    try {
      MClipboard::GetData(format, buffer);
      stream.SetSharedBuffer(buffer);
    } catch (...) {
      // Gives back this function's hold on the buffer when reading fails; the normal path does so
      // just below. The stream is read after that release, so it relies on its own hold.
      MMemoryStream::ReleaseSharedBuffer(buffer);
      throw;
    }
    MMemoryStream::ReleaseSharedBuffer(buffer);
    // Any program may have put a block under the name; a large one is not
    // a colour and is not parsed.
    if (stream.GetSize() > kMaxPasteBytes) return;
    if (!document.Load(stream)) return;
  } catch (const MException&) {
    return;
  }
  SetColor(Carrying(MColor::FromHexString(document.value)), true);
  PostNotify();
}

// --- control operations ---------------------------------------------------------------------

void MColorEditor::LoadFromXML(MXMLItem& item) {
  MPanel::LoadFromXML(item);
  // Without the attribute the present colour stays.
  if (item.HasAttribute(MString("color")))
    SetColor(Carrying(MColor::FromHexString(item.GetAttributeOrDefault(MString("color"), MString()))), true);
}

void MColorEditor::GetContentSize(int32_t& width, int32_t& height) {
  // The content is a swatch of 32 by 32, scaled by the style; with no style the plain 32 is used.
  MStyle* style = GetStyle();
  width = style != nullptr ? style->ScaleX(32) : 32;
  height = style != nullptr ? style->ScaleY(32) : 32;
}

// Blended rather than copied, so a colour with low alpha lets the background show through.
void MColorEditor::DrawContent(MDrawer& drawer) { drawer.FillRectangle(contentRect, GetColor(), MColorOp::Alphablend); }

bool MColorEditor::SaveState(MXMLItem& item) {
  MSynchronizationGuard guard(GetWindowLock(), kExclusive);
  MPanel::SaveState(item);
  item.SetAttribute(MString("color"), MColor::ToHexString(GetColor()));
  return true;
}

void MColorEditor::LoadState(MXMLItem& item) {
  MSynchronizationGuard guard(GetWindowLock(), kExclusive);
  MPanel::LoadState(item);
  if (!flags.savesubcontrolstate) return;
  // The boxes took their saved states without the group rule: the first
  // box that is on is the group's choice again, so that the mode follows
  // the box the user sees checked.
  MCheckBox* checked = nullptr;
  // States are cleared directly through the link, so no change event runs OnModeChanged for each
  // box. If the first and third boxes were both saved as on, the first stays and the third is
  // switched off.
  for (MCheckBox* box : modeGroup->members) {
    if (box->GetState() == 0) continue;
    if (checked == nullptr) {
      checked = box;
    } else {
      *box->stateLink.target = 0;
      box->Invalidate();
    }
  }
  // With no box on, the group keeps its earlier choice.
  if (checked != nullptr) modeGroup->current = checked;
  // A missing attribute falls back to the present colour's own text.
  const MString text = item.GetAttributeOrDefault(MString("color"), MColor::ToHexString(GetColor()));
  SetColor(Carrying(MColor::FromHexString(text)), true);
  ApplyModeFromGroup();
}

// --- presets --------------------------------------------------------------------------------

bool MColorEditor::DrawPresetPreview(MColorEditor& editor, const MXMLItem& preset, MContentRef& content, MControl*) {
  MColorPresets::DrawColorPreview(editor.GetStyle(), preset, content);
  return true;
}

bool MColorEditor::LoadPreset(MColorEditor& editor, MXMLItem& preset, MControl*) {
  editor.SetColor(Carrying(MColorPresets::ReadColor(preset, MString("value"))), true);
  return true;
}

// Writes the same "value" attribute that LoadPreset reads; saved states use "color" instead, so
// the two formats are not interchangeable.
void MColorEditor::StorePreset(MColorEditor& editor, MXMLItem& preset) {
  preset.SetAttribute(MString("value"), MColor::ToHexString(editor.GetColor()));
}

bool MPresetKind<MColorEditor>::Load(MPresetManagerT<MColorEditor>& manager, MXMLItem& plain, MObject* requester) {
  MColorEditor* editor = manager.GetOwner();
  // Fails when the manager has no owner. A requester that is not a control arrives as null, which
  // LoadPreset ignores.
  return editor != nullptr && MColorEditor::LoadPreset(*editor, plain, dynamic_cast<MControl*>(requester));
}

bool MPresetKind<MColorEditor>::DrawPresetPreview(MPresetManagerT<MColorEditor>& manager, const MXMLItem& preset,
                                                  MContentRef& content, MObject* window) {
  MColorEditor* editor = manager.GetOwner();
  return editor != nullptr &&
         MColorEditor::DrawPresetPreview(*editor, preset, content, dynamic_cast<MControl*>(window));
}

bool MPresetKind<MColorEditor>::Save(MPresetManagerT<MColorEditor>& manager, MXMLItem& preset, uint32_t, MObject*,
                                     bool) {
  return Store(manager, preset);
}

// Shared by Save and Resave, which ignore their other arguments. False means there was no owner
// and the preset was left untouched.
bool MPresetKind<MColorEditor>::Store(MPresetManagerT<MColorEditor>& manager, MXMLItem& preset) {
  MColorEditor* editor = manager.GetOwner();
  if (editor == nullptr) return false;
  MColorEditor::StorePreset(*editor, preset);
  return true;
}

bool MPresetKind<MColorEditor>::Resave(MPresetManagerT<MColorEditor>& manager, MXMLItem& preset, uint32_t, MObject*) {
  return Store(manager, preset);
}

// --- the colour select window ---------------------------------------------------------------

namespace {

// Hands every change of the open editor on to the button.
class SelectWindowFollower : public MEventTarget {
 public:
  // Keeps references only, so the button and the editor must both outlive it.
  SelectWindowFollower(MColorSelectButton& button, MColorEditor& editor) : button_(button), editor_(editor) {
    editor_.changed.AddHandler(this, &SelectWindowFollower::OnEditorChanged);
  }
  void OnEditorChanged(MOnNotifyParams&) {
    CallGuarded("MColorSelectButton::OnEditorChanged", [&] { button_.OnEditorColor(editor_.GetColor()); });
  }

 private:
  MColorSelectButton& button_;
  MColorEditor& editor_;
};

}  // namespace

// Runs the editor modally and returns the dialog's result. The editor has no parent and belongs to
// this function, so it is destroyed on return.
uint32_t MColorEditor::ShowSelectWindow(MColorSelectButton& button, MColor& color) {
  auto editor = std::make_unique<MColorEditor>(nullptr, button.id + MString("Editor"), MValueLink<MColor>());
  MControl::AddOKCancelButtons(editor.get(), false);
  editor->InitAsWindow(&button, T("Select a color"), false, {0, 0}, {1, 1});
  {
    MSynchronizationGuard guard(editor->GetWindowLock(), kExclusive);
    editor->controlType = MControlType::Window;
  }
  editor->UpdateWindowLayout();
  // Needed because the constructor leaves the components at 255. It comes before the follower
  // exists, so the button hears only of later changes.
  editor->SetColor(Carrying(color), true);
  // Declared after the editor and therefore destroyed before it, which keeps its reference valid.
  SelectWindowFollower follower(button, *editor);
  const uint32_t result = editor->ShowModal(MControl::KeepOwner());
  // Written whatever the result is, and the button has already followed each posted change, so a
  // caller that wants to undo a cancelled choice needs its own copy of the old colour.
  color = editor->GetColor();
  return result;
}
