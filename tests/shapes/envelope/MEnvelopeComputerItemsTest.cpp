// The segment kinds against their defining formulas, written here in the
// segment's own coordinate (u = (x - P.x) / h) rather than in the expanded
// form the items keep, so that an expansion or set-up fault shows.

#include "shapes/envelope/MEnvelopeComputer.h"
#include "shapes/envelope/MEnvelopeComputerItems.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using Computer = MEnvelopeComputer;
using Item = MEnvelopeComputer::Item;
constexpr double kPi = 3.14159265358979323846;

// An awkward segment: neither end at 0 or 1, falling.
constexpr double Px = 0.2, Py = 0.3, Qx = 0.7, Qy = -0.4;
constexpr double H = Qx - Px, Dy = Qy - Py;

double U(double x) { return (x - Px) / H; }

double Count(double c) {
  const double v = 64 * c * c;
  const double n = std::floor(v) + ((v - std::floor(v)) >= 0.5 ? 1 : 0);
  return n < 1 ? 1 : n;
}

double FourthOrderCurve(double u, double c) {
  return c > 0 ? c * std::pow(u, 4) + (1 - c) * u : u + c * (std::pow(1 - u, 4) - (1 - u));
}

double Hermite(double px, double py, double s0, double qx, double qy, double s1, double x) {
  const double h = qx - px, t = (x - px) / h;
  const double t2 = t * t, t3 = t2 * t;
  return (2 * t3 - 3 * t2 + 1) * py + (t3 - 2 * t2 + t) * h * s0 + (-2 * t3 + 3 * t2) * qy + (t3 - t2) * h * s1;
}

// The quadratic Bezier P, C, Q at the x given, found by bisection of x(t)
// (monotone while C.x lies between P.x and Q.x).
double BezierAt(double px, double py, double cx, double cy, double qx, double qy, double x) {
  auto bx = [&](double t) { return (1 - t) * (1 - t) * px + 2 * t * (1 - t) * cx + t * t * qx; };
  double lo = 0, hi = 1;
  for (int i = 0; i < 200; ++i) {
    const double mid = (lo + hi) / 2;
    if (bx(mid) < x)
      lo = mid;
    else
      hi = mid;
  }
  const double t = (lo + hi) / 2;
  return (1 - t) * (1 - t) * py + 2 * t * (1 - t) * cy + t * t * qy;
}

struct KindCase {
  std::string name;
  std::function<std::unique_ptr<Item>()> make;
  std::function<double(double)> expected;
  double tolerance;
};

