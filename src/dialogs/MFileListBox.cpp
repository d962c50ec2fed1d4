/*
 * Shows one folder's entries as sorted, owned items and renames or deletes the current one on
 * disk. SetFolder reads the names and rebuilds the list, and ListAgain repeats it after a failed
 * disk operation. OnRename and OnDelete note the current path, ask the user with no lock held,
 * then take the exclusive lock and go on only if that path is still current. When one extension is
 * the only one in force it is hidden from the shown names, and OnRename adds it back.
 */
#include "dialogs/MFileListBox.h"

#include "controls/buttons/MButton.h"
#include "dialogs/MFileOperations.h"
#include "dialogs/MPathIcon.h"
#include "foundation/MException.h"
#include "foundation/MStringList.h"
#include "foundation/Sorting.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/MTextLayout.h"
#include "streams/module/MFile.h"
#include "streams/module/MPath.h"
#include "windowing/layout/MLayoutSide.h"

#include <algorithm>

// Single line, centred vertically.
constexpr uint8_t kTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;

namespace {

bool IsHidden(const MString& name) { return name.GetLength() > 0 && name.GetChar(0) == u'.'; }

// Files before folders, then by the shown text without case.
int32_t CompareItems(const MFileListBoxItem* a, const MFileListBoxItem* b) {
  if (a->isFolder != b->isFolder) return a->isFolder ? 1 : -1;
  return CompareNames(a->displayText, b->displayText);
}

}  // namespace

MContentRef MFileListBoxItem::GetContent(bool) const {
  MContentRef content = MContentRef::FromText(displayText, kTextFlags);
  MContentData& data = content.GetWritableData();
  // An icon with a zero side counts as not loaded: a folder then gets the standard directory icon,
  // and a file shows its text alone.
  if (icon.GetWidth() != 0 && icon.GetHeight() != 0) {
    data.SetBitmap(const_cast<MBitmap*>(&icon));
  } else if (isFolder) {
    data.SetIcon(MStdIcon::Directory);
    data.iconPosition = MContentData::kBelowText;
  }
  return content;
}

MFileListBox::MFileListBox(MControl* parent, const MString& id, bool showFolders_, bool loadIcons_)
    : MListBoxT(parent, id), showFolders(showFolders_), loadIcons(loadIcons_) {
  CreateItemList();
  // The list owns its items, so emptying it in SetFolder also frees them.
  SetOption(kOwnsItems, true);
  if (!loadIcons) return;
  MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
  // Leaves room for the 16-pixel icons SetFolder loads; a larger height already set is kept.
  if (itemHeight < 18) itemHeight = 18;
  if (root->flags.windowCreated) Refresh();
}

bool MFileListBox::HasSingleExtension() const noexcept {
  if (!filter) return false;
  int32_t count = 0;
  // Counts across all filters, so one filter with "txt" gives true, but "txt" and "png" in two
  // separate filters give false.
  for (const MFileFilter* each : *filter)
    if (each) count += each->extensions.GetCount();
  return count == 1;
}

MString MFileListBox::GetDisplayText(const Item& item) const {
  if (item.isFolder || !HasSingleExtension()) return item.name;
  return GetBaseNameOfPath(item.name);
}

void MFileListBox::SetFolder(const MString& folderPath, const MFileFilterList* filterList) {
  MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
  folder = folderPath;
  // Only the pointer is kept. The filter list must outlive its use here, since ListAgain,
  // GetDisplayText and FirstExtension read it later.
  filter = filterList;
  DeleteAllItems();
  CreateItemList();
  MStringList names;
  if (showFolders) {
    MFile::FindFiles(true, false, folder, folder, false, names, nullptr, nullptr);
    for (int32_t i = 0; i < names.GetCount(); ++i) {
      if (IsHidden(names[i])) continue;
      auto* item = new Item;
      item->name = item->displayText = names[i];
      item->isFolder = true;
      // The item joins the list before its icon is loaded, so it already has an owner if the
      // loading throws.
      items->Add(item);
      LoadPathIcon(JoinPath(folder, item->name), item->icon, 16, iconRoot);
    }
    names.Clear();
  }
  MFile::FindFiles(false, true, folder, folder, false, names, filter, nullptr);
  for (int32_t i = 0; i < names.GetCount(); ++i) {
    if (IsHidden(names[i])) continue;
    auto* item = new Item;
    item->name = names[i];
    items->Add(item);
    item->displayText = GetDisplayText(*item);
    if (loadIcons) LoadPathIcon(JoinPath(folder, item->name), item->icon, 16, iconRoot);
  }
  // For an empty folder this passes last = -1, and SortItems returns at once, as it does for a
  // single item.
  SortItems(0, GetCount() - 1);
  Refresh();
}

MString MFileListBox::GetSelectedName() {
  MSynchronizationGuard guard(Lock(), MERWLock::kShared);
  const Item* item = GetCurrentItem();
  return item ? item->displayText : MString();
}

// An empty result means no current entry; OnRename and OnDelete stop on it.
MString MFileListBox::GetCurrentItemPath() {
  MSynchronizationGuard guard(Lock(), MERWLock::kShared);
  const MString text = GetCurrentItemText();
  return text.IsEmpty() ? MString() : JoinPath(folder, text);
}

