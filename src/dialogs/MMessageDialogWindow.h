#pragma once
// The modal message box: a standard bitmap at the left, the message in the
// rest, a row of buttons along the bottom and an extra row above it that a
// show function may fill. Every notice, error and yes/no confirmation of
// the system goes through the four show functions, which build the box,
// run it modally and answer. The dialog stores nothing; a never-again
// choice is the caller's to keep.
//
// Message texts that carry names from the disk or the user belong in plain
// text contents (MContentRef::FromText), never in STML, so that a name can
// neither restyle nor break the message.
//
// Locks: the window lock is taken exclusively while the client control is
// set and while a button's content is replaced (the button's content lock
// nests inside it).
//
// Threads: GUI thread.

#include "controls/core/MControl.h"
#include "controls/core/MControlDialogs.h"
#include "foundation/MString.h"
#include "values/MContentRef.h"

#include <cstdint>

class MButton;
class MLayoutBottom;
class MStatic;

class MMessageDialogWindow : public MControl {
 public:
  static constexpr int32_t kMaxButtons = 8;

  // A top-level window over the owner (null: none) a quarter of the work
  // area wide, not resizable and without saved state. The message is shown
  // through a private copy when the caller still holds it: aligned to the
  // centre, and single-line centred text (flags 24) is made to wrap. The
  // button count is kept within 0..8; the buttons start empty with the
  // modal value ok. A default index outside the buttons leaves no default
  // button and gives no button the focus.
  MMessageDialogWindow(MControl* owner, const MString& title, const MContentRef& text, const MContentRef& image,
                       int32_t buttonCount, int32_t defaultButton);
  ~MMessageDialogWindow() override;

  // Each blocks until the box is closed. An empty title takes the
  // translated default ("Information", "Error", "Question"); a given one is
  // shown unchanged. The cursor override of the GUI context is cleared
  // while the box is open and restored afterwards, also when an exception
  // leaves.
  static void ShowInformation(const MContentRef& text, MControl* owner, const MString& title = MString());
  static void ShowError(const MContentRef& text, MControl* owner, const MString& title = MString());
  // True only for Yes; Escape does nothing and any close but a button
  // answers No.
  static bool ShowQuestion(const MContentRef& text, MControl* owner, bool yesIsDefault,
                           const MString& title = MString());
  // As ShowQuestion with a "Never show this window again." box under the
  // text; `neverAgain` becomes whether it was ticked, whatever the answer.
  static bool ShowQuestionNeverAgain(const MContentRef& text, bool& neverAgain, MControl* owner, bool yesIsDefault,
                                     const MString& title = MString());

  // Children, owned by the window.
  MStatic* info = nullptr;
  MStatic* image = nullptr;
  MButton* buttons[kMaxButtons] = {};
  int32_t buttonCount = 0;
  MLayoutBottom* extraRow = nullptr;
};

// The controls' yes/no question and error window as message boxes; the
// help window and the text entry go to `others` (none: no help window, the
// entry cancelled). Texts arrive as plain strings and are shown as plain
// text; the question has Yes as its default.
class MMessageDialogSeam final : public MControlDialogs {
 public:
  explicit MMessageDialogSeam(MControlDialogs* others = nullptr) noexcept : others_(others) {}

  void ShowHelpWindow(MControl& control) override;
  bool AskYesNo(MControl* owner, const MString& caption, const MString& question) override;
  void ShowError(MControl* owner, const MString& caption, const MString& message) override;
  bool EnterText(MControl* owner, const MString& caption, const MString& prompt, MString& text) override;

 private:
  MControlDialogs* others_;
};
