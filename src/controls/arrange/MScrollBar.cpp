/*
 * Keeps an integer position, page and step inside a range and turns wheel, key and mouse input
 * into moves of that position. Line, page and wheel moves go through MoveBy, while Home, End and
 * thumb drags go straight to SetPosition, which repaints and notifies only on a change; SetRange
 * replaces the whole model at once. Mouse events take a detour through the style, and HandleMouse
 * compares them with thumbStart and thumbEnd, the pixels UpdateThumb last computed. Methods call
 * one another while holding the window lock exclusively, so that lock must let its holder take it
 * again.
 */
#include "controls/arrange/MScrollBar.h"

#include "foundation/threads/MERWLock.h"
#include "graphics/base/MStyle.h"
#include "graphics/base/MVirtualKeys.h"
#include "streams/xml/MXMLItem.h"
#include "windowing/layout/MLayout.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr uint32_t kShared = MERWLock::kShared;
constexpr uint32_t kExclusive = MERWLock::kExclusive;

// Brings 64-bit arithmetic back to int32_t by pinning it at the type's ends, so a sum near
// INT32_MAX cannot wrap to a negative position.
int32_t Saturate(int64_t value) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The attribute when present, read as the control XML reads integers.
bool ReadInteger(MXMLItem& item, const char* name, int32_t& value) {
  // GetAttribute takes no name and reads the attribute HasAttribute has just found, so the two
  // calls must stay together. When the attribute is absent, value keeps what the caller put there.
  if (!item.HasAttribute(MString(name))) return false;
  value = MLayout::ReadInteger(item.GetAttribute());
  return true;
}

// The current number serves as the default text, so an attribute missing from a saved state
// changes nothing.
int32_t ReadStateInteger(MXMLItem& item, const char* name, int32_t current) {
  return MLayout::ReadInteger(item.GetAttributeOrDefault(MString(name), MString::FromInteger(current)));
}

}  // namespace

MScrollBar::MScrollBar(MControl* parent, const MString& id, int32_t orientation, int32_t minimum_, int32_t maximum_,
                       int32_t position_, int32_t pageSize_, int32_t step_)
    : MControl(parent, id), pageSize(pageSize_), minimum(minimum_), maximum(maximum_), step(step_) {
  flags.tabstop = false;
  flags.useparenthelp = true;
  flags.hoverLook = true;
  layoutPlacement = 0;
  SetOrientation(orientation);
  // Clamp reads minimum, maximum and pageSize, so it can run only after the initializer list has
  // set them.
  scrollPosition = Clamp(position_);
}

int32_t MScrollBar::Clamp(int64_t wanted) const noexcept {
  if (wanted < minimum) return minimum;
  // The last position is the one whose page ends on maximum: for 0..100 with a page of 10 it is
  // 91, so a wanted 95 (95 + 9 > 100) becomes 91.
  const int64_t last = int64_t(maximum) - pageSize + 1;
  return Saturate(wanted + pageSize - 1 > maximum ? last : wanted);
}

// --- XML and state --------------------------------------------------------------------------------

void MScrollBar::LoadFromXML(MXMLItem& item) {
  MControl::LoadFromXML(item);
  int32_t vertical = 1;
  ReadInteger(item, "vertical", vertical);
  SetOrientation(vertical != 0 ? 2 : 1);
  // Taken after SetOrientation, which locks for itself and resets the size with its own guard
  // already released.
  MSynchronizationGuard guard(Lock(), kExclusive);
  ReadInteger(item, "mmin", minimum);
  ReadInteger(item, "mmax", maximum);
  ReadInteger(item, "pagesize", pageSize);
  ReadInteger(item, "increase", step);
  ReadInteger(item, "position", scrollPosition);
}

