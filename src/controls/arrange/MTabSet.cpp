/*
 * Shows a row of tabs and makes the selected tab's page visible. Tabs either share the control's
 * width or keep their own and scroll, and GetTabRect turns both modes into the rectangles used for
 * painting, hit testing and scrolling. Clicks, keys, the tab menu and loaded state go through
 * SetSelection, which stores the index behind the selection link, clamps it and calls Actualise.
 * Actualise switches the pages, scrolls the selected tab into view and refreshes the scroll
 * buttons. Methods call one another with the lock held, so it has to admit its holder again.
 */
#include "controls/arrange/MTabSet.h"

#include "controls/arrange/NeighbourKeys.h"
#include "controls/buttons/MButton.h"
#include "foundation/MException.h"
#include "foundation/MTranslationTable.h"
#include "foundation/Sorting.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MEventProcessor.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawer.h"
#include "graphics/MDrawerUsingStyle.h"
#include "graphics/base/MInputEvent.h"
#include "graphics/base/MStyle.h"
#include "streams/xml/MXMLItem.h"
#include "windowing/layout/MLayoutSide.h"

#include <algorithm>

namespace {

constexpr uint32_t kShared = MERWLock::kShared;
constexpr uint32_t kExclusive = MERWLock::kExclusive;
// A tab's check box shows at full strength when on, faint when off.
constexpr uint8_t kCheckOnAlpha = 255;
constexpr uint8_t kCheckOffAlpha = 60;
// DrawBitmapAligned: at the right edge, centred vertically.
constexpr uint8_t kCheckPlacement = 2;

// Selects the style metric in Metric, where any value other than kLeft and kRight yields the
// overlap.
enum MetricIndex : int32_t { kLeft, kRight, kOverlap };

int32_t ReadInteger(const MString& text) { return static_cast<int32_t>(MString::ToInteger(text, 10)); }

// An empty range gives 0 and must not reach std::clamp, whose result is undefined when the upper
// bound is below the lower one.
int32_t Clamp(int32_t index, int32_t count) { return count <= 0 ? 0 : std::clamp(index, 0, count - 1); }

}  // namespace

// Null means that no tab menu is available; ShowTabMenu then returns false.
std::atomic<MTabSet::TabMenuOpener> MTabSet::tabMenuOpener{nullptr};

MTabSet::MTabSet(MControl* parent, const MString& id, bool fitAll) : MControl(parent, id) {
  options = static_cast<uint8_t>(kEqualWidths | (fitAll ? kFitAllButtons : 0));
  controlType = MControlType::TabSet;
  layoutRatio.y = 0;
  flags.hoverLook = true;
  ResetSizeFromStyle();
  minimalSize = {0, 0};
  // Both scroll buttons are built alike: they borrow this control's help and are no tab stops, so
  // the keyboard stays with the tabs.
  auto makeButton = [this](const char* name, MStdIcon icon, void (MTabSet::*handler)(MOnClickParams&)) {
    auto* button = new MRepeaterButton(this, MString(name), MContentRef::FromIcon(icon, 0));
    button->onClick.AddHandler(this, handler);
    button->flags.useparenthelp = true;
    button->flags.tabstop = false;
    return button;
  };
  // UpdateScrollButtons uses both button pointers without a null test, so they have to exist
  // before the first UpdateStyle.
  backButton = makeButton("Down", MStdIcon::Left, &MTabSet::OnScrollBack);
  (new MLayoutLeft(this))->AppendControl(*backButton);
  forwardButton = makeButton("Up", MStdIcon::Right, &MTabSet::OnScrollForward);
  (new MLayoutRight(this))->AppendControl(*forwardButton);
}

MTabSet::~MTabSet() = default;

int32_t MTabSet::Metric(int32_t which) {
  MStyle* style = GetStyle();
  if (style == nullptr) return 0;
  switch (which) {
    case kLeft:
      return style->GetMetric(MStdMetric::TabSetLeftSize);
    case kRight:
      return style->GetMetric(MStdMetric::TabSetRightSize);
    default:
      return style->GetMetric(MStdMetric::TabSetOverlapSize);
  }
}

