#include "plugin/editor/MPluginWindowServices.h"

#include "graphics/MRect.h"
#include "windowing/MWindowSystem.h"

MPluginWindowServices::MPluginWindowServices() = default;
MPluginWindowServices::~MPluginWindowServices() = default;

MPluginWindowServices& MPluginWindowServices::Register() {
  static MPluginWindowServices services;
  [[maybe_unused]] static const bool registered = MWindows::RegisterService(&services);
  return services;
}

void MPluginWindowServices::Install(MWindows& context) {
  context_ = &context;
  SetPluginWindowSystem(this);
}

void MPluginWindowServices::Remove() noexcept {
  if (GetPluginWindowSystem() == this) SetPluginWindowSystem(nullptr);
  context_ = nullptr;
}

MPluginWindowSystem::Rect MPluginWindowServices::GetMonitorWorkArea() {
  MRect area = MRect::Empty();
  if (context_ != nullptr) context_->GetWindowSystem()->GetMonitorWorkArea(area, nullptr);
  return {area.left, area.top, area.right, area.bottom};
}

uint8_t MPluginWindowServices::GetMouseKeyFlags() {
  uint8_t keys = 0;
  return ::GetMouseKeyFlags(keys);
}

void MPluginWindowServices::RequestUpdate() {
  if (MWindows* windows = MWindows::GetInstance()) windows->SetUpdateRequested();
}

int MPluginWindowServices::GetConnectionDescriptor() {
  MWindowSystem* system = context_ != nullptr ? context_->GetWindowSystem() : nullptr;
  return system != nullptr ? system->GetConnectionDescriptor() : -1;
}

int MPluginWindowServices::GetWakeDescriptor() {
  MWindowSystem* system = context_ != nullptr ? context_->GetWindowSystem() : nullptr;
  return system != nullptr ? system->GetWakeDescriptor() : -1;
}

void MPluginWindowServices::PumpMessages() {
  if (MWindowSystem* system = context_ != nullptr ? context_->GetWindowSystem() : nullptr) system->PumpMessages();
}
