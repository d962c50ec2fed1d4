#pragma once
// The adapter's parameter panel: an MPluginParameters that knows its
// adapter, so that a parameter's automation goes to the host through the
// adapter's wrappers.
//
// Threads: GUI thread.

#include "adapter/MAudioEffectPluginToAudioPluginAdapter.h"
#include "plugin/editor/MPluginParameters.h"

class MPluginParametersExt : public MPluginParameters {
 public:
  MPluginParametersExt(MControl* parent, const MString& id, MAudioEffectPluginToAudioPluginAdapter& adapter);
  // A panel with the style's panel background when framed (a band panel).
  MPluginParametersExt(MControl* parent, const MString& id, MAudioEffectPluginToAudioPluginAdapter& adapter,
                       bool framed, bool scrollable);

  // The wrapper of parameter `index` sends its current values to the host;
  // an index without a wrapper does nothing.
  void SendParameterAutomation(int32_t index);
  // A parameter changed in the panel or was reported by the plug-in: its
  // wrapper in the table sends its parameters to the host, so that panel
  // edits are automated; an index without a wrapper does nothing.
  void OnParameterChanged(int32_t index) override;
  // The learning drivers take the swept range of the parameter of a
  // one-parameter wrapper (LearnParameterRange).
  void OnParameterSwept(int32_t index, double low, double high) override;
  // The wrapper of `index` in its bucket of the table, found by bisection
  // over the bucket's sorted entries; null when it has none.
  static MAudioPlugin::AutomationAdapter* FindWrapper(const MEffectWrapperTable& table, int32_t index) noexcept;

  MAudioEffectPluginToAudioPluginAdapter& adapter;
  // The adapter's table of wrappers by parameter index (not owned).
  const MEffectWrapperTable* wrappers = nullptr;
  MAudioEffectPlugin* effect = nullptr;  // not owned
};
