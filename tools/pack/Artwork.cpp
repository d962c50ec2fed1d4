/*
 * Draws the program's pictures from geometry and turns them into bytes: 32-bit TGA for colour
 * images, and a format of 16 by 16 sectors for coverage masks. A shape is a function that gives
 * the signed distance from a point to its edge; Canvas::Fill turns that distance into coverage and
 * blends a colour over what is already there, so the order of the Fill calls is the stacking
 * order. Each drawing function paints its own canvas from back to front and ends with Take. An
 * unknown name throws, except for style icons, where it gives an empty image.
 */
#include "Artwork.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

namespace pack {

namespace {

// Straight colour, not multiplied by its alpha, with the four parts from 0 to 1. Blend and
// EncodeTGA both count on this.
struct Color {
  float r, g, b, a;
};

constexpr Color kInk{0.16f, 0.18f, 0.22f, 1.0f};
constexpr Color kPanel{0.27f, 0.30f, 0.36f, 1.0f};
constexpr Color kLight{0.90f, 0.92f, 0.95f, 1.0f};
constexpr Color kAccent{0.25f, 0.78f, 0.86f, 1.0f};
constexpr Color kMute{0.93f, 0.33f, 0.25f, 1.0f};
constexpr Color kSolo{0.97f, 0.80f, 0.22f, 1.0f};
constexpr Color kBypass{0.35f, 0.55f, 0.95f, 1.0f};
constexpr Color kOff{0.55f, 0.58f, 0.63f, 1.0f};

// Scales the alpha the colour already has instead of replacing it, so a colour at 0.25 with half
// coverage ends at 0.125. Fill depends on that for translucent colours.
Color WithAlpha(Color c, float a) { return Color{c.r, c.g, c.b, c.a * a}; }

// Signed distance in pixels (negative inside) at a point of the image plane,
// pixel centres at (x + 0.5, y + 0.5), y down.
using Shape = std::function<float(float x, float y)>;

// A float RGBA picture that shapes are painted on. Drawing has y going down whatever topDown says;
// the flag only travels with the image and decides the row order in EncodeTGA.
class Canvas {
 public:
  Canvas(int width, int height, bool topDown) {
    image_.width = width;
    image_.height = height;
    image_.topDown = topDown;
    // The buffer starts at zero, fully transparent. The cast makes the whole product a size_t,
    // four floats to a pixel.
    image_.rgba.assign(static_cast<size_t>(width) * height * 4, 0.0f);
  }

  // Paints the shape over what is there, with one pixel of soft edge.
  void Fill(const Shape& shape, Color color) {
    for (int y = 0; y < image_.height; ++y) {
      for (int x = 0; x < image_.width; ++x) {
        // The distance at the pixel's centre becomes its coverage: half a pixel or more inside is
        // full, on the edge is 0.5, half a pixel outside is nothing. A distance of 0.2 gives 0.3.
        // This holds only for shapes that measure in pixels.
        const float coverage = std::clamp(0.5f - shape(x + 0.5f, y + 0.5f), 0.0f, 1.0f);
        if (coverage > 0.0f) Blend(x, y, WithAlpha(color, coverage));
      }
    }
  }

  // A pixel glyph: rows of '#' and '.', one pixel each, top left at (x, y).
  void Glyph(const std::vector<std::string>& rows, int x, int y, Color color) {
    for (size_t r = 0; r < rows.size(); ++r) {
      for (size_t c = 0; c < rows[r].size(); ++c) {
        // Characters other than '#' leave the pixel below untouched, and parts of the glyph that
        // fall off the canvas are dropped by Blend.
        if (rows[r][c] == '#') Blend(x + static_cast<int>(c), y + static_cast<int>(r), color);
      }
    }
  }

  // Moves the pixels out without copying them, so it must be the last call on a canvas.
  Image Take() { return std::move(image_); }

 private:
  // Lays a colour over a pixel by the usual "over" rule for straight alpha. White at alpha 0.5
  // over opaque black gives 0.5 at alpha 1; over a transparent pixel it stays white and takes the
  // alpha 0.5.
  void Blend(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= image_.width || y >= image_.height) return;
    float* p = &image_.rgba[(static_cast<size_t>(y) * image_.width + x) * 4];
    const float outA = c.a + p[3] * (1.0f - c.a);
    // With both alphas at zero the divisions below would be by zero, and the pixel remains
    // transparent anyway.
    if (outA <= 0.0f) return;
    p[0] = (c.r * c.a + p[0] * p[3] * (1.0f - c.a)) / outA;
    p[1] = (c.g * c.a + p[1] * p[3] * (1.0f - c.a)) / outA;
    p[2] = (c.b * c.a + p[2] * p[3] * (1.0f - c.a)) / outA;
    p[3] = outA;
  }

