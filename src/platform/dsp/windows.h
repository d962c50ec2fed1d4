#pragma once
// Window functions applied in place: x[n] *= w(n) for n = 0 .. N-1, with the
// weights evaluated in double and the products rounded to float. Lengths
// below 2 leave the block untouched.

namespace vellisant::platform {

// 0.5 - 0.5 cos(2 pi n / (N-1))
void window_hann_inplace_f32(float* x, int n);
// 0.42 - 0.5 cos(2 pi n / (N-1)) + 0.08 cos(4 pi n / (N-1))
void window_blackman_inplace_f32(float* x, int n);
// 1 - |2n / (N-1) - 1|
void window_bartlett_inplace_f32(float* x, int n);

}  // namespace vellisant::platform
