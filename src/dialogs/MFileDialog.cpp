/*
 * Answers the program's open and save questions with a modal window. The constructor builds the
 * path edit, selector, filter button and name edit and joins them by events: a folder change
 * rewrites the path edit, a picked file the name edit, and a chosen filter reaches the selector
 * through ApplyFilter. OnOK checks the name; it and an activated file both end in
 * CloseWithOverwriteCheck. GetFileName and ShortenName are a pair: one adds the current filter's
 * only extension, the other removes it for display. What LoadState restores depends on flags that
 * SetPath and SetFileName set before it runs.
 */
#include "dialogs/MFileDialog.h"

#include "controls/buttons/MButton.h"
#include "controls/content/MControlContent.h"
#include "controls/content/MPanel.h"
#include "controls/edit/MEdit.h"
#include "dialogs/MDirectoryTreeControl.h"
#include "dialogs/MFileListBox.h"
#include "dialogs/MFileOperations.h"
#include "dialogs/MFileQuery.h"
#include "dialogs/MFileSelector.h"
#include "dialogs/MMessageDialogWindow.h"
#include "foundation/MStringFormatter.h"
#include "foundation/MStringList.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/MRect.h"
#include "graphics/MTextLayout.h"
#include "lists/MMenu.h"
#include "platform/system/file_system.h"
#include "streams/MEncoding.h"
#include "streams/module/MFile.h"
#include "streams/module/MPath.h"
#include "streams/xml/MXMLItem.h"
#include "values/MContentRef.h"
#include "windowing/layout/MLayoutSide.h"

#include <climits>

namespace {

constexpr uint32_t kExclusive = MERWLock::kExclusive;
constexpr uint8_t kSingleLineCentred = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;
// Used as the end of a selection: no text is longer, so the whole text is selected without asking
// for its length.
constexpr int32_t kToTheEnd = 2147483647;
constexpr uint16_t kNoPathEdit = 128;
constexpr uint32_t kHelpPageFlag = 8;

MContentRef PlainText(const MString& text) { return MContentRef::FromText(text, kSingleLineCentred); }

// The length test comes first so that Mid never gets a negative start. "Song.TXT" (8) against
// ".txt" (4) compares Mid(4, 4), ".TXT", and matches.
bool EndsWithNoCase(const MString& text, const MString& end) {
  const int32_t n = text.GetLength(), m = end.GetLength();
  return n >= m && CompareNames(text.Mid(n - m, m), end) == 0;
}

// A relative path that climbs with "..", or under a root of its own one
// that starts at "/".
bool LeavesRoot(const MString& path, bool wholeFileSystem) {
  if (!wholeFileSystem && !path.IsEmpty() && path.GetChar(0) == u'/') return true;
  // Under the whole file system a path names its folder from "/".
  if (wholeFileSystem && !path.IsEmpty() && path.GetChar(0) != u'/') return true;
  // Whole parts are compared, so "a/../b" is refused while a folder named "a..b" passes. An empty
  // path has no such part and means the root itself.
  MStringList parts;
  path.Split(u'/', parts);
  for (int32_t i = 0; i < parts.GetCount(); ++i)
    if (parts[i] == MString("..")) return true;
  return false;
}

// Anything at the path, a symbolic link itself included.
bool AnythingAt(const MString& path) {
  vellisant::platform::file_status status;
  return vellisant::platform::link_stat_path(ToUTF8String(path), status) == 0;
}

// Something to open: a link counts as what it leads to.
bool OpenableAt(const MString& path) {
  vellisant::platform::file_status status;
  return vellisant::platform::stat_path(ToUTF8String(path), status) == 0;
}

bool IsFolderAt(const MString& path) {
  vellisant::platform::file_status status;
  return vellisant::platform::stat_path(ToUTF8String(path), status) == 0 && status.is_folder;
}

// Both questions carry the same request; only the dialog's mode differs.
bool AskThroughDialog(MControl* owner, const MFileRequest& request, bool save, MString& path) {
  // The filter and its list live on this stack frame and are declared before the dialog, so they
  // outlive it. The dialog keeps only a pointer to the list and deletes only its own copies. With
  // neither description nor extensions the list stays empty and the dialog gets null, which means
  // no filter button.
  MFileFilter filter = MFileFilter::Build(request.filterDescription, request.extensions);
  MFileFilterList filterList;
  if (!filter.description.IsEmpty() || filter.extensions.GetCount() > 0) filterList.Add(&filter);
  const uint16_t options = request.options != 0 ? uint16_t(request.options) : uint16_t(118);
  MFileDialog dialog(request.dialogID, save, request.title, MString(),
                     filterList.GetCount() > 0 ? &filterList : nullptr, options);
  // Not fixed, so a folder saved under this dialog id may replace the start folder. Without a
  // start folder SetPath is not called and LoadState leaves the saved path alone.
  if (!request.startFolder.IsEmpty()) dialog.SetPath(request.startFolder, false);
  // With a result other than 1 the caller's path stays as it was.
  if (dialog.ShowModal(owner ? owner : MControl::KeepOwner()) != 1) return false;
  path = dialog.GetFilePath();
  return true;
}

class SaveFileQuery final : public MSaveFileQuery {
 public:
  bool AskSavePath(MControl* owner, const MFileRequest& request, MString& path) override {
    return AskThroughDialog(owner, request, true, path);
  }
};

class OpenFileQuery final : public MOpenFileQuery {
 public:
  bool AskOpenPath(MControl* owner, const MFileRequest& request, MString& path) override {
    return AskThroughDialog(owner, request, false, path);
  }
};

// Objects without state and with static lifetime: InstallFileQueries hands out their addresses,
// which must stay valid after it returns.
SaveFileQuery gSaveFileQuery;
OpenFileQuery gOpenFileQuery;

}  // namespace

