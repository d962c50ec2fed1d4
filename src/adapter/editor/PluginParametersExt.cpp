#include "adapter/editor/PluginParametersExt.h"

MAudioEffectPluginToAudioPluginAdapter::PluginParametersExt::PluginParametersExt(
    MControl* parent, const MString& id, MAudioEffectPluginToAudioPluginAdapter& owner)
    : MPluginParameters(parent, id, false, false), adapter(owner) {}

MAudioEffectPluginToAudioPluginAdapter::PluginParametersExt::PluginParametersExt(
    MControl* parent, const MString& id, MAudioEffectPluginToAudioPluginAdapter& owner, bool framed, bool scrollable)
    : MPluginParameters(parent, id, framed, scrollable), adapter(owner) {}

void MAudioEffectPluginToAudioPluginAdapter::PluginParametersExt::SendParameterAutomation(int32_t index) {
  adapter.SendParameterAutomation(index);
}
