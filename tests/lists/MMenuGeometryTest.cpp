#include "MenuFixture.h"
#include "richtext/MSTML.h"
#include "richtext/MSTMLDump.h"
#include "streams/MEncoding.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace vellisant::test;

namespace {

// The style: items 20 high, check boxes 13 with a margin of 4 (start width
// 21 a column), a 10-pixel arrow icon (arrow column 22); work area 800 x 600.
class MenuGeometryTest : public MenuTest {
 protected:
  struct Size {
    int32_t width, height;
  };
  static Size Measure(MMenu& menu) {
    Size s{0, 0};
    menu.GetContentSize(s.width, s.height);
    return s;
  }
};

struct Captions {
  const char* name;
  std::vector<std::pair<int32_t, int32_t>> captions;  // width, height
  int32_t submenuAt;                                  // -1: none
  int32_t width, itemHeight, height, columns;
};

TEST_F(MenuGeometryTest, ColumnsAndRowsFollowTheCaptionsAndTheWorkArea) {
  const std::vector<Captions> cases = {
      // widest 90 + 4; tallest 24 + 2; three rows.
      {"fits", {{60, 14}, {90, 24}, {40, 10}}, -1, 94, 26, 78, 1},
      // the arrow column (10 + 12) on every row.
      {"with a submenu", {{60, 14}, {90, 24}, {40, 10}}, 0, 116, 26, 78, 1},
      // captions lower than the style's rows: the style's 20.
      {"low captions", {{30, 8}, {30, 8}, {30, 8}}, -1, 34, 20, 60, 1},
      // 70 rows of 20 in 600: 30 a column, three columns of 54.
      {"taller than the work area", std::vector<std::pair<int32_t, int32_t>>(70, {50, 10}), -1, 162, 20, 480, 3},
      // three columns needed, two of 304 fit in 800: the menu is cut.
      {"cut at the work area", std::vector<std::pair<int32_t, int32_t>>(70, {300, 10}), -1, 608, 20, 700, 2},
      // 1000 wraps at 800 into two lines of 10.
      {"wider than the work area", {{1000, 10}, {40, 10}}, -1, 804, 22, 44, 1},
      // an item taller than the work area still gets a row, in a column
      // of its own.
      {"item taller than the work area", {{40, 700}, {40, 10}}, -1, 88, 702, 702, 2},
  };
  for (const Captions& c : cases) {
    SCOPED_TRACE(c.name);
    MMenu& menu = NewMenu();
    for (size_t i = 0; i < c.captions.size(); ++i) {
      MMenuItem* item = Item(c.captions[i].first, c.captions[i].second);
      if (int32_t(i) == c.submenuAt) item->submenu = &NewMenu();
      menu.AddItem(item);
    }
    const Size s = Measure(menu);
    EXPECT_EQ(s.width, c.width);
    EXPECT_EQ(s.height, c.height);
    EXPECT_EQ(menu.itemHeight, c.itemHeight);
    EXPECT_EQ(menu.columnCount, c.columns);
    EXPECT_EQ(menu.hasSubmenus, c.submenuAt >= 0);
  }
}

TEST_F(MenuGeometryTest, MeasuringNeverLowersWhatAnEarlierShowSet) {
  // Ten small items fit one column, yet four columns set before stay.
  MMenu& columns = Plain({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  columns.columnCount = 4;
  EXPECT_EQ(Measure(columns).width, 4 * 54);
  EXPECT_EQ(columns.columnCount, 4);

  // Captions of 30 make rows of 32; shorter captions later keep them, and a
  // one-item menu is two rows of the earlier height.
  MMenu& menu = NewMenu();
  auto* item = Item(40, 30);
  menu.AddItem(item);
  EXPECT_EQ(Measure(menu).height, 40);  // two style rows of 20 at first
  EXPECT_EQ(menu.itemHeight, 32);
  item->content = Caption(40, 10);
  EXPECT_EQ(Measure(menu).height, 64);
  EXPECT_EQ(menu.itemHeight, 32);
}

TEST_F(MenuGeometryTest, OnlyTheSubmenuItemShowsTheArrowAndEveryCaptionLeavesItsColumn) {
  std::vector<MRect> drawn;
  MMenu& menu = NewMenu();
  for (int32_t i = 0; i < 3; ++i) {
    MMenuItem* item = Item(50, 10, uint64_t(i), &drawn);
    if (i == 1) item->submenu = &NewMenu();
    menu.AddItem(item);
  }
  Measure(menu);
  IconDrawer& drawer = style->renderer->drawer;
  const MRect row{0, 0, 99, 19};
  for (int32_t i = 0; i < 3; ++i) menu.DrawItemContent(drawer, menu.GetItemPointer(i)->content, row, 0, i);
  // Inset by 2 on both sides after the arrow column of 22.
  ASSERT_EQ(drawn.size(), 3u);
  for (const MRect& r : drawn) {
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.right, 99 - 22 - 2);
  }
  ASSERT_EQ(drawer.bitmaps.size(), 1u);
  EXPECT_EQ(drawer.bitmaps[0].rect, (MRect{99 - 22 + 1, 0, 99, 19}));
  EXPECT_EQ(drawer.bitmaps[0].bitmap, &drawer.arrow);
  EXPECT_EQ(drawer.bitmaps[0].alpha, 255);

  // Without submenus the whole row is the caption's.
  drawn.clear();
  MMenu& plain = NewMenu();
  plain.AddItem(Item(50, 10, 0, &drawn));
  Measure(plain);
  plain.DrawItemContent(drawer, plain.GetItemPointer(0)->content, row, 0, 0);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].right, 97);
}

