// The VST 2.4 test library: the real library entry, the host layer and the
// test plug-in, installed through the plug-in creation hook as the product
// will install its own. Besides the host entries it exports a few probes
// the tests read the library's inner state through.

#include "foundation/MException.h"
#include "host/MHostPluginCreation.h"
#include "host/vst2/MAudioPluginVSTAdapter.h"
#include "host/vst2/Vst2TestPlugin.h"
#include "platform/system/library_export.h"
#include "streams/module/MModuleInstance.h"

#include <atomic>

namespace {

std::atomic<bool> gFailCreation{false};

MAudioPlugin* MakeTestPlugin() {
  if (gFailCreation.load()) throw MException(MString("The plug-in could not be made."));
  return new vellisant::test::Vst2TestPlugin;
}

const bool gFactoryInstalled = (SetPluginObjectFactory(&MakeTestPlugin), true);

}  // namespace

VELLISANT_EXPORT int Vst2TestModuleExists() { return GetModuleInstance() != nullptr ? 1 : 0; }
VELLISANT_EXPORT int Vst2TestInstanceCount() { return GetVST2InstanceCount().Get(); }
VELLISANT_EXPORT int Vst2TestLivePlugins() { return vellisant::test::Vst2TestPlugin::live.load(); }
VELLISANT_EXPORT void Vst2TestFailCreation(int fail) { gFailCreation.store(fail != 0); }
