#include "dsp/filters/MFilterCascade.h"
#include "dsp/kernels/ProcessorFeatures.h"
#include "platform/dsp/vector_ops.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Direct form I in double over the sections, each followed by the offset.
std::vector<double> Reference(const MAudioFilters::Filter<double>* f, int count, const std::vector<float>& x) {
  std::vector<double> y(x.begin(), x.end());
  for (int k = 0; k < count; ++k) {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (double& v : y) {
      const double out = f[k].b0 * v + f[k].b1 * x1 + f[k].b2 * x2 - f[k].a1() * y1 - f[k].a2() * y2;
      x2 = x1;
      x1 = v;
      y2 = y1;
      y1 = out;
      v = double(float(out) + 1e-15f);
    }
  }
  return y;
}

// What a stuffed signal should give: the next n samples of the signal at
// `factor` times its rate (each host sample, offset and gained, then
// factor - 1 offsets), filtered alone by `cascade`, appended to `expected`.
void StuffAndFilterAlone(const MFilterCascade<10>& cascade, IIRStateSet* state, const float* host, int factor, int n,
                         std::vector<float>& expected) {
  std::vector<float> stuffed(static_cast<size_t>(n));
  for (int t = 0; t < n; ++t)
    stuffed[size_t(t)] = t % factor == 0 ? (host[t / factor] + 1e-15f) * float(factor) : 1e-15f;
  cascade.Process(state, stuffed.data(), stuffed.data(), n);
  expected.insert(expected.end(), stuffed.begin(), stuffed.end());
}

// The sections' states are the same as the reference's, bit for bit.
::testing::AssertionResult SameStates(const IIRStateSet* states, const IIRStateSet* reference, int count) {
  for (int k = 0; k < count; ++k) {
    const auto* s = states[k].mixed.Get();
    const auto* r = reference[k].mixed.Get();
    if (s == nullptr || r == nullptr) return ::testing::AssertionFailure() << "section " << k << " has no state";
    if (!(s->x1 == r->x1 && s->x2 == r->x2 && s->y1 == r->y1 && s->y2 == r->y2))
      return ::testing::AssertionFailure() << "section " << k << " differs";
  }
  return ::testing::AssertionSuccess();
}

TEST(MFilterCascadeProcessTest, SectionsRunInOrderAndChunksGiveOneCallsResult) {
  MFilterCascade<4> cascade;
  cascade.sections[0].Setup(MAudioFilters::LowPass, 0.0, 3000.0, 48000.0, 0.9);
  cascade.sections[1].Setup(MAudioFilters::HighPass, 0.0, 200.0, 48000.0, 0.6);
  cascade.sections[2].Setup(MAudioFilters::Peak, 6.0, 1000.0, 48000.0, 2.0);
  cascade.count = 3;
  std::vector<float> x(1000);
  for (size_t i = 0; i < x.size(); ++i) x[i] = float(std::sin(0.05 * double(i)) + (i % 7 == 0 ? 0.5 : 0.0));
  const std::vector<double> expected = Reference(cascade.sections, 3, x);
  IIRStateSet states[4];
  std::vector<float> y(x.size());
  size_t done = 0;
  for (int n : {1, 7, 31, 961}) {
    cascade.Process(states, x.data() + done, y.data() + done, n);
    done += size_t(n);
  }
  for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(y[i], expected[i], 2e-5) << i;
  EXPECT_EQ(states[3].mixed.Get(), nullptr);  // the unused section made no state

  cascade.count = 0;
  std::vector<float> copy(x.size());
  cascade.Process(states, x.data(), copy.data(), int32_t(x.size()));
  EXPECT_EQ(copy, x);
}

