/*
 * Shows folders as a tree and lets the user create, rename and delete them or jump to another
 * root. Paths are not stored per item but put together from the names up to the root, so a rename
 * only changes one name. The button handlers ask first, then take the exclusive lock, change the
 * disk and bring the tree into line. After a failure they list the affected folder again and show
 * the message. The tree must not keep selectedItem or firstVisibleItem pointing at deleted items,
 * which SetRootPath and Relist take care of.
 */
#include "dialogs/MDirectoryTreeControl.h"

#include "controls/buttons/MButton.h"
#include "dialogs/MFileOperations.h"
#include "dialogs/MPathIcon.h"
#include "foundation/MException.h"
#include "foundation/MTaggedValue.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/MBitmap.h"
#include "graphics/MTextLayout.h"
#include "graphics/base/MStyle.h"
#include "lists/MMenu.h"
#include "lists/MMenuServices.h"
#include "platform/system/file_system.h"
#include "streams/MEncoding.h"
#include "streams/module/MFile.h"
#include "streams/module/MPath.h"
#include "values/MContentRef.h"
#include "windowing/layout/MLayoutSide.h"

#include <algorithm>
#include <climits>
#include <vector>

// Single line, centred vertically.
constexpr uint8_t kTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;

namespace {

// The child named `name`: exactly, else the first equal but for case.
MDirectoryTreeDynamic* FindChild(MDirectoryTreeDynamic* item, const MString& name) {
  // Names differing only in case can stand side by side, so the search goes on after a loose match
  // in case an exact one follows.
  MDirectoryTreeDynamic* loose = nullptr;
  for (MDirectoryTreeDynamic* child : item->children) {
    if (child->name == name) return child;
    if (!loose && CompareNames(child->name, name) == 0) loose = child;
  }
  return loose;
}

}  // namespace

MDirectoryTreeControl::MDirectoryTreeControl(MControl* parent, const MString& id, const MString& rootPath,
                                             bool showFiles, bool loadIcons)
    : MTreeControlT(parent, id) {
  // Raises the row height to at least 18 when icons are shown; a larger height is kept.
  if (loadIcons) SetItemHeight(std::max(itemHeight, 18));
  rootItem = new Item(rootPath, showFiles, loadIcons);
  rootItem->SetOpen(true);
  InstallRootContent();
}

MDirectoryTreeControl::~MDirectoryTreeControl() {
  // The icons belong to the tree, and so does the menu while ownsDrivesMenu is set.
  for (MBitmap* icon : driveIcons) delete icon;
  driveIcons.Clear();
  if (ownsDrivesMenu) delete drivesMenu;
  drivesMenu = nullptr;
}

// Gives the root its caption, kept in the control and in the root item. A new root item starts
// without it, so this must run again after each replacement of the root, as in SetRootPath.
void MDirectoryTreeControl::InstallRootContent() {
  MContentRef content = MContentRef::FromText(TranslateText(MString("Root")), kTextFlags);
  content.GetWritableData().font = static_cast<int32_t>(MStdFont::Italic);
  MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
  rootContent = content;
  if (rootItem) rootItem->rootContent = content;
}

void MDirectoryTreeControl::SetRootPath(const MString& path, bool post) {
  {
    MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
    // The new root takes over the file and icon options of the old one, so they must be read
    // before it is deleted.
    const uint8_t options = rootItem ? rootItem->options : 0;
    auto* fresh = new Item(path, (options & Item::kShowFiles) != 0, (options & Item::kLoadIcons) != 0);
    DeleteItem(rootItem, false);
    rootItem = fresh;
    // Both pointers may lead into the tree just deleted and must be cleared before anything draws
    // or refreshes.
    selectedItem = firstVisibleItem = nullptr;
    if (root->flags.laidOut) {
      Refresh();
      Invalidate();
    }
    rootItem->SetOpen(true);
    InstallRootContent();
    Refresh();
  }
  // The notifications are posted after the lock is released; `post` false changes the root
  // silently.
  if (!post) return;
  PostNotify();
  PostSelectionChange();
}

MString MDirectoryTreeControl::GetItemPath(Item* item) {
  MSynchronizationGuard guard(Lock(), MERWLock::kShared);
  // No item stands for the root, so GetSelectedPath gives the root path when nothing is selected.
  if (!item) return GetRootPath();
  return item->GetPath();
}

MString MDirectoryTreeControl::GetSelectedPath() {
  MSynchronizationGuard guard(Lock(), MERWLock::kShared);
  return GetItemPath(selectedItem);
}

MString MDirectoryTreeControl::GetRootPath() {
  MSynchronizationGuard guard(Lock(), MERWLock::kShared);
  return rootItem ? rootItem->GetPath() : MString();
}

