/*
 * Couples a folder tree with a file list: the tree's selection decides the folder, Refresh lists
 * it, and clicks in the list go out as the selector's own events. SetPath, SetFilter, LoadState
 * and the tree's change handler all end up in Refresh, which alone decides whether the list is
 * filled or disabled. These methods call each other with the exclusive window lock already held,
 * so the lock has to admit the same thread again.
 */
#include "dialogs/MFileSelector.h"

#include "controls/arrange/MSplitter.h"
#include "dialogs/MDirectoryTreeControl.h"
#include "dialogs/MFileListBox.h"
#include "foundation/MException.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "platform/system/file_system.h"
#include "streams/MEncoding.h"
#include "streams/module/MFile.h"
#include "streams/module/MPath.h"
#include "streams/xml/MXMLItem.h"

namespace {

constexpr uint32_t kExclusive = MERWLock::kExclusive;

// Adds up over all filters, skipping null records: one filter with one extension and another with
// two give 3, so the constructor keeps the icons.
int32_t CountExtensions(const MFileFilterList& filterList) {
  int32_t count = 0;
  for (int32_t i = 0; i < filterList.GetCount(); ++i)
    if (filterList[i]) count += filterList[i]->extensions.GetCount();
  return count;
}

// A folder to list: the whole file system's top, or a folder that exists and
// can be read.
bool IsUsableFolder(const MString& path) {
  return path.IsEmpty() || vellisant::platform::can_list_folder(ToUTF8String(path)) == 0;
}

// Hands the list's left click on as the selector's selection change, posted
// when it came posted.
class ClickRelay : public MEventTarget {
 public:
  explicit ClickRelay(MControl::NotifyEvent& target) : target_(target) {}
  void Run(MOnClickParams& params) {
    const MOnNotifyParams notify{nullptr, params.source};
    if (params.processor != nullptr) {
      target_.Post(params.processor, notify);
    } else {
      // `notify` is const, so Fire gets a copy that handlers may change.
      MOnNotifyParams copy = notify;
      target_.Fire(copy);
    }
  }

 private:
  // Refers to the selector's event and does not own it, so the relay must not run once that event
  // is gone.
  MControl::NotifyEvent& target_;
};

}  // namespace

MFileSelector::MFileSelector(MControl* parent, const MString& id, const MString& rootPath,
                             const MFileFilterList* filterList, uint16_t flags)
    : MPanel(parent, id, false), filters(filterList) {
  // The parent of both tree and list: the splitter when there is one, else the selector itself.
  MControl* holder = this;
  if ((flags & kNoSplitter) == 0) {
    splitter = new MSplitter(this, MString("splitter"), false);
    splitter->SetGridSize({2, 1});
    splitter->flags.useparenthelp = true;
    MSynchronizationGuard guard(Lock(), kExclusive);
    SetClientControl(splitter);
    holder = splitter;
  }

  tree = new MDirectoryTreeControl(holder, MString("DirectoryTree"), rootPath, false, (flags & kTreeIcons) != 0);
  if ((flags & kCaptions) != 0) tree->SetCaption(TranslateText(MString("Directory tree")), MCaptionType(1));
  tree->onSelectionChange.AddHandler(this, &MFileSelector::OnFolderChanged);
  tree->flags.useparenthelp = true;
  tree->minVisibleRows = 4;
  if ((flags & kTreeButtons) != 0) tree->AddButtons(nullptr, false);
  // With the handler above, one change of folder lists the files and is passed on through both
  // `folderChanged` and `changed`.
  tree->onSelectionChange.AddHandler(&folderChanged, &NotifyEvent::Relay);
  tree->onSelectionChange.AddHandler(&changed, &NotifyEvent::Relay);

  bool icons = (flags & kListIcons) != 0;
  // Overrides kListIcons: kDefault (118 = 2 + 4 + 16 + 32 + 64) asks for list icons, yet a filter
  // list with a single extension in total turns them off.
  if (filterList && (flags & kNoIconsForOneExtension) != 0 && CountExtensions(*filterList) == 1) icons = false;

  list = new MFileListBox(holder, MString("FileList"), false, icons);
  list->iconRoot = rootPath;
  if ((flags & kCaptions) != 0) list->SetCaption(TranslateText(MString("Available files")), MCaptionType(1));
  list->flags.useparenthelp = true;
  list->minVisibleRows = 4;
  list->doubleClicked.AddHandler(this, &MFileSelector::OnListActivate);
  if ((flags & kListButtons) != 0) list->AddButtons(nullptr, false);
  list->onSelectionChange.AddHandler(&changed, &NotifyEvent::Relay);
  // Click events carry other parameters than notifications, so `selectionChanged` cannot be
  // connected directly; the relay converts them and is handed to the selector to own.
  auto* relay = new ClickRelay(selectionChanged);
  AddOwnedObject(relay);
  list->clicked.AddHandler(relay, &ClickRelay::Run);

  // The tree exists even without a splitter, only hidden, because GetPath, GetFolderPath and
  // Refresh take the folder from it.
  if (!splitter) {
    tree->SetVisible(false);
    MSynchronizationGuard guard(Lock(), kExclusive);
    SetClientControl(list);
  } else {
    splitter->SetControl({0, 0}, tree);
    splitter->SetControl({1, 0}, list);
  }

  try {
    MFile::CreatePath(rootPath);
  } catch (const MException&) {
    // A root that cannot be made leaves the selector on what exists.
  } catch (...) {
    ReportUnexpectedException(MString("MFileSelector::MFileSelector create root path ") + rootPath);
  }
}

