#pragma once
// The controls' dialog seam with the documentation command: everything else
// goes to the seam below it.

#include "controls/core/MControlDialogs.h"

class MHelpSeam final : public MControlDialogs {
 public:
  explicit MHelpSeam(MControlDialogs* others = nullptr) noexcept : others_(others) {}

  void ShowHelpWindow(MControl& control) override;
  void ShowExplicitHelp(MControl& control) override;
  bool AskYesNo(MControl* owner, const MString& caption, const MString& question) override;
  void ShowError(MControl* owner, const MString& caption, const MString& message) override;
  bool EnterText(MControl* owner, const MString& caption, const MString& prompt, MString& text) override;
  void WriteDocumentation(MControl& control) override;

 private:
  MControlDialogs* others_;
};
