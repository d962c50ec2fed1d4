#pragma once
// The audio-processing effect: an MPlugin that also answers the audio
// commands 100 to 107 and holds its channel count and sample rate.
//
//   100 prepare (entry 0: channels; entry 1: const double* sample rate;
//       entry 2, optional: the longest block Process will be handed, which
//       above 0 replaces maximumBlockSize):
//       Prepare, Recalculate, ResetParameterRamps -> Prepare's result.
//       A channel count outside 0..8, a null rate or a rate that is not a
//       positive number answers -1 and prepares nothing.
//   101 process (entries 0 to 2: info, inputs, outputs; entry 3: samples)
//       -> 0 (-1 and nothing processed for a negative count)
//   102 IsSilent, 103 GetLatency, 105 GetTailSize -> their results
//   104 AdvancePosition (entry 0: samples) -> 0
//   106 ProcessUpdate, 107 InitProcessingGUI -> 0
//   anything else: MPlugin::Dispatch.

#include "plugin/MPlugin.h"

#include <cstdint>

// The host time handed to an effect's Process for every block. Its first
// two fields are what synchronisation reads; negative values are unknown.
struct MPluginProcessingInfo {
  double tempo = -1.0;     // beats per minute
  double position = -1.0;  // musical position of the block, quarter notes
  double barStart = -1.0;
  int32_t numerator = -1;
  int32_t denominator = -1;
};

class MAudioEffectPlugin : public MPlugin {
 public:
  enum AudioCommand : int32_t {
    CommandPrepare = 100,
    CommandProcess = 101,
    CommandIsSilent = 102,
    CommandGetLatency = 103,
    CommandAdvancePosition = 104,
    CommandGetTailSize = 105,
    CommandProcessUpdate = 106,
    CommandInitProcessingGUI = 107,
  };
  static constexpr int32_t kMaxChannels = 8;
  // The longest block an effect is prepared for unless its host says more.
  static constexpr int32_t kDefaultMaximumBlock = 4096;
  // The most a host may ask an effect to prepare for.
  static constexpr int32_t kMaximumBlockLimit = 1 << 20;

  int64_t Dispatch(int32_t command, MPluginCallArgs& args) override;

  // --- slots 21 to 28 --------------------------------------------------------
  // Audio set-up (not concurrent with Process). Stores both; 0. Effects
  // size what their processing touches for maximumBlockSize here.
  virtual int32_t Prepare(int32_t channels, double sampleRate);
  // GUI thread (command 107).
  virtual void InitProcessingGUI() {}
  // Audio thread: no allocation, no blocking; blocks of up to
  // maximumBlockSize samples (an effect takes longer ones in pieces).
  virtual void Process(const MPluginProcessingInfo* info, float* const* inputs, float* const* outputs,
                       int32_t samples) = 0;
  // Command 106.
  virtual void ProcessUpdate() {}
  // Audio thread. 1 when the effect's output has died away.
  virtual int32_t IsSilent() { return 0; }
  virtual int32_t GetLatency() { return 0; }
  // Samples of output after the input stops; negative: endless.
  virtual int32_t GetTailSize() { return 0; }
  // Audio thread: the host skipped `samples` without processing them.
  virtual void AdvancePosition(int32_t /*samples*/) {}

  int32_t channelCount = 0;  // 0 until Prepare
  double sampleRate = 0.0;
  // Set before Prepare by its host (command 100's entry 2): the processing
  // core's GetMaximumProcessBlock, or the adapter's sub-block limit.
  int32_t maximumBlockSize = kDefaultMaximumBlock;
};
