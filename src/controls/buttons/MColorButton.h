#pragma once
// Buttons whose face is a colour swatch bound to a colour variable of the
// program, and the colour button whose click is to open the colour editor.
//
// Threads: GUI thread; colour and link changes take the root's window lock.

#include "controls/buttons/MButton.h"
#include "values/MColor.h"

class MColorButton : public MButton {
 public:
  // The link is taken by the link rules: an outside variable is bound, a
  // carried colour is stored in the button's own.
  MColorButton(MControl* parent, const MString& id, const MValueLink<MColor>& link);

  // The button's attributes, then "color" (six or eight hex digits).
  void LoadFromXML(MXMLItem& item) override;
  // 32 x 16 scaled by the style.
  void GetContentSize(int32_t& width, int32_t& height) override;
  // The swatch: the inner rectangle less 4 pixels, outlined in the shape
  // colour and filled with the colour at the shape colour's alpha.
  void DrawContent(MDrawer& drawer) override;
  // "color" as RRGGBBAA; always true.
  bool SaveState(MXMLItem& item) override;
  void LoadState(MXMLItem& item) override;

  // Repaints when the variable in use or the colour changed.
  void SetColorLink(const MValueLink<MColor>& link);
  MColor GetLinkedColor();

  MValueLink<MColor> colorLink;
};

// Clicks as a colour button until the colour editor exists to open.
class MColorSelectButton : public MColorButton {
 public:
  using MColorButton::MColorButton;
};
