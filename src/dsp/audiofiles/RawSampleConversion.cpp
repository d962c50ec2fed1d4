/*
 * Turns a block of interleaved little-endian sample bytes into one float array per channel.
 * ConvertRawSamples checks the width and channel count, sizes the buffer and then picks one path
 * by width, float flag and channel count. Each integer width has a small struct whose Convert
 * decodes one sample at a byte pointer, and the loop templates take that struct as a parameter, so
 * the width is settled before a loop starts. Float mono and stereo are copied as bits, and 32-bit
 * integer mono goes through the vector kernel. Big-endian data has to pass through ByteSwapSamples
 * first.
 */
#include "dsp/audiofiles/RawSampleConversion.h"

#include "dsp/audiofiles/AudioFileSupport.h"
#include "dsp/audiofiles/MAudioData.h"
#include "dsp/kernels/VectorKernels.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Byte 128 is silence: 255 gives 127/127 = 1.0, while 0 gives -128/127, slightly below -1.
struct Unsigned8 {
  static constexpr int kBytes = 1;
  static float Convert(const uint8_t* p) { return static_cast<float>(p[0] - 128) * kScale8Bit; }
};
// The cast to int16_t restores the sign: bytes FF FF load as 65535 and become -1. The lowest
// value, -32768, lands just below -1.0.
struct Signed16 {
  static constexpr int kBytes = 2;
  static float Convert(const uint8_t* p) {
    return static_cast<float>(static_cast<int16_t>(audiofiles::LoadLE16(p))) * kScale16Bit;
  }
};
// Bytes FF FF FF become 0xFFFFFF00 in the 32-bit word, and the shift by 8 leaves -1; bytes 01 00
// 00 become 0x00000100 and then 1.
struct Signed24 {
  static constexpr int kBytes = 3;
  static float Convert(const uint8_t* p) {
    // Into the top of a 32-bit word, then an arithmetic shift sign-extends.
    const int32_t s = static_cast<int32_t>(uint32_t{p[0]} << 8 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 24) >> 8;
    return static_cast<float>(s) * kScale24Bit;
  }
};
struct Signed32 {
  static constexpr int kBytes = 4;
  static float Convert(const uint8_t* p) {
    const int32_t s = static_cast<int32_t>(audiofiles::LoadLE32(p));
    // The product is formed in double and rounded to float once; a float cannot hold every 32-bit
    // integer, so converting s first would round twice.
    return static_cast<float>(static_cast<double>(s) * kScale32BitChannels);
  }
};
struct Float32 {
  static constexpr int kBytes = 4;
  static float Convert(const uint8_t* p) {
    float v;
    // Copied rather than read through a float pointer, because p may sit at any byte address.
    std::memcpy(&v, p, sizeof v);
    return v;
  }
};

template <typename Format>
void ConvertMono(float* out, const uint8_t* in, int32_t frames) {
  for (int32_t f = 0; f < frames; ++f) out[f] = Format::Convert(in + static_cast<std::size_t>(f) * Format::kBytes);
}

template <typename Format>
void ConvertStereo(float* left, float* right, const uint8_t* in, int32_t frames) {
  for (int32_t f = 0; f < frames; ++f) {
    const uint8_t* p = in + static_cast<std::size_t>(f) * 2 * Format::kBytes;
    left[f] = Format::Convert(p);
    right[f] = Format::Convert(p + Format::kBytes);
  }
}

template <typename Format>
void ConvertChannels(float* const* out, const uint8_t* in, int32_t frames, int32_t channels) {
  // One frame in bytes, for example 6 channels of 24 bits give 18; channel c of a frame starts c *
  // kBytes into it.
  const std::size_t stride = static_cast<std::size_t>(channels) * Format::kBytes;
  for (int32_t f = 0; f < frames; ++f) {
    const uint8_t* p = in + static_cast<std::size_t>(f) * stride;
    for (int32_t c = 0; c < channels; ++c)
      out[c][f] = Format::Convert(p + static_cast<std::size_t>(c) * Format::kBytes);
  }
}

template <typename Format>
void Convert(MAudioData& audio, const uint8_t* in, int32_t frames, int32_t channels) {
  if (channels == 1) {
    ConvertMono<Format>(audio.channels[0], in, frames);
  } else if (channels == 2) {
    ConvertStereo<Format>(audio.channels[0], audio.channels[1], in, frames);
  } else {
    ConvertChannels<Format>(audio.channels, in, frames, channels);
  }
}

