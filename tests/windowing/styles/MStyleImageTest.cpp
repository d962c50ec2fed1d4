/*
 * Checks how style images are drawn, chosen by draw state, copied and read from XML attributes.
 * Drawing goes to a recording drawer that keeps each call with its rectangle, colours and alpha,
 * so the tests compare calls rather than pixels. Rectangles include their right and bottom edges.
 * For the state tests, each image carries its own index as its red and each alpha is derived from
 * the same index, which shows separately which image and which alpha were used.
 */
#include "foundation/MException.h"
#include "streams/xml/MXMLItem.h"
#include "windowing/styles/MStyleImage.h"
#include "windowing/styles/StyleTestDrawer.h"

#include <gtest/gtest.h>

namespace {

using vellisant::test::RecordingDrawer;
using S = MStyleStateImage;

// With a gradient of 0 the colour is drawn by a single fill, so the first recorded call carries
// the red that identifies the image. The defined mark matters as well: the choice by state passes
// over images that lack it.
MStyleImage FlatImage(uint8_t red) {
  MStyleImage image;
  image.color = MColor::FromRGBA(red, 0, 0, 255);
  image.Gradient = 0;
  image.defined = 1;
  return image;
}

// The minimal sizes are the smallest rectangle the bitmap may be used for and are independent of
// its own w x h. The image takes ownership of the bitmap.
void AddBitmap(MStyleImage& image, int32_t minw, int32_t minh, int32_t w, int32_t h) {
  auto b = std::make_unique<MStyleSizedBitmap>();
  b->minw = minw;
  b->minh = minh;
  b->bitmap.Create({w, h}, false);
  image.bitmaps.push_back(std::move(b));
}

TEST(MStyleImageDrawTest, ARectangleSmallerThanEverySizedBitmapDrawsOnlyTheColourParts) {
  MStyleImage image = FlatImage(10);
  image.rectanglecolor = MColor::FromRGBA(0, 0, 0, 255);
  // Each bitmap fails on one axis only: the first needs 50 columns where there are 40, the second
  // 30 rows where there are 20. One axis that fits is not enough.
  AddBitmap(image, 50, 10, 20, 20);
  AddBitmap(image, 30, 30, 20, 20);
  RecordingDrawer drawer;
  MRect r{0, 0, 39, 19};  // 40 x 20
  DrawBitmapDefinition(image, drawer, r, 255);
  EXPECT_EQ(drawer.Count("bitblt") + drawer.Count("stretch"), 0);
  EXPECT_EQ(drawer.Count("fill"), 1);
  EXPECT_EQ(drawer.Count("outline"), 1);
}

TEST(MStyleImageDrawTest, TheFirstFittingBitmapIsDrawnWithTheCombinedAlphaAndTheRectangleIsInset) {
  struct Case {
    uint8_t imageAlpha, callerAlpha;
    int32_t expected;
  };
  // The image's and the caller's alpha multiply as fractions of 255, so 255 is neutral on either
  // side and 0 hides the bitmap.
  for (const Case c : {Case{255, 255, 255}, Case{0, 255, 0}, Case{127, 255, 127}, Case{255, 128, 128}}) {
    MStyleImage image;
    image.alpha = c.imageAlpha;
    image.rectangleborderx = 2;
    image.rectanglebordery = 3;
    AddBitmap(image, 100, 0, 8, 8);  // too wide
    AddBitmap(image, 0, 0, 10, 10);  // exactly the rectangle: one piece
    RecordingDrawer drawer;
    MRect r{5, 5, 14, 14};
    DrawBitmapDefinition(image, drawer, r, c.callerAlpha);
    // One call in all: the bitmap that is too wide is skipped, and colours that were not set draw
    // nothing.
    ASSERT_EQ(drawer.calls.size(), 1u);
    EXPECT_EQ(drawer.calls[0].what, "bitblt");
    EXPECT_EQ(drawer.calls[0].alpha, c.expected) << int(c.imageAlpha) << " " << int(c.callerAlpha);
    // The rectangle is also an output: it returns shrunk by the border on every side, 5 + 2 = 7
    // and 14 - 2 = 12 across, 5 + 3 = 8 and 14 - 3 = 11 down. A caller that needs the full
    // rectangle afterwards must keep a copy.
    EXPECT_EQ(r, (MRect{7, 8, 12, 11}));
  }
}

TEST(MStyleImageDrawTest, TheGradientShiftsTheLargestChannelInTwoBands) {
  struct Case {
    uint8_t red, green;
    int32_t gradient;
    uint8_t secondRed, secondGreen;
  };
  // 200 + -16 = 184 (green 100 * 184 / 200 = 92); 100 + 16 = 116 (50 * 116 / 100 = 58);
  // 256 has a low byte of 0: no shift.
  for (const Case c : {Case{200, 100, 16, 184, 92}, Case{100, 50, 16, 116, 58}, Case{100, 50, 256, 100, 50}}) {
    // The shift applies to the largest channel, downwards for a bright colour and upwards for a
    // darker one; the others keep their ratio to it. A gradient of 256 still takes the two-band
    // path, since the number itself is not 0, but both ends of each band then have the same
    // colour.
    MStyleImage image;
    image.color = MColor::FromRGBA(c.red, c.green, 0, 255);
    image.Gradient = c.gradient;
    RecordingDrawer drawer;
    MRect r{0, 0, 9, 9};
    DrawBitmapDefinition(image, drawer, r, 255);
    ASSERT_EQ(drawer.Count("gradient"), 2);
    const auto& upper = drawer.calls[0];
    const auto& lower = drawer.calls[1];
    // The ten rows split into 0 to 4 and 5 to 9. The colour runs to the shifted one and back, so
    // the bands meet without a step.
    EXPECT_EQ(upper.rect, (MRect{0, 0, 9, 4}));
    EXPECT_EQ(lower.rect, (MRect{0, 5, 9, 9}));
    EXPECT_EQ(upper.from, image.color);
    EXPECT_EQ(upper.to.red, c.secondRed);
    EXPECT_EQ(upper.to.green, c.secondGreen);
    EXPECT_EQ(lower.from, upper.to);
    EXPECT_EQ(lower.to, image.color);
  }
}

TEST(MStyleImageDrawTest, ARoundedImageIgnoresTheGradient) {
  MStyleImage image;
  image.color = MColor::FromRGBA(200, 0, 0, 255);
  image.rectanglecolor = MColor::FromRGBA(0, 0, 0, 127);
  image.cornersize = 1;
  RecordingDrawer drawer;
  MRect r{0, 0, 9, 9};
  DrawBitmapDefinition(image, drawer, r, 255);
  EXPECT_EQ(drawer.Count("gradient"), 0);
  ASSERT_EQ(drawer.Count("roundfill"), 1);
  // The outline comes after the fill, so it lies on top, and it uses the alpha of its own colour.
  EXPECT_EQ(drawer.calls[1].what, "roundoutline");
  EXPECT_EQ(drawer.calls[1].alpha, 127);
}

class MStyleStateImageTest : public ::testing::Test {
 protected:
  MStyleStateImageTest() {
    // Image i gets red i and alpha 100 + i, so a draw that pairs one state's image with another
    // state's alpha can be told apart.
    for (int i = 0; i < MStyleStateImage::StateCount; ++i) {
      set.images[i] = FlatImage(static_cast<uint8_t>(i));
      set.alphas[i] = static_cast<uint8_t>(100 + i);
    }
  }
  // The state index of the drawn image (its red) and the alpha it used.
  std::pair<int, int> Draw(MDrawState state) {
    RecordingDrawer drawer;
    DrawStateImage(set, drawer, {0, 0, 9, 9}, state);
    // A flat fill records its colour as the start colour. The checked access throws if nothing was
    // drawn, so an empty drawing cannot pass as state 0.
    return {drawer.calls.at(0).from.red, drawer.calls.at(0).alpha};
  }
  MStyleStateImage set;
};

TEST_F(MStyleStateImageTest, EveryDrawStateChoosesItsImageAndAlpha) {
  using S = MStyleStateImage;
  // Index = draw state (1 enabled, 2 focused, 4 hl, 8 clicked).
  const int image[16] = {S::Disabled, S::Normal,    S::Disabled, S::Focused,  S::Disabled, S::HL,
                         S::Disabled, S::FocusedHL, S::Disabled, S::Clicked,  S::Disabled, S::Clicked,
                         S::Disabled, S::ClickedHL, S::Disabled, S::ClickedHL};
  // Without the enabled bit, every even index, the other bits do not count. Focus is dropped once
  // the control is clicked: 11 is enabled, focused and clicked and gives Clicked, while 13 and 15
  // add the highlight and both give ClickedHL.
  for (int state = 0; state < 16; ++state) {
    const auto [drawn, alpha] = Draw(static_cast<MDrawState>(state));
    EXPECT_EQ(drawn, image[state]) << state;
    EXPECT_EQ(alpha, 100 + image[state]) << state;
  }
}

TEST_F(MStyleStateImageTest, MissingImagesFallBackButTheAlphaFollowsTheStateBits) {
  MStyleImage::Clear(set.images[S::Disabled]);
  // Only the picture falls back to Normal; the alpha is still the disabled one, so a style without
  // a disabled image can still fade the control.
  EXPECT_EQ(Draw(0), (std::pair{int(S::Normal), 100 + S::Disabled}));
  MStyleImage::Clear(set.images[S::ClickedHL]);
  MStyleImage::Clear(set.images[S::Clicked]);
  const MDrawState all = kDrawStateEnabled | kDrawStateFocused | kDrawStateHighlighted | kDrawStateClicked;
  // The clears add up from here on and walk down the fallback order: after the clicked images come
  // FocusedHL, Focused, HL and at last Normal. The alpha remains that of ClickedHL throughout.
  EXPECT_EQ(Draw(all), (std::pair{int(S::FocusedHL), 100 + S::ClickedHL}));
  MStyleImage::Clear(set.images[S::FocusedHL]);
  EXPECT_EQ(Draw(all), (std::pair{int(S::Focused), 100 + S::ClickedHL}));
  MStyleImage::Clear(set.images[S::Focused]);
  EXPECT_EQ(Draw(all), (std::pair{int(S::HL), 100 + S::ClickedHL}));
  MStyleImage::Clear(set.images[S::HL]);
  EXPECT_EQ(Draw(all), (std::pair{int(S::Normal), 100 + S::ClickedHL}));
}

TEST_F(MStyleStateImageTest, TheTopVariantCutsToTheImageHeightAndRestoresTheClip) {
  set.images[S::Normal].height = 4;
  RecordingDrawer drawer;
  DrawStateImageTop(set, drawer, {10, 10, 29, 29}, kDrawStateEnabled);
  ASSERT_EQ(drawer.calls.size(), 3u);
  EXPECT_EQ(drawer.calls[0].rect, (MRect{10, 10, 29, 29}));
  // Four rows from the top edge, with the bottom included: 10 + 4 - 1 = 13.
  EXPECT_EQ(drawer.calls[1].rect, (MRect{10, 10, 29, 13}));
  // Without this last call, later drawing would stay cut to the control.
  EXPECT_EQ(drawer.calls[2].rect, (MRect{0, 0, 999, 999}));
}

TEST_F(MStyleStateImageTest, ACopyIsDeep) {
  AddBitmap(set.images[S::Normal], 0, 0, 3, 3);
  MStyleStateImage copy = set;
  ASSERT_EQ(copy.images[S::Normal].bitmaps.size(), 1u);
  // Each image owns its bitmaps through unique pointers, so a copy has to create bitmaps of its
  // own; a change to one set then leaves the other alone.
  EXPECT_NE(copy.images[S::Normal].bitmaps[0].get(), set.images[S::Normal].bitmaps[0].get());
  EXPECT_EQ(copy.images[S::Normal].bitmaps[0]->bitmap.GetWidth(), 3);
  EXPECT_EQ(copy.alphas[S::Disabled], set.alphas[S::Disabled]);
}

TEST(MStyleImageAttributesTest, MissingAttributesKeepTheDefaultsButGradientDoesNot) {
  MXMLItem e(MString("button"));
  e.SetAttribute(MString("MINW"), MString("-7x"));
  e.SetAttribute(MString("hfill"), MString("pattern"));
  e.SetAttribute(MString("vfill"), MString(""));
  e.SetAttribute(MString("changecolortomain2"), MString("300"));
  e.SetAttribute(MString("op"), MString("copy"));
  e.SetAttribute(MString("color"), MString("FF000080"));
  e.SetAttribute(MString("rectanglecolor"), MString("00FF00"));
  MStyleImageDefaults d;
  d.layout.minh = 4;
  d.layout.vfill = 2;
  d.image.cornersize = 3;
  d.image.Gradient = 0;
  // Target and defaults are the same object here, so loading must not reset the target before it
  // has read the defaults: minh has to come through as 4.
  MStyleBitmapLayout::LoadFromXML(d.layout, e, d.layout);
  // The attribute name matches in any case, and the number ends at the first character that is no
  // digit.
  EXPECT_EQ(d.layout.minw, -7);
  EXPECT_EQ(d.layout.minh, 4);
  EXPECT_EQ(d.layout.hfill, 3);
  // An empty text counts as missing, so the default of 2 stays.
  EXPECT_EQ(d.layout.vfill, 2);
  // Kept in one byte, so 300 wraps to 44 and is not clamped to 255.
  EXPECT_EQ(d.layout.changecolortomain[2], 300 & 255);
  EXPECT_EQ(d.layout.colorizewithsaturation, 1);
  MStyleImage image;
  MStyleImage::LoadAttributes(image, e, d.image);
  EXPECT_EQ(image.cornersize, 3);
  EXPECT_EQ(image.op, MColorOp::Copy);
  EXPECT_EQ(image.color, MColor::FromRGBA(255, 0, 0, 0x80));
  // Six digits leave out the alpha, which is then 255.
  EXPECT_EQ(image.rectanglecolor, MColor::FromRGBA(0, 255, 0, 255));
  // A missing gradient is set to 16, although the defaults passed in say 0; the corner size above
  // does follow them.
  EXPECT_EQ(image.Gradient, 16);
}

TEST(MStyleImageAttributesTest, UnknownNamesThrow) {
  struct Case {
    const char *key, *text, *message;
  };
  for (const Case c : {Case{"fill", "Tiled", "Invalid MBitmapFill identifier to parse (Tiled)."},
                       Case{"op", "Blur", "Invalid MColorOp identifier to parse (Blur)."}}) {
    MXMLItem e(MString("button"));
    e.SetAttribute(MString(c.key), MString(c.text));
    MStyleImageDefaults d;
    MStyleImage image;
    try {
      // The two loaders read different attributes, fill for the layout and op for the image, so
      // both run in each case and one of them has to throw. The message quotes the text exactly as
      // written, including its capitals.
      MStyleBitmapLayout::LoadFromXML(d.layout, e, d.layout);
      MStyleImage::LoadAttributes(image, e, d.image);
      ADD_FAILURE() << c.key;
    } catch (const MException& x) {
      EXPECT_EQ(x.GetMessage(), MString(c.message));
    }
  }
}

}  // namespace
