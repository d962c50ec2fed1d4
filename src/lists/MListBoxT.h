#pragma once
// The list control of the framework: a template over its owned item records
// (MListBoxT<MList<Item, 2>>) showing them in one or more columns of fixed
// or measured height, with a current item, an optional multiple selection,
// optional check boxes and a vertical scroll bar of its own along the right
// edge. Menus, the combo drop-down, the file list and the adapter's
// controller lists are further instances; they differ only in the item
// record (MListBoxItem.h gives the contract).
//
// Geometry is in control coordinates inside the client rectangle (the area
// the scroll bar leaves); rectangles are inclusive, (0, 0, -1, -1) empty.
//
// Threads: GUI thread. Readers take the root's window lock shared, changes
// take it exclusively (nesting as the lock allows); events are posted and
// delivered later, never inside the list's locked sections.

#include "controls/arrange/MScrollBar.h"
#include "controls/content/MContentDrawing.h"
#include "controls/core/MControl.h"
#include "foundation/MList.h"
#include "foundation/MTranslationTable.h"
#include "foundation/Sorting.h"
#include "foundation/threads/MERWLock.h"
#include "graphics/MDrawer.h"
#include "graphics/base/MInputEvent.h"
#include "graphics/base/MRenderer.h"
#include "graphics/base/MStyle.h"
#include "graphics/base/MVirtualKeys.h"
#include "lists/MListBoxItem.h"
#include "streams/xml/MXMLItem.h"
#include "windowing/MSystemEvent.h"
#include "windowing/layout/MLayout.h"
#include "windowing/layout/MLayoutSide.h"

#include <algorithm>
#include <cstdint>

template <class L>
class MListBoxT;

template <class Item, int32_t N>
class MListBoxT<MList<Item, N>> : public MControl {
 public:
  using ItemList = MList<Item*, N>;
  using NotifyEvent = MEvent<MOnNotifyParams, MHandlerNoAdditionals>;
  using ItemEvent = MEvent<MOnItemParams<Item*>, MHandlerNoAdditionals>;

  // Option bits.
  static constexpr uint8_t kOwnsItems = 1;
  static constexpr uint8_t kMultiSelect = 2;
  static constexpr uint8_t kSelectOnMove = 4;
  static constexpr uint8_t kItemChecks = 8;
  static constexpr uint8_t kItemMovable = 16;
  static constexpr uint8_t kComputeColumnCount = 32;
  static constexpr uint8_t kSkipDisabledItems = 64;
  static constexpr uint8_t kFixedItemHeight = 128;

  MListBoxT(MControl* parent, const MString& id) : MControl(parent, id) {
    MStyle* style = GetStyle();
    itemHeight = style ? style->GetMetric(MStdMetric::DefaultListBoxItemHeight) : 0;
    controlType = MControlType::ListBox;
    flags.pressedLook = false;
    scrollBar = new MScrollBar(this, MString("VScrollBar"), 2, 0, 100, 0, 10, 1);
    scrollBar->changed.AddHandler(this, &MListBoxT::OnScrollBarChange);
    // Where the list is scrolled to is no part of the list's saved state.
    scrollBar->flags.enablesavestate = false;
    (new MLayoutRight(this))->AppendControl(*scrollBar);
    ResetSizeFromStyle();
  }

  ~MListBoxT() override {
    if ((options & kOwnsItems) != 0 && items) {
      for (Item* item : *items) delete item;
      delete items;
    }
    items = nullptr;
  }

  // --- items ---------------------------------------------------------------------------------
  void CreateItemList() {
    MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
    if (!items) items = new ItemList;
  }
  // The list takes the item over.
  void AddItem(Item* item) {
    MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
    if (!items) items = new ItemList;
    items->Add(item);
    Refresh();
  }
  void DeleteAllItems() {
    MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
    if (items) {
      if ((options & kOwnsItems) != 0)
        for (Item* item : *items) delete item;
      items->Clear();
    }
    Refresh();
  }
  // Removes the item (deleted when the list owns its items) and closes the
  // gap; an item the list does not hold changes nothing.
  void RemoveItem(Item* item) {
    MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
    if (!items || !item) return;
    for (int32_t i = 0; i < items->GetCount(); ++i) {
      if ((*items)[i] != item) continue;
      items->RemoveAt(i);
      if ((options & kOwnsItems) != 0) delete item;
      Refresh();
      return;
    }
  }
  int32_t GetCount() const noexcept { return items ? items->GetCount() : 0; }
  bool IsValidIndex(int32_t index) {
    MSynchronizationGuard guard(Lock(), MERWLock::kShared);
    return index >= 0 && index < GetCount();
  }
  // Unchecked: callers check the index first.
  Item* GetItemPointer(int32_t index) {
    MSynchronizationGuard guard(Lock(), MERWLock::kShared);
    return (*items)[index];
  }
  Item* GetCurrentItem() {
    MSynchronizationGuard guard(Lock(), MERWLock::kShared);
    return Valid(selectedIndex) ? (*items)[selectedIndex] : nullptr;
  }
  MString GetCurrentItemText() {
    MSynchronizationGuard guard(Lock(), MERWLock::kShared);
    if (!Valid(selectedIndex)) return MString();
    const Item* item = (*items)[selectedIndex];
    return item->HidesCurrentText() ? MString() : item->GetName();
  }

