#pragma once
// One-section biquad IIR states in direct form I:
//   y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2
// The state lives in storage the caller owns, so creating a state, giving it
// new taps and filtering never allocate. Taps come as (b0, b1, b2, a0, a1, a2)
// and are normalised by a0.
//
//   biquad_32f      float data, float taps and delay line
//   biquad_64f      double data, taps and delay line
//   biquad_64f_32f  float data with double taps and a double delay line

namespace vellisant::platform {

struct biquad_32f {
  float b0, b1, b2, a1, a2;
  float x1, x2, y1, y2;
};

struct biquad_64f {
  double b0, b1, b2, a1, a2;
  double x1, x2, y1, y2;
};

struct biquad_64f_32f {
  double b0, b1, b2, a1, a2;
  double x1, x2, y1, y2;
};

// Sets the taps and clears the delay line. Returns false, leaving the state
// untouched, when a0 is zero or any tap is not finite.
bool biquad_init(biquad_32f* s, const float taps[6]);
bool biquad_init(biquad_64f* s, const double taps[6]);
bool biquad_init(biquad_64f_32f* s, const double taps[6]);

// New taps with the delay line kept, so a coefficient change does not reset
// the filter. Same refusal rule as biquad_init.
bool biquad_set_taps(biquad_32f* s, const float taps[6]);
bool biquad_set_taps(biquad_64f* s, const double taps[6]);
bool biquad_set_taps(biquad_64f_32f* s, const double taps[6]);

// Filters n samples from src into dst; dst may be src.
void biquad_filter(biquad_32f* s, const float* src, float* dst, int n);
void biquad_filter(biquad_64f* s, const double* src, double* dst, int n);
void biquad_filter(biquad_64f_32f* s, const float* src, float* dst, int n);

}  // namespace vellisant::platform
