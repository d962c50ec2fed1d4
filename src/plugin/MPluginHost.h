#pragma once
// The host side of the plug-in command protocol: holds the plug-in's entry
// function and object, its info block, and one callback per host command
// 1 to 7.
//
// Host commands (MPluginHost::Dispatch):
//   0 query: HostQuery(entry 0) sign-extended from 32 bits (-1 here)
//   1 a special parameter changed, 2 all parameters changed,
//   3 one parameter changed (entry 0: its index), 4 to 7 free for hosts:
//     the command's callback runs when set (command 3 passes the index in
//     place of the command); the answer is 0 either way
//   anything else: -1
//
// Threads: the plug-in sends host commands from the GUI and the audio
// thread; callbacks run on the sender's thread. The callbacks are set on
// the GUI thread while the audio thread may dispatch, hence atomic.

#include "foundation/MAttachedDataTable.h"
#include "foundation/MString.h"
#include "foundation/threads/MEvent.h"
#include "plugin/MHostReports.h"
#include "plugin/MPluginCallArgs.h"

#include <atomic>
#include <cstdint>

class MPluginSystem;
struct MPluginEditorAreas;
struct MPluginInfo;

class MPluginHost : public MEventTarget {
 public:
  static constexpr int kCallbackCount = 7;
  // (host, command or, for command 3, the parameter index, block).
  using Callback = int64_t (*)(MPluginHost* host, int32_t commandOrIndex, MPluginCallArgs& args);

  MPluginHost() noexcept = default;
  // When creation completed (owner set), sends command 1 so that the
  // plug-in deletes itself; then frees the attached data.
  ~MPluginHost() override;
  MPluginHost(const MPluginHost&) = delete;
  MPluginHost& operator=(const MPluginHost&) = delete;

  // Creates the plug-in through `entry`; true when that failed.
  virtual bool CreatePlugin() = 0;
  virtual void PluginCreated() {}
  virtual int64_t Dispatch(int32_t command, MPluginCallArgs& args);
  virtual int64_t HostQuery(int64_t /*argument*/) { return -1; }

  // entry(plugin, command, args), or -1 without an entry function.
  int64_t SendCommand(int32_t command, MPluginCallArgs& args);
  // GUI thread: marks the panel open and sends command 5 with the areas.
  int64_t OpenEditorPanel(MPluginEditorAreas& areas);
  // GUI thread: clears the mark and sends command 6.
  int64_t CloseEditorPanel(MPluginEditorAreas& areas);

  // The callback hosts hand to their plug-ins: forwards to the host's
  // Dispatch. Nothing is thrown out of it (an exception answers -1).
  static int64_t ForwardToDispatch(void* host, int32_t command, MPluginCallArgs& args) noexcept;

  MPluginEntry entry = nullptr;
  void* plugin = nullptr;  // the object the entry returned, handed back on every call
  // A library the plug-in came from. The hosts of this system link their
  // effects in and leave both empty; no operation loads a library.
  MString libraryPath;
  void* library = nullptr;
  uint8_t editorPanelOpen = 0;
  std::atomic<Callback> callbacks[kCallbackCount] = {};  // commands 1 to 7
  MPluginInfo* info = nullptr;                           // from command 2
  MString name;
  MPluginSystem* owner = nullptr;  // set only when creation completed
  // Other objects' data under four-character keys (the panel: "EdPt").
  MAttachedDataTable<8> attachedData;
  // Commands 2 and 3 waiting for the parameter panel (GUI thread).
  MHostReports reports;
};