MString MDirectoryTreeControl::GetSelectedRelativePath() {
  MSynchronizationGuard guard(Lock(), MERWLock::kShared);
  MString path;
  // Walks from the selection up and puts each name in front of what is already there: for c in b
  // in a it takes c, then b, then a. The root's own name is left out, so a selected root, like no
  // selection, gives an empty path.
  for (Item* it = selectedItem; it && it != rootItem; it = it->parent) path = JoinPath(it->name, path);
  return path;
}

MDirectoryTreeControl::Item* MDirectoryTreeControl::FindItemByRelativePath(const MString& relativePath, bool nearest) {
  MSynchronizationGuard guard(Lock(), MERWLock::kShared);
  if (!rootItem) return nullptr;
  MStringList parts;
  // With an empty base path the root stands above the whole file system and its child is named
  // "/". Splitting at the slashes would lose that name, so it is added as the first part.
  if (rootItem->basePath.IsEmpty() && relativePath.GetLength() > 0 && relativePath.GetChar(0) == u'/')
    parts.Add(MString("/"));
  relativePath.Split(u'/', parts);
  Item* node = rootItem;
  // Children are filled in on demand, so each node must be filled before FindChild can search it.
  node->EnsureChildren();
  for (int32_t i = 0; i < parts.GetCount(); ++i) {
    Item* child = FindChild(node, parts[i]);
    // With `nearest` the deepest folder found so far is the answer: if a/b exists and a/b/c does
    // not, a/b/c gives b.
    if (!child) return nearest ? node : nullptr;
    node = child;
    node->EnsureChildren();
  }
  return node;
}

void MDirectoryTreeControl::SelectPath(const MString& relativePath, bool post) {
  MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
  // Asks for the nearest item, so a path that is partly gone selects its last existing folder.
  Item* item = FindItemByRelativePath(relativePath, true);
  if (!item) return;
  // Opens the parents but not the item itself. This and the refresh come before EnsureItemVisible,
  // as an item in a closed folder has no row to scroll to.
  for (Item* p = item->parent; p; p = p->parent) p->SetOpen(true);
  Invalidate();
  Refresh();
  EnsureItemVisible(item);
  SetSelected(item, post);
}

void MDirectoryTreeControl::OnSpecialFolder(MOnClickParams& params) {
  if (!params.source) return;
  // Slot 0 holds the place number that AddButtons attached to the button. A negative number stands
  // for the whole file system.
  const MTaggedValue* place = params.source->attachedData.Get(0);
  if (!place) return;
  const int64_t number = place->GetValue();
  if (number < 0) {
    SetRootPath(MString(), true);
    return;
  }
  const MString path = MFile::GetSystemPath(int32_t(number));
  // Over the whole file system a place is a folder in it, selected and in
  // view, its path in full; a root of its own would show as "Root" with no
  // path.
  if (GetRootPath().IsEmpty() && !path.IsEmpty() && path.GetChar(0) == u'/') {
    SelectPath(path, true);
    return;
  }
  SetRootPath(path, true);
}

void MDirectoryTreeControl::OnDriveChosen(int32_t chosenIndex) {
  // The menu handler passes -1 when nothing was chosen, which ends here.
  if (chosenIndex < 0 || chosenIndex >= drivePaths.GetCount()) return;
  SetRootPath(drivePaths[chosenIndex], true);
}

// Throws away the folder's children so that they are read from disk again. Pointers to items below
// the folder are invalid afterwards, those of the callers included.
void MDirectoryTreeControl::Relist(Item* folder) {
  MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
  if (!folder) return;
  bool moved = false;
  // The selection and the first visible row move up to the folder before its children are deleted,
  // otherwise they would point at freed items.
  if (selectedItem && selectedItem != folder && IsInside(selectedItem, folder)) {
    selectedItem = folder;
    moved = true;
  }
  if (firstVisibleItem && firstVisibleItem != folder && IsInside(firstVisibleItem, folder)) firstVisibleItem = folder;
  folder->DeleteChildren();
  // Marks the folder as not yet filled, so the next EnsureChildren lists it again.
  folder->fillState = 0;
  Refresh();
  // Posted only when the selection really moved to the folder.
  if (moved) PostSelectionChange();
}

