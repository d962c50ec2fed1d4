#include "presets/MPresetUserInterface.h"

namespace {

MPresetUserInterface gNoWindowSystem;
MPresetUserInterface* gInstalled = nullptr;

}  // namespace

MPresetUserInterface::~MPresetUserInterface() = default;

void MPresetUserInterface::UpdateControl(MControl*) {}

MControl* MPresetUserInterface::GetControl(MObject*) { return nullptr; }

bool MPresetUserInterface::ChooseFile(const MPresetFileRequest&, MControl*, MString&) { return false; }

bool MPresetUserInterface::AskQuestion(const MString&, MControl*) { return false; }

void MPresetUserInterface::ShowError(MControl*, const MString&) {}

MPresetUserInterface& MPresetUserInterface::Get() { return gInstalled != nullptr ? *gInstalled : gNoWindowSystem; }

MPresetUserInterface* MPresetUserInterface::Set(MPresetUserInterface* ui) {
  MPresetUserInterface* previous = gInstalled;
  gInstalled = ui;
  return previous;
}
