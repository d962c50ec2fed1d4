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

}  // namespace
