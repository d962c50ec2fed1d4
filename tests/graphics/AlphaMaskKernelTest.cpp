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

// The Alphablend kernel, which reads sectors in place four pixels at a
// time, against the per-pixel operation over the clipped rectangle: masks of
// uniform (0, 255, other) and block sectors, odd positions and widths, with
// and without run list.
TEST(AlphaMaskKernelRowTest, AlphablendKernelMatchesThePixelWalk) {
  std::mt19937 random(11);
  for (int round = 0; round < 120; ++round) {
    MAlphaMask mask;
    mask.Create(1 + random() % 70, 1 + random() % 40);
    const int sectors = mask.GetSectorsPerRow() * mask.GetSectorRows();
    for (int i = 0; i < sectors; ++i) {
      const int kind = random() % 4;
      if (kind < 3) {
        mask.GetSectors()[i].uniform = kind == 0 ? 0 : kind == 1 ? 255 : static_cast<uint8_t>(random());
        continue;
      }
      const int su = (i % mask.GetSectorsPerRow()) * 16, sv = (i / mask.GetSectorsPerRow()) * 16;
      for (int v = sv; v < std::min(sv + 16, mask.GetHeight()); ++v) {
        for (int u = su; u < std::min(su + 16, mask.GetWidth()); ++u) {
          const int pick = random() % 3;
          mask.SetCoverage(u, v, pick == 0 ? 0 : pick == 1 ? 255 : static_cast<uint8_t>(random()));
        }
      }
    }
    if (round % 2 == 1) mask.BuildRunList();
    MBitmap fast({80, 50}, false), slow({80, 50}, false);
    for (int i = 0; i < 80 * 50; ++i) {
      fast.GetPixels()[i] = slow.GetPixels()[i] = Bgra(random() & 255, random() & 255, random() & 255, random() & 255);
    }
    const MColor color = Bgra(random() & 255, random() & 255, random() & 255, round % 3 == 0 ? 255 : random() & 255);
    const MRect rect{static_cast<int32_t>(random() % 20) - 5, static_cast<int32_t>(random() % 10) - 3,
                     static_cast<int32_t>(random() % 80), static_cast<int32_t>(random() % 50)};
    const int32_t mx = static_cast<int32_t>(random() % 9) - 3, my = static_cast<int32_t>(random() % 5) - 2;
    MBitmap wide;
    wide.CopyFrom(fast);
    MRect clipped = rect;
    AlphaMaskKernel<MColorOp::Alphablend>(fast, clipped, mask, mx, my, color);
    MRect expected = rect;
    alphamask::ClippedArea area;
    if (alphamask::Clip(slow, expected, mask, mx, my, area)) {
      alphamask::Walk(area, mask, [&](MColor* d, int32_t u, int32_t v, int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
          MPixelOperation<MColorOp::Alphablend>::Apply(d[i], color, SolidWeight(color, mask.GetCoverage(u + i, v)));
        }
      });
    }
    ASSERT_EQ(clipped, expected);
    for (int i = 0; i < 80 * 50; ++i) {
      ASSERT_EQ(fast.GetPixels()[i], slow.GetPixels()[i]) << "round " << round << " pixel " << i;
    }
    // Both walks, whichever the kernel picked here.
    MRect again = rect;
    MBitmap narrow;
    narrow.CopyFrom(wide);
    if (alphamask::Clip(narrow, again, mask, mx, my, area)) alphamask::AlphablendWalkSse2(area, mask, color);
    if (alphamask::HasAvx2()) {
      again = rect;
      if (alphamask::Clip(wide, again, mask, mx, my, area)) alphamask::AlphablendWalkAvx2(area, mask, color);
    } else {
      wide.CopyFrom(narrow);
    }
    for (int i = 0; i < 80 * 50; ++i) {
      ASSERT_EQ(narrow.GetPixels()[i], slow.GetPixels()[i]) << "four-pixel walk, round " << round << " pixel " << i;
      ASSERT_EQ(wide.GetPixels()[i], slow.GetPixels()[i]) << "eight-pixel walk, round " << round << " pixel " << i;
    }
  }
}

}  // namespace
