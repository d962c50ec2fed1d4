// Arbitrary bytes into ReadAIFF: it either fails with an MException or gives a
// buffer whose channels and guards are all in bounds.

#include "AudioReaderFuzz.h"
#include "dsp/audiofiles/AIFFReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzAudioReader(data, size, ReadAIFF);
}
