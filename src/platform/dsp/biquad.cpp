/*
 * Normalises filter taps by a0 and runs the resulting second-order recursion over blocks of
 * samples. Three shared templates do the work, and the public overloads only fix the precision. A
 * state must pass through biquad_init once before filtering, since biquad_set_taps leaves the
 * delay line as it finds it.
 */
#include "platform/dsp/biquad.h"

#include <cmath>

namespace vellisant::platform {

namespace {

template <typename State, typename Tap>
bool load_taps(State* s, const Tap taps[6]) {
  // Checks everything before the first write, so a refusal leaves the old coefficients working.
  for (int i = 0; i < 6; ++i)
    if (!std::isfinite(taps[i])) return false;
  const Tap a0 = taps[3];
  if (a0 == Tap(0)) return false;
  // Taps (1, 0, 0, 2, -1, 0) give b0 = 0.5 and a1 = -0.5.
  s->b0 = taps[0] / a0;
  s->b1 = taps[1] / a0;
  s->b2 = taps[2] / a0;
  s->a1 = taps[4] / a0;
  s->a2 = taps[5] / a0;
  return true;
}

template <typename State, typename Tap>
bool init(State* s, const Tap taps[6]) {
  if (!load_taps(s, taps)) return false;
  s->x1 = s->x2 = s->y1 = s->y2 = 0;
  return true;
}

// Acc is the arithmetic and delay-line type, Data the sample type. The delay
// line is copied into locals for the loop and written back after it.
template <typename Acc, typename State, typename Data>
void filter(State* s, const Data* src, Data* dst, int n) {
  const Acc b0 = s->b0, b1 = s->b1, b2 = s->b2, a1 = s->a1, a2 = s->a2;
  Acc x1 = s->x1, x2 = s->x2, y1 = s->y1, y2 = s->y2;
  for (int i = 0; i < n; ++i) {
    // The input is read before dst[i] is written, which is what permits dst == src.
    const Acc x = src[i];
    const Acc y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    // Only the output is narrowed; the feedback keeps y in Acc precision.
    dst[i] = static_cast<Data>(y);
  }
  s->x1 = x1;
  s->x2 = x2;
  s->y1 = y1;
  s->y2 = y2;
}

}  // namespace

bool biquad_init(biquad_32f* s, const float taps[6]) { return init(s, taps); }
bool biquad_init(biquad_64f* s, const double taps[6]) { return init(s, taps); }
bool biquad_init(biquad_64f_32f* s, const double taps[6]) { return init(s, taps); }

bool biquad_set_taps(biquad_32f* s, const float taps[6]) { return load_taps(s, taps); }
bool biquad_set_taps(biquad_64f* s, const double taps[6]) { return load_taps(s, taps); }
bool biquad_set_taps(biquad_64f_32f* s, const double taps[6]) { return load_taps(s, taps); }

void biquad_filter(biquad_32f* s, const float* src, float* dst, int n) { filter<float>(s, src, dst, n); }
void biquad_filter(biquad_64f* s, const double* src, double* dst, int n) { filter<double>(s, src, dst, n); }
void biquad_filter(biquad_64f_32f* s, const float* src, float* dst, int n) { filter<double>(s, src, dst, n); }

}  // namespace vellisant::platform
