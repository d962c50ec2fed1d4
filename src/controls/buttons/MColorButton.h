#pragma once
// Buttons whose face is a colour swatch bound to a colour variable of the
// program, and the colour button whose click is to open the colour editor.
//
// Threads: GUI thread; colour and link changes take the root's window lock.

#include "controls/buttons/MButton.h"
#include "values/MColor.h"

#include <atomic>
#include <cstdint>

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

// A colour button whose click opens the colour editor's modal window on
// the button's colour. The editors sit above the controls, so they install
// the window (SelectWindow); without one the click is a plain click.
class MColorSelectButton : public MColorButton {
 public:
  // Runs the modal window on `color` (the button's colour on entry, the
  // editor's colour on return) and answers the modal result. While it is
  // open every change of the editor reaches OnEditorColor.
  using SelectWindow = uint32_t (*)(MColorSelectButton& button, MColor& color);
  // Any thread may read it; the editors' installation writes it once.
  static std::atomic<SelectWindow> selectWindow;

  using MColorButton::MColorButton;

  // The click, then the window: OK (1) keeps the editor's colour, any other
  // result puts the colour of before back; either way the change
  // notification is posted.
  bool Click(int32_t x, int32_t y) override;
  // The colour becomes the button's (a carried colour, so an outside
  // variable follows) and the change notification is posted.
  void OnEditorColor(const MColor& color);
};
