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

// Where a record's stored name stands among the item's attributes: at an
// index, nowhere (kMissing), or not known, when it is looked up by name.
constexpr int32_t kMissing = -1;
constexpr int32_t kLookUp = -2;

// The attribute's text, or null without the attribute; a text looked up is
// kept in `held`, one found is read where it lies.
const MString* FindStored(MXMLItem& item, const MString& name, int32_t found, MString& held) {
  if (found == kLookUp) {
    if (!item.HasAttribute(name)) return nullptr;
    held = item.GetAttribute();
    return &held;
  }
  return found == kMissing ? nullptr : &item.GetAttributeAt(found).value;
}

// What `read` makes of the attribute's text, or of the default's: the
// default's text is only made for a missing attribute, since a load reads
// every record.
template <class MakeDefault, class Read>
auto ReadAttributeOr(MXMLItem& item, const MString& name, int32_t found, MakeDefault&& makeDefault, Read&& read) {
  if (found >= 0) return read(item.GetAttributeAt(found).value);
  MString held;
  if (const MString* text = FindStored(item, name, found, held)) return read(*text);
  return read(makeDefault());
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
  // The text made here, or the memo's or the record's where it lies.
  MString made;
  const MString* text = &made;
  switch (record.type) {
    case MPluginParameter::TypeFloat: {
      // The memo's text when it was made for the same value, bit for bit.
      const double value = record.asFloat.value;
      if (memo == nullptr) {
        made = StoredFloatText(value);
        break;
      }
      const uint64_t bits = std::bit_cast<uint64_t>(value);
      if (memo->text.IsEmpty() || memo->bits != bits) {
        memo->text = StoredFloatText(value);
        memo->bits = bits;
      }
      text = &memo->text;
      break;
    }
    case MPluginParameter::TypeInteger:
      made = StoredIntegerText(record.asInteger.value.Load());
      break;
    case MPluginParameter::TypeEnum:
      made = record.GetEnumName(record.asEnum.index);
      break;
    case MPluginParameter::TypeBool:
      made = StoredIntegerText(record.asBool.state.Load() != 0 ? 1 : 0);
      break;
    case MPluginParameter::TypeGroup:
      if (record.asGroup.groupSwitch == nullptr) return;
      made = StoredIntegerText(record.asGroup.groupSwitch->load(std::memory_order_relaxed) ? 1 : 0);
      break;
    case MPluginParameter::TypeText:
      text = &record.text;
      break;
    default:
      return;
  }
  if (!append || !item.AppendAttributeIfLast(name, *text)) item.SetAttribute(name, *text);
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

// `name` is the record's stored name, at `found` among the item's
// attributes; an enumeration whose value is missing looks up the name of
// its index.
void LoadNamedParameter(MXMLItem& item, MPluginParameter& record, const MString& name, int32_t found) {
  switch (record.type) {
    case MPluginParameter::TypeFloat: {
      // A missing value reads the default as text with six decimals, as
      // settings of every version have read it.
      record.asFloat.value = ReadAttributeOr(
          item, name, found, [&] { return DoubleToString(record.asFloat.defaultValue, 6); },
          [](const MString& text) { return MString::ToDouble(text); });
      record.ClampValue();
      break;
    }
    case MPluginParameter::TypeInteger: {
      const int64_t value = ReadAttributeOr(
          item, name, found, [&] { return IntegerToString(record.asInteger.defaultValue); }, ReadInteger);
      record.asInteger.value = LimitInt(value, record.asInteger.minimum, record.asInteger.maximum);
      break;
    }
    case MPluginParameter::TypeEnum: {
      MPluginParameter::EnumArea& area = record.asEnum;
      MString held;
      if (const MString* text = found >= 0 ? &item.GetAttributeAt(found).value : FindStored(item, name, found, held)) {
        const MString& stored = *text;
        area.loadedByName = 1;
        int32_t index = area.defaultIndex;
        // The names are literals: compared where they lie, as CompareRange
        // compares the texts GetEnumName makes of them.
        const char* const* names = area.names;
        for (int32_t i = 0; i < area.count; ++i) {
          const char* enumName = names != nullptr && names[i] != nullptr ? names[i] : "";
          const int32_t order = stored.IsStatic()
                                    ? CompareNoCase(enumName, stored.GetStaticText(), MString::kWholeLength)
                                    : CompareNoCase(enumName, stored.GetWideText(), MString::kWholeLength);
          if (order == 0) {
            index = i;
            break;
          }
        }
        area.index = index;
      } else {
        // Older settings stored the index.
        area.loadedByName = 0;
        MString indexName = name;
        DropEnumSuffix(indexName);
        const int64_t value = ReadAttributeOr(
            item, indexName, kLookUp, [&] { return IntegerToString(area.defaultIndex); }, ReadInteger);
        area.index = LimitInt(value, 0, area.count - 1);
      }
      break;
    }
    case MPluginParameter::TypeBool: {
      const bool state = ReadAttributeOr(
          item, name, found, [&] { return IntegerToString(record.asBool.defaultState); }, ReadSwitch);
      record.asBool.state = state ? 1 : 0;
      break;
    }
    case MPluginParameter::TypeGroup: {
      const bool state = ReadAttributeOr(
          item, name, found, [&] { return IntegerToString(record.asGroup.defaultState); }, ReadSwitch);
      record.asGroup.groupSwitch->store(state, std::memory_order_relaxed);
      break;
    }
    default:
      if (found == kLookUp)
        record.text = item.GetAttributeOrDefault(name, MString());
      else
        record.text = found == kMissing ? MString() : item.GetAttributeAt(found).value;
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
  LoadNamedParameter(item, record, nameBuffer, kLookUp);
}

namespace {

// Whether the item holds an attribute of either name (`lower` sorting
// before `upper`): one search for where `lower` stands, then a step past
// the names between the two.
bool HoldsEither(const MXMLItem& item, const MString& lower, const MString& upper) {
  bool same = false;
  int32_t at = item.GetAttributePlace(lower, &same);
  if (same) return true;
  for (const int32_t count = item.GetAttributeCount(); at < count; ++at) {
    const int32_t comparison = MXMLText::CompareNamesQuickly(item.GetAttributeAt(at).name, upper);
    if (comparison >= 0) return comparison == 0;
  }
  return false;
}

}  // namespace

bool LoadLegacySyncLength(MAudioPluginHostSync& sync, MXMLItem& item) {
  // Wide texts, which compare with the item's names a word at a time.
  static const MString oldName(u"parametersynclength");
  static const MString underscoreName(u"parametersynclength_");
  if (!HoldsEither(item, oldName, underscoreName)) {
    // As both lookups would have failed.
    item.ForgetAttribute();
    return false;
  }
  bool found = false;
  int64_t index = 0;
  if (item.HasAttribute(oldName)) {
    index = ReadInteger(item.GetAttribute()) + 4;
    found = true;
  }
  if (item.HasAttribute(underscoreName)) {
    index = ReadInteger(item.GetAttribute()) + 3;
    found = true;
  }
  if (found && sync.lengthRecord != nullptr)
    sync.lengthRecord->asEnum.index = LimitInt(index, 0, MAudioPluginHostSync::kLengthCount - 1);
  return found;
}

// --- the plug-in's stored names ----------------------------------------------------

namespace {

// The key kept is a copy: the same text where it lies is the same key, as
// operator== finds it first.
bool SameKey(const MString& kept, const MString& key) {
  if (kept.GetLength() != key.GetLength()) return false;
  if (kept.GetStaticText() == key.GetStaticText() && kept.GetWideText() == key.GetWideText()) return true;
  return kept == key;
}

}  // namespace

void MParameterStorageNames::Refresh(const MPluginParameter* records, int32_t count) {
  try {
    bool changed = entries_.size() != size_t(count);
    if (changed) entries_.resize(size_t(count));
    MString buffer;
    for (int32_t i = 0; i < count; ++i) {
      const MPluginParameter& record = records[i];
      Entry& entry = entries_[size_t(i)];
      if (entry.type == record.type && SameKey(entry.key, record.key)) continue;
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
    for (size_t p = 0; p < order_.size(); ++p) {
      Entry& entry = entries_[size_t(order_[p])];
      entry.sameAs = -1;
      if (p == 0) continue;
      const Entry& before = entries_[size_t(order_[p - 1])];
      if (MXMLText::CompareNamesQuickly(entry.name, before.name) == 0)
        entry.sameAs = before.sameAs >= 0 ? before.sameAs : order_[p - 1];
    }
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

namespace {

// The order of names without case. Most names a load meets are ones this
// system wrote, unit for unit the kept ones: those are equal unfolded.
int32_t CompareWalkedNames(const MString& attributeName, const MString& name) {
  const char16_t* x = attributeName.GetWideText();
  const char16_t* y = name.GetWideText();
  const int32_t length = name.GetLength();
  if (x != nullptr && y != nullptr && attributeName.GetLength() == length &&
      std::memcmp(x, y, sizeof(char16_t) * size_t(length)) == 0)
    return 0;
  return MXMLText::CompareNamesQuickly(attributeName, name);
}

}  // namespace

void MParameterStorageNames::Load(MXMLItem& item, MPluginParameter* records, int32_t count) {
  if (records == nullptr || count <= 0) return;
  const std::lock_guard<std::mutex> guard(lock_);
  Refresh(records, count);
  // The item's attributes are in name order, as the names are: one walk
  // over both finds each name with about one comparison. A name the item
  // holds twice is looked up as a single load would, which picks one.
  const int32_t attributeCount = item.GetAttributeCount();
  auto attributeName = [&item](int32_t index) -> const MString& { return item.GetAttributeAt(index).name; };
  int32_t next = 0;      // the first attribute not passed yet
  int32_t pending = -1;  // the record found just before `next`, if the next attribute may repeat its name
  auto settlePending = [&](int32_t comparison) {
    // `comparison`: the attribute at `next` against the next name, below
    // which it may be the pending name again.
    if (pending >= 0 && comparison < 0 && CompareWalkedNames(attributeName(next), entries_[size_t(pending)].name) == 0)
      entries_[size_t(pending)].found = kLookUp;
    pending = -1;
  };
  for (const int32_t i : order_) {
    Entry& entry = entries_[size_t(i)];
    if (entry.sameAs >= 0) continue;
    int32_t comparison = 1;
    while (next < attributeCount) {
      comparison = CompareWalkedNames(attributeName(next), entry.name);
      settlePending(comparison);
      if (comparison >= 0) break;
      ++next;
    }
    pending = -1;
    if (next < attributeCount && comparison == 0) {
      entry.found = next++;
      pending = i;
    } else {
      entry.found = kMissing;
    }
  }
  if (next < attributeCount) settlePending(-1);

  // A single load leaves the item remembering what its last lookup found.
  const MString* lastWalked = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    MPluginParameter& record = records[i];
    if (!IsStored(record)) continue;
    const Entry& entry = entries_[size_t(i)];
    const int32_t found = entry.sameAs >= 0 ? entries_[size_t(entry.sameAs)].found : entry.found;
    LoadNamedParameter(item, record, entry.name, found);
    if (record.type == MPluginParameter::TypeText) continue;
    const bool lookedUp = found == kLookUp || (record.type == MPluginParameter::TypeEnum && found == kMissing);
    lastWalked = lookedUp ? nullptr : &entry.name;
  }
  if (lastWalked != nullptr) item.HasAttribute(*lastWalked);
}
