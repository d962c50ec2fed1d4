// Table rows and cells: a row shares its width out among its cells (fixed
// and auto-size cells first, percentages of what they leave), lays them out
// side by side and draws them as high as the row.

#include "richtext/MSTMLItem.h"
#include "richtext/MSTMLLineLayout.h"

#include <algorithm>
#include <climits>

using namespace MSTMLLayoutSupport;

namespace {

// The max keeps a row without cells from getting a negative total.
int64_t Spacing(const MSTMLTableRow& row) {
  return int64_t{row.cellSpacing} * std::max(0, row.children.GetCount() - 1);
}

// The width a row needs for a percent cell of p to get `used` pixels.
int64_t NeedFor(int64_t used, int64_t percent) { return (used * 100 + percent - 1) / percent; }

MRect Shrink(const MRect& rect, int32_t by) {
  return MRect{Clamp32(int64_t{rect.left} + by), Clamp32(int64_t{rect.top} + by), Clamp32(int64_t{rect.right} - by),
               Clamp32(int64_t{rect.bottom} - by)};
}

}  // namespace

// --- rows -------------------------------------------------------------------

int64_t MSTMLTableRow::ComputeFixedWidths(MSTMLContext& context) {
  int64_t fixed = 0, claimed = 0;
  int32_t unclaimed = 0;
  for (int32_t i = 0; i < children.GetCount(); ++i) {
    MSTMLTableCell* cell = GetCell(i);
    const int64_t frames = 2 * int64_t{cell->GetFrame()};
    if (cell->autoSize != 0) {
      int32_t used = 0;
      // Measured at the largest width, so text does not wrap for lack of room and the widest line
      // decides.
      cell->MeasureHeight(context, INT32_MAX, used);
      cell->assignedWidth = Clamp32(used + frames);
      fixed += cell->assignedWidth;
    } else if (cell->width.kind != MSTMLSize::kPercent) {
      // The written width is that of the contents; padding and border come on top.
      cell->assignedWidth = Clamp32(ResolveLength(context, cell->width, false) + frames);
      fixed += cell->assignedWidth;
    } else if (cell->width.value != 0) {
      claimed += cell->width.value;
    } else {
      ++unclaimed;
    }
  }
  // Shared once: the cells keep their shares for every later layout.
  int64_t rest = 100 - claimed;
  // Dividing what is left by the number of cells still waiting loses nothing to rounding: 100
  // percent over 3 cells gives 33, 33 and 34. Each result is stored as the cell's own percentage,
  // so the next call counts it as claimed.
  for (int32_t i = 0; i < children.GetCount() && unclaimed > 0; ++i) {
    MSTMLTableCell* cell = GetCell(i);
    if (!cell->IsPercent() || cell->width.value != 0) continue;
    const int64_t part = rest / unclaimed;
    cell->width.value = Clamp32(part);
    rest -= part;
    --unclaimed;
  }
  return fixed;
}

int64_t MSTMLTableRow::Distribute(MSTMLContext& context, int64_t width) {
  // Fixed cells are sized first because percentages are taken of the rest: at width 300 with 100
  // fixed, a 25 percent cell gets 50.
  const int64_t fixed = ComputeFixedWidths(context);
  for (int32_t i = 0; i < children.GetCount(); ++i) {
    MSTMLTableCell* cell = GetCell(i);
    // The share is clamped to 32 bits so that the product stays in 64.
    if (cell->IsPercent()) cell->assignedWidth = Clamp32(int64_t{cell->width.value} * Clamp32(width - fixed) / 100);
  }
  return fixed;
}