// --- tabs ---------------------------------------------------------------------------------------

MTabSetItem* MTabSet::AddTab(const MContentRef& content, MControl* page, int32_t width) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  auto* tab = new MTabSetItem;
  tab->page = page;
  tab->content = content;
  // Width 0 asks for the content's own width. Without a drawer nothing can be measured and the tab
  // keeps width 0, its borders apart.
  if (width == 0 && !content.IsNull()) {
    MScopedControlDrawer drawer(*this);
    int32_t height = 0;
    if (drawer.GetDrawer() != nullptr) content.GetData().ComputeSize(content, *drawer.GetDrawer(), width, height);
  }
  tab->width = width;
  tabs.Add(tab);
  // Before the first layout only the first tab triggers this; for later ones UpdateStyle catches
  // up, which avoids switching pages for each tab added.
  if (tabs.GetCount() == 1 || root->flags.laidOut) Actualise();
  return tab;
}

// The tab keeps the pointer itself: painting reads through it and a click writes through it. The
// bool must therefore outlive the tab or be detached by passing null, which also removes the check
// box.
void MTabSet::SetTabCheck(int32_t index, bool* check) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (index < 0 || index >= tabs.GetCount()) return;
  tabs[index]->check = check;
  Invalidate();
}

void MTabSet::DeleteItems() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  tabs.Clear();
  // Hover and scroll offset refer to the tabs just dropped, so they are reset with them. The
  // selected index is left alone; ShowSelection is where it gets clamped.
  hover = -1;
  scrollOffset = 0;
}

// --- selection ----------------------------------------------------------------------------------

int32_t MTabSet::GetSelection() {
  MSynchronizationGuard guard(Lock(), kShared);
  return *selection.target;
}

void MTabSet::ShowSelection() {
  *selection.target = Clamp(*selection.target, tabs.GetCount());
  // SetSelection and SetSelectionLink hold the exclusive lock here. The clamp above writes through
  // the link, so index 5 with 3 tabs becomes 2 for whoever shares the value. Layout stays
  // suspended while Actualise hides and shows pages.
  MLayoutSuspendGuard suspend(*this);
  Actualise();
}

void MTabSet::SetSelection(const MValueLink<int32_t>& link, bool notify) {
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    // When AssignValueLink returns false the method ends here, with no page switch and no
    // notification.
    if (!AssignValueLink(selection, link)) return;
    ShowSelection();
    GetRootControl()->Update();
  }
  // Posted after the guard's block has ended, so the lock taken here is released first.
  if (notify) PostNotify();
}

// Unlike SetSelection, this refreshes the pages whatever AssignValueLink returns, and it never
// notifies.
void MTabSet::SetSelectionLink(const MValueLink<int32_t>& link) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  AssignValueLink(selection, link);
  ShowSelection();
  Invalidate();
}

void MTabSet::SetFitAllButtons(bool fit) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  const uint8_t wanted = static_cast<uint8_t>((options & ~kFitAllButtons) | (fit ? kFitAllButtons : 0));
  if (wanted == options) return;
  options = wanted;
  // Before the first layout storing the option is enough, since UpdateStyle calls Actualise.
  if (!root->flags.laidOut) return;
  Actualise();
  Invalidate();
}

void MTabSet::Refresh() { Actualise(); }

void MTabSet::Actualise() {
  // Switching pages can lead back here through UpdateStyle; the depth makes such a nested call do
  // nothing. Exceptions have to end inside CallGuarded, or the depth would stay raised and later
  // calls would be ignored.
  if (actualiseDepth > 0) return;
  ++actualiseDepth;
  CallGuarded("MTabSet::Actualise", [this] { ActualiseNow(); });
  --actualiseDepth;
}

