#include "plugin/MPluginParameterStorage.h"

#include "plugin/MAudioPluginHostSync.h"
#include "plugin/MPluginParameter.h"
#include "streams/xml/MXMLItem.h"
#include "streams/xml/MXMLText.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

int32_t LimitInt(int64_t value, int32_t minimum, int32_t maximum) noexcept {
  if (value < minimum || minimum > maximum) return minimum;
  if (value > maximum) return maximum;
  return static_cast<int32_t>(value);
}

// The optional '-' and decimal digits at the start of the text; 0 without.
// Every reader limits the number to an int32 range, so it is limited to
// that range first and offsets added to it cannot overflow.
int64_t ReadInteger(const MString& text) noexcept {
  const int64_t value = MString::ToInteger(text, 10);
  if (value < INT32_MIN) return INT32_MIN;
  if (value > INT32_MAX) return INT32_MAX;
  return value;
}

// Booleans and switches keep only the low byte of a stored number.
bool ReadSwitch(const MString& text) noexcept { return (ReadInteger(text) & 0xFF) != 0; }

// The attribute's text, or the default's: the default's text is only made
// for a missing attribute, since a load reads every record.
template <class MakeDefault>
MString AttributeOr(MXMLItem& item, const MString& name, MakeDefault&& makeDefault) {
  return item.HasAttribute(name) ? item.GetAttribute() : makeDefault();
}

constexpr char kPrefix[] = "parameter";
constexpr char16_t kWidePrefix[] = u"parameter";
constexpr int32_t kPrefixLength = sizeof kPrefix - 1;

// The key's length without the trailing digits and blanks in group mode.
int32_t StoredKeyLength(const MString& key, bool groupMode) {
  int32_t length = key.GetLength();
  if (groupMode) {
    while (length > 0) {
      const char16_t c = key.GetChar(length - 1);
      if (!(c <= u' ' || (c >= u'0' && c <= u'9'))) break;
      --length;
    }
  }
  return length;
}

constexpr char kEnumSuffix[] = "Enum";
constexpr int32_t kEnumSuffixLength = sizeof kEnumSuffix - 1;

// Writes the record's stored name, "parameter" + key (trimmed in group
// mode), "Enum" appended for an enumeration, into `name`, in the block it
// holds alone when that is large enough: a load looks up every record's
// name and keeps none of them. A name an attribute took is left to it.
// False when the name came out cut short for want of memory.
bool BuildStoredName(MString& name, const MPluginParameter& record, bool groupMode) {
  const MString& key = record.key;
  const int32_t keyLength = StoredKeyLength(key, groupMode);
  const int32_t suffixLength = record.type == MPluginParameter::TypeEnum ? kEnumSuffixLength : 0;
  const int32_t length = kPrefixLength + keyLength + suffixLength;
  if (name.IsStatic() || name.GetRefCount() != 1) name.Clear();
  if (!name.Reserve(length + 1)) {
    // No block to be had: the texts' own operations give what they can.
    name = GetParameterAttributeName(record, groupMode);
    if (suffixLength > 0) name = name + MString(kEnumSuffix);
    return name.GetLength() == length;
  }
  char16_t* out = name.GetWritableText();
  std::memcpy(out, kWidePrefix, sizeof kWidePrefix - sizeof(char16_t));
  out += kPrefixLength;
  if (const char16_t* wide = key.GetWideText()) {
    std::memcpy(out, wide, sizeof(char16_t) * size_t(keyLength));
    out += keyLength;
  } else {
    // 8-bit text widens by sign extension, as everywhere in the framework.
    const char* narrow = key.GetStaticText();
    for (int32_t i = 0; i < keyLength; ++i) *out++ = char16_t(int16_t(int8_t(narrow[i])));
  }
  for (int32_t i = 0; i < suffixLength; ++i) *out++ = char16_t(kEnumSuffix[i]);
  name.SetLength(length);
  return true;
}

// The name of an enumeration's index, from the name of its value.
void DropEnumSuffix(MString& name) {
  const int32_t length = name.GetLength() - kEnumSuffixLength;
  if (!name.IsStatic() && name.GetRefCount() == 1)
    name.SetLength(length);
  else
    name = name.Mid(0, length);
}

// "-9" to "9": the texts of the whole numbers most records hold, as
// literals that need no block.
constexpr const char* kSmallIntegerTexts[] = {"-9", "-8", "-7", "-6", "-5", "-4", "-3", "-2", "-1", "0",
                                              "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9"};

}  // namespace

MString StoredIntegerText(int64_t value) {
  if (value >= -9 && value <= 9) return MString(kSmallIntegerTexts[value + 9]);
  return MString::FromInteger(value, 10, 0, u' ');
}

