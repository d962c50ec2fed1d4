#pragma once
// A buffer of up to eight channels of 32-bit float samples, with the rate
// and sample format of the file it came from. Each channel array has one
// 0 sample before index 0 and one after index length - 1, so interpolating
// readers may step one sample past either end.
//
// Not thread-safe: one owner thread at a time (file loading runs on the
// caller's thread and touches only the given buffer).

#include "foundation/MAttachedDataTable.h"
#include "foundation/MString.h"

#include <cstdint>

class MBitmap;
struct MColor;

class MAudioData {
 public:
  static constexpr int32_t kMaxChannels = 8;

  MAudioData() = default;
  ~MAudioData();
  // Deep copies of the samples and the format fields; the copy owns its
  // arrays, also when the source's are external. The attached data stays
  // each buffer's own. Throws like SetSize when memory runs out.
  MAudioData(const MAudioData& other);
  MAudioData& operator=(const MAudioData& other);

  // Reallocates the channel arrays for a new shape; the samples are not
  // cleared. Nothing happens when the shape is unchanged and
  // forceReallocate is clear. A channel count below 1 allocates nothing.
  // Throws MException for more than kMaxChannels channels, a negative
  // length, or when memory runs out (the buffer is then empty).
  void SetSize(int32_t channelCount, int32_t length);
  // Sets shape and rate; the arrays (and their samples) are kept when shape
  // and rate are unchanged and forceReallocate is clear. clear zeroes every
  // channel.
  void Set(int32_t channelCount, double sampleRate, int32_t length, bool clear);
  // Frees the arrays (unless external) and zeroes the pointers, length,
  // allocatedLength, forceReallocate and external. The readers start here.
  void Empty();

  // The waveform picture of samples first..last of every channel, time
  // across (or, vertical, up) the bitmap, the values bottom..top over the
  // other axis through value scale 0 to 4 (identity, magnitude, square,
  // 90 dB, 120 dB). With several channels the even ones are drawn in
  // colorB and the odd ones in colorA; a single one in black. Throws
  // "Bitmap is not initialized." for a bitmap without pixels. Drawn by
  // the installed MWaveformDrawing; nothing while none is installed.
  void DrawWaveform(MBitmap& bitmap, bool vertical, int32_t first, int32_t last, float bottom, float top,
                    const MColor* colorA, const MColor* colorB, int32_t scale) const;

  // Meaning lies with the signal generator's use of the buffer.
  int32_t header = 1;
  float* channels[kMaxChannels] = {};
  float* allocations[kMaxChannels] = {};
  int32_t length = 0;  // samples per channel
  double sampleRate = 44100.0;
  int32_t channelCount = 1;
  float amplitude = 0.0f;  // the peak a framework-format file declares
  int32_t allocatedLength = 0;
  int32_t bitsPerSample = 16;
  uint8_t floatingPoint = 1;
  int32_t forceReallocate = 0;
  MString name;
  // The channel arrays belong to someone else and are never freed here.
  uint8_t external = 0;
  MAttachedDataTable<8> attachedData;

 private:
  void FreeArrays() noexcept;
};