std::vector<KindCase> Kinds() {
  std::vector<KindCase> cases;
  auto add = [&](std::string name, auto make, std::function<double(double)> expected, double tolerance = 1e-12) {
    cases.push_back({std::move(name), [make] { return std::unique_ptr<Item>(make()); }, expected, tolerance});
  };
  add(
      "Constant", [] { return new Computer::ItemConstant(0.25, Qx); }, [](double) { return 0.25; });
  add(
      "Linear", [] { return new Computer::ItemLinear(Px, Py, Qx, Qy); }, [](double x) { return Py + Dy * U(x); });
  for (double c : {0.4, -0.6}) {
    const std::string tag = c > 0 ? "+" : "-";
    add(
        "Exponencial" + tag, [c] { return new Computer::ItemExponencial(Px, Py, Qx, Qy, c); },
        [c](double x) {
          const double e = std::exp(3 * c);
          return Py + Dy * (1 - std::pow(std::fmax(0.0, 1 - std::pow(U(x), e)), 1 / e));
        });
    add(
        "Quadratic" + tag, [c] { return new Computer::ItemQuadratic(Px, Py, Qx, Qy, c); },
        [c](double x) {
          const double s = Dy / H * (1 - c), a = (Dy - H * s) / (H * H), t = x - Px;
          return Py + s * t + a * t * t;
        });
    add(
        "QuadraticSSE" + tag, [c] { return new Computer::ItemQuadraticSSE(Px, Py, Qx, Qy, c); },
        [c](double x) {
          const double s = Dy / H * (1 - c), a = (Dy - H * s) / (H * H), t = x - Px;
          return Py + s * t + a * t * t;
        });
    add(
        "FourthOrder" + tag, [c] { return new Computer::ItemFourthOrder(Px, Py, Qx, Qy, c); },
        [c](double x) { return Py + Dy * FourthOrderCurve(U(x), c); });
    add(
        "FourthOrderSSE" + tag, [c] { return new Computer::ItemFourthOrderSSE(Px, Py, Qx, Qy, c); },
        [c](double x) { return Py + Dy * FourthOrderCurve(U(x), c); });
    add(
        "Double" + tag, [c] { return new Computer::ItemDouble(Px, Py, Qx, Qy, c); },
        [c](double x) {
          const double mx = (Px + Qx) / 2, my = (Py + Qy) / 2;
          if (x < mx) return Py + (my - Py) * FourthOrderCurve((x - Px) / (mx - Px), c);
          return my + (Qy - my) * FourthOrderCurve((x - mx) / (Qx - mx), -c);
        });
  }
  // Bezier in solver mode (control point off the diagonal in x) and in the
  // mode where x is linear in t.
  for (auto [cx, c] : {std::pair{0.6, -0.3}, std::pair{0.0, 0.8}}) {
    const std::string tag = cx != 0 ? "Solver" : "Linear";
    auto expected = [cx, c](double x) {
      return BezierAt(Px, Py, Px + H * (cx + 1) / 2, Py + Dy * (c + 1) / 2, Qx, Qy, x);
    };
    add(
        "Bezier" + tag, [cx, c] { return new Computer::ItemBezier(Px, Py, Qx, Qy, cx, c); }, expected, 1e-10);
    add(
        "BezierSSE" + tag, [cx, c] { return new Computer::ItemBezierSSE(Px, Py, Qx, Qy, cx, c); }, expected, 1e-10);
  }
  add(
      "Cubic", [] { return new Computer::ItemCubic(Px, Py, 1.5, Qx, Qy, -0.5); },
      [](double x) { return Hermite(Px, Py, 1.5, Qx, Qy, -0.5, x); });
  add(
      "CubicSSE", [] { return new Computer::ItemCubicSSE(Px, Py, 1.5, Qx, Qy, -0.5); },
      [](double x) { return Hermite(Px, Py, 1.5, Qx, Qy, -0.5, x); });
  // The pattern kinds, with a positive and a negative curvature (which
  // swaps the levels of all but the pulses, whose swap goes the other way).
  for (double c : {0.3, -0.45}) {
    const std::string tag = c > 0 ? "+" : "-";
    const double n = Count(c);
    const double a = c >= 0 ? Py : Qy, b = c >= 0 ? Qy : Py;
    add(
        "Stairs" + tag, [c] { return new Computer::ItemStairs(Px, Py, Qx, Qy, c); },
        [n](double x) { return Py + std::floor(U(x) * n) * Dy / n; });
    add(
        "Pulses" + tag, [c] { return new Computer::ItemPulses(Px, Py, Qx, Qy, c); },
        [n, c](double x) {
          const bool firstHalf = static_cast<int64_t>(std::floor(U(x) * 2 * n)) % 2 == 0;
          const double first = c > 0 ? Qy : Py, second = c > 0 ? Py : Qy;
          return firstHalf ? first : second;
        });
    add(
        "Saw" + tag, [c] { return new Computer::ItemSaw(Px, Py, Qx, Qy, c); },
        [n, a, b](double x) {
          const double w = U(x) * n;
          return a + (b - a) * (w - std::floor(w));
        });
    add(
        "Triangles" + tag, [c] { return new Computer::ItemTriangles(Px, Py, Qx, Qy, c); },
        [n, a, b](double x) {
          // Phase in half triangles: even halves rise, odd ones fall.
          const double w = U(x) * (2 * n - 1);
          const double f = w - std::floor(w);
          const bool rising = static_cast<int64_t>(std::floor(w)) % 2 == 0;
          return a + (b - a) * (rising ? f : 1 - f);
        });
    add(
        "Sines" + tag, [c] { return new Computer::ItemSines(Px, Py, Qx, Qy, c); },
        [n, a, b](double x) { return a + (b - a) * (1 - std::cos(U(x) * (2 * n - 1) * kPi)) / 2; });
  }
  return cases;
}

class EveryKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(EveryKind, ValueAndBothFillsFollowTheFormula) {
  const KindCase& k = GetParam();
  std::unique_ptr<Item> item = k.make();
  // Samples that avoid the pattern kinds' step edges.
  const double x0 = Px + 0.0013, dx = 0.0137;
  const int n = 36;
  std::vector<double> d(n + 1, 99.0);
  std::vector<float> f(n + 1, 99.0f);
  item->FillDouble(d.data(), x0, dx, n);
  item->FillFloat(f.data(), x0, dx, n);
  double x = x0;
  for (int i = 0; i < n; ++i, x += dx) {
    const double want = k.expected(x);
    EXPECT_NEAR(item->Value(x), want, k.tolerance) << k.name << " at " << x;
    EXPECT_NEAR(d[i], want, k.tolerance) << k.name << " fill at " << x;
    EXPECT_NEAR(f[i], want, 1e-6) << k.name << " float fill at " << x;
  }
  EXPECT_EQ(d[n], 99.0) << "wrote past n";
  EXPECT_EQ(f[n], 99.0f) << "wrote past n";
  item->FillDouble(d.data(), x0, dx, 0);
  item->FillFloat(f.data(), x0, dx, -3);
  EXPECT_NEAR(d[0], k.expected(x0), k.tolerance) << "n <= 0 must write nothing";
}

TEST_P(EveryKind, CloneAndCopyKeepKindAndParameters) {
  const KindCase& k = GetParam();
  std::unique_ptr<Item> item = k.make();
  std::unique_ptr<Item> clone(item->Clone());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(typeid(*clone), typeid(*item));
  alignas(Computer::kSlotAlignment) unsigned char slot[Computer::kSlotSize];
  Item* copy = item->CopyTo(slot);
  EXPECT_EQ(typeid(*copy), typeid(*item));
  const double x = Px + 0.31 * H;
  EXPECT_EQ(clone->Value(x), item->Value(x));
  EXPECT_EQ(copy->Value(x), item->Value(x));
  EXPECT_EQ(copy->end, Qx);
  copy->~Item();
}

INSTANTIATE_TEST_SUITE_P(Kinds, EveryKind, ::testing::ValuesIn(Kinds()), [](const auto& info) {
  std::string name = info.param.name;
  for (char& ch : name)
    if (ch == '+')
      ch = 'P';
    else if (ch == '-')
      ch = 'N';
  return name;
});

// The worked values on the unit segment (0, 0) to (1, 1).
TEST(EnvelopeItemKinds, WorkedValuesOnTheUnitSegment) {
  EXPECT_NEAR(Computer::ItemQuadratic(0, 0, 1, 1, 0.5).Value(0.5), 0.375, 1e-15);
  EXPECT_NEAR(Computer::ItemFourthOrder(0, 0, 1, 1, 0.5).Value(0.5), 0.28125, 1e-15);
  EXPECT_NEAR(Computer::ItemFourthOrder(0, 0, 1, 1, -0.5).Value(0.5), 0.71875, 1e-15);
  EXPECT_NEAR(Computer::ItemExponencial(0, 0, 1, 1, std::log(2.0) / 3).Value(0.5), 1 - std::sqrt(0.75), 1e-12);
  EXPECT_NEAR(Computer::ItemDouble(0, 0, 1, 1, 0.5).Value(0.25), 0.140625, 1e-15);
  EXPECT_NEAR(Computer::ItemBezier(0, 0, 1, 1, 1, -1).Value(0.75), 0.25, 1e-15);

  const Computer::ItemStairs stairs(0, 0, 1, 1, 0.25);
  for (int q = 0; q < 4; ++q) EXPECT_DOUBLE_EQ(stairs.Value(q * 0.25 + 0.125), q * 0.25);
  EXPECT_NEAR(Computer::ItemSaw(0, 0, 1, 1, 0.25).Value(0.3), 0.2, 1e-12);
  EXPECT_NEAR(Computer::ItemTriangles(0, 0, 1, 1, 0.25).Value(0.5), 0.5, 1e-12);
  EXPECT_NEAR(Computer::ItemSines(0, 0, 1, 1, 0.25).Value(0.5), 0.5, 1e-12);
  const Computer::ItemPulses pulses(0, 0, 1, 1, 0.25);
  EXPECT_EQ(pulses.Value(0.06), 1.0);
  EXPECT_EQ(pulses.Value(0.19), 0.0);
}

