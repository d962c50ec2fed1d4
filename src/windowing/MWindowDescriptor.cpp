#include "windowing/MWindowDescriptor.h"

#include "graphics/base/MControlBase.h"

MWindowDescriptor::~MWindowDescriptor() = default;

MWindowDescriptor* MWindowDescriptor::Of(const MControlBase& control) noexcept {
  auto& table = const_cast<MControlBase&>(control).attachedData;
  MTaggedValue* value = table.Get(kKey);
  // A released descriptor leaves its key with an empty value.
  return value ? static_cast<MWindowDescriptor*>(value->GetObject()) : nullptr;
}
