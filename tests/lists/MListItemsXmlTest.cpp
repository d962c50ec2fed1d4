/*
 * Feeds short XML texts to the loaders of list items, list boxes, tree items and trees, then
 * compares the resulting objects with exact flag bytes, texts and links. Parse turns a text into
 * an element, which goes straight into LoadFromXML, or into LoadControls for a whole window
 * description. Where a load must raise no event, the listener is connected before it and Deliver
 * runs after it, so that a queued event would still be counted.
 */
#include "TreeFixture.h"
#include "lists/MListCreators.h"
#include "streams/MEncoding.h"
#include "streams/MMemoryStream.h"
#include "windowing/layout/MLayoutGrid.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace vellisant::test {
namespace {

using Flags = MListBoxItemBaseWithFeatures;

// The returned item takes on the root element of the text itself, not a wrapper round it, so
// callers can pass it directly as the item, listbox or treecontrol element. The caller owns it.
std::unique_ptr<MXMLItem> Parse(const std::string& text) {
  MMemoryStream stream;
  stream.Write(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
  // Writing leaves the stream position at the end; without the rewind the load would start behind
  // the text.
  stream.Seek(0, 0);
  auto item = std::make_unique<MXMLItem>(MString("document"));
  item->Load(stream);
  return item;
}

std::string Text(const MString& text) { return ToUTF8String(text); }

// Counts calls and ignores their parameters, which is enough to show that none came.
class Listener : public MEventTarget {
 public:
  void OnNotify(MOnNotifyParams&) { ++notified; }
  int32_t notified = 0;
};

// --- the shared item attributes ------------------------------------------------------------------

TEST(ItemXmlTest, EachFlagAttributeSetsItsBitByTheLowByteAndCheckTakesTwoBits) {
  // Bits 0x03 hold the check state, 0x04 enabled, 0x08 a list item's selection, 0x10 a tree item's
  // open state and 0x20 the check box. A value is masked before it is stored: check "4" has its
  // low two bits clear, so 0x3F becomes 0x3C, and enabled "256" has an empty low byte, so 0x3F
  // becomes 0x3B. Text that is no number counts as 0. Check "4294967297" would give 1 if it were
  // cut to 32 bits; held to the maximum it gives 3.
  struct Case {
    const char* attribute;
    const char* value;
    // Starting from 0x00 shows that a bit gets set, starting from 0x3F that it gets cleared and
    // that the other bits survive.
    uint8_t from;
    uint8_t listWant;
    uint8_t treeWant;
  } cases[] = {
      {"check", "5", 0x00, 0x01, 0x01},
      {"check", "-1", 0x00, 0x03, 0x03},
      {"check", "4", 0x3F, 0x3C, 0x3C},
      // Held to 2^31 - 1 before the mask, not cut to its low word.
      {"check", "4294967297", 0x00, 0x03, 0x03},
      {"enabled", "2", 0x00, 0x04, 0x04},
      {"enabled", "256", 0x3F, 0x3B, 0x3B},
      {"enabled", "x", 0x3F, 0x3B, 0x3B},
      {"hascheckbox", "1", 0x00, 0x20, 0x20},
      {"hascheckbox", "512", 0x3F, 0x1F, 0x1F},
      // A list item's selected bit; a tree item's "selected" is no flag.
      {"selected", "3", 0x00, 0x08, 0x00},
      {"selected", "0", 0x3F, 0x37, 0x3F},
      // A tree item's open bit; a list item has none to read.
      {"open", "1", 0x00, 0x00, 0x10},
      {"open", "256", 0x3F, 0x3F, 0x2F},
  };
  // One element is loaded into both item types, since the same attribute may be a flag for one and
  // mean nothing to the other.
  for (const Case& test : cases) {
    std::unique_ptr<MXMLItem> element =
        Parse(std::string("<item ") + test.attribute + "=\"" + test.value + "\" text=\"t\"/>");
    MListBoxItem listItem;
    // Set before the load, because the loader changes the flags in place and leaves bits without
    // an attribute as they were.
    listItem.flags = test.from;
    listItem.LoadFromXML(*element);
    EXPECT_EQ(listItem.flags, test.listWant) << test.attribute << "=" << test.value;
    EXPECT_EQ(Text(listItem.GetName()), "t");
    MTreeControlItem treeItem;
    treeItem.flags = test.from;
    treeItem.LoadFromXML(*element);
    EXPECT_EQ(treeItem.flags, test.treeWant) << test.attribute << "=" << test.value;
    EXPECT_EQ(Text(treeItem.GetText()), "t");
  }
}

TEST(ItemXmlTest, TheContentIsMadeTheItemsOwnBeforeItIsLoaded) {
  MListBoxItem item(MString("shared"));
  // The copied reference shares the item's content. If the load wrote into that shared content,
  // the new text would show up here too.
  MContentRef other = item.content;
  item.LoadFromXML(*Parse("<item text=\"own\"/>"));
  EXPECT_EQ(Text(item.GetName()), "own");
  EXPECT_EQ(Text(other.GetData().GetText()), "shared");
}

// --- list boxes ----------------------------------------------------------------------------------------

const char* const kThreeItems =
    "<listbox selected=\"2\"><item text=\"one\"/><item text=\"two\" selected=\"1\" enabled=\"0\"/>"
    "<item text=\"three\"/></listbox>";

TEST_F(ListTest, AListElementGivesItsItemsAndTheCurrentIndexWithoutAnEvent) {
  auto* list = Place(new MListBox(&window, MString("list")), 100, 95);
  Listener listener;
  // Connected ahead of the load so that a selection change raised during it would be counted.
  list->onSelectionChange.AddHandler(&listener, &Listener::OnNotify);
  list->LoadFromXML(*Parse(kThreeItems));
  Deliver();
  ASSERT_EQ(list->GetCount(), 3);
  const char* texts[] = {"one", "two", "three"};
  // Items start as 0x24, enabled with a check box. The second one loses 0x04 through enabled="0"
  // and gains 0x08 through selected="1", which makes 0x28.
  const uint8_t flags[] = {0x24, 0x28, 0x24};
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Text(list->GetItemPointer(i)->GetName()), texts[i]);
    EXPECT_EQ(list->GetItemPointer(i)->flags, flags[i]) << i;
  }
  // The index comes from the list element's own attribute. The selected bit of item 1 does not
  // move it.
  EXPECT_EQ(list->selectedIndex, 2);
  EXPECT_EQ(listener.notified, 0);
  EXPECT_TRUE(list->HasOption(MListBox::kOwnsItems));
}

