#pragma once
// The spectral half of the pitch detector: magnitudes and phases of one
// frame's packed spectrum, the phase-vocoder frequency of every bin of the
// search range, and the peak search that picks the fundamental's bin.
//
// The arrays live in zeroed storage allocated at construction and backed
// only once written, so a detector that never runs costs no resident
// memory. Analyse and FindPeakBin allocate nothing; one thread at a time.

#include "platform/dsp/zeroed_floats.h"

#include <cstdint>

template <int32_t N>
class MPitchFFTBase {
 public:
  static constexpr int32_t kFrameLength = N;
  static constexpr int32_t kBinCount = N / 2;
  // The search range of the peak search, independent of the accepted range.
  static constexpr double kLowestSearchFrequency = 50.0;
  static constexpr double kHighestSearchFrequency = 2000.0;

  MPitchFFTBase();
  MPitchFFTBase(const MPitchFFTBase&) = delete;
  MPitchFFTBase& operator=(const MPitchFFTBase&) = delete;

  // Derives overlapFactor, expectedPhaseStep, binWidth, minBin and maxBin
  // for a rate (Hz, above 0) and the reader's overlap fraction, and forgets
  // the previous phases.
  void SetAnalysisConstants(double sampleRate, double overlapFraction);

  // Phases and magnitudes of the first n complex values of a packed
  // spectrum (n at most kBinCount; value 0 pairs DC with Nyquist), and the
  // refined frequency of bins minBin .. min(maxBin, n) - 1 from the phase
  // advance since the previous frame.
  void Analyse(const float* spectrum, int32_t n);

  // The bin of the fundamental among the first n magnitudes, confirmed by
  // the 2nd to 4th harmonics and an octave check; -1 when the largest
  // magnitude is below 1 (the unnormalised transform) or the range is empty.
  int32_t FindPeakBin(int32_t n);

  float* GetMagnitudes() noexcept { return arrays_->magnitudes; }
  float* GetPhases() noexcept { return arrays_->phases; }
  float* GetPeakWork() noexcept { return arrays_->peakWork; }
  double* GetBinFrequencies() noexcept { return arrays_->binFrequencies; }
  // Read only: only Analyse and the rate's constants change them.
  const double* GetPreviousPhases() const noexcept { return arrays_->previousPhases; }

  double overlapFactor = 2.0;      // 1 / (1 - overlap fraction)
  int32_t minBin = 0;              // trunc(N 50 / rate)
  int32_t maxBin = 0;              // min(trunc(N 2000 / rate), N/2 - 1)
  double expectedPhaseStep = 0.0;  // 2 pi / overlapFactor: bin 1's advance per hop
  double binWidth = 0.0;           // Hz

 private:
  struct Arrays {
    float magnitudes[kBinCount];
    float phases[kBinCount];
    float peakWork[kBinCount];
    double binFrequencies[kBinCount];
    double previousPhases[kBinCount];
  };
  vellisant::platform::zeroed_floats storage_;
  Arrays* arrays_;
  bool phasesWritten_ = false;  // previousPhases may hold other values than 0
};

extern template class MPitchFFTBase<4096>;
