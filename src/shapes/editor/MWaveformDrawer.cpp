/*
 * Turns a span of audio samples into a picture by multiplying colour into the bitmap's pixels.
 * DrawWaveform limits the span to the buffer, picks a colour for each channel and hands the
 * samples to DrawRanges when they outnumber the pixel lines, otherwise to DrawLines. Both place
 * values through the same ValueAxis, so the two styles share one scale. Channels are drawn over
 * one another in index order, and the softening follows once after the last.
 */
#include "shapes/editor/MWaveformDrawer.h"

#include "dsp/audiofiles/MAudioData.h"
#include "foundation/MException.h"
#include "graphics/MBitmap.h"
#include "shapes/editor/PixelTruncation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

// The alpha byte of every run and line of the picture.
constexpr uint8_t kWaveformAlpha = 0xF0;

// The smallest and largest of n >= 1 samples; NaNs are passed over (a run
// of NaNs alone gives 0, 0).
void MinMax(const float* p, int64_t n, float& minimum, float& maximum) noexcept {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  int64_t i = 0;
  // Inverted infinities let the first number replace both; if they are still inverted at the end,
  // no number was seen.
  float mn = kInf, mx = -kInf;
#if defined(__SSE2__)
  // Eight at a time, in a quarter of the plain loop's instructions; the
  // loop below takes the rest (and everything where there is no SSE2).
  __m128 lo0 = _mm_set1_ps(kInf), lo1 = lo0, hi0 = _mm_set1_ps(-kInf), hi1 = hi0;
  // MINPS and MAXPS answer their second operand when either is a NaN.
  for (; i + 8 <= n; i += 8) {
    const __m128 a = _mm_loadu_ps(p + i), b = _mm_loadu_ps(p + i + 4);
    // The running value stands second, so a NaN sample leaves it as it was; with the operands
    // swapped one NaN would wipe out the minimum so far.
    lo0 = _mm_min_ps(a, lo0);
    lo1 = _mm_min_ps(b, lo1);
    hi0 = _mm_max_ps(a, hi0);
    hi1 = _mm_max_ps(b, hi1);
  }
  float lo[4], hi[4];
  _mm_storeu_ps(lo, _mm_min_ps(lo0, lo1));
  _mm_storeu_ps(hi, _mm_max_ps(hi0, hi1));
  mn = std::min(std::min(lo[0], lo[1]), std::min(lo[2], lo[3]));
  mx = std::max(std::max(hi[0], hi[1]), std::max(hi[2], hi[3]));
#endif
  for (; i < n; ++i) {
    const float v = p[i];
    // Comparisons with NaN are false, so a NaN changes neither bound.
    if (v < mn) mn = v;
    if (v > mx) mx = v;
  }
  if (mn > mx) mn = mx = 0.0f;
  minimum = mn;
  maximum = mx;
}

// The value axis of one picture.
struct ValueAxis {
  // Both ends of the axis are in scaled units, after ScaleWaveformValue, not in raw sample values.
  double top;
  double bottom;
  int32_t extent;
  int32_t scale;

  int32_t Position(double v) const noexcept {
    // With top 1, bottom -1, extent 100 and scale 0, the value 0.5 gives 0.5 * 100 / 2 = 25, and
    // -1 gives 100, just past the last pixel.
    return TruncatePixel((top - ScaleWaveformValue(scale, v)) * extent / (top - bottom));
  }
};

// Multiplies the pixel by the colour with strength a; the alpha byte is
// written, not blended.
struct RunBlend {
  // The colour's own alpha sets the blend strength, while the line's separate alpha is what gets
  // written to the pixel.
  explicit RunBlend(const MLineColor& c) noexcept
      : b(c.color.blue),
        g(c.color.green),
        r(c.color.red),
        a(((c.color.alpha + 1) * 255) >> 8),
        alpha(static_cast<uint8_t>(((c.alpha + 1) * 255) >> 8)) {}

