#include "plugin/MPluginParameterStorage.h"

#include "plugin/MAudioPluginHostSync.h"
#include "plugin/MPluginParameter.h"
#include "streams/xml/MXMLItem.h"

#include <cstdint>

namespace {

const MString kEnumSuffix("Enum");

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

}  // namespace

MString GetParameterAttributeName(const MPluginParameter& record, bool groupMode) {
  MString name = MString("parameter") + record.key;
  if (groupMode) {
    int32_t length = name.GetLength();
    while (length > 0) {
      const char16_t c = name.GetChar(length - 1);
      if (!(c <= u' ' || (c >= u'0' && c <= u'9'))) break;
      --length;
    }
    if (length < name.GetLength()) name = name.Mid(0, length);
  }
  return name;
}

void SaveParameter(MXMLItem& item, const MPluginParameter& record, bool groupMode) {
  const MString name = GetParameterAttributeName(record, groupMode);
  switch (record.type) {
    case MPluginParameter::TypeFloat:
      item.SetAttribute(name, DoubleToString(record.asFloat.value, 12));
      break;
    case MPluginParameter::TypeInteger:
      item.SetIntAttribute(name, record.asInteger.value.Load());
      break;
    case MPluginParameter::TypeEnum:
      item.SetAttribute(name + kEnumSuffix, record.GetEnumName(record.asEnum.index));
      break;
    case MPluginParameter::TypeBool:
      item.SetIntAttribute(name, record.asBool.state.Load() != 0 ? 1 : 0);
      break;
    case MPluginParameter::TypeGroup:
      if (record.asGroup.groupSwitch != nullptr)
        item.SetIntAttribute(name, record.asGroup.groupSwitch->load(std::memory_order_relaxed) ? 1 : 0);
      break;
    case MPluginParameter::TypeText:
      item.SetAttribute(name, record.text);
      break;
    default:
      break;
  }
}

void LoadParameter(MXMLItem& item, MPluginParameter& record, bool groupMode) {
  const MString name = GetParameterAttributeName(record, groupMode);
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
      if (item.HasAttribute(name + kEnumSuffix)) {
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
    case MPluginParameter::TypeGroup:
      if (record.asGroup.groupSwitch != nullptr) {
        const MString text = AttributeOr(item, name, [&] { return IntegerToString(record.asGroup.defaultState); });
        record.asGroup.groupSwitch->store(ReadSwitch(text), std::memory_order_relaxed);
      }
      break;
    case MPluginParameter::TypeText:
      record.text = item.GetAttributeOrDefault(name, MString());
      break;
    default:
      break;
  }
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
