/*
 * Carries commands both ways between a host object and its plug-in. SendCommand calls the
 * plug-in's entry function; the plug-in's own calls arrive at ForwardToDispatch, which turns the
 * untyped host pointer back into an object and passes them to Dispatch.
 */
#include "plugin/MPluginHost.h"

#include "foundation/MException.h"
#include "plugin/MPlugin.h"

MPluginHost::~MPluginHost() {
  if (owner != nullptr) {
    CallGuarded("MPluginHost::~MPluginHost", [this] {
      MPluginCallArgs args;
      // Host commands the plug-in sends while it handles this one reach this class's Dispatch and
      // HostQuery, because the derived part of the host is already destroyed.
      SendCommand(MPlugin::CommandDestroy, args);
    });
    plugin = nullptr;
  }
}

int64_t MPluginHost::Dispatch(int32_t command, MPluginCallArgs& args) {
  if (command == MPlugin::HostCommandQuery) return static_cast<int32_t>(HostQuery(args.GetValue(0)));
  if (command < 1 || command > kCallbackCount) return -1;
  // Loaded once, so the pointer tested is the pointer called even if another thread clears the
  // slot in between.
  Callback callback = callbacks[command - 1].load(std::memory_order_acquire);
  if (callback != nullptr) {
    const int32_t second = command == MPlugin::HostCommandParameterChanged ? args.GetInt32(0) : command;
    callback(this, second, args);
  }
  return 0;
}

int64_t MPluginHost::SendCommand(int32_t command, MPluginCallArgs& args) {
  return entry != nullptr ? entry(plugin, command, args) : -1;
}

int64_t MPluginHost::OpenEditorPanel(MPluginEditorAreas& areas) {
  editorPanelOpen = 1;
  MPluginCallArgs args;
  args.SetPointer(0, &areas);
  return SendCommand(MPlugin::CommandOpenEditorPanel, args);
}

int64_t MPluginHost::CloseEditorPanel(MPluginEditorAreas& areas) {
  editorPanelOpen = 0;
  MPluginCallArgs args;
  args.SetPointer(0, &areas);
  return SendCommand(MPlugin::CommandCloseEditorPanel, args);
}

int64_t MPluginHost::ForwardToDispatch(void* host, int32_t command, MPluginCallArgs& args) noexcept {
  if (host == nullptr) return -1;
  return CallGuarded("MPluginHost::ForwardToDispatch", int64_t{-1},
                     [&] { return static_cast<MPluginHost*>(host)->Dispatch(command, args); });
}