int32_t MSTMLTableRow::Layout(MSTMLContext& context, MVector2DT<int32_t> size) {
  const int64_t frames = 2 * int64_t{GetFrame()};
  // The cells are laid out at their assigned widths, so these must be handed out before the loop.
  Distribute(context, int64_t{size.x} - Spacing(*this) - frames);
  int64_t tallest = 0;
  const int32_t inner = Clamp32(int64_t{size.y} - frames);
  for (int32_t i = 0; i < children.GetCount(); ++i) {
    MSTMLTableCell* cell = GetCell(i);
    tallest = std::max<int64_t>(tallest, cell->Layout(context, {cell->assignedWidth, inner}));
  }
  int64_t h = tallest + frames;
  // A written height can only raise the row: contents of 30 with 25 percent of an available 200
  // give 50. Pixel and style heights count up to the available height.
  if (IsExplicit(this->height)) {
    if (this->height.kind == MSTMLSize::kPercent) {
      h = std::max<int64_t>(h, int64_t{this->height.value} * size.y / 100);
    } else {
      h = std::max<int64_t>(h, std::min<int64_t>(size.y, ResolveLength(context, this->height, true)));
    }
  }
  // The row's own height field, the one from the mark-up, hides the base's laid-out height, which
  // a cell reads when it stacks its children; hence the qualified name.
  MSTMLItem::height = Clamp32(h);
  return MSTMLItem::height;
}

int32_t MSTMLTableRow::MeasureHeight(MSTMLContext& context, int32_t width, int32_t& usedWidth) {
  // A written pixel or style height settles the height. A percentage would need an available
  // height, which is not known here, so the contents decide then.
  if (IsExplicit(height) && height.kind != MSTMLSize::kPercent) {
    usedWidth = GetMinWidth(context);
    return ResolveLength(context, height, true);
  }
  const int64_t frames = 2 * int64_t{GetFrame()};
  int64_t used = Spacing(*this) + frames;
  Distribute(context, int64_t{width} - used);
  int64_t tallest = 0, widestNeed = 0;
  for (int32_t i = 0; i < children.GetCount(); ++i) {
    MSTMLTableCell* cell = GetCell(i);
    int32_t cellUsed = 0;
    tallest = std::max<int64_t>(tallest, cell->MeasureHeight(context, cell->assignedWidth, cellUsed));
    if (!cell->IsPercent()) {
      used += cell->assignedWidth;
    } else if (cell->width.value > 0) {
      // Reverses the percentage, rounding up: a 30 percent cell using 31 pixels needs (3100 + 29)
      // / 30 = 104, of which 30 percent is 31 again. Percent cells divide the same space, so the
      // largest need covers them all.
      widestNeed = std::max(widestNeed, NeedFor(cellUsed, cell->width.value));
    }
  }
  usedWidth = Clamp32(used + widestNeed);
  return Clamp32(tallest + frames);
}

int32_t MSTMLTableRow::GetMinWidth(MSTMLContext& context) {
  int64_t total = ComputeFixedWidths(context) + Spacing(*this) + 2 * int64_t{GetFrame()};
  int64_t widestNeed = 0;
  for (int32_t i = 0; i < children.GetCount(); ++i) {
    MSTMLTableCell* cell = GetCell(i);
    if (cell->IsPercent() && cell->width.value > 0) {
      widestNeed = std::max(widestNeed, NeedFor(cell->GetMinWidth(context), cell->width.value));
    }
  }
  return Clamp32(total + widestNeed);
}

int32_t MSTMLTableRow::GetLineHeight(MSTMLContext& context) {
  if (IsExplicit(height) && height.kind != MSTMLSize::kPercent) return ResolveLength(context, height, true);
  int32_t tallest = 0;
  // Cells stand side by side, so the tallest counts, whereas a cell adds up its stacked children.
  for (MSTMLItem* cell : children) tallest = std::max(tallest, cell->GetLineHeight(context));
  return Clamp32(int64_t{tallest} + 2 * int64_t{GetFrame()});
}

