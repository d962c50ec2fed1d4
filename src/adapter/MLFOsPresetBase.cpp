/*
 * Stores and restores the adapter's modulators as one XML preset, one child element per modulator.
 * MPresetKind is the preset manager's way in: it finds the owner through the manager, reports
 * false when there is none, and otherwise hands the element to the matching MLFOsPresetBase
 * method. Saving and loading both build the child names with ChildName, so a change there breaks
 * the match with presets already saved.
 */
#include "adapter/MLFOsPresetBase.h"

#include "adapter/MAdapterEditorServices.h"
#include "adapter/MAudioEffectPluginToAudioPluginAdapter.h"
#include "plugin/MLockOrder.h"
#include "presets/MPresetManagerT.h"
#include "presets/MPresetUserInterface.h"
#include "streams/xml/MXMLItem.h"

namespace {

MString ChildName(int32_t i) { return MString("LFO") + IntegerToString(i); }

}  // namespace

bool MLFOsPresetBase::SaveNewPreset(MXMLItem& element) {
  for (int32_t i = 0; i < MAudioEffectPluginToAudioPluginAdapter::kModulatorCount; ++i) {
    MXMLStoreContext child(1, element.GetOrAddSubItem(ChildName(i)));
    adapter_.modulators[i].Store(child, true);
  }
  return true;
}

bool MLFOsPresetBase::SaveNewPreset(MXMLItem& element, uint32_t presetCount, MObject* parent, bool keepName) {
  // The name is settled before any modulator is written, so a cancelled save adds no modulator
  // children.
  if (!AskNewPresetName(element, presetCount, parent, keepName)) return false;
  return SaveNewPreset(element);
}

bool MLFOsPresetBase::LoadPreset(MXMLItem& element) {
  {
    MOrderedLockGuard processing(adapter_.processingLock, MLockLevel::Processing);
    for (int32_t i = 0; i < MAudioEffectPluginToAudioPluginAdapter::kModulatorCount; ++i) {
      const MString name = ChildName(i);
      if (element.HasSubItem(name)) {
        // Mode 0 makes Store read. GetSubItem returns the child HasSubItem has just found, so no
        // other lookup may come in between. A preset holding only LFO0 and LFO2 loads those two
        // and resets modulators 1 and 3.
        MXMLStoreContext child(0, element.GetSubItem());
        adapter_.modulators[i].Store(child, true);
      } else {
        adapter_.modulators[i].ResetSettings();
      }
    }
  }
  return true;
}

bool MPresetKind<MLFOsPresetBase>::Load(MPresetManagerT<MLFOsPresetBase>& manager, MXMLItem& plain) {
  MLFOsPresetBase* subject = manager.GetOwner();
  if (subject == nullptr) return false;
  subject->LoadPreset(plain);
  if (MAdapterEditorServices* services = MAdapterEditorServices::Installed())
    services->UpdateModulatorNames(subject->GetAdapter());
  return true;
}

bool MPresetKind<MLFOsPresetBase>::Save(MPresetManagerT<MLFOsPresetBase>& manager, MXMLItem& preset,
                                        uint32_t presetCount, MObject* window, bool keepName) {
  MLFOsPresetBase* subject = manager.GetOwner();
  return subject != nullptr && subject->SaveNewPreset(preset, presetCount, window, keepName);
}

bool MPresetKind<MLFOsPresetBase>::Store(MPresetManagerT<MLFOsPresetBase>& manager, MXMLItem& preset) {
  return Save(manager, preset, 0, nullptr, false);
}

bool MPresetKind<MLFOsPresetBase>::Resave(MPresetManagerT<MLFOsPresetBase>& manager, MXMLItem& preset, uint32_t) {
  MLFOsPresetBase* subject = manager.GetOwner();
  return subject != nullptr && subject->SaveNewPreset(preset);
}
