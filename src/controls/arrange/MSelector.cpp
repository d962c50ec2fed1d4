/*
 * Lays items out as a strip of cells, tracks the selected and the hovered one, and keeps the
 * selection in step with an optional bound MValue. The selected index lives behind
 * selection.target, which may be an int outside the object, so it is read and written through that
 * pointer. Clicks and keys go through SetSelected, which clamps, sets the value's step, repaints
 * and notifies; Refresh carries changes the other way, from value to selection, silently.
 * GetItemRect supplies the cells for both drawing and hit tests. Locked methods call one another,
 * so the window lock must admit its holder again.
 */
#include "controls/arrange/MSelector.h"

#include "controls/arrange/NeighbourKeys.h"
#include "controls/buttons/MButton.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/MDrawer.h"
#include "graphics/MDrawerUsingStyle.h"
#include "graphics/base/MInputEvent.h"
#include "streams/xml/MXMLItem.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kShared = MERWLock::kShared;
constexpr uint32_t kExclusive = MERWLock::kExclusive;

// An empty list gives 0, since std::clamp may not be called with an upper bound of -1. With 3
// items, 7 becomes 2 and -1 becomes 0.
int32_t Clamp(int32_t index, int32_t count) { return count <= 0 ? 0 : std::clamp(index, 0, count - 1); }

// An item as measured and drawn. A plain text without a font of its own
// takes the selector's through the drawer; a rich-text document would fall
// back to the normal font, so it gets the selector's font on a copy.
MContentRef Face(const MContentRef& item, MStdFont font) {
  // Both the default font value and -1 mean that the selector has no font to hand on.
  if (item.IsNull() || font == MStdFont{} || static_cast<int32_t>(font) == -1) return item;
  const MContentData& data = item.GetData();
  if ((data.flags & MContentData::kSTML) == 0 || data.font != -1) return item;
  MContentRef copy = item;
  // Only the copy gets the font; the stored item stays at -1, so a later change of the selector's
  // font still shows.
  copy.GetWritableData().font = static_cast<int32_t>(font);
  return copy;
}

MColor WithAlpha(MColor color, int32_t numerator) {
  // Scales the existing alpha instead of replacing it: with numerator 90, alpha 255 gives 90 and
  // alpha 127 gives 45. The numerator must stay below 256 for the result to fit a byte.
  color.alpha = static_cast<uint8_t>((color.alpha + 1) * numerator / 256);
  return color;
}

// The gradient partner of a colour: lighter when dark, darker when light.
MColor Partner(MColor color) {
  const int32_t m = std::max({color.red, color.green, color.blue});
  const int32_t m2 = m < 128 ? m + 40 : m - 40;
  // Scaling every channel by m2 / m keeps their proportions: (200, 100, 50) has m 200 and m2 160
  // and becomes (160, 80, 40). Black has nothing to scale and would divide by zero, so it becomes
  // a grey of 40. No channel exceeds m2, which is at most 215.
  auto channel = [&](uint8_t c) { return static_cast<uint8_t>(m == 0 ? m2 : c * m2 / m); };
  color.red = channel(color.red);
  color.green = channel(color.green);
  color.blue = channel(color.blue);
  return color;
}

}  // namespace

MSelector::MSelector(MControl* parent, const MString& id, MValue* value_, bool ownsValue) : MControl(parent, id) {
  controlType = MControlType::NoBackground;
  flags.hoverLook = true;
  SetValue(value_);
  // Overwrites all option bits, so layout and drawing options have to be set after construction.
  // SetValue above ran with no old value to delete.
  options = ownsValue ? kOwnsValue : 0;
}

MSelector::~MSelector() {
  if ((options & kOwnsValue) != 0) delete value;
}

// --- items and selection ------------------------------------------------------------------------

void MSelector::DeleteItems() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  items.Clear();
  // The old hover index would otherwise point into the next set of items.
  hover = -1;
}

void MSelector::AddItem(const MContentRef& content) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  MContentRef copy = content;
  // A null content stays in the list as an empty cell, which keeps item indexes equal to the
  // value's steps.
  if (!copy.IsNull()) copy.GetWritableData().alignment = 0;
  items.Add(copy);
}

void MSelector::SetValue(MValue* value_) {
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    DeleteItems();
    // The ownership bit applies to whichever value is bound, so an owning selector also takes over
    // value_ and deletes it later. Passing the value already bound does not delete it but rebuilds
    // the items from its steps.
    if ((options & kOwnsValue) != 0 && value != value_) delete value;
    value = value_;
    if (value != nullptr) {
      const int32_t count = value->GetStepCount();
      for (int32_t i = 0; i < count; ++i) AddItem(value->CreateStepContent(i));
      *selection.target = IndexOfValue();
    }
  }
  // Runs once the guard has ended, for a null value too, since the items are gone either way.
  Update();
}

