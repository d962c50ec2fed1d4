/*
 * Copies number arrays and a preset index between memory and the attributes of the context's
 * current XML element. One function serves both directions: a non-zero mode saves, mode 0 loads.
 * Both directions build their names through EntryName, so what was saved under a prefix and first
 * index is found again only with the same two values.
 */
#include "shapes/generator/StoreArrayElements.h"

#include "foundation/threads/MRelaxedAtomic.h"
#include "streams/xml/MXMLItem.h"

#include <atomic>

namespace {

// The sum is formed in 64 bits, so a large first index cannot overflow. Prefix "Item", first 1 and
// position 2 give "Item3".
MString EntryName(const MString& prefix, int32_t first, int32_t position) {
  return prefix + IntegerToString(int64_t(first) + position);
}

// The entry's text: an older child element's required "value", else the
// attribute. False when neither exists.
bool ReadEntry(MXMLItem& item, const MString& name, MString& text) {
  if (item.HasSubItem(name)) {
    // GetSubItem takes no name and relies on the HasSubItem call just before it, so nothing may
    // come between the two. HasAttribute and GetAttribute below pair up the same way.
    text = item.GetSubItem()->GetRequiredAttribute(MString("value"));
    return true;
  }
  if (item.HasAttribute(name)) {
    text = item.GetAttribute();
    return true;
  }
  return false;
}

}  // namespace

void StoreFloatArrayElements(MXMLStoreContext& context, float* values, int32_t count, const MString& prefix,
                             int32_t first) {
  MXMLItem& item = *context.current;
  for (int32_t i = 0; i < count; ++i) {
    const MString name = EntryName(prefix, first, i);
    if (context.mode != 0) {
      item.SetAttribute(name, DoubleToString(double(LoadWhole(values[i])), 6));
    } else {
      MString text;
      ReadEntry(item, name, text);
      values[i] = float(MString::ToDouble(text));
    }
  }
}

void StoreFloatArrayElements(MXMLStoreContext& context, float* values, const MString& prefix, int32_t first) {
  StoreFloatArrayElements(context, values, 32, prefix, first);
}

void StoreIntArrayElements(MXMLStoreContext& context, int8_t* values, int32_t count, const MString& prefix,
                           int32_t first, int8_t defaultValue) {
  MXMLItem& item = *context.current;
  for (int32_t i = 0; i < count; ++i) {
    const MString name = EntryName(prefix, first, i);
    if (context.mode != 0) {
      // Read once, so that the test and the written text use the same value.
      const int8_t value = LoadWhole(values[i]);
      // With a default of 1, a 0 is written, but a 5 is not and loads back as 1.
      if ((value != 0) != (defaultValue != 0))
        item.SetAttribute(name, IntegerToString(value));
      else
        item.RemoveAttribute(name);
    } else {
      MString text;
      values[i] = ReadEntry(item, name, text) ? int8_t(MString::ToInteger(text, 10)) : defaultValue;
    }
  }
}

void StoreCurrentPresetIndex(MXMLStoreContext& context, int32_t& index) {
  MXMLItem& item = *context.current;
  const MString name("CurrentPresetIndex");
  if (context.mode != 0) {
    item.SetAttribute(name, IntegerToString(index));
  } else if (item.HasAttribute(name)) {
    index = int32_t(MString::ToInteger(item.GetAttribute(), 10));
  }
}
