#include "effect/SincKernel.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kGain = 0.8314723729548406;  // h(0)
constexpr double kCutoff = 0.8314706884;      // fraction of Nyquist
constexpr double kKaiserBeta = 10.095;
constexpr double kWindowHalfLength = 19.25;

// Modified Bessel function of the first kind, order 0, by its power series.
double BesselI0(double x) {
  const double quarterSquare = x * x * 0.25;
  double sum = 1.0;
  double term = 1.0;
  for (int k = 1; k < 200; ++k) {
    term *= quarterSquare / (static_cast<double>(k) * k);
    sum += term;
    if (term < sum * 1e-18) break;
  }
  return sum;
}

std::array<double, kSincKernelLength> BuildSincKernel() {
  std::array<double, kSincKernelLength> table{};
  const double windowNorm = BesselI0(kKaiserBeta);
  for (int32_t j = 0; j < kSincKernelLength; ++j) {
    const double d = static_cast<double>(j) / kSincKernelResolution;
    const double x = std::numbers::pi * kCutoff * d;
    const double sinc = j == 0 ? 1.0 : std::sin(x) / x;
    const double r = d / kWindowHalfLength;
    const double window = BesselI0(kKaiserBeta * std::sqrt(std::fmax(0.0, 1.0 - r * r))) / windowNorm;
    table[j] = kGain * sinc * window;
  }
  // The window ends just past the last point; the table ends on zero.
  table[kSincKernelLength - 1] = 0.0;
  return table;
}

inline double Lookup(const double* kernel, double position) {
  const int32_t j = static_cast<int32_t>(position);
  const double fraction = position - j;
  return (1.0 - fraction) * kernel[j] + fraction * kernel[j + 1];
}

}  // namespace

const std::array<double, kSincKernelLength> SincKernel = BuildSincKernel();

namespace {

MSincPhaseTable phaseTable;

// After SincKernel in this file, so that it is built first.
bool FillPhaseTable() {
  for (int32_t j = 0; j <= kSincKernelResolution; ++j)
    for (int32_t n = 0; n < MSincPhaseTable::kRowLength; ++n)
      phaseTable.before[j][n] = n <= kSincHalfTaps ? SincKernel[j + kSincKernelResolution * (kSincHalfTaps - n)] : 0.0;
  for (int32_t j = 0; j <= kSincKernelResolution + 1; ++j)
    for (int32_t k = 0; k < MSincPhaseTable::kRowLength; ++k)
      phaseTable.after[j][k] = k < kSincHalfTaps ? SincKernel[j + kSincKernelResolution * k] : 0.0;
  return true;
}

const bool phaseTableFilled = FillPhaseTable();

}  // namespace

const MSincPhaseTable& SincKernelByPhase = phaseTable;

double SincKernelAt(double d) { return Lookup(SincKernel.data(), kSincKernelResolution * d); }

float InterpolateSinc37(const float* x, double t) {
  const double* kernel = SincKernel.data();
  const double before = kSincKernelResolution * t;         // 128 x (distance - whole samples) at and before
  const double after = kSincKernelResolution * (1.0 - t);  // the same after the read point
  double sum = 0.0;
  // Samples at and before the read point: distance (18 - n) + t.
  for (int32_t n = 0; n <= kSincHalfTaps; ++n)
    sum += x[n] * Lookup(kernel, kSincKernelResolution * static_cast<double>(kSincHalfTaps - n) + before);
  // Samples after it: distance (k - 1) + (1 - t), k = n - 18, so that t = 0
  // reads the table's entries exactly.
  for (int32_t n = kSincHalfTaps + 1; n < kSincTaps; ++n)
    sum += x[n] * Lookup(kernel, kSincKernelResolution * static_cast<double>(n - kSincHalfTaps - 1) + after);
  return static_cast<float>(sum);
}
