#pragma once
// The pop-up menu: a list box in a caption-less tool window of its own that
// sizes itself to its items inside the monitor's work area (more columns
// rather than a scrolled list), opens submenus beside itself and ends with
// a chosen item or a cancel. Items are MMenuItem records or records that
// begin with one (the combo edit's entries).
//
// A chain is a root menu and the submenus opened below it (childMenu down,
// parentMenu up); the root alone carries chosenItem and chosenValue. A menu
// dropped down by a menu bar (ownerBar) reports its end to the bar with a
// menu-closed event instead of closing itself.
//
// Threads: GUI thread; each menu takes its own window lock (every menu is a
// root), shared for reading, exclusively where it changes the column count.

#include "controls/core/MControl.h"
#include "graphics/MBitmap.h"
#include "graphics/MTextLayout.h"
#include "lists/MListBoxT.h"
#include "lists/MMenuItem.h"
#include "windowing/MWindowSystem.h"
#include "windowing/MWindows.h"

#include <algorithm>
#include <cstdint>

// The menu-closed event a menu sends to its bar: type kInputMenuClosed, the
// menu in `control`, the result (1 chosen, 2 cancelled) in `key`.
inline MInputEvent MakeMenuClosedEvent(MControlBase* menu, uint32_t result) noexcept {
  MInputEvent event;
  event.type = kInputMenuClosed;
  event.control = menu;
  event.key = result;
  return event;
}

template <class L>
class MMenuT;

template <class Item, int32_t N>
class MMenuT<MList<Item, N>> : public MListBoxT<MList<Item, N>> {
 public:
  using Base = MListBoxT<MList<Item, N>>;
  using Point = MControl::Point;
  using Base::items;
  using Base::options;
  using Base::selectedIndex;

  static constexpr uint64_t kNoValue = ~uint64_t(0);
  static constexpr uint32_t kChosen = 1;
  static constexpr uint32_t kCancelled = 2;

  MMenuT(MControl* owner, const MString& id) : Base(nullptr, id) {
    options |= Base::kSkipDisabledItems | Base::kSelectOnMove;
    this->InitAsWindow(owner, MString(), false, {0, 0}, {1, 1});
    this->onSelectionChange.AddHandler(this, &MMenuT::OnCurrentItemChanged);
    this->CreateItemList();
    {
      MSynchronizationGuard guard(this->Lock(), MERWLock::kExclusive);
      this->scrollBar->SetVisible(false);
      this->flags.autodetectminimalsize = false;
      this->flags.resizableX = this->flags.resizableY = false;
      this->flags.movetoscreencenter = false;
      this->flags.autosavestate = false;
      this->borderGrabWidth = 0;
      this->flags.menuWindow = true;
      this->coreFlags.closeWhenDeactivated = true;
    }
    this->SetShowHelp(1);
    this->ResetSizeFromStyle();
    this->SetControlType(MControlType::Menu);
    this->SetCaptionType(MCaptionType::None);
  }

  // A menu deleted while in a chain leaves no link to itself behind.
  ~MMenuT() override {
    if (parentMenu && parentMenu->childMenu == this) parentMenu->childMenu = nullptr;
    if (childMenu && childMenu->parentMenu == this) childMenu->parentMenu = nullptr;
  }

  // Appends a disabled item showing a line; never chosen, skipped by the
  // mouse.
  void AddSeparator() {
    MContentRef content;
    MContentData& data = content.GetWritableData();
    data.SetSTML(MString("<hline>"));
    data.textFlags |= MTextLayout::kVerticalCentre;
    data.alignment = 1;
    auto* item = new Item(content, 0);
    item->flags = uint8_t(item->flags & ~Item::kEnabled);
    this->AddItem(item);
  }

