/*
 * Manages the channel arrays behind a sample buffer. SetSize is the one place that allocates,
 * FreeArrays the one that releases, and assignment and Set go through both. The two pointer tables
 * belong together: allocations holds the start of each block, while channels points one float
 * further, past the leading guard sample. Drawing is passed on to the installed MWaveformDrawing.
 */
#include "dsp/audiofiles/MAudioData.h"

#include "dsp/audiofiles/MWaveformDrawing.h"
#include "foundation/MException.h"
#include "foundation/MMemoryFunctions.h"
#include "foundation/MTranslationTable.h"

#include <cmath>
#include <cstddef>
#include <cstring>

MAudioData::~MAudioData() { FreeArrays(); }

void MAudioData::DrawWaveform(MBitmap& bitmap, bool vertical, int32_t first, int32_t last, float bottom, float top,
                              const MColor* colorA, const MColor* colorB, int32_t scale) const {
  if (MWaveformDrawing* drawing = MWaveformDrawing::Installed())
    drawing->DrawWaveform(*this, bitmap, vertical, first, last, bottom, top, colorA, colorB, scale);
}

MAudioData::MAudioData(const MAudioData& other) { *this = other; }

MAudioData& MAudioData::operator=(const MAudioData& other) {
  if (this == &other) return *this;
  FreeArrays();
  length = 0;
  // FreeArrays has just cleared this flag; without it SetSize would return early for an equal
  // shape and leave null channels.
  forceReallocate = 1;  // the shape may match what was freed
  SetSize(other.channelCount, other.length);
  for (int32_t c = 0; c < channelCount && c < kMaxChannels; ++c) {
    if (channels[c] == nullptr) continue;
    const std::size_t bytes = static_cast<std::size_t>(length) * sizeof(float);
    // A source channel without an array is copied as silence, since new blocks are not cleared.
    if (other.channels[c] != nullptr)
      std::memcpy(channels[c], other.channels[c], bytes);
    else
      std::memset(channels[c], 0, bytes);
  }
  header = other.header;
  sampleRate = other.sampleRate;
  amplitude = other.amplitude;
  bitsPerSample = other.bitsPerSample;
  floatingPoint = other.floatingPoint;
  name = other.name;
  return *this;
}

// External arrays are only forgotten, not freed. channelCount, length and sampleRate keep their
// values, so callers set length themselves.
void MAudioData::FreeArrays() noexcept {
  if (!external) {
    for (float*& block : allocations) {
      if (block != nullptr) MMemoryFunctions::Free(block);
    }
  }
  for (int32_t c = 0; c < kMaxChannels; ++c) channels[c] = allocations[c] = nullptr;
  allocatedLength = 0;
  external = 0;
  forceReallocate = 0;
}

void MAudioData::Empty() {
  FreeArrays();
  length = 0;
}

void MAudioData::SetSize(int32_t newChannelCount, int32_t newLength) {
  if (newChannelCount == channelCount && newLength == length && forceReallocate == 0) return;
  // Tested before anything is freed, so a direct call with a bad shape leaves the old samples in
  // place.
  if (newChannelCount > kMaxChannels || newLength < 0) {
    throw MException(TranslateText("Invalid audio buffer size."), MException::CodeDataReadWrite);
  }
  FreeArrays();
  length = newLength;
  channelCount = newChannelCount;
  // One guard sample on each side; computed in size_t so no length overflows.
  const std::size_t bytes = (static_cast<std::size_t>(newLength) + 2) * sizeof(float);
  for (int32_t c = 0; c < newChannelCount; ++c) {
    float* block = nullptr;
    try {
      block = static_cast<float*>(MMemoryFunctions::Alloc(bytes));
    } catch (...) {
      // Releases the channels allocated before the failure, so no half-built buffer remains.
      FreeArrays();
      length = 0;
      throw;
    }
    block[0] = 0.0f;
    block[static_cast<std::size_t>(newLength) + 1] = 0.0f;
    // For a length of 4 the block has 6 floats: the guards are at 0 and 5, and the samples run
    // from 1 to 4.
    allocations[c] = block;
    channels[c] = block + 1;
  }
  allocatedLength = newLength;
}

void MAudioData::Set(int32_t newChannelCount, double newSampleRate, int32_t newLength, bool clear) {
  // The tolerance is so small that in practice the rates must be equal.
  const bool keep = newChannelCount == channelCount && std::fabs(sampleRate - newSampleRate) < 1e-50 &&
                    newLength == length && forceReallocate == 0;
  if (!keep) {
    FreeArrays();
    length = 0;
    sampleRate = newSampleRate;
    forceReallocate = 1;  // the shape may match what was freed
    SetSize(newChannelCount, newLength);
  }
  // Kept arrays are cleared too. The guard samples lie outside this range and were zeroed when
  // allocated.
  if (clear) {
    for (int32_t c = 0; c < channelCount && c < kMaxChannels; ++c) {
      if (channels[c] != nullptr) std::memset(channels[c], 0, static_cast<std::size_t>(length) * sizeof(float));
    }
  }
}
