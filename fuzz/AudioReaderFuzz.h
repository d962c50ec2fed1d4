#pragma once
// The shared body of the audio-file reader fuzz targets: the bytes as a
// memory stream, one read, and the checks every loaded buffer must pass.

#include "dsp/audiofiles/MAudioData.h"
#include "foundation/MException.h"
#include "streams/MMemoryStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

template <typename Reader>
int FuzzAudioReader(const uint8_t* data, size_t size, Reader reader) {
  if (size > (1 << 20)) return 0;
  MMemoryStream input;
  input.AttachBuffer(const_cast<uint8_t*>(data), static_cast<int32_t>(size));
  MAudioData audio;
  try {
    reader(audio, input);
  } catch (const MException&) {
    return 0;
  }
  if (audio.length < 0 || audio.channelCount > MAudioData::kMaxChannels) std::abort();
  for (int32_t c = 0; c < audio.channelCount && audio.length > 0; ++c) {
    const float* samples = audio.channels[c];
    // Every sample and both guards must be inside the allocation.
    if (samples == nullptr || samples[-1] != 0.0f || samples[audio.length] != 0.0f) std::abort();
    volatile float sum = 0.0f;
    for (int32_t i = 0; i < audio.length; ++i) sum = sum + samples[i];
  }
  return 0;
}