// Needs a bound value. The normalized value is spread over count - 1 intervals and rounded to the
// nearest step: with 5 steps, 0.3 gives floor(1.2 + 0.5) = 1. A single step has no interval and
// gives 0.
int32_t MSelector::IndexOfValue() const {
  const int32_t count = value->GetStepCount();
  if (count <= 1) return 0;
  return static_cast<int32_t>(std::floor(value->GetNormalized() * (count - 1) + 0.5));
}

void MSelector::ShowSelection() {
  *selection.target = Clamp(*selection.target, items.GetCount());
  // Uses the index after clamping, so the value is not sent to a step beyond the items.
  if (value != nullptr) value->SetStep(*selection.target);
  Invalidate();
}

void MSelector::SetSelected(const MValueLink<int32_t>& link, bool notify) {
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    // Choosing the cell that is already selected ends here, with neither repaint nor notification.
    if (!AssignValueLink(selection, link)) return;
    ShowSelection();
  }
  if (notify) PostNotify();
}

void MSelector::SetSelectionLink(const MValueLink<int32_t>& link) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  // The result is ignored on purpose of the link itself: the new target must be clamped and shown
  // even if its number equals the old one.
  AssignValueLink(selection, link);
  ShowSelection();
}

int32_t MSelector::GetSelected() {
  MSynchronizationGuard guard(Lock(), kShared);
  return *selection.target;
}

void MSelector::Refresh() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  Invalidate();
  if (value == nullptr) return;
  const int32_t index = IndexOfValue();
  // Returning here leaves the value alone, so one lying between two steps is not snapped as long
  // as it rounds to the selected index.
  if (index == *selection.target) return;
  *selection.target = Clamp(index, items.GetCount());
  value->SetStep(*selection.target);
  Invalidate();
}

void MSelector::UpdateStyle() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  // Comes first so that the base class updates with the selection already matching the value.
  Refresh();
  MControl::UpdateStyle();
}

// --- geometry -----------------------------------------------------------------------------------

MRect MSelector::GetItemRect(int32_t index) {
  MSynchronizationGuard guard(Lock(), kShared);
  const int32_t count = items.GetCount();
  if (index < 0 || index >= count) return MRect::Empty();
  const bool vertical = (options & kVertical) != 0;
  const int32_t start = vertical ? clientRect.top : clientRect.left;
  int32_t remaining = vertical ? clientRect.bottom - clientRect.top + 1 : clientRect.right - clientRect.left + 1;
  int32_t at = start, length = 0;
  for (int32_t k = 0; k <= index; ++k) {
    at += length;
    // Dividing what is left by the cells still to come spreads the rounding remainder: 100 pixels
    // for 3 items give 33, 33 and 34. The cells thus cover the client area without gaps, and
    // painting and hit tests agree on each edge.
    length = remaining / (count - k);
    remaining -= length;
  }
  MRect cell = clientRect;
  if (vertical) {
    cell.top = at;
    // Edges are inclusive, hence the - 1; a strip with fewer pixels than items gives some cells no
    // length, with the end one before the start.
    cell.bottom = at + length - 1;
  } else {
    cell.left = at;
    cell.right = at + length - 1;
  }
  return cell;
}

int32_t MSelector::GetItemAt(int32_t x, int32_t y) {
  MSynchronizationGuard guard(Lock(), kShared);
  for (int32_t i = 0; i < items.GetCount(); ++i)
    if (GetItemRect(i).Contains(x, y)) return i;
  return -1;
}

void MSelector::GetContentSize(int32_t& width, int32_t& height) {
  MSynchronizationGuard guard(Lock(), kShared);
  int32_t widest = 0, tallest = 0;
  MScopedControlDrawer drawer(*this);
  if (drawer.GetDrawer() != nullptr) {
    for (const MContentRef& item : items) {
      if (item.IsNull()) continue;
      // Measured with the same font substitution as DrawContent uses, or rich text could be wider
      // than its cell.
      const MContentRef content = Face(item, font);
      int32_t w = 0, h = 0;
      content.GetData().ComputeSize(content, *drawer.GetDrawer(), w, h);
      widest = std::max(widest, w);
      tallest = std::max(tallest, h);
    }
  }
  // Null items add nothing to the widest or tallest size but still take a cell. With 3 items of at
  // most 40 x 12, a row asks for 126 x 14 and a column for 42 x 42.
  const int32_t count = items.GetCount();
  if ((options & kVertical) != 0) {
    width = widest + 2;
    height = (tallest + 2) * count;
  } else {
    width = (widest + 2) * count;
    height = tallest + 2;
  }
}