  // --- size ---------------------------------------------------------------------------------
  void GetContentSize(int32_t& width, int32_t& height) override {
    MStyle* style = this->GetStyle();
    const int32_t box = style ? style->GetMetric(MStdMetric::ListBoxItemCheckBoxSize) : 0;
    const int32_t columns = this->columnCount;
    const int32_t startWidth = (box + 2 * this->checkBoxMargin) * columns;
    const int32_t scaledHeight = this->GetScaledItemHeight();
    const int32_t startHeight = this->minVisibleRows * scaledHeight;
    width = startWidth;
    height = startHeight;

    MRect area;
    MControl::GetMonitorWorkArea(area, this);
    // Without a monitor there is no limit to fit.
    const int32_t W = area.IsEmpty() ? 1 << 20 : area.right - area.left + 1;
    const int32_t H = area.IsEmpty() ? 1 << 20 : area.bottom - area.top + 1;

    MRenderer* renderer = style ? style->GetRenderer(*this) : nullptr;
    MDrawer* drawer = renderer ? renderer->CreateDrawer(*this) : nullptr;
    int32_t count = 0, widest = 1, tallest = 1;
    {
      MSynchronizationGuard guard(this->Lock(), MERWLock::kShared);
      count = this->GetCount();
      hasSubmenus = false;
      for (int32_t i = 0; i < count; ++i) hasSubmenus = hasSubmenus || (*items)[i]->submenu != nullptr;
      int32_t extra = hasSubmenus ? ArrowColumnWidth(drawer) : 0;
      if ((options & Base::kItemChecks) != 0) extra += box + 2 * this->checkBoxMargin;
      widest = extra + 1;
      for (int32_t i = 0; drawer && i < count; ++i) {
        const MContentRef content = (*items)[i]->GetContent(i == selectedIndex);
        if (content.IsNull()) continue;
        int32_t used = 0;
        const int32_t h = content.GetData().MeasureHeightForWidth(content, *drawer, std::max(W - extra, 1), &used);
        widest = std::max(widest, used + extra);
        tallest = std::max(tallest, h);
      }
    }
    if (drawer) renderer->ReleaseDrawer(*this, drawer);

    const int32_t C = widest + 4;
    const int32_t h = std::max(tallest + 2, scaledHeight);
    this->itemHeight = h;
    options |= Base::kFixedItemHeight;
    // An item taller than the work area still gets a row per column.
    const int32_t rows = std::max(H / h, 1);
    const int32_t needed = (count + rows - 1) / rows;
    const int32_t k = std::max(1, std::min(std::max(columns, needed), W / C));
    {
      MSynchronizationGuard guard(this->Lock(), MERWLock::kExclusive);
      if (k != this->columnCount) {
        this->columnCount = k;
        if (this->root->flags.laidOut) this->Refresh();
      }
    }
    width = std::max(startWidth, k * C);
    height = std::max(startHeight, (count + k - 1) / k * h);
  }

  // The minimal size detected from the content, the window grown to it.
  Point GetSizeLimits() override {
    this->DetectMinimalSize();
    return this->minimalSize;
  }

  // --- showing --------------------------------------------------------------------------------
  // 1 when an item of a value other than -1 was chosen, else 2.
  uint32_t ShowModal(MControl* owner) override {
    PrepareShow(owner);
    MControl::ShowModal(owner);
    return chosenValue != kNoValue ? kChosen : kCancelled;
  }
  void ShowModeless(MControl* owner) override {
    PrepareShow(owner);
    MControl::ShowModeless(owner);
  }
  // A menu bar's drop-down at a screen point: no modal loop; the bar learns
  // the end from the menu-closed event.
  void OpenAsDropDown(int32_t x, int32_t y, MControl* owner, MControl* bar) {
    this->SetStyleFrom(owner);
    GetSizeLimits();
    this->MovePopupInsideWorkArea({x, y});
    {
      MSynchronizationGuard guard(this->Lock(), MERWLock::kExclusive);
      ownerBar = bar;
      chosenItem = nullptr;
      chosenValue = kNoValue;
      parentMenu = nullptr;
      this->modalResult = 0;
    }
    this->OpenWindow();
    this->ActivateWindow();
    this->UpdateWindowNow();
  }

  // --- painting -------------------------------------------------------------------------------
  void DrawItemContent(MDrawer& drawer, const MContentRef& content, MRect rect, uint8_t drawState,
                       int32_t index) override {
    if (hasSubmenus) {
      const int32_t a = ArrowColumnWidth(&drawer);
      bool withSubmenu = false;
      {
        MSynchronizationGuard guard(this->Lock(), MERWLock::kShared);
        withSubmenu = this->Valid(index) && (*items)[index]->submenu != nullptr;
      }
      if (withSubmenu)
        if (MBitmap* icon = drawer.GetIcon(MStdIcon::Right))
          drawer.DrawBitmapAligned(MRect{rect.right - a + 1, rect.top, rect.right, rect.bottom}, icon,
                                   MRect{0, 0, icon->GetWidth() - 1, icon->GetHeight() - 1}, 0, 255,
                                   MColorOp::Alphablend);
      rect.right -= a;
    }
    Base::DrawItemContent(drawer, content, rect, drawState, index);
  }

