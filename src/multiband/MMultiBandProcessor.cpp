/*
 * Carries host audio through the bands: the signal is split by the crossover in force, and each
 * band is scaled, panned, run through its effect and mixed with its dry input before the bands are
 * summed and the output gain applied. Prepare makes the buffers and channel states and must come
 * first; until then blocks are delivered silent. A long block is cut into pieces of at most the
 * prepared size, and a Piece carries the settings read once for that piece from step to step. The
 * Take functions compare a stored start value with the value now in force and advance it, so they
 * run once per piece, in front of the code that uses the ramp.
 */
#include "multiband/MMultiBandProcessor.h"

#include "foundation/MException.h"
#include "plugin/MPlugin.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <immintrin.h>

namespace {

// Where a failed block is reported.
constexpr const char* kBlockWhere = "MAudioEffectPluginToAudioPluginMultiBandAdapter::ProcessBlock";

// The const_cast only removes the parameter's const; the vectors passed are the processor's own
// writable buffers. A pointer from here lasts until the vector is assigned again in Prepare.
float* At(const std::vector<float>& buffer) { return const_cast<float*>(buffer.data()); }

// The distance between two bands in a split buffer: a little more than the
// block, so the same sample of neighbouring bands never lies a multiple of
// 4 KiB apart (loads would wait on unrelated stores).
size_t SplitStride(int32_t maxBlock) { return size_t(maxBlock) + 24; }

// dst[i] += src[i] in float, four at a time (the same additions).
void AddTo(float* dst, const float* src, int32_t n) noexcept {
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) _mm_storeu_ps(dst + i, _mm_add_ps(_mm_loadu_ps(dst + i), _mm_loadu_ps(src + i)));
  // Takes the samples left over by the groups of four: with n = 10 the loop above covers 0 to 7
  // and this one 8 and 9.
  for (; i < n; ++i) dst[i] += src[i];
}

// The input in double, two at a time (exact).
void Widen(double* dst, const float* src, int32_t n) noexcept {
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128 v = _mm_loadu_ps(src + i);
    _mm_storeu_pd(dst + i, _mm_cvtps_pd(v));
    // The conversion reads only the two lower lanes, so movehl first brings samples i + 2 and i +
    // 3 down.
    _mm_storeu_pd(dst + i + 2, _mm_cvtps_pd(_mm_movehl_ps(v, v)));
  }
  for (; i < n; ++i) dst[i] = static_cast<double>(src[i]);
}

