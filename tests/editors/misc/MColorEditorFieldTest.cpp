/*
 * Drives the colour field without a window, from conversion and painting to mouse input and the
 * final drawing. The fixture writes the field's bytes and mode directly, repaints both bitmaps,
 * sends events by hand and reads pixels back. Expected colours are built with MColor::SetHSV, so
 * the tests fix which values belong to a pixel and not how they are rounded. State carries over
 * between steps of a test, so Set comes first wherever a known start matters.
 */
#include "controls/core/ControlFixture.h"
#include "editors/misc/MColorEditorField.h"
#include "graphics/GraphicsTestSupport.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"

#include <gtest/gtest.h>

using namespace vellisant::test;

namespace {

struct Rgba {
  int r, g, b, a;
  bool operator==(const Rgba&) const = default;
};
Rgba Of(MColor c) { return {c.red, c.green, c.blue, c.alpha}; }
// The ring and the ticks are alpha-blended at 255, which may round a
// channel down by one.
::testing::AssertionResult Blended(Rgba got, Rgba want) {
  // The tolerance goes downwards only: 254 passes for 255, but 1 does not pass for 0. Alpha has no
  // tolerance.
  auto near = [](int a, int b) { return a <= b && b - a <= 1; };
  if (near(got.r, want.r) && near(got.g, want.g) && near(got.b, want.b) && got.a == want.a)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << got.r << "," << got.g << "," << got.b << "," << got.a << " is not " << want.r
                                       << "," << want.g << "," << want.b << "," << want.a;
}

const MColor kShape = MColor::FromRGBA(0, 0, 200, 255);

MColor HSV(int h, int s, int v) {
  MColor c = MColor::FromRGBA(0, 0, 0, 255);
  c.SetHSV(uint8_t(h), uint8_t(s), uint8_t(v));
  return c;
}

class ShapeDrawer : public MDrawerToMBitmap {
 public:
  explicit ShapeDrawer(MBitmap* target) : MDrawerToMBitmap(target) {}
  MColor GetColor(MStdColor id) const override {
    return id == MStdColor::Shape ? kShape : MColor::FromRGBA(0, 0, 0, 255);
  }
};

// Counts the change notifications instead of queueing them.
class CountingField : public MColorEditorField {
 public:
  using MColorEditorField::MColorEditorField;
  // Counting on the spot means that the tests need not run the event processor before they look.
  void PostNotify() override { ++notifications; }
  int notifications = 0;
};

class ColorEditorFieldTest : public ControlTest {
 protected:
  // Bypasses SetColor and the mouse, so it adds no notification. Both paint calls are needed, as
  // writing the bytes alone leaves the old colours in the bitmaps.
  void Set(int h, int s, int v, uint32_t m) {
    field.hue = uint8_t(h), field.saturation = uint8_t(s), field.value = uint8_t(v), field.mode = m;
    field.PaintSquare();
    field.PaintStrip();
  }
  bool Send(uint32_t type, int32_t x, int32_t y) {
    MInputEvent event;
    event.type = type;
    event.x = x;
    event.y = y;
    event.modifiers = 1;
    return field.HandleEvent(event);
  }
  void Draw() {
    canvas.Create({312, 256}, false);
    Fill(canvas, MColor::FromRGBA(1, 2, 3, 255));
    // Right and bottom are inclusive here: 0 to 311 and 0 to 255 cover the 312 by 256 canvas.
    field.clientRect = {0, 0, 311, 255};
    ShapeDrawer drawer(&canvas);
    field.DrawContent(drawer);
  }
  Rgba At(int32_t x, int32_t y) const { return Of(canvas.GetColorAt(x, y)); }

