// MAudioPlugin: how the plug-in describes its buses, the channel counts it
// processes under each channel mode, and the completion of a block's bus
// tables so that every slot points at usable memory.

#include "foundation/MException.h"
#include "plugin/MAudioPlugin.h"

#include <algorithm>
#include <cstring>

namespace {

// Name, alternative name, short name and help text of each mode, at mode,
// mode + 8, mode + 16 and mode + 24.
const char* const kChannelModeTexts[32] = {
    "Left + Right",
    "Left",
    "Right",
    "Mono",
    "Stereo",
    "Mono + Stereo",
    "Left + Right (neg)",
    "Surround",
    "Left + Right",
    "Left",
    "Right",
    "Mid",
    "Side",
    "Mid + Side",
    "Left + Right (neg)",
    "Surround",
    "L+R",
    "L",
    "R",
    "M",
    "S",
    "M+S",
    "L+R-",
    "7.1",
    "Default setting for stereo (or mono) processing.",
    "Processes the left channel only.",
    "Processes the right channel only.",
    "Processes mono content.",
    "Processes stereo content.",
    "Processes mono & stereo contents separately.",
    "Processes both channels, but inverts the right one.",
    "Surround processing of up to 8 channels.",
};

constexpr int32_t kInputLimits[8] = {2, 1, 1, 1, 1, 2, 2, 8};
constexpr int32_t kOutputLimits[8] = {2, 2, 2, 2, 2, 2, 2, 8};

bool IsMode(int32_t mode) { return mode >= 0 && mode < MAudioPlugin::kChannelModeCount; }

}  // namespace

MString MAudioPlugin::GetChannelModeText(int32_t mode, ChannelModeText kind) {
  if (!IsMode(mode) || kind < ModeName || kind > ModeHelp) return MString();
  return MString(kChannelModeTexts[mode + 8 * kind]);
}

int32_t MAudioPlugin::GetChannelModeInputLimit(int32_t mode) { return kInputLimits[IsMode(mode) ? mode : 0]; }
int32_t MAudioPlugin::GetChannelModeOutputLimit(int32_t mode) { return kOutputLimits[IsMode(mode) ? mode : 0]; }
bool MAudioPlugin::IsMidSideChannelMode(int32_t mode) { return mode >= 3 && mode <= 6; }

void MAudioPlugin::SetChannels(int32_t inputs, int32_t outputs) {
  hostInputCount = inputs;
  hostOutputCount = outputs;
  const int32_t larger = std::max(inputs, outputs);
  if (larger == activeChannelCount) return;
  activeChannelCount = larger;
  InitProcessing();
}

int32_t MAudioPlugin::GetInputBusCount() {
  return channelsPerBus > 0 ? inputChannelNames.GetCount() / channelsPerBus : 0;
}

int32_t MAudioPlugin::GetOutputBusCount() {
  return channelsPerBus > 0 ? outputChannelNames.GetCount() / channelsPerBus : 0;
}

int32_t MAudioPlugin::GetInputChannelCount() {
  if (inputChannelNames.IsEmpty()) return 0;
  const int32_t c = activeChannelCount < 0 ? channelsPerBus : activeChannelCount;
  return std::min(c, inputLimit);
}

// The same test on the input names as the input count: this is the
// number of input channels in use per bus.
int32_t MAudioPlugin::GetOutputChannelCount() {
  if (inputChannelNames.IsEmpty()) return 0;
  const int32_t c = activeChannelCount < 0 ? channelsPerBus : activeChannelCount;
  return std::min(c, outputLimit);
}

int32_t MAudioPlugin::GetMaxOutputChannelCount() {
  const int32_t c = activeChannelCount < 0 ? channelsPerBus : activeChannelCount;
  return std::min(c, outputLimit);
}

int32_t MAudioPlugin::GetProcessChannelCount() {
  const int32_t c = activeChannelCount < 0 ? channelsPerBus : activeChannelCount;
  if (!IsMidSideChannelMode(activeChannelMode)) return std::min(c, inputLimit);
  return cachedOutputChannelCount == 2 ? inputLimit : c;
}

// audio thread: InitProcessing sized the fill buffers for the prepared block,
// so the pieces of block processing grow nothing.
void MAudioPlugin::FixAudioBuffers(float** channels, int32_t hostChannels, int32_t busCount, bool isInput,
                                   int32_t samples) {
  CallGuarded("MAudioPlugin::FixAudioBuffers", [&] {
    if (hostChannels == 0 || channels == nullptr || samples < 0) return;
    SampleBuffer& fill = isInput ? silenceBuffer : discardBuffer;
    fill.Grow(std::max(samples, 1));
    float* const fillData = fill.GetData();
    // Zeroed for every block: whatever a later stage wrote into a missing
    // input's buffer, it reads as silence again.
    if (isInput && samples > 0) std::memset(fillData, 0, sizeof(float) * size_t(samples));
    const int32_t n = std::clamp(channelsPerBus, 0, 8);
    const int32_t buses = std::clamp(busCount, 0, kMaxBuses);
    for (int32_t b = 0; b < buses; ++b) {
      float** bus = channels + b * 8;
      const bool partial = hostChannels >= 1 && hostChannels < n;
      const int32_t present = partial ? hostChannels : n;
      if (bus[0] == nullptr) {
        for (int32_t c = 0; c < n; ++c) bus[c] = fillData;
        continue;
      }
      for (int32_t c = 1; c < present; ++c)
        if (bus[c] == nullptr) bus[c] = bus[c - 1];
      for (int32_t c = present; c < n; ++c) bus[c] = fillData;
      // A mono input feeds both channels, through a copy of its own.
      if (partial && isInput && hostChannels == 1 && n == 2) {
        SampleBuffer& copy = monoCopyBuffers[b];
        copy.Grow(std::max(samples, 1));
        if (samples > 0) std::memcpy(copy.GetData(), bus[0], sizeof(float) * size_t(samples));
        bus[1] = copy.GetData();
      }
    }
  });
}

// InitProcessing, for the prepared block; on the audio thread a piece of at
// most that size finds the room there.
void MAudioPlugin::UpdateProcessingBuffers(int32_t samples) {
  const int32_t m = std::clamp(std::max(cachedOutputChannelCount, cachedMaxOutputChannelCount), 0, 8);
  const int32_t buses = std::clamp(std::max(GetInputBusCount(), GetOutputBusCount()), 0, kMaxBuses);
  for (int32_t b = 0; b < buses; ++b) {
    for (int32_t c = 0; c < m; ++c) {
      const int32_t slot = b * 8 + c;
      processingBuffers[slot].Grow(samples);
      processingTable_[slot] = processingBuffers[slot].GetData();
    }
  }
}