TEST_F(ListTest, LoadingAListTwiceAppendsTheItemsAgain) {
  auto* list = Place(new MListBox(&window, MString("list")), 100, 95);
  std::unique_ptr<MXMLItem> element = Parse(kThreeItems);
  list->LoadFromXML(*element);
  list->LoadFromXML(*element);
  // A load does not clear the list first: 3 + 3 items, with the second set at indices 3 to 5.
  ASSERT_EQ(list->GetCount(), 6);
  EXPECT_EQ(Text(list->GetItemPointer(3)->GetName()), "one");
  EXPECT_EQ(Text(list->GetItemPointer(5)->GetName()), "three");
  // The index in the element counts from the start of the whole list, not from the newly added
  // items, so it still names the first "three".
  EXPECT_EQ(list->selectedIndex, 2);
}

// --- trees -----------------------------------------------------------------------------------------------

TEST_F(TreeTest, ATreeElementWithoutItemsGivesOneEmptyRootAndGainsAnItemElement) {
  auto* tree = Place(new MTreeControl(&window, MString("tree")), 200, 100);
  std::unique_ptr<MXMLItem> element = Parse("<treecontrol/>");
  tree->LoadFromXML(*element);
  ASSERT_NE(tree->rootItem, nullptr);
  EXPECT_TRUE(tree->rootItem->children.IsEmpty());
  // The defaults of a tree item: check box 0x20, open 0x10 and enabled 0x04.
  EXPECT_EQ(tree->rootItem->flags, 0x34);
  EXPECT_TRUE(tree->rootItem->GetText().IsEmpty());
  // The load writes to the element it is given: the missing item is added there, without
  // attributes, and the root is read from it. A caller that reuses the element will find it
  // changed.
  ASSERT_EQ(element->GetSubItemCount(), 1);
  EXPECT_EQ(Text(element->GetSubItemAt(0)->GetName()), "item");
  EXPECT_EQ(element->GetSubItemAt(0)->GetAttributeCount(), 0);
  EXPECT_TRUE(tree->HasOption(MTreeControl::kOwnsRoot));
}

