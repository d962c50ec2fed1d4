// The probe library (see WindowsProbe.h). Linked like the plug-in: hidden
// symbols, the subsystem libraries kept inside.

#include "windowing/libraries/WindowsProbe.h"

#include "display/offscreen/offscreen_backend.h"
#include "foundation/MException.h"
#include "graphics/MBitmap.h"
#include "graphics/MFont.h"
#include "graphics/base/MControlBase.h"
#include "platform/system/library_export.h"
#include "streams/MEncoding.h"
#include "streams/module/MModuleInstance.h"
#include "windowing/MNativeWindowSystem.h"
#include "windowing/MWindows.h"
#include "windowing/MWindowsModule.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

// Null until the host sets it, so the module's destructor has to test it before reporting.
WindowsProbeRecorder gRecorder = nullptr;

class ProbeModule : public MWindowsModule {
 public:
  // This body runs before the destructor of MWindowsModule, so the count shows the fonts as they
  // are before the base class is torn down.
  ~ProbeModule() override {
    if (gRecorder == nullptr) return;
    // No std::to_string: its table would be a unique symbol, and a library
    // with one is never unloaded.
    char step[64];
    std::snprintf(step, sizeof step, "system fonts at unload: %d", int(MFont::GetSystemFonts().GetCount()));
    gRecorder(step);
  }
};

MModule* MakeProbeModule() { return new ProbeModule; }

// The comma expression exists for its side effect: initialising this constant while the library
// loads installs the factory, ahead of any call to the exported functions.
const bool gFactoryInstalled = (SetModuleFactory(&MakeProbeModule), true);

}  // namespace

VELLISANT_EXPORT void WindowsProbeSetRecorder(WindowsProbeRecorder recorder) { gRecorder = recorder; }

// Takes an editor window through its whole life, from creation to painting to destruction. An
// empty result means success, otherwise it is the reason for the failure.
VELLISANT_EXPORT const char* WindowsProbeOpenAndCloseEditor() {
  // Static because the caller receives a pointer into it. The pointer holds until the next call,
  // which clears the text.
  static std::string failure;
  failure.clear();
  try {
    InitializeLibraryOnce();
    MModule* module = GetModuleInstance();
    if (module == nullptr) return "no module";
    auto* system = new MNativeWindowSystem(std::make_unique<vellisant::platform::offscreen_backend>());
    MWindows::CreateInstance(module, nullptr, system);
    if (MWindows::GetInstance() == nullptr) return "no GUI context";
    MControlBase window(nullptr, MString("Editor"));
    // The style comes from the GUI context, so the instance must have been created first.
    window.style = MWindows::GetInstance()->GetStyle();
    window.size = {200, 100};
    // Edges are inclusive, so 200 by 100 pixels end at 199 and 99.
    window.visibleRect = {0, 0, 199, 99};
    system->CreateWindow(window, MString("Editor"), false, {0, 0}, {200, 100});
    system->ShowWindow(window);
    MBitmap image;
    if (!system->CopyWindowImage(window, image)) failure = "nothing painted";
    system->HideWindow(window);
    system->DestroyWindow(window);
    MFont font;
    font.FindSystemFont(MString("DejaVu Sans"), false, false, true);
  } catch (const MException& caught) {
    failure = ToUTF8String(caught.GetMessage());
  }
  return failure.c_str();
}