bool MScrollBar::SaveState(MXMLItem& item) {
  MControl::SaveState(item);
  MSynchronizationGuard guard(Lock(), kShared);
  item.SetIntAttribute(MString("mmin"), minimum);
  item.SetIntAttribute(MString("mmax"), maximum);
  // The state calls the position "pos" while the control XML calls it "position"; LoadState must
  // read the same keys as are written here.
  item.SetIntAttribute(MString("pos"), scrollPosition);
  item.SetIntAttribute(MString("pagesize"), pageSize);
  return true;
}

void MScrollBar::LoadState(MXMLItem& item) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  MControl::LoadState(item);
  // All four numbers are read before SetRange changes a member, because each default is the
  // current value. SetRange then fits them to one another.
  const int32_t page = ReadStateInteger(item, "pagesize", pageSize);
  const int32_t pos = ReadStateInteger(item, "pos", scrollPosition);
  const int32_t high = ReadStateInteger(item, "mmax", maximum);
  const int32_t low = ReadStateInteger(item, "mmin", minimum);
  SetRange(low, high, pos, page, false);
}

// --- the range model ------------------------------------------------------------------------------

void MScrollBar::SetRange(int32_t minimum_, int32_t maximum_, int32_t position_, int32_t pageSize_, bool notify) {
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    minimum = minimum_;
    maximum = maximum_;
    // Both ends count, so 0..100 has 101 units. The page is cut before last is computed from it:
    // page 10 and position 95 give last 91 and position 91.
    const int64_t units = int64_t(maximum) - minimum + 1;
    pageSize = Saturate(std::max<int64_t>(std::min<int64_t>(pageSize_, units), 0));
    const int64_t last = int64_t(maximum) - pageSize + 1;
    // The minimum is applied last so that it wins in an inverted range: minimum 5 and maximum 2
    // give page 0, last 3 and position 5. std::clamp does not allow bounds in that order.
    scrollPosition = Saturate(std::max<int64_t>(std::min<int64_t>(position_, last), minimum));
    // In 0..100 a page of 100 still leaves the positions 0 and 1 and enables the bar; a page of
    // 101 leaves only 0 and disables it.
    SetEnabled(int64_t(minimum) + pageSize <= maximum);
    Invalidate();
  }
  if (notify) PostNotify();
}

void MScrollBar::SetPosition(int32_t position_, bool notify) {
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    const int32_t clamped = Clamp(position_);
    // Leaving here also skips the notification, so further steps at either end of the range stay
    // silent.
    if (clamped == scrollPosition) return;
    scrollPosition = clamped;
    Invalidate();
  }
  if (notify) PostNotify();
}

void MScrollBar::MoveBy(int64_t delta, bool notify) {
  // Covers both the read of scrollPosition and the write in SetPosition, so two moves cannot start
  // from the same position. The sum is clamped while still 64 bits wide.
  MSynchronizationGuard guard(Lock(), kExclusive);
  SetPosition(Clamp(int64_t(scrollPosition) + delta), notify);
}

// Widened before the minus sign, since negating INT32_MIN would overflow int32_t.
void MScrollBar::LineUp(bool notify) { MoveBy(-int64_t(step), notify); }
void MScrollBar::LineDown(bool notify) { MoveBy(step, notify); }
void MScrollBar::PageUp(bool notify) { MoveBy(-int64_t(pageSize), notify); }
void MScrollBar::PageDown(bool notify) { MoveBy(pageSize, notify); }
void MScrollBar::Home(bool notify) { SetPosition(minimum, notify); }
// Asks for maximum and lets the clamp pull it back to the last full page.
void MScrollBar::End(bool notify) { SetPosition(maximum, notify); }

void MScrollBar::Reset(bool notify) {
  // Held across both calls, so no other holder of the lock sees the bar enabled in between.
  MSynchronizationGuard guard(Lock(), kExclusive);
  SetRange(0, 100, 0, 100, notify);
  // SetRange alone would enable a bar whose page equals the range.
  SetEnabled(false);
}