// One record's block ramp: the block starts at the value the previous block
// ended with; the record's previous value then follows.
void TakeRamp(MPluginParameter& record, double& start, double& end) noexcept {
  // Reading the record stores the new value at once, so a change ramps in a single piece: when a
  // block is cut in two, the first piece runs from old to new and the second finds start equal to
  // end.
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

// Sample i gets gain + i * step, so the end value itself is left to the first sample of the next
// block: gain 1 and step -0.125 over four samples give 1, 0.875, 0.75 and 0.625, and the next
// block starts at 0.5. dst may be src, as it is for the output gain.
void ScaleWithRamp(float* dst, const float* src, int32_t n, float gain, float step) noexcept {
  if (std::fabs(step) < 1e-20f) {
    if (std::fabs(gain - 1.0f) < 1e-20f) {
      if (dst != src) std::copy(src, src + n, dst);
      return;
    }
    for (int32_t i = 0; i < n; ++i) dst[i] = src[i] * gain;
    return;
  }
  // The factor is computed from i rather than added up, so rounding does not build up over the
  // block.
  for (int32_t i = 0; i < n; ++i) dst[i] = src[i] * (gain + static_cast<float>(i) * step);
}

// Moves signal from one side to the other and keeps left + right unchanged. With p = 0.5, left 1
// and right 0 become 0.5 and 0.5; with p = 1 the left is silent and the right carries both.
// Negative p mirrors this. Both samples are read before either is written, because the new pair
// needs both old values.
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

// The lambda captures nothing, so it converts to the plain function pointer the band set keeps,
// with this object as its context. The object must therefore stay at its address while it is
// installed.
MMultiBandProcessor::MMultiBandProcessor(MMultiBandBands& bands) : bands_(bands) {
  bands_.SetLinearPhasePreparer([](void* self) { static_cast<MMultiBandProcessor*>(self)->PrepareLinearPhase(); },
                                this);
}

// Takes the hook out again, or a later OnGlobalChange would call into a destroyed processor. The
// band set has to outlive this object.
MMultiBandProcessor::~MMultiBandProcessor() { bands_.SetLinearPhasePreparer(nullptr, nullptr); }

// An index outside the bands is ignored. A band with a null effect passes its input through in
// RunBandEffect.
void MMultiBandProcessor::SetEffect(int32_t band, MAudioEffectPlugin* effect) noexcept {
  if (band >= 0 && band < kMaxBands) effects_[band] = effect;
}

// --- set-up -------------------------------------------------------------------------

void MMultiBandProcessor::Prepare(int32_t inputBuses, int32_t outputBuses, int32_t channels, int32_t maxBlock) {
  // The next ProcessLongBlock then calls StartAtRest, so no ramp starts from a value left over
  // from before the set-up.
  ran_ = false;
  // The limits keep bus * kSlotsPerBus + c below kSlots, the size of the slot tables indexed
  // throughout.
  inputBuses_ = std::clamp(inputBuses, 0, kSlots / kSlotsPerBus);
  outputBuses_ = std::clamp(outputBuses, 0, kSlots / kSlotsPerBus);
  channels_ = std::clamp(channels, 0, kSlotsPerBus);
  // Slots outside the new layout must read as null, which the effect and mix loops take as not
  // connected; otherwise they would keep pointers from the previous layout.
  std::fill_n(bandInputs_, kSlots, nullptr);
  std::fill_n(bandOutputs_, kSlots, nullptr);
  std::fill_n(bandResults_, kSlots, nullptr);
  // A piece length below 1 would keep the loop in ProcessInPieces from moving on.
  maxBlock = std::max(maxBlock, 1);
  const size_t size = static_cast<size_t>(maxBlock);
  const int32_t buses = std::max(inputBuses_, outputBuses_);
  for (int32_t bus = 0; bus < buses; ++bus) {
    for (int32_t c = 0; c < channels_; ++c) {
      const int32_t slot = bus * kSlotsPerBus + c;
      SlotBuffers& buffers = buffers_[slot];
      // Buffers only grow: a smaller block size keeps the larger storage.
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
      // A load prepares again: a state that has not run since is silent.
      if (iirRan_[slot]) iirStates_[slot]->Release();
      iirRan_[slot] = false;
    }
  }
  maxBlock_ = maxBlock;
  loneChannels_ = inputBuses_ >= kEffectBuses && outputBuses_ == 1 ? channels_ : 0;
  // The band inputs stay where Prepare put them.
  for (int32_t bus = 0; bus < inputBuses_; ++bus) {
    for (int32_t c = 0; c < channels_; ++c) {
      const int32_t slot = bus * kSlotsPerBus + c;
      // Fetched after the assign calls above, which may have moved the storage.
      bandInputs_[slot] = At(buffers_[slot].bandInput);
    }
  }
  // PointDirectInputs replaces only the slots of the buses the effects read; the others go on
  // pointing at their own band input buffers.
  std::copy_n(bandInputs_, kSlots, directInputs_);
  // The linear-phase queues only once that crossover has been used; until
  // then PrepareLinearPhase makes them when it is switched on.
  if (linearPrepared_ || bands_.linearPhaseActive != 0) PrepareLinearPhaseSlots();
  // The values in force count as already reached. StartAtRest repeats this at the first block,
  // once pending changes have been applied.
  for (int32_t b = 0; b < kMaxBands; ++b) {
    gainStart_[b] = bands_.gainFactors[b];
    panStart_[b] = bands_.panoramas[b];
  }
}

// Called through the hook in OnGlobalChange before linear phase is switched on, so the allocation
// happens off the audio thread. Before the first Prepare the block size is unknown and nothing is
// made; Prepare then does it itself when linear phase is active.
void MMultiBandProcessor::PrepareLinearPhase() {
  if (linearPrepared_ || maxBlock_ <= 0) return;
  PrepareLinearPhaseSlots();
}

// Relies on maxBlock_, the bus counts and channels_ being set already. Existing channel states are
// reused, but their queues are filled again for the present block size and reset.
void MMultiBandProcessor::PrepareLinearPhaseSlots() {
  const int32_t buses = std::min(std::max(inputBuses_, outputBuses_), kEffectBuses);
  for (int32_t bus = 0; bus < buses; ++bus) {
    for (int32_t c = 0; c < channels_; ++c) {
      const int32_t slot = bus * kSlotsPerBus + c;
      if (linearStates_[slot] == nullptr) linearStates_[slot] = std::make_unique<MLinearPhaseCrossoverChannelState>();
      PrepareLinearPhaseState(*linearStates_[slot], maxBlock_);
    }
  }
  linearPrepared_ = true;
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

// Gathers the channels into dense lists and hands them to the crossover in one call, so it can
// work on several at a time. The index count differs from slot: with one channel per bus, the
// second bus has slot kSlotsPerBus but index 1.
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
        // An unconnected input is still filtered, as silence, so the channel's filter state keeps
        // running down instead of freezing.
        std::fill_n(work, n, 0.0);
      }
      for (int32_t b = 0; b < kMaxBands; ++b)
        splits[count][b] = buffers.split.data() + size_t(b) * SplitStride(maxBlock_);
      states[count] = iirStates_[slot].get();
      // Tells the next Prepare that this state holds signal and has to be released.
      iirRan_[slot] = true;
      sources[count] = work;
      bands[count] = splits[count];
      ++count;
    }
  }
  bands_.iirCrossover.ProcessBands(states, sources, bands, count, bandCount, n, SelectIIRLaneKind());
}