void MTabSet::ActualiseNow() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (tabs.IsEmpty()) return;
  const int32_t selected = *selection.target;
  // Hiding comes before showing, so a page used by two tabs ends up visible when either of them is
  // selected.
  for (int32_t i = 0; i < tabs.GetCount(); ++i)
    if (i != selected && tabs[i]->page != nullptr) tabs[i]->page->SetVisible(false);
  if (selected >= 0 && selected < tabs.GetCount() && tabs[selected]->page != nullptr)
    tabs[selected]->page->SetVisible(true);
  ScrollToTab(selected);
  // ScrollToTab refreshes the buttons only when the offset changed; this call covers the other
  // case.
  UpdateScrollButtons();
}

// --- scrolling ----------------------------------------------------------------------------------

void MTabSet::ScrollToTab(int32_t index) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (tabs.GetCount() < 2) {
    scrollOffset = 0;
    return;
  }
  // In fit mode GetTabRect ignores the offset, so there is nothing to scroll.
  if ((options & kFitAllButtons) != 0) return;
  const int32_t old = scrollOffset;
  const MRect area = GetTabsRect();
  const MRect last = GetTabRect(tabs.GetCount() - 1);
  // Closes a gap after the last tab: with the area ending at 299, the last tab at 249 and an
  // offset of 80, the offset drops to 30. This comes before the GetTabRect call below, which has
  // to see the new offset.
  if (last.right < area.right) scrollOffset += last.right - area.right;
  if (index >= 0 && index < tabs.GetCount()) {
    const MRect tab = GetTabRect(index);
    const bool inside = tab.left >= area.left && tab.right <= area.right;
    if (tab.left < area.left || !inside) {
      // A tab cut off on the right is moved just far enough: in an area of 0 to 299, a tab at 280
      // to 359 adds 60 and ends at 299. A tab cut off on the left, or one too wide for the area,
      // is aligned by its left edge instead.
      const bool wider = area.right - area.left > tab.right - tab.left;
      if (wider && tab.left >= area.left) {
        scrollOffset += tab.right - area.right;
      } else {
        scrollOffset += tab.left - area.left;
      }
    }
  }
  // A row shorter than the area would give a negative offset; it stays at 0, against the left
  // edge.
  scrollOffset = std::max(scrollOffset, 0);
  if (scrollOffset == old) return;
  Invalidate();
  UpdateScrollButtons();
}

void MTabSet::UpdateScrollButtons() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  const bool shown = (options & kFitAllButtons) == 0 && !tabs.IsEmpty();
  backButton->SetVisible(shown);
  forwardButton->SetVisible(shown);
  if (!shown) return;
  const MRect area = GetTabsRect();
  // The probes lie a border metric inside the area, so a neighbour that reaches in by no more than
  // that does not count as the tab at the edge.
  const int32_t first = GetTabAt(area.left + Metric(kRight), area.top);
  const int32_t last = GetTabAt(area.right - Metric(kLeft), area.bottom);
  // GetTabAt gives -1 where there is no tab, which disables either button. With 5 tabs, forward is
  // enabled while the last one in view is 3 or lower, and disabled at 4.
  backButton->SetEnabled(first >= 1);
  forwardButton->SetEnabled(last >= 0 && last <= tabs.GetCount() - 2);
}

void MTabSet::OnScrollBack(MOnClickParams&) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (scrollOffset <= 0) return;
  const MRect area = GetTabsRect();
  // The max also covers -1 from GetTabAt, which would otherwise become -2.
  ScrollToTab(std::max(GetTabAt(area.left, area.top) - 1, 0));
}

void MTabSet::OnScrollForward(MOnClickParams&) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  const MRect area = GetTabsRect();
  // One past the tab at the right edge, but at most the last tab. Without tabs this is -1, which
  // the next line raises to 0.
  const int32_t next = std::min(GetTabAt(area.right, area.bottom) + 1, tabs.GetCount() - 1);
  ScrollToTab(std::max(next, 0));
}

// --- geometry -----------------------------------------------------------------------------------