// However the cascade runs its sections (one after the other, or several
// at a time in either loop), every output sample and every state is the
// one the sections give run one after the other over the whole signal: bit
// for bit, for every section count, in place or not, in blocks shorter and
// longer than the cascade.
TEST(MFilterCascadeProcessTest, AnySectionCountGivesBitForBitTheSectionsOneAfterTheOther) {
  const bool avx2 = ProcessorFeatureFlags::AVX2;
  std::vector<float> x(3000);
  uint32_t noise = 1;
  for (size_t i = 0; i < x.size(); ++i) {
    noise = noise * 1664525u + 1013904223u;
    x[i] = float(0.5 * std::sin(0.07 * double(i)) + 0.3 * (double(noise >> 8) / double(1u << 24) - 0.5));
  }
  const int blocks[] = {1, 3, 9, 10, 11, 64, 700, 1, 2, 2000, 199};
  for (bool vectors : {false, true}) {
    if (vectors && !avx2) continue;
    for (int count = 1; count <= 10; ++count) {
      MFilterCascade<10> cascade;
      DesignLowPassCascade(cascade, 19000.0 - 500.0 * count, 96000.0, count);
      // The reference: each section over the whole signal in turn.
      IIRStateSet reference[10];
      std::vector<float> expected = x;
      for (int k = 0; k < count; ++k) {
        reference[k].Update(cascade.sections[k]);
        reference[k].mixed.Filter(expected.data(), expected.data(), int32_t(expected.size()));
        vellisant::platform::add_constant_inplace_f32(expected.data(), 1e-15f, int32_t(expected.size()));
      }
      for (bool inPlace : {false, true}) {
        ProcessorFeatureFlags::AVX2 = vectors;
        IIRStateSet states[10];
        std::vector<float> y = inPlace ? x : std::vector<float>(x.size(), 0.0f);
        size_t done = 0;
        for (int n : blocks) {
          cascade.Process(states, (inPlace ? y.data() : x.data()) + done, y.data() + done, n);
          done += size_t(n);
        }
        ProcessorFeatureFlags::AVX2 = avx2;
        ASSERT_EQ(done, x.size());
        EXPECT_EQ(std::memcmp(y.data(), expected.data(), sizeof(float) * y.size()), 0)
            << count << " sections, vectors " << vectors << ", in place " << inPlace;
        for (int k = 0; k < count; ++k) {
          const auto* a = states[k].mixed.Get();
          const auto* b = reference[k].mixed.Get();
          ASSERT_TRUE(a != nullptr && b != nullptr);
          EXPECT_TRUE(a->x1 == b->x1 && a->x2 == b->x2 && a->y1 == b->y1 && a->y2 == b->y2)
              << count << " sections, section " << k << ", vectors " << vectors << ", in place " << inPlace;
        }
      }
    }
  }
}

// Two signals side by side, each through its own cascade: bit for bit what
// each gives alone, outputs and states, for every section count, in place
// or not, in blocks shorter and longer than the cascade, with and without
// the vector loops.
TEST(MFilterCascadeProcessTest, TwoSignalsSideBySideGiveBitForBitWhatEachGivesAlone) {
  const bool avx2 = ProcessorFeatureFlags::AVX2;
  std::vector<float> x[2] = {std::vector<float>(2500), std::vector<float>(2500)};
  uint32_t noise = 7;
  for (int c = 0; c < 2; ++c) {
    for (size_t i = 0; i < x[c].size(); ++i) {
      noise = noise * 1664525u + 1013904223u;
      x[c][i] =
          float(0.4 * std::sin((0.05 + 0.04 * c) * double(i)) + 0.3 * (double(noise >> 8) / double(1u << 24) - 0.5));
    }
  }
  const int blocks[] = {1, 2, 9, 10, 19, 20, 21, 64, 700, 3, 1651};
  for (bool vectors : {false, true}) {
    if (vectors && !avx2) continue;
    for (int count = 1; count <= 10; ++count) {
      // Different designs, so that a lane taking the other signal's
      // sections would show.
      MFilterCascade<10> cascades[2];
      DesignLowPassCascade(cascades[0], 18000.0 - 700.0 * count, 96000.0, count);
      DesignLowPassCascade(cascades[1], 9000.0 + 300.0 * count, 88200.0, count);
      std::vector<float> expected[2];
      IIRStateSet reference[2][10];
      for (int c = 0; c < 2; ++c) {
        expected[c] = x[c];
        size_t done = 0;
        for (int n : blocks) {
          cascades[c].Process(reference[c], expected[c].data() + done, expected[c].data() + done, n);
          done += size_t(n);
        }
      }
      for (bool inPlace : {false, true}) {
        ProcessorFeatureFlags::AVX2 = vectors;
        IIRStateSet states[2][10];
        std::vector<float> y[2];
        for (int c = 0; c < 2; ++c) y[c] = inPlace ? x[c] : std::vector<float>(x[c].size(), 0.0f);
        size_t done = 0;
        for (int n : blocks) {
          const float* a = (inPlace ? y[0].data() : x[0].data()) + done;
          const float* b = (inPlace ? y[1].data() : x[1].data()) + done;
          ProcessFilterCascades(cascades[0], states[0], a, y[0].data() + done, cascades[1], states[1], b,
                                y[1].data() + done, n);
          done += size_t(n);
        }
        ProcessorFeatureFlags::AVX2 = avx2;
        for (int c = 0; c < 2; ++c) {
          EXPECT_EQ(std::memcmp(y[c].data(), expected[c].data(), sizeof(float) * y[c].size()), 0)
              << count << " sections, signal " << c << ", vectors " << vectors << ", in place " << inPlace;
          for (int k = 0; k < count; ++k) {
            const auto* s = states[c][k].mixed.Get();
            const auto* r = reference[c][k].mixed.Get();
            ASSERT_TRUE(s != nullptr && r != nullptr);
            EXPECT_TRUE(s->x1 == r->x1 && s->x2 == r->x2 && s->y1 == r->y1 && s->y2 == r->y2)
                << count << " sections, signal " << c << ", section " << k << ", vectors " << vectors;
          }
        }
      }
    }
  }
}

