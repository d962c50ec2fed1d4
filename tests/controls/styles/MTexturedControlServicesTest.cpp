/*
 * Checks what the textured style's services draw, and how the scroll bar turns mouse input into
 * positions, by comparing exact pixel rectangles. The drawing tests paint the style's image sets
 * in distinct flat colours, draw a control into a recording drawer and then tell from colour,
 * order and rectangle which part was drawn where. The scroll bar logic tests need neither style
 * nor drawer: they set the bar's fields, call UpdateThumb where the thumb matters and feed it
 * mouse events directly. Expected values are worked out by hand, so a change in rounding or in
 * drawing order shows up as a failure.
 */
#include "controls/arrange/MScrollBar.h"
#include "controls/buttons/MCheckBox.h"
#include "controls/core/ControlFixture.h"
#include "controls/styles/MTexturedControlServices.h"
#include "controls/values/MTracker.h"
#include "graphics/MDrawer.h"
#include "graphics/MFont.h"
#include "graphics/base/MInputEvent.h"
#include "streams/module/MModule.h"
#include "support/Unavailable.h"
#include "values/MValueNumber.h"
#include "windowing/styles/MTexturedStyle.h"
#include "windowing/styles/StyleDefinitionFixture.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace vellisant::test;

namespace {

// Records filled rectangles (with their colour), polygons and text.
class RecordingDrawer : public MDrawer {
 public:
  MRect GetClipRect() const override { return clip; }
  void SetClipRect(const MRect& rect) override { clip = rect; }
  // The same colour is returned for whatever is asked; its alpha of 99 is the input to the size
  // grip's expected alpha.
  MColor GetColor(MStdColor) const override { return MColor::FromRGBA(10, 20, 30, 99); }
  // The clip is stored with the fill because it may change before the test looks, and the tracker
  // test reads the selector's extent from it.
  void FillRectangle(const MRect& rect, MColor color, MColorOp) override { fills.push_back({rect, color, clip}); }
  void FillPolygon(const MPointList& points, MColor color, MColorOp op) override {
    // Only the last polygon is kept, so a test that draws repeatedly has to clear it to notice
    // that none was drawn.
    polygon.assign(points.begin(), points.end());
    polygonColor = color;
    polygonOp = op;
  }
  void AlignedTextOut(MFont*, const MRect& rect, const MString& text, uint8_t, MColor, MColorOp) override {
    texts.push_back({rect, text});
  }
  struct Fill {
    MRect rect;
    MColor color;
    MRect clip;  // at the time of the fill
  };
  // Starts larger than the controls drawn here, so that a narrower clip in a recorded fill comes
  // from the drawing code.
  MRect clip{0, 0, 999, 999};
  std::vector<Fill> fills;
  std::vector<MVector2DT<int32_t>> polygon;
  MColor polygonColor{};
  MColorOp polygonOp = MColorOp::None;
  std::vector<std::pair<MRect, MString>> texts;
};

bool SameRect(const MRect& a, const MRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A textured style whose window frame fills red and whose normal window
// caption (image height 20, content borders 0) fills green.
class BackgroundTest : public ControlTest {
 protected:
  // Loads a minimal style definition and then paints over its images, in that order, so the
  // colours set here are the ones found when drawing. Without the font file it returns early and
  // leaves loaded false, which SetUp turns into an unavailable test; a constructor has no way to
  // end the test itself.
  BackgroundTest() {
    if (!std::filesystem::exists(kDejaVuSans)) return;
    StyleDefinition definition;
    definition.rootAttributes = "deflayoutspace=\"0\"";
    definition.elements["defaultcontrolsizes"] = "<defaultcontrolsizes x=\"12\" y=\"10\"/>";
    definition.LoadInto(textured);
    textured.LoadDefinition(context);
    Paint(textured.window.image, kFrame);
    Paint(textured.button.image, kButton);
    MStyleCaption& caption = textured.window.normalCaption;
    Paint(caption.image, kCaption);
    // A height of 20 puts the caption band on rows 0 to 19. With the flag at 0 the frame fills the
    // whole window and the caption lies over it.
    caption.captionImageHeight = 20;
    caption.backgroundUnderCaption = 0;
    loaded = true;
  }
  void SetUp() override {
    if (!loaded) VELLISANT_UNAVAILABLE("fonts-dejavu-core is not installed");
  }
  // Gives every image of the set the same flat colour, so a test need not know which state's image
  // the drawing code picks.
  static void Paint(MStyleStateImage& set, MColor color) {
    for (MStyleImage& image : set.images) {
      image.color = color;
      image.Gradient = 0;
    }
  }
  // The window keeps a plain pointer to the fixture's style, so it must not outlive the fixture;
  // the tests hold it in a local variable.
  std::unique_ptr<Probe> Window(MCaptionType caption) {
    auto window = std::make_unique<Probe>(nullptr, MString("window"), 100, 60);
    window->style = &textured;
    window->controlType = MControlType::Window;
    window->captionType = caption;
    return window;
  }

  static constexpr MColor kFrame = MColor::FromRGBA(255, 0, 0, 255);
  static constexpr MColor kCaption = MColor::FromRGBA(0, 255, 0, 255);
  static constexpr MColor kButton = MColor::FromRGBA(0, 0, 255, 255);
  MModule module;
  MTexturedStyle textured;
  MTexturedControlServices services;
  RecordingDrawer drawer;
  bool loaded = false;
};

TEST_F(BackgroundTest, StaticEmptyAndNoBackgroundDrawNothingAButtonItsImage) {
  const struct {
    MControlType type;
    size_t fills;
  } cases[] = {
      {MControlType::Static, 0}, {MControlType::NoBackground, 0}, {MControlType::Empty, 0}, {MControlType::Button, 1}};
  for (const auto& c : cases) {
    Probe control(nullptr, MString("c"), 30, 20);
    control.style = &textured;
    control.controlType = c.type;
    // The drawer is shared by the rows, so old fills would spoil the count.
    drawer.fills.clear();
    services.DrawControlBackground(textured, control, drawer);
    ASSERT_EQ(drawer.fills.size(), c.fills) << int(c.type);
    if (c.fills == 1) {
      // Right and bottom are the last pixels inside: a control of 30 x 20 ends at 29 and 19.
      EXPECT_TRUE(SameRect(drawer.fills[0].rect, {0, 0, 29, 19}));
    }
  }
}

// One resizable direction is enough for the grip, and only the row with neither expects an empty
// polygon.
TEST_F(BackgroundTest, SizeGripOnlyForAWindowResizableInSomeDirection) {
  const struct {
    bool x, y, grip;
  } cases[] = {{true, true, true}, {true, false, true}, {false, true, true}, {false, false, false}};
  for (const auto& c : cases) {
    auto window = Window(MCaptionType::None);
    window->flags.resizableX = c.x;
    window->flags.resizableY = c.y;
    drawer.polygon.clear();
    services.DrawControlBackground(textured, *window, drawer);
    if (!c.grip) {
      EXPECT_TRUE(drawer.polygon.empty());
      continue;
    }
    ASSERT_EQ(drawer.polygon.size(), 3u);
    // The window's last pixel is (99, 59). The triangle's right angle lies two pixels inside it at
    // (97, 57), and its legs run 4 pixels to the left and 4 up.
    EXPECT_EQ(drawer.polygon[0], MVector2DT<int32_t>(93, 57));
    EXPECT_EQ(drawer.polygon[1], MVector2DT<int32_t>(97, 57));
    EXPECT_EQ(drawer.polygon[2], MVector2DT<int32_t>(97, 53));
    // The standard colour's alpha of 99 is scaled by 180 / 256: 100 x 180 = 18000, and the integer
    // division gives 70.
    EXPECT_EQ(drawer.polygonColor.alpha, ((99 + 1) * 180) / 256);
    EXPECT_EQ(drawer.polygonOp, MColorOp::Alphablend);
  }
}

TEST_F(BackgroundTest, CaptionNoneDrawsOnlyTheFrameAndACaptionDrawsItsBandOverIt) {
  auto plain = Window(MCaptionType::None);
  services.DrawControlBackground(textured, *plain, drawer);
  ASSERT_EQ(drawer.fills.size(), 1u);
  EXPECT_EQ(drawer.fills[0].color, kFrame);
  EXPECT_TRUE(SameRect(drawer.fills[0].rect, {0, 0, 99, 59}));
  EXPECT_TRUE(drawer.texts.empty());

  drawer.fills.clear();
  auto captioned = Window(MCaptionType::Normal);
  captioned->caption = MString("Title");
  services.DrawControlBackground(textured, *captioned, drawer);
  // The order of the two fills matters as much as their number: a frame drawn second would hide
  // the caption band.
  ASSERT_EQ(drawer.fills.size(), 2u);
  EXPECT_EQ(drawer.fills[0].color, kFrame);
  EXPECT_EQ(drawer.fills[1].color, kCaption);
  EXPECT_TRUE(SameRect(drawer.fills[1].rect, {0, 0, 99, 19}));
  ASSERT_EQ(drawer.texts.size(), 1u);
  EXPECT_EQ(drawer.texts[0].second, MString("Title"));

  // Under the caption: the caption first, the frame below it.
  drawer.fills.clear();
  // Changes the fixture's own style, which does not leak into other tests because the framework
  // builds a new fixture for each one.
  textured.window.normalCaption.backgroundUnderCaption = 1;
  services.DrawControlBackground(textured, *captioned, drawer);
  ASSERT_EQ(drawer.fills.size(), 2u);
  EXPECT_EQ(drawer.fills[0].color, kCaption);
  EXPECT_EQ(drawer.fills[1].color, kFrame);
  EXPECT_TRUE(SameRect(drawer.fills[1].rect, {0, 20, 99, 59}));
}

TEST_F(BackgroundTest, ACentredCaptionThatWouldRunUnderTheButtonsIsCentredLeftOfThem) {
  const MString title("A rather long window title");
  MFont* font = textured.GetFont(textured.window.normalCaption.font, nullptr, kDrawStateEnabled);
  ASSERT_NE(font, nullptr);
  // The width is measured and not written down, since it depends on the font's glyphs; the
  // expected rectangles below are all relative to tw.
  const int32_t tw = font->GetTextWidth(title);
  ASSERT_GT(tw, 0);
  auto window = Window(MCaptionType::Normal);
  window->caption = title;
  // 60 pixels wider than the title, which leaves 30 on either side when it is centred in the whole
  // width.
  window->size = {tw + 60, 60};
  // The caption's free room ends 40 pixels short of the right edge, where
  // the buttons are.
  auto* instance = new MTexturedStyle::ControlCaptionInstance;
  auto* panel = new Probe(window.get(), MString("CaptionPanel"), tw + 60, 20);
  panel->flags.overlaycontrol = true;
  instance->panel = panel;
  // The two rectangles differ only at the right: the content runs over the full width of tw + 60
  // pixels, while the client area stops 40 pixels earlier at tw + 19.
  panel->contentRect = {0, 0, tw + 59, 19};
  panel->clientRect = {0, 0, tw + 19, 19};
  // DrawCaptionText gets no panel as an argument; the instance reaches it through the window's
  // attached data under this key, so it has to be set before the call.
  window->attachedData.Set(MTexturedStyle::kCaptionInstanceKey, MTaggedValue::FromOwned(instance));

  services.DrawCaptionText(textured, *window, drawer, textured.window.normalCaption, kDrawStateEnabled);
  ASSERT_EQ(drawer.texts.size(), 1u);
  // Centred in the whole width it would reach 30 + tw - 1 > tw + 19; so it
  // is centred in the free room of tw + 20 pixels: 10 on either side.
  EXPECT_TRUE(SameRect(drawer.texts[0].first, {10, 0, tw + 9, 19}));

  // A short title centred in the whole width stays there.
  drawer.texts.clear();
  // The free room now ends at tw + 49. Centred in the whole width the title covers 30 to tw + 29,
  // which fits, so it is not moved to the left.
  panel->clientRect = {0, 0, tw + 49, 19};
  services.DrawCaptionText(textured, *window, drawer, textured.window.normalCaption, kDrawStateEnabled);
  EXPECT_TRUE(SameRect(drawer.texts[0].first, {30, 0, tw + 29, 19}));
}

TEST(RotaryPointer, SelectorAtRTimesTheHalfSizesAroundTheCentre) {
  MStyleRotaryDefinition rotary;  // base angle pi/4, ratio 0.5
  rotary.selector.images[MStyleStateImage::Normal].width = 4;
  rotary.selector.images[MStyleStateImage::Normal].height = 4;
  const struct {
    double v;
    int32_t dx, dy;  // N(N(20 x -cos a) x 0.5), N(N(20 x -sin a) x 0.5)
  } cases[] = {{0.5, 0, -10}, {0.0, -7, 7}, {1.0, 7, 7}};
  for (const auto& c : cases) {
    const MRect r = MTexturedControlServices::RotaryPointerRect(rotary, c.v, {50, 40}, 20, 20);
    // The selector is 4 pixels wide and high, so it starts 2 before the computed point and its
    // last pixel is 3 after its start.
    EXPECT_EQ(r.left, 50 + c.dx - 2) << c.v;
    EXPECT_EQ(r.top, 40 + c.dy - 2) << c.v;
    EXPECT_EQ(r.right, r.left + 3) << c.v;
    EXPECT_EQ(r.bottom, r.top + 3) << c.v;
  }
}

// A horizontal bar of 100 pixels with arrows of 10.
class ScrollBarLogicTest : public ::testing::Test {
 protected:
  // The range is 10 to 20 and the position 15, so the position can move either way before it meets
  // a limit.
  ScrollBarLogicTest() : bar(nullptr, MString("bar"), 1, 10, 20, 15, 1, 1) { bar.size = {100, 12}; }
  // Passes the event straight to the bar with an arrow length of 10, the same length the tests
  // give UpdateThumb; a different one would put arrows and thumb out of step. The event's y is not
  // set.
  void Mouse(uint32_t type, int32_t x) {
    MInputEvent event;
    event.type = type;
    event.x = x;
    bar.HandleMouse(10, event);
  }
  MScrollBar bar;
};

TEST_F(ScrollBarLogicTest, AShortThumbGrowsOnBothSidesAndStaysInsideTheTrack) {
  // For position 50 the track has 80 pixels for 100 steps, so the thumb starts at 50 x 0.8 = 40
  // and ends at 40.8 within the track. Growing by 9.1 gives 30.9 and 49.9, rounded to 31 and 50;
  // the arrow's 10 pixels added make 41 and 60. The thumb has 20 pixels in all three rows, because
  // at a track end it is shifted and not cut.
  const struct {
    int32_t minimum, maximum, position;
    int32_t start, end;
  } cases[] = {
      // n = 100, page 1: 0.8 pixels grow by 9.1 on each side.
      {0, 99, 0, 10, 29},   // pushed right from the track start
      {0, 99, 50, 41, 60},  // 30.9 .. 49.9
      {0, 99, 99, 71, 90},  // pushed left from the track end
  };
  for (const auto& c : cases) {
    bar.minimum = c.minimum;
    bar.maximum = c.maximum;
    bar.scrollPosition = c.position;
    bar.UpdateThumb(10, 20);
    EXPECT_EQ(bar.thumbStart, c.start) << c.position;
    EXPECT_EQ(bar.thumbEnd, c.end) << c.position;
  }
}

TEST_F(ScrollBarLogicTest, DraggedToTheTrackStartTheBarOfTenToTwentyGetsTen) {
  // The press below is placed relative to thumbStart, so the thumb must be computed first.
  bar.UpdateThumb(10, 20);
  // Grabs the thumb 3 pixels from its start. That distance is kept while dragging, so the move to
  // x = 13 puts the thumb's start at 10, where the track begins, and yields the minimum.
  Mouse(kInputLeftDown, bar.thumbStart + 3);
  EXPECT_EQ(bar.dragging, 1);
  Mouse(kInputMove, 13);  // the grab point on the track start
  EXPECT_EQ(bar.GetPosition(), 10);
  Mouse(kInputLeftUp, 13);
  EXPECT_EQ(bar.dragging, 0);
  // -1 stands for no grab; the offset is expected to be dropped together with the dragging state.
  EXPECT_EQ(bar.grabOffset, -1);
}

TEST_F(ScrollBarLogicTest, AClickOnAnArrowStepsOnceAndOnTheTrackPages) {
  bar.UpdateThumb(10, 20);
  Mouse(kInputLeftDown, 3);
  Mouse(kInputLeftUp, 3);
  // From 15 the back arrow steps to 14. The release adds no step of its own, and x = 97 lies on
  // the forward arrow, which leads back to 15.
  EXPECT_EQ(bar.GetPosition(), 14);
  Mouse(kInputLeftDown, 97);
  Mouse(kInputLeftUp, 97);
  EXPECT_EQ(bar.GetPosition(), 15);
  // Held over the back arrow, every move steps again.
  Mouse(kInputLeftDown, 3);
  // The press has already stepped from 15 to 14, and this move, still within the arrow's 10
  // pixels, steps on to 13.
  Mouse(kInputMove, 4);
  EXPECT_EQ(bar.GetPosition(), 13);
  Mouse(kInputLeftUp, 4);
  bar.pageSize = 3;
  // Position and page size have changed since the last call, so the thumb is computed again before
  // its end is used to aim at the track behind it.
  bar.UpdateThumb(10, 20);
  Mouse(kInputLeftDown, bar.thumbEnd + 2);
  // One page of 3 on from position 13.
  EXPECT_EQ(bar.GetPosition(), 16);
}

TEST_F(ScrollBarLogicTest, CursorByPlace) {
  // The thumb is set by hand, so this test depends only on how a place is classified: 5 and 95 are
  // on the arrows, 20 and 70 on the bare track, 50 on the thumb.
  bar.thumbStart = 40;
  bar.thumbEnd = 60;
  const struct {
    int32_t x;
    MStdCursor cursor;
  } cases[] = {{5, MStdCursor::Link},
               {95, MStdCursor::Link},
               {20, MStdCursor::Arrow},
               {50, MStdCursor::Move},
               {70, MStdCursor::Arrow}};
  for (const auto& c : cases) EXPECT_EQ(bar.GetCursorAt(10, c.x, 6), c.cursor) << c.x;
  bar.dragging = 1;
  // The same x = 5 gave the link cursor before; during a drag the place under the mouse no longer
  // counts.
  EXPECT_EQ(bar.GetCursorAt(10, 5, 6), MStdCursor::Move);
}

TEST_F(BackgroundTest, CheckBoxesTakeTheRadioImagesInAGroupAndTheirOwnSymbolFirst) {
  const MColor radio = MColor::FromRGBA(1, 2, 3, 255), check = MColor::FromRGBA(4, 5, 6, 255);
  const MColor on = MColor::FromRGBA(7, 8, 9, 255);
  Paint(textured.radioButtonImages[MTexturedStyle::kCheckBoxImage], radio);
  Paint(textured.checkBoxImages[MTexturedStyle::kCheckBoxImage], check);
  Paint(textured.checkBoxImages[MTexturedStyle::kCheckBoxOn], on);
  // The box reads its state through a link to this variable, which is declared first and so
  // outlives the box.
  uint8_t state = 1;
  MCheckBox box(nullptr, MString("box"), MContentRef(), MValueLink<uint8_t>(&state));
  box.style = &textured;
  box.size = {60, 16};
  services.DrawControlBackground(textured, box, drawer);
  // The first fill is the box image and the second the symbol, which comes from the check box's
  // own images and is as wide as the icon size metric.
  ASSERT_EQ(drawer.fills.size(), 2u);
  EXPECT_EQ(drawer.fills[0].color, check);
  EXPECT_EQ(drawer.fills[1].color, on);  // the "on" symbol for state 1
  EXPECT_EQ(drawer.fills[1].rect.left, 0);
  EXPECT_EQ(drawer.fills[1].rect.right, textured.GetMetric(MStdMetric::CheckBoxIconSize));

  MCheckBoxGroup group;
  // Joining a group is the only change between the two draws, so the different first colour must
  // come from it.
  box.group = &group;
  drawer.fills.clear();
  services.DrawControlBackground(textured, box, drawer);
  ASSERT_FALSE(drawer.fills.empty());
  EXPECT_EQ(drawer.fills[0].color, radio);
  // The group is declared after the box and is destroyed before it, so the box must let go of it
  // first.
  box.group = nullptr;
}

TEST_F(BackgroundTest, RotatorImageScaledIntoTheControlAndThePointerFromItsCentre) {
  const MColor image = MColor::FromRGBA(11, 0, 0, 255), selector = MColor::FromRGBA(12, 0, 0, 255);
  Paint(textured.rotator.image, image);
  Paint(textured.rotator.selector, selector);
  Paint(textured.rotator.valueButton, MColor{});
  textured.rotator.image.images[MStyleStateImage::Normal].width = 40;
  textured.rotator.image.images[MStyleStateImage::Normal].height = 40;
  textured.rotator.selector.images[MStyleStateImage::Normal].width = 4;
  textured.rotator.selector.images[MStyleStateImage::Normal].height = 4;
  // A height of 0 leaves no strip for the value, so the dial may use all 60 rows and its centre is
  // (50, 30).
  textured.rotator.valueButton.images[MStyleStateImage::Normal].height = 0;
  // The arc cosine of -1 is pi, so the base angle is pi/4.
  textured.rotator.baseAngle = std::acos(-1.0) / 4;
  textured.rotator.selectorRatio = 0.5;
  Probe rotator(nullptr, MString("r"), 100, 60);
  rotator.style = &textured;
  rotator.controlType = MControlType::Rotator;
  services.DrawControlBackground(textured, rotator, drawer);
  // One fill for the dial and one for the pointer; the value button, painted in the default
  // colour, adds none. In the worked numbers below, N takes a half upwards, so -10.5 becomes -10
  // but 10.5 becomes 11, and the pointer's offsets differ in size although the angle is diagonal.
  ASSERT_EQ(drawer.fills.size(), 2u);
  // 40 x 40 scaled by min(100 / 40, 60 / 40) = 1.5: half sizes 30 around (50, 30).
  EXPECT_TRUE(SameRect(drawer.fills[0].rect, {20, 0, 80, 60}));
  // Value 0: a = -pi/4; N(N(30 x -0.7071) x 0.5) = N(-10.5) = -10, N(N(21.2) x 0.5) = N(10.5) = 11.
  EXPECT_TRUE(SameRect(drawer.fills[1].rect, {50 - 10 - 2, 30 + 11 - 2, 50 - 10 + 1, 30 + 11 + 1}));
}

// With a value button, the value's text has the strip of its height under
// the dial, and the dial fits above it.
TEST_F(BackgroundTest, RotatorDialFitsAboveItsValueStrip) {
  const MColor image = MColor::FromRGBA(11, 0, 0, 255);
  Paint(textured.rotator.image, image);
  Paint(textured.rotator.selector, MColor::FromRGBA(12, 0, 0, 255));
  Paint(textured.rotator.valueButton, MColor{});
  textured.rotator.image.images[MStyleStateImage::Normal].width = 40;
  textured.rotator.image.images[MStyleStateImage::Normal].height = 40;
  // Takes 20 of the 60 rows for the strip, rows 40 to 59. The 40 rows above just hold the image of
  // 40 x 40, so it keeps its size, while without the strip it would be enlarged by 1.5.
  textured.rotator.valueButton.images[MStyleStateImage::Normal].height = 20;
  Probe rotator(nullptr, MString("r"), 100, 60);
  rotator.style = &textured;
  rotator.controlType = MControlType::Rotator;
  services.DrawControlBackground(textured, rotator, drawer);
  ASSERT_FALSE(drawer.fills.empty());
  // Centre (50, (60 - 20) / 2); 40 x 40 scaled by min(100 / 40, 40 / 40) = 1.
  EXPECT_EQ(drawer.fills[0].color, image);
  EXPECT_TRUE(SameRect(drawer.fills[0].rect, {30, 0, 70, 40}));
  MRect outer, inner;
  // Both the outer and the inner rectangle are expected to be the strip alone and not the dial's
  // area.
  textured.GetClientRects(rotator, outer, inner);
  EXPECT_TRUE(SameRect(inner, {0, 40, 99, 59}));
  EXPECT_TRUE(SameRect(outer, {0, 40, 99, 59}));
}

TEST_F(BackgroundTest, ScrollBarLocatorLiesOnTheUpdatedThumb) {
  const MColor locator = MColor::FromRGBA(13, 0, 0, 255);
  Paint(textured.hscrollbar.locator, locator);
  textured.hscrollbar.arrowSize = 10;
  textured.hscrollbar.minimalLocatorLength = 20;
  // The same range, position, arrow length and minimum length as in the thumb test's middle row,
  // so the locator must cover 41 to 60. UpdateThumb is not called here: drawing has to bring the
  // thumb up to date by itself.
  MScrollBar bar(nullptr, MString("bar"), 1, 0, 99, 50, 1, 1);
  bar.style = &textured;
  bar.size = {100, 12};
  services.DrawControlBackground(textured, bar, drawer);
  ASSERT_FALSE(drawer.fills.empty());
  // The locator is drawn last, over the rest of the bar, hence back().
  EXPECT_EQ(drawer.fills.back().color, locator);
  EXPECT_TRUE(SameRect(drawer.fills.back().rect, {41, 0, 60, 11}));
}

TEST_F(BackgroundTest, TrackerSelectorSpansItsValuesOrFromZeroToItsOneValue) {
  using RealValue = MValueNumber<double, double, 0, 0>;
  const MColor selector = MColor::FromRGBA(14, 0, 0, 255);
  Paint(textured.tracker.selector, selector);
  // Without a border and a value button the track spans the full width, pixels 0 to 99, which the
  // expected numbers rely on.
  textured.tracker.borderSize = 0;
  textured.tracker.enableValueButton = 0;
  const struct {
    bool two;
    // 250 of 1000 is 99 x 0.25 = 24.75, cut to 24, and 500 is 49.5, cut to 49. With two values the
    // selector lies between them; with one it starts at 0.
    int32_t left, right;  // trunc(99 x 0.25), trunc(99 x 0.5)
  } cases[] = {{true, 24, 49}, {false, 0, 24}};
  for (const auto& c : cases) {
    auto* low = new RealValue(MValueLink<double>::Holding(250), 0, 1000);
    auto* high = c.two ? new RealValue(MValueLink<double>::Holding(500), 0, 1000) : nullptr;
    MTracker tracker(nullptr, MString("t"), low, true, high, true);
    tracker.style = &textured;
    tracker.size = {100, 10};
    drawer.fills.clear();
    services.DrawControlBackground(textured, tracker, drawer);
    ASSERT_FALSE(drawer.fills.empty());
    EXPECT_EQ(drawer.fills.back().color, selector);
    // The clip is checked and not the rectangle, since the clip limits which part of the selector
    // image is visible.
    EXPECT_EQ(drawer.fills.back().clip.left, c.left) << c.two;
    EXPECT_EQ(drawer.fills.back().clip.right, c.right) << c.two;
  }
}

// The dial stays round in a knob of any size: the square at the left, as
// high as the knob (as wide when the knob is narrower), whatever its
// image's width.
TEST_F(BackgroundTest, KnobDialIsTheSquareAtTheLeftValueButtonOverAllAndThePointerFromTheDialCentre) {
  const MColor image = MColor::FromRGBA(21, 0, 0, 255), button = MColor::FromRGBA(22, 0, 0, 255);
  const MColor selector = MColor::FromRGBA(23, 0, 0, 255);
  Paint(textured.knob.image, image);
  Paint(textured.knob.valueButton, button);
  Paint(textured.knob.selector, selector);
  // A width that differs from the expected dial of 40 pixels in the first row, so a dial taken
  // from the image would fail there.
  textured.knob.image.images[MStyleStateImage::Normal].width = 30;
  textured.knob.valueButton.images[MStyleStateImage::Normal].bitmaps.clear();
  textured.knob.selector.images[MStyleStateImage::Normal].width = 4;
  textured.knob.selector.images[MStyleStateImage::Normal].height = 4;
  textured.knob.baseAngle = std::acos(-1.0) / 4;
  textured.knob.selectorRatio = 0.5;
  const struct {
    int32_t w, h;
    // The side is the smaller of width and height: 40 for 60 x 40, which leaves the right part
    // free, and 30 for 30 x 40, which is centred vertically with (40 - 30) / 2 = 5 rows above it.
    MRect dial;
    MVector2DT<int32_t> centre, offset;
  } cases[] = {
      // Half size 20, value 0 (a = -pi/4): N(N(-14.1) x 0.5) = -7, N(N(14.1) x 0.5) = 7.
      {60, 40, {0, 0, 39, 39}, {20, 20}, {-7, 7}},
      // Half size 15: N(N(-10.6) x 0.5) = N(-5.5) = -5, N(N(10.6) x 0.5) = N(5.5) = 6.
      {30, 40, {0, 5, 29, 34}, {15, 20}, {-5, 6}},
  };
  for (const auto& c : cases) {
    Probe knob(nullptr, MString("k"), c.w, c.h);
    knob.style = &textured;
    knob.controlType = MControlType::Knob;
    drawer.fills.clear();
    services.DrawControlBackground(textured, knob, drawer);
    // The order is dial, value button, pointer, so the pointer stays on top of the button that
    // covers the whole knob.
    ASSERT_EQ(drawer.fills.size(), 3u);
    EXPECT_TRUE(SameRect(drawer.fills[0].rect, c.dial)) << c.w;
    EXPECT_TRUE(SameRect(drawer.fills[1].rect, {0, 0, c.w - 1, c.h - 1})) << c.w;
    // The pointer turns around the dial's centre and not the knob's: in the first row that is x =
    // 20, although the knob's middle is at 30.
    const int32_t x = c.centre.x + c.offset.x, y = c.centre.y + c.offset.y;
    EXPECT_TRUE(SameRect(drawer.fills[2].rect, {x - 2, y - 2, x + 1, y + 1})) << c.w;
  }
}

}  // namespace
