#pragma once
// The tree control of the framework: a template over its item record
// (MTreeControlItem.h gives the contract) showing the tree as indented rows
// with connector lines, expand boxes and optional check boxes, one selected
// item and a vertical scroll bar of its own that scrolls in whole rows.
//
// Rows are not cached: every row index and hit test walks the display order
// (the pre-order restricted to open items) from the first item or from the
// first visible item. A hidden root never has a row and is never the
// selection.
//
// Geometry is in control coordinates inside the client rectangle;
// rectangles are inclusive.
//
// Threads: GUI thread. Readers take the root's window lock shared, changes
// take it exclusively (nesting as the lock allows); events are posted and
// delivered later.

#include "controls/arrange/MScrollBar.h"
#include "controls/content/MContentDrawing.h"
#include "controls/core/MControl.h"
#include "foundation/MException.h"
#include "foundation/MList.h"
#include "foundation/MTranslationTable.h"
#include "foundation/Sorting.h"
#include "foundation/threads/MERWLock.h"
#include "graphics/MDrawer.h"
#include "graphics/base/MInputEvent.h"
#include "graphics/base/MStyle.h"
#include "graphics/base/MVirtualKeys.h"
#include "lists/MTreeControlItem.h"
#include "streams/xml/MXMLItem.h"
#include "windowing/MSystemEvent.h"
#include "windowing/layout/MLayoutSide.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <type_traits>

template <class I>
class MTreeControlT : public MControl {
 public:
  using NotifyEvent = MEvent<MOnNotifyParams, MHandlerNoAdditionals>;
  using ItemEvent = MEvent<MOnItemParams<I*>, MHandlerNoAdditionals>;

  // Option bits.
  static constexpr uint8_t kItemChecks = 1;
  static constexpr uint8_t kShowRoot = 2;
  static constexpr uint8_t kOwnsRoot = 4;

  static constexpr uint8_t kCheckMask = 3;
  static constexpr uint8_t kEnabled = 4;
  static constexpr uint8_t kSelected = 8;
  static constexpr uint8_t kOpen = 16;
  static constexpr uint8_t kHasCheckBox = 32;

  MTreeControlT(MControl* parent, const MString& id) : MControl(parent, id) {
    MStyle* style = GetStyle();
    itemHeight = style ? style->GetMetric(MStdMetric::DefaultTreeItemHeight) : 0;
    checkBoxSize = style ? style->GetMetric(MStdMetric::TreeItemCheckBoxSize) : 0;
    controlType = MControlType::TreeControl;
    flags.pressedLook = false;
    scrollBar = new MScrollBar(this, MString("VScrollBar"), 2, 0, 100, 0, 10, 1);
    scrollBar->changed.AddHandler(this, &MTreeControlT::OnScrollBarChange);
    (new MLayoutRight(this))->AppendControl(*scrollBar);
    ResetSizeFromStyle();
  }

  ~MTreeControlT() override {
    if ((options & kOwnsRoot) != 0) delete rootItem;
    rootItem = selectedItem = firstVisibleItem = nullptr;
  }

  // The window around it may grow in width and height.
  uint8_t GetPlasticDirections() override { return 3; }
  void SetOption(uint8_t bit, bool on) noexcept { options = uint8_t(on ? options | bit : options & ~bit); }
  bool HasOption(uint8_t bit) const noexcept { return (options & bit) != 0; }

  // A fresh empty root (plain items only); an owned old root goes with its
  // whole subtree.
  void ResetRoot() requires std::is_same_v<I, MTreeControlItem> {
    MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
    auto* fresh = new MTreeControlItem(MTreeControlItem::NewContent());
    if ((options & kOwnsRoot) != 0) delete rootItem;
    rootItem = fresh;
    selectedItem = firstVisibleItem = nullptr;
    if (root->flags.laidOut) {
      Refresh();
      Invalidate();
    }
  }

  void DeleteAllItems() { DeleteItem(rootItem, false); }

  // A change forgets the selection and the first row.
  void SetItemHeight(int32_t height) {
    MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
    if (height == itemHeight) return;
    itemHeight = height;
    selectedItem = firstVisibleItem = nullptr;
    if (root->flags.laidOut) Refresh();
  }

  // Never below 1: every row computation divides by it.
  int32_t GetRowHeight() {
    MStyle* style = GetStyle();
    return std::max(style ? style->ScaleY(itemHeight) : itemHeight, 1);
  }

