// The stored form of equalizer bands: one element per band, attributes for
// the fields that differ from their defaults, and a "Harmonics" child with
// the sixteen harmonic switches.

#include "dsp/equalizer/MEqualizerBase.h"
#include "dsp/filters/MAudioFilters.h"
#include "streams/xml/MXMLItem.h"

#include <cmath>
#include <cstdint>
#include <memory>

namespace {

// Mode 0 reads from the XML into the bands; every other mode is treated as saving.
bool Loading(const MXMLStoreContext& context) { return context.mode == 0; }

// An optional '-' and decimal digits up to the first other character; an
// 8-bit switch keeps the low eight bits of the number.
bool ReadSwitch(const MString& text) { return static_cast<uint8_t>(MString::ToInteger(text, 10)) != 0; }

// Saving: the attribute when the value differs from its default, otherwise
// a stale attribute of that name is dropped.
void SetOrRemove(MXMLItem& e, const char* name, bool isDefault, const MString& text) {
  if (isDefault) {
    e.RemoveAttribute(MString(name));
  } else {
    e.SetAttribute(MString(name), text);
  }
}

}  // namespace

// Loads or saves the switches under prefix plus index, "Item0" to "Item15" for a band. Loading
// tries a child element with a "value" attribute first, then a plain attribute, then the default;
// saving writes attributes only.
void StoreSwitchArray(MXMLStoreContext& context, bool* switches, const MString& prefix, int32_t firstIndex,
                      bool defaultValue) {
  MXMLItem& e = *context.current;
  for (int32_t k = 0; k < MEqualizerBase::kHarmonicSwitchCount; ++k) {
    const MString name = prefix + IntegerToString(firstIndex + k);
    if (Loading(context)) {
      if (e.HasSubItem(name)) {
        // GetSubItem without a name returns what the HasSubItem call just found, and GetAttribute
        // pairs with HasAttribute in the same way, so no other lookup on e may come between the
        // two.
        switches[k] = ReadSwitch(e.GetSubItem()->GetAttributeOrDefault(MString("value"), MString()));
      } else if (e.HasAttribute(name)) {
        switches[k] = ReadSwitch(e.GetAttribute());
      } else {
        switches[k] = defaultValue;
      }
    } else if (switches[k] == defaultValue) {
      // Reusing an element from an earlier save would otherwise keep the old value, which the next
      // load would prefer to the default.
      e.RemoveAttribute(name);
    } else {
      e.SetIntAttribute(name, switches[k] ? 1 : 0);
    }
  }
}

