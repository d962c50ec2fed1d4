/*
 * Checks a selector that divides its length into cells and keeps one of them selected. The
 * selection is driven by calls, an outside variable, a bound MValue, keys, the mouse and stored
 * state, and the tests check where it ends up and whether a notification follows. Notifications
 * are queued, so tests call Deliver before they count them. The last part uses a textured style
 * whose fonts differ in height and records the fonts asked for while drawing; it needs the DejaVu
 * Sans font file on the machine.
 */
#include "controls/arrange/MSelector.h"
#include "controls/core/ControlFixture.h"
#include "foundation/threads/MEventProcessor.h"
#include "graphics/MDrawerUsingStyle.h"
#include "richtext/MSTML.h"
#include "streams/module/MModule.h"
#include "streams/xml/MXMLItem.h"
#include "support/Unavailable.h"
#include "windowing/styles/MTexturedStyle.h"
#include "windowing/styles/StyleDefinitionFixture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace vellisant::test {
namespace {

constexpr uint32_t kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40;

// An enumerated value of `count` steps at a normalised position.
class Steps : public MValue {
 public:
  Steps(int32_t count, double position) : count_(count), position_(position) {}
  MString FormatValue() const override { return MString::FromInteger(Step()); }
  MContentRef CreateContentAt(double) const override { return TextContent(MString("step")); }
  bool ParseText(const MString&) override { return false; }
  void Clamp() override {}
  bool StepAccelerated(int32_t, int32_t) override { return false; }
  bool Step(int32_t) override { return false; }
  double GetNormalized() const override { return position_; }
  bool SetNormalized(double position) override {
    const bool changed = position != position_;
    position_ = position;
    return changed;
  }
  int32_t GetStepCount() const override { return count_; }
  // Adding 0.5 and cutting off the fraction picks the nearest step: with 5 steps, 0.6 * 4 + 0.5 =
  // 2.9 gives 2. This overload reads the step; Step(int32_t) is the move, which this class
  // refuses.
  int32_t Step() const { return count_ > 1 ? static_cast<int32_t>(position_ * (count_ - 1) + 0.5) : 0; }

 private:
  int32_t count_;
  double position_;
};

class Listener : public MEventTarget {
 public:
  void OnNotify(MOnNotifyParams&) { ++notifications; }
  int32_t notifications = 0;
};

class SelectorTest : public ControlTest {
 protected:
  SelectorTest() {
    root.size = {200, 50};
    window = MakeWindow(root);
  }
  // Runs before the members are destroyed, so queued notifications still find a live listener and
  // root.
  ~SelectorTest() override { GetGlobalEventProcessor().ProcessPendingEvents(); }

  // A selector of `count` text items, `width` pixels wide, at (0, 0).
  MSelector* Make(int32_t count, int32_t width) {
    auto* selector = new MSelector(&root, MString());
    selector->size = {width, 20};
    for (int32_t i = 0; i < count; ++i) selector->AddItem(MContentRef::FromText(MString("item"), 24));
    selector->changed.AddHandler(&listener, &Listener::OnNotify);
    selector->UpdateStyleRecursive();
    return selector;
  }
  bool Key(MSelector& selector, uint32_t key) {
    MInputEvent event;
    event.type = kInputKeyDown;
    event.key = key;
    return selector.HandleEvent(event);
  }
  void Deliver() { GetGlobalEventProcessor().ProcessPendingEvents(); }