TEST(EnvelopeItemKinds, PatternEndsAndCountLimits) {
  // Triangles and sines reach B exactly at Q.x; a saw tooth starts at A.
  EXPECT_NEAR(Computer::ItemTriangles(0, 0.2, 2, 0.9, 0.7).Value(2), 0.9, 1e-12);
  EXPECT_NEAR(Computer::ItemSines(0, 0.2, 2, 0.9, 0.7).Value(2), 0.9, 1e-12);
  EXPECT_NEAR(Computer::ItemSaw(0, 0.2, 2, 0.9, 0.7).Value(0), 0.2, 1e-15);
  // Curvature +-1 gives 64 repetitions; 0 one pulse (left level first).
  EXPECT_EQ(CorlithInternals::EnvelopePatternCount(1.0), 64);
  EXPECT_EQ(CorlithInternals::EnvelopePatternCount(-1.0), 64);
  EXPECT_EQ(CorlithInternals::EnvelopePatternCount(0.0), 1);
  const Computer::ItemPulses one(0, 0.2, 1, 0.9, 0.0);
  EXPECT_EQ(one.Value(0.4), 0.2);
  EXPECT_EQ(one.Value(0.6), 0.9);
  EXPECT_NEAR(Computer::ItemDouble(0, 0, 1, 1, 0.5).Value(0.5), 0.5, 1e-15);
}

// Stairs and pulses fill in runs: a sample exactly on a step edge inside a
// run keeps the earlier level, while Value (and a run starting there) gives
// the later one; a cut-short last run still ends after exactly n values.
TEST(EnvelopeItemKinds, RunFillsTakeTheEarlierLevelOnAnEdge) {
  const Computer::ItemStairs stairs(0, 0, 1, 1, 0.25);  // edges at 0.25, 0.5, 0.75
  EXPECT_EQ(stairs.Value(0.25), 0.25);
  double d[5] = {9, 9, 9, 9, 9};
  stairs.FillDouble(d, 0.0, 0.25, 4);
  EXPECT_EQ(d[0], 0.0);
  EXPECT_EQ(d[1], 0.0);  // x = 0.25 lies on the edge
  EXPECT_EQ(d[2], 0.5);  // a new run starts on the edge at 0.5
  EXPECT_EQ(d[3], 0.5);
  EXPECT_EQ(d[4], 9.0);

  const Computer::ItemPulses pulses(0, 0, 1, 1, 0.25);  // half period 0.125
  float f[4] = {9, 9, 9, 9};
  pulses.FillFloat(f, 0.1, 0.01, 3);
  EXPECT_EQ(f[0], 1.0f);
  EXPECT_EQ(f[2], 1.0f);
  EXPECT_EQ(f[3], 9.0f);
}

// Slopes: analytic for the polynomials, numeric elsewhere; the cubic's SSE
// twin answers numerically.
TEST(EnvelopeItemKinds, SlopesMatchTheCurveDerivative) {
  const double x = Px + 0.37 * H, e = 1e-6;
  auto numeric = [&](const Item& item) { return (item.Value(x + e) - item.Value(x - e)) / (2 * e); };
  const Computer::ItemQuadratic quadratic(Px, Py, Qx, Qy, 0.7);
  const Computer::ItemFourthOrder fourth(Px, Py, Qx, Qy, -0.7);
  const Computer::ItemCubic cubic(Px, Py, 1.5, Qx, Qy, -0.5);
  const Computer::ItemCubicSSE cubicSSE(Px, Py, 1.5, Qx, Qy, -0.5);
  const Computer::ItemSines sines(Px, Py, Qx, Qy, 0.3);
  for (const Item* item : std::initializer_list<const Item*>{&quadratic, &fourth, &cubic, &cubicSSE, &sines}) {
    EXPECT_NEAR(item->LeftSlope(x), numeric(*item), 2e-4);
    EXPECT_NEAR(item->RightSlope(x), numeric(*item), 2e-4);
  }
  EXPECT_NEAR(cubic.LeftSlope(Px), 1.5, 1e-12);
  EXPECT_NEAR(cubic.RightSlope(Qx), -0.5, 1e-12);
  EXPECT_DOUBLE_EQ(Computer::ItemLinear(Px, Py, Qx, Qy).LeftSlope(0), Dy / H);
  EXPECT_EQ(Computer::ItemStairs(Px, Py, Qx, Qy, 0.5).RightSlope(x), 0.0);
}

}  // namespace
