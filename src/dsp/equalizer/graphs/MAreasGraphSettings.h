#pragma once
// The areas of the equalizer's frequency areas graph with its row options,
// and their stored form (the "Areas" element of the side-chain equalizer's
// settings). The drawing of the areas belongs to the graph.
//
// Threads: everything is guarded by the settings' own lock; storing holds it
// for the whole element, so a drawing never sees a half-loaded list.

#include "dsp/equalizer/graphs/MAreasGraphItem.h"
#include "foundation/MList.h"
#include "foundation/MString.h"
#include "foundation/threads/MLock.h"

#include <cstdint>

class MXMLStoreContext;

using MAreasGraphItemList = MOwnedList<MAreasGraphItem, 2>;

// The most areas a list takes from a document; no editor adds any, and a
// graph shows no more than a few dozen rows.
constexpr int32_t kMaxGraphAreas = 256;

struct MAreasGraphSettings {
  MAreasGraphItemList areas;
  int32_t rowHeight = 20;    // height of one row before the drawer's scaling
  bool fromTop = false;      // rows counted from the top
  bool invertRows = false;   // row order reversed
  bool maximizeRows = true;  // rows stretched to the graph height
  double alpha = 0.5;        // opacity of the areas
  mutable MLock lock;
};

// The whole "Areas" element (the context's element), under the settings'
// lock: the areas as "Item" children (loading replaces the list), then the
// options "RowHeight", "FromTop", "InvertRows", "MaximizeRows" and "Alpha",
// written only when they differ from their load defaults (20, off, off,
// off, 0.5).
void StoreAreas(MXMLStoreContext& context, MAreasGraphSettings& settings);

// The areas as child elements of that name. Loading appends one new area per
// such child (after deleting the old ones when clearFirst is set) while the
// list holds fewer than kMaxGraphAreas; saving appends one child per area.
void StoreAreaRows(MXMLStoreContext& context, MAreasGraphItemList& areas, const MString& name, bool clearFirst);