void MFileListBox::SortItems(int32_t first, int32_t last) {
  MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
  if (!items || first >= last) return;
  QuickSortList(*items, first, last, CompareItems);
}

void MFileListBox::ResortItems() {
  MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
  // After a rename a single item is out of place, and this sort needs few passes over a list that
  // is nearly in order.
  if (items) CocktailSort(items->GetData(), items->GetCount(), CompareItems);
}

// With `detach` the item leaves the list but stays alive and passes to the caller; otherwise it is
// deleted. A bad index throws.
void MFileListBox::RemoveItemAt(int32_t index, bool detach) {
  MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
  if (!items || index < 0 || index >= items->GetCount()) ThrowIndexOutOfRange();
  Item* item = (*items)[index];
  items->RemoveAt(index);
  if (!detach) delete item;
}

MString MFileListBox::FirstExtension() const {
  if (filter)
    for (const MFileFilter* each : *filter)
      if (each && each->extensions.GetCount() > 0) return each->GetDefaultExtension();
  return MString();
}

// Called from catch blocks, where a second MException must not replace the failure about to be
// rethrown, so it is swallowed and the list stays as far as it got.
void MFileListBox::ListAgain() noexcept {
  try {
    SetFolder(folder, filter);
  } catch (const MException&) {
  }
}

void MFileListBox::OnRename(MOnClickParams&) {
  const MString path = GetCurrentItemPath();
  if (path.IsEmpty()) return;
  const MString shown = GetSelectedName();
  const bool isFolder = MFile::IsFolder(path);
  MString name = shown;
  if (!MFileOperations::AskName(this, isFolder ? "Rename directory \"{0}\" to" : "Rename file \"{0}\" to", shown, name))
    return;
  // The user saw the name without its extension, so "b" typed for "a.txt" becomes "b.txt". An
  // empty answer stays empty, so that IsUsableName judges it and not ".txt".
  if (!isFolder && HasSingleExtension() && !name.IsEmpty()) name = name + MString(".") + FirstExtension();
  if (!MFileOperations::IsUsableName(name)) {
    MFileOperations::RefuseName(this, name);
    return;
  }
  // The inner handler lists the folder again while the lock is held. The outer one shows the
  // message after the guard has been released, so no window opens under the lock.
  try {
    MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
    // The dialog let other events run: the entry must still be the one.
    if (GetCurrentItemPath() != path) return;
    try {
      MFile::RenameFile(path, JoinPath(GetFolderOfPath(path), name));
    } catch (const MException&) {
      ListAgain();
      throw;
    }
    Item* item = GetCurrentItem();
    item->name = name;
    item->displayText = GetDisplayText(*item);
    ResortItems();
    // Sorting may have moved the item, so it is found again by name before it is selected.
    const int32_t index = FindItemByName(name);
    if (index >= 0) {
      SetSelected(index, false);
      if (HasOption(kMultiSelect)) {
        SelectAll(false, false);
        SetItemSelected(index, true, false);
      }
    }
    Refresh();
  } catch (const MException& failure) {
    MFileOperations::ShowFailure(this, failure);
  }
}

void MFileListBox::OnDelete(MOnClickParams&) {
  const MString path = GetCurrentItemPath();
  if (path.IsEmpty()) return;
  // A symbolic link counts as a file even if it leads to a folder: the link's own path goes to
  // DeleteFile, and DeleteTree is not run on it.
  const bool isFolder = !MFileOperations::IsLink(path) && MFile::IsFolder(path);
  if (isFolder && MFileOperations::IsProtectedFolder(path)) {
    MFileOperations::RefuseDelete(this);
    return;
  }
  if (!MFileOperations::Confirm(this,
                                isFolder ? "Are you sure you want to delete directory \"{0}\" and all subdirectories?"
                                         : "Are you sure you want to delete file \"{0}\"?",
                                GetSelectedName()))
    return;
  try {
    MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
    // The question let other events run; if another entry is current by now, nothing is deleted.
    if (GetCurrentItemPath() != path) return;
    try {
      if (isFolder) {
        MFileOperations::DeleteTree(path);
      } else {
        MFile::DeleteFile(path);
      }
    } catch (const MException&) {
      // A tree may be partly deleted when the failure comes, so the list is read from the disk
      // again.
      ListAgain();
      throw;
    }
    RemoveItemAt(selectedIndex, false);
    Refresh();
  } catch (const MException& failure) {
    MFileOperations::ShowFailure(this, failure);
  }
}

// Without a layout the buttons get a bottom row of the list box's own, made under the window lock;
// in both cases they act on this list's current entry.
void MFileListBox::AddButtons(MLayout* layout, bool noBackground) {
  MLayout* row = layout;
  if (!row) {
    MSynchronizationGuard guard(GetWindowLock(), MERWLock::kExclusive);
    row = new MLayoutBottom(this);
  }
  MakeBrowserButton(this, *row, "Rename", "rename", noBackground)->onClick.AddHandler(this, &MFileListBox::OnRename);
  MakeBrowserButton(this, *row, "Delete", "delete", noBackground)->onClick.AddHandler(this, &MFileListBox::OnDelete);
}
