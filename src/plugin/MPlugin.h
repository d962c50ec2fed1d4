#pragma once
// The effect-side plug-in model: an MPlugin owns its parameter records and
// answers numbered commands through Dispatch. Its host never calls its class
// directly: the host holds the plug-in's entry function and an opaque
// object, the plug-in holds the host's callback and an opaque host object,
// and every exchange is a command number and an MPluginCallArgs block.
//
// Plug-in commands (entries 0 and 1 carry the arguments):
//    0 attach host (host object, callback) -> the plug-in object
//    1 destroy (takes and releases the lock behind lockRef first) -> 0
//    2 get info -> address of the MPluginInfo
//    3 initialize -> 0
//    4 parameter changed (index) -> 0; ParameterChanged, then Recalculate
//      when the index is outside the array or the record asks for it
//    5, 6 open / close the editor panel (MPluginEditorAreas*) -> 0
//    7 get object: answered by the entry function; -1 from Dispatch
//   11 save (MXMLItem*), 12 load (MXMLItem*) -> the result as a signed byte
//   13 reserved -> 0; 14 reserved (one value) -> -1 here
//   15 randomize (const double* amount) -> 0
//   20 reserved (two values) -> -1 here
//   anything else -> -1
// An argument that must point to something and is null answers -1 and
// changes nothing.
//
// Threads: the host's GUI thread and audio thread both send commands.
// Dispatch takes no lock except for command 1; the operations that change
// what the audio thread reads take the lock behind lockRef.

#include "foundation/MException.h"
#include "foundation/MList.h"
#include "foundation/threads/MEvent.h"
#include "foundation/threads/MLock.h"
#include "foundation/threads/MRelaxedAtomic.h"
#include "plugin/MBlockRampState.h"
#include "plugin/MPanelParameterControls.h"
#include "plugin/MPluginCallArgs.h"
#include "plugin/MPluginParameter.h"
#include "plugin/MPluginParameterStorage.h"

#include <cstdint>
#include <new>

class MControl;
class MMIDIProcessorBase;
class MXMLItem;
class MXMLStoreContext;

// The parameter panel's two areas handed with commands 5 and 6: the area
// for the plug-in's own controls, then a right-hand area that may be null;
// and the panel's controls, null without a panel.
struct MPluginEditorAreas {
  MControl* own = nullptr;
  MControl* right = nullptr;
  const MPanelParameterControls* controls = nullptr;
};

// The info block a host reads through the pointer of command 2.
struct MPluginInfo {
  enum InfoFlag : uint32_t {
    InfoFlagDefault1 = 1u << 1,
    InfoFlagNoScroll = 1u << 2,  // the parameter panel never scrolls
    InfoFlagOwnAreas = 1u << 3,  // areas of the plug-in's own beside the parameters
    InfoFlagAreaArrangement4 = 1u << 4,
    InfoFlagAreaArrangement5 = 1u << 5,
    InfoFlagModulation6 = 1u << 6,      // set by the modulation base
    InfoFlagExtraParameters = 1u << 7,  // the two extra lists are in use
    InfoFlagModulation8 = 1u << 8,      // set by the modulation base
    InfoFlagMultiband9 = 1u << 9,       // read by the multiband adapter
    InfoFlagRecalculationPending = 1u << 10,
  };
  static constexpr uint32_t kDefaultInfoFlags = InfoFlagDefault1 | InfoFlagAreaArrangement5;

  MPluginInfo() noexcept = default;
  MPluginInfo(const MPluginInfo&) = delete;
  MPluginInfo& operator=(const MPluginInfo&) = delete;

  // Any thread: a wrapper raises it when a recalculating parameter changed.
  void RaiseRecalculation() noexcept { infoFlags.Set(InfoFlagRecalculationPending); }
  // Clears the pending flag; true when it was raised.
  bool TakeRecalculation() noexcept { return infoFlags.TestAndClear(InfoFlagRecalculationPending); }

