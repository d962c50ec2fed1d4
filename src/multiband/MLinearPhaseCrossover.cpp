#include "multiband/MLinearPhaseCrossover.h"

#include <algorithm>
#include <cstdint>

MLinearPhaseCrossoverChannelState::MLinearPhaseCrossoverChannelState() { Reset(); }

void MLinearPhaseCrossoverChannelState::Reset() {
  for (MCrossoverBandQueue& queue : bands) queue.Reset(MCrossoverBandQueue::kMaxBlock);
  delayA.fill(0.0f);
  delayB.fill(0.0f);
}

// The designs are made by the first designs that need them: a plug-in on
// the IIR crossover never designs, and keeps none. Until then the audio
// thread's design is the empty one of a single band.
MLinearPhaseCrossover::MLinearPhaseCrossover() : state_(Pack(0, 0, false)) {}

MLinearPhaseCrossover::~MLinearPhaseCrossover() = default;

void MLinearPhaseCrossover::SetBands(int32_t bandCount, const double* frequencies, double sampleRate, bool fixedQ) {
  if (bandCount <= 1) {
    // Nothing to split; the filters keep their designs.
    bandCount = 1;
  }
  if (bandCount > MaxBands) bandCount = MaxBands;
  std::lock_guard<std::mutex> guard(designLock_);
  const uint32_t seen = state_.load(std::memory_order_acquire);
  const uint32_t published = seen & 3u;
  const uint32_t latched = (seen >> 2) & 3u;
  // Neither the published design nor the one in use: the audio thread only
  // ever moves to the published one, so this one stays free.
  uint32_t free = 0;
  while (free == published || free == latched) ++free;
  // Made before it is published, so the audio thread only meets made ones.
  if (designs_[free] == nullptr) designs_[free] = std::make_unique<Design>();
  Design& design = *designs_[free];
  design.bandCount = bandCount;
  if (bandCount > 1) {
    const int32_t crossovers = bandCount - 1;
    for (int32_t i = 0; i < crossovers; ++i) {
      MFFTFilter& filter = design.filters[i];
      for (float& tap : filter.kernel) tap = 0.0f;
      filter.DesignLowPass(static_cast<float>(frequencies[i]), static_cast<float>(sampleRate), 1024,
                           fixedQ ? frequencies[i] : -1.0, true);
    }
    // The top band: unit impulse minus the highest low-pass.
    MFFTFilter& top = design.filters[bandCount - 1];
    const MFFTFilter& highest = design.filters[bandCount - 2];
    top.CopyKernel(highest);
    const int32_t length = top.fullLength;
    const int32_t support = top.effectiveLength;
    for (int32_t k = (length - support) / 2; k < (length + support) / 2; ++k) top.kernel[k] = -top.kernel[k];
    top.kernel[length / 2] += 1.0f;
    top.TransformKernel();
    // A band between is the difference of its two low-passes, so that the
    // bands add up to the delayed impulse whatever the spacing; where the
    // transitions lie apart it is their product as well. It is moved to the
    // centre of the kernel, a delay the outer bands get from their lines.
    for (int32_t i = bandCount - 2; i >= 1; --i) {
      MFFTFilter& band = design.filters[i];
      const MFFTFilter& below = design.filters[i - 1];
      const int32_t shift = MFFTFilter::kernelTaps / 2 - band.fullLength / 2;
      for (int32_t k = band.fullLength - 1; k >= 0; --k) band.kernel[k + shift] = band.kernel[k] - below.kernel[k];
      std::fill(band.kernel, band.kernel + shift, 0.0f);
      band.effectiveLength = std::max(band.effectiveLength, below.effectiveLength);
      band.fullLength = MFFTFilter::kernelTaps;
      band.TransformKernel();
    }
    design.filters[0].TransformKernel();
  }
  // Publish; the audio thread may latch the previous design meanwhile,
  // which changes only the latched index.
  uint32_t expected = seen;
  while (!state_.compare_exchange_weak(expected, Pack(free, (expected >> 2) & 3u, true), std::memory_order_acq_rel)) {
  }
}

void MLinearPhaseCrossover::BeginBlock() {
  uint32_t expected = state_.load(std::memory_order_acquire);
  while ((expected >> 4) & 1u) {
    const uint32_t published = expected & 3u;
    if (state_.compare_exchange_weak(expected, Pack(published, published, false), std::memory_order_acq_rel)) {
      current_ = designs_[published].get();
      return;
    }
  }
}

void MLinearPhaseCrossover::ProcessBand(MLinearPhaseCrossoverChannelState& state, int32_t band, const float* source,
                                        float* destination, int32_t n) {
  if (current_ == nullptr) {
    // Nothing designed yet: the one band passes unfiltered.
    if (band == 0 && n > 0 && destination != source) std::copy(source, source + n, destination);
    return;
  }
  const int32_t bands = current_->bandCount;
  if (band < 0 || band >= bands || n <= 0) return;
  current_->filters[band].Process(state.bands[band], source, destination, n);
  if (band == 0 || band == bands - 1) {
    auto& line = band == 0 ? state.delayA : state.delayB;
    int32_t& position = band == 0 ? state.positionA : state.positionB;
    for (int32_t k = 0; k < n; ++k) {
      const float delayed = line[position];
      line[position] = destination[k];
      destination[k] = delayed;
      if (++position == MLinearPhaseCrossoverChannelState::kDelay) position = 0;
    }
  }
}
