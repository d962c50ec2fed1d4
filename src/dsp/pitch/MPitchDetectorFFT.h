#pragma once
// Fundamental frequency of a mono signal, frame by frame: 4096-sample Hann
// frames with a hop of 2048, a phase-vocoder frequency per bin, a peak
// search confirmed by harmonics, then a stabiliser and a rate limiter.
// `pitch` (Hz) keeps its last accepted value until a new estimate passes;
// silence, noise and out-of-range estimates leave it alone.
//
// Threads: construct, set settings and SetSampleRate outside the audio
// thread (they allocate the first time); Process and reading `pitch` on the
// one thread that owns the detector.

#include "dsp/pitch/MAudioFFTReader.h"
#include "dsp/pitch/MPitchFFTBase.h"

#include <cstdint>

class MPitchDetectorFFT : public MAudioFFTReader, public MPitchFFTBase<4096> {
 public:
  MPitchDetectorFFT();
  ~MPitchDetectorFFT() override;

  // Stores the rate (a rate that is not a positive number keeps the previous
  // one), resets pitch, candidate and countdown and derives the
  // stabilisation count, the rate limit and the analysis constants.
  void SetSampleRate(double rate);

  // The reader's settings (the frame stays 4096 samples: the spectral part
  // is built for it), then SetSampleRate with the current rate.
  void UpdateSettings() override;

  // One frame: analysis, level test, peak search, range test, stabiliser
  // and rate limit.
  void ProcessFFT(int32_t n, float* spectrum) override;

  double sampleRate = 44100.0;
  double pitch = 0.0;            // Hz; 0 until the first accepted estimate
  double levelThreshold = -1.0;  // least peak magnitude per bin; <= 0: off
  double minFrequency = 50.0;    // accepted estimates, Hz
  double maxFrequency = 2000.0;
  double candidate = 0.0;          // the previous frame's estimate
  double stabilisationTime = 0.0;  // s an estimate must stay stable; 0: at once
  double speed = 1.0;              // rate limit, 0 .. 1; 1: none
  double maxStep = 0.0;            // largest change of log10(pitch) per accepted frame
  bool limiting = false;
  int32_t stabilisationCount = 0;  // frames an estimate must stay within the band
  int32_t countdown = 0;
};
