#pragma once
// The windowed-sinc kernel of the flanger's band-limited delay-line reader:
// one symmetric low-pass kernel h(d), sampled at d = j / 128 samples for
// j = 0 .. 2463, and the 37-tap sum over it.
//
// h(d) = A sinc(B d) w(d) with a Kaiser window reaching 19.25 samples; its
// cut-off sits at 0.83 of Nyquist so that a sweeping read point does not
// alias. The last entry is exactly 0. The table is built once when the
// library loads and only read afterwards (any thread).

#include <array>
#include <cstdint>

constexpr int32_t kSincKernelLength = 2464;
constexpr int32_t kSincKernelResolution = 128;  // table points per sample
constexpr int32_t kSincTaps = 37;
constexpr int32_t kSincHalfTaps = 18;

extern const std::array<double, kSincKernelLength> SincKernel;

// The kernel by read phase, so that one read fetches neighbouring taps'
// weights with vector loads: row j of `before` holds h at j + 128 (18 - n)
// table points for n = 0 .. 18 (the taps at and before the read point, in tap
// order), row j of `after` h at j + 128 k for k = 0 .. 17. Rows end in zeros.
struct MSincPhaseTable {
  static constexpr int32_t kRowLength = 20;
  alignas(16) double before[kSincKernelResolution + 1][kRowLength];
  alignas(16) double after[kSincKernelResolution + 2][kRowLength];
};

extern const MSincPhaseTable& SincKernelByPhase;

// The kernel at distance d (0 <= d < 19.24) by linear interpolation in the
// table.
double SincKernelAt(double d);

// The read point lies t (0 <= t < 1) after x[18]: the sum of x[n] h(|18 + t
// - n|) over the 37 samples, in double precision. Audio thread.
float InterpolateSinc37(const float* x, double t);
