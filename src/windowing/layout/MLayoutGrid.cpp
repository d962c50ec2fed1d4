/*
 * Places controls in rows and columns and computes the size such a grid needs. Controls enter at
 * an insertion cell that moves left to right and on to the next row, while their spans live in the
 * control's placement word. Arrange and ComputeSize each rebuild the row heights, derive column
 * widths from them and then spread the need of column-spanning controls; the height and
 * onlyPlastic values in the rows are scratch state of the latest run. Rows holding only plastic
 * controls are sized late, since their height follows from the column widths.
 */
#include "windowing/layout/MLayoutGrid.h"

#include "streams/xml/MXMLItem.h"

#include <algorithm>

namespace {

int32_t ClampColumns(int32_t columns) noexcept { return std::clamp(columns, 0, MLayoutGrid::kMaxColumns); }

// (ratio x length) / weight, truncated; no share for a weight of 0.
int32_t ShareOf(int32_t ratio, int32_t length, int32_t weight) noexcept {
  if (weight == 0) return 0;
  // The product is formed in 64 bits so that it cannot overflow before the division; ratio 1 of
  // length 100 at weight 3 gives 33.
  return static_cast<int32_t>(static_cast<int64_t>(ratio) * length / weight);
}

}  // namespace

MLayoutGrid::MLayoutGrid(MControlBase* owner, int32_t columns, int32_t rows)
    : MLayout(owner), columns_(ClampColumns(columns)) {
  for (int32_t i = 0; i < rows; ++i) AppendEmptyRow();
}

// Drops only the cell pointers; the base destructor then detaches the controls.
MLayoutGrid::~MLayoutGrid() { rows_.Clear(); }

void MLayoutGrid::LoadFromXML(MXMLItem& item) {
  MLayout::LoadFromXML(item);
  if (item.HasAttribute(MString("columns"))) SetColumnCount(ReadInteger(item.GetAttribute()));
  if (item.HasAttribute(MString("rows"))) SetRowCount(ReadInteger(item.GetAttribute()));
  if (item.HasAttribute(MString("verticalfill")))
    verticalFill_ = static_cast<uint8_t>(ReadInteger(item.GetAttribute()));
  if (item.HasAttribute(MString("columnspancount"))) groupPeriod_ = ReadInteger(item.GetAttribute());
}

// Works on the placement word that AppendControl set, with the column span in the low 16 bits and
// the row span in the high ones: hspan 3 and vspan 2 give 0x00020003. The insertion cell already
// stands one past the control, so a span of 3 skips 2 more. A row span skips nothing in the rows
// below.
void MLayoutGrid::LoadControlPlacement(MControlBase& control, MXMLItem& item) {
  if (item.HasAttribute(MString("hspan"))) {
    const int32_t span = ReadInteger(item.GetAttribute());
    control.placement = (control.placement & 0xFFFF0000u) | (static_cast<uint32_t>(span) & 0xFFFFu);
    if (span > 1) SkipCells(span - 1);
  }
  if (item.HasAttribute(MString("vspan"))) {
    const int32_t span = ReadInteger(item.GetAttribute());
    control.placement = (control.placement & 0xFFFFu) | (static_cast<uint32_t>(span) << 16);
  }
}

void MLayoutGrid::AppendEmptyRow() { rows_.Add(Row{}); }

void MLayoutGrid::AdvanceInsertionCell() noexcept {
  ++insertionColumn_;
  if (insertionColumn_ >= columns_) {
    ++insertionRow_;
    insertionColumn_ = 0;
  }
}

void MLayoutGrid::AppendControl(MControlBase& control) {
  if (insertionRow_ >= rows_.GetCount()) {
    AppendEmptyRow();
    insertionRow_ = rows_.GetCount() - 1;
    insertionColumn_ = 0;
  }
  if (MControlBase* occupant = rows_.GetAt(insertionRow_).cells[insertionColumn_]) {
    RemoveControl(*occupant);
    // Removing the occupant may have removed its row.
    if (insertionRow_ >= rows_.GetCount()) {
      AppendEmptyRow();
      insertionRow_ = rows_.GetCount() - 1;
    }
  }
  rows_.GetAt(insertionRow_).cells[insertionColumn_] = &control;
  AddControl(control);
  control.placement = 0x00010001u;
  AdvanceInsertionCell();
}