  MControl root{nullptr, MString("root")};
  Listener listener;
  uint64_t window = 0;
};

TEST_F(SelectorTest, CellsShareTheLengthWithTheRemainderToTheLast) {
  struct Case {
    int32_t count, width;
    std::vector<int32_t> widths;
  };
  // 103 / 5 is 20 with 3 left over, so the last three cells get one pixel more each; 100 / 3
  // leaves 1 for the last cell.
  const Case cases[] = {{3, 100, {33, 33, 34}}, {5, 103, {20, 20, 21, 21, 21}}};
  for (const Case& c : cases) {
    MSelector* selector = Make(c.count, c.width);
    int32_t left = 0;
    for (int32_t i = 0; i < c.count; ++i) {
      const MRect cell = selector->GetItemRect(i);
      EXPECT_EQ(cell.left, left) << c.width << " cell " << i;
      EXPECT_EQ(cell.right - cell.left + 1, c.widths[i]) << c.width << " cell " << i;
      // The right edge belongs to the cell itself, and the next one starts a pixel further on, so
      // the cells neither overlap nor leave a gap.
      EXPECT_EQ(selector->GetItemAt(cell.right, 5), i);
      left = cell.right + 1;
    }
    EXPECT_EQ(selector->GetItemRect(c.count), MRect::Empty());
  }
}

TEST_F(SelectorTest, TheSelectionIsClampedToTheItems) {
  MSelector* selector = Make(3, 90);
  selector->SetSelected(MValueLink<int32_t>::Holding(7), false);
  EXPECT_EQ(selector->GetSelected(), 2);
  MSelector* empty = Make(0, 90);
  empty->SetSelected(MValueLink<int32_t>::Holding(4), false);
  // Without items the selection is 0, although no cell has that index.
  EXPECT_EQ(empty->GetSelected(), 0);

  int32_t external = 1;
  selector->SetSelected(MValueLink<int32_t>(&external), false);
  EXPECT_EQ(selector->GetSelected(), 1);
  selector->SetSelected(MValueLink<int32_t>::Holding(0), true);
  // The selector is still linked to external, so the 0 passed by value is written into the
  // variable rather than replacing the link.
  EXPECT_EQ(external, 0);
  Deliver();
  EXPECT_EQ(listener.notifications, 1);
}

TEST_F(SelectorTest, ALinkedSelectionIsClampedIntoItsVariableAndSetsTheValueWithoutNotifying) {
  Steps steps(5, 0.0);
  auto* selector = new MSelector(&root, MString(), &steps, false);
  selector->changed.AddHandler(&listener, &Listener::OnNotify);
  int32_t external = 9;
  selector->SetSelectionLink(MValueLink<int32_t>(&external));
  // 5 steps give indexes 0 to 4, so 9 is cut to 4, written back to the variable and passed on as 4
  // / 4 = 1.0.
  EXPECT_EQ(external, 4);
  EXPECT_DOUBLE_EQ(steps.GetNormalized(), 1.0);
  // The same link again still applies the variable's value.
  external = 2;
  selector->SetSelectionLink(MValueLink<int32_t>(&external));
  EXPECT_EQ(selector->GetSelected(), 2);
  EXPECT_DOUBLE_EQ(steps.GetNormalized(), 0.5);
  Deliver();
  EXPECT_EQ(listener.notifications, 0);
}

TEST_F(SelectorTest, ABoundValueSelectsTheNearestStepHalfUp) {
  struct Case {
    int32_t steps;
    double position;
    int32_t cell;
  };
  // 0.6 * 4 = 2.4 goes down to cell 2, 0.5 * 3 = 1.5 goes up to cell 2, and a single step leaves
  // just cell 0.
  const Case cases[] = {{5, 0.6, 2}, {4, 0.5, 2}, {1, 0.7, 0}};
  for (const Case& c : cases) {
    // The last argument is true for a value made with new and not deleted here; tests with a Steps
    // on the stack pass false.
    auto* selector = new MSelector(&root, MString(), new Steps(c.steps, c.position), true);
    EXPECT_EQ(selector->items.GetCount(), c.steps);
    EXPECT_EQ(selector->GetSelected(), c.cell) << c.steps << " at " << c.position;
  }
}

TEST_F(SelectorTest, TheSelectionFollowsAndSetsTheValue) {
  Steps steps(5, 0.0);
  auto* selector = new MSelector(&root, MString(), &steps, false);
  selector->SetSelected(MValueLink<int32_t>::Holding(3), false);
  EXPECT_DOUBLE_EQ(steps.GetNormalized(), 0.75);
  steps.SetNormalized(0.25);
  // Steps::SetNormalized informs nobody, so Refresh is called to read the value again: 0.25 * 4
  // gives cell 1.
  selector->Refresh();
  EXPECT_EQ(selector->GetSelected(), 1);
}

TEST_F(SelectorTest, ArrowsStopAtTheEndsAndUpAndDownPassOn) {
  MSelector* selector = Make(3, 90);
  // At the first cell Left is consumed, though nothing changes and no notification follows.
  EXPECT_TRUE(Key(*selector, kKeyLeft));
  Deliver();
  EXPECT_EQ(selector->GetSelected(), 0);
  EXPECT_EQ(listener.notifications, 0);
  EXPECT_TRUE(Key(*selector, kKeyRight));
  EXPECT_EQ(selector->GetSelected(), 1);
  // Up and Down go to the control's focus moves, also when vertical.
  selector->options |= MSelector::kVertical;
  Key(*selector, kKeyUp);
  Key(*selector, kKeyDown);
  Deliver();
  EXPECT_EQ(selector->GetSelected(), 1);
  // The one notification is from Right, which waited in the queue until the Deliver above.
  EXPECT_EQ(listener.notifications, 1);
}

TEST_F(SelectorTest, AClickSelectsAndLeavingClearsTheHover) {
  MSelector* selector = Make(3, 90);
  MInputEvent event;
  event.type = kInputLeftDown;
  // 90 pixels in 3 cells make 30 each, so x = 75 lies in the last, 60 to 89. The event goes
  // through root, which has to find the selector under the point.
  event.x = 75;
  event.y = 5;
  EXPECT_TRUE(root.SendEvent(event));
  event.type = kInputLeftUp;
  root.SendEvent(event);
  Deliver();
  EXPECT_EQ(selector->GetSelected(), 2);
  EXPECT_EQ(listener.notifications, 1);
  EXPECT_EQ(selector->hover, 2);
  MInputEvent leave;
  leave.type = kInputMouseLeave;
  EXPECT_TRUE(selector->HandleEvent(leave));
  EXPECT_EQ(selector->hover, -1);
}

TEST_F(SelectorTest, TheCursorIsAlwaysLink) {
  MSelector* selector = Make(2, 90);
  MCursor* custom = nullptr;
  EXPECT_EQ(selector->GetCursor(5, 5, custom), MStdCursor::Link);
  EXPECT_EQ(selector->GetCursor(500, 500, custom), MStdCursor::Link);
}

TEST_F(SelectorTest, TheSelectionIsSavedAlwaysAndLoadedClamped) {
  MSelector* selector = Make(3, 90);
  MXMLItem saved(MString("state"));
  EXPECT_TRUE(selector->SaveState(saved));
  // The selection was never changed, and it is still written.
  EXPECT_TRUE(saved.HasAttribute(MString("selected")));
  struct Case {
    const char* text;
    int32_t expected;
  };
  const Case cases[] = {{"99", 2}, {"-4", 0}, {"1", 1}};
  for (const Case& c : cases) {
    MXMLItem item(MString("state"));
    item.SetAttribute(MString("selected"), MString(c.text));
    selector->LoadState(item);
    EXPECT_EQ(selector->GetSelected(), c.expected) << c.text;
  }
  Deliver();
  EXPECT_EQ(listener.notifications, 0);
}

// --- the items' font ----------------------------------------------------------------------

// Forwards to the style's drawer and notes every font handed out.
class FontLog : public MDrawer {
 public:
  explicit FontLog(MDrawer* inner) : MDrawer(inner, {0, 0}) {}
  MFont* GetFont(MStdFont font) const override {
    MFont* given = MDrawer::GetFont(font);
    fonts.insert(given);
    return given;
  }
  // Filled from the const GetFont, hence mutable. A set counts a font asked for several times
  // once.
  mutable std::set<MFont*> fonts;
};

// Selectors of a textured style whose bold font is taller than the normal
// one, so that a name in either font measures differently.
class SelectorFontTest : public ControlTest {
 protected:
  SelectorFontTest() {
    // Leaves loaded false, and SetUp then gives up the test before its body uses the unfinished
    // fixture.
    if (!std::filesystem::exists(kDejaVuSans)) return;
    StyleDefinition definition;
    definition.elements["fonts"] =
        "<fonts><normal id=\"font\" height=\"12\"/><bold id=\"font\" height=\"20\" bold=\"1\"/>"
        "<italic id=\"font\"/><small id=\"font\" height=\"9\"/><large1 id=\"font\" height=\"16\"/>"
        "<large2 id=\"font\"/><large3 id=\"font\"/></fonts>";
    definition.LoadInto(textured);
    textured.LoadDefinition(context);
    root.style = &textured;
    root.size = {300, 200};
    MakeWindow(root);
    loaded = true;
  }
  void SetUp() override {
    if (!loaded) VELLISANT_UNAVAILABLE("fonts-dejavu-core is not installed");
  }

