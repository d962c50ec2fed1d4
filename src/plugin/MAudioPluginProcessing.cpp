// MAudioPlugin: the processing core. Initialisation brings up-samplers,
// delay queues and the output gain analysis into line with the
// configuration; block processing repairs the host's tables, keeps
// denormals out, serves bypass with a latency-compensated dry path, runs
// the effect at the internal rate (up-sampled when asked), applies the
// channel mode and ramps automated parameters across sub-blocks.

#include "dsp/kernels/VectorKernels.h"
#include "foundation/MException.h"
#include "platform/dsp/vector_ops.h"
#include "plugin/DelayQueue.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MAudioPluginAutomationAdapter.h"
#include "plugin/MLockOrder.h"
#include "plugin/MProcessingThreadScope.h"
#include "plugin/MTryLockGuard.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

namespace platform = vellisant::platform;

constexpr float kDenormalOffset = 1e-15f;
// The largest input value the block takes, +120 dB: far above any audio,
// far below what overflows. Up-sampling multiplies a value by the factor
// (3e38 by 2 is infinite as a float) and its FIR filter sums a hop of them
// in the FFT (512 or 2048 values of 1e36 go past the float range); the
// infinity or NaN that comes out sticks in the cascade's and the
// crossover's recursions, and the flanger's guard then silences the
// output for good. Bounded here, the up-sampler sees at most 1.6e7 and
// its transforms some 1e14. A bound this low also keeps a loud block
// short: the recursions (crossover, loop, DC blocker) fall off by a
// number of decibels a second, so what rings after a huge value lasts as
// long as its level in decibels above the sound.
constexpr float kInputLimit = 1e6f;
constexpr int32_t kSlotsPerBus = 8;
// Added to the tail while up-sampling: the filters ring on.
constexpr int32_t kUpsamplingTail = 16384;
constexpr int32_t kDefaultSubBlock = 256;
constexpr int32_t kGainSteps = 40;
constexpr uint32_t kGainStepMs = 100;

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return std::clamp(v, lo, hi); }

