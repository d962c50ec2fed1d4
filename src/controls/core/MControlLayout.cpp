// MControl's geometry: the client area, its size, the size its content and
// layouts need, and the fitting of a plastic size.

#include "controls/core/MControl.h"
#include "controls/core/MControlWindowBridge.h"
#include "foundation/threads/MERWLock.h"
#include "graphics/base/MStyle.h"
#include "windowing/MWindowSystem.h"
#include "windowing/MWindows.h"
#include "windowing/layout/MLayout.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Works out where a control's content goes and how large the control has to be. Arranging starts
// from the rectangles the style reports and passes the client area through the layouts; what
// remains goes to clientControl. Sizing runs from the inside out: DetectMinimalSize visits the
// children first, asks ComputeNeededSize for the outer size and may hand it to SetSize, which
// updates the window or the parent. A control with plasticadaptsize gets its content size from
// FitPlasticSize, which searches for proportions near those of the monitor's work area.
constexpr uint32_t kShared = MERWLock::kShared;
constexpr uint32_t kExclusive = MERWLock::kExclusive;

}  // namespace

// --- geometry and sizing -------------------------------------------------------------------------

void MControl::UpdateClientRect() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (MStyle* style = GetStyle()) style->GetClientRects(*this, innerRect, clientRect);
  AdjustContentSize(innerRect, clientRect);
  // Keeps the area as it was before the layouts cut into it; ArrangeClientArea later shrinks
  // clientRect but not contentRect.
  contentRect = clientRect;
}

void MControl::ArrangeClientArea() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  UpdateClientRect();
  UpdateAbsolutePosition();
  MStyle* style = GetStyle();
  if (style) {
    for (MControlBase* child : children) {
      if (!child->flags.collapsed) continue;
      int32_t w = 0, h = 0;
      style->GetCollapsedSize(*child, w, h);
      child->collapsedSize = {w, h};
    }
  }
  // Layouts run in index order, each on what the one before left over: if the first takes 80 of a
  // width of 300, the second gets 220.
  MRect rest = clientRect;
  for (int32_t i = 0; i < layouts.GetCount(); ++i) rest = MLayout::LayoutAt(*this, i)->Arrange(*this, rest);
  clientRect = rest;
  innerRect = MRect::Intersect(innerRect, clientRect);
  if (clientControl) MLayout::PlaceInCell(*clientControl, clientRect);
}

// Stores the size as given; a caller that needs a lower limit applies it first, as Resize does.
void MControl::SetSize(Point newSize) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (newSize == size) return;
  const Point oldSize = size;
  size = newSize;
  if (root == this) {
    if (flags.laidOut) Update();
    if (flags.windowCreated) {
      if (!coreFlags.windowSizeHeld) control_window::SetWindowSize(*this, {GetCurrentWidth(), GetCurrentHeight()});
      ExternalHook(oldSize, newSize);
    }
    return;
  }
  if (!root->flags.laidOut) return;
  MControl* parentControl = GetParent();
  // A control placed by a layout shares space with its siblings, so the parent is styled and drawn
  // again.
  if (flags.layoutPlaced && parentControl) {
    parentControl->UpdateStyleRecursive();
    parentControl->Invalidate();
  } else {
    Invalidate();
  }
}

// Writes size directly instead of through SetSize, so neither window nor parent reacts. Without a
// style the size becomes 0 by 0.
void MControl::ResetSizeFromStyle() {
  int32_t w = 0, h = 0;
  if (MStyle* style = GetStyle()) style->GetDefaultSize(*this, w, h);
  size = {w, h};
  minimalSize = {0, 0};
}

