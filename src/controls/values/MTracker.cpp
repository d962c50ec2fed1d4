/*
 * Turns pointer positions, relative drags, the wheel and keys into changes of one value or of the
 * two ends of an interval. A press chooses the mode: trackingOrMenu means the value follows the
 * pointer, dragging means relative steps. Moves act on that mode, and the release ends it or, when
 * neither mode is on, may open the text entry. The style supplies the geometry, both the value box
 * and the position belonging to an x coordinate.
 */
#include "controls/values/MTracker.h"

#include "controls/values/MValueHelpTexts.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/base/MInputEvent.h"
#include "graphics/base/MStyle.h"
#include "streams/xml/MXMLItem.h"

namespace {

constexpr uint32_t kShared = MERWLock::kShared;
constexpr uint32_t kLeftButton = 1, kRightButton = 4;
constexpr uint32_t kCtrl = 16, kAlt = 32, kShift = 64;

}  // namespace

MTracker::MTracker(MControl* parent, const MString& id, MValue* value, bool ownsValue, MValue* secondValue,
                   bool ownsSecondValue)
    : MControlValue(parent, id, value, ownsValue, secondValue, ownsSecondValue) {
  controlType = MControlType::Tracker;
  flags.showValue = true;
  flags.hoverLook = true;
  layoutRatio.y = 0;
  ResetSizeFromStyle();
}

MRect MTracker::GetValueBox() {
  MRect box = MRect::Empty();
  // Without a style the box stays empty.
  if (MStyle* style = GetStyle()) style->GetTrackerValueRect(box, *this);
  return box;
}

bool MTracker::InValueBox(int32_t x, int32_t y) { return GetValueBox().Contains(x, y); }

// Gives the normalized position for a control x coordinate. The mapping belongs to the style,
// which also draws the track; without a style the result is 0, the low end.
double MTracker::PositionAt(int32_t x) {
  MStyle* style = GetStyle();
  return style ? style->GetTrackerValueAt(*this, x) : 0.0;
}

MStdCursor MTracker::GetCursor(int32_t x, int32_t y, MCursor*& custom) {
  // Tested in the same way as `entry` in HandleEvent, so the link cursor shows where a click would
  // open the text entry. It comes before the drag and tracking cursors and so wins over them.
  if (valueFlags.textEntry && (IsShiftHeld() || InValueBox(x, y))) return MStdCursor::Link;
  if (valueFlags.dragging) return MStdCursor::Hollow;
  if (valueFlags.trackingOrMenu) return MStdCursor::Arrow;
  return MControl::GetCursor(x, y, custom);
}

