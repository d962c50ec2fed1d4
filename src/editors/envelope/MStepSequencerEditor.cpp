/*
 * Edits a row of up to 32 step levels as a bar graph and, when given a signal generator, the curve
 * type of each step. The window works directly on the caller's storage; the constructor keeps a
 * copy, and Cancel writes it back before closing. The object is both window and graph: its
 * MGraphEditor child shows it through the graph base. Presets, random buttons and Cancel change
 * the storage under the window lock, release it, and then call Announce to repaint and notify.
 * Count, levels and generator must outlive the window.
 */
#include "editors/envelope/MStepSequencerEditor.h"

#include "controls/buttons/MButton.h"
#include "controls/buttons/MCaptionButton.h"
#include "controls/content/MControlContent.h"
#include "controls/values/MTracker.h"
#include "editors/graph/MGraphEditor.h"
#include "foundation/MException.h"
#include "foundation/MString.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MRandom.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawer.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MTextLayout.h"
#include "presets/MPresetIds.h"
#include "presets/MPresetPacking.h"
#include "presets/MPresetUserInterface.h"
#include "presets/editor/MPresetBarT.h"
#include "streams/xml/MXMLItem.h"
#include "windowing/layout/MLayoutGrid.h"
#include "windowing/layout/MLayoutSide.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kExclusive = MERWLock::kExclusive;
constexpr uint8_t kSingleLineCentred = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;

MString T(const char* text) { return TranslateText(MString(text)); }

// Forms control names and preset attributes alike, such as Item3 from Item and 3; StoreSteps and
// LoadPreset depend on the same spelling.
MString Indexed(const char* name, int32_t index) {
  MString text(name);
  text.Append(MString::FromInteger(index));
  return text;
}

MColor Inverse(MColor c) noexcept {
  return MColor{uint8_t(255 - c.blue), uint8_t(255 - c.green), uint8_t(255 - c.red), c.alpha};
}

// The "Base on 0%" switch: its state is the generator's byte.
class MStepBaseButton final : public MCaptionButton {
 public:
  MStepBaseButton(const MContentRef& face, uint8_t& flag)
      : MCaptionButton(MString("StepBaseLowest"), face, true, MValueLink<bool>::Holding(flag != 0)), flag_(flag) {}
  // UpdateValueAxis reads the generator's byte, not the button, so the byte has to follow each
  // switch.
  void SetSwitchedOn(bool on) override {
    MCaptionButton::SetSwitchedOn(on);
    flag_ = on ? 1 : 0;
  }

 private:
  uint8_t& flag_;
};

// A level or type: the child element of that name with its required
// "value", else the attribute of that name; 0 when neither is there.
MString ReadStepText(MXMLItem& element, const MString& name) {
  // GetSubItem takes no name; it depends on the HasSubItem call just before it, so no other lookup
  // may come between them.
  if (element.HasSubItem(name)) return element.GetSubItem()->GetRequiredAttribute(MString("value"));
  return element.GetAttributeOrDefault(name, MString("0"));
}

}  // namespace

