/*
 * Builds the editor control for one parameter record, choosing the builder by the record's type.
 * Numbers and enums get a value object made over the record's field, which the control comes to
 * own, directly or through a scaling wrapper; the caller receives a plain pointer to it and must
 * not delete it. Booleans and texts work on the record without such an object, so their value
 * stays null. A record's converter is bound last, once the control and its value exist, and the
 * range's texts are then handed over for the width of the field.
 */
#include "plugin/editor/CreateParameterControl.h"

#include "controls/arrange/MSelector.h"
#include "controls/buttons/MButton.h"
#include "controls/buttons/MCheckBox.h"
#include "controls/edit/MEdit.h"
#include "controls/values/MControlValue.h"
#include "controls/values/MKnob.h"
#include "controls/values/MSwitcher.h"
#include "controls/values/MTracker.h"
#include "controls/values/MValueButton.h"
#include "editors/records/MRecordValue.h"
#include "foundation/MStringFormatter.h"
#include "graphics/MTextLayout.h"
#include "plugin/MPluginParameter.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr uint8_t kTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;
constexpr int32_t kSelectorHeight = 24;

using Record = MPluginParameter;

MString Formatted(const MString& format, double number) {
  return MStringFormatter::Create(format).AddArgument(number).GetResult();
}
MString Formatted(const MString& format, int64_t number) {
  return MStringFormatter::Create(format).AddArgument(number).GetResult();
}

// The display text of `number` as the record would show it. The converter
// works on a copy of the record holding the number, so that the audio
// thread never reads the passing values.
MString DisplayText(const Record& record, double number) {
  if (record.converter != nullptr) {
    // Only the field that matches the type is replaced, so the converter sees the record's other
    // settings unchanged.
    Record copy(record);
    if (record.type == Record::TypeFloat)
      copy.asFloat.value = number;
    else
      copy.asInteger.value = static_cast<int32_t>(number);
    MString output;
    record.converter(output, copy, MString());
    return output;
  }
  if (record.type == Record::TypeFloat)
    return record.format.IsEmpty() ? DoubleToString(number, 6) : Formatted(record.format, number);
  // The fraction is cut off, not rounded: 15.625 shows as 15.
  const int64_t whole = static_cast<int64_t>(number);
  return record.format.IsEmpty() ? IntegerToString(whole) : Formatted(record.format, whole);
}

// The texts a float or an integer shows over its range: each whole number
// of a short integer range, else evenly spaced numbers, the ends and the
// default included.
std::vector<MString> RangeTexts(const Record& record) {
  constexpr int32_t kPositions = 64;
  constexpr int64_t kWholeNumbers = 256;
  std::vector<MString> texts;
  double minimum = 0.0, maximum = 0.0, defaultValue = 0.0;
  if (record.type == Record::TypeFloat) {
    minimum = record.asFloat.minimum;
    maximum = record.asFloat.maximum;
    defaultValue = record.asFloat.defaultValue;
  } else if (record.type == Record::TypeInteger) {
    minimum = record.asInteger.minimum;
    maximum = record.asInteger.maximum;
    defaultValue = record.asInteger.defaultValue;
    // Up to 256 texts, so 0 to 255 is listed in full while 0 to 256 goes by positions. The
    // difference is taken in 64 bits because the full 32-bit range would overflow. A reversed
    // range passes the test but lists nothing.
    if (int64_t(maximum) - int64_t(minimum) < kWholeNumbers) {
      for (int64_t n = int64_t(minimum); n <= int64_t(maximum); ++n) texts.push_back(DisplayText(record, double(n)));
      return texts;
    }
  } else {
    return texts;
  }
  // 65 texts with both ends: 0 to 1000 goes in steps of 15.625. The default is added after them,
  // as it can lie between two positions.
  for (int32_t i = 0; i <= kPositions; ++i)
    texts.push_back(DisplayText(record, minimum + (maximum - minimum) * double(i) / kPositions));
  texts.push_back(DisplayText(record, defaultValue));
  return texts;
}

