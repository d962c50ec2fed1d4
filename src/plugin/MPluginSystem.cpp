/*
 * Deletes the named entries itself, since the buckets hold them by raw pointer.
 */
#include "plugin/MPluginSystem.h"

MPluginSystem::~MPluginSystem() {
  for (MList<NamedEntry*, 2>& bucket : buckets) {
    for (NamedEntry* entry : bucket) delete entry;
    bucket.Clear();
  }
}

VELLISANT_EXPORT int InitDll() { return 1; }

VELLISANT_EXPORT int ExitDll() { return 1; }