void MScrollBar::SetOrientation(int32_t orientation) {
  {
    // controlType doubles as the orientation: IsHorizontal reads it, so GetLength, the mouse logic
    // and the thumb all change axis with it.
    MSynchronizationGuard guard(Lock(), kExclusive);
    if (orientation == 1) {
      controlType = MControlType::HScrollBar;
      layoutRatio = {100, 0};
    } else {
      controlType = MControlType::VScrollBar;
      layoutRatio = {0, 100};
    }
    Invalidate();
  }
  ResetSizeFromStyle();
}

// --- input ----------------------------------------------------------------------------------------

bool MScrollBar::HandleEvent(const MInputEvent& event) {
  switch (event.type) {
    case kInputMove:
      if (!flags.leftPressed) return MControl::HandleEvent(event);
      [[fallthrough]];
    case kInputLeftDown:
    case kInputLeftUp:
      if (MStyle* style = GetStyle()) style->HandleScrollBarMouse(*this, event);
      return true;
    case kInputWheel: {
      MSynchronizationGuard guard(Lock(), kExclusive);
      const int32_t d = event.wheelDelta;
      // A delta below 120 in size counts as one whole notch, so small turns still move the bar;
      // larger ones count in fractions. With step 3 and delta -180, amount is -4.5 and rounds to
      // -4, which moves a vertical bar 4 units down.
      const double notches = std::abs(d) < 120 ? double((d > 0) - (d < 0)) : d / 120.0;
      const double amount = double(step) * notches;
      // Half up: floor, plus one from a fraction of one half on.
      const double whole = std::floor(amount);
      const int64_t rounded = int64_t(whole) + (amount - whole >= 0.5 ? 1 : 0);
      MoveBy(IsHorizontal() ? rounded : -rounded, true);
      return true;
    }
    case kInputKeyDown:
      switch (event.key) {
        case kKeyPageUp:
          PageUp(true);
          return true;
        case kKeyPageDown:
          PageDown(true);
          return true;
        case kKeyEnd:
          End(true);
          return true;
        case kKeyHome:
          Home(true);
          return true;
        case kKeyUp:
          LineUp(true);
          return true;
        case kKeyDown:
          LineDown(true);
          return true;
        // On a horizontal bar Right moves forward like its right arrow
        // button and its wheel; a vertical bar pairs Left with Down.
        case kKeyLeft:
          if (IsHorizontal()) {
            LineUp(true);
          } else {
            LineDown(true);
          }
          return true;
        case kKeyRight:
          if (IsHorizontal()) {
            LineDown(true);
          } else {
            LineUp(true);
          }
          return true;
        default:
          return MControl::HandleEvent(event);
      }
    case kInputKeyUp:
      // Takes the release of each key whose press was handled above, so the base class gets no
      // release without its press. The test relies on the paging and arrow codes lying next to
      // each other.
      if (event.key >= kKeyPageUp && event.key <= kKeyDown) return true;
      return MControl::HandleEvent(event);
    default:
      return MControl::HandleEvent(event);
  }
}

MStdCursor MScrollBar::GetCursor(int32_t x, int32_t y, MCursor*&) {
  MSynchronizationGuard guard(Lock(), kShared);
  MStdCursor cursor = MStdCursor::Arrow;
  if (MStyle* style = GetStyle()) cursor = style->GetScrollBarCursor(*this, x, y, cursor);
  return cursor;
}

// --- the style's logic --------------------------------------------------------------------------