// Has to follow ApplyPendingChanges, or the first block would start from outdated gain factors and
// then ramp to the right ones.
void MMultiBandProcessor::StartAtRest() noexcept {
  for (MPluginParameter* record : {&bands_.inputGain, &bands_.outputGain, &bands_.dryWet})
    record->asFloat.previousValue = record->GetEffectiveFloat();
  for (int32_t b = 0; b < kMaxBands; ++b) {
    gainStart_[b] = bands_.gainFactors[b];
    panStart_[b] = bands_.panoramas[b];
  }
  ran_ = true;
}

void MMultiBandProcessor::RunSteppedEffect(MAudioEffectPlugin& effect, float* const* bandInputs,
                                           float* const* bandOutputs, int32_t n, int32_t b,
                                           const MPluginProcessingInfo* info) {
  const RampSteps& steps = *rampSteps_;
  // At least 1, since a step of 0 would never end the loop. With n = 100 and sub = 32 the effect
  // gets 32, 32, 32 and 4 samples, and the step callback runs three times, before each sub-block
  // but the first.
  const int32_t sub = std::max(steps.sub, 1);
  const int32_t slots = std::max(inputBuses_, outputBuses_) * kSlotsPerBus;
  MPluginProcessingInfo moved;
  // A copy, because the position is moved per sub-block and the caller's info must stay as it is.
  if (info != nullptr) moved = *info;
  for (int32_t done = 0; done < n; done += sub) {
    if (done > 0) {
      steps.step(steps.context, b, sub);
      // The step has just moved the band's values, so the effect recalculates before it processes
      // the samples they apply to.
      RecalculateIfNeeded(effect);
    }
    for (int32_t s = 0; s < slots; ++s) {
      stepInputs_[s] = bandInputs[s] != nullptr ? bandInputs[s] + done : nullptr;
      stepOutputs_[s] = bandOutputs[s] != nullptr ? bandOutputs[s] + done : nullptr;
    }
    // The musical position moves on with each sub-block, as it does when
    // the whole block is cut.
    if (info != nullptr && info->position >= 0.0) moved.position = info->position + done * steps.beatsPerSample;
    effect.Process(info != nullptr ? &moved : nullptr, stepInputs_, stepOutputs_, std::min(sub, n - done));
  }
}

