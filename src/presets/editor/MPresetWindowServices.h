#pragma once
// What the preset operations need of the window system (MPresetUserInterface)
// answered by the GUI: the message windows for questions and errors, the
// file dialog, MControl::Update, the control behind an event's source and
// the progress window. Installed while a GUI context lives: set when a
// context is made, reset before it goes.
//
// Threads: GUI thread.

#include "presets/MPresetUserInterface.h"
#include "windowing/MWindows.h"

class MPresetWindowServices final : public MPresetUserInterface, public MWindowsService {
 public:
  // The process's services, registered with the GUI context once.
  static MPresetWindowServices& Register();

  void Install(MWindows& context) override;
  void Remove() noexcept override;

  void UpdateControl(MControl* control) override;
  MControl* GetControl(MObject* source) override;
  // The file dialog's open or save query; without a file dialog the error
  // window says so and nothing is chosen.
  bool ChooseFile(const MPresetFileRequest& request, MControl* owner, MString& path) override;
  // Yes is the default button.
  bool AskQuestion(const MString& text, MControl* owner) override;
  void ShowError(MControl* owner, const MString& message) override;
  // The text-entry dialog without title or on-screen keyboard.
  bool AskText(const MString& prompt, MString& text, MControl* owner) override;
  std::unique_ptr<MPresetProgress> OpenProgress(const MString& text, MControl* parent, int32_t range) override;

 private:
  MPresetWindowServices();
  ~MPresetWindowServices() override;
};

// Registers the services once per process (before the first GUI context);
// later calls change nothing.
void InstallPresetEditor();
