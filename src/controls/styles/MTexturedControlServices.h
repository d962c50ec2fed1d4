#pragma once
// The control-level bodies of the textured style, which lives below the
// controls library: the controls give the style their services once,
// before the first control is prepared (MControl's constructor asks for
// it).
//
// Threads: installing: any thread; the services: GUI thread.

#include "windowing/styles/MTexturedStyle.h"

class MControl;

class MTexturedControlServices final : public MTexturedStyle::ControlServices {
 public:
  // The caption panel (MCaptionPanel) of a control; none for a control
  // record that is not an MControl.
  MControlBase* CreateCaptionPanel(MTexturedStyle::ControlCaptionInstance& instance, MTexturedStyle& style,
                                   MControlBase& control) override;
  void UpdateCaption(MTexturedStyle::ControlCaptionInstance& instance, MTexturedStyle& style,
                     MControlBase& control) override;
  // Nothing for empty, nobackground and static controls; frames with
  // captions, state images, check boxes, sliders, rotaries and scroll
  // bars by control type.
  void DrawControlBackground(MTexturedStyle& style, MControlBase& control, MDrawer& drawer) override;
  int32_t HandleScrollBarMouse(MTexturedStyle& style, MControlBase& control, const MInputEvent& event) override;
  MStdCursor GetScrollBarCursor(MTexturedStyle& style, const MControlBase& control, int32_t x, int32_t y,
                                MStdCursor cursor) override;

  // A frame kind's images over `rect` and, with a caption, the caption
  // images and text.
  static void DrawFrameAndCaption(MTexturedStyle& style, const MStyleFrameDefinition& frame, MControl& control,
                                  MDrawer& drawer, const MRect& rect, MDrawState state);
  // The caption text centred in the room the caption buttons leave.
  static void DrawCaptionText(MTexturedStyle& style, MControl& control, MDrawer& drawer, const MStyleCaption& caption,
                              MDrawState state);
  // The selector's rectangle of a rotary at normalised value v around the
  // centre with the image's half sizes.
  static MRect RotaryPointerRect(const MStyleRotaryDefinition& rotary, double v, MVector2DT<int32_t> centre,
                                 int32_t halfWidth, int32_t halfHeight);

  // Gives the textured style these services; repeated calls change nothing.
  static void Install() noexcept;
};
