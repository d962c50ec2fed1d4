/*
 * Builds one window of sample controls in a single constructor and hands it out through Window().
 * The window is laid out from the top: menu bar, tab set, then a body panel whose grid takes one
 * captioned panel per group. Group makes such a panel with a grid of its own, and Put appends
 * controls to that grid. Hover and press looks are written into the flags, with no pointer
 * involved. The menus and check box states that controls refer to by raw pointer lie in Parts
 * beside the window, which is destroyed before them.
 */
#include "SampleWindow.h"

#include "controls/arrange/MScrollBar.h"
#include "controls/arrange/MTabSet.h"
#include "controls/buttons/MButton.h"
#include "controls/buttons/MCaptionButton.h"
#include "controls/buttons/MCheckBox.h"
#include "controls/content/MControlContent.h"
#include "controls/content/MPanel.h"
#include "controls/core/MControl.h"
#include "controls/edit/MComboEdit.h"
#include "controls/edit/MEdit.h"
#include "controls/values/MKnob.h"
#include "controls/values/MProgressBar.h"
#include "controls/values/MTracker.h"
#include "controls/values/MValueButton.h"
#include "foundation/MStringList.h"
#include "lists/MListBoxT.h"
#include "lists/MMenu.h"
#include "lists/MMenuBar.h"
#include "lists/MMenuItem.h"
#include "lists/MTreeControl.h"
#include "values/MContentRef.h"
#include "values/MUnitValues.h"
#include "windowing/layout/MLayoutClient.h"
#include "windowing/layout/MLayoutGrid.h"
#include "windowing/layout/MLayoutSide.h"

#include <vector>

