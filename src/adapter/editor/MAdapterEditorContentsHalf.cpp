#include "adapter/editor/MAdapterEditorContentsHalf.h"

#include "adapter/MAudioEffectPluginToAudioPluginAdapter.h"
#include "plugin/editor/MAudioPluginEditor.h"
#include "presets/editor/MPresetBarT.h"

void MAdapterEditorContentsHalf::Build(MAudioEffectPluginToAudioPluginAdapter& adapter) {
  if (MAudioPlugin::MEditor* editor = GetPluginEditor(adapter))
    adapter.pluginPresets.CreatePresetButtons(editor, true, false);
}

void InstallAdapterEditorContents() {
  [[maybe_unused]] static const bool installed = [] {
    static MAdapterEditorContentsHalf half;
    InstallPresetBar<MEffectAdapterLayer>();
    MAdapterEditorContents::Installed() = &half;
    return true;
  }();
}
