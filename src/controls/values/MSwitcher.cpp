/*
 * Steps a value up or down and opens its menu of choices. Arrow clicks and the Up and Down keys
 * meet in StepAccelerated, while the wheel goes through the base's StepValue. Changes are made
 * under the exclusive window lock and announced after its release. Events not used here go on to
 * MControl::HandleEvent.
 */
#include "controls/values/MSwitcher.h"

#include "controls/buttons/MButton.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/base/MInputEvent.h"
#include "graphics/base/MVirtualKeys.h"
#include "streams/xml/MXMLItem.h"
#include "windowing/layout/MLayoutSide.h"

namespace {

constexpr uint32_t kShared = MERWLock::kShared;
constexpr uint32_t kExclusive = MERWLock::kExclusive;

// Builds one arrow as a child of the switcher and gives it a right layout of its own, so the order
// of the calls in the constructor sets the order of the arrows. A repeater button is used with an
// ordinary click handler: the handler makes one step per call.
MRepeaterButton* MakeArrow(MSwitcher& switcher, const char* id, MStdIcon icon,
                           void (MSwitcher::*handler)(MOnClickParams&)) {
  auto* arrow = new MRepeaterButton(&switcher, MString(id), MContentRef::FromIcon(icon, 0));
  arrow->controlType = MControlType::NoBackground;
  arrow->flags.useparenthelp = true;
  arrow->onClick.AddHandler(&switcher, handler);
  (new MLayoutRight(&switcher))->AppendControl(*arrow);
  return arrow;
}

}  // namespace

MSwitcher::MSwitcher(MControl* parent, const MString& id, MValue* value, bool ownsValue)
    : MControlValue(parent, id, value, ownsValue, nullptr, false) {
  flags.tabstop = true;
  controlType = MControlType::Switcher;
  up = MakeArrow(*this, "Up", MStdIcon(1), &MSwitcher::OnUpClicked);
  down = MakeArrow(*this, "Down", MStdIcon(0), &MSwitcher::OnDownClicked);
  layoutRatio.y = 0;
  ResetSizeFromStyle();
}

MStdCursor MSwitcher::GetCursor(int32_t x, int32_t y, MCursor*& custom) {
  if (HasValueMenu()) return MStdCursor::Link;
  return MControl::GetCursor(x, y, custom);
}

// Returns true only when the value really moved; a missing value or a refused step gives false and
// sends no notification.
bool MSwitcher::StepAccelerated(int32_t direction) {
  bool changed = false;
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    if (value_ == nullptr) return false;
    // Read before the step, because NoteChange needs the position the value had before it.
    const double before = value_->GetNormalized();
    changed = value_->StepAccelerated(direction, 0);
    if (changed) NoteChange(before);
    if (changed) Refresh();
  }
  // Posted outside the block above, so that the exclusive lock is no longer held here.
  if (changed) PostNotify();
  return changed;
}

void MSwitcher::OnUpClicked(MOnClickParams&) { StepAccelerated(1); }

void MSwitcher::OnDownClicked(MOnClickParams&) { StepAccelerated(-1); }

void MSwitcher::SetButtonsVisible(bool visible) {
  if (up) up->SetVisible(visible);
  if (down) down->SetVisible(visible);
}

bool MSwitcher::HandleEvent(const MInputEvent& event) {
  switch (event.type) {
    case kInputLeftUp: {
      const Point at = ToLocal(event);
      // Without a menu, or when the button is released outside the client rectangle, the event is
      // left to the base class.
      if (!clientRect.Contains(at.x, at.y) || !HasValueMenu()) break;
      ShowValueMenu();
      return true;
    }
    case kInputWheel:
      StepValue(WheelSteps(event.wheelDelta));
      return true;
    case kInputKeyDown:
      if (event.key == kKeyEnter) {
        if (!HasValueMenu()) break;
        ShowValueMenu();
        return true;
      }
      if (event.key == kKeyUp || event.key == kKeyDown) {
        StepAccelerated(event.key == kKeyUp ? 1 : -1);
        return true;
      }
      break;
    // The releases of the keys used on press are consumed as well, so the base class does not see
    // half of a key stroke. Enter counts as used only while the value has a menu, the same test as
    // on press.
    case kInputKeyUp:
      if (event.key == kKeyEnter) {
        if (!HasValueMenu()) break;
        return true;
      }
      if (event.key == kKeyUp || event.key == kKeyDown) return true;
      break;
    default:
      break;
  }
  return MControl::HandleEvent(event);
}

void MSwitcher::CollectHelpItems(MXMLItem& help) {
  MSynchronizationGuard guard(Lock(), kShared);
  SetHelpEntries(help, "Switcher",
                 "Switcher is an alternative to tracker or knob controls, but it has only a limited set of values.",
                 {"<control>Left mouse button</control> shows a menu with list of all possible values. This function "
                  "might be unavailable in certain cases when the number of possible values is too high.",
                  "<control>Up</control> and <control>down</control> arrow keys, <control>buttons</control> in the "
                  "control and <control>mouse-wheel</control> increase or decrease the value."});
}
