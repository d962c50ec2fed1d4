#pragma once
// An edit that shows a hint text (such as "Not required") in a faint text
// colour while it is empty and not focused. The edit itself has no hint
// setting yet; the dialogs' forms use this one until it has.
//
// Threads: GUI thread.

#include "controls/edit/MEdit.h"
#include "foundation/MString.h"

class MEditWithHint : public MEdit {
 public:
  using MEdit::MEdit;

  // The edit's drawing, then the hint over the empty, unfocused field.
  void DrawContent(MDrawer& drawer) override;

  // Exclusive window lock; repaints.
  void SetHintText(const MString& text);
  MString GetHintText();
  // Whether the hint shows now.
  bool ShowsHint();

 private:
  MString hint_;
};
