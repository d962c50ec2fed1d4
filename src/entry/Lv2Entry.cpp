// The LV2 entry of the plug-in's LV2 binary (Vellisant.lv2/Vellisant.so).
// Its UI is a binary of its own (Lv2UiEntry.cpp), which reaches the
// editor through the instance.

#include "host/lv2/MAudioPluginLV2Adapter.h"
#include "platform/system/library_export.h"

// Any thread: the plug-in at index 0, nothing after it.
VELLISANT_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index);

VELLISANT_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
  return index == 0 ? MAudioPluginLV2Adapter::GetDescriptor() : nullptr;
}
