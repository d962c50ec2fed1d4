// The VST 2.4 entry of the plug-in library. Compiled only into the plug-in
// libraries, never into a static library: a test program linking one would
// take its symbol main for the program's own.

#include "foundation/MException.h"
#include "host/vst2/MAudioPluginVSTAdapter.h"
#include "platform/system/library_export.h"

namespace vst2abi = vellisant::platform::vst2;

// Host thread: one new effect, or null when the host reports version 0 or
// no instance could be made (the host then treats the library as not
// loadable).
VELLISANT_EXPORT vst2abi::AEffect* VSTPluginMain(vst2abi::HostCallback audioMaster);

VELLISANT_EXPORT vst2abi::AEffect* VSTPluginMain(vst2abi::HostCallback audioMaster) {
  return CallGuarded("VST Plugin main", static_cast<vst2abi::AEffect*>(nullptr), [&]() -> vst2abi::AEffect* {
    if (audioMaster == nullptr) return nullptr;
    if (audioMaster(nullptr, vst2abi::audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
    Vst2::MAudioPluginVSTAdapter* adapter = Vst2::CreateVSTInstance(audioMaster);
    return adapter != nullptr ? adapter->getAeffect() : nullptr;
  });
}

// The entry's older name. C++ allows no function called main, so the symbol
// is an alias of VSTPluginMain under another C++ name.
VELLISANT_EXPORT vst2abi::AEffect* VSTPluginMainAlias(vst2abi::HostCallback audioMaster) __asm__("main")
    __attribute__((alias("VSTPluginMain")));
