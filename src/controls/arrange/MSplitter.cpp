/*
 * Divides a panel into a grid of cells and lets the user drag the bars between them. SetGridSize
 * sets the counts that the grid and both size lists share, and SetControl fills cells and takes
 * the sizes from the controls' layout ratios. UpdateStyle then recomputes the minimums, rescales
 * both lists to the client area and places the controls. Hit testing and drawing walk the same
 * lists, so a bar is grabbed where it is seen. A press stores the bar and the pointer's offset
 * into it, and moves shift size between the two neighbours.
 */
#include "controls/arrange/MSplitter.h"

#include "foundation/MStringFormatter.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/base/MInputEvent.h"
#include "graphics/base/MStyle.h"
#include "streams/xml/MXMLItem.h"
#include "windowing/layout/MLayout.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace {

constexpr uint32_t kShared = MERWLock::kShared;
constexpr uint32_t kExclusive = MERWLock::kExclusive;

// Column bars are drawn as kind 2, row bars as kind 1.
constexpr int32_t kColumnBarKind = 2;
constexpr int32_t kRowBarKind = 1;

// Grows or cuts the list at its end, so the entries that stay keep their index and content. A
// negative count acts as 0.
template <class T>
void SetCount(MList<T>& list, int32_t count, const T& fill) {
  count = std::max(count, 0);
  while (list.GetCount() > count) list.RemoveAt(list.GetCount() - 1);
  while (list.GetCount() < count) list.Add(fill);
}

// HasAttribute also selects the attribute that the argument-less GetAttribute then reads, so the
// two calls must stay together.
int32_t ReadInteger(MXMLItem& item, const char* name, int32_t fallback) {
  if (!item.HasAttribute(MString(name))) return fallback;
  return static_cast<int32_t>(MString::ToInteger(item.GetAttribute(), 10));
}

// Toward zero, saturating: a size read from a state file may be far out of
// the pixel range before the next layout rescales it.
int32_t Truncate(double value) noexcept {
  // Both tests are negated so that NaN, which fails every ordered comparison, returns INT32_MIN
  // and never reaches the cast, where it would be undefined. 1e12 gives INT32_MAX and -3.7 gives
  // -3.
  if (!(value > -2147483648.0)) return INT32_MIN;
  if (!(value < 2147483647.0)) return INT32_MAX;
  return static_cast<int32_t>(value);
}

// The first bar of `list` (walking from `start` with bars of `thickness`)
// that holds `point`, with the bar's first pixel; -1 when none does.
int32_t FindBar(const MSplitter::EntryList& list, int32_t start, int32_t thickness, int32_t point, int32_t& barStart) {
  // Sizes are truncated one by one, as in DrawContent. With sizes 100.7 and 80, start 0 and
  // thickness 4, the bar covers 100 to 103 and the next entry begins at 104. The last entry has no
  // bar after it, so a list of one gives -1, and with thickness 0 no point can match.
  int32_t x = start;
  for (int32_t i = 0; i + 1 < list.GetCount(); ++i) {
    const int32_t begin = x + Truncate(list[i].size);
    if (point >= begin && point < begin + thickness) {
      barStart = begin;
      return i;
    }
    x = begin + thickness;
  }
  return -1;
}

}  // namespace

// --- the grid ---------------------------------------------------------------------------------

void MSplitterGrid::Resize(int32_t columns, int32_t rows) {
  columns = std::max(columns, 0);
  rows = std::max(rows, 0);
  if (columns == columns_ && rows == rows_) return;
  // Rows come first: a new row starts as an empty list and gets its cells in the loop below, which
  // also widens or cuts the rows that stay.
  SetCount(cells_, rows, MList<Cell>());
  for (MList<Cell>& row : cells_) SetCount(row, columns, Cell());
  columns_ = columns;
  rows_ = rows;
}

// --- construction and XML ---------------------------------------------------------------------

MSplitter::MSplitter(MControl* parent, const MString& id, bool background) : MPanel(parent, id, background) {
  controlType = background ? MControlType::Panel : MControlType::NoBackground;
  flags.hoverLook = true;
  flags.container = true;
  // The cell controls are placed here, not by a layout: their last places
  // must not hold the splitter at its last size.
  flags.childrenExtendMinimalSize = false;
  ResetSizeFromStyle();
  minimalSize = {0, 0};
}

