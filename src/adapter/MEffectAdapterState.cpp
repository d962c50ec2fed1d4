/*
 * Passes a parameter change from its wrapper to the owner of the record held there; the kind is
 * checked before the untyped pointer is cast.
 */
#include "adapter/MEffectAdapterState.h"

#include "adapter/ParameterMainBase.h"

// GUI thread.
void MEffectAdapterState::OnCustomParameterChanged(MOnNotifyParams& params) {
  auto* wrapper = dynamic_cast<ParameterBaseCustom*>(params.source);
  if (wrapper == nullptr || wrapper->userObject.GetKind() != MTaggedValue::KindValue) return;
  auto* object = static_cast<MCustomParameterRecord*>(wrapper->userObject.GetPointer());
  if (object != nullptr && object->owner != nullptr) object->owner->CustomParameterChanged(*object);
}