// Collects the inner size in minW and minH and the space the layouts use around it in extraW and
// extraH, then converts the sum to an outer size. With minimal set, the client control counts with
// its minimalSize, and layouts count only under layoutMinimalSizes.
MControl::Point MControl::ComputeNeededSize(bool minimal) {
  MStyle* style = GetStyle();
  MLayout::Accumulators sums;
  for (int32_t i = 0; i < layouts.GetCount(); ++i) {
    MLayout* each = MLayout::LayoutAt(*this, i);
    if (!minimal) {
      each->ComputeCurrentSize(*this, sums);
    } else if (flags.layoutMinimalSizes) {
      each->ComputeMinimalSize(*this, sums);
    }
  }
  int32_t minW = sums.innerWidth, minH = sums.innerHeight;
  int32_t extraW = sums.usedWidth, extraH = sums.usedHeight;
  if (minimalClientSize.x != 0) minW = std::max(minW, style ? style->ScaleX(minimalClientSize.x) : minimalClientSize.x);
  if (minimalClientSize.y != 0) minH = std::max(minH, style ? style->ScaleY(minimalClientSize.y) : minimalClientSize.y);

  bool counted = false;
  if (clientControl && clientControl->flags.visible) {
    counted = true;
    MControlBase& client = *clientControl;
    if (!client.flags.plastic) {
      minW = std::max(minW, minimal ? client.minimalSize.x : client.GetCurrentWidth());
      minH = std::max(minH, minimal ? client.minimalSize.y : client.GetCurrentHeight());
    } else {
      // A keeps the height and asks for the width, B keeps the width and
      // asks for the height; the smaller growth wins, B on a tie.
      const int32_t hA = std::max(client.minimalSize.y, minH);
      const int32_t wA = std::max(client.GetPlasticCrossSize(1, hA), minW);
      const int32_t wB = std::max(client.minimalSize.x, minW);
      const int32_t hB = std::max(client.GetPlasticCrossSize(0, wB), minH);
      // With minW 100 and minH 50, A at 140 by 60 grows by 50 and B at 100 by 90 by 40, so B is
      // taken. The sums are 64-bit because two large growths can exceed 32 bits.
      const int64_t growthA = int64_t(std::max(wA - minW, 0)) + std::max(hA - minH, 0);
      const int64_t growthB = int64_t(std::max(wB - minW, 0)) + std::max(hB - minH, 0);
      if (growthA < growthB) {
        minW = wA;
        minH = hA;
      } else {
        minW = wB;
        minH = hB;
      }
    }
    minW += 2 * client.layoutBorder.x;
    minH += 2 * client.layoutBorder.y;
  }
  if (flags.childrenExtendMinimalSize) {
    for (MControlBase* child : children) {
      if (!child->flags.visible || child->flags.layoutPlaced || child->flags.overlaycontrol) continue;
      counted = true;
      minW = std::max(minW, child->position.x + child->GetCurrentWidth());
      minH = std::max(minH, child->position.y + child->GetCurrentHeight());
    }
  }
  if (flags.plasticadaptsize) {
    FitPlasticSize(minW, minH);
  } else {
    int32_t w = 0, h = 0;
    if (minimal) {
      GetContentSize(w, h);
    } else {
      GetSize(w, h);
    }
    minW = std::max(minW, w);
    minH = std::max(minH, h);
  }
  // With neither a client control nor a free child counted, the trailing space of the layouts
  // borders on nothing and is taken off again.
  if (!counted) {
    extraW -= sums.trailLeft + sums.trailRight;
    extraH -= sums.trailTop + sums.trailBottom;
  }
  int32_t totalW = extraW + minW, totalH = extraH + minH;
  if (!style) return {totalW, totalH};
  int32_t styleW = 0, styleH = 0;
  style->GetMinimalSize(*this, styleW, styleH);
  totalW = std::max(totalW, styleW);
  totalH = std::max(totalH, styleH);
  Point outer;
  style->ComputeOuterSize(*this, totalW, totalH, outer.x, outer.y, MStyle::kInnerFrame);
  return outer;
}

void MControl::DetectMinimalSize() {
  // Children go first because the parent's computation reads their minimal and current sizes.
  for (MControlBase* child : children)
    if (auto* control = dynamic_cast<MControl*>(child)) control->DetectMinimalSize();
  Point needed = ComputeNeededSize(true);
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (flags.autodetectminimalsize) {
    if (flags.keepMinimalSize) {
      // The kept minimum replaces the computed one here too, so the growth below aims at it.
      needed = minimalSize;
    } else {
      minimalSize = needed;
    }
  }
  if (flags.minimalSizeAsLayoutRatio) layoutRatio = minimalSize;
  if (!flags.growToMinimalSize || flags.overlaycontrol) return;
  // Needing 300 by 200 at a size of 400 by 100 gives 400 by 200, or exactly 300 by 200 with
  // fitToMinimalSize.
  Point grown = flags.fitToMinimalSize ? needed : Point{std::max(needed.x, size.x), std::max(needed.y, size.y)};
  if (root == this && !flags.rootKeepsSize) {
    // Bit 1 stands for the width and bit 2 for the height; a root drops surplus size in a
    // direction that is not plastic.
    const uint8_t directions = GetPlasticDirections();
    if ((directions & 1) == 0) grown.x = needed.x;
    if ((directions & 2) == 0) grown.y = needed.y;
  }
  SetSize(grown);
}