  // --- display order --------------------------------------------------------------------------
  I* GetFirstItem() {
    MSynchronizationGuard guard(Lock(), MERWLock::kShared);
    if (!rootItem) return nullptr;
    if ((options & kShowRoot) != 0) return rootItem;
    return FirstChild(rootItem);
  }

  I* GetFirstVisibleItem() {
    MSynchronizationGuard guard(Lock(), MERWLock::kShared);
    if (!rootItem) return nullptr;
    if (!firstVisibleItem) firstVisibleItem = GetFirstItem();
    return firstVisibleItem;
  }

  I* GetNextVisibleItem(I* item) {
    MSynchronizationGuard guard(Lock(), MERWLock::kShared);
    if (!item) return nullptr;
    if (IsOpen(item))
      if (I* child = FirstChild(item)) return child;
    for (I* it = item; it; it = it->parent)
      if (it->nextSibling) return it->nextSibling;
    return nullptr;
  }

  // Null for the root and, under a hidden root, for the first top-level
  // item: the hidden root has no row to move to.
  I* GetPreviousVisibleItem(I* item) {
    MSynchronizationGuard guard(Lock(), MERWLock::kShared);
    if (!item) return nullptr;
    if (I* p = item->previousSibling) {
      while (IsOpen(p))
        if (I* last = LastChild(p)) {
          p = last;
        } else {
          break;
        }
      return p;
    }
    if (item->parent == rootItem && (options & kShowRoot) == 0) return nullptr;
    return item->parent;
  }

  I* GetLastItem() {
    MSynchronizationGuard guard(Lock(), MERWLock::kShared);
    I* last = GetFirstVisibleItem();
    if (!last) return nullptr;
    for (I* next = GetNextVisibleItem(last); next; next = GetNextVisibleItem(last)) last = next;
    return last;
  }

  int32_t GetItemRow(I* item) {
    MSynchronizationGuard guard(Lock(), MERWLock::kShared);
    int32_t row = 0;
    for (I* it = GetFirstItem(); it; it = GetNextVisibleItem(it), ++row)
      if (it == item) return row;
    return -1;
  }

  int32_t GetVisibleRow(I* item) {
    MSynchronizationGuard guard(Lock(), MERWLock::kShared);
    int32_t row = 0;
    for (I* it = GetFirstVisibleItem(); it && row <= visibleRowCount; it = GetNextVisibleItem(it), ++row)
      if (it == item) return row;
    return -1;
  }

  I* GetItemByRow(int32_t row) {
    MSynchronizationGuard guard(Lock(), MERWLock::kShared);
    I* it = GetFirstItem();
    for (; it && row > 0; --row) it = GetNextVisibleItem(it);
    return it;
  }

  I* GetItemAtY(int32_t y) {
    MSynchronizationGuard guard(Lock(), MERWLock::kShared);
    int32_t row = (y - clientRect.top) / GetRowHeight();
    I* it = GetFirstVisibleItem();
    for (; it && row > 0; --row) it = GetNextVisibleItem(it);
    return it;
  }

  int32_t GetItemRect(I* item, MRect& rect) {
    MSynchronizationGuard guard(Lock(), MERWLock::kShared);
    const int32_t row = GetVisibleRow(item);
    if (row < 0) return -1;
    const int32_t h = GetRowHeight();
    rect = {clientRect.left, clientRect.top + row * h, clientRect.right, clientRect.top + row * h + h - 1};
    return row;
  }

  MRect GetCheckBoxRect(I* item, int32_t rowTop) {
    const int32_t left = Column(item) * indent + leftMargin + clientRect.left;
    const int32_t top = GetRowHeight() / 2 - checkBoxSize / 2 + clientRect.top + rowTop;
    return {left, top, left + checkBoxSize - 1, top + checkBoxSize - 1};
  }

  void InvalidateItem(I* item) {
    MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
    if (!item) return;
    MRect r;
    if (GetItemRect(item, r) >= 0) InvalidateRect(r);
  }

  // --- selection, rows, opening and checks ---------------------------------------------------------
  void SetSelected(I* item, bool post) {
    {
      MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
      if (item == selectedItem) return;
      InvalidateItem(selectedItem);
      InvalidateItem(item);
      selectedItem = item;
    }
    if (post) PostSelectionChange();
  }

  void SetFirstVisibleItem(I* item) {
    if (ClientHeight() < 1) return;
    {
      MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
      if (!item || item == GetFirstVisibleItem() || (item == rootItem && (options & kShowRoot) == 0)) return;
      firstVisibleItem = item;
      for (I* p = item->parent; p; p = p->parent)
        if (!IsOpen(p)) p->SetOpen(true);
      Invalidate();
      Refresh();
    }
    onFirstVisibleChange.Post(MOnNotifyParams{nullptr, this});
  }