void MLayoutGrid::RemoveControl(MControlBase& control) {
  MLayout::RemoveControl(control);
  for (int32_t r = 0; r < rows_.GetCount(); ++r) {
    Row& row = rows_.GetAt(r);
    for (int32_t c = 0; c < columns_; ++c) {
      if (row.cells[c] != &control) continue;
      row.cells[c] = nullptr;
      if (std::all_of(std::begin(row.cells), std::end(row.cells), [](MControlBase* cell) { return !cell; })) {
        // The rows below move up by one, and the reference row must not be used after this.
        rows_.RemoveAt(r);
        // Never before the first row: the next append must find a row.
        insertionRow_ = std::max(insertionRow_ - 1, 0);
      }
      return;
    }
  }
}

// Adds rows on the way: with 3 columns and one row, skipping 2 from column 2 goes to row 1, column
// 0, then creates row 1 and stops at its column 1. Zero or a negative count does nothing.
void MLayoutGrid::SkipCells(int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (insertionRow_ >= rows_.GetCount()) AppendEmptyRow();
    AdvanceInsertionCell();
  }
}

void MLayoutGrid::SetSpan(MControlBase& control, int32_t columnSpan, bool skip) {
  control.placement = (control.placement & 0xFFFF0000u) | (static_cast<uint32_t>(columnSpan) & 0xFFFFu);
  if (skip) SkipCells(columnSpan - 1);
}

void MLayoutGrid::SetColumnCount(int32_t columns) {
  columns = ClampColumns(columns);
  if (columns < columns_ && !rows_.IsEmpty()) {
    int32_t r = 0;
    // RemoveControl may delete row r, and the next row then takes its index. The inner loop
    // therefore stops once the count changes, and r advances only when it has not.
    while (r < rows_.GetCount()) {
      const int32_t count = rows_.GetCount();
      for (int32_t c = columns; c < columns_ && rows_.GetCount() == count; ++c) {
        if (MControlBase* control = rows_.GetAt(r).cells[c]) RemoveControl(*control);
      }
      if (rows_.GetCount() == count) ++r;
    }
  }
  // Set last: RemoveControl searches the cells below columns_, so with the smaller value it would
  // miss controls in the dropped columns.
  columns_ = columns;
}

void MLayoutGrid::SetRowCount(int32_t rows) {
  rows = std::max(rows, 0);
  while (rows_.GetCount() < rows) AppendEmptyRow();
  while (rows_.GetCount() > rows) rows_.RemoveAt(rows_.GetCount() - 1);
}

int32_t MLayoutGrid::ClampedColumnSpan(const MControlBase& control, int32_t column) const noexcept {
  return std::max(std::min(ColumnSpanOf(control), columns_ - column), 1);
}

void MLayoutGrid::SpreadSpanNeed(Columns& columns, int32_t c, int32_t k, int32_t need) const noexcept {
  int32_t sum = 0;
  bool anyRatio = false;
  for (int32_t i = c; i < c + k; ++i) {
    sum += columns.width[i];
    if (columns.ratio[i] != 0) {
      anyRatio = true;
      break;
    }
  }
  if (!anyRatio) {
    if (sum >= need) return;
    const int32_t extra = need - sum;
    // The first column takes the rounding remainder: need 100 over widths 20, 20 and 20 leaves 40,
    // so each is 13 and the columns end at 34, 33 and 33.
    const int32_t each = extra / k;
    for (int32_t i = c + 1; i < c + k; ++i) columns.width[i] += each;
    columns.width[c] += extra - (k - 1) * each;
    return;
  }
  if (sum >= need) return;
  int32_t weight = 0;
  int32_t fixedWidths = 0;
  for (int32_t i = c; i < c + k; ++i) {
    weight += columns.ratio[i];
    if (columns.ratio[i] == 0) fixedWidths += columns.width[i];
  }
  // Fixed columns keep their width and the others share the rest by ratio: need 100 with a fixed
  // 40 and ratios 1 and 2 leaves 60, so they get at least 20 and 40.
  const int32_t rest = need - fixedWidths;
  for (int32_t i = c; i < c + k; ++i) {
    if (columns.ratio[i] != 0) columns.width[i] = std::max(columns.width[i], ShareOf(columns.ratio[i], rest, weight));
  }
}