  Image image_;
};

Shape Disc(float cx, float cy, float radius) {
  return [=](float x, float y) { return std::hypot(x - cx, y - cy) - radius; };
}

// The radius runs to the middle of the band, so half the width lies on either side: radius 7.8 and
// width 1.4 cover 7.1 to 8.5.
Shape Ring(float cx, float cy, float radius, float width) {
  return [=](float x, float y) { return std::fabs(std::hypot(x - cx, y - cy) - radius) - width / 2; };
}

Shape RoundedBox(float x0, float y0, float x1, float y1, float radius) {
  return [=](float x, float y) {
    const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    // The half sizes are shrunk by the radius, which leaves an inner box whose corners are the
    // centres of the rounding. The radius should not exceed half the shorter side, or these turn
    // negative.
    const float hx = (x1 - x0) / 2 - radius, hy = (y1 - y0) / 2 - radius;
    const float dx = std::fabs(x - cx) - hx, dy = std::fabs(y - cy) - hy;
    const float outside = std::hypot(std::max(dx, 0.0f), std::max(dy, 0.0f));
    // Outside the inner box the first term measures, inside it the second, and taking off the
    // radius moves the edge back out. For a box from 0 to 11 with radius 2.5, the middle of a side
    // gives 2.5 + 0 - 2.5 = 0 and the centre gives 0 - 3 - 2.5 = -5.5.
    return outside + std::min(std::max(dx, dy), 0.0f) - radius;
  };
}

float SegmentDistance(float x, float y, float ax, float ay, float bx, float by) {
  const float vx = bx - ax, vy = by - ay;
  const float length2 = vx * vx + vy * vy;
  // The place along the segment nearest to the point, held between its ends at 0 and 1. A segment
  // of no length takes 0 and is measured as a point, which avoids a division by zero.
  const float t = length2 > 0 ? std::clamp(((x - ax) * vx + (y - ay) * vy) / length2, 0.0f, 1.0f) : 0.0f;
  return std::hypot(x - (ax + t * vx), y - (ay + t * vy));
}

// A stroke along the points, width pixels wide.
Shape Polyline(std::vector<std::pair<float, float>> points, float width) {
  // The closure owns the points, so the shape stays valid after the caller's list is gone.
  // Measuring to the nearest segment makes joins and ends round without extra work.
  return [points = std::move(points), width](float x, float y) {
    // Fewer than two points make no segment, and this large distance then gives zero coverage, so
    // nothing is painted.
    float best = 1e9f;
    for (size_t i = 1; i < points.size(); ++i) {
      best = std::min(
          best, SegmentDistance(x, y, points[i - 1].first, points[i - 1].second, points[i].first, points[i].second));
    }
    return best - width / 2;
  };
}

// Letters five pixels wide and seven high for Canvas::Glyph. The lists are static, so the returned
// reference outlives the call; a kind other than the three throws.
const std::vector<std::string>& LetterOf(const std::string& kind) {
  static const std::vector<std::string> m = {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"};
  static const std::vector<std::string> s = {".###.", "#...#", "#....", ".###.", "....#", "#...#", ".###."};
  static const std::vector<std::string> b = {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."};
  if (kind == "Mute") return m;
  if (kind == "Solo") return s;
  if (kind == "Bypass") return b;
  throw std::invalid_argument("unknown band button " + kind);
}

const std::vector<std::string>& DigitOf(int digit) {
  static const std::vector<std::vector<std::string>> digits = {
      {"###", "#.#", "#.#", "#.#", "###"}, {".#.", "##.", ".#.", ".#.", "###"}, {"###", "..#", "###", "#..", "###"},
      {"###", "..#", ".##", "..#", "###"}, {"#.#", "#.#", "###", "..#", "..#"}, {"###", "#..", "###", "..#", "###"},
      {"###", "#..", "###", "#.#", "###"}, {"###", "..#", ".#.", ".#.", ".#."}, {"###", "#.#", "###", "#.#", "###"},
      {"###", "#.#", "###", "..#", "###"}};
  // Three by five pixel digits, 0 to 9. The checked access throws for anything else, a negative
  // number included, since the cast makes it very large.
  return digits.at(static_cast<size_t>(digit));
}

// Magnitude in dB of the filter at f (the corner frequency is 1), from the
// analogue prototypes the icons stand for: second order, Q = 0.71 (1 for the
// band filters), shelves and the peak at +12 dB.
double ResponseDb(const std::string& filter, double f) {
  const double f2 = f * f;
  const double q = 0.7071;
  // The denominator shared by the low and high pass. At the corner f = 1 it is 1 / q = 1.414, so
  // both filters are at 0.707 there, about -3 dB.
  const double lowDen = std::sqrt((1 - f2) * (1 - f2) + f2 / (q * q));
  const double bandDen = std::sqrt((1 - f2) * (1 - f2) + f2);
  // +12 dB as a factor, about 3.98.
  const double gain = std::pow(10.0, 12.0 / 20.0);
  double magnitude = 1.0;
  if (filter == "lowpass") {
    magnitude = 1.0 / lowDen;
  } else if (filter == "highpass") {
    magnitude = f2 / lowDen;
  } else if (filter == "bandpass") {
    magnitude = f / bandDen;
  } else if (filter == "notch") {
    // Exactly zero at the corner frequency, which the floor on the last line of this function has
    // to catch.
    magnitude = std::fabs(1 - f2) / bandDen;
  } else if (filter == "allpass") {
    magnitude = 1.0;
  } else if (filter == "peak") {
    // At f = 1 the first terms vanish and the root leaves the gain, +12 dB; far from the corner
    // both halves grow alike and the result nears 1, 0 dB.
    magnitude = std::sqrt(((1 - f2) * (1 - f2) + gain * gain * f2) / ((1 - f2) * (1 - f2) + f2));
  } else if (filter == "lowshelf") {
    // Near f = 0 this tends to the gain and far above the corner to 1. The high shelf below is its
    // mirror image.
    magnitude = std::sqrt((gain * gain + f2) / (1 + f2));
  } else if (filter == "highshelf") {
    magnitude = std::sqrt((1 + gain * gain * f2) / (1 + f2));
  } else if (filter == "lowslope") {
    // First order, unlike the low pass above: it falls by about 6 dB an octave, so the two icons
    // differ in steepness.
    magnitude = 1.0 / std::sqrt(1 + f2);
  } else if (filter == "highslope") {
    magnitude = f / std::sqrt(1 + f2);
  } else {
    throw std::invalid_argument("unknown filter " + filter);
  }
  // The floor of 1e-6 keeps the logarithm finite: a magnitude of zero comes out as -120 dB and not
  // as minus infinity.
  return 20.0 * std::log10(std::max(magnitude, 1e-6));
}

}  // namespace

// Writes an 18-byte header with no image ID or palette, then four bytes a pixel, uncompressed.
std::vector<uint8_t> EncodeTGA(const Image& image) {
  std::vector<uint8_t> out(18, 0);
  out[2] = 2;  // uncompressed true colour
  // Sizes are two bytes, low byte first, so 300 is stored as 44 and 1. Neither side may exceed
  // 65535.
  out[12] = static_cast<uint8_t>(image.width & 0xFF);
  out[13] = static_cast<uint8_t>(image.width >> 8);
  out[14] = static_cast<uint8_t>(image.height & 0xFF);
  out[15] = static_cast<uint8_t>(image.height >> 8);
  out[16] = 32;
  // The low bits state eight bits of alpha, and 0x20 says that the first row stored is the top
  // one.
  out[17] = static_cast<uint8_t>(8 | (image.topDown ? 0x20 : 0));
  // Clamps before rounding, so a value a little outside 0 to 1 cannot wrap round in the byte; 0.5
  // becomes 128.
  auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  for (int row = 0; row < image.height; ++row) {
    // Must agree with the origin bit in the header: a bottom-up image starts with its last row,
    // otherwise it would show upside down.
    const int y = image.topDown ? row : image.height - 1 - row;
    for (int x = 0; x < image.width; ++x) {
      const float* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
      // The format stores blue, green, red, alpha, so red and blue change places here.
      out.push_back(byte(p[2]));
      out.push_back(byte(p[1]));
      out.push_back(byte(p[0]));
      out.push_back(byte(p[3]));
    }
  }
  return out;
}

Image DrawLogo() {
  Canvas canvas(32, 32, false);
  canvas.Fill(RoundedBox(1, 1, 31, 31, 7), kInk);
  // Two combs of a flanger sweeping past each other.
  for (int voice = 0; voice < 2; ++voice) {
    std::vector<std::pair<float, float>> points;
    // 49 points from x = 5 to x = 27, close enough together for the straight segments to look like
    // a curve.
    for (int i = 0; i <= 48; ++i) {
      const float t = i / 48.0f;
      const float x = 5 + 22 * t;
      const float phase = voice == 0 ? 0.0f : 1.7f;
      // One and a half waves round the middle line y = 16. The first voice swings between 9 and
      // 23; the second is lower and shifted by 1.7 radians so that the two cross.
      const float y = 16 + (voice == 0 ? 7.0f : 4.5f) * std::sin(t * 2.0f * 3.14159265f * 1.5f + phase);
      points.emplace_back(x, y);
    }
    canvas.Fill(Polyline(points, voice == 0 ? 2.2f : 1.4f), voice == 0 ? kAccent : WithAlpha(kLight, 0.8f));
  }
  return canvas.Take();
}

Image DrawBandButton(const std::string& kind, bool on) {
  // Anything but Mute and Solo takes the bypass colour here, but an unknown kind gets no further
  // than LetterOf, which throws.
  const Color lit = kind == "Mute" ? kMute : kind == "Solo" ? kSolo : kBypass;
  Canvas canvas(11, 11, false);
  canvas.Fill(RoundedBox(0, 0, 11, 11, 2.5f), on ? lit : kPanel);
  // The five by seven letter at (3, 2) leaves three pixels free on either side and two above and
  // below of the 11. When on, it is dark on the lit plate; when off, grey on the dull one.
  canvas.Glyph(LetterOf(kind), 3, 2, on ? kInk : kOff);
  return canvas.Take();
}

Image DrawFilterIcon(const std::string& filter) {
  const int width = 26, height = 16;
  Canvas canvas(width, height, true);
  // 0 dB one third from the top; the view spans +12 to -30 dB.
  auto rowOf = [&](double db) { return static_cast<float>(1.5 + (12.0 - db) / 42.0 * (height - 3)); };
  // The points of the response in pixels. With 16 rows, rowOf puts +12 dB at 1.5, 0 dB at about
  // 5.2 and -30 dB at 14.5, so the line stays clear of the picture's edges.
  std::vector<std::pair<float, float>> curve;
  for (int i = 0; i <= 100; ++i) {
    const double x = 1.0 + (width - 2.0) * i / 100.0;
    // A logarithmic axis with the corner frequency in the middle: x = 13 gives f = 1, the left end
    // x = 1 about 0.08 and the right end x = 25 about 12.8.
    const double f = std::pow(10.0, (x - width / 2.0) / (width / 2.0) * 1.2);
    // The response is held to the visible span, so the bottom of the notch at -120 dB is drawn on
    // the row for -30 dB and not far below the icon.
    curve.emplace_back(static_cast<float>(x), rowOf(std::clamp(ResponseDb(filter, f), -30.0, 12.0)));
  }
  // The 0 dB line is painted first so that the tinted area and the curve lie over it.
  canvas.Fill(Polyline({{1, rowOf(0)}, {width - 1.0f, rowOf(0)}}, 0.6f), WithAlpha(kOff, 0.6f));
  // The area under the curve, then the curve itself.
  canvas.Fill(
      [&](float x, float y) {
        // Finds the first curve point at or right of x. This needs the points in rising order of
        // x, as the loop above makes them; they are 0.24 pixels apart, so no interpolation is
        // needed.
        const auto it = std::lower_bound(curve.begin(), curve.end(), x,
                                         [](const std::pair<float, float>& p, float v) { return p.first < v; });
        // Columns left of the curve's first point or right of its last get a large distance and
        // stay unpainted, which also keeps the end iterator from being read.
        if (it == curve.end() || x < 1.0f) return 1e9f;
        // Only the vertical distance, negative below the curve since y goes down. It is exact
        // enough here because the curve's stroke covers the edge afterwards.
        return it->second - y;
      },
      WithAlpha(kAccent, 0.25f));
  canvas.Fill(Polyline(curve, 1.3f), kAccent);
  return canvas.Take();
}

// Draws the handle of an equaliser point: 0 gives a plain dot, 1 to 99 the number. From 100 on the
// tens no longer fit one digit and DigitOf throws.
Image DrawEqPoint(int number) {
  Canvas canvas(19, 19, true);
  canvas.Fill(Disc(9.5f, 9.5f, 8.5f), WithAlpha(kInk, 0.85f));
  canvas.Fill(Ring(9.5f, 9.5f, 7.8f, 1.4f), kAccent);
  if (number == 0) {
    canvas.Fill(Disc(9.5f, 9.5f, 2.5f), kLight);
  } else if (number < 10) {
    // The three by five digit at (8, 7) fills columns 8 to 10 and rows 7 to 11, centred on pixel 9
    // of the 19.
    canvas.Glyph(DigitOf(number), 8, 7, kLight);
  } else {
    // Two digits take columns 6 to 8 and 10 to 12 with one empty column between them: 24 is drawn
    // as 2 and then 4.
    canvas.Glyph(DigitOf(number / 10), 6, 7, kLight);
    canvas.Glyph(DigitOf(number % 10), 10, 7, kLight);
  }
  return canvas.Take();
}

namespace {

using Points = std::vector<std::pair<float, float>>;

// Signed distance to a closed polygon (even-odd inside).
Shape Polygon(Points points) {
  return [points = std::move(points)](float x, float y) {
    float best = 1e9f;
    bool inside = false;
    // j trails i by one and starts at the last point, so the closing edge is included and callers
    // need not repeat the first point. With no points the loop does not run and the shape paints
    // nothing.
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
      const auto [xi, yi] = points[i];
      const auto [xj, yj] = points[j];
      best = std::min(best, SegmentDistance(x, y, xj, yj, xi, yi));
      // Counts the edges crossed by a ray to the right; each crossing flips inside and outside.
      // The first test passes only if the ends lie on different sides of y, so yj - yi is not zero
      // in the division, and a corner shared by two edges is not counted twice.
      if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside ? -best : best;
  };
}

// Moves the edge outwards by the given number of pixels, which also rounds outer corners. Cursors
// and the warning sign get their outlines this way.
Shape Grown(Shape shape, float by) {
  return [shape = std::move(shape), by](float x, float y) { return shape(x, y) - by; };
}

// The smaller distance wins, so parts joined here are filled in one go, with no seam and no double
// blending where they overlap.
Shape Union(Shape a, Shape b) {
  return [a = std::move(a), b = std::move(b)](float x, float y) { return std::min(a(x, y), b(x, y)); };
}

Color Grey(float v, float a = 1.0f) { return Color{v, v, v, a}; }

// The shape filled from top to bottom with a vertical blend of two colours.
void FillGradient(Canvas& canvas, int height, const Shape& shape, Color top, Color bottom) {
  for (int row = 0; row < height; ++row) {
    // 0 on the first row and 1 on the last, measured over the given height and not over the
    // shape's own extent. A single row takes the top colour, which avoids a division by zero.
    const float t = height > 1 ? row / float(height - 1) : 0.0f;
    const Color c{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t, top.b + (bottom.b - top.b) * t,
                  top.a + (bottom.a - top.a) * t};
    // Each pass limits the shape to one row, as a pixel centre lies at row + 0.5, and every other
    // row gets a distance that paints nothing. The shape is held by reference, which is enough
    // since the closure is gone when Fill returns.
    canvas.Fill([&shape, row](float x, float y) { return (y >= row && y < row + 1) ? shape(x, y) : 1e9f; }, c);
  }
}

// A bordered, rounded plate with a vertical blend: the look of most parts.
Image Plate(int w, int h, float radius, float top, float bottom, float border, float alpha = 1.0f) {
  Canvas canvas(w, h, true);
  // The whole box is painted in the border's grey and the face goes over it one pixel further in,
  // so what stays visible is a rim of one pixel. The face's radius is one smaller to keep the
  // corners concentric, and not below zero for square plates.
  canvas.Fill(RoundedBox(0, 0, float(w), float(h), radius), Grey(border, alpha));
  FillGradient(canvas, h, RoundedBox(1, 1, w - 1.0f, h - 1.0f, std::max(radius - 1.0f, 0.0f)), Grey(top, alpha),
               Grey(bottom, alpha));
  return canvas.Take();
}

Image Check(int size, float ink) {
  Canvas canvas(size, size, true);
  // The tick is laid out on a grid of 14 and scaled to the size asked for, stroke width included;
  // at size 12 the factor is about 0.86.
  const float s = size / 14.0f;
  canvas.Fill(Polyline({{3.2f * s, 7.2f * s}, {6.0f * s, 10.2f * s}, {11.0f * s, 3.8f * s}}, 2.0f * s), Grey(ink));
  return canvas.Take();
}

Image Dash(int size, float ink) {
  Canvas canvas(size, size, true);
  canvas.Fill(Polyline({{size * 0.28f, size * 0.5f}, {size * 0.72f, size * 0.5f}}, size / 7.0f), Grey(ink));
  return canvas.Take();
}

// A fully transparent image, for style parts that must exist but show nothing of their own.
Image Empty(int w, int h) { return Canvas(w, h, true).Take(); }

Image Grip(int w, int h) {
  Canvas canvas(w, h, true);
  canvas.Fill(RoundedBox(0, 0, float(w), float(h), 2), Grey(0.45f, 0.6f));
  // The three dots follow the longer side, four pixels apart: a grip of 6 by 24 has them at x = 3
  // and y = 8, 12 and 16.
  const bool across = w > h;
  for (int i = -1; i <= 1; ++i) {
    const float cx = w / 2.0f + (across ? i * 4.0f : 0.0f), cy = h / 2.0f + (across ? 0.0f : i * 4.0f);
    canvas.Fill(Disc(cx, cy, 1.1f), Grey(0.9f));
  }
  return canvas.Take();
}

// The symbols of check boxes and radio buttons, a box each of its own size
// that the style draws at that size: off is the empty box, on the box filled
// with the accent and a dark mark, grayed the box with a light bar.
constexpr int kSymbolSize = 16;

// State 0 is off, 1 is on and 2 is grayed. Both kinds share the rim, the faces and the size, so
// they line up when used together.
Image CheckSymbol(int state, bool radio) {
  const float n = kSymbolSize, c = n / 2;
  Canvas canvas(kSymbolSize, kSymbolSize, true);
  const Shape outer = radio ? Disc(c, c, c - 0.5f) : RoundedBox(0.5f, 0.5f, n - 0.5f, n - 0.5f, 3.0f);
  // The same outline as the outer shape, 1.4 pixels further in; the light outer fill shows as a
  // rim of that width.
  const Shape inner = radio ? Disc(c, c, c - 1.9f) : RoundedBox(1.9f, 1.9f, n - 1.9f, n - 1.9f, 1.8f);
  canvas.Fill(outer, Grey(0.78f));
  if (state == 1) {
    canvas.Fill(inner, kAccent);
    if (radio) {
      canvas.Fill(Disc(c, c, 3.2f), kInk);
    } else {
      canvas.Fill(Polyline({{4.0f, 8.3f}, {6.9f, 11.2f}, {12.0f, 4.8f}}, 2.3f), kInk);
    }
  } else {
    // Off and grayed have the same dark face, and the bar alone tells them apart.
    FillGradient(canvas, kSymbolSize, inner, Grey(0.12f), Grey(0.20f));
    if (state == 2) canvas.Fill(Polyline({{4.5f, c}, {n - 4.5f, c}}, 2.4f), Grey(0.85f));
  }
  return canvas.Take();
}

// A dial face: a dark rim, a shaded face and the two end marks of the
// range (value 0 down-left, 1 down-right, as the pointer turns).
Image Knob(int size) {
  Canvas canvas(size, size, true);
  const float c = size / 2.0f, rim = c - 0.5f;
  // Dark enough for the rotator's value text drawn over it.
  canvas.Fill(Disc(c, c, rim), Grey(0.08f));
  FillGradient(canvas, size, Disc(c, c, rim - 2.0f), Grey(0.40f), Grey(0.22f));
  canvas.Fill(Ring(c, c, rim - 2.0f, 1.0f), Grey(0.62f, 0.7f));
  // One mark on either side, mirrored by the sign of dx.
  for (float side : {-1.0f, 1.0f}) {
    const float a = 0.7853981633974483f;  // the base angle
    // The angle is measured from straight down, as y grows downwards. For size 40 the centre is 20
    // and the marks run from radius 14 to 17, so the left one goes from about (10.1, 29.9) to
    // (8.0, 32.0).
    const float dx = side * std::sin(a), dy = std::cos(a);
    canvas.Fill(
        Polyline({{c + dx * (rim - 5.5f), c + dy * (rim - 5.5f)}, {c + dx * (rim - 2.5f), c + dy * (rim - 2.5f)}},
                 1.4f),
        Grey(0.12f));
  }
  return canvas.Take();
}

// The dial's pointer: an accent dot ringed dark, readable on any face.
Image KnobPointer(int size) {
  Canvas canvas(size, size, true);
  const float c = size / 2.0f;
  // The accent disc painted next is 1.3 pixels smaller in radius, and what it leaves of this one
  // is the dark ring.
  canvas.Fill(Disc(c, c, c - 0.3f), kInk);
  canvas.Fill(Disc(c, c, c - 1.6f), kAccent);
  return canvas.Take();
}

// The symbols of message boxes: a disc or a warning triangle with its mark.
Image MessageSymbol(const std::string& kind) {
  constexpr int kSize = 32;
  Canvas canvas(kSize, kSize, true);
  const Color notice{0.29f, 0.55f, 0.94f, 1.0f}, warning{0.96f, 0.72f, 0.20f, 1.0f};
  const Color yes{0.31f, 0.78f, 0.47f, 1.0f}, no{0.88f, 0.31f, 0.24f, 1.0f};
  // The warning sign is the only one on a triangle, so it is finished and returned here; the kinds
  // below share the disc.
  if (kind == "exclamation") {
    canvas.Fill(Grown(Polygon({{16, 3.5f}, {29.5f, 28}, {2.5f, 28}}), 1.2f), kInk);
    canvas.Fill(Polygon({{16, 5.5f}, {27.8f, 27}, {4.2f, 27}}), warning);
    canvas.Fill(Polyline({{16, 11.5f}, {16, 19.5f}}, 3.0f), kInk);
    canvas.Fill(Disc(16, 23.6f, 1.8f), kInk);
    return canvas.Take();
  }
  // Any kind not named in this chain takes the colour of "no", and the last branch below gives it
  // the cross as well.
  const Color fill = kind == "notice" ? notice : kind == "question" ? kAccent : kind == "yes" ? yes : no;
  canvas.Fill(Disc(16, 16, 15.2f), kInk);
  canvas.Fill(Disc(16, 16, 13.8f), fill);
  if (kind == "notice") {
    canvas.Fill(Disc(16, 9.5f, 2.0f), kInk);
    canvas.Fill(Polyline({{16, 14}, {16, 23.5f}}, 3.4f), kInk);
  } else if (kind == "question") {
    // The hook of the question mark as a chain of short strokes, whose round joins make it look
    // curved; the dot below is separate.
    canvas.Fill(Polyline({{11.2f, 12.0f},
                          {12.0f, 9.2f},
                          {14.2f, 7.6f},
                          {17.4f, 7.5f},
                          {19.8f, 8.8f},
                          {20.8f, 11.2f},
                          {20.0f, 13.6f},
                          {16.0f, 16.4f},
                          {16.0f, 19.0f}},
                         3.0f),
                kInk);
    canvas.Fill(Disc(16, 23.8f, 2.0f), kInk);
  } else if (kind == "yes") {
    canvas.Fill(Polyline({{9.5f, 16.5f}, {14.0f, 21.0f}, {22.5f, 11.0f}}, 3.4f), kInk);
  } else {
    canvas.Fill(Polyline({{11, 11}, {21, 21}}, 3.4f), kInk);
    canvas.Fill(Polyline({{21, 11}, {11, 21}}, 3.4f), kInk);
  }
  return canvas.Take();
}

}  // namespace

// Returns the parts of the style, each with the id it is looked up by. An id may appear once in
// this list only by care taken here: nothing checks for a repeated one.
std::vector<StyleImage> DrawStyleImages() {
  std::vector<StyleImage> images;
  auto add = [&](const std::string& id, Image image) { images.push_back({id, std::move(image)}); };
  // The style tints these greys towards its main colours and keeps their
  // brightness; every plate that carries text stays dark enough for the
  // light text to reach a contrast of 4.5:1.
  add("windowbg", Plate(24, 24, 0, 0.20f, 0.16f, 0.42f));
  add("framebg", Plate(24, 24, 5, 0.27f, 0.23f, 0.40f));
  add("controlbg", Plate(24, 24, 3, 0.15f, 0.13f, 0.40f));
  add("editbg", Plate(24, 24, 3, 0.10f, 0.13f, 0.45f));
  add("menubg", Plate(24, 24, 3, 0.22f, 0.19f, 0.42f));
  add("caption", Plate(24, 20, 4, 0.36f, 0.27f, 0.22f));
  // The numbers are width, height, corner radius and the greys of top, bottom and border. A normal
  // button goes from 0.42 down to 0.32 and looks raised; the pressed one goes from 0.20 up to 0.28
  // and looks sunk.
  add("buttonn", Plate(24, 20, 4, 0.42f, 0.32f, 0.18f));
  add("buttonh", Plate(24, 20, 4, 0.46f, 0.38f, 0.60f));
  // Pressed or switched on (an armed learn): sunk with a light rim, as the
  // caption buttons' below.
  add("buttonc", Plate(24, 20, 4, 0.20f, 0.28f, 0.62f));
  add("capbutton", Plate(14, 14, 3, 0.40f, 0.30f, 0.20f));
  add("capbuttonh", Plate(14, 14, 3, 0.52f, 0.40f, 0.25f));
  // Pressed or switched on: sunk, with a light rim that tells an armed
  // toggle from its neighbours.
  add("capbuttonc", Plate(14, 14, 3, 0.20f, 0.28f, 0.62f));
  // Check boxes and radio buttons draw no plate behind their row.
  add("checkbox", Empty(4, 4));
  // Makes the six ids from checkoff to radiograyed; the suffixes must match the states 0, 1 and 2
  // passed to CheckSymbol.
  for (int radio = 0; radio < 2; ++radio) {
    const std::string kind = radio ? "radio" : "check";
    add(kind + "off", CheckSymbol(0, radio != 0));
    add(kind + "on", CheckSymbol(1, radio != 0));
    add(kind + "grayed", CheckSymbol(2, radio != 0));
  }
  add("trackbg", Plate(24, 8, 3, 0.12f, 0.20f, 0.45f));
  add("trackthumb", Plate(10, 18, 3, 0.90f, 0.62f, 0.20f));
  add("trackvalue", Plate(90, 18, 3, 0.12f, 0.16f, 0.45f));
  add("progressbg", Plate(24, 12, 3, 0.12f, 0.20f, 0.45f));
  add("progressfill", Plate(24, 12, 3, 0.50f, 0.40f, 0.30f));
  add("knobface", Knob(40));
  add("rotatorbg", Knob(32));
  add("knobpointer", KnobPointer(8));
  add("knobtext", Empty(96, 40));
  add("rotatortext", Empty(32, 16));
  add("hscrollbg", Plate(24, 12, 4, 0.14f, 0.20f, 0.30f));
  add("hscrollthumb", Plate(24, 12, 4, 0.70f, 0.52f, 0.30f));
  add("vscrollbg", Plate(12, 24, 4, 0.17f, 0.17f, 0.30f));
  add("vscrollthumb", Plate(12, 24, 4, 0.66f, 0.56f, 0.30f));
  add("tabline", Plate(24, 4, 0, 0.24f, 0.24f, 0.24f));
  add("tab", Plate(24, 20, 4, 0.30f, 0.24f, 0.18f));
  add("tabsel", Plate(24, 20, 4, 0.46f, 0.36f, 0.60f));
  add("itemcheckon", Check(12, 0.9f));
  add("itemcheckoff", Empty(12, 12));
  add("itemcheckgrayed", Dash(12, 0.6f));
  {
    // The current item: an accent edge; the selected one: a dark accent
    // plate under the light text.
    Canvas selector(16, 16, true);
    selector.Fill(
        [](float x, float y) {
          const float outer = RoundedBox(0, 0, 16, 16, 3)(x, y), inner = RoundedBox(1.2f, 1.2f, 14.8f, 14.8f, 2)(x, y);
          // The larger of the outer distance and the negated inner one is the outer box with the
          // inner cut out: a frame 1.2 pixels wide whose middle stays transparent.
          return std::max(outer, -inner);
        },
        Grey(0.80f, 0.85f));
    add("itemsel", selector.Take());
    Canvas selected(16, 16, true);
    selected.Fill(RoundedBox(0, 0, 16, 16, 3), Grey(0.32f, 0.95f));
    add("itemselected", selected.Take());
  }
  add("vsplit", Grip(6, 24));
  add("hsplit", Grip(24, 6));
  for (const char* kind : {"yes", "no", "notice", "question", "exclamation"})
    add(std::string("bitmap") + kind, MessageSymbol(kind));
  return images;
}

// Draws one 16 by 16 icon in a single light ink. Several names may share a picture, as "delete",
// "close" and "cancel" do, so a change to a branch shows under all of its names.
Image DrawStyleIcon(const std::string& name) {
  Canvas canvas(16, 16, true);
  const Color ink = kLight;
  // Both helpers paint on the canvas at once. Stroke leaves a line open unless its first point is
  // repeated at the end, while fill closes its outline by itself.
  auto stroke = [&](Points points, float width = 1.8f) { canvas.Fill(Polyline(std::move(points), width), ink); };
  auto fill = [&](Points points) { canvas.Fill(Polygon(std::move(points)), ink); };
  if (name == "left" || name == "collapse") {
    fill({{10.5f, 3}, {10.5f, 13}, {4.5f, 8}});
  } else if (name == "right" || name == "play") {
    fill({{5.5f, 3}, {5.5f, 13}, {11.5f, 8}});
  } else if (name == "up") {
    fill({{3, 10.5f}, {13, 10.5f}, {8, 4.5f}});
  } else if (name == "down") {
    fill({{3, 5.5f}, {13, 5.5f}, {8, 11.5f}});
  } else if (name == "moveup") {
    stroke({{8, 13}, {8, 3}});
    stroke({{4, 7}, {8, 3}, {12, 7}});
  } else if (name == "movedown") {
    stroke({{8, 3}, {8, 13}});
    stroke({{4, 9}, {8, 13}, {12, 9}});
  } else if (name == "add" || name == "plus" || name == "zoomin") {
    stroke({{8, 3}, {8, 13}});
    stroke({{3, 8}, {13, 8}});
  } else if (name == "minus" || name == "zoomout" || name == "minimize") {
    stroke({{3, 8}, {13, 8}});
  } else if (name == "delete" || name == "close" || name == "cancel" || name == "mul" || name == "deletefile") {
    stroke({{4, 4}, {12, 12}});
    stroke({{12, 4}, {4, 12}});
  } else if (name == "div") {
    stroke({{3, 8}, {13, 8}});
    canvas.Fill(Disc(8, 4, 1.3f), ink);
    canvas.Fill(Disc(8, 12, 1.3f), ink);
  } else if (name == "ok" || name == "checkboxon" || name == "enable") {
    stroke({{3.5f, 8.5f}, {6.5f, 11.5f}, {12.5f, 4.5f}}, 2.0f);
  } else if (name == "maximize") {
    canvas.Fill(Polyline({{3, 3}, {13, 3}, {13, 13}, {3, 13}, {3, 3}}, 1.4f), ink);
    // A second line just under the top edge thickens it into a title bar.
    stroke({{3, 4}, {13, 4}});
  } else if (name == "unmaximize") {
    canvas.Fill(Polyline({{5, 3}, {13, 3}, {13, 10}}, 1.2f), ink);
    canvas.Fill(Polyline({{3, 6}, {10, 6}, {10, 13}, {3, 13}, {3, 6}}, 1.2f), ink);
  } else if (name == "help") {
    canvas.Fill(Polyline({{5, 5.5f}, {6, 3.5f}, {8, 3}, {10, 3.5f}, {11, 5.5f}, {8, 8}, {8, 10}}, 1.8f), ink);
    canvas.Fill(Disc(8, 13, 1.2f), ink);
  } else if (name == "checkboxoff") {
    canvas.Fill(Polyline({{3, 3}, {13, 3}, {13, 13}, {3, 13}, {3, 3}}, 1.2f), ink);
  } else if (name == "checkboxgrayed") {
    canvas.Fill(Polyline({{3, 3}, {13, 3}, {13, 13}, {3, 13}, {3, 3}}, 1.2f), ink);
    stroke({{5.5f, 8}, {10.5f, 8}});
  } else if (name == "bullet1" || name == "bullet2" || name == "bullet3") {
    canvas.Fill(Disc(8, 8, name == "bullet1" ? 3.0f : name == "bullet2" ? 2.4f : 1.8f), ink);
  } else if (name == "pause") {
    stroke({{5.5f, 3}, {5.5f, 13}}, 2.4f);
    stroke({{10.5f, 3}, {10.5f, 13}}, 2.4f);
  } else if (name == "list" || name == "report") {
    for (float y : {4.0f, 8.0f, 12.0f}) stroke({{3, y}, {13, y}}, 1.4f);
  } else if (name == "eye") {
    canvas.Fill(Polyline({{2, 8}, {5, 5}, {8, 4}, {11, 5}, {14, 8}, {11, 11}, {8, 12}, {5, 11}, {2, 8}}, 1.3f), ink);
    canvas.Fill(Disc(8, 8, 2.0f), ink);
  } else if (name == "directory" || name == "directoryup" || name == "load") {
    fill({{2, 4}, {7, 4}, {8, 5.5f}, {14, 5.5f}, {14, 13}, {2, 13}});
  } else if (name == "save" || name == "saveas") {
    canvas.Fill(Polyline({{3, 3}, {13, 3}, {13, 13}, {3, 13}, {3, 3}}, 1.4f), ink);
    canvas.Fill(RoundedBox(5, 3, 11, 7, 0), ink);
  } else if (name == "process") {
    // A cog: a ring with eight teeth.
    canvas.Fill(Ring(8, 8, 3.6f, 1.6f), ink);
    for (int i = 0; i < 8; ++i) {
      // One tooth every 45 degrees, in radians. They start at radius 4.2, inside the ring's outer
      // edge at 4.4, so no gap shows between ring and tooth.
      const float a = float(i) * 0.785398f;
      stroke({{8 + 4.2f * std::cos(a), 8 + 4.2f * std::sin(a)}, {8 + 6.6f * std::cos(a), 8 + 6.6f * std::sin(a)}},
             2.0f);
    }
  } else if (name == "zoomdefault") {
    canvas.Fill(Ring(7, 7, 4, 1.4f), ink);
    // The handle starts about 4.2 pixels from the lens's centre, within the ring that reaches to
    // 4.7, so the two join.
    stroke({{10, 10}, {13.5f, 13.5f}}, 2.0f);
  } else if (name == "bullet" || name == "default") {
    canvas.Fill(Ring(8, 8, 4.5f, 1.6f), ink);
  } else if (name == "duplicate") {
    // Two sheets, the front one a little lower right.
    canvas.Fill(Polyline({{2.5f, 10}, {2.5f, 2.5f}, {10, 2.5f}}, 1.3f), ink);
    canvas.Fill(Polyline({{5.5f, 5.5f}, {13.5f, 5.5f}, {13.5f, 13.5f}, {5.5f, 13.5f}, {5.5f, 5.5f}}, 1.3f), ink);
  } else if (name == "pencil") {
    fill({{2, 14}, {3, 10.5f}, {11, 2.5f}, {13.5f, 5}, {5.5f, 13}});
  } else if (name == "eraser") {
    fill({{1.5f, 10}, {8, 3.5f}, {12.5f, 8}, {6, 14.5f}});
    canvas.Fill(Polyline({{6, 14.5f}, {14.5f, 14.5f}}, 1.2f), ink);
  } else if (name == "selector") {
    // Up and down: a value chosen from a list.
    fill({{4, 7}, {12, 7}, {8, 2.5f}});
    fill({{4, 9}, {12, 9}, {8, 13.5f}});
  } else if (name == "arrow") {
    fill({{4, 1.5f}, {4, 13.5f}, {7, 10.5f}, {9, 14.5f}, {11, 13.5f}, {9, 9.5f}, {13, 9.5f}});
  } else if (name == "clipboardcopy" || name == "clipboardpaste") {
    // A board with its clip; copying points into it, pasting out of it.
    canvas.Fill(Polyline({{5, 3}, {2.5f, 3}, {2.5f, 14.5f}, {10.5f, 14.5f}, {10.5f, 3}, {8, 3}}, 1.2f), ink);
    canvas.Fill(RoundedBox(4.5f, 1.5f, 8.5f, 4.5f, 1), ink);
    if (name == "clipboardcopy") {
      // The shaft ends at x = 8.5, half a pixel inside the head whose base is at 9, which keeps
      // the two from showing a gap.
      stroke({{15, 9}, {8.5f, 9}}, 1.4f);
      fill({{6, 9}, {9, 6}, {9, 12}});
    } else {
      stroke({{7, 9}, {13, 9}}, 1.4f);
      fill({{15.5f, 9}, {12.5f, 6}, {12.5f, 12}});
    }
  } else if (name == "www") {
    // A globe: its outline, the equator and one meridian.
    canvas.Fill(Ring(8, 8, 6.2f, 1.2f), ink);
    stroke({{2, 8}, {14, 8}}, 1.1f);
    canvas.Fill(Polyline({{8, 1.8f},
                          {5.6f, 4.5f},
                          {5, 8},
                          {5.6f, 11.5f},
                          {8, 14.2f},
                          {10.4f, 11.5f},
                          {11, 8},
                          {10.4f, 4.5f},
                          {8, 1.8f}},
                         1.1f),
                ink);
  } else if (name == "mail") {
    // An envelope with its flap.
    canvas.Fill(Polyline({{2, 4}, {14, 4}, {14, 12.5f}, {2, 12.5f}, {2, 4}}, 1.3f), ink);
    canvas.Fill(Polyline({{2.5f, 4.5f}, {8, 9}, {13.5f, 4.5f}}, 1.3f), ink);
  } else if (name == "phone") {
    // A handset: two ear pieces joined by a curved grip.
    canvas.Fill(Polyline({{4.5f, 3}, {3, 5.5f}, {3.5f, 9}, {6, 12}, {9.5f, 13.5f}, {12.5f, 12.5f}}, 2.2f), ink);
    fill({{2.5f, 2.5f}, {5.5f, 1.5f}, {7, 5}, {4.5f, 6.5f}});
    fill({{10, 11}, {11.5f, 9}, {14.5f, 11}, {13.5f, 14}});
  } else {
    // An unknown name is no error here, unlike in DrawCursor: the caller gets a default Image and
    // has to check for it before use.
    return Image{};
  }
  return canvas.Take();
}

// Draws one 32 by 32 cursor and sets hotX and hotY to the pixel that does the pointing, counted
// from the top left.
Image DrawCursor(const std::string& name, int& hotX, int& hotY) {
  Canvas canvas(32, 32, true);
  const Color outline = kLight, ink = kInk;
  // Every cursor is an ink shape with a light outline, so it shows on any
  // background.
  auto draw = [&](const Shape& shape) {
    // The outline is the same shape grown by 1.2 pixels and has to go first, or it would cover the
    // ink. Parts drawn by separate calls lay their outline over earlier ones; parts joined by
    // Union share one outline.
    canvas.Fill(Grown(shape, 1.2f), outline);
    canvas.Fill(shape, ink);
  };
  const Points arrow = {{1, 1}, {1, 17}, {5, 13}, {8, 20}, {10.5f, 19}, {7.5f, 12}, {13, 12}};
  // The middle is the default for the symmetrical cursors; branches whose shape points elsewhere
  // set their own.
  hotX = hotY = 16;
  if (name == "arrow" || name == "link" || name == "selection") {
    // The first corner of the arrow's outline, its tip. It must move with the polygon above.
    hotX = hotY = 1;
    draw(Polygon(arrow));
    if (name == "link") draw(Disc(20, 22, 4));
    if (name == "selection") draw(Polyline({{16, 16}, {28, 16}, {28, 28}, {16, 28}, {16, 16}}, 1.2f));
  } else if (name == "wait") {
    // The middle point is listed twice, once for each side, so the outline narrows to nothing
    // there and forms an hourglass.
    draw(Polygon({{9, 4}, {23, 4}, {16, 16}, {23, 28}, {9, 28}, {16, 16}}));
  } else if (name == "cross") {
    draw(Union(Polyline({{16, 4}, {16, 28}}, 1.5f), Polyline({{4, 16}, {28, 16}}, 1.5f)));
  } else if (name == "ibeam") {
    draw(Union(Polyline({{16, 6}, {16, 26}}, 1.5f),
               Union(Polyline({{12, 5}, {20, 5}}, 1.5f), Polyline({{12, 27}, {20, 27}}, 1.5f))));
  } else if (name == "no") {
    draw(Union(Ring(16, 16, 9, 2.5f), Polyline({{10, 22}, {22, 10}}, 2.5f)));
  } else if (name == "pen") {
    // The pen's tip, which is the first point of the polygon below.
    hotX = 2;
    hotY = 29;
    draw(Polygon({{2, 29}, {4, 22}, {22, 4}, {27, 9}, {9, 27}}));
  } else if (name == "eraser") {
    hotX = 6;
    hotY = 26;
    draw(Polygon({{4, 22}, {18, 8}, {26, 16}, {12, 30}}));
  } else if (name == "move" || name == "size") {
    draw(Union(Polyline({{16, 5}, {16, 27}}, 1.5f), Polyline({{5, 16}, {27, 16}}, 1.5f)));
    draw(Polygon({{16, 2}, {20, 7}, {12, 7}}));
    draw(Polygon({{16, 30}, {20, 25}, {12, 25}}));
    draw(Polygon({{2, 16}, {7, 12}, {7, 20}}));
    draw(Polygon({{30, 16}, {25, 12}, {25, 20}}));
  } else if (name == "arrowud") {
    draw(Polyline({{16, 6}, {16, 26}}, 1.5f));
    draw(Polygon({{16, 2}, {21, 8}, {11, 8}}));
    draw(Polygon({{16, 30}, {21, 24}, {11, 24}}));
  } else if (name == "arrowlr") {
    draw(Polyline({{6, 16}, {26, 16}}, 1.5f));
    draw(Polygon({{2, 16}, {8, 11}, {8, 21}}));
    draw(Polygon({{30, 16}, {24, 11}, {24, 21}}));
  } else if (name == "hollow") {
    draw(Ring(16, 16, 7, 1.5f));
  } else {
    throw std::invalid_argument("unknown cursor " + name);
  }
  return canvas.Take();
}

// Writes five header words, then the sectors row by row, each a word and 256 coverage bytes, and a
// four-letter tag at the end. A mask of 24 by 12 takes 20 + 2 * 260 + 4 = 544 bytes.
std::vector<uint8_t> EncodeMask(const Mask& mask) {
  std::vector<uint8_t> out;
  const auto word = [&out](uint32_t v) {
    // Low byte first, whatever the byte order of the machine that runs this.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  // Rounded up, so a partly used sector is still stored: 24 by 12 needs two across and one down.
  const int perRow = (mask.width + 15) / 16, rows = (mask.height + 15) / 16;
  word(static_cast<uint32_t>(mask.width));
  word(static_cast<uint32_t>(mask.height));
  // Both counts share a word, the number across in the low half and the number down in the high
  // half: 2 and 1 give 0x00010002. Each must stay below 65536.
  word(static_cast<uint32_t>(perRow) | static_cast<uint32_t>(rows) << 16);
  word(0);
  word(0);
  for (int sy = 0; sy < rows; ++sy) {
    for (int sx = 0; sx < perRow; ++sx) {
      word(1);
      // The part of a sector beyond the mask's edges is never read: 0.
      for (int v = sy * 16; v < sy * 16 + 16; ++v) {
        for (int u = sx * 16; u < sx * 16 + 16; ++u) {
          const bool inside = u < mask.width && v < mask.height;
          // u and v are positions in the whole mask, not in the sector. The test has to come
          // before the read: for a width of 24, the second sector's columns 24 to 31 would
          // otherwise take pixels of the next row or run past the end.
          out.push_back(inside ? mask.coverage[static_cast<size_t>(v) * mask.width + u] : 0);
        }
      }
    }
  }
  out.insert(out.end(), {'M', 'A', 'S', 'K'});
  return out;
}

Mask DrawKeyboardMask(const std::string& kind) {
  constexpr int kWidth = 24, kHeight = 12;
  Canvas canvas(kWidth, kHeight, true);
  // Only the alpha is used in the end, so the ink is opaque and its colour has no effect on the
  // mask.
  const Color ink{1, 1, 1, 1};
  if (kind == "Key") {
    // A keyboard: its outline with rounded corners, two rows of seven keys
    // and a spacebar, one pixel apart.
    canvas.Glyph({".######################.", "#......................#", "#.##.##.##.##.##.##.##.#",
                  "#.##.##.##.##.##.##.##.#", "#......................#", "#.##.##.##.##.##.##.##.#",
                  "#.##.##.##.##.##.##.##.#", "#......................#", "#.....############.....#",
                  "#.....############.....#", "#......................#", ".######################."},
                 0, 0, ink);
  } else if (kind == "Backspace") {
    // An arrow pointing left along the middle.
    canvas.Fill(Union(Polyline({{7, 6}, {21, 6}}, 2), Polygon({{1.5f, 6}, {8, 1}, {8, 11}})), ink);
  } else if (kind == "Enter") {
    // Down from the top right, then left to the arrow's head.
    canvas.Fill(Union(Polyline({{21, 2}, {21, 7}, {7, 7}}, 2), Polygon({{1.5f, 7}, {7.5f, 2.5f}, {7.5f, 11.5f}})), ink);
  } else {
    // An unknown kind stops the run here, before any mask is made.
    throw std::invalid_argument("unknown keyboard symbol " + kind);
  }
  const Image image = canvas.Take();
  Mask mask{kWidth, kHeight, {}};
  for (size_t i = 0; i < static_cast<size_t>(kWidth) * kHeight; ++i) {
    // The painted alpha becomes the coverage, row by row from the top as EncodeMask reads it; a
    // pixel half covered by an edge is stored as 128.
    mask.coverage.push_back(static_cast<uint8_t>(std::lround(std::clamp(image.rgba[i * 4 + 3], 0.0f, 1.0f) * 255)));
  }
  return mask;
}

}  // namespace pack