  void EnsureItemVisible(I* item) {
    if (!item) return;
    MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
    // Before the first layout there are no rows to scroll: the first
    // layout brings the selection into view.
    if (ClientHeight() < 1) {
      revealSelection = true;
      return;
    }
    const int32_t d = GetItemRow(item) - firstVisibleRow;
    if (d < 0) {
      SetFirstVisibleItem(item);
    } else if (d >= visibleRowCount) {
      I* it = GetFirstVisibleItem();
      for (int32_t k = d - visibleRowCount + 1; k > 0; --k) {
        I* next = GetNextVisibleItem(it);
        if (!next) break;
        it = next;
      }
      SetFirstVisibleItem(it);
    }
  }

  void ToggleItemOpen(I* item) {
    {
      MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
      if (!item || !HasChildren(item)) return;
      if (!IsOpen(item)) {
        item->SetOpen(true);
        // A lazy folder may turn out empty once listed.
        if (I* last = LastChild(item)) EnsureItemVisible(last);
        EnsureItemVisible(item);
      } else {
        // Closing may discard the children: the selection and the first
        // row leave them first.
        if (selectedItem && IsInside(selectedItem, item)) selectedItem = item;
        if (!ChildrenKept() && firstVisibleItem && IsInside(firstVisibleItem, item)) firstVisibleItem = item;
        item->SetOpen(false);
      }
      Refresh();
    }
    onItemOpenChange.Post(MOnItemParams<I*>{nullptr, this, item});
  }

  void ToggleItemCheck(I* item) {
    {
      MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
      if (!item || (item->flags & kEnabled) == 0) return;
      const uint8_t state = (item->flags & kCheckMask) == 0 ? 1 : 0;
      item->flags = uint8_t((item->flags & ~kCheckMask) | state);
      InvalidateItem(item);
    }
    onItemCheckChange.Post(MOnItemParams<I*>{nullptr, this, item});
  }

  // Removes the item with its subtree; the root empties the tree. An item
  // its parent does not hold throws "Index out of range." before anything
  // changes.
  void DeleteItem(I* item, bool post) {
    MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
    if (!item || !rootItem) return;
    if (item == rootItem) {
      // Repainted while the old rows still resolve.
      InvalidateItem(selectedItem);
      firstVisibleItem = nullptr;
      if (selectedItem) {
        selectedItem = nullptr;
        if (post) PostSelectionChange();
      }
      if ((options & kOwnsRoot) != 0) delete rootItem;
      rootItem = nullptr;
      Refresh();
      return;
    }
    I* parent = item->parent;
    int32_t index = -1;
    if (parent) {
      parent->EnsureChildren();
      for (int32_t i = 0; i < parent->children.GetCount(); ++i)
        if (parent->children[i] == item) index = i;
    }
    if (index < 0) throw MException(MString("Index out of range."));
    // Under a hidden root the row above may be none: the next row update
    // then selects the first item.
    if (selectedItem && IsInside(selectedItem, item)) SetSelected(GetPreviousVisibleItem(item), post);
    if (firstVisibleItem && IsInside(firstVisibleItem, item)) firstVisibleItem = nullptr;
    if (item->previousSibling) item->previousSibling->nextSibling = item->nextSibling;
    if (item->nextSibling) item->nextSibling->previousSibling = item->previousSibling;
    parent->children.RemoveAt(index);
    delete item;
    Refresh();
  }

  int32_t CountRows() {
    MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
    if (!rootItem) return 0;
    I* first = GetFirstVisibleItem();
    int32_t count = 0, met = -1;
    for (I* it = GetFirstItem(); it; it = GetNextVisibleItem(it), ++count)
      if (it == first) met = count;
    firstVisibleRow = met < 0 ? 0 : met;
    filledRowCount = met < 0 ? -1 : std::min(count - met, visibleRowCount);
    return count;
  }

  bool FillLastPage() {
    if (ClientHeight() < 1) return false;
    MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
    if (!rootItem || !firstVisibleItem) return false;
    int32_t steps = filledRowCount < 0 ? INT32_MAX : visibleRowCount - filledRowCount;
    bool moved = false;
    for (; steps > 0; --steps) {
      I* p = GetPreviousVisibleItem(firstVisibleItem);
      if (!p || (p == rootItem && (options & kShowRoot) == 0)) break;
      firstVisibleItem = p;
      moved = true;
    }
    return moved;
  }

