#pragma once
// The folder tree of the file browser: the tree control over lazily listed
// folder items, with a root that can be replaced at any time (a folder, a
// standard place, or the empty path: the whole file system, whose first
// level is "/"), selection by a path relative to the root, full paths of
// items, and the storage of the file selector's drives menu.
//
// Names are matched as the file system keeps them: an exact match first,
// else the first that differs only in letter case.
//
// Threads: GUI thread; lookups take the window lock shared, changes
// exclusively. Listings run synchronously under it.

#include "dialogs/MDirectoryTreeDynamic.h"
#include "foundation/MStringList.h"
#include "lists/MTreeControl.h"

#include <cstdint>
#include <string>

class MBitmap;
class MLayout;

// The roots the drives menu offers: "/", then the mount points below
// /media, /mnt and /run/media in the kernel's mount table that can be
// listed, in table order.
void ListLogicalDrives(MStringList& drives);
// The same from a mount table's text (one mount a line, the mount point
// the second field, octal escapes for blanks); readability not checked.
void ParseMountPoints(const std::string& table, MStringList& points);

class MDirectoryTreeControl : public MTreeControlT<MDirectoryTreeDynamic> {
 public:
  using Item = MDirectoryTreeDynamic;

  // With icons the rows are at least 18 (unscaled) high. The root is open.
  MDirectoryTreeControl(MControl* parent, const MString& id, const MString& rootPath, bool showFiles, bool loadIcons);
  ~MDirectoryTreeControl() override;

  // A new root of `path` with the old root's options; every item, the
  // selection and the first row go. With `post`, the change notification
  // and the selection event (no item) are posted.
  void SetRootPath(const MString& path, bool post);
  // Full paths; null: the root's.
  MString GetItemPath(Item* item);
  // The root's path when nothing is selected.
  MString GetSelectedPath();
  // Empty for the whole file system.
  MString GetRootPath();
  // The names below the root down to the selection, joined; empty for the
  // root or no selection.
  MString GetSelectedRelativePath();
  // Walks the "/"-separated names from the root, listing as it goes. A
  // name that is missing gives the deepest folder reached (`nearest`) or
  // null. Under the whole file system a leading "/" is the first name.
  Item* FindItemByRelativePath(const MString& relativePath, bool nearest);
  // Opens the ancestors of the deepest folder the path reaches and selects
  // it.
  void SelectPath(const MString& relativePath, bool post);
  // A standard-place button (its place number attached under key 0):
  // negative the whole file system, else the system folder of that number:
  // under the whole file system that folder is selected, otherwise it
  // becomes the root.
  void OnSpecialFolder(MOnClickParams& params);
  // The drives menu's chosen entry; a negative index (cancelled) or one
  // beyond the list changes nothing.
  void OnDriveChosen(int32_t chosenIndex);

  // The buttons under the tree. Each asks first and does nothing without a
  // selected folder; a refused name or folder, or a failure, is shown to
  // the user, and after a failure the folder concerned is listed again.
  // Create: a new folder (or nested folders) under the selected one, then
  // selected. Rename: the selected folder (never the root). Delete: the
  // selected folder with everything in it (never the root, "/", the home
  // folder or a folder above it).
  void OnCreate(MOnClickParams& params);
  void OnRename(MOnClickParams& params);
  void OnDelete(MOnClickParams& params);

  // "Create", "Rename" and "Delete" into `layout` (null: a new bottom row),
  // without tab stop; under the whole file system a second row with
  // "Root", "Documents", "Home", "Desktop" and "Drives".
  void AddButtons(MLayout* layout, bool noBackground);
  // Lists the drives anew into a fresh menu shown under the tree; the
  // chosen one becomes the root.
  void ShowDrivesMenu();

  MContentRef rootContent;         // "Root" in italics
  MControl* drivesMenu = nullptr;  // built by the file selector
  bool ownsDrivesMenu = true;
  MStringList drivePaths;      // per drives-menu entry
  MList<MBitmap*> driveIcons;  // owned

 private:
  void InstallRootContent();
  void OnDrivesButton(MOnClickParams& params);
  void OnDrivesMenuClosed(MOnNotifyParams& params);
  // Forgets a folder's children and probe, so they are read again; a
  // selection or first row inside moves to the folder.
  void Relist(Item* folder);
};
