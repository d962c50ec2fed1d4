/*
 * Checks the built-in wave shapes and step curves against separately written formulas, then checks
 * how RenderSteps combines curves, step values and depth into one period of 8192 samples. Shapes
 * have 8192 samples and step curves 1024, so rendering has to stretch or shrink a curve to the
 * length of its step. The rendering tests set the generator's public fields directly and inspect
 * the returned buffer.
 */
#include "shapes/generator/MSignalGenerator.h"
#include "shapes/generator/ShapeFormulas.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace shapeformulas;

TEST(MSignalGeneratorTables, EveryShapeMatchesItsFormula) {
  // The points crowd around the places where shapes change: both ends, the quarter and half
  // period, and the 16-sample edges near 0, 4096 and 8191.
  const int points[] = {0,    1,    15,   16,   700,  1023, 1024, 2047, 2048, 2049, 3000,
                        4080, 4095, 4096, 4097, 4111, 5000, 6144, 7000, 8176, 8190, 8191};
  for (int shape = 0; shape < 16; ++shape) {
    const float* table = MSignalGenerator::GetBuiltInShape(shape);
    for (int n : points) EXPECT_NEAR(table[n], ExpectedShape(shape, n), 2e-6) << "shape " << shape << " at " << n;
  }
}

TEST(MSignalGeneratorTables, ShapeLandmarks) {
  const float* sine = MSignalGenerator::GetBuiltInShape(5);
  EXPECT_EQ(sine[0], 0.0f);
  EXPECT_EQ(sine[2048], 1.0f);
  EXPECT_EQ(sine[4096], 0.0f);
  EXPECT_EQ(sine[6144], -1.0f);
  const float* rectangle = MSignalGenerator::GetBuiltInShape(11);
  EXPECT_EQ(rectangle[15], 1.0f);
  EXPECT_EQ(rectangle[4095], 0.0f);
  // Negative zero compares equal to 0.0f, so the sign bit is tested to show that the second half
  // already starts on the negative side.
  EXPECT_TRUE(std::signbit(rectangle[4096]));
  EXPECT_EQ(rectangle[4111], -1.0f);
  EXPECT_EQ(rectangle[8191], 0.0f);
  const float* saw = MSignalGenerator::GetBuiltInShape(12);
  const float* fullSaw = MSignalGenerator::GetBuiltInShape(13);
  // Unlike the full saw, which ends near -1, this saw must stay above zero over the whole period.
  float lowest = 1.0f;
  for (int n = 0; n < 8192; ++n) lowest = std::min(lowest, saw[n]);
  EXPECT_GT(lowest, 0.0f);
  EXPECT_FLOAT_EQ(fullSaw[8191], float(-1.0 + 1.0 / 4096));
  const float* disharmonics = MSignalGenerator::GetBuiltInShape(8);
  EXPECT_EQ(disharmonics[0], 0.0f);
  EXPECT_EQ(disharmonics[8191], 0.0f);
  // The first noise sample comes from the state 2531011.
  EXPECT_FLOAT_EQ(MSignalGenerator::GetBuiltInShape(14)[0], float(((2531011u >> 16) & 0x7FFF) * 2.0 / 32767.0 - 1.0));
}

TEST(MSignalGeneratorTables, EveryStepCurveMatchesItsFormula) {
  // Avoid the points where frac(n x) jumps, where float rounding of x picks a side.
  const int points[] = {0, 1, 100, 255, 300, 511, 512, 600, 700, 900, 1000, 1022, 1023};
  for (int type = 0; type < 37; ++type) {
    const float* curve = MSignalGenerator::GetStepCurve(type);
    for (int i : points) EXPECT_NEAR(curve[i], ExpectedStep(type, i), 2e-6) << "type " << type << " at " << i;
  }
  const float* smooth = MSignalGenerator::GetStepCurve(13);
  EXPECT_FLOAT_EQ(MSignalGenerator::GetStepCurve(14)[0], smooth[0]);
  EXPECT_FLOAT_EQ(smooth[0], smooth[1023]);
  // The curve has 1024 points, so 511 is next to its middle, where it peaks; its two ends are
  // equal.
  EXPECT_NEAR(smooth[511], 1.0, 1e-5);
}

TEST(MSignalGeneratorTables, Names) {
  EXPECT_STREQ(MSignalGenerator::GetBuiltInShapeName(0), "Exponencial");
  EXPECT_STREQ(MSignalGenerator::GetBuiltInShapeName(5), "Sine");
  EXPECT_STREQ(MSignalGenerator::GetBuiltInShapeName(15), "Mess");
  // Names repeat, as types 21 and 25 are both "Wobble 1", so a name does not identify a type and
  // the index has to be used.
  const std::vector<std::pair<int, std::string>> steps = {
      {0, "Default"},          {2, "Linear down"},      {10, "1/4th down"},     {13, "Step left smooth"},
      {20, "Sine saw down"},   {21, "Wobble 1"},        {25, "Wobble 1"},       {28, "Wobble 4"},
      {29, "Wobble 1 mirror"}, {33, "Wobble 1 mirror"}, {36, "Wobble 4 mirror"}};
  for (const auto& [type, name] : steps) EXPECT_EQ(MSignalGenerator::GetStepTypeName(type), name) << type;
  // Out of range indexes are clamped into the tables.
  EXPECT_STREQ(MSignalGenerator::GetStepTypeName(99), "Wobble 4 mirror");
  EXPECT_STREQ(MSignalGenerator::GetBuiltInShapeName(-4), "Exponencial");
  EXPECT_EQ(MSignalGenerator::GetDefaultShapePosition(), 5.0);
}