MRect MTabSet::GetTabsRect() {
  MSynchronizationGuard guard(Lock(), kShared);
  return clientRect;
}

MRect MTabSet::GetTabRect(int32_t index) {
  MSynchronizationGuard guard(Lock(), kShared);
  const MRect area = GetTabsRect();
  const int32_t count = tabs.GetCount();
  if (count == 0 || index < 0 || index >= count) return area;
  const int32_t l = Metric(kLeft), r = Metric(kRight);
  // The distance between neighbouring tabs beyond the content width: both borders less the
  // overlap. With borders of 4 and an overlap of 2 it is 6.
  const int32_t e = l + r - Metric(kOverlap);
  MRect tab = area;
  if ((options & kFitAllButtons) == 0) {
    // Scrolling mode, with borders 4, overlap 2 and widths 50 and 60: the first tab covers 0 to 57
    // and the second starts at 56, so they share 2 pixels.
    int32_t x = area.left;
    for (int32_t k = 0; k < index; ++k) x += tabs[k]->width + e;
    tab.left = x - scrollOffset;
    tab.right = tab.left + tabs[index]->width + r + l - 1;
    return tab;
  }
  if ((options & kEqualWidths) != 0) {
    // Example: area 0 to 299, 3 tabs, borders 4, `e` 6. The spread is 299 - 12 - 8 = 279, so the
    // tabs cover 0 to 101, 99 to 200 and 198 to 299. Multiplying before dividing spreads the
    // rounding and brings the last tab exactly to the edge; 64 bits keep the product from
    // overflowing.
    const int64_t spread = area.right - (count - 1) * e - area.left - r - l;
    const int32_t a = static_cast<int32_t>(spread * index / count);
    const int32_t b = static_cast<int32_t>(spread * (index + 1) / count);
    tab.left = a + index * e + area.left;
    tab.right = b + index * e + area.left + l + r;
    return tab;
  }
  // Each tab keeps its own width plus a share of what is left over. Dividing by the tabs still to
  // come uses up the remainder: 10 spare pixels over 3 tabs go out as 3, 3 and 4. A negative rest
  // narrows the tabs in the same way.
  int32_t spare = area.right - area.left + 1 - count;
  for (const MTabSetItem* each : tabs) spare -= each->width + e;
  int32_t a = 0, share = 0;
  for (int32_t k = 0; k <= index; ++k) {
    share = spare / (count - k);
    spare -= share;
    if (k < index) a += tabs[k]->width + share;
  }
  const int32_t b = a + tabs[index]->width + share;
  tab.left = a + index * e + area.left;
  tab.right = b + index * e + area.left + l + r;
  return tab;
}

MRect MTabSet::GetTabInnerRect(const MRect& tab) {
  return {tab.left + Metric(kLeft), tab.top, tab.right - Metric(kRight), tab.bottom};
}

int32_t MTabSet::GetTabAt(int32_t x, int32_t y) {
  MSynchronizationGuard guard(Lock(), kShared);
  // Neighbours overlap, and on the shared pixels the lower index wins, whichever tab is painted on
  // top.
  for (int32_t i = 0; i < tabs.GetCount(); ++i)
    if (GetTabRect(i).Contains(x, y)) return i;
  return -1;
}

