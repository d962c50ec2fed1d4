/*
 * Carries out the numbered commands a host sends and sends the plug-in's own back. EntryDispatch
 * finds or creates the object and contains exceptions, Dispatch unpacks the arguments, and the
 * virtual operations do the work. Operations that change many values end in one Recalculate, and
 * loads then also align the ramps. The audio thread picks up postponed recalculations through
 * RecalculateIfNeeded, while messages to the host pass through SendCommand.
 */
#include "plugin/MPlugin.h"

#include "foundation/threads/MRandom.h"
#include "plugin/MPluginParameterStorage.h"
#include "plugin/MTryLockGuard.h"
#include "streams/xml/MXMLItem.h"

#include <cmath>
#include <type_traits>

MPlugin::MPlugin() = default;

MPlugin::~MPlugin() {
  // Deletes through the plug-in's own rampState, not rampStateRef, which may point at a state
  // shared with others.
  delete info.rampState.ownedObject;
  info.rampState.ownedObject = nullptr;
}

// --- any thread --------------------------------------------------------------

int64_t MPlugin::Dispatch(int32_t command, MPluginCallArgs& args) {
  switch (command) {
    case CommandAttachHost:
      return PointerToResult(
          SetHost(args.GetPointer(0), args.GetFunction<std::remove_pointer_t<MPluginHostCallback>>(1)));
    case CommandDestroy:
      // Not while another thread (the audio thread) is inside the lock.
      if (lockRef != nullptr) {
        // Taking the lock waits for its present holder to leave. It must be released again before
        // the delete, because lockRef may point at this object's own lock member. It does not stop
        // later callers, so the host must have ceased sending commands.
        LockOrThrow(*lockRef);
        lockRef->Unlock();
      }
      delete this;
      return 0;
    case CommandGetInfo:
      return PointerToResult(&info);
    case CommandInitialize:
      Initialize();
      return 0;
    case CommandParameterChanged: {
      const int32_t index = args.GetInt32(0);
      ParameterChanged(index);
      // ParameterChanged has already run, so Recalculate works from whatever it updated. An index
      // outside the array, such as -1, has no record to ask and therefore recalculates.
      const MPluginParameter* record = GetParameter(index);
      if (record == nullptr || record->HasFlag(MPluginParameter::FlagRecalculateOnChange)) Recalculate();
      return 0;
    }
    case CommandOpenEditorPanel:
    case CommandCloseEditorPanel: {
      MPluginEditorAreas* areas = args.GetPointerAs<MPluginEditorAreas>(0);
      if (areas == nullptr) return -1;
      if (command == CommandOpenEditorPanel)
        CreateEditorPanel(*areas);
      else
        ReleaseEditorPanel(*areas);
      return 0;
    }
    case CommandSave:
    case CommandLoad: {
      MXMLItem* item = args.GetPointerAs<MXMLItem>(0);
      if (item == nullptr) return -1;
      const bool result = command == CommandSave ? Save(*item) : Load(*item);
      // The result becomes 0 or 1, which stays distinct from the -1 for a null item.
      return static_cast<int8_t>(result);
    }
    case CommandReserved13:
      return OnCommand13();
    case CommandReserved14:
      return OnCommand14(args.GetValue(0));
    case CommandRandomize: {
      const double* amount = args.GetPointerAs<const double>(0);
      if (amount == nullptr) return -1;
      return RandomizeParameters(*amount);
    }
    case CommandReserved20:
      return OnCommand20(args.GetValue(0), args.GetValue(1));
    default:
      return -1;
  }
}

// Returning the object lets command 0 both create a plug-in and hand its address to the host in
// one call.
MPlugin* MPlugin::SetHost(void* hostObject, MPluginHostCallback callback) {
  host = hostObject;
  hostCallback = callback;
  return this;
}

// Once both values are equal, a ramp from previousValue to value has no distance left to cover.
// asFloat is touched only in records whose type is float.
void MPlugin::ResetParameterRamps() {
  for (int32_t i = 0; i < info.parameterCount; ++i) {
    MPluginParameter& record = info.parameters[i];
    if (record.type == MPluginParameter::TypeFloat) record.asFloat.previousValue = record.asFloat.value.Load();
  }
}

int64_t MPlugin::SendCommand(int32_t command, MPluginCallArgs& args) {
  return hostCallback != nullptr ? hostCallback(host, command, args) : -1;
}

int64_t MPlugin::NotifyParameterChanged(int32_t index) {
  MPluginCallArgs args;
  args.SetValue(0, index);
  for (int i = 1; i < MPluginCallArgs::kCount; ++i) args.SetValue(i, 0);
  return SendCommand(HostCommandParameterChanged, args);
}

int64_t MPlugin::NotifyAllParametersChanged() {
  MPluginCallArgs args;
  return SendCommand(HostCommandAllParametersChanged, args);
}

// --- GUI thread: storage ---------------------------------------------------------

bool MPlugin::Save(MXMLItem& item) {
  storageNames_.Save(item, info.parameters, info.parameterCount);
  // StoreState serves both directions; the context's first argument is 1 for saving and 0 for
  // loading.
  MXMLStoreContext context(1, &item);
  StoreState(context);
  return false;
}