// Cascades of different lengths cannot share lanes: each runs alone, with
// its own result.
TEST(MFilterCascadeProcessTest, CascadesOfDifferentLengthsRunOneAfterTheOther) {
  MFilterCascade<10> a, b;
  DesignLowPassCascade(a, 15000.0, 96000.0, 10);
  DesignLowPassCascade(b, 15000.0, 96000.0, 3);
  std::vector<float> x(300);
  for (size_t i = 0; i < x.size(); ++i) x[i] = float(std::sin(0.3 * double(i)));
  IIRStateSet alone[2][10], together[2][10];
  std::vector<float> expectedA(x.size()), expectedB(x.size()), ya(x.size()), yb(x.size());
  a.Process(alone[0], x.data(), expectedA.data(), 300);
  b.Process(alone[1], x.data(), expectedB.data(), 300);
  ProcessFilterCascades(a, together[0], x.data(), ya.data(), b, together[1], x.data(), yb.data(), 300);
  EXPECT_EQ(ya, expectedA);
  EXPECT_EQ(yb, expectedB);
}

// Zero-stuffed signals made on the way in: bit for bit each signal stuffed
// by hand ((x + offset) gain at every factor-th sample, the offset between)
// and filtered alone, outputs and states, for the factors the vector loops
// take apart from the others, in blocks across their chunks, with and
// without the vector loops, and for cascades that cannot share lanes.
TEST(MFilterCascadeProcessTest, StuffedSignalsGiveBitForBitWhatStuffingThenFilteringGives) {
  const bool avx2 = ProcessorFeatureFlags::AVX2;
  std::vector<float> host[2] = {std::vector<float>(1200), std::vector<float>(1200)};
  for (int c = 0; c < 2; ++c)
    for (size_t i = 0; i < host[c].size(); ++i) host[c][i] = float(0.6 * std::sin((0.11 + 0.07 * c) * double(i)));
  const int hostBlocks[] = {5, 1, 64, 300, 3, 512, 315};
  for (bool vectors : {false, true}) {
    if (vectors && !avx2) continue;
    for (int factor : {1, 2, 3, 4}) {
      for (int counts : {10, 7, 3}) {
        MFilterCascade<10> cascades[2];
        DesignLowPassCascade(cascades[0], 17000.0, 88200.0, counts == 3 ? 10 : counts);
        DesignLowPassCascade(cascades[1], 11000.0, 96000.0, counts);
        IIRStateSet reference[2][10], states[2][10];
        std::vector<float> expected[2], y[2];
        size_t done = 0;
        for (int hostN : hostBlocks) {
          const int n = factor * hostN;
          for (int c = 0; c < 2; ++c)
            StuffAndFilterAlone(cascades[c], reference[c], host[c].data() + done, factor, n, expected[c]);
          ProcessorFeatureFlags::AVX2 = vectors;
          std::vector<float> out[2] = {std::vector<float>(size_t(n)), std::vector<float>(size_t(n))};
          const StuffedPair pair{{host[0].data() + done, host[1].data() + done}, factor, float(factor), 1e-15f};
          ProcessFilterCascadesStuffed(cascades[0], states[0], out[0].data(), cascades[1], states[1], out[1].data(),
                                       pair, n);
          ProcessorFeatureFlags::AVX2 = avx2;
          for (int c = 0; c < 2; ++c) y[c].insert(y[c].end(), out[c].begin(), out[c].end());
          done += size_t(hostN);
        }
        for (int c = 0; c < 2; ++c) {
          ASSERT_EQ(y[c].size(), expected[c].size());
          EXPECT_EQ(std::memcmp(y[c].data(), expected[c].data(), sizeof(float) * y[c].size()), 0)
              << "factor " << factor << ", counts " << counts << ", signal " << c << ", vectors " << vectors;
          EXPECT_TRUE(SameStates(states[c], reference[c], cascades[c].count))
              << "factor " << factor << ", signal " << c << ", vectors " << vectors;
        }
      }
    }
  }
}