void MSplitter::LoadFromXML(MXMLItem& item) {
  MControl::LoadFromXML(item);
  if (item.HasAttribute(MString("background"))) {
    const bool background = MString::ToInteger(item.GetAttribute(), 10) != 0;
    MSynchronizationGuard guard(Lock(), kExclusive);
    controlType = background ? MControlType::Control : MControlType::NoBackground;
  }
  const int32_t columnCount = ReadInteger(item, "columns", 1);
  const int32_t rowCount = ReadInteger(item, "rows", 1);
  // The grid needs its size before the loop, since SetControl ignores cells outside it.
  SetGridSize({columnCount, rowCount});
  // Runs on across all cells, so a child fills at most one; children that are no MControl are
  // passed over. As SetControl overwrites both sizes each time, the lowest filled cell decides a
  // column's size and the rightmost one a row's.
  int32_t next = 0;
  for (int32_t row = 0; row < grid.GetRowCount(); ++row) {
    for (int32_t column = 0; column < grid.GetColumnCount(); ++column) {
      MControl* child = nullptr;
      while (next < children.GetCount() && child == nullptr) child = dynamic_cast<MControl*>(GetChild(next++));
      if (child == nullptr) return;
      SetControl({column, row}, child);
    }
  }
}

void MSplitter::SetGridSize(MVector2DT<int32_t> size) {
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    grid.Resize(size.x, size.y);
    // The lists follow the grid's clamped counts, because UpdateMinimums and UpdateStyle index
    // them by grid position without a check.
    SetCount(columns, grid.GetColumnCount(), Entry());
    SetCount(rows, grid.GetRowCount(), Entry());
    // Bar i lies between entries i and i + 1, so the last valid index is the count minus 2.
    // Cutting 4 columns to 2 while bar 2 is dragged moves the drag to bar 0. An empty list gives
    // -2, which the tests below turn into -1, no drag.
    draggedColumnBar = std::min(draggedColumnBar, columns.GetCount() - 2);
    draggedRowBar = std::min(draggedRowBar, rows.GetCount() - 2);
    if (draggedColumnBar < 0) draggedColumnBar = -1;
    if (draggedRowBar < 0) draggedRowBar = -1;
  }
  Update();
}

void MSplitter::SetControl(MVector2DT<int32_t> cell, MControl* control) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (cell.x < 0 || cell.y < 0 || cell.x >= grid.GetColumnCount() || cell.y >= grid.GetRowCount()) return;
  MSplitterGrid::Cell& target = grid.At(cell.x, cell.y);
  target.control = control;
  // Clearing a cell leaves the column's and row's sizes alone. In either case the entries' own
  // minimums wait for the next UpdateMinimums.
  if (control == nullptr) {
    target.minimalWidth = target.minimalHeight = 1;
    return;
  }
  control->DetectMinimalSize();
  target.minimalWidth = control->minimalSize.x;
  target.minimalHeight = control->minimalSize.y;
  columns[cell.x].size = control->layoutRatio.x;
  rows[cell.y].size = control->layoutRatio.y;
}

// --- sizes and layout -------------------------------------------------------------------------

int32_t MSplitter::GetColumnBarSize() {
  // Without a style the bars are 0 pixels thick: they take no room and cannot be hit.
  MStyle* style = GetStyle();
  return style ? style->GetMetric(MStdMetric::VSplitterSize) : 0;
}

int32_t MSplitter::GetRowBarSize() {
  MStyle* style = GetStyle();
  return style ? style->GetMetric(MStdMetric::HSplitterSize) : 0;
}

// Has to run before the entries' minimums are used. A cell that was never filled counts as 0, so a
// column of such cells gets 1; cells with minimal widths 40 and 55 give 56.
void MSplitter::UpdateMinimums() {
  for (int32_t row = 0; row < grid.GetRowCount(); ++row) {
    int32_t largest = 0;
    for (int32_t column = 0; column < grid.GetColumnCount(); ++column)
      largest = std::max(largest, grid.At(column, row).minimalHeight);
    rows[row].minimum = largest + 1;
  }
  for (int32_t column = 0; column < grid.GetColumnCount(); ++column) {
    int32_t largest = 0;
    for (int32_t row = 0; row < grid.GetRowCount(); ++row)
      largest = std::max(largest, grid.At(column, row).minimalWidth);
    columns[column].minimum = largest + 1;
  }
}