  void UpdateRows() {
    if (ClientHeight() < 1) return;
    MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
    bool defaulted = false;
    if (!selectedItem) {
      selectedItem = GetFirstItem();
      defaulted = selectedItem != nullptr;
    }
    do {
      visibleRowCount = ClientHeight() / GetRowHeight();
      if (visibleRowCount == 0) return;
      totalRowCount = CountRows();
    } while (FillLastPage());
    if (defaulted || !flags.styleCurrent || revealSelection) {
      revealSelection = false;
      EnsureItemVisible(selectedItem);
    }
    scrollBar->SetRange(0, totalRowCount - 1, firstVisibleRow, visibleRowCount, false);
  }

  void OnScrollBarChange(MOnNotifyParams&) {
    MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
    if (I* item = GetItemByRow(scrollBar->scrollPosition)) SetFirstVisibleItem(item);
  }

  void PageDown() { Page(true); }
  void PageUp() { Page(false); }

  // --- the control's operations ---------------------------------------------------------------
  void GetContentSize(int32_t& width, int32_t& height) override {
    width = 0;
    height = minVisibleRows * GetRowHeight();
  }

  void UpdateStyle() override {
    MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
    MControl::UpdateStyle();
    UpdateRows();
  }

  void Refresh() override {
    MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
    UpdateRows();
    Invalidate();
  }

  // --- hit tests and clicks -----------------------------------------------------------------------
  // One pixel wider than the painted box.
  I* HitTestCheckBox(int32_t x, int32_t y) {
    MSynchronizationGuard guard(Lock(), MERWLock::kShared);
    if (!rootItem || (options & kItemChecks) == 0) return nullptr;
    I* item = GetItemAtY(y);
    if (!item || (item->flags & kHasCheckBox) == 0) return nullptr;
    const int32_t left = Column(item) * indent + leftMargin + clientRect.left;
    return left <= x && x <= left + checkBoxSize ? item : nullptr;
  }

  I* HitTestExpandBox(int32_t x, int32_t y) {
    MSynchronizationGuard guard(Lock(), MERWLock::kShared);
    if (!rootItem) return nullptr;
    I* item = GetItemAtY(y);
    if (!item || !HasChildren(item)) return nullptr;
    const int32_t left = (Column(item) - 1) * indent + leftMargin + clientRect.left;
    return left <= x && x <= left + indent ? item : nullptr;
  }

  bool ClickCheckBox(int32_t x, int32_t y) {
    I* item = HitTestCheckBox(x, y);
    if (item) ToggleItemCheck(item);
    return item != nullptr;
  }

  bool ClickExpandBox(int32_t x, int32_t y) {
    I* item = HitTestExpandBox(x, y);
    if (item) ToggleItemOpen(item);
    return item != nullptr;
  }

  // --- input ----------------------------------------------------------------------------------
  bool HandleEvent(const MInputEvent& event) override {
    if (!rootItem) return MControl::HandleEvent(event);
    MSynchronizationGuard guard(Lock(), MERWLock::kShared);
    switch (event.type) {
      case kInputLeftDown:
      case kInputLeftDoubleClick: {
        const int32_t x = event.x - windowPosition.x, y = event.y - windowPosition.y;
        if (!clientRect.Contains(x, y)) return MControl::HandleEvent(event);
        MSynchronizationGuard change(Lock(), MERWLock::kExclusive);
        if (ClickCheckBox(x, y) || ClickExpandBox(x, y)) return true;
        if (I* item = GetItemAtY(y)) {
          SetSelected(item, true);
          if (event.type == kInputLeftDoubleClick) ToggleItemOpen(item);
        }
        return true;
      }
      case kInputWheel: {
        if (scrollBar && scrollBar->IsEffectivelyVisible()) {
          scrollBar->HandleEvent(event);
          return true;
        }
        const int32_t steps = MSystemEvent::GetWheelSteps(event.wheelDelta);
        MSynchronizationGuard change(Lock(), MERWLock::kExclusive);
        if (selectedItem && steps != 0)
          MoveTo(steps < 0 ? GetNextVisibleItem(selectedItem) : GetPreviousVisibleItem(selectedItem));
        return true;
      }
      case kInputKeyDown: {
        if (!IsOwnKey(event.key)) return MControl::HandleEvent(event);
        MSynchronizationGuard change(Lock(), MERWLock::kExclusive);
        switch (event.key) {
          case kKeyEnter:
            if (selectedItem) ToggleItemOpen(selectedItem);
            break;
          case kKeySpace:
            if (!selectedItem) break;
            if ((options & kItemChecks) != 0 && (selectedItem->flags & kHasCheckBox) != 0) {
              ToggleItemCheck(selectedItem);
            } else {
              ToggleItemOpen(selectedItem);
            }
            break;
          case kKeyPageDown:
            PageDown();
            break;
          case kKeyPageUp:
            PageUp();
            break;
          case kKeyEnd:
          case kKeyHome: {
            I* item = event.key == kKeyEnd ? GetLastItem() : GetFirstItem();
            SetSelected(item, true);
            SetFirstVisibleItem(item);
            break;
          }
          case kKeyUp:
            if (selectedItem) MoveTo(GetPreviousVisibleItem(selectedItem));
            break;
          default:  // Down
            if (selectedItem) MoveTo(GetNextVisibleItem(selectedItem));
            break;
        }
        return true;
      }
      case kInputKeyUp:
        return IsOwnKey(event.key) || MControl::HandleEvent(event);
      default:
        return MControl::HandleEvent(event);
    }
  }

