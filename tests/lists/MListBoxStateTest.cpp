/*
 * Checks how list boxes save their state to XML items and load it back, read their properties from
 * XML, own their items and paint themselves. State is written to an MXMLItem, inspected attribute
 * by attribute, then loaded into the same or another list, which finds its items by name. Two item
 * classes replace parts of the standard item, to show that the list template goes through the
 * item's own functions. The painting tests draw into a test drawer and compare what the style and
 * the item contents recorded.
 */
#include "ListFixture.h"
#include "richtext/STMLTestDrawer.h"

#include <gtest/gtest.h>

using namespace vellisant::test;

namespace {

using Item = MListBoxItemBaseWithFeatures;

// Substitutes a marker for a missing attribute, so that a test can tell one that was never written
// from one written with an empty value.
MString Attribute(MXMLItem& item, const char* name) {
  return item.GetAttributeOrDefault(MString(name), MString("<absent>"));
}

// Gives each item a check box, so a test has just kItemChecks left to set. The list is returned so
// that the call can wrap Place.
MStringListBox* AddNamed(MStringListBox* list, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    auto* item = new MStringListBoxItem(MString(name));
    item->flags |= Item::kHasCheckBox;
    list->AddItem(item);
  }
  return list;
}

// Counts events once Deliver has run. OnNotify does not tell its sources apart, so notified means
// whatever the test attached it to.
class Listener : public MEventTarget {
 public:
  void OnNotify(MOnNotifyParams&) { ++notified; }
  void OnCheck(MOnItemParams<MStringListBoxItem*>&) { ++checked; }
  int32_t notified = 0;
  int32_t checked = 0;
};

// --- saved state ----------------------------------------------------------------------------------

TEST_F(ListTest, StateSavesTheCurrentNameAndTheItemsWithStateAndLoadsThemByName) {
  auto* list = AddNamed(Place(new MStringListBox(&window, MString("saved")), 100, 95), {"a", "b", "c"});
  list->SetOption(MStringListBox::kMultiSelect | MStringListBox::kItemChecks, true);
  list->SetItemCheck(0, 1, false);
  list->SetSelected(1, false);
  // Clears all selected bits before setting the one on "b", so that exactly one item carries the
  // bit whatever SetSelected did to them.
  list->SelectAll(false, false);
  list->SetItemSelected(1, true, false);

  MXMLItem state(MString("saved"));
  EXPECT_TRUE(list->SaveState(state));
  EXPECT_EQ(Attribute(state, "selected"), MString("b"));
  // Item "c" is neither checked nor selected, so it gets no entry; "a" is saved for its check and
  // "b" for its selected bit.
  ASSERT_EQ(state.GetSubItemCount(), 2);
  MXMLItem& first = *state.GetSubItemAt(0);
  MXMLItem& second = *state.GetSubItemAt(1);
  EXPECT_EQ(first.GetName(), MString("item"));
  EXPECT_EQ(Attribute(first, "id"), MString("a"));
  EXPECT_EQ(Attribute(first, "check"), MString("1"));
  EXPECT_EQ(Attribute(first, "selected"), MString("<absent>"));
  EXPECT_EQ(Attribute(second, "id"), MString("b"));
  EXPECT_EQ(Attribute(second, "check"), MString("<absent>"));
  EXPECT_EQ(Attribute(second, "selected"), MString("1"));
  // Attributes stay sorted by name: check, id, selected.
  EXPECT_EQ(first.GetAttributeAt(0).name, MString("check"));
  EXPECT_EQ(first.GetAttributeAt(1).name, MString("id"));

  // Into items reading "B", "X", "A" (other order, other case).
  auto* other = AddNamed(Place(new MStringListBox(&window, MString("loaded")), 100, 95), {"B", "X", "A"});
  other->SetOption(MStringListBox::kMultiSelect | MStringListBox::kItemChecks, true);
  Listener listener;
  other->onSelectionChange.AddHandler(&listener, &Listener::OnNotify);
  other->onItemCheckChange.AddHandler(&listener, &Listener::OnCheck);
  // Checks "X", which the saved state does not mention, so that the clearing done by LoadState
  // becomes visible.
  other->SetItemCheck(1, 1, false);
  other->LoadState(state);
  Deliver();
  // The saved name "b" finds "B" at index 0, so names are matched without regard to case and the
  // old index 1 plays no part.
  EXPECT_EQ(other->selectedIndex, 0);
  EXPECT_EQ(other->GetItemPointer(2)->GetCheckState(), 1);
  EXPECT_TRUE(other->GetItemPointer(0)->IsSelected());
  EXPECT_FALSE(other->GetItemPointer(2)->IsSelected());
  // What the state does not name is cleared.
  EXPECT_EQ(other->GetItemPointer(1)->GetCheckState(), 0);
  EXPECT_GE(listener.notified, 1);
  // Two items change their check state, "X" to 0 and "A" to 1, yet one check event arrives.
  EXPECT_EQ(listener.checked, 1);
}