  void operator()(MColor& p) const noexcept {
    p.blue = Channel(p.blue, b);
    p.green = Channel(p.green, g);
    p.red = Channel(p.red, r);
    p.alpha = alpha;
  }
  uint8_t Channel(int32_t old, int32_t colour) const noexcept {
    // A channel of 200 under black with strength 240 becomes (0 * 240 + 15 * 200) >> 8 = 11.
    return static_cast<uint8_t>(((((old + 1) * colour) >> 8) * a + (255 - a) * old) >> 8);
  }

  int32_t b, g, r, a;
  uint8_t alpha;
};

void DrawRanges(MBitmap& bitmap, const float* samples, int64_t count, int32_t length, bool vertical,
                const ValueAxis& axis, const MLineColor& color) {
  // Starting from 0 joins the first line to the value 0: a first range of 0.3 to 0.5 is drawn from
  // 0 to 0.5.
  float previousMin = 0.0f, previousMax = 0.0f;
  int64_t begin = 0;
  for (int32_t j = 0; j < length; ++j) {
    // Each range ends where the next begins, so no sample is skipped or read twice: 10 samples
    // over 4 lines end at 2, 5, 7 and 10.
    const int64_t end = (int64_t{j} + 1) * count / length;
    float mn = 0.0f, mx = 0.0f;
    if (end > begin) MinMax(samples + begin, end - begin, mn, mx);
    begin = end;
    mn = std::clamp(mn, -1.0f, 1.0f);
    mx = std::clamp(mx, -1.0f, 1.0f);
    // Joined to the previous line, so that a steep edge leaves no gap.
    if (previousMax <= mn) mn = previousMax;
    if (mx <= previousMin) mx = previousMin;
    // The widened range is kept, so the next line joins what was really drawn.
    previousMin = mn;
    previousMax = mx;
    int32_t from, to;
    // In a negative range a folding scale swaps the two ends; the run functions order them again.
    if (axis.scale == 0 || mn >= 0.0f || mx <= 0.0f) {
      from = axis.Position(mx);
      to = axis.Position(mn);
    } else {
      // A folding scale shows a range across 0 from its larger magnitude
      // down to the far edge.
      from = axis.Position(std::max(-mn, mx));
      to = axis.extent - 1;
    }
    if (vertical) {
      BlendHorizontalRun(bitmap, from, length - 1 - j, to, color);
    } else {
      BlendVerticalRun(bitmap, j, from, to, color);
    }
  }
}

void DrawLines(MBitmap& bitmap, const float* samples, int64_t count, int32_t length, bool vertical,
               const ValueAxis& axis, const MLineColor& color) {
  // A single sample becomes a flat line; the spacing below would divide by count - 1 = 0.
  if (count == 1) {
    const int32_t v = axis.Position(samples[0]);
    if (vertical) {
      DrawAntialiasedLine(bitmap, {v, 0}, {v, length - 1}, color);
    } else {
      DrawAntialiasedLine(bitmap, {0, v}, {length - 1, v}, color);
    }
    return;
  }
  MVector2DT<int32_t>& pen = bitmap.CurrentPosition();
  // The pen starts in the middle of the value axis, so the first segment leads from there to the
  // first sample.
  pen = vertical ? MVector2DT<int32_t>{axis.extent / 2, length - 1} : MVector2DT<int32_t>{0, axis.extent / 2};
  for (int64_t i = 0; i < count; ++i) {
    const int64_t steps = vertical ? count - 1 - i : i;
    // Five samples over 100 lines land on 0, 25, 50, 75 and 100.
    const auto t = static_cast<int32_t>(steps * length / (count - 1));
    const int32_t v = axis.Position(samples[i]);
    const MVector2DT<int32_t> point = vertical ? MVector2DT<int32_t>{v, t} : MVector2DT<int32_t>{t, v};
    if (point == pen) continue;
    DrawAntialiasedLine(bitmap, pen, point, color);
    pen = point;
  }
}

}  // namespace

