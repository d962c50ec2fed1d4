// The waveform picture of an audio buffer and its pixel-run blends.

#include "GraphTestSupport.h"
#include "dsp/audiofiles/MAudioData.h"
#include "foundation/MException.h"
#include "shapes/editor/MWaveformDrawer.h"
#include "support/MStringPrinting.h"

#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

const MColor kWhite = Bgra(255, 255, 255, 255);
// White under the black of a single channel at alpha 0xF0.
const MColor kDarkened = Bgra(14, 14, 14, 240);

MAudioData Buffer(const std::vector<std::vector<float>>& channels) {
  MAudioData data;
  data.SetSize(static_cast<int32_t>(channels.size()), static_cast<int32_t>(channels[0].size()));
  for (size_t c = 0; c < channels.size(); ++c)
    for (size_t i = 0; i < channels[c].size(); ++i) data.channels[c][i] = channels[c][i];
  return data;
}

class WhiteBitmap : public MBitmap {
 public:
  WhiteBitmap(int32_t width, int32_t height) : MBitmap({width, height}, false) {
    for (int64_t i = 0; i < int64_t{width} * height; ++i) GetPixels()[i] = kWhite;
  }
};

MColor At(const MBitmap& bitmap, int32_t x, int32_t y) {
  return bitmap.GetPixels()[int64_t{y} * bitmap.GetWidth() + x];
}

TEST(DrawWaveform, ABitmapWithoutPixelsThrowsAndOneByOneDraws) {
  const MAudioData data = Buffer({{0.5f, -0.5f, 0.25f}});
  MBitmap empty;
  try {
    data.DrawWaveform(empty, false, 0, 2, -1.0f, 1.0f, nullptr, nullptr, 0);
    ADD_FAILURE() << "no MException";
  } catch (const MException& caught) {
    EXPECT_EQ(vellisant::test::ToUtf8(caught.GetMessage()), "Bitmap is not initialized.");
  }
  for (bool vertical : {false, true}) {
    WhiteBitmap one(1, 1);
    // Three samples over one pixel, and one sample on it.
    EXPECT_NO_THROW(data.DrawWaveform(one, vertical, 0, 2, -1.0f, 1.0f, nullptr, nullptr, 0));
    EXPECT_NO_THROW(data.DrawWaveform(one, vertical, 1, 1, -1.0f, 1.0f, nullptr, nullptr, 0));
  }
}

TEST(DrawWaveform, WithoutSamplesNothingIsDrawnOrSoftened) {
  MAudioData empty;
  WhiteBitmap bitmap(5, 5);
  bitmap.GetPixels()[12] = Bgra(0, 0, 0, 0);
  empty.DrawWaveform(bitmap, false, 0, 100, -1.0f, 1.0f, nullptr, nullptr, 0);
  const MAudioData data = Buffer({{0.5f, 0.5f}});
  data.DrawWaveform(bitmap, false, 1, 0, -1.0f, 1.0f, nullptr, nullptr, 0);
  for (int32_t i = 0; i < 25; ++i) EXPECT_EQ(bitmap.GetPixels()[i], i == 12 ? Bgra(0, 0, 0, 0) : kWhite) << i;
}

TEST(DrawWaveform, WithoutAnInstalledDrawingNothingIsDrawn) {
  MWaveformDrawing* installed = MWaveformDrawing::Installed();
  MWaveformDrawing::Installed() = nullptr;
  const MAudioData data = Buffer({{1.0f, -1.0f, 1.0f}});
  WhiteBitmap bitmap(3, 3);
  MBitmap empty;
  data.DrawWaveform(bitmap, false, 0, 2, -1.0f, 1.0f, nullptr, nullptr, 0);
  data.DrawWaveform(empty, false, 0, 2, -1.0f, 1.0f, nullptr, nullptr, 0);
  MWaveformDrawing::Installed() = installed;
  for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(bitmap.GetPixels()[i], kWhite) << i;
}

// The pixel lines, along the time axis, whose far edge toward `top` turned
// dark when a single 1 among `count` zeros is drawn over -1..1: only the
// line holding the 1 reaches that edge (the others stay at 0, in the middle).
// The edge is the top row (or, vertical, the left column), which softening
// leaves alone.
std::vector<int32_t> LinesReachingTheTop(int32_t count, int32_t spike, int32_t length, bool vertical) {
  MAudioData data;
  data.Set(1, 48000.0, count, true);
  data.channels[0][spike] = 1.0f;
  WhiteBitmap bitmap(vertical ? 5 : length, vertical ? length : 5);
  data.DrawWaveform(bitmap, vertical, 0, count - 1, -1.0f, 1.0f, nullptr, nullptr, 0);
  std::vector<int32_t> lines;
  for (int32_t t = 0; t < length; ++t) {
    const MColor edge = vertical ? At(bitmap, 0, length - 1 - t) : At(bitmap, t, 0);
    if (edge == kDarkened) {
      lines.push_back(t);
    } else {
      EXPECT_EQ(edge, kWhite) << t;
    }
  }
  return lines;
}