void MSTMLTableRow::Draw(MSTMLContext& context, const MRect& rect, bool inverted) {
  const bool contentsInverted = DrawBackground(context, rect, inverted, border, borderAlpha);
  const MRect inner = Shrink(rect, GetFrame());
  // Measuring overwrites the same assigned widths for other row widths, so they are worked out
  // anew for the rectangle being painted.
  Distribute(context, inner.Width() - Spacing(*this));
  int64_t x = inner.left;
  for (int32_t i = 0; i < children.GetCount(); ++i) {
    MSTMLTableCell* cell = GetCell(i);
    // Every cell gets the row's full inner height and places its contents in it by its own
    // laid-out height.
    cell->Draw(context, MRect{Clamp32(x), inner.top, Clamp32(x + cell->assignedWidth - 1), inner.bottom},
               contentsInverted);
    x += int64_t{cell->assignedWidth} + cellSpacing;
  }
}

// --- cells ------------------------------------------------------------------

int32_t MSTMLTableCell::Layout(MSTMLContext& context, MVector2DT<int32_t> size) {
  const int64_t frames = 2 * int64_t{GetFrame()};
  const int32_t innerWidth = Clamp32(int64_t{size.x} - frames);
  const int64_t available = int64_t{size.y} - frames;
  int64_t sum = 0;
  for (MSTMLItem* child : children) {
    // Each child is offered what the earlier ones left: with 100 available and a first child of
    // 60, the second gets 40. Once the space is used up the offer stays at 0.
    sum += child->Layout(context, {innerWidth, Clamp32(std::max<int64_t>(0, available - sum))});
  }
  height = Clamp32(std::min(available, sum) + frames);
  return height;
}

int32_t MSTMLTableCell::MeasureHeight(MSTMLContext& context, int32_t width, int32_t& usedWidth) {
  const int64_t frames = 2 * int64_t{GetFrame()};
  const int32_t innerWidth = Clamp32(int64_t{width} - frames);
  int64_t sum = 0;
  int32_t widest = 0;
  for (MSTMLItem* child : children) {
    int32_t used = 0;
    sum += child->MeasureHeight(context, innerWidth, used);
    widest = std::max(widest, used);
  }
  usedWidth = Clamp32(widest + frames);
  return Clamp32(sum + frames);
}

int32_t MSTMLTableCell::GetMinWidth(MSTMLContext& context) {
  int32_t widest = 0;
  for (MSTMLItem* child : children) widest = std::max(widest, child->GetMinWidth(context));
  // A pixel or style width is a lower bound here; a percentage depends on the row and is turned
  // into a need there.
  if (width.kind != MSTMLSize::kPercent) widest = std::max(widest, ResolveLength(context, width, false));
  return Clamp32(int64_t{widest} + 2 * int64_t{GetFrame()});
}

int32_t MSTMLTableCell::GetLineHeight(MSTMLContext& context) {
  int64_t sum = 2 * int64_t{GetFrame()};
  for (MSTMLItem* child : children) sum += child->GetLineHeight(context);
  return Clamp32(sum);
}

void MSTMLTableCell::Draw(MSTMLContext& context, const MRect& rect, bool inverted) {
  const bool contentsInverted = DrawBackground(context, rect, inverted, border, borderAlpha);
  const MRect inner = Shrink(rect, GetFrame());
  // Relies on the height stored by Layout, so the cell must be laid out before it is drawn.
  const int64_t contents = int64_t{height} - 2 * int64_t{GetFrame()};
  int64_t top = inner.top;
  if (verticalPlacement == 1) {
    // Contents 40 high in rows 10 to 109 start at 119 / 2 - 39 / 2 = 40, leaving 30 rows free
    // above and below. Contents too tall for the cell start at the top, so their beginning stays
    // in view.
    const int64_t centred = (int64_t{inner.top} + inner.bottom) / 2 - (contents - 1) / 2;
    if (centred > inner.top) top = centred;
  } else if (verticalPlacement == 2) {
    // With the same numbers the contents start at 109 - 39 = 70 and end on the last inner row.
    top = std::max<int64_t>(inner.top, int64_t{inner.bottom} - (contents - 1));
  }
  const int32_t clipBottom = ClipBottom(context);
  for (MSTMLItem* child : children) {
    if (top > clipBottom) break;
    child->Draw(context, MRect{inner.left, Clamp32(top), inner.right, Clamp32(top + child->height - 1)},
                contentsInverted);
    top += child->height;
  }
}
