/*
 * Moves the whole area list and its row options between the settings and one XML element.
 * StoreAreas takes the settings' lock, hands the list to StoreAreaRows, which gives each area its
 * own child context for StoreGraphRow, and then handles the options itself. Options equal to their
 * load default are removed on saving, so a reused element keeps no stale value.
 */
#include "dsp/equalizer/graphs/MAreasGraphSettings.h"

#include "streams/xml/MXMLItem.h"

#include <cmath>
#include <memory>

namespace {

// An optional '-' and decimal digits up to the first other character.
int64_t ReadInteger(const MString& text) { return MString::ToInteger(text, 10); }

// Absence means false, also for maximizeRows, which starts as true in a new settings object; a
// true flag must therefore be written.
void StoreFlag(MXMLItem& e, bool saving, const char* name, bool& flag) {
  const MString key(name);
  if (saving) {
    if (flag) {
      e.SetIntAttribute(key, 1);
    } else {
      e.RemoveAttribute(key);
    }
  } else {
    flag = e.HasAttribute(key) && ReadInteger(e.GetAttribute()) != 0;
  }
}

}  // namespace

// Takes no lock, so the caller must already hold the one guarding the list, as StoreAreas does.
void StoreAreaRows(MXMLStoreContext& context, MAreasGraphItemList& areas, const MString& name, bool clearFirst) {
  MXMLItem& e = *context.current;
  if (context.mode != 0) {
    for (MAreasGraphItem* area : areas) {
      MXMLStoreContext child(context.mode, new MXMLItem(&e, name));
      StoreGraphRow(*area, child);
    }
    return;
  }
  if (clearFirst) areas.Clear();
  MXMLItemIterator items(&e, name);
  // The limit includes areas already in the list: with 250 kept, at most 6 more are read.
  for (MXMLItem* item = items.Next(); item != nullptr && areas.GetCount() < kMaxGraphAreas; item = items.Next()) {
    auto area = std::make_unique<MAreasGraphItem>();
    MXMLStoreContext child(context.mode, item);
    StoreGraphRow(*area, child);
    areas.Add(area.release());
  }
}

void StoreAreas(MXMLStoreContext& context, MAreasGraphSettings& settings) {
  MLockGuard guard(settings.lock);
  MXMLItem& e = *context.current;
  const bool saving = context.mode != 0;
  StoreAreaRows(context, settings.areas, MString("Item"), !saving);

  const MString rowHeight("RowHeight");
  if (saving) {
    if (settings.rowHeight == 20) {
      e.RemoveAttribute(rowHeight);
    } else {
      e.SetIntAttribute(rowHeight, settings.rowHeight);
    }
  } else {
    settings.rowHeight = e.HasAttribute(rowHeight) ? static_cast<int32_t>(ReadInteger(e.GetAttribute())) : 20;
  }
  StoreFlag(e, saving, "FromTop", settings.fromTop);
  StoreFlag(e, saving, "InvertRows", settings.invertRows);
  StoreFlag(e, saving, "MaximizeRows", settings.maximizeRows);

  const MString alpha("Alpha");
  if (saving) {
    // Near 0.5 neighbouring doubles lie more than 1e-17 apart, so this matches exactly 0.5 and any
    // other opacity is written.
    if (std::fabs(settings.alpha - 0.5) < 1e-50) {
      e.RemoveAttribute(alpha);
    } else {
      e.SetDoubleAttribute(alpha, settings.alpha);
    }
  } else {
    settings.alpha = e.HasAttribute(alpha) ? MString::ToDouble(e.GetAttribute()) : 0.5;
  }
}