TEST(DrawWaveform, WithMoreSamplesThanPixelsEachLineTakesItsShareOfSamples) {
  struct Case {
    int32_t count, length;
  };
  // The last: j * count passes 2^31 from line 716 on.
  const Case cases[] = {{10, 4}, {7, 3}, {17, 16}, {1000, 7}, {3000000, 1000}};
  for (const Case& c : cases) {
    // Line j takes samples floor(j * count / T) up to floor((j + 1) * count / T) - 1.
    auto lineOf = [&](int64_t k) {
      int64_t j = 0;
      while ((j + 1) * c.count / c.length <= k) ++j;
      return static_cast<int32_t>(j);
    };
    std::vector<int32_t> spikes;
    if (c.count <= 20) {
      for (int32_t k = 0; k < c.count; ++k) spikes.push_back(k);
    } else {
      spikes = {0, c.count / c.length, c.count / 2 + 1, 2147484, c.count - 1};
    }
    for (int32_t k : spikes) {
      if (k >= c.count) continue;
      for (bool vertical : {false, true}) {
        EXPECT_EQ(LinesReachingTheTop(c.count, k, c.length, vertical), std::vector<int32_t>{lineOf(k)})
            << c.count << " samples, " << c.length << " lines, 1 at " << k << (vertical ? ", vertical" : "");
      }
    }
  }
}

// One pixel wide, 100 high, values 0..1: neither the picture nor the
// softening (which leaves pictures under 3 x 3 alone) blurs the rows.
std::vector<int32_t> DarkRows(const MAudioData& data, int32_t scale) {
  WhiteBitmap bitmap(1, 100);
  data.DrawWaveform(bitmap, false, 0, data.length - 1, 0.0f, 1.0f, nullptr, nullptr, scale);
  std::vector<int32_t> rows;
  for (int32_t y = 0; y < 100; ++y) {
    if (At(bitmap, 0, y) == kDarkened) rows.push_back(y);
  }
  return rows;
}

std::vector<int32_t> Rows(int32_t from, int32_t to) {
  std::vector<int32_t> rows;
  for (int32_t y = from; y <= to; ++y) rows.push_back(y);
  return rows;
}

TEST(DrawWaveform, AFoldingScaleShowsARangeAcrossZeroFromItsLargerMagnitudeToTheFarEdge) {
  // One line of samples -0.5 and 0.25; pos(v) = trunc((1 - f(v)) * 100).
  const MAudioData data = Buffer({{-0.5f, 0.25f}});
  struct Case {
    int32_t scale;
    int32_t from;
  };
  // Scale 0 runs from pos(0.25) to pos(-0.5) = 150, cut at the bottom;
  // the others from pos(0.5): f = 0.5, 0.25, 1 - 6.0206 / 90, 1 - 6.0206 / 120.
  const Case cases[] = {{0, 75}, {1, 50}, {2, 75}, {3, 6}, {4, 5}};
  for (const Case& c : cases) EXPECT_EQ(DarkRows(data, c.scale), Rows(c.from, 99)) << "scale " << c.scale;
  // Not across zero: from the maximum to the minimum, for every scale.
  const MAudioData positive = Buffer({{0.5f, 0.25f}});
  EXPECT_EQ(DarkRows(positive, 1), Rows(50, 100 - 1));  // joined down to the previous line's 0
}

// One line of a picture 1 wide and 100 high over -1..1: the rows it darkens.
std::vector<int32_t> OneLineRows(const std::vector<float>& samples) {
  const MAudioData data = Buffer({samples});
  WhiteBitmap bitmap(1, 100);
  data.DrawWaveform(bitmap, false, 0, data.length - 1, -1.0f, 1.0f, nullptr, nullptr, 0);
  std::vector<int32_t> rows;
  for (int32_t y = 0; y < 100; ++y)
    if (At(bitmap, 0, y) == kDarkened) rows.push_back(y);
  return rows;
}