int32_t MScrollBar::HandleMouse(int32_t a, const MInputEvent& event) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  const int32_t length = GetLength();
  const int32_t raw = IsHorizontal() ? event.x - windowPosition.x : event.y - windowPosition.y;
  // A pointer dragged past either end counts as the end pixel. The inner max keeps the bounds in
  // order when the bar has no length.
  const int32_t p = std::clamp(raw, 0, std::max(0, length - 1));
  // The release only ends a drag: a click on an arrow moves one step.
  if (event.type == kInputLeftUp) {
    grabOffset = -1;
    dragging = 0;
    return 1;
  }
  // Presses and held moves both arrive here, so moving with the button down over an arrow or the
  // track repeats the step or page. During a drag these zones are skipped, and the thumb follows
  // the pointer even over the arrows.
  if (dragging == 0) {
    if (p < a) {
      LineUp(true);
      return 1;
    }
    if (p > length - a) {
      LineDown(true);
      return 1;
    }
    if (p < thumbStart || p > thumbEnd) {
      grabOffset = -1;
      p < thumbStart ? PageUp(true) : PageDown(true);
      return 1;
    }
  }
  if (event.type == kInputLeftDown) {
    dragging = 1;
    // Remembers where on the thumb it was gripped, so the thumb does not jump to put its start
    // under the pointer.
    grabOffset = p - thumbStart;
  } else if (event.type == kInputMove) {
    if (grabOffset == -1) {
      if (p < thumbStart) {
        PageUp(true);
      } else if (p > thumbEnd) {
        PageDown(true);
      }
    } else if (length - 2 * a > 0) {
      // Reverses UpdateThumb's mapping from units to pixels. With 0..100, length 220, arrows of
      // 10, grip 5 and p 115, the result is 101 * 100 / 200 = 50.5, cut to 50. Doubles keep the
      // product from overflowing.
      const double range = double(maximum) - double(minimum) + 1.0;
      const double wanted = std::trunc(range * double(p - grabOffset - a) / double(length - 2 * a));
      SetPosition(Clamp(int64_t(minimum) + int64_t(wanted)), true);
    }
  }
  return 1;
}

void MScrollBar::UpdateThumb(int32_t a, int32_t m) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  // Position and page become fractions of the range, then pixels of the track. For 0..99, position
  // 50, page 10, length 120 and arrows of 10, s is 50 and e is 60, giving a thumb from 60 to 70.
  // An empty range fills the track.
  const double n = double(maximum) - double(minimum) + 1.0;
  double f0 = 0.0, f1 = 1.0;
  if (n > 0) {
    f0 = std::clamp((double(scrollPosition) - minimum) / n, 0.0, 1.0);
    f1 = std::clamp((double(scrollPosition) - minimum + pageSize) / n, 0.0, 1.0);
  }
  const double track = double(GetLength()) - 2.0 * a;
  double s = f0 * track, e = f1 * track;
  // A short thumb grows equally on both sides: with m = 21, s = 50 and e = 60 become 45 and 65.
  // What would stick out at one end is moved to the other, so at position 0 the thumb runs from 0
  // to 20.
  if (e - s + 1 < m) {
    const double d = (m - (e - s + 1)) / 2;
    e += d;
    s -= d;
    if (s < 0) {
      e += -s;
      s = 0;
    }
    if (e > track) {
      s -= e - track;
      e = track;
    }
    // Reached when m is longer than the track; the thumb then fills the track and stays shorter
    // than m.
    if (s < 0) s = 0;
  }
  // Half up.
  const auto round = [](double x) {
    const double whole = std::floor(x);
    return int32_t(whole) + (x - whole >= 0.5 ? 1 : 0);
  };
  thumbStart = round(s) + a;
  thumbEnd = round(e) + a;
}

MStdCursor MScrollBar::GetCursorAt(int32_t a, int32_t x, int32_t y) const {
  if (dragging != 0) return MStdCursor::Move;
  // The point is already relative to the control, unlike the event in HandleMouse, but the zone
  // limits are the same, so the cursor matches what a press would do.
  const int32_t p = IsHorizontal() ? x : y;
  const int32_t length = GetLength();
  if (p < a || p > length - a) return MStdCursor::Link;
  if (p < thumbStart || p > thumbEnd) return MStdCursor::Arrow;
  return MStdCursor::Move;
}
