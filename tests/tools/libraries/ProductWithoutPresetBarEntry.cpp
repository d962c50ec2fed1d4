// The product as its library installs it, less the toolbar's caption
// buttons: an editor whose caption shows the plug-in's name but neither the
// preset bar nor the "Bypass" and "!" buttons, over the same body. The
// editor tests compare the product's editor with this one's picture.

#include "adapter/MAdapterToolbar.h"
#include "adapter/MAudioEffectPluginToAudioPluginAdapter.h"
#include "adapter/editor/MAdapterEditorContentsHalf.h"
#include "adapter/editor/MWrapperEditorHalf.h"
#include "foundation/MTranslationTable.h"
#include "graphics/base/MStyle.h"
#include "help/MDocumentationPage.h"
#include "host/MPluginCreation.h"
#include "host/shell/MQuorvaneAudioEffectPlugin.h"
#include "host/shell/editor/MQuorvaneModule.h"
#include "multiband/editor/MMultiBandBandEditorHalf.h"
#include "plugin/editor/MAudioPluginEditor.h"
#include "plugin/editor/MPluginEditorHalf.h"
#include "presets/editor/MPresetWindowServices.h"
#include "shapes/editor/MEnvelopePreviewDrawer.h"
#include "shapes/editor/MWaveformDrawer.h"
#include "streams/module/MModuleInstance.h"

namespace {

// The caption with the plug-in's name, no buttons; the body goes into the
// editor window.
class CaptionOnlyToolbar final : public MAdapterToolbar {
 public:
  MControl* CreateToolbar(MAudioEffectPluginToAudioPluginAdapter& adapter) override {
    MAudioPlugin::MEditor* editor = GetPluginEditor(adapter);
    if (editor != nullptr) editor->SetCaption(TranslateText(adapter.pluginName), MCaptionType::Normal);
    return editor;
  }
  void OnBypassButton(MAudioEffectPluginToAudioPluginAdapter&) override {}
  void OnPanicButton(MAudioEffectPluginToAudioPluginAdapter&) override {}
};

const bool gProductInstalled = (SetPluginObjectFactory(&MQuorvaneAudioEffectPlugin::CreateProductPluginObject), true);

const bool gEditorHalvesInstalled = [] {
  InstallPluginEditor();
  InstallWrapperEditor();
  InstallAdapterEditorContents();
  InstallMultiBandBandEditor();
  static CaptionOnlyToolbar toolbar;
  MAdapterToolbar::Installed() = &toolbar;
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
