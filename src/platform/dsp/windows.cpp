#include "platform/dsp/windows.h"

#include <cmath>
#include <numbers>

namespace vellisant::platform {

namespace {

template <typename Weight>
void apply(float* x, int n, Weight weight) {
  if (n < 2) return;
  const double step = 1.0 / (n - 1);
  for (int i = 0; i < n; ++i) x[i] = static_cast<float>(static_cast<double>(x[i]) * weight(i * step));
}

}  // namespace

void window_hann_inplace_f32(float* x, int n) {
  apply(x, n, [](double t) { return 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * t); });
}

void window_blackman_inplace_f32(float* x, int n) {
  apply(x, n, [](double t) {
    return 0.42 - 0.5 * std::cos(2.0 * std::numbers::pi * t) + 0.08 * std::cos(4.0 * std::numbers::pi * t);
  });
}

void window_bartlett_inplace_f32(float* x, int n) {
  apply(x, n, [](double t) { return 1.0 - std::fabs(2.0 * t - 1.0); });
}

}  // namespace vellisant::platform
