#pragma once
// The linear-phase band splitter: one FIR band filter per band, applied by
// FFT convolution in 2048-sample blocks, so every band is delayed by the
// same 3072 samples (1024 of the kernels, 2048 of the block queue). Band 0
// is a low-pass, the top band its complement, the bands between a low-pass
// minus the low-pass of the crossover below, so that the bands always sum
// to the delayed input; the outer bands get 512 samples of delay to match
// the middle bands' centred kernels.
//
// Threads: SetBands designs on a non-audio thread (it transforms kernels and
// may allocate) into a design the audio thread is not using, then publishes
// it; the audio thread takes the newest design with BeginBlock, so one
// block never mixes two designs and a redesign never stalls the audio. The
// channel states belong to the audio thread.

#include "dsp/filters/MCrossoverBandQueue.h"
#include "dsp/filters/MFFTFilter.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class MLinearPhaseCrossoverChannelState {
 public:
  static constexpr int32_t MaxBands = 6;
  static constexpr int32_t kDelay = 512;

  MLinearPhaseCrossoverChannelState();
  // Empties every band queue and leads it with one block of zeros again;
  // zeroes both delay lines. May allocate the first time only.
  void Reset();

  MCrossoverBandQueue bands[MaxBands];
  // The outer bands' extra delay: A for band 0, B for the top band.
  std::array<float, kDelay> delayA{};
  std::array<float, kDelay> delayB{};
  int32_t positionA = 0;
  int32_t positionB = 0;
};

class MLinearPhaseCrossover {
 public:
  static constexpr int32_t MaxBands = MLinearPhaseCrossoverChannelState::MaxBands;
  // Added to the signal by every band: kernel centre 1024 and one block.
  static constexpr int32_t kLatency = 1024 + MFFTFilter::hop;

  MLinearPhaseCrossover();
  ~MLinearPhaseCrossover();
  MLinearPhaseCrossover(const MLinearPhaseCrossover&) = delete;
  MLinearPhaseCrossover& operator=(const MLinearPhaseCrossover&) = delete;

  // Designs bandCount bands split at frequencies (Hz, bandCount - 1 of
  // them) and publishes them for the audio thread's next block. With fixedQ
  // each kernel's support shrinks with its frequency, so the transition is
  // proportional to it. One band changes nothing. Not on the audio thread.
  void SetBands(int32_t bandCount, const double* frequencies, double sampleRate, bool fixedQ);

  // Audio thread, once per block before the bands: takes the newest design.
  void BeginBlock();
  int32_t BandCount() const { return current_ != nullptr ? current_->bandCount : 1; }
  // Band b of one channel's block, in place or not. Audio thread.
  void ProcessBand(MLinearPhaseCrossoverChannelState& state, int32_t band, const float* source, float* destination,
                   int32_t n);

 private:
  struct Design {
    int32_t bandCount = 1;
    MFFTFilter filters[MaxBands];
  };
  static constexpr uint32_t kNone = 3;
  // published index | latched index << 2 | fresh << 4
  static uint32_t Pack(uint32_t published, uint32_t latched, bool fresh) {
    return published | latched << 2 | (fresh ? 1u : 0u) << 4;
  }

  std::unique_ptr<Design> designs_[3];
  Design* current_ = nullptr;  // the audio thread's design for this block; none before the first
  std::atomic<uint32_t> state_;
  std::mutex designLock_;  // one designer at a time
};