TEST_F(ListTest, ThirdCheckStateRoundTripsAndEmptyNamesAreNeverSaved) {
  auto* list = AddNamed(Place(new MStringListBox(&window, MString("saved")), 100, 95), {"", "two"});
  list->SetOption(MStringListBox::kItemChecks, true);
  list->SetItemCheck(0, 1, false);
  list->SetItemCheck(1, 2, false);
  MXMLItem state(MString("saved"));
  list->SaveState(state);
  // The current item has an empty name: no "selected".
  EXPECT_EQ(Attribute(state, "selected"), MString("<absent>"));
  // Item 0 is checked but has an empty name to be found by, so the entry for "two" is the sole
  // one.
  ASSERT_EQ(state.GetSubItemCount(), 1);
  EXPECT_EQ(Attribute(*state.GetSubItemAt(0), "check"), MString("2"));
  // Clears the state first, so that the 2 read below can only come from loading.
  list->SetItemCheck(1, 0, false);
  list->LoadState(state);
  EXPECT_EQ(list->GetItemPointer(1)->GetCheckState(), 2);
  EXPECT_EQ(list->GetItemPointer(0)->GetCheckState(), 0);

  // An "item" with an empty id finds nothing.
  MXMLItem empty(MString("saved"));
  // Passing the parent to the constructor makes the entry its sub-item, so the test does not
  // delete it.
  auto* entry = new MXMLItem(&empty, MString("item"));
  entry->SetAttribute(MString("id"), MString());
  entry->SetAttribute(MString("check"), MString("1"));
  list->LoadState(empty);
  // Item 0 has an empty name itself and would be checked if an empty id were compared like any
  // other.
  EXPECT_EQ(list->GetItemPointer(0)->GetCheckState(), 0);
}

TEST_F(ListTest, ASingleSelectionListWithoutChecksSavesOnlyTheCurrentName) {
  auto* list = AddNamed(Place(new MStringListBox(&window, MString("saved")), 100, 95), {"a", "b"});
  // The item is checked, but without kItemChecks on the list the check is not saved.
  list->SetItemCheck(0, 1, false);
  list->SetSelected(1, false);
  MXMLItem state(MString("saved"));
  EXPECT_TRUE(list->SaveState(state));
  EXPECT_EQ(Attribute(state, "selected"), MString("b"));
  EXPECT_EQ(state.GetSubItemCount(), 0);
}

// The adapter's controller items keep their check state in the controller's
// "Enabled" byte and have no name.
class ControllerItem : public MListBoxItemBaseWithFeatures {
 public:
  // The byte is borrowed, not owned, and must outlive the item.
  explicit ControllerItem(uint8_t* enabled_) : enabled(enabled_) { flags = kEnabled | kHasCheckBox; }
  // Replaces the check bits of the stored flags with the state read from the byte, so there is no
  // second copy to go out of step. Any non-zero byte reads as state 1; state 2 never appears.
  uint8_t GetFlags() const noexcept { return uint8_t((flags & ~kCheckMask) | (*enabled != 0 ? 1 : 0)); }
  // Folds the three check states into two: setting 2 stores 1.
  void SetCheckState(uint8_t state) noexcept { *enabled = state != 0 ? 1 : 0; }
  // Drops the selected bit alone. The byte is left untouched, which keeps loading a state from
  // switching controllers off.
  void ClearLoadedState() noexcept { flags = uint8_t(flags & ~kSelected); }
  MContentRef GetContent(bool) const { return MContentRef::FromText(MString("cc"), 24); }
  uint8_t* enabled;
};

}  // namespace

// Instantiates all members of the list for this item type, so that one which does not compile with
// it is found even if no test calls it. It must stand in a namespace enclosing the template, so
// the unnamed namespace is closed before it and reopened after.
template class MListBoxT<MList<ControllerItem, 2>>;