MString StoredFloatText(double value) {
  // Twelve significant digits write a whole number below ten as its
  // integer text; minus zero keeps its sign.
  if (value > -10.0 && value < 10.0 && value == std::trunc(value) && !(value == 0.0 && std::signbit(value)))
    return MString(kSmallIntegerTexts[int32_t(value) + 9]);
  return DoubleToString(value, 12);
}

MString GetParameterAttributeName(const MPluginParameter& record, bool groupMode) {
  const int32_t length = StoredKeyLength(record.key, groupMode);
  const MString name = MString(kPrefix) + record.key;
  return length < record.key.GetLength() ? name.Mid(0, kPrefixLength + length) : name;
}

namespace {

using FloatTextMemo = MParameterStorageNames::FloatText;

// `name` is the record's stored name. Appending: the item's attributes all
// sort before it as a rule, checked.
void SaveNamedParameter(MXMLItem& item, const MPluginParameter& record, const MString& name, bool append,
                        FloatTextMemo* memo) {
  MString text;
  switch (record.type) {
    case MPluginParameter::TypeFloat: {
      // The memo's text when it was made for the same value, bit for bit.
      const double value = record.asFloat.value;
      if (memo == nullptr) {
        text = StoredFloatText(value);
        break;
      }
      const uint64_t bits = std::bit_cast<uint64_t>(value);
      if (memo->text.IsEmpty() || memo->bits != bits) {
        memo->text = StoredFloatText(value);
        memo->bits = bits;
      }
      text = memo->text;
      break;
    }
    case MPluginParameter::TypeInteger:
      text = StoredIntegerText(record.asInteger.value.Load());
      break;
    case MPluginParameter::TypeEnum:
      text = record.GetEnumName(record.asEnum.index);
      break;
    case MPluginParameter::TypeBool:
      text = StoredIntegerText(record.asBool.state.Load() != 0 ? 1 : 0);
      break;
    case MPluginParameter::TypeGroup:
      if (record.asGroup.groupSwitch == nullptr) return;
      text = StoredIntegerText(record.asGroup.groupSwitch->load(std::memory_order_relaxed) ? 1 : 0);
      break;
    case MPluginParameter::TypeText:
      text = record.text;
      break;
    default:
      return;
  }
  if (!append || !item.AppendAttributeIfLast(name, text)) item.SetAttribute(name, text);
}

// Whether the record has an attribute (a group heading only with a switch,
// which a save checks again).
bool HasStoredName(const MPluginParameter& record) {
  switch (record.type) {
    case MPluginParameter::TypeFloat:
    case MPluginParameter::TypeInteger:
    case MPluginParameter::TypeEnum:
    case MPluginParameter::TypeBool:
    case MPluginParameter::TypeGroup:
    case MPluginParameter::TypeText:
      return true;
    default:
      return false;
  }
}

bool IsStored(const MPluginParameter& record) {
  return HasStoredName(record) && (record.type != MPluginParameter::TypeGroup || record.asGroup.groupSwitch != nullptr);
}

// `name` is the record's stored name; an enumeration's becomes the name of
// its index when its value is missing.
void LoadNamedParameter(MXMLItem& item, MPluginParameter& record, MString& name) {
  switch (record.type) {
    case MPluginParameter::TypeFloat: {
      // A missing value reads the default as text with six decimals, as
      // settings of every version have read it.
      const MString text = AttributeOr(item, name, [&] { return DoubleToString(record.asFloat.defaultValue, 6); });
      record.asFloat.value = MString::ToDouble(text);
      record.ClampValue();
      break;
    }
    case MPluginParameter::TypeInteger: {
      const MString text = AttributeOr(item, name, [&] { return IntegerToString(record.asInteger.defaultValue); });
      record.asInteger.value = LimitInt(ReadInteger(text), record.asInteger.minimum, record.asInteger.maximum);
      break;
    }
    case MPluginParameter::TypeEnum: {
      MPluginParameter::EnumArea& area = record.asEnum;
      if (item.HasAttribute(name)) {
        const MString stored = item.GetAttribute();
        area.loadedByName = 1;
        int32_t index = area.defaultIndex;
        for (int32_t i = 0; i < area.count; ++i) {
          if (MString::CompareRange(record.GetEnumName(i), 0, stored, 0, MString::kWholeLength) == 0) {
            index = i;
            break;
          }
        }
        area.index = index;
      } else {
        // Older settings stored the index.
        area.loadedByName = 0;
        DropEnumSuffix(name);
        const MString text = AttributeOr(item, name, [&] { return IntegerToString(area.defaultIndex); });
        area.index = LimitInt(ReadInteger(text), 0, area.count - 1);
      }
      break;
    }
    case MPluginParameter::TypeBool: {
      const MString text = AttributeOr(item, name, [&] { return IntegerToString(record.asBool.defaultState); });
      record.asBool.state = ReadSwitch(text) ? 1 : 0;
      break;
    }
    case MPluginParameter::TypeGroup: {
      const MString text = AttributeOr(item, name, [&] { return IntegerToString(record.asGroup.defaultState); });
      record.asGroup.groupSwitch->store(ReadSwitch(text), std::memory_order_relaxed);
      break;
    }
    default:
      record.text = item.GetAttributeOrDefault(name, MString());
      break;
  }
}

}  // namespace

