/*
 * Runs a tree control in a window with no real screen, over item trees linked by hand, so that
 * tests can send it input and check what it draws and reports. SmallTree and LongTree each link
 * the items, place the control in the shared window and refresh it. At, Key and Wheel then make
 * the events a test sends. TreeStyle logs the drawing calls, TreeListener collects the
 * notifications of the trees it listens to, and Deliver runs events that are still pending.
 */
#pragma once
// Tree controls on the off-screen backend: the list fixture's style with
// 20-pixel tree rows and 13-pixel check boxes that also records the tree's
// lines and expand boxes; trees built by linking plain items as their
// owners do.

#include "ListFixture.h"
#include "lists/MTreeControl.h"

#include <string>
#include <vector>

namespace vellisant::test {

class TreeStyle : public ListStyle {
 public:
  int32_t GetMetric(MStdMetric metric) override {
    if (metric == MStdMetric::DefaultTreeItemHeight) return 20;
    if (metric == MStdMetric::TreeItemCheckBoxSize) return 13;
    return ListStyle::GetMetric(metric);
  }
  struct Line {
    int32_t x1, y1, x2, y2;
  };
  struct Expander {
    MRect rect;
    int32_t x, y, open;
  };
  void DrawTreeLine(MControlBase&, MDrawer&, int32_t x1, int32_t y1, int32_t x2, int32_t y2) override {
    lines.push_back({x1, y1, x2, y2});
  }
  void DrawTreeExpander(MControlBase&, MDrawer&, const MRect& rect, int32_t x, int32_t y, int32_t open) override {
    expanders.push_back({rect, x, y, open});
  }
  // Also empties the logs inherited from ListStyle, so that the next paint can be checked alone.
  void Clear() {
    lines.clear();
    expanders.clear();
    backgrounds.clear();
    boxes.clear();
  }
  std::vector<Line> lines;
  std::vector<Expander> expanders;
};

// Check and open changes keep the item pointers in order of arrival, so an item changed twice is
// listed twice. The pointers are not owned.
class TreeListener : public MEventTarget {
 public:
  void OnNotify(MOnNotifyParams&) { ++selections; }
  void OnScroll(MOnNotifyParams&) { ++scrolls; }
  void OnCheck(MOnItemParams<MTreeControlItem*>& params) { checked.push_back(params.item); }
  void OnOpen(MOnItemParams<MTreeControlItem*>& params) { opened.push_back(params.item); }
  void Listen(MTreeControl& tree) {
    tree.onSelectionChange.AddHandler(this, &TreeListener::OnNotify);
    tree.onFirstVisibleChange.AddHandler(this, &TreeListener::OnScroll);
    tree.onItemCheckChange.AddHandler(this, &TreeListener::OnCheck);
    tree.onItemOpenChange.AddHandler(this, &TreeListener::OnOpen);
  }
  int32_t selections = 0, scrolls = 0;
  std::vector<MTreeControlItem*> checked, opened;
};

class TreeTest : public ::testing::Test {
 protected:
  // The window member is already constructed when this body runs, before CreateInstance. The
  // system takes over the backend, and the raw pointer stays for create_window in Place.
  TreeTest() {
    backend = new platform::offscreen_backend;
    system = new RecordingWindowSystem(std::unique_ptr<platform::window_backend>(backend));
    MWindows::CreateInstance(nullptr, style, system);
    context = MWindows::GetInstance();
    window.size = {400, 300};
  }
  // Pending events run while the window still exists, and the window goes before the context. As a
  // plain member it would be destroyed only after this body, with the context already deleted.
  ~TreeTest() override {
    GetGlobalEventProcessor().ProcessPendingEvents();
    windowPtr.reset();
    delete context;
    MWindows::SetInstance(nullptr);
  }

  // Lays the window out with the tree's client area `clientWidth` wide and
  // `clientHeight` high (the scroll bar takes 12 more).
  MTreeControl* Place(MTreeControl* tree, int32_t clientWidth, int32_t clientHeight) {
    tree->position = {0, 0};
    tree->size = {clientWidth + ArrangeStyle::kThickness, clientHeight};
    tree->flags.autodetectminimalsize = false;
    // A lock marks the window as bound, so a second tree placed in the same test reuses the native
    // window.
    if (!window.windowLock) {
      window.windowLock = new MERWLock;
      platform::window_create_params params;
      // 400 x 300 like window.size, but away from the origin, so window and screen coordinates
      // differ.
      params.rect = {10, 20, 410, 320};
      system->BindWindow(window, backend->create_window(params));
      window.flags.windowCreated = true;
      window.coreFlags.minimalSizeDetected = true;
      window.coreFlags.sizesAdapted = true;
      window.flags.laidOut = true;
    }
    // Outside the block above, so that a tree added to an already bound window is reached too.
    window.UpdateStyleRecursive();
    return tree;
  }