// stepCount and levels are read without a check and must be valid, with room for kMaxSteps levels;
// generator and sequenceOwner may be null.
MStepSequencerEditor::MStepSequencerEditor(const MString& id, const MString& caption, int32_t* stepCount, float* levels,
                                           MSignalGenerator* generator, MStepSequencerOwner* sequenceOwner)
    : MWindow(nullptr, id), stepOwner(sequenceOwner) {
  InstallPresetBar<MStepSequencerEditor>();
  InitAsWindow(nullptr, caption, true, {0, 0}, {1, 1});
  SetShowHelp(helpFlags | kHelpButton);
  MControl::flags.savesubcontrolstate = false;

  // The bar graph over the creator's storage.
  values = levels;
  count = stepCount;
  target = generator;
  notifier = sequenceOwner != nullptr ? &sequenceOwner->GetStepTypeEvent() : nullptr;
  currentType = -1;
  minimum = -1.0;
  maximum = 1.0;
  defaultValue = 0.0;
  // Copied before countValue is made, since that clamps the caller's count: a count of 40 becomes
  // 32 in use, but savedCount still holds 40.
  savedCount = *stepCount;
  std::copy(levels, levels + kMaxSteps, savedLevels.begin());
  if (generator != nullptr) std::copy(generator->Types, generator->Types + kMaxSteps, savedTypes.begin());

  // The value clamps the creator's count into 2 to 32.
  countValue = new CountValue(MValueLink<int>(stepCount), kMinSteps, kMaxSteps);
  countValue->SetName(MString("value"));
  countValue->SetSmallStep(1);
  countValue->SetLargeStep(10);

  onValueChanged.AddHandler(this, &MStepSequencerEditor::RelayStepEvent);

  countTracker = new MTracker(this, MString("Count"), countValue, true);
  AddLabeledControl(*this, MContentRef::FromText(T("Number of steps"), kSingleLineCentred), *countTracker);
  countTracker->changed.AddHandler(this, &MStepSequencerEditor::OnStepCountChanged);

  if (generator != nullptr) {
    auto* base =
        new MStepBaseButton(MContentRef::FromText(T("Base on 0%"), kSingleLineCentred), generator->StepBaseLowest);
    base->onClick.AddHandler(this, &MStepSequencerEditor::OnBaseChanged);
    InsertCaptionButton(*this, 0x7FFFFFFF, base);
    baseButton = base;
  }

  graphEditor = new MGraphEditor(this, MString("graph"));
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    graphEditor->minimalClientSize = {300, 200};
    graphEditor->SetOptions(uint16_t(graphEditor->options & ~(MGraphEditor::kZoomX | MGraphEditor::kZoomY)));
    graphEditor->AddGraph(static_cast<MGraph*>(this), false);
    SetClientControl(graphEditor);
  }

  buttons.emplace(this, true);
  // Cancel restores before it closes, so a modal caller reads the storage
  // as it was.
  buttons->cancelButton->modalValue = MModalValue::None;
  buttons->cancelButton->onClick.AddHandler(this, &MStepSequencerEditor::OnCancel);

  presetManager.SetId(MString(MPresetIds::kStepSequence));
  presetManager.SetOwner(this);
  presetManager.SetView(static_cast<MControl*>(this));
  presetManager.CreateRandomButton(static_cast<MControl*>(this));
  presetManager.CreatePresetButtons(static_cast<MControl*>(this), true, false);

  if (generator != nullptr) {
    baseButton->switchedLink.value = generator->StepBaseLowest != 0;
    BuildTypes();
  }
  UpdateStepAxis();
  UpdateValueAxis();
}

MStepSequencerEditor::~MStepSequencerEditor() {
  // The editor's paint and input must not reach the graph part while the
  // child controls go.
  if (graphEditor != nullptr) graphEditor->graphs.Clear();
}

void MStepSequencerEditor::BuildTypes() {
  MColor shape;
  GetColor(shape, MStdColor::Shape);
  MLayoutGrid* grid = nullptr;
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    typesPanel = new MPanel(this, MString("Types"), false);
    (new MLayoutLeft(this))->AppendControl(*typesPanel);
    grid = new MLayoutGrid(typesPanel, 4, 0);
  }
  MButton* first = nullptr;
  MButton* previous = nullptr;
  icons.reserve(kStepTypes);
  for (int32_t t = 0; t < kStepTypes; ++t) {
    auto icon = std::make_unique<MBitmap>(MVector2DT<int32_t>{kIconSize, kIconSize}, true);
    DrawStepTypeIcon(*icon, t, shape);
    auto* button = new MButton(typesPanel, Indexed("Type", t), MContentRef::FromBitmap(icon.get(), 0));
    icons.push_back(std::move(icon));
    {
      MSynchronizationGuard guard(GetWindowLock(), kExclusive);
      // All type buttons share currentType: switching one on stores its t there, switching it off
      // stores -1, which stands for no type.
      button->radioGroup = &currentType;
      button->switchedValue = t;
      button->unswitchedValue = -1;
      button->buttonFlags.switchable = true;
      button->buttonFlags.unswitchable = true;
      if (previous != nullptr) previous->nextInGroup = button;
      grid->AppendControl(*button);
    }
    button->onClick.AddHandler(this, &MStepSequencerEditor::OnTypeClicked);
    typeButtons[size_t(t)] = button;
    if (first == nullptr) first = button;
    previous = button;
  }
  // Closes the chain into a ring, 0 to 1 and so on and from the last back to 0, so that the whole
  // group can be reached from any button.
  if (previous != nullptr) previous->nextInGroup = first;

  MLayoutTop* row = nullptr;
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    row = new MLayoutTop(this);
  }
  randomValuesButton =
      new MButton(this, MString("RandomValues"), MContentRef::FromText(T("Random values"), kSingleLineCentred));
  randomShapesButton =
      new MButton(this, MString("RandomShapes"), MContentRef::FromText(T("Random shapes"), kSingleLineCentred));
  randomValuesButton->onClick.AddHandler(this, &MStepSequencerEditor::OnRandomValues);
  randomShapesButton->onClick.AddHandler(this, &MStepSequencerEditor::OnRandomShapes);
  MSynchronizationGuard guard(GetWindowLock(), kExclusive);
  row->AppendControl(*randomValuesButton);
  row->AppendControl(*randomShapesButton);
}

