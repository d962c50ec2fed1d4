/*
 * Checks how axis renderers choose, place and draw their labels. The layout tests fill a plain
 * list with labels of a fixed extent, render it over a rectangle through one helper, and compare
 * the surviving values, rectangles and minor lines with positions worked out by hand. The label
 * set tests give the derived renderers a range and read back texts and positions between 0 and 1.
 * The last tests run the drawing step against a drawer that records fills, so that ticks can be
 * checked by rectangle and colour.
 */
#include "support/MStringPrinting.h"
// after the printer
#include "controls/content/MStaticAxis.h"
#include "editors/graph/MAxisRendererList.h"
#include "graphics/MDrawer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A content of a fixed size, so that the layout cases do not depend on a
// font.
class FixedSize : public MContentDrawer {
 public:
  FixedSize(int32_t w, int32_t h) : width(w), height(h) {}
  MContentDrawer* Clone() const override { return new FixedSize(width, height); }
  void Draw(const MContentRef&, MDrawer&, const MRect&) override {}
  // Overwrites both outputs whatever they held, so a label's rectangle follows from the test's
  // numbers alone.
  void ComputeSize(const MContentRef&, MDrawer&, int32_t& w, int32_t& h) override {
    w = width;
    h = height;
  }
  int32_t width, height;
};

MContentRef Sized(int32_t w, int32_t h) {
  MContentRef content;
  content.GetWritableData().SetCustomDrawer(new FixedSize(w, h), true);
  return content;
}

// Labels at the values, each `extent` wide and high.
void Fill(MAxisRendererList& renderer, const std::vector<double>& values, int32_t extent) {
  for (double v : values) renderer.AddLabel(Sized(extent, extent), v);
}

// Values in result order. A dropped label is simply absent, so one comparison covers both order
// and survival.
std::vector<double> Values(const MAxisRenderResult& result) {
  std::vector<double> values;
  for (const MAxisLabel* label : result.labels) values.push_back(label->value);
  return values;
}

// Reads the renderer's own labels, not a render result, so it lists the full set before a layout
// drops some.
std::vector<std::string> Texts(const MAxisRendererList& renderer) {
  std::vector<std::string> texts;
  for (const MAxisLabel* label : renderer.labels)
    texts.push_back(vellisant::test::ToUtf8(label->content.GetData().GetText()));
  return texts;
}

// Lays out with default options. Orientation 1 is a horizontal axis, 2 a vertical one. low and
// high bound the part of the 0 to 1 axis that fills the rectangle; they go in by address and live
// only for this call.
void RenderOn(MAxisRendererList& renderer, const MRect& rect, int32_t orientation, MAxisRenderResult& result,
              double low = 0.0, double high = 1.0) {
  MDrawer measuring;  // no style: no borders
  renderer.Render(measuring, rect, orientation, result, MAxisRenderOptions{}, &low, &high);
}

