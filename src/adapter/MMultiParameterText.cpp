#include "adapter/MMultiParameterText.h"

#include "adapter/MAdapterConverters.h"
#include "adapter/MMultiParameter.h"
#include "foundation/threads/MFrameworkStatics.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MLockOrder.h"
#include "values/MValue.h"
#include "values/ValueTexts.h"

#include <algorithm>
#include <cmath>

namespace {

using Mode = MMultiParameter::Mode;
using ValueMode = MMultiParameter::ValueMode;

// The multiparameters this thread is converting through their first
// targets, innermost first; links live on the converting frames' stacks.
struct GuardLink {
  const MMultiParameter* multiParameter;
  const GuardLink* previous;
};
thread_local const GuardLink* tGuards = nullptr;

class GuardScope {
 public:
  explicit GuardScope(const MMultiParameter& multiParameter) noexcept : link_{&multiParameter, tGuards} {
    tGuards = &link_;
  }
  ~GuardScope() { tGuards = link_.previous; }
  GuardScope(const GuardScope&) = delete;
  GuardScope& operator=(const GuardScope&) = delete;

 private:
  GuardLink link_;
};

int32_t BankCountOf(const MMultiParameter& multiParameter) {
  return std::max(1, MMultiParameter::StoredBankCount(multiParameter.bankCount));
}

// The modes a text depends on, read together: a host's load on its thread
// writes them under the lock.
struct Modes {
  uint32_t valueMode;
  bool banks;
};

Modes ModesOf(const MMultiParameter& multiParameter) {
  MOrderedLockGuard guard(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
  return {multiParameter.valueMode, multiParameter.IsBanksMode()};
}

// The first target's parameter index when the plug-in has that parameter.
bool FirstParameter(MMultiParameter& multiParameter, MAudioPlugin*& plugin, int32_t& index) {
  plugin = multiParameter.GetPlugin();
  if (plugin == nullptr) return false;
  {
    MOrderedLockGuard guard(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
    if (multiParameter.GetTargetCount() == 0) return false;
    index = multiParameter.GetTarget(0).index;
  }
  return index >= 0 && index < plugin->GetParameterCount();
}

MString BankPositionText(const MMultiParameter& multiParameter, double value) {
  int32_t count = 1;
  {
    MOrderedLockGuard guard(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
    count = BankCountOf(multiParameter);
  }
  return DoubleToString((count - 1) * value + 1.0, 2);
}

// What the first target holds at `value` in Banks mode: its bank values,
// interpolated or the nearest.
double BankValueAt(MMultiParameter& multiParameter, double value) {
  MOrderedLockGuard guard(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
  if (multiParameter.GetTargetCount() == 0) return value;
  const MMultiParameterParameter& first = multiParameter.GetTarget(0);
  const int32_t count = BankCountOf(multiParameter);
  const double p = LimitToUnit(value) * (count - 1);
  const double low = std::floor(p);
  const int32_t nearest = std::clamp(int32_t(p - low >= 0.5 ? low + 1.0 : low), 0, count - 1);
  const int32_t k0 = std::clamp(int32_t(p), 0, count - 1);
  const double f = p - k0;
  if (first.interpolate != 0) return (1.0 - f) * first.banks[k0] + f * first.banks[k0 + 1];
  return first.banks[nearest];
}

double MappedValue(MMultiParameter& multiParameter, double value) {
  MOrderedLockGuard guard(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
  return multiParameter.MapToFirstTarget(value);
}

// The value the first pair of neighbouring banks that holds `wanted` gives
// it; false when no pair does.
bool BankPositionOf(MMultiParameter& multiParameter, double wanted, double& value) {
  MOrderedLockGuard guard(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
  const int32_t count = BankCountOf(multiParameter);
  if (count <= 1 || multiParameter.GetTargetCount() == 0) return false;
  const MMultiParameterParameter& first = multiParameter.GetTarget(0);
  constexpr double kTiny = MMultiParameterText::kBankTolerance;
  for (int32_t i = 1; i < count; ++i) {
    const double a = first.banks[i - 1];
    const double b = first.banks[i];
    if (std::min(a, b) <= wanted + kTiny && wanted <= std::max(a, b) + kTiny) {
      const double f = std::fabs(b - a) > kTiny ? (wanted - a) / (b - a) : 0.0;
      value = (i - 1 + f) / (count - 1);
      return true;
    }
  }
  return false;
}

}  // namespace

bool MMultiParameterText::IsGuarded(const MMultiParameter& multiParameter) noexcept {
  for (const GuardLink* link = tGuards; link != nullptr; link = link->previous)
    if (link->multiParameter == &multiParameter) return true;
  return false;
}

MString MMultiParameterText::GetValueText(MMultiParameter& multiParameter) {
  const double value = multiParameter.valueRecord.asFloat.value.Load();
  const Modes modes = ModesOf(multiParameter);
  const bool banks = modes.banks;
  switch (static_cast<ValueMode>(modes.valueMode)) {
    case ValueMode::Percents:
      return banks ? BankPositionText(multiParameter, value) : FormatPercents(value);
    case ValueMode::ByFirstParameter: {
      MAudioPlugin* plugin = nullptr;
      int32_t index = 0;
      if (IsGuarded(multiParameter) || !FirstParameter(multiParameter, plugin, index))
        return banks ? BankPositionText(multiParameter, value) : FormatPercents(value);
      GuardScope scope(multiParameter);
      return plugin->GetParameterValueName(index);
    }
  }
  return MString();
}

MString MMultiParameterText::FormatValue(MMultiParameter& multiParameter, double value) {
  const Modes modes = ModesOf(multiParameter);
  const uint32_t valueMode = modes.valueMode;
  MAudioPlugin* plugin = nullptr;
  int32_t index = 0;
  if (!modes.banks) {
    if (valueMode == static_cast<uint32_t>(ValueMode::Percents)) return FormatPercents(value);
    if (valueMode != static_cast<uint32_t>(ValueMode::ByFirstParameter)) return MString();
    if (IsGuarded(multiParameter) || !FirstParameter(multiParameter, plugin, index)) return FormatPercents(value);
    const double mapped = MappedValue(multiParameter, value);
    GuardScope scope(multiParameter);
    return plugin->GetParameterValueNameFrom01(index, mapped);
  }
  if (valueMode == static_cast<uint32_t>(ValueMode::Percents) || IsGuarded(multiParameter) ||
      !FirstParameter(multiParameter, plugin, index))
    return BankPositionText(multiParameter, value);
  const double x = BankValueAt(multiParameter, value);
  GuardScope scope(multiParameter);
  return plugin->GetParameterValueNameFrom01(index, x);
}

bool MMultiParameterText::ReadValueText(MMultiParameter& multiParameter, MPluginParameter& record,
                                        const MString& text) {
  const Modes modes = ModesOf(multiParameter);
  const uint32_t valueMode = modes.valueMode;
  const bool banks = modes.banks;
  if (valueMode == static_cast<uint32_t>(ValueMode::Percents)) {
    const double typed = MString::ToDouble(text);
    int32_t count = 1;
    {
      MOrderedLockGuard guard(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
      count = BankCountOf(multiParameter);
    }
    if (banks)
      record.asFloat.value = count > 1 ? (typed - 1.0) / (count - 1) : 0.0;
    else
      record.asFloat.value = typed * 0.01;
    record.ClampValue();
    return true;
  }
  if (!banks && valueMode != static_cast<uint32_t>(ValueMode::ByFirstParameter)) return false;

  MAudioPlugin* plugin = nullptr;
  int32_t index = 0;
  // Read back here, the text can only be a percentage or bank position.
  if (IsGuarded(multiParameter) || !FirstParameter(multiParameter, plugin, index)) return false;
  double wanted = 0.0;
  {
    GuardScope scope(multiParameter);
    wanted = plugin->ParseParameterValueName(index, text);
  }
  if (!std::isfinite(wanted)) return false;
  double value = 0.0;
  if (banks) {
    if (!BankPositionOf(multiParameter, wanted, value)) return false;
  } else {
    MOrderedLockGuard guard(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
    value = SolveForFirstTarget(multiParameter, wanted);
    if (!(std::fabs(multiParameter.MapToFirstTarget(value) - wanted) < kAcceptance)) return false;
  }
  record.asFloat.value = value;
  record.ClampValue();
  return true;
}

void MMultiParameterText::ParseValueText(MMultiParameter& multiParameter, const MString& text) {
  if (ReadValueText(multiParameter, multiParameter.valueRecord, text)) multiParameter.ApplyValue(true);
}

double MMultiParameterText::SolveForFirstTarget(MMultiParameter& multiParameter, double wanted) {
  MOrderedLockGuard guard(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
  double lo = 0.0;
  double hi = 1.0;
  double fLo = multiParameter.MapToFirstTarget(lo);
  while (std::fabs(fLo - wanted) > kSolveTolerance && hi - lo > kSolveWidth) {
    const double mid = lo + (hi - lo) * 0.5;
    if (mid <= lo || mid >= hi) {
      // Adjacent numbers: a jump or a very steep mapping lies between them.
      const double fHi = multiParameter.MapToFirstTarget(hi);
      return std::fabs(fHi - wanted) < std::fabs(fLo - wanted) ? hi : lo;
    }
    const double fMid = multiParameter.MapToFirstTarget(mid);
    if ((fLo - wanted) * (fMid - wanted) <= 0.0) {
      hi = mid;
    } else {
      lo = mid;
      fLo = fMid;
    }
  }
  return lo;
}

MString MMultiParameterText::ConvertValueText(MValue& value, const MString& text) {
  auto* multiParameter = static_cast<MMultiParameter*>(value.GetUserValue().GetPointer());
  if (multiParameter == nullptr) return text.IsEmpty() ? value.FormatValue() : text;
  if (text.IsEmpty()) return GetValueText(*multiParameter);
  ParseValueText(*multiParameter, text);
  return text;
}
