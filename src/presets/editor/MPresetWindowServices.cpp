/*
 * Carries the preset operations' requests for user interaction over to the dialogs and windows of
 * the GUI. A single static object is registered as a window service, and its Install and Remove
 * set and clear it as the current MPresetUserInterface. Requesters arrive as MObject pointers and
 * are cast to MControl, so one that is null or not a control reaches the dialogs as a null owner.
 */
#include "presets/editor/MPresetWindowServices.h"

#include "controls/core/MControl.h"
#include "dialogs/MEditTextDialog.h"
#include "dialogs/MFileDialog.h"
#include "dialogs/MFileQuery.h"
#include "dialogs/MMessageDialogWindow.h"
#include "graphics/MTextLayout.h"
#include "presets/editor/MPresetProgressWindow.h"
#include "values/MContentRef.h"

namespace {

// Vertically centred, single line: the message box wraps it.
constexpr uint8_t kMessageTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;

}  // namespace

MPresetWindowServices::MPresetWindowServices() = default;
MPresetWindowServices::~MPresetWindowServices() = default;

MPresetWindowServices& MPresetWindowServices::Register() {
  static MPresetWindowServices services;
  // The static initialiser makes registration run on the first call only; services is constructed
  // before it, so the address handed over is already that of a live object.
  [[maybe_unused]] static const bool registered = MWindows::RegisterService(&services);
  return services;
}

// The context is ignored because the current interface is set globally, not per context.
void MPresetWindowServices::Install(MWindows&) { MPresetUserInterface::Set(this); }

void MPresetWindowServices::Remove() noexcept {
  // Clears the interface only while it is still this object, so that one set by other code in the
  // meantime stays in place.
  if (&MPresetUserInterface::Get() == this) MPresetUserInterface::Set(nullptr);
}

void MPresetWindowServices::UpdateControl(MObject* control) {
  // A null pointer or an object that is not a control fails the cast and is ignored.
  if (MControl* shown = dynamic_cast<MControl*>(control)) shown->Update();
}

MObject* MPresetWindowServices::GetControl(MObject* source) { return dynamic_cast<MControl*>(source); }

bool MPresetWindowServices::ChooseFile(const MPresetFileRequest& request, MObject* requester, MString& path) {
  MControl* owner = dynamic_cast<MControl*>(requester);
  // One missing query is enough to trigger the installation; each branch below then fetches its
  // own query again and still handles null.
  if (GetOpenFileQuery() == nullptr || GetSaveFileQuery() == nullptr) MFileDialog::InstallFileQueries();
  MFileRequest query;
  query.dialogID = request.dialogName;
  query.title = request.title;
  query.filterDescription = request.filter.description;
  // The extensions travel as one string, so two entries a and b become "a;b".
  query.extensions = request.filter.extensions.Join(MString(";"));
  query.options = request.options;
  query.startFolder = request.initialPath;
  if (request.save) {
    MSaveFileQuery* save = GetSaveFileQuery();
    if (save == nullptr) {
      ShowError(owner, NoFileDialogMessage());
      // Without a query, path keeps the value the caller passed in.
      return false;
    }
    return save->AskSavePath(owner, query, path);
  }
  MOpenFileQuery* open = GetOpenFileQuery();
  if (open == nullptr) {
    ShowError(owner, NoOpenFileDialogMessage());
    return false;
  }
  return open->AskOpenPath(owner, query, path);
}

bool MPresetWindowServices::AskQuestion(const MString& text, MObject* owner, bool yesIsDefault) {
  return MMessageDialogWindow::ShowQuestion(MContentRef::FromText(text, kMessageTextFlags),
                                            dynamic_cast<MControl*>(owner), yesIsDefault);
}

void MPresetWindowServices::ShowError(MObject* owner, const MString& message) {
  MMessageDialogWindow::ShowError(MContentRef::FromText(message, kMessageTextFlags), dynamic_cast<MControl*>(owner));
}

bool MPresetWindowServices::AskText(const MString& prompt, MString& text, MObject* owner) {
  return MEditTextDialog::AskText(MContentRef::FromText(prompt, kMessageTextFlags), text, true,
                                  dynamic_cast<MControl*>(owner), MString(), nullptr, false);
}

std::unique_ptr<MPresetProgress> MPresetWindowServices::OpenProgress(const MString& text, MObject* parent,
                                                                     int32_t range) {
  // The caller owns the progress window, which is destroyed with the returned pointer.
  return std::make_unique<MPresetProgressWindow>(text, dynamic_cast<MControl*>(parent), range);
}

void InstallPresetEditor() { MPresetWindowServices::Register(); }
