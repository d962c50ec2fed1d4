// The probe library (see ModuleProbe.h). Linked like the plug-in: hidden
// symbols, the subsystem libraries kept inside.

#include "streams/module/libraries/ModuleProbe.h"

#include "dsp/kernels/ProcessorFeatures.h"
#include "foundation/MMemoryFunctions.h"
#include "graphics/MFontEngine.h"
#include "platform/system/library_export.h"
#include "streams/MEncoding.h"
#include "streams/module/MModule.h"
#include "streams/module/MModuleInstance.h"

#include <string>

namespace {

ProbeRecorder gRecorder = nullptr;

void Record(const std::string& step) {
  if (gRecorder != nullptr) gRecorder(step.c_str());
}

class ProbeModule : public MModule {
 public:
  ProbeModule() { Record(AreModuleSubsystemsInitialized() && GetFreeTypeLibrary() ? "construct" : "construct failed"); }
  ~ProbeModule() override {
    std::string step = "destroy";
    if (IsProcessDetaching()) step += " while detaching";
    if (GetModuleInstance() != this) step += " (not the singleton)";
    Record(step);
  }
  void Initialize() override {
    Record("initialize " + ToUTF8String(GetPath()));
    MModule::Initialize();
    Record("initialized");
  }
  void RegisterAllPlugins(const MString& path) override { Record("register " + ToUTF8String(path)); }
};

MModule* MakeProbeModule() { return new ProbeModule; }

const bool gFactoryInstalled = (SetModuleFactory(&MakeProbeModule), true);

}  // namespace

VELLISANT_EXPORT void ProbeSetRecorder(ProbeRecorder recorder) { gRecorder = recorder; }

VELLISANT_EXPORT void ProbeGetState(ProbeState* state) {
  state->instanceHandle = GetLibraryInstanceHandle();
  state->sse = ProcessorFeatureFlags::SSE;
  state->sse2 = ProcessorFeatureFlags::SSE2;
  state->detaching = IsProcessDetaching();
  state->freeTypeOpen = GetFreeTypeLibrary() != nullptr;
  state->module = GetModuleInstance();
  state->memoryFunctions = &gMemoryFunctions;
  state->allocate = gMemoryFunctions.allocate;
  state->globalLock = &GetGlobalLock();
}

VELLISANT_EXPORT void ProbeInitializeLibraryOnce() { InitializeLibraryOnce(); }

VELLISANT_EXPORT void ProbeDeleteModuleInstance() { DeleteModuleInstance(); }

VELLISANT_EXPORT void ProbeLoadGlobalResources(const uint8_t* data, uint32_t size) { MLoadGlobalResources(data, size); }
