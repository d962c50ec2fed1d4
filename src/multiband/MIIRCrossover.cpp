#include "multiband/MIIRCrossover.h"

#include <cmath>

void MIIRCrossoverChannelState::Prepare(int32_t maxBlock) {
  if (maxBlock > 0 && static_cast<size_t>(maxBlock) > work.size()) {
    size_t size = 1;
    while (size < static_cast<size_t>(maxBlock)) size <<= 1;
    work.assign(size, 0.0);
  }
}

void MIIRCrossoverChannelState::Release() {
  for (auto& pair : highPass) {
    for (auto& cascade : pair) cascade.Release();
  }
  for (auto& band : lowPass) {
    for (auto& pair : band) {
      for (auto& cascade : pair) cascade.Release();
    }
  }
  for (auto& cascade : allPass) cascade.Release();
  for (auto& cascade : bypassAllPass) cascade.Release();
}

namespace {

// The sections of one cascade in turn, each after the first filtering the
// destination in place, with the anti-denormal offset after every section.
template <typename Sample, typename CascadeState>
void RunSections(const IIRCrossoverDesign::Cascade& cascade, CascadeState& state, const Sample* source,
                 Sample* destination, int32_t n) {
  const Sample* from = source;
  for (int32_t i = 0; i < cascade.count; ++i) {
    state.sections[i].Update(cascade.sections[i]);
    state.sections[i].Filter(from, destination, n);
    for (int32_t k = 0; k < n; ++k) destination[k] += static_cast<Sample>(1e-15);
    from = destination;
  }
  if (cascade.count == 0 && source != destination) {
    for (int32_t k = 0; k < n; ++k) destination[k] = source[k];
  }
}

}  // namespace

void MIIRCrossover::RunCascade(const IIRCrossoverDesign::Cascade& cascade, MIIRCascadeState64& state,
                               const double* source, double* destination, int32_t n) {
  RunSections(cascade, state, source, destination, n);
}

void MIIRCrossover::RunCascadeFloat(const IIRCrossoverDesign::Cascade& cascade, MIIRCascadeStateFloat& state,
                                    const float* source, float* destination, int32_t n) {
  RunSections(cascade, state, source, destination, n);
}

void MIIRCrossover::ProcessBand(MIIRCrossoverChannelState& state, int32_t band, const double* source,
                                double* destination, int32_t n) const {
  const int32_t bands = design_.bandCount;
  if (band < 0 || band >= MIIRCrossoverChannelState::MaxBands || n <= 0) return;
  const double* x = source;
  if (band >= 2) {
    // Only a block longer than prepared grows the buffer.
    if (state.work.size() < static_cast<size_t>(n)) state.Prepare(n);
    double* work = state.work.data();
    if (band == 2) {
      RunCascade(design_.allPass[0], state.allPass[2], source, work, n);
    } else {
      RunCascade(design_.allPass[band - 2], state.allPass[band], work, work, n);
    }
    x = work;
  }
  const bool twice = design_.orderIndex > 0;
  if (band > 0) {
    RunCascade(design_.highPass[band - 1], state.highPass[band][0], x, destination, n);
    if (twice) RunCascade(design_.highPass[band - 1], state.highPass[band][1], destination, destination, n);
    x = destination;
  }
  for (int32_t j = band; j <= bands - 2; ++j) {
    RunCascade(design_.lowPass[j], state.lowPass[band][j][0], x, destination, n);
    if (twice) RunCascade(design_.lowPass[j], state.lowPass[band][j][1], destination, destination, n);
    x = destination;
  }
  if (x != destination) {
    // One band: the input itself.
    for (int32_t k = 0; k < n; ++k) destination[k] = x[k];
  }
  if (!twice && (band & 1) != 0) {
    for (int32_t k = 0; k < n; ++k) destination[k] = -destination[k];
  }
}

void MIIRCrossover::ProcessBypassed(MIIRCrossoverChannelState& state, float* samples, int32_t n) const {
  for (int32_t i = 0; i <= design_.bandCount - 2; ++i) {
    RunCascadeFloat(design_.allPass[i], state.bypassAllPass[i], samples, samples, n);
  }
}

void ConvertWithGainRamp(float* destination, const double* source, int32_t n, float gain, float step) {
  if (std::fabs(step) < 1e-20f) {
    for (int32_t k = 0; k < n; ++k) destination[k] = static_cast<float>(source[k]);
    if (std::fabs(gain - 1.0f) >= 1e-20f) {
      for (int32_t k = 0; k < n; ++k) destination[k] *= gain;
    }
    return;
  }
  float g = gain;
  for (int32_t k = 0; k < n; ++k) {
    destination[k] = static_cast<float>(static_cast<double>(g) * source[k]);
    g += step;
  }
}
