#include "dialogs/MEditTextDialog.h"

#include "controls/buttons/MButton.h"
#include "controls/content/MControlContent.h"
#include "controls/edit/MEdit.h"
#include "controls/edit/MKeyboardControl.h"
#include "dialogs/MCursorOverrideScope.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/MRect.h"
#include "graphics/MTextLayout.h"
#include "graphics/base/MStyle.h"
#include "values/MContentRef.h"
#include "values/MValue.h"
#include "windowing/layout/MLayoutClient.h"
#include "windowing/layout/MLayoutSide.h"

#include <memory>

namespace {

constexpr uint32_t kExclusive = MERWLock::kExclusive;
constexpr uint8_t kSingleLineCentred = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;
// Everything from the first character on: the whole proposal.
constexpr int32_t kToTheEnd = 2147483647;

// An image, rich text, a drawing of its own or a text that is not empty.
bool ShowsSomething(const MContentRef& content) {
  if (content.IsNull()) return false;
  const MContentData& data = content.GetData();
  constexpr uint16_t kShown = MContentData::kImage | MContentData::kSTML | MContentData::kCustom;
  if ((data.flags & kShown) != 0) return true;
  return data.IsTextContent() && !data.GetText(content).IsEmpty();
}

MString WindowId(bool multiLine) { return MString(multiLine ? "EditDialogMultiLine" : "EditDialog"); }

}  // namespace

MEditTextDialog::MEditTextDialog(MControl* owner, const MContentRef& prompt, const MString& text, bool withCancel,
                                 const MString& title, const MCharFilter::Interface* filter, bool password,
                                 bool multiLine)
    : MControl(nullptr, WindowId(multiLine)) {
  // Not placed yet, the control lies at the screen origin.
  MRect area;
  GetMonitorWorkArea(area, this);
  const int32_t width = area.IsEmpty() ? 1 : (area.right - area.left + 1) / 4;
  // Inside a host the dialog stays with the editor: transient for its owner.
  flags.parentedToOwner = owner != nullptr;
  InitAsWindow(owner, title, true, {0, 0}, {width, 1});
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    flags.savesubcontrolstate = false;
    flags.autodetectminimalsize = false;
    // It waits for the user's answer, not for another window to come to the front.
    coreFlags.closeWhenDeactivated = false;
    // The first layout gives the window the size its contents need.
    coreFlags.sizesAdapted = false;
  }
  if (title.IsEmpty()) {
    SetCaptionType(MCaptionType::None);
    // Without a caption the whole window moves it.
    flags.moveByCaption = false;
  }

  MLayoutBottom* buttonRow = nullptr;
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    buttonRow = new MLayoutBottom(this);
  }
  if (ShowsSomething(prompt)) {
    info = new MStatic(this, MString("Info"), prompt, false);
    info->layoutBorder = {5, 10};
  }

  if (!multiLine) {
    if (info) {
      MSynchronizationGuard guard(GetWindowLock(), kExclusive);
      SetClientControl(info);
    }
    editor = new MEdit(this, MString("Editor"), text, false);
  } else {
    editor = new MMultiLineEdit(this, MString("Editor"), text, false);
  }
  editor->SetCharFilter(filter);
  editor->layoutBorder = {5, 5};
  if (password) {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    editor->maskChar = kPasswordChar;
  }
  keyboard = new MKeyboardControl(this, MString("Keyboard"), editor->charFilter, editor->IsMultiLine());
  keyboard->edit = editor;

  if (!multiLine) {
    editor->SetSelection(0, kToTheEnd);
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    (new MLayoutBottom(this))->AppendControl(*keyboard);
    (new MLayoutBottom(this))->AppendControl(*editor);
  } else {
    editor->SetMultiLine(true);
    editor->UpdateScrollBars();
    editor->layoutRatio.y = 100;
    editor->minimalClientSize = {200, 200};
    keyboard->layoutRatio.y = 0;
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    auto* column = new MLayoutVertical(this);
    if (info) {
      info->layoutRatio.y = 0;
      column->AppendControl(*info);
    }
    column->AppendControl(*editor);
    column->AppendControl(*keyboard);
  }

  okButton = new MButton(this, MString("Ok"), MContentRef::FromIcon(MStdIcon::Ok, 0));
  okButton->modalValue = MModalValue::Ok;
  okButton->SetDefaultButton();
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    buttonRow->AppendControl(*okButton);
  }
  if (withCancel) {
    cancelButton = new MButton(this, MString("Cancel"), MContentRef::FromIcon(MStdIcon::Cancel, 0));
    cancelButton->modalValue = MModalValue::Cancel;
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    buttonRow->AppendControl(*cancelButton);
  }
  editor->SetFocus();
}