// Columns that lie groupPeriod_ apart form a group; with 4 columns and period 2 these are 0 and 2,
// and 1 and 3. If a group mixes fixed and stretchable columns, the stretchable ones become fixed
// at the group's widest width. A period of 0 or less, or one not below the column count, changes
// nothing.
void MLayoutGrid::FixColumnGroups(Columns& columns) const noexcept {
  const int32_t g = groupPeriod_;
  if (g <= 0 || g >= columns_) return;
  for (int32_t j = 0; j < g; ++j) {
    bool stretch = false;
    bool fixed = false;
    int32_t widest = 0;
    for (int32_t c = j; c < columns_; c += g) {
      if (columns.ratio[c] > 0) {
        stretch = true;
      } else {
        fixed = true;
      }
      widest = std::max(widest, columns.width[c]);
    }
    if (!stretch || !fixed) continue;
    for (int32_t c = j; c < columns_; c += g) {
      if (columns.ratio[c] > 0) {
        columns.ratio[c] = 0;
        columns.width[c] = widest;
      }
    }
  }
}

// Runs after the widths are computed, since a plastic control is asked for its height at a given
// width. A row without any counted control also has onlyPlastic set and ends with height 0.
void MLayoutGrid::SizeOnlyPlasticRows(const Columns& columns) {
  for (Row& row : rows_) {
    if (!row.onlyPlastic) continue;
    int32_t height = 0;
    for (int32_t c = 0; c < columns_; ++c) {
      MControlBase* control = row.cells[c];
      if (!control || !control->flags.visible || !control->flags.plastic || RowSpanOf(*control) > 1) continue;
      height = std::max(height, control->GetPlasticCrossSize(0, columns.width[c]));
    }
    row.height = height;
  }
}

