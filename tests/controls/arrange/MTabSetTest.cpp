/*
 * Checks where a tab set places its tabs, how clicks, keys, the tab menu and loaded state change
 * the selection, and which page is shown. A fixture builds a tab set of 300 x 30 in a window, with
 * a style that fixes the edge and overlap sizes and a listener that counts what it is told.
 * Notifications are posted rather than called at once, so the tests process pending events before
 * they read the listener. The last test looks at a newly made tab item by itself.
 */
#include "controls/arrange/MTabSet.h"
#include "controls/buttons/MButton.h"
#include "controls/core/ControlFixture.h"
#include "foundation/threads/MEventProcessor.h"
#include "graphics/MDrawer.h"
#include "streams/xml/MXMLItem.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vellisant::test {
namespace {

// Left edge, right edge and overlap of the tabs, as the style below reports them. A tab of width
// 40 thus takes 4 + 40 + 4 = 48 pixels, and the next one starts 2 pixels before its end.
constexpr int32_t kL = 4, kR = 4, kO = 2;
constexpr uint32_t kKeyLeft = 37, kKeyRight = 39, kKeyS = 'S', kKeyT = 'T';

// Hands out plain drawers, so that contents can be measured.
class MeasuringRenderer : public RecordingRenderer {
 public:
  // Each drawer made here is deleted in ReleaseDrawer, so the two overrides have to be changed
  // together.
  MDrawer* CreateDrawer(MControlBase&) override { return new MDrawer; }
  void ReleaseDrawer(MControlBase&, MDrawer* drawer) override { delete drawer; }
};

class TabStyle : public RecordingStyle {
 public:
  // Replaces the renderer set up by the base class. Both pointers must name the new object: if
  // recorder were left alone, it would not follow the renderer in use.
  TabStyle() {
    delete renderer_;
    renderer_ = recorder = new MeasuringRenderer;
  }
  int32_t GetMetric(MStdMetric metric) override {
    switch (metric) {
      case MStdMetric::TabSetLeftSize:
        return kL;
      case MStdMetric::TabSetRightSize:
        return kR;
      case MStdMetric::TabSetOverlapSize:
        return kO;
      default:
        return RecordingStyle::GetMetric(metric);
    }
  }
};

// A content of a fixed size.
class FixedSize : public MContentDrawer {
 public:
  FixedSize(int32_t w, int32_t h) : w_(w), h_(h) {}
  MContentDrawer* Clone() const override { return new FixedSize(w_, h_); }
  void Draw(const MContentRef&, MDrawer&, const MRect&) override {}
  // Ignores the content and the drawer, so a measured width is known exactly and does not depend
  // on fonts.
  void ComputeSize(const MContentRef&, MDrawer&, int32_t& width, int32_t& height) override {
    width = w_;
    height = h_;
  }

 private:
  int32_t w_, h_;
};

// Keeps a count or the received values for each kind of event. The members change only when the
// posted events are processed.
class Listener : public MEventTarget {
 public:
  void OnNotify(MOnNotifyParams&) { ++notifications; }
  void OnCheck(MOnItemParams<int32_t>& params) { checks.push_back(params.item); }
  void OnShortcut(MOnKeyboardShortcutParams& params) { shortcuts.push_back(params.keyCode); }
  int32_t notifications = 0;
  std::vector<int32_t> checks;
  std::vector<uint32_t> shortcuts;
};

// Global because the menu opener is a plain function without an argument for the test's own data;
// the fixture sets it back to 0 for each test.
int32_t menusOpened = 0;
bool FakeTabMenu(MTabSet&, int32_t, int32_t) {
  ++menusOpened;
  return true;
}

std::string Text(const MString& text) {
  std::string out;
  for (int32_t i = 0; i < text.GetLength(); ++i) out += static_cast<char>(text[i]);
  return out;
}

// A tab set of 300 x 30 at the top left of a window, without frames.
class TabSetTest : public ControlTest {
 protected:
  TabSetTest() {
    root.style = &look;
    root.size = {300, 40};
    tabSet->size = {300, 30};
    tabSet->changed.AddHandler(&listener, &Listener::OnNotify);
    tabSet->checkChanged.AddHandler(&listener, &Listener::OnCheck);
    window = MakeWindow(root);
    menusOpened = 0;
  }
  ~TabSetTest() override {
    // The opener is static and would otherwise stay installed for the tests that follow.
    MTabSet::tabMenuOpener.store(nullptr);
    // Runs what is still queued while the listener and the controls exist; they are destroyed
    // after this body.
    Deliver();
  }