  // --- options and sizes -------------------------------------------------------------------
  void SetItemHeight(int32_t height) {
    MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
    if (height == itemHeight) return;
    itemHeight = height;
    if (root->flags.laidOut) Refresh();
  }
  int32_t GetScaledItemHeight() {
    if ((options & kFixedItemHeight) != 0) return itemHeight;
    MStyle* style = GetStyle();
    return style ? style->ScaleY(itemHeight) : itemHeight;
  }
  void SetComputeColumnCount(bool on) {
    MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
    if (((options & kComputeColumnCount) != 0) == on) return;
    options = uint8_t(on ? options | kComputeColumnCount : options & ~kComputeColumnCount);
    if (root->flags.laidOut) Refresh();
  }
  void SetOption(uint8_t bit, bool on) noexcept { options = uint8_t(on ? options | bit : options & ~bit); }
  bool HasOption(uint8_t bit) const noexcept { return (options & bit) != 0; }
  // The window around it may grow in width and height.
  uint8_t GetPlasticDirections() override { return 3; }

  // --- the control's operations ---------------------------------------------------------------
  void GetContentSize(int32_t& width, int32_t& height) override {
    MStyle* style = GetStyle();
    const int32_t box = style ? style->GetMetric(MStdMetric::ListBoxItemCheckBoxSize) : 0;
    width = (box + 2 * checkBoxMargin) * columnCount;
    height = itemHeight > 0 ? minVisibleRows * GetScaledItemHeight() : 0;
  }

  void UpdateStyle() override {
    MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
    MControl::UpdateStyle();
    Refresh();
  }

  // The selection, columns and visible range again after any change.
  void Refresh() override {
    MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
    if (!items) {
      ClearScrollBar();
    } else {
      const int32_t count = GetCount();
      if (selectedIndex < 0) selectedIndex = 0;
      if ((options & kSkipDisabledItems) != 0)
        while (selectedIndex < count && ((*items)[selectedIndex]->GetFlags() & Item::kEnabled) == 0) ++selectedIndex;
      if (selectedIndex >= count) selectedIndex = count - 1;
      if (selectedIndex < 0) selectedIndex = 0;
      // Never below one column of one pixel: the geometry divides by both.
      const int32_t w = ClientWidth();
      if ((options & kComputeColumnCount) != 0) {
        columnCount = std::max(w / columnWidth, 1);
      } else {
        columnWidth = std::max(w / columnCount, 1);
      }
      UpdateVisibleRange();
      if ((options & kMultiSelect) != 0 && FindFirstSelected() < 0) SetItemSelected(selectedIndex, true, false);
    }
    Invalidate();
  }

  // --- geometry -------------------------------------------------------------------------------
  // The height a variable-height item needs for the content area's width.
  int32_t GetItemHeight(int32_t index) {
    MSynchronizationGuard guard(Lock(), MERWLock::kShared);
    if (!Valid(index)) return 0;
    MStyle* style = GetStyle();
    int32_t w = ClientWidth();
    const Item* item = (*items)[index];
    if ((options & kItemChecks) != 0 && (item->GetFlags() & Item::kHasCheckBox) != 0)
      w -= CheckBoxSize(style) + 2 * checkBoxMargin;
    const MContentRef content = item->GetContent(index == selectedIndex);
    if (content.IsNull() || !style) return 0;
    MRenderer* renderer = style->GetRenderer(*this);
    MDrawer* drawer = renderer ? renderer->CreateDrawer(*this) : nullptr;
    if (!drawer) return 0;
    const MContentData& data = content.GetData();
    const int32_t height =
        w > 0 ? data.MeasureHeightForWidth(content, *drawer, w) : data.GetNaturalHeight(content, *drawer);
    renderer->ReleaseDrawer(*this, drawer);
    return height;
  }