// The help text of a float or an integer: none without the record's own
// help, else that help followed by the range and the default.
MString NumberHelp(const Record& record, double minimum, double maximum, double defaultValue) {
  if (record.help.IsEmpty()) return MString();
  MString help = record.help;
  // The three numbers go through DisplayText, so the help shows them with the record's own format
  // or converter.
  help.Append(MStringFormatter::Create(MString("<p><range>Range: {0} to {1}, default {2}</range>"))
                  .AddArgument(DisplayText(record, minimum))
                  .AddArgument(DisplayText(record, maximum))
                  .AddArgument(DisplayText(record, defaultValue))
                  .GetResult());
  return help;
}

// The number controls of floats and integers by mode; a knob shows the name
// itself.
MControl* NumberControl(Record& record, MControl* parent, MValue* shown, int32_t mode, bool& needsLabel) {
  // Mode 1 is a knob and mode 2 a value button; any other mode falls through to the tracker. Only
  // the knob clears needsLabel, the others leave it as the caller set it.
  if (mode == 1) {
    auto* knob = new MKnob(parent, record.key, shown, true);
    knob->SetCaption(MContentRef::FromText(record.name, kTextFlags));
    needsLabel = false;
    return knob;
  }
  if (mode == 2) return new MValueButton(parent, record.key, shown, true);
  return new MTracker(parent, record.key, shown, true, nullptr, false);
}

MControl* FloatControl(Record& record, MControl* parent, MValue*& value, bool& needsLabel, int32_t mode) {
  const Record::FloatArea& area = record.asFloat;
  auto number = std::make_unique<MRecordFloatValue>(record.asFloat.value, area.minimum, area.maximum);
  const double range = area.maximum - area.minimum;
  // A range of 0 to 100 gives steps of 0.05 and 0.5, well under the hundredth of 1 tested below.
  double small = range * 0.0005;
  double large = std::max(range * 0.005, small);
  // Only a reversed range makes the small step exceed a hundredth of it.
  const double hundredth = (number->GetMaximum() - number->GetMinimum()) / 100.0;
  if (small > hundredth) {
    small = hundredth;
    large = hundredth * 10.0;
  }
  number->SetSmallStep(small);
  number->SetLargeStep(large);
  number->SetDefaultValue(area.defaultValue);
  if (!record.format.IsEmpty()) number->SetFormat(record.format);

  // Kept because ownership moves on below. The caller gets this unscaled number even when the
  // control shows a wrapper around it.
  MRecordFloatValue* inner = number.get();
  std::unique_ptr<MValue> shown;
  if (record.scale == Record::ScaleSquare)
    shown = std::make_unique<MBoundValueScaleSqr>(inner, true);
  else if (record.scale == Record::ScaleFourthPower)
    shown = std::make_unique<MBoundValueScalePower4>(inner, true);
  // The wrapper, when there is one, owns the number; the control owns what
  // it shows.
  if (shown)
    number.release();
  else
    shown = std::move(number);
  MControl* control = NumberControl(record, parent, shown.get(), mode, needsLabel);
  // Let go only after the control has been made with it; from here on the control is the owner.
  shown.release();
  control->SetHelp(NumberHelp(record, area.minimum, area.maximum, area.defaultValue));
  value = inner;
  return control;
}

MControl* IntegerControl(Record& record, MControl* parent, MValue*& value, bool& needsLabel, int32_t mode) {
  const Record::IntegerArea& area = record.asInteger;
  auto number = std::make_unique<MRecordIntegerValue>(record.asInteger.value, area.minimum, area.maximum);
  number->SetDefaultValue(area.defaultValue);
  if (!record.format.IsEmpty()) number->SetFormat(record.format);
  MControl* control = nullptr;
  // The record's switcher setting goes before the mode, which then has no effect. A switcher still
  // needs a label.
  if (area.showAsSwitcher != 0)
    control = new MSwitcher(parent, record.key, number.get(), true);
  else
    control = NumberControl(record, parent, number.get(), mode, needsLabel);
  value = number.release();
  control->SetHelp(NumberHelp(record, area.minimum, area.maximum, area.defaultValue));
  return control;
}

