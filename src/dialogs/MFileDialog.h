#pragma once
// The program's own modal window for choosing a file to open or a name to
// save to: a path edit, the file selector, an optional filter button, in
// save mode a file-name edit, a container for the caller's controls, OK and
// Cancel. Result 1 for OK or a file activated, 2 for Cancel; the caller
// then asks GetFilePath.
//
// The path, file name and filter are saved per dialog id (only after OK)
// and restored as far as the caller allows: the path only after a
// SetPath, the file name unless SetFileName fixed it.
//
// Typed names never leave the chosen folder and typed paths never leave
// the root: a name holding "/", "\", a control character, "." or ".." and
// a path with a ".." part are refused. In save mode anything at the path,
// a dangling symbolic link included, asks before it is replaced.
//
// Threads: GUI thread, inside the modal loop.

#include "controls/core/MControl.h"
#include "foundation/MString.h"
#include "streams/module/MFileFilter.h"

#include <cstdint>

class MButton;
class MContainer;
class MEdit;
class MFileSelector;
class MMenu;
class MStatic;
class MXMLItem;

class MFileDialog : public MControl {
 public:
  // The open and save questions of the code above the dialogs answered by
  // this dialog (the whole file system as root, the start folder not fixed).
  static void InstallFileQueries() noexcept;

  // `filters` may be null and is not owned; `flags` go on to the selector
  // (128 also hides the path edit).
  MFileDialog(const MString& id, bool saveMode, const MString& title, const MString& rootPath,
              const MFileFilterList* filters, uint16_t flags);
  ~MFileDialog() override;

  // The selected folder joined with GetFileName.
  MString GetFilePath();
  // Open mode: the list's current file. Save mode: the edit's text, with
  // the current filter's only extension added unless it already ends so.
  MString GetFileName();
  MString GetPath();
  MString GetRootPath();
  // Goes to a folder relative to the root; an inaccessible one is refused
  // with a message and nothing changes. `fixed`: not restored from the
  // saved state.
  void SetPath(const MString& path, bool fixed);
  void SetFileName(const MString& name, bool fixed);
  void ApplyFilter();
  void ShowFilterMenu();
  // Asks before replacing in save mode; No keeps the dialog open.
  void CloseWithOverwriteCheck(uint32_t result);

  void OnOK(MOnClickParams& params);
  void OnPathEntered(MOnNotifyParams& params);
  // The path edit shows the selector's folder.
  void OnFolderChanged(MOnNotifyParams& params);
  // A file picked in the list (not a folder or a separator) becomes the
  // file name.
  void OnSelectionChanged(MOnNotifyParams& params);
  void OnSelectorActivated(MOnNotifyParams& params);

  bool SaveState(MXMLItem& item) override;
  void LoadState(MXMLItem& item) override;

  MEdit* pathEdit = nullptr;
  MFileSelector* selector = nullptr;
  MEdit* fileNameEdit = nullptr;    // save mode only
  MButton* filterButton = nullptr;  // null without filters
  MContainer* custom = nullptr;
  MButton* okButton = nullptr;
  MButton* cancelButton = nullptr;
  MMenu* filterMenu = nullptr;  // the last one shown
  bool ownsFilterMenu = true;
  const MFileFilterList* filters = nullptr;
  int32_t currentFilter = 0;
  MFileFilterList activeFilter;  // one owned copy of the current filter
  bool saveMode = false;
  bool askBeforeOverwrite = true;

 private:
  // Only with a file-name edit: the current item's name, shortened, with
  // the whole text selected.
  void UpdateFileNameFromSelection();
  // The name without the current filter's only extension.
  MString ShortenName(const MString& name);
  int32_t FilterCount() const noexcept { return filters ? filters->GetCount() : 0; }
  void OnFilterButton(MOnClickParams& params);
  void OnFilterChosen(MOnNotifyParams& params);
  void ShowNotAccessible();
  void ShowSelectAFile();

  // Made with an empty root: the saved folder is absolute.
  bool wholeFileSystem_ = false;
};
