#pragma once
// What the preset operations need of the window system (MPresetUserInterface)
// answered by the GUI: the message windows for questions and errors, the
// file dialog, MControl::Update, the control behind an event's source and
// the progress window. Installed while a GUI context lives: set when a
// context is made, reset before it goes.
//
// The requesters and owners come as the controls they are (or null).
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

  void UpdateControl(MObject* control) override;
  MObject* GetControl(MObject* source) override;
  // The file dialog's open or save query; without a file dialog the error
  // window says so and nothing is chosen.
  bool ChooseFile(const MPresetFileRequest& request, MObject* owner, MString& path) override;
  // Yes is the default button.
  bool AskQuestion(const MString& text, MObject* owner, bool yesIsDefault = true) override;
  void ShowError(MObject* owner, const MString& message) override;
  // The text-entry dialog without title or on-screen keyboard.
  bool AskText(const MString& prompt, MString& text, MObject* owner) override;
  std::unique_ptr<MPresetProgress> OpenProgress(const MString& text, MObject* parent, int32_t range) override;

 private:
  MPresetWindowServices();
  ~MPresetWindowServices() override;
};

// Registers the services once per process (before the first GUI context);
// later calls change nothing.
void InstallPresetEditor();