namespace gallery {

namespace {

MString Text(const char* text) { return MString::CreateCopy(text); }

// A share from 0 to 1, shown in per cent.
MValue* Percent(double percent) { return new MValuePercents(MValueLink<double>::Holding(percent / 100), 0.0, 1.0); }

// Appends the new panel to the caller's grid and uses the caption both as the panel's name and as
// its visible text.
MPanel* Group(MControl* parent, MLayoutGrid& grid, const char* caption) {
  auto* panel = new MPanel(parent, Text(caption), true);
  panel->SetCaption(Text(caption), MCaptionType::Small);
  grid.AppendControl(*panel);
  // No pointer is kept: Put finds this grid again as layout 0 of the panel, so it has to be the
  // first layout the panel gets.
  new MLayoutGrid(panel, 1, 0);
  return panel;
}

// Only places the control; the caller must already have constructed it with the right parent. The
// panel needs a layout at index 0. Returning the control under its own type lets a call be
// chained, as in Put(...)->SetEnabled(false), or nested in Hovered and Pressed.
template <class C>
C* Put(MPanel* panel, C* control) {
  MLayout::LayoutAt(*panel, 0)->AppendControl(*control);
  return control;
}

void Hovered(MControl* control) {
  control->flags.hoverLook = true;
  control->flags.hovered = true;
}

void Pressed(MControl* control) {
  control->flags.pressedLook = true;
  control->flags.leftPressed = true;
}

}  // namespace

// The order of the members matters: they are destroyed from last to first, so the window and its
// controls go before the menus, the radio group and the state bytes they point to.
struct SampleWindow::Parts {
  // Each byte has its own allocation, because the check boxes link to its address. Bytes held
  // directly in the vector would move when it grows.
  std::vector<std::unique_ptr<uint8_t>> states;
  MCheckBoxGroup radios;
  std::unique_ptr<MMenu> fileMenu, editMenu;
  std::unique_ptr<MControl> window;
};

// Defined here, where Parts is complete, since unique_ptr cannot delete an incomplete type.
SampleWindow::~SampleWindow() = default;

// The reference holds for as long as this SampleWindow lives.
MControl& SampleWindow::Window() { return *parts_->window; }

SampleWindow::SampleWindow(int32_t width, int32_t height) : parts_(std::make_unique<Parts>()) {
  Parts& sample = *parts_;
  sample.window = std::make_unique<MControl>(nullptr, Text("gallery"));
  MControl* w = sample.window.get();
  w->InitAsWindow(nullptr, Text("Control gallery"), true, {20, 20}, {width, height});
  w->SetCaption(Text("Control gallery"), MCaptionType::Normal);
  w->flags.autosavestate = false;
  w->flags.movetoscreencenter = false;

  auto* bar = new MMenuBar(w, Text("menubar"));
  // The next line fetches this layout as number 0, which works while it is the window's first; a
  // layout placed ahead of it would receive the bar instead.
  new MLayoutTop(w);
  MLayout::LayoutAt(*w, 0)->AppendControl(*bar);
  // Parts owns both menus, because the bar's items below get them only as raw pointers. The item
  // numbers run from 1 to 3 across the two menus without a repeat.
  sample.fileMenu = std::make_unique<MMenu>(nullptr, Text("file"));
  sample.fileMenu->AddItem(new MMenuItem(Text("Open..."), int32_t(MStdIcon::Load), 1));
  sample.fileMenu->AddItem(new MMenuItem(Text("Save"), int32_t(MStdIcon::Save), 2));
  sample.editMenu = std::make_unique<MMenu>(nullptr, Text("edit"));
  sample.editMenu->AddItem(new MMenuItem(Text("Copy"), int32_t(MStdIcon::ClipboardCopy), 3));
  bar->AddItem(new MMenuBar::Item(MContentRef::FromText(Text("File"), 24), sample.fileMenu.get(), false, true));
  bar->AddItem(new MMenuBar::Item(MContentRef::FromText(Text("Edit"), 24), sample.editMenu.get(), false, true));
  // This entry and the next have no menu behind them; the last one differs only in its final
  // argument, false, for the disabled look.
  bar->AddItem(new MMenuBar::Item(MContentRef::FromText(Text("Window"), 24), nullptr, false, true));
  bar->AddItem(new MMenuBar::Item(MContentRef::FromText(Text("Disabled"), 24), nullptr, false, false));

  auto* tabs = new MTabSet(w, Text("tabs"));
  (new MLayoutTop(w))->AppendControl(*tabs);
  // The tabs get nullptr as their second argument, and the body below is a child of the window,
  // not of the tab set, so the groups belong to no tab.
  tabs->AddTab(MContentRef::FromText(Text("Controls"), 24), nullptr, 0);
  tabs->AddTab(MContentRef::FromText(Text("Long tab with glyphs gjpqy"), 24), nullptr, 0);
  tabs->AddTab(MContentRef::FromText(Text("Third"), 24), nullptr, 0);

  auto* body = new MPanel(w, Text("body"), false);
  (new MLayoutVertical(w))->AppendControl(*body);
  body->layoutRatio = {100, 100};
  // The group panels are appended to this grid in the order in which they are made, so moving a
  // block below moves its panel in the window.
  auto* grid = new MLayoutGrid(body, 3, 0);

  MPanel* knobs = Group(body, *grid, "Knobs and rotators");
  auto* knob = Put(knobs, new MKnob(knobs, Text("gain"), Percent(25), true));
  knob->SetCaption(MContentRef::FromText(Text("Gain"), 24));
  auto* hovered = Put(knobs, new MKnob(knobs, Text("depth"), Percent(75), true));
  hovered->SetCaption(MContentRef::FromText(Text("Depth (hover)"), 24));
  Hovered(hovered);
  auto* disabledKnob = Put(knobs, new MKnob(knobs, Text("spread"), Percent(50), true));
  disabledKnob->SetCaption(MContentRef::FromText(Text("Spread (off)"), 24));
  disabledKnob->SetEnabled(false);
  {
    // The row fills one place in the group's grid and lays out its own children. The rotators
    // therefore have the row as parent, and their values 0.0, 0.5 and 1.0 show both ends and the
    // middle of the range.
    auto* row = new MPanel(knobs, Text("rotators"), false);
    Put(knobs, row);
    auto* line = new MLayoutTop(row);
    for (double v : {0.0, 50.0, 100.0}) line->AppendControl(*new MRotator(row, MString(), Percent(v), true));
  }

  MPanel* values = Group(body, *grid, "Trackers and values");
  Put(values, new MTracker(values, Text("rate"), Percent(30), true));
  Hovered(Put(values, new MTracker(values, Text("feedback"), Percent(60), true)));
  // The one tracker with two values, 0.2 and 0.7.
  Put(values, new MTracker(values, Text("range"), Percent(20), true, Percent(70), true));
  Put(values, new MTracker(values, Text("off"), Percent(45), true))->SetEnabled(false);
  // Value buttons with a caption and its help button, as editors show them.
  for (const char* name : {"Mix of the delayed signal", "Mix (off)"}) {
    auto* button = Put(values, new MValueButton(values, Text(name), Percent(50), true));
    button->SetCaption(Text(name), MCaptionType::Small);
    button->SetHelp(Text("The share of the delayed signal."));
    button->SetShowHelp(MControl::kHelpButton);
    // Tells the two names apart by their fifth character: "Mix (off)" has the bracket at index 4,
    // while "Mix of the delayed signal" has an "o" there. A name added to the loop needs at least
    // four characters for this read to stay inside the string.
    if (name[4] == '(') button->SetEnabled(false);
  }

  {
    // Side by side, each as wide as its value needs.
    auto* row = new MPanel(values, Text("valuerow"), false);
    Put(values, row);
    auto* line = new MLayoutTop(row);
    for (const char* name : {"Feedback", "Stereo delay"}) {
      auto* button = new MValueButton(row, Text(name), Percent(35), true);
      button->SetCaption(Text(name), MCaptionType::Small);
      button->SetHelp(Text("A share of the effect."));
      button->SetShowHelp(MControl::kHelpButton);
      line->AppendControl(*button);
    }
  }

  MPanel* checks = Group(body, *grid, "Check and radio boxes");
  const struct {
    const char* text;
    // 0 is off, 1 is on and 2 is grayed, as the texts beside them say.
    uint8_t state;
    bool radio, enabled;
  } boxes[] = {{"Check on", 1, false, true},        {"Check off", 0, false, true}, {"Check grayed", 2, false, true},
               {"Check disabled", 1, false, false}, {"Radio one", 1, true, true},  {"Radio two", 0, true, true},
               {"Radio disabled", 0, true, false}};
  for (const auto& b : boxes) {
    // The byte has to be stored before the box is made, since the box links to the address of the
    // newest entry.
    sample.states.push_back(std::make_unique<uint8_t>(b.state));
    auto* box = Put(checks, new MCheckBox(checks, Text(b.text), MContentRef::FromText(Text(b.text), 24),
                                          MValueLink<uint8_t>(sample.states.back().get())));
    // Of the three radio boxes only "Radio one" starts with state 1, so the group begins with a
    // single choice.
    if (b.radio) sample.radios.Add(box);
    if (!b.enabled) box->SetEnabled(false);
  }

  MPanel* text = Group(body, *grid, "Text, lists and trees");
  Put(text, new MEdit(text, Text("edit"), Text("Editable text gjpqy"), false));
  Put(text, new MEdit(text, Text("editoff"), Text("Disabled edit"), false))->SetEnabled(false);
  auto* combo = Put(text, new MComboEdit(text, Text("combo")));
  MStringList shapes;
  for (const char* shape : {"Sine", "Triangle", "Square"}) shapes.Add(Text(shape));
  combo->SetItems(shapes);
  combo->SetText(Text("Triangle"));
  auto* list = Put(text, new MListBox(text, Text("list")));
  // Comes before the loop, which adds through list->items.
  list->CreateItemList();
  for (const char* item : {"First preset", "Second preset", "Jumping gypsy", "Fourth", "Fifth", "Sixth"})
    list->items->Add(new MListBoxItem(Text(item)));
  list->SetSelected(1, false);
  // Room for every row: no row is cut by the list's edge.
  list->minimalClientSize.y = 6 * 18;
  auto* tree = Put(text, new MTreeControl(text, Text("tree")));
  tree->ResetRoot();
  // With the root hidden, two folders and their four leaves make the six rows that the height of 6
  // * 18 below counts on; a visible root would be a seventh.
  tree->SetOption(MTreeControl::kShowRoot, false);
  for (const char* folder : {"Factory", "User"}) {
    auto* node = new MTreeControlItem(MContentRef::FromText(Text(folder), 24));
    // The items are wired by hand: parent, depth and both sibling links are fields that this code
    // must keep consistent itself. Folders get depth 1 and leaves depth 2.
    node->parent = tree->rootItem;
    node->depth = 1;
    // Must run before the node is added to the children, or the last child would be the node
    // itself and it would become its own sibling. For "Factory" the list is empty and nothing is
    // linked; "User" is then linked to "Factory" in both directions.
    if (tree->rootItem->children.GetCount() > 0) {
      MTreeControlItem* last = tree->rootItem->children[tree->rootItem->children.GetCount() - 1];
      last->nextSibling = node;
      node->previousSibling = last;
    }
    tree->rootItem->children.Add(node);
    for (const char* leaf : {"Jet sweep", "Slow glide"}) {
      auto* item = new MTreeControlItem(MContentRef::FromText(Text(leaf), 24));
      item->parent = node;
      item->depth = 2;
      if (node->children.GetCount() > 0) {
        MTreeControlItem* last = node->children[node->children.GetCount() - 1];
        last->nextSibling = item;
        item->previousSibling = last;
      }
      node->children.Add(item);
    }
  }
  // Called once the hierarchy is complete, because the links above were written straight into the
  // items and not through the tree.
  tree->Refresh();
  tree->minimalClientSize.y = 6 * 18;

  MPanel* buttons = Group(body, *grid, "Buttons");
  Put(buttons, new MButton(buttons, Text("normal"), MContentRef::FromText(Text("Normal button"), 24)));
  Hovered(Put(buttons, new MButton(buttons, Text("hover"), MContentRef::FromText(Text("Hovered button"), 24))));
  Pressed(Put(buttons, new MButton(buttons, Text("pressed"), MContentRef::FromText(Text("Pressed button"), 24))));
  Put(buttons, new MButton(buttons, Text("icon"),
                           MContentRef::FromTextAndIcon(Text("With icon"), MStdIcon::Ok, MContentData::kLeftOfText)));
  Put(buttons, new MButton(buttons, Text("off"), MContentRef::FromText(Text("Disabled button"), 24)))
      ->SetEnabled(false);

  // Text caption buttons in a small caption, as the editors' panels have
  // them: plain, with an icon, and a switch.
  buttons->AddOwnedObject(
      new MCaptionButton(Text("random"), MContentRef::FromText(Text("Random"), 24), false, MValueLink<bool>()));
  // Handed over through AddOwnedObject and not Put, so it takes no place in the panel's grid.
  buttons->AddOwnedObject(new MCaptionButton(
      Text("presets"), MContentRef::FromTextAndIcon(Text("Presets"), MStdIcon::Process, MContentData::kLeftOfText),
      false, MValueLink<bool>()));
  buttons->AddOwnedObject(
      new MCaptionButton(Text("learn"), MContentRef::FromText(Text("Learn"), 24), true, MValueLink<bool>()));

  MPanel* bars = Group(body, *grid, "Progress and scroll bars");
  for (double v : {0.0, 40.0, 100.0}) {
    auto* bar = Put(bars, new MProgressBar(bars, MString()));
    // Takes 0, 40 and 100 as they stand, unlike Percent, which divides by 100.
    bar->SetPosition(v);
  }
  Put(bars, new MScrollBar(bars, Text("hscroll"), 1, 0, 99, 30, 20, 1));
  auto* vertical = Put(bars, new MScrollBar(bars, Text("vscroll"), 2, 0, 99, 60, 20, 1));
  vertical->size.y = 60;
}

}  // namespace gallery
