/*
 * Keeps a driver's target list in step with its table of automatable records, and converts target
 * values to and from text in the first target's units. Row 0 of the table points into the first
 * target itself, so adding, inserting, deleting and assigning end with PointFirstRow. The other
 * rows point at the container's own extra records: CopyChangedExtraRecords carries their changes
 * into targets 2 to 4, and TakeExtraRecordsFromTargets goes the other way after a load. Texts pass
 * through the plug-in, which can lead back into this container, so depth counters stop the
 * recursion.
 */
#include "adapter/MParameterToEditContainer.h"

#include "adapter/MAdapterConverters.h"
#include "foundation/threads/MFrameworkStatics.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MLockOrder.h"
#include "values/ValueTexts.h"

#include <cmath>

namespace {

constexpr double kTiny = 1e-50;

void DeclareExtra(MPluginParameter& record, int32_t targetNumber, const char* kind, double defaultValue) {
  const MString name = MString("Parameter ") + MString::FromInteger(targetNumber) + MString(" ") + MString(kind);
  record.InitFloat(name, MString(), MString(), 0.0, 1.0, defaultValue, MString(), &ConvertPercent);
}

}  // namespace

// --- MParameterToEditContainerBase -----------------------------------------------

MParameterToEditContainerBase::~MParameterToEditContainerBase() {
  // With ownsLearnMenu at 0 the menu belongs to someone else and is only forgotten here.
  if (ownsLearnMenu != 0) delete learnMenu;
  learnMenu = nullptr;
}

MAudioPlugin* MParameterToEditContainerBase::GetPlugin() const {
  return owner != nullptr ? &owner->GetTargetPlugin() : nullptr;
}

MString& MParameterToEditContainerBase::FormatTargetValue(MString& out, double value01) {
  MAudioPlugin* plugin = GetPlugin();
  int32_t index = 0;
  // The first target's parameter may have a text that is itself made by this container. The second
  // entry then finds the depth above 0 and answers in percent, which ends the loop.
  if (formatDepth > 0 || plugin == nullptr || !GetFirstTargetIndex(index)) {
    out = FormatPercents(value01);
    return out;
  }
  ++formatDepth;
  try {
    out = plugin->GetParameterValueNameFrom01(index, value01);
  } catch (...) {
    // Without this step back, one exception would leave the depth above 0 and every later text
    // would be in percent.
    --formatDepth;
    throw;
  }
  --formatDepth;
  return out;
}

// Being static, it finds its container through the record's converterOwner, which must therefore
// hold a base pointer or null.
void MParameterToEditContainerBase::ConvertTargetValue(MString& out, MPluginParameter& record, const MString& text) {
  auto* container = static_cast<MParameterToEditContainerBase*>(record.converterOwner);
  if (text.IsEmpty()) {
    if (container != nullptr)
      container->FormatTargetValue(out, record.asFloat.value.Load());
    else
      out = FormatPercents(record.asFloat.value.Load());
    return;
  }
  double parsed = 0.0;
  MAudioPlugin* plugin = container != nullptr ? container->GetPlugin() : nullptr;
  int32_t index = 0;
  // Parsing has its own depth, so a text formatted during a parse still comes in the parameter's
  // units. The fallback reads percent: "50" gives 0.5.
  if (container == nullptr || container->parseDepth > 0 || plugin == nullptr ||
      !container->GetFirstTargetIndex(index)) {
    parsed = MString::ToDouble(text) * 0.01;
  } else {
    ++container->parseDepth;
    try {
      parsed = plugin->ParseParameterValueName(index, text);
    } catch (...) {
      --container->parseDepth;
      throw;
    }
    --container->parseDepth;
  }
  // A parse result that is infinite or not a number leaves the record's value unchanged; out is
  // cleared either way.
  if (std::isfinite(parsed)) record.asFloat.value = parsed;
  out.Clear();
}

