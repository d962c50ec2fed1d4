#include "multiband/MMultiBandProcessor.h"

#include "foundation/MException.h"
#include "plugin/MPlugin.h"

#include <algorithm>
#include <cmath>
#include <immintrin.h>

namespace {

float* At(const std::vector<float>& buffer) { return const_cast<float*>(buffer.data()); }

// The distance between two bands in a split buffer: a little more than the
// block, so the same sample of neighbouring bands never lies a multiple of
// 4 KiB apart (loads would wait on unrelated stores).
size_t SplitStride(int32_t maxBlock) { return size_t(maxBlock) + 24; }

// dst[i] += src[i] in float, four at a time (the same additions).
void AddTo(float* dst, const float* src, int32_t n) noexcept {
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) _mm_storeu_ps(dst + i, _mm_add_ps(_mm_loadu_ps(dst + i), _mm_loadu_ps(src + i)));
  for (; i < n; ++i) dst[i] += src[i];
}

// The input in double, two at a time (exact).
void Widen(double* dst, const float* src, int32_t n) noexcept {
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128 v = _mm_loadu_ps(src + i);
    _mm_storeu_pd(dst + i, _mm_cvtps_pd(v));
    _mm_storeu_pd(dst + i + 2, _mm_cvtps_pd(_mm_movehl_ps(v, v)));
  }
  for (; i < n; ++i) dst[i] = static_cast<double>(src[i]);
}

// One record's block ramp: the block starts at the value the previous block
// ended with; the record's previous value then follows.
void TakeRamp(MPluginParameter& record, double& start, double& end) noexcept {
  end = record.GetEffectiveFloat();
  start = record.asFloat.previousValue.Load();
  if (std::fabs(end - start) >= 1e-50) {
    record.asFloat.previousValue = end;
  } else {
    start = end;
  }
}

// The band queues hold at most one block of the FFT stage plus one host
// block waiting in front of it and behind it; filling them once that far
// makes their storage last, so blocks never grow them.
void PrepareLinearPhaseState(MLinearPhaseCrossoverChannelState& state, int32_t maxBlock) {
  const std::vector<float> zeros(size_t(maxBlock) + 2 * MCrossoverBandQueue::kMaxBlock, 0.0f);
  for (MCrossoverBandQueue& queue : state.bands) {
    queue.input.Write(zeros.data(), int32_t(zeros.size()));
    queue.output.Write(zeros.data(), int32_t(zeros.size()));
  }
  state.Reset();
}

}  // namespace

void ScaleWithRamp(float* dst, const float* src, int32_t n, float gain, float step) noexcept {
  if (std::fabs(step) < 1e-20f) {
    if (std::fabs(gain - 1.0f) < 1e-20f) {
      if (dst != src) std::copy(src, src + n, dst);
      return;
    }
    for (int32_t i = 0; i < n; ++i) dst[i] = src[i] * gain;
    return;
  }
  for (int32_t i = 0; i < n; ++i) dst[i] = src[i] * (gain + static_cast<float>(i) * step);
}

void PanPair(float* left, float* right, int32_t n, double p0, double step) noexcept {
  for (int32_t i = 0; i < n; ++i) {
    const double p = p0 + static_cast<double>(i) * step;
    const double l = left[i];
    const double r = right[i];
    if (p >= 0.0) {
      left[i] = static_cast<float>((1.0 - p) * l);
      right[i] = static_cast<float>(r + p * l);
    } else {
      left[i] = static_cast<float>(l + (-p) * r);
      right[i] = static_cast<float>((1.0 + p) * r);
    }
  }
}

MMultiBandProcessor::MMultiBandProcessor(MMultiBandBands& bands) : bands_(bands) {}

MMultiBandProcessor::~MMultiBandProcessor() = default;

void MMultiBandProcessor::SetEffect(int32_t band, MAudioEffectPlugin* effect) noexcept {
  if (band >= 0 && band < kMaxBands) effects_[band] = effect;
}

// --- set-up -------------------------------------------------------------------------

