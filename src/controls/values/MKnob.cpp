/*
 * Turns mouse, wheel and key input into changes of one bound value, for a plain rotator and for a
 * knob that adds a caption and a clickable text part. Both event handlers end in
 * HandleRotaryEvent, told whether the point lies in the text part; the rotator always says no. A
 * press either starts a relative drag or leaves it to the release to open the text entry. The
 * knob's caption is read and replaced under the window lock, then the content lock, and is
 * measured and drawn above the value text.
 */
#include "controls/values/MKnob.h"

#include "controls/values/MValueHelpTexts.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/MDrawer.h"
#include "graphics/MDrawerUsingStyle.h"
#include "graphics/MTextLayout.h"
#include "graphics/base/MInputEvent.h"
#include "streams/xml/MXMLItem.h"

#include <algorithm>

namespace {

constexpr uint32_t kShared = MERWLock::kShared;
constexpr uint32_t kExclusive = MERWLock::kExclusive;
constexpr uint32_t kMiddleButton = 2;
constexpr uint32_t kCtrl = 16;
constexpr uint32_t kShift = 64;
constexpr uint8_t kCaptionTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre | MTextLayout::kCentre;

// The caption is drawn and measured bold when the control's font is the
// normal one.
class BoldCaption {
 public:
  // Changes the control's own font for the scope, so the control must outlive this object. A font
  // other than Normal is left alone, and the destructor then restores nothing.
  explicit BoldCaption(MControl& control) : control_(control), swapped_(control.font == MStdFont::Normal) {
    if (swapped_) control_.font = MStdFont::Bold;
  }
  ~BoldCaption() {
    if (swapped_) control_.font = MStdFont::Normal;
  }
  BoldCaption(const BoldCaption&) = delete;
  BoldCaption& operator=(const BoldCaption&) = delete;

 private:
  MControl& control_;
  bool swapped_;
};

}  // namespace

// --- rotator -------------------------------------------------------------------------------

MRotator::MRotator(MControl* parent, const MString& id, MValue* value, bool ownsValue)
    : MControlValue(parent, id, value, ownsValue, nullptr, false) {
  controlType = MControlType::Rotator;
  layoutRatio = {0, 0};
  ResetSizeFromStyle();
}

MStdCursor MRotator::GetCursor(int32_t, int32_t, MCursor*&) {
  if (valueFlags.textEntry && IsShiftHeld()) return MStdCursor::Link;
  return GetDragCursor();
}

bool MRotator::HandleEvent(const MInputEvent& event) { return HandleRotaryEvent(event, false); }

// Whether the entry opens is judged from the modifiers of the current event, so Shift counts again
// at the release. A Shift press on the dial released without Shift opens nothing.
bool MRotator::HandleRotaryEvent(const MInputEvent& event, bool textPart) {
  static constexpr KeyRules kKeys{.restoreDuringDrag = true};
  const bool shift = (event.modifiers & kShift) != 0;
  const bool entry = valueFlags.textEntry && (shift || textPart);
  switch (event.type) {
    case kInputLeftDown:
    case kInputLeftDoubleClick:
      // The knob's text never starts a drag, whether or not it opens the
      // entry on the release.
      if ((valueFlags.textEntry && shift) || textPart) return true;
      BeginDrag(event);
      // Kept for Backspace and Escape, which put this position back while the drag runs.
      savedPosition = GetPositionOf(false);
      return true;
    case kInputLeftUp:
      // A release whose press was elsewhere is swallowed.
      if (!flags.leftPressed) return true;
      // A press that began a drag never opens the entry, even if Shift is held by the time of the
      // release.
      if (!valueFlags.dragging && entry) AskNewValue(false);
      valueFlags.dragging = false;
      return true;
    case kInputRightDown:
      ResetToDefault();
      return true;
    case kInputMove:
      if (!valueFlags.dragging) break;
      // A rise of 5 gives 20 steps, or 5 with Ctrl or the middle button held.
      DragStep(event, (event.modifiers & (kCtrl | kMiddleButton)) != 0 ? 1 : 4, false);
      return true;
    case kInputWheel:
      // A delta of 240 gives 2 steps, and a small one such as 30 still gives 1.
      StepValue(WheelSteps(event.wheelDelta));
      return true;
    case kInputKeyDown:
    case kInputKeyUp:
      if (HandleValueKey(event, kKeys)) return true;
      break;
    default:
      break;
  }
  return MControl::HandleEvent(event);
}

