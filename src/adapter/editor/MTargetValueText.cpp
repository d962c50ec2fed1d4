/*
 * Shows a target's stored 0..1 value as text when the given text is empty, and otherwise parses
 * the text into that value.
 */
#include "adapter/editor/MTargetValueText.h"

#include "adapter/MAudioEffectPluginToAudioPluginAdapter.h"
#include "plugin/MPluginParameter.h"
#include "values/ValueTexts.h"

#include <algorithm>
#include <cmath>

MString ConvertTargetValueText(MAudioEffectPluginToAudioPluginAdapter& adapter, int32_t index, MPluginParameter& record,
                               const MString& text) {
  const bool known = index >= 0 && index < adapter.GetParameterCount();
  if (text.IsEmpty()) {
    if (!known) return FormatPercents(record.asFloat.value.Load());
    return adapter.GetParameterValueNameFrom01(index, record.asFloat.value.Load());
  }
  if (!known) return text;
  const double parsed = adapter.ParseParameterValueName(index, text);
  // The finite test must come first, as clamp would let a NaN through into the record; a parsed
  // 1.3 is stored as 1.0.
  if (std::isfinite(parsed)) record.asFloat.value = std::clamp(parsed, 0.0, 1.0);
  return text;
}
