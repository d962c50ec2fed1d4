/*
 * Drives a set of plug-in parameters from one value, either directly, through a timed glide, or by
 * moving between stored banks. ApplyValue turns the value or the glide position into one write per
 * enabled target. ProcessSwitch advances the glide block by block and then calls ApplyValue, as
 * SortBanks does after reordering the banks. Store saves and loads the settings. The threads share
 * the fields under the global multiparameter lock; the locks a target write may need come before
 * it, so ApplyValue is called here only after that lock has been released.
 */
#include "adapter/MMultiParameter.h"

#include "adapter/MAdapterConverters.h"
#include "adapter/MMultiParameterText.h"
#include "adapter/MTargetWriteGuard.h"
#include "foundation/MEnumNameHash.h"
#include "foundation/MException.h"
#include "foundation/threads/MFrameworkStatics.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MLockOrder.h"
#include "streams/xml/MXMLItem.h"
#include "values/ValueTexts.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A reset declares the records again while the host's thread converts
// values through their ranges: a record that already has the declaration
// only gets its value back, so the fields others read are not written.
bool Declared(const MPluginParameter& record, MPluginParameter::Type type, const char* name) {
  return record.type == type && record.name.IsText(name) && record.key.IsEmpty() && record.help.IsEmpty() &&
         record.format.IsEmpty();
}

void DeclareBool(MPluginParameter& record, const char* name) {
  if (Declared(record, MPluginParameter::TypeBool, name) && record.converter == nullptr &&
      record.asBool.defaultState == 0) {
    record.asBool.state = 0;
    return;
  }
  record.type = MPluginParameter::TypeBool;
  record.name = name;
  record.key = MString();
  record.help = MString();
  record.format = MString();
  record.converter = nullptr;
  record.asBool.defaultState = 0;
  record.asBool.state = 0;
}

void DeclareFloat(MPluginParameter& record, const char* name, double minimum, double maximum, double defaultValue,
                  MPluginParameter::Converter converter, int32_t scale) {
  if (Declared(record, MPluginParameter::TypeFloat, name) && record.asFloat.minimum == minimum &&
      record.asFloat.maximum == maximum && record.asFloat.defaultValue == defaultValue &&
      record.converter == converter && record.scale == scale) {
    record.asFloat.value = defaultValue;
    record.asFloat.previousValue = defaultValue;
    return;
  }
  record.InitFloat(name, MString(), MString(), minimum, maximum, defaultValue, MString(), converter);
  record.scale = scale;
}

// Guards a flag byte against re-entry for one scope.
class FlagScope {
 public:
  explicit FlagScope(uint8_t& flag) : flag_(flag) { flag_ = 1; }
  // Runs on an exception too, so a failed write can't leave the flag set and block every later
  // ApplyValue.
  ~FlagScope() { flag_ = 0; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  uint8_t& flag_;
};

}  // namespace

MMultiParameter::MMultiParameter() {
  // Reset finds no targets yet, so it only declares the records and sets the fields; the first
  // target is added afterwards, disabled. While the sample rate is 0 a glide has no length, and
  // ProcessSwitch crosses the whole range in one step.
  Reset();
  sampleRate = 0.0;
  auto* target = new MMultiParameterParameter();
  target->enabled = 0;
  AddTarget(target);
}

void MMultiParameter::ReleaseEditor() {
  if (owner != nullptr) owner->ReleaseMultiParameterEditor(number);
}