TEST(AxisRendererTest, EndLabelsKeepToTheEdgesAndOthersAreCentredOnTheirPixels) {
  MAxisRendererList renderer;
  Fill(renderer, {0.0, 0.5, 1.0}, 20);
  MAxisRenderResult result;
  RenderOn(renderer, {0, 30, 200, 40}, 1, result);
  ASSERT_EQ(Values(result), (std::vector<double>{0.0, 0.5, 1.0}));
  // The value-0 label starts on the first pixel, the value-1 label ends on
  // the last one.
  EXPECT_EQ(result.labels[0]->rectangle, (MRect{0, 30, 19, 40}));
  // The pixel is 200 * 0.5 = 100. A 20-pixel label centred there starts 10 before it and ends on
  // 109, both bounds inclusive.
  EXPECT_EQ(result.labels[1]->rectangle, (MRect{90, 30, 109, 40}));
  EXPECT_EQ(result.labels[2]->rectangle, (MRect{181, 30, 200, 40}));
  EXPECT_EQ(result.labels[1]->pixel, 100.0);
  EXPECT_EQ(result.labels[1]->fraction, 0.5);
  EXPECT_EQ(result.labels[1]->extent, 20u);
  EXPECT_FALSE(result.minorLinesFlag);
  EXPECT_EQ(result.minorLines.GetCount(), 0);

  // Vertically the places count up from the bottom edge and turn into rows:
  // 0 takes 0..19 up from the bottom, 0.5 40..59, 1 81..100.
  MAxisRenderResult column;
  RenderOn(renderer, {5, 10, 50, 110}, 2, column);
  ASSERT_EQ(Values(column), (std::vector<double>{0.0, 0.5, 1.0}));
  EXPECT_EQ(column.labels[0]->rectangle, (MRect{5, 91, 50, 110}));
  // Places 40..59 from the bottom become rows 110 - 59 = 51 to 110 - 40 = 70.
  EXPECT_EQ(column.labels[1]->rectangle, (MRect{5, 51, 50, 70}));
  EXPECT_EQ(column.labels[1]->pixel, 60.0);
  EXPECT_EQ(column.labels[2]->rectangle, (MRect{5, 10, 50, 29}));

  // A label alone at 0 is no end label: it is centred.
  MAxisRendererList lone;
  Fill(lone, {0.0}, 20);
  MAxisRenderResult single;
  RenderOn(lone, {0, 0, 200, 10}, 1, single);
  ASSERT_EQ(single.labels.GetCount(), 1);
  // Centred on pixel 0, the label covers -10..9. It reaches outside the rectangle and is not
  // pushed back in.
  EXPECT_EQ(single.labels[0]->rectangle, (MRect{-10, 0, 9, 10}));
}

TEST(AxisRendererTest, LabelsThatWouldOverlapDropFromTheTopDownKeepingTheGap) {
  MAxisRendererList renderer;
  renderer.minorLines = true;
  // At 20 pixels a step, 0.9 would take 165..194 and 0.8 would take 145..174, so both drop. 0.7
  // takes 125..154 and leaves up to 114, which 0.5 with 85..114 just meets. 0.3 takes 45..74. 0.1
  // with 5..34 clears that one but runs into the 0 label.
  Fill(renderer, {0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0}, 30);
  MAxisRenderResult result;
  RenderOn(renderer, {0, 0, 200, 10}, 1, result);
  // 1 takes 171..200 and leaves up to 160; 0 takes 0..29 and leaves from
  // 40; from 0.9 down each label needs 10 free pixels above it.
  EXPECT_EQ(Values(result), (std::vector<double>{0.0, 0.3, 0.5, 0.7, 1.0}));
  // The tightest pairs sit exactly on the limit: 0.3 ends on 74 and 0.5 starts on 85, which leaves
  // 85 - 74 - 1 = 10 free pixels.
  for (int32_t i = 0; i + 1 < result.labels.GetCount(); ++i)
    EXPECT_GE(result.labels[i + 1]->rectangle.left - result.labels[i]->rectangle.right - 1, 10) << i;
  // The dropped labels become the minor lines, in the order they dropped.
  std::vector<double> minor;
  for (const MAxisRenderResult::MinorLine& line : result.minorLines) {
    minor.push_back(line.value);
    EXPECT_DOUBLE_EQ(line.pixel, 200 * line.value);
  }
  EXPECT_EQ(minor, (std::vector<double>{0.9, 0.8, 0.6, 0.4, 0.2, 0.1}));
}

