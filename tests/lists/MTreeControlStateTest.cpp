/*
 * Checks how the tree writes its state into an XML element and reads it back: open folders,
 * checks, the selected item and the first visible one. Items are known by their text, and the two
 * single items are kept as paths of such texts from the top down. Most tests build a small tree
 * with Folders, save it, and compare the element as one line of text made by Dump, or load an
 * element and look at the items. LazyItem stands in for children that are listed on demand, and
 * TreeFileTest takes the same state through a window's file on disk. Selection events are counted
 * after they have been delivered.
 */
#include "TreeFixture.h"
#include "streams/MEncoding.h"
#include "streams/module/MModule.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace vellisant::test {
namespace {

using Item = MTreeControlItem;

// An element as name(attributes in stored order)[children].
std::string Dump(MXMLItem& element) {
  // Nothing is escaped, so names and values with spaces, brackets or equals signs would make the
  // text ambiguous. Children follow by recursion in their stored order, which makes the expected
  // strings depend on that order too.
  std::string text = ToUTF8String(element.GetName());
  if (element.GetAttributeCount() > 0) {
    text += "(";
    for (int32_t i = 0; i < element.GetAttributeCount(); ++i) {
      const MAttribute& attribute = element.GetAttributeAt(i);
      if (i > 0) text += " ";
      text += ToUTF8String(attribute.name) + "=" + ToUTF8String(attribute.value);
    }
    text += ")";
  }
  if (element.GetSubItemCount() > 0) {
    text += "[";
    for (int32_t i = 0; i < element.GetSubItemCount(); ++i) {
      if (i > 0) text += " ";
      text += Dump(*element.GetSubItemAt(i));
    }
    text += "]";
  }
  return text;
}

// Builds a state element from the dump form's pieces.
MXMLItem* Add(MXMLItem* parent, const char* name,
              std::initializer_list<std::pair<const char*, const char*>> attributes) {
  // The parent is handed to the constructor and nothing here frees the element. With a null parent
  // the caller would have to keep it.
  auto* element = new MXMLItem(parent, MString(name));
  for (const auto& [key, value] : attributes) element->SetAttribute(MString(key), MString(value));
  return element;
}

constexpr uint8_t kClosedLeaf = 0x24;

class TreeStateTest : public TreeTest {
 protected:
  // r { a (open) { a1 a2 } b (closed) { b1 } c }, every item without the
  // open bit but a and the root; the scroll bar keeps no state of its own
  // here, so the element shows only what the tree writes.
  MTreeControl* Folders(bool showRoot, bool itemChecks) {
    auto* tree = new MTreeControl(&window, MString("tree"));
    tree->scrollBar->flags.enablesavestate = false;
    tree->SetOption(MTreeControl::kShowRoot, showRoot);
    tree->SetOption(MTreeControl::kItemChecks, itemChecks);
    tree->ResetRoot();
    Item* r = tree->rootItem;
    a = Link(r, "a");
    a1 = Link(a, "a1", kClosedLeaf);
    a2 = Link(a, "a2", kClosedLeaf);
    b = Link(r, "b", kClosedLeaf);
    b1 = Link(b, "b1", kClosedLeaf);
    c = Link(r, "c", kClosedLeaf);
    Place(tree, 200, 200);
    // This first row update also selects the first row: the root when it is shown, otherwise a.
    // Tests that set no selection of their own rely on it.
    tree->Refresh();
    return tree;
  }
  static std::string Saved(MTreeControl& tree, bool* answer = nullptr) {
    MXMLItem state(MString("tree"));
    // The tree fills an element made by the caller, and its answer is separate from what it wrote:
    // it can be false while the element has children.
    const bool kept = tree.SaveState(state);
    if (answer) *answer = kept;
    return Dump(state);
  }
  // Reads the bit itself, so the result does not depend on what the item's own methods make of a
  // leaf.
  static bool IsOpen(const Item* item) { return (item->flags & Item::kOpen) != 0; }
};

TEST_F(TreeStateTest, ChecksInsideClosedFoldersAreSavedOnlyWhileItemChecksAreOn) {
  struct Case {
    bool itemChecks;
    const char* want;
  } cases[] = {
      {true,
       "tree(open=1)[selected[item(id=a) item(id=a2)] firstvisible item(id=a open=1)[item(check=1 id=a1)] "
       "item(id=b)[item(check=1 id=b1)] item(check=1 id=c)]"},
      {false, "tree(open=1)[selected[item(id=a) item(id=a2)] firstvisible item(id=a open=1)]"},
  };
  for (const Case& test : cases) {
    MTreeControl* tree = Folders(true, test.itemChecks);
    // The third and fourth states are kept as checked.
    a1->SetCheckState(2);
    b1->SetCheckState(3);
    c->SetCheckState(1);
    tree->SetSelected(a2, false);
    // An item gets an element only if it, or something below it, has a state to keep. b is closed
    // and unchecked, so it appears just to carry b1, and without item checks both vanish. a2 has
    // no state of its own and shows up only in the selected path. The first row is the root, whose
    // path has no steps, so firstvisible is empty.
    EXPECT_EQ(Saved(*tree), test.want) << test.itemChecks;
    delete tree;
  }
}

TEST_F(TreeStateTest, SavedStatesComeBackAndEverythingElseIsClearedFirst) {
  MTreeControl* tree = Folders(true, true);
  a1->SetCheckState(2);
  b1->SetCheckState(3);
  b->SetOpen(true);
  tree->SetSelected(b1, false);
  // Set directly and without scrolling, so that the saved first row differs from both the root and
  // the selection.
  tree->firstVisibleItem = a;
  MXMLItem state(MString("tree"));
  tree->SaveState(state);

  // Everything the state does not name is changed before loading.
  for (Item* item : {tree->rootItem, a, a1, a2, b, b1, c}) {
    item->SetCheckState(1);
    item->SetOpen(true);
  }
  a->SetOpen(false);
  // b1 is saved as checked, so it is cleared here; otherwise a load that skipped it would go
  // unnoticed.
  b1->SetCheckState(0);
  TreeListener listener;
  listener.Listen(*tree);
  tree->LoadState(state);
  Deliver();
  EXPECT_EQ(tree->selectedItem, b1);
  EXPECT_EQ(tree->firstVisibleItem, a);
  // b1 was already selected before loading, yet one event is expected: a load reports its
  // selection even when the same item comes back.
  EXPECT_EQ(listener.selections, 1);
  struct Want {
    Item* item;
    uint8_t check;
    bool open;
  } wants[] = {{tree->rootItem, 0, true},
               {a, 0, true},
               {a1, 1, false},
               {a2, 0, false},
               {b, 0, true},
               {b1, 1, false},
               {c, 0, false}};
  for (const Want& want : wants) {
    EXPECT_EQ(want.item->GetCheckState(), want.check) << ToUTF8String(want.item->GetText());
    EXPECT_EQ(IsOpen(want.item), want.open) << ToUTF8String(want.item->GetText());
  }
  delete tree;
}

TEST_F(TreeStateTest, NumbersAreMaskedAfterBeingHeldToThirtyTwoBits) {
  struct Case {
    const char* check;
    const char* open;
    uint8_t wantCheck;
    bool wantOpen;
  } cases[] = {
      {"1", "1", 1, true},
      {"6", "256", 2, false},
      {"-1", "257", 3, true},
      {"x", "", 0, false},
      // Beyond 32 bits: held at 2^31 - 1, whose low bits are all set.
      {"4294967297", "4294967296", 3, true},
  };
  MTreeControl* tree = Folders(true, true);
  for (const Case& test : cases) {
    MXMLItem state(MString("tree"));
    Add(&state, "item", {{"id", "a"}, {"check", test.check}, {"open", test.open}});
    // The check keeps the two low bits and open keeps the lowest: 6 gives 2, 256 gives closed, 257
    // gives open and -1 sets every bit. Text that is no number counts as 0. In the last case
    // cutting off the upper bits would give check 1 and closed, while holding the value gives 3
    // and open.
    tree->LoadState(state);
    EXPECT_EQ(a->GetCheckState(), test.wantCheck) << test.check;
    EXPECT_EQ(IsOpen(a), test.wantOpen) << test.open;
  }
  // Without item checks the check attribute is not read.
  tree->SetOption(MTreeControl::kItemChecks, false);
  MXMLItem state(MString("tree"));
  Add(&state, "item", {{"id", "a"}, {"check", "1"}});
  // The last case above left a with state 3, so the 0 expected here shows that loading still
  // clears the check although it does not read the attribute.
  tree->LoadState(state);
  EXPECT_EQ(a->GetCheckState(), 0);
  delete tree;
}

TEST_F(TreeStateTest, ItemsWithoutTextAreNeverSavedAndPathsSkipThem) {
  MTreeControl* tree = Folders(true, true);
  Item* blank = Link(tree->rootItem, "");
  // inner is checked, but its parent has no text and so gets no element; the whole branch is
  // missing from the saved states. The selected path merely leaves the blank step out and starts
  // at inner.
  Item* inner = Link(blank, "inner", kClosedLeaf);
  inner->SetCheckState(1);
  tree->SetSelected(inner, false);
  EXPECT_EQ(Saved(*tree), "tree(open=1)[selected[item(id=inner)] firstvisible item(id=a open=1)]");
  delete tree;
}

TEST_F(TreeStateTest, TheAnswerCountsTheItemStatesAndAHiddenRootIsSavedOpen) {
  struct Case {
    bool showRoot;
    bool rootOpen;
    bool want;
    const char* dump;
  } cases[] = {
      // The shown root is selection and first row: two empty paths.
      {true, true, true, "tree(open=1)[selected firstvisible item(id=a open=1)]"},
      {true, false, false, "tree[selected firstvisible]"},
      // Closed before saving, saved open all the same.
      {false, false, true, "tree(open=1)[selected[item(id=a)] firstvisible[item(id=a)] item(id=a open=1)]"},
  };
  for (const Case& test : cases) {
    MTreeControl* tree = Folders(test.showRoot, false);
    // With a shown root that is closed, nothing below it is saved, so even the open a is missing
    // and the answer is false, although both path elements were written. A hidden root is saved as
    // open whatever its bit says, and the states below it are saved too.
    tree->rootItem->SetOpen(test.rootOpen);
    tree->Refresh();
    bool answer = false;
    EXPECT_EQ(Saved(*tree, &answer), test.dump) << test.showRoot << test.rootOpen;
    EXPECT_EQ(answer, test.want) << test.showRoot << test.rootOpen;
    // The window keeps the tree's element exactly when the tree answers
    // true.
    MXMLItem windowState(MString("window"));
    window.SaveState(windowState);
    EXPECT_EQ(windowState.HasSubItem(MString("tree")), test.want);
    delete tree;
  }
}

TEST_F(TreeStateTest, AHiddenRootSavedOpenIsOpenedByLoading) {
  MTreeControl* tree = Folders(false, false);
  tree->rootItem->SetOpen(false);
  MXMLItem state(MString("tree"));
  // A hidden root has no row through which it could be opened again, so loading must be able to
  // open it.
  state.SetAttribute(MString("open"), MString("1"));
  tree->LoadState(state);
  EXPECT_TRUE(IsOpen(tree->rootItem));
  delete tree;
}

TEST_F(TreeStateTest, MissingPathsGiveTheRootAndAreAddedEmpty) {
  for (bool shown : {true, false}) {
    MTreeControl* tree = Folders(shown, false);
    TreeListener listener;
    listener.Listen(*tree);
    MXMLItem state(MString("tree"));
    tree->LoadState(state);
    Deliver();
    // Loading writes to the element it is given: both path elements were missing before and are
    // there afterwards, empty.
    EXPECT_EQ(Dump(state), "tree[selected firstvisible]") << shown;
    if (shown) {
      EXPECT_EQ(tree->selectedItem, tree->rootItem);
      EXPECT_EQ(tree->firstVisibleItem, tree->rootItem);
      EXPECT_EQ(listener.selections, 1);
    } else {
      // Left to the next row update, which takes the first item.
      EXPECT_EQ(tree->selectedItem, nullptr);
      EXPECT_EQ(tree->firstVisibleItem, nullptr);
      EXPECT_EQ(listener.selections, 0);
      // The state had no open attribute for the root, so the root is opened here before the rows
      // are counted again.
      tree->rootItem->SetOpen(true);
      tree->Refresh();
      EXPECT_EQ(tree->selectedItem, a);
    }
    delete tree;
  }
}

TEST_F(TreeStateTest, APathStopsAtTheDeepestItemThatStillMatches) {
  MTreeControl* tree = Folders(true, false);
  Item* deep = Link(a1, "deep", kClosedLeaf);
  a1->SetOpen(true);
  tree->SetSelected(deep, false);
  tree->firstVisibleItem = a2;
  MXMLItem state(MString("tree"));
  tree->SaveState(state);
  // The saved path runs a, a1, deep. With a1 renamed its second step finds nothing, so the
  // selection ends at a and the child named deep is not looked for elsewhere. The path to a2 does
  // not pass a1 and still holds.
  a1->content = MContentRef::FromText(MString("renamed"), 24);
  tree->LoadState(state);
  EXPECT_EQ(tree->selectedItem, a);
  EXPECT_EQ(tree->firstVisibleItem, a2);
  delete tree;
}

TEST_F(TreeStateTest, SiblingsDifferingInCaseEachGetTheirOwnState) {
  auto* tree = new MTreeControl(&window, MString("tree"));
  tree->SetOption(MTreeControl::kItemChecks, true);
  tree->ResetRoot();
  Item* upper = Link(tree->rootItem, "Music");
  Item* lower = Link(tree->rootItem, "music");
  Item* song = Link(lower, "song", kClosedLeaf);
  Place(tree, 200, 200);
  upper->SetOpen(false);
  upper->SetCheckState(1);
  tree->SetSelected(song, false);
  MXMLItem state(MString("tree"));
  tree->SaveState(state);
  // The two siblings have opposite states. If the id were compared without case alone, the state
  // of music would land on Music, the first match, and the selected song would not be found under
  // it.
  tree->LoadState(state);
  EXPECT_FALSE(IsOpen(upper));
  EXPECT_EQ(upper->GetCheckState(), 1);
  EXPECT_TRUE(IsOpen(lower));
  EXPECT_EQ(lower->GetCheckState(), 0);
  EXPECT_EQ(tree->selectedItem, song);
  // Without an exact match the first sibling equal but for case is taken.
  EXPECT_EQ(tree->FindChildIndexById(tree->rootItem, MString("MUSIC")), 0);
  EXPECT_EQ(tree->FindChildIndexById(tree->rootItem, MString("music")), 1);
  EXPECT_EQ(tree->FindChildIndexById(tree->rootItem, MString("")), -1);
  EXPECT_EQ(tree->FindChildIndexById(tree->rootItem, MString("jazz")), -1);
  delete tree;
}

// --- lazily filled children ------------------------------------------------------------------------

// A folder whose children exist only once the tree asks for them.
struct LazyItem : MListBoxItemBaseWithFeatures {
  // The text is kept as a pointer and not copied, so it has to outlive the item; string literals
  // do.
  LazyItem(const char* text_, int32_t pending_) : text(text_), pending(pending_) { flags = kEnabled | kHasCheckBox; }
  ~LazyItem() {
    for (LazyItem* child : children) delete child;
  }
  // Before filling, the answer comes from the number of children still to be made, so asking
  // whether this is a leaf does not create them.
  bool IsLeaf() const noexcept { return filled ? children.GetCount() < 1 : pending < 1; }
  bool ChildrenAvailable() const noexcept { return filled; }
  void EnsureChildren() {
    // Later calls do nothing, so children are made once at most and fills tells whether anyone
    // asked for them.
    if (filled) return;
    filled = true;
    ++fills;
    for (int32_t i = 0; i < pending; ++i) {
      // Every child has one pending child of its own, so the tree can go on downwards without end
      // and is only as deep as it has been asked for.
      auto* child = new LazyItem(i == 0 ? "first" : "second", 1);
      child->parent = this;
      child->depth = depth + 1;
      // Linked before it is added, while the last entry of the list is still the previous sibling.
      if (children.GetCount() > 0) {
        children[children.GetCount() - 1]->nextSibling = child;
        child->previousSibling = children[children.GetCount() - 1];
      }
      children.Add(child);
    }
  }
  void SetOpen(bool open) noexcept { flags = uint8_t(open ? flags | kOpen : flags & ~kOpen); }
  MContentRef GetContent() const { return MContentRef::FromText(MString(text), 24); }
  MString GetText() const { return MString(text); }

