#pragma once
// The adapter's parameter panel: an MPluginParameters that knows its
// adapter, so that a parameter's automation goes to the host through the
// adapter's wrappers.
//
// Threads: GUI thread.

#include "adapter/MAudioEffectPluginToAudioPluginAdapter.h"
#include "plugin/editor/MPluginParameters.h"

class MAudioEffectPluginToAudioPluginAdapter::PluginParametersExt : public MPluginParameters {
 public:
  PluginParametersExt(MControl* parent, const MString& id, MAudioEffectPluginToAudioPluginAdapter& adapter);
  // A panel with the style's panel background when framed (a band panel).
  PluginParametersExt(MControl* parent, const MString& id, MAudioEffectPluginToAudioPluginAdapter& adapter, bool framed,
                      bool scrollable);

  // The wrapper of parameter `index` sends its current values to the host;
  // an index without a wrapper does nothing.
  void SendParameterAutomation(int32_t index);

  MAudioEffectPluginToAudioPluginAdapter& adapter;
  MAudioEffectPlugin* effect = nullptr;  // not owned
};