  MStdCursor GetCursor(int32_t x, int32_t y, MCursor*& custom) override {
    MSynchronizationGuard guard(Lock(), MERWLock::kShared);
    if (HitTestCheckBox(x, y) || HitTestExpandBox(x, y)) return MStdCursor::Link;
    return MControl::GetCursor(x, y, custom);
  }

  void CollectHelpItems(MXMLItem& help) override {
    MSynchronizationGuard guard(Lock(), MERWLock::kShared);
    if (!this->help.IsEmpty()) help.SetAttribute(MString("info"), this->help);
    help.SetAttribute(MString("controlname"), TranslateText(MString("Tree-control")));
    static const char* const kLines[] = {
        "<control>Left mouse button</control> selects an item. If you click on a check-box, the item will be "
        "checked/unchecked.",
        "<control>Mouse-wheel</control>, <control>up</control> and <control>down</control> arrow keys, "
        "<control>page-up</control> and <control>page-down</control> move the selection.",
        "<control>Enter</control> opens/closes selected item.",
        "<control>Space</control> checks or unchecks selected item.",
        "<control>Home</control> key selects the topmost item, <control>End</control> selects the last one.",
    };
    for (const char* line : kLines) {
      auto* entry = new MXMLItem(&help, MString("controlitem"));
      entry->value = TranslateText(MString(line));
    }
  }

  // --- XML and saved state --------------------------------------------------------------------
  // Any non-zero "showroot" or "itemchecks" sets its option, zero clears it.
  // The rows follow at the next style update or refresh.
  void LoadFromXML(MXMLItem& item) override {
    MControl::LoadFromXML(item);
    MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
    int32_t value = 0;
    if (MListBoxItemBaseWithFeatures::ReadNumber(item, "showroot", value)) SetOption(kShowRoot, value != 0);
    if (MListBoxItemBaseWithFeatures::ReadNumber(item, "itemchecks", value)) SetOption(kItemChecks, value != 0);
    if (MListBoxItemBaseWithFeatures::ReadNumber(item, "itemheight", value)) itemHeight = value;
    if (MListBoxItemBaseWithFeatures::ReadNumber(item, "minvisiblerows", value)) minVisibleRows = value;
  }

  // The element is rewritten whole: the control's own state, the paths
  // "selected" and "firstvisible", the root's "check" and "open" on the
  // element itself and an "item" element per child that has anything to
  // keep. True when anything of that was written.
  bool SaveState(MXMLItem& item) override {
    MSynchronizationGuard guard(Lock(), MERWLock::kShared);
    item.DeleteSubItems();
    while (item.GetAttributeCount() > 0) item.RemoveAttribute(item.GetAttributeAt(0).name);
    item.value = MString();
    bool written = MControl::SaveState(item);
    written = SaveItemStatePath(selectedItem, item, MString("selected")) || written;
    written = SaveItemStatePath(GetFirstVisibleItem(), item, MString("firstvisible")) || written;
    if (rootItem) {
      // A hidden root is always open.
      if ((options & kShowRoot) == 0) rootItem->SetOpen(true);
      written = SaveItemState(rootItem, item) || written;
    }
    return written;
  }