  void UpdateVisibleRange() {
    MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
    const int32_t count = GetCount();
    if (count == 0) {
      visibleCount = fullyVisibleCount = 0;
      ClearScrollBar();
      return;
    }
    if (itemHeight > 0) {
      const int32_t h = std::max(GetScaledItemHeight(), 1);
      const int32_t height = clientRect.bottom - clientRect.top + 1;
      const int32_t rows = height / h, rest = height % h;
      visibleRows = std::max(rows, 0);
      fullyVisibleCount = columnCount * visibleRows;
      visibleCount = fullyVisibleCount + (rest > 0 ? columnCount : 0);
      const int32_t maximum = columnCount == 1 ? count - 1 : ((count + columnCount - 1) / columnCount) * columnCount;
      scrollBar->SetRange(0, maximum, firstVisibleIndex, fullyVisibleCount, false);
      firstVisibleIndex = scrollBar->scrollPosition;
      return;
    }
    int32_t visible = 0, full = 0;
    const int32_t end = LayOut(firstVisibleIndex, visible, full);
    if (end == count && firstVisibleIndex > 0) {
      if (columnCount == 1) {
        int32_t y = ColumnEnd(firstVisibleIndex);
        for (int32_t k = firstVisibleIndex - 1; k >= 0; --k) {
          y += GetItemHeight(k);
          if (y - 1 > clientRect.bottom) break;
          firstVisibleIndex = k;
          ++visible;
          ++full;
        }
      } else {
        for (int32_t k = firstVisibleIndex - 1; k >= 0; --k) {
          int32_t v = 0, f = 0;
          if (LayOut(k, v, f) != count || v != f) break;
          firstVisibleIndex = k;
          visible = v;
          full = f;
        }
      }
    }
    fullyVisibleCount = std::max(full, 1);
    visibleCount = std::max(visible, fullyVisibleCount);
    // Set directly: SetRange would enable the bar by its own rule.
    {
      MSynchronizationGuard barGuard(scrollBar->GetWindowLock(), MERWLock::kExclusive);
      const int32_t page = std::max(0, std::min(count, fullyVisibleCount));
      scrollBar->minimum = 0;
      scrollBar->maximum = count - 1;
      scrollBar->pageSize = page;
      scrollBar->scrollPosition = std::max(0, std::min(count - page, firstVisibleIndex));
      scrollBar->SetEnabled(page <= count - 1);
      scrollBar->Invalidate();
    }
    firstVisibleIndex = scrollBar->scrollPosition;
  }

  MRect GetItemRect(int32_t index) {
    MSynchronizationGuard guard(Lock(), MERWLock::kShared);
    if (!Valid(index) || index < firstVisibleIndex || index >= firstVisibleIndex + visibleCount) return MRect::Empty();
    if (itemHeight > 0) {
      if (visibleRows == 0) return MRect::Empty();
      const int32_t h = std::max(GetScaledItemHeight(), 1), k = index - firstVisibleIndex;
      const int32_t x = clientRect.left + columnWidth * (k % columnCount), y = clientRect.top + (k / columnCount) * h;
      return {x, y, x + columnWidth - 1, y + h - 1};
    }
    MRect found = MRect::Empty();
    Walk([&](int32_t i, int32_t column, int32_t y, int32_t h) {
      if (i != index) return false;
      const int32_t x = clientRect.left + columnWidth * column;
      found = {x, y, x + columnWidth - 1, y + h - 1};
      return true;
    });
    return found;
  }

  MRect GetCheckBoxRect(int32_t index) {
    MSynchronizationGuard guard(Lock(), MERWLock::kShared);
    const MRect r = GetItemRect(index);
    if (r.IsEmpty()) return r;
    const int32_t s = CheckBoxSize(GetStyle());
    const int32_t h = itemHeight > 0 ? GetScaledItemHeight() : GetItemHeight(index);
    const int32_t left = r.left + checkBoxMargin, top = r.top + (h / 2 - s / 2);
    return {left, top, left + s - 1, top + s - 1};
  }

  // -1 only for an empty list; points outside the items give the nearest.
  int32_t GetItemAt(int32_t x, int32_t y) {
    MSynchronizationGuard guard(Lock(), MERWLock::kShared);
    const int32_t count = GetCount();
    if (count == 0) return -1;
    const int32_t dx = x - clientRect.left, dy = y - clientRect.top, H = clientRect.bottom - clientRect.top;
    const int32_t column = std::clamp(dx / columnWidth, 0, columnCount - 1);
    int64_t index = 0;
    if (itemHeight > 0) {
      index = int64_t(firstVisibleIndex) + column + int64_t(dy / std::max(GetScaledItemHeight(), 1)) * columnCount;
    } else if (dy < 0 || dy > H) {
      const int32_t h = std::max(GetItemHeight(firstVisibleIndex), 1);
      index = dy < 0 ? int64_t(firstVisibleIndex) + dy / h : int64_t(firstVisibleIndex) + visibleCount + (dy - H) / h;
    } else {
      index = -1;
      const int32_t next = Walk(
          [&](int32_t i, int32_t c, int32_t top, int32_t h) {
            if (c != column || top + h - 1 < y) return false;
            index = i;
            return true;
          },
          column);
      if (index < 0) index = next;
    }
    return int32_t(std::clamp<int64_t>(index, 0, count - 1));
  }