void MMultiBandProcessor::Prepare(int32_t inputBuses, int32_t outputBuses, int32_t channels, int32_t maxBlock) {
  inputBuses_ = std::clamp(inputBuses, 0, kSlots / kSlotsPerBus);
  outputBuses_ = std::clamp(outputBuses, 0, kSlots / kSlotsPerBus);
  channels_ = std::clamp(channels, 0, kSlotsPerBus);
  maxBlock = std::max(maxBlock, 1);
  const size_t size = static_cast<size_t>(maxBlock);
  const int32_t buses = std::max(inputBuses_, outputBuses_);
  for (int32_t bus = 0; bus < buses; ++bus) {
    for (int32_t c = 0; c < channels_; ++c) {
      const int32_t slot = bus * kSlotsPerBus + c;
      SlotBuffers& buffers = buffers_[slot];
      if (buffers.bandInput.size() < size) buffers.bandInput.assign(size, 0.0f);
      if (buffers.bandOutput.size() < size) buffers.bandOutput.assign(size, 0.0f);
      if (buffers.bandSum.size() < size) buffers.bandSum.assign(size, 0.0f);
      // The crossovers' room only where bands are split.
      if (bus >= kEffectBuses) continue;
      if (buffers.work.size() < size) buffers.work.assign(size, 0.0);
      if (buffers.split.size() < SplitStride(maxBlock) * kMaxBands) {
        buffers.split.assign(SplitStride(maxBlock) * kMaxBands, 0.0);
      }
      if (iirStates_[slot] == nullptr) iirStates_[slot] = std::make_unique<MIIRCrossoverChannelState>();
      iirStates_[slot]->Prepare(maxBlock);
      iirStates_[slot]->Release();
      if (linearStates_[slot] == nullptr) linearStates_[slot] = std::make_unique<MLinearPhaseCrossoverChannelState>();
      PrepareLinearPhaseState(*linearStates_[slot], maxBlock);
    }
  }
  maxBlock_ = maxBlock;
  for (int32_t b = 0; b < kMaxBands; ++b) {
    gainStart_[b] = bands_.gainFactors[b];
    panStart_[b] = bands_.panoramas[b];
  }
}

// --- audio thread: no allocation, no blocking -----------------------------------------

void MMultiBandProcessor::Silence(float* const* outputs, int32_t n) noexcept {
  for (int32_t bus = 0; bus < outputBuses_; ++bus) {
    for (int32_t c = 0; c < channels_; ++c) {
      float* out = outputs[bus * kSlotsPerBus + c];
      if (out != nullptr) std::fill(out, out + n, 0.0f);
    }
  }
}

void MMultiBandProcessor::SplitIIR(float* const* inputs, int32_t bandCount, int32_t n) noexcept {
  MIIRCrossoverChannelState* states[kSlots];
  const double* sources[kSlots];
  double* splits[kSlots][kMaxBands];
  double* const* bands[kSlots];
  int32_t count = 0;
  for (int32_t bus = 0; bus < std::min(inputBuses_, kEffectBuses); ++bus) {
    for (int32_t c = 0; c < channels_; ++c) {
      const int32_t slot = bus * kSlotsPerBus + c;
      SlotBuffers& buffers = buffers_[slot];
      double* work = buffers.work.data();
      const float* input = inputs[slot];
      if (input != nullptr) {
        Widen(work, input, n);
      } else {
        std::fill_n(work, n, 0.0);
      }
      for (int32_t b = 0; b < kMaxBands; ++b)
        splits[count][b] = buffers.split.data() + size_t(b) * SplitStride(maxBlock_);
      states[count] = iirStates_[slot].get();
      sources[count] = work;
      bands[count] = splits[count];
      ++count;
    }
  }
  bands_.iirCrossover.ProcessBands(states, sources, bands, count, bandCount, n, SelectIIRLaneKind());
}

void MMultiBandProcessor::ProcessBlock(const MPluginProcessingInfo* info, float** inputs, float** outputs,
                                       int32_t n) noexcept {
  if (n <= 0 || inputs == nullptr || outputs == nullptr) return;
  if (maxBlock_ <= 0) {
    Silence(outputs, n);
    return;
  }
  bands_.ApplyPendingChanges();
  if (bands_.linearPhaseActive != 0) bands_.linearPhaseCrossoverDesign.BeginBlock();
  const bool completed = CallGuarded("MAudioEffectPluginToAudioPluginMultiBandAdapter::ProcessBlock", false, [&] {
    if (n <= maxBlock_) {
      ProcessPiece(info, inputs, outputs, n);
      return true;
    }
    float* in[kSlots] = {};
    float* out[kSlots] = {};
    for (int32_t done = 0; done < n; done += maxBlock_) {
      for (int32_t s = 0; s < kSlots; ++s) {
        in[s] = inputs[s] != nullptr ? inputs[s] + done : nullptr;
        out[s] = outputs[s] != nullptr ? outputs[s] + done : nullptr;
      }
      ProcessPiece(info, in, out, std::min(maxBlock_, n - done));
    }
    return true;
  });
  // A failed block (the linear-phase queues out of step) is delivered silent
  // rather than half processed.
  if (!completed) Silence(outputs, n);
}