// A count axis 0 .. 16, labels 7 pixels wide (14 from "10"), the gap 10.
// At 19 pixels a step "1" fits beside "2" but not beside the "0" held at
// the left edge: where the zero yields, "1" shows instead. Where "1" meets
// "2" as well, or fits beside "0", the zero keeps its place.
TEST(AxisRendererTest, AZeroThatYieldsGivesWayToTheFirstStep) {
  const auto labelsOver = [](int32_t width, bool yields) {
    MAxisRendererList renderer;
    renderer.zeroYields = yields;
    // Sixteenths are exact in binary, so v * 16 below gives the step number back.
    for (int32_t i = 0; i <= 16; ++i) renderer.AddLabel(Sized(i < 10 ? 7 : 14, 7), i / 16.0);
    MAxisRenderResult result;
    RenderOn(renderer, {0, 0, width, 10}, 1, result);
    std::vector<int32_t> steps;
    for (double v : Values(result)) steps.push_back(int32_t(std::lround(v * 16)));
    return steps;
  };
  // 304 / 16 = 19. The "0" takes 0..6 and the gap blocks up to 16, while "1" centred on 19 starts
  // before 17. With the zero held, the next step shown is therefore 2.
  const std::vector<int32_t> held = labelsOver(304, false);
  ASSERT_GE(held.size(), 3u);
  EXPECT_EQ((std::vector<int32_t>(held.begin(), held.begin() + 3)), (std::vector<int32_t>{0, 2, 3}));
  // Only the first entry differs: "1" takes the place of "0" and the later steps stay.
  std::vector<int32_t> yielded = held;
  yielded.front() = 1;
  EXPECT_EQ(labelsOver(304, true), yielded);
  // 180 pixels make steps of 11.25, too close for "1" beside "2", which needs 7 + 10 = 17. 320
  // pixels make steps of 20, where "1" clears the "0". The option changes nothing in either case.
  for (int32_t width : {180, 320}) EXPECT_EQ(labelsOver(width, true), labelsOver(width, false)) << width;
  EXPECT_EQ(labelsOver(180, true).front(), 0);
}

TEST(AxisRendererTest, MinorLinesAreTheSubdivisionsWhenEveryLabelFits) {
  MAxisRendererList renderer;
  renderer.minorLines = true;
  Fill(renderer, {0.0, 0.5, 1.0}, 10);
  // Subdivisions belong to a label but hold axis values, not offsets from it: 0.625 on the 0.5
  // label lands on 200 * 0.625 = 125.
  renderer.labels[0]->minorValues.Add(0.25);
  renderer.labels[1]->minorValues.Add(0.625);
  renderer.labels[1]->minorValues.Add(0.75);
  MAxisRenderResult result;
  RenderOn(renderer, {0, 0, 200, 10}, 1, result);
  ASSERT_EQ(result.minorLines.GetCount(), 3);
  EXPECT_EQ(result.minorLines[0].pixel, 50.0);
  EXPECT_EQ(result.minorLines[1].pixel, 125.0);
  EXPECT_EQ(result.minorLines[2].value, 0.75);
  MAxisRenderResult column;
  RenderOn(renderer, {0, 0, 20, 100}, 2, column);
  ASSERT_EQ(column.minorLines.GetCount(), 3);
  EXPECT_EQ(column.minorLines[0].pixel, 75.0);  // rows from the bottom edge
  EXPECT_TRUE(column.minorLinesFlag);
}

TEST(AxisRendererTest, AZoomedRangeKeepsTheEndLabelsAtThePlacesOfZeroAndOne) {
  MAxisRendererList renderer;
  renderer.minorLines = true;
  Fill(renderer, {0.0, 0.2, 0.5, 0.7, 1.0}, 20);
  MAxisRenderResult result;
  RenderOn(renderer, {0, 0, 200, 10}, 1, result, 0.25, 0.75);
  // Fraction (v - 0.25) / 0.5: 0 sits at -100, 1 at 300.
  ASSERT_EQ(Values(result), (std::vector<double>{0.0, 0.2, 0.5, 0.7, 1.0}));
  // An end label keeps its edge alignment even when its place is outside the view. Centred on
  // -100, the 0 label would start on -110 instead.
  EXPECT_EQ(result.labels[0]->rectangle.left, -100);
  EXPECT_EQ(result.labels[4]->rectangle.right, 300);
  EXPECT_DOUBLE_EQ(result.labels[3]->fraction, 0.9);
  EXPECT_DOUBLE_EQ(result.labels[1]->pixel, -20.0);

  // Labels that drop outside the view make no minor line there.
  MAxisRendererList crowded;
  crowded.minorLines = true;
  // 1 takes 261..300, so 0.9 with 240..279 drops. 0.52 sits at 108, takes 88..127 and leaves up to
  // 77, so 0.5 with 80..119 drops too. 0.1 with -80..-41 runs into the 0 label, which ends on -61.
  Fill(crowded, {0.0, 0.1, 0.5, 0.52, 0.9, 1.0}, 40);
  MAxisRenderResult zoomed;
  RenderOn(crowded, {0, 0, 200, 10}, 1, zoomed, 0.25, 0.75);
  std::vector<double> minor;
  for (const MAxisRenderResult::MinorLine& line : zoomed.minorLines) minor.push_back(line.value);
  // 0.9 (fraction 1.3) and 0.1 (fraction -0.3) drop outside the view; 0.5
  // drops inside it, at its fraction 0.5.
  EXPECT_EQ(Values(zoomed), (std::vector<double>{0.0, 0.52, 1.0}));
  EXPECT_EQ(minor, (std::vector<double>{0.5}));
}

