#include "presets/MPresetUserInterface.h"

#include "foundation/MException.h"
#include "foundation/MTranslationTable.h"
#include "streams/xml/MXMLItem.h"

namespace {

MPresetUserInterface gNoWindowSystem;
MPresetUserInterface* gInstalled = nullptr;

}  // namespace

MPresetUserInterface::~MPresetUserInterface() = default;

void MPresetUserInterface::UpdateControl(MObject*) {}

MObject* MPresetUserInterface::GetControl(MObject*) { return nullptr; }

bool MPresetUserInterface::ChooseFile(const MPresetFileRequest&, MObject*, MString&) { return false; }

bool MPresetUserInterface::AskQuestion(const MString&, MObject*, bool) { return false; }

void MPresetUserInterface::ShowError(MObject*, const MString&) {}

bool MPresetUserInterface::AskText(const MString&, MString&, MObject*) { return false; }

// Returns a real object and not null, so callers can report progress without a check.
std::unique_ptr<MPresetProgress> MPresetUserInterface::OpenProgress(const MString&, MObject*, int32_t) {
  return std::make_unique<MPresetProgress>();
}

MPresetProgress::~MPresetProgress() = default;

void MPresetProgress::SetText(const MString&) {}

bool MPresetProgress::IsCancelled() { return false; }

void MPresetProgress::Advance(int32_t) {}

void MPresetProgress::KeepAlive() {}

// Cancel is looked at before the bar moves, so work is interrupted only where it calls this; the
// exception unwinds the caller's loop.
void MPresetProgress::AddProgress(int32_t delta) {
  if (IsCancelled()) throw MException(TranslateText("Processing has been cancelled."));
  Advance(delta);
}

MPresetUserInterface& MPresetUserInterface::Get() { return gInstalled != nullptr ? *gInstalled : gNoWindowSystem; }

// Ownership is not taken: the installed object must outlive its use, and the returned pointer lets
// a caller put the previous one back.
MPresetUserInterface* MPresetUserInterface::Set(MPresetUserInterface* ui) {
  MPresetUserInterface* previous = gInstalled;
  gInstalled = ui;
  return previous;
}

bool AskNewPresetName(MXMLItem& element, uint32_t count, MObject* parent, bool skip) {
  if (skip) return true;
  // A count of 4 proposes "Preset 5". The sum is made in 64 bits, so even the largest count does
  // not wrap to 0.
  MString name = TranslateText("Preset ") + MString::FromInteger(int64_t(count) + 1);
  MPresetUserInterface& ui = MPresetUserInterface::Get();
  do {
    // name is both the proposal and the answer. A declined dialog leaves the loop at once, so it
    // also ends when no window system is installed, and the element is not touched.
    if (!ui.AskText(TranslateText("Enter name of the new preset"), name, parent)) return false;
  } while (name.IsEmpty());
  element.SetAttribute("name", name);
  return true;
}