// Example: 400 pixels, sizes 1 and 3, minimums 150 and 50. Scaling gives 100 and 300; the first
// lacks 50 and the second can spare 250, so the result is 150 and 250.
void MSplitter::DistributeSizes(int32_t available, EntryList& list) {
  const double length = std::max(available, 0);
  double sum = 0.0;
  // Each entry counts as at least 1, which keeps the divisor above 0 when all sizes are 0.
  for (const Entry& entry : list) sum += std::max(1.0, entry.size);
  if (sum != length) {
    for (Entry& entry : list) entry.size = std::min(std::max(length * entry.size / sum, 1.0), length);
  }
  // The totals are 64-bit because a single saturated size can already reach the int32_t limit.
  int64_t deficit = 0, surplus = 0;
  for (const Entry& entry : list) {
    const int32_t pixels = Truncate(entry.size);
    if (pixels < entry.minimum) {
      deficit += entry.minimum - pixels;
    } else {
      surplus += Truncate(entry.size - entry.minimum);
    }
  }
  // If the surplus cannot cover the whole deficit, nothing is moved: the scaled proportions stand
  // and some entries stay below their minimum.
  if (deficit < 1 || surplus < deficit) return;
  // A raised entry leaves `deficit` alone, as its shortfall is already counted there. Donors give
  // whole pixels down to their minimum: a deficit of 50 with 30 and 100 to spare takes 30 from the
  // first and 20 from the second.
  for (Entry& entry : list) {
    if (Truncate(entry.size) < entry.minimum) {
      entry.size = entry.minimum;
      continue;
    }
    if (deficit <= 0) continue;
    const int64_t given = std::min<int64_t>(Truncate(entry.size - entry.minimum), deficit);
    entry.size -= static_cast<double>(given);
    deficit -= given;
  }
}

void MSplitter::GetContentSize(int32_t& width, int32_t& height) {
  MSynchronizationGuard guard(Lock(), kShared);
  UpdateMinimums();
  // There is one bar fewer than columns, and the max keeps an empty grid from a negative width.
  // Minimums 51, 31 and 21 with bars of 4 give 8 + 103 = 111.
  width = std::max(columns.GetCount() - 1, 0) * GetColumnBarSize();
  for (const Entry& entry : columns) width += entry.minimum;
  height = std::max(rows.GetCount() - 1, 0) * GetRowBarSize();
  for (const Entry& entry : rows) height += entry.minimum;
}

uint8_t MSplitter::GetPlasticDirections() {
  MSynchronizationGuard guard(Lock(), kShared);
  uint8_t directions = 0;
  for (int32_t row = 0; row < grid.GetRowCount(); ++row) {
    for (int32_t column = 0; column < grid.GetColumnCount(); ++column) {
      const MControl* control = grid.At(column, row).control;
      if (control == nullptr || !control->flags.visible) continue;
      if (control->layoutRatio.x > 0) directions |= 1;
      if (control->layoutRatio.y > 0) directions |= 2;
    }
  }
  return directions;
}

void MSplitter::UpdateStyle() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  MControl::UpdateStyle();
  // The order matters: DistributeSizes reads the minimums set here, and the placement below reads
  // the sizes it leaves.
  UpdateMinimums();
  const int32_t columnBar = GetColumnBarSize(), rowBar = GetRowBarSize();
  // The client rectangle includes its right and bottom pixels, hence the + 1. The bars' pixels are
  // taken off before the rest is shared out.
  const int32_t clientWidth = clientRect.right - clientRect.left + 1;
  const int32_t clientHeight = clientRect.bottom - clientRect.top + 1;
  DistributeSizes(clientWidth - std::max(columns.GetCount() - 1, 0) * columnBar, columns);
  DistributeSizes(clientHeight - std::max(rows.GetCount() - 1, 0) * rowBar, rows);
  int32_t y = 0;
  for (int32_t row = 0; row < grid.GetRowCount(); ++row) {
    // The edge is inclusive: a row at y 0 with size 100.7 ends at 99, and after a bar of 4 the
    // next starts at 104. The fraction is lost for the position but stays in the stored size.
    const int32_t bottom = Truncate(y + rows[row].size - 1);
    int32_t x = 0;
    for (int32_t column = 0; column < grid.GetColumnCount(); ++column) {
      const int32_t right = Truncate(x + columns[column].size - 1);
      if (MControl* control = grid.At(column, row).control) MLayout::PlaceInCell(*control, MRect{x, y, right, bottom});
      x = right + columnBar + 1;
    }
    y = bottom + rowBar + 1;
  }
}