TEST(AxisRendererTest, ARendererWithoutLabelsLaysOutAndDrawsNothing) {
  MAxisRendererList renderer;
  renderer.minorLines = true;
  MAxisRenderResult result;
  RenderOn(renderer, {0, 0, 200, 10}, 1, result);
  EXPECT_EQ(result.labels.GetCount(), 0);
  EXPECT_EQ(result.minorLines.GetCount(), 0);
  MDrawer drawer;
  // With no label to take a size or alignment from, returning normally is the whole check.
  renderer.DrawAxis(drawer, {0, 0, 200, 10}, 1, MAxisRenderOptions{});
}

// --- the label sets --------------------------------------------------------------------------

TEST(AxisRendererTest, ThePeakScaleHasSilenceAndTwentyOneDecibelLabels) {
  MAxisRendererVolumedB renderer(0);
  EXPECT_TRUE(renderer.minorLines);
  ASSERT_EQ(renderer.labels.GetCount(), 22);
  const std::vector<std::string> texts = Texts(renderer);
  EXPECT_EQ(texts[0], "silence");
  EXPECT_EQ(renderer.labels[0]->value, 0.0);
  for (int32_t i = 1; i <= 21; ++i) {
    // Index 0 is silence, so the decibels start at index 1: i = 1 gives -120 and i = 21 gives 0.
    const int32_t d = -120 + 6 * (i - 1);
    EXPECT_EQ(texts[i], std::to_string(d) + " dB");
    // The position is the square root of the gain, which leaves the quiet levels more room: -120
    // dB is a gain of 0.000001 and a position of 0.001.
    EXPECT_NEAR(renderer.labels[i]->value, std::sqrt(std::pow(10.0, d * 0.05)), 1e-15) << d;
  }
  EXPECT_NEAR(renderer.labels[1]->value, 0.001, 1e-15);
  EXPECT_EQ(renderer.labels[21]->value, 1.0);
  // Labels are texts with flags 24.
  EXPECT_EQ(renderer.labels[5]->content.GetData().textFlags, 24);
}

TEST(AxisRendererTest, DecibelValuesRoundTheEndsAndKeepZeroOnTheRaster) {
  struct Case {
    double lo, hi;
    int32_t step;
    std::vector<std::string> texts;
    std::vector<double> values;
  };
  // The first label is the first multiple of the step at or above lo, but positions use the
  // unrounded range: -17.5 to 3.4 in steps of 5 starts at -15, placed at (-15 + 17.5) / 20.9. A
  // step of 0 or less gives no labels.
  const Case cases[] = {
      {-20, 0, 6, {"-18 dB", "-12 dB", "-6 dB", "0 dB"}, {0.1, 0.4, 0.7, 1.0}},
      {-17.5, 3.4, 5, {"-15 dB", "-10 dB", "-5 dB", "0 dB"}, {2.5 / 20.9, 7.5 / 20.9, 12.5 / 20.9, 17.5 / 20.9}},
      {-20, 0, 5, {"-20 dB", "-15 dB", "-10 dB", "-5 dB", "0 dB"}, {0.0, 0.25, 0.5, 0.75, 1.0}},
      {3, 9, 3, {"3 dB", "6 dB", "9 dB"}, {0.0, 0.5, 1.0}},
      {-20, 0, 0, {}, {}},
      {-20, 0, -5, {}, {}},
  };
  for (const Case& c : cases) {
    MAxisRendererVolumedBValues renderer;
    renderer.SetRange(c.lo, c.hi, c.step, true);
    EXPECT_EQ(Texts(renderer), c.texts) << c.lo << " " << c.step;
    ASSERT_EQ(renderer.labels.GetCount(), int32_t(c.values.size()));
    for (size_t i = 0; i < c.values.size(); ++i) EXPECT_NEAR(renderer.labels[int32_t(i)]->value, c.values[i], 1e-15);
  }
  // Without the unit only the numbers; a new range replaces the labels.
  MAxisRendererVolumedBValues plain;
  plain.SetRange(-20, 0, 6, true);
  plain.SetRange(-2, 2, 2, false);
  EXPECT_EQ(Texts(plain), (std::vector<std::string>{"-2", "0", "2"}));
}

