/*
 * Draws the hint over MEdit's own output while the field is empty and unfocused. SetHintText
 * changes the text under the exclusive window lock, and drawing copies it under a shared one.
 */
#include "dialogs/MEditWithHint.h"

#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/MDrawer.h"
#include "graphics/MRect.h"
#include "graphics/MTextLayout.h"
#include "values/MColor.h"

namespace {

constexpr uint32_t kShared = MERWLock::kShared;
constexpr uint32_t kExclusive = MERWLock::kExclusive;
// One line, vertically centred, as the edit draws its text.
constexpr uint8_t kSingleLineFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;

}  // namespace

void MEditWithHint::SetHintText(const MString& text) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (hint_ == text) return;
  hint_ = text;
  Invalidate();
}

MString MEditWithHint::GetHintText() {
  MSynchronizationGuard guard(Lock(), kShared);
  return hint_;
}

bool MEditWithHint::ShowsHint() {
  MSynchronizationGuard guard(Lock(), kShared);
  return !hint_.IsEmpty() && text.IsEmpty() && root->focusedControl != this;
}

void MEditWithHint::DrawContent(MDrawer& drawer) {
  MEdit::DrawContent(drawer);
  if (!ShowsHint()) return;
  MFont* hintFont = drawer.GetFont(font);
  if (hintFont == nullptr) return;
  MRect r;
  MString shown;
  {
    // The rectangle and the hint are copied together under the lock; the drawing below works on
    // these copies after it is released.
    MSynchronizationGuard guard(Lock(), kShared);
    GetTextRect(r, clientRect);
    shown = hint_;
  }
  MDrawerClipGuard clip(drawer, r);
  MColor color{};
  GetColor(color, MStdColor::Text);
  // Half the text colour's opacity makes the hint faint: 255 becomes 127, blended over the
  // background.
  color.alpha = uint8_t(color.alpha / 2);
  drawer.AlignedTextOut(hintFont, r, shown, kSingleLineFlags, color, MColorOp::Alphablend);
}