void MFileDialog::InstallFileQueries() noexcept {
  SetSaveFileQuery(&gSaveFileQuery);
  SetOpenFileQuery(&gOpenFileQuery);
}

MFileDialog::MFileDialog(const MString& id, bool saveMode_, const MString& title, const MString& rootPath,
                         const MFileFilterList* filterList, uint16_t selectorFlags)
    : MControl(nullptr, id), filters(filterList), saveMode(saveMode_), wholeFileSystem_(rootPath.IsEmpty()) {
  MRect area;
  GetMonitorWorkArea(area, this);
  // The edges are inclusive, hence the + 1: a work area from 0 to 1919 gives 1920 / 3 = 640. An
  // empty area gives 1 instead of a zero size.
  const int32_t width = area.IsEmpty() ? 1 : (area.right - area.left + 1) / 3;
  const int32_t height = area.IsEmpty() ? 1 : (area.bottom - area.top + 1) / 3;
  InitAsWindow(nullptr, title, true, {0, 0}, {width, height});
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    // The children's state is not saved wholesale; SaveState and LoadState handle the selector and
    // the custom container by hand, so that the caller's choices can hold parts of it back.
    flags.savesubcontrolstate = false;
    coreFlags.saveOnlyOnOK = true;
    // It waits for the user's answer, not for another window to come to the front.
    coreFlags.closeWhenDeactivated = false;
  }
  SetShowHelp(helpFlags & ~kHelpPageFlag);
  SetHelp(TranslateText(MString(
      "<p><name>File selection window</name> serves to select a file to save data to or load from. You can see a "
      "file selector in the middle of the window. File selector contains a directory tree you use to move across the "
      "file system. In many cases the range is limited to a subtree to maintain better organisation. Next to the tree "
      "you can see list of files present in selected directory. There is a splitter between both of them you can use "
      "to change size of both of the lists.</p>")));

  pathEdit = new MEdit(this, MString("path"), MString(), false);
  AddLabeledControl(*this, PlainText(TranslateText(MString("Path"))), *pathEdit);
  pathEdit->layoutBorder.y = 4;
  pathEdit->enterPressed.AddHandler(this, &MFileDialog::OnPathEntered);
  pathEdit->SetHelp(TranslateText(
      MString("<name>Path</name> contains current path. Write a different one and press enter to get into it.")));
  // Restored only once a caller chose a path.
  pathEdit->flags.enablesavestate = false;
  // The edit is hidden but still made, so the handlers and SetPath can use pathEdit without a null
  // test.
  if ((selectorFlags & kNoPathEdit) != 0) pathEdit->SetVisible(false);

  selector = new MFileSelector(this, MString("fileselector"), rootPath, filterList, selectorFlags);
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    selector->tree->minVisibleRows = 16;
    selector->list->minVisibleRows = 16;
    SetClientControl(selector);
  }
  // These are connected before fileNameEdit exists, and in open mode it never does;
  // UpdateFileNameFromSelection therefore tests it for null.
  selector->folderChanged.AddHandler(this, &MFileDialog::OnFolderChanged);
  selector->selectionChanged.AddHandler(this, &MFileDialog::OnSelectionChanged);
  selector->activated.AddHandler(this, &MFileDialog::OnSelectorActivated);

  MStatic* fileNameLabel = nullptr;
  if (saveMode) {
    fileNameLabel = new MStatic(this, MString("filenamelabel"), PlainText(TranslateText(MString("Filename"))), false);
    fileNameEdit = new MEdit(this, MString("filename"), MString(), false);
    fileNameEdit->SetFocus();
    fileNameEdit->SetHelp(TranslateText(
        MString("<name>Filename</name> contains current filename to save data to. It is modified automatically when "
                "you select an existing file or you can modify it manually.")));
  }

  if (FilterCount() > 0) {
    filterButton = new MButton(this, MString("filter"), PlainText(TranslateText(MString("Filter"))));
    // With a single filter the button only shows which one is in force; there is nothing to choose
    // between.
    filterButton->SetEnabled(FilterCount() >= 2);
    filterButton->onClick.AddHandler(this, &MFileDialog::OnFilterButton);
    filterButton->SetHelp(
        TranslateText(MString("<name>Filter button</name> changes current filter, which modifies files shown in the "
                              "file list. It may also define resulting file extension.")));
    ApplyFilter();
  } else {
    selector->Refresh(MString());
  }

  custom = new MContainer(this, MString("custom"));
  custom->flags.tabstop = false;

  okButton = new MButton(this, MString("ok"), MContentRef::FromIcon(MStdIcon::Ok, 0));
  okButton->SetDefaultButton();
  okButton->onClick.AddHandler(this, &MFileDialog::OnOK);
  cancelButton = new MButton(this, MString("cancel"), MContentRef::FromIcon(MStdIcon::Cancel, 0));
  // Cancel ends the window through its modal value and needs no handler. OK gets no such value
  // here, because OnOK must be able to refuse the name and keep the window open.
  cancelButton->modalValue = MModalValue::Cancel;

  {
    // The layouts change only under the exclusive window lock. The name row is added in save mode
    // alone, which is also the only mode where its label and edit are not null.
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    auto* buttons = new MLayoutBottom(this);
    buttons->AppendControl(*okButton);
    buttons->AppendControl(*cancelButton);
    (new MLayoutBottom(this))->AppendControl(*custom);
    if (filterButton) (new MLayoutBottom(this))->AppendControl(*filterButton);
    if (saveMode) {
      auto* nameRow = new MLayoutBottom(this);
      nameRow->AppendControl(*fileNameLabel);
      nameRow->AppendControl(*fileNameEdit);
    }
  }
  if (!saveMode) selector->list->SetFocus();
}

