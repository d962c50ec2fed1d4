/*
 * Tests a container that sorts added strings into a tree of groups and lists the selected group's
 * entries, first as a control in a fixture window, then as a modal dialog. A path ends in the
 * entry's text; the names before it, joined with #, give its group. Tests fill the container, lay
 * it out, change the selection and compare its records, its shown items and its two lists. Dialog
 * tests hand an action to During, run ShowModal and read back the result and the chosen value.
 * Events are posted, so their effects can be checked only after delivery.
 */
#include "TreeFixture.h"
#include "controls/arrange/MSplitter.h"
#include "controls/buttons/MButton.h"
#include "dialogs/DialogFixture.h"
#include "foundation/ExpectMException.h"
#include "lists/MStringListBoxWithTree.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>

namespace vellisant::test {
namespace {

using Texts = std::vector<std::string>;

// The last element becomes the entry's text and those before it the group: Path({"A", "B", "y"})
// stands for entry y in group A#B.
MStringList Path(std::initializer_list<const char*> elements) {
  MStringList path;
  for (const char* element : elements) path.Add(MString::CreateCopy(element));
  return path;
}

// An initializer_list does not own its array. An Added is good only as long as the braces it was
// written in: the whole call for Fill, the program's life for kSix. A copy kept longer has a
// dangling path.
struct Added {
  std::initializer_list<const char*> path;
  uint64_t value;
};

// Six entries in three groups, none at the root: "LFO 1" (Frequency 10,
// Depth 11), "LFO 1#Shape" (Curve 12) and "Band" (Gain 20, Gain 21, Pan 22).
const Added kSix[] = {{{"LFO 1", "Frequency"}, 10}, {{"LFO 1", "Depth"}, 11}, {{"LFO 1", "Shape", "Curve"}, 12},
                      {{"Band", "Gain"}, 20},       {{"Band", "Gain"}, 21},   {{"Band", "Pan"}, 22}};

// A template because both the container and its window are filled this way. The order of the calls
// sets each entry's position in entries, which the tests compare.
template <class Box>
void Fill(Box& box, std::initializer_list<Added> added) {
  for (const Added& each : added) box.AddItem(Path(each.path), each.value);
}
template <class Box>
void FillSix(Box& box) {
  for (const Added& each : kSix) box.AddItem(Path(each.path), each.value);
}

// Reads the container's own shownItems and no list control, so the result tells which entries were
// picked whichever list is visible.
Texts Shown(const MStringListBoxWithTree& box) {
  Texts texts;
  for (const MStringListBoxItem* item : box.shownItems) texts.push_back(Text(item->text));
  return texts;
}

// Null past the end lets a missing child fail an ASSERT_NE instead of reading beyond the array.
// The index must not be negative.
MTreeControlItem* Child(MTreeControlItem* item, int32_t index) {
  return index < item->children.GetCount() ? item->children[index] : nullptr;
}

// Counts destructor runs through a pointer, so a deletion can still be seen once the object is
// gone. The counter must outlive the object.
struct Tracked : MObject {
  explicit Tracked(int* deaths) : deaths_(deaths) {}
  ~Tracked() override { ++*deaths_; }
  int* deaths_;
};

// Containers inside a laid-out window.
class StringTreeTest : public TreeTest {
 protected:
  MStringListBoxWithTree* Make() {
    box = new MStringListBoxWithTree(&window, MString("box"), MString("Global"));
    return box;
  }
  // Lays the window out with the container 600 x 300 at its top-left corner.
  void LayOut() {
    box->position = {0, 0};
    box->size = {600, 300};
    // Only the first call creates the window, and the flags then mark it as created, measured and
    // laid out. Its rectangle spans 610 - 10 = 600 by 320 - 20 = 300, the size of the box. Later
    // calls must not bind it again.
    if (!window.windowLock) {
      window.windowLock = new MERWLock;
      platform::window_create_params params;
      params.rect = {10, 20, 610, 320};
      system->BindWindow(window, backend->create_window(params));
      window.flags.windowCreated = true;
      window.coreFlags.minimalSizeDetected = true;
      window.coreFlags.sizesAdapted = true;
      window.flags.laidOut = true;
    }
    window.UpdateStyleRecursive();
  }
  // Find gives a pointer to the stored item, or null for an unknown path. Null is passed on, so a
  // missing group shows up as a failed comparison.
  MTreeControlItem* Group(const char* key) {
    MTreeControlItem** found = box->groupIndex.Find(MString(key));
    return found ? *found : nullptr;
  }

