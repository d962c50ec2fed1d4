#pragma once
// A panel divided into a grid of cells, one child control per cell, with
// bars between the columns and between the rows that the user drags to move
// space between two neighbours. Column and row sizes are weights until the
// first layout and pixels afterwards; every layout rescales them to the
// space there is, raising sizes below their minimum at the others' expense.
//
// Locks: grid changes, dragging and state loading take the root's window
// lock exclusively; hit tests, cursor and help take it shared.
//
// Threads: GUI thread.

#include "controls/content/MPanel.h"
#include "foundation/MAttachedDataTable.h"
#include "foundation/MList.h"
#include "foundation/MVector2DT.h"

#include <cstdint>

// The cells by row, then by column; the grid only points at the controls,
// which are ordinary children of the splitter.
class MSplitterGrid {
 public:
  struct Cell {
    int32_t minimalWidth = 0;
    int32_t minimalHeight = 0;
    MControl* control = nullptr;
  };

  // Existing cells keep their content, new cells are zeroed, cells that
  // fall away are dropped; no control is deleted. Counts below 1 become 0.
  void Resize(int32_t columns, int32_t rows);
  Cell& At(int32_t column, int32_t row) noexcept { return cells_[row][column]; }
  int32_t GetColumnCount() const noexcept { return columns_; }
  int32_t GetRowCount() const noexcept { return rows_; }

  MAttachedDataTable<8> attachedData;

 private:
  MList<MList<Cell>> cells_;
  int32_t columns_ = 0;
  int32_t rows_ = 0;
};

class MSplitter : public MPanel {
 public:
  // A size and the least pixels the column or row may have.
  struct Entry {
    double size = 100.0;
    int32_t minimum = 1;
  };
  using EntryList = MList<Entry>;

  // Type "panel" with the background, "nobackground" without; transparent,
  // no tab stop, hover look on; counts as having help when a child has some.
  MSplitter(MControl* parent, const MString& id, bool background = false);

  // "background", "columns" and "rows" (both default 1), then the cells
  // filled from the children row by row.
  void LoadFromXML(MXMLItem& item) override;
  // The column minimums and bars across, the row minimums and bars down.
  void GetContentSize(int32_t& width, int32_t& height) override;
  // Bit 0 (1) when a visible cell control stretches horizontally
  // (vertically).
  uint8_t GetPlasticDirections() override;
  // Rescales the sizes to the client area and places each cell's control.
  void UpdateStyle() override;
  // Every column bar, then every row bar, through the style.
  void DrawContent(MDrawer& drawer) override;
  void CollectHelpItems(MXMLItem& help) override;
  bool HasHelpPage() override { return true; }
  // A press on a bar starts its drag, moves drag it, the release ends it.
  bool HandleEvent(const MInputEvent& event) override;
  MStdCursor GetCursor(int32_t x, int32_t y, MCursor*& custom) override;
  // "row{0}" per row and "columns{0}" per column: the sizes as laid out.
  bool SaveState(MXMLItem& item) override;
  // Reads them back; no re-layout. Values that are not finite reals of at
  // least 0 keep the current size.
  void LoadState(MXMLItem& item) override;

  // The grid and both lists to the counts; new entries {100.0, 1}.
  void SetGridSize(MVector2DT<int32_t> size);
  // `cell` is (column, row); a cell outside the grid is ignored. A control
  // gives its minimal size as the cell's minimums and its layout ratios as
  // the column's and row's sizes; null gives minimums 1 and 1.
  void SetControl(MVector2DT<int32_t> cell, MControl* control);

  // Each row's minimum is its cells' largest minimal height plus 1, each
  // column's its cells' largest minimal width plus 1.
  void UpdateMinimums();
  // Scales the sizes to `available` pixels, then covers entries below their
  // minimum from the others' surplus, first entry first, when it can.
  static void DistributeSizes(int32_t available, EntryList& list);
  // Control coordinates: the column bar and the row bar under the point
  // (-1: none); with `grab` the offsets into the bars hit are recorded.
  void GetBarAt(int32_t x, int32_t y, int32_t& columnBar, int32_t& rowBar, bool grab);
  // `position` from the client edge: the bar after entry `index` moves
  // there; only the two neighbours change and their total stays.
  static void MoveBar(int32_t position, int32_t index, int32_t barThickness, EntryList& list);

  // The bar thicknesses of the style: between columns and between rows.
  int32_t GetColumnBarSize();
  int32_t GetRowBarSize();

  MSplitterGrid grid;
  EntryList rows;
  EntryList columns;
  int32_t draggedColumnBar = -1;
  int32_t draggedRowBar = -1;
  int32_t grabOffsetX = 0;
  int32_t grabOffsetY = 0;
};