bool MPlugin::Load(MXMLItem& item) {
  storageNames_.Load(item, info.parameters, info.parameterCount);
  {
    // Covers only StoreState, which may replace state the audio thread reads. The guard's scope
    // ends before AfterLoad and Recalculate, so lengthy work there does not keep the audio
    // thread's try from succeeding.
    MLockGuard guard(lockRef);
    MXMLStoreContext context(0, &item);
    StoreState(context);
  }
  AfterLoad();
  Recalculate();
  // Comes last so that it also catches values changed by AfterLoad or Recalculate.
  ResetParameterRamps();
  return false;
}

namespace {

// One past the last record of the group that starts at index: the next
// group heading after the first record, or the end.
int32_t GroupEnd(const MPluginInfo& info, int32_t index) {
  // An index out of range is returned unchanged, which makes the callers' loops run zero times.
  // With seven records and headings at 0 and 4, index 0 gives 4 and index 4 gives 7.
  if (index < 0 || index >= info.parameterCount) return index;
  int32_t end = index + 1;
  while (end < info.parameterCount && info.parameters[end].type != MPluginParameter::TypeGroup) ++end;
  return end;
}

}  // namespace

void MPlugin::SaveParameterGroup(int32_t index, MXMLItem& item) {
  const int32_t end = GroupEnd(info, index);
  MString name;
  for (int32_t i = index; i < end; ++i) SaveParameter(item, info.parameters[i], true, name);
}

void MPlugin::LoadParameterGroup(int32_t index, MXMLItem& item) {
  const int32_t end = GroupEnd(info, index);
  MString name;
  for (int32_t i = index; i < end; ++i) LoadParameter(item, info.parameters[i], true, name);
  AfterLoad();
  Recalculate();
  ResetParameterRamps();
  // Sent after the follow-up work, so a host that reads the values in its callback finds them
  // finished. It is sent even when the index was out of range and no record was loaded.
  NotifyAllParametersChanged();
}

// --- GUI thread: randomisation -----------------------------------------------------

int32_t MPlugin::RandomizeParameters(double amount) {
  for (int32_t i = 0; i < info.parameterCount; ++i) info.parameters[i].Randomize(amount, false);
  // The tolerance is far below the spacing of doubles near 1, so only exactly 1.0 counts as full;
  // 0.999 leaves the special records alone.
  if (std::fabs(amount - 1.0) < 1e-50) RandomizeSpecialParameters();
  Recalculate();
  return 0;
}

void MPlugin::RandomizeSpecialParameters() {
  for (int32_t i = 0; i < info.specialParameterCount; ++i) {
    MPluginSpecialParameter& record = info.specialParameters[i];
    // Drawn before the record is examined, so each record uses one generator step whatever its
    // type.
    const uint32_t step = MRandom::NextState() >> 16;
    // Divisors of 1 or less become 1, which avoids a modulo by zero and makes every step qualify.
    // With divisor 4, step 12 qualifies and step 13 does not.
    const uint32_t divisor = record.randomDivisor > 1 ? static_cast<uint32_t>(record.randomDivisor) : 1u;
    const bool generator = record.type == MPluginSpecialParameter::TypeSignalGenerator ||
                           record.type == MPluginSpecialParameter::TypeSignalGeneratorAlt;
    if (step % divisor == 0 && generator && record.presetRandomizer != nullptr && record.object != nullptr)
      record.presetRandomizer(record.object);
  }
}

// Runs no Recalculate of its own, unlike RandomizeParameters.
void MPlugin::RandomizeGroupsFromPresets() {
  for (int32_t i = 0; i < info.parameterCount; ++i) {
    MPluginParameter& record = info.parameters[i];
    if (record.attachment != nullptr && record.attachmentRandomizer != nullptr)
      record.attachmentRandomizer(record.attachment);
  }
}

// --- audio thread ----------------------------------------------------------------

void RecalculateIfNeeded(MPlugin& plugin) {
  // This first look takes no lock, so a block with nothing pending costs one flag test.
  if (!plugin.info.infoFlags.Has(MPluginInfo::InfoFlagRecalculationPending)) return;
  // Held for the whole recalculation, so its own (re-entrant) take of the
  // lock cannot wait. Busy: the flag stays for the next block.
  MTryLockGuard guard(plugin.lockRef);
  // Held must be tested first: TakeRecalculation clears the flag, and clearing it without the lock
  // would lose the request.
  if (guard.Held() && plugin.info.TakeRecalculation()) plugin.Recalculate();
}

// --- the entry convention ------------------------------------------------------------

namespace plugin_detail {

int64_t EntryDispatch(MPlugin* (*create)(), void* object, int32_t command, MPluginCallArgs& args) noexcept {
  // Set only when this call makes the object, so the failure path can tell it from one the host
  // already owns.
  MPlugin* created = nullptr;
  try {
    MPlugin* plugin = static_cast<MPlugin*>(object);
    if (plugin == nullptr) {
      // Only the commands that hand the new object back may create one.
      if (command != MPlugin::CommandAttachHost && command != MPlugin::CommandGetObject) return -1;
      plugin = created = create();
      if (plugin == nullptr) return 0;
    }
    // Answered here because Dispatch would return -1 for this command.
    if (command == MPlugin::CommandGetObject) return PointerToResult(plugin);
    return plugin->Dispatch(command, args);
  } catch (const MException&) {
  } catch (...) {
    ReportUnexpectedException("MPluginEntry");
  }
  // Reached only after an exception. A plug-in made in this call was never handed out, so it is
  // deleted and the host gets 0 as a null object. An existing plug-in stays alive and the answer
  // is -1, as it is when create itself throws.
  if (created != nullptr) {
    delete created;
    return 0;
  }
  return -1;
}

}  // namespace plugin_detail
