/*
 * Runs the vector kernels in the scalar and the SSE path and compares both with plain loops. Block
 * supplies data at a chosen alignment with guard values on both sides, Cases lists the sizes and
 * offsets to try, and ScopedKernelPath selects the path for the scope it lives in. Most
 * comparisons are exact, so a change in the order of float operations can fail a test even if the
 * result is numerically as good. The last test checks the processor flags against the raw feature
 * bits.
 */
#include "dsp/KernelPath.h"
#include "dsp/kernels/VectorKernels.h"
#include "platform/dsp/cpu_features.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

using vellisant::test::PathName;
using vellisant::test::ScopedKernelPath;

// The sizes lie on and around multiples of 4 and 16, so loops with an empty body, an empty tail or
// a tail of one to three elements all occur.
const int32_t kSizes[] = {0, 1, 3, 4, 5, 7, 16, 17, 31, 33, 64, 1023};
const float kGuard = -777.0f;

// A 16-byte aligned arena with guard values around the block; `offset`
// floats past the aligned start, so every alignment case is reached.
class Block {
 public:
  // The 24 spare floats cover up to 3 for alignment, 4 guards in front and an offset of up to 3,
  // which leaves at least 14 behind the data.
  Block(int32_t n, int offset, float start, float step) : storage_(static_cast<size_t>(n) + 16 + 8, kGuard), n_(n) {
    auto base = reinterpret_cast<uintptr_t>(storage_.data());
    // A base 4 bytes past a 16-byte boundary skips 3 floats; one on the boundary skips none.
    const size_t skip = ((16 - (base & 15)) & 15) / sizeof(float);
    // Four guards are exactly 16 bytes, so the offset alone decides the alignment of the data.
    data_ = storage_.data() + skip + 4 + offset;
    // The factor 7 scatters the values over 23 steps and the slope keeps later rounds different,
    // so swapped or shifted elements show up. The slope applies even with a step of 0.
    for (int32_t i = 0; i < n; ++i) data_[i] = start + step * static_cast<float>((i * 7) % 23) - 0.03f * i;
  }
  float* data() { return data_; }
  float& operator[](int32_t i) { return data_[i]; }
  bool GuardsIntact() const {
    // k = 1 looks at the elements just before and just after the data, k = 4 at those furthest
    // out.
    for (int k = 1; k <= 4; ++k)
      if (data_[-k] != kGuard || data_[n_ + k - 1] != kGuard) return false;
    return true;
  }

 private:
  std::vector<float> storage_;
  // Points into storage_, so that vector must not be resized after construction.
  float* data_;
  int32_t n_;
};

struct Case {
  int32_t n;
  int dstOffset, srcOffset;
};

// An aligned destination meets all four source offsets, the other three meet offsets 0 and 3. That
// makes 10 combinations for each of the 12 sizes, 120 in all.
std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (int32_t n : kSizes)
    for (int d = 0; d < 4; ++d)
      for (int s = 0; s < 4; s += (d == 0 ? 1 : 3)) cases.push_back({n, d, s});
  return cases;
}