void MTabSet::GetContentSize(int32_t& width, int32_t& height) {
  MSynchronizationGuard guard(Lock(), kShared);
  const int32_t count = tabs.GetCount();
  if (count == 0) {
    width = height = 0;
    return;
  }
  MScopedControlDrawer drawer(*this);
  // `height` is also an input: the result is never lower than the value passed in, and a tab
  // flatter than it may be remeasured to a narrower width.
  int32_t tallest = height, widest = 0, total = 0;
  for (const MTabSetItem* tab : tabs) {
    int32_t w = 0, h = 0;
    if (drawer.GetDrawer() != nullptr && !tab->content.IsNull()) {
      const MContentData& data = tab->content.GetData();
      data.ComputeSize(tab->content, *drawer.GetDrawer(), w, h);
      if (h < height) {
        const int32_t narrower = data.MeasureWidthForHeight(tab->content, *drawer.GetDrawer(), height);
        if (narrower > 0 && narrower < w) w = narrower;
      }
    }
    total += w;
    widest = std::max(widest, w);
    tallest = std::max(tallest, h);
  }
  const int32_t l = Metric(kLeft), r = Metric(kRight), o = Metric(kOverlap);
  // With measured widths 50, 60 and 70, borders 4 and overlap 2, scrolling asks for 78, enough for
  // the widest tab alone. Equal widths ask for 3 * 78 - 4 = 230, and individual widths for 24 - 4
  // + 180 = 200.
  if ((options & kFitAllButtons) == 0) {
    width = r + widest + l;
  } else if ((options & kEqualWidths) != 0) {
    width = (widest + r + l) * count - (count - 1) * o;
  } else {
    width = (r + l) * count - (count - 1) * o + total;
  }
  height = tallest;
}

uint8_t MTabSet::GetPlasticDirections() { return (options & kFitAllButtons) != 0 ? 0 : 3; }

void MTabSet::UpdateStyle() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  MControl::UpdateStyle();
  Actualise();
  // Not covered by Actualise when there are no tabs, as ActualiseNow then returns early; this call
  // hides the buttons.
  UpdateScrollButtons();
}

// --- painting -----------------------------------------------------------------------------------

void MTabSet::DrawContent(MDrawer& drawer) {
  MSynchronizationGuard guard(Lock(), kShared);
  const int32_t count = tabs.GetCount();
  if (count == 0) return;
  const MRect savedClip = drawer.GetClipRect();
  MRect area = MRect::Intersect(clientRect, savedClip);
  area.bottom = std::min(area.bottom, GetCurrentHeight() - 1);
  const bool styled = controlType == MControlType::TabSet;
  MStyle* style = GetStyle();
  MColor shape;
  if (!styled) {
    shape = drawer.GetColor(MStdColor::Shape);
    MColor faint = shape;
    // Scales the alpha to about an eighth: 255 becomes 256 * 30 / 256 = 30.
    faint.alpha = static_cast<uint8_t>((shape.alpha + 1) * 30 / 256);
    drawer.FillRectangle(area, faint, MColorOp::Alphablend);
  }
  const int32_t selected = *selection.target;
  // The control's own highlight is taken out, so that `paint` can give it to the hovered tab
  // alone.
  const uint8_t state = static_cast<uint8_t>(GetDrawState() & ~kDrawStateHighlighted);
  auto paint = [&](int32_t i) {
    const MRect tab = GetTabRect(i);
    const MRect clip = MRect::Intersect(tab, area);
    if (clip.right < clip.left || clip.bottom < clip.top) return;
    drawer.SetClipRect(clip);
    if (styled) {
      if (style != nullptr) style->DrawTabItem(*this, drawer, tab, i == selected);
    } else if (i == selected) {
      drawer.FillRectangle(tab, shape, MColorOp::Alphablend);
    }
    DrawTabContent(drawer, i, GetTabInnerRect(tab),
                   static_cast<uint8_t>(i == hover ? state | kDrawStateHighlighted : state));
  };
  for (int32_t i = 0; i < count; ++i)
    if (i != selected) paint(i);
  // The selected tab comes last, so it covers its neighbours where they overlap.
  if (selected >= 0 && selected < count) paint(selected);
  drawer.SetClipRect(savedClip);
}