  // Pages are children of the root, not of the tab set, and are collected in tab order so that
  // pages[i] belongs to tab i. Without pages the tabs get a null page.
  void AddTabs(const std::vector<int32_t>& widths, bool withPages = false) {
    for (int32_t width : widths) {
      MControl* page = nullptr;
      if (withPages) pages.push_back(static_cast<Probe*>(page = new Probe(&root)));
      tabSet->AddTab(MContentRef(), page, width);
    }
  }
  void Layout() { tabSet->UpdateStyleRecursive(); }
  // Goes through the root, so mouse input is routed by position and key input by focus.
  bool Send(uint32_t type, int32_t x, int32_t y, uint32_t key = 0) {
    MInputEvent event;
    event.type = type;
    event.x = x;
    event.y = y;
    event.key = key;
    return root.SendEvent(event);
  }
  // Hands the key straight to the tab set, so the focus plays no part in the result.
  bool Key(uint32_t key) {
    MInputEvent event;
    event.type = kInputKeyDown;
    event.key = key;
    return tabSet->HandleEvent(event);
  }
  void Deliver() { GetGlobalEventProcessor().ProcessPendingEvents(); }

  TabStyle look;
  MControl root{nullptr, MString("root")};
  MTabSet* tabSet = new MTabSet(&root, MString("tabs"));
  std::vector<Probe*> pages;
  Listener listener;
  uint64_t window = 0;
};

TEST_F(TabSetTest, ScrollingTabsAdvanceByTheirWidthsAndEdgesLessTheOverlap) {
  AddTabs({40, 60, 20});
  struct Case {
    int32_t left, width;
  };
  // Tab 1 starts at 48 - 2 = 46 and is 4 + 60 + 4 = 68 wide; tab 2 starts at 46 + 68 - 2 = 112 and
  // is 4 + 20 + 4 = 28 wide.
  const Case expected[] = {{0, 48}, {46, 68}, {112, 28}};
  for (int32_t i = 0; i < 3; ++i) {
    const MRect tab = tabSet->GetTabRect(i);
    EXPECT_EQ(tab.left, expected[i].left) << i;
    EXPECT_EQ(tab.right - tab.left + 1, expected[i].width) << i;
    EXPECT_EQ(tab.top, 0);
    EXPECT_EQ(tab.bottom, 29);
  }
}

TEST_F(TabSetTest, FittedTabsOfEqualWidthEndAtTheRightEdge) {
  tabSet->SetFitAllButtons(true);
  // One tab is added per round. For counts that do not divide the width evenly the rounding must
  // not leave a gap or run over: the last tab has to end exactly at pixel 299.
  for (int32_t count = 1; count <= 7; ++count) {
    AddTabs({30});
    EXPECT_EQ(tabSet->GetTabRect(0).left, 0) << count;
    EXPECT_EQ(tabSet->GetTabRect(count - 1).right, 299) << count;
  }
}

TEST_F(TabSetTest, FittedTabsOfTheirOwnWidthsShareTheSpareWidth) {
  // The assignment replaces the whole set of options, so kFitAllButtons is the only one in force.
  tabSet->options = MTabSet::kFitAllButtons;
  AddTabs({40, 60, 20});
  // Spare 300 - (46 + 66 + 26) - 3 = 159: 53 to each tab.
  EXPECT_EQ(tabSet->GetTabRect(0), (MRect{0, 0, 40 + 53 + kL + kR, 29}));
  // Tab 0 has 40 + 53 = 93 pixels of content, and the 6 is both edges less the overlap, 4 + 4 - 2.
  // Tab 2 then starts at 99 + 60 + 53 + 6 = 218 and ends at 218 + 20 + 53 + 8 = 299.
  EXPECT_EQ(tabSet->GetTabRect(1).left, 93 + 6);
  EXPECT_EQ(tabSet->GetTabRect(2).right, 299);
}

TEST_F(TabSetTest, ATabOfWidthZeroTakesItsContentsWidth) {
  MContentRef content;
  content.GetWritableData().SetCustomDrawer(new FixedSize(37, 12), true);
  // Without a border the width of the tab is the 37 pixels of the drawer and nothing more.
  content.GetWritableData().SetBorder({0, 0});
  EXPECT_EQ(tabSet->AddTab(content, nullptr, 0)->width, 37);
  EXPECT_EQ(tabSet->AddTab(content, nullptr, 15)->width, 15);
}

TEST_F(TabSetTest, TheOverlapOfTwoTabsAnswersTheLowerIndex) {
  AddTabs({40, 60});
  // Tab 0 covers 0 to 47 and tab 1 starts at 46, so pixels 46 and 47 belong to both and 48 is the
  // first that is tab 1's alone.
  EXPECT_EQ(tabSet->GetTabAt(46, 5), 0);
  EXPECT_EQ(tabSet->GetTabAt(47, 5), 0);
  EXPECT_EQ(tabSet->GetTabAt(48, 5), 1);
  EXPECT_EQ(tabSet->GetTabAt(250, 5), -1);
}

TEST_F(TabSetTest, ArrowsStopAtTheEndsWithoutNotifying) {
  AddTabs({40, 40, 40});
  // The key counts as handled even at the end of the row, where the selection cannot move.
  EXPECT_TRUE(Key(kKeyLeft));
  // Without this the count of 0 below would prove nothing, as a posted notification would still be
  // waiting.
  Deliver();
  EXPECT_EQ(tabSet->GetSelection(), 0);
  EXPECT_EQ(listener.notifications, 0);
  EXPECT_TRUE(Key(kKeyRight));
  EXPECT_TRUE(Key(kKeyRight));
  Deliver();
  EXPECT_EQ(tabSet->GetSelection(), 2);
  EXPECT_EQ(listener.notifications, 2);
  EXPECT_TRUE(Key(kKeyRight));
  Deliver();
  EXPECT_EQ(tabSet->GetSelection(), 2);
  EXPECT_EQ(listener.notifications, 2);
}

TEST_F(TabSetTest, ARightClickOpensTheTabMenuUnlessAllTabsFit) {
  AddTabs({40, 40, 40});
  auto rightClick = [&] {
    Send(kInputRightDown, 10, 10);
    Send(kInputRightUp, 10, 10);
  };
  rightClick();  // no menu installed: nothing opens
  MTabSet::tabMenuOpener.store(&FakeTabMenu);
  rightClick();
  EXPECT_EQ(menusOpened, 1);
  tabSet->SetFitAllButtons(true);
  rightClick();
  EXPECT_EQ(menusOpened, 1);

  // The fake menu never closes by itself, so its answer is passed in by hand. A result of -1 means
  // that nothing was chosen and leaves the selection alone; an index selects that tab and
  // notifies.
  tabSet->OnTabMenuClosed(-1);
  Deliver();
  EXPECT_EQ(listener.notifications, 0);
  tabSet->OnTabMenuClosed(2);
  Deliver();
  EXPECT_EQ(tabSet->GetSelection(), 2);
  EXPECT_EQ(listener.notifications, 1);
}

TEST_F(TabSetTest, OneTabNeverScrollsAndBothButtonsShowDisabled) {
  // Wider than the tab set of 300 pixels, so there would be something to scroll to; with a single
  // tab the offset still stays 0.
  AddTabs({500});
  Layout();
  EXPECT_EQ(tabSet->scrollOffset, 0);
  EXPECT_TRUE(tabSet->backButton->flags.visible);
  EXPECT_TRUE(tabSet->forwardButton->flags.visible);
  EXPECT_FALSE(tabSet->backButton->flags.enabled);
  EXPECT_FALSE(tabSet->forwardButton->flags.enabled);
}

// Each tab is 100 pixels wide and starts 98 after the one before, so the last would end at 4 * 98
// + 99 = 491. Selecting it scrolls by 192, which brings its right edge to 299. That is the end of
// the row, so only the way back is enabled.
TEST_F(TabSetTest, SelectingATabBeyondTheRightEdgeScrollsItIntoView) {
  AddTabs({92, 92, 92, 92, 92});
  Layout();
  tabSet->SetSelection(MValueLink<int32_t>::Holding(4), false);
  EXPECT_EQ(tabSet->GetTabRect(4).right, 299);
  EXPECT_TRUE(tabSet->backButton->flags.enabled);
  EXPECT_FALSE(tabSet->forwardButton->flags.enabled);
  tabSet->SetFitAllButtons(true);
  EXPECT_FALSE(tabSet->backButton->flags.visible);
}

TEST_F(TabSetTest, ACheckBoxClickTogglesItsBoolAndPostsWithoutSelecting) {
  AddTabs({40, 60});
  bool checked = false;
  tabSet->SetTabCheck(1, &checked);
  MDrawer drawer;
  const MRect inner = tabSet->GetTabInnerRect(tabSet->GetTabRect(1));
  // Drawing is what sets the check rectangle, which is empty in a new tab, so it has to come
  // before the rectangle is read and clicked.
  tabSet->DrawTabContent(drawer, 1, inner, 0);
  const MRect box = tabSet->tabs[1]->checkRect;
  ASSERT_EQ(box.right, inner.right);
  Send(kInputLeftDown, box.right, 10);
  Send(kInputLeftUp, box.right, 10);
  Deliver();
  EXPECT_TRUE(checked);
  EXPECT_EQ(listener.checks, (std::vector<int32_t>{1}));
  EXPECT_EQ(tabSet->GetSelection(), 0);
  EXPECT_EQ(listener.notifications, 0);

  // A click on the same tab but away from the box selects it and leaves the bool as it is.
  Send(kInputLeftDown, inner.left + 2, 10);
  Send(kInputLeftUp, inner.left + 2, 10);
  Deliver();
  EXPECT_EQ(tabSet->GetSelection(), 1);
  EXPECT_TRUE(checked);
}

TEST_F(TabSetTest, TheLoadedSelectionIsClampedToTheTabs) {
  AddTabs({40, 40, 40});
  struct Case {
    const char* selected;
    int32_t expected;
  };
  // The set has tabs 0 to 2, so 99 becomes 2 and -4 becomes 0, while a valid index is taken as it
  // is. Loading changes the selection without notifying.
  const Case cases[] = {{"99", 2}, {"-4", 0}, {"1", 1}};
  for (const Case& c : cases) {
    MXMLItem item(MString("state"));
    item.SetAttribute(MString("selected"), MString(c.selected));
    tabSet->LoadState(item);
    EXPECT_EQ(tabSet->GetSelection(), c.expected) << c.selected;
  }
  Deliver();
  EXPECT_EQ(listener.notifications, 0);
}

// The set has no tabs here, and the attribute is written all the same.
TEST_F(TabSetTest, SavingAlwaysWritesTheSelection) {
  MXMLItem item(MString("state"));
  EXPECT_TRUE(tabSet->SaveState(item));
  EXPECT_EQ(Text(item.GetAttributeOrDefault(MString("selected"), MString())), "0");
}

TEST_F(TabSetTest, OnlyTheSelectedTabsPageIsShown) {
  AddTabs({40, 40, 40}, true);
  EXPECT_TRUE(pages[0]->flags.visible);
  EXPECT_FALSE(pages[1]->flags.visible);
  pages[1]->SetVisible(true);  // the owner shows it anyway
  // Brings the pages back in line with the selection, hiding the one that was shown from outside.
  tabSet->Actualise();
  EXPECT_TRUE(pages[0]->flags.visible);
  EXPECT_FALSE(pages[1]->flags.visible);
  EXPECT_FALSE(pages[2]->flags.visible);
  tabSet->SetSelection(MValueLink<int32_t>::Holding(2), false);
  EXPECT_FALSE(pages[0]->flags.visible);
  EXPECT_TRUE(pages[2]->flags.visible);
}

TEST_F(TabSetTest, TheSelectedPagesShortcutsFireWhileTheTabSetHasTheFocus) {
  AddTabs({40, 40}, true);
  root.flags.moveByCaption = false;
  pages[0]->keyboardShortcuts.AddHandler(
      MKeyboardShortcut::Make(kKeyS, 0, false, 0, 1, 0, &listener, &Listener::OnShortcut));
  pages[1]->keyboardShortcuts.AddHandler(
      MKeyboardShortcut::Make(kKeyT, 0, false, 0, 2, 0, &listener, &Listener::OnShortcut));
  tabSet->SetFocus();
  // The keys below are sent to the root and depend on the tab set having the focus, so the test
  // stops here if it does not.
  ASSERT_EQ(root.focusedControl, tabSet);
  // The shortcut belongs to the page, which does not have the focus itself; the tab set passes the
  // key on to the page of the selected tab.
  EXPECT_TRUE(Send(kInputKeyDown, 0, 0, kKeyS));
  EXPECT_TRUE(Send(kInputKeyUp, 0, 0, kKeyS));
  Send(kInputKeyDown, 0, 0, kKeyT);  // the page of a tab not selected
  Deliver();
  EXPECT_EQ(listener.shortcuts, (std::vector<uint32_t>{kKeyS}));
}

TEST_F(TabSetTest, TheHelpNamesTheTabSetWithItsFourLines) {
  MXMLItem help(MString("help"));
  tabSet->CollectHelpItems(help);
  EXPECT_EQ(Text(help.GetAttributeOrDefault(MString("controlname"), MString())), "Tab-set");
  ASSERT_EQ(help.GetSubItemCount(), 4);
  EXPECT_EQ(Text(help.GetSubItemAt(2)->GetValue()), "<control>Left and right arrows</control> select neighboring tab.");
}

}  // namespace
}  // namespace vellisant::test

namespace {

TEST(TabSetItem, ANewTabHoldsAContentOfItsOwnAndAnEmptyCheckRectangle) {
  MTabSetItem tab;
  ASSERT_FALSE(tab.content.IsNull());
  // A count of 1 shows that the content is not shared with another tab, so writing to it changes
  // this tab alone.
  EXPECT_EQ(tab.content.GetRefCount(), 1);
  EXPECT_EQ(tab.page, nullptr);
  EXPECT_EQ(tab.width, 0);
  EXPECT_EQ(tab.check, nullptr);
  EXPECT_TRUE(tab.checkRect.IsEmpty());
  // Right and bottom are inclusive, so a rectangle of four zeros would still cover the pixel (0,
  // 0). The empty one must not, or a tab that was never drawn could take a click as one on its
  // check box.
  EXPECT_FALSE(tab.checkRect.Contains(0, 0));
}

}  // namespace