// --- bars ---------------------------------------------------------------------------------------

void MSplitter::GetBarAt(int32_t x, int32_t y, int32_t& columnBar, int32_t& rowBar, bool grab) {
  // HandleEvent and GetCursor call this with the lock already held, so the lock has to admit its
  // holder again.
  MSynchronizationGuard guard(Lock(), kShared);
  columnBar = rowBar = -1;
  if (!clientRect.Contains(x, y)) return;
  int32_t start = 0;
  columnBar = FindBar(columns, clientRect.left, GetColumnBarSize(), x, start);
  if (grab && columnBar >= 0) grabOffsetX = x - start;
  // Searched even when a column bar was hit: at a crossing both bars are reported, and both are
  // then dragged.
  rowBar = FindBar(rows, clientRect.top, GetRowBarSize(), y, start);
  if (grab && rowBar >= 0) grabOffsetY = y - start;
}

void MSplitter::MoveBar(int32_t position, int32_t index, int32_t barThickness, EntryList& list) {
  if (index < 0 || index + 1 >= list.GetCount()) return;
  int32_t wanted = position;
  // Takes off the entries and bars ahead, which turns the bar's position into the size wanted for
  // entry `index`.
  for (int32_t k = 0; k < index; ++k) wanted = Truncate(wanted - (barThickness + list[k].size));
  const int32_t total = Truncate(list[index].size + list[index + 1].size);
  // With sizes 150 and 250, minimums 51 and 31 and 380 wanted, the total is 400 and the first
  // entry stops at 369. The outer max comes last, so the first entry's minimum wins when the pair
  // cannot hold both.
  const int32_t first = std::max(std::min(total - list[index + 1].minimum, wanted), list[index].minimum);
  list[index].size = first;
  list[index + 1].size = total - first;
}

void MSplitter::DrawContent(MDrawer& drawer) {
  MSynchronizationGuard guard(Lock(), kShared);
  MStyle* style = GetStyle();
  if (style == nullptr) return;
  const int32_t columnBar = GetColumnBarSize(), rowBar = GetRowBarSize();
  int32_t x = clientRect.left;
  for (int32_t i = 0; i + 1 < columns.GetCount(); ++i) {
    x += Truncate(columns[i].size);
    style->DrawSplitterBar(*this, drawer, MRect{x, clientRect.top, x + columnBar - 1, clientRect.bottom},
                           kColumnBarKind, i == draggedColumnBar);
    x += columnBar;
  }
  int32_t y = clientRect.top;
  for (int32_t i = 0; i + 1 < rows.GetCount(); ++i) {
    y += Truncate(rows[i].size);
    style->DrawSplitterBar(*this, drawer, MRect{clientRect.left, y, clientRect.right, y + rowBar - 1}, kRowBarKind,
                           i == draggedRowBar);
    y += rowBar;
  }
}

MStdCursor MSplitter::GetCursor(int32_t x, int32_t y, MCursor*& custom) {
  int32_t columnBar = -1, rowBar = -1;
  {
    MSynchronizationGuard guard(Lock(), kShared);
    // During a drag the dragged bars decide, not the point, so the cursor holds when the pointer
    // runs past a bar stopped at a minimum.
    if (draggedColumnBar >= 0 || draggedRowBar >= 0) {
      columnBar = draggedColumnBar;
      rowBar = draggedRowBar;
    } else {
      GetBarAt(x, y, columnBar, rowBar, false);
    }
  }
  if (columnBar >= 0 && rowBar >= 0) return MStdCursor::Size;
  if (columnBar >= 0) return MStdCursor::ArrowLR;
  if (rowBar >= 0) return MStdCursor::ArrowUD;
  return MControl::GetCursor(x, y, custom);
}

// --- input --------------------------------------------------------------------------------------

