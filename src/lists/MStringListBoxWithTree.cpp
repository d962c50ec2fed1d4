/*
 * Keeps texts with the owner's values in entries and files each under a tree group. Refresh
 * filters the entries of the tree's current group into shownItems, the one array that both lists
 * read. The way back runs from a list's current index through the shown item's number to the entry
 * and its value. UpdateStyle decides whether the splitter or the single list fills the control.
 * The window form adds closing on a double click.
 */
#include "lists/MStringListBoxWithTree.h"

#include "controls/arrange/MSplitter.h"
#include "foundation/MException.h"
#include "foundation/Sorting.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/MTextLayout.h"
#include "graphics/base/MControlBase.h"

namespace {

constexpr uint32_t kExclusive = MERWLock::kExclusive;
constexpr uint32_t kShared = MERWLock::kShared;
// Enabled, with a check box.
constexpr uint8_t kShownItemFlags = 0x24;
// Enabled, open, with a check box.
constexpr uint8_t kGroupFlags = 0x34;
// Single line, centred vertically.
constexpr uint32_t kTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;

// Both lists point at the container's array and must not free its items: with two owners each item
// would be deleted twice.
void ShareShownItems(MStringListBox& list, MStringListBoxWithTree::ShownItemList& items) {
  list.items = &items;
  list.SetOption(MStringListBox::kOwnsItems, false);
}

}  // namespace

// --- the container ---------------------------------------------------------------------------------

MStringListBoxWithTree::MStringListBoxWithTree(MControl* parent, const MString& id, const MString& rootCaption)
    : MContainer(parent, id) {
  splitter = new MSplitter(this, MString("splitter"), false);
  splitter->SetGridSize({2, 1});
  SetClientControl(splitter);

  tree = new MTreeControl(splitter, MString("tree"));
  // Makes the root item that the caption below is written to, so it has to come first.
  tree->ResetRoot();
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    tree->rootItem->content = MContentRef::FromText(rootCaption, kTextFlags);
    tree->SetOption(MTreeControl::kShowRoot, true);
    tree->minimalClientSize = {200, 200};
  }
  tree->onSelectionChange.AddHandler(this, &MStringListBoxWithTree::OnTreeSelectionChanged);

  list = new MStringListBox(splitter, MString("list"));
  singleList = new MStringListBox(this, MString("listsingle"));
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    ShareShownItems(*list, shownItems);
    ShareShownItems(*singleList, shownItems);
    list->minimalClientSize = {200, 200};
    singleList->minimalClientSize = {300, 200};
  }
  if (root->flags.laidOut) {
    list->Refresh();
    singleList->Refresh();
  }

  splitter->SetControl({0, 0}, tree);
  splitter->SetControl({1, 0}, list);
}

MStringListBoxWithTree::~MStringListBoxWithTree() {
  // The invalidator may still paint the lists meanwhile.
  MSynchronizationGuard guard(Lock(), kExclusive);
  // Index and entries only refer to the group items; the tree deletes those together with its
  // root.
  DestroyStringMapHash(groupIndex);
  ClearTaggedStringList(entries);
  ClearItems(shownItems);
  // The lists go with the children, after these fields: they must not reach
  // back into them.
  list->items = nullptr;
  singleList->items = nullptr;
}

void MStringListBoxWithTree::ClearItems(ShownItemList& items) noexcept {
  // The item's destructor deletes an owned value object and releases the text.
  for (MStringListBoxItem* item : items) delete item;
  items.Clear();
}

void ClearTaggedStringList(MStringListBoxWithTree::EntryList& list) noexcept {
  for (MStringListBoxWithTree::Entry* entry : list) delete entry;
  list.Clear();
}

// Appends a closed-up sibling: the tree walks down through the children array but sideways through
// nextSibling, so both must name the new item.
MTreeControlItem* MStringListBoxWithTree::MakeGroup(MTreeControlItem* parent, const MString& text) {
  auto* item = new MTreeControlItem(MContentRef::FromText(text, kTextFlags));
  item->flags = kGroupFlags;
  item->parent = parent;
  item->depth = parent->depth + 1;
  const int32_t count = parent->children.GetCount();
  if (count > 0) {
    MTreeControlItem* last = parent->children[count - 1];
    last->nextSibling = item;
    item->previousSibling = last;
  }
  try {
    parent->children.Add(item);
  } catch (...) {
    // Unlinks the item before it is deleted, or the previous sibling would point at freed memory.
    if (item->previousSibling) item->previousSibling->nextSibling = nullptr;
    delete item;
    throw;
  }
  return item;
}

// The path a, b, x looks up "a#b" and stores x under that group. If only "a" is known, one group b
// is made below it; a path of just x goes to the root.
void MStringListBoxWithTree::AddItem(MStringList path, uint64_t value) {
  const int32_t count = path.GetCount();
  if (count == 0) return;
  MSynchronizationGuard guard(Lock(), kExclusive);
  MTreeControlItem* group = tree->rootItem;
  MStringList groups;
  for (int32_t i = 0; i < count - 1; ++i) groups.Add(path[i]);
  // An empty group path, as a name split at a leading separator gives, is
  // the root's.
  const MString key = groups.Join(MString("#"));
  if (MTreeControlItem** found = key.IsEmpty() ? nullptr : groupIndex.Find(key)) {
    group = *found;
  } else if (!key.IsEmpty()) {
    MString prefix;
    // Goes from the shortest prefix to the longest, so the parent of each new group is already in
    // hand when MakeGroup needs it.
    for (int32_t i = 0; i < count - 1; ++i) {
      if (i > 0) prefix.Append(MString("#"));
      prefix.Append(path[i]);
      if (MTreeControlItem** known = groupIndex.Find(prefix)) {
        group = *known;
        continue;
      }
      group = MakeGroup(group, path[i]);
      groupIndex.Insert(prefix, group);
      ++groupCount;
    }
  }
  auto* entry = new Entry{group, path[count - 1], value};
  try {
    entries.Add(entry);
  } catch (...) {
    delete entry;
    throw;
  }
}

