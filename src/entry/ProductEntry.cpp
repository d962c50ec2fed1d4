// The product behind the plug-in library's host entries: installs the
// factories of its module and its plug-in object, and the editor halves the
// audio side reaches through its interfaces, while the library's static
// objects are made, before a host can enter. Compiled only into the
// product's library.

#include "adapter/editor/MAdapterEditorContentsHalf.h"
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
  InstallAdapterEditorContents();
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
