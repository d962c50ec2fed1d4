#pragma once
// The menu bar: items side by side, each a caption cell with an optional
// drop-down menu. Hovering highlights; a press (or Enter) switches menu mode
// on, in which the drop-down follows the highlighted item (the mouse, Left
// and Right, also forwarded from the drop-down). A chosen entry, and a press
// on an enabled item without a menu, are reported by the posted OnMenu.
//
// Threads: GUI thread; geometry reads take the window lock shared, hot item
// changes and presses take it exclusively.

#include "controls/core/MControl.h"
#include "foundation/MAttachedDataTable.h"
#include "foundation/MList.h"
#include "foundation/MTaggedValue.h"
#include "foundation/threads/MEvent.h"
#include "lists/MMenu.h"

#include <cstdint>

template <class M>
class MMenuBarT;
class MMenuBar;

template <>
class MMenuBarT<MMenu> : public MControl {
 public:
  using MenuEvent = MEvent<MOnMenuParams, MHandlerNoAdditionals>;
  static constexpr uint32_t kCorrectorKey = MakeAttachedDataKey("MbIC");

  class Item : public MObject {
   public:
    static constexpr uint8_t kOwnsMenu = 1;
    static constexpr uint8_t kEnabled = 2;
    // The item keeps its own reference to the content; a menu learns of the
    // item so that its end clears `menu`.
    Item(const MContentRef& content, MMenu* menu, bool ownsMenu, bool enabled);
    // Deletes an owned menu; a menu it does not own forgets the item.
    ~Item() override;
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;
    bool IsEnabled() const noexcept { return (flags & kEnabled) != 0; }

    MContentRef content;
    MMenu* menu = nullptr;
    uint8_t flags = 0;
    int32_t width = 0;
    int32_t height = 0;
    MTaggedValue userValue = MTaggedValue::FromValue(0);
    MControl::NotifyEvent clickEvent;
  };

  // Held by a bar item's menu: when the menu dies, the item's menu becomes
  // null.
  class ItemCorrector : public MObject {
   public:
    explicit ItemCorrector(Item* item_) : item(item_) {}
    ~ItemCorrector() override {
      if (item) item->menu = nullptr;
    }
    Item* item;
  };

  // The bar's items: each non-null one deleted through its virtual
  // destructor when the list goes, after the menu event declared below it
  // (so no queued OnMenu outlives the items it names).
  class ItemList : public MList<Item*> {
   public:
    ItemList() = default;
    ~ItemList();
    ItemList(const ItemList&) = delete;
    ItemList& operator=(const ItemList&) = delete;
  };

  MMenuBarT(MControl* parent, const MString& id);
  // Closes the drop-downs it does not own; then the menu event goes, then
  // the items, then the control.
  ~MMenuBarT() override;

  // The bar takes the item over.
  void AddItem(Item* item);
  int32_t GetCount() const noexcept { return items.GetCount(); }

  // Captions measured for the available height (wrapping ones grow to it).
  void MeasureItems(int32_t height);
  void UpdateStyle() override;
  void GetContentSize(int32_t& width, int32_t& height) override;
  // Control coordinates. A cell is its caption plus the left and right
  // sizes; the next one starts the overlap before its end.
  MRect GetItemRect(int32_t index);
  MRect GetItemContentRect(const MRect& cell);
  // The first cell holding the point, -1 beside every cell.
  int32_t ItemFromPoint(int32_t x, int32_t y);
  // The hot item last, over its neighbours.
  void DrawContent(MDrawer& drawer) override;
  virtual void DrawItemContent(MDrawer& drawer, int32_t index, const MRect& rect, uint8_t drawState);
  // Closes the drop-down of the hot item (unless it stays hot in menu
  // mode), highlights `index` (-1: none) and, in menu mode, opens its
  // drop-down.
  void SetHotItem(int32_t index);
  // In menu mode: the item's drop-down below its cell.
  void OpenItemMenu(int32_t index);
  bool HandleEvent(const MInputEvent& event) override;
  MStdCursor GetCursor(int32_t x, int32_t y, MCursor*& custom) override;

  ItemList items;  // owned
  int32_t hotIndex = -1;
  bool menuMode = false;
  bool dropDownOpen = false;
  MenuEvent onMenu;

 protected:
  bool Valid(int32_t index) const noexcept { return index >= 0 && index < items.GetCount(); }
  int32_t Metric(MStdMetric metric);
  void OpenDropDown(int32_t index);
  void Press(const MInputEvent& event);
  int32_t ItemAtEvent(const MInputEvent& event);
};

class MMenuBar : public MMenuBarT<MMenu> {
 public:
  MMenuBar(MControl* parent, const MString& id) : MMenuBarT(parent, id) {}
  ~MMenuBar() override;
  // The control's attributes, then one bar item per "item" child: its
  // caption from the child's content attributes, a drop-down menu of the
  // child's own "item" children when it has any. Appends.
  void LoadFromXML(MXMLItem& item) override;
};