// One function for both directions, so the names and defaults of the two halves have to agree: a
// field left out on saving is restored from the default given in the loading half.
void MEqualizerBase::StoreBands(BandPoint& band, MXMLStoreContext& context) {
  MXMLItem& e = *context.current;
  if (Loading(context)) {
    // Missing x, y or type attributes leave the band's present values alone, whereas the other
    // attributes fall back to fixed defaults.
    if (e.HasAttribute(MString("x"))) band.x = MString::ToDouble(e.GetAttribute());
    if (e.HasAttribute(MString("y"))) band.y = MString::ToDouble(e.GetAttribute());
    band.enabled = ReadSwitch(e.GetAttributeOrDefault(MString("enabled"), MString("1")));
    // A missing Q reads as Q 0, the widest band.
    band.width = QToWidth(MString::ToDouble(e.GetAttributeOrDefault(MString("q"), MString())));
    if (e.HasAttribute(MString("type"))) {
      band.type = static_cast<int32_t>(MEnumNames<MAudioFilterType>::ParseName(e.GetAttribute()));
    }
    band.order = static_cast<int32_t>(MString::ToInteger(e.GetAttributeOrDefault(MString("Order"), MString("0")), 10));
    band.harmonicsDepth = e.HasAttribute(MString("Harmonics.Depth")) ? MString::ToDouble(e.GetAttribute()) : 0.0;
    band.harmonicsMaxCount = static_cast<int32_t>(
        MString::ToInteger(e.GetAttributeOrDefault(MString("Harmonics.MaxCount"), MString("16")), 10));
    band.harmonicsSemitones =
        e.HasAttribute(MString("Harmonics.Semitones")) ? MString::ToDouble(e.GetAttribute()) : 12.0;
    band.harmonicsLinear =
        MString::ToInteger(e.GetAttributeOrDefault(MString("Harmonics.Linear"), MString("0")), 10) != 0;
    // Tested as a whole number, unlike "enabled", which keeps eight bits: "256" is true here but
    // false there.
    band.left = MString::ToInteger(e.GetAttributeOrDefault(MString("L"), MString("1")), 10) != 0;
    band.right = MString::ToInteger(e.GetAttributeOrDefault(MString("R"), MString("1")), 10) != 0;
    // Without this child the switches keep their present values; with it, each switch not listed
    // is turned on.
    if (e.HasSubItem(MString("Harmonics"))) {
      MXMLStoreContext child(context.mode, e.GetSubItem());
      StoreSwitchArray(child, band.harmonics, MString("Item"), 0, true);
    }
    return;
  }

  e.SetDoubleAttribute(MString("x"), band.x);
  e.SetDoubleAttribute(MString("y"), band.y);
  SetOrRemove(e, "enabled", band.enabled, MString("0"));
  // Stored as Q rather than as the internal width; loading converts it back with QToWidth.
  e.SetAttribute(MString("q"), DoubleToString(WidthToQ(band.width), 6));
  e.SetAttribute(MString("type"), MEnumNames<MAudioFilterType>::GetName(static_cast<MAudioFilterType>(band.type)));
  SetOrRemove(e, "Order", band.order == 0, IntegerToString(band.order));
  SetOrRemove(e, "Harmonics.Depth", std::fabs(band.harmonicsDepth) < 1e-50, DoubleToString(band.harmonicsDepth, 12));
  SetOrRemove(e, "Harmonics.MaxCount", band.harmonicsMaxCount == 16, IntegerToString(band.harmonicsMaxCount));
  SetOrRemove(e, "Harmonics.Semitones", std::fabs(band.harmonicsSemitones - 12.0) < 1e-50,
              DoubleToString(band.harmonicsSemitones, 12));
  SetOrRemove(e, "Harmonics.Linear", !band.harmonicsLinear, MString("1"));
  SetOrRemove(e, "L", band.left, MString("0"));
  SetOrRemove(e, "R", band.right, MString("0"));
  // Reuses an existing child, so StoreSwitchArray can clear stale switches in it. The child is
  // present even when all switches are on and it lists none.
  MXMLStoreContext child(context.mode, e.GetOrAddSubItem(MString("Harmonics")));
  StoreSwitchArray(child, band.harmonics, MString("Item"), 0, true);
}

void MEqualizerBase::StoreBandClamped(BandPoint& band, MXMLStoreContext& context) {
  StoreBands(band, context);
  // Stored numbers may lie outside the allowed ranges, so they are limited after loading; saving
  // leaves the band as it is.
  if (Loading(context)) ClampBand(band);
}

// For a list of fixed length: loading never adds or removes a band. With six bands and four stored
// items, the first four are filled in order and the last two keep their values; surplus items are
// ignored.
void MEqualizerBase::StoreBandList(MXMLStoreContext& context, BandList& bands, const MString& name) {
  MXMLItem& e = *context.current;
  if (!Loading(context)) {
    // Removes every child of the element, whatever its name, so nothing else may be stored beneath
    // it before this call.
    e.DeleteSubItems();
    for (BandPoint* band : bands) {
      MXMLStoreContext child(context.mode, new MXMLItem(&e, name));
      StoreBands(*band, child);
    }
    return;
  }
  MXMLItemIterator items(&e, name);
  for (BandPoint* band : bands) {
    MXMLItem* item = items.Next();
    if (item == nullptr) break;
    MXMLStoreContext child(context.mode, item);
    StoreBands(*band, child);
    ClampBand(*band);
  }
}

// For a list of variable length: loading adds one new band per item. Saving appends and, unlike
// StoreBandList, deletes nothing, so several lists with different names can share the element, but
// a second save into it would add the bands again.
void MEqualizerBase::StorePointList(MXMLStoreContext& context, BandList& bands, const MString& name, bool clearFirst) {
  MXMLItem& e = *context.current;
  if (!Loading(context)) {
    for (BandPoint* band : bands) {
      MXMLStoreContext child(context.mode, new MXMLItem(&e, name));
      StoreBands(*band, child);
    }
    return;
  }
  // Without clearing, the loaded bands are added behind those already in the list.
  if (clearFirst) bands.Clear();
  MXMLItemIterator items(&e, name);
  for (MXMLItem* item = items.Next(); item != nullptr; item = items.Next()) {
    // Starts from the defaults, which stay where x, y, type or the harmonics are missing. The
    // unique_ptr frees the band if reading throws; release hands it to the list only once it is
    // complete and clamped.
    auto band = std::make_unique<BandPoint>();
    MXMLStoreContext child(context.mode, item);
    StoreBands(*band, child);
    ClampBand(*band);
    bands.Add(band.release());
  }
}