// The events go before the control part and its children.
MFileSelector::~MFileSelector() = default;

MString MFileSelector::GetPath() {
  MSynchronizationGuard guard(Lock(), MERWLock::kShared);
  return tree->GetSelectedRelativePath();
}

MString MFileSelector::GetFolderPath() { return tree->GetSelectedPath(); }

MString MFileSelector::GetRootPath() { return tree->GetRootPath(); }

MString MFileSelector::GetCurrentFileName() { return list->GetCurrentItemText(); }

void MFileSelector::SetPath(const MString& relativePath, const MString& selectName) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  // The tree raises no event here, so OnFolderChanged does not run and the listing has to be asked
  // for explicitly, which also lets `selectName` through.
  tree->SelectPath(relativePath, false);
  Refresh(selectName);
}

void MFileSelector::SetFilter(const MFileFilterList* filterList) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  // Stored before the call, since Refresh hands `filters` to the list.
  filters = filterList;
  Refresh(GetCurrentFileName());
}

void MFileSelector::Refresh(const MString& selectName) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  const MString folder = tree->GetSelectedPath();
  if (IsUsableFolder(folder)) {
    if (!list->flags.enabled) list->SetEnabled(true);
    list->SetFolder(folder, filters);
    // The list always has a current row: a fresh listing starts at the top
    // rather than at the old folder's row number.
    if (list->GetCount() > 0) list->SetSelected(0, false);
    // A name that is not listed changes nothing, so the top row stays current.
    if (!selectName.IsEmpty()) SelectFile(selectName);
    return;
  }
  if (list->flags.enabled) {
    // The focus is read before disabling, which might already change it, and is then moved on so
    // that the keyboard is not left in a disabled list.
    const bool focused = list->HasFocus();
    list->SetEnabled(false);
    if (focused) list->FocusNextControl();
  }
  // Removes the previous folder's files, which would otherwise stay on show.
  list->DeleteAllItems();
  list->Refresh();
}

void MFileSelector::SelectFile(const MString& name) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  const int32_t index = list->FindItemByName(name);
  if (index < 0) return;
  list->SetSelected(index, false);
  // In a multi-select list the current row and the selected marks are set separately, so the old
  // marks are cleared before this one is set.
  if ((list->options & MFileListBox::kMultiSelect) != 0) {
    list->SelectAll(false, false);
    list->SetItemSelected(index, true, false);
  }
}

void MFileSelector::OnFolderChanged(MOnNotifyParams&) { Refresh(MString()); }

void MFileSelector::OnListActivate(MOnClickParams&) {
  const MFileListBoxItem* item = list->GetCurrentItem();
  if (!item) return;
  if (item->isFolder) {
    // With "a" open, activating folder "b" opens "a/b"; the empty name leaves the top row current.
    SetPath(JoinPath(GetPath(), item->name), MString());
    return;
  }
  // Posted rather than fired, so the handlers do not run inside the list's double-click handling.
  activated.Post(MOnNotifyParams{nullptr, this});
}

void MFileSelector::CollectHelpItems(MXMLItem& help) {
  MPanel::CollectHelpItems(help);
  help.SetAttribute(MString("controlname"), TranslateText(MString("File selector")));
  help.SetAttribute(
      MString("control"),
      TranslateText(MString(
          "File selector contains a directory tree you use to move across the file system. In many cases the range is "
          "limited to a subtree to maintain better organisation. Next to the tree you can see list of files present in "
          "selected directory. There is a splitter between both of them you can use to change size of both of the "
          "lists.")));
}

void MFileSelector::LoadState(MXMLItem& state) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  // The state is loaded twice. This pass leaves the list out and restores the tree, so that
  // Refresh can fill the list from the restored folder.
  list->flags.enablesavestate = false;
  MPanel::LoadState(state);
  list->flags.enablesavestate = true;
  Refresh(MString());
  // The second pass leaves the tree out and gives the list its state now that its items exist; in
  // a single pass that state could meet the old folder's items. Each flag is set back to true
  // afterwards, so both controls take part in saving again.
  tree->flags.enablesavestate = false;
  MPanel::LoadState(state);
  tree->flags.enablesavestate = true;
}
