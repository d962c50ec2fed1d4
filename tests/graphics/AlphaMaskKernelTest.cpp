#include "GraphicsTestSupport.h"
#include "graphics/raster/AlphaMaskKernel.h"

#include <gtest/gtest.h>
#include <random>

namespace {

class AlphaMaskKernelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    target.Create({8, 4}, false);
    Fill(target, background);
    mask.Create(4, 2);  // every pixel 0 but one
    mask.SetCoverage(1, 0, 255);
  }
  MBitmap target;
  MAlphaMask mask;
  const MColor background = Bgra(100, 100, 100, 50);
  const MColor white = Bgra(255, 255, 255, 255);
};

TEST_F(AlphaMaskKernelTest, WithoutRunListZeroCoverageStillBlends) {
  MRect r{2, 1, 5, 2};
  AlphaMaskKernel<MColorOp::Alphablend>(target, r, mask, 0, 0, white);
  EXPECT_EQ(r, (MRect{2, 1, 5, 2}));
  EXPECT_EQ(At(target, 3, 1), Bgra(254, 254, 254, 50));
  EXPECT_EQ(At(target, 2, 1), Bgra(99, 99, 99, 50));
  EXPECT_EQ(At(target, 5, 2), Bgra(99, 99, 99, 50));
  EXPECT_EQ(At(target, 1, 1), background);
  EXPECT_EQ(At(target, 2, 3), background);
}

TEST_F(AlphaMaskKernelTest, WithRunListOnlyTheRunsChange) {
  mask.BuildRunList();
  MRect r{2, 1, 5, 2};
  AlphaMaskKernel<MColorOp::Alphablend>(target, r, mask, 0, 0, white);
  EXPECT_EQ(At(target, 3, 1), Bgra(254, 254, 254, 50));
  EXPECT_EQ(At(target, 2, 1), background);
  EXPECT_EQ(At(target, 4, 2), background);
}

TEST_F(AlphaMaskKernelTest, AddAndOverflowChangesTheWholeRectangleWithoutRunList) {
  MRect r{0, 0, 7, 3};
  AlphaMaskKernel<MColorOp::AddAndOverflow>(target, r, mask, 0, 0, Bgra(200, 0, 0, 0));
  EXPECT_EQ(r, (MRect{0, 0, 3, 1}));  // cut to the mask
  EXPECT_EQ(At(target, 0, 0), Bgra(44, 100, 100, 50));
  EXPECT_EQ(At(target, 3, 1), Bgra(44, 100, 100, 50));
  EXPECT_EQ(At(target, 4, 0), background);
}

TEST_F(AlphaMaskKernelTest, ClippingMovesTheMaskPosition) {
  // Partly left of the clip: the visible part stays in place.
  target.SetClipRect({3, 0, 7, 3});
  MRect r{2, 0, 5, 0};
  AlphaMaskKernel<MColorOp::Copy>(target, r, mask, 0, 0, white);
  EXPECT_EQ(r, (MRect{3, 0, 5, 0}));
  EXPECT_EQ(At(target, 3, 0), Bgra(255, 255, 255, 255));
  EXPECT_EQ(At(target, 4, 0), Bgra(255, 255, 255, 0));
  EXPECT_EQ(At(target, 2, 0), background);
  // A position of (-2, 0): the mask's column 0 lands on the third column.
  target.SetClipRect({0, 0, 7, 3});
  Fill(target, background);
  r = {0, 2, 7, 2};
  AlphaMaskKernel<MColorOp::Copy>(target, r, mask, -2, 0, white);
  EXPECT_EQ(r, (MRect{2, 2, 5, 2}));
  EXPECT_EQ(At(target, 3, 2), Bgra(255, 255, 255, 255));
  EXPECT_EQ(At(target, 1, 2), background);
  // Outside the mask or reversed: nothing.
  Fill(target, background);
  for (MRect nothing : {MRect{0, 0, 7, 3}, MRect{5, 0, 4, 3}}) {
    AlphaMaskKernel<MColorOp::Copy>(target, nothing, mask, 4, 0, white);
  }
  EXPECT_EQ(At(target, 0, 0), background);
}

TEST_F(AlphaMaskKernelTest, RunsAreCutToTheVisibleArea) {
  MAlphaMask wide;
  wide.Create(10, 3);
  for (int v = 0; v < 3; ++v) {
    for (int u = 0; u < 10; ++u) wide.SetCoverage(u, v, 255);
  }
  wide.BuildRunList();
  MRect r{0, 0, 2, 0};  // mask columns 3..5 of row 1
  AlphaMaskKernel<MColorOp::Copy>(target, r, wide, 3, 1, white);
  EXPECT_EQ(At(target, 2, 0), Bgra(255, 255, 255, 255));
  EXPECT_EQ(At(target, 3, 0), background);
  EXPECT_EQ(At(target, 0, 1), background);
}

TEST_F(AlphaMaskKernelTest, UniformSectorsDrawAtTheirValue) {
  MAlphaMask full;
  full.Create(20, 20);
  full.GetSectors()[0].uniform = 255;
  MBitmap big({20, 20}, false);
  Fill(big, background);
  MRect r{0, 0, 19, 19};
  AlphaMaskKernel<MColorOp::Alphablend>(big, r, full, 0, 0, white);
  EXPECT_EQ(At(big, 15, 15), Bgra(254, 254, 254, 50));
  EXPECT_EQ(At(big, 16, 15), Bgra(99, 99, 99, 50));
}

// The four-pixel Alphablend row against the per-pixel operation, at odd
// widths and every alpha.
TEST(AlphaMaskKernelRowTest, FastAlphablendMatchesThePixelOperation) {
  std::mt19937 random(7);
  for (int n : {0, 1, 3, 4, 7, 31, 33}) {
    for (int alpha : {0, 1, 127, 254, 255}) {
      std::vector<MColor> fast(n), slow(n);
      std::vector<uint8_t> coverage(n);
      for (int i = 0; i < n; ++i) {
        fast[i] = slow[i] = Bgra(random() & 255, random() & 255, random() & 255, random() & 255);
        coverage[i] = static_cast<uint8_t>(random() & 255);
      }
      const MColor color = Bgra(random() & 255, random() & 255, random() & 255, alpha);
      alphamask::BlendRowAlphablend(fast.data(), coverage.data(), n, color);
      for (int i = 0; i < n; ++i) {
        MPixelOperation<MColorOp::Alphablend>::Apply(slow[i], color, SolidWeight(color, coverage[i]));
        ASSERT_EQ(fast[i], slow[i]) << "n " << n << " alpha " << alpha << " i " << i;
      }
    }
  }
}

}  // namespace