bool MTracker::HandleEvent(const MInputEvent& event) {
  static constexpr KeyRules kKeys{.restoreDuringDrag = true, .restoreWhileTracking = true};
  const Point at = ToLocal(event);
  const bool interval = secondValue_ != nullptr;
  // Keys and the wheel address the upper end with Alt.
  const bool selected = interval && (event.modifiers & kAlt) != 0;
  const bool ctrl = (event.modifiers & kCtrl) != 0;
  // Taken anew from each event: a release opens the text entry only if Shift is still held or the
  // pointer is in the value box at that moment.
  const bool entry = valueFlags.textEntry && ((event.modifiers & kShift) != 0 || InValueBox(at.x, at.y));
  switch (event.type) {
    case kInputLeftDown:
    case kInputLeftDoubleClick:
      // Must come before SetNormalizedValue below, which overwrites the position. This is the
      // position the Escape and Backspace keys go back to.
      savedPosition = GetPositionOf(selected);
      if (ctrl) {
        BeginDrag(event);
      } else if (!entry) {
        // The flag is set on the press and makes the later moves set the value; a click without a
        // move has already put the value under the pointer.
        valueFlags.trackingOrMenu = true;
        SetNormalizedValue(PositionAt(at.x));
      }
      return true;
    case kInputRightDown:
      if (ctrl) {
        BeginDrag(event);
      } else if (!entry) {
        // With a single value the right button has no end to move, so it resets at once on the
        // press. With an interval it starts tracking the upper end, which the `true` argument
        // selects.
        if (!interval) {
          ResetToDefault();
        } else {
          valueFlags.trackingOrMenu = true;
          SetNormalizedValue(PositionAt(at.x), true);
        }
      }
      return true;
    case kInputMiddleDown:
      BeginDrag(event);
      return true;
    case kInputLeftUp:
      // A release without a press seen by this control changes nothing but is still consumed.
      if (!flags.leftPressed) return true;
      // Tracking is tested first: a press that moved the value must not open the text entry, even
      // if the pointer is released over the value box.
      if (valueFlags.trackingOrMenu) {
        valueFlags.trackingOrMenu = valueFlags.dragging = false;
        return true;
      }
      // `dragging` has to be read before it is cleared on the next line, otherwise the end of a
      // Ctrl drag over the value box would ask for a value.
      if (!valueFlags.dragging && entry) AskNewValue(false);
      valueFlags.dragging = false;
      return true;
    case kInputRightUp:
      if (!flags.rightPressed) break;
      valueFlags.dragging = false;
      // Only an interval uses the right release: it ends the tracking of the upper end or opens
      // its text entry. A single value was already handled on the press.
      if (interval) {
        if (valueFlags.trackingOrMenu)
          valueFlags.trackingOrMenu = false;
        else if (entry)
          AskNewValue(true);
      }
      return true;
    case kInputMiddleUp:
      valueFlags.dragging = false;
      return true;
    case kInputMove:
      if (valueFlags.dragging) {
        DragStep(event, 1, selected);
        return true;
      }
      if (valueFlags.trackingOrMenu) {
        // The button held during the move tells which end follows the pointer. With both buttons
        // held the left one is tested first, so the lower end moves.
        if ((event.modifiers & kLeftButton) != 0) {
          SetNormalizedValue(PositionAt(at.x));
          return true;
        }
        if ((event.modifiers & kRightButton) != 0 && interval) {
          SetNormalizedValue(PositionAt(at.x), true);
          return true;
        }
      }
      break;
    case kInputWheel:
      // One wheel step counts as four value steps, so two notches up, if WheelSteps gives 2, make
      // 8.
      StepValue(4 * WheelSteps(event.wheelDelta), selected);
      return true;
    case kInputKeyDown:
    case kInputKeyUp:
      if (HandleValueKey(event, kKeys, selected)) return true;
      break;
    default:
      break;
  }
  return MControl::HandleEvent(event);
}

void MTracker::CollectHelpItems(MXMLItem& help) {
  MSynchronizationGuard guard(Lock(), kShared);
  const bool entry = valueFlags.textEntry;
  // One value uses the shared lines; an interval needs its own wording, since the buttons there
  // stand for the two ends.
  if (secondValue_ == nullptr) {
    std::vector<const char*> lines{value_help::kClickDrag, value_help::kRightDefault, value_help::kFine,
                                   value_help::kHomeEnd, value_help::kEscape};
    if (entry) lines.push_back(value_help::kShiftText);
    SetHelpEntries(help, "Tracker", value_help::kTrackerDescription, lines);
    return;
  }
  std::vector<const char*> lines{"<control>Click/drag using left mouse button</control> to change the bottom limit."};
  if (entry) lines.push_back("<control>Shift + left mouse button</control> lets you edit the bottom value as text.");
  lines.push_back("<control>Click/drag using right mouse button</control> to change the top limit.");
  if (entry) lines.push_back("<control>Shift + right mouse button</control> lets you edit the top value as text.");
  lines.push_back(
      "<control>Mouse wheel</control>, <control>arrow keys</control> and vertical drag using <control>middle mouse "
      "button</control> or using <control>left mouse button while holding Ctrl</control> modifies the bottom limit "
      "more accurately.");
  lines.push_back(value_help::kEscape);
  lines.push_back(
      "<control>Home key</control> configures minimal possible value, conversely <control>End key</control> setups "
      "maximal one to the bottom limit. Hold <control>Alt key</control> to apply remarked tasks to the top limit.");
  SetHelpEntries(help, "Interval tracker", value_help::kTrackerDescription, lines);
}