void SaveParameter(MXMLItem& item, const MPluginParameter& record, bool groupMode) {
  MString name;
  SaveParameter(item, record, groupMode, name);
}

void SaveParameter(MXMLItem& item, const MPluginParameter& record, bool groupMode, MString& nameBuffer) {
  if (!IsStored(record)) return;
  BuildStoredName(nameBuffer, record, groupMode);
  SaveNamedParameter(item, record, nameBuffer, false, nullptr);
}

void LoadParameter(MXMLItem& item, MPluginParameter& record, bool groupMode) {
  MString name;
  LoadParameter(item, record, groupMode, name);
}

void LoadParameter(MXMLItem& item, MPluginParameter& record, bool groupMode, MString& nameBuffer) {
  if (!IsStored(record)) return;
  BuildStoredName(nameBuffer, record, groupMode);
  LoadNamedParameter(item, record, nameBuffer);
}

bool LoadLegacySyncLength(MAudioPluginHostSync& sync, MXMLItem& item) {
  bool found = false;
  int64_t index = 0;
  if (item.HasAttribute(MString("parametersynclength"))) {
    index = ReadInteger(item.GetAttribute()) + 4;
    found = true;
  }
  if (item.HasAttribute(MString("parametersynclength_"))) {
    index = ReadInteger(item.GetAttribute()) + 3;
    found = true;
  }
  if (found && sync.lengthRecord != nullptr)
    sync.lengthRecord->asEnum.index = LimitInt(index, 0, MAudioPluginHostSync::kLengthCount - 1);
  return found;
}

// --- the plug-in's stored names ----------------------------------------------------

void MParameterStorageNames::Refresh(const MPluginParameter* records, int32_t count) {
  try {
    bool changed = entries_.size() != size_t(count);
    if (changed) entries_.resize(size_t(count));
    MString buffer;
    for (int32_t i = 0; i < count; ++i) {
      const MPluginParameter& record = records[i];
      Entry& entry = entries_[size_t(i)];
      if (entry.type == record.type && entry.key == record.key) continue;
      entry.key = record.key;
      entry.type = record.type;
      entry.name.Clear();
      if (HasStoredName(record)) {
        const bool whole = BuildStoredName(buffer, record, false);
        entry.name = buffer;
        // A name cut short for want of memory is made again the next time.
        if (!whole) entry.type = -1;
      }
      changed = true;
    }
    if (!changed) return;
    order_.clear();
    for (int32_t i = 0; i < count; ++i)
      if (HasStoredName(records[i])) order_.push_back(i);
    std::stable_sort(order_.begin(), order_.end(), [this](int32_t a, int32_t b) {
      return MXMLText::CompareNamesQuickly(entries_[size_t(a)].name, entries_[size_t(b)].name) < 0;
    });
  } catch (...) {
    // Without memory for the order: all is built again the next time.
    entries_.clear();
    order_.clear();
    throw;
  }
}

void MParameterStorageNames::Save(MXMLItem& item, const MPluginParameter* records, int32_t count) {
  if (records == nullptr || count <= 0) return;
  const std::lock_guard<std::mutex> guard(lock_);
  Refresh(records, count);
  if (item.GetAttributeCount() != 0) {
    for (int32_t i = 0; i < count; ++i) {
      Entry& entry = entries_[size_t(i)];
      if (!entry.name.IsEmpty()) SaveNamedParameter(item, records[i], entry.name, false, &entry.floatText);
    }
    return;
  }
  item.ReserveAttributes(int32_t(order_.size()));
  for (const int32_t i : order_) {
    Entry& entry = entries_[size_t(i)];
    SaveNamedParameter(item, records[i], entry.name, true, &entry.floatText);
  }
}

void MParameterStorageNames::Load(MXMLItem& item, MPluginParameter* records, int32_t count) {
  if (records == nullptr || count <= 0) return;
  const std::lock_guard<std::mutex> guard(lock_);
  Refresh(records, count);
  for (int32_t i = 0; i < count; ++i) {
    if (!IsStored(records[i])) continue;
    MString name = entries_[size_t(i)].name;
    LoadNamedParameter(item, records[i], name);
  }
}
