/*
 * Builds two forms, a free note with an e-mail field and a set of author fields, and hands out
 * their texts. The constructors set up the window, then add the explanation, a grid and the
 * fields; AddField puts a field into the layout made last, so the order of those statements
 * decides where things go. MNoteWindow also guards what was typed: RequestClose asks before a note
 * is dropped, and ShowModal repeats until the send hook succeeds or the user gives up.
 */
#include "dialogs/MNoteWindow.h"

#include "controls/buttons/MButton.h"
#include "controls/content/MControlContent.h"
#include "controls/edit/MEdit.h"
#include "dialogs/MEditWithHint.h"
#include "dialogs/MMessageDialogWindow.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/MTextLayout.h"
#include "values/MContentRef.h"
#include "windowing/layout/MLayoutGrid.h"
#include "windowing/layout/MLayoutOccupyBorder.h"
#include "windowing/layout/MLayoutSide.h"

namespace {

constexpr uint32_t kExclusive = MERWLock::kExclusive;
constexpr uint8_t kSingleLineCentred = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;
// Lines justified (3), the block centred vertically (8), wrapped.
constexpr uint8_t kJustifiedCentred = MTextLayout::kVerticalCentre | MTextLayout::kJustify;

MString TitleOr(const MString& title, const char* fallback) {
  return title.IsEmpty() ? TranslateText(MString(fallback)) : title;
}

MContentRef Caption(const char* text) {
  return MContentRef::FromText(TranslateText(MString(text)), kSingleLineCentred);
}

// A field with its Key button, in a labelled row of the window's last
// layout.
MEditWithHint* AddField(MControl& window, const char* id, const char* caption, bool optional) {
  auto* field = new MEditWithHint(&window, MString(id), MString(), true);
  AddLabeledControl(window, Caption(caption), *field);
  if (optional) field->SetHintText(TranslateText(MString("Not required")));
  return field;
}

MStaticMultiLine* AddInfo(MControl& window, const MContentRef& content) {
  auto* info = new MStaticMultiLine(&window, MString("info"), MString(), MTextLayout::kVerticalCentre);
  // Replaces the empty text from the constructor, so the content brings its own text flags and
  // bitmap.
  info->SetContent(content);
  info->layoutRatio = {100, 100};
  info->flags.plasticadaptsize = true;
  // Only the layout change needs the lock; the control is set up before it joins a layout.
  MSynchronizationGuard guard(window.GetWindowLock(), kExclusive);
  (new MLayoutTop(&window))->AppendControl(*info);
  return info;
}

}  // namespace

const char* const MNoteWindowWithAttachement::kExplanation =
    "If you click Ok, current settings will be sent to Quorvane. We can then make it public in the next version or "
    "even create a template from it. You can specify info about you, which may be seen by all users of the preset. "
    "Creators of good presets may be also awarded by software for free.";

MNoteWindow::MNoteWindow(MControl* owner, const MString& id, const MString& title, const MContentRef& content)
    : MWindow(nullptr, id) {
  // Inside a host the window stays with the editor: transient for its owner.
  flags.parentedToOwner = owner != nullptr;
  InitAsWindow(owner, TitleOr(title, "Enter your note"), true, {0, 0}, {1, 1});
  // It waits for the user's answer, not for another window to come to the front.
  coreFlags.closeWhenDeactivated = false;
  // Personal data is kept only when the user confirms it.
  coreFlags.saveOnlyOnOK = true;
  // A null content skips the control altogether, so info stays null and must be tested before use.
  if (!content.IsNull()) {
    info = AddInfo(*this, content);
    info->aspectFactor = 2.0f;
  }
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    // The pointer is not kept: the grid is now the window's last layout, and that is where
    // AddField looks for it.
    new MLayoutGrid(this, 2, 0);
  }
  email = AddField(*this, "email", "E-mail", false);

  text = new MMultiLineEdit(this, MString("text"), MString(), true);
  text->SetMultiLine(true);
  text->UpdateScrollBars();
  text->layoutRatio.y = 100;
  // Keeps the free note out of the state that OK saves; the e-mail field stays in it.
  text->flags.enablesavestate = false;
  text->minimalClientSize = {300, 300};
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    SetClientControl(text);
  }
  // An optional, so that the bar can be built here, after the window and its fields, and not
  // together with the members.
  buttons.emplace(this, true);
}

MString MNoteWindow::GetEmailText() { return email->GetText(); }
MString MNoteWindow::GetNoteText() { return text->GetText(); }

// The base class may refuse first, and its refusal is final. An empty note closes without a
// question, whatever the e-mail field holds. Answering No returns false and keeps the window open.
bool MNoteWindow::RequestClose() {
  if (!MWindow::RequestClose()) return false;
  if (text->GetText().IsEmpty()) return true;
  return MMessageDialogWindow::ShowQuestion(
      MContentRef::FromText(TranslateText(MString("Are you sure you want to discard your note?")), kSingleLineCentred),
      this, false);
}

uint32_t MNoteWindow::ShowModal(MControl* owner) {
  for (;;) {
    const uint32_t result = MWindow::ShowModal(owner);
    // The order of the tests matters: a result other than Ok returns without sending, and an empty
    // hook is never called, which would throw. If OK was clicked and send answers false, the loop
    // shows the same window again, with its fields as the user left them.
    if (result != uint32_t(MModalValue::Ok) || !send || send()) return result;
  }
}

MNoteWindowWithAttachement::MNoteWindowWithAttachement(const MString& id, const MString& title) : MWindow(nullptr, id) {
  InitAsWindow(nullptr, TitleOr(title, "Submit preset"), true, {0, 0}, {1, 1});
  // It waits for the user's answer, not for another window to come to the front.
  coreFlags.closeWhenDeactivated = false;
  // Personal data is kept only when the user confirms it.
  coreFlags.saveOnlyOnOK = true;

  MContentRef explanation = MContentRef::FromText(TranslateText(MString(kExplanation)), kJustifiedCentred);
  // Adds the bitmap to the same content as the text, so both reach the info control in one piece.
  MContentData& data = explanation.GetWritableData();
  data.SetStdBitmap(MStdBitmap::Notice);
  data.iconPosition = MContentData::kLeftOfText;
  info = AddInfo(*this, explanation);
  info->minimalClientSize.x = 300;

  MOkCancelButtonBar(this, true);
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    new MLayoutOccupyBorder(this, 0, 8, 0, 8);
    // Nothing may add another layout between this grid and the four fields, or AddField would put
    // its rows there. The button bar is therefore made earlier.
    new MLayoutGrid(this, 2, 0);
  }
  // The calls give the order of the rows. Only the e-mail field goes without the "Not required"
  // hint.
  name = AddField(*this, "name", "Name", true);
  email = AddField(*this, "email", "E-mail", false);
  www = AddField(*this, "www", "Website", true);
  note = AddField(*this, "note", "Notes", true);
}

MString MNoteWindowWithAttachement::GetNameText() { return name->GetText(); }
MString MNoteWindowWithAttachement::GetEmailText() { return email->GetText(); }
MString MNoteWindowWithAttachement::GetWebsiteText() { return www->GetText(); }
MString MNoteWindowWithAttachement::GetNotesText() { return note->GetText(); }
