/*
 * Computes reference values one sample at a time: waves over a cycle of 8192 samples and step
 * curves over 1024 points, chosen by number. Nothing is kept between calls, so samples can be
 * asked for in any order. Several waves unfold from one quarter and many step curves read another
 * type backwards, so changing one formula also changes what is derived from it.
 */
#pragma once
// The built-in shapes and step curves written out from their definitions,
// independently of the generator's tables.

#include <cmath>
#include <cstdint>
#include <functional>

namespace shapeformulas {

constexpr double kPi = 3.14159265358979323846;

// The quarter-wave shapes from their defining function: rising quarter,
// its mirror, then the negated half.
inline double QuarterWave(const std::function<double(int)>& f, int n) {
  // For n from 0 to 8192, f only sees 0 to 2048: n = 3000 gives f(1096), n = 5000 gives -f(904)
  // and n = 7000 gives -f(1192).
  if (n <= 2048) return f(n);
  if (n <= 4096) return f(4096 - n);
  if (n <= 6144) return -f(n - 4096);
  return -f(8192 - n);
}

inline double S(int i) { return std::sin(i * kPi / 4096.0); }

// The shapes written out independently of the generator, at sample n.
inline double ExpectedShape(int shape, int n) {
  const double t = 2.0 * kPi * n / 8192.0;
  switch (shape) {
    case 0:
      return QuarterWave([](int i) { return std::pow(i / 2048.0, 4); }, n);
    case 1:
      return QuarterWave([](int i) { return i / 2048.0; }, n);
    case 2:
      return QuarterWave([](int i) { return std::pow(S(i), 8); }, n);
    case 3:
      return QuarterWave([](int i) { return std::pow(S(i), 4); }, n);
    case 4:
      return QuarterWave([](int i) { return S(i) * S(i); }, n);
    case 5:
      return std::sin(t);
    case 6:
      return 0.5 * std::sin(t) + 0.3 * std::sin(2 * t) + 0.1 * std::sin(4 * t);
    case 7:
      return 0.5 * std::sin(t) + 0.3 * std::sin(2 * t) + 0.1 * std::sin(4 * t) + 0.05 * std::sin(8 * t) +
             0.02 * std::sin(16 * t);
    // The partials at 1.1 to 1.4 cycles do not close within the table, so the ends are faded: the
    // factor is 0 at n = 0, 1 at 1023 and 7168, and 0 again at 8191.
    case 8: {
      double v = 0.3 * std::sin(t) + 0.2 * std::sin(1.1 * t) + 0.2 * std::sin(1.2 * t) + 0.2 * std::sin(1.3 * t) +
                 0.1 * std::sin(1.4 * t);
      if (n < 1024) v *= n / 1023.0;
      if (n > 8191 - 1024) v *= (8191 - n) / 1023.0;
      return v;
    }
    case 9:
      return QuarterWave([](int i) { return std::sqrt(S(i)); }, n);
    case 10:
      return QuarterWave([](int i) { return std::pow(S(i), 0.2); }, n);
    // The edges are ramps of 16 samples: n = 0 gives 0, 15 gives 1, 4080 still 1, and 4095 and
    // 4096 both 0.
    case 11: {
      if (n < 16) return n / 15.0;
      if (n > 4095 - 16 && n < 4096) return (4095 - n) / 15.0;
      if (n >= 4096 && n < 4096 + 16) return -(n - 4096) / 15.0;
      if (n > 8191 - 16) return -(8191 - n) / 15.0;
      return n < 4096 ? 1.0 : -1.0;
    }
    case 12:
      return 1.0 - n / 8192.0;
    case 13:
      return 1.0 - n / 4096.0;
    case 14: {
      // Replays n + 1 steps from zero, relying on 32-bit wrap-around. For n = 0, x is 2531011, the
      // shifted value 38 and the result about -0.9977.
      uint32_t x = 0;
      for (int i = 0; i <= n; ++i) x = x * 214013u + 2531011u;
      return ((x >> 16) & 0x7FFF) * 2.0 / 32767.0 - 1.0;
    }
    case 15: {
      const uint32_t k = uint32_t(uint64_t(n) * 0x4246859Aull);
      return ((k ^ 0xCCDD1122u) % 1000000u) * 2e-6 - 1.0;
    }
  }
  return 0.0;
}

inline double Frac(double y) { return y - std::floor(y); }

inline double ExpectedStep(int type, int i) {
  const double x = i / 1023.0;
  auto mirrored = [i](int source) { return ExpectedStep(source, 1023 - i); };
  switch (type) {
    case 0:
      return 1.0;
    case 1:
      return x;
    case 3:
      return x * x;
    case 5:
      return x * x * x * x;
    case 7:
      return std::sqrt(x);
    case 9:
      return std::sqrt(std::sqrt(x));
    case 11:
      return 0.5 - 0.5 * std::cos(kPi * x);
    case 13:
      return std::pow(0.5 + 0.5 * std::sin(kPi * x), 8);
    case 15:
      return i < 512 ? 0.0 : 1.0;
    case 17:
      return x < 0.5 ? 2 * x : 2 - 2 * x;
    case 18:
      return 1.0 - ExpectedStep(17, i);
    case 19:
      return 0.5 - 0.5 * std::cos(2 * kPi * x);
    case 20:
      return 0.5 + 0.5 * std::cos(2 * kPi * x);
    case 21:
      return std::pow(x, 1.6);
    case 25:
      return std::pow(x, 0.625);
    case 22:
    case 23:
    case 24:
      // Type 23 repeats three times, each repeat ending higher than the last; at i = 1023 Frac(3)
      // is 0, so the curve ends at 0.
      return std::pow(Frac((type - 20) * x), 1.6) * (0.8 + 0.2 * x);
    case 26:
    case 27:
    case 28:
      return std::pow(Frac((type - 24) * x), 0.625) * (0.8 + 0.2 * x);
    default:
      // Types 29 to 36 mirror 21 to 28: type 30 at i = 0 is type 22 at i = 1023.
      if (type >= 29) return mirrored(type - 8);
      return mirrored(type - 1);  // the even types up to 16 mirror their odd neighbour
  }
}

// The whole shape table.
inline std::function<double(int)> Shape(int shape) {
  return [shape](int n) { return ExpectedShape(shape, n); };
}

}  // namespace shapeformulas