  // --- scrolling ------------------------------------------------------------------------------
  void SetFirstVisible(int32_t index) {
    MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
    const int32_t count = GetCount();
    if (count == 0) return;
    if (columnCount == 1 || itemHeight <= 0) {
      if (index > count - fullyVisibleCount) index = count - fullyVisibleCount;
    } else {
      index = (index / columnCount) * columnCount;
      if (int64_t(fullyVisibleCount) + index > int64_t(columnCount) + count)
        index = ((columnCount - fullyVisibleCount + count) / columnCount) * columnCount;
    }
    index = std::clamp(index, 0, count - 1);
    if (index == firstVisibleIndex) return;
    firstVisibleIndex = index;
    Invalidate();
    UpdateVisibleRange();
    onFirstVisibleChange.Post(MOnNotifyParams{nullptr, this});
  }

  void EnsureItemVisible(int32_t index) {
    MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
    const int32_t count = GetCount();
    if (count == 0) return;
    index = std::clamp(index, 0, count - 1);
    if (fullyVisibleCount == 0) {
      SetFirstVisible(index);
    } else if (index < firstVisibleIndex) {
      SetFirstVisible(index);
      Invalidate();
    } else if (index >= firstVisibleIndex + fullyVisibleCount) {
      SetFirstVisible(index - fullyVisibleCount + 1);
      const int32_t step = itemHeight > 0 ? columnCount : 1;
      while (index >= firstVisibleIndex + fullyVisibleCount && fullyVisibleCount >= 1) {
        const int32_t before = firstVisibleIndex;
        SetFirstVisible(firstVisibleIndex + step);
        if (firstVisibleIndex <= before) break;
      }
      Invalidate();
    }
  }

  void OnScrollBarChange(MOnNotifyParams&) {
    MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
    SetFirstVisible(scrollBar->scrollPosition);
  }

  // --- selection and checks ------------------------------------------------------------------------
  void SetSelected(int32_t index, bool notify) {
    {
      MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
      if (!Valid(index) || index == selectedIndex) return;
      if (itemHeight > 0) {
        InvalidateItem(selectedIndex);
        selectedIndex = anchorIndex = index;
        InvalidateItem(index);
      } else {
        Invalidate();
        selectedIndex = anchorIndex = index;
      }
      EnsureItemVisible(selectedIndex);
    }
    if (notify) onSelectionChange.Post(MOnNotifyParams{nullptr, this});
  }

  void SetItemSelected(int32_t index, bool selected, bool notify) {
    {
      MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
      if ((options & kMultiSelect) == 0 || !Valid(index)) return;
      Item* item = (*items)[index];
      if (((item->GetFlags() & Item::kSelected) != 0) == selected) return;
      item->SetSelected(selected);
      InvalidateItem(index);
    }
    if (notify) onSelectionChange.Post(MOnNotifyParams{nullptr, this});
  }

  void SelectAll(bool selected, bool notify) {
    {
      MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
      if ((options & kMultiSelect) == 0 || GetCount() == 0) return;
      for (Item* item : *items) item->SetSelected(selected);
      Invalidate();
    }
    if (notify) onSelectionChange.Post(MOnNotifyParams{nullptr, this});
  }

  void SetItemCheck(int32_t index, int32_t state, bool notify) {
    Item* item = nullptr;
    {
      MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
      if (!Valid(index)) return;
      item = (*items)[index];
      const uint8_t wanted = uint8_t(state & Item::kCheckMask);
      if ((item->GetFlags() & Item::kCheckMask) == wanted) return;
      item->SetCheckState(wanted);
      InvalidateItem(index);
    }
    if (notify) onItemCheckChange.Post(MOnItemParams<Item*>{nullptr, this, item});
  }

  void ToggleItemCheck(int32_t index, bool notify) {
    MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
    if (!Valid(index)) return;
    const uint8_t f = (*items)[index]->GetFlags();
    const int32_t state = (f & Item::kCheckMask) == 0 ? 1 : 0;
    if ((options & kMultiSelect) != 0 && (f & Item::kSelected) != 0) {
      SetSelectedItemsCheck(state, notify);
    } else if ((f & Item::kEnabled) != 0) {
      SetItemCheck(index, state, notify);
    }
  }