// --- painting -----------------------------------------------------------------------------------

void MSelector::DrawContent(MDrawer& drawer) {
  MSynchronizationGuard guard(Lock(), kShared);
  MColor color;
  GetColor(color, MStdColor::Shape);
  if (root->focusedControl == this || (options & kFaintBackground) != 0)
    drawer.FillRectangle(clientRect, WithAlpha(color, 15), MColorOp::Alphablend);
  const int32_t selected = *selection.target;
  for (int32_t i = 0; i < items.GetCount(); ++i) {
    const MRect cell = GetItemRect(i);
    // In this mode only the selected cell is filled; the hovered one gets no fill.
    if ((options & kGradient) != 0) {
      if (i == selected) {
        const MColor partner = Partner(color);
        // The two halves mirror each other, so the partner colour meets itself in the middle. For
        // rows 0 to 19 middle is 9, and the second half starts at 10 to avoid blending a row
        // twice.
        const int32_t middle = (cell.top + cell.bottom) / 2;
        drawer.FillRectangleGradient(MRect{cell.left, cell.top, cell.right, middle}, color, partner, 2,
                                     MColorOp::Alphablend);
        drawer.FillRectangleGradient(MRect{cell.left, middle + 1, cell.right, cell.bottom}, partner, color, 2,
                                     MColorOp::Alphablend);
      }
    } else if (i == selected) {
      // Tested before hover, so the selected cell keeps its stronger tint under the pointer.
      drawer.FillRectangle(cell, WithAlpha(color, 90), MColorOp::Alphablend);
    } else if (i == hover) {
      drawer.FillRectangle(cell, WithAlpha(color, 30), MColorOp::Alphablend);
    }
    const MContentRef content = Face(items[i], font);
    if (!content.IsNull()) content.GetData().Draw(content, drawer, cell);
  }
}

// --- input --------------------------------------------------------------------------------------

void MSelector::SetHover(int32_t index) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  // Pointer moves inside one cell end here and cause no repaint.
  if (index == hover) return;
  hover = index;
  Invalidate();
}

bool MSelector::HandleEvent(const MInputEvent& event) {
  const int32_t x = event.x - windowPosition.x, y = event.y - windowPosition.y;
  switch (event.type) {
    case kInputLeftDown: {
      int32_t chosen = -1;
      {
        // The shared lock ends with this block because SetSelected takes the lock exclusively, and
        // asking for that while still holding it shared can deadlock a reader-writer lock.
        MSynchronizationGuard guard(Lock(), kShared);
        if (clientRect.Contains(x, y)) chosen = GetItemAt(x, y);
      }
      if (chosen >= 0) SetSelected(MValueLink<int32_t>::Holding(chosen), true);
      SetHover(GetItemAt(x, y));
      return true;
    }
    case kInputMove:
      SetHover(GetItemAt(x, y));
      return true;
    case kInputMouseLeave:
      SetHover(-1);
      return true;
    case kInputKeyDown:
    case kInputKeyUp:
      // The callback goes through SetSelected with notify on, so a choice by key has the same
      // effects as a click. Keys the helper does not take go on to the base class.
      if (HandleNeighbourKeys(
              *this, event, selection, [this] { return items.GetCount(); },
              [this](int32_t next) { SetSelected(MValueLink<int32_t>::Holding(next), true); }))
        return true;
      break;
    default:
      break;
  }
  return MControl::HandleEvent(event);
}

MStdCursor MSelector::GetCursor(int32_t, int32_t, MCursor*&) { return MStdCursor::Link; }

// --- state --------------------------------------------------------------------------------------

bool MSelector::SaveState(MXMLItem& item) {
  MSynchronizationGuard guard(Lock(), kShared);
  MControl::SaveState(item);
  item.SetIntAttribute(MString("selected"), *selection.target);
  return true;
}

void MSelector::LoadState(MXMLItem& item) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  MControl::LoadState(item);
  // A missing attribute falls back to the current index.
  const MString text = item.GetAttributeOrDefault(MString("selected"), MString::FromInteger(*selection.target));
  // Clamped against the present items, so these must be filled before the state is loaded: a saved
  // 7 becomes 3 with 4 items, and 0 with none.
  const int32_t index = Clamp(static_cast<int32_t>(MString::ToInteger(text, 10)), items.GetCount());
  if (index == *selection.target) return;
  *selection.target = index;
  if (value != nullptr) value->SetStep(index);
  Invalidate();
}