void MMultiBandProcessor::ProcessLongBlock(const MPluginProcessingInfo* info, float** inputs, float** outputs,
                                           int32_t n) noexcept {
  // Without Prepare there are no buffers to work in, and a piece length of 0 would loop forever.
  if (maxBlock_ <= 0) {
    Silence(outputs, n);
    return;
  }
  bands_.ApplyPendingChanges();
  if (!ran_) StartAtRest();
  // Once per host block, before the first piece uses the design.
  if (LinearPhaseOn()) bands_.linearPhaseCrossoverDesign.BeginBlock();
  // The function is noexcept, so an exception leaving it would end the process; the guard turns it
  // into the result false.
  const bool completed = CallGuarded(kBlockWhere, false, [&] {
    ProcessInPieces(info, inputs, outputs, n);
    return true;
  });
  // A failed block (the linear-phase queues out of step) is delivered silent
  // rather than half processed.
  if (!completed) Silence(outputs, n);
}

// Cuts nothing and applies no pending changes: n must fit the prepared block size, and the caller
// has already decided whether the lone path holds.
void MMultiBandProcessor::ProcessGuardedPiece(const MPluginProcessingInfo* info, float* const* inputs,
                                              float* const* outputs, int32_t n, bool lone) noexcept {
  const bool completed = CallGuarded(kBlockWhere, false, [&] {
    ProcessPiece(info, inputs, outputs, n, lone);
    return true;
  });
  if (!completed) Silence(outputs, n);
}

void MMultiBandProcessor::DropFailedBlock(float* const* outputs, int32_t n) noexcept {
  // The bare throw raises the exception now being handled, so that CallGuarded can deal with it.
  // This must be called from inside a catch block; with no exception in flight, throw ends the
  // process.
  CallGuarded(kBlockWhere, [] { throw; });
  Silence(outputs, n);
}

void MMultiBandProcessor::ProcessInPieces(const MPluginProcessingInfo* info, float* const* inputs,
                                          float* const* outputs, int32_t n) {
  float* in[kSlots] = {};
  float* out[kSlots] = {};
  // With maxBlock_ = 512, a block of 1200 samples runs as 512, 512 and 176.
  for (int32_t done = 0; done < n; done += maxBlock_) {
    for (int32_t s = 0; s < kSlots; ++s) {
      in[s] = inputs[s] != nullptr ? inputs[s] + done : nullptr;
      out[s] = outputs[s] != nullptr ? outputs[s] + done : nullptr;
    }
    // The lone path is asked for again at each piece, so a ramp finished in one piece need not
    // hold the next to the full path.
    ProcessPiece(info, in, out, std::min(maxBlock_, n - done), LoneBandAsItIs());
  }
}

void MMultiBandProcessor::ProcessPiece(const MPluginProcessingInfo* info, float* const* inputs, float* const* outputs,
                                       int32_t n, bool lone) {
  if (!lone) {
    ProcessBands(info, inputs, outputs, n);
    return;
  }
  // The band steps would find every ramp at rest and nothing to mix, and
  // change no state: the effect reads the host's inputs and writes its
  // outputs.
  PointOutputs(bandOutputs_, outputs, outputBuses_, channels_);
  PointDirectInputs(inputs, std::min(inputBuses_, kEffectBuses), channels_, n);
  RunBandEffect(directInputs_, bandOutputs_, n, 0, info);
}

