#include "help/MHelpSeam.h"

#include "help/MDocumentationPage.h"

void MHelpSeam::ShowHelpWindow(MControl& control) {
  if (others_ != nullptr) others_->ShowHelpWindow(control);
}

bool MHelpSeam::AskYesNo(MControl* owner, const MString& caption, const MString& question) {
  return others_ != nullptr && others_->AskYesNo(owner, caption, question);
}

void MHelpSeam::ShowError(MControl* owner, const MString& caption, const MString& message) {
  if (others_ != nullptr) others_->ShowError(owner, caption, message);
}

bool MHelpSeam::EnterText(MControl* owner, const MString& caption, const MString& prompt, MString& text) {
  return others_ != nullptr && others_->EnterText(owner, caption, prompt, text);
}

void MHelpSeam::WriteDocumentation(MControl& control) { RunDocumentationCommand(control); }