  MAtomicFlags infoFlags{kDefaultInfoFlags};
  MPluginParameter* parameters = nullptr;  // the plug-in's array, in declaration order
  int32_t parameterCount = 0;
  MPluginSpecialParameter* specialParameters = nullptr;
  int32_t specialParameterCount = 0;
  // Further records the plug-in does not own; wrapped as temporary
  // parameters when InfoFlagExtraParameters is set.
  MList<MPluginParameter*, 2> extraParameters;
  MList<MPluginSpecialParameter*, 2> extraSpecialParameters;
  int32_t words[3] = {1, 1, 1};                 // the first goes to the multiband adapter's bus naming
  MMIDIProcessorBase* midiProcessor = nullptr;  // collected by the multiband adapter
  MBlockRampState rampState;
  MBlockRampState* rampStateRef = &rampState;  // the one the plug-in reads; may be a shared one
  int32_t phaseGroup = -1;                     // instances sharing one oscillator phase; -1 none
  int32_t phaseWords[2] = {0, 0x7FFFFFFF};
  double extraValues[8] = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
};

class MPlugin : public MEventTarget {
 public:
  // Command numbers of both directions.
  enum Command : int32_t {
    CommandAttachHost = 0,
    CommandDestroy = 1,
    CommandGetInfo = 2,
    CommandInitialize = 3,
    CommandParameterChanged = 4,
    CommandOpenEditorPanel = 5,
    CommandCloseEditorPanel = 6,
    CommandGetObject = 7,
    CommandSave = 11,
    CommandLoad = 12,
    CommandReserved13 = 13,
    CommandReserved14 = 14,
    CommandRandomize = 15,
    CommandReserved20 = 20,
  };
  enum HostCommand : int32_t {
    HostCommandQuery = 0,
    HostCommandSpecialParameterChanged = 1,
    HostCommandAllParametersChanged = 2,
    HostCommandParameterChanged = 3,
  };

  MPlugin();
  // Deletes the ramp state's owned object; leaves every event.
  ~MPlugin() override;
  MPlugin(const MPlugin&) = delete;
  MPlugin& operator=(const MPlugin&) = delete;

  // --- slots 1 to 20 -------------------------------------------------------
  // Any thread. Throws what the operations throw; the entry function guards.
  virtual int64_t Dispatch(int32_t command, MPluginCallArgs& args);
  // Stores both; returns this object.
  virtual MPlugin* SetHost(void* hostObject, MPluginHostCallback callback);
  virtual void Initialize() {}
  // previousValue = value for every float record.
  virtual void ResetParameterRamps();
  virtual void ParameterChanged(int32_t /*index*/) {}
  virtual void Recalculate() {}
  // GUI thread.
  virtual void CreateEditorPanel(MPluginEditorAreas& /*areas*/) {}
  virtual void ReleaseEditorPanel(MPluginEditorAreas& /*areas*/) {}
  // GUI thread. Every record under "parameter" + key, then StoreState.
  virtual bool Save(MXMLItem& item);
  // GUI thread. Every record, StoreState under the lock, then AfterLoad,
  // Recalculate and ResetParameterRamps.
  virtual bool Load(MXMLItem& item);
  // A settings load of the plug-in's owner: before it takes its locks, what
  // Load(item) of the same element can build beforehand; after them, the
  // release of what that left.
  virtual void PrepareLoad(MXMLItem& /*item*/) {}
  virtual void FinishLoad() {}
  virtual void StoreState(MXMLStoreContext& /*context*/) {}
  // The records from index up to the next group heading, names without
  // trailing digits (group presets load into any group of the same stem).
  virtual void SaveParameterGroup(int32_t index, MXMLItem& item);
  // Then AfterLoad, Recalculate, ResetParameterRamps and host command 2.
  virtual void LoadParameterGroup(int32_t index, MXMLItem& item);
  virtual void AfterLoad() {}
  virtual int64_t OnCommand13() { return 0; }
  virtual int64_t OnCommand14(int64_t /*value*/) { return -1; }
  // GUI thread. Randomize(amount) of every record, the special records on a
  // full randomization, then Recalculate; 0.
  virtual int32_t RandomizeParameters(double amount);
  // GUI thread. One generator step per special record; a signal generator
  // record whose step divides by randomDivisor is randomized from presets.
  virtual void RandomizeSpecialParameters();
  // GUI thread. Every record's attachment randomizes its group.
  virtual void RandomizeGroupsFromPresets();
  virtual int64_t OnCommand20(int64_t /*value0*/, int64_t /*value1*/) { return -1; }