namespace {

TEST_F(ListTest, ControllerItemsCheckThroughTheirByteAndLoadingNeverWritesIt) {
  uint8_t enabled[3] = {1, 0, 1};
  auto* list = Place(new MListBoxT<MList<ControllerItem, 2>>(&window, MString("controllers")), 100, 95);
  list->SetOption(MListBoxT<MList<ControllerItem, 2>>::kItemChecks | MListBoxT<MList<ControllerItem, 2>>::kMultiSelect,
                  true);
  // Iterates by reference because the item keeps the address; a copy would give it the address of
  // a loop variable.
  for (uint8_t& byte : enabled) list->AddItem(new ControllerItem(&byte));
  list->ToggleItemCheck(1, false);
  EXPECT_EQ(enabled[1], 1);
  list->SetItemCheck(0, 2, false);
  EXPECT_EQ(enabled[0], 1);
  list->SetItemCheck(0, 0, false);
  EXPECT_EQ(enabled[0], 0);

  MXMLItem state(MString("controllers"));
  list->SaveState(state);
  // The items have no name to be saved under, so two checked ones and one unchecked leave no
  // entry.
  EXPECT_EQ(state.GetSubItemCount(), 0);
  // This entry asks for check 0 but has no id, so it matches no item and the bytes keep 0, 1 and
  // 1.
  auto* entry = new MXMLItem(&state, MString("item"));
  entry->SetAttribute(MString("check"), MString("0"));
  list->LoadState(state);
  EXPECT_EQ(enabled[0], 0);
  EXPECT_EQ(enabled[1], 1);
  EXPECT_EQ(enabled[2], 1);
  EXPECT_EQ(list->FindFirstSelected(), -1);
}

// A file item whose status bit 0 hides its text as the current text.
class FileItem : public MStringListBoxItem {
 public:
  using MStringListBoxItem::MStringListBoxItem;
  // Tests bit 0 alone, so other bits in status do not hide the text.
  bool HidesCurrentText() const noexcept { return (status & 1) != 0; }
  uint8_t status = 0;
};

}  // namespace

template class MListBoxT<MList<FileItem, 2>>;

namespace {

TEST_F(ListTest, CurrentTextIsTheNameUnlessTheItemHidesIt) {
  auto* list = Place(new MListBoxT<MList<FileItem, 2>>(&window, MString("files")), 100, 95);
  // With no item in the list the text is empty.
  EXPECT_EQ(list->GetCurrentItemText(), MString());
  auto* file = new FileItem(MString("song.wav"));
  list->AddItem(file);
  EXPECT_EQ(list->GetCurrentItemText(), MString("song.wav"));
  // No refresh follows: the list asks the item again on each call.
  file->status = 1;
  EXPECT_EQ(list->GetCurrentItemText(), MString());
}

// --- ownership ------------------------------------------------------------------------------------

class Counted : public MObject {
 public:
  explicit Counted(int* deleted) : deleted_(deleted) {}
  // Writes to the caller's counter, which must therefore outlive the object; the test declares it
  // before the list.
  ~Counted() override { ++*deleted_; }

