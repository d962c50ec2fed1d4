// The plug-in library's load and unload hooks. The dynamic loader runs them
// on dlopen and dlclose; they hand over to the callbacks the module code
// registers with the platform layer.

#include "platform/system/LibraryHooks.h"

namespace {

__attribute__((constructor)) void OnLibraryLoad() { vellisant::platform::NotifyLibraryLoaded(); }

__attribute__((destructor)) void OnLibraryUnload() { vellisant::platform::NotifyLibraryUnloading(); }

}  // namespace