void MMultiBandProcessor::ProcessBands(const MPluginProcessingInfo* info, float* const* inputs, float* const* outputs,
                                       int32_t n) {
  Piece piece;
  piece.n = n;
  piece.bandInputs = bandInputs_;
  piece.bandOutputs = bandOutputs_;
  piece.results = bandResults_;
  // The bands' inputs are made only for the buses their effects read.
  piece.inBuses = std::min(inputBuses_, kEffectBuses);
  piece.outBuses = outputBuses_;
  piece.channels = channels_;
  // These settings are atomics that other threads may change at any moment. Reading them once
  // keeps the steps of a piece agreed on the layout, for instance on whether bandSum is in use.
  piece.bandCount = std::clamp(bands_.GetBandCount(), 1, kMaxBands);
  piece.split = piece.bandCount > 1;
  piece.expanded = bands_.expandedBand >= 0;
  piece.linear = LinearPhaseOn();
  piece.metersActive = meters.IsActive();

  PointBandBuffers(piece, outputs);
  // The IIR split takes the input before any gain, and the gain follows in FeedBandInput. With an
  // expanded band nothing is split, and each active band is fed the whole input.
  if (piece.split && !piece.expanded && !piece.linear) SplitIIR(inputs, piece.bandCount, n);
  // Both come before the loop because the band gain and panorama ramps are built from the input
  // gain and the wet amounts found here.
  TakeGainRamps(piece);
  TakeDryWet(piece);
  for (int32_t b = 0; b < piece.bandCount; ++b) {
    const GainRamp gain = TakeBandGain(piece, b);
    const PanRamp pan = TakeBandPan(piece, b);
    const bool passes = PassesAsItIs(piece, b);
    piece.bandInputs = bandInputs_;
    // This also keeps the host's input unchanged by the band steps: scaling and panning write in
    // place, and only the other branch does them, on the processor's own buffers.
    if (passes && !pan.acts && std::fabs(gain.step) < 1e-20f && std::fabs(gain.start - 1.0f) < 1e-20f) {
      // Its input would be a plain copy that nothing else reads: the
      // effect reads the host's input itself.
      PointDirectInputs(inputs, piece.inBuses, piece.channels, n);
      piece.bandInputs = directInputs_;
    } else {
      FeedBandInput(piece, b, inputs, gain);
      PanBand(piece, pan);
    }
    RunBandEffect(piece.bandInputs, piece.bandOutputs, n, b, info);
    // A band that passes as it is has been written straight into the host's outputs, so there is
    // nothing left to mix.
    if (!passes) MixBand(piece, b, outputs);
  }
  ApplyOutputGain(piece, outputs);
}

void MMultiBandProcessor::PointBandBuffers(Piece& piece, float* const* outputs) noexcept {
  // In locals: the table's stores could otherwise alias the piece, which
  // would then be read again for every slot.
  float** const bandOutputs = piece.bandOutputs;
  const int32_t outBuses = piece.outBuses;
  const int32_t channels = piece.channels;
  const int32_t n = piece.n;
  if (!piece.split) {
    PointOutputs(bandOutputs, outputs, outBuses, channels);
    return;
  }
  for (int32_t bus = 0; bus < outBuses; ++bus) {
    for (int32_t c = 0; c < channels; ++c) {
      const int32_t slot = bus * kSlotsPerBus + c;
      // MixBand only adds to the sums, so they start at zero; if all bands are muted, this is also
      // what makes the output silent.
      std::fill_n(At(buffers_[slot].bandSum), n, 0.0f);
      bandOutputs[slot] = At(buffers_[slot].bandOutput);
    }
  }
}

void MMultiBandProcessor::TakeGainRamps(Piece& piece) noexcept {
  double inStart = 0.0, inEnd = 0.0, outStart = 0.0, outEnd = 0.0;
  TakeRamp(bands_.inputGain, inStart, inEnd);
  TakeRamp(bands_.outputGain, outStart, outEnd);
  // Four separate caches, because during a ramp start and end differ and a shared one would be
  // recomputed at each call.
  piece.in0 = gainFactors_[0].Of(inStart);
  piece.in1 = gainFactors_[1].Of(inEnd);
  piece.out0 = gainFactors_[2].Of(outStart);
  piece.out1 = gainFactors_[3].Of(outEnd);
}

double MMultiBandProcessor::GainFactor::Of(double db) noexcept {
  // The power is costly and the gain mostly rests, so it is computed only for a new value: 20 dB
  // gives 10, -20 dB gives 0.1.
  if (db != decibels) {
    decibels = db;
    factor = std::pow(10.0, 0.05 * db);
  }
  return factor;
}

void MMultiBandProcessor::TakeDryWet(Piece& piece) noexcept {
  // Fully wet wins when both options are set. Neither option touches the record's previous value,
  // which stays where the last ramp left it.
  if (bands_.dryWet100 != 0) {
    piece.w0 = piece.w1 = 1.0f;
  } else if (bands_.dryWet0 != 0) {
    piece.w0 = piece.w1 = 0.0f;
  } else {
    const double v = bands_.dryWet.GetEffectiveFloat();
    const double s = bands_.dryWet.asFloat.previousValue.Load();
    if (std::fabs(v - s) >= 1e-50) {
      piece.wStep = static_cast<float>((v - s) / piece.n);
      piece.w0 = static_cast<float>(s);
      // Taken from the float step, so it is what the mixing formula gives at sample n. From 0.2 to
      // 0.6 over four samples the step is 0.1, the samples use 0.2 to 0.5, and w1 is 0.6.
      piece.w1 = static_cast<float>(piece.n) * piece.wStep + piece.w0;
      bands_.dryWet.asFloat.previousValue = v;
      piece.wetRamp = true;
    } else {
      piece.w0 = piece.w1 = static_cast<float>(v);
    }
  }
}