// The accepted-text event goes before the control part and its children.
MEditTextDialog::~MEditTextDialog() = default;

void MEditTextDialog::NotifyClosed() {
  MControl::NotifyClosed();
  if (modalResult != uint32_t(MModalValue::Ok)) return;
  OnTextAccepted.Fire(MOnStringParams{nullptr, this, editor->GetText()});
}

void MEditTextDialog::PlaceOnScreen() {
  // The first layout sizes the window (and restores a saved place, made
  // for another size perhaps): all of it then goes where it can be seen.
  if (!flags.laidOut) UpdateWindowLayout();
  MovePopupInsideWorkArea(position);
}

void MEditTextDialog::PlaceNear(MControl& control) {
  PlaceOnScreen();
  MRect area;
  GetMonitorWorkArea(area, &control);
  const Point at = control.GetScreenPosition();
  const int32_t w = control.GetCurrentWidth(), h = control.GetCurrentHeight();
  const int32_t height = GetCurrentHeight();
  Point place{at.x, at.y + h};
  if (!area.IsEmpty() && place.y + height - 1 > area.bottom) {
    place.y = at.y - height;
    if (place.y < area.top) place = {at.x + w, at.y};
  }
  MovePopupInsideWorkArea(place);
}

bool MEditTextDialog::AskText(const MContentRef& prompt, MString& text, bool withCancel, MControl* owner,
                              const MString& title, const MCharFilter::Interface* filter, bool password,
                              bool nearOwner) {
  MCursorOverrideScope cursor;
  MEditTextDialog dialog(owner, prompt, text, withCancel, title, filter, password, false);
  if (nearOwner && owner != nullptr) {
    dialog.PlaceNear(*owner);
  } else {
    dialog.PlaceOnScreen();
  }
  if (dialog.ShowModal(owner) != uint32_t(MModalValue::Ok)) return false;
  text = dialog.editor->GetText();
  return true;
}

MEditTextDialog* MEditTextDialog::EditTextModeless(const MContentRef& prompt, const MString& text,
                                                   const MHandlerNoAdditionals& accepted, bool withCancel,
                                                   MControl* owner, const MString& title,
                                                   const MCharFilter::Interface* filter, bool password) {
  MCursorOverrideScope cursor;
  auto dialog = std::make_unique<MEditTextDialog>(owner, prompt, text, withCancel, title, filter, password, true);
  if (accepted.target != nullptr) dialog->OnTextAccepted.AddHandler(accepted);
  dialog->PlaceOnScreen();
  dialog->ShowModeless(owner);
  return dialog.release();
}

// --- the controls' dialog seam ------------------------------------------------------------------

void MTextEntrySeam::ShowHelpWindow(MControl& control) {
  if (others_) others_->ShowHelpWindow(control);
}

bool MTextEntrySeam::AskYesNo(MControl* owner, const MString& caption, const MString& question) {
  return others_ == nullptr || others_->AskYesNo(owner, caption, question);
}

void MTextEntrySeam::ShowError(MControl* owner, const MString& caption, const MString& message) {
  if (others_) others_->ShowError(owner, caption, message);
}

bool MTextEntrySeam::EnterText(MControl* owner, const MString& caption, const MString& prompt, MString& text) {
  // A value's entry opens beside the value, not over the pointer that asked.
  return MEditTextDialog::AskText(MContentRef::FromText(prompt, kSingleLineCentred), text, true, owner, caption,
                                  nullptr, false, true);
}