  // Links a new item as the parent's last child, as the owners of trees do.
  static MTreeControlItem* Link(MTreeControlItem* parent, const char* text, uint8_t flags = 0x34) {
    auto* item = new MTreeControlItem(MContentRef::FromText(MString(text), 24));
    item->flags = flags;
    item->parent = parent;
    item->depth = parent->depth + 1;
    // Has to come before Add: afterwards the last child would be the new item, linked to itself.
    // Linking a2 after a1 sets a1's nextSibling to a2 and a2's previousSibling to a1.
    if (parent->children.GetCount() > 0) {
      MTreeControlItem* last = parent->children[parent->children.GetCount() - 1];
      last->nextSibling = item;
      item->previousSibling = last;
    }
    parent->children.Add(item);
    return item;
  }

  // r { a { a1 a2 } b (closed) { b1 } c }, in a laid-out window.
  MTreeControl* SmallTree(bool showRoot = true, int32_t clientHeight = 200) {
    auto* tree = new MTreeControl(&window, MString("tree"));
    tree->SetOption(MTreeControl::kShowRoot, showRoot);
    tree->ResetRoot();
    MTreeControlItem* r = tree->rootItem;
    a = Link(r, "a");
    a1 = Link(a, "a1");
    a2 = Link(a, "a2");
    b = Link(r, "b", 0x24);
    b1 = Link(b, "b1");
    c = Link(r, "c");
    Place(tree, 200, clientHeight);
    // Comes last, as the links were made directly on the items without telling the control.
    tree->Refresh();
    return tree;
  }

  // A hidden root over `count` items "i0" ...; the last one holds `children`
  // closed children. Five rows are shown.
  MTreeControl* LongTree(int32_t count, int32_t children = 0) {
    // Asking for children needs a count of at least 1, since they hang off items.back(). Only the
    // top-level items are kept in items.
    auto* tree = new MTreeControl(&window, MString("long"));
    tree->SetOption(MTreeControl::kShowRoot, false);
    tree->ResetRoot();
    items.clear();
    for (int32_t i = 0; i < count; ++i) items.push_back(Link(tree->rootItem, ("i" + std::to_string(i)).c_str()));
    for (int32_t i = 0; i < children; ++i) Link(items.back(), ("k" + std::to_string(i)).c_str());
    if (children > 0) items.back()->SetOpen(false);
    // 100 pixels at 20 a row give the five rows.
    Place(tree, 200, 100);
    tree->Refresh();
    return tree;
  }

  // Takes x and y relative to the tree's corner and turns them into window coordinates.
  MInputEvent At(MTreeControl& tree, uint32_t type, int32_t x, int32_t y) {
    MInputEvent event;
    event.type = type;
    event.x = tree.windowPosition.x + x;
    event.y = tree.windowPosition.y + y;
    return event;
  }
  // Makes a single event; a release needs a second call with its own type.
  static MInputEvent Key(uint32_t key, uint32_t type = kInputKeyDown) {
    MInputEvent event;
    event.type = type;
    event.key = key;
    return event;
  }
  static MInputEvent Wheel(int32_t delta) {
    MInputEvent event;
    event.type = kInputWheel;
    event.wheelDelta = delta;
    return event;
  }
  void Deliver() { GetGlobalEventProcessor().ProcessPendingEvents(); }

  TreeStyle* style = new TreeStyle;
  platform::offscreen_backend* backend = nullptr;
  RecordingWindowSystem* system = nullptr;
  MWindows* context = nullptr;
  std::unique_ptr<MControl> windowPtr = std::make_unique<MControl>(nullptr, MString("window"));
  // Declared after windowPtr because members are initialised in that order; it dangles once the
  // destructor resets the pointer.
  MControl& window = *windowPtr;
  MTreeControlItem *a = nullptr, *a1 = nullptr, *a2 = nullptr, *b = nullptr, *b1 = nullptr, *c = nullptr;
  std::vector<MTreeControlItem*> items;
};

}  // namespace vellisant::test