MMultiBandProcessor::GainRamp MMultiBandProcessor::TakeBandGain(const Piece& piece, int32_t b) noexcept {
  const double gs = gainStart_[b];
  const double gc = bands_.gainFactors[b];
  double g0, g1;
  if (bands_.dryWetAffectsInputGain == 0) {
    g0 = piece.in0 * gs;
    g1 = piece.in1 * gc;
  } else {
    // The band gain fades towards 1 as the mix gets drier, while the input gain applies in full:
    // wet 0.5, band gain 2 and input gain 1 give 1.5, where the branch above gives 2.
    g0 = (piece.w0 * gs + (1.0 - piece.w0)) * piece.in0;
    g1 = ((1.0 - piece.w1) + piece.w1 * gc) * piece.in1;
  }
  // The next piece starts where this one ends, so a second call for the same band in one piece
  // would lose the ramp.
  gainStart_[b] = gc;
  return {static_cast<float>(g0), static_cast<float>((g1 - g0) / piece.n)};
}

void MMultiBandProcessor::FeedBandInput(const Piece& piece, int32_t b, float* const* inputs, GainRamp gain) {
  const int32_t n = piece.n;
  float* const* bandInputs = piece.bandInputs;
  const bool crossover = piece.split && !piece.expanded;
  if (crossover && !piece.linear) {
    for (int32_t bus = 0; bus < piece.inBuses; ++bus) {
      for (int32_t c = 0; c < piece.channels; ++c) {
        const int32_t slot = bus * kSlotsPerBus + c;
        const double* band = buffers_[slot].split.data() + size_t(b) * SplitStride(maxBlock_);
        // Band b lies b strides into the split buffer, the same spacing SplitIIR wrote with. Gain
        // and conversion to float happen in one pass.
        ConvertWithGainRamp(bandInputs[slot], band, n, gain.start, gain.step);
      }
    }
    return;
  }
  for (int32_t bus = 0; bus < piece.inBuses; ++bus) {
    for (int32_t c = 0; c < piece.channels; ++c) {
      const int32_t slot = bus * kSlotsPerBus + c;
      if (inputs[slot] != nullptr) {
        ScaleWithRamp(bandInputs[slot], inputs[slot], n, gain.start, gain.step);
      } else {
        std::fill_n(bandInputs[slot], n, 0.0f);
      }
      // Linear phase filters in place, after the gain, unlike the IIR path. Silent slots go
      // through it too, so the queues of all channels advance by the same number of samples.
      if (crossover)
        bands_.linearPhaseCrossoverDesign.ProcessBand(*linearStates_[slot], b, bandInputs[slot], bandInputs[slot], n);
    }
  }
}

MMultiBandProcessor::PanRamp MMultiBandProcessor::TakeBandPan(const Piece& piece, int32_t b) noexcept {
  const double ps = panStart_[b];
  const double pc = bands_.panoramas[b];
  // Advanced before the channel check, so the stored value follows the band even where no panning
  // is done.
  panStart_[b] = pc;
  PanRamp pan;
  if (piece.channels != 2) return pan;
  double p0 = ps, p1 = pc;
  if (bands_.dryWetAffectsInputPan != 0) {
    p0 = piece.w0 * ps;
    p1 = piece.w1 * pc;
  }
  const double pStep = (p1 - p0) / piece.n;
  // A panorama that starts in the centre still acts when it is moving: from 0 to 0.5 over 100
  // samples the start is 0 but the step is 0.005.
  pan.acts = std::fabs(p0) >= 1e-50 || std::fabs(pStep) >= 1e-50;
  pan.start = p0;
  pan.step = std::fabs(pStep) >= 1e-50 ? pStep : 0.0;
  return pan;
}

