#pragma once
// The two forms that collect what the user sends to the maker: a free note
// with an optional e-mail address, and the author details of a preset
// submission. They only collect: their creators show them modally, read
// the fields after OK and send the data themselves. Nothing is checked.
//
// What the user wrote is not dropped by accident: Escape or the close
// control asks first while the note holds text, and with a send hook a
// failed send brings the window back with its text.
//
// The contact fields come back in the next window of the same id: the
// window state (placement and field texts) is saved only when the user
// confirms with OK, so Cancel, Escape and the close control store nothing
// new. The free note of the note window is never saved.
//
// Locks: the window lock is taken exclusively while layouts and the client
// control are set.
//
// Threads: GUI thread.

#include "controls/content/MPanel.h"
#include "controls/core/MOkCancelButtonBar.h"
#include "foundation/MString.h"
#include "streams/net/MNoteSubmission.h"
#include "values/MContentRef.h"

#include <functional>
#include <optional>

class MEdit;
class MEditWithHint;
class MStaticMultiLine;

class MNoteWindow : public MWindow, public MNoteTexts {
 public:
  // A top-level window over the owner (null: none). A null info gives no
  // explanation; an empty title gives "Enter your note".
  MNoteWindow(MControl* owner, const MString& id, const MString& title, const MContentRef& info);

  // Copies of the fields' texts, for the submission.
  MString GetEmailText() override;
  MString GetNoteText() override;

  // While the note holds text: a question (No by default) whether to drop
  // it; true closes.
  bool RequestClose() override;

  // With a send hook, OK runs it and the window ends with OK only when it
  // answers true; otherwise it opens again with what it held. The hook
  // reports its own failure.
  uint32_t ShowModal(MControl* owner) override;
  std::function<bool()> send;

  // Children, owned by the window.
  MStaticMultiLine* info = nullptr;  // null without an explanation
  MEditWithHint* email = nullptr;    // "email", single line
  MEdit* text = nullptr;             // "text", multi-line, never saved
  std::optional<MOkCancelButtonBar> buttons;
};

class MNoteWindowWithAttachement : public MWindow, public MPresetAuthorTexts {
 public:
  // The explanation with the notice bitmap above four single-line fields;
  // no owner. An empty title gives "Submit preset".
  MNoteWindowWithAttachement(const MString& id, const MString& title);

  // Copies of the fields' texts, for the submission.
  MString GetNameText() override;
  MString GetEmailText() override;
  MString GetWebsiteText() override;
  MString GetNotesText() override;

  // The fixed explanation, as written before translation.
  static const char* const kExplanation;

  // Children, owned by the window.
  MStaticMultiLine* info = nullptr;
  MEditWithHint* name = nullptr;   // "name"
  MEditWithHint* email = nullptr;  // "email"
  MEditWithHint* www = nullptr;    // "www"
  MEditWithHint* note = nullptr;   // "note"
};
