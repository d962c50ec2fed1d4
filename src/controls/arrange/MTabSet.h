#pragma once
// A row of tabs of which one is selected. Each tab shows a content, may
// bring a page control forward (shown while its tab is selected, hidden
// otherwise) and may carry a check box bound to a bool. Tabs that do not fit
// scroll sideways under two repeating arrow buttons, or are squeezed into
// the width ("fitallbuttons"). The selected page's keyboard shortcuts work
// while the focus is in the tab set.
//
// Locks: selection, scrolling, hover and tab changes take the root's window
// lock exclusively; geometry and clicks take it shared.
//
// Threads: GUI thread.

#include "controls/core/MControl.h"
#include "foundation/MList.h"
#include "graphics/MRect.h"
#include "values/MContentRef.h"
#include "values/MValue.h"

#include <atomic>
#include <cstdint>

class MRepeaterButton;

// One tab: the page it brings forward (not owned, may be null), what it
// shows, the width of its content area and an optional check box.
struct MTabSetItem {
  // A content of its own; no check box rectangle until the tab is drawn.
  MTabSetItem() { content.GetWritableData(); }

  MControl* page = nullptr;
  MContentRef content;
  int32_t width = 0;
  bool* check = nullptr;             // null: no check box
  MRect checkRect = MRect::Empty();  // written when the tab is drawn
};

class MTabSet : public MControl {
 public:
  using ItemEvent = MEvent<MOnItemParams<int32_t>, MHandlerNoAdditionals>;

  // Option bits.
  static constexpr uint8_t kFitAllButtons = 1;
  static constexpr uint8_t kEqualWidths = 2;

  // The tab menu belongs to the menus, which live above the controls; they
  // install the opener. It opens the menu of every tab for the tab set at
  // the point (window coordinates) and answers whether one opened; the menu
  // reports its choice to OnTabMenuClosed. None installed: no menu.
  using TabMenuOpener = bool (*)(MTabSet& tabSet, int32_t x, int32_t y);
  static std::atomic<TabMenuOpener> tabMenuOpener;

  MTabSet(MControl* parent, const MString& id, bool fitAll = false);
  ~MTabSet() override;

  // "fitallbuttons", then the "item" children of "items": a content each
  // and its "size" (0: measured).
  void LoadFromXML(MXMLItem& item) override;
  void GetContentSize(int32_t& width, int32_t& height) override;
  // Nothing with fit all buttons, else both directions.
  uint8_t GetPlasticDirections() override;
  void UpdateStyle() override;
  void DrawContent(MDrawer& drawer) override;
  // Actualise.
  void Refresh() override;
  void CollectHelpItems(MXMLItem& help) override;
  bool HasHelpPage() override { return true; }
  // Keys go first to the selected page's shortcuts.
  bool PreHandleEvent(MControl* child, const MInputEvent& event) override;
  bool HandleEvent(const MInputEvent& event) override;
  // Link over a tab.
  MStdCursor GetCursor(int32_t x, int32_t y, MCursor*& custom) override;
  // "selected".
  bool SaveState(MXMLItem& item) override;
  // "selected", clamped to the tabs; no notification.
  void LoadState(MXMLItem& item) override;

  // Draws one tab's content into `rect` with `drawState`, and its check box.
  virtual void DrawTabContent(MDrawer& drawer, int32_t index, const MRect& rect, uint8_t drawState);
  // Opens the tab menu through the installed opener; whether one opened.
  virtual bool ShowTabMenu(int32_t x, int32_t y);
  // The tab menu closed with the chosen tab (-1: none).
  void OnTabMenuClosed(int32_t chosen);

  // Width 0 measures the content. The set owns the entry.
  MTabSetItem* AddTab(const MContentRef& content, MControl* page, int32_t width);
  // Gives a tab a check box bound to `check` (null: none) and repaints.
  void SetTabCheck(int32_t index, bool* check);
  void DeleteItems();
  void SetSelection(const MValueLink<int32_t>& link, bool notify);
  // The selection follows `link` (clamped to the tabs) and the pages show
  // it, also when the link is the one in use; no notification.
  void SetSelectionLink(const MValueLink<int32_t>& link);
  int32_t GetSelection();
  void SetFitAllButtons(bool fit);
  // Hides the pages of the other tabs, shows the selected tab's page and
  // scrolls it into view. Exceptions end it quietly.
  void Actualise();
  void ScrollToTab(int32_t index);
  void UpdateScrollButtons();
  void OnScrollBack(MOnClickParams& params);
  void OnScrollForward(MOnClickParams& params);

  // Control coordinates.
  MRect GetTabsRect();
  MRect GetTabRect(int32_t index);
  MRect GetTabInnerRect(const MRect& tab);
  int32_t GetTabAt(int32_t x, int32_t y);

  MOwnedList<MTabSetItem> tabs;
  MValueLink<int32_t> selection = MValueLink<int32_t>::Holding(0);
  int32_t hover = -1;
  int32_t scrollOffset = 0;
  int32_t actualiseDepth = 0;
  MRepeaterButton* backButton = nullptr;
  MRepeaterButton* forwardButton = nullptr;
  ItemEvent checkChanged;
  uint8_t options = kEqualWidths;

 private:
  int32_t Metric(int32_t which);
  void ActualiseNow();
  // The linked index clamped to the tabs and the pages shown for it; the
  // window lock held exclusively.
  void ShowSelection();
};
