#include "dsp/filters/MFilterCascade.h"

#include <cmath>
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

}  // namespace