void MStepSequencerEditor::DrawStepTypeIcon(MBitmap& bitmap, int32_t type, MColor shape) {
  // The curves come from tables that must be filled before GetStepCurve is used.
  MSignalGenerator::InitializeTables();
  const float* curve = MSignalGenerator::GetStepCurve(type);
  if (MColor* pixels = bitmap.GetPixels())
    std::fill_n(pixels, size_t(kIconSize) * kIconSize, MColor{shape.blue, shape.green, shape.red, 0});
  MDrawerToMBitmap drawer(&bitmap);
  const MColor fill = Inverse(shape);
  MColor line = shape;
  line.alpha = 255;
  for (int32_t x = 0; x < kIconSize; ++x) {
    // Every kIconSize-th entry of the curve is taken, one per column, so the table must hold more
    // than kIconSize * (kIconSize - 1) entries.
    const double v = curve[kIconSize * x];
    // A v of 0 gives row 31, 0.5 gives 15 and 1 gives -1, just above the bitmap; the minimum keeps
    // a negative v on the bottom row.
    const int32_t y = std::min(31, int32_t(std::trunc(31.0 - 32.0 * v)));
    drawer.FillRectangle(MRect{x, y, x, 31}, fill, MColorOp::Overlay);
  }
  // The line needs a second pass: drawn together with the columns, it would be partly covered by
  // the fill of the next one.
  for (int32_t x = 0; x < kIconSize; ++x) {
    const MVector2DT<int32_t> p{x, int32_t(std::trunc(31.0 - 32.0 * curve[kIconSize * x]))};
    if (x == 0) {
      drawer.MoveTo(p);
    } else {
      drawer.LineTo(p, line, MColorOp::Overlay);
    }
  }
}

// --- axes ------------------------------------------------------------------------------

void MStepSequencerEditor::UpdateStepAxis() {
  MSynchronizationGuard guard(GetWindowLock(), kExclusive);
  // The axis is detached while its labels are rebuilt, so the editor never refers to a half-filled
  // one; the whole swap happens under the lock.
  graphEditor->xRenderer = nullptr;
  stepAxis.Clear();
  stepAxis.zeroYields = true;
  const int32_t n = std::clamp(*count, kMinSteps, kMaxSteps);
  // There is one label more than there are steps, to mark both edges: 4 steps give 0 to 4 at 0,
  // 0.25, 0.5, 0.75 and 1. The clamp to at least 2 keeps the division valid.
  for (int32_t i = 0; i <= n; ++i)
    stepAxis.AddLabel(MContentRef::FromText(MString::FromInteger(i), kSingleLineCentred), double(i) / n);
  graphEditor->xRenderer = &stepAxis;
}

void MStepSequencerEditor::UpdateValueAxis() {
  // With the switch on, the axis reads 0 to 100 and the default level is the lowest, -1; otherwise
  // it reads -100 to 100 with a default of 0. The stored levels are not converted.
  const bool fromLowest = target != nullptr && target->StepBaseLowest != 0;
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    graphEditor->yRenderer = nullptr;
    defaultValue = fromLowest ? -1.0 : 0.0;
    graphEditor->minY = fromLowest ? 0.0 : -1.0;
    graphEditor->maxY = 1.0;
    valueAxis.SetRange(fromLowest ? 0 : -100, 100, 20);
    graphEditor->yRenderer = &valueAxis;
  }
  graphEditor->Invalidate();
}

