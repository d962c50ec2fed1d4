/*
 * Handles a compact value field whose click means different things by mode, and builds value
 * controls with captions for a parent. trackingOrMenu makes a click open the menu, clickStep makes
 * it step through the choices, and otherwise a press starts a drag. The press only starts a drag
 * or waits; the release carries out the menu, step or text entry. CreateValueControl puts a new
 * control into the parent's layouts, and CreateTrackerOrValueButton maps its kinds onto it.
 */
#include "controls/values/MValueButton.h"

#include "controls/values/MKnob.h"
#include "controls/values/MTracker.h"
#include "controls/values/MValueHelpTexts.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/base/MInputEvent.h"
#include "streams/xml/MXMLItem.h"
#include "windowing/layout/MLayoutGrid.h"

#include <cmath>

namespace {

constexpr uint32_t kShared = MERWLock::kShared;
constexpr uint32_t kExclusive = MERWLock::kExclusive;
constexpr uint32_t kMiddleButton = 2;
constexpr uint32_t kCtrl = 16, kShift = 64;
// Values with 1 to this many choices open the menu on a click.
constexpr int32_t kMenuChoices = 19;

}  // namespace

MValueButton::MValueButton(MControl* parent, const MString& id, MValue* value, bool ownsValue)
    : MControlValue(parent, id, value, ownsValue, nullptr, false) {
  controlType = MControlType::Edit;
  // The number of choices is read once, here. A value with 19 choices gets menu mode, one with 20
  // or with a count below 1 does not.
  if (value_) {
    const int32_t n = value_->GetStepCount();
    valueFlags.trackingOrMenu = n >= 1 && n <= kMenuChoices;
  }
  valueBarAlpha = 50;
  flags.hoverLook = true;
  layoutRatio.y = 0;
  ResetSizeFromStyle();
}

MStdCursor MValueButton::GetCursor(int32_t, int32_t, MCursor*&) {
  // The order follows the press handling: the modes that do not start a drag come first.
  if (valueFlags.trackingOrMenu || valueFlags.clickStep) return MStdCursor::Link;
  if (valueFlags.textEntry && IsShiftHeld()) return MStdCursor::Link;
  return GetDragCursor();
}

// Works on whole choices instead of normalized distance. Returns false and changes nothing without
// a value, with a second value or with fewer than one choice.
bool MValueButton::StepValue(int32_t delta) {
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    if (value_ == nullptr || secondValue_ != nullptr) return false;
    const int64_t n = value_->GetStepCount();
    if (n < 1) return false;
    // Choices sit at s / (n - 1), so the product gives the choice number, and the two lines below
    // round it to the nearest. With n = 5 a position of 0.7 gives 2.8 and so choice 3. A single
    // choice gives 0.
    const double scaled = value_->GetNormalized() * double(n - 1);
    const double whole = std::floor(scaled);
    const int64_t s = int64_t(whole) + (scaled - whole >= 0.5 ? 1 : 0);
    // Adding 100 * n keeps the sum positive for ordinary negative deltas, and the second `+ n) %
    // n` covers larger ones, as % keeps the sign in C++. With n = 5, from choice 4 by 1: 505 % 5 =
    // 0; from choice 0 by -1: 499 % 5 = 4.
    const int64_t next = ((100 * n + s + delta) % n + n) % n;
    const double before = value_->GetNormalized();
    value_->SetStep(int32_t(next));
    NoteChange(before);
  }
  // Outside the block, so the lock is released before the change is announced.
  PostNotify();
  Update();
  return true;
}