TEST_F(TreeTest, TreeItemsNestAsTheirElements) {
  auto* tree = SmallTree();
  tree->LoadFromXML(
      *Parse("<treecontrol><item text=\"r\"><item text=\"a\" open=\"0\"><item text=\"a1\"/></item>"
             "<item text=\"b\" alignment=\"right,top\"/></item><item text=\"ignored\"/></treecontrol>"));
  // The first item element directly under the tree becomes the root; its sibling "ignored" gives
  // no item at all.
  MTreeControlItem* r = tree->rootItem;
  ASSERT_EQ(r->children.GetCount(), 2);
  MTreeControlItem *itemA = r->children[0], *itemB = r->children[1];
  ASSERT_EQ(itemA->children.GetCount(), 1);
  MTreeControlItem* itemA1 = itemA->children[0];
  EXPECT_EQ(Text(r->GetText()), "r");
  EXPECT_EQ(Text(itemA->GetText()), "a");
  EXPECT_EQ(Text(itemA1->GetText()), "a1");
  EXPECT_EQ(Text(itemB->GetText()), "b");
  EXPECT_EQ(itemA->parent, r);
  EXPECT_EQ(itemA1->parent, itemA);
  // Two levels below the root: r, then a, then a1.
  EXPECT_EQ(itemA1->depth, 2);
  EXPECT_EQ(itemA->nextSibling, itemB);
  EXPECT_EQ(itemB->previousSibling, itemA);
  EXPECT_EQ(itemB->nextSibling, nullptr);
  // The default 0x34 without the open bit 0x10, which open="0" cleared.
  EXPECT_EQ(itemA->flags, 0x24);
  // New contents: single line centred vertically, aligned left, unless the
  // element says otherwise.
  EXPECT_EQ(itemA1->content.GetData().textFlags, 24);
  EXPECT_EQ(itemA1->content.GetData().alignment, 1);
  // The alignment words replace the default 1 that a1 keeps.
  EXPECT_EQ(itemB->content.GetData().alignment, 6);
}

TEST_F(TreeTest, TheLastSelectedItemInDocumentOrderBecomesTheSelectionWithoutAnEvent) {
  // The document order is r, a, a1, b, and a later selected="1" overrides an earlier one. With a
  // and b both marked, b wins; with a and a1 marked, a1 wins because children are read after their
  // parent. The last field is the text of the item expected to be selected.
  struct Case {
    const char* showRoot;
    const char* rootSelected;
    const char* aSelected;
    const char* a1Selected;
    const char* bSelected;
    const char* want;
  } cases[] = {
      {"1", "0", "1", "0", "1", "b"},
      // One found inside a subtree replaces the item itself.
      {"1", "0", "1", "1", "0", "a1"},
      {"1", "1", "0", "0", "0", "r"},
      // A hidden root is never selected: the row update takes the first row.
      {"0", "1", "0", "0", "0", "a"},
  };
  for (const Case& test : cases) {
    // Each case gets a new tree, so no selection or item carries over from the case before.
    auto* tree = Place(new MTreeControl(&window, MString("tree")), 200, 200);
    TreeListener listener;
    listener.Listen(*tree);
    tree->LoadFromXML(*Parse(std::string("<treecontrol showroot=\"") + test.showRoot +
                             "\"><item text=\"r\" selected=\"" + test.rootSelected + "\"><item text=\"a\" selected=\"" +
                             test.aSelected + "\"><item text=\"a1\" selected=\"" + test.a1Selected +
                             "\"/></item><item text=\"b\" selected=\"" + test.bSelected + "\"/></item></treecontrol>"));
    // Hands out queued events, so that the count of 0 below also covers events posted during the
    // load.
    Deliver();
    ASSERT_NE(tree->selectedItem, nullptr) << test.want;
    EXPECT_EQ(Text(tree->selectedItem->GetText()), test.want);
    EXPECT_EQ(listener.selections, 0) << test.want;
    delete tree;
  }
}

