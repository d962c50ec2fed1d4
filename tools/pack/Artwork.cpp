#include "Artwork.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

namespace pack {

namespace {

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

Color WithAlpha(Color c, float a) { return Color{c.r, c.g, c.b, c.a * a}; }

// Signed distance in pixels (negative inside) at a point of the image plane,
// pixel centres at (x + 0.5, y + 0.5), y down.
using Shape = std::function<float(float x, float y)>;

class Canvas {
 public:
  Canvas(int width, int height, bool topDown) {
    image_.width = width;
    image_.height = height;
    image_.topDown = topDown;
    image_.rgba.assign(static_cast<size_t>(width) * height * 4, 0.0f);
  }

  // Paints the shape over what is there, with one pixel of soft edge.
  void Fill(const Shape& shape, Color color) {
    for (int y = 0; y < image_.height; ++y) {
      for (int x = 0; x < image_.width; ++x) {
        const float coverage = std::clamp(0.5f - shape(x + 0.5f, y + 0.5f), 0.0f, 1.0f);
        if (coverage > 0.0f) Blend(x, y, WithAlpha(color, coverage));
      }
    }
  }

  // A pixel glyph: rows of '#' and '.', one pixel each, top left at (x, y).
  void Glyph(const std::vector<std::string>& rows, int x, int y, Color color) {
    for (size_t r = 0; r < rows.size(); ++r) {
      for (size_t c = 0; c < rows[r].size(); ++c) {
        if (rows[r][c] == '#') Blend(x + static_cast<int>(c), y + static_cast<int>(r), color);
      }
    }
  }

  Image Take() { return std::move(image_); }

