#pragma once
// Interleaved raw samples, as the WAVE, AIFF and MPEG readers end up with
// them, into the float channels of an MAudioData.

#include <cstdint>

class MAudioData;

// bytes holds little-endian interleaved frames of 8-bit unsigned, 16- or
// 24-bit signed, or 32-bit signed or float samples. Sizes audio to the whole
// frames in byteCount (a partial last frame is ignored) and fills every
// channel, integers scaled to -1 .. +1; the rate is the caller's to set.
// Throws MException "Invalid source bitrate." for any other width before
// audio is touched, and for a channel count outside 1 .. 8 or more frames
// than a buffer holds.
void ConvertRawSamples(MAudioData& audio, const uint8_t* bytes, int64_t byteCount, int32_t bitsPerSample,
                       int32_t channelCount, bool isFloat);

// Reverses the byte order of every whole sample of 2, 3 or 4 bytes in place;
// other widths are left alone.
void ByteSwapSamples(uint8_t* bytes, int64_t byteCount, int32_t bytesPerSample);

// left[i] = interleaved[2i], right[i] = interleaved[2i + 1] for i < count / 2,
// as 32-bit words, so floats and integers alike.
void DeinterleaveStereo(void* left, void* right, const void* interleaved, int32_t count);

// The scales, each the 32-bit float nearest 1/127, 1/32767 and 1/8388607;
// 32-bit integers use one just above 2^-31, mono as a float and several
// channels as a double.
constexpr float kScale8Bit = 0.007874015718698502f;
constexpr float kScale16Bit = 3.0518509447574615e-05f;
constexpr float kScale24Bit = 1.1920930376163597e-07f;
constexpr float kScale32BitMono = 4.656613428188905e-10f;      // bits 0x30000001
constexpr double kScale32BitChannels = 4.656613150633165e-10;  // bits 0x3E00000010000010
