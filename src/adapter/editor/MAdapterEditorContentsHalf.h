#pragma once
// The adapter's part of the plug-in editor (MAdapterEditorContents): the
// preset bar of the whole plug-in's presets in the editor window's caption,
// placed as soon as the editor is made. The product's library installs the
// half while its static objects are made.
//
// Threads: InstallAdapterEditorContents before any host entry (or a test's
// set-up); Build on the GUI thread, under the plug-in's editor lock.

#include "adapter/MEffectAdapterLayer.h"

class MAdapterEditorContentsHalf final : public MAdapterEditorContents {
 public:
  void Build(MAudioEffectPluginToAudioPluginAdapter& adapter) override;
};

// Installs the half, with the preset bar of the adapter's presets, once per
// process; later calls change nothing.
void InstallAdapterEditorContents();