void MMultiBandProcessor::ProcessPiece(const MPluginProcessingInfo* info, float* const* inputs, float* const* outputs,
                                       int32_t n) {
  // The bands' inputs are made only for the buses their effects read.
  const int32_t inBuses = std::min(inputBuses_, kEffectBuses);
  const int32_t outBuses = outputBuses_;
  const int32_t channels = channels_;
  const int32_t bandCount = std::clamp(bands_.GetBandCount(), 1, kMaxBands);
  const bool split = bandCount > 1;
  const bool expanded = bands_.expandedBand >= 0;
  const bool linear = bands_.linearPhaseActive != 0;
  const bool metersActive = meters.IsActive();

  // Pointers.
  float* bandInputs[kSlots] = {};
  float* bandOutputs[kSlots] = {};
  for (int32_t bus = 0; bus < inputBuses_; ++bus) {
    for (int32_t c = 0; c < channels; ++c) {
      const int32_t slot = bus * kSlotsPerBus + c;
      bandInputs[slot] = At(buffers_[slot].bandInput);
    }
  }
  for (int32_t bus = 0; bus < outBuses; ++bus) {
    for (int32_t c = 0; c < channels; ++c) {
      const int32_t slot = bus * kSlotsPerBus + c;
      if (split) {
        std::fill_n(At(buffers_[slot].bandSum), n, 0.0f);
        bandOutputs[slot] = At(buffers_[slot].bandOutput);
      } else {
        bandOutputs[slot] = outputs[slot];
      }
    }
  }

  if (split && !expanded && !linear) SplitIIR(inputs, bandCount, n);

  // Input and output gain.
  double inStart = 0.0, inEnd = 0.0, outStart = 0.0, outEnd = 0.0;
  TakeRamp(bands_.inputGain, inStart, inEnd);
  TakeRamp(bands_.outputGain, outStart, outEnd);
  const double in0 = std::pow(10.0, 0.05 * inStart);
  const double in1 = std::pow(10.0, 0.05 * inEnd);
  const double out0 = std::pow(10.0, 0.05 * outStart);
  const double out1 = std::pow(10.0, 0.05 * outEnd);

  // Dry/wet.
  float w0 = 1.0f, w1 = 1.0f, wStep = 0.0f;
  bool wetRamp = false;
  if (bands_.dryWet100 != 0) {
    w0 = w1 = 1.0f;
  } else if (bands_.dryWet0 != 0) {
    w0 = w1 = 0.0f;
  } else {
    const double v = bands_.dryWet.GetEffectiveFloat();
    const double s = bands_.dryWet.asFloat.previousValue.Load();
    if (std::fabs(v - s) >= 1e-50) {
      wStep = static_cast<float>((v - s) / n);
      w0 = static_cast<float>(s);
      w1 = static_cast<float>(n) * wStep + w0;
      bands_.dryWet.asFloat.previousValue = v;
      wetRamp = true;
    } else {
      w0 = w1 = static_cast<float>(v);
    }
  }

  // Every band sets the same slots of this table.
  float* results[kSlots] = {};
  for (int32_t b = 0; b < bandCount; ++b) {
    // Band gain ramp.
    const double gs = gainStart_[b];
    const double gc = bands_.gainFactors[b];
    double g0, g1;
    if (bands_.dryWetAffectsInputGain == 0) {
      g0 = in0 * gs;
      g1 = in1 * gc;
    } else {
      g0 = (w0 * gs + (1.0 - w0)) * in0;
      g1 = ((1.0 - w1) + w1 * gc) * in1;
    }
    const float gStep = static_cast<float>((g1 - g0) / n);
    const float gain = static_cast<float>(g0);
    gainStart_[b] = gc;

    // Band input.
    if (!split || expanded) {
      for (int32_t bus = 0; bus < inBuses; ++bus) {
        for (int32_t c = 0; c < channels; ++c) {
          const int32_t slot = bus * kSlotsPerBus + c;
          if (inputs[slot] != nullptr) {
            ScaleWithRamp(bandInputs[slot], inputs[slot], n, gain, gStep);
          } else {
            std::fill_n(bandInputs[slot], n, 0.0f);
          }
        }
      }
    } else if (!linear) {
      for (int32_t bus = 0; bus < inBuses; ++bus) {
        for (int32_t c = 0; c < channels; ++c) {
          const int32_t slot = bus * kSlotsPerBus + c;
          const double* band = buffers_[slot].split.data() + size_t(b) * SplitStride(maxBlock_);
          ConvertWithGainRamp(bandInputs[slot], band, n, gain, gStep);
        }
      }
    } else {
      for (int32_t bus = 0; bus < inBuses; ++bus) {
        for (int32_t c = 0; c < channels; ++c) {
          const int32_t slot = bus * kSlotsPerBus + c;
          if (inputs[slot] != nullptr) {
            ScaleWithRamp(bandInputs[slot], inputs[slot], n, gain, gStep);
          } else {
            std::fill_n(bandInputs[slot], n, 0.0f);
          }
          bands_.linearPhaseCrossoverDesign.ProcessBand(*linearStates_[slot], b, bandInputs[slot], bandInputs[slot], n);
        }
      }
    }

    // Panorama.
    const double ps = panStart_[b];
    const double pc = bands_.panoramas[b];
    panStart_[b] = pc;
    if (channels == 2) {
      double p0 = ps, p1 = pc;
      if (bands_.dryWetAffectsInputPan != 0) {
        p0 = w0 * ps;
        p1 = w1 * pc;
      }
      const double pStep = (p1 - p0) / n;
      if (std::fabs(p0) >= 1e-50 || std::fabs(pStep) >= 1e-50) {
        for (int32_t bus = 0; bus < inBuses; ++bus) {
          const int32_t slot = bus * kSlotsPerBus;
          PanPair(bandInputs[slot], bandInputs[slot + 1], n, p0, std::fabs(pStep) >= 1e-50 ? pStep : 0.0);
        }
      }
    }

    // The band's effect.
    MAudioEffectPlugin* effect = effects_[b];
    if (effect != nullptr) {
      RecalculateIfNeeded(*effect);
      effect->Process(info, bandInputs, bandOutputs, n);
    } else {
      for (int32_t slot = 0; slot < kSlots; ++slot) {
        if (bandOutputs[slot] == nullptr) continue;
        if (bandInputs[slot] != nullptr) {
          std::copy_n(bandInputs[slot], n, bandOutputs[slot]);
        } else {
          std::fill_n(bandOutputs[slot], n, 0.0f);
        }
      }
    }

    // Band dry/wet, bypass, mute, sum, meters.
    const bool bypassed = bands_.bypass[b] != 0;
    const bool muted = bands_.mute[b] != 0;
    for (int32_t bus = 0; bus < outBuses; ++bus) {
      for (int32_t c = 0; c < channels; ++c) {
        const int32_t slot = bus * kSlotsPerBus + c;
        float* out = bandOutputs[slot];
        const float* dry = bandInputs[slot];
        if (out == nullptr) continue;
        if (dry != nullptr) {
          if (wetRamp) {
            for (int32_t i = 0; i < n; ++i) {
              const float w = w0 + static_cast<float>(i) * wStep;
              out[i] = (1.0f - w) * dry[i] + w * out[i];
            }
          } else if (std::fabs(w0 - 1.0f) >= 1e-20f) {
            for (int32_t i = 0; i < n; ++i) out[i] = w0 * out[i] + (1.0f - w0) * dry[i];
          }
        }
        float* result = bypassed && dry != nullptr ? bandInputs[slot] : out;
        results[slot] = result;
        if (muted) {
          // With one band the output is the band: muting it silences it.
          if (!split) std::fill_n(outputs[slot], n, 0.0f);
        } else if (split) {
          float* sum = At(buffers_[slot].bandSum);
          AddTo(sum, result, n);
        } else if (bypassed && result != outputs[slot]) {
          std::copy_n(result, n, outputs[slot]);
        }
      }
    }
    if (metersActive) {
      MPeakMeterLevels* meter = meters.BandMeter(b);
      if (muted) {
        meters.FeedSilence(meter, channels, n);
      } else {
        meters.Feed(meter, results, channels, n);
      }
    }
  }

  // Output gain, then the sums to the host.
  const bool outGain = std::fabs(out0 - 1.0) >= 1e-50 || std::fabs(out1 - 1.0) >= 1e-50;
  const float outStep = std::fabs(out1 - out0) < 1e-50 ? 0.0f : static_cast<float>((out1 - out0) / n);
  for (int32_t bus = 0; bus < outBuses; ++bus) {
    for (int32_t c = 0; c < channels; ++c) {
      const int32_t slot = bus * kSlotsPerBus + c;
      float* result = split ? At(buffers_[slot].bandSum) : outputs[slot];
      if (result == nullptr) continue;
      if (outGain) {
        if (outStep == 0.0f) {
          const float g = static_cast<float>(out0);
          for (int32_t i = 0; i < n; ++i) result[i] *= g;
        } else {
          ScaleWithRamp(result, result, n, static_cast<float>(out0), outStep);
        }
      }
      if (split && outputs[slot] != nullptr) std::copy_n(result, n, outputs[slot]);
    }
  }
}

void MMultiBandProcessor::ProcessBypassed(float* buffer, int32_t n, int32_t slot) noexcept {
  if (buffer == nullptr || n <= 0 || slot < 0 || slot >= kSlots) return;
  if (bands_.GetBandCount() <= 1 || bands_.linearPhaseActive != 0) return;
  MIIRCrossoverChannelState* state = iirStates_[slot].get();
  if (state == nullptr) return;
  bands_.iirCrossover.ProcessBypassed(*state, buffer, n);
}

void MMultiBandProcessor::FeedMeter(int32_t meter, float* const* slots, int32_t n) noexcept {
  if (!meters.IsActive() || meter < 0 || meter >= MMultiBandMeterGroup::kMeterCount) return;
  meters.Feed(meters.items[meter], slots, channels_, n);
}
