/*
 * Builds the editor body and leaves plain pointers to its parts in the adapter, where Release
 * finds the parameter panel again. Build starts with the toolbar because the control it hands back
 * is the parent of the rest. The installer publishes one static object through
 * MAdapterEditorContents::Installed().
 */
#include "adapter/editor/MAdapterEditorContentsHalf.h"

#include "adapter/MAudioEffectPluginToAudioPluginAdapter.h"
#include "adapter/editor/MAdapterEditorServicesHalf.h"
#include "adapter/editor/MAdapterToolbarHalf.h"
#include "adapter/editor/MModulatorButtons.h"
#include "adapter/editor/MPluginParametersExt.h"
#include "controls/content/MPanel.h"
#include "modulation/MAudioEffectPluginHost.h"
#include "plugin/MAudioPluginAutomationAdapter.h"
#include "presets/editor/MPresetBarT.h"
#include "windowing/layout/MLayoutSide.h"

void MAdapterEditorContentsHalf::Build(MAudioEffectPluginToAudioPluginAdapter& adapter) {
  MControl* body = adapter.CreateToolbar();
  // Without a body there is no parent to build in, so the adapter's panel and row pointers stay as
  // they were.
  if (body == nullptr) return;

  auto* user = new MContainer(body, MString("UserControls"));
  adapter.userControls = user;
  (new MLayoutTop(body))->AppendControl(*user);

  auto* parameters = new MContainer(body, MString("PluginParametersContainer"));
  body->SetClientControl(parameters);

  auto* panel = new MPluginParametersExt(parameters, MString("MainPluginParameters"), adapter);
  adapter.parameterPanel = panel;
  parameters->SetClientControl(panel);
  panel->SetPlugin(adapter.GetEffectHost(), false);
  // GetShownPlugin in the editor services reads this field to tell which effect a panel shows.
  panel->effect = adapter.GetEffect();

  // The rows of multiparameter and modulator buttons; their builders fill
  // them (the multiparameter row here).
  auto* multiParameters = new MContainer(parameters, MString("MultiParameters"));
  adapter.multiParameterButtons = multiParameters;
  (new MLayoutBottom(parameters))->AppendControl(*multiParameters);
  adapter.CreateMultiParameterButtons(multiParameters);
  auto* modulators = new MContainer(parameters, MString("LFOs"));
  adapter.modulatorButtons = modulators;
  (new MLayoutBottom(parameters))->AppendControl(*modulators);
  adapter.CreateModulatorButtons(modulators);

  for (int32_t i = 0; i < adapter.GetAutomationAdapterCount(); ++i) adapter.GetAutomationAdapterAt(i)->AttachEditor();
}

void MAdapterEditorContentsHalf::Release(MAudioEffectPluginToAudioPluginAdapter& adapter) {
  // The cast of a null or differently typed panel gives null, so Release does nothing when Build
  // stopped early.
  if (auto* panel = dynamic_cast<MPluginParameters*>(adapter.parameterPanel)) panel->SetPlugin(nullptr, false);
}

void InstallAdapterEditorContents() {
  [[maybe_unused]] static const bool installed = [] {
    static MAdapterEditorContentsHalf half;
    InstallPresetBar<MEffectAdapterLayer>();
    InstallAdapterToolbar();
    InstallAdapterEditorServices();
    InstallModulatorRow();
    // Published last, so code that finds the half also finds the preset bar, toolbar, services and
    // modulator row installed.
    MAdapterEditorContents::Installed() = &half;
    return true;
  }();
}
