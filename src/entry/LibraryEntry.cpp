// The plug-in library's load and unload hooks. The dynamic loader runs them
// on dlopen and dlclose; they hand over to the callbacks the module code
// registers with the platform layer.

#include "platform/system/library_hooks.h"

namespace {

__attribute__((constructor)) void OnLibraryLoad() { vellisant::platform::notify_library_loaded(); }

__attribute__((destructor)) void OnLibraryUnload() { vellisant::platform::notify_library_unloading(); }

}  // namespace
