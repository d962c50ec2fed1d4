/*
 * Connects the adapter's nested parameter panel to its automation wrappers and copies the effect's
 * settings to the clipboard. A changed parameter is looked up in the adapter's bucketed table, and
 * the wrapper found sends its automation; SendParameterAutomation skips the lookup and asks the
 * adapter directly. The adapter and its table are borrowed and must outlive the panel.
 */
#include "adapter/editor/PluginParametersExt.h"

#include "foundation/MException.h"
#include "plugin/MAudioEffectPlugin.h"
#include "plugin/MAudioPluginAutomationAdapter.h"
#include "plugin/editor/MParameterBindingTable.h"
#include "streams/xml/MClipboard.h"
#include "streams/xml/MXMLItem.h"

MAudioEffectPluginToAudioPluginAdapter::PluginParametersExt::PluginParametersExt(
    MControl* parent, const MString& id, MAudioEffectPluginToAudioPluginAdapter& owner)
    : MPluginParameters(parent, id, false, false), adapter(owner), wrappers(&owner.wrapperTable) {}

MAudioEffectPluginToAudioPluginAdapter::PluginParametersExt::PluginParametersExt(
    MControl* parent, const MString& id, MAudioEffectPluginToAudioPluginAdapter& owner, bool framed, bool scrollable)
    : MPluginParameters(parent, id, framed, scrollable), adapter(owner), wrappers(&owner.wrapperTable) {}

void MAudioEffectPluginToAudioPluginAdapter::PluginParametersExt::SendParameterAutomation(int32_t index) {
  adapter.SendParameterAutomation(index);
}

void MAudioEffectPluginToAudioPluginAdapter::PluginParametersExt::OnParameterChanged(int32_t index) {
  if (wrappers == nullptr) return;
  if (MAudioPlugin::AutomationAdapter* wrapper = FindWrapper(*wrappers, index)) wrapper->SendAllAutomation();
}

MAudioPlugin::AutomationAdapter* MAudioEffectPluginToAudioPluginAdapter::PluginParametersExt::FindWrapper(
    const MEffectWrapperTable& table, int32_t index) noexcept {
  // The mask keeps the low bits of index, which picks a bucket evenly only while kBucketCount is a
  // power of two: with 16 buckets, index 35 would go to bucket 3.
  const MEffectWrapperTable::Bucket& bucket = table.GetBucket(index & (MEffectWrapperTable::kBucketCount - 1));
  if (bucket.count <= 0 || bucket.entries == nullptr) return nullptr;
  // Bisection relies on the bucket's entries being sorted by index; out of order, an existing
  // wrapper could be missed.
  const int32_t first = FindFirstKeyNotBelow(bucket.count, index, [&](int32_t i) { return bucket.entries[i].index; });
  return first < bucket.count && bucket.entries[first].index == index ? bucket.entries[first].wrapper : nullptr;
}

// Defined with the panel, whose editor library has the clipboard and XML
// output.
void MAudioEffectPluginToAudioPluginAdapter::CopyPluginSettingsToClipboard(PluginParametersExt& panel) {
  // Without an effect the clipboard keeps what it held.
  if (panel.effect == nullptr) return;
  MXMLItem settings{MString("Settings")};
  panel.effect->Save(settings);
  settings.SaveToClipboard(MClipboard::RegisterFormat(MString("MAudioPluginSettings")), true);
}