// --- user actions --------------------------------------------------------------------

void MStepSequencerEditor::Announce() {
  graphEditor->Invalidate();
  PostNotify();
}

void MStepSequencerEditor::OnStepCountChanged(MOnNotifyParams&) {
  UpdateStepAxis();
  Announce();
}

void MStepSequencerEditor::OnBaseChanged(MOnItemParams<MCaptionButton*>&) {
  UpdateValueAxis();
  Announce();
}

void MStepSequencerEditor::RandomizeValues() {
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    // Only the steps in use are changed; levels past the count keep their values and come back
    // when the count grows.
    const int32_t n = std::clamp(*count, 0, kMaxSteps);
    for (int32_t i = 0; i < n; ++i) {
      const uint32_t state = MRandom::NextState();
      // The 15 random bits give 0 to 32767: 0 becomes about -0.99994, 16383 becomes 0 and 32767
      // becomes 1.
      values[i] = float((int32_t((state >> 16) & 0x7FFF) - 16383) / 16384.0);
    }
  }
  Announce();
}

void MStepSequencerEditor::RandomizeShapes() {
  if (target == nullptr) return;
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    const int32_t n = std::clamp(*count, 0, kMaxSteps);
    for (int32_t i = 0; i < n; ++i) target->Types[i] = int8_t((MRandom::NextState() >> 16) % uint32_t(kStepTypes));
  }
  Announce();
}

void MStepSequencerEditor::RestoreSaved() {
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    std::copy(savedLevels.begin(), savedLevels.end(), values);
    *count = savedCount;
    if (target != nullptr) std::copy(savedTypes.begin(), savedTypes.end(), target->Types);
  }
  // The count was written past the tracker, so the tracker and the step labels have to be brought
  // up to date before the change is announced.
  countTracker->Refresh();
  UpdateStepAxis();
  Announce();
}

void MStepSequencerEditor::OnRandomValues(MOnClickParams&) { RandomizeValues(); }
void MStepSequencerEditor::OnRandomShapes(MOnClickParams&) { RandomizeShapes(); }

void MStepSequencerEditor::OnCancel(MOnClickParams&) {
  RestoreSaved();
  CloseWithResult(uint32_t(MModalValue::Cancel));
}

void MStepSequencerEditor::OnTypeClicked(MOnClickParams&) { Invalidate(); }

// Tells two groups: the step owner gets the full parameters, then `changed` gets a plain
// notification with this window as its sender. With a processor both are posted to it; without one
// both are fired directly.
void MStepSequencerEditor::RelayStepEvent(MOnItemParams<int32_t>& params) {
  MOnNotifyParams notify{params.processor, static_cast<MControl*>(this)};
  if (params.processor != nullptr) {
    if (stepOwner != nullptr) stepOwner->GetStepChangeEvent().Post(params.processor, params);
    changed.Post(params.processor, notify);
  } else {
    if (stepOwner != nullptr) stepOwner->GetStepChangeEvent().Fire(params);
    changed.Fire(notify);
  }
}

// --- presets --------------------------------------------------------------------------

bool MStepSequencerEditor::GetPresetName(const MXMLItem& element, MContentRef& caption) {
  return GetPresetCaption(element, caption);
}

bool MStepSequencerEditor::SavePreset(MXMLItem& element, uint32_t presetCount, MObject* parent, bool skipQuestion) {
  if (!AskNewPresetName(element, presetCount, parent != nullptr ? parent : static_cast<MControl*>(this), skipQuestion))
    return false;
  StoreSteps(element);
  return true;
}

void MStepSequencerEditor::StoreSteps(MXMLItem& element) const {
  const int32_t n = std::clamp(*count, kMinSteps, kMaxSteps);
  element.SetAttribute(MString("Count"), MString::FromInteger(*count));
  // All kMaxSteps levels are stored, also those past the count, but types only up to the count.
  // With 8 steps that makes Item0 to Item31 and Types0 to Types7.
  for (int32_t i = 0; i < kMaxSteps; ++i) element.SetAttribute(Indexed("Item", i), DoubleToString(values[i], 6));
  if (target == nullptr) return;
  for (int32_t i = 0; i < n; ++i) element.SetAttribute(Indexed("Types", i), MString::FromInteger(target->Types[i]));
}