bool MSplitter::HandleEvent(const MInputEvent& event) {
  const int32_t x = event.x - windowPosition.x, y = event.y - windowPosition.y;
  switch (event.type) {
    case kInputLeftDown: {
      MSynchronizationGuard guard(Lock(), kExclusive);
      int32_t columnBar = -1, rowBar = -1;
      GetBarAt(x, y, columnBar, rowBar, true);
      // A press beside the bars is consumed too, but starts no drag.
      if (columnBar >= 0 || rowBar >= 0) {
        draggedColumnBar = columnBar;
        draggedRowBar = rowBar;
        Invalidate();
      }
      return true;
    }
    case kInputLeftUp: {
      MSynchronizationGuard guard(Lock(), kExclusive);
      draggedColumnBar = draggedRowBar = -1;
      Invalidate();
      return true;
    }
    case kInputMove: {
      MSynchronizationGuard guard(Lock(), kExclusive);
      if (!flags.leftPressed) return true;
      bool moved = false;
      if (draggedColumnBar >= 0) {
        // Without the grab offset the bar would jump to the pointer on the first move. With the
        // client edge at 0, a bar at 100 pressed at 102 has offset 2, and a pointer at 130 puts it
        // at 128.
        MoveBar(x - grabOffsetX - clientRect.left, draggedColumnBar, GetColumnBarSize(), columns);
        moved = true;
      }
      if (draggedRowBar >= 0) {
        MoveBar(y - grabOffsetY - clientRect.top, draggedRowBar, GetRowBarSize(), rows);
        moved = true;
      }
      if (moved) Update();
      return true;
    }
    default:
      return MControl::HandleEvent(event);
  }
}

// --- state and help -----------------------------------------------------------------------------

bool MSplitter::SaveState(MXMLItem& item) {
  MSynchronizationGuard guard(Lock(), kShared);
  MControl::SaveState(item);
  // The keys are "row0" but "columns0", singular and plural. LoadState builds the same names, so
  // the two methods must change together.
  for (int32_t i = 0; i < rows.GetCount(); ++i)
    item.SetAttribute(MStringFormatter::Create(MString("row{0}")).AddArgument(MString::FromInteger(i)).GetResult(),
                      DoubleToString(rows[i].size, 12));
  for (int32_t i = 0; i < columns.GetCount(); ++i)
    item.SetAttribute(MStringFormatter::Create(MString("columns{0}")).AddArgument(MString::FromInteger(i)).GetResult(),
                      DoubleToString(columns[i].size, 12));
  return true;
}

void MSplitter::LoadState(MXMLItem& item) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  MControl::LoadState(item);
  auto read = [&item](const char* format, int32_t index, Entry& entry) {
    const MString name = MStringFormatter::Create(MString(format)).AddArgument(MString::FromInteger(index)).GetResult();
    const double value = MString::ToDouble(item.GetAttributeOrDefault(name, DoubleToString(entry.size, 6)));
    // A state file is outside input: no NaN, infinity or negative size
    // reaches the layout arithmetic.
    if (std::isfinite(value) && value >= 0.0) entry.size = value;
  };
  // Only existing entries are read, so the grid needs its counts before the state is loaded;
  // attributes for further rows or columns are ignored.
  for (int32_t i = 0; i < rows.GetCount(); ++i) read("row{0}", i, rows[i]);
  for (int32_t i = 0; i < columns.GetCount(); ++i) read("columns{0}", i, columns[i]);
}

void MSplitter::CollectHelpItems(MXMLItem& help) {
  MSynchronizationGuard guard(Lock(), kShared);
  // The parameter hides the member of the same name, hence `this->` for the control's own help
  // text.
  if (!this->help.IsEmpty()) help.SetAttribute(MString("info"), TranslateText(this->help));
  help.SetAttribute(MString("controlname"), TranslateText(MString("Splitter")));
  help.SetAttribute(
      MString("control"),
      TranslateText(MString("Splitter is typically used to subdivide an area between multiple editors. ")));
  static const char* const kLines[] = {
      "<control>Drag a separator</control> to resize a row or column.",
      "<control>Drag a crossing of two separators</control> to resize all affected rows and columns.",
  };
  for (const char* line : kLines) {
    auto* entry = new MXMLItem(&help, MString("controlitem"));
    entry->value = TranslateText(MString(line));
  }
}