  void SetSelectedItemsCheck(int32_t state, bool notify) {
    MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
    if ((options & kMultiSelect) == 0 || !items) return;
    for (int32_t i = 0; i < GetCount(); ++i) {
      const uint8_t f = (*items)[i]->GetFlags();
      if ((f & Item::kSelected) != 0 && (f & Item::kEnabled) != 0) SetItemCheck(i, state, notify);
    }
    Invalidate();
  }

  int32_t FindFirstSelected() {
    MSynchronizationGuard guard(Lock(), MERWLock::kShared);
    for (int32_t i = 0; i < GetCount(); ++i)
      if (((*items)[i]->GetFlags() & Item::kSelected) != 0) return i;
    return -1;
  }

  // The first item of exactly that name, else the first whose name differs
  // only in letter case; -1 for an empty name.
  int32_t FindItemByName(const MString& name) {
    MSynchronizationGuard guard(Lock(), MERWLock::kShared);
    if (name.IsEmpty()) return -1;
    int32_t loose = -1;
    for (int32_t i = 0; i < GetCount(); ++i) {
      const MString own = (*items)[i]->GetName();
      if (own.IsEmpty()) continue;
      if (own == name) return i;
      if (loose < 0 && CompareNames(own, name) == 0) loose = i;
    }
    return loose;
  }

  void InvalidateItem(int32_t index) {
    if (!Valid(index)) return;
    MRect r = GetItemRect(index);
    if (!r.IsEmpty()) InvalidateRect(r);
  }

  // --- input --------------------------------------------------------------------------------
  // Mouse presses, releases, moves and wheel turns and keys; what the list
  // does not use goes on to the control's own handling. A list without items
  // hands over everything.
  bool HandleEvent(const MInputEvent& event) override {
    {
      MSynchronizationGuard guard(Lock(), MERWLock::kShared);
      if (GetCount() == 0) return MControl::HandleEvent(event);
    }
    switch (event.type) {
      case kInputLeftDown:
        return Press(event, false);
      case kInputLeftUp:
        return Release(event);
      case kInputMove:
        if ((options & kSelectOnMove) != 0) return Press(event, true);
        return DragStep(event);
      case kInputWheel:
        return Wheel(event);
      case kInputKeyDown:
        return KeyDown(event);
      case kInputKeyUp:
        return ClosingKey(event);
      default:
        return MControl::HandleEvent(event);
    }
  }

  // Applies an index that a click, a key or the wheel points at; invalid
  // indexes are dropped, never clamped. Releases do nothing here (menus
  // choose their item on them).
  virtual void SelectFromInput(const MInputEvent& event, int32_t index) {
    {
      MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
      if (event.type == kInputLeftUp || !Valid(index)) return;
      if ((options & kMultiSelect) == 0) {
        SetSelected(index, true);
        return;
      }
      const bool ctrl = (event.modifiers & kCtrlHeld) != 0, shift = (event.modifiers & kShiftHeld) != 0;
      if (index != selectedIndex && !ctrl) SelectAll(false, false);
      if (shift) {
        // The anchor stays where the range began, and the view stays put.
        const int32_t low = std::min(anchorIndex, index), high = std::max(anchorIndex, index);
        for (int32_t k = low; k <= high; ++k) SetItemSelected(k, true, false);
        InvalidateItem(index);
        InvalidateItem(selectedIndex);
        selectedIndex = index;
      } else {
        const bool selected = ((*items)[index]->GetFlags() & Item::kSelected) != 0;
        if (ctrl) {
          SetItemSelected(index, !selected, false);
        } else if (index != selectedIndex) {
          SetItemSelected(index, true, false);
        }
        InvalidateItem(index);
        SetSelected(index, false);
      }
    }
    // Also when nothing changed: a click on the current item reports the
    // selection it kept.
    onSelectionChange.Post(MOnNotifyParams{nullptr, this});
  }

  // Control coordinates: over a check box, whether it can be toggled.
  MStdCursor GetCursor(int32_t x, int32_t y, MCursor*& custom) override {
    {
      MSynchronizationGuard guard(Lock(), MERWLock::kShared);
      const int32_t index = GetItemAt(x, y);
      if (Valid(index) && (options & kItemChecks) != 0) {
        const uint8_t f = (*items)[index]->GetFlags();
        if ((f & Item::kHasCheckBox) != 0 && GetCheckBoxRect(index).Contains(x, y))
          return (f & Item::kEnabled) != 0 ? MStdCursor::Link : MStdCursor::No;
      }
    }
    return MControl::GetCursor(x, y, custom);
  }