MRect MLayoutGrid::Arrange(MControlBase&, const MRect& area) {
  if (rows_.IsEmpty()) return area;
  const int32_t s = GetSpacing();
  const int32_t rowCount = rows_.GetCount();

  // Row heights come first because plastic controls later derive their width from them. A control
  // spanning several rows adds to no row's height.
  for (Row& row : rows_) {
    row.onlyPlastic = 1;
    row.height = 0;
    row.ratio = 0;
    for (int32_t c = 0; c < columns_; ++c) {
      MControlBase* control = row.cells[c];
      if (!control || !control->flags.visible || RowSpanOf(*control) > 1) continue;
      if (!control->flags.plastic) row.onlyPlastic = 0;
      row.height = std::max(row.height, control->GetCurrentHeight() + 2 * control->layoutBorder.y);
      row.ratio = std::max(row.ratio, control->layoutRatio.y);
    }
  }

  if (verticalFill_) {
    int32_t avail = area.bottom - area.top + 1;
    int32_t n = 0;
    int32_t weight = 0;
    for (const Row& row : rows_) {
      if (row.ratio != 0) {
        ++n;
        weight += row.ratio;
      } else if (row.height > 0) {
        ++n;
        avail -= row.height;
      }
    }
    int32_t free = avail - (n - 1) * s;
    for (Row& row : rows_) {
      if (row.ratio == 0) continue;
      // free and weight shrink with each row, so the last one gets the exact rest: 100 over three
      // ratios of 1 gives 33, 33 and 34.
      row.height = ShareOf(row.ratio, free, weight);
      free -= row.height;
      weight -= row.ratio;
    }
  }

  Columns columns;
  bool spanning[kMaxColumns] = {};
  for (int32_t c = 0; c < columns_; ++c) {
    for (const Row& row : rows_) {
      MControlBase* control = row.cells[c];
      if (row.onlyPlastic || !control) continue;
      if (std::min(ColumnSpanOf(*control), columns_ - c) > 1) {
        spanning[c] = true;
      } else if (control->flags.plastic) {
        control->size.x = control->GetPlasticCrossSize(1, row.height);
        columns.width[c] = std::max(columns.width[c], control->size.x);
      } else if (control->layoutRatio.x == 0) {
        columns.width[c] = std::max(columns.width[c], control->GetCurrentWidth() + 2 * control->layoutBorder.x);
      } else {
        columns.ratio[c] = std::max(columns.ratio[c], control->layoutRatio.x);
      }
    }
    // A column left with neither width nor ratio gets a ratio of 100 if a spanning control starts
    // in it or the column to its left has a width, and so shares in the free width.
    if (columns.width[c] == 0 && columns.ratio[c] == 0 && (spanning[c] || (c > 0 && columns.width[c - 1] > 0))) {
      columns.ratio[c] = 100;
    }
  }

  for (int32_t c = 0; c < columns_; ++c) {
    for (const Row& row : rows_) {
      MControlBase* control = row.cells[c];
      if (!control || control->layoutRatio.x != 0) continue;
      const int32_t k = std::min(ColumnSpanOf(*control), columns_ - c);
      if (k < 2) continue;
      const int32_t need = control->flags.plastic ? control->GetPlasticCrossSize(1, row.height)
                                                  : control->GetCurrentWidth() + 2 * control->layoutBorder.x;
      SpreadSpanNeed(columns, c, k, need);
    }
  }

  // Must precede the count of free width, as it turns some ratios into fixed widths.
  FixColumnGroups(columns);

  int32_t free = (area.right - area.left + 1) - (columns_ - 1) * s;
  int32_t weight = 0;
  for (int32_t c = 0; c < columns_; ++c) {
    if (columns.ratio[c] == 0) free -= columns.width[c];
    weight += columns.ratio[c];
  }
  for (int32_t c = 0; c < columns_; ++c) {
    if (columns.ratio[c] <= 0) continue;
    // A column never falls below the width already found, and what it really takes is subtracted:
    // with free 100 and ratios 1 and 1, a column needing 70 keeps 70 and the next gets 30.
    columns.width[c] = std::max(columns.width[c], ShareOf(columns.ratio[c], free, weight));
    free -= columns.width[c];
    weight -= columns.ratio[c];
  }

  SizeOnlyPlasticRows(columns);

  int32_t y = area.top;
  for (int32_t r = 0; r < rowCount; ++r) {
    const Row& row = rows_.GetAt(r);
    if (row.height <= 0) continue;
    int32_t x = area.left;
    for (int32_t c = 0; c < columns_; ++c) {
      MControlBase* control = row.cells[c];
      if (control && control->flags.visible) {
        const int32_t k = ClampedColumnSpan(*control, c);
        const int32_t m = std::max(std::min(RowSpanOf(*control), rowCount - r), 1);
        // A spanning cell includes the gaps it crosses: widths 40 and 60 with spacing 4 make 104.
        int32_t cellWidth = (k - 1) * s;
        for (int32_t i = c; i < c + k; ++i) cellWidth += columns.width[i];
        int32_t cellHeight = (m - 1) * s;
        for (int32_t i = r; i < r + m; ++i) cellHeight += rows_.GetAt(i).height;
        PlaceInCell(*control, {x, y, x + cellWidth - 1, y + cellHeight - 1});
      }
      x += columns.width[c] + s;
    }
    y += row.height + s;
  }
  MRect result = area;
  // y already includes the spacing after the last placed row.
  result.top = y;
  return result;
}

