#pragma once
// The window that asks the user for one text: an optional prompt, an edit
// field holding a proposed text, an on-screen keyboard, OK and optionally
// Cancel. The single-line form ("EditDialog") runs modally through AskText;
// the multi-line form ("EditDialogMultiLine") opens without blocking
// through EditTextModeless and reports an accepted text through
// OnTextAccepted. The dialog checks nothing about the text.
//
// The window's position and size are saved under its id; the editor text
// never is: the sub-control state is off, and a password editor (mask
// character) writes no text even where that flag is turned back on.
//
// Locks: the window lock is taken exclusively while layouts, the client
// control and the editor's settings change.
//
// Threads: GUI thread.

#include "controls/core/MControl.h"
#include "controls/core/MControlDialogs.h"
#include "foundation/MCharFilter.h"
#include "foundation/MString.h"
#include "foundation/threads/MEvent.h"
#include "values/MContentRef.h"

class MButton;
class MEdit;
class MKeyboardControl;
class MStatic;

class MEditTextDialog : public MControl {
 public:
  using TextEvent = MEvent<MOnStringParams, MHandlerNoAdditionals>;

  // The black circle a password editor shows for every character.
  static constexpr char16_t kPasswordChar = u'\u25CF';

  // A top-level window over the owner (null: none), a quarter of the work
  // area wide, sized to its contents at its first layout. A prompt that
  // shows nothing (null, or an empty text without image or rich text)
  // gives no "Info". The proposed text starts selected whole. A null
  // filter takes every character; the filter is not owned. An empty title
  // gives a window without caption.
  MEditTextDialog(MControl* owner, const MContentRef& prompt, const MString& text, bool withCancel,
                  const MString& title, const MCharFilter::Interface* filter, bool password, bool multiLine);
  ~MEditTextDialog() override;

  // The closed notification, then, when the window ended with OK,
  // OnTextAccepted with the editor's text.
  void NotifyClosed() override;

  // Runs the single-line form modally. True and `text` replaced on OK (or
  // Enter); false and `text` unchanged on Cancel, Escape, the close
  // control or an exception (which passes on). The cursor override is
  // cleared while the window is open.
  // With `nearOwner` the window opens beside the owner (PlaceNear).
  static bool AskText(const MContentRef& prompt, MString& text, bool withCancel, MControl* owner, const MString& title,
                      const MCharFilter::Interface* filter, bool password, bool nearOwner = false);
  // Opens the multi-line form without blocking, the handler (null target:
  // none) connected to OnTextAccepted. The caller owns the window and
  // deletes it.
  static MEditTextDialog* EditTextModeless(const MContentRef& prompt, const MString& text,
                                           const MHandlerNoAdditionals& accepted, bool withCancel, MControl* owner,
                                           const MString& title, const MCharFilter::Interface* filter, bool password);

  // Lays the window out once (its size and any saved place) and moves it
  // inside the work area of the monitor it is on, as menus are; AskText
  // and EditTextModeless do it before they show it.
  void PlaceOnScreen();
  // PlaceOnScreen, then below the control (above it where the work area
  // has no room below, else to its right), moved inside the work area: it
  // covers neither the control nor the pointer that asked over it.
  void PlaceNear(MControl& control);

  // Children, owned by the window.
  MStatic* info = nullptr;  // null without a prompt
  MEdit* editor = nullptr;
  MKeyboardControl* keyboard = nullptr;
  MButton* okButton = nullptr;
  MButton* cancelButton = nullptr;  // null without Cancel
  TextEvent OnTextAccepted;
};

// The controls' text entry as the single-line dialog with Cancel, every
// character accepted and the prompt as plain text; the help window, the
// question and the error window go to `others` (none: no help window, the
// question taken as yes, the error not shown).
class MTextEntrySeam final : public MControlDialogs {
 public:
  explicit MTextEntrySeam(MControlDialogs* others = nullptr) noexcept : others_(others) {}

  void ShowHelpWindow(MControl& control) override;
  bool AskYesNo(MControl* owner, const MString& caption, const MString& question) override;
  void ShowError(MControl* owner, const MString& caption, const MString& message) override;
  bool EnterText(MControl* owner, const MString& caption, const MString& prompt, MString& text) override;

 private:
  MControlDialogs* others_;
};