  // --- sending to the host --------------------------------------------------
  // hostCallback(host, command, args), or -1 without a callback.
  int64_t SendCommand(int32_t command, MPluginCallArgs& args);
  // Host command 3 with the index in entry 0 (entries 1 to 3 zero values).
  int64_t NotifyParameterChanged(int32_t index);
  // Host command 2 with an empty block.
  int64_t NotifyAllParametersChanged();

  // The lock behind lockRef, or null.
  MSynchronizer* GetLock() const noexcept { return lockRef; }
  MPluginParameter* GetParameter(int32_t index) const noexcept {
    return index >= 0 && index < info.parameterCount ? &info.parameters[index] : nullptr;
  }
  MBlockRampState& GetRampState() const noexcept { return *info.rampStateRef; }

  MPluginHostCallback hostCallback = nullptr;
  void* host = nullptr;
  MLock lock;
  // The lock the plug-in's locking operations take; null runs them without
  // locking. Alone, an effect uses its own `lock`. Hosted in the product,
  // the effect adapter's wrapper factory points it at the processing lock
  // of the adapter's MAudioPlugin (MAudioPlugin::processingLock), which the
  // processing core holds for the whole block through its single try: the
  // effect's audio-thread operations then find it held by their own thread
  // and never wait. The contract every host of an effect keeps:
  //   - the audio thread takes it only by a single try (MTryLockGuard);
  //     what it guards is then skipped or delivered silent, never waited
  //     for;
  //   - other threads hold it only to store results computed before they
  //     took it (designs, loaded settings, built tables); parameter values
  //     are written without it.
  MSynchronizer* lockRef = &lock;
  // Set by a host whose audio thread holds lockRef for a whole block (the
  // processing core): true while that thread is inside its try. Only the
  // effect's block reads it, on that thread, and then skips its own try.
  const MRelaxedAtomic<bool>* lockHeldRef = nullptr;
  MPluginInfo info;

 private:
  // The records' stored names for Save and Load.
  MParameterStorageNames storageNames_;
};

// Audio thread, before the plug-in processes a block: a pending
// recalculation runs once, under a single try of the lock behind lockRef;
// while another thread holds it the recalculation waits for the next
// block. The flag is cleared before Recalculate, so a change raised
// meanwhile is kept for the next block.
void RecalculateIfNeeded(MPlugin& plugin);

namespace plugin_detail {
int64_t EntryDispatch(MPlugin* (*create)(), void* object, int32_t command, MPluginCallArgs& args) noexcept;
template <class P>
MPlugin* CreatePlugin() {
  return new (std::nothrow) P();
}
}  // namespace plugin_detail

// The exported entry convention for plug-in class P: with a null object,
// commands 0 and 7 create a new P first (null when that fails); command 7
// answers the object without dispatching; every other command goes to its
// Dispatch. Nothing is thrown out of it: an exception answers -1 (and drops
// a plug-in the same call created). A null object with any other command
// answers -1 and creates nothing.
template <class P>
int64_t MPluginEntryFor(void* object, int32_t command, MPluginCallArgs& args) noexcept {
  return plugin_detail::EntryDispatch(&plugin_detail::CreatePlugin<P>, object, command, args);
}