TEST_F(MenuGeometryTest, PopupsMoveInsideTheWorkArea) {
  struct Case {
    MControlBase::Point size, at, placed;
  };
  const Case cases[] = {
      {{100, 50}, {10, 20}, {10, 20}},     {{100, 50}, {750, 20}, {700, 20}},  // 50 past the right edge
      {{100, 50}, {10, 580}, {10, 550}},                                       // 30 past the bottom
      {{100, 50}, {790, 590}, {700, 550}},                                     // the corner
      {{900, 700}, {300, 200}, {0, 0}},                                        // larger: the top-left corner wins
      {{100, 50}, {-40, -5}, {0, 0}},
  };
  MMenu& menu = Plain({0});
  for (const Case& c : cases) {
    menu.size = c.size;
    menu.MovePopupInsideWorkArea(c.at);
    EXPECT_EQ(menu.position, c.placed);
    MRect rect;
    system->GetWindowRect(rect, menu);
    EXPECT_EQ(rect.left, c.placed.x);
    EXPECT_EQ(rect.top, c.placed.y);
  }
}

TEST_F(MenuGeometryTest, AShownMenuOpensAtThePointerSizedToItsItems) {
  MMenu& menu = Plain({0, 1, 2});
  backend->set_pointer_position({780, 100});
  menu.ShowModeless(nullptr);
  // Three 20-pixel rows of 54 (the test style draws no frame).
  EXPECT_EQ(menu.size, (MControlBase::Point{54, 60}));
  EXPECT_EQ(menu.position, (MControlBase::Point{800 - 54, 100}));
  EXPECT_TRUE(Shown(menu));
  menu.CancelMenu();
}

// --- caption rows ---------------------------------------------------------------------

std::string Dump(const MMenuItem& item) { return DumpSTML(*item.content.GetData().GetSTML()); }
std::string Dump(const char* markup) {
  MSTML document;
  document.SetText(MString(markup));
  return DumpSTML(document);
}

constexpr const char* kRow =
    "<tr padding=0 cellspaces=0 height=100%><td valign=center width=MaxStdIconSizeX "
    "fillalpha=50 padding=3>";

TEST(MenuItemRows, CaptionRowsAreTheTablesTheyDescribe) {
  struct Case {
    const char* name;
    MMenuItem item;
    std::string markup;
  };
  MBitmap image;
  const std::string row = kRow;
  Case cases[] = {
      {"icon", MMenuItem(MString("<b>Open</b>"), int32_t(MStdIcon::Add), 1),
       row + "<img icon=add align=center valign=center></td><td valign=center><b>Open</b></td></tr>"},
      // the same empty first cell, so captions line up
      {"no icon", MMenuItem(MString("Open"), -1, 1), row + "</td><td valign=center>Open</td></tr>"},
      {"description", MMenuItem(MString("Open"), MString("a file"), int32_t(MStdIcon::Left), 1),
       row + "<img icon=left align=center valign=center></td><td valign=center autosize=1><p><b>Open</b><p>a "
             "file</td></tr>"},
      {"bitmap with an empty caption", MMenuItem(MString(), &image, 1),
       row + "<img number=0 align=center valign=center></td><td valign=center></td></tr>"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Dump(c.item), Dump(c.markup.c_str()));
    EXPECT_EQ(c.item.GetFlags(), 0x24);
    const MContentData& data = c.item.content.GetData();
    EXPECT_NE(data.flags & MContentData::kExplicitBorders, 0);
    EXPECT_EQ(data.borderX, 0);
    EXPECT_EQ(data.borderY, 0);
  }
  EXPECT_EQ(cases[3].item.content.GetData().GetSTML()->FindImage(0, nullptr), &image);
}

TEST(MenuItemRows, NamesNotOfTheProgramShowAsWritten) {
  // A file name, and mark-up that does not parse.
  const MMenuItem plain(MString("a<b"), -1, 0, true);
  const MMenuItem broken(MString("x<a b>"), -1, 0);
  MBitmap image;
  const MMenuItem drive(MString("C:<d>"), &image, 0, true);
  for (const auto& [item, text] :
       {std::pair<const MMenuItem*, const char*>{&plain, "\"a<b\""}, {&broken, "\"x<a b>\""}, {&drive, "\"C:<d>\""}}) {
    SCOPED_TRACE(text);
    const std::string dump = Dump(*item);
    EXPECT_NE(dump.find(text), std::string::npos) << dump;
    // Inside the row's second cell, as the caption of an empty row would be.
    const std::string empty =
        Dump(item == &drive ? (std::string(kRow) + "<img number=0 align=center valign=center></td><td "
                                                   "valign=center>x</td></tr>")
                                  .c_str()
                            : (std::string(kRow) + "</td><td valign=center>x</td></tr>").c_str());
    EXPECT_EQ(dump.substr(0, dump.find(text)), empty.substr(0, empty.find("\"x\"")));
  }
}

TEST_F(MenuGeometryTest, DeletingAnItemDeletesOnlyAnOwnedSubmenu) {
  struct Watched : MMenu {
    explicit Watched(bool* gone) : MMenu(nullptr, MString()), gone_(gone) {}
    ~Watched() override { *gone_ = true; }
    bool* gone_;
  };
  bool ownedGone = false, sharedGone = false;
  auto* owned = new Watched(&ownedGone);
  auto shared = std::make_unique<Watched>(&sharedGone);
  {
    MMenu menu(nullptr, MString());
    MMenuItem* a = Item(10, 10);
    a->submenu = owned;
    a->ownsSubmenu = true;
    MMenuItem* b = Item(10, 10);
    b->submenu = shared.get();
    menu.AddItem(a);
    menu.AddItem(b);
  }
  EXPECT_TRUE(ownedGone);
  EXPECT_FALSE(sharedGone);
}

}  // namespace