  // A centred name as rich text, in its own font when one is given.
  static MContentRef Rich(const char* name, int32_t font = -1) {
    auto* document = new MSTML;
    document->SetText(MString("<center>"));
    document->AppendPlainText(MString(name));
    MContentRef content;
    content.GetWritableData().SetSTMLObject(document);
    // -1, the default argument, stands for no font of its own; otherwise it is an MStdFont number.
    content.GetWritableData().font = font;
    return content;
  }
  MSelector* Make(MStdFont font, const MContentRef& item) {
    auto* selector = new MSelector(&root, MString());
    selector->size = {200, 60};
    selector->SetFont(font);
    selector->AddItem(item);
    selector->UpdateStyleRecursive();
    return selector;
  }
  MFont* Font(MStdFont font) { return textured.GetFont(font, nullptr, kDrawStateEnabled); }
  static MVector2DT<int32_t> Measured(MSelector& selector) {
    MVector2DT<int32_t> size;
    selector.GetContentSize(size.x, size.y);
    return size;
  }

  MModule module;
  // Declared before root, which keeps a pointer to it, so it is destroyed after root.
  MTexturedStyle textured;
  MControl root{nullptr, MString("root")};
  bool loaded = false;
};

TEST_F(SelectorFontTest, ItemsWithoutAFontOfTheirOwnShowInTheSelectorsFont) {
  struct Case {
    const char* what;
    MStdFont selectorFont;
    MContentRef item;
    MStdFont shown;
  };
  // An item's own font wins over the selector's: Large1 is expected in the bold selector. Without
  // one, rich and plain items take the selector's font.
  const Case cases[] = {
      {"rich text in a bold selector", MStdFont::Bold, Rich("Warm"), MStdFont::Bold},
      {"plain text in a bold selector", MStdFont::Bold, MContentRef::FromText(MString("Warm"), 24), MStdFont::Bold},
      {"rich text in a normal selector", MStdFont::Normal, Rich("Warm"), MStdFont::Normal},
      {"rich text with its own font", MStdFont::Bold, Rich("Warm", int32_t(MStdFont::Large1)), MStdFont::Large1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MSelector* selector = Make(c.selectorFont, c.item);
    MScopedControlDrawer drawer(*selector);
    ASSERT_NE(drawer.GetDrawer(), nullptr);
    FontLog log(drawer.GetDrawer());
    selector->DrawContent(log);
    // Comparing whole sets fails both when another font was asked for as well and when none was.
    // Fonts compare by pointer, so Font has to return the same object as the drawer.
    EXPECT_EQ(log.fonts, (std::set<MFont*>{Font(c.shown)}));
  }
  // Measured as drawn: (widest + 2) x (tallest + 2), the name in the
  // selector's font with the content's borders.
  const int32_t bx = textured.GetMetric(MStdMetric::XBorderInMContent);
  const int32_t by = textured.GetMetric(MStdMetric::YBorderInMContent);
  for (MStdFont font : {MStdFont::Bold, MStdFont::Normal}) {
    MFont& face = *Font(font);
    // One item is both the widest and the tallest, so its size plus 2 is the result. Each side
    // adds a border, hence twice bx and by.
    EXPECT_EQ(Measured(*Make(font, Rich("Warm"))),
              (MVector2DT<int32_t>{face.GetTextWidth(MString("Warm")) + 2 * bx + 2, face.GetLineHeight() + 2 * by + 2}))
        << int32_t(font);
  }
}

}  // namespace
}  // namespace vellisant::test
