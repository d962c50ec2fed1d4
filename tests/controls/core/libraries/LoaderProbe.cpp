// The probe library (see LoaderProbe.h). Linked like the plug-in: hidden
// symbols, the subsystem libraries kept inside.

#include "controls/core/libraries/LoaderProbe.h"

#include "controls/core/MXmlLoader.h"
#include "foundation/MString.h"
#include "platform/system/library_export.h"
#include "streams/module/MModuleInstance.h"

namespace {

// Stays null until the test hands over a recorder; the creator's destructor checks for that, so
// destroying the creator without a recorder reports nothing.
LoaderProbeRecorder gRecorder = nullptr;

class ProbeCreator : public MControl::MXmlLoader::Creator {
 public:
  explicit ProbeCreator(const char* name) : Creator(name) {}
  ~ProbeCreator() override {
    if (gRecorder != nullptr) gRecorder("probe creator destroyed");
  }
  void Create(MControl*, MXMLItem*, bool) override {}
};

void RegisterProbe() { MControl::MXmlLoader::Register<ProbeCreator>("loaderprobe"); }

}  // namespace

VELLISANT_EXPORT void LoaderProbeSetRecorder(LoaderProbeRecorder recorder) { gRecorder = recorder; }

VELLISANT_EXPORT void LoaderProbeStart() {
  InitializeLibraryOnce();
  MControl::MXmlLoader::AddRegistrar(&RegisterProbe);
}

VELLISANT_EXPORT int LoaderProbeFill() {
  if (MControl::MXmlLoader::FindCreator(MString("button")) == nullptr) return -1;
  // Both names are looked up so that a count is returned only if the ordinary control registration
  // and the added registrar have both taken effect; a registry holding just one of them answers
  // -1.
  if (MControl::MXmlLoader::FindCreator(MString("loaderprobe")) == nullptr) return -1;
  return MControl::MXmlLoader::GetCreatorCount();
}