void MDirectoryTreeControl::OnCreate(MOnClickParams&) {
  if (!selectedItem) return;
  MString name;
  if (!MFileOperations::AskName(this, "Enter new directory name", MString(), name)) return;
  if (!MFileOperations::IsUsableFolderPath(name)) {
    MFileOperations::RefuseName(this, name);
    return;
  }
  try {
    MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
    // Read again under the lock, because the selection may have changed or gone while the name
    // dialog was open.
    Item* folder = selectedItem;
    if (!folder) return;
    const MString path = JoinPath(GetItemPath(folder), name);
    try {
      MFile::CreatePath(path);
    } catch (const MException&) {
      // A failed call may still have made some of the folders, so the tree is listed again before
      // the failure goes on to the handler below.
      Relist(folder);
      throw;
    }
    Relist(folder);
    // SelectPath walks down from the root item, so the full path is first made relative to the
    // root. The list was refreshed just before, so the new folder can be found.
    SelectPath(MFile::GetRelativePath(path, GetRootPath()), true);
    Refresh();
  } catch (const MException& failure) {
    MFileOperations::ShowFailure(this, failure);
  }
}

void MDirectoryTreeControl::OnRename(MOnClickParams&) {
  Item* item = selectedItem;
  // The root has no parent folder in the tree to be renamed in; this also guarantees that
  // item->parent below is not null.
  if (!item || item == rootItem) return;
  MString name = item->name;
  if (!MFileOperations::AskName(this, "Rename directory \"{0}\" to", item->name, name)) return;
  if (!MFileOperations::IsUsableName(name)) {
    MFileOperations::RefuseName(this, name);
    return;
  }
  try {
    MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
    // The dialog let other events run: the folder must still be the one.
    if (selectedItem != item) return;
    const MString oldPath = GetItemPath(item);
    try {
      MFile::RenameFile(oldPath, JoinPath(GetFolderOfPath(oldPath), name));
    } catch (const MException&) {
      // This deletes `item`, as it is a child of the relisted folder. Nothing after it may use the
      // pointer, and the rethrow sees to that.
      Relist(item->parent);
      throw;
    }
    // Changed only once the disk rename has succeeded. The item stays where it is in the list and
    // keeps its children, whose paths follow the new name.
    item->name = name;
    InvalidateItem(item);
  } catch (const MException& failure) {
    MFileOperations::ShowFailure(this, failure);
  }
}

void MDirectoryTreeControl::OnDelete(MOnClickParams&) {
  Item* item = selectedItem;
  if (!item) return;
  // Worked out before the question, so the protection test and the deletion use the same path.
  const MString path = GetItemPath(item);
  if (item == rootItem || MFileOperations::IsProtectedFolder(path)) {
    MFileOperations::RefuseDelete(this);
    return;
  }
  if (!MFileOperations::Confirm(this, "Are you sure you want to delete directory \"{0}\" and all subdirectories?",
                                item->name))
    return;
  try {
    MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
    // Other events can run while the question is open; if the selection is no longer the confirmed
    // folder, nothing is deleted.
    if (selectedItem != item) return;
    try {
      MFileOperations::DeleteTree(path);
    } catch (const MException&) {
      // What is gone stays gone; the parent shows what remains.
      Relist(item->parent);
      throw;
    }
    // Only after the whole folder is gone from disk does the item leave the tree.
    DeleteItem(item, false);
    Refresh();
  } catch (const MException& failure) {
    MFileOperations::ShowFailure(this, failure);
    // Relist has already moved the selection to the parent and posted the change, so the
    // notification below is skipped.
    return;
  }
  PostSelectionChange();
}

// Collects the mount points of removable and extra drives from the text of a mount table. The
// second blank-separated field of a line is the mount point; a line without a blank is skipped,
// and the last line needs no line end.
void ParseMountPoints(const std::string& table, MStringList& points) {
  size_t start = 0;
  while (start < table.size()) {
    size_t end = table.find('\n', start);
    if (end == std::string::npos) end = table.size();
    const std::string line = table.substr(start, end - start);
    start = end + 1;
    const size_t first = line.find(' ');
    if (first == std::string::npos) continue;
    const size_t second = line.find(' ', first + 1);
    const std::string field =
        line.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    // Blanks, tabs and backslashes of a mount point are written as octal.
    std::string point;
    for (size_t i = 0; i < field.size(); ++i) {
      // Decodes a backslash with three octal digits: \040 is 32, a blank, so /media/My\040Disk
      // becomes /media/My Disk. The bound also lets a tail with only two digits through; the size
      // test below refuses it, and the backslash is copied as it stands.
      if (field[i] == '\\' && i + 3 < field.size() + 1) {
        const std::string digits = field.substr(i + 1, 3);
        if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string::npos) {
          point += char(std::stoi(digits, nullptr, 8));
          i += 3;
          continue;
        }
      }
      point += field[i];
    }
    for (const std::string under : {"/media/", "/mnt/", "/run/media/"}) {
      // The point must be longer than the prefix: /mnt/usb is taken, a file system mounted at /mnt
      // itself is not.
      if (point.size() > under.size() && point.compare(0, under.size(), under) == 0) {
        points.Add(FromUTF8String(point));
        break;
      }
    }
  }
}

