/*
 * Builds rows of standard buttons at a window's bottom edge, either as a small record that keeps
 * the pointers or directly on a control. The layout and buttons are made under the exclusive
 * window lock, which is released while default buttons are set and taken again to append the
 * buttons. OK is appended before Cancel.
 */
#include "controls/core/MOkCancelButtonBar.h"

#include "controls/buttons/MButton.h"
#include "controls/core/MControl.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "windowing/layout/MLayoutSide.h"

namespace {
constexpr uint32_t kExclusive = MERWLock::kExclusive;
}  // namespace

MOkCancelButtonBar::MOkCancelButtonBar(MControl* window, bool withCancel) {
  {
    MSynchronizationGuard guard(window->GetWindowLock(), kExclusive);
    layout = new MLayoutBottom(window);
    okButton = new MButton(window, MString("okbutton"), MButton::kOk);
    okButton->minimalClientSize.y = 20;
  }
  okButton->SetDefaultButton();
  MSynchronizationGuard guard(window->GetWindowLock(), kExclusive);
  layout->AppendControl(*okButton);
  if (withCancel) {
    cancelButton = new MButton(window, MString("cancelbutton"), MButton::kCancel);
    layout->AppendControl(*cancelButton);
  }
}

MCloseButtonBar::MCloseButtonBar(MControl* window) {
  {
    MSynchronizationGuard guard(window->GetWindowLock(), kExclusive);
    layout = new MLayoutBottom(window);
    closeButton = new MButton(window, MString("closebutton"), MButton::kClose);
  }
  closeButton->SetDefaultButton();
  MSynchronizationGuard guard(window->GetWindowLock(), kExclusive);
  layout->AppendControl(*closeButton);
}

void MControl::AddOKCancelButtons(MControl* control, bool flag) {
  MLayoutBottom* layout = nullptr;
  MButton* ok = nullptr;
  MButton* cancel = nullptr;
  {
    MSynchronizationGuard guard(control->GetWindowLock(), kExclusive);
    layout = new MLayoutBottom(control);
    // The new layout is the last in the list; moved to the front, it comes before those the
    // control already has.
    control->layouts.Move(control->layouts.GetCount() - 1, 0);
    ok = new MButton(control, MString("buttonok"), MButton::kOk);
    cancel = new MButton(control, MString("buttoncancel"), MButton::kCancel);
  }
  // With flag true both buttons are still made and placed, but neither goes through
  // SetDefaultButton().
  if (!flag) {
    ok->SetDefaultButton();
    cancel->SetDefaultButton();
  }
  MSynchronizationGuard guard(control->GetWindowLock(), kExclusive);
  layout->AppendControl(*ok);
  layout->AppendControl(*cancel);
}