// A line's range is its smallest and largest sample wherever they fall
// among the others and NaNs: lines long enough to be read eight samples at
// a time draw as the two samples alone, read one by one, do. NaNs alone
// draw as zeros.
TEST(DrawWaveform, ALinesRangeIsItsExtremesWhereverTheyFall) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<int32_t> extremes = OneLineRows({-0.5f, 0.75f});
  // pos(v) = trunc((1 - (v + 1) / 2) * 100).
  ASSERT_EQ(extremes, Rows(12, 75));
  for (int32_t n = 2; n <= 41; ++n)
    for (int32_t low = 0; low < n; ++low) {
      const int32_t high = (low * 7 + 3) % n == low ? (low + 1) % n : (low * 7 + 3) % n;
      std::vector<float> samples(static_cast<size_t>(n));
      for (int32_t i = 0; i < n; ++i) samples[size_t(i)] = i % 5 == 2 ? nan : (i % 2 ? 0.125f : -0.25f);
      samples[size_t(low)] = -0.5f;
      samples[size_t(high)] = 0.75f;
      EXPECT_EQ(OneLineRows(samples), extremes) << n << " samples, -0.6 at " << low << ", 0.75 at " << high;
    }
  const std::vector<int32_t> zeros = OneLineRows({0.0f, 0.0f});
  for (int32_t n = 2; n <= 17; ++n)
    EXPECT_EQ(OneLineRows(std::vector<float>(static_cast<size_t>(n), nan)), zeros) << n << " NaNs";
}

TEST(DrawWaveform, ALineIsJoinedToTheRangeOfTheLineBefore) {
  // Two samples to each of three lines over -1..1, 100 high: pos(v) =
  // trunc((1 - v) * 50). The first line meets neither join; the second
  // overlaps it; the third lies wholly below (above) the second and reaches
  // up (down) to it. The first and last columns are the border, which
  // softening leaves alone.
  struct Case {
    const char* what;
    std::vector<float> samples;
    std::vector<int32_t> first, last;
  };
  const Case cases[] = {
      {"below: the maximum becomes the previous minimum",
       {-0.125f, 0.125f, 0.0625f, 0.75f, -0.625f, -0.5f},
       Rows(43, 56),
       Rows(46, 81)},
      {"above: the minimum becomes the previous maximum",
       {-0.125f, 0.125f, -0.0625f, 0.25f, 0.5f, 0.75f},
       Rows(43, 56),
       Rows(12, 37)},
  };
  for (const Case& c : cases) {
    const MAudioData data = Buffer({c.samples});
    WhiteBitmap bitmap(3, 100);
    data.DrawWaveform(bitmap, false, 0, 5, -1.0f, 1.0f, nullptr, nullptr, 0);
    for (int32_t x : {0, 2}) {
      std::vector<int32_t> rows;
      for (int32_t y = 0; y < 100; ++y) {
        if (At(bitmap, x, y) == kDarkened) rows.push_back(y);
      }
      EXPECT_EQ(rows, x == 0 ? c.first : c.last) << c.what;
    }
  }
}

TEST(DrawWaveform, ThePictureIsSoftenedAfterwards) {
  // Six zeros over three lines of a 3 x 3 picture darken the middle row.
  // The one interior pixel then becomes (51 n + 204 p) / 256 with n the sum
  // of its four neighbours each divided by 4: for blue, green and red n =
  // 2 * 63 + 2 * 3, for alpha 2 * 63 + 2 * 60.
  const MAudioData data = Buffer({{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}});
  WhiteBitmap bitmap(3, 3);
  data.DrawWaveform(bitmap, false, 0, 5, -1.0f, 1.0f, nullptr, nullptr, 0);
  EXPECT_EQ(At(bitmap, 0, 1), kDarkened);
  EXPECT_EQ(At(bitmap, 1, 0), kWhite);
  EXPECT_EQ(At(bitmap, 1, 1), Bgra(37, 37, 37, 240));
}

TEST(DrawWaveform, ValueScales) {
  struct Case {
    int32_t scale;
    double v, f;
  };
  const Case cases[] = {
      {0, -0.5, -0.5},
      {1, -0.5, 0.5},
      {2, -0.5, 0.25},
      {3, 1.0, 1.0},
      {3, 0.001, 1.0 - 60.0 / 90.0},
      {3, -0.00003, 0.0},
      {3, 3.2e-5, 1.0 + 20.0 * std::log10(3.2e-5) / 90.0},
      {4, 0.001, 0.5},
      {4, -1e-3, 0.5},
      {4, 9.9e-7, 0.0},
      {7, -0.5, -0.5},
  };
  for (const Case& c : cases) EXPECT_NEAR(ScaleWaveformValue(c.scale, c.v), c.f, 1e-12) << c.scale << " " << c.v;
}