  // --- input ----------------------------------------------------------------------------------
  bool HandleEvent(const MInputEvent& event) override {
    if (event.type == kInputKeyDown) {
      switch (event.key) {
        case kKeyEnter:
        case kKeySpace:
          ChooseCurrentItem();
          return true;
        case kKeyEscape:
          CancelMenu();
          return true;
        case kKeyLeft:
          KeyLeft(event);
          return true;
        case kKeyRight:
          KeyRight(event);
          return true;
        default:
          break;
      }
    } else if (event.type == kInputKeyUp) {
      if (event.key == kKeyEnter || event.key == kKeySpace || event.key == kKeyEscape || event.key == kKeyLeft ||
          event.key == kKeyRight)
        return true;
    } else if (event.type == kInputSystemFocus && !event.on && this->modalResult == 0 &&
               this->coreFlags.closeWhenDeactivated) {
      OnFocusLost(event.control);
      return true;
    }
    return Base::HandleEvent(event);
  }

  // A release reaches the menu also when the press happened elsewhere (on
  // what opened the menu): the release alone chooses.
  bool DispatchEvent(const MInputEvent& event) override {
    if (event.type == kInputLeftUp && !this->flags.leftPressed && HandleEvent(event)) return true;
    return Base::DispatchEvent(event);
  }

  // The list's selection, then a release chooses the item.
  void SelectFromInput(const MInputEvent& event, int32_t index) override {
    MSynchronizationGuard guard(this->Lock(), MERWLock::kShared);
    Base::SelectFromInput(event, index);
    if (event.type == kInputLeftUp) ChooseCurrentItem();
  }

  // Link over every point of a non-empty menu, no for an empty one.
  MStdCursor GetCursor(int32_t x, int32_t y, MCursor*&) override {
    MSynchronizationGuard guard(this->Lock(), MERWLock::kShared);
    return this->GetItemAt(x, y) >= 0 ? MStdCursor::Link : MStdCursor::No;
  }

  // --- the chain ------------------------------------------------------------------------------
  // Delivered after the current item changed: its submenu opens, another
  // one closes.
  void OnCurrentItemChanged(MOnNotifyParams&) {
    MSynchronizationGuard guard(this->Lock(), MERWLock::kShared);
    OpenSubmenuOfItem(selectedIndex);
  }

  void OpenSubmenuOfItem(int32_t index) {
    MMenuT* submenu = nullptr;
    {
      MSynchronizationGuard guard(this->Lock(), MERWLock::kShared);
      if (!this->Valid(index)) return;
      const Item* item = (*items)[index];
      if (item->IsEnabled()) submenu = SubmenuOf(*item);
    }
    OpenSubmenu(submenu, index);
  }

  // Closes the open chain below this menu and opens `submenu` (none: only
  // the closing) beside item `index`; the focus stays here.
  void OpenSubmenu(MMenuT* submenu, int32_t index) {
    MSynchronizationGuard guard(this->Lock(), MERWLock::kShared);
    if (submenu == childMenu) return;
    if (childMenu) CloseChain(childMenu);
    childMenu = submenu;
    if (!submenu) return;
    submenu->SetStyleFrom(this);
    submenu->GetSizeLimits();
    const MRect r = this->GetItemRect(index);
    const int32_t top = r.IsEmpty() ? 0 : r.top;
    submenu->MovePopupInsideWorkArea({this->position.x + this->GetCurrentWidth(), this->position.y + top});
    {
      MSynchronizationGuard subGuard(submenu->Lock(), MERWLock::kExclusive);
      submenu->chosenItem = nullptr;
      submenu->childMenu = nullptr;
      submenu->parentMenu = this;
      submenu->ownerBar = nullptr;
      submenu->modalResult = 0;
    }
    submenu->OpenWindow();
    this->ActivateWindow();
  }

  // Hides the menu and every menu below it, clearing the links both ways:
  // a closed menu is in no chain, and may outlive the menus above it.
  static void CloseChain(MMenuT* menu) {
    while (menu) {
      MMenuT* next = menu->childMenu;
      menu->childMenu = nullptr;
      menu->parentMenu = nullptr;
      menu->CloseWindow();
      menu = next;
    }
  }