  void CollectHelpItems(MXMLItem& node) override {
    MControl::CollectHelpItems(node);
    MSynchronizationGuard guard(Lock(), MERWLock::kShared);
    if (!help.IsEmpty()) node.SetAttribute(MString("info"), TranslateText(help));
    const bool multi = (options & kMultiSelect) != 0, movable = (options & kItemMovable) != 0;
    node.SetAttribute(MString("controlname"), TranslateText(MString(multi ? "Multi-selection listbox" : "Listbox")));
    const struct {
      bool shown;
      const char* text;
    } lines[] = {
        {true,
         "<control>Left mouse button</control> selects an item. If you click on a check-box, the item will be "
         "checked/unchecked."},
        {movable, "<control>Left mouse button drag</control> changes the order of items by moving selected item(s)."},
        {true, "<control>Mouse-wheel</control> scrolls the view."},
        {true,
         "<control>Arrow keys</control>, <control>page-up</control> and <control>page-down</control> move the "
         "selection."},
        // Enter, not Space: Space has no meaning in a list box.
        {true, "<control>Enter</control> checks or unchecks selected item(s)."},
        {true, "<control>Home</control> key selects the first item, <control>End</control> selects the last one."},
        {multi, "<control>Click with Ctrl</control> switches items selection state."},
        {multi, "<control>Click with Shift</control> selects all items from the clicked one to the selected one."},
    };
    for (const auto& line : lines) {
      if (!line.shown) continue;
      auto* entry = new MXMLItem(&node, MString("controlitem"));
      entry->value = TranslateText(MString(line.text));
    }
  }

  // --- painting -------------------------------------------------------------------------------
  void DrawContent(MDrawer& drawer) override {
    MSynchronizationGuard guard(Lock(), MERWLock::kShared);
    if (!items) return;
    const MRect saved = drawer.GetClipRect();
    const MRect bounds = MRect::Intersect(clientRect, saved);
    const int32_t count = GetCount();
    for (int32_t k = 0; k < visibleCount; ++k) {
      const int32_t index = firstVisibleIndex + k;
      if (index < 0 || index >= count) break;
      const MRect r = GetItemRect(index);
      if (r.IsEmpty() || r.top > clientRect.bottom) break;
      const MRect clip = MRect::Intersect(r, bounds);
      if (clip.IsEmpty()) continue;
      drawer.SetClipRect(clip);
      DrawItem(drawer, r, index);
    }
    drawer.SetClipRect(saved);
  }

  virtual void DrawItemContent(MDrawer& drawer, const MContentRef& content, MRect rect, uint8_t drawState,
                               int32_t index) {
    (void)index;
    if (content.IsNull()) return;
    rect.left += 2;
    rect.right -= 2;
    const MDrawState saved = drawer.GetDrawState();
    drawer.SetDrawState(drawState);
    // A text cut at the edge shows it was cut, at the edge that is seen: a
    // column may be wider than the list.
    const int32_t right = std::min(rect.right, clientRect.right - 2);
    const MContentRef fitted = FitTextToWidth(content, drawer, right - rect.left + 1);
    fitted.GetData().Draw(fitted, drawer, rect);
    drawer.SetDrawState(saved);
  }

  virtual void DrawItem(MDrawer& drawer, const MRect& rect, int32_t index) {
    MContentRef content;
    uint8_t f = 0;
    bool current = false;
    {
      MSynchronizationGuard guard(Lock(), MERWLock::kShared);
      if (!Valid(index)) return;
      const Item* item = (*items)[index];
      f = item->GetFlags();
      current = index == selectedIndex;
      if (current && (options & kMultiSelect) == 0) f |= Item::kSelected;
      content = item->GetContent(current);
    }
    uint8_t d = GetDrawState();
    if ((f & Item::kEnabled) == 0) d = uint8_t(d & ~kDrawStateEnabled);
    const MDrawState saved = drawer.GetDrawState();
    drawer.SetDrawState(d);
    MRect text = rect;
    MStyle* style = GetStyle();
    if (style) style->DrawItemBackground(*this, drawer, rect, f, current);
    if ((options & kItemChecks) != 0 && (f & Item::kHasCheckBox) != 0) {
      const MRect box = GetCheckBoxRect(index);
      text.left = box.right + checkBoxMargin;
      if (style) style->DrawItemCheckBox(*this, drawer, uint8_t(f & Item::kCheckMask), box);
    }
    DrawItemContent(drawer, content, text, d, index);
    drawer.SetDrawState(saved);
  }

