#include "dsp/kernels/ProcessorFeatures.h"
#include "foundation/ExpectMException.h"
#include "shapes/envelope/MEnvelope.h"
#include "shapes/envelope/MEnvelopeComputer.h"
#include "shapes/envelope/MEnvelopeComputerItems.h"
#include "support/AllocationCounter.h"

#include <cmath>
#include <gtest/gtest.h>
#include <typeinfo>
#include <vector>

namespace {

using Computer = MEnvelopeComputer;
using Point = MEnvelope::Point;

Point MakePoint(double x, double y, int32_t type = MEnvelope::kMode1, double c = 0.0, double cx = 0.0) {
  Point p;
  p.x = x;
  p.y = y;
  p.Type = type;
  p.c = c;
  p.cx = cx;
  return p;
}

MEnvelope Envelope(std::initializer_list<Point> points, double minX = 0, double maxX = 1) {
  MEnvelope e;
  e.MinX = minX;
  e.MaxX = maxX;
  for (const Point& p : points) e.AddPoint(p);
  return e;
}

// Runs a test body with the SSE2 flag forced, restoring it afterwards.
class Sse2Flag {
 public:
  explicit Sse2Flag(bool on) : saved_(ProcessorFeatureFlags::SSE2) { ProcessorFeatureFlags::SSE2 = on; }
  ~Sse2Flag() { ProcessorFeatureFlags::SSE2 = saved_; }

