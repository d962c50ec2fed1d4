/*
 * Rearranges a block's channels so that the processing between Prepare and Complete finds them as
 * the mode needs. For pairs, Prepare encodes, inverts or swaps in the caller's own buffers and
 * tables and arms Complete, which fills the dry channel and undoes the swap and the encoding. For
 * a surround subset it hands out compacted tables instead and deals with the left-out channels at
 * once, so Complete has nothing to do.
 */
#include "plugin/MChannelModes.h"

#include "dsp/filters/BlockOperations.h"
#include "dsp/kernels/VectorKernels.h"
#include "platform/dsp/vector_ops.h"
#include "plugin/DelayQueue.h"

#include <algorithm>
#include <utility>

namespace {

namespace platform = vellisant::platform;

bool IsMidSide(int32_t mode) {
  return mode == MChannelModes::Mono || mode == MChannelModes::Stereo || mode == MChannelModes::MonoStereo;
}

// Swapping the pointers puts the second channel of the pair in the first slot without copying
// samples.
bool SwapsPair(int32_t mode) { return mode == MChannelModes::Right || mode == MChannelModes::Stereo; }

// Depends on the order of the mode values: a mode placed between Left and Stereo gets a dry
// channel too.
bool HasDryChannel(int32_t mode) { return mode >= MChannelModes::Left && mode <= MChannelModes::Stereo; }

}  // namespace

MChannelModes::MChannelModes() {
  std::fill(surround_, surround_ + 8, true);
  std::fill(compactedInput_, compactedInput_ + kSlots, nullptr);
  std::fill(compactedOutput_, compactedOutput_ + kSlots, nullptr);
}

void MChannelModes::SetMode(int32_t mode, const bool* surroundChannels) {
  mode_ = std::clamp(mode, int32_t(LeftRight), int32_t(Surround));
  surroundCount_ = 0;
  for (int32_t c = 0; c < 8; ++c) {
    surround_[c] = surroundChannels == nullptr || surroundChannels[c];
    if (surround_[c]) ++surroundCount_;
  }
  // Complete must not undo a preparation made under another mode.
  armed_ = false;
}

void MChannelModes::ResetMonoDelay(int32_t length) { ResetDelayQueue(monoDelay_, length); }

void MChannelModes::ResetSurroundDelays(int32_t length, int32_t buses, int32_t channels) {
  buses = std::clamp(buses, int32_t(0), kBuses);
  channels = std::clamp(channels, int32_t(0), kSlotsPerBus);
  for (int32_t b = 0; b < buses; ++b) {
    for (int32_t c = 0; c < channels; ++c) ResetDelayQueue(surroundDelays_[b * kSlotsPerBus + c], length);
  }
}

void MChannelModes::Prepare(float**& input, float**& output, int32_t n, int32_t inputBuses, int32_t outputBuses,
                            int32_t inChannels, int32_t outChannels) {
  armed_ = false;
  if (mode_ == LeftRight || n <= 0 || input == nullptr || output == nullptr) return;
  inputBuses = std::clamp(inputBuses, int32_t(0), kBuses);
  outputBuses = std::clamp(outputBuses, int32_t(0), kBuses);

  // Two channels in one buffer can't be encoded in place: the second result would overwrite the
  // first.
  if (inChannels == 2 && input[0] != input[1] && output[0] != output[1]) {
    for (int32_t b = 0; b < inputBuses; ++b) {
      const int32_t l = b * kSlotsPerBus;
      const int32_t r = l + 1;
      if (IsMidSide(mode_)) MidSideEncode(input[l], input[r], input[l], input[r], n);
      if (mode_ == LeftRightNeg) ScaleFloats(input[r], n, -1.0f);
      if (SwapsPair(mode_)) {
        std::swap(input[l], input[r]);
        if (b < outputBuses) std::swap(output[l], output[r]);
      }
    }
    armed_ = true;
    armedBuses_ = std::min(inputBuses, outputBuses);
    return;
  }

  const int32_t inUse = std::clamp(std::max(inChannels, outChannels), int32_t(0), kSlotsPerBus);
  if (mode_ != Surround || surroundCount_ == inUse) return;
  for (int32_t b = 0; b < inputBuses; ++b) {
    const int32_t base = b * kSlotsPerBus;
    int32_t k = 0;
    for (int32_t c = 0; c < inUse; ++c) {
      const int32_t s = base + c;
      // With six channels in use and only channel 3 not selected, slots 0, 1, 2, 4 and 5 move to 0
      // to 4 of the bus, and channel 3 goes from input to output through its own delay.
      if (surround_[c]) {
        compactedInput_[base + k++] = input[s];
      } else if (b < outputBuses && output[s] != input[s]) {
        DelayThroughQueue(surroundDelays_[s], input[s], output[s], n);
      }
    }
  }
  for (int32_t b = 0; b < outputBuses; ++b) {
    const int32_t base = b * kSlotsPerBus;
    int32_t k = 0;
    for (int32_t c = 0; c < inUse; ++c) {
      const int32_t s = base + c;
      if (surround_[c]) {
        compactedOutput_[base + k++] = output[s];
      } else if (b >= inputBuses && output[s] != input[s] && output[s] != nullptr) {
        // This bus has no input to pass on, so a left-out channel is silenced.
        platform::zero_f32(output[s], n);
      }
    }
  }
  // The caller's tables keep their entries; its pointers now lead to this object's tables, which a
  // later Prepare may rewrite.
  input = compactedInput_;
  output = compactedOutput_;
}

void MChannelModes::Complete(float** input, float** output, int32_t n, int32_t outputBuses,
                             const DryChannelHook& hook) {
  if (!armed_) return;
  armed_ = false;
  // An output bus without an input bus was never prepared: nothing to undo.
  const int32_t buses = std::min(std::clamp(outputBuses, int32_t(0), kBuses), armedBuses_);
  for (int32_t b = 0; b < buses; ++b) {
    const int32_t l = b * kSlotsPerBus;
    const int32_t r = l + 1;
    if (HasDryChannel(mode_)) {
      DelayThroughQueue(monoDelay_, input[r], output[r], n);
      if (hook.call != nullptr) hook.call(hook.context, output[r], n, 1);
    }
    // The swap comes before decoding: in Stereo mode the side signal sat in the first slot, and
    // the decoder takes mid first and side second.
    if (SwapsPair(mode_)) {
      std::swap(input[l], input[r]);
      std::swap(output[l], output[r]);
    }
    if (IsMidSide(mode_)) MidSideDecode(output[l], output[r], output[l], output[r], n);
  }
}