// --- RenderSteps ---

class RenderStepsTest : public ::testing::Test {
 protected:
  std::vector<float> Render(double depth) {
    // 42 lies outside the range of rendered values, so samples that RenderSteps leaves unwritten
    // can be recognized.
    std::vector<float> out(8192, 42.0f);
    generator.RenderSteps(out.data(), depth);
    return out;
  }
  MSignalGenerator generator;
};

TEST_F(RenderStepsTest, StepBoundaries) {
  generator.StepItemCount = 3;
  generator.Item[0] = 0.25f;
  generator.Item[1] = -0.5f;
  generator.Item[2] = 1.0f;
  // Each value is item times depth, such as 0.25 * 0.5 = 0.125. Step k ends at 8192 * (k + 1) / 3
  // rounded down, so the steps differ by a sample but leave no gap.
  const std::vector<float> out = Render(0.5);
  // Ends 2730, 5461 and 8192.
  EXPECT_EQ(out[0], 0.125f);
  EXPECT_EQ(out[2729], 0.125f);
  EXPECT_EQ(out[2730], -0.25f);
  EXPECT_EQ(out[5460], -0.25f);
  EXPECT_EQ(out[5461], 0.5f);
  EXPECT_EQ(out[8191], 0.5f);
}

TEST_F(RenderStepsTest, ShapedStepsWithAndWithoutBase) {
  generator.StepItemCount = 1;
  generator.Item[0] = 1.0f;
  generator.Types[0] = 15;  // "Step left"
  generator.StepBaseLowest = 0;
  std::vector<float> out = Render(1.0);
  // With the base off, a curve runs from 0 to item times depth; this one is 0 in its first half
  // and 1 in its second.
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(out[4095], 0.0f);
  EXPECT_EQ(out[4096], 1.0f);
  EXPECT_EQ(out[8191], 1.0f);
  generator.StepBaseLowest = 1;
  out = Render(1.0);
  // With the base on, the curve starts from -1, so its zero half drops to -1 while its top stays
  // at the step's value.
  EXPECT_EQ(out[4095], -1.0f);
  EXPECT_EQ(out[4096], 1.0f);

  // A rising line in each of two steps, sampled at point q of 4096 as
  // curve[q * 1024 / 4096].
  generator.StepItemCount = 2;
  generator.Types[0] = generator.Types[1] = 1;
  generator.Item[0] = 0.5f;
  generator.Item[1] = -1.0f;
  generator.StepBaseLowest = 0;
  out = Render(0.8);
  for (int q : {0, 5, 2000, 4095}) {
    // The integer division picks the curve point without interpolating: q = 5 reads point 1, and q
    // = 2000 reads point 500, about 0.489.
    const double c = float(q / 4 / 1023.0);
    EXPECT_NEAR(out[q], c * 0.4, 1e-6) << q;
    EXPECT_NEAR(out[4096 + q], c * -0.8, 1e-6) << q;
  }
  generator.StepBaseLowest = 1;
  out = Render(0.8);
  // Sample 3000 reads curve point 750, about 0.733. The top is 0.5 * 0.8 = 0.4, so the span from
  // -1 is 1.4 and the result is about 0.026; the depth does not scale the base.
  EXPECT_NEAR(out[3000], float(float(750 / 1023.0) * 1.4) - 1.0f, 1e-6);
}

TEST_F(RenderStepsTest, DefaultTypeIgnoresTheBase) {
  generator.StepItemCount = 4;
  generator.StepBaseLowest = 1;
  // The steps use the initial items, which alternate between 1 and -1. Type 0 holds its value
  // flat, even with the base on.
  const std::vector<float> out = Render(1.0);
  EXPECT_EQ(out[0], 1.0f);
  EXPECT_EQ(out[2048], -1.0f);
  EXPECT_EQ(out[4096], 1.0f);
  EXPECT_EQ(out[8191], -1.0f);
}

TEST_F(RenderStepsTest, HostileCountsAndTypesStayInsideTheArrays) {
  // With no steps, or a negative number of them, the buffer is left untouched, so a caller must
  // not expect it to be cleared.
  generator.StepItemCount = 0;
  EXPECT_EQ(Render(1.0)[100], 42.0f);
  generator.StepItemCount = -5;
  EXPECT_EQ(Render(1.0)[100], 42.0f);
  // Beyond 32 steps only the 32 steps there are; types beyond the table
  // read as the last curve and negative types as the flat step.
  generator.StepItemCount = 1000;
  generator.Types[0] = 127;
  generator.Types[1] = -3;
  generator.StepBaseLowest = 0;
  const std::vector<float> out = Render(1.0);
  EXPECT_EQ(out[0], float(double(MSignalGenerator::GetStepCurve(36)[0]) * 1.0));
  // The 32 steps are 256 samples long, so this is the first sample of step 1, whose type is -3 and
  // whose item is -1.
  EXPECT_EQ(out[256], -1.0f);
  EXPECT_EQ(out[8191], -1.0f);  // step 31 ends the table
}

}  // namespace