void MTabSet::DrawTabContent(MDrawer& drawer, int32_t index, const MRect& rect, uint8_t drawState) {
  MTabSetItem& tab = *tabs[index];
  const MDrawState saved = drawer.GetDrawState();
  drawer.SetDrawState(drawState);
  if (!tab.content.IsNull()) tab.content.GetData().Draw(tab.content, drawer, rect);
  drawer.SetDrawState(saved);
  if (tab.check == nullptr) return;
  MBitmap* icon = drawer.GetIcon(MStdIcon::Enable);
  const int32_t iconWidth = icon != nullptr ? icon->GetWidth() : 0;
  // Kept for HandleEvent, which tests clicks against it, so a check box can be hit only once it
  // has been painted. It takes at most the right half of the tab: in 10 to 109 a 16 pixel icon
  // starts at 93, in 10 to 29 at 19.
  tab.checkRect = {std::max((rect.left + rect.right) / 2, rect.right - iconWidth), rect.top, rect.right, rect.bottom};
  if (icon == nullptr) return;
  drawer.DrawBitmapAligned(tab.checkRect, icon, MRect{0, 0, icon->GetWidth() - 1, icon->GetHeight() - 1},
                           kCheckPlacement, *tab.check ? kCheckOnAlpha : kCheckOffAlpha, MColorOp::Alphablend);
}

// --- input --------------------------------------------------------------------------------------

bool MTabSet::PreHandleEvent(MControl* child, const MInputEvent& event) {
  // The page pointer is fetched under the lock, but the shortcuts are matched and posted after its
  // release.
  MControl* page = nullptr;
  {
    MSynchronizationGuard guard(Lock(), kShared);
    const int32_t selected = *selection.target;
    if (selected >= 0 && selected < tabs.GetCount()) page = tabs[selected]->page;
  }
  if (page != nullptr && event.type == kInputKeyDown) {
    MOnKeyboardShortcutParams params;
    params.source = page;
    params.keyCode = event.key;
    params.modifiers = event.modifiers;
    params.x = event.x;
    params.y = event.y;
    if (PostIfMatching(page->keyboardShortcuts, &GetGlobalEventProcessor(), params)) return true;
  } else if (page != nullptr && event.type == kInputKeyUp) {
    // The release of a shortcut key is consumed without posting, so the child does not get a
    // key-up whose key-down it never saw.
    if (MatchesWithButtons(page->keyboardShortcuts, event.key, event.modifiers)) return true;
  }
  return MControl::PreHandleEvent(child, event);
}

bool MTabSet::HandleEvent(const MInputEvent& event) {
  const int32_t x = event.x - windowPosition.x, y = event.y - windowPosition.y;
  auto updateHover = [&] {
    MSynchronizationGuard guard(Lock(), kExclusive);
    // Repaints only when the tab under the pointer changed, as this runs on every move.
    const int32_t now = GetTabAt(x, y);
    if (now == hover) return;
    hover = now;
    Invalidate();
  };
  switch (event.type) {
    case kInputLeftDown: {
      // The hit is worked out under the lock; selecting and notifying follow after its block.
      int32_t select = -1, toggled = -1;
      {
        MSynchronizationGuard guard(Lock(), kShared);
        const int32_t i = clientRect.Contains(x, y) ? GetTabAt(x, y) : -1;
        if (i >= 0) {
          MTabSetItem& tab = *tabs[i];
          // A click on the check box toggles it without selecting the tab.
          if (tab.check == nullptr || !tab.checkRect.Contains(x, y)) {
            select = i;
          } else {
            *tab.check = !*tab.check;
            toggled = i;
            Invalidate();
          }
        }
      }
      if (select >= 0) SetSelection(MValueLink<int32_t>::Holding(select), true);
      if (toggled >= 0) checkChanged.Post(MOnItemParams<int32_t>{nullptr, this, toggled});
      // Comes last because selecting may have scrolled another tab under the pointer.
      updateHover();
      return true;
    }
    case kInputRightDown:
      return true;
    case kInputRightUp:
      // The menu gets the event's own coordinates, not those relative to the control.
      if ((options & kFitAllButtons) == 0) ShowTabMenu(event.x, event.y);
      return true;
    case kInputMove:
      updateHover();
      return true;
    case kInputKeyDown:
    case kInputKeyUp:
      if (HandleNeighbourKeys(
              *this, event, selection, [this] { return tabs.GetCount(); },
              [this](int32_t next) { SetSelection(MValueLink<int32_t>::Holding(next), true); }))
        return true;
      break;
    default:
      break;
  }
  return MControl::HandleEvent(event);
}