// Element-wise kernels against their formulas, in both paths, for every
// size and alignment of destination and sources.
TEST(VectorKernelsTest, ElementWiseKernelsFollowTheirFormulasInBothPaths) {
  // Neither factor is trivial: multiplying by the first normally rounds, and the second also flips
  // the sign.
  const float g = 0.6180339f, g2 = -1.25f;
  for (bool sse : {false, true}) {
    ScopedKernelPath path(sse);
    for (const Case& c : Cases()) {
      SCOPED_TRACE(testing::Message() << PathName(sse) << " n=" << c.n << " dst+" << c.dstOffset << " src+"
                                      << c.srcOffset);
      // Both sources share one offset, so they are aligned or misaligned together.
      Block a(c.n, c.srcOffset, 1.5f, 0.37f), b(c.n, c.srcOffset, -2.0f, 0.11f);

      Block d(c.n, c.dstOffset, 9.0f, 0.0f);
      ScaleVector(d.data(), a.data(), c.n, g);
      for (int32_t i = 0; i < c.n; ++i) ASSERT_EQ(d[i], g * a[i]) << i;
      ASSERT_TRUE(d.GuardsIntact());

      // Built with the same start and step as a. The kernel overwrites x in place, and a still
      // holds the original values for the comparison.
      Block x(c.n, c.dstOffset, 1.5f, 0.37f);
      ScaleFloats(x.data(), c.n, g);
      for (int32_t i = 0; i < c.n; ++i) ASSERT_EQ(x[i], g * a[i]) << i;
      ASSERT_TRUE(x.GuardsIntact());

      // acc0 is a twin of acc that keeps the values from before the addition.
      Block acc(c.n, c.dstOffset, 0.25f, -0.5f), acc0(c.n, c.dstOffset, 0.25f, -0.5f);
      AddScaledFloats(acc.data(), b.data(), c.n, g2);
      // Equality holds only as long as the kernel and this expression round the product and the
      // sum alike.
      for (int32_t i = 0; i < c.n; ++i) ASSERT_EQ(acc[i], acc0[i] + g2 * b[i]) << i;
      ASSERT_TRUE(acc.GuardsIntact());

      Block m(c.n, c.dstOffset, 0.0f, 0.0f);
      MixFloats(m.data(), a.data(), g, b.data(), g2, c.n);
      for (int32_t i = 0; i < c.n; ++i) ASSERT_EQ(m[i], g * a[i] + g2 * b[i]) << i;
      ASSERT_TRUE(m.GuardsIntact());

      Block p(c.n, c.dstOffset, 0.0f, 0.0f);
      MultiplyFloats(p.data(), a.data(), b.data(), c.n);
      for (int32_t i = 0; i < c.n; ++i) ASSERT_EQ(p[i], a[i] * b[i]) << i;
      ASSERT_TRUE(p.GuardsIntact());

      Block k(c.n, c.dstOffset, 1.5f, 0.37f);
      ClampFloats(k.data(), c.n, -0.5f, 2.0f);
      for (int32_t i = 0; i < c.n; ++i) ASSERT_EQ(k[i], std::fmin(std::fmax(a[i], -0.5f), 2.0f)) << i;
      ASSERT_TRUE(k.GuardsIntact());
    }
  }
}

// The middle value already lies in range and must pass through unchanged; the outer two show
// whether anything was written.
TEST(VectorKernelsTest, ClampFloatsIgnoresEmptyAndNegativeCounts) {
  for (bool sse : {false, true}) {
    ScopedKernelPath path(sse);
    float v[] = {-2.0f, 0.5f, 3.0f};
    ClampFloats(v, 0, 0.0f, 1.0f);
    ClampFloats(v, -1, 0.0f, 1.0f);
    EXPECT_EQ(v[0], -2.0f) << PathName(sse);
    EXPECT_EQ(v[2], 3.0f);
    ClampFloats(v, 3, 0.0f, 1.0f);
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(v[1], 0.5f);
    EXPECT_EQ(v[2], 1.0f);
  }
}

// The SSE sum has its own rounding order: lane j adds the aligned elements
// with index = j mod 4 in order, unaligned head and tail go into lane 0.
float LaneModelSum(const float* x, int32_t n) {
  // Seven elements starting 4 bytes past a boundary put three head elements into lane 0, then one
  // into each lane, with no tail.
  float s[4] = {0, 0, 0, 0};
  int32_t i = 0;
  while (i < n && (reinterpret_cast<uintptr_t>(x + i) & 15) != 0) s[0] += x[i++];
  for (; i + 4 <= n; i += 4)
    for (int j = 0; j < 4; ++j) s[j] += x[i + j];
  for (; i < n; ++i) s[0] += x[i];
  // Float addition is not associative, so the lanes have to be paired in this order to get the
  // same last bit.
  return (s[0] + s[2]) + (s[1] + s[3]);
}

TEST(VectorKernelsTest, SumsFollowTheirRoundingOrder) {
  for (const Case& c : Cases()) {
    // A sum has one input, so a single source offset is kept and the destination offset serves as
    // the alignment of x.
    if (c.srcOffset != 0) continue;
    SCOPED_TRACE(testing::Message() << "n=" << c.n << " +" << c.dstOffset);
    Block x(c.n, c.dstOffset, 0.1f, 1.7f);
    float sequential = 0.0f;
    long double exact = 0;
    for (int32_t i = 0; i < c.n; ++i) {
      sequential += x[i];
      exact += x[i];
    }
    {
      // The braces end this path before the next one is selected.
      ScopedKernelPath path(false);
      EXPECT_EQ(SumFloats(x.data(), c.n), sequential);
    }
    {
      ScopedKernelPath path(true);
      const float sse = SumFloats(x.data(), c.n);
      EXPECT_EQ(sse, LaneModelSum(x.data(), c.n));
      // The bound grows with n because each addition can add a rounding error.
      EXPECT_NEAR(sse, static_cast<double>(exact), 1e-5 * (1 + c.n));
    }
  }
}