  // Every check and open bit is cleared first; what the element names is
  // set again. The selection is posted; the rows follow at the next row
  // update.
  void LoadState(MXMLItem& item) override {
    MControl::LoadState(item);
    I* selection = nullptr;
    {
      MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
      if (!rootItem) return;
      selectedItem = firstVisibleItem = nullptr;
      ResetItemStates(rootItem);
      LoadItemState(rootItem, item);
      selection = FindItemByStatePath(item, MString("selected"));
      if (selection == rootItem && (options & kShowRoot) == 0) selection = nullptr;
      I* first = FindItemByStatePath(item, MString("firstvisible"));
      if (!(first == rootItem && (options & kShowRoot) == 0)) firstVisibleItem = first;
    }
    if (selection) SetSelected(selection, true);
  }

  // The item's "check" and "open" onto `element`, its children's states as
  // "item" elements below it; children of a closed item only while item
  // checks are on (for their checks). True when anything was written.
  virtual bool SaveItemState(I* item, MXMLItem& element) {
    bool written = SaveItemCheck(item, element);
    if (IsOpen(item)) {
      element.SetAttribute(MString("open"), MString("1"));
      written = true;
    } else if ((options & kItemChecks) == 0) {
      return written;
    }
    item->EnsureChildren();
    for (int32_t i = 0; i < item->children.GetCount(); ++i) {
      I* child = item->children[i];
      const MString id = child->GetText();
      if (id.IsEmpty()) continue;
      auto* entry = new MXMLItem(&element, MString("item"));
      // Children never filled are not filled for their state: they have
      // only their check to keep.
      const bool saved = ChildrenAvailable(child) ? SaveItemState(child, *entry) : SaveItemCheck(child, *entry);
      if (!saved) {
        MXMLItem::Delete(entry);
        continue;
      }
      entry->SetAttribute(MString("id"), id);
      written = true;
    }
    return written;
  }

  // The check state (item checks on), the open bit from the low byte of
  // "open", then each "item" element onto the child it names.
  virtual void LoadItemState(I* item, MXMLItem& element) {
    MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
    if ((options & kItemChecks) != 0) SetCheck(item, ReadState(element, "check"));
    item->SetOpen((ReadState(element, "open") & 0xFF) != 0);
    const MString itemName("item");
    for (int32_t i = 0; i < element.GetSubItemCount(); ++i) {
      MXMLItem* sub = element.GetSubItemAt(i);
      if (CompareNames(sub->GetName(), itemName) != 0) continue;
      const int32_t index = FindChildIndexById(item, sub->GetAttributeOrDefault(MString("id"), MString()));
      if (index >= 0) LoadItemState(item->children[index], *sub);
    }
  }

  // A path element `name` under `element`: one "item" with "id" per level
  // from the root's child down to the item (empty texts left out; the root
  // itself is an empty element). Nothing for a null item; true when a step
  // was written.
  bool SaveItemStatePath(I* item, MXMLItem& element, const MString& name) {
    MSynchronizationGuard guard(Lock(), MERWLock::kShared);
    if (!item) return false;
    MList<I*> steps;
    for (I* it = item; it && it != rootItem; it = it->parent)
      if (!it->GetText().IsEmpty()) steps.Add(it);
    auto* path = new MXMLItem(&element, name);
    for (int32_t i = steps.GetCount() - 1; i >= 0; --i)
      (new MXMLItem(path, MString("item")))->SetAttribute(MString("id"), steps[i]->GetText());
    return steps.GetCount() > 0;
  }

  // Follows the path element `name` from the root as far as its steps
  // match and answers the deepest item reached: the root for a missing or
  // empty path (a missing one is added, empty). Null without a root.
  I* FindItemByStatePath(MXMLItem& element, const MString& name) {
    MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
    if (!rootItem) return nullptr;
    MXMLItem* path = element.GetOrAddSubItem(name);
    I* current = rootItem;
    const MString itemName("item");
    for (int32_t i = 0; i < path->GetSubItemCount(); ++i) {
      MXMLItem* step = path->GetSubItemAt(i);
      if (CompareNames(step->GetName(), itemName) != 0) continue;
      const int32_t index = FindChildIndexById(current, step->GetAttributeOrDefault(MString("id"), MString()));
      if (index < 0) break;
      current = current->children[index];
    }
    return current;
  }

  // The child whose text is exactly the id, else the first whose text
  // differs from it only in letter case: siblings such as "Music" and
  // "music" each find their own state. -1 for an empty id or no match.
  int32_t FindChildIndexById(I* item, const MString& id) {
    if (!item || id.IsEmpty()) return -1;
    item->EnsureChildren();
    int32_t loose = -1;
    for (int32_t i = 0; i < item->children.GetCount(); ++i) {
      const MString text = item->children[i]->GetText();
      if (text.IsEmpty()) continue;
      if (text == id) return i;
      if (loose < 0 && CompareNames(text, id) == 0) loose = i;
    }
    return loose;
  }

