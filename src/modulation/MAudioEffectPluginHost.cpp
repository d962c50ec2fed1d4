/*
 * Creates an audio effect through its entry function and then drives it by commands. Create runs
 * in a fixed order: attach, read the info block, call PluginCreated, initialise, and only then set
 * the owner, the name and the caller's result. A failure in the first two steps deletes the host
 * and returns a status.
 */
#include "modulation/MAudioEffectPluginHost.h"

#include "plugin/MAudioEffectPlugin.h"
#include "plugin/MPlugin.h"

namespace {

// The entry convention answers 0 for a failed creation and -1 for a failed
// command; neither is an object.
bool IsObject(int64_t result) { return result != 0 && result != -1; }

}  // namespace

bool MAudioEffectPluginHost::CreatePlugin() {
  MPluginCallArgs args;
  args.SetPointer(0, static_cast<MPluginHost*>(this));
  args.SetFunction(1, &MPluginHost::ForwardToDispatch);
  args.SetValue(2, 0);
  args.SetValue(3, 0);
  const int64_t result = entry(nullptr, MPlugin::CommandAttachHost, args);
  // Both 0 and -1 become null here, so the failure value -1 is not kept as a pointer.
  plugin = IsObject(result) ? ResultToPointer<void>(result) : nullptr;
  return plugin == nullptr;
}

int32_t MAudioEffectPluginHost::Create(MPluginSystem* owner, MString name, MPluginEntry entry,
                                       MAudioEffectPluginHost*& result) {
  if (entry == nullptr) return StatusNoEntry;
  MAudioEffectPluginHost* host = new MAudioEffectPluginHost();
  host->entry = entry;
  if (host->CreatePlugin()) {
    delete host;
    return StatusCreateFailed;
  }
  MPluginCallArgs args;
  const int64_t info = host->SendCommand(MPlugin::CommandGetInfo, args);
  if (!IsObject(info)) {
    // The effect exists already; without an owner the host's destructor
    // would leave it behind.
    MPluginCallArgs destroy;
    host->SendCommand(MPlugin::CommandDestroy, destroy);
    // Cleared so that the host being deleted no longer refers to the destroyed effect.
    host->plugin = nullptr;
    delete host;
    return StatusNoInfo;
  }
  host->info = ResultToPointer<MPluginInfo>(info);
  host->PluginCreated();
  host->SendCommand(MPlugin::CommandInitialize, args);
  host->owner = owner;
  host->name = name;
  result = host;
  return StatusCreated;
}

int32_t MAudioEffectPluginHost::GetTailSize() {
  MPluginCallArgs args;
  // Narrowing to 32 bits keeps -1 as -1, so it still reads as an endless tail.
  return static_cast<int32_t>(SendCommand(MAudioEffectPlugin::CommandGetTailSize, args));
}

void MAudioEffectPluginHost::SendCommand106() {
  MPluginCallArgs args;
  SendCommand(MAudioEffectPlugin::CommandProcessUpdate, args);
}