// The vector primitives' conversion wants aligned 32-bit words; the bytes
// may sit anywhere, so they pass through a block on the stack.
void ConvertMonoInt32(float* out, const uint8_t* in, int32_t frames) {
  int32_t block[1024];
  for (int32_t done = 0; done < frames;) {
    // Long inputs go through in pieces of at most 1024 samples: 2500 frames take 1024, 1024 and
    // 452.
    const int32_t n = std::min<int32_t>(frames - done, 1024);
    std::memcpy(block, in + static_cast<std::size_t>(done) * 4, static_cast<std::size_t>(n) * 4);
    ConvertInt32ToFloat(out + done, block, n, kScale32BitMono);
    done += n;
  }
}

}  // namespace

void ConvertRawSamples(MAudioData& audio, const uint8_t* bytes, int64_t byteCount, int32_t bitsPerSample,
                       int32_t channelCount, bool isFloat) {
  if (bitsPerSample != 8 && bitsPerSample != 16 && bitsPerSample != 24 && bitsPerSample != 32) {
    audiofiles::ThrowAudioFileError("Invalid source bitrate.");
  }
  if (channelCount < 1 || channelCount > MAudioData::kMaxChannels) {
    audiofiles::ThrowAudioFileError("Invalid channel count.");
  }
  const int64_t frameBytes = static_cast<int64_t>(channelCount) * (bitsPerSample / 8);
  // The checks above keep frameBytes at 1 or more, so the division is defined. 11 bytes of 16-bit
  // stereo are 11 / 4 = 2 frames. A negative or zero byteCount counts as no frames.
  const int64_t frameCount = byteCount > 0 ? byteCount / frameBytes : 0;
  // Has to come before the narrowing cast, which would otherwise turn a huge count into a wrong
  // length.
  if (frameCount > std::numeric_limits<int32_t>::max()) audiofiles::ThrowInvalidFileContents("Audio data too long.");
  const int32_t frames = static_cast<int32_t>(frameCount);
  audio.SetSize(channelCount, frames);
  // The buffer has already been sized to zero frames here, so empty input leaves no old samples
  // behind, and bytes is not touched.
  if (frames == 0) return;

  switch (bitsPerSample) {
    case 8:
      Convert<Unsigned8>(audio, bytes, frames, channelCount);
      break;
    case 16:
      Convert<Signed16>(audio, bytes, frames, channelCount);
      break;
    case 24:
      Convert<Signed24>(audio, bytes, frames, channelCount);
      break;
    default:
      if (isFloat && channelCount == 1) {
        // Float samples are taken over bit for bit, neither scaled nor clipped, so values beyond
        // -1 .. +1 survive.
        std::memcpy(audio.channels[0], bytes, static_cast<std::size_t>(frames) * 4);
      } else if (isFloat && channelCount == 2) {
        DeinterleaveStereo(audio.channels[0], audio.channels[1], bytes, frames * 2);
      } else if (isFloat) {
        ConvertChannels<Float32>(audio.channels, bytes, frames, channelCount);
      } else if (channelCount == 1) {
        ConvertMonoInt32(audio.channels[0], bytes, frames);
      } else {
        Convert<Signed32>(audio, bytes, frames, channelCount);
      }
      break;
  }
}

void ByteSwapSamples(uint8_t* bytes, int64_t byteCount, int32_t bytesPerSample) {
  // Single bytes have no order to reverse, so 8-bit data returns here unchanged.
  if (byteCount <= 0 || bytesPerSample < 2 || bytesPerSample > 4) return;
  const int64_t samples = byteCount / bytesPerSample;
  for (int64_t i = 0; i < samples; ++i) {
    uint8_t* p = bytes + i * bytesPerSample;
    if (bytesPerSample == 2) {
      std::swap(p[0], p[1]);
    } else if (bytesPerSample == 3) {
      // The middle byte of three stays where it is: 12 34 56 becomes 56 34 12.
      std::swap(p[0], p[2]);
    } else {
      std::swap(p[0], p[3]);
      std::swap(p[1], p[2]);
    }
  }
}

void DeinterleaveStereo(void* left, void* right, const void* interleaved, int32_t count) {
  auto* l = static_cast<uint8_t*>(left);
  auto* r = static_cast<uint8_t*>(right);
  const auto* in = static_cast<const uint8_t*>(interleaved);
  // count is in samples of both channels together, so 6 gives three pairs, and an odd last sample
  // is dropped. The copies go by bytes, so none of the three pointers needs alignment.
  for (int32_t i = 0; i < count / 2; ++i) {
    std::memcpy(l + static_cast<std::size_t>(i) * 4, in + static_cast<std::size_t>(i) * 8, 4);
    std::memcpy(r + static_cast<std::size_t>(i) * 4, in + static_cast<std::size_t>(i) * 8 + 4, 4);
  }
}
