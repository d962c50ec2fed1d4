/*
 * Wraps a platform FFT setup together with its work buffer. Prepare builds both or neither and
 * Release drops both, so the transforms need to test only setup_. A copy shares nothing: it builds
 * its own setup of the same size.
 */
#include "dsp/filters/MRealFFT.h"

#include "dsp/kernels/VectorKernels.h"
#include "platform/dsp/real_fft.h"

#include <cmath>
#include <new>

namespace platform = vellisant::platform;

MRealFFT::MRealFFT(const MRealFFT& other) : gain(other.gain), divideInverse_(other.divideInverse_) {
  // size is 2^order, so log2 recovers the order: 1024 gives 10.
  if (other.setup_) Prepare(static_cast<int32_t>(std::log2(static_cast<double>(other.size))));
}

MRealFFT& MRealFFT::operator=(const MRealFFT& other) {
  if (this != &other) {
    gain = other.gain;
    // The scaling is fixed when the setup is created and Prepare compares only sizes, so an
    // equal-sized setup would otherwise keep the old scaling.
    if (divideInverse_ != other.divideInverse_) Release();
    divideInverse_ = other.divideInverse_;
    if (other.setup_)
      Prepare(static_cast<int32_t>(std::log2(static_cast<double>(other.size))));
    else
      Release();
  }
  return *this;
}

MRealFFT::~MRealFFT() { Release(); }

bool MRealFFT::Prepare(int32_t order) {
  if (setup_ && order >= 0 && order < 31 && size == (int64_t{1} << order)) return true;
  Release();
  platform::real_fft_setup* setup = platform::real_fft_create(
      order, divideInverse_ ? platform::fft_scaling::divide_inverse_by_n : platform::fft_scaling::none);
  if (!setup) return false;
  try {
    work_ = platform::zeroed_floats((platform::real_fft_work_size(setup) + sizeof(float) - 1) / sizeof(float));
  } catch (const std::bad_alloc&) {
    // setup_ does not own the new setup yet, so it would leak without this call.
    platform::real_fft_free(setup);
    return false;
  }
  setup_ = setup;
  size = platform::real_fft_size(setup);
  return true;
}

void MRealFFT::Release() {
  if (setup_) platform::real_fft_free(setup_);
  setup_ = nullptr;
  work_.reset();
  size = 0;
}

void MRealFFT::Forward(float* data) {
  if (setup_) platform::real_fft_forward(setup_, data, work_.get());
}

void MRealFFT::InverseScaled(float* data) {
  if (!setup_) return;
  platform::real_fft_inverse(setup_, data, work_.get());
  if (std::fabs(static_cast<double>(gain) - 1.0) >= 1e-20) ScaleFloats(data, static_cast<int32_t>(size), gain);
}
