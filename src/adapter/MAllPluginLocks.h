#pragma once
// The plug-in, editor and processing locks in their order, each waited for:
// what the adapters' randomisers hold while they change the settings
// (plugin/MLockOrder.h holds the order).
//
// Threads: GUI and host threads; never the audio thread, which only tries
// its locks.

#include "plugin/MAudioPlugin.h"
#include "plugin/MLockOrder.h"

struct MAllPluginLocks {
  explicit MAllPluginLocks(MAudioPlugin& p)
      : plugin(p.pluginLock, MLockLevel::Plugin),
        editor(p.editorLock, MLockLevel::Editor),
        processing(p.processingLock, MLockLevel::Processing) {}
  MOrderedLockGuard plugin;
  MOrderedLockGuard editor;
  MOrderedLockGuard processing;
};
