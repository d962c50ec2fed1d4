#pragma once
// Real FFT of N = 2^order points in the packed layout the DSP code works in:
//   data[0]            real part of bin 0 (DC)
//   data[1]            real part of bin N/2 (Nyquist)
//   data[2k], [2k+1]   real and imaginary parts of bin k, k = 1 .. N/2 - 1
// Forward: X[k] = sum x[n] e^(-2 pi i k n / N), never scaled.
// Inverse: x[n] = sum over the full Hermitian spectrum of X[k] e^(+2 pi i k n / N),
// divided by N when the setup was made with divide_inverse_by_n.
//
// real_fft_create plans the transform and may take a lock and allocate: call
// it outside the audio thread. The transforms themselves neither allocate
// nor lock; a setup may be used by several threads at once as long as each
// passes its own work buffer.

#include <cstddef>

namespace vellisant::platform {

enum class fft_scaling { none, divide_inverse_by_n };

struct real_fft_setup;

// Orders 1 to 24. Returns null for any other order or when planning fails.
real_fft_setup* real_fft_create(int order, fft_scaling scaling);
void real_fft_free(real_fft_setup* setup);
// Whether the plans of sizes up to 2^16 came from the record made at build
// time (false until the first real_fft_create, and where FFTW refused the
// record: another processor's set of algorithms).
bool real_fft_uses_shipped_plans();

int real_fft_size(const real_fft_setup* setup);
// Bytes of scratch one transform needs; any alignment will do.
std::size_t real_fft_work_size(const real_fft_setup* setup);

// In place over the setup's N floats.
void real_fft_forward(const real_fft_setup* setup, float* data, void* work);
void real_fft_inverse(const real_fft_setup* setup, float* data, void* work);

}  // namespace vellisant::platform