TEST(VectorKernelsTest, AbsMaxFindsTheLargestMagnitude) {
  // The largest magnitude is negative and comes first, so a plain maximum would answer 3.
  const float four[] = {-5.0f, 1.0f, 2.0f, 3.0f};
  float out = 0.0f;
  AbsMaxFloatsSSE(four, 4, &out);
  EXPECT_EQ(out, 5.0f);
  for (bool sse : {false, true}) {
    ScopedKernelPath path(sse);
    EXPECT_EQ(AbsMaxFloats(four, 0), 0.0f);
    EXPECT_EQ(AbsMaxFloats(four, -3), 0.0f);
    EXPECT_EQ(AbsMaxFloats(four + 1, 3), 3.0f);  // too short for the vector kernel
    for (const Case& c : Cases()) {
      // Size 0 is left out because the peak is written to x[n - 1], which would hit a guard.
      if (c.srcOffset != 0 || c.n == 0) continue;
      Block x(c.n, c.dstOffset, -3.0f, 0.29f);
      float expected = 0.0f;
      for (int32_t i = 0; i < c.n; ++i) expected = std::fmax(expected, std::fabs(x[i]));
      // Put the peak at the far end and as a negative value.
      x[c.n - 1] = -(expected + 1.0f);
      EXPECT_EQ(AbsMaxFloats(x.data(), c.n), expected + 1.0f) << PathName(sse) << " n=" << c.n;
    }
  }
}

struct BalanceCase {
  float gain, balance;
  // The first letter after c names the input, the second the output.
  float cLL, cRL, cLR, cRR;  // expected matrix: outL = l cLL + r cRL, outR = l cLR + r cRR
};

