#pragma once
// The file list of the file browser: one folder's files, filtered by
// extension, optionally followed by the folder's subfolders, each with its
// icon. Files come first, then folders, each group by the text shown,
// without case. When the filter admits exactly one extension, files show
// their names without it (the item's name keeps it). Names that begin with
// "." are not listed.
//
// Threads: GUI thread; changes take the window lock exclusively, lookups
// shared. Listings and icons are read synchronously inside the lock.

#include "foundation/MString.h"
#include "graphics/MBitmap.h"
#include "lists/MListBoxT.h"
#include "streams/module/MFileFilter.h"

#include <cstdint>

class MLayout;

class MFileListBoxItem : public MListBoxItemBaseWithFeatures {
 public:
  // Bits of `status`.
  static constexpr uint8_t kSeparator = 1;

  MFileListBoxItem() { flags = kEnabled | kHasCheckBox; }
  MFileListBoxItem(const MFileListBoxItem&) = delete;
  MFileListBoxItem& operator=(const MFileListBoxItem&) = delete;

  // The shown text (flags 24) with the icon before it; a folder without an
  // icon of its own shows the standard folder icon.
  MContentRef GetContent(bool current) const;
  // The key of finding an item: the entry's name, extension included.
  MString GetName() const { return name; }
  // A separator names no file: the list's current text reads as empty.
  bool IsSeparator() const noexcept { return (status & kSeparator) != 0; }
  bool HidesCurrentText() const noexcept { return IsSeparator(); }

  MString name;
  MString displayText;
  bool isFolder = false;
  // Apart from the flag byte, whose low bits are the check state.
  uint8_t status = 0;
  MBitmap icon;  // 0 x 0 when none was loaded
};

class MFileListBox : public MListBoxT<MList<MFileListBoxItem, 2>> {
 public:
  using Item = MFileListBoxItem;

  // With icons the rows are at least 18 (unscaled) high.
  MFileListBox(MControl* parent, const MString& id, bool showFolders, bool loadIcons);

  // Lists `folder` anew: every old item goes, then the files the filter
  // admits (null: every file) and, with folders shown, the subfolders;
  // then sorted. The caller keeps the filter alive while the list uses it.
  void SetFolder(const MString& folderPath, const MFileFilterList* filterList);
  // The current item's shown text; empty without items.
  MString GetSelectedName();
  // The folder joined with the current item's name; empty without one.
  MString GetCurrentItemPath();
  // A file's name without its extension under a single-extension filter,
  // else the name.
  MString GetDisplayText(const Item& item) const;
  // Sorts items first..last into the list's order.
  void SortItems(int32_t first, int32_t last);
  // The nearly sorted list (after a rename) into order again.
  void ResortItems();
  // Removes item `index`, deleting it unless `detach`. Throws "Index out of
  // range." for a bad index, with nothing changed.
  void RemoveItemAt(int32_t index, bool detach);

  // The buttons under the list. Each asks first and does nothing without a
  // current item; a refused name or folder, or a failure, is shown to the
  // user, and after a failure the folder is listed again. Rename: under a
  // single-extension filter a file's name is edited without its extension,
  // which is put back. Delete: a symbolic link goes as a file (the link
  // only); a folder with everything in it (never "/", the home folder or a
  // folder above it).
  void OnRename(MOnClickParams& params);
  void OnDelete(MOnClickParams& params);
  // "Rename" and "Delete" into `layout` (null: a new bottom row), without
  // tab stop.
  void AddButtons(MLayout* layout, bool noBackground);

  MString folder;
  bool showFolders = false;
  bool loadIcons = false;
  const MFileFilterList* filter = nullptr;  // not owned
  // Icons are looked for from an entry up to this folder (empty: the entry
  // only); the file selector sets its tree's root.
  MString iconRoot;

 private:
  bool HasSingleExtension() const noexcept;
  // The first extension of the first filter record that has one.
  MString FirstExtension() const;
  // Lists the folder again after a failed change; its own failure is
  // dropped (the first one is being shown).
  void ListAgain() noexcept;
};
