/*
 * Passes parameter changes made in the panel on to the adapter's automation wrappers. A change or
 * a sweep first looks up the parameter's wrapper in the adapter's table; a change then makes it
 * send its automation, while a sweep feeds the learning of ranges. The table is borrowed from the
 * adapter, which must outlive the panel.
 */
#include "adapter/editor/MPluginParametersExt.h"

#include "foundation/MException.h"
#include "plugin/MAudioEffectPlugin.h"
#include "plugin/MAudioPluginAutomationAdapter.h"
#include "plugin/editor/MParameterBindingTable.h"

MPluginParametersExt::MPluginParametersExt(MControl* parent, const MString& id,
                                           MAudioEffectPluginToAudioPluginAdapter& owner)
    : MPluginParameters(parent, id, false, false), adapter(owner), wrappers(&owner.wrapperTable) {}

MPluginParametersExt::MPluginParametersExt(MControl* parent, const MString& id,
                                           MAudioEffectPluginToAudioPluginAdapter& owner, bool framed, bool scrollable)
    : MPluginParameters(parent, id, framed, scrollable), adapter(owner), wrappers(&owner.wrapperTable) {}

void MPluginParametersExt::SendParameterAutomation(int32_t index) { adapter.SendParameterAutomation(index); }

void MPluginParametersExt::OnParameterChanged(int32_t index) {
  if (wrappers == nullptr) return;
  if (MAudioPlugin::AutomationAdapter* wrapper = FindWrapper(*wrappers, index)) wrapper->SendAllAutomation();
}

void MPluginParametersExt::OnParameterSwept(int32_t index, double low, double high) {
  if (wrappers == nullptr) return;
  MAudioPlugin::AutomationAdapter* wrapper = FindWrapper(*wrappers, index);
  // One low/high pair describes a single parameter, so wrappers holding several are passed over.
  // The adapter gets the wrapper's firstIndex, not the panel's index.
  if (wrapper != nullptr && wrapper->count == 1) adapter.LearnParameterRange(wrapper->firstIndex, low, high);
}

MAudioPlugin::AutomationAdapter* MPluginParametersExt::FindWrapper(const MEffectWrapperTable& table,
                                                                   int32_t index) noexcept {
  const MEffectWrapperTable::Bucket& bucket = table.GetBucket(index & (MEffectWrapperTable::kBucketCount - 1));
  if (bucket.count <= 0 || bucket.entries == nullptr) return nullptr;
  const int32_t first = FindFirstKeyNotBelow(bucket.count, index, [&](int32_t i) { return bucket.entries[i].index; });
  // The search stops at the first key not below index, which may be a larger one or the end: keys
  // 3, 19, 51 and index 35 stop at 51, giving null.
  return first < bucket.count && bucket.entries[first].index == index ? bucket.entries[first].wrapper : nullptr;
}
