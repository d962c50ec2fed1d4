#include "shapes/generator/MSignalGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// The quarter-wave shapes from their defining function: rising quarter,
// its mirror, then the negated half.
double QuarterWave(const std::function<double(int)>& f, int n) {
  if (n <= 2048) return f(n);
  if (n <= 4096) return f(4096 - n);
  if (n <= 6144) return -f(n - 4096);
  return -f(8192 - n);
}

double S(int i) { return std::sin(i * kPi / 4096.0); }

// The shapes written out independently of the generator, at sample n.
double ExpectedShape(int shape, int n) {
  const double t = 2.0 * kPi * n / 8192.0;
  switch (shape) {
    case 0: return QuarterWave([](int i) { return std::pow(i / 2048.0, 4); }, n);
    case 1: return QuarterWave([](int i) { return i / 2048.0; }, n);
    case 2: return QuarterWave([](int i) { return std::pow(S(i), 8); }, n);
    case 3: return QuarterWave([](int i) { return std::pow(S(i), 4); }, n);
    case 4: return QuarterWave([](int i) { return S(i) * S(i); }, n);
    case 5: return std::sin(t);
    case 6: return 0.5 * std::sin(t) + 0.3 * std::sin(2 * t) + 0.1 * std::sin(4 * t);
    case 7:
      return 0.5 * std::sin(t) + 0.3 * std::sin(2 * t) + 0.1 * std::sin(4 * t) + 0.05 * std::sin(8 * t) +
             0.02 * std::sin(16 * t);
    case 8: {
      double v = 0.3 * std::sin(t) + 0.2 * std::sin(1.1 * t) + 0.2 * std::sin(1.2 * t) + 0.2 * std::sin(1.3 * t) +
                 0.1 * std::sin(1.4 * t);
      if (n < 1024) v *= n / 1023.0;
      if (n > 8191 - 1024) v *= (8191 - n) / 1023.0;
      return v;
    }
    case 9: return QuarterWave([](int i) { return std::sqrt(S(i)); }, n);
    case 10: return QuarterWave([](int i) { return std::pow(S(i), 0.2); }, n);
    case 11: {
      if (n < 16) return n / 15.0;
      if (n > 4095 - 16 && n < 4096) return (4095 - n) / 15.0;
      if (n >= 4096 && n < 4096 + 16) return -(n - 4096) / 15.0;
      if (n > 8191 - 16) return -(8191 - n) / 15.0;
      return n < 4096 ? 1.0 : -1.0;
    }
    case 12: return 1.0 - n / 8192.0;
    case 13: return 1.0 - n / 4096.0;
    case 14: {
      uint32_t x = 0;
      for (int i = 0; i <= n; ++i) x = x * 214013u + 2531011u;
      return ((x >> 16) & 0x7FFF) * 2.0 / 32767.0 - 1.0;
    }
    case 15: {
      const uint32_t k = uint32_t(uint64_t(n) * 0x4246859Aull);
      return ((k ^ 0xCCDD1122u) % 1000000u) * 2e-6 - 1.0;
    }
  }
  return 0.0;
}

TEST(MSignalGeneratorTables, EveryShapeMatchesItsFormula) {
  const int points[] = {0, 1, 15, 16, 700, 1023, 1024, 2047, 2048, 2049, 3000, 4080, 4095,
                        4096, 4097, 4111, 5000, 6144, 7000, 8176, 8190, 8191};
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
  EXPECT_TRUE(std::signbit(rectangle[4096]));
  EXPECT_EQ(rectangle[4111], -1.0f);
  EXPECT_EQ(rectangle[8191], 0.0f);
  const float* saw = MSignalGenerator::GetBuiltInShape(12);
  const float* fullSaw = MSignalGenerator::GetBuiltInShape(13);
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

double Frac(double y) { return y - std::floor(y); }

double ExpectedStep(int type, int i) {
  const double x = i / 1023.0;
  auto mirrored = [i](int source) { return ExpectedStep(source, 1023 - i); };
  switch (type) {
    case 0: return 1.0;
    case 1: return x;
    case 3: return x * x;
    case 5: return x * x * x * x;
    case 7: return std::sqrt(x);
    case 9: return std::sqrt(std::sqrt(x));
    case 11: return 0.5 - 0.5 * std::cos(kPi * x);
    case 13: return std::pow(0.5 + 0.5 * std::sin(kPi * x), 8);
    case 15: return i < 512 ? 0.0 : 1.0;
    case 17: return x < 0.5 ? 2 * x : 2 - 2 * x;
    case 18: return 1.0 - ExpectedStep(17, i);
    case 19: return 0.5 - 0.5 * std::cos(2 * kPi * x);
    case 20: return 0.5 + 0.5 * std::cos(2 * kPi * x);
    case 21: return std::pow(x, 1.6);
    case 25: return std::pow(x, 0.625);
    case 22: case 23: case 24: return std::pow(Frac((type - 20) * x), 1.6) * (0.8 + 0.2 * x);
    case 26: case 27: case 28: return std::pow(Frac((type - 24) * x), 0.625) * (0.8 + 0.2 * x);
    default:
      if (type >= 29) return mirrored(type - 8);
      return mirrored(type - 1);  // the even types up to 16 mirror their odd neighbour
  }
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
  EXPECT_NEAR(smooth[511], 1.0, 1e-5);
}

TEST(MSignalGeneratorTables, Names) {
  EXPECT_STREQ(MSignalGenerator::GetBuiltInShapeName(0), "Exponencial");
  EXPECT_STREQ(MSignalGenerator::GetBuiltInShapeName(5), "Sine");
  EXPECT_STREQ(MSignalGenerator::GetBuiltInShapeName(15), "Mess");
  const std::vector<std::pair<int, std::string>> steps = {
      {0, "Default"},          {2, "Linear down"},      {10, "1/4th down"}, {13, "Step left smooth"},
      {20, "Sine saw down"},   {21, "Wobble 1"},        {25, "Wobble 1"},   {28, "Wobble 4"},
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
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(out[4095], 0.0f);
  EXPECT_EQ(out[4096], 1.0f);
  EXPECT_EQ(out[8191], 1.0f);
  generator.StepBaseLowest = 1;
  out = Render(1.0);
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
    const double c = float(q / 4 / 1023.0);
    EXPECT_NEAR(out[q], c * 0.4, 1e-6) << q;
    EXPECT_NEAR(out[4096 + q], c * -0.8, 1e-6) << q;
  }
  generator.StepBaseLowest = 1;
  out = Render(0.8);
  EXPECT_NEAR(out[3000], float(float(750 / 1023.0) * 1.4) - 1.0f, 1e-6);
}

TEST_F(RenderStepsTest, DefaultTypeIgnoresTheBase) {
  generator.StepItemCount = 4;
  generator.StepBaseLowest = 1;
  const std::vector<float> out = Render(1.0);
  EXPECT_EQ(out[0], 1.0f);
  EXPECT_EQ(out[2048], -1.0f);
  EXPECT_EQ(out[4096], 1.0f);
  EXPECT_EQ(out[8191], -1.0f);
}

TEST_F(RenderStepsTest, HostileCountsAndTypesStayInsideTheArrays) {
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
  EXPECT_EQ(out[256], -1.0f);
  EXPECT_EQ(out[8191], -1.0f);  // step 31 ends the table
}

}  // namespace
