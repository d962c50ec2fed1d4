#include "plugin/MPluginSystem.h"

MPluginSystem::~MPluginSystem() {
  for (MList<NamedEntry*, 2>& bucket : buckets) {
    for (NamedEntry* entry : bucket) delete entry;
    bucket.Clear();
  }
}

extern "C" {

__attribute__((visibility("default"))) int InitDll() { return 1; }

__attribute__((visibility("default"))) int ExitDll() { return 1; }
}