void MMultiBandProcessor::PanBand(const Piece& piece, PanRamp pan) noexcept {
  // Going on means that there are exactly two channels, so slot + 1 exists, and that the direct
  // route was not taken, so the buffers changed in place are the processor's own.
  if (!pan.acts) return;
  for (int32_t bus = 0; bus < piece.inBuses; ++bus) {
    const int32_t slot = bus * kSlotsPerBus;
    PanPair(piece.bandInputs[slot], piece.bandInputs[slot + 1], piece.n, pan.start, pan.step);
  }
}

void MMultiBandProcessor::PointOutputs(float** bandOutputs, float* const* outputs, int32_t outBuses,
                                       int32_t channels) noexcept {
  for (int32_t bus = 0; bus < outBuses; ++bus)
    for (int32_t c = 0; c < channels; ++c) bandOutputs[bus * kSlotsPerBus + c] = outputs[bus * kSlotsPerBus + c];
}

void MMultiBandProcessor::PointDirectInputs(float* const* inputs, int32_t inBuses, int32_t channels,
                                            int32_t n) noexcept {
  for (int32_t bus = 0; bus < inBuses; ++bus) {
    for (int32_t c = 0; c < channels; ++c) {
      const int32_t slot = bus * kSlotsPerBus + c;
      float* input = inputs[slot];
      if (input == nullptr) {
        input = bandInputs_[slot];
        std::fill_n(input, n, 0.0f);
      }
      directInputs_[slot] = input;
    }
  }
}

// Asked before the effect runs, since it decides where the effect reads from. A true result skips
// MixBand, so each condition rules out one of its jobs: summing, bypass, mute, metering and dry
// mixing. A new job there needs a condition here.
bool MMultiBandProcessor::PassesAsItIs(const Piece& piece, int32_t b) const noexcept {
  // A lone band fully wet, heard as it is and unmetered: its output is
  // already where it belongs.
  return !piece.split && bands_.bypass[b] == 0 && bands_.mute[b] == 0 && !piece.metersActive && !piece.wetRamp &&
         std::fabs(piece.w0 - 1.0f) < 1e-20f;
}

void MMultiBandProcessor::RunBandEffect(float* const* bandInputs, float* const* bandOutputs, int32_t n, int32_t b,
                                        const MPluginProcessingInfo* info) {
  MAudioEffectPlugin* effect = effects_[b];
  if (effect != nullptr) {
    RecalculateIfNeeded(*effect);
    // A piece no longer than one sub-block has nothing to step and goes to the effect whole.
    if (rampSteps_ != nullptr && n > rampSteps_->sub && rampSteps_->ramps(rampSteps_->context, b)) {
      RunSteppedEffect(*effect, bandInputs, bandOutputs, n, b, info);
      return;
    }
    effect->Process(info, bandInputs, bandOutputs, n);
    return;
  }
  for (int32_t slot = 0; slot < kSlots; ++slot) {
    if (bandOutputs[slot] == nullptr) continue;
    if (bandInputs[slot] != nullptr) {
      std::copy_n(bandInputs[slot], n, bandOutputs[slot]);
    } else {
      // An output without a matching input, as when there are more output than input buses, gets
      // silence instead of old buffer contents.
      std::fill_n(bandOutputs[slot], n, 0.0f);
    }
  }
}