TEST(DrawWaveform, EvenChannelsTakeColourBAndOddOnesColourA) {
  // 1 over -1..1 runs from the top to the middle (rows 0 to 50), -1 from
  // the middle to the bottom: channel 0 above, channel 1 below.
  const MAudioData data = Buffer({{1.0f, 1.0f}, {-1.0f, -1.0f}});
  const MColor red = Bgra(0, 0, 255, 255), blue = Bgra(255, 0, 0, 255);
  WhiteBitmap bitmap(1, 100);
  data.DrawWaveform(bitmap, false, 0, 1, -1.0f, 1.0f, &blue, &red, 0);
  EXPECT_EQ(At(bitmap, 0, 0), Bgra(0, 0, 254, 240));
  EXPECT_EQ(At(bitmap, 0, 49), Bgra(0, 0, 254, 240));
  EXPECT_EQ(At(bitmap, 0, 51), Bgra(254, 0, 0, 240));
  EXPECT_EQ(At(bitmap, 0, 99), Bgra(254, 0, 0, 240));
}

TEST(DrawWaveform, ASingleSampleIsAFlatLineAcrossThePicture) {
  // 0.5 over -1..1 across 20 pixels: trunc(0.5 * 20 / 2) = 5.
  const MAudioData data = Buffer({{0.0f, 0.5f, 0.0f}});
  for (bool vertical : {false, true}) {
    WhiteBitmap bitmap(vertical ? 20 : 12, vertical ? 12 : 20);
    data.DrawWaveform(bitmap, vertical, 1, 1, -1.0f, 1.0f, nullptr, nullptr, 0);
    // The line replaces the pixels; the two ends lie on the border, which
    // softening leaves alone.
    const MColor line = Bgra(0, 0, 0, 240);
    for (int32_t end : {0, 11}) {
      EXPECT_EQ(vertical ? At(bitmap, 5, end) : At(bitmap, end, 5), line) << vertical << " " << end;
      EXPECT_EQ(vertical ? At(bitmap, 4, end) : At(bitmap, end, 4), kWhite) << vertical << " " << end;
      EXPECT_EQ(vertical ? At(bitmap, 6, end) : At(bitmap, end, 6), kWhite) << vertical << " " << end;
    }
  }
}

TEST(DrawWaveform, LinesStartFromTheMiddleOfTheValueAxis) {
  // Three samples across 11 pixels: the first at x = 0, y = pos(1) = 0; the
  // pen comes from (0, 10), so the left column is drawn from row 10 up.
  const MAudioData data = Buffer({{1.0f, 0.0f, -1.0f}});
  WhiteBitmap bitmap(11, 21);
  data.DrawWaveform(bitmap, false, 0, 2, -1.0f, 1.0f, nullptr, nullptr, 0);
  for (int32_t y = 0; y < 21; ++y) EXPECT_EQ(At(bitmap, 0, y) == kWhite, y > 10) << y;
}

TEST(BlendRuns, MultiplyThePixelsByTheColourInsideTheClip) {
  MBitmap bitmap({6, 4}, false);
  for (int32_t i = 0; i < 24; ++i) bitmap.GetPixels()[i] = Bgra(100, 150, 200, 50);
  bitmap.SetClipRect({1, 1, 4, 2});
  const MLineColor color{Bgra(128, 64, 255, 127), 0x80};
  const MColor blended = Bgra(74, 93, 199, 128);
  const MColor untouched = Bgra(100, 150, 200, 50);

  BlendHorizontalRun(bitmap, 5, 1, 0, color);  // row 1, ends given reversed
  BlendVerticalRun(bitmap, 3, 3, -2, color);   // column 3
  BlendHorizontalRun(bitmap, 0, 3, 5, color);  // below the clip
  BlendVerticalRun(bitmap, 5, 0, 3, color);    // right of the clip
  for (int32_t y = 0; y < 4; ++y) {
    for (int32_t x = 0; x < 6; ++x) {
      const bool inClip = x >= 1 && x <= 4 && y >= 1 && y <= 2;
      const bool onRun = inClip && (y == 1 || x == 3);
      // (3, 1) lies on both runs.
      MColor expected = onRun ? blended : untouched;
      if (x == 3 && y == 1) expected = Bgra(55, 57, 198, 128);
      EXPECT_EQ(At(bitmap, x, y), expected) << x << ", " << y;
    }
  }
}

}  // namespace