  // "check" = "1" for any check state but 0 (a third state too) while item
  // checks are on.
  bool SaveItemCheck(I* item, MXMLItem& element) {
    if ((options & kItemChecks) == 0 || (item->flags & kCheckMask) == 0) return false;
    element.SetAttribute(MString("check"), MString("1"));
    return true;
  }

  // Unchecks and closes the item and every descendant that exists; lazy
  // children are not made for this.
  void ResetItemStates(I* item) {
    MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
    if (!item) return;
    SetCheck(item, 0);
    item->SetOpen(false);
    if (!ChildrenAvailable(item)) return;
    for (int32_t i = 0; i < item->children.GetCount(); ++i) ResetItemStates(item->children[i]);
  }

  // --- painting -------------------------------------------------------------------------------
  void DrawContent(MDrawer& drawer) override {
    MSynchronizationGuard guard(Lock(), MERWLock::kShared);
    if (!rootItem) return;
    const MRect saved = drawer.GetClipRect();
    const MRect clip = MRect::Intersect(clientRect, saved);
    if (clip.IsEmpty()) return;
    const int32_t h = GetRowHeight();
    const int32_t first = (clip.top - clientRect.top) / h, last = (clip.bottom - clientRect.top) / h;
    // The row of each item is its place in this walk: no walk per row.
    int32_t row = 0;
    for (I* it = GetFirstVisibleItem(); it && row <= last && row <= visibleRowCount;
         it = GetNextVisibleItem(it), ++row) {
      if (row < first) continue;
      const int32_t top = clientRect.top + row * h;
      const MRect r{clientRect.left, top, clientRect.right, top + h - 1};
      const MRect part = MRect::Intersect(r, clip);
      if (part.IsEmpty()) continue;
      drawer.SetClipRect(part);
      DrawItem(drawer, MRect{r.left + 2, r.top, r.right - 2, r.bottom}, clientRect, it);
    }
    drawer.SetClipRect(saved);
  }

  virtual void DrawItem(MDrawer& drawer, const MRect& rect, const MRect& client, I* item) {
    MStyle* style = GetStyle();
    uint8_t f = item->flags;
    const bool enabled = (f & kEnabled) != 0, selected = item == selectedItem;
    uint8_t state = GetDrawState();
    if (!enabled) state = uint8_t(state & ~kDrawStateEnabled);
    const MDrawState saved = drawer.GetDrawState();
    drawer.SetDrawState(state);
    if (enabled && selected) f |= kSelected;
    if (style) style->DrawItemBackground(*this, drawer, rect, f, selected);
    const int32_t column = Column(item);
    int32_t textLeft = column * indent + leftMargin + client.left;
    const bool hasBox = (options & kItemChecks) != 0 && (f & kHasCheckBox) != 0;
    MRect box;
    if (hasBox) {
      box = GetCheckBoxRect(item, rect.top - client.top);
      textLeft = box.right + checkBoxGap;
    }
    MRect text = rect;
    text.left = textLeft;
    if (linesAndBoxes != 0 && style) {
      int32_t x = (column - 1) * indent + expanderOffset + leftMargin + client.left;
      const int32_t mid = (text.top + text.bottom) / 2;
      style->DrawTreeLine(*this, drawer, x, text.top, x, item->nextSibling ? text.bottom : mid);
      style->DrawTreeLine(*this, drawer, x, mid, column * indent + leftMargin + client.left - connectorGap, mid);
      if (HasChildren(item)) {
        const int32_t left = x - expandBoxSize / 2, top = mid - expandBoxSize / 2;
        style->DrawTreeExpander(*this, drawer, MRect{left, top, left + expandBoxSize, top + expandBoxSize}, x, mid,
                                IsOpen(item) ? 1 : 0);
      }
      for (I* a = item->parent; a; a = a->parent) {
        if (a == rootItem && (options & kShowRoot) == 0) break;
        x -= indent;
        if (a->nextSibling) style->DrawTreeLine(*this, drawer, x, text.top, x, text.bottom);
      }
    }
    // A text cut at the edge shows it was cut.
    const MContentRef content = FitTextToWidth(item->GetContent(), drawer, text.right - text.left + 1);
    if (!content.IsNull()) content.GetData().Draw(content, drawer, text);
    if (hasBox && style) style->DrawItemCheckBox(*this, drawer, uint8_t(f & kCheckMask), box);
    drawer.SetDrawState(saved);
  }