// Two stuffed pairs through the same lanes, one after the other: bit for
// bit each of the four signals stuffed by hand and filtered alone, outputs
// and states, with four different designs (a lane taking another signal's
// taps or state, or switching at the wrong sample, would show), for
// section counts whose last section sits in either group, in blocks
// across the loop's chunks and blocks the loop does not take.
TEST(MFilterCascadeProcessTest, TwoStuffedPairsGiveBitForBitWhatEachSignalGivesAlone) {
  const bool avx2 = ProcessorFeatureFlags::AVX2;
  std::vector<float> host[4];
  for (int c = 0; c < 4; ++c) {
    host[c].resize(1500);
    for (size_t i = 0; i < host[c].size(); ++i)
      host[c][i] = float(0.5 * std::sin((0.09 + 0.05 * c) * double(i)) + (i % (11 + c) == 0 ? 0.3 : 0.0));
  }
  const int hostBlocks[] = {64, 2, 300, 5, 512, 1, 616};
  for (bool vectors : {false, true}) {
    if (vectors && !avx2) continue;
    for (int factor : {2, 3, 4}) {
      for (int count : {10, 7, 2}) {
        MFilterCascade<10> cascades[4];
        for (int c = 0; c < 4; ++c) DesignLowPassCascade(cascades[c], 9000.0 + 2500.0 * c, 48000.0 * factor, count);
        IIRStateSet reference[4][10], states[4][10];
        std::vector<float> expected[4], y[4];
        size_t done = 0;
        for (int hostN : hostBlocks) {
          const int n = factor * hostN;
          for (int c = 0; c < 4; ++c)
            StuffAndFilterAlone(cascades[c], reference[c], host[c].data() + done, factor, n, expected[c]);
          std::vector<float> out[4];
          for (auto& o : out) o.assign(size_t(n), 0.0f);
          StuffedPairCascades pairs[2];
          for (int p = 0; p < 2; ++p) {
            for (int i = 0; i < 2; ++i) {
              pairs[p].sections[i] = cascades[2 * p + i].sections;
              pairs[p].states[i] = states[2 * p + i];
              pairs[p].destination[i] = out[2 * p + i].data();
            }
            pairs[p].stuffed = {
                {host[2 * p].data() + done, host[2 * p + 1].data() + done}, factor, float(factor), 1e-15f};
          }
          ProcessorFeatureFlags::AVX2 = vectors;
          ProcessFilterCascadeTwoPairsStuffed(pairs[0], pairs[1], count, n);
          ProcessorFeatureFlags::AVX2 = avx2;
          for (int c = 0; c < 4; ++c) y[c].insert(y[c].end(), out[c].begin(), out[c].end());
          done += size_t(hostN);
        }
        for (int c = 0; c < 4; ++c) {
          EXPECT_EQ(std::memcmp(y[c].data(), expected[c].data(), sizeof(float) * y[c].size()), 0)
              << "factor " << factor << ", count " << count << ", signal " << c << ", vectors " << vectors;
          EXPECT_TRUE(SameStates(states[c], reference[c], count))
              << "factor " << factor << ", count " << count << ", signal " << c;
        }
      }
    }
  }
}

}  // namespace
