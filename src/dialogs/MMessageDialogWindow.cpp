/*
 * Builds a modal box from a bitmap, a message and a row of buttons, runs it and turns the modal
 * result into the answer. The constructor makes the whole control tree with empty buttons; a show
 * function then fills the buttons it asked for through SetButton or SetYesNo, and only after that
 * calls ShowModal. The dialogs are stack objects, so a box lives for one call. The seam at the end
 * turns plain strings into contents and passes them to the same show functions.
 */
#include "dialogs/MMessageDialogWindow.h"

#include "controls/buttons/MButton.h"
#include "controls/buttons/MCheckBox.h"
#include "controls/content/MControlContent.h"
#include "dialogs/MCursorOverrideScope.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/MRect.h"
#include "graphics/MTextLayout.h"
#include "values/MContentRef.h"
#include "values/MValue.h"
#include "windowing/MWindows.h"
#include "windowing/layout/MLayoutSide.h"

#include <algorithm>

namespace {

constexpr uint32_t kExclusive = MERWLock::kExclusive;
// One line (16), vertically centred (8); without the line bit it wraps.
constexpr uint8_t kSingleLineCentred = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;
constexpr uint8_t kWrappedCentred = MTextLayout::kVerticalCentre;

MString TitleOr(const MString& title, const char* fallback) {
  return title.IsEmpty() ? TranslateText(MString(fallback)) : title;
}

// The index must lie below the count the dialog was built with: the other slots of buttons stay
// null and are not tested here.
void SetButton(MMessageDialogWindow& dialog, int32_t index, const MContentRef& content, MModalValue value) {
  MButton* button = dialog.buttons[index];
  MSynchronizationGuard guard(dialog.GetWindowLock(), kExclusive);
  button->SetContent(content);
  // The show functions compare ShowModal's result with this value, so it must be set before the
  // box runs; until then the button answers Ok.
  button->modalValue = value;
}

// Needs a dialog built with two buttons. Yes takes slot 0 and No slot 1, which is why the question
// functions pass 0 or 1 as the default index.
void SetYesNo(MMessageDialogWindow& dialog) {
  SetButton(dialog, 0,
            MContentRef::FromTextAndIcon(TranslateText(MString("Yes")), MStdIcon::Ok, MContentData::kLeftOfText),
            MModalValue::Yes);
  SetButton(dialog, 1,
            MContentRef::FromTextAndIcon(TranslateText(MString("No")), MStdIcon::Close, MContentData::kLeftOfText),
            MModalValue::No);
  MSynchronizationGuard guard(dialog.GetWindowLock(), kExclusive);
  // Without this Escape would close the box with neither answer chosen.
  dialog.flags.closeonescape = false;
}

}  // namespace

MMessageDialogWindow::MMessageDialogWindow(MControl* owner, const MString& title, const MContentRef& text,
                                           const MContentRef& imageContent, int32_t count, int32_t defaultButton)
    : MControl(nullptr, MString()) {
  // Not placed yet, the control lies at the screen origin.
  MRect area;
  GetMonitorWorkArea(area, this);
  // The right edge is inclusive, hence the + 1: a work area from 0 to 1919 is 1920 wide and gives
  // a box of 480. An empty area falls back to 1, so that the width stays positive; the height of 1
  // below is only a start for the first layout.
  const int32_t width = area.IsEmpty() ? 1 : (area.right - area.left + 1) / 4;
  // Inside a host the box stays with the editor: transient for its owner.
  flags.parentedToOwner = owner != nullptr;
  InitAsWindow(owner, title, true, {0, 0}, {width, 1});
  // It waits for the user's answer, not for another window to come to the front.
  coreFlags.closeWhenDeactivated = false;
  flags.resizableX = flags.resizableY = false;
  flags.autosavestate = false;
  flags.autodetectminimalsize = false;
  // The first layout adapts the window to what it shows.
  coreFlags.sizesAdapted = false;

  image = new MStatic(this, MString("Image"), imageContent, false);

  MContentRef message(text);
  // Writing gives a content the caller still holds a private copy.
  MContentData& data = message.GetWritableData();
  data.alignment = 0;
  // Only the exact value 24 is replaced, by 8. A content with other flags keeps the layout its
  // creator chose.
  if (data.textFlags == kSingleLineCentred) data.textFlags = kWrappedCentred;
  info = new MStatic(this, MString("Info"), message, true);
  info->flags.plasticadaptsize = true;
  info->layoutRatio = {100, 100};
  info->layoutBorder = {10, 10};
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    SetClientControl(info);
  }

  // The clamp keeps the loop below inside the fixed array: a count of 12 gives 8 buttons, a count
  // of -1 gives none.
  buttonCount = std::clamp(count, 0, kMaxButtons);
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    auto* row = new MLayoutBottom(this);
    for (int32_t i = 0; i < buttonCount; ++i) {
      MString id("button");
      id.Append(MString::FromInteger(i));
      buttons[i] = new MButton(this, id, MContentRef::FromText(MString(), kSingleLineCentred));
      buttons[i]->modalValue = MModalValue::Ok;
      row->AppendControl(*buttons[i]);
    }
  }
  // Tested against the clamped count, not the requested one, so a default of 9 out of 12 requested
  // buttons selects nothing instead of reading past the array.
  if (defaultButton >= 0 && defaultButton < buttonCount) {
    buttons[defaultButton]->SetDefaultButton();
    buttons[defaultButton]->SetFocus();
  }
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    // Made after the button row, so it lies above the buttons. It stays empty unless a show
    // function appends to it, as ShowQuestionNeverAgain does.
    extraRow = new MLayoutBottom(this);
    auto* left = new MLayoutLeft(this);
    left->AppendControl(*image);
  }
  SetShowHelp(0);
}