void MMultiParameter::Reset() {
  // A load resets on the host's thread while the GUI thread reads the
  // targets and the modes under this lock.
  MOrderedLockGuard guard(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
  if (targets.GetCount() > 0) {
    KeepFirstTargetOnly();
    targets.GetAt(0)->enabled = 0;
  }
  DeclareBool(enabledRecord, "Enabled");
  DeclareFloat(valueRecord, "Value", 0.0, 1.0, 0.5, &GetValueText, MPluginParameter::ScaleLinear);
  if (valueRecord.converterOwner != this) valueRecord.converterOwner = this;
  DeclareFloat(switchTimeRecord, "Switch time", 0.0, 60.0, 1.0, &ConvertMilliseconds, MPluginParameter::ScaleSquare);
  mode = static_cast<uint32_t>(Mode::Normal);
  valueMode = static_cast<uint32_t>(ValueMode::Percents);
  learning = 0;
  moving = 0;
  switchPosition = 0.0;
  applying = 0;
  bankCount = 4;
  name = MString();
  group = MString();
  info = MString();
}

// --- application (any thread) --------------------------------------------------

void MMultiParameter::ApplyValue(bool notify) {
  if (learning != 0) return;

  // A target's write may take the effects' lock or the shape lock, which
  // come before this one: they are taken first.
  MTargetWriteGuard writes(owner);
  MOrderedLockGuard guard(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
  // Checked under the lock: only a call that comes back on this thread sees
  // it set, so a concurrent caller waits instead of losing its value.
  if (applying != 0) return;
  FlagScope scope(applying);
  // Read under the lock: a state load resets them on another thread.
  const uint32_t currentMode = mode;
  const bool gliding =
      currentMode == static_cast<uint32_t>(Mode::Switch) || currentMode == static_cast<uint32_t>(Mode::Trigger);
  // In Switch and Trigger mode the targets follow the glide position, so a new value in the record
  // moves nothing until ProcessSwitch has run.
  const double u = gliding ? switchPosition : valueRecord.asFloat.value.Load();
  MAudioPlugin* plugin = GetPlugin();

  if (currentMode < static_cast<uint32_t>(Mode::Banks)) {
    SyncTargetRanges();
    const MMultiParameterParameter* first = targets.GetCount() > 0 ? targets.GetAt(0) : nullptr;
    for (int32_t i = 0; i < targets.GetCount(); ++i) {
      MMultiParameterParameter& target = *targets.GetAt(i);
      if (target.enabled == 0) continue;
      const double x = target.Shaped(u);
      // With useFirstRange a target takes its range and range mode from the first target but keeps
      // its own shape and inversion. The first target need not be enabled for this.
      const MParameterToEdit& mapping = (i > 0 && target.useFirstRange != 0) ? *first : target;
      const double y =
          ApplyRangeMode(2.0 * x - 1.0, mapping.value.asFloat.value.Load(), mapping.maxValue.asFloat.value.Load(),
                         mapping.range.asFloat.value.Load(), mapping.rangeMode, target.invert != 0);
      if (plugin != nullptr && target.index >= 0) plugin->SetParameter(target.index, y, false);
    }
  } else {
    // The banks used are limited to the slots whatever count was stored, and
    // the position to 0..1, so no index leaves the 33 values.
    const int32_t count = std::max(1, StoredBankCount(bankCount));
    // With 4 banks, u = 0.5 gives d = 1.5: a target without interpolation takes bank 2, as halves
    // round up, and one with interpolation takes half of bank 1 and half of bank 2. At u = 1 both
    // d and i are 3, so banks[4] is still read, with weight 0; this is why the array needs one
    // slot more than there are banks.
    const double d = LimitToUnit(u) * (count - 1);
    const double f0 = std::floor(d);
    int32_t nearest = static_cast<int32_t>(d - f0 < 0.5 ? f0 : f0 + 1.0);
    nearest = std::clamp(nearest, 0, count - 1);
    const int32_t i = std::clamp(static_cast<int32_t>(d), 0, count - 1);
    const double w = d - i;
    for (int32_t t = 0; t < targets.GetCount(); ++t) {
      MMultiParameterParameter& target = *targets.GetAt(t);
      if (target.enabled == 0) continue;
      const double y = target.interpolate != 0 ? (1.0 - w) * target.banks[i] + w * target.banks[i + 1]
                                               : static_cast<double>(target.banks[nearest]);
      if (plugin != nullptr && target.index >= 0) plugin->SetParameter(target.index, y, false);
    }
  }
  if (notify && automationBlock != nullptr) automationBlock->SendAllAutomation();
}

void MMultiParameter::SyncTargetRanges() {
  MOrderedLockGuard guard(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
  CopyChangedExtraRecords();
}

// Starts or turns the glide. At rest it heads for the far end, from 0 upwards and from 1
// downwards. During a glide a Switch turns round at once, while a falling Trigger starts to rise
// again and a rising one goes on undisturbed.
void MMultiParameter::PushSwitch() {
  MOrderedLockGuard guard(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
  const bool isSwitch = mode == static_cast<uint32_t>(Mode::Switch);
  const bool isTrigger = mode == static_cast<uint32_t>(Mode::Trigger);
  if (moving == 0) {
    moving = 1;
    direction = switchPosition < 0.5 ? 1.0 : -1.0;
  } else if (isSwitch) {
    direction = -direction;
  } else if (isTrigger && direction < 0.0) {
    direction = 1.0;
  }
  // A Switch records the end it is heading for, so that request and direction agree and
  // ProcessSwitch doesn't push again. A Trigger goes back to 0, so that one high value gives one
  // push.
  valueRecord.asFloat.value = (isSwitch && direction > 0.0) ? 1.0 : 0.0;
}

void MMultiParameter::ProcessSwitch(int32_t samples) {
  const bool isSwitch = mode == static_cast<uint32_t>(Mode::Switch);
  const bool isTrigger = mode == static_cast<uint32_t>(Mode::Trigger);
  if ((!isSwitch && !isTrigger) || learning != 0) return;
  {
    MOrderedLockGuard guard(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
    const bool high = GetCurrentValue() >= 0.5;
    if (isSwitch) {
      // The state is where a running glide is heading, or where a finished one rests. A Switch
      // resting at 0 whose value is set to 0.8 is high against a low state, so it is pushed:
      // direction and value both become 1.
      const bool state = moving != 0 ? direction > 0.0 : switchPosition >= 0.5;
      if (high != state) PushSwitch();
    } else if (high) {
      PushSwitch();
    }
    if (moving == 0) return;
    const double duration = switchTimeRecord.asFloat.value.Load() * sampleRate;
    if (samples > 0) {
      // A zero (or unusable) glide time reaches the end within this block.
      const double step = duration > 0.0 && std::isfinite(duration) ? direction * samples / duration : direction * 2.0;
      switchPosition += step;
    }
    if (switchPosition < 0.0) {
      switchPosition = 0.0;
      moving = 0;
    } else if (switchPosition > 1.0) {
      // The top ends a Switch glide, but a Trigger only turns there and keeps moving until it
      // falls below 0, where the branch above stops it.
      switchPosition = 1.0;
      if (isSwitch)
        moving = 0;
      else
        direction = -1.0;
    }
  }
  // Called after the lock is released, because ApplyValue takes the locks for target writes first
  // and the multiparameter lock after them; a call inside the block would reverse that order.
  ApplyValue(false);
}

// --- bank operations (GUI thread) ------------------------------------------------

void MMultiParameter::SortBanks(int32_t t, bool descending) {
  {
    MOrderedLockGuard guard(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
    if (t < 0 || t >= targets.GetCount()) return;
    const int32_t count = StoredBankCount(bankCount);
    struct Row {
      double key;
      int32_t bank;
    };
    Row rows[kMaxBankCount];
    const MMultiParameterParameter& chosen = *targets.GetAt(t);
    // Target t's values decide the order and every target is rearranged by it, so each bank keeps
    // its combination of values. Values 0.5, 0.2, 0.9 give the order 1, 0, 2 when ascending.
    // Descending negates the key instead of reversing the result, so equal values keep their order
    // either way.
    for (int32_t b = 0; b < count; ++b) rows[b] = {descending ? -chosen.banks[b] : chosen.banks[b], b};
    std::stable_sort(rows, rows + count, [](const Row& a, const Row& b) { return a.key < b.key; });
    for (MMultiParameterParameter* target : targets) {
      // The values come from a copy, since writing in place would overwrite entries still to be
      // read. Slots from count on stay as they are.
      float old[MMultiParameterParameter::kBankSlots];
      std::memcpy(old, target->banks, sizeof(old));
      for (int32_t b = 0; b < count; ++b) target->banks[b] = old[rows[b].bank];
    }
  }
  ApplyValue(false);
}

// --- value search and text (GUI thread) ------------------------------------------

double MMultiParameter::MapToFirstTarget(double x) {
  if (IsBanksMode() || targets.GetCount() == 0) return x;
  MMultiParameterParameter& first = *targets.GetAt(0);
  // These are the steps ApplyValue takes for target 0, so the two must be changed together. Unlike
  // there, a disabled first target is mapped too.
  const double u = first.Shaped(x);
  return ApplyRangeMode(2.0 * u - 1.0, first.value.asFloat.value.Load(), first.maxValue.asFloat.value.Load(),
                        first.range.asFloat.value.Load(), first.rangeMode, first.invert != 0);
}

double MMultiParameter::FindValueForTarget(const double& y, double lo, double hi, MMultiParameter& multiParameter,
                                           const double& tolerance) {
  double fLo = multiParameter.MapToFirstTarget(lo);
  while (std::fabs(fLo - y) > tolerance && hi - 1e-20 > lo) {
    const double mid = (lo + hi) * 0.5;
    const double fMid = multiParameter.MapToFirstTarget(mid);
    const double oldLo = lo;
    const double oldHi = hi;
    // For y between the mapped ends, this is true when y lies beyond mid, whether the mapping
    // rises or falls. With an identity mapping on 0 to 1 and y = 0.3, mid 0.5 maps above y and
    // becomes hi; then mid 0.25 maps below y and becomes lo.
    if ((y > fLo) != (fMid > y)) {
      lo = mid;
      fLo = fMid;
    } else {
      hi = mid;
    }
    // Once lo and hi are neighbouring doubles, mid rounds to one of them and neither moves any
    // more. Near 1 the 1e-20 in the loop condition is lost in rounding, so this test is what ends
    // the loop.
    if (lo == oldLo && hi == oldHi) break;
  }
  return lo;
}

// Works in both directions: an empty text asks for the value's text in out, any other text is read
// into the record and out is cleared. A record without an owner falls back to ConvertPercent.
void MMultiParameter::GetValueText(MString& out, MPluginParameter& record, const MString& text) {
  auto* self = static_cast<MMultiParameter*>(record.converterOwner);
  if (self == nullptr) {
    ConvertPercent(out, record, text);
    return;
  }
  if (text.IsEmpty()) {
    out = MMultiParameterText::FormatValue(*self, record.asFloat.value.Load());
    return;
  }
  out.Clear();
  MMultiParameterText::ReadValueText(*self, record, text);
}

// --- storage ----------------------------------------------------------------------

void MMultiParameter::StoreTargets(MXMLStoreContext& context, MOwnedList<MMultiParameterParameter, 2>& list,
                                   const MString& elementName, bool clearFirst, MMultiParameter& multiParameter) {
  MXMLItem& item = *context.current;
  if (context.mode != 0) {
    for (MMultiParameterParameter* target : list) {
      MXMLStoreContext child(context.mode, new MXMLItem(&item, elementName));
      target->Store(child, multiParameter);
    }
    return;
  }
  if (clearFirst) list.Clear();
  // Targets past the most a driver takes are dropped.
  for (int32_t i = 0, loaded = 0; i < item.GetSubItemCount() && loaded < kMaxTargets; ++i) {
    MXMLItem* element = item.GetSubItemAt(i);
    if (!(element->name == elementName)) continue;
    ++loaded;
    auto* target = new MMultiParameterParameter();
    // Until Add takes the target over, nothing else owns it, so a load that throws has to delete
    // it here.
    try {
      MXMLStoreContext child(0, element);
      target->Store(child, multiParameter);
    } catch (...) {
      delete target;
      throw;
    }
    list.Add(target);
  }
}

namespace {

constexpr double kTiny = 1e-50;

void SaveText(MXMLItem& item, const char* key, const MString& text) {
  if (text.IsEmpty())
    item.RemoveAttribute(key);
  else
    item.SetAttribute(key, text);
}

void SaveDecimal(MXMLItem& item, const char* key, double value) { item.SetAttribute(key, DoubleToString(value, 12)); }

}  // namespace

void MMultiParameter::Store(MXMLStoreContext& context) {
  MXMLItem& item = *context.current;
  // The host's state calls come on its threads while the GUI thread edits
  // and shows the fields (the texts of the value read the modes).
  MOrderedLockGuard guard(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
  if (context.mode != 0) {
    SaveText(item, "Name", name);
    if (enabledRecord.asBool.state.Load() != 0)
      item.SetIntAttribute("Enabled", 1);
    else
      item.RemoveAttribute("Enabled");
    SaveText(item, "Group", group);
    SaveText(item, "Info", info);
    item.SetAttribute("Mode", MEnumNames<Mode>::GetName(static_cast<Mode>(mode)));
    item.SetAttribute("ValueMode", MEnumNames<ValueMode>::GetName(static_cast<ValueMode>(valueMode)));
    const double switchTime = switchTimeRecord.asFloat.value.Load();
    // A default is removed rather than written, so the values tested here must match those the
    // load uses for a missing attribute: 1 for the switch time, 0.5 for the default value, 4 for
    // the bank count.
    if (std::fabs(switchTime - 1.0) >= kTiny)
      SaveDecimal(item, "SwitchTime", switchTime);
    else
      item.RemoveAttribute("SwitchTime");
    SaveDecimal(item, "Value", valueRecord.asFloat.value.Load());
    const double defaultValue = valueRecord.asFloat.defaultValue;
    if (std::fabs(defaultValue - 0.5) >= kTiny)
      SaveDecimal(item, "DefaultValue", defaultValue);
    else
      item.RemoveAttribute("DefaultValue");
    if (IsBanksMode() && bankCount != 4)
      item.SetIntAttribute("BankCount", bankCount);
    else
      item.RemoveAttribute("BankCount");
    StoreTargets(context, targets, "Parameter", false, *this);
    return;
  }

  name = item.GetAttributeOrDefault("Name", MString());
  enabledRecord.asBool.state = item.HasAttribute("Enabled") && MString::ToInteger(item.GetAttribute()) != 0 ? 1 : 0;
  group = item.GetAttributeOrDefault("Group", MString());
  info = item.GetAttributeOrDefault("Info", MString());
  mode = item.HasAttribute("Mode") ? static_cast<uint32_t>(MEnumNames<Mode>::ParseName(item.GetAttribute())) : 0u;
  valueMode = item.HasAttribute("ValueMode")
                  ? static_cast<uint32_t>(MEnumNames<ValueMode>::ParseName(item.GetAttribute()))
                  : 0u;
  // Outside input: stored numbers are kept inside their records' ranges.
  auto number = [&](const char* key, double absent, double lo, double hi) {
    if (!item.HasAttribute(key)) return absent;
    // An infinite or NaN number counts as missing; others are clamped, so a switch time of 75
    // becomes 60.
    const double v = MString::ToDouble(item.GetAttribute());
    return std::isfinite(v) ? std::clamp(v, lo, hi) : absent;
  };
  switchTimeRecord.asFloat.value = number("SwitchTime", 1.0, 0.0, 60.0);
  valueRecord.asFloat.value = number("Value", valueRecord.asFloat.value.Load(), 0.0, 1.0);
  valueRecord.asFloat.defaultValue = number("DefaultValue", 0.5, 0.0, 1.0);
  // Tests the mode read above, so Mode has to be loaded first. In other modes the count is left
  // alone, in keeping with the save, which writes it only in Banks mode. A stored 1 becomes 2.
  if (IsBanksMode() && item.HasAttribute("BankCount"))
    bankCount = std::clamp(static_cast<int32_t>(MString::ToInteger(item.GetAttribute())), 2, kMaxBankCount);
  else if (IsBanksMode())
    bankCount = 4;

  {
    if (targets.GetCount() == 0) AddTarget(new MMultiParameterParameter());
    bool hasChildren = false;
    for (int32_t i = 0; i < item.GetSubItemCount() && !hasChildren; ++i)
      hasChildren = item.GetSubItemAt(i)->name == MString("Parameter");
    if (hasChildren) {
      // Read in full before anything replaces the first target, so a damaged
      // child leaves the targets as they were.
      MOwnedList<MMultiParameterParameter, 2> loaded;
      StoreTargets(context, loaded, "Parameter", false, *this);
      if (loaded.GetCount() < 1) throw MException(MString(), MString("Index out of range."), 0);
      KeepFirstTargetOnly();
      *targets.GetAt(0) = *loaded.GetAt(0);
      for (int32_t i = 1; i < loaded.GetCount(); ++i) {
        auto* target = new MMultiParameterParameter();
        *target = *loaded.GetAt(i);
        AddTarget(target);
      }
    } else {
      // Without Parameter children the first target is read from this multiparameter's own
      // element, since the context is passed on unchanged.
      KeepFirstTargetOnly();
      targets.GetAt(0)->Store(context, *this);
    }
    SetAllTargetConverters();
    PointFirstRow();
  }
  // The glide is put at rest at the end the loaded value points to: 0.7 gives 1, 0.3 gives 0. In
  // Switch mode the next ProcessSwitch then finds state and request in agreement and starts no
  // glide.
  moving = 0;
  switchPosition = valueRecord.asFloat.value.Load() >= 0.5 ? 1.0 : 0.0;
}

namespace {

// These names go into saved states, so after a change of spelling the old name no longer matches
// and loads as missValue, 0. ApplyValue handles the modes below Banks through ranges, so Banks has
// to stay behind the other three.
const char* const kMAdapterMultiParameterModeNames[] = {
    "Normal",
    "Switch",
    "Trigger",
    "Banks",
};

constexpr MEnumTable kMAdapterMultiParameterModeTable = {.names = kMAdapterMultiParameterModeNames,
                                                         .nameCount = 4,
                                                         .count = 4,
                                                         .emptyValue = 0,
                                                         .missValue = 0,
                                                         .missError = nullptr};

uint32_t gMAdapterMultiParameterModeStorage[2 * 4];
constinit MEnumNameHash gMAdapterMultiParameterModeNames(kMAdapterMultiParameterModeTable,
                                                         gMAdapterMultiParameterModeStorage);

const char* const kMAdapterMultiParameterValueModeNames[] = {
    "Percents",
    "By first parameter",
};

constexpr MEnumTable kMAdapterMultiParameterValueModeTable = {.names = kMAdapterMultiParameterValueModeNames,
                                                              .nameCount = 2,
                                                              .count = 2,
                                                              .emptyValue = 0,
                                                              .missValue = 0,
                                                              .missError = nullptr};

uint32_t gMAdapterMultiParameterValueModeStorage[2 * 2];
constinit MEnumNameHash gMAdapterMultiParameterValueModeNames(kMAdapterMultiParameterValueModeTable,
                                                              gMAdapterMultiParameterValueModeStorage);

}  // namespace

const MEnumNameHash& MEnumDeclaration<MAdapterMultiParameterMode>::Names() noexcept {
  return gMAdapterMultiParameterModeNames;
}

const MEnumNameHash& MEnumDeclaration<MAdapterMultiParameterValueMode>::Names() noexcept {
  return gMAdapterMultiParameterValueModeNames;
}