// A few pointers, compared in place rather than through a library call.
bool SamePointers(float* const* a, float* const* b, int32_t n) noexcept {
  for (int32_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// Marks the ramp's own writes for a scope (MAudioPlugin::NoteBlockWrite).
class RampWriting {
 public:
  explicit RampWriting(bool& flag) noexcept : flag_(flag) { flag_ = true; }
  ~RampWriting() { flag_ = false; }
  RampWriting(const RampWriting&) = delete;
  RampWriting& operator=(const RampWriting&) = delete;

 private:
  bool& flag_;
};

}  // namespace

// --- GUI / host thread: configuration ---------------------------------------------

void MAudioPlugin::InitProcessing() {
  CallGuarded("MAudioPlugin::InitProcessing", [&] {
    MOrderedLockGuard editor(editorLock, MLockLevel::Editor);
    MOrderedLockGuard processing(processingLock, MLockLevel::Processing);
    const int32_t factor = std::clamp(upsamplingFactor, 1, MUpsampler::kMaxFactor);
    sampleRate = double(factor) * hostSampleRate;
    ActivateChannelMode();
    CacheChannelCounts();
    const int32_t channels = Clamp(std::max(cachedOutputChannelCount, cachedMaxOutputChannelCount), 0, kSlotsPerBus);
    const int32_t inputBuses = Clamp(GetInputBusCount(), 0, kMaxBuses);
    const int32_t outputBuses = Clamp(GetOutputBusCount(), 0, kMaxBuses);
    const int32_t buses = std::max(inputBuses, outputBuses);

    // Blocks stop until everything below is sized for the new set-up.
    preparedBlock_ = 0;
    // Nothing has played since: the first block takes every value as it
    // finds it rather than ramping from what came before.
    restartInterpolation = true;
    repaired_.valid = false;
    const int32_t block =
        std::clamp(announcedBlockSize > 0 ? announcedBlockSize : kDefaultBlockSize, 1, kMaxPreparedBlockSize);

    PrepareUpsamplers(factor, buses, channels, block);
    PrepareLatencyDelays(inputBuses, outputBuses, channels);
    analyserActive = outputGainAnalysis;
    if (analyserActive) {
      analyserLatency = GetTotalLatency();
      outputGainAnalyser.SetInputDelay(analyserLatency);
      outputGainAnalyser.Prepare(hostSampleRate, channels, block);
    }
    PrepareBlockBuffers(block, inputBuses, buses, channels);
    preparedFactor_ = factor;
    preparedBlock_ = block;
    silenceChannels_.store(Clamp(cachedMaxOutputChannelCount, 0, kSlotsPerBus), std::memory_order_relaxed);
  });
}

void MAudioPlugin::ActivateChannelMode() {
  // A stored mode outside the table counts as the default one.
  activeChannelMode = requestedChannelMode >= 0 && requestedChannelMode < kChannelModeCount ? requestedChannelMode : 0;
  inputLimit = GetChannelModeInputLimit(activeChannelMode);
  outputLimit = GetChannelModeOutputLimit(activeChannelMode);
  if (activeChannelMode == 7) {
    activeSurroundCount = 0;
    for (int32_t c = 0; c < 8; ++c) {
      activeSurroundChannels[c] = requestedSurroundChannels[c];
      if (activeSurroundChannels[c]) ++activeSurroundCount;
    }
    if (activeSurroundCount < inputLimit) inputLimit = activeSurroundCount;
  }
  channelModes.SetMode(activeChannelMode, activeChannelMode == 7 ? activeSurroundChannels : nullptr);
}

void MAudioPlugin::CacheChannelCounts() {
  // The process count reads the output count cached just before it.
  cachedOutputChannelCount = GetOutputChannelCount();
  cachedMaxOutputChannelCount = GetMaxOutputChannelCount();
  cachedInputChannelCount = GetInputChannelCount();
  cachedProcessChannelCount = GetProcessChannelCount();
  blockInChannels_ = Clamp(cachedOutputChannelCount, 0, kSlotsPerBus);
  blockChannels_ = Clamp(cachedMaxOutputChannelCount, 0, kSlotsPerBus);
}

void MAudioPlugin::PrepareUpsamplers(int32_t factor, int32_t buses, int32_t channels, int32_t block) {
  // Every filter design and every buffer of the up-sampled path happens
  // here, never on the audio thread. Without up-sampling no block uses
  // them: they are made by the first set-up that up-samples.
  for (int32_t b = 0; b < buses; ++b) {
    for (int32_t c = 0; c < channels; ++c) {
      const int32_t slot = b * kSlotsPerBus + c;
      if (factor < 2 && upsamplers_[slot] == nullptr) continue;
      const MUpsampler* before = upsamplers_[slot].get();
      const bool same = keepUpsamplerHistory && before != nullptr && before->GetFactor() == factor &&
                        before->IsHighQuality() == highQualityUpsampling && before->GetSampleRate() == hostSampleRate;
      MUpsampler& u = ConfigureUpsampler(slot);
      if (!same) u.Reconfigure();
      u.Prepare(block);
    }
  }
  const MUpsampler* first = upsamplers_[0].get();
  upsamplingLatency_.store(first != nullptr ? first->GetHostLatency() : 0, std::memory_order_relaxed);
}

void MAudioPlugin::PrepareLatencyDelays(int32_t inputBuses, int32_t outputBuses, int32_t channels) {
  const int32_t buses = std::max(inputBuses, outputBuses);
  channelModeDelayLength = 0;
  if (inputLimit < 2) {
    channelModeDelayLength = GetLatency();
    channelModes.ResetMonoDelay(channelModeDelayLength);
  } else if (activeChannelMode == 7 && activeSurroundCount != channels) {
    channelModeDelayLength = GetLatency();
    channelModes.ResetSurroundDelays(channelModeDelayLength, buses, channels);
  }

  dryDelayLength = GetTotalLatency();
  if (dryDelayLength > 0) {
    const int32_t common = std::min(inputBuses, outputBuses);
    for (int32_t b = 0; b < common; ++b)
      for (int32_t c = 0; c < channels; ++c) SetDelayQueueLength(dryDelayQueues[b * kSlotsPerBus + c], dryDelayLength);
  }
}

void MAudioPlugin::PrepareBlockBuffers(int32_t block, int32_t inputBuses, int32_t buses, int32_t channels) {
  // The host-rate scratch of block processing.
  UpdateProcessingBuffers(block);
  // Only the slots sized here take copies: a bus added since reads the
  // host's buffer as it is.
  std::fill(inputCopyTable_, inputCopyTable_ + kChannelSlots, nullptr);
  for (int32_t b = 0; b < buses; ++b) {
    for (int32_t c = 0; c < channels; ++c) {
      const int32_t s = b * kSlotsPerBus + c;
      inputCopies_[s].Grow(block);
      inputCopyTable_[s] = inputCopies_[s].GetData();
    }
  }
  silenceBuffer.Grow(block);
  discardBuffer.Grow(block);
  for (int32_t b = 0; b < inputBuses; ++b) monoCopyBuffers[b].Grow(block);
}

void MAudioPlugin::SetSampleRate(double hostRate) {
  hostSampleRate = hostRate;
  sampleRate = double(std::clamp(upsamplingFactor, 1, MUpsampler::kMaxFactor)) * hostRate;
}

int32_t MAudioPlugin::GetTotalLatency() {
  const int32_t factor = std::clamp(upsamplingFactor, 1, MUpsampler::kMaxFactor);
  int32_t latency = GetLatency() / factor;
  // Slot 0's up-sampler as last configured; one not yet configured adds 0.
  if (factor >= 2) latency += upsamplingLatency_.load(std::memory_order_relaxed);
  return latency;
}

int32_t MAudioPlugin::GetTotalTailSize() {
  int32_t tail = GetTailSize();
  if (tail < 0) return tail;
  const int32_t factor = std::clamp(upsamplingFactor, 1, MUpsampler::kMaxFactor);
  if (tail > 0) tail /= factor;
  if (factor >= 2) tail += kUpsamplingTail;
  return tail;
}

void MAudioPlugin::ComputeOptimalOutputGain() {
  if (outputGainAnalysis) {
    if (outputGainAnalyser.MeasuredBlocks() > 0) ApplyOutputGainCorrection(outputGainAnalyser.LastGain());
    return;
  }
  outputGainAnalysis = true;
  InitProcessing();
  // Whatever ends the measurement switches the analysis off again.
  struct Restore {
    MAudioPlugin& plugin;
    ~Restore() {
      plugin.outputGainAnalysis = false;
      plugin.InitProcessing();
    }
  } restore{*this};
  struct Window {
    OutputGainProgress* progress;
    ~Window() {
      if (progress != nullptr) progress->Close();
    }
  } window{outputGainProgress};
  if (window.progress != nullptr) window.progress->Show(MString("Computing optimal output gain using AGC"), kGainSteps);
  for (int32_t step = 1; step <= kGainSteps; ++step) {
    if (window.progress != nullptr) {
      window.progress->CheckCancelled();
      window.progress->SetProgress(step);
      window.progress->Wait(kGainStepMs);
    } else {
      SleepMilliseconds(kGainStepMs);
    }
  }
  // No block reached the analysis (the host is not running audio): there
  // is no measurement to apply.
  if (outputGainAnalyser.MeasuredBlocks() > 0) ApplyOutputGainCorrection(outputGainAnalyser.LastGain());
}

MUpsampler& MAudioPlugin::ConfigureUpsampler(int32_t slot) {
  std::unique_ptr<MUpsampler>& u = upsamplers_[slot];
  if (u == nullptr) u = std::make_unique<MUpsampler>();
  u->SetFactor(std::clamp(upsamplingFactor, 1, MUpsampler::kMaxFactor));
  u->SetHighQuality(highQualityUpsampling);
  u->SetSampleRate(hostSampleRate);
  return *u;
}

// --- audio thread: no allocation in a steady state, no waiting -------------------

void MAudioPlugin::SilenceOutputs(float** outputs, int32_t samples) {
  // Read without the locks: a block that found them busy comes here.
  const int32_t channels = silenceChannels_.load(std::memory_order_relaxed);
  for (int32_t c = 0; c < channels; ++c)
    if (outputs[c] != nullptr) platform::zero_f32(outputs[c], samples);
}

void MAudioPlugin::ProcessAudio(float** inputs, float** outputs, int32_t samples, bool replacing) {
  if (outputs == nullptr || samples <= 0) return;
  // What the block changes on its way (parameter ramps, multiparameters)
  // only tries locks and leaves rebuilds to other threads.
  MProcessingThreadScope scope;
  MTryLockGuard plugin(&pluginLock, MLockLevel::Plugin);
  // The processing lock is only held elsewhere while the configuration
  // changes; either way the block cannot be processed now.
  MTryLockGuard processing(&processingLock, MLockLevel::Processing);
  // Not prepared yet (or the last preparation failed): nothing is sized
  // for a block, and the audio thread never sizes anything itself.
  const bool held = plugin.Held() && processing.Held();
  const int32_t piece = held ? preparedBlock_ : 0;
  if (piece <= 0) {
    // Silence: nothing is added to an accumulating output.
    if (replacing) SilenceOutputs(outputs, samples);
    return;
  }
  // The hosted effects' blocks skip their own try of the lock held here.
  struct HeldMark {
    MRelaxedAtomic<bool>& held;
    ~HeldMark() { held = false; }
  } mark{processingHeld};
  processingHeld = true;
  try {
    // Mostly the block is one piece.
    if (samples <= piece)
      ProcessBlock(inputs, outputs, 0, samples, replacing);
    else
      ProcessPieces(inputs, outputs, samples, piece, replacing);
  } catch (const MException&) {
    SilenceOutputs(outputs, samples);
  }
}

void MAudioPlugin::ProcessPieces(float** inputs, float** outputs, int32_t samples, int32_t piece, bool replacing) {
  // The musical position moves on with each piece.
  const double position = ppqPosition;
  const double beatsPerSample = hostSampleRate > 0.0 ? tempo / (60.0 * hostSampleRate) : 0.0;
  for (int32_t offset = 0; offset < samples; offset += piece) {
    if (offset > 0) ppqPosition = position + offset * beatsPerSample;
    ProcessBlock(inputs, outputs, offset, std::min(piece, samples - offset), replacing);
  }
}

void MAudioPlugin::ProcessBlock(float** hostInputs, float** hostOutputs, int32_t offset, int32_t samples,
                                bool replacing) {
  const int32_t inputBuses = Clamp(GetInputBusCount(), 0, kMaxBuses);
  const int32_t outputBuses = Clamp(GetOutputBusCount(), 0, kMaxBuses);
  const int32_t buses = std::max(inputBuses, outputBuses);
  const int32_t inChannels = blockInChannels_;
  const int32_t channels = blockChannels_;
  if (hostOutputs[0] == nullptr) return;
  blockInputBuses_ = inputBuses;
  blockOutputBuses_ = outputBuses;

  // Work on copies: the channel modes rewrite entries, and padding must not
  // write past the host's tables. Only the slots that carry audio are read.
  float** in = blockInputs_;
  float** out = blockOutputs_;
  const int32_t present = hostInputs != nullptr ? inputBuses : 0;
  // The fill buffers stay where the repair found them while they have room;
  // one that must grow is grown by a new repair.
  float* const firstInput = RepairedTablesFit(hostInputs, hostOutputs, offset, inputBuses, outputBuses, samples)
                                ? ReuseRepairedTables(present, samples)
                                : RepairTables(hostInputs, hostOutputs, offset, samples, inputBuses, outputBuses);
  const RepairedTables& repaired = repaired_;
  // A host's infinity or NaN enters as silence: it would stay in every
  // recursion it reaches (crossovers, up-samplers, lines) for good. A huge
  // finite value enters as the limit, for the same reason.
  platform::add_constant_finite_tables_f32(repaired.copyTo, repaired.copyFrom, repaired.copyCount, kDenormalOffset,
                                           kInputLimit, samples);

  if (bypassed) {
    ProcessBypassBlock(in, out, samples, replacing, present, outputBuses, channels);
    return;
  }

  UpdateProcessingBlockSize(in, out, samples, replacing);
  if (analyserActive) {
    if (present > 0)
      outputGainAnalyser.MeasureInput(in, samples, inChannels);
    else
      outputGainAnalyser.SetInputReference();
  }

  float** used = in;
  if (preparedFactor_ >= 2) {
    if (!ProcessUpsampledBlock(in, out, samples, replacing, buses, outputBuses, channels)) {
      if (replacing)
        for (int32_t b = 0; b < outputBuses; ++b)
          for (int32_t c = 0; c < channels; ++c) platform::zero_f32(out[b * kSlotsPerBus + c], samples);
      return;
    }
    used = processingTable_;
  } else if (!replacing) {
    ProcessAccumulatingBlock(in, out, samples, outputBuses, channels);
  } else {
    if (hostInputs != nullptr && firstInput == out[0]) CopyInputsInPlace(in, samples, buses, present);
    ProcessInternal(in, out, samples);
  }

  if (analyserActive) outputGainAnalyser.MeasureOutputAndApply(out, samples, channels);
  ResetMeters(used, out, samples, replacing);
}

float* MAudioPlugin::ReuseRepairedTables(int32_t present, int32_t samples) noexcept {
  const RepairedTables& repaired = repaired_;
  float** in = blockInputs_;
  float** out = blockOutputs_;
  // A bus at a time: a copy of known size is a few moves, not a call.
  for (int32_t s = 0; s < repaired.slots; s += kSlotsPerBus) {
    std::memcpy(in + s, repaired.copiedInputs + s, sizeof(float*) * kSlotsPerBus);
    std::memcpy(out + s, repaired.outputs + s, sizeof(float*) * kSlotsPerBus);
  }
  // What the repair does to the samples, it does for every block.
  if (repaired.readsSilence) std::memset(silenceBuffer.GetData(), 0, sizeof(float) * size_t(samples));
  for (int32_t b = 0; repaired.monoCopies != 0 && b < present; ++b) {
    if ((repaired.monoCopies >> b & 1u) == 0) continue;
    std::memcpy(monoCopyBuffers[b].GetData(), repaired.inputs[b * kSlotsPerBus], sizeof(float) * size_t(samples));
  }
  return repaired.inputs[0];
}

float* MAudioPlugin::RepairTables(float** hostInputs, float** hostOutputs, int32_t offset, int32_t samples,
                                  int32_t inputBuses, int32_t outputBuses) {
  RepairedTables& repaired = repaired_;
  float** in = blockInputs_;
  float** out = blockOutputs_;
  const int32_t buses = std::max(inputBuses, outputBuses);
  const int32_t present = hostInputs != nullptr ? inputBuses : 0;
  const int32_t inChannels = blockInChannels_;
  const int32_t width = Clamp(std::max(channelsPerBus, blockChannels_), 0, kSlotsPerBus);
  const int32_t stale = std::max(buses, blockBuses_) * kSlotsPerBus;
  blockBuses_ = buses;
  std::fill(in, in + stale, nullptr);
  std::fill(out, out + stale, nullptr);
  auto take = [offset](float* p) { return p != nullptr ? p + offset : nullptr; };
  for (int32_t b = 0; b < inputBuses && hostInputs != nullptr; ++b)
    std::transform(hostInputs + b * kSlotsPerBus, hostInputs + b * kSlotsPerBus + width, in + b * kSlotsPerBus, take);
  for (int32_t b = 0; b < outputBuses; ++b)
    std::transform(hostOutputs + b * kSlotsPerBus, hostOutputs + b * kSlotsPerBus + width, out + b * kSlotsPerBus,
                   take);
  if (present > 0) FixAudioBuffers(in, hostInputCount, present, true, samples);
  FixAudioBuffers(out, hostOutputCount, outputBuses, false, samples);
  if (present < buses) {
    // Buses the host gave no inputs for read silence.
    silenceBuffer.Grow(samples);
    platform::zero_f32(silenceBuffer.GetData(), samples);
    for (int32_t s = present * kSlotsPerBus; s < buses * kSlotsPerBus; ++s) in[s] = silenceBuffer.GetData();
  }
  RecordRepairedTables(hostInputs, hostOutputs, offset, inputBuses, outputBuses, width, buses, samples);
  // The input the block was handed first, before any copy replaces it.
  float* const firstInput = in[0];
  // The block reads copies that carry the offset: the host's buffers may
  // be read-only, shared with other plug-ins or the outputs themselves,
  // and keep what the host wrote. Which slots take them follows from the
  // repaired tables alone.
  int32_t copies = 0;
  for (int32_t b = 0; b < present; ++b) {
    for (int32_t c = 0; c < inChannels; ++c) {
      const int32_t s = b * kSlotsPerBus + c;
      if (in[s] == nullptr || inputCopyTable_[s] == nullptr) continue;
      repaired.copyFrom[copies] = in[s];
      repaired.copyTo[copies++] = inputCopyTable_[s];
      in[s] = inputCopyTable_[s];
    }
  }
  repaired.copyCount = copies;
  std::copy(in, in + repaired.slots, repaired.copiedInputs);
  return firstInput;
}

void MAudioPlugin::ProcessAccumulatingBlock(float** in, float** out, int32_t samples, int32_t outputBuses,
                                            int32_t channels) {
  UpdateProcessingBuffers(samples);
  ProcessInternal(in, processingTable_, samples);
  for (int32_t b = 0; b < outputBuses; ++b) {
    for (int32_t c = 0; c < channels; ++c) {
      const int32_t s = b * kSlotsPerBus + c;
      platform::add_inplace_f32(out[s], processingTable_[s], samples);
    }
  }
}

void MAudioPlugin::CopyInputsInPlace(float** in, int32_t samples, int32_t buses, int32_t present) noexcept {
  const int32_t inChannels = blockInChannels_;
  const int32_t width = Clamp(std::max(cachedOutputChannelCount, cachedMaxOutputChannelCount), 0, kSlotsPerBus);
  for (int32_t b = 0; b < buses; ++b) {
    for (int32_t c = b < present ? inChannels : 0; c < width; ++c) {
      const int32_t s = b * kSlotsPerBus + c;
      float* copy = inputCopyTable_[s];
      if (in[s] == nullptr || copy == nullptr) continue;
      platform::copy_f32(copy, in[s], samples);
      in[s] = copy;
    }
  }
}

bool MAudioPlugin::RepairedPointersFit(float** hostInputs, float** hostOutputs, int32_t inputBuses, int32_t outputBuses,
                                       int32_t width) const noexcept {
  const RepairedTables& r = repaired_;
  for (int32_t b = 0; b < outputBuses; ++b) {
    float* const* host = hostOutputs + b * kSlotsPerBus;
    if (!SamePointers(host, r.hostOutputs + b * kSlotsPerBus, width)) return false;
  }
  for (int32_t b = 0; b < inputBuses && hostInputs != nullptr; ++b) {
    float* const* host = hostInputs + b * kSlotsPerBus;
    if (!SamePointers(host, r.hostInputs + b * kSlotsPerBus, width)) return false;
  }
  return true;
}

void MAudioPlugin::RecordRepairedTables(float** hostInputs, float** hostOutputs, int32_t offset, int32_t inputBuses,
                                        int32_t outputBuses, int32_t width, int32_t buses, int32_t samples) noexcept {
  RepairedTables& r = repaired_;
  // A repair that could not size its fill buffers is not one to repeat.
  const int32_t fill = std::max(samples, 1);
  r.valid = silenceBuffer.GetCapacity() >= fill && discardBuffer.GetCapacity() >= fill;
  r.hadInputs = hostInputs != nullptr;
  r.offset = offset;
  r.inputBuses = inputBuses;
  r.outputBuses = outputBuses;
  r.width = width;
  r.hostInputCount = hostInputCount;
  r.hostOutputCount = hostOutputCount;
  r.channelsPerBus = channelsPerBus;
  r.slots = buses * kSlotsPerBus;
  r.monoCopies = 0;
  r.inputTable = hostInputs;
  r.outputTable = hostOutputs;
  r.version = hostTablesVersion;
  for (int32_t b = 0; b < outputBuses; ++b)
    std::copy(hostOutputs + b * kSlotsPerBus, hostOutputs + b * kSlotsPerBus + width, r.hostOutputs + b * kSlotsPerBus);
  for (int32_t b = 0; b < inputBuses && hostInputs != nullptr; ++b) {
    std::copy(hostInputs + b * kSlotsPerBus, hostInputs + b * kSlotsPerBus + width, r.hostInputs + b * kSlotsPerBus);
    // The mono copy buffer is only ever a bus's second input.
    if (blockInputs_[b * kSlotsPerBus + 1] == monoCopyBuffers[b].GetData() && monoCopyBuffers[b].GetData() != nullptr)
      r.monoCopies |= 1u << b;
  }
  r.room = std::min(silenceBuffer.GetCapacity(), discardBuffer.GetCapacity());
  for (int32_t b = 0; b < inputBuses; ++b)
    if ((r.monoCopies >> b & 1u) != 0) r.room = std::min(r.room, monoCopyBuffers[b].GetCapacity());
  // Only a table that reads the silence needs it cleared each block.
  r.readsSilence = std::find(blockInputs_, blockInputs_ + r.slots, silenceBuffer.GetData()) != blockInputs_ + r.slots;
  std::copy(blockInputs_, blockInputs_ + r.slots, r.inputs);
  std::copy(blockOutputs_, blockOutputs_ + r.slots, r.outputs);
}

void MAudioPlugin::ProcessBypassBlock(float** in, float** out, int32_t samples, bool replacing, int32_t inputBuses,
                                      int32_t outputBuses, int32_t channels) {
  const int32_t common = std::min(inputBuses, outputBuses);
  if (!replacing) UpdateProcessingBuffers(samples);
  for (int32_t b = 0; b < common; ++b) {
    for (int32_t c = 0; c < channels; ++c) {
      const int32_t s = b * kSlotsPerBus + c;
      if (replacing) {
        if (dryDelayLength < 1) {
          if (out[s] != in[s]) platform::move_f32(out[s], in[s], samples);
        } else {
          DelayThroughQueue(dryDelayQueues[s], in[s], out[s], samples);
        }
      } else {
        // Accumulating: the dry signal is added like a processed one.
        float* dry = processingTable_[s];
        if (dryDelayLength < 1)
          platform::copy_f32(dry, in[s], samples);
        else
          DelayThroughQueue(dryDelayQueues[s], in[s], dry, samples);
        platform::add_inplace_f32(out[s], dry, samples);
      }
    }
  }
  if (!replacing) return;
  for (int32_t b = common; b < outputBuses; ++b)
    for (int32_t c = 0; c < channels; ++c) platform::zero_f32(out[b * kSlotsPerBus + c], samples);
}

bool MAudioPlugin::ProcessUpsampledBlock(float** in, float** out, int32_t samples, bool replacing, int32_t buses,
                                         int32_t outputBuses, int32_t channels) {
  const int32_t factor = preparedFactor_;
  // The up-samplers are used as InitProcessing designed them; a setting
  // changed since waits for the next initialisation.
  for (int32_t b = 0; b < buses; ++b) {
    for (int32_t c = 0; c < channels; ++c) {
      const MUpsampler* u = upsamplers_[b * kSlotsPerBus + c].get();
      if (u == nullptr || u->GetFactor() != factor || u->GetPreparedBlock() < samples) return false;
    }
  }
  // Channels go two at a time, which lets the cascades run side by side,
  // and pairs two at a time, which lets them share one run of the loop.
  int32_t waiting = -1;  // the first slot of a pair not yet up-sampled
  for (int32_t b = 0; b < buses; ++b) {
    for (int32_t c = 0; c < channels; c += 2) {
      const int32_t s = b * kSlotsPerBus + c;
      if (c + 1 < channels && waiting < 0) {
        waiting = s;
      } else if (c + 1 < channels) {
        MUpsampler* const up[4] = {upsamplers_[waiting].get(), upsamplers_[waiting + 1].get(), upsamplers_[s].get(),
                                   upsamplers_[s + 1].get()};
        const float* const from[4] = {in[waiting], in[waiting + 1], in[s], in[s + 1]};
        MUpsampler::UpsampleTwoPairs(up, from, samples);
        waiting = -1;
      } else {
        upsamplers_[s]->Upsample(in[s], samples);
      }
    }
  }
  if (waiting >= 0)
    MUpsampler::UpsamplePair(*upsamplers_[waiting], in[waiting], *upsamplers_[waiting + 1], in[waiting + 1], samples);
  for (int32_t b = 0; b < buses; ++b) {
    for (int32_t c = 0; c < channels; ++c) {
      const int32_t s = b * kSlotsPerBus + c;
      processingTable_[s] = upsamplers_[s]->GetInput();
      internalOutputTable[s] = upsamplers_[s]->GetOutput();
    }
  }
  ProcessInternal(processingTable_, internalOutputTable, factor * samples);
  const double clip = GetOutputClipLevel();
  // Every output bus comes back down, not only the first: further buses
  // would otherwise keep whatever their buffers held.
  for (int32_t b = 0; b < outputBuses; ++b) {
    for (int32_t c = 0; c + 1 < channels; c += 2)
      MUpsampler::FilterDownPair(*upsamplers_[b * kSlotsPerBus + c], *upsamplers_[b * kSlotsPerBus + c + 1], samples);
    for (int32_t c = 0; c < channels; ++c) {
      const int32_t s = b * kSlotsPerBus + c;
      upsamplers_[s]->Downsample(out[s], samples, !replacing);
      if (clip >= 0.0) ClampFloats(out[s], samples, float(-clip), float(clip));
    }
  }
  return true;
}

void MAudioPlugin::ProcessInternal(float** inputs, float** outputs, int32_t samples) {
  PrepareForProcessingOnce(inputs, outputs, samples);
  const bool modes = !channelModes.Idle();
  if (modes)
    channelModes.Prepare(inputs, outputs, samples, blockInputBuses_, blockOutputBuses_, blockInChannels_,
                         blockChannels_);

  int32_t sub = maximumSubBlock;
  bool ramping = false;
  if (samples > interpolationSubBlock) {
    ramping = InterpolationPrepare(samples);
    if (ramping) sub = std::min(maximumSubBlock, interpolationSubBlock);
  }
  if (sub <= 0) sub = kDefaultSubBlock;

  if (samples <= sub)
    Process(inputs, outputs, samples);
  else if (!ramping || rampWholeBlock_ || maximumSubBlock < samples ||
           !ProcessReaderRamps(inputs, outputs, samples, sub))
    ProcessSubBlocks(inputs, outputs, samples, sub, ramping);
  if (ramping) InterpolationFinish();
  if (modes) CompleteChannelModes(inputs, outputs, samples);
}

void MAudioPlugin::ProcessSubBlocks(float** inputs, float** outputs, int32_t samples, int32_t sub, bool ramping) {
  const int32_t inputBuses = blockInputBuses_;
  const int32_t outputBuses = blockOutputBuses_;
  const int32_t inChannels = blockInChannels_;
  const int32_t outChannels = blockChannels_;
  std::copy(inputs, inputs + kChannelSlots, subInputs_);
  std::copy(outputs, outputs + kChannelSlots, subOutputs_);
  double position = ppqPosition;
  const double beatsPerSample = tempo / (60.0 * sampleRate);
  for (int32_t remaining = samples;;) {
    const int32_t length = std::min(remaining, sub);
    ppqPosition = position;
    Process(subInputs_, subOutputs_, length);
    remaining -= length;
    if (remaining <= 0) break;
    position += length * beatsPerSample;
    if (ramping) InterpolationProcess(length);
    for (int32_t b = 0; b < inputBuses; ++b)
      for (int32_t c = 0; c < inChannels; ++c)
        if (float*& p = subInputs_[b * kSlotsPerBus + c]; p != nullptr) p += length;
    for (int32_t b = 0; b < outputBuses; ++b)
      for (int32_t c = 0; c < outChannels; ++c)
        if (float*& p = subOutputs_[b * kSlotsPerBus + c]; p != nullptr) p += length;
  }
}

void MAudioPlugin::CompleteChannelModes(float** inputs, float** outputs, int32_t samples) {
  MChannelModes::DryChannelHook hook;
  hook.context = this;
  hook.call = [](void* context, float* buffer, int32_t n, int32_t channel) {
    static_cast<MAudioPlugin*>(context)->ProcessBypassed(buffer, n, channel);
  };
  channelModes.Complete(inputs, outputs, samples, blockOutputBuses_, hook);
}

// --- parameter ramps (audio thread) -----------------------------------------------

bool MAudioPlugin::InterpolationRead(int32_t samples, uint32_t all, uint32_t plain, uint32_t shared) {
  return CallGuarded("MAudioPlugin::InterpolationPrepare", false, [&] {
    const bool everything = restartInterpolation || !interpolationSettled_ || all != seenWrites_;
    interpolationSettled_ = false;
    seenWrites_ = all;
    seenBlockWrites_ = plain;
    seenSharedWrites_ = shared;
    const int32_t count = interpolationRecords.GetCount();
    const int32_t* parameters = interpolatedParameters.GetData();
    auto record = [&](int32_t global) -> InterpolationRecord* {
      if (global < 0 || global >= count) return nullptr;
      InterpolationRecord& r = interpolationRecords[global];
      return r.block >= 0 && r.block < automationAdapters_.GetCount() ? &r : nullptr;
    };
    // Which blocks to read: every one, or those whose count moved or that
    // ramped in the block before.
    for (InterpolationGroup& group : interpolationGroups_) {
      const uint32_t writes = group.writes != nullptr ? group.writes->load(std::memory_order_acquire) : plain;
      group.again = everything || group.again || writes != group.seen;
      group.seen = writes;
    }
    if (restartInterpolation) {
      restartInterpolation = false;
      for (InterpolationGroup& group : interpolationGroups_) {
        group.again = false;
        for (int32_t k = group.first; k < group.end; ++k)
          if (InterpolationRecord* r = record(parameters[k]))
            r->previous = automationAdapters_[r->block]->GetValue(r->local);
      }
      interpolationSettled_ = true;
      return false;
    }
    bool any = false;
    for (const InterpolationGroup& group : interpolationGroups_) {
      if (!group.again) continue;
      for (int32_t k = group.first; k < group.end; ++k) {
        InterpolationRecord* r = record(parameters[k]);
        if (r == nullptr) continue;
        r->target = automationAdapters_[r->block]->GetValue(r->local);
        r->ramping = std::fabs(r->target - r->previous) > 1e-5;
        any = any || r->ramping;
      }
    }
    if (!any) {
      for (InterpolationGroup& group : interpolationGroups_) group.again = false;
      interpolationSettled_ = true;
      return false;
    }
    // Too short to ramp: everything is read again next time.
    if (samples < 2) return false;
    rampingCount_ = 0;
    rampReaders_ = 0;
    rampWholeBlock_ = false;
    const int32_t room = int32_t(rampingParameters_.size());
    RampWriting writing(rampWriting_);
    for (InterpolationGroup& group : interpolationGroups_) {
      if (!group.again) continue;
      for (int32_t k = group.first; k < group.end; ++k) {
        const int32_t global = parameters[k];
        InterpolationRecord* r = record(global);
        if (r == nullptr || !r->ramping) {
          // What the block's end would set; nothing reads it before then.
          if (global >= 0 && global < count)
            interpolationRecords[global].previous = interpolationRecords[global].target;
          continue;
        }
        r->increment = (r->target - r->previous) / samples;
        r->current = r->previous;
        AutomationAdapter* block = automationAdapters_[r->block];
        block->SetModulated(r->local, true);
        block->SetValue(r->local, r->current, true);
        if (rampingCount_ < room) rampingParameters_[std::size_t(rampingCount_++)] = global;
        if (r->reader >= 0 && r->reader < kMaxRampReaders)
          rampReaders_ |= 1u << r->reader;
        else
          rampWholeBlock_ = true;
      }
      // The ramp's writes leave the counts as they were: a write by anyone
      // else moves them.
      group.again = false;
    }
    ReadRampedValues();
    UpdateRampedReaders();
    interpolationSettled_ = true;
    return true;
  });
}

void MAudioPlugin::InterpolationProcess(int32_t samples) {
  CallGuarded("MAudioPlugin::InterpolationProcess", [&] {
    RampWriting writing(rampWriting_);
    for (int32_t k = 0; k < rampingCount_; ++k) {
      InterpolationRecord* r = RampingRecord(k);
      if (r == nullptr) continue;
      AutomationAdapter* block = RampBlock(*r);
      if (block == nullptr) continue;
      r->current += samples * r->increment;
      // Written by someone else since the last step: that value stands.
      if (!block->StepRamp(r->local, r->seen, r->current)) StopRamp(*r, *block);
    }
    ReadRampedValues();
    UpdateRampedReaders();
  });
}

void MAudioPlugin::StepReaderRamps(int32_t reader, int32_t samples) {
  if (!ReaderRamps(reader)) return;
  CallGuarded("MAudioPlugin::InterpolationProcess", [&] {
    RampWriting writing(rampWriting_);
    for (int32_t k = 0; k < rampingCount_; ++k) {
      InterpolationRecord* r = RampingRecord(k);
      if (r == nullptr || r->reader != reader) continue;
      AutomationAdapter* block = RampBlock(*r);
      if (block == nullptr) continue;
      r->current += samples * r->increment;
      if (!block->StepRamp(r->local, r->seen, r->current)) {
        StopRamp(*r, *block);
        continue;
      }
      r->seen = block->GetValue(r->local);
    }
    UpdateRampReader(reader);
  });
}

void MAudioPlugin::UpdateRampedReaders() {
  if (rampWholeBlock_) {
    UpdateEffectParameters();
    return;
  }
  for (uint32_t readers = rampReaders_; readers != 0; readers &= readers - 1)
    UpdateRampReader(std::countr_zero(readers));
}

void MAudioPlugin::InterpolationFinish() {
  CallGuarded("MAudioPlugin::InterpolationFinish", [&] {
    RampWriting writing(rampWriting_);
    // The others took their target as their start when the block began.
    for (int32_t k = 0; k < rampingCount_; ++k) {
      InterpolationRecord* r = RampingRecord(k);
      if (r == nullptr) continue;
      r->previous = r->target;
      AutomationAdapter* block = RampBlock(*r);
      if (block == nullptr) continue;
      block->SetModulated(r->local, false);
      if (!block->StepRamp(r->local, r->seen, r->target)) {
        StopRamp(*r, *block);
        r->previous = r->target;
      }
    }
    UpdateRampedReaders();
    rampingCount_ = 0;
    rampReaders_ = 0;
    rampWholeBlock_ = false;
  });
}

MAudioPlugin::InterpolationRecord* MAudioPlugin::RampingRecord(int32_t k) noexcept {
  const int32_t global = rampingParameters_[std::size_t(k)];
  return global >= 0 && global < interpolationRecords.GetCount() ? &interpolationRecords[global] : nullptr;
}

MAudioPlugin::AutomationAdapter* MAudioPlugin::RampBlock(const InterpolationRecord& r) const noexcept {
  return r.ramping && r.block >= 0 && r.block < automationAdapters_.GetCount() ? automationAdapters_[r.block] : nullptr;
}

void MAudioPlugin::ReadRampedValues() {
  for (int32_t k = 0; k < rampingCount_; ++k)
    if (InterpolationRecord* r = RampingRecord(k))
      if (AutomationAdapter* block = RampBlock(*r)) r->seen = block->GetValue(r->local);
}

void MAudioPlugin::KeepRampOver(int32_t index) {
  if (rampingCount_ == 0 || index < 0 || index >= interpolationRecords.GetCount()) return;
  InterpolationRecord& r = interpolationRecords[index];
  if (AutomationAdapter* block = RampBlock(r)) r.seen = block->GetValue(r.local);
}

void MAudioPlugin::StopRamp(InterpolationRecord& r, AutomationAdapter& block) {
  // The next block starts from the written value, so nothing ramps back.
  r.ramping = false;
  r.target = block.GetValue(r.local);
  block.SetModulated(r.local, false);
}
