/*
 * Converts between a record's value and its text in both directions, with the unit factor applied
 * only to typed input.
 */
#include "adapter/MAdapterConverters.h"

#include "plugin/MPluginParameter.h"
#include "values/ValueTexts.h"

#include <cmath>

namespace {

void StoreTyped(MPluginParameter& record, const MString& input, double unit) {
  // Typing 50 as a percentage gives 0.5; 250 as milliseconds gives 0.25 seconds.
  const double typed = MString::ToDouble(input) * unit;
  if (std::isfinite(typed)) record.asFloat.value = typed;
}

}  // namespace

void ConvertPercent(MString& output, MPluginParameter& record, const MString& input) {
  if (input.IsEmpty()) {
    output = FormatPercents(record.asFloat.value.Load());
    return;
  }
  StoreTyped(record, input, 0.01);
  output.Clear();
}

void ConvertMilliseconds(MString& output, MPluginParameter& record, const MString& input) {
  if (input.IsEmpty()) {
    output = FormatTimeMS(record.asFloat.value.Load());
    return;
  }
  StoreTyped(record, input, 0.001);
  output.Clear();
}

double LimitToUnit(double value) noexcept {
  // The negated test also catches NaN, which fails every ordered comparison.
  if (!(value >= 0.0)) return 0.0;
  return value > 1.0 ? 1.0 : value;
}
