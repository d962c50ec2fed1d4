/*
 * Checks colour buttons: their hex text in XML and saved state, the link to a colour variable, the
 * swatch they draw and the selection window. The fixture's style answers a known shape colour and
 * scales the axes differently, so expected values can be worked out by hand. The selection window
 * is a replaceable static function; a scripted one stands in for it, changes the colour while open
 * and returns a chosen result. That function has to be cleared again, since it is not tied to one
 * button.
 */
#include "controls/buttons/MColorButton.h"
#include "foundation/threads/MEventProcessor.h"
#include "graphics/base/TestStyle.h"
#include "richtext/STMLTestDrawer.h"
#include "streams/xml/MXMLItem.h"

#include <gtest/gtest.h>

namespace vellisant::test {
namespace {

// Answers one shape colour and doubles scaled lengths.
class ColorStyle : public TestStyle {
 public:
  // Fills the caller's object and returns a reference to it. Roles other than Shape get a default
  // MColor, so a swatch drawn with the wrong role would not match.
  MColor& GetColor(MColor& color, MStdColor role, const MControlBase*, uint8_t) override {
    return color = role == MStdColor::Shape ? shape : MColor{};
  }
  // The factors 2 and 3 differ so that swapped axes would show: 32 x 16 becomes 64 x 48.
  int32_t ScaleX(int32_t length) override { return 2 * length; }
  int32_t ScaleY(int32_t length) override { return 3 * length; }
  MColor shape = MColor::FromRGBA(1, 2, 3, 99);
};

class ColorButtonTest : public testing::Test {
 protected:
  ColorButtonTest() { root.style = &style; }
  ~ColorButtonTest() override { root.style = nullptr; }