  const char* text;
  int32_t pending;
  bool filled = false;
  int32_t fills = 0;
  LazyItem* parent = nullptr;
  LazyItem* nextSibling = nullptr;
  LazyItem* previousSibling = nullptr;
  int32_t depth = 0;
  MList<LazyItem*> children;
};

TEST_F(TreeStateTest, ChildrenNeverFilledKeepOnlyTheirCheckAndAreNotFilledForState) {
  auto* tree = new MTreeControlT<LazyItem>(&window, MString("lazy"));
  tree->SetOption(MTreeControl::kItemChecks, true);
  tree->rootItem = new LazyItem("", 2);
  tree->rootItem->SetOpen(true);
  // Only the root is filled by hand. Its two children exist, but theirs do not.
  tree->rootItem->EnsureChildren();
  LazyItem* first = tree->rootItem->children[0];
  // Marked open and checked, its own children never listed.
  first->SetOpen(true);
  first->SetCheckState(1);
  tree->scrollBar->flags.enablesavestate = false;
  MXMLItem state(MString("lazy"));
  // The open bit of first is not saved, because its children were never listed; its check is.
  // Saving must not fill them just to look for states. The second child has nothing to keep and
  // gets no element.
  tree->SaveState(state);
  // Nothing is selected yet: no "selected" path.
  EXPECT_EQ(Dump(state), "lazy(open=1)[firstvisible item(check=1 id=first)]");
  EXPECT_EQ(first->fills, 0);
  // Resetting clears both check and open bit on first, again without asking for its children.
  tree->ResetItemStates(tree->rootItem);
  EXPECT_EQ(first->fills, 0);
  EXPECT_EQ(first->GetCheckState(), 0);
  EXPECT_EQ(first->flags & LazyItem::kOpen, 0);
  delete tree;
}

// --- through the window's state file -----------------------------------------------------------------

class TreeFileTest : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    module = std::make_unique<MModule>();
    backend = new platform::offscreen_backend;
    // The system takes over the backend; the member stays a plain pointer for looking at it and
    // must not be deleted.
    system = new RecordingWindowSystem(std::unique_ptr<platform::window_backend>(backend));
    MWindows::CreateInstance(module.get(), new TreeStyle, system);
  }
  void TearDown() override {
    // Pending events are delivered while the windows instance still exists. The module goes last
    // of the three, since the instance was created with a pointer to it.
    GetGlobalEventProcessor().ProcessPendingEvents();
    delete MWindows::GetInstance();
    MWindows::SetInstance(nullptr);
    module.reset();
    TempHome::TearDown();
  }
  // A window "Folders" holding r { Music { Live } music { Live } docs }.
  struct Window {
    // Owns the window. The tree and item pointers beside it are plain ones, to be used only while
    // this window lives.
    std::unique_ptr<MControl> window;
    MTreeControl* tree;
    Item *upper, *upperLive, *lower, *lowerLive, *docs;
  };
  static Item* Child(Item* parent, const char* text) {
    Item* item = parent->AppendChild();
    item->content = MContentRef::FromText(MString(text), 24);
    // Every item starts closed, so a folder found open after loading can only have been opened by
    // the state file.
    item->SetOpen(false);
    return item;
  }
  Window Make() {
    Window w;
    w.window = std::make_unique<MControl>(nullptr, MString("Folders"));
    w.window->InitAsWindow(nullptr, MString("Folders"), false, {100, 100}, {400, 300});
    w.window->coreFlags.minimalSizeDetected = true;
    w.window->coreFlags.sizesAdapted = true;
    w.tree = new MTreeControl(w.window.get(), MString("tree"));
    w.tree->SetOption(MTreeControl::kItemChecks, true);
    w.tree->ResetRoot();
    w.upper = Child(w.tree->rootItem, "Music");
    w.upperLive = Child(w.upper, "Live");
    w.lower = Child(w.tree->rootItem, "music");
    w.lowerLive = Child(w.lower, "Live");
    w.docs = Child(w.tree->rootItem, "docs");
    return w;
  }

  std::unique_ptr<MModule> module;
  platform::offscreen_backend* backend = nullptr;
  RecordingWindowSystem* system = nullptr;
};

