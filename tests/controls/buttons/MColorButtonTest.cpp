#include "controls/buttons/MColorButton.h"
#include "graphics/base/TestStyle.h"
#include "richtext/STMLTestDrawer.h"
#include "streams/xml/MXMLItem.h"

#include <gtest/gtest.h>

namespace vellisant::test {
namespace {

// Answers one shape colour and doubles scaled lengths.
class ColorStyle : public TestStyle {
 public:
  MColor& GetColor(MColor& color, MStdColor role, const MControlBase*, uint8_t) override {
    return color = role == MStdColor::Shape ? shape : MColor{};
  }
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
  EXPECT_EQ(MColor::ToHexText(MColor::FromRGBA(0xAB, 0, 0x0C, 0xFF)), MString("AB000CFF"));
}

TEST_F(ColorButtonTest, ReadsSixOrEightDigitsFromXmlAndState) {
  struct Case {
    const char* text;
    MColor expected;
  };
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
    fromState.LoadState(item);
    EXPECT_EQ(fromState.GetLinkedColor(), c.expected);
  }
}

TEST_F(ColorButtonTest, AStateWithoutColourKeepsTheColour) {
  const MColor kept = MColor::FromRGBA(9, 8, 7, 6);
  MColorButton button(&root, MString("c"), MValueLink<MColor>::Holding(kept));
  MXMLItem state(MString("state"));
  button.LoadState(state);
  EXPECT_EQ(button.GetLinkedColor(), kept);
}

TEST_F(ColorButtonTest, AnOutsideColourFollowsTheLink) {
  MColor outside = MColor::FromRGBA(1, 1, 1, 1);
  MColorButton button(&root, MString("c"), MValueLink<MColor>(&outside));
  EXPECT_EQ(button.colorLink.target, &outside);
  button.SetColorLink(MValueLink<MColor>::Holding(MColor::FromRGBA(5, 6, 7, 8)));
  EXPECT_EQ(outside, MColor::FromRGBA(5, 6, 7, 8));
  EXPECT_EQ(button.GetLinkedColor(), outside);
}

TEST_F(ColorButtonTest, TheSwatchIsOutlinedAndFilledInsideTheInnerRectangle) {
  MColorButton button(&root, MString("c"), MValueLink<MColor>::Holding(MColor::FromRGBA(200, 100, 50, 0)));
  button.size = {48, 32};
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

}  // namespace
}  // namespace vellisant::test
