#pragma once
// The control-level bodies of the textured style, which lives below the
// controls library: the controls give the style their services once,
// before the first control is prepared (MControl's constructor asks for
// it).
//
// Threads: installing: any thread; the services: GUI thread.

#include "windowing/styles/MTexturedStyle.h"

class MTexturedControlServices final : public MTexturedStyle::ControlServices {
 public:
  // The caption panel (MCaptionPanel) of a control; none for a control
  // record that is not an MControl.
  MControlBase* CreateCaptionPanel(MTexturedStyle::ControlCaptionInstance& instance, MTexturedStyle& style,
                                   MControlBase& control) override;
  void UpdateCaption(MTexturedStyle::ControlCaptionInstance& instance, MTexturedStyle& style,
                     MControlBase& control) override;

  // Gives the textured style these services; repeated calls change nothing.
  static void Install() noexcept;
};