// Takes no mode: the record alone decides between selector and switcher, and both leave the label
// to the caller.
MControl* EnumControl(Record& record, MControl* parent, MValue*& value) {
  const Record::EnumArea& area = record.asEnum;
  auto list = std::make_unique<MRecordEnumValue>(record.asEnum.index, area.names, area.count);
  list->SetDefaultValue(area.defaultIndex);
  MControl* control = nullptr;
  if (area.showAsSelector != 0) {
    control = new MSelector(parent, record.key, list.get(), true);
    // Only the selector is given a least height; the switcher keeps its own.
    control->minimalClientSize.y = kSelectorHeight;
  } else {
    control = new MSwitcher(parent, record.key, list.get(), true);
  }
  value = list.release();
  control->SetHelp(record.help);
  return control;
}

// Both forms link straight to the state inside the record, so the record has to stay in place as
// long as the control lives. Both also show the name themselves, which is why no label is asked
// for.
MControl* BoolControl(Record& record, MControl* parent, bool& needsLabel) {
  const MContentRef name = MContentRef::FromText(record.name, kTextFlags);
  MControl* control = nullptr;
  if (record.asBool.showAsButton != 0) {
    auto* button = new MButton(parent, record.key, name);
    button->buttonFlags.switchable = true;
    button->SetSwitchedLink(MValueLink<bool>(GetStateBool(record)));
    control = button;
  } else {
    control = new MCheckBox(parent, record.key, name, MValueLink<uint8_t>(GetStateByte(record)));
  }
  needsLabel = false;
  control->SetHelp(record.help);
  return control;
}

}  // namespace

MControl* CreateParameterControl(MPluginParameter& record, MControl* parent, MValue*& value, bool& needsLabel,
                                 int32_t mode) {
  // Set before the switch, so that both outputs are defined on each path, the one for an unknown
  // type included.
  value = nullptr;
  needsLabel = true;
  MControl* control = nullptr;
  switch (record.type) {
    case Record::TypeFloat:
      control = FloatControl(record, parent, value, needsLabel, mode);
      break;
    case Record::TypeInteger:
      control = IntegerControl(record, parent, value, needsLabel, mode);
      break;
    case Record::TypeEnum:
      control = EnumControl(record, parent, value);
      break;
    case Record::TypeBool:
      control = BoolControl(record, parent, needsLabel);
      break;
    case Record::TypeText:
      control = new MEdit(parent, record.key, record.text, true);
      control->SetHelp(record.help);
      break;
    default:
      // Nothing has been created under the parent at this point, so the caller has only the null
      // to check.
      return nullptr;
  }
  // Booleans and texts have no value object, so a converter on such a record is not bound here. An
  // enum's is, but RangeTexts returns an empty list for it.
  if (value != nullptr && record.converter != nullptr) {
    BindRecordConverter(*value, record);
    // The converter reads the record: the texts for the field's width come
    // from copies of it.
    if (auto* shown = dynamic_cast<MControlValue*>(control)) shown->SetValueTexts(RangeTexts(record));
  }
  return control;
}

uint8_t* GetStateByte(MPluginParameter& record) noexcept {
  // The checkbox link reads and writes one byte; a wider state would be changed only in part.
  static_assert(sizeof(record.asBool.state) == sizeof(uint8_t));
  return reinterpret_cast<uint8_t*>(&record.asBool.state);
}

bool* GetStateBool(MPluginParameter& record) noexcept {
  // Together with the check in GetStateByte this makes a bool as wide as the state. A bool holds
  // only 0 or 1, so the state must keep to these two values.
  static_assert(sizeof(bool) == sizeof(uint8_t));
  return reinterpret_cast<bool*>(&record.asBool.state);
}