// Frees the dialog's copy of the current filter and the last filter menu, unless ownsFilterMenu
// was cleared. The caller's filter list is left untouched.
MFileDialog::~MFileDialog() {
  DeleteFileFilters(activeFilter);
  if (ownsFilterMenu) delete filterMenu;
  filterMenu = nullptr;
}

MString MFileDialog::GetFilePath() { return JoinPath(selector->GetFolderPath(), GetFileName()); }

MString MFileDialog::GetFileName() {
  if (!saveMode) return selector->GetCurrentFileName();
  MString name = fileNameEdit->GetText();
  if (currentFilter < 0 || currentFilter >= FilterCount()) return name;
  const MFileFilter* filter = (*filters)[currentFilter];
  // Only a filter with exactly one extension decides the ending; with two or more there is no
  // telling which the user meant. With "txt" alone, "notes" becomes "notes.txt", "notes.TXT"
  // stays, and "notes.doc" becomes "notes.doc.txt".
  if (!filter || filter->extensions.GetCount() != 1) return name;
  const MString extension = filter->GetDefaultExtension();
  if (extension.IsEmpty()) return name;
  const MString dotted = MString(".") + extension;
  // A name typed with its extension keeps it as it is.
  if (EndsWithNoCase(name, dotted)) return name;
  return name + dotted;
}