  // --- XML and saved state ----------------------------------------------------------------------
  // Any non-zero option attribute sets its option; counts and widths never
  // fall below 1.
  void LoadFromXML(MXMLItem& item) override {
    MControl::LoadFromXML(item);
    int32_t value = 0;
    {
      MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
      static const struct {
        const char* name;
        uint8_t bit;
      } kOptions[] = {{"multiselect", kMultiSelect},
                      {"selectonmove", kSelectOnMove},
                      {"itemchecks", kItemChecks},
                      {"itemmovable", kItemMovable}};
      for (const auto& option : kOptions)
        if (Read(item, option.name, value)) SetOption(option.bit, value != 0);
      if (Read(item, "itemheight", value)) itemHeight = std::max(value, 0);
      if (Read(item, "columncount", value)) columnCount = std::max(value, 1);
      if (Read(item, "columnwidth", value)) columnWidth = std::max(value, 1);
    }
    if (Read(item, "computecolumncount", value)) SetComputeColumnCount(value != 0);
    if (Read(item, "minvisiblerows", value)) minVisibleRows = value;
    if (Read(item, "selected", value)) SetSelected(value, false);
  }

  bool SaveState(MXMLItem& item) override {
    bool written = MControl::SaveState(item);
    MSynchronizationGuard guard(Lock(), MERWLock::kShared);
    if (Valid(selectedIndex)) {
      const MString name = (*items)[selectedIndex]->GetName();
      if (!name.IsEmpty()) {
        item.SetAttribute(MString("selected"), name);
        written = true;
      }
    }
    if ((options & (kItemChecks | kMultiSelect)) == 0) return written;
    for (int32_t i = 0; i < GetCount(); ++i) {
      const Item* each = (*items)[i];
      const MString name = each->GetName();
      if (name.IsEmpty()) continue;
      const uint8_t f = each->GetFlags();
      const int32_t check = (options & kItemChecks) != 0 ? f & Item::kCheckMask : 0;
      const bool selected = (options & kMultiSelect) != 0 && (f & Item::kSelected) != 0;
      if (check == 0 && !selected) continue;
      written = true;
      auto* entry = new MXMLItem(&item, MString("item"));
      entry->SetAttribute(MString("id"), name);
      if (check != 0) entry->SetIntAttribute(MString("check"), check);
      if (selected) entry->SetAttribute(MString("selected"), MString("1"));
    }
    return written;
  }

  void LoadState(MXMLItem& item) override {
    MControl::LoadState(item);
    MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
    if (!items) return;
    for (Item* each : *items) each->ClearLoadedState();
    if (item.HasAttribute(MString("selected"))) {
      const int32_t index = FindItemByName(item.GetAttribute());
      if (index >= 0) SetSelected(index, true);
    }
    if ((options & (kItemChecks | kMultiSelect)) == 0) return;
    for (int32_t i = 0; i < item.GetSubItemCount(); ++i) {
      MXMLItem* entry = item.GetSubItemAt(i);
      if (CompareNames(entry->GetName(), MString("item")) != 0) continue;
      const int32_t index = FindItemByName(entry->GetAttributeOrDefault(MString("id"), MString()));
      if (index < 0) continue;
      if ((options & kItemChecks) != 0 && ((*items)[index]->GetFlags() & Item::kHasCheckBox) != 0)
        SetItemCheck(index, MLayout::ReadInteger(entry->GetAttributeOrDefault(MString("check"), MString("0"))), true);
      SetItemSelected(index, MLayout::ReadInteger(entry->GetAttributeOrDefault(MString("selected"), MString("0"))) != 0,
                      true);
    }
  }

  // --- fields ---------------------------------------------------------------------------------
  ItemList* items = nullptr;
  int32_t checkBoxMargin = 4;
  int32_t itemHeight = 0;  // 0: every item measured
  int32_t columnCount = 1;
  int32_t columnWidth = 10;
  int32_t minVisibleRows = 2;
  int32_t selectedIndex = 0;  // the current item
  int32_t anchorIndex = 0;
  int32_t firstVisibleIndex = 0;
  int32_t visibleCount = 1;
  int32_t fullyVisibleCount = 1;
  int32_t visibleRows = 1;
  uint8_t pressed = 0;
  uint8_t moved = 0;
  MScrollBar* scrollBar = nullptr;
  uint8_t options = kOwnsItems;

  NotifyEvent onSelectionChange;
  ItemEvent onItemCheckChange;
  NotifyEvent onFirstVisibleChange;
  NotifyEvent onItemsMove;
  NotifyEvent onItemsDrop;
  NotifyEvent onItemEnter;

