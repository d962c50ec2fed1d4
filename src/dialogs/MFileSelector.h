#pragma once
// The panel in the middle of the file dialog: the folder tree "DirectoryTree"
// and the file list "FileList" side by side in a splitter, both limited to
// the folders under a root (empty: the whole file system). A folder
// activated in the list is opened in the tree; a file activated is reported
// by the activated event. Optional rows of buttons under the tree and the
// list create, rename and delete entries and jump to standard places.
//
// Threads: GUI thread; the operations that change tree, list and filter
// together hold the window lock exclusively.

#include "controls/content/MPanel.h"
#include "foundation/MString.h"
#include "foundation/threads/MEvent.h"
#include "streams/module/MFileFilter.h"

#include <cstdint>

class MDirectoryTreeControl;
class MFileListBox;
class MSplitter;
class MXMLItem;

class MFileSelector : public MPanel {
 public:
  enum Flags : uint16_t {
    kCaptions = 1,
    kTreeButtons = 2,
    kListButtons = 4,
    kTreeIcons = 16,
    kListIcons = 32,
    // With a filter list: no file icons when all filters hold one extension.
    kNoIconsForOneExtension = 64,
    // The tree is hidden and the list fills the selector.
    kNoSplitter = 128,
    kDefault = 118,
  };

  // `filters` may be null; the caller keeps it alive. The root folder is
  // created when missing (a failure leaves the selector on what exists).
  MFileSelector(MControl* parent, const MString& id, const MString& rootPath, const MFileFilterList* filters,
                uint16_t flags);
  ~MFileSelector() override;

  // The selected folder relative to the root; empty for the root itself.
  MString GetPath();
  MString GetFolderPath();
  MString GetRootPath();
  // The name of the list's current item; empty without one.
  MString GetCurrentFileName();
  // Opens the folder in the tree without the folder-changed event and lists
  // it, selecting `selectName` when listed.
  void SetPath(const MString& relativePath, const MString& selectName);
  // Lists the folder again under the new filter (null: none), keeping the
  // current file when it is still shown.
  void SetFilter(const MFileFilterList* filterList);
  // Lists the tree's selected folder; a folder that is gone or unreadable
  // leaves the list disabled and empty.
  using MPanel::Refresh;
  void Refresh(const MString& selectName);
  // Selects the item of that name (case ignored) without notification.
  void SelectFile(const MString& name);

  void OnFolderChanged(MOnNotifyParams& params);
  void OnListActivate(MOnClickParams& params);

  // The window around it may grow in width and height.
  uint8_t GetPlasticDirections() override { return 3; }
  void CollectHelpItems(MXMLItem& help) override;
  bool HasHelpPage() override { return true; }
  // The tree first, then the list on the restored folder.
  void LoadState(MXMLItem& state) override;

  const MFileFilterList* filters = nullptr;  // not owned
  MSplitter* splitter = nullptr;             // null with kNoSplitter
  MDirectoryTreeControl* tree = nullptr;
  MFileListBox* list = nullptr;
  NotifyEvent folderChanged;
  NotifyEvent selectionChanged;
  // Posted for a file double-clicked in the list.
  NotifyEvent activated;
};