bool MTabSet::ShowTabMenu(int32_t x, int32_t y) {
  // Loaded once, so the null test and the call see the same pointer even if another thread
  // replaces it.
  TabMenuOpener opener = tabMenuOpener.load(std::memory_order_acquire);
  return opener != nullptr && opener(*this, x, y);
}

void MTabSet::OnTabMenuClosed(int32_t chosen) {
  if (chosen < 0) return;
  SetSelection(MValueLink<int32_t>::Holding(chosen), false);
  // Posted separately from SetSelection, so choosing a tab notifies even when SetSelection returns
  // early.
  PostNotify();
}

MStdCursor MTabSet::GetCursor(int32_t x, int32_t y, MCursor*& custom) {
  if (GetTabAt(x, y) >= 0) return MStdCursor::Link;
  return MControl::GetCursor(x, y, custom);
}

// --- XML, state and help ------------------------------------------------------------------------

void MTabSet::LoadFromXML(MXMLItem& item) {
  MControl::LoadFromXML(item);
  // Read before the items, so that the tabs are added in their final mode.
  if (item.HasAttribute(MString("fitallbuttons"))) SetFitAllButtons(ReadInteger(item.GetAttribute()) != 0);
  MXMLItem* items = item.GetOrAddSubItem(MString("items"));
  for (int32_t i = 0; i < items->GetSubItemCount(); ++i) {
    MXMLItem* entry = items->GetSubItemAt(i);
    // Other elements are skipped. An item without "size" passes 0, so AddTab measures its content;
    // the tabs start without a page.
    if (CompareNames(entry->GetName(), MString("item")) != 0) continue;
    MContentRef content;
    content.GetWritableData().LoadFromXML(*entry);
    AddTab(content, nullptr, ReadInteger(entry->GetAttributeOrDefault(MString("size"), MString("0"))));
  }
}

bool MTabSet::SaveState(MXMLItem& item) {
  MSynchronizationGuard guard(Lock(), kShared);
  MControl::SaveState(item);
  item.SetIntAttribute(MString("selected"), *selection.target);
  return true;
}

void MTabSet::LoadState(MXMLItem& item) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  MControl::LoadState(item);
  const MString text = item.GetAttributeOrDefault(MString("selected"), MString::FromInteger(*selection.target));
  // Clamped to the present tabs, so these have to be added before the state is loaded: a saved 7
  // with 3 tabs selects 2. Nobody is notified.
  SetSelection(MValueLink<int32_t>::Holding(Clamp(ReadInteger(text), tabs.GetCount())), false);
}

void MTabSet::CollectHelpItems(MXMLItem& help) {
  MSynchronizationGuard guard(Lock(), kShared);
  if (!this->help.IsEmpty()) help.SetAttribute(MString("info"), TranslateText(this->help));
  help.SetAttribute(MString("controlname"), TranslateText(MString("Tab-set")));
  help.SetAttribute(MString("control"),
                    TranslateText(MString("Tab-set is typically used whereever there is too much to edit, but not "
                                          "enough space to fit. It can be also used to switch between possible "
                                          "alternatives.")));
  // Adjacent literals join, so the parenthesised pair is a single help line.
  static const char* const kLines[] = {
      "<control>Left mouse button</control> selects a tab.",
      ("<control>Right mouse button</control> shows a menu containing all of the tabs. This can be useful when there "
       "are too many of them and cannot fit in the control."),
      "<control>Left and right arrows</control> select neighboring tab.",
      "Click on one of the buttons on the border to scroll in the control and show currently invisible tabs.",
  };
  for (const char* line : kLines) {
    auto* entry = new MXMLItem(&help, MString("controlitem"));
    entry->value = TranslateText(MString(line));
  }
}
