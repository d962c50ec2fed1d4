/*
 * Runs a horizontal bar whose items fire a click or open a drop-down menu. HandleEvent moves the
 * hot item through SetHotItem; in menu mode that closes the old drop-down and opens the new one,
 * and a closing menu reports back as an event. MeasureItems stores the widths from which
 * GetItemRect derives the cells for drawing, hit testing and drop-down placement, so measuring
 * comes first. The methods nest under one lock, which must be re-entrant.
 */
#include "lists/MMenuBar.h"

#include "foundation/Sorting.h"
#include "foundation/threads/MERWLock.h"
#include "graphics/MDrawer.h"
#include "graphics/base/MRenderer.h"
#include "graphics/base/MStyle.h"
#include "graphics/base/MVirtualKeys.h"
#include "streams/xml/MXMLItem.h"

#include <algorithm>

namespace {

constexpr uint32_t kShared = MERWLock::kShared;
constexpr uint32_t kExclusive = MERWLock::kExclusive;
constexpr uint32_t kCancelled = 2;

bool IsItem(MXMLItem& element) { return CompareNames(element.GetName(), MString("item")) == 0; }

bool HasItemChildren(MXMLItem& element) {
  for (int32_t i = 0; i < element.GetSubItemCount(); ++i)
    if (IsItem(*element.GetSubItemAt(i))) return true;
  return false;
}

}  // namespace

// --- items ------------------------------------------------------------------------------------

MMenuBarT<MMenu>::Item::Item(const MContentRef& content_, MMenu* menu_, bool ownsMenu, bool enabled)
    : content(content_), menu(menu_), flags(uint8_t((ownsMenu ? kOwnsMenu : 0) | (enabled ? kEnabled : 0))) {
  // A menu that already carries a corrector keeps it, so when two items share a menu it goes on
  // pointing at the first.
  if (menu && !menu->attachedData.Get(kCorrectorKey))
    menu->attachedData.Set(kCorrectorKey, MTaggedValue::FromOwned(new ItemCorrector(this)));
}

MMenuBarT<MMenu>::Item::~Item() {
  if (!menu) return;
  // A menu that outlives the item must not reach it later.
  if (MTaggedValue* held = menu->attachedData.Get(kCorrectorKey))
    if (auto* corrector = dynamic_cast<ItemCorrector*>(held->GetObject()); corrector && corrector->item == this)
      corrector->item = nullptr;
  // The corrector hangs on the menu's attached data, so it is dealt with above, before the menu
  // may be deleted.
  if ((flags & kOwnsMenu) != 0) delete menu;
  menu = nullptr;
}

// --- the bar ------------------------------------------------------------------------------------

MMenuBarT<MMenu>::MMenuBarT(MControl* parent, const MString& id) : MControl(parent, id) {
  controlType = MControlType::MenuBar;
  layoutRatio.y = 0;
  flags.hoverLook = true;
  ResetSizeFromStyle();
}

// The list owns its items, and each item in turn deletes the menu it owns.
MMenuBarT<MMenu>::ItemList::~ItemList() {
  for (Item* item : *this) delete item;
  Clear();
}

// This body runs before the item list is destroyed, so the items and their menus can still be
// reached.
MMenuBarT<MMenu>::~MMenuBarT() {
  // An open drop-down the bar does not own must not report to it later.
  for (Item* item : items)
    if (item && item->menu && item->menu->ownerBar == this) {
      MMenu::CloseChain(item->menu);
      item->menu->ownerBar = nullptr;
    }
}

void MMenuBarT<MMenu>::AddItem(Item* item) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  items.Add(item);
}

int32_t MMenuBarT<MMenu>::Metric(MStdMetric metric) {
  MStyle* style = GetStyle();
  return style ? style->GetMetric(metric) : 0;
}