TEST(AxisRendererTest, FrequenciesKeepTheFixedMarksInsideTheRangeWithTheirSubdivisions) {
  // The range is given as base-10 logarithms, so 1k lies halfway: (3 - 2) / (4 - 2) = 0.5.
  const double lo = std::log10(100.0), hi = std::log10(10000.0);
  MAxisRendererFrequencyLog renderer(lo, hi);
  EXPECT_TRUE(renderer.minorLines);
  EXPECT_EQ(Texts(renderer), (std::vector<std::string>{"100", "200", "500", "1k", "2k", "5k", "10k"}));
  // The end marks have to hit 0 and 1 exactly; an inner mark may be off by rounding.
  EXPECT_EQ(renderer.labels[0]->value, 0.0);
  EXPECT_EQ(renderer.labels[6]->value, 1.0);
  EXPECT_NEAR(renderer.labels[3]->value, 0.5, 1e-15);
  std::vector<std::vector<int>> hertz;
  for (const MAxisLabel* label : renderer.labels) {
    std::vector<int> each;
    // Undoes the logarithmic scale to compare in hertz. Rounding absorbs the small errors of the
    // logarithm and the power.
    for (double v : label->minorValues) each.push_back(int(std::lround(std::pow(10.0, lo + v * (hi - lo)))));
    hertz.push_back(each);
  }
  const std::vector<std::vector<int>> expected = {
      {}, {300, 400}, {600, 700, 800, 900}, {}, {3000, 4000}, {6000, 7000, 8000, 9000}, {}};
  EXPECT_EQ(hertz, expected);
  // The whole audio range holds every mark; the last has no subdivision.
  MAxisRendererFrequencyLog full(std::log10(20.0), std::log10(20000.0));
  // 20, 50, 100 and so on up to 20k make ten marks. Index 1 is 50, subdivided at 60, 70, 80 and
  // 90.
  EXPECT_EQ(full.labels.GetCount(), 10);
  EXPECT_EQ(full.labels[1]->minorValues.GetCount(), 4);
  EXPECT_EQ(full.labels[9]->minorValues.GetCount(), 0);
}

TEST(AxisRendererTest, PercentsAndIntegersStepFromTheStartAndRejectAStepBelowOne) {
  MAxisRendererPercents percents;
  percents.SetRange(-100, 100, 20);
  ASSERT_EQ(percents.labels.GetCount(), 11);
  EXPECT_EQ(Texts(percents)[5], "0%");
  // (0 + 100) / 200 = 0.5, the sixth of eleven labels.
  EXPECT_EQ(percents.labels[5]->value, 0.5);
  EXPECT_EQ(Texts(percents).front(), "-100%");
  EXPECT_EQ(percents.labels[10]->value, 1.0);

  MAxisRendererIntegers integers;
  integers.SetRange(0, 16, 4);
  EXPECT_EQ(Texts(integers), (std::vector<std::string>{"0", "4", "8", "12", "16"}));
  EXPECT_EQ(integers.labels[1]->value, 0.25);

  struct Case {
    int32_t from, to, step;
    std::vector<std::string> texts;
  };
  // A range of one point has no length to divide by, so 5 to 5 places its single label at 0. A
  // start above the end gives no label.
  for (const Case& c : {Case{0, 16, 0, {}}, Case{0, 16, -1, {}}, Case{5, 5, 1, {"5"}}, Case{5, 3, 1, {}}}) {
    integers.SetRange(c.from, c.to, c.step);
    EXPECT_EQ(Texts(integers), c.texts) << c.from << " " << c.to << " " << c.step;
    if (!c.texts.empty()) {
      EXPECT_EQ(integers.labels[0]->value, 0.0);
    }
  }
  // The rejected step still clears the eleven labels set above. It is rejected even though a range
  // of one point needs no step, while a step of 3 gives one label.
  percents.SetRange(7, 7, 0);
  EXPECT_EQ(percents.labels.GetCount(), 0);
  percents.SetRange(7, 7, 3);
  EXPECT_EQ(Texts(percents), (std::vector<std::string>{"7%"}));
}