 protected:
  bool Valid(int32_t index) const noexcept { return index >= 0 && index < GetCount(); }
  int32_t ClientWidth() const noexcept { return clientRect.right - clientRect.left + 1; }
  int32_t CheckBoxSize(MStyle* style) const {
    return style ? style->GetMetric(MStdMetric::ListBoxItemCheckBoxSize) : 0;
  }

  static constexpr uint32_t kCtrlHeld = 16;
  static constexpr uint32_t kShiftHeld = 64;

  Point ControlPoint(const MInputEvent& event) const noexcept {
    return {event.x - windowPosition.x, event.y - windowPosition.y};
  }
  bool InContent(const Point& p) const noexcept { return clientRect.Contains(p.x, p.y); }
  void PostEvent(NotifyEvent& event) { event.Post(MOnNotifyParams{nullptr, this}); }

  // The input steps of HandleEvent (MListBoxTInput.h).
  bool Press(const MInputEvent& event, bool move);
  bool Release(const MInputEvent& event);
  bool DragStep(const MInputEvent& event);
  bool Wheel(const MInputEvent& event);
  bool KeyDown(const MInputEvent& event);
  int32_t ColumnNeighbour(bool left);
  bool EnterDown(const MInputEvent& event);
  bool CurrentShowsCheckBox();
  bool ClosingKey(const MInputEvent& event);

  static bool Read(MXMLItem& item, const char* name, int32_t& value) {
    if (!item.HasAttribute(MString(name))) return false;
    value = MLayout::ReadInteger(item.GetAttribute());
    return true;
  }

  void ClearScrollBar() {
    MSynchronizationGuard guard(scrollBar->GetWindowLock(), MERWLock::kExclusive);
    scrollBar->minimum = 0;
    scrollBar->maximum = 0;
    scrollBar->pageSize = 1;
    scrollBar->scrollPosition = 0;
    scrollBar->SetEnabled(false);
    scrollBar->Invalidate();
  }

  // Places the variable-height items from `start` column by column;
  // `visit`(index, column, top, height) answers true to stop. Stops after
  // column `lastColumn` (default: all). Answers the index after the last
  // item placed.
  template <class Visit>
  int32_t Walk(Visit visit, int32_t lastColumn = -1) {
    const int32_t count = GetCount();
    const int32_t columns = lastColumn < 0 ? columnCount : std::min(lastColumn + 1, columnCount);
    int32_t i = firstVisibleIndex;
    for (int32_t c = 0; c < columns; ++c) {
      int32_t y = clientRect.top;
      while (i < count) {
        const int32_t h = GetItemHeight(i);
        if (c != columnCount - 1 && y + h - 1 > clientRect.bottom) break;
        if (visit(i, c, y, h)) return i;
        y += h;
        ++i;
        if (y - 1 > clientRect.bottom) break;
      }
    }
    return i;
  }

  // The variable-height layout from `start`: counts of the items shown and
  // of those shown whole; answers the index after the last item placed.
  int32_t LayOut(int32_t start, int32_t& visible, int32_t& full) {
    const int32_t count = GetCount();
    visible = full = 0;
    int32_t i = start;
    for (int32_t c = 0; c < columnCount; ++c) {
      int32_t y = clientRect.top;
      bool partial = false;
      while (i < count) {
        const int32_t h = GetItemHeight(i);
        if (c != columnCount - 1 && y + h - 1 > clientRect.bottom) break;
        y += h;
        ++i;
        ++visible;
        if (y - 1 > clientRect.bottom) {
          partial = true;
          break;
        }
        ++full;
      }
      if (partial) break;
    }
    return i;
  }

  // The y after the last item of a one-column layout from `start`.
  int32_t ColumnEnd(int32_t start) {
    int32_t y = clientRect.top;
    for (int32_t i = start; i < GetCount(); ++i) y += GetItemHeight(i);
    return y;
  }
};

// The plain list box of content items; its description may carry them.
class MListBox : public MListBoxT<MList<MListBoxItem, 2>> {
 public:
  using MListBoxT::MListBoxT;
  // The list's attributes, then one new item per "item" element, appended
  // after those the list holds; "selected" then makes that index current
  // without the selection event.
  void LoadFromXML(MXMLItem& item) override;
};
// The list of string items.
using MStringListBox = MListBoxT<MList<MStringListBoxItem, 2>>;

// Compiled once, in MListBoxT.cpp.
extern template class MListBoxT<MList<MListBoxItem, 2>>;
extern template class MListBoxT<MList<MStringListBoxItem, 2>>;

// The members the class leaves to its second header, which needs the class
// complete and includes nothing back.
#include "lists/MListBoxTInput.h"  // IWYU pragma: export