// Content that can wrap and is lower than the given height takes that height and the width
// measured for it, but no less than its first width. Without a drawer the earlier sizes stay.
void MMenuBarT<MMenu>::MeasureItems(int32_t height) {
  MStyle* style = GetStyle();
  MRenderer* renderer = style ? style->GetRenderer(*this) : nullptr;
  MDrawer* drawer = renderer ? renderer->CreateDrawer(*this) : nullptr;
  if (!drawer) return;
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    for (Item* item : items) {
      MContentData& data = item->content.GetWritableData();
      data.alignment = 0;
      int32_t w = 0, c = 0;
      data.ComputeSize(item->content, *drawer, w, c);
      item->width = w;
      item->height = c;
      if (c < height && data.CanWrap(item->content)) {
        item->width = std::max(w, data.MeasureWidthForHeight(item->content, *drawer, height));
        item->height = height;
      }
    }
  }
  renderer->ReleaseDrawer(*this, drawer);
}

void MMenuBarT<MMenu>::UpdateStyle() {
  MControl::UpdateStyle();
  // Edges are inclusive, hence the 1: a client area from 0 to 23 is 24 high.
  MeasureItems(clientRect.bottom - clientRect.top + 1);
}

// The height passed in is the one MeasureItems fits wrapping content to; it is then replaced by
// the tallest item's.
void MMenuBarT<MMenu>::GetContentSize(int32_t& width, int32_t& height) {
  if (items.GetCount() == 0) {
    width = height = 0;
    return;
  }
  // Takes the lock exclusively, so it runs before the shared guard below.
  MeasureItems(height);
  const int32_t left = Metric(MStdMetric::MenuBarLeftSize), right = Metric(MStdMetric::MenuBarRightSize);
  const int32_t overlap = Metric(MStdMetric::MenuBarOverlapSize);
  MSynchronizationGuard guard(Lock(), kShared);
  // Neighbouring cells overlap, one time fewer than there are items. With sides of 6 and 6,
  // overlap 1 and contents 30 and 40 wide, the total is -1 + 42 + 52 = 93.
  width = -overlap * (items.GetCount() - 1);
  height = 0;
  for (const Item* item : items) {
    width += item->width + left + right;
    height = std::max(height, item->height);
  }
}

// The right edge is inclusive: for contents 30 and 40 wide, sides of 6 and 6 and overlap 1, the
// cells span 0 to 41 and 41 to 92. An invalid index gets the whole client area, so callers that
// need a real cell check first.
MRect MMenuBarT<MMenu>::GetItemRect(int32_t index) {
  MSynchronizationGuard guard(Lock(), kShared);
  const MRect c = clientRect;
  if (items.GetCount() == 0 || !Valid(index)) return c;
  const int32_t sides = Metric(MStdMetric::MenuBarLeftSize) + Metric(MStdMetric::MenuBarRightSize);
  const int32_t overlap = Metric(MStdMetric::MenuBarOverlapSize);
  int32_t x = c.left;
  for (int32_t j = 0; j < index; ++j) x += items[j]->width + sides - overlap;
  return {x, c.top, x + items[index]->width + sides - 1, c.bottom};
}

MRect MMenuBarT<MMenu>::GetItemContentRect(const MRect& cell) {
  return {cell.left + Metric(MStdMetric::MenuBarLeftSize), cell.top, cell.right - Metric(MStdMetric::MenuBarRightSize),
          cell.bottom};
}

// Where cells overlap the lower index wins, as the search starts from the left; -1 means no item.
int32_t MMenuBarT<MMenu>::ItemFromPoint(int32_t x, int32_t y) {
  MSynchronizationGuard guard(Lock(), kShared);
  for (int32_t i = 0; i < items.GetCount(); ++i)
    if (GetItemRect(i).Contains(x, y)) return i;
  return -1;
}