MMessageDialogWindow::~MMessageDialogWindow() = default;

void MMessageDialogWindow::ShowInformation(const MContentRef& text, MControl* owner, const MString& title) {
  // Declared before the dialog and therefore destroyed after it: the cursor override comes back
  // only when the box is gone.
  MCursorOverrideScope cursor;
  MMessageDialogWindow dialog(owner, TitleOr(title, "Information"), text,
                              MContentRef::FromStdBitmap(MStdBitmap::Notice, 0), 1, 0);
  MContentRef face;
  // Starting from an empty content, this gives a button with an icon and no text.
  face.GetWritableData().SetIcon(MStdIcon::Ok);
  SetButton(dialog, 0, face, MModalValue::Ok);
  dialog.ShowModal(KeepOwner());
}

void MMessageDialogWindow::ShowError(const MContentRef& text, MControl* owner, const MString& title) {
  MCursorOverrideScope cursor;
  MMessageDialogWindow dialog(owner, TitleOr(title, "Error"), text,
                              MContentRef::FromStdBitmap(MStdBitmap::Exclamation, 0), 1, 0);
  // The caption says Close, but the button still ends the box with Ok; the result is not used
  // here.
  SetButton(dialog, 0,
            MContentRef::FromTextAndIcon(TranslateText(MString("Close")), MStdIcon::Close, MContentData::kLeftOfText),
            MModalValue::Ok);
  dialog.ShowModal(KeepOwner());
}

bool MMessageDialogWindow::ShowQuestion(const MContentRef& text, MControl* owner, bool yesIsDefault,
                                        const MString& title) {
  MCursorOverrideScope cursor;
  MMessageDialogWindow dialog(owner, TitleOr(title, "Question"), text,
                              MContentRef::FromStdBitmap(MStdBitmap::Question, 0), 2, yesIsDefault ? 0 : 1);
  SetYesNo(dialog);
  // Comparing with Yes alone turns No and a close without a button into false alike.
  return dialog.ShowModal(KeepOwner()) == uint32_t(MModalValue::Yes);
}

bool MMessageDialogWindow::ShowQuestionNeverAgain(const MContentRef& text, bool& neverAgain, MControl* owner,
                                                  bool yesIsDefault, const MString& title) {
  MCursorOverrideScope cursor;
  // Outlives the dialog, whose check box writes it.
  uint8_t ticked = 0;
  MMessageDialogWindow dialog(owner, TitleOr(title, "Question"), text,
                              MContentRef::FromStdBitmap(MStdBitmap::Question, 0), 2, yesIsDefault ? 0 : 1);
  SetYesNo(dialog);
  {
    MSynchronizationGuard guard(dialog.GetWindowLock(), kExclusive);
    auto* box = new MCheckBox(
        &dialog, MString("NeverAgain"),
        MContentRef::FromText(TranslateText(MString("Never show this window again.")), kSingleLineCentred),
        MValueLink<uint8_t>(&ticked));
    // The extra row was made by the constructor, so the box can join it without disturbing the
    // layouts that already exist.
    dialog.extraRow->AppendControl(*box);
  }
  const uint32_t result = dialog.ShowModal(KeepOwner());
  // Written only after ShowModal has returned: if it throws, the caller's variable keeps its old
  // value.
  neverAgain = ticked != 0;
  return result == uint32_t(MModalValue::Yes);
}

// --- the controls' dialog seam ------------------------------------------------------------------

void MMessageDialogSeam::ShowHelpWindow(MControl& control) {
  if (others_) others_->ShowHelpWindow(control);
}

bool MMessageDialogSeam::AskYesNo(MControl* owner, const MString& caption, const MString& question) {
  // The flags passed here are the 24 that the dialog's constructor changes to 8, so a long
  // question wraps even though it is created as single-line text. ShowError below relies on the
  // same step.
  return MMessageDialogWindow::ShowQuestion(MContentRef::FromText(question, kSingleLineCentred), owner, true, caption);
}

void MMessageDialogSeam::ShowError(MControl* owner, const MString& caption, const MString& message) {
  MMessageDialogWindow::ShowError(MContentRef::FromText(message, kSingleLineCentred), owner, caption);
}

bool MMessageDialogSeam::EnterText(MControl* owner, const MString& caption, const MString& prompt, MString& text) {
  // Without another seam the test stops at the null pointer: the answer is false, as for a
  // cancelled entry, and text is left as it was.
  return others_ && others_->EnterText(owner, caption, prompt, text);
}
