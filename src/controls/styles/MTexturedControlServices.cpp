#include "controls/styles/MTexturedControlServices.h"

#include "controls/core/MControl.h"
#include "controls/styles/MCaptionPanel.h"

MControlBase* MTexturedControlServices::CreateCaptionPanel(MTexturedStyle::ControlCaptionInstance& instance,
                                                           MTexturedStyle&, MControlBase& control) {
  auto* owner = dynamic_cast<MControl*>(&control);
  return owner ? new MCaptionPanel(*owner, instance) : nullptr;
}

void MTexturedControlServices::UpdateCaption(MTexturedStyle::ControlCaptionInstance& instance, MTexturedStyle& style,
                                             MControlBase& control) {
  if (auto* owner = dynamic_cast<MControl*>(&control)) textured_caption::UpdateCaptionInstance(instance, style, *owner);
}

void MTexturedControlServices::Install() noexcept {
  static MTexturedControlServices services;
  MTexturedStyle::SetControlServices(&services);
}