 private:
  void Blend(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= image_.width || y >= image_.height) return;
    float* p = &image_.rgba[(static_cast<size_t>(y) * image_.width + x) * 4];
    const float outA = c.a + p[3] * (1.0f - c.a);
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

Shape Ring(float cx, float cy, float radius, float width) {
  return [=](float x, float y) { return std::fabs(std::hypot(x - cx, y - cy) - radius) - width / 2; };
}

Shape RoundedBox(float x0, float y0, float x1, float y1, float radius) {
  return [=](float x, float y) {
    const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    const float hx = (x1 - x0) / 2 - radius, hy = (y1 - y0) / 2 - radius;
    const float dx = std::fabs(x - cx) - hx, dy = std::fabs(y - cy) - hy;
    const float outside = std::hypot(std::max(dx, 0.0f), std::max(dy, 0.0f));
    return outside + std::min(std::max(dx, dy), 0.0f) - radius;
  };
}

float SegmentDistance(float x, float y, float ax, float ay, float bx, float by) {
  const float vx = bx - ax, vy = by - ay;
  const float length2 = vx * vx + vy * vy;
  const float t = length2 > 0 ? std::clamp(((x - ax) * vx + (y - ay) * vy) / length2, 0.0f, 1.0f) : 0.0f;
  return std::hypot(x - (ax + t * vx), y - (ay + t * vy));
}

// A stroke along the points, width pixels wide.
Shape Polyline(std::vector<std::pair<float, float>> points, float width) {
  return [points = std::move(points), width](float x, float y) {
    float best = 1e9f;
    for (size_t i = 1; i < points.size(); ++i) {
      best = std::min(
          best, SegmentDistance(x, y, points[i - 1].first, points[i - 1].second, points[i].first, points[i].second));
    }
    return best - width / 2;
  };
}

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
  return digits.at(static_cast<size_t>(digit));
}

// Magnitude in dB of the filter at f (the corner frequency is 1), from the
// analogue prototypes the icons stand for: second order, Q = 0.71 (1 for the
// band filters), shelves and the peak at +12 dB.
double ResponseDb(const std::string& filter, double f) {
  const double f2 = f * f;
  const double q = 0.7071;
  const double lowDen = std::sqrt((1 - f2) * (1 - f2) + f2 / (q * q));
  const double bandDen = std::sqrt((1 - f2) * (1 - f2) + f2);
  const double gain = std::pow(10.0, 12.0 / 20.0);
  double magnitude = 1.0;
  if (filter == "lowpass") {
    magnitude = 1.0 / lowDen;
  } else if (filter == "highpass") {
    magnitude = f2 / lowDen;
  } else if (filter == "bandpass") {
    magnitude = f / bandDen;
  } else if (filter == "notch") {
    magnitude = std::fabs(1 - f2) / bandDen;
  } else if (filter == "allpass") {
    magnitude = 1.0;
  } else if (filter == "peak") {
    magnitude = std::sqrt(((1 - f2) * (1 - f2) + gain * gain * f2) / ((1 - f2) * (1 - f2) + f2));
  } else if (filter == "lowshelf") {
    magnitude = std::sqrt((gain * gain + f2) / (1 + f2));
  } else if (filter == "highshelf") {
    magnitude = std::sqrt((1 + gain * gain * f2) / (1 + f2));
  } else if (filter == "lowslope") {
    magnitude = 1.0 / std::sqrt(1 + f2);
  } else if (filter == "highslope") {
    magnitude = f / std::sqrt(1 + f2);
  } else {
    throw std::invalid_argument("unknown filter " + filter);
  }
  return 20.0 * std::log10(std::max(magnitude, 1e-6));
}

}  // namespace

std::vector<uint8_t> EncodeTGA(const Image& image) {
  std::vector<uint8_t> out(18, 0);
  out[2] = 2;  // uncompressed true colour
  out[12] = static_cast<uint8_t>(image.width & 0xFF);
  out[13] = static_cast<uint8_t>(image.width >> 8);
  out[14] = static_cast<uint8_t>(image.height & 0xFF);
  out[15] = static_cast<uint8_t>(image.height >> 8);
  out[16] = 32;
  out[17] = static_cast<uint8_t>(8 | (image.topDown ? 0x20 : 0));
  auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  for (int row = 0; row < image.height; ++row) {
    const int y = image.topDown ? row : image.height - 1 - row;
    for (int x = 0; x < image.width; ++x) {
      const float* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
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
    for (int i = 0; i <= 48; ++i) {
      const float t = i / 48.0f;
      const float x = 5 + 22 * t;
      const float phase = voice == 0 ? 0.0f : 1.7f;
      const float y = 16 + (voice == 0 ? 7.0f : 4.5f) * std::sin(t * 2.0f * 3.14159265f * 1.5f + phase);
      points.emplace_back(x, y);
    }
    canvas.Fill(Polyline(points, voice == 0 ? 2.2f : 1.4f), voice == 0 ? kAccent : WithAlpha(kLight, 0.8f));
  }
  return canvas.Take();
}

Image DrawBandButton(const std::string& kind, bool on) {
  const Color lit = kind == "Mute" ? kMute : kind == "Solo" ? kSolo : kBypass;
  Canvas canvas(11, 11, false);
  canvas.Fill(RoundedBox(0, 0, 11, 11, 2.5f), on ? lit : kPanel);
  canvas.Glyph(LetterOf(kind), 3, 2, on ? kInk : kOff);
  return canvas.Take();
}

Image DrawFilterIcon(const std::string& filter) {
  const int width = 26, height = 16;
  Canvas canvas(width, height, true);
  // 0 dB one third from the top; the view spans +12 to -30 dB.
  auto rowOf = [&](double db) { return static_cast<float>(1.5 + (12.0 - db) / 42.0 * (height - 3)); };
  std::vector<std::pair<float, float>> curve;
  for (int i = 0; i <= 100; ++i) {
    const double x = 1.0 + (width - 2.0) * i / 100.0;
    const double f = std::pow(10.0, (x - width / 2.0) / (width / 2.0) * 1.2);
    curve.emplace_back(static_cast<float>(x), rowOf(std::clamp(ResponseDb(filter, f), -30.0, 12.0)));
  }
  canvas.Fill(Polyline({{1, rowOf(0)}, {width - 1.0f, rowOf(0)}}, 0.6f), WithAlpha(kOff, 0.6f));
  // The area under the curve, then the curve itself.
  canvas.Fill(
      [&](float x, float y) {
        const auto it = std::lower_bound(curve.begin(), curve.end(), x,
                                         [](const std::pair<float, float>& p, float v) { return p.first < v; });
        if (it == curve.end() || x < 1.0f) return 1e9f;
        return it->second - y;
      },
      WithAlpha(kAccent, 0.25f));
  canvas.Fill(Polyline(curve, 1.3f), kAccent);
  return canvas.Take();
}

Image DrawEqPoint(int number) {
  Canvas canvas(19, 19, true);
  canvas.Fill(Disc(9.5f, 9.5f, 8.5f), WithAlpha(kInk, 0.85f));
  canvas.Fill(Ring(9.5f, 9.5f, 7.8f, 1.4f), kAccent);
  if (number == 0) {
    canvas.Fill(Disc(9.5f, 9.5f, 2.5f), kLight);
  } else if (number < 10) {
    canvas.Glyph(DigitOf(number), 8, 7, kLight);
  } else {
    canvas.Glyph(DigitOf(number / 10), 6, 7, kLight);
    canvas.Glyph(DigitOf(number % 10), 10, 7, kLight);
  }
  return canvas.Take();
}

}  // namespace pack
