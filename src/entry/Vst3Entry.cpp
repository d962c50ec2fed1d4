// The VST 3 entries of the plug-in library: the factory, and the load and
// unload calls Linux hosts make around it. Compiled only into the plug-in
// libraries, as the VST 2.4 entry is.

#include "host/vst3/MAudioPluginVST3Adapter.h"
#include "host/vst3/MVST3PluginFactory.h"
#include "platform/system/library_export.h"

namespace vst3 = vellisant::platform::vst3;

// Host thread: the factory, with a reference for the caller.
VELLISANT_EXPORT vst3::IPluginFactory* GetPluginFactory();
// The framework starts with the first instance and ends with the last, so
// loading and unloading have nothing more to do.
VELLISANT_EXPORT bool ModuleEntry(void* sharedLibraryHandle);
VELLISANT_EXPORT bool ModuleExit();

VELLISANT_EXPORT vst3::IPluginFactory* GetPluginFactory() {
  try {
    return MVST3PluginFactory::Get(&CreateVST3Instance);
  } catch (...) {
    return nullptr;
  }
}

VELLISANT_EXPORT bool ModuleEntry(void*) { return true; }

VELLISANT_EXPORT bool ModuleExit() { return true; }