MString MFileDialog::GetPath() { return selector->GetPath(); }

MString MFileDialog::GetRootPath() { return selector->GetRootPath(); }

void MFileDialog::ShowNotAccessible() {
  MMessageDialogWindow::ShowError(PlainText(TranslateText(MString("Sorry, this directory is not accessible."))), this);
}

void MFileDialog::ShowSelectAFile() {
  MMessageDialogWindow::ShowInformation(PlainText(TranslateText(MString("You have to select a file."))), this);
}

// Refusals return before anything is changed: the selector keeps its folder, the path edit its
// text and the saved-state flag its value. On success the edit is rewritten from the selector's
// path rather than from the argument.
void MFileDialog::SetPath(const MString& path, bool fixed) {
  const MString root = GetRootPath();
  // Checked before the disk is asked about anything outside the root.
  if (LeavesRoot(path, root.IsEmpty())) {
    ShowNotAccessible();
    return;
  }
  const MString full = JoinPath(root, path);
  // An empty path with an empty root stands for the top of the file system. There is no folder
  // name to test then, so the disk check is skipped.
  if (!path.IsEmpty() || !root.IsEmpty()) {
    if (!MFile::DirectoryExists(full)) {
      ShowNotAccessible();
      return;
    }
  }
  {
    MSynchronizationGuard guard(selector->GetWindowLock(), kExclusive);
    selector->tree->SelectPath(path, false);
    selector->Refresh(MString());
  }
  pathEdit->SetText(GetPath());
  // LoadState reads this flag. It starts cleared in the constructor, so a saved path is restored
  // only after a successful call with `fixed` false.
  pathEdit->flags.enablesavestate = !fixed;
}

// Removes just what GetFileName would add again: with "txt" as the only extension "notes.txt"
// shows as "notes", while "notes.doc" is returned whole.
MString MFileDialog::ShortenName(const MString& name) {
  if (currentFilter < 0 || currentFilter >= FilterCount()) return name;
  const MFileFilter* filter = (*filters)[currentFilter];
  if (!filter || filter->extensions.GetCount() != 1) return name;
  if (CompareNames(MFile::GetExtension(name), filter->extensions[0]) != 0) return name;
  return MFile::RemoveExtension(name);
}

void MFileDialog::SetFileName(const MString& name, bool fixed) {
  selector->SelectFile(name);
  // This flag on the selector governs two things in LoadState: the selector's own saved state and
  // the saved file name.
  selector->flags.enablesavestate = !fixed;
  if (!saveMode) return;
  fileNameEdit->SetText(ShortenName(name));
  fileNameEdit->SetSelection(0, kToTheEnd);
}

void MFileDialog::UpdateFileNameFromSelection() {
  if (fileNameEdit == nullptr) return;
  fileNameEdit->SetText(ShortenName(selector->GetCurrentFileName()));
  MSynchronizationGuard guard(fileNameEdit->GetWindowLock(), kExclusive);
  fileNameEdit->SetSelection(0, kToTheEnd);
}