 private:
  bool saved_;
};

// Which kind the builder makes for the segment from (0, 0) to (1, 1).
struct KindChoice {
  int32_t type;
  double c;
  double cx;
  double qy;
  bool sse;
  const std::type_info& kind;
};

TEST(EnvelopeComputerBuild, ChoosesTheKindBySegmentType) {
  const KindChoice table[] = {
      {MEnvelope::kMode1, 0.5, 0, 1, false, typeid(Computer::ItemQuadratic)},
      {MEnvelope::kMode1, 0.5, 0, 1, true, typeid(Computer::ItemQuadraticSSE)},
      {MEnvelope::kMode2, 0.5, 0, 1, false, typeid(Computer::ItemFourthOrder)},
      {MEnvelope::kMode2, 0.5, 0, 1, true, typeid(Computer::ItemFourthOrderSSE)},
      {MEnvelope::kMode2, 0.0, 0.9, 1, false, typeid(Computer::ItemLinear)},  // ignores cx: neutral
      {MEnvelope::kMode3, 0.5, 0, 1, true, typeid(Computer::ItemExponencial)},
      {MEnvelope::kFree1, 0.0, 0.5, 1, false, typeid(Computer::ItemBezier)},  // cx alone bends it
      {MEnvelope::kFree1, 0.5, 0.0, 1, true, typeid(Computer::ItemBezierSSE)},
      {MEnvelope::kFree1, 0.0, 0.0, 1, false, typeid(Computer::ItemLinear)},
      {MEnvelope::kDouble1, 0.5, 0, 1, true, typeid(Computer::ItemDouble)},
      {MEnvelope::kMode1, 0.9, 0, 1e-21, false, typeid(Computer::ItemConstant)},  // flat
      {MEnvelope::kSmooth1, 0.9, 0, 1, false, typeid(Computer::ItemCubic)},
      {MEnvelope::kSmooth2, 0.9, 0, 1, true, typeid(Computer::ItemCubicSSE)},
      {MEnvelope::kStairs, 0.25, 0, 1, false, typeid(Computer::ItemStairs)},
      {MEnvelope::kStairs, 0.15, 0, 1, false, typeid(Computer::ItemConstant)},  // 64 c^2 rounds to 1
      {MEnvelope::kPulses, 0.0, 0, 1, false, typeid(Computer::ItemPulses)},     // no neutral test
      {MEnvelope::kSaw, 0.0, 0, 0, false, typeid(Computer::ItemSaw)},           // no flat test
      {MEnvelope::kTriangles, 0.3, 0, 1, false, typeid(Computer::ItemTriangles)},
      {MEnvelope::kSines, 0.3, 0, 1, false, typeid(Computer::ItemSines)},
  };
  for (const KindChoice& row : table) {
    Sse2Flag flag(row.sse);
    Computer computer;
    computer.SetEnvelope(Envelope({MakePoint(0, 0, row.type, row.c, row.cx), MakePoint(1, row.qy)}));
    ASSERT_EQ(computer.GetItemCount(), 3);
    const Computer::Item* item = computer.GetItem(1);
    EXPECT_EQ(typeid(*item), row.kind) << "type " << row.type << " c " << row.c << " sse " << row.sse;
    EXPECT_EQ(item->end, 1.0);
  }
}

TEST(EnvelopeComputerBuild, FewPointsAndTheOuterItems) {
  Computer computer;
  MEnvelope empty;
  empty.MinY = -1;
  empty.MaxY = 3;
  computer.SetEnvelope(empty);
  for (double x : {-5.0, 0.0, 7.0, 1.7e308}) EXPECT_EQ(computer.GetValueAt(x), 1.0);

  computer.SetEnvelope(Envelope({MakePoint(0.4, 0.7)}));
  for (double x : {-5.0, 0.4, 7.0}) EXPECT_EQ(computer.GetValueAt(x), 0.7);

  computer.SetEnvelope(Envelope({MakePoint(0.2, 0.1), MakePoint(0.6, 0.9, MEnvelope::kMode1), MakePoint(0.8, 0.5)}));
  EXPECT_EQ(computer.GetItemCount(), 4);
  EXPECT_EQ(computer.GetPosition(), 0.0);  // MinX
  EXPECT_EQ(computer.GetCursor(), 0);
  EXPECT_EQ(computer.GetValueAt(-3), 0.1);
  EXPECT_NEAR(computer.GetValueAt(0.2), 0.1, 1e-15);  // the segment starting there
  EXPECT_DOUBLE_EQ(computer.GetValueAt(0.4), 0.5);
  EXPECT_DOUBLE_EQ(computer.GetValueAt(0.6), 0.9);
  EXPECT_EQ(computer.GetValueAt(0.8), 0.5);
  EXPECT_EQ(computer.GetValueAt(1e300), 0.5);
  EXPECT_EQ(computer.GetValueAt(1.7e308), 0.5);
}

TEST(EnvelopeComputerBuild, PointsWithin1e8AreOneConstantPosition) {
  Computer computer;
  computer.SetEnvelope(Envelope({MakePoint(0, 0), MakePoint(0.5, 0.2), MakePoint(0.5 + 5e-9, 0.8), MakePoint(1, 1)}));
  ASSERT_EQ(computer.GetItemCount(), 5);
  EXPECT_EQ(typeid(*computer.GetItem(2)), typeid(Computer::ItemConstant));
  EXPECT_EQ(computer.GetValueAt(0.5 + 2e-9), 0.2);
  EXPECT_NEAR(computer.GetValueAt(0.5 + 5e-9), 0.8, 1e-12);
}

TEST(EnvelopeComputerBuild, InvalidTypeThrowsAndLeavesAnEmptyComputer) {
  for (int32_t type : {12, -1}) {
    Computer computer;
    MEnvelope e = Envelope({MakePoint(0, 0), MakePoint(0.5, 1, type), MakePoint(1, 0)});
    EXPECT_MEXCEPTION(computer.SetEnvelope(e), "Invalid control point type.");
    EXPECT_EQ(computer.GetItemCount(), 0);
    EXPECT_EQ(computer.GetValueAt(0.7), 0.0);
    float block[3] = {5, 5, 5};
    computer.ComputeBlockFloat(block, 0, 0.1, 3);
    EXPECT_EQ(block[2], 0.0f);
  }
}

// Smooth 2 takes its end slopes from the neighbouring points; the last point
// has no right neighbour, so its end is flat.
TEST(EnvelopeComputerSmoothSegments, NeighbourSlopes) {
  Sse2Flag flag(false);  // the plain cubic answers its slopes analytically
  Computer computer;
  computer.SetEnvelope(Envelope({MakePoint(0, 0), MakePoint(1, 1, MEnvelope::kSmooth2), MakePoint(2, 3)}, 0, 2));
  // Hermite from (1, 1) slope 1.5 to (2, 3) slope 0, at the middle.
  EXPECT_NEAR(computer.GetValueAt(1.5), 2.1875, 1e-12);
  EXPECT_NEAR(computer.GetItem(2)->RightSlope(1.0), 1.5, 1e-9);

  computer.SetEnvelope(Envelope({MakePoint(0, 1, MEnvelope::kSmooth2), MakePoint(1, 0, MEnvelope::kSmooth2),
                                 MakePoint(2, 1, MEnvelope::kSmooth2)},
                                0, 2));
  EXPECT_NEAR(computer.GetItem(1)->LeftSlope(1.0), 0.0, 1e-9);
  EXPECT_NEAR(computer.GetItem(2)->RightSlope(1.0), 0.0, 1e-9);
  // A point above both neighbours keeps the mean secant slope.
  computer.SetEnvelope(Envelope({MakePoint(0, 0), MakePoint(1, 2, MEnvelope::kSmooth2), MakePoint(3, 1)}, 0, 3));
  EXPECT_NEAR(computer.GetItem(2)->RightSlope(1.0), (2.0 + (-0.5)) / 2, 1e-9);
}

// Smooth 1 takes its slopes from the neighbouring segments; two Smooth 1
// segments in a row meet flat.
TEST(EnvelopeComputerSmoothSegments, SegmentSlopes) {
  Sse2Flag flag(false);
  Computer computer;
  computer.SetEnvelope(
      Envelope({MakePoint(0, 0), MakePoint(1, 1, MEnvelope::kSmooth1), MakePoint(2, 0.5), MakePoint(3, 2.5)}, 0, 3));
  // Arrives with the slope of the straight first segment (1) and leaves
  // with that of the straight third one (2).
  const Computer::Item* smooth = computer.GetItem(2);
  EXPECT_NEAR(smooth->RightSlope(1.0), 1.0, 1e-9);
  EXPECT_NEAR(smooth->LeftSlope(2.0), 2.0, 1e-9);
  EXPECT_NEAR(computer.GetValueAt(1.5), 0.75 + 0.125 * (1.0 - 2.0), 1e-9);  // Hermite at the middle

  computer.SetEnvelope(
      Envelope({MakePoint(0, 0, MEnvelope::kSmooth1), MakePoint(1, 1, MEnvelope::kSmooth1), MakePoint(2, 0)}, 0, 2));
  EXPECT_NEAR(computer.GetItem(1)->LeftSlope(1.0), 0.0, 1e-9);
  EXPECT_NEAR(computer.GetItem(2)->RightSlope(1.0), 0.0, 1e-9);
  EXPECT_NEAR(computer.GetValueAt(0.5), 0.5, 1e-12);  // flat ends at both points: the symmetric cubic
}

// The middle of a straight peak, smoothed half-way on both sides: a Bezier
// corner from 0.375 to 0.625 through (0.5, 1).
TEST(EnvelopeComputerCorners, BezierCornerThroughTheTangentsMeetingPoint) {
  for (bool sse : {false, true}) {
    Sse2Flag flag(sse);
    Point peak = MakePoint(0.5, 1);
    peak.SmoothX1 = 0.5;
    peak.Flags = Point::kLockSides;
    Computer computer;
    computer.SetEnvelope(Envelope({MakePoint(0, 0), peak, MakePoint(1, 0)}));
    ASSERT_EQ(computer.GetItemCount(), 5);
    EXPECT_EQ(computer.GetItem(1)->end, 0.375);
    EXPECT_EQ(computer.GetItem(2)->end, 0.625);
    EXPECT_EQ(typeid(*computer.GetItem(2)), sse ? typeid(Computer::ItemBezierSSE) : typeid(Computer::ItemBezier));
    EXPECT_NEAR(computer.GetValueAt(0.5), 0.875, 1e-12);
    EXPECT_NEAR(computer.GetValueAt(0.375), 0.75, 1e-12);
    EXPECT_NEAR(computer.GetValueAt(0.7), 0.6, 1e-12);  // the right segment's own formula
    EXPECT_EQ(computer.GetZeroTailStart(), 1.0);
  }
}

TEST(EnvelopeComputerCorners, CubicCornersAndMirroredEnds) {
  // Smoothing type 1 always makes the Hermite corner with the two tangents.
  Sse2Flag flag(false);
  Point peak = MakePoint(0.5, 1);
  peak.SmoothX1 = 0.5;
  peak.SmoothX2 = 0.5;
  peak.SmoothingType = 1;
  Computer computer;
  computer.SetEnvelope(Envelope({MakePoint(0, 0), peak, MakePoint(1, 0)}));
  ASSERT_EQ(computer.GetItemCount(), 5);
  EXPECT_EQ(typeid(*computer.GetItem(2)), typeid(Computer::ItemCubic));
  // Hermite (0.375, 0.75) slope 2 to (0.625, 0.75) slope -2, at the middle.
  EXPECT_NEAR(computer.GetValueAt(0.5), 0.75 + 0.125 * 0.25 * (2.0 + 2.0), 1e-12);

  // The first point's neighbourhood is mirrored, so its corner reaches
  // left of the point into the leading constant.
  Point start = MakePoint(0.2, 0.4);
  start.SmoothX1 = 1.0;
  start.Flags = Point::kLockSides;
  computer.SetEnvelope(Envelope({start, MakePoint(0.6, 0.8)}));
  ASSERT_EQ(computer.GetItemCount(), 4);
  EXPECT_NEAR(computer.GetItem(0)->end, 0.0, 1e-15);  // a = 0.2 - 0.2
  EXPECT_NEAR(computer.GetItem(1)->end, 0.4, 1e-15);  // b = the midpoint
  // The Bezier (0, 0.4), (0.2, 0.4), (0.4, 0.6) at t = 0.25.
  EXPECT_NEAR(computer.GetValueAt(0.1), 0.4125, 1e-12);
}

TEST(EnvelopeComputerCorners, ZeroTailStartsWhereTheEnvelopeStaysZero) {
  Computer computer;
  computer.SetEnvelope(Envelope({MakePoint(0, 1), MakePoint(0.3, 0.5), MakePoint(0.6, 0), MakePoint(1, 0)}));
  EXPECT_EQ(computer.GetZeroTailStart(), 0.6);
  computer.SetEnvelope(Envelope({MakePoint(0, 0), MakePoint(1, 0.5)}));
  EXPECT_EQ(computer.GetZeroTailStart(), Computer::kUnlimited);
}

// Blocks write item by item, exactly the samples below each item's end.
TEST(EnvelopeComputerBlocks, BlocksAgreeWithOneValueLookups) {
  for (bool sse : {false, true}) {
    Sse2Flag flag(sse);
    Point bend = MakePoint(0.25, 0.8, MEnvelope::kMode2, 0.6);
    bend.SmoothX1 = 0.4;
    bend.Flags = Point::kLockSides;
    MEnvelope e =
        Envelope({MakePoint(0, 0, MEnvelope::kFree1, 0.5, -0.4), bend, MakePoint(0.55, 0.1, MEnvelope::kSines, 0.3),
                  MakePoint(0.8, 0.6, MEnvelope::kMode3, -0.2), MakePoint(1, 0.2)});
    Computer blocks;
    Computer lookups;
    blocks.SetEnvelope(e);
    lookups.SetEnvelope(e);
    Computer floats = lookups;
    const int n = 257;
    const double x0 = -0.05, dx = 1.1 / 256;
    std::vector<double> d(n);
    std::vector<float> f(n);
    // Two calls continue one another.
    blocks.ComputeBlock(d.data(), x0, dx, 100);
    blocks.ComputeBlock(d.data() + 100, blocks.GetPosition(), dx, n - 100);
    floats.ComputeBlockFloat(f.data(), x0, dx, n);
    for (int k = 0; k < n; ++k) {
      const double want = lookups.GetValue(x0 + k * dx);
      EXPECT_NEAR(d[k], want, 1e-9) << k;
      EXPECT_NEAR(f[k], want, 2e-6) << k;
    }
    EXPECT_NEAR(blocks.GetPosition(), x0 + n * dx, 1e-12);
  }
}

TEST(EnvelopeComputerBlocks, EmptyBlocksAndItemsNarrowerThanTheStep) {
  Computer computer;
  computer.SetEnvelope(Envelope({MakePoint(0, 0, MEnvelope::kStairs, 1.0), MakePoint(0.5, 1), MakePoint(0.501, 0.3),
                                 MakePoint(0.502, 0.6), MakePoint(1, 0.9)}));
  double out[4] = {7, 7, 7, 7};
  computer.ComputeBlock(out, 0.3, 0.1, 0);
  EXPECT_EQ(out[0], 7.0);
  EXPECT_EQ(computer.GetPosition(), 0.3);
  computer.ComputeBlock(out, 0.3, 0.1, -2);
  EXPECT_EQ(computer.GetPosition(), 0.3);

  // A step of 0.25 from 0.45: the items between 0.5 and 0.502 get no sample.
  computer.ComputeBlock(out, 0.45, 0.25, 3);
  EXPECT_DOUBLE_EQ(out[0], std::floor(0.45 / (0.5 / 64)) / 64);
  EXPECT_NEAR(out[1], 0.6 + 0.3 * (0.7 - 0.502) / 0.498, 1e-12);
  EXPECT_NEAR(out[2], 0.6 + 0.3 * (0.95 - 0.502) / 0.498, 1e-12);
  EXPECT_EQ(out[3], 7.0);
}

TEST(EnvelopeComputerLookup, SeekBackFindsTheItemForADecreasingX) {
  Computer computer;
  computer.SetEnvelope(
      Envelope({MakePoint(0, 0), MakePoint(0.25, 1), MakePoint(0.5, 0), MakePoint(0.75, 1), MakePoint(1, 0)}));
  const double xs[] = {0.9, 0.1, 0.6, 0.3, 0.8, 0.0, -1.0, 0.25, 0.2};
  for (double x : xs) {
    const double t = std::fmod(std::fmax(x, 0.0), 0.5) / 0.25;
    const double want = x < 0 ? 0 : (t <= 1 ? t : 2 - t);
    EXPECT_NEAR(computer.GetValueAt(x), want, 1e-12) << x;
    EXPECT_EQ(computer.GetPosition(), x);
  }
  // GetValue alone only moves forward: going back it keeps the item it has.
  computer.GetValue(0.9);
  EXPECT_NEAR(computer.GetValue(0.1), 3.6, 1e-12);  // the last falling segment extended
}

TEST(EnvelopeComputerStorage, CopiesAreIndependentAndReservedBuildsDoNotAllocate) {
  Computer original;
  MEnvelope e =
      Envelope({MakePoint(0, 0, MEnvelope::kMode2, 0.4), MakePoint(0.5, 1, MEnvelope::kSmooth1), MakePoint(1, 0.2)});
  original.SetEnvelope(e);
  Computer copy(original);
  Computer assigned;
  assigned = original;
  original.SetEnvelope(Envelope({MakePoint(0, 0.9)}));
  for (double x : {0.1, 0.6, 0.95}) {
    EXPECT_EQ(copy.GetValueAt(x), assigned.GetValueAt(x));
    EXPECT_NE(copy.GetValueAt(x), original.GetValueAt(x));
  }
  Computer moved(std::move(copy));
  EXPECT_EQ(moved.GetItemCount(), 4);

  MEnvelope big;
  for (int i = 0; i < 12; ++i) {
    Point p = MakePoint(i / 11.0, (i % 3) / 2.0, i % 12);
    p.SmoothX1 = 0.3;
    big.AddPoint(p);
  }
  Computer audio;
  audio.Reserve(12);
  vellisant::test::AllocationCounter counter;
  audio.SetEnvelope(big);
  audio.SetEnvelope(e);
  audio.SetEnvelope(big);
  float block[64];
  audio.ComputeBlockFloat(block, 0, 1.0 / 64, 64);
  EXPECT_EQ(counter.Allocations(), 0);
}

// Constants 1 to 5 on the fifths of 0..1, appended one by one.
void FiveConstants(Computer& computer) {
  for (int k = 1; k <= 5; ++k)
    computer.Append<Computer::ItemConstant>(double(k), k == 5 ? Computer::kUnlimited : 0.2 * k);
}

TEST(EnvelopeComputerStorage, CopiesCloneEverySegmentAndAssignmentReplacesThem) {
  Computer five;
  FiveConstants(five);
  five.GetValueAt(0.5);
  Computer copy(five);
  ASSERT_EQ(copy.GetItemCount(), 5);
  EXPECT_EQ(copy.GetPosition(), 0.5);
  EXPECT_EQ(copy.GetCursor(), five.GetCursor());
  for (int32_t i = 0; i < 5; ++i) EXPECT_NE(copy.GetItem(i), five.GetItem(i)) << i;

  Computer three;
  three.Append<Computer::ItemLinear>(0.0, 0.0, 0.25, 0.25);
  three.Append<Computer::ItemLinear>(0.25, 0.25, 0.5, 0.75);
  three.Append<Computer::ItemLinear>(0.5, 0.75, 1.0, 2.25);
  five = three;
  three.Clear();
  ASSERT_EQ(five.GetItemCount(), 3);
  for (const auto& [x, want] : {std::pair{0.1, 0.1}, {0.4, 0.55}, {0.8, 1.65}})
    EXPECT_NEAR(five.GetValueAt(x), want, 1e-12) << x;

  // The copy kept its own segments, and so does a computer assigned to itself.
  Computer same(copy);
  const Computer& alias = same;
  same = alias;
  for (Computer* each : {&same, &copy}) {
    ASSERT_EQ(each->GetItemCount(), 5);
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(each->GetValueAt(0.2 * k - 0.1), double(k)) << k;
  }
}

}  // namespace