// --- DrawAxis ----------------------------------------------------------------------------------

// Notes the fills and the rectangles contents are drawn into.
class TickDrawer : public MDrawer {
 public:
  // The braces list blue, green, red and alpha, so this colour has red 30 and alpha 200.
  MColor GetColor(MStdColor) const override { return {10, 20, 30, 200}; }
  void FillRectangle(const MRect& rect, MColor color, MColorOp op) override {
    fills.push_back(rect);
    colors.push_back(color);
    ops.push_back(op);
  }
  std::vector<MRect> fills;
  std::vector<MColor> colors;
  std::vector<MColorOp> ops;
};

TEST(AxisRendererTest, DrawAxisPutsATickAtEveryLabelOnTheSideTheOptionsSay) {
  MAxisRendererList renderer;
  Fill(renderer, {0.0, 0.5, 1.0}, 10);
  struct Case {
    int32_t orientation;
    bool mirrored;
    MRect middle;
  };
  const MRect rect{0, 0, 100, 100};
  // The middle label's pixel is 50 in each case. The tick is two pixels deep, against the bottom
  // or right edge at 99..100, or against the opposite edge at 0..1 when mirrored.
  for (const Case& c : {Case{1, false, {50, 99, 50, 100}}, Case{1, true, {50, 0, 50, 1}},
                        Case{2, false, {99, 50, 100, 50}}, Case{2, true, {0, 50, 1, 50}}}) {
    TickDrawer drawer;
    MAxisRenderOptions options;
    options.mirrored = c.mirrored;
    renderer.DrawAxis(drawer, rect, c.orientation, options);
    ASSERT_EQ(drawer.fills.size(), 3u);
    EXPECT_EQ(drawer.fills[1], c.middle) << c.orientation << c.mirrored;
    // Half of the style colour's alpha: 201 * 128 / 256 = 100 with the fraction cut off.
    EXPECT_EQ(drawer.colors[1].alpha, (201 * 128) / 256);
    EXPECT_EQ(drawer.colors[1].red, 30);
    EXPECT_EQ(drawer.ops[1], MColorOp::Alphablend);
  }
  // A vertical axis puts its labels right, centred, in the renderer's own
  // contents; without ticks nothing is filled.
  EXPECT_EQ(renderer.labels[1]->content.GetData().alignment, uint8_t(MAlignment::RightCenter));
  TickDrawer quiet;
  MAxisRenderOptions options;
  options.ticks = false;
  renderer.DrawAxis(quiet, rect, 1, options);
  EXPECT_TRUE(quiet.fills.empty());
}

TEST(AxisRendererTest, TheStaticAxisDrawsThroughItsRenderer) {
  MAxisRendererList renderer;
  Fill(renderer, {0.0, 1.0}, 4);
  MControl parent{nullptr, MString("parent")};
  // The axis holds the renderer by pointer. Locals are destroyed in reverse order, so the axis
  // goes before its parent and its renderer.
  MStaticAxis axis(&parent, MString("axis"), &renderer);
  axis.size = {60, 12};
  // Set by hand, as no layout runs here. The bounds are inclusive, so 0..59 by 0..11 matches the
  // size of 60 by 12.
  axis.clientRect = {0, 0, 59, 11};
  TickDrawer drawer;
  axis.DrawContent(drawer);
  ASSERT_EQ(drawer.fills.size(), 2u);
  // Value 1 sits on the last column, 59, and its tick takes the two bottom rows.
  EXPECT_EQ(drawer.fills[1], (MRect{59, 10, 59, 11}));  // horizontal: wider than high
}

}  // namespace