  MStringListBoxWithTree* box = nullptr;
};

// --- groups and entries ----------------------------------------------------------------------------

TEST_F(StringTreeTest, GroupsAreTreeItemsUnderTheRootFoundByTheirJoinedPath) {
  Make();
  Fill(*box, {{{"A", "x"}, 1}, {{"A", "B", "y"}, 2}});
  MTreeControlItem* root = box->tree->rootItem;
  MTreeControlItem* a = Child(root, 0);
  ASSERT_NE(a, nullptr);
  MTreeControlItem* b = Child(a, 0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(root->children.GetCount(), 1);
  EXPECT_EQ(a->children.GetCount(), 1);
  EXPECT_TRUE(b->IsLeaf());
  EXPECT_EQ(Text(root->GetText()), "Global");
  EXPECT_EQ(Text(a->GetText()), "A");
  EXPECT_EQ(Text(b->GetText()), "B");
  EXPECT_EQ(a->parent, root);
  EXPECT_EQ(b->parent, a);
  EXPECT_EQ(a->depth, root->depth + 1);
  EXPECT_EQ(b->depth, root->depth + 2);
  EXPECT_EQ(a->flags, 0x34);
  EXPECT_EQ(b->flags, 0x34);
  EXPECT_EQ(box->groupCount, 2);

  // Each path in the bucket of its no-case hash's low five bits.
  for (auto [key, item] : {std::pair<const char*, MTreeControlItem*>{"A", a}, {"A#B", b}}) {
    // Searches the bucket itself instead of calling Find, so key, stored item and bucket number
    // are checked together.
    const auto& bucket = box->groupIndex.GetBucket(MString(key).HashNoCase() & 31);
    bool found = false;
    for (const auto& entry : bucket) found = found || (entry.key == MString(key) && entry.value == item);
    EXPECT_TRUE(found) << key;
  }

  ASSERT_EQ(box->entries.GetCount(), 2);
  EXPECT_EQ(box->entries[0]->group, a);
  EXPECT_EQ(Text(box->entries[0]->text), "x");
  EXPECT_EQ(box->entries[0]->value, 1u);
  EXPECT_EQ(box->entries[1]->group, b);
  EXPECT_EQ(Text(box->entries[1]->text), "y");
  EXPECT_EQ(box->entries[1]->value, 2u);

  LayOut();
  struct Case {
    MTreeControlItem* selected;
    Texts shown;
  } cases[] = {{a, {"x"}}, {b, {"y"}}, {root, {}}};
  // With the root last, entry y is still on show when the root is selected, so the empty result
  // also proves that old items are removed.
  for (const Case& c : cases) {
    box->tree->SetSelected(c.selected, true);
    Deliver();
    EXPECT_EQ(Shown(*box), c.shown) << Text(c.selected->GetText());
  }
}

TEST_F(StringTreeTest, AnExistingGroupIsReusedAndAGroupPathMakesEveryMissingPrefix) {
  Make();
  // The deeper path first: both of its prefixes are made at once.
  Fill(*box, {{{"LFO 1", "Shape", "Curve"}, 12}, {{"LFO 1", "Depth"}, 11}, {{"lfo 1", "Rate"}, 13}, {{"Mix"}, 1}});
  // Four entries gave two groups: Curve made LFO 1 and LFO 1#Shape, Depth and Rate joined the
  // first, and Mix has no group.
  MTreeControlItem* root = box->tree->rootItem;
  ASSERT_EQ(root->children.GetCount(), 1);
  MTreeControlItem* lfo = Child(root, 0);
  ASSERT_EQ(lfo->children.GetCount(), 1);
  EXPECT_EQ(Group("LFO 1"), lfo);
  EXPECT_EQ(Group("LFO 1#Shape"), Child(lfo, 0));
  EXPECT_EQ(box->groupCount, 2);
  // Paths match without regard to letter case; an entry without a group or
  // with an empty group path belongs to the root; an empty path adds
  // nothing.
  box->AddItem(MStringList(), 99);
  Fill(*box, {{{"", "Solo"}, 14}});
  // Four entries from the first call and Solo make five; value 99 left no record. The empty group
  // name of Solo made no group, so the count stays at two.
  ASSERT_EQ(box->entries.GetCount(), 5);
  EXPECT_EQ(box->entries[1]->group, lfo);
  EXPECT_EQ(box->entries[2]->group, lfo);
  EXPECT_EQ(box->entries[3]->group, root);
  EXPECT_EQ(box->entries[4]->group, root);
  EXPECT_EQ(Text(box->entries[4]->text), "Solo");
  EXPECT_EQ(box->groupCount, 2);
  EXPECT_EQ(root->children.GetCount(), 1);
}

TEST_F(StringTreeTest, TheListsShowExactlyTheSelectedGroupsEntriesInTheOrderOfAdding) {
  Make();
  FillSix(*box);
  Fill(*box, {{{"Mix"}, 30}});
  LayOut();
  MTreeControlItem* lfo = Group("LFO 1");
  struct Case {
    MTreeControlItem* selected;
    Texts shown;
    // Expected positions in box->entries, which count over all groups: Mix was added seventh and
    // has position 6, though it is the root's only item.
    std::vector<int64_t> entries;
  } cases[] = {
      {lfo, {"Frequency", "Depth"}, {0, 1}},
      {Group("LFO 1#Shape"), {"Curve"}, {2}},
      {Group("Band"), {"Gain", "Gain", "Pan"}, {3, 4, 5}},
      {box->tree->rootItem, {"Mix"}, {6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Text(c.selected->GetText()));
    box->tree->SetSelected(c.selected, true);
    Deliver();
    EXPECT_EQ(Shown(*box), c.shown);
    std::vector<int64_t> entries;
    for (const MStringListBoxItem* item : box->shownItems) {
      EXPECT_EQ(item->flags, 0x24);
      // An item does not carry the value passed to AddItem but the position of its record in
      // box->entries, where that value is found.
      EXPECT_EQ(item->userValue.GetKind(), MTaggedValue::KindValue);
      entries.push_back(item->userValue.GetValue());
    }
    EXPECT_EQ(entries, c.entries);
    // Both lists show the container's items and own none of them.
    EXPECT_EQ(box->list->items, &box->shownItems);
    EXPECT_EQ(box->singleList->items, &box->shownItems);
    // An owning list would free items that the other list and the container still point at.
    EXPECT_FALSE(box->list->HasOption(MStringListBox::kOwnsItems));
  }
}

TEST_F(StringTreeTest, TheSplitterShowsWhereGroupsExistElseTheSingleListWithTheRootsEntriesFromTheFirstLayout) {
  struct Case {
    const char* name;
    std::initializer_list<Added> added;
    bool grouped;
    Texts shown;
  } cases[] = {
      {"no groups", {{{"One"}, 1}, {{"Two"}, 2}}, false, {"One", "Two"}},
      {"groups and root entries", {{{"Mix"}, 1}, {{"Band", "Gain"}, 2}, {{"Out"}, 3}}, true, {"Mix", "Out"}},
      {"nothing", {}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case tests a first layout, so it needs a new box. From the second case on, LayOut finds
    // the window already created.
    Make();
    Fill(*box, c.added);
    LayOut();
    EXPECT_EQ(box->splitter->flags.visible, c.grouped);
    EXPECT_EQ(box->singleList->flags.visible, !c.grouped);
    EXPECT_EQ(box->clientControl, c.grouped ? static_cast<MControlBase*>(box->splitter) : box->singleList);
    MStringListBox* shownList = c.grouped ? box->list : box->singleList;
    EXPECT_TRUE(shownList->IsEffectivelyVisible());
    // The list sits inside the splitter and is hidden along with it, so the check has to cover the
    // parents too.
    EXPECT_FALSE((c.grouped ? box->singleList : box->list)->IsEffectivelyVisible());
    // No selection event was needed.
    EXPECT_EQ(Shown(*box), c.shown);
    EXPECT_EQ(shownList->GetCount(), int32_t(c.shown.size()));
    delete box;
  }
}

// --- choosing an entry by value ----------------------------------------------------------------------

TEST_F(StringTreeTest, SetCurrentItemSelectsTheGroupAndTheFirstEntryOfItsTextInBothLists) {
  Make();
  FillSix(*box);
  LayOut();
  struct Case {
    uint64_t value;
    const char* group;
    int32_t current;
  } cases[] = {
      {11, "LFO 1", 1},
      {10, "LFO 1", 0},
      {12, "LFO 1#Shape", 0},
      {22, "Band", 2},
      // The second Gain: the first Gain becomes current.
      {21, "Band", 0},
  };
  TreeListener listener;
  listener.Listen(*box->tree);
  // Nothing is delivered inside the loop: the tree, the rows and both current indexes must be
  // right as soon as SetCurrentItem returns.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    box->SetCurrentItem(c.value);
    EXPECT_EQ(box->tree->selectedItem, Group(c.group));
    EXPECT_EQ(box->list->selectedIndex, c.current);
    EXPECT_EQ(box->singleList->selectedIndex, c.current);
    // Follows the current row to its record: for 22, row 2 holds position 5, and entries[5] is
    // Pan.
    EXPECT_EQ(Shown(*box).at(c.current), Text(box->entries[box->shownItems[c.current]->userValue.GetValue()]->text));
  }
  // Delivery would bring out a selection event posted by the calls above. There must be none, as
  // the container changes the tree's selection without notifying listeners.
  Deliver();
  EXPECT_EQ(listener.selections, 0);
  EXPECT_EQ(Shown(*box), (Texts{"Gain", "Gain", "Pan"}));

  // The last case left row 0 current, so 22 first moves to row 2. A failing call that reset the
  // selection would then be noticed.
  box->SetCurrentItem(22);
  EXPECT_MEXCEPTION(box->SetCurrentItem(99), "Unknown item to set.");
  EXPECT_EQ(box->tree->selectedItem, Group("Band"));
  EXPECT_EQ(box->list->selectedIndex, 2);
}

TEST_F(StringTreeTest, ACurrentItemSetBeforeTheLayoutStaysCurrentAfterIt) {
  Make();
  FillSix(*box);
  // The first layout fills the lists by itself. Value 11 is outside the root and at row 1, so a
  // return to the root or a reset to row 0 would fail the checks.
  box->SetCurrentItem(11);
  LayOut();
  EXPECT_EQ(box->tree->selectedItem, Group("LFO 1"));
  EXPECT_EQ(Shown(*box), (Texts{"Frequency", "Depth"}));
  EXPECT_EQ(box->list->selectedIndex, 1);
}

// --- teardown ----------------------------------------------------------------------------------------

TEST_F(StringTreeTest, AContainerThatNeverReceivedStringsHoldsNothingToFree) {
  Make();
  EXPECT_EQ(box->entries.GetCount(), 0);
  EXPECT_EQ(box->entries.GetCapacity(), 0);
  EXPECT_EQ(box->shownItems.GetCount(), 0);
  EXPECT_EQ(box->shownItems.GetCapacity(), 0);
  EXPECT_EQ(box->groupIndex.GetCount(), 0);
  EXPECT_EQ(box->groupCount, 0);
  EXPECT_EQ(box->groupIndex.GetOwner().GetKind(), MTaggedValue::KindEmpty);
  // The teardown routines leave the empty collections as they are.
  ClearTaggedStringList(box->entries);
  MStringListBoxWithTree::ClearItems(box->shownItems);
  DestroyStringMapHash(box->groupIndex);
  EXPECT_EQ(box->entries.GetData(), nullptr);
  EXPECT_EQ(box->shownItems.GetData(), nullptr);
  EXPECT_EQ(box->groupIndex.GetCount(), 0);
  // The destructor meets collections that were already torn down, so clearing them twice must do
  // no harm.
  delete box;
}

TEST_F(StringTreeTest, TheTeardownRoutinesFreeEveryRecordAndOwnedObject) {
  Make();
  FillSix(*box);
  LayOut();
  // Shows the three Band entries, so that shownItems[1] exists; the root's list would be empty.
  box->SetCurrentItem(20);
  int deaths = 0;
  // Replaces the record position with an owned object, which ClearItems must delete along with its
  // item.
  box->shownItems[1]->userValue.SetOwned(new Tracked(&deaths));

  MStringListBoxWithTree::ClearItems(box->shownItems);
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(box->shownItems.GetCount(), 0);
  EXPECT_EQ(box->shownItems.GetCapacity(), 0);
  EXPECT_EQ(box->shownItems.GetData(), nullptr);

  ClearTaggedStringList(box->entries);
  EXPECT_EQ(box->entries.GetCount(), 0);
  EXPECT_EQ(box->entries.GetCapacity(), 0);
  EXPECT_EQ(box->entries.GetData(), nullptr);

  // The index has an owner value besides its entries. An object stored there must go with the
  // index, which brings the count to 2.
  box->groupIndex.GetOwner().SetOwned(new Tracked(&deaths));
  DestroyStringMapHash(box->groupIndex);
  EXPECT_EQ(deaths, 2);
  EXPECT_EQ(box->groupIndex.GetCount(), 0);
  EXPECT_EQ(box->groupIndex.Find(MString("Band")), nullptr);
  delete box;
}

TEST_F(StringTreeTest, DestroyingAFilledContainerDeletesItsOwnedObjects) {
  // The records themselves are checked by the leak check of the sanitizer
  // build.
  Make();
  FillSix(*box);
  LayOut();
  box->SetCurrentItem(21);
  int deaths = 0;
  box->shownItems[0]->userValue.SetOwned(new Tracked(&deaths));
  box->groupIndex.GetOwner().SetOwned(new Tracked(&deaths));
  // One count comes from the shown item and one from the owner of the index.
  delete box;
  EXPECT_EQ(deaths, 2);
}

// --- the window --------------------------------------------------------------------------------------

class ListDialogStyle : public TreeStyle {};

// Runs the window through the dialog fixture. The helpers turn positions inside a list into window
// coordinates and read the choice as the window's owner would.
class StringTreeWindowTest : public DialogTest {
 protected:
  MStyle* MakeStyle() override { return new ListDialogStyle; }

  static MInputEvent Mouse(uint32_t type, int32_t x, int32_t y) {
    MInputEvent event;
    event.type = type;
    event.x = x;
    event.y = y;
    return event;
  }
  // A double click at (x, y) of the list's client area, as the system
  // reports it; the posted events are delivered before it returns.
  static void DoubleClick(MControl& window, MStringListBox& list, int32_t x, int32_t y) {
    // A point outside the client area could land on another control and give a result for the
    // wrong reason.
    EXPECT_TRUE(list.clientRect.Contains(list.clientRect.left + x, list.clientRect.top + y));
    // The events go to the window, so client coordinates are moved by the list's position in the
    // window and by the inset of its client area.
    x += list.windowPosition.x + list.clientRect.left;
    y += list.windowPosition.y + list.clientRect.top;
    // The second press arrives as the double click event itself, hence one plain down but two ups.
    for (uint32_t type : {kInputLeftDown, kInputLeftUp, kInputLeftDoubleClick, kInputLeftUp})
      window.SendEvent(Mouse(type, x, y));
    GetGlobalEventProcessor().ProcessPendingEvents();
  }
  static MStringListBox& ShownList(MStringListBoxWithTreeWindow& window) {
    return window.singleList->IsEffectivelyVisible() ? *window.singleList : *window.list;
  }
  // The value the owner reads after the window ended; -1: none.
  static int64_t Choice(MStringListBoxWithTreeWindow& window) {
    uint64_t value = 0;
    return window.GetChosenValue(value) ? int64_t(value) : -1;
  }
};

TEST_F(StringTreeWindowTest, TheWindowIsAnApplicationWindowWithoutHelpButtonOrSubControlState) {
  MStringListBoxWithTreeWindow window(MString("ParameterSelector"), MString("Select parameter"), MString("Global"));
  EXPECT_TRUE(window.flags.windowCreated);
  EXPECT_EQ(Text(window.caption), "Select parameter");
  EXPECT_EQ(window.helpFlags & MControl::kHelpButton, 0u);
  EXPECT_FALSE(window.flags.savesubcontrolstate);
  EXPECT_EQ(window.tree->GetParent(), static_cast<MControl*>(window.splitter));
  EXPECT_EQ(window.list->GetParent(), static_cast<MControl*>(window.splitter));
  // As a child of the window and not of the splitter, the single list can be shown while the
  // splitter is hidden.
  EXPECT_EQ(window.singleList->GetParent(), static_cast<MControl*>(&window));
  EXPECT_EQ(window.splitter->grid.At(0, 0).control, window.tree);
  EXPECT_EQ(window.splitter->grid.At(1, 0).control, window.list);
  ASSERT_NE(window.buttons.okButton, nullptr);
  ASSERT_NE(window.buttons.cancelButton, nullptr);
  EXPECT_EQ(window.buttons.okButton->GetParent(), static_cast<MControl*>(&window));
}

TEST_F(StringTreeWindowTest, ADoubleClickOnAnEntryOrBelowTheEntriesEndsTheWindowWithOne) {
  struct Case {
    const char* name;
    bool grouped;
    // Made current before the window opens. In the first case it is 11 at row 1, and the click on
    // row 0 must replace it with 10.
    uint64_t preselected;
    int32_t row;  // of the double click; 8 lies below the entries
    uint32_t result;
    int64_t choice;
  } cases[] = {
      {"entry", true, 11, 0, 1, 10},
      // The press below the entries makes the last one current.
      {"below the entries", true, 20, 8, 1, 22},
      {"entry of the single list", false, 2, 1, 1, 2},
      {"below the single list's entries", false, 1, 8, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MStringListBoxWithTreeWindow window(MString("ParameterSelector"), MString("Select parameter"), MString("Global"));
    if (c.grouped) {
      FillSix(window);
    } else {
      Fill(window, {{{"One"}, 1}, {{"Two"}, 2}});
    }
    window.SetCurrentItem(c.preselected);
    // The y value is the middle of a row 20 pixels high: row 1 gives 30, and row 8 gives 170,
    // below Band's three rows, which end at 59. The action is handed over before ShowModal because
    // it has to run while the window is open.
    During<MStringListBoxWithTreeWindow>(
        [&](MStringListBoxWithTreeWindow& open) { DoubleClick(open, ShownList(open), 40, 20 * c.row + 10); });
    EXPECT_EQ(window.ShowModal(nullptr), c.result);
    EXPECT_EQ(answered, c.result);
    EXPECT_EQ(Choice(window), c.choice);
  }
}

TEST_F(StringTreeWindowTest, AnotherWindowComingToTheFrontChoosesNothing) {
  MStringListBoxWithTreeWindow window(MString("ParameterSelector"), MString("Select parameter"), MString("Global"));
  FillSix(window);
  During<MStringListBoxWithTreeWindow>([&](MStringListBoxWithTreeWindow& open) { FocusGoesElsewhere(open); });
  // Losing the front is no answer: the window stays open and no result is recorded.
  EXPECT_EQ(window.ShowModal(nullptr), kStillOpen);
  EXPECT_EQ(answered, 0u);
}

TEST_F(StringTreeWindowTest, ActivationWithoutACurrentEntryOrInTheHiddenListLeavesTheWindowOpen) {
  {
    // The root, selected by default, has no entries.
    MStringListBoxWithTreeWindow window(MString("ParameterSelector"), MString("Select parameter"), MString("Global"));
    FillSix(window);
    During<MStringListBoxWithTreeWindow>([&](MStringListBoxWithTreeWindow& open) {
      EXPECT_EQ(open.list->GetCount(), 0);
      DoubleClick(open, *open.list, 40, 10);
    });
    EXPECT_EQ(window.ShowModal(nullptr), kStillOpen);
    EXPECT_EQ(answered, 0u);
  }
  {
    // The hidden single list shares the items and has a valid current one.
    MStringListBoxWithTreeWindow window(MString("ParameterSelector"), MString("Select parameter"), MString("Global"));
    FillSix(window);
    window.SetCurrentItem(20);
    During<MStringListBoxWithTreeWindow>([&](MStringListBoxWithTreeWindow& open) {
      // Makes sure the hidden list has a usable current entry. The window then stays open because
      // the list is hidden, not because a choice is missing.
      EXPECT_TRUE(open.singleList->IsValidIndex(open.singleList->selectedIndex));
      // A click cannot reach a hidden list, so the event is posted directly and processed before
      // the action returns.
      open.singleList->doubleClicked.Post(MOnClickParams{nullptr, open.singleList, 0, 0});
      GetGlobalEventProcessor().ProcessPendingEvents();
    });
    EXPECT_EQ(window.ShowModal(nullptr), kStillOpen);
    EXPECT_EQ(answered, 0u);
  }
}

TEST_F(StringTreeWindowTest, OkAndCancelEndTheWindow) {
  for (bool ok : {true, false}) {
    MStringListBoxWithTreeWindow window(MString("ParameterSelector"), MString("Select parameter"), MString("Global"));
    FillSix(window);
    window.SetCurrentItem(12);
    During<MStringListBoxWithTreeWindow>([&](MStringListBoxWithTreeWindow& open) {
      (ok ? open.buttons.okButton : open.buttons.cancelButton)->Click(0, 0);
    });
    EXPECT_EQ(window.ShowModal(nullptr), ok ? 1u : 2u);
    // The chosen value follows the current entry and can be read after Cancel too. Only the
    // result, 1 or 2, tells whether it was confirmed.
    EXPECT_EQ(Choice(window), 12);
  }
}

}  // namespace
}  // namespace vellisant::test
