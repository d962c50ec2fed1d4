#pragma once
// RIFF WAVE with integer PCM (format tag 1) or IEEE float (tag 3) samples.
// The chunks are walked up to "data", whose samples are read whole; chunks
// after it are never read.

#include "dsp/audiofiles/AudioFileSupport.h"

#include <cstdint>

class MAudioData;
class MStream;

// The parser's result, for one read.
struct WAVFormatInfo {
  int32_t format = 0;         // 0 integer PCM, 1 IEEE float
  MStream* stream = nullptr;  // at the first byte of sample data
  int32_t channelCount = 0;
  int32_t bitsPerSample = 0;
  int32_t dataLength = 0;  // bytes in the data chunk
  int32_t remaining = 0;   // data bytes not yet read
  uint32_t sampleRate = 0;
  audiofiles::RawBuffer buffer;
  bool isFloat = false;
  bool hasFormat = false;  // a "fmt " chunk came before "data"
};

// Walks the chunks to "data" and checks the format. Throws MException.
void ParseWAVHeader(WAVFormatInfo& info, MStream& stream);
// Reads the data chunk's samples into audio (sized by ReadWAV).
void ReadWAVSamples(WAVFormatInfo& info, MAudioData& audio);
// Reads from the stream's position. Throws MException "Invalid file
// contents. ..." on failure.
void ReadWAV(MAudioData& audio, MStream& stream);
