#include "adapter/editor/MTargetValueText.h"

#include "adapter/MAudioEffectPluginToAudioPluginAdapter.h"
#include "adapter/MParameterToEdit.h"
#include "values/ValueTexts.h"

#include <algorithm>
#include <cmath>

MString ConvertTargetValueText(MAudioEffectPluginToAudioPluginAdapter& adapter, MParameterToEdit& target, bool maximum,
                               const MString& text) {
  MPluginParameter& record = maximum ? target.maxValue : target.value;
  const bool known = target.index >= 0 && target.index < adapter.GetParameterCount();
  if (text.IsEmpty()) {
    if (!known) return FormatPercents(record.asFloat.value.Load());
    return adapter.GetParameterValueNameFrom01(target.index, record.asFloat.value.Load());
  }
  if (!known) return text;
  const double parsed = adapter.ParseParameterValueName(target.index, text);
  if (std::isfinite(parsed)) record.asFloat.value = std::clamp(parsed, 0.0, 1.0);
  return text;
}