  ColorStyle style;
  MControl root{nullptr, MString("root")};
};

TEST_F(ColorButtonTest, SavesEightDigitsAndAnswersTrueWithNothingElseToSave) {
  MColorButton button(&root, MString("c"), MValueLink<MColor>::Holding(MColor::FromRGBA(0x12, 0x34, 0x56, 0x78)));
  MXMLItem state(MString("state"));
  EXPECT_TRUE(button.SaveState(state));
  EXPECT_EQ(state.GetAttributeOrDefault(MString("color"), MString()), MString("12345678"));
  // Each channel takes two upper-case digits in the order red, green, blue, alpha; 0x0C keeps its
  // leading zero.
  EXPECT_EQ(MColor::ToHexText(MColor::FromRGBA(0xAB, 0, 0x0C, 0xFF)), MString("AB000CFF"));
}

TEST_F(ColorButtonTest, ReadsSixOrEightDigitsFromXmlAndState) {
  struct Case {
    const char* text;
    MColor expected;
  };
  // Six digits leave the alpha at 255, and eight take it from the last pair, so 80 gives 128.
  // Characters that are no hex digits read as 0 without an error: the short "zz" stays opaque, the
  // eight-character one gets alpha 0.
  const Case cases[] = {
      {"123456", MColor::FromRGBA(0x12, 0x34, 0x56, 255)},
      {"12345680", MColor::FromRGBA(0x12, 0x34, 0x56, 128)},
      {"zz", MColor::FromRGBA(0, 0, 0, 255)},
      {"zzzzzzzz", MColor::FromRGBA(0, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    MColorButton fromXml(&root, MString("x"), MValueLink<MColor>());
    MXMLItem item(MString("colorselectbutton"));
    item.SetAttribute(MString("color"), MString(c.text));
    fromXml.LoadFromXML(item);
    EXPECT_EQ(fromXml.GetLinkedColor(), c.expected);
    MColorButton fromState(&root, MString("s"), MValueLink<MColor>());
    // The same item serves as saved state, because both loaders read the attribute "color".
    fromState.LoadState(item);
    EXPECT_EQ(fromState.GetLinkedColor(), c.expected);
  }
}

TEST_F(ColorButtonTest, AStateWithoutColourKeepsTheColour) {
  const MColor kept = MColor::FromRGBA(9, 8, 7, 6);
  MColorButton button(&root, MString("c"), MValueLink<MColor>::Holding(kept));
  // The item has no attribute at all; loading it must not turn the missing colour into black.
  MXMLItem state(MString("state"));
  button.LoadState(state);
  EXPECT_EQ(button.GetLinkedColor(), kept);
}

TEST_F(ColorButtonTest, AnOutsideColourFollowsTheLink) {
  MColor outside = MColor::FromRGBA(1, 1, 1, 1);
  MColorButton button(&root, MString("c"), MValueLink<MColor>(&outside));
  EXPECT_EQ(button.colorLink.target, &outside);
  // A link that merely holds a value passes that value into the variable the button is linked to,
  // so outside itself changes.
  button.SetColorLink(MValueLink<MColor>::Holding(MColor::FromRGBA(5, 6, 7, 8)));
  EXPECT_EQ(outside, MColor::FromRGBA(5, 6, 7, 8));
  EXPECT_EQ(button.GetLinkedColor(), outside);
}

TEST_F(ColorButtonTest, TheSwatchIsOutlinedAndFilledInsideTheInnerRectangle) {
  MColorButton button(&root, MString("c"), MValueLink<MColor>::Holding(MColor::FromRGBA(200, 100, 50, 0)));
  button.size = {48, 32};
  // Right and bottom are inclusive: 43 - 4 + 1 is 40. The outline ends up 4 pixels inside each
  // edge, the fill one pixel further in so that it does not cover the outline.
  button.innerRect = {4, 4, 43, 27};  // 40 x 24
  STMLTestDrawer drawer;
  button.DrawContent(drawer);
  const auto frames = drawer.Calls("frame");
  const auto fills = drawer.Calls("fill");
  ASSERT_EQ(frames.size(), 1u);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(frames[0].rect, (MRect{8, 8, 39, 23}));  // 32 x 16
  EXPECT_EQ(frames[0].color, style.shape);
  EXPECT_EQ(fills[0].rect, (MRect{9, 9, 38, 22}));  // 30 x 14
  // A colour of alpha 0 still shows, at the shape colour's alpha.
  EXPECT_EQ(fills[0].color, MColor::FromRGBA(200, 100, 50, 99));
}

TEST_F(ColorButtonTest, ContentSizeIs32By16Scaled) {
  MColorSelectButton button(&root, MString("c"), MValueLink<MColor>());
  int32_t width = 0, height = 0;
  button.GetContentSize(width, height);
  EXPECT_EQ(width, 64);
  EXPECT_EQ(height, 48);
}

// Counts delivered change notifications.
class ChangeCounter : public MEventTarget {
 public:
  void On(MOnNotifyParams&) { ++count; }
  int count = 0;
};

// What the installed window does: changes the colour live twice, leaves
// its final colour and answers the scripted result.
struct ScriptedWindow {
  // The colour is read first, as the one the window opened with, and overwritten last, as the
  // final choice. The live colour is taken between the two, straight from the button's link.
  static uint32_t Run(MColorSelectButton& button, MColor& color) {
    opened = color;
    button.OnEditorColor(MColor::FromRGBA(1, 1, 1, 1));
    live = button.GetLinkedColor();
    color = MColor::FromRGBA(0x40, 0x50, 0x60, 0x70);
    return result;
  }
  // Run is installed as a plain function without an object, so its script and its findings have to
  // be static.
  static inline uint32_t result = 1;
  static inline MColor opened;
  static inline MColor live;
};

TEST_F(ColorButtonTest, ASelectButtonKeepsTheWindowsColourOnOkAndRestoresItOtherwise) {
  struct Case {
    uint32_t result;
    MColor after;
  } cases[] = {
      {1, MColor::FromRGBA(0x40, 0x50, 0x60, 0x70)},
      {2, MColor::FromRGBA(10, 20, 30, 255)},
      {0, MColor::FromRGBA(10, 20, 30, 255)},  // closed without a button
  };
  // Stays installed for all cases below and is set to null after them, which also prepares the
  // click without a window.
  MColorSelectButton::selectWindow.store(&ScriptedWindow::Run);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    MColor variable = MColor::FromRGBA(10, 20, 30, 255);
    MColorSelectButton button(&root, MString("pick"), MValueLink<MColor>(&variable));
    ChangeCounter changes;
    button.changed.AddHandler(&changes, &ChangeCounter::On);
    // Result 1 keeps the final colour 0x40, 0x50, 0x60, 0x70; 2 and 0 bring back the colour from
    // before the click.
    ScriptedWindow::result = c.result;
    EXPECT_TRUE(button.Click(0, 0));
    EXPECT_EQ(ScriptedWindow::opened, MColor::FromRGBA(10, 20, 30, 255));
    // The variable followed the editor while the window was open.
    EXPECT_EQ(ScriptedWindow::live, MColor::FromRGBA(1, 1, 1, 1));
    EXPECT_EQ(variable, c.after);
    GetGlobalEventProcessor().ProcessPendingEvents();
    // The variable changes twice in each case: to the live colour, then to the final or restored
    // one. Cancelling therefore notifies as often as accepting.
    EXPECT_EQ(changes.count, 2);
  }
  // Without a window the click is a plain button click.
  MColorSelectButton::selectWindow.store(nullptr);
  MColor variable = MColor::FromRGBA(10, 20, 30, 255);
  MColorSelectButton button(&root, MString("pick"), MValueLink<MColor>(&variable));
  ChangeCounter changes;
  button.changed.AddHandler(&changes, &ChangeCounter::On);
  button.Click(0, 0);
  GetGlobalEventProcessor().ProcessPendingEvents();
  EXPECT_EQ(variable, MColor::FromRGBA(10, 20, 30, 255));
  EXPECT_EQ(changes.count, 0);
}

}  // namespace
}  // namespace vellisant::test