void MMenuBarT<MMenu>::DrawContent(MDrawer& drawer) {
  MSynchronizationGuard guard(Lock(), kShared);
  const int32_t count = items.GetCount();
  if (count == 0) return;
  MStyle* style = GetStyle();
  const int32_t bottom = GetCurrentHeight() - 1;
  const uint8_t state = GetDrawState();
  const MRect saved = drawer.GetClipRect();
  auto draw = [&](int32_t i) {
    const MRect cell = GetItemRect(i);
    const MRect background{cell.left, 0, cell.right, bottom};
    MRect clip = MRect::Intersect(background, saved);
    // Limited to the client area sideways only, because the background covers the bar's full
    // height.
    clip.left = std::max(clip.left, clientRect.left);
    clip.right = std::min(clip.right, clientRect.right);
    if (clip.IsEmpty()) return;
    drawer.SetClipRect(clip);
    if (style) style->DrawMenuBarItem(*this, drawer, background, i == hotIndex, items[i]->IsEnabled());
    DrawItemContent(drawer, i, GetItemContentRect(cell), state);
  };
  // The hot item is drawn after the others, so that it lies on top where cells overlap.
  for (int32_t i = 0; i < count; ++i)
    if (i != hotIndex) draw(i);
  if (Valid(hotIndex)) draw(hotIndex);
  drawer.SetClipRect(saved);
}

void MMenuBarT<MMenu>::DrawItemContent(MDrawer& drawer, int32_t index, const MRect& rect, uint8_t drawState) {
  MContentRef content;
  {
    MSynchronizationGuard guard(Lock(), kShared);
    if (!Valid(index)) return;
    content = items[index]->content;
  }
  if (content.IsNull()) return;
  const MDrawState saved = drawer.GetDrawState();
  drawer.SetDrawState(drawState);
  content.GetData().Draw(content, drawer, rect);
  drawer.SetDrawState(saved);
}

// --- the hot item and the drop-downs -----------------------------------------------------------

void MMenuBarT<MMenu>::SetHotItem(int32_t index) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  const int32_t old = hotIndex;
  // The old drop-down closes unless the same item stays hot in menu mode. Going from 1 to 2 in
  // menu mode closes 1's menu here and opens 2's below; the same index with menu mode off just
  // closes.
  if (!(index == old && menuMode) && Valid(old) && items[old]->IsEnabled() && items[old]->menu) {
    MMenu::CloseChain(items[old]->menu);
    dropDownOpen = false;
  }
  if (index != old) {
    hotIndex = index;
    Invalidate();
    PostNotify();
  }
  if (menuMode && Valid(index) && items[index]->IsEnabled() && items[index]->menu) OpenDropDown(index);
}

void MMenuBarT<MMenu>::OpenItemMenu(int32_t index) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (menuMode && Valid(index) && items[index]->IsEnabled() && items[index]->menu) OpenDropDown(index);
}

// Callers have checked that the item exists and has a menu. With the window at 100, the bar at 10
// inside it and the cell at 41, the menu opens at x 151, at the bar's lower edge.
void MMenuBarT<MMenu>::OpenDropDown(int32_t index) {
  const MRect cell = GetItemRect(index);
  const MControlBase& window = *root;
  const int32_t x = window.position.x + windowPosition.x + cell.left;
  const int32_t y = window.position.y + windowPosition.y + GetCurrentHeight();
  items[index]->menu->OpenAsDropDown(x, y, this, this);
  dropDownOpen = true;
}

// --- input --------------------------------------------------------------------------------------

int32_t MMenuBarT<MMenu>::ItemAtEvent(const MInputEvent& event) {
  // The event's height is ignored: the middle row of the client area stands in for it, so x alone
  // picks the item.
  return ItemFromPoint(event.x - windowPosition.x, (clientRect.top + clientRect.bottom) / 2);
}

void MMenuBarT<MMenu>::Press(const MInputEvent& event) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  const int32_t index = ItemAtEvent(event);
  if (Valid(index) && !items[index]->menu) {
    Item* item = items[index];
    // A disabled item acts on nothing.
    if (!item->IsEnabled()) return;
    item->clickEvent.Post(MOnNotifyParams{nullptr, item});
    onMenu.Post(MOnMenuParams{nullptr, dynamic_cast<MMenuBar*>(this), nullptr, nullptr, item});
    SetHotItem(-1);
    menuMode = false;
    return;
  }
  // Switched before SetHotItem, which reads it: a first press opens the item's menu, a second on
  // the same item closes it.
  menuMode = !menuMode;
  SetHotItem(index);
}

