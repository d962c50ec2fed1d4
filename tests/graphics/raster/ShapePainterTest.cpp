#include "../GraphicsTestSupport.h"
#include "graphics/raster/AlphaMaskKernel.h"
#include "graphics/raster/ShapePainter.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using BlendForm = void (*)(MColor*, int64_t, int64_t, int32_t, const MColor&, int32_t);
using FillForm = void (*)(MColor*, int64_t, int64_t, int32_t, const MColor&);

// Every width from 0 to 40 (the groups of four and eight and their tails),
// in a block of three rows of a wider stride, against the pixel operation;
// the pixels around the block stay.
void CheckForms(BlendForm blend, FillForm fill) {
  const MColor colour = Bgra(200, 17, 99, 0);
  for (int32_t a : {0, 1, 77, 128, 254, 255}) {
    for (int64_t n = 0; n <= 40; ++n) {
      std::vector<MColor> pixels(3 * 48), expected;
      for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = Bgra(i * 7, 255 - i, i * 3 + 1, i);
      expected = pixels;
      for (int row = 0; row < 3; ++row) {
        for (int64_t i = 0; i < n; ++i)
          MPixelOperation<MColorOp::Alphablend>::Apply(expected[row * 48 + 2 + i], colour, a);
      }
      blend(pixels.data() + 2, 48, n, 3, colour, a);
      ASSERT_EQ(pixels, expected) << "a " << a << " n " << n;
      for (int row = 0; row < 3; ++row) {
        for (int64_t i = 0; i < n; ++i) expected[row * 48 + 2 + i] = colour;
      }
      fill(pixels.data() + 2, 48, n, 3, colour);
      ASSERT_EQ(pixels, expected) << "fill n " << n;
    }
  }
}

TEST(ShapePainter, RunFormsGiveThePixelOperationsResults) {
  CheckForms(shapes::AlphablendBlock, shapes::FillBlock);
  CheckForms(shapes::AlphablendBlockSse2, shapes::FillBlockSse2);
  if (alphamask::HasAvx2()) CheckForms(shapes::AlphablendBlockAvx2, shapes::FillBlockAvx2);
}

}  // namespace