TEST(VectorKernelsTest, StereoBalanceMovesOneInputIntoTheOtherOutput) {
  // With gain 2 and balance 0.25 the left input keeps 2 · 0.75 = 1.5 and sends 2 · 0.25 = 0.5 to
  // the right, whose own input stays at 2. At balance 1 the left output is silent and the right
  // one carries both inputs.
  const BalanceCase cases[] = {
      {0.8f, 1.0f, 0.0f, 0.0f, 0.8f, 0.8f},   {0.8f, -1.0f, 0.8f, 0.8f, 0.0f, 0.0f},
      {0.8f, 0.0f, 0.8f, 0.0f, 0.0f, 0.8f},   {2.0f, 0.25f, 1.5f, 0.0f, 0.5f, 2.0f},
      {2.0f, -0.25f, 2.0f, 0.5f, 0.0f, 1.5f},
  };
  const int32_t n = 37;
  for (bool sse : {false, true}) {
    ScopedKernelPath path(sse);
    for (const BalanceCase& bc : cases) {
      SCOPED_TRACE(testing::Message() << PathName(sse) << " balance " << bc.balance);
      // All four blocks have different alignments, so no single shift can align them together.
      Block l(n, 1, 0.5f, 0.3f), r(n, 2, -0.7f, 0.2f), outL(n, 3, 0, 0), outR(n, 0, 0, 0);
      ApplyStereoBalance(outL.data(), outR.data(), l.data(), r.data(), n, bc.gain, bc.balance);
      for (int32_t i = 0; i < n; ++i) {
        ASSERT_FLOAT_EQ(outL[i], l[i] * bc.cLL + r[i] * bc.cRL) << i;
        ASSERT_FLOAT_EQ(outR[i], l[i] * bc.cLR + r[i] * bc.cRR) << i;
      }
      EXPECT_TRUE(outL.GuardsIntact() && outR.GuardsIntact());
      // In place: the outputs are the inputs.
      Block l2(n, 1, 0.5f, 0.3f), r2(n, 2, -0.7f, 0.2f);
      // Both inputs of a sample must be read before either output is written, or the second output
      // would use an already changed value.
      ApplyStereoBalance(l2.data(), r2.data(), l2.data(), r2.data(), n, bc.gain, bc.balance);
      for (int32_t i = 0; i < n; ++i) {
        ASSERT_EQ(l2[i], outL[i]);
        ASSERT_EQ(r2[i], outR[i]);
      }
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    float l = 1.0f, r = 1.0f, oL = 0.0f, oR = 0.0f;
    // NaN fails every ordered comparison, so it slips past tests for the sign of the balance. It
    // has to reach both outputs instead of passing for a centred balance.
    ApplyStereoBalance(&oL, &oR, &l, &r, 1, 1.0f, nan);
    EXPECT_TRUE(std::isnan(oL) && std::isnan(oR));
  }
}

TEST(VectorKernelsTest, GainRampAccumulatesTheGainPerSample) {
  const int32_t n = 23;
  Block src(n, 1, 0.9f, -0.13f);
  for (bool sse : {false, true}) {
    ScopedKernelPath path(sse);
    Block dst(n, 0, 0, 0);
    CopyWithGainRamp(dst.data(), src.data(), n, 0.3f, 0.0137f);
    float gain = 0.3f;
    for (int32_t i = 0; i < n; ++i) {
      ASSERT_EQ(dst[i], gain * src[i]) << i;
      // The expected gain grows by repeated addition, not as 0.3 + i · 0.0137, since the two round
      // differently. The first sample uses 0.3 itself.
      gain += 0.0137f;
    }
    EXPECT_TRUE(dst.GuardsIntact());

    CopyWithGainRamp(dst.data(), src.data(), n, 2.0f, 0.0f);  // constant gain
    for (int32_t i = 0; i < n; ++i) ASSERT_EQ(dst[i], 2.0f * src[i]);
    CopyWithGainRamp(dst.data(), src.data(), n, 1.0f, 0.0f);  // plain copy
    for (int32_t i = 0; i < n; ++i) ASSERT_EQ(dst[i], src[i]);
    Block same(n, 1, 0.9f, -0.13f);
    CopyWithGainRamp(same.data(), same.data(), n, 1.0f, 0.0f);  // nothing to do
    for (int32_t i = 0; i < n; ++i) ASSERT_EQ(same[i], src[i]);
    // dst still holds the plain copy, so a write despite the zero count would show as a changed
    // first value.
    CopyWithGainRamp(dst.data(), src.data(), 0, 5.0f, 0.1f);
    EXPECT_EQ(dst[0], src[0]);
  }
}

TEST(VectorKernelsTest, ConvertsIntegersAndScales) {
  // The two large values are powers of two and fit a float exactly despite its 24-bit precision.
  const int32_t src[] = {0, -3, 1 << 30, -(1 << 20), 7};
  float dst[5];
  ConvertInt32ToFloat(dst, src, 5, 0.5f);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(dst[i], static_cast<float>(src[i]) * 0.5f);
  ConvertInt32ToFloat(dst, src, 5, 1.0f);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(dst[i], static_cast<float>(src[i]));
  // -3 times 0 would be negative zero, hence the sign check: a scale of 0 must give positive
  // zeros.
  ConvertInt32ToFloat(dst, src, 5, 0.0f);
  for (float v : dst) {
    EXPECT_EQ(v, 0.0f);
    EXPECT_FALSE(std::signbit(v));
  }
}

TEST(ProcessorFeaturesTest, FlagsFollowTheFeatureBits) {
  const uint32_t ecx = GetProcessorFeaturesECX(), edx = GetProcessorFeaturesEDX();
  EXPECT_EQ(ecx, vellisant::platform::cpuid_leaf1_ecx());
  // The flags are static members filled by Detect, so it has to run before they are read.
  ProcessorFeatureFlags::Detect();
  EXPECT_EQ(ProcessorFeatureFlags::SSE, ((edx >> 25) & 1) != 0);
  EXPECT_EQ(ProcessorFeatureFlags::SSE2, ((edx >> 26) & 1) != 0);
  EXPECT_EQ(ProcessorFeatureFlags::SSE3, (ecx & 1) != 0);
  EXPECT_EQ(ProcessorFeatureFlags::SSSE3, ((ecx >> 9) & 1) != 0);
  EXPECT_EQ(ProcessorFeatureFlags::SSE41, ((ecx >> 19) & 1) != 0);
  EXPECT_EQ(ProcessorFeatureFlags::SSE42, ((ecx >> 20) & 1) != 0);
  EXPECT_TRUE(ProcessorFeatureFlags::SSE && ProcessorFeatureFlags::SSE2);  // every x86-64 processor
}

}  // namespace