  // --- fields ---------------------------------------------------------------------------------
  I* rootItem = nullptr;
  I* selectedItem = nullptr;
  I* firstVisibleItem = nullptr;  // null: the first item
  int32_t visibleRowCount = 1;
  int32_t totalRowCount = 1;
  int32_t firstVisibleRow = 0;
  int32_t filledRowCount = 0;
  MScrollBar* scrollBar = nullptr;
  int32_t linesAndBoxes = 1;
  int32_t itemHeight = 0;
  int32_t leftMargin = 2;
  int32_t indent = 14;
  int32_t expanderOffset = 5;
  int32_t connectorGap = 4;
  int32_t expandBoxSize = 9;
  int32_t checkBoxSize = 0;
  int32_t checkBoxGap = 4;
  int32_t minVisibleRows = 2;
  uint8_t options = kShowRoot | kOwnsRoot;
  bool revealSelection = false;  // the next layout scrolls to the selection

  NotifyEvent onSelectionChange;
  ItemEvent onItemCheckChange;
  ItemEvent onItemOpenChange;
  NotifyEvent onFirstVisibleChange;

 protected:
  static bool IsOwnKey(uint32_t key) noexcept {
    return key == kKeyEnter || key == kKeySpace || (key >= kKeyPageUp && key <= kKeyHome) || key == kKeyUp ||
           key == kKeyDown;
  }
  static bool IsOpen(const I* item) noexcept { return (item->flags & kOpen) != 0; }
  // Whether the item has (or, not listed yet, is known to have) children:
  // lazy items answer without listing.
  static bool HasChildren(I* item) {
    if (ChildrenKept()) item->EnsureChildren();
    return !item->IsLeaf();
  }
  // The children themselves, listed first when needed; null when none.
  static I* FirstChild(I* item) {
    item->EnsureChildren();
    return item->children.GetCount() > 0 ? item->children[0] : nullptr;
  }
  static I* LastChild(I* item) {
    item->EnsureChildren();
    return item->children.GetCount() > 0 ? item->children[item->children.GetCount() - 1] : nullptr;
  }
  // Plain items keep their children while closed; lazy ones tell whether
  // theirs exist.
  static constexpr bool ChildrenKept() noexcept {
    return !requires(const I* item) { item->ChildrenAvailable(); };
  }
  // The item itself or one of its descendants.
  static bool IsInside(const I* item, const I* ancestor) noexcept {
    for (; item; item = item->parent)
      if (item == ancestor) return true;
    return false;
  }
  int32_t Column(const I* item) const noexcept { return item->depth + ((options & kShowRoot) != 0 ? 1 : 0); }
  int32_t ClientHeight() const noexcept { return clientRect.bottom - clientRect.top + 1; }
  static void SetCheck(I* item, int32_t state) noexcept {
    item->flags = uint8_t((item->flags & ~kCheckMask) | (state & kCheckMask));
  }
  // A number of the saved state; absent: 0.
  static int32_t ReadState(MXMLItem& element, const char* name) {
    return MListBoxItemBaseWithFeatures::ReadNumber(element.GetAttributeOrDefault(MString(name), MString("0")));
  }
  static bool ChildrenAvailable(const I* item) noexcept {
    if constexpr (ChildrenKept())
      return true;
    else
      return item->ChildrenAvailable();
  }

  void PostSelectionChange() { onSelectionChange.Post(MOnNotifyParams{nullptr, this}); }

  void MoveTo(I* item) {
    if (!item) return;
    SetSelected(item, true);
    EnsureItemVisible(item);
  }

  void Page(bool down) {
    {
      MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
      if (!rootItem || !selectedItem) return;
      InvalidateItem(selectedItem);
      for (int32_t k = 0; k < visibleRowCount; ++k) {
        I* next = down ? GetNextVisibleItem(selectedItem) : GetPreviousVisibleItem(selectedItem);
        if (!next) break;
        selectedItem = next;
      }
      InvalidateItem(selectedItem);
      EnsureItemVisible(selectedItem);
    }
    PostSelectionChange();
  }
};

// The plain tree; its description may carry the items.
class MTreeControl : public MTreeControlT<MTreeControlItem> {
 public:
  using MTreeControlT::MTreeControlT;
  // The tree's attributes, then a new root loaded from the first "item"
  // element (an empty one is appended when there is none); the tree owns
  // its items from then on. The item marked "selected" last in document
  // order becomes the selection without the selection event, unless it is a
  // hidden root.
  void LoadFromXML(MXMLItem& item) override;
};

// Compiled once, in MTreeControl.cpp.
extern template class MTreeControlT<MTreeControlItem>;
