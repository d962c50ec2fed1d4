#pragma once
// The channel modes around the plug-in's processing: which channels the
// effect sees and how its output is put back. Stereo modes work on the
// pair of every bus (left, right, mid, side, mid + side, right inverted);
// surround hands the effect only the chosen positions of up to eight. The
// channels an effect does not process pass through dry, delayed by the
// plug-in's latency so they stay aligned with the processed ones.
//
// Tables are bus pointer tables: channel c of bus b in slot b * 8 + c, 128
// slots. Threads: Prepare and Complete on the audio thread (they allocate
// nothing); the Reset operations while processing is being initialised.

#include "foundation/MArrayQueue.h"

#include <cstdint>

class MChannelModes {
 public:
  static constexpr int32_t kSlotsPerBus = 8;
  static constexpr int32_t kSlots = 128;
  static constexpr int32_t kBuses = kSlots / kSlotsPerBus;

  enum Mode : int32_t {
    LeftRight = 0,
    Left = 1,
    Right = 2,
    Mono = 3,          // mid
    Stereo = 4,        // side
    MonoStereo = 5,    // mid + side
    LeftRightNeg = 6,  // right inverted
    Surround = 7,
  };

  // Slot 43 of the plug-in: gets the dry channel of modes 1 to 4 (after its
  // delay) with channel index 1, for any phase compensation it needs.
  struct DryChannelHook {
    void* context = nullptr;
    void (*call)(void* context, float* buffer, int32_t samples, int32_t channel) = nullptr;
  };

  MChannelModes();
  MChannelModes(const MChannelModes&) = delete;
  MChannelModes& operator=(const MChannelModes&) = delete;

  // --- set-up (processing initialisation) -----------------------------------
  // The mode for the following blocks, with the processed surround
  // positions of mode 7 (eight flags) and their count.
  void SetMode(int32_t mode, const bool* surroundChannels);
  int32_t GetMode() const { return mode_; }
  int32_t GetSurroundCount() const { return surroundCount_; }
  bool IsSurroundChannel(int32_t position) const { return surround_[position & 7]; }

  // The dry channel's delay: exactly `length` zero samples.
  void ResetMonoDelay(int32_t length);
  // The delay of the left-out surround channels of slots b * 8 + c,
  // b < buses, c < channels: `length` zero samples each.
  void ResetSurroundDelays(int32_t length, int32_t buses, int32_t channels);

  MArrayQueue<float>& GetMonoDelay() { return monoDelay_; }
  MArrayQueue<float>& GetSurroundDelay(int32_t slot) { return surroundDelays_[slot]; }

  // --- audio thread ---------------------------------------------------------
  // Before the processing of one block of n samples. inChannels and
  // outChannels are the channels in use per bus (input and output). The
  // stereo modes rewrite the inputs in place and may swap table entries;
  // surround may point the tables at its compacted ones.
  void Prepare(float**& input, float**& output, int32_t n, int32_t inputBuses, int32_t outputBuses, int32_t inChannels,
               int32_t outChannels);
  // After the last processing call of the block, with the tables Prepare
  // left: the dry channel, the swaps back and the mid/side decoding.
  void Complete(float** input, float** output, int32_t n, int32_t outputBuses, const DryChannelHook& hook);
  // Left + Right with nothing prepared: Prepare and Complete would do
  // nothing, and the block may leave both out.
  bool Idle() const noexcept { return mode_ == LeftRight && !armed_; }

 private:
  int32_t mode_ = LeftRight;
  bool surround_[8];
  int32_t surroundCount_ = 8;
  bool armed_ = false;
  int32_t armedBuses_ = 0;  // buses with both an input and an output
  MArrayQueue<float> monoDelay_;
  MArrayQueue<float> surroundDelays_[kSlots];
  float* compactedInput_[kSlots];
  float* compactedOutput_[kSlots];
};
