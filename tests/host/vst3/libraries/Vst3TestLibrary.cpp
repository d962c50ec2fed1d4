// The VST 3 test bundle's library: the real library entry, the VST 3 entry,
// the host layer and the test plug-in, installed through the plug-in
// creation hook as the product will install its own. Besides the host
// entries it exports a few probes the tests read the library's inner state
// through.

#include "foundation/MException.h"
#include "host/MHostPluginCreation.h"
#include "host/vst3/MAudioPluginVST3Adapter.h"
#include "host/vst3/Vst3TestPlugin.h"
#include "platform/system/library_export.h"
#include "streams/module/MModuleInstance.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

MAudioPlugin* MakeTestPlugin() { return new vellisant::test::Vst3TestPlugin; }

const bool gFactoryInstalled = (SetPluginObjectFactory(&MakeTestPlugin), true);

// A thread that holds the latest plug-in's lock, as the GUI does while it
// changes settings.
std::mutex gHoldMutex;
std::condition_variable gHoldChanged;
bool gHold = false;
bool gHeld = false;
std::thread gHolder;

}  // namespace

VELLISANT_EXPORT int Vst3TestModuleExists() { return GetModuleInstance() != nullptr ? 1 : 0; }
VELLISANT_EXPORT int Vst3TestInstanceCount() { return GetVST3InstanceCount().Get(); }
VELLISANT_EXPORT int Vst3TestLivePlugins() { return vellisant::test::Vst2TestPlugin::live.load(); }
VELLISANT_EXPORT int Vst3TestLastController() {
  auto* p = vellisant::test::Vst3TestPlugin::latest.load();
  return p != nullptr ? p->lastController.load() : -1;
}
VELLISANT_EXPORT double Vst3TestLastControllerValue() {
  auto* p = vellisant::test::Vst3TestPlugin::latest.load();
  return p != nullptr ? p->lastControllerValue.load() : -1.0;
}
VELLISANT_EXPORT double Vst3TestLastPitchBend() {
  auto* p = vellisant::test::Vst3TestPlugin::latest.load();
  return p != nullptr ? p->lastPitchBend.load() : -2.0;
}
VELLISANT_EXPORT void Vst3TestSetLatency(int latency) {
  if (auto* p = vellisant::test::Vst3TestPlugin::latest.load()) {
    p->latency = latency;
    p->InitProcessing();
  }
}
// 1: another thread takes the plug-in lock and keeps it; 0: it lets go.
VELLISANT_EXPORT void Vst3TestHoldPluginLock(int hold) {
  auto* p = vellisant::test::Vst3TestPlugin::latest.load();
  if (hold != 0 && p != nullptr && !gHolder.joinable()) {
    gHold = true;
    gHolder = std::thread([p] {
      p->pluginLock.Lock(MSynchronizer::kWaitForever);
      std::unique_lock<std::mutex> lock(gHoldMutex);
      gHeld = true;
      gHoldChanged.notify_all();
      gHoldChanged.wait(lock, [] { return !gHold; });
      p->pluginLock.Unlock();
      gHeld = false;
    });
    std::unique_lock<std::mutex> lock(gHoldMutex);
    gHoldChanged.wait(lock, [] { return gHeld; });
  } else if (hold == 0 && gHolder.joinable()) {
    {
      std::lock_guard<std::mutex> lock(gHoldMutex);
      gHold = false;
    }
    gHoldChanged.notify_all();
    gHolder.join();
  }
}
