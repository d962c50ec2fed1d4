#pragma once
// The kernel side of a convolution of whole blocks: a kernel of 2K + 1 taps
// (centre at K), a work buffer that holds a block with K values on each
// side, and, for the transform path, the kernel's spectrum for the power of
// two the block needs, in the packed real-FFT layout (DC, Nyquist, then
// re/im of bins 1 .. N/2 - 1). The owner writes the taps and the block and
// multiplies the spectra; this class keeps the storage and the transform.
//
// Threads: one owner at a time. PrepareKernel allocates only when a block
// needs more room than Reserve (or an earlier call) provided, or a transform
// of another size.

#include "dsp/filters/MRealFFT.h"
#include "platform/dsp/zeroed_floats.h"

#include <cstdint>
#include <memory>

class MConvolutionFilter {
 public:
  // inverseDividesByN: the inverse transform divides by N (the forward
  // never does).
  explicit MConvolutionFilter(bool inverseDividesByN = true) : fft_(inverseDividesByN) {}
  MConvolutionFilter(const MConvolutionFilter& other);
  MConvolutionFilter& operator=(const MConvolutionFilter& other);
  ~MConvolutionFilter();

  // Sets K (0 or more) and answers the 2K + 1 taps to fill. Every change of
  // the taps goes through here, so the next preparation transforms them
  // anew even when the transform length stays.
  float* EditKernel(int32_t halfLength);
  const float* GetKernel() const noexcept { return kernel_.data.get(); }
  int32_t GetHalfLength() const noexcept { return halfLength_; }

  // Room for a kernel of halfLength and blocks of blockLength, and with
  // useFFT the transform they need.
  void Reserve(int32_t halfLength, int32_t blockLength, bool useFFT);

  // The working length, blockLength + 2K. Without useFFT only the work
  // buffer grows to it. With useFFT it is rounded up to a power of two, the
  // work buffer grows to that, and when the length or the taps changed
  // since the last spectrum, the taps are zero-padded to the length and
  // transformed forward in place, 1e-15 added to every value (the transform
  // made anew only when its size changed). 0 when no transform of that
  // length can be made (below 2 or above 2^24 points, or out of memory);
  // there is no valid spectrum then.
  int32_t PrepareKernel(int32_t blockLength, bool useFFT);

  float* GetWork() noexcept { return work_.data.get(); }
  // The kernel's spectrum for GetWorkingLength() points.
  const float* GetSpectrum() const noexcept { return spectrum_.data.get(); }
  // The transform length of the valid spectrum; 0 while there is none.
  int32_t GetWorkingLength() const noexcept { return workingLength_; }
  MRealFFT& GetFFT() noexcept { return fft_; }

 private:
  struct Buffer {
    // Backed only where written: a generator reserves smoothing room that
    // an unsmoothed shape never touches.
    vellisant::platform::zeroed_floats data;
    int32_t capacity = 0;
    // Grows to the next power of two not below `needed`, keeping the
    // contents; new room is 0.
    void Grow(int32_t needed);
  };

  int32_t halfLength_ = 0;
  Buffer kernel_;
  Buffer work_;
  Buffer spectrum_;
  int32_t workingLength_ = 0;  // 0: no spectrum, or the taps changed since
  MRealFFT fft_;
};