void MRotator::CollectHelpItems(MXMLItem& help) {
  MSynchronizationGuard guard(Lock(), kShared);
  std::vector<const char*> lines{value_help::kClickDrag, value_help::kRightDefault, value_help::kFine,
                                 value_help::kHomeEnd, value_help::kEscape};
  if (valueFlags.textEntry) lines.push_back(value_help::kShiftText);
  SetHelpEntries(help, "Knob", "Knob is an alternative to trackers, which simulates physical knobs.", lines);
}

// --- knob ----------------------------------------------------------------------------------

MKnob::MKnob(MControl* parent, const MString& id, MValue* value, bool ownsValue)
    : MRotator(parent, id, value, ownsValue) {
  caption_.GetWritableData();
  // Replaces the type and ratio the MRotator constructor has just set, so the size is reset again
  // afterwards.
  controlType = MControlType::Knob;
  layoutRatio = {100, 0};
  ResetSizeFromStyle();
}

MKnob::~MKnob() { caption_.Release(); }

void MKnob::LoadFromXML(MXMLItem& item) {
  MRotator::LoadFromXML(item);
  // GetAttribute() takes no name and relies on the HasAttribute call just before it; keep other
  // lookups out from between them.
  if (item.HasAttribute(MString("caption"))) SetCaption(MContentRef::FromText(item.GetAttribute(), kCaptionTextFlags));
}

void MKnob::SetCaption(const MContentRef& content) {
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    MLockGuard lock(contentLock_);
    caption_.Assign(content);
    AdjustContent(&caption_);
    // Set after the assignment, so that the caption keeps this alignment whatever flags the given
    // content brought.
    caption_.GetWritableData().textFlags = kCaptionTextFlags;
  }
  Invalidate();
}

MContentRef MKnob::GetCaption() {
  MSynchronizationGuard guard(Lock(), kShared);
  MLockGuard lock(contentLock_);
  // The copy is made while both locks are still held, so callers can use it after they are
  // released.
  return caption_;
}

// The dial takes a square at the left: with a height of 40, x = 40 is still dial and x = 41 is
// text. A control no wider than its height has no text part.
bool MKnob::IsInTextPart(int32_t x, int32_t y) const noexcept {
  return x > GetCurrentHeight() && clientRect.Contains(x, y);
}

void MKnob::GetContentSize(int32_t& width, int32_t& height) {
  // Brings the content up to date with the value before it is measured.
  Refresh();
  MControlContent::GetContentSize(width, height);
  MScopedControlDrawer drawer(*this);
  const MContentRef caption = GetCaption();
  if (drawer.GetDrawer() == nullptr || caption.IsNull()) return;
  int32_t w = 0, h = 0;
  {
    // Measures with the font DrawContent uses; bold text is usually wider than normal.
    BoldCaption bold(*this);
    caption.GetData().ComputeSize(caption, *drawer.GetDrawer(), w, h);
  }
  width = std::max(width, w);
  height = std::max(height, h);
}

void MKnob::DrawContent(MDrawer& drawer) {
  MSynchronizationGuard guard(Lock(), kShared);
  const MContentRef caption = GetCaption();
  const MContentRef shown = GetContent();
  // With top 4 and bottom 45 the middle is 24, so the lower half gets the odd pixel.
  const int32_t middle = (clientRect.top + clientRect.bottom) / 2;
  MRect upper = clientRect, lower = clientRect;
  upper.bottom = middle;
  lower.top = middle;
  if (!caption.IsNull()) {
    BoldCaption bold(*this);
    caption.GetData().Draw(caption, drawer, upper);
  }
  if (!shown.IsNull()) shown.GetData().Draw(shown, drawer, lower);
}

MStdCursor MKnob::GetCursor(int32_t x, int32_t y, MCursor*&) {
  if (valueFlags.textEntry && IsShiftHeld()) return MStdCursor::Link;
  // Over the text part a plain click opens the entry, so the link cursor shows there without
  // Shift.
  if (valueFlags.textEntry && x > GetCurrentHeight() && x >= 0 && y >= 0 && x < GetCurrentWidth() &&
      y < GetCurrentHeight())
    return MStdCursor::Link;
  return GetDragCursor();
}

bool MKnob::HandleEvent(const MInputEvent& event) {
  const Point at = ToLocal(event);
  return HandleRotaryEvent(event, IsInTextPart(at.x, at.y));
}