// --- MParameterToEditContainer<P> ----------------------------------------------------

template <class P>
MParameterToEditContainer<P>::MParameterToEditContainer() {
  for (int32_t k = 0; k < kExtraTargets; ++k) {
    // k + 2 is the target's number counted from one, so k = 0 declares "Parameter 2 Value".
    DeclareExtra(extraValue[k], k + 2, "Value", 0.5);
    DeclareExtra(extraMaxValue[k], k + 2, "MaxValue", 0.5);
    DeclareExtra(extraRange[k], k + 2, "Range", 1.0);
    // The last seen values equal the declared defaults, so an untouched extra record does not
    // overwrite its target.
    lastExtraValue[k] = 0.5;
    lastExtraMaxValue[k] = 0.5;
    lastExtraRange[k] = 1.0;
    automationRecords[k + 1][ValueColumn] = &extraValue[k];
    automationRecords[k + 1][MaxValueColumn] = &extraMaxValue[k];
    automationRecords[k + 1][RangeColumn] = &extraRange[k];
  }
  // Row 0 stays null until a first target is added.
  for (MPluginParameter*& record : automationRecords[0]) record = nullptr;
}

template <class P>
MParameterToEditContainer<P>& MParameterToEditContainer<P>::operator=(
    const MParameterToEditContainer& other) requires std::is_same_v<P, MMultiParameterParameter> {
  if (this == &other) return *this;
  MOrderedLockGuard guard(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
  if (targets.GetCount() > 0) {
    // Targets present in both lists are assigned in place, which keeps pointers to them valid.
    // With 2 here and 4 there, two are overwritten and two created; surplus ones go from the end.
    const int32_t theirs = other.targets.GetCount();
    while (targets.GetCount() > theirs) RemoveTargetAt(targets.GetCount() - 1);
    for (int32_t i = 0; i < targets.GetCount(); ++i) *targets.GetAt(i) = *other.targets.GetAt(i);
    for (int32_t i = targets.GetCount(); i < theirs; ++i) {
      // The list owns the new target before it is filled, so nothing leaks if the assignment
      // throws. Assignment does not bring a converter owner, so SetAllTargetConverters has to
      // follow.
      targets.Add(new P());  // P is MMultiParameterParameter (clang 14 builds it for every P)
      *targets.GetAt(i) = *other.targets.GetAt(i);
    }
  } else {
    targets = other.targets;
  }
  SetAllTargetConverters();
  PointFirstRow();
  owner = other.owner;
  learning = other.learning;
  clearOnLearn = other.clearOnLearn;
  return *this;
}

template <class P>
void MParameterToEditContainer<P>::AddTarget(P* target) {
  SetTargetConverters(*target);
  targets.Add(target);
  PointFirstRow();
}

template <class P>
void MParameterToEditContainer<P>::InsertTarget(int32_t position, P* target) {
  // In a list of two, position -3 becomes 0 and 9 becomes 2, an append. At 0 the new target
  // becomes the first, which also changes the units of the texts.
  if (position < 0) position = 0;
  if (position > targets.GetCount()) position = targets.GetCount();
  SetTargetConverters(*target);
  targets.InsertAt(position, target);
  PointFirstRow();
}

template <class P>
P* MParameterToEditContainer<P>::DeleteTarget(int32_t position, bool detach) {
  // A bad position throws here, before anything has changed.
  P* target = targets.GetAtChecked(position);
  // A detached target passes to the caller even while removed ones are being kept, and still names
  // this container as converter owner.
  if (detach)
    targets.RemoveAt(position, true);
  else
    RemoveTargetAt(position);
  PointFirstRow();
  return detach ? target : nullptr;
}

// Removing from the end never moves the first target, so row 0 stays valid without PointFirstRow.
template <class P>
void MParameterToEditContainer<P>::KeepFirstTargetOnly() {
  while (targets.GetCount() > 1) RemoveTargetAt(targets.GetCount() - 1);
}

template <class P>
void MParameterToEditContainer<P>::RemoveTargetAt(int32_t position) {
  if (!keepRemoved_) {
    targets.RemoveAt(position);
    return;
  }
  // Detach takes the target out without destroying it; removed_ then owns it until
  // DestroyRemovedTargets or the container's end.
  P* target = targets.Detach(position);
  removed_.Add(target);
}

template <class P>
void MParameterToEditContainer<P>::SetTargetConverters(P& target) noexcept {
  // The converter casts its owner back to the base.
  MParameterToEditContainerBase* texts = this;
  target.value.converter = &ConvertTargetValue;
  target.value.converterOwner = texts;
  target.maxValue.converter = &ConvertTargetValue;
  target.maxValue.converterOwner = texts;
}

template <class P>
void MParameterToEditContainer<P>::SetAllTargetConverters() noexcept {
  for (P* target : targets) SetTargetConverters(*target);
}

template <class P>
void MParameterToEditContainer<P>::PointFirstRow() noexcept {
  // With the last target gone the old pointers would dangle, so the row is cleared.
  if (targets.GetCount() == 0) {
    for (MPluginParameter*& record : automationRecords[0]) record = nullptr;
    return;
  }
  P& first = *targets.GetAt(0);
  automationRecords[0][ValueColumn] = &first.value;
  automationRecords[0][MaxValueColumn] = &first.maxValue;
  automationRecords[0][RangeColumn] = &first.range;
}

template <class P>
template <class F>
void MParameterToEditContainer<P>::ForEachExtraRecord(F&& visit) noexcept {
  struct Kind {
    MPluginParameter* records;
    double* lastSeen;
    MPluginParameter MParameterToEdit::*field;
  };
  const Kind kinds[3] = {{extraValue, lastExtraValue, &MParameterToEdit::value},
                         {extraMaxValue, lastExtraMaxValue, &MParameterToEdit::maxValue},
                         {extraRange, lastExtraRange, &MParameterToEdit::range}};
  // Extra record k belongs to the target at position k + 1. Two targets give one pass, six give
  // three, and one or none gives no pass.
  for (int32_t k = 0; k < kExtraTargets && k + 1 < targets.GetCount(); ++k) {
    MParameterToEdit& target = *targets.GetAt(k + 1);
    for (const Kind& kind : kinds) visit(kind.records[k], kind.lastSeen[k], target.*kind.field);
  }
}

template <class P>
void MParameterToEditContainer<P>::CopyChangedExtraRecords() noexcept {
  ForEachExtraRecord([](MPluginParameter& record, double& lastSeen, MPluginParameter& field) {
    const double current = record.GetEffectiveFloat();
    // The negated test also turns away a value that is not a number. Comparing with the last seen
    // value protects direct edits: a target set to 0.8 keeps it while its record rests at 0.5, and
    // takes 0.6 once the record moves there.
    if (!(std::fabs(current - lastSeen) >= kTiny)) return;
    lastSeen = current;
    field.asFloat.value = current;
  });
}

template <class P>
void MParameterToEditContainer<P>::TakeExtraRecordsFromTargets() noexcept {
  ForEachExtraRecord([](MPluginParameter& record, double& lastSeen, MPluginParameter& field) {
    record.asFloat.value = field.asFloat.value.Load();
    // Taken from the value in force, not from the field, because that is what
    // CopyChangedExtraRecords compares with.
    lastSeen = record.GetEffectiveFloat();
  });
}

template <class P>
bool MParameterToEditContainer<P>::GetFirstTargetIndex(int32_t& index) const {
  if (targets.GetCount() == 0) return false;
  index = targets.GetAt(0)->index;
  return true;
}

// The template's members are defined in this source file, so a further target type needs its own
// instantiation here.
template class MParameterToEditContainer<MLFOParameter>;
template class MParameterToEditContainer<MMultiParameterParameter>;
