/*
 * Answers the controls' help and documentation requests itself and passes questions, error
 * messages and text entry to the dialogs below it. Those lower dialogs are optional, so each
 * forwarded call tests the pointer first.
 */
#include "help/MHelpSeam.h"

#include "help/MContextHelp.h"
#include "help/MDocumentationPage.h"

// F1: the help shows when there is some.
void MHelpSeam::ShowHelpWindow(MControl& control) { ShowContextHelp(&control, 0); }

void MHelpSeam::ShowExplicitHelp(MControl& control) { ShowContextHelp(&control, 1); }

// With nothing below, the question counts as answered no.
bool MHelpSeam::AskYesNo(MControl* owner, const MString& caption, const MString& question) {
  return others_ != nullptr && others_->AskYesNo(owner, caption, question);
}

void MHelpSeam::ShowError(MControl* owner, const MString& caption, const MString& message) {
  if (others_ != nullptr) others_->ShowError(owner, caption, message);
}

// With nothing below, false comes back and text keeps what the caller put in it.
bool MHelpSeam::EnterText(MControl* owner, const MString& caption, const MString& prompt, MString& text) {
  return others_ != nullptr && others_->EnterText(owner, caption, prompt, text);
}

void MHelpSeam::WriteDocumentation(MControl& control) { RunDocumentationCommand(control); }