 private:
  int* deleted_;
};

TEST_F(ListTest, OwnedUserObjectsDieWithTheirItems) {
  int deleted = 0;
  auto* list = Place(new MListBox(&window, MString("owned")), 100, 95);
  for (int i = 0; i < 3; ++i) {
    auto* item = new MListBoxItem(MString("x"));
    item->userValue.SetOwned(new Counted(&deleted));
    list->AddItem(item);
  }
  auto* plain = new MListBoxItem(MString("y"));
  // A plain number is not an object to delete, so this item does not add to the count of three.
  plain->userValue.SetValue(7);
  list->AddItem(plain);
  list->DeleteAllItems();
  EXPECT_EQ(deleted, 3);
  EXPECT_EQ(list->GetCount(), 0);
  EXPECT_FALSE(list->scrollBar->flags.enabled);
  auto* item = new MListBoxItem(MString("z"));
  item->userValue.SetOwned(new Counted(&deleted));
  list->AddItem(item);
  // Deleting the list deletes its remaining item, and with it the owned object: 3 + 1 = 4.
  delete list;
  EXPECT_EQ(deleted, 4);
}

// --- XML ------------------------------------------------------------------------------------------

TEST_F(ListTest, XmlReadsTheTenPropertiesWithFloorsOfOne) {
  MStringListBox* list = TenItems(300, 95);
  MXMLItem item(MString("listbox"));
  // Any non-zero number switches an option on, as 1, 2 and -1 do here; 0 switches it off.
  item.SetAttribute(MString("multiselect"), MString("1"));
  item.SetAttribute(MString("selectonmove"), MString("2"));
  item.SetAttribute(MString("itemchecks"), MString("-1"));
  item.SetAttribute(MString("itemmovable"), MString("0"));
  item.SetAttribute(MString("itemheight"), MString("24"));
  item.SetAttribute(MString("columncount"), MString("0"));
  item.SetAttribute(MString("columnwidth"), MString("0"));
  item.SetAttribute(MString("minvisiblerows"), MString("5"));
  item.SetAttribute(MString("selected"), MString("4"));
  list->LoadFromXML(item);
  EXPECT_TRUE(list->HasOption(MStringListBox::kMultiSelect));
  EXPECT_TRUE(list->HasOption(MStringListBox::kSelectOnMove));
  EXPECT_TRUE(list->HasOption(MStringListBox::kItemChecks));
  EXPECT_FALSE(list->HasOption(MStringListBox::kItemMovable));
  // An option with no attribute keeps its value.
  EXPECT_TRUE(list->HasOption(MStringListBox::kOwnsItems));
  EXPECT_EQ(list->itemHeight, 24);
  EXPECT_EQ(list->columnCount, 1);
  EXPECT_EQ(list->columnWidth, 1);
  EXPECT_EQ(list->minVisibleRows, 5);
  EXPECT_EQ(list->selectedIndex, 4);

  MXMLItem again(MString("listbox"));
  again.SetAttribute(MString("multiselect"), MString("0"));
  // Valid indexes run from 0 to 9, so 10 is ignored and the current item stays at 4.
  again.SetAttribute(MString("selected"), MString("10"));
  again.SetAttribute(MString("computecolumncount"), MString("1"));
  again.SetAttribute(MString("columnwidth"), MString("100"));
  again.SetAttribute(MString("columncount"), MString("7"));
  list->LoadFromXML(again);
  EXPECT_FALSE(list->HasOption(MStringListBox::kMultiSelect));
  EXPECT_TRUE(list->HasOption(MStringListBox::kSelectOnMove));
  EXPECT_EQ(list->selectedIndex, 4);
  list->Refresh();
  // With computed columns the count comes from the width, 300 / 100 = 3, and replaces the 7 read
  // from XML.
  EXPECT_EQ(list->columnCount, 3);

  MXMLItem variable(MString("listbox"));
  // The item height has no floor of one, since zero is the setting for measured rows.
  variable.SetAttribute(MString("itemheight"), MString("0"));
  list->LoadFromXML(variable);
  EXPECT_EQ(list->itemHeight, 0);
}

TEST_F(ListTest, ContentSizeAsksForTheCheckBoxColumnsAndTheVisibleRows) {
  MStringListBox* list = TenItems(100, 95);
  list->columnCount = 2;
  list->minVisibleRows = 3;
  // Starts from values the call cannot return, so an output left unwritten fails the checks.
  int32_t w = -1, h = -1;
  list->GetContentSize(w, h);
  // A column asks for its check box, 13 pixels wide, and a margin of 4 on each side: 21, or 42 for
  // two columns.
  EXPECT_EQ(w, (13 + 8) * 2);
  EXPECT_EQ(h, 60);
  list->itemHeight = 0;
  list->GetContentSize(w, h);
  // With measured rows there is no fixed height to multiply by the three rows, so the list asks
  // for none.
  EXPECT_EQ(h, 0);
}

// --- painting -------------------------------------------------------------------------------------

class PaintTest : public ListTest {
 protected:
  MListBox* Make(int32_t clientHeight) {
    auto* list = new MListBox(&window, MString("painted"));
    for (int32_t i = 0; i < 6; ++i) {
      auto* item = new MListBoxItem(HeightContent("x", 20, &drawn));
      item->flags |= Item::kHasCheckBox;
      list->AddItem(item);
    }
    return Place(list, 100, clientHeight);
  }
  // Sets a known clip rectangle and draw state and checks that DrawContent puts both back. The
  // records are cleared first, so a test sees the result of one pass.
  void Paint(MListBox& list) {
    StateDrawer drawer;
    drawer.SetClipRect({0, 0, 399, 299});
    drawer.SetDrawState(0x80);
    style->backgrounds.clear();
    style->boxes.clear();
    drawn.clear();
    list.DrawContent(drawer);
    EXPECT_EQ(drawer.GetDrawState(), 0x80);
    EXPECT_EQ(drawer.GetClipRect().right, 399);
  }
  std::vector<DrawRecord> drawn;
};

TEST_F(PaintTest, TheCurrentItemIsDrawnSelectedAndADisabledOneWithoutTheEnabledBit) {
  MListBox* list = Make(50);
  list->GetItemPointer(0)->flags = Item::kHasCheckBox;  // disabled
  list->SetSelected(1, false);
  Paint(*list);
  // Rows 0 and 1 whole, row 2 partly: three items.
  ASSERT_EQ(style->backgrounds.size(), 3u);
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(style->backgrounds[0].flags & Item::kSelected, 0);
  EXPECT_FALSE(style->backgrounds[0].current);
  EXPECT_NE(style->backgrounds[1].flags & Item::kSelected, 0);
  EXPECT_TRUE(style->backgrounds[1].current);
  // The item's own bit is clear: a single-selection list adds kSelected for the current item while
  // drawing and does not store it.
  EXPECT_FALSE(list->GetItemPointer(1)->IsSelected());
  EXPECT_EQ(drawn[0].state & kDrawStateEnabled, 0);
  EXPECT_EQ(style->backgrounds[0].drawerState & kDrawStateEnabled, 0);
  EXPECT_NE(drawn[1].state & kDrawStateEnabled, 0);
  // Each item is clipped to its part of the client area.
  EXPECT_EQ(drawn[2].clip.top, 40);
  // Row 2 would reach down to 59, but the client area is 50 high and ends at 49.
  EXPECT_EQ(drawn[2].clip.bottom, 49);
  // Without item checks no box is drawn and the content starts 2 pixels in.
  EXPECT_TRUE(style->boxes.empty());
  EXPECT_EQ(drawn[0].rect.left, 2);
  EXPECT_EQ(drawn[0].rect.right, 97);
}

TEST_F(PaintTest, CheckBoxesComeBeforeTheContentOnlyForItemsThatHaveThem) {
  MListBox* list = Make(60);
  list->SetOption(MListBox::kItemChecks, true);
  list->GetItemPointer(1)->flags = Item::kEnabled;  // no check box
  list->SetItemCheck(2, 2, false);
  Paint(*list);
  // Item 1 has no box, so the second box recorded belongs to item 2 and shows its state 2.
  ASSERT_EQ(style->boxes.size(), 2u);
  EXPECT_EQ(style->boxes[0].rect.left, 4);
  EXPECT_EQ(style->boxes[1].state, 2);
  ASSERT_EQ(drawn.size(), 3u);
  // The box spans 4..16; the content starts one margin after it, 2 pixels in.
  EXPECT_EQ(drawn[0].rect.left, 16 + 4 + 2);
  EXPECT_EQ(drawn[1].rect.left, 2);
}

TEST_F(PaintTest, AMultiSelectionListDrawsOnlyItsSelectedItemsSelected) {
  MListBox* list = Make(60);
  list->SetOption(MListBox::kMultiSelect, true);
  list->SetItemSelected(2, true, false);
  // Item 0 is the current one. Clearing its bit shows that here the bit, not being current,
  // decides whether an item is drawn selected.
  list->SetItemSelected(0, false, false);
  Paint(*list);
  ASSERT_EQ(style->backgrounds.size(), 3u);
  EXPECT_EQ(style->backgrounds[0].flags & Item::kSelected, 0);
  EXPECT_TRUE(style->backgrounds[0].current);
  EXPECT_NE(style->backgrounds[2].flags & Item::kSelected, 0);
}

}  // namespace

// With real text widths (ten pixels a character): an entry wider than the
// list ends in an ellipsis within the row, one that fits is drawn whole.
TEST_F(PaintTest, AnEntryCutAtTheRightEdgeEndsInAnEllipsis) {
  auto* list =
      AddNamed(Place(new MStringListBox(&window, MString("names")), 100, 40), {"Band 2 - Main parameters", "Depth"});
  vellisant::test::STMLTestDrawer drawer;
  drawer.SetClipRect({0, 0, 399, 299});
  list->DrawContent(drawer);
  // The row is 96 wide inside its margins: nine characters and the ellipsis.
  EXPECT_EQ(drawer.texts, (std::vector<MString>{MString(u"Band 2 -\u2026"), MString("Depth")}));
  // A column as wide as the widest entry and wider than the list is cut by
  // the list's edge, and so is its text.
  drawer.texts.clear();
  list->columnWidth = 300;
  // The new column width takes effect without a Refresh in between.
  list->DrawContent(drawer);
  EXPECT_EQ(drawer.texts, (std::vector<MString>{MString(u"Band 2 -\u2026"), MString("Depth")}));
}