bool MMenuBarT<MMenu>::HandleEvent(const MInputEvent& event) {
  const int32_t count = items.GetCount();
  switch (event.type) {
    case kInputLeftDown:
      Press(event);
      return true;
    case kInputMove:
      SetHotItem(ItemAtEvent(event));
      return true;
    case kInputMouseLeave:
      if (root->focusedControl != this && !menuMode) SetHotItem(-1);
      return MControl::HandleEvent(event);
    case kInputKeyDown:
      if (event.key == kKeyEnter) {
        menuMode = true;
        OpenItemMenu(hotIndex);
        return true;
      }
      if (event.key == kKeyLeft || event.key == kKeyRight) {
        const int32_t step = event.key == kKeyLeft ? -1 : 1;
        // Stops at both ends instead of wrapping round; from -1, either arrow reaches item 0.
        SetHotItem(std::max(0, std::min(count - 1, hotIndex + step)));
        return true;
      }
      if (hotIndex < 0) SetHotItem(0);
      return MControl::HandleEvent(event);
    case kInputKeyUp:
      // Key down has already acted on these, so their release ends here and does not reach
      // MControl.
      if (event.key == kKeyEnter || event.key == kKeyLeft || event.key == kKeyRight) return true;
      if (hotIndex < 0) SetHotItem(0);
      return MControl::HandleEvent(event);
    case kInputFocusGained:
      if (hotIndex < 0) SetHotItem(0);
      return MControl::HandleEvent(event);
    case kInputFocusLost:
      SetHotItem(-1);
      return MControl::HandleEvent(event);
    case kInputMenuClosed: {
      // Cleared before SetHotItem, which would otherwise open the menu again.
      menuMode = false;
      auto* menu = dynamic_cast<MMenu*>(event.control);
      if (event.key != kCancelled) {
        onMenu.Post(
            MOnMenuParams{nullptr, dynamic_cast<MMenuBar*>(this), menu, menu ? menu->chosenItem : nullptr, nullptr});
        SetHotItem(-1);
      } else {
        // The item stays hot after a cancel, so the arrow keys go on from it; with menu mode off
        // this call only closes the chain.
        SetHotItem(hotIndex);
      }
      ActivateWindow();
      return true;
    }
    default:
      return MControl::HandleEvent(event);
  }
}

// A disabled item gets the base cursor, asked for once the guard is released.
MStdCursor MMenuBarT<MMenu>::GetCursor(int32_t x, int32_t y, MCursor*& custom) {
  {
    MSynchronizationGuard guard(Lock(), kShared);
    for (int32_t i = 0; i < items.GetCount(); ++i)
      if (GetItemRect(i).Contains(x, y)) {
        if (items[i]->IsEnabled()) return MStdCursor::Link;
        break;
      }
  }
  return MControl::GetCursor(x, y, custom);
}

// --- XML ----------------------------------------------------------------------------------------

MMenuBar::~MMenuBar() = default;

void MMenuBar::LoadFromXML(MXMLItem& element) {
  MControl::LoadFromXML(element);
  for (int32_t i = 0; i < element.GetSubItemCount(); ++i) {
    MXMLItem& child = *element.GetSubItemAt(i);
    if (!IsItem(child)) continue;
    // Stays null without nested items, which makes the item a plain button; the owning flag below
    // then has no effect, as the item's destructor returns early.
    MMenu* menu = nullptr;
    if (HasItemChildren(child)) {
      menu = new MMenu(nullptr, MString());
      menu->LoadFromXML(child);
    }
    MContentRef content;
    content.GetWritableData().LoadFromXML(child);
    AddItem(new Item(content, menu, true, true));
  }
}
