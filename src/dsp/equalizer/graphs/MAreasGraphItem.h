#pragma once
// One area of the frequency areas graph: a named frequency range drawn as a
// coloured bar over some rows, and its stored form (one element per area).
//
// Threads: owned by the areas graph and used under the graph's lock.

#include "foundation/MString.h"
#include "values/MColor.h"
#include "values/MUnitValues.h"

#include <cstdint>

class MXMLStoreContext;

class MAreasGraphItem {
 public:
  // Bits 0 and 1 of the state byte: the enabled state 0 to 3 (0 is not
  // drawn). The other bits are the graph's and are not stored.
  static constexpr uint8_t kEnabledMask = 3;
  static constexpr uint8_t kNewState = 0x27;
  static constexpr double kDefaultX = 2.0;  // 100 Hz

  MAreasGraphItem();
  MAreasGraphItem(const MAreasGraphItem&) = delete;
  MAreasGraphItem& operator=(const MAreasGraphItem&) = delete;

  int32_t GetEnabledState() const noexcept { return state & kEnabledMask; }

  uint8_t state = kNewState;
  MString name{"Undefined"};
  // log10 of the lower and upper frequency in Hz, bound to their values.
  double minimumX = kDefaultX;
  double maximumX = kDefaultX;
  MValueFrequencyLog minimum;
  MValueFrequencyLog maximum;
  MColor color = MColor::FromRGBA(255, 0, 0, 100);
  int32_t row = 0;         // first row covered
  int32_t height = 1;      // rows covered
  int32_t displayRow = 0;  // computed by the drawing, never stored
};

// One area in the context's element, in the context's direction (mode 0
// loads): the sub-elements "Min" and "Max" (created when missing, also when
// loading) with the frequencies, and the attributes "Color" (RRGGBBAA),
// "Enabled", "Row", "Height" and "Name". A missing "Color" loads as opaque
// black, a missing "Enabled" as state 1; a missing "Row", "Height" or
// "Name" keeps the area's own value.
void StoreGraphRow(MAreasGraphItem& item, MXMLStoreContext& context);