// Looks the entry up before touching anything, so a failed search leaves the selection as it was.
void MStringListBoxWithTree::SetCurrentItem(uint64_t value) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  const Entry* chosen = nullptr;
  for (const Entry* entry : entries)
    if (entry->value == value) {
      chosen = entry;
      break;
    }
  if (!chosen) throw MException(MString("Unknown item to set."));
  // Without the event no handler refilters, hence the direct Refresh, which must run before the
  // search through shownItems below.
  tree->SetSelected(chosen->group, false);
  Refresh();
  // Sets both lists, since either may be the one UpdateStyle shows.
  for (MStringListBox* each : {list, singleList}) {
    for (int32_t i = 0; i < shownItems.GetCount(); ++i) {
      if (CompareNames(shownItems[i]->text, chosen->text) != 0) continue;
      each->SetSelected(i, false);
      break;
    }
  }
}

// Leaves value untouched when it answers false.
bool MStringListBoxWithTree::GetChosenValue(uint64_t& value) {
  MSynchronizationGuard guard(Lock(), kShared);
  // The client control says which list is shown: the lists' visibility
  // ends with the window.
  MStringListBox* shown = clientControl == singleList ? singleList : list;
  const int32_t index = shown->selectedIndex;
  if (index < 0 || index >= shown->GetCount()) return false;
  const MStringListBoxItem* item = shown->GetItemPointer(index);
  // With entries 1 and 4 in the selected group, list index 1 carries the number 4 and leads to
  // entries[4]. A null item gives -1, which the range check rejects.
  const int64_t entry = item ? item->userValue.GetValue() : -1;
  if (entry < 0 || entry >= entries.GetCount()) return false;
  value = entries[int32_t(entry)]->value;
  return true;
}

void MStringListBoxWithTree::UpdateStyle() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  // The root can be null after the tree was emptied with DeleteAllItems; that counts as having no
  // groups.
  const bool grouped = tree->rootItem && tree->rootItem->children.GetCount() > 0;
  MControl* shown = grouped ? static_cast<MControl*>(splitter) : singleList;
  MControl* hidden = grouped ? static_cast<MControl*>(singleList) : splitter;
  if (!shown->flags.visible || hidden->flags.visible || clientControl != shown) {
    // Inside this style update: the update that called it goes on into the
    // children with the new flags, without laying the window out again.
    MLayoutSuspendGuard suspended(*this);
    splitter->SetVisible(grouped);
    singleList->SetVisible(!grouped);
    SetClientControl(shown);
    Invalidate();
  }
  // AddItem refreshes nothing, so entries added since the last pass reach the lists here, before
  // the style update goes on.
  Refresh();
  MControl::UpdateStyle();
}

void MStringListBoxWithTree::Refresh() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  MTreeControlItem* group = tree->selectedItem ? tree->selectedItem : tree->rootItem;
  ClearItems(shownItems);
  for (int32_t i = 0; i < entries.GetCount(); ++i) {
    const Entry* entry = entries[i];
    // Compares the group itself, not its ancestors: with "a" selected, entries under "a#b" stay
    // out.
    if (entry->group != group) continue;
    auto* item = new MStringListBoxItem(entry->text);
    item->flags = kShownItemFlags;
    // The position in entries, not in the list. It stays valid because AddItem only appends.
    item->userValue.SetValue(i);
    try {
      shownItems.Add(item);
    } catch (...) {
      delete item;
      throw;
    }
  }
  list->Refresh();
  singleList->Refresh();
}

// Reads the tree's present selection instead of the event's data, so a late event still filters by
// the latest group.
void MStringListBoxWithTree::OnTreeSelectionChanged(MOnNotifyParams&) { Refresh(); }

// --- the window -------------------------------------------------------------------------------------

MStringListBoxWithTreeWindow::MStringListBoxWithTreeWindow(const MString& id, const MString& caption,
                                                           const MString& rootCaption)
    : MStringListBoxWithTree(nullptr, id, rootCaption), buttons(BecomeWindow(caption), true) {}

// Called while buttons is being initialised: the base with both lists exists by then, but buttons
// must not be used here.
MControl* MStringListBoxWithTreeWindow::BecomeWindow(const MString& caption) {
  InitAsWindow(nullptr, caption, true, {0, 0}, {1, 1}, 0);
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    flags.savesubcontrolstate = false;
    helpFlags &= ~kHelpButton;
    // It waits for the user's answer, not for another window to come to the front.
    coreFlags.closeWhenDeactivated = false;
  }
  list->doubleClicked.AddHandler(this, &MStringListBoxWithTreeWindow::OnItemActivated);
  singleList->doubleClicked.AddHandler(this, &MStringListBoxWithTreeWindow::OnItemActivated);
  return this;
}

void MStringListBoxWithTreeWindow::OnItemActivated(MOnClickParams& params) {
  MStringListBox* shown = singleList->IsEffectivelyVisible() ? singleList : list;
  if (params.source != shown) return;
  bool chosen = false;
  {
    // Held only for the check and released before the window is closed.
    MSynchronizationGuard guard(Lock(), kShared);
    const int32_t index = shown->selectedIndex;
    chosen = index >= 0 && index < shown->GetCount() && shown->GetItemPointer(index) != nullptr;
  }
  // A double click with no valid current item leaves the window open.
  if (chosen) CloseWithResult(1);
}