// The selector gets a list holding a copy of the current filter alone, so the caller's other
// filters do not widen what it shows. An index outside the list falls back to 0. The previous copy
// is deleted before the new one is added, so activeFilter holds one entry at most, and a null
// source gives an empty filter.
void MFileDialog::ApplyFilter() {
  if (FilterCount() == 0) {
    selector->SetFilter(nullptr);
    if (filterButton) filterButton->SetVisible(false);
    return;
  }
  if (currentFilter < 0 || currentFilter >= FilterCount()) currentFilter = 0;
  DeleteFileFilters(activeFilter);
  const MFileFilter* source = (*filters)[currentFilter];
  auto* copy = new MFileFilter;
  if (source) {
    copy->description = source->description;
    for (int32_t i = 0; i < source->extensions.GetCount(); ++i) copy->extensions.Add(source->extensions[i]);
  }
  activeFilter.Add(copy);
  selector->SetFilter(&activeFilter);
  if (!filterButton) return;
  filterButton->SetVisible(true);
  filterButton->SetContent(PlainText(GetFileFilterItemText(filters, currentFilter)));
}

void MFileDialog::OnFilterButton(MOnClickParams&) { ShowFilterMenu(); }

void MFileDialog::ShowFilterMenu() {
  if (FilterCount() < 2) return;
  // The previous menu is deleted only when the next one is opened, or in the destructor. It cannot
  // go in OnFilterChosen, which runs inside that menu's own closed event.
  if (ownsFilterMenu) delete filterMenu;
  filterMenu = new MMenu(this, MString("FilterMenu"));
  ownsFilterMenu = true;
  for (int32_t i = 0; i < FilterCount(); ++i) {
    // Each item carries its filter's index as its value; OnFilterChosen turns that value back into
    // currentFilter.
    auto* item = new MMenuItem(GetFileFilterItemText(filters, i), -1, uint64_t(i), true);
    MSynchronizationGuard guard(filterMenu->GetWindowLock(), kExclusive);
    filterMenu->AddItem(item);
  }
  filterMenu->closed.AddHandler(this, &MFileDialog::OnFilterChosen);
  // Returns without waiting for a choice; the answer comes later through the closed event.
  filterMenu->ShowModeless(this);
}

void MFileDialog::OnFilterChosen(MOnNotifyParams&) {
  if (!filterMenu) return;
  const int64_t value = int64_t(filterMenu->chosenValue);
  // The menu may close with a value that is no filter index. With three filters 0 to 2 are taken;
  // 3 or a negative value leaves the current filter in force.
  if (value < 0 || value >= FilterCount()) return;
  currentFilter = int32_t(value);
  ApplyFilter();
}

// Each refusal shows a message and leaves the window open. The name is checked before it is joined
// to the folder, and the disk is asked only about an absolute path.
void MFileDialog::OnOK(MOnClickParams&) {
  const MString name = GetFileName();
  if (name.IsEmpty()) {
    ShowSelectAFile();
    return;
  }
  if (!MFileOperations::IsUsableName(name)) {
    // In save mode the message quotes the text as typed, without the extension GetFileName may
    // have added.
    MFileOperations::RefuseName(this, saveMode ? fileNameEdit->GetText() : name);
    return;
  }
  const MString path = GetFilePath();
  // A relative path would resolve against the host's current folder.
  if (path.IsEmpty() || path.GetChar(0) != u'/') {
    ShowSelectAFile();
    return;
  }
  // Only opening needs an existing target; in save mode a name not yet on the disk is the normal
  // case.
  if (!saveMode && !OpenableAt(path)) {
    ShowSelectAFile();
    return;
  }
  // Refused in both modes. The test follows links, so a link that leads to a folder is refused as
  // well.
  if (IsFolderAt(path)) {
    ShowSelectAFile();
    return;
  }
  CloseWithOverwriteCheck(1);
}

