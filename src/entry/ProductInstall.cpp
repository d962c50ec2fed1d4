/*
 * Fills the framework's hooks for this product: first the two factories, then the editor parts,
 * and last the names of the extra documentation sections. It runs straight through without a
 * branch and hands over the factories' addresses, so it creates neither a plug-in object nor a
 * module itself.
 */
#include "entry/ProductInstall.h"

#include "adapter/editor/MAdapterEditorContentsHalf.h"
#include "adapter/editor/MWrapperEditorHalf.h"
#include "dsp/equalizer/editor/MEqualizerBandGraph.h"
#include "dsp/equalizer/editor/MEqualizerEditorHalf.h"
#include "editors/MEditorCreators.h"
#include "editors/misc/MColorEditor.h"
#include "help/MDocumentationPage.h"
#include "host/MHostPluginCreation.h"
#include "modulation/editor/MModulationPanelServicesHalf.h"
#include "multiband/editor/MMultiBandBandEditorHalf.h"
#include "multiband/editor/MMultiBandEditorContentsHalf.h"
#include "plugin/editor/MPluginEditorHalf.h"
#include "presets/editor/MPresetBarT.h"
#include "presets/editor/MPresetWindowServices.h"
#include "product/MQuorvaneAudioEffectPlugin.h"
#include "product/editor/MQuorvaneEditorHeaderHalf.h"
#include "product/editor/MQuorvaneMainMenuHalf.h"
#include "product/editor/MQuorvaneModule.h"
#include "product/editor/MQuorvaneSettingsHalf.h"
#include "product/editor/MQuorvaneStyleEditing.h"
#include "shapes/editor/MEnvelopePreviewDrawer.h"
#include "shapes/editor/MWaveformDrawer.h"
#include "streams/module/MModuleInstance.h"

// A static initializer in ProductEntry.cpp calls this. Initialization order across source files is
// not fixed, so code reached from here must not count on another file's static objects being
// constructed, and an exception that escapes ends the process.
void InstallProduct() {
  SetPluginObjectFactory(&MQuorvaneAudioEffectPlugin::CreateProductPluginObject);
  // The window-system module owns the GUI context an editor makes: the
  // last instance's end deletes it and stops its threads.
  SetModuleFactory(&MQuorvaneModule::Create);

  InstallPluginEditor();
  InstallWrapperEditor();
  InstallAdapterEditorContents();
  InstallMultiBandBandEditor();
  InstallMultiBandEditorContents();
  InstallQuorvaneEditorHeader();
  InstallQuorvaneMainMenu();
  InstallQuorvaneSettings();
  InstallQuorvaneStyle();
  InstallEnvelopePreviewDrawer();
  InstallWaveformDrawer();
  InstallPresetEditor();
  MEditorCreators::Install();
  InstallPresetBar<MColorEditor>();
  InstallEqualizerBandGraph();
  InstallEqualizerEditor();
  InstallModulationPanelServices();

  // Read from the documentation folder when present.
  MStringList& files = DocumentationSectionFiles();
  // files is a reference, so the names go into the list DocumentationSectionFiles returns, not
  // into a copy.
  for (const char* name : {"GENDOC_LFO.txt", "GENDOC_MULTIPARAM.txt", "GENDOC_MIDI.txt"}) files.Add(MString(name));
}
