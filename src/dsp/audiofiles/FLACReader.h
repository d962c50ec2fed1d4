#pragma once
// FLAC through libFLAC's stream decoder, pulling bytes from an MStream. The
// whole file is decoded per channel into memory as 32-bit integers and
// converted to floats at the end.

#include "streams/MMemoryStream.h"

#include <cstdint>
#include <exception>

class MAudioData;
class MStream;

// The client data of every libFLAC callback.
struct FLACDecodeContext {
  MStream* source = nullptr;
  MMemoryStream sinks[8];    // one per channel
  int32_t totalSamples = 0;  // low 32 bits of the STREAMINFO total
  uint32_t sampleRate = 0;
  uint32_t channelCount = 0;
  uint32_t bitsPerSample = 0;
  uint32_t multiplier = 1;         // brings a decoded sample to the 32-bit range
  uint64_t streamInfoTotal = 0;    // the whole STREAMINFO total
  uint64_t decodedSamples = 0;     // per channel
  bool failed = false;             // libFLAC reported an error, or a frame did not fit
  std::exception_ptr sourceError;  // thrown by the source inside a callback
};

// Reads the stream from its position. Throws MException "Could not load flac
// file." when decoding or the MD5 check fails or the format is outside
// 8-64 bits, 11000-9999999 Hz or 1-8 channels.
void ReadFLAC(MAudioData& audio, MStream& stream);
