// The plug-in library's entry: the load and unload hooks, which the dynamic
// loader runs on dlopen and dlclose and which hand over to the callbacks the
// module code registers with the platform layer, and the library's exports
// of its own.

#include "dsp/kernels/ProcessorFeatures.h"
#include "platform/system/library_export.h"
#include "platform/system/library_hooks.h"
#include "streams/module/MModuleInstance.h"

namespace {

// Runs before the library's static objects; the feature flags are plain
// static data, ready to be written.
__attribute__((constructor)) void OnLibraryLoad() {
  ProcessorFeatureFlags::Detect();
  vellisant::platform::notify_library_loaded();
}

__attribute__((destructor)) void OnLibraryUnload() { vellisant::platform::notify_library_unloading(); }

}  // namespace

// For host programs of the same family: takes over their memory functions
// and global lock and answers the library's module (null when it has none).
VELLISANT_EXPORT MModule* CorlithDLLInitialize(MSharedServices* services) { return InitializeLibraryForHost(services); }