TEST_F(TreeTest, TreePropertiesSetTheirOwnOptionBitOnly) {
  // Any value other than 0 in these rows, negative ones included, switches its option on. The rows
  // without showroot still expect kShowRoot, which is therefore on by default, and kOwnsRoot is
  // expected in each row because the load creates the root.
  struct Case {
    const char* attributes;
    uint8_t options;
  } cases[] = {
      {"showroot=\"2\"", MTreeControl::kShowRoot | MTreeControl::kOwnsRoot},
      {"showroot=\"0\"", MTreeControl::kOwnsRoot},
      {"itemchecks=\"3\"", MTreeControl::kItemChecks | MTreeControl::kShowRoot | MTreeControl::kOwnsRoot},
      {"itemchecks=\"-1\" showroot=\"-5\"",
       MTreeControl::kItemChecks | MTreeControl::kShowRoot | MTreeControl::kOwnsRoot},
  };
  for (const Case& test : cases) {
    auto* tree = new MTreeControl(&window, MString("tree"));
    tree->LoadFromXML(*Parse(std::string("<treecontrol ") + test.attributes + "/>"));
    // Compares the whole byte, so a property that disturbed a neighbouring bit would fail here.
    EXPECT_EQ(tree->options, test.options) << test.attributes;
    delete tree;
  }
  auto* tree = new MTreeControl(&window, MString("tree"));
  tree->LoadFromXML(*Parse("<treecontrol id=\"folders\" itemheight=\"30\" minvisiblerows=\"5\"/>"));
  EXPECT_EQ(Text(tree->id), "folders");
  EXPECT_EQ(tree->itemHeight, 30);
  EXPECT_EQ(tree->minVisibleRows, 5);
  delete tree;
}

// --- from a control description ------------------------------------------------------------------

MControl* ChildById(MControl& parent, const char* id) {
  // Looks at direct children only and returns the first match. The casts rely on the children
  // being MControl objects.
  for (MControlBase* child : parent.children)
    if (Text(static_cast<MControl*>(child)->id) == id) return static_cast<MControl*>(child);
  return nullptr;
}

TEST_F(TreeTest, DescriptionsBuildListsAndTreesInTheParentsLastLayout) {
  MListCreators::Install();
  // A repeated installation must leave the lookups and the build below working.
  MListCreators::Install();
  // Written in mixed case here and in lower case in the description, so finding a creator must not
  // depend on case.
  EXPECT_NE(MControl::MXmlLoader::FindCreator(MString("ListBox")), nullptr);
  EXPECT_NE(MControl::MXmlLoader::FindCreator(MString("treecontrol")), nullptr);
  std::unique_ptr<MXMLItem> description = Parse(
      "<window><grid columns=\"2\"><treecontrol id=\"folders\" hspan=\"2\" showroot=\"0\">"
      "<item><item text=\"x\"/></item></treecontrol><listbox id=\"names\"><item text=\"n\"/></listbox>"
      "<treecontrol id=\"client\" clientlayout=\"1\"/></grid></window>");
  MControl::MXmlLoader::LoadControls(&window, description.get(), false);
  ASSERT_EQ(window.layouts.GetCount(), 1);
  // The grid element becomes a layout of the window, not a child control, which is why the
  // controls inside it are looked up in the window's own children.
  auto* grid = dynamic_cast<MLayoutGrid*>(MLayout::LayoutAt(window, 0));
  ASSERT_NE(grid, nullptr);

  auto* folders = dynamic_cast<MTreeControl*>(ChildById(window, "folders"));
  ASSERT_NE(folders, nullptr);
  EXPECT_EQ(folders->layout, grid);
  // The low 16 bits of the placement carry the column span, here the 2 from hspan.
  EXPECT_EQ(folders->placement & 0xFFFFu, 2u);
  EXPECT_FALSE(folders->HasOption(MTreeControl::kShowRoot));
  // The outer item element has no text and serves as the root; "x" is its child.
  ASSERT_EQ(folders->rootItem->children.GetCount(), 1);
  EXPECT_EQ(Text(folders->rootItem->children[0]->GetText()), "x");

  auto* names = dynamic_cast<MListBox*>(ChildById(window, "names"));
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(names->layout, grid);
  ASSERT_EQ(names->GetCount(), 1);
  EXPECT_EQ(Text(names->GetItemPointer(0)->GetName()), "n");

  // The client control is the parent's, not the layout's.
  MControl* client = ChildById(window, "client");
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(window.clientControl, client);
  EXPECT_EQ(client->layout, nullptr);
}

}  // namespace
}  // namespace vellisant::test