  // A submenu item opens its submenu; an enabled plain item ends the chain
  // with it; a disabled one does nothing.
  void ChooseCurrentItem() {
    MSynchronizationGuard guard(this->Lock(), MERWLock::kShared);
    if (!this->Valid(selectedIndex)) return;
    Item* item = (*items)[selectedIndex];
    if (item->submenu) {
      OpenSubmenuOfItem(selectedIndex);
      return;
    }
    if (!item->IsEnabled()) return;
    MMenuT* top = Root();
    top->chosenItem = item;
    top->chosenValue = item->Activate();
    top->CloseMenu(kChosen);
  }

  // Ends the whole chain with 2.
  void CancelMenu() { Root()->CloseMenu(kCancelled); }

  // On the root: the chain below closes; the menu ends with the result, or
  // tells its bar.
  void CloseMenu(uint32_t result) {
    {
      MSynchronizationGuard guard(this->Lock(), MERWLock::kShared);
      MMenuT* below = childMenu;
      childMenu = nullptr;
      CloseChain(below);
    }
    if (ownerBar) {
      ownerBar->DispatchEvent(MakeMenuClosedEvent(this, result));
    } else {
      this->CloseWithResult(result);
    }
  }

  // The focus went to `receiver` (null: a window not of the program): the
  // chain stays while the focus moves inside it, and a bar's drop-down is
  // the bar's to close.
  void OnFocusLost(MControlBase* receiver) {
    MSynchronizationGuard guard(this->Lock(), MERWLock::kShared);
    MMenuT* top = Root();
    if (top->ownerBar) return;
    if (receiver) {
      for (MMenuT* m = childMenu; m; m = m->childMenu)
        if (m == receiver) return;
      for (MMenuT* m = parentMenu; m; m = m->parentMenu)
        if (m == receiver) return;
    }
    CancelMenu();
  }

  MMenuT* Root() noexcept {
    MMenuT* top = this;
    while (top->parentMenu) top = top->parentMenu;
    return top;
  }

  // --- fields ---------------------------------------------------------------------------------
  Item* chosenItem = nullptr;
  uint64_t chosenValue = kNoValue;
  bool hasSubmenus = false;
  MMenuT* childMenu = nullptr;
  MMenuT* parentMenu = nullptr;
  MControl* ownerBar = nullptr;
  int32_t arrowSpacing = 12;

 protected:
  int32_t ArrowColumnWidth(const MDrawer* drawer) const {
    MBitmap* icon = drawer ? drawer->GetIcon(MStdIcon::Right) : nullptr;
    return (icon ? icon->GetWidth() : 0) + arrowSpacing;
  }

  // A submenu of another menu type is none for this one.
  static MMenuT* SubmenuOf(const Item& item) { return dynamic_cast<MMenuT*>(AsControl(item.submenu)); }

  void PrepareShow(MControl* owner) {
    if (owner && owner != MControl::KeepOwner()) this->SetStyleFrom(owner);
    GetSizeLimits();
    Point cursor;
    if (MWindows* context = MWindows::GetInstance())
      if (MWindowSystem* system = context->GetWindowSystem()) system->GetCursorScreenPos(cursor);
    this->MovePopupInsideWorkArea(cursor);
    MSynchronizationGuard guard(this->Lock(), MERWLock::kExclusive);
    chosenValue = kNoValue;
    chosenItem = nullptr;
    childMenu = nullptr;
    parentMenu = nullptr;
    ownerBar = nullptr;
  }

  void KeyLeft(const MInputEvent& event) {
    if (parentMenu) {
      MMenuT* parent = parentMenu;
      parent->ActivateWindow();
      parent->childMenu = nullptr;
      parentMenu = nullptr;
      CloseChain(this);
    } else if (ownerBar) {
      MControl::ForwardEvent(*this, *ownerBar, event);
    }
  }

  void KeyRight(const MInputEvent& event) {
    bool withSubmenu = false;
    {
      MSynchronizationGuard guard(this->Lock(), MERWLock::kShared);
      withSubmenu = this->Valid(selectedIndex) && (*items)[selectedIndex]->submenu != nullptr;
    }
    if (withSubmenu) {
      OpenSubmenuOfItem(selectedIndex);
      if (childMenu) childMenu->ActivateWindow();
    } else if (ownerBar) {
      MControl::ForwardEvent(*this, *ownerBar, event);
    }
  }
};

extern template class MMenuT<MList<MMenuItem, 2>>;