TEST_F(TreeFileTest, TheStateFileGivesAFreshWindowItsOpenFoldersChecksAndSelection) {
  {
    // This window is gone at the end of the block, before a second one with the same name is
    // built. What the second one knows can come only from the file.
    Window saved = Make();
    saved.lower->SetOpen(true);
    saved.upperLive->SetCheckState(1);
    saved.docs->SetCheckState(2);
    // Both folders hold a child named Live, so only the exact case of the step music leads back to
    // this one.
    saved.tree->SetSelected(saved.lowerLive, false);
    saved.window->SaveStateFile();
  }
  const std::string text = ReadFile(ToUTF8String(module->GetOwnDataPath()) + "/Folders.winstate");
  EXPECT_NE(text.find("<tree"), std::string::npos) << text;

  Window loaded = Make();
  TreeListener listener;
  listener.Listen(*loaded.tree);
  loaded.window->LoadStateFile();
  GetGlobalEventProcessor().ProcessPendingEvents();
  // A path that ignored case would have ended at upperLive instead.
  EXPECT_EQ(loaded.tree->selectedItem, loaded.lowerLive);
  EXPECT_EQ(listener.selections, 1);
  EXPECT_FALSE((loaded.upper->flags & Item::kOpen) != 0);
  EXPECT_TRUE((loaded.lower->flags & Item::kOpen) != 0);
  EXPECT_EQ(loaded.upperLive->GetCheckState(), 1);
  EXPECT_EQ(loaded.lowerLive->GetCheckState(), 0);
  // Saved from state 2, which the file keeps simply as checked, so it returns as 1.
  EXPECT_EQ(loaded.docs->GetCheckState(), 1);
  EXPECT_TRUE((loaded.tree->rootItem->flags & Item::kOpen) != 0);
}

}  // namespace
}  // namespace vellisant::test