void MLayoutGrid::ComputeSize(MControlBase&, Accumulators& acc, const SizeComputer& computer) {
  const int32_t s = GetSpacing();
  for (Row& row : rows_) {
    row.onlyPlastic = 1;
    row.height = 0;
    for (int32_t c = 0; c < columns_; ++c) {
      MControlBase* control = row.cells[c];
      if (!control || !control->flags.visible || RowSpanOf(*control) > 1) continue;
      if (!control->flags.plastic) row.onlyPlastic = 0;
      row.height = std::max(row.height, computer.GetHeight(*control));
    }
  }
  // Without columns, or without a visible control outside the all-plastic rows, the accumulators
  // stay as they were.
  if (columns_ == 0) return;

  Columns columns;
  bool anyVisible = false;
  for (const Row& row : rows_) {
    if (row.onlyPlastic) continue;
    for (int32_t c = 0; c < columns_; ++c) {
      MControlBase* control = row.cells[c];
      if (!control || !control->flags.visible) continue;
      // A row of spanning controls only still takes its height.
      anyVisible = true;
      if (ColumnSpanOf(*control) >= 2) continue;
      if (control->flags.plastic) {
        columns.width[c] = std::max(columns.width[c], control->GetPlasticCrossSize(1, row.height));
      } else {
        columns.width[c] = std::max(columns.width[c], computer.GetWidth(*control));
        columns.ratio[c] = std::max(columns.ratio[c], control->layoutRatio.x);
      }
    }
  }
  if (!anyVisible) return;

  for (int32_t c = 0; c < columns_; ++c) {
    for (const Row& row : rows_) {
      MControlBase* control = row.cells[c];
      if (row.onlyPlastic || !control || !control->flags.visible) continue;
      const int32_t k = std::min(ColumnSpanOf(*control), columns_ - c);
      if (k < 2) continue;
      SpreadSpanNeed(columns, c, k, computer.GetWidth(*control));
    }
  }

  int32_t weight = 0;
  for (int32_t c = 0; c < columns_; ++c) weight += columns.ratio[c];
  // Finds the total stretch width whose shares cover the columns' needs, up to rounding. With
  // ratios 1 and 3 and widths 20 and 90 the weight is 4, the candidates are 80 and 120, and the
  // shares of 120 are 30 and 90.
  int32_t widest = 0;
  for (int32_t c = 0; c < columns_; ++c) {
    if (columns.ratio[c] > 0) {
      widest =
          std::max(widest, static_cast<int32_t>(static_cast<int64_t>(columns.width[c]) * weight / columns.ratio[c]));
    }
  }
  for (int32_t c = 0; c < columns_; ++c) {
    if (columns.ratio[c] > 0) columns.width[c] = ShareOf(columns.ratio[c], widest, weight);
  }

  SizeOnlyPlasticRows(columns);
  FixColumnGroups(columns);

  int32_t totalWidth = (columns_ - 1) * s;
  for (int32_t c = 0; c < columns_; ++c) totalWidth += columns.width[c];
  int32_t totalHeight = 0;
  for (const Row& row : rows_) {
    if (row.height > 0) totalHeight += row.height + s;
  }
  totalHeight = std::max(totalHeight - s, 0);

  acc.usedHeight += totalHeight + s;
  acc.innerHeight -= totalHeight + s;
  acc.trailLeft = 0;
  acc.trailRight = 0;
  // Must come before innerHeight is clamped, as its negative part tells how far the grid exceeds
  // the inside. With a spacing of 4, an innerHeight of -58 gives 4, -2 gives 2 and 42 gives 0.
  acc.trailTop = std::max(std::min(-acc.innerHeight, s), 0);
  acc.innerHeight = std::max(acc.innerHeight, 0);
  acc.innerWidth = std::max(acc.innerWidth, totalWidth);
}

uint8_t MLayoutGrid::GetPlasticDirections() {
  uint8_t directions = 0;
  for (const Row& row : rows_) {
    for (int32_t c = 0; c < columns_; ++c) {
      MControlBase* control = row.cells[c];
      if (!control || !control->flags.visible) continue;
      const bool wantX = control->layoutRatio.x > 0;
      // Row heights follow the ratios only under verticalFill_, so a vertical ratio counts only
      // then.
      const bool wantY = verticalFill_ && control->layoutRatio.y > 0;
      if (!wantX && !wantY) continue;
      const uint8_t own = control->GetPlasticDirections();
      if (wantX) directions |= own & 1;
      if (wantY) directions |= own & 2;
    }
  }
  return directions;
}
