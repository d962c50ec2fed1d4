#pragma once
// A real FFT of a fixed size in the packed layout (DC, Nyquist, then re/im
// of bins 1 .. N/2 - 1), with a gain applied after the inverse transform.
// Prepare outside the audio thread; the transforms allocate nothing.

#include "platform/dsp/zeroed_floats.h"

#include <cstdint>
#include <memory>

namespace vellisant::platform {
struct real_fft_setup;
}

class MRealFFT {
 public:
  // divideInverse: the inverse divides by N (the forward never does).
  explicit MRealFFT(bool divideInverse = true) : divideInverse_(divideInverse) {}
  MRealFFT(const MRealFFT& other);
  MRealFFT& operator=(const MRealFFT& other);
  ~MRealFFT();

  // Builds the transform for 2^order points unless it already has that size;
  // returns whether it is ready. May allocate and lock.
  bool Prepare(int32_t order);
  // Frees the transform; size becomes 0.
  void Release();

  // In place over `size` values. Without a prepared transform they do nothing.
  void Forward(float* data);
  // The inverse, then every value times `gain` unless |gain - 1| < 1e-20.
  void InverseScaled(float* data);

  int64_t size = 0;
  float gain = 1.0f;

 private:
  bool divideInverse_;
  vellisant::platform::real_fft_setup* setup_ = nullptr;
  // Backed only where written: a generator keeps a transform for a mode
  // it may never be switched to.
  vellisant::platform::zeroed_floats work_;
};