// Only result 1 in save mode asks, and only while askBeforeOverwrite is set; other results close
// at once.
void MFileDialog::CloseWithOverwriteCheck(uint32_t result) {
  if (result == 1 && saveMode && askBeforeOverwrite) {
    const MString path = GetFilePath();
    // AnythingAt looks at the link itself, so a link whose target is gone still brings up the
    // question.
    if (path.IsEmpty() || AnythingAt(path)) {
      const MString text =
          MStringFormatter::Create(TranslateText(MString("Are you sure you want to rewrite file \"{0}\"?")))
              .AddArgument(path)
              .GetResult();
      if (!MMessageDialogWindow::ShowQuestion(PlainText(text), this, false)) return;
    }
  }
  CloseWithResult(result);
}

// A refused path stays in the edit as typed, ready to be corrected, because SetPath returns before
// it rewrites the text.
void MFileDialog::OnPathEntered(MOnNotifyParams&) { SetPath(pathEdit->GetText(), false); }

void MFileDialog::OnFolderChanged(MOnNotifyParams&) { pathEdit->SetText(GetPath()); }

void MFileDialog::OnSelectionChanged(MOnNotifyParams&) {
  const MFileListBoxItem* item = selector->list->GetCurrentItem();
  // Folders and separators are passed over, so a name the user typed survives a walk through the
  // list's folders.
  if (item && !item->isFolder && !item->IsSeparator()) UpdateFileNameFromSelection();
}

void MFileDialog::OnSelectorActivated(MOnNotifyParams&) {
  const MFileListBoxItem* item = selector->list->GetCurrentItem();
  if (!item) return;
  if (item->isFolder) {
    // The item's name is joined to the path relative to the root, which is the form SetPath
    // expects: in "music", activating "live" goes to "music/live".
    SetPath(JoinPath(GetPath(), item->name), false);
    return;
  }
  UpdateFileNameFromSelection();
  CloseWithOverwriteCheck(1);
}

bool MFileDialog::SaveState(MXMLItem& item) {
  MControl::SaveState(item);
  // The qualified call writes MControl's part of the state only, bypassing any override in the
  // selector; the folder and file name are stored below as attributes of the dialog's own item.
  selector->MControl::SaveState(*item.GetOrAddSubItem(MString("Selector")));
  custom->SaveState(*item.GetOrAddSubItem(MString("Custom")));
  if (FilterCount() >= 2) item.SetIntAttribute(MString("filterindex"), currentFilter);
  // Over the whole file system the folder is kept absolute: a special
  // folder the user made the tree's root (Home, Documents) is not the root
  // the next dialog opens with.
  item.SetAttribute(MString("Path"), wholeFileSystem_ ? selector->GetFolderPath() : GetPath());
  item.SetAttribute(MString("FileName"), GetFileName());
  return true;
}

// The order matters. The filter comes first, since ShortenName and GetFileName depend on
// currentFilter; then the path, so that the file name is looked up in the restored folder.
// GetAttribute is called without a name and reads what the HasAttribute just before it found, so
// each pair must stay together.
void MFileDialog::LoadState(MXMLItem& item) {
  MSynchronizationGuard guard(GetWindowLock(), kExclusive);
  MControl::LoadState(item);
  if (selector->flags.enablesavestate) selector->LoadState(*item.GetOrAddSubItem(MString("Selector")));
  custom->LoadState(*item.GetOrAddSubItem(MString("Custom")));
  if (FilterCount() >= 2 && item.HasAttribute(MString("filterindex"))) {
    const int64_t index = ReadMenuItemValue(item.GetAttribute());
    // An index the filters no longer have selects the first.
    currentFilter = index < 0 || index >= FilterCount() ? 0 : int32_t(index);
    ApplyFilter();
  }
  if (saveMode) selector->SelectFile(GetFileName());
  if (pathEdit->flags.enablesavestate && item.HasAttribute(MString("Path"))) SetPath(item.GetAttribute(), false);
  if (selector->flags.enablesavestate && item.HasAttribute(MString("FileName"))) SetFileName(item.GetAttribute(), true);
}
