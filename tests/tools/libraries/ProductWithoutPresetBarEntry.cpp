// The product as its library installs it, less the adapter's editor
// contents: an editor whose caption has no preset bar. The editor tests
// compare the product's editor with this one's picture.

#include "adapter/editor/MWrapperEditorHalf.h"
#include "help/MDocumentationPage.h"
#include "host/MPluginCreation.h"
#include "host/shell/MQuorvaneAudioEffectPlugin.h"
#include "host/shell/editor/MQuorvaneModule.h"
#include "plugin/editor/MPluginEditorHalf.h"
#include "presets/editor/MPresetWindowServices.h"
#include "shapes/editor/MEnvelopePreviewDrawer.h"
#include "shapes/editor/MWaveformDrawer.h"
#include "streams/module/MModuleInstance.h"

namespace {

const bool gProductInstalled = (SetPluginObjectFactory(&MQuorvaneAudioEffectPlugin::CreateProductPluginObject), true);

const bool gEditorHalvesInstalled = [] {
  InstallPluginEditor();
  InstallWrapperEditor();
  InstallEnvelopePreviewDrawer();
  InstallWaveformDrawer();
  InstallPresetEditor();
  return true;
}();

// The product's extra documentation sections, read from the documentation
// folder when present; the list goes with the library's static objects.
const bool gDocumentationSections = [] {
  MStringList& files = DocumentationSectionFiles();
  for (const char* name : {"GENDOC_LFO.txt", "GENDOC_MULTIPARAM.txt", "GENDOC_MIDI.txt"}) files.Add(MString(name));
  return true;
}();

}  // namespace