double ScaleWaveformValue(int32_t scale, double v) noexcept {
  switch (scale) {
    case 1:
      return std::fabs(v);
    case 2:
      return v * v;
    case 3:
      // 0.1 is -20 dB and gives 1 - 20 / 90 = 0.778. The threshold is -90 dB, where the formula
      // itself reaches 0, and it keeps zero out of the logarithm.
      return std::fabs(v) < 3.16227766e-05 ? 0.0 : 20.0 * std::log10(std::fabs(v)) / 90.0 + 1.0;
    case 4:
      return std::fabs(v) < 1e-6 ? 0.0 : 20.0 * std::log10(std::fabs(v)) / 120.0 + 1.0;
    default:
      return v;
  }
}

void BlendHorizontalRun(MBitmap& bitmap, int32_t x1, int32_t y, int32_t x2, const MLineColor& color) {
  MColor* pixels = bitmap.GetPixels();
  const MRect& clip = bitmap.GetClipRect();
  // The clip's edges are inclusive and are the only limit on the writes, so the clip has to lie
  // within the bitmap.
  if (pixels == nullptr || y < clip.top || y > clip.bottom) return;
  const int32_t from = std::max(std::min(x1, x2), clip.left), to = std::min(std::max(x1, x2), clip.right);
  const RunBlend blend(color);
  MColor* row = pixels + int64_t{y} * bitmap.GetWidth();
  for (int32_t x = from; x <= to; ++x) blend(row[x]);
}

void BlendVerticalRun(MBitmap& bitmap, int32_t x, int32_t y1, int32_t y2, const MLineColor& color) {
  MColor* pixels = bitmap.GetPixels();
  const MRect& clip = bitmap.GetClipRect();
  if (pixels == nullptr || x < clip.left || x > clip.right) return;
  const int32_t from = std::max(std::min(y1, y2), clip.top), to = std::min(std::max(y1, y2), clip.bottom);
  const RunBlend blend(color);
  const int64_t width = bitmap.GetWidth();
  for (int32_t y = from; y <= to; ++y) blend(pixels[y * width + x]);
}

void MWaveformDrawer::DrawWaveform(const MAudioData& data, MBitmap& bitmap, bool vertical, int32_t first, int32_t last,
                                   float bottom, float top, const MColor* colorA, const MColor* colorB, int32_t scale) {
  const int32_t width = bitmap.GetWidth(), height = bitmap.GetHeight();
  if (width < 1 || height < 1 || bitmap.GetPixels() == nullptr) throw MException(MString("Bitmap is not initialized."));
  // Samples outside the buffer are not read.
  first = std::max(first, 0);
  // An empty buffer makes last -1, which the check below turns into a return that leaves the
  // bitmap untouched.
  last = std::min(last, data.length - 1);
  const int32_t channels = std::min(data.channelCount, MAudioData::kMaxChannels);
  if (channels < 1 || last < first) return;
  const int64_t count = int64_t{last} - first + 1;
  const int32_t length = vertical ? height : width;
  const ValueAxis axis{top, bottom, vertical ? width : height, scale};
  const MColor black{0, 0, 0, kWaveformAlpha};
  for (int32_t c = 0; c < channels; ++c) {
    const float* samples = data.channels[c];
    if (samples == nullptr) continue;
    // In a multichannel buffer even channels take colorB and odd ones colorA; a null colour falls
    // back to black.
    const MColor* chosen = channels == 1 ? &black : ((c & 1) == 0 ? colorB : colorA);
    const MLineColor color{chosen != nullptr ? *chosen : black, kWaveformAlpha};
    if (count > length) {
      DrawRanges(bitmap, samples + first, count, length, vertical, axis, color);
    } else {
      DrawLines(bitmap, samples + first, count, length, vertical, axis, color);
    }
  }
  // Run once after all channels, since softening inside the loop would blur the earlier channels
  // repeatedly.
  bitmap.Smooth(0.2f);
}

void InstallWaveformDrawer() {
  // The static object outlives the call, so the installed pointer stays valid.
  static MWaveformDrawer drawer;
  MWaveformDrawing::Installed() = &drawer;
}