  CountingField field{nullptr, MString("field")};
  MBitmap canvas;
};

TEST_F(ColorEditorFieldTest, StartsAsAPassiveSquareAndStripOfFixedSize) {
  EXPECT_EQ(field.hue, 0);
  EXPECT_EQ(field.saturation, 128);
  EXPECT_EQ(field.value, 128);
  EXPECT_EQ(field.mode, 0u);
  EXPECT_EQ(field.controlType, MControlType::NoBackground);
  EXPECT_FALSE(field.flags.tabstop);
  int32_t w = 0, h = 0;
  field.GetContentSize(w, h);
  EXPECT_EQ(w, 312);
  EXPECT_EQ(h, 256);
  // Both bitmaps are painted before the constructor returns.
  EXPECT_EQ(Of(field.square.GetColorAt(200, 0)), Of(HSV(0, 200, 255)));
  // The strip runs upwards, value c being in row 255 - c.
  EXPECT_EQ(Of(field.strip.GetColorAt(0, 255 - 85)), Of(HSV(85, 255, 255)));
}

TEST_F(ColorEditorFieldTest, RgbToHsvKeepsWhatTheColourCannotTell) {
  struct Case {
    Rgba rgb;
    int hue, saturation, value;  // from a start of hue 10, saturation 20, value 30
  } cases[] = {
      {{255, 0, 0, 255}, 0, 255, 255},     {{0, 255, 0, 255}, 85, 255, 255},
      {{0, 0, 255, 255}, 170, 255, 255},   {{255, 255, 0, 255}, 42, 255, 255},   // red wins the tie
      {{0, 255, 255, 255}, 127, 255, 255}, {{255, 0, 255, 255}, 214, 255, 255},  // -42 wraps
      {{255, 0, 1, 255}, 0, 255, 255},                                           // -255 / 1530 truncates toward zero
      {{255, 0, 10, 255}, 255, 255, 255},   // -2550 / 1530 is -1: wraps to just below 256
      {{0, 0, 0, 255}, 10, 20, 0},          // black keeps hue and saturation
      {{128, 128, 128, 255}, 10, 0, 128},   // grey keeps the hue
      {{200, 100, 50, 255}, 14, 191, 200},  // 12750 / 900 and 38250 / 200 truncate
  };
  for (const Case& c : cases) {
    uint8_t h = 10, s = 20, v = 30;
    // For 200, 100, 50 the largest channel is 200 and the spread 150, so the hue is 255 * (100 -
    // 50) / (6 * 150) = 14 and the saturation 255 * 150 / 200 = 191. The start values are set
    // again for each case, so a kept 10 or 20 can come only from them.
    MColorEditorField::ApplyRGB(MColor::FromRGBA(uint8_t(c.rgb.r), uint8_t(c.rgb.g), uint8_t(c.rgb.b), 255), h, s, v);
    EXPECT_EQ(h, c.hue) << c.rgb.r << "," << c.rgb.g << "," << c.rgb.b;
    EXPECT_EQ(s, c.saturation) << c.rgb.r << "," << c.rgb.g << "," << c.rgb.b;
    EXPECT_EQ(v, c.value) << c.rgb.r << "," << c.rgb.g << "," << c.rgb.b;
  }
}

TEST_F(ColorEditorFieldTest, SetColorRepaintsWithoutNotifyingAndGetColorKeepsTheCallersAlpha) {
  field.SetColor(MColor::FromRGBA(0, 255, 255, 7));
  EXPECT_EQ(field.hue, 127);
  EXPECT_EQ(field.notifications, 0);
  // Mode 0: the square shows the new hue.
  EXPECT_EQ(Of(field.square.GetColorAt(255, 0)), Of(HSV(127, 255, 255)));
  // The nines have to be overwritten and 77 has to survive, as the field stores no alpha. The
  // expectation uses hue 127 and not cyan itself, because 127.5 was truncated and need not convert
  // back exactly.
  MColor out = MColor::FromRGBA(9, 9, 9, 77);
  field.GetColor(out);
  EXPECT_EQ(Of(out),
            Of(MColor::FromRGBA(HSV(127, 255, 255).red, HSV(127, 255, 255).green, HSV(127, 255, 255).blue, 77)));
}

TEST_F(ColorEditorFieldTest, SquareAndStripFollowTheModesTable) {
  // The strip shows hue in mode 0, saturation in mode 1 and value in mode 2; the square shows the
  // other two, with hue along x where it has it. The hue strip is drawn at full saturation and
  // value, the other strips with the current ones.
  struct Case {
    uint32_t mode;
    int x, y;
    MColor square;
    int row;
    MColor strip;
  } cases[] = {
      // hue 30, saturation 100, value 200; c = 255 - row
      {0, 40, 5, HSV(30, 40, 250), 5, HSV(250, 255, 255)},
      {1, 40, 5, HSV(40, 100, 250), 5, HSV(30, 250, 200)},
      {2, 40, 5, HSV(40, 250, 200), 5, HSV(30, 100, 250)},
      {2, 255, 255, HSV(255, 0, 200), 255, HSV(30, 100, 0)},
  };
  for (const Case& c : cases) {
    Set(30, 100, 200, c.mode);
    EXPECT_EQ(Of(field.square.GetColorAt(c.x, c.y)), Of(c.square)) << "mode " << c.mode;
    for (int x : {0, 23}) EXPECT_EQ(Of(field.strip.GetColorAt(x, c.row)), Of(c.strip)) << "mode " << c.mode;
  }
}

TEST_F(ColorEditorFieldTest, DragsClampToTheSquareAndTheStripZoneStartsAtTheLeftTicks) {
  struct Case {
    uint32_t mode;
    uint32_t type;
    int32_t x, y;
    int hue, saturation, value;  // from hue 30, saturation 100, value 200
  } cases[] = {
      {0, kInputMove, 100, -40, 30, 100, 255},      // above the square: top row
      {0, kInputMove, -20, 55, 30, 0, 200},         // left of it: x 0
      {0, kInputLeftDown, 256, 55, 30, 255, 200},   // the gap acts as x 255
      {0, kInputLeftDown, 263, 300, 30, 255, 0},    // still the gap, below: row 255
      {0, kInputLeftDown, 264, 10, 245, 100, 200},  // the left ticks are the strip
      {0, kInputMove, 900, -5, 255, 100, 200},      // far beyond the strip
      {1, kInputMove, 300, 55, 30, 200, 200},      {2, kInputMove, 300, 25, 30, 100, 230},
      {1, kInputMove, 12, 34, 12, 100, 221},       {2, kInputMove, 12, 34, 12, 221, 200},
  };
  for (const Case& c : cases) {
    Set(30, 100, 200, c.mode);
    field.notifications = 0;
    // Stands in for a recorded press; without the flag the field ignores the event.
    field.flags.leftPressed = true;
    EXPECT_TRUE(Send(c.type, c.x, c.y));
    EXPECT_EQ(field.hue, c.hue) << c.mode << ": " << c.x << "," << c.y;
    EXPECT_EQ(field.saturation, c.saturation) << c.mode << ": " << c.x << "," << c.y;
    EXPECT_EQ(field.value, c.value) << c.mode << ": " << c.x << "," << c.y;
    EXPECT_EQ(field.notifications, 1);
  }
}

TEST_F(ColorEditorFieldTest, ADragRepaintsTheOtherBitmap) {
  // In mode 0 the corner (255, 0) is full saturation and value, so it depends on the hue alone.
  Set(0, 255, 255, 0);
  field.flags.leftPressed = true;
  Send(kInputMove, 300, 255 - 85);  // hue 85 from the strip: the square turns green
  EXPECT_EQ(Of(field.square.GetColorAt(255, 0)), Of(HSV(85, 255, 255)));
  Set(0, 255, 100, 1);
  field.flags.leftPressed = true;
  Send(kInputMove, 0, 0);  // value 255 from the square: the strip brightens
  // Row 255 is saturation 0, hence white at value 255. A strip that was not repainted would still
  // show grey 100.
  EXPECT_EQ(Of(field.strip.GetColorAt(0, 255)), Of(HSV(0, 0, 255)));
  EXPECT_EQ(Of(field.strip.GetColorAt(0, 0)), Of(HSV(0, 255, 255)));
}

TEST_F(ColorEditorFieldTest, APressOrMoveWithoutTheLeftButtonHeldOnTheFieldDoesNothing) {
  Set(30, 100, 200, 0);
  field.flags.leftPressed = false;
  for (uint32_t type : {uint32_t(kInputLeftDown), uint32_t(kInputMove)}) {
    // The event counts as handled although it changes nothing. Were it obeyed, (10, 10) would give
    // saturation 10 and value 245.
    EXPECT_TRUE(Send(type, 10, 10));
    EXPECT_EQ(field.saturation, 100);
    EXPECT_EQ(field.value, 200);
  }
  EXPECT_EQ(field.notifications, 0);
}

TEST_F(ColorEditorFieldTest, TheRingIsWhiteOverDarkAndBlackOverLightAtLuma128) {
  const Rgba white{255, 255, 255, 255}, black{0, 0, 0, 255};
  struct Case {
    int value;  // a grey g under the ring has luma (65535 g) >> 16 = g - 1
    Rgba ring;
  } cases[] = {{0, white}, {128, white}, {129, black}, {255, black}};
  for (const Case& c : cases) {
    // Saturation 0 centres the ring at x 0 over a grey of the case's value, and the pixel read
    // lies four to the right, on the ring. Value 128 gives luma 127 and white, 129 gives 128 and
    // black.
    Set(0, 0, c.value, 0);
    Draw();
    EXPECT_TRUE(Blended(At(4, 255 - c.value), c.ring)) << c.value;
  }
  // Modes 1 and 2 place the ring at (hue, 255 - value) and (hue, 255 - saturation).
  Set(100, 0, 50, 1);
  Draw();
  EXPECT_TRUE(Blended(At(104, 205), white));
  Set(100, 0, 250, 2);
  Draw();
  EXPECT_TRUE(Blended(At(104, 255), black));
}

TEST_F(ColorEditorFieldTest, TheSquareStripAndTicksLandAtTheirColumns) {
  // The ring is around (30, 55) here, clear of the pixels read below.
  Set(30, 100, 200, 1);
  Draw();
  EXPECT_EQ(At(10, 20), Of(HSV(10, 100, 235)));
  const Rgba background{1, 2, 3, 255};
  for (int x : {256, 263, 305, 311}) EXPECT_EQ(At(x, 100), background) << x;
  EXPECT_EQ(At(272, 40), Of(HSV(30, 215, 200)));
  EXPECT_EQ(At(295, 40), Of(HSV(30, 215, 200)));
  // Ticks at the saturation's row, 155.
  for (int x : {264, 271, 296, 304}) EXPECT_TRUE(Blended(At(x, 155), Of(kShape))) << x;
  EXPECT_EQ(At(264, 154), background);
}

}  // namespace