bool MValueButton::HandleEvent(const MInputEvent& event) {
  // No position is kept from the press: Backspace and Escape restore nothing.
  static constexpr KeyRules kKeys{};
  const bool ctrl = (event.modifiers & kCtrl) != 0;
  const bool shiftEntry = valueFlags.textEntry && (event.modifiers & kShift) != 0;
  switch (event.type) {
    case kInputLeftDown:
      // In these modes the action waits for the release; starting a drag here would make the
      // release end a drag instead.
      if (valueFlags.trackingOrMenu || valueFlags.clickStep || shiftEntry) return true;
      BeginDrag(event);
      return true;
    case kInputMiddleDown:
      BeginDrag(event);
      return true;
    case kInputRightDown:
      // In click-step mode the right button steps back, so Ctrl is needed there to reach the
      // default value.
      if (valueFlags.clickStep && !ctrl)
        StepValue(-1);
      else
        ResetToDefault();
      return true;
    case kInputLeftUp:
      if (!flags.leftPressed) return true;
      // A drag in progress comes first: its release only ends it, whatever the mode. After that
      // click-step wins over the menu, and Ctrl with a left click passes over the step to the menu
      // or the text entry.
      if (valueFlags.dragging) {
        valueFlags.dragging = false;
      } else if (valueFlags.clickStep && !ctrl) {
        StepValue(1);
      } else if (valueFlags.trackingOrMenu) {
        if (HasValueMenu()) ShowValueMenu();
      } else if (shiftEntry) {
        AskNewValue(false);
      }
      return true;
    case kInputMiddleUp:
      valueFlags.dragging = false;
      return true;
    case kInputLeftDoubleClick:
      if (!valueFlags.textEntry) break;
      AskNewValue(false);
      return true;
    case kInputMove:
      if (!valueFlags.dragging) break;
      // An ordinary drag uses factor 4; Ctrl or the middle button lowers it to 1, for finer
      // changes.
      DragStep(event, (event.modifiers & (kCtrl | kMiddleButton)) != 0 ? 1 : 4, false);
      return true;
    case kInputWheel:
      // The qualified call is needed because this class's own StepValue hides the base's. The
      // wheel must not wrap from the last choice to the first.
      MControlValue::StepValue(WheelSteps(event.wheelDelta));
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

void MValueButton::CollectHelpItems(MXMLItem& help) {
  MSynchronizationGuard guard(Lock(), kShared);
  std::vector<const char*> lines{value_help::kClickDrag, value_help::kRightDefault, value_help::kFine,
                                 value_help::kHomeEnd};
  if (valueFlags.textEntry)
    lines.push_back(
        "<control>Shift + left mouse button</control> or <control>double-click using left mouse button</control> "
        "lets you edit the value as text.");
  SetHelpEntries(help, "Value button",
                 "Value button is an alternative to the tracker and its main advantage is that it is very small. In "
                 "some cases the button simply serves as a clickable item and a menu is shown when clicked. However "
                 "mouse wheel and other controls still do work.",
                 lines);
}

// --- labelled value controls ---------------------------------------------------------------

MControlValue* CreateValueControl(MControl& parent, int32_t kind, const MContentRef& caption, const MString& id,
                                  MValue* value, bool ownsValue) {
  // The result is a child of `parent`. For an unknown kind nothing is built and `value` is not
  // touched, so it stays with the caller even when `ownsValue` is true.
  switch (kind) {
    case 0: {
      auto* tracker = new MTracker(&parent, id, value, ownsValue);
      AddLabeledControl(parent, caption, *tracker);
      return tracker;
    }
    case 1: {
      auto* knob = new MKnob(&parent, id, value, ownsValue);
      knob->SetCaption(caption);
      // The parent's layouts are read and extended below, so its window lock is held until the
      // knob has its place.
      MSynchronizationGuard guard(parent.GetWindowLock(), kExclusive);
      MLayout* layout = parent.layouts.IsEmpty()
                            ? nullptr
                            : dynamic_cast<MLayout*>(parent.layouts.GetAt(parent.layouts.GetCount() - 1));
      // Used when the parent has no layout yet, or when its last one is not an MLayout.
      if (layout == nullptr) layout = new MLayoutGrid(&parent, 2, 0);
      layout->AppendControl(*knob);
      if (auto* grid = dynamic_cast<MLayoutGrid*>(layout)) {
        // The knob carries its own caption, so it takes both columns of a caption and control row.
        // Another kind of layout has no cells, and the step is left out.
        grid->SetSpan(*knob, 2, false);
        grid->SkipCells(1);
      }
      return knob;
    }
    case 2: {
      auto* button = new MValueButton(&parent, id, value, ownsValue);
      AddLabeledControl(parent, caption, *button);
      return button;
    }
    default:
      return nullptr;
  }
}

MControlValue* CreateTrackerOrValueButton(MControl& parent, int32_t kind, const MContentRef& caption, const MString& id,
                                          MValue* value, bool ownsValue) {
  // A request for a knob, kind 1, is turned into a tracker here.
  if (kind == 0 || kind == 1) return CreateValueControl(parent, 0, caption, id, value, ownsValue);
  if (kind == 2) return CreateValueControl(parent, 2, caption, id, value, ownsValue);
  return nullptr;
}
