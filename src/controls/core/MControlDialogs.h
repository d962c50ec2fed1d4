#pragma once
// The windows the controls open but do not build: the help window (rich
// text), the yes/no question, the error window and the text entry
// (dialogs). The libraries that build them install an implementation; until
// then there is none and the controls answer neutrally (no help window, the
// question not asked and taken as yes, the error not shown, the entry
// cancelled).
//
// Threads: GUI thread; installing and removing: any thread.

#include "foundation/MString.h"

class MControl;

class MControlDialogs {
 public:
  // Shows the help of the control (the one under the pointer or the one
  // that asked) in the GUI context's help window.
  virtual void ShowHelpWindow(MControl& control) = 0;
  // The same asked for explicitly (the caption's Help button): the user is
  // told when the control has no help. Here: ShowHelpWindow.
  virtual void ShowExplicitHelp(MControl& control) { ShowHelpWindow(control); }
  // A modal yes/no question over the owner (null: none); true for yes.
  virtual bool AskYesNo(MControl* owner, const MString& caption, const MString& question) = 0;
  virtual void ShowError(MControl* owner, const MString& caption, const MString& message) = 0;
  // A modal text entry; `text` is the proposal and, on OK (true), the answer.
  virtual bool EnterText(MControl* owner, const MString& caption, const MString& prompt, MString& text) = 0;
  // Writes the HTML documentation of the control's window (the Help caption
  // button clicked with Ctrl, Alt and Shift). Nothing until the
  // documentation generator provides it.
  virtual void WriteDocumentation(MControl& control) { (void)control; }

 protected:
  ~MControlDialogs() = default;
};

// Null while nothing is installed.
MControlDialogs* GetControlDialogs() noexcept;
void SetControlDialogs(MControlDialogs* dialogs) noexcept;
