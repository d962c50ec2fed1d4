#pragma once
// A table of rows and columns filled cell by cell, left to right and top to
// bottom. Columns take the width of their widest control and may stretch by
// weight; rows take the height of their tallest control and, with vertical
// fill, stretch too; controls may span columns and rows. Like a top band the
// grid takes its rows from the top of the free area.
//
// A control's placement word holds its column span (low 16 bits) and row
// span (high 16 bits). The table holds at most 32 columns; a larger count is
// taken as 32.

#include "windowing/layout/MLayout.h"

#include <cstdint>

class MLayoutGrid : public MLayout {
 public:
  static constexpr int32_t kMaxColumns = 32;

  struct Row {
    // The control whose top-left cell this is; cells covered by a span stay null.
    MControlBase* cells[kMaxColumns] = {};
    int32_t height = 0;       // recomputed by Arrange
    int32_t ratio = 0;        // largest ratio y of the single-row controls
    uint8_t onlyPlastic = 0;  // no visible single-row control that is not plastic
  };

  MLayoutGrid(MControlBase* owner, int32_t columns, int32_t rows);
  ~MLayoutGrid() override;

  // Base keys, then "columns", "rows", "verticalfill", "columnspancount".
  void LoadFromXML(MXMLItem& item) override;
  // "hspan" (skipping the cells it covers) and "vspan".
  void LoadControlPlacement(MControlBase& control, MXMLItem& item) override;
  // Into the insertion cell (replacing its control), spans 1 and 1.
  void AppendControl(MControlBase& control) override;
  // Also clears its cell; a row left empty is removed.
  void RemoveControl(MControlBase& control) override;
  MRect Arrange(MControlBase& owner, const MRect& area) override;
  void ComputeSize(MControlBase& owner, Accumulators& accumulators, const SizeComputer& computer) override;
  uint8_t GetPlasticDirections() override;

  // Advances the insertion cell n times, appending rows as needed.
  void SkipCells(int32_t n);
  void SetSpan(MControlBase& control, int32_t columnSpan, bool skip);
  // Shrinking takes the controls of the dropped columns out of the layout.
  void SetColumnCount(int32_t columns);
  // Appends empty rows or drops rows from the end (their controls stay in
  // the layout without a cell).
  void SetRowCount(int32_t rows);
  void SetVerticalFill(bool fill) noexcept { verticalFill_ = fill ? 1 : 0; }
  void SetColumnGroupPeriod(int32_t period) noexcept { groupPeriod_ = period; }

  int32_t GetColumnCount() const noexcept { return columns_; }
  int32_t GetRowCount() const noexcept { return rows_.GetCount(); }
  const Row& GetRow(int32_t index) const noexcept { return rows_.GetAt(index); }
  int32_t GetInsertionRow() const noexcept { return insertionRow_; }
  int32_t GetInsertionColumn() const noexcept { return insertionColumn_; }

  static int32_t ColumnSpanOf(const MControlBase& control) noexcept {
    return static_cast<int16_t>(control.placement & 0xFFFFu);
  }
  static int32_t RowSpanOf(const MControlBase& control) noexcept {
    return static_cast<int16_t>(control.placement >> 16);
  }

 private:
  struct Columns {
    int32_t width[kMaxColumns] = {};
    int32_t ratio[kMaxColumns] = {};
  };

  void AppendEmptyRow();
  void AdvanceInsertionCell() noexcept;
  // Span within the table, at least 1.
  int32_t ClampedColumnSpan(const MControlBase& control, int32_t column) const noexcept;
  void SpreadSpanNeed(Columns& columns, int32_t column, int32_t span, int32_t need) const noexcept;
  void FixColumnGroups(Columns& columns) const noexcept;
  void SizeOnlyPlasticRows(const Columns& columns);

  int32_t columns_;
  int32_t insertionRow_ = 0;
  int32_t insertionColumn_ = 0;
  int32_t groupPeriod_ = 0;  // XML "columnspancount"; 0 = off
  uint8_t verticalFill_ = 0;
  MList<Row> rows_;
};