void ListLogicalDrives(MStringList& drives) {
  // Added before the table is read, so the list has at least this entry when the read fails.
  drives.Add(MString("/"));
  std::vector<std::uint8_t> data;
  if (vellisant::platform::read_small_regular_file("/proc/self/mounts", 1 << 20, data) != 0) return;
  MStringList points;
  ParseMountPoints(std::string(data.begin(), data.end()), points);
  // A mount point is offered only if its folder can be listed now, for which can_list_folder
  // returns 0.
  for (int32_t i = 0; i < points.GetCount(); ++i)
    if (vellisant::platform::can_list_folder(ToUTF8String(points[i])) == 0) drives.Add(points[i]);
}

// Adds the buttons for folder operations to `layout`, or to a new row at the bottom when it is
// null. Buttons for places and drives follow only if the root path is empty at the time of this
// call.
void MDirectoryTreeControl::AddButtons(MLayout* layout, bool noBackground) {
  MLayout* row = layout;
  if (!row) {
    MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
    row = new MLayoutBottom(this);
  }
  MakeBrowserButton(this, *row, "Create", "create", noBackground)
      ->onClick.AddHandler(this, &MDirectoryTreeControl::OnCreate);
  MakeBrowserButton(this, *row, "Rename", "rename", noBackground)
      ->onClick.AddHandler(this, &MDirectoryTreeControl::OnRename);
  MakeBrowserButton(this, *row, "Delete", "delete", noBackground)
      ->onClick.AddHandler(this, &MDirectoryTreeControl::OnDelete);
  if (!GetRootPath().IsEmpty()) return;
  MLayout* places = nullptr;
  {
    MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
    places = new MLayoutBottom(this);
  }
  const struct {
    const char* text;
    int32_t place;
  } kPlaces[] = {{"Root", -1}, {"Documents", 4}, {"Home", 2}, {"Desktop", 12}};
  for (const auto& place : kPlaces) {
    MButton* button = MakeBrowserButton(this, *places, place.text, place.text, noBackground);
    // OnSpecialFolder serves all four place buttons and tells them apart by this number.
    button->attachedData.Set(0, MTaggedValue::FromValue(place.place));
    button->onClick.AddHandler(this, &MDirectoryTreeControl::OnSpecialFolder);
  }
  MakeBrowserButton(this, *places, "Drives", "Drives", noBackground)
      ->onClick.AddHandler(this, &MDirectoryTreeControl::OnDrivesButton);
}

void MDirectoryTreeControl::OnDrivesButton(MOnClickParams&) { ShowDrivesMenu(); }

// Builds the menu anew on each call, so the list matches the drives present now. The old menu goes
// before the icons its items were given.
void MDirectoryTreeControl::ShowDrivesMenu() {
  drivePaths.Clear();
  ListLogicalDrives(drivePaths);
  if (ownsDrivesMenu) delete drivesMenu;
  drivesMenu = nullptr;
  for (MBitmap* icon : driveIcons) delete icon;
  driveIcons.Clear();
  auto* menu = new MMenu(this, MString("DrivesMenu"));
  drivesMenu = AsControl(menu);
  ownsDrivesMenu = true;
  // The index into drivePaths is the item's value, so the list must stay unchanged until the menu
  // closes.
  for (int32_t i = 0; i < drivePaths.GetCount(); ++i) {
    auto* icon = new MBitmap;
    driveIcons.Add(icon);
    LoadPathIcon(drivePaths[i], *icon, 16, MString());
    // A path without an icon of its own leaves the bitmap with width 0 and gets the standard
    // folder icon.
    MMenuItem* item = icon->GetWidth() > 0
                          ? new MMenuItem(drivePaths[i], icon, uint64_t(i), true)
                          : new MMenuItem(drivePaths[i], int32_t(MStdIcon::Directory), uint64_t(i), true);
    MSynchronizationGuard guard(menu->GetWindowLock(), MERWLock::kExclusive);
    menu->AddItem(item);
  }
  // Attached before the menu is shown. ShowModeless does not deliver the choice as a result, so
  // OnDrivesMenuClosed reads it from the menu, and the paths and icons have to be members to last
  // until then.
  menu->closed.AddHandler(this, &MDirectoryTreeControl::OnDrivesMenuClosed);
  menu->ShowModeless(this);
}

void MDirectoryTreeControl::OnDrivesMenuClosed(MOnNotifyParams&) {
  MMenu* menu = AsMenu(drivesMenu);
  if (!menu) return;
  const int64_t value = int64_t(menu->chosenValue);
  // Values outside 0 to INT32_MAX become -1, which OnDriveChosen ignores; without this test a
  // large value could be cut down to a valid index.
  OnDriveChosen(value < 0 || value > INT32_MAX ? -1 : int32_t(value));
}
