/*
 * Checks that the portable, SSE2 and AVX2 table ramps give identical bits. Point defines the
 * interpolated read for one position, and the first test holds the single ramps to it. The second
 * test then uses the SSE2 single ramp as the reference for ramps computed in pairs. Tables have 64
 * points plus a copy of the first, and positions count whole table lengths, so 1.0 is one pass
 * through the table.
 */
#include "platform/dsp/cpu_features.h"
#include "platform/dsp/table_ramp.h"
#include "platform/dsp/table_ramp_avx2.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

using vellisant::platform::table_point_f32;
using Ramp = void (*)(double*, const float*, int32_t, double, double, int32_t);

// The read point by point, straight from its definition.
double Point(const std::vector<float>& table, double s) {
  // The condition is negated so that NaN, which fails both comparisons, also becomes 0. The upper
  // bound keeps the conversion to long long in range.
  if (!(s >= 0.0 && s < 1e15)) s = 0.0;
  const long long i = static_cast<long long>(s);
  const float f = static_cast<float>(s - static_cast<double>(i));
  // At s = 63.5 this blends table[63] and table[64] equally. The extra point spares a second wrap
  // for the index i % 64 + 1.
  return (1.0f - f) * table[i % 64] + f * table[i % 64 + 1];
}

// The inline ramp, as AVX2 code of its own would read it.
__attribute__((target("avx2"))) void InlineRamp(double* dst, const float* table, int32_t length, double start,
                                                double step, int32_t n) {
  // Runs AVX2 instructions, so it may be called only after cpu_runs_avx2() has said yes.
  vellisant::platform::table_ramp_f32_avx2_inline(dst, table, length, start, step, n);
}

TEST(TableRampTest, PairsReadLikeSinglePoints) {
  std::vector<float> table(65);
  for (int i = 0; i < 64; ++i) table[i] = static_cast<float>(std::sin(0.3 * i) + 0.01 * i);
  table[64] = table[0];
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Several ramps cross the edge of the valid range on the way. The one from 1e13 / 64 starts at
  // point 1e13 and moves 6.4e12 points per sample, so from sample 155 on it is past 1e15 and reads
  // point 0. The one from -0.02 becomes positive at sample 7.
  const struct {
    double start, step;
  } ramps[] = {{0.0, 0.001},
               {0.37, 0.013},
               {-0.02, 0.0031},
               {3.5e7, 1.0 / 3},
               {1e13 / 64, 1e11},
               {nan, 0.01},
               {0.9, -0.05},
               {5.0, std::numeric_limits<double>::infinity()},
               // Long ramps across binades, a step whose rounding ties, signed zeros.
               {0.0, 1.0 / 48000},
               {0.4999, 3.7e-7},
               {0.5, 0x1.8p-53},
               {-0.0, 0.0},
               {-0.0, -0.0},
               {1e-300, 1e-310},
               // Past 32 bits of table points within a block.
               {33554431.0, 0.125}};
  std::vector<Ramp> variants = {&vellisant::platform::table_ramp_f32, &vellisant::platform::table_ramp_f32_sse2};
  if (vellisant::platform::cpu_runs_avx2()) {
    variants.push_back(&vellisant::platform::table_ramp_f32_avx2);
    variants.push_back(&InlineRamp);
  }
  for (const Ramp ramp : variants)
    for (const auto& r : ramps)
      for (int n : {0, 1, 2, 7, 64, 1000}) {
        std::vector<double> got(n, -7.0);
        ramp(got.data(), table.data(), 64, r.start, r.step, n);
        double p = r.start;
        for (int k = 0; k < n; ++k) {
          const double expected = Point(table, 64 * p);
          // Bits are compared, so a zero of the wrong sign fails too.
          ASSERT_EQ(std::memcmp(&got[k], &expected, sizeof(double)), 0) << r.start << " " << r.step << " " << k;
          ASSERT_EQ(table_point_f32(table.data(), 64, 64 * p), expected);
          // The position is accumulated by repeated addition. Computing start + k * step would
          // round differently and miss the expected bits on long ramps.
          p = p + r.step;
        }
      }
}

// Both ramps of a pair read as two single ramps would, whichever lane
// leaves the table's range.
TEST(TableRampTest, TwoRampsReadLikeOneEach) {
  std::vector<float> table(65);
  for (int i = 0; i < 64; ++i) table[i] = static_cast<float>(std::cos(0.21 * i) - 0.02 * i);
  table[64] = table[0];
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Both lanes share one step but can leave or enter the range at different samples. With {0.37,
  // -0.4, 0.013} only the second starts below zero, and it enters at sample 31. In the last case
  // the second lane passes 1e15 at sample 42, the first at 53.
  const struct {
    double start0, start1, step;
  } ramps[] = {{0.0, 0.25, 0.001}, {0.37, -0.4, 0.013}, {3.5e7, 0.1, 1.0 / 3}, {1e13 / 64, 0.5, 1e11},
               {nan, 0.2, 0.01},   {0.9, 1.7, -0.05},   {0.1, 2e14 / 64, 3e11}};
  using Pair = void (*)(double*, double*, const float*, int32_t, double, double, double, int32_t);
  std::vector<Pair> variants = {&vellisant::platform::table_ramp_f32_pair,
                                &vellisant::platform::table_ramp_f32_pair_sse2};
  if (vellisant::platform::cpu_runs_avx2()) variants.push_back(&vellisant::platform::table_ramp_f32_pair_avx2);
  for (const Pair pair : variants)
    for (const auto& r : ramps)
      for (int n : {0, 1, 3, 4, 9, 64}) {
        std::vector<double> got0(n, -7.0), got1(n, -7.0), expected0(n), expected1(n);
        pair(got0.data(), got1.data(), table.data(), 64, r.start0, r.start1, r.step, n);
        vellisant::platform::table_ramp_f32_sse2(expected0.data(), table.data(), 64, r.start0, r.step, n);
        vellisant::platform::table_ramp_f32_sse2(expected1.data(), table.data(), 64, r.start1, r.step, n);
        for (int k = 0; k < n; ++k) {
          ASSERT_EQ(std::memcmp(&got0[k], &expected0[k], sizeof(double)), 0) << r.start0 << " " << k;
          ASSERT_EQ(std::memcmp(&got1[k], &expected1[k], sizeof(double)), 0) << r.start1 << " " << k;
        }
      }
}

}  // namespace
