/*
 * Checks the four steps that move a follower's level toward its input, rising or falling, on
 * linear or logarithmic levels. Each expected value is a one-pole step written out by hand: the
 * level covers a share of the distance, and that share is the squared shape value times 1 - k,
 * held at 1. Flat shapes pin down the formula and its limit, a sloped one shows where the shape is
 * read.
 */
#include "shapes/envelope/MEnvelope.h"
#include "shapes/envelope/MEnvelopeComputer.h"
#include "shapes/envelope/ShapedSteps.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// A follower shape: speed factor over the distance 0 to 1, values 0 to 4.
MEnvelopeComputer Shape(double atZero, double atOne) {
  MEnvelope e;
  e.MaxY = 4;
  e.AddEndPoints(atZero, atOne);
  MEnvelopeComputer computer;
  computer.SetEnvelope(e);
  return computer;
}

// The share for shape value v. 1e-10 keeps it above zero when v is 0, and the limit of 1 stops a
// step from passing the input.
double Factor(double v, double k) { return std::fmin((v * v + 1e-10) * (1 - k), 1.0); }

TEST(ShapedSteps, FlatShapeIsAPlainOnePoleStep) {
  MEnvelopeComputer shape = Shape(1, 1);
  const double k = 0.9;
  const double g = (1 + 1e-10) * (1 - k);
  EXPECT_DOUBLE_EQ(ShapedAttackStepLinear(shape, 0.2, 0.7, k), 0.2 + (0.7 - 0.2) * g);
  EXPECT_DOUBLE_EQ(ShapedReleaseStepLinear(shape, 0.7, 0.2, k), 0.7 - (0.7 - 0.2) * g);
  EXPECT_DOUBLE_EQ(ShapedAttackStepLog(shape, 0.2, 0.7, k), std::exp(std::log(0.2) * (1 - g) + std::log(0.7) * g));
  EXPECT_DOUBLE_EQ(ShapedReleaseStepLog(shape, 0.7, 0.2, k), std::exp(std::log(0.7) * (1 - g) + std::log(0.2) * g));
}

// The shape is read at the distance between input and level, with the
// cursor, whichever way the distance moves.
TEST(ShapedSteps, TheShapeValueAtTheDistanceSetsTheSpeed) {
  MEnvelopeComputer shape = Shape(0.5, 1.5);  // v(d) = 0.5 + d
  const double k = 0.6;
  // The widest pair has distance 1, so v = 1.5 and the share is 2.25 * 0.4 = 0.9: the limit of 1
  // is not reached here.
  const double levels[][2] = {{0.1, 0.9}, {0.5, 0.6}, {0.0, 1.0}, {0.3, 0.35}, {0.05, 0.8}};
  for (const auto& pair : levels) {
    const double s = pair[0], x = pair[1];
    const double d = x - s;
    EXPECT_NEAR(ShapedAttackStepLinear(shape, s, x, k), s + d * Factor(0.5 + d, k), 1e-14) << d;
    EXPECT_NEAR(ShapedReleaseStepLinear(shape, x, s, k), x - d * Factor(0.5 + d, k), 1e-14) << d;
    const double g = Factor(0.5 + d, k);
    // The level is raised by 0.01 because one pair starts at 0, which has no logarithm. The
    // distance shrinks by the same 0.01.
    EXPECT_NEAR(
        ShapedAttackStepLog(shape, s + 0.01, x, k),
        std::exp(std::log(s + 0.01) * (1 - Factor(0.5 + d - 0.01, k)) + std::log(x) * Factor(0.5 + d - 0.01, k)),
        1e-13);
    EXPECT_LE(g, 1.0);
  }
  // A zero shape value leaves only the creep of 1e-10.
  MEnvelopeComputer stop = Shape(0, 0);
  EXPECT_DOUBLE_EQ(ShapedAttackStepLinear(stop, 0.2, 0.7, 0.5), 0.2 + 0.5 * 1e-10 * 0.5);
}

TEST(ShapedSteps, AFactorAboveOneLandsOnTheInput) {
  // 16 * 0.5 = 8 is cut to 1, so the linear steps must return the input exactly. The log steps are
  // compared with exp(log(x)), which may differ from x in the last bit.
  MEnvelopeComputer fast = Shape(4, 4);
  EXPECT_EQ(ShapedAttackStepLinear(fast, 0.1, 0.3, 0.5), 0.3);
  EXPECT_EQ(ShapedReleaseStepLinear(fast, 0.7, 0.1, 0.5), 0.1);
  EXPECT_EQ(ShapedAttackStepLog(fast, 0.1, 0.3, 0.5), std::exp(std::log(0.3)));
  EXPECT_EQ(ShapedReleaseStepLog(fast, 0.7, 0.1, 0.5), std::exp(std::log(0.1)));
}

}  // namespace
