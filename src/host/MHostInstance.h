#pragma once
// One plug-in instance for a host, whichever the format: the library lock,
// the framework's start, the plug-in object and the format's adapter around
// it. The adapter counts itself (an MHostInstanceToken of its format's
// count); the module lives while any format has an instance.

#include "foundation/threads/MLock.h"
#include "host/MHostInstanceCount.h"
#include "host/MHostPluginCreation.h"
#include "plugin/MAudioPlugin.h"
#include "streams/module/MModuleInstance.h"

#include <memory>
#include <utility>

// Host thread: starts the framework when needed, makes one plug-in object
// and hands it to `adapt`, which makes the format's adapter around it and
// answers what the host receives. All under the instance lock, held until
// the adapter counted its instance, so that the last instance of another
// thread cannot delete the module in between. Null when no plug-in object
// can be made; what the factory or `adapt` throws reaches the caller.
template <class Adapt>
auto CreateHostInstance(Adapt&& adapt) {
  using Answer = decltype(adapt(std::unique_ptr<MAudioPlugin>()));
  MLockGuard guard(GetInstanceLock());
  InitializeLibraryOnce();
  std::unique_ptr<MAudioPlugin> plugin(CreatePluginObject());
  if (plugin == nullptr) return Answer(nullptr);
  return adapt(std::move(plugin));
}