void MMultiBandProcessor::MixBand(Piece& piece, int32_t b, float* const* outputs) noexcept {
  const int32_t n = piece.n;
  const float w0 = piece.w0;
  const float wStep = piece.wStep;
  const bool bypassed = bands_.bypass[b] != 0;
  const bool muted = bands_.mute[b] != 0;
  for (int32_t bus = 0; bus < piece.outBuses; ++bus) {
    for (int32_t c = 0; c < piece.channels; ++c) {
      const int32_t slot = bus * kSlotsPerBus + c;
      float* out = piece.bandOutputs[slot];
      const float* dry = piece.bandInputs[slot];
      if (out == nullptr) {
        piece.results[slot] = nullptr;
        continue;
      }
      // Without a dry signal the effect's output stays at full level, whatever the mix. Otherwise
      // dry is the band's input after gain and panorama: wet 0.25, effect 0.8 and dry 0.4 give 0.2
      // + 0.3 = 0.5.
      if (dry != nullptr) {
        if (piece.wetRamp) {
          for (int32_t i = 0; i < n; ++i) {
            const float w = w0 + static_cast<float>(i) * wStep;
            out[i] = (1.0f - w) * dry[i] + w * out[i];
          }
        } else if (std::fabs(w0 - 1.0f) >= 1e-20f) {
          for (int32_t i = 0; i < n; ++i) out[i] = w0 * out[i] + (1.0f - w0) * dry[i];
        }
      }
      // A bypassed band is heard as its own input, so its gain and panorama still apply. The
      // effect has run all the same, which keeps its state going for when the bypass ends.
      float* result = bypassed && dry != nullptr ? piece.bandInputs[slot] : out;
      piece.results[slot] = result;
      if (muted) {
        // With one band the output is the band: muting it silences it.
        if (!piece.split) std::fill_n(outputs[slot], n, 0.0f);
      } else if (piece.split) {
        float* sum = At(buffers_[slot].bandSum);
        AddTo(sum, result, n);
      } else if (bypassed && result != outputs[slot]) {
        std::copy_n(result, n, outputs[slot]);
      }
    }
  }
  // Has to happen before the next band runs, because the bands share the buffers the results point
  // into.
  if (piece.metersActive) {
    MPeakMeterLevels* meter = meters.BandMeter(b);
    if (muted) {
      meters.FeedSilence(meter, piece.channels, n);
    } else {
      meters.Feed(meter, piece.results, piece.channels, n);
    }
  }
}

void MMultiBandProcessor::ApplyOutputGain(const Piece& piece, float* const* outputs) noexcept {
  const int32_t n = piece.n;
  const double out0 = piece.out0;
  const double out1 = piece.out1;
  const bool outGain = std::fabs(out0 - 1.0) >= 1e-50 || std::fabs(out1 - 1.0) >= 1e-50;
  // Unsplit and at unity: the outputs are final.
  if (!outGain && !piece.split) return;
  // Set to exactly 0 when the gain rests, which the comparison below relies on.
  const float outStep = std::fabs(out1 - out0) < 1e-50 ? 0.0f : static_cast<float>((out1 - out0) / n);
  for (int32_t bus = 0; bus < piece.outBuses; ++bus) {
    for (int32_t c = 0; c < piece.channels; ++c) {
      const int32_t slot = bus * kSlotsPerBus + c;
      // A split block gets its gain in the sum buffer and is then copied out; an unsplit one is
      // scaled in place in the host's output, which may be null.
      float* result = piece.split ? At(buffers_[slot].bandSum) : outputs[slot];
      if (result == nullptr) continue;
      if (outGain) {
        if (outStep == 0.0f) {
          const float g = static_cast<float>(out0);
          for (int32_t i = 0; i < n; ++i) result[i] *= g;
        } else {
          ScaleWithRamp(result, result, n, static_cast<float>(out0), outStep);
        }
      }
      if (piece.split && outputs[slot] != nullptr) std::copy_n(result, n, outputs[slot]);
    }
  }
}

void MMultiBandProcessor::ProcessBypassed(float* buffer, int32_t n, int32_t slot) noexcept {
  if (buffer == nullptr || n <= 0 || slot < 0 || slot >= kSlots) return;
  // With one band or with linear phase the buffer is left unchanged, as no IIR split is in use.
  if (bands_.GetBandCount() <= 1 || bands_.linearPhaseActive != 0) return;
  MIIRCrossoverChannelState* state = iirStates_[slot].get();
  // Null for slots Prepare made no state for, such as buses the band effects do not read.
  if (state == nullptr) return;
  // This is the same channel state SplitIIR uses for the slot, so the next Prepare has to release
  // it as well.
  iirRan_[slot] = true;
  bands_.iirCrossover.ProcessBypassed(*state, buffer, n);
}

void MMultiBandProcessor::FeedMeter(int32_t meter, float* const* slots, int32_t n) noexcept {
  // The index is checked before it reaches meters.items, and with the meters inactive the signal
  // is not read.
  if (!meters.IsActive() || meter < 0 || meter >= MMultiBandMeterGroup::kMeterCount) return;
  meters.Feed(meters.items[meter], slots, channels_, n);
}
