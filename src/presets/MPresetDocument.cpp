#include "presets/MPresetDocument.h"

#include "foundation/MException.h"
#include "foundation/MList.h"
#include "foundation/MStringFormatter.h"
#include "foundation/MTranslationTable.h"
#include "presets/MPresetPacking.h"
#include "streams/module/MFile.h"
#include "streams/xml/MXMLBoundedLoad.h"

namespace {

constexpr uint32_t kFolderFileOptions = 0x76;

void ReportKeptFile(const MPresetSaveOutcome& outcome, MObject* window) {
  if (outcome.keptUnreadableFile.IsEmpty()) return;
  MPresetUserInterface::Get().ShowError(
      window, MStringFormatter::Create(TranslateText("The presets file could not be read. It has been kept as \"{0}\" "
                                                     "and a new presets file has been started."))
                  .AddArgument(outcome.keptUnreadableFile)
                  .GetResult());
}

}  // namespace

MPresetDocument::MPresetDocument(const MString& rootName) : document_(rootName) {}

void MPresetDocument::Open(const MString& path) {
  path_ = path;
  const MPresetStore::ReadResult read = MPresetStore::Read(path, document_);
  unreadableAtOpen_ = read == MPresetStore::ReadResult::kUnreadable;
  const bool packed = read == MPresetStore::ReadResult::kLoaded && PackPresets(document_) > 0;
  // The folders stand before the write-back, which may fail: the document
  // is shown all the same.
  RebuildFolders();
  if (packed) MPresetStore::Write(document_, path_);
}

MPresetSaveOutcome MPresetDocument::SavePresetFile() {
  MPresetSaveOutcome outcome;
  PackPresets(document_);
  if (unreadableAtOpen_) {
    MXMLItem probe{MString()};
    if (MPresetStore::Read(path_, probe) == MPresetStore::ReadResult::kUnreadable)
      outcome.keptUnreadableFile = MPresetStore::SetAside(path_);
    unreadableAtOpen_ = false;
  }
  MPresetStore::Write(document_, path_);
  outcome.written = true;
  return outcome;
}

void MPresetDocument::ExportFolder(const MPresetTree& node, const MString& filePath) const {
  MPresetStore::Write(*node.element, filePath);
}

MPresetSaveOutcome MPresetDocument::ImportFolder(MPresetTree& node, const MXMLItem& imported) {
  if (!IsOwnNode(&node)) ThrowIndexOutOfRange();
  {
    // Folder names are checked before anything changes: a nameless folder
    // saved into the file would keep every preset window from opening it.
    MPresetTree check;
    check.LoadFolders(const_cast<MXMLItem*>(&imported));
  }
  MXMLItem& folder = *node.element;
  folder.DeleteSubItems();
  folder.CopySubItemsFrom(imported, folder.GetParent(), folder.GetDepth());
  // The nodes below the folder stood for elements just deleted: rebuild
  // them before anything else can fail.
  selected_ = &root_;
  RebuildFolders();
  return SavePresetFile();
}

void MPresetDocument::OnExportFolder(MObject* window) {
  MPresetTree* node = selected_;
  if (node == nullptr || !IsOwnNode(node)) return;
  MPresetUserInterface& ui = MPresetUserInterface::Get();
  MString filePath;
  if (!ui.ChooseFile(GetFolderFileRequest(true), window, filePath)) return;
  try {
    ExportFolder(*node, filePath);
  } catch (const MException& e) {
    ui.ShowError(window, e.GetMessage());
  }
}

bool MPresetDocument::OnImportFolder(MObject* window) {
  MPresetTree* node = selected_;
  if (node == nullptr || !IsOwnNode(node)) return false;
  MPresetUserInterface& ui = MPresetUserInterface::Get();
  MString filePath;
  if (!ui.ChooseFile(GetFolderFileRequest(false), window, filePath)) return false;
  bool changed = false;
  try {
    MXMLItem imported{MString()};
    LoadFileWithin(imported, filePath, MPresetStore::kMaxFileBytes);
    {
      MPresetTree check;
      check.LoadFolders(&imported);
    }
    if (!ui.AskQuestion(TranslateText("This function will replace remove all presets in selected directory and "
                                      "replace them with presets loaded from the file. Are you sure you want to "
                                      "continue?"),
                        window, false))
      return false;
    if (listener_ != nullptr && listener_->ReloadedBeforeWrite()) return false;
    changed = true;
    ReportKeptFile(ImportFolder(*node, imported), window);
  } catch (const MException& e) {
    ui.ShowError(window, e.GetMessage());
  }
  return changed;
}

MPresetFileRequest MPresetDocument::GetFolderFileRequest(bool save) {
  MPresetFileRequest request;
  request.dialogName = "ExportPresets";
  request.save = save;
  request.title = TranslateText(save ? "Export preset directory" : "Import preset directory");
  request.filter.description = TranslateText("Preset directories");
  MString("mpresets").Split(u';', request.filter.extensions);
  request.filter.extensions.Sort();
  request.options = kFolderFileOptions;
  // A start folder lets the dialog restore the folder it was last left in.
  try {
    const MString home = MFile::GetSystemPath(MFile::kUser);
    if (MFile::DirectoryExists(home)) request.initialPath = home;
  } catch (const MException&) {
    // No home folder: the dialog starts at the top of the file system.
  }
  return request;
}

void MPresetDocument::RebuildFolders() {
  MPresetTree::DeleteChildList(root_.children, false);
  selected_ = &root_;
  root_.LoadFoldersKeepingUnnamed(&document_);
  if (listener_ != nullptr) listener_->OnFoldersRebuilt();
}

namespace {

bool Holds(const MPresetTree& tree, const MPresetTree* node) {
  if (&tree == node) return true;
  for (const MPresetTree* child : tree.children)
    if (Holds(*child, node)) return true;
  return false;
}

}  // namespace

// Compares pointers only, so a node the caller kept from before a rebuild
// is refused without being touched.
bool MPresetDocument::IsOwnNode(const MPresetTree* node) { return node != nullptr && Holds(root_, node); }