bool MStepSequencerEditor::LoadPreset(MXMLItem& element) {
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    const MString countName("Count");
    // Without a Count attribute the current count stays. The GetAttribute call below takes no name
    // and depends on this HasAttribute call to have found the attribute.
    if (element.HasAttribute(countName)) {
      // Both arrays hold 32 steps, whatever the file says.
      const int64_t stored = MString::ToInteger(element.GetAttribute());
      *count = int32_t(std::clamp<int64_t>(stored, kMinSteps, kMaxSteps));
    }
    // Every level is overwritten: one missing from the element becomes 0, and so does a text that
    // yields NaN or infinity.
    for (int32_t i = 0; i < kMaxSteps; ++i) {
      const double level = MString::ToDouble(ReadStepText(element, Indexed("Item", i)));
      values[i] = std::isfinite(level) ? float(level) : 0.0f;
    }
    if (target != nullptr) {
      // This follows the count because the loaded count decides how many types are read; types
      // past it keep their old values.
      const int32_t n = std::clamp(*count, 0, kMaxSteps);
      for (int32_t i = 0; i < n; ++i) {
        const int64_t type = MString::ToInteger(ReadStepText(element, Indexed("Types", i)));
        // Outside the curves: a flat step.
        target->Types[i] = int8_t(type >= 0 && type < kStepTypes ? type : 0);
      }
    }
  }
  countTracker->Refresh();
  UpdateStepAxis();
  Announce();
  return true;
}

// --- drawing --------------------------------------------------------------------------

void MStepSequencerEditor::Draw(MGraphEditorInterface& editor, MDrawer& drawer) {
  if (target == nullptr) {
    MBarGraph<MStepSequencerGraphBase>::Draw(editor, drawer);
    return;
  }
  if (!rendered) rendered = std::make_unique<float[]>(kRenderLength);
  std::fill_n(rendered.get(), kRenderLength, 0.0f);
  target->RenderSteps(rendered.get(), 1.0);

  const MRect rect = editor.GetGraphRect();
  const int32_t width = rect.right - rect.left + 1;
  const int32_t height = rect.bottom - rect.top + 1;
  const MGraphEditorInterface::VisibleFractions view = editor.GetVisibleFractions();
  // The comparison is written as a negation so that NaN bounds also end here, before the division
  // below.
  if (width <= 0 || height <= 0 || !(view.y1 > view.y0)) return;
  const MRect clip = drawer.GetClipRect();
  const int32_t from = std::max(rect.left, clip.left);
  const int32_t to = std::min(rect.right, clip.right);
  MDrawerClipGuard guard(drawer, rect);

  const MColor color = GetDrawColor(editor, drawer);
  MColor fill = color;
  // Scales the alpha to about 100/256 of its value: 255 gives 100 and 127 gives 50.
  fill.alpha = uint8_t(((color.alpha + 1) * 100) / 256);
  const double pixelsPerFraction = height / (view.y1 - view.y0);
  for (int32_t x = from; x <= to; ++x) {
    // The product of column and buffer length is formed in 64 bits so that it cannot overflow. In
    // a graph 300 pixels wide, column 150 reads the middle of the buffer.
    const int64_t index = int64_t(x - rect.left) * kRenderLength / width;
    const double v = std::clamp(double(rendered[size_t(std::clamp<int64_t>(index, 0, kRenderLength - 1))]), -1.0, 1.0);
    const double fraction = (v + 1.0) / 2.0;
    // With the full 0 to 1 visible and 200 rows, a v of 0 gives fraction 0.5 and a y 100 rows
    // above the bottom, and a v of -1 lies on the bottom. A v of 1 lands one row above the top,
    // which is why the fill is limited to rect.top.
    const int32_t y = TruncatePixel(rect.bottom - std::trunc((fraction - view.y0) * pixelsPerFraction));
    drawer.FillRectangle(MRect{x, std::max(y, rect.top), x, rect.bottom}, fill, MColorOp::Alphablend);
    if (x == from) {
      drawer.MoveTo({x, y});
    } else {
      drawer.LineTo({x, y}, color, MColorOp::Alphablend);
    }
  }
}
