#pragma once
// The adapter's part of the plug-in editor (MAdapterEditorContents): the
// toolbar in the editor window's caption, then in the body it returns the
// "UserControls" panel at the top and the "PluginParametersContainer"
// filling the rest, which holds the parameter panel "MainPluginParameters"
// over the "MultiParameters" and "LFOs" button rows; last every automation
// adapter's editor hook, in list order. The product's library installs the
// half while its static objects are made.
//
// Threads: InstallAdapterEditorContents before any host entry (or a test's
// set-up); Build and Release on the GUI thread, under the plug-in's editor
// lock.

#include "adapter/MEffectAdapterLayer.h"

class MAdapterEditorContentsHalf final : public MAdapterEditorContents {
 public:
  void Build(MAudioEffectPluginToAudioPluginAdapter& adapter) override;
  void Release(MAudioEffectPluginToAudioPluginAdapter& adapter) override;
};

// Installs the half with the toolbar, the editor services and the preset
// bar of the adapter's presets, once per process; later calls change
// nothing.
void InstallAdapterEditorContents();