namespace {

// Restores the plastic flag however the fitting ends.
class PlasticScope {
 public:
  explicit PlasticScope(MControlBase& control) noexcept : control_(control), was_(control.flags.plastic) {
    control.flags.plastic = true;
  }
  ~PlasticScope() { control_.flags.plastic = was_; }
  PlasticScope(const PlasticScope&) = delete;
  PlasticScope& operator=(const PlasticScope&) = delete;

 private:
  MControlBase& control_;
  bool was_;
};

int32_t RoundHalfUp(double value) {
  const double rounded = std::floor(value + 0.5);
  // Written as a negated comparison so that NaN also ends here; casting NaN or an out-of-range
  // double to int32_t is undefined.
  if (!(rounded > double(INT32_MIN))) return INT32_MIN;
  if (rounded >= double(INT32_MAX)) return INT32_MAX;
  return static_cast<int32_t>(rounded);
}

}  // namespace

// Narrows down between two candidates, one from the content width and one from the work area's
// width, over four rounds. The incoming width and height are lower bounds and can only grow.
void MControl::FitPlasticSize(int32_t& width, int32_t& height) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  PlasticScope plastic(*this);
  int32_t w0 = 0, h0 = 0;
  GetContentSize(w0, h0);
  h0 = ComputePlasticSize(0, w0);
  MRect area;
  GetRootMonitorWorkArea(area);
  const int32_t areaW = area.IsEmpty() ? 0 : area.right - area.left + 1;
  // A headless monitor list has no height: 1 keeps the ratio finite.
  const int32_t areaH = area.IsEmpty() ? 1 : std::max(area.bottom - area.top + 1, 1);
  const double ratio = double(areaW) / double(areaH) * double(aspectFactor);
  MStyle* style = GetStyle();
  const int32_t innerW = style ? style->SubtractFrameSize(*this, false, areaW) : areaW;
  int32_t h1 = ComputePlasticSize(0, innerW);
  int32_t w1 = ComputePlasticSize(1, h1);
  for (int round = 0; round < 4; ++round) {
    // Half of n is the mean of the two ideal widths: heights 200 and 100 at ratio 2 give n 600 and
    // a trial width of 300.
    const int32_t n = RoundHalfUp(h0 * ratio + h1 * ratio);
    int32_t hm = ComputePlasticSize(0, n / 2);
    int32_t wm = ComputePlasticSize(1, hm);
    // A trial that lands on a candidate's width brings nothing new, so the midpoint of both widths
    // is tried instead.
    if (wm == w0 || wm == w1) {
      hm = ComputePlasticSize(0, int32_t((int64_t(w0) + w1) / 2));
      wm = ComputePlasticSize(1, hm);
    }
    double e0 = h0 * ratio / std::max(w0, 1);
    double e1 = h1 * ratio / std::max(w1, 1);
    // Too narrow and too wide are made comparable as factors of at least 1: 0.25 becomes 4. Zero
    // counts as infinitely far off, which avoids the division.
    if (e0 < 1) e0 = e0 > 0 ? 1 / e0 : HUGE_VAL;
    if (e1 < 1) e1 = e1 > 0 ? 1 / e1 : HUGE_VAL;
    if (e1 < e0) {
      w0 = wm;
      h0 = hm;
    } else {
      w1 = wm;
      h1 = hm;
    }
  }
  width = std::max(width, w1);
  height = std::max(height, h1);
}

MRect& MControl::GetMonitorWorkArea(MRect& area, const MControlBase* control) {
  // Emptied first, so that without a window system the caller sees an empty area and not its old
  // contents.
  area = MRect::Empty();
  MWindowSystem* system = control_window::GetWindowSystem();
  if (system == nullptr) return area;
  if (control == nullptr) return system->GetMonitorWorkArea(area, nullptr);
  const MRect r = control->GetRectInParent();
  const MWindowSystem::Point centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  return system->GetMonitorWorkArea(area, &centre);
}

MRect& MControl::GetRootMonitorWorkArea(MRect& area) { return GetMonitorWorkArea(area, root); }
