#pragma once
// MPEG-1/2 audio, Layers I to III, through the platform's MPEG layer: plain
// streams, streams behind an ID3v2 tag or an "INFO" header, MPEG audio in a
// RIFF WAVE file and the first audio stream of an MPEG program stream.

#include "platform/mpeg/bin_file.h"

#include <cstdint>

class MAudioData;
class MStream;

namespace mp3dec {

// The MPEG layer's view of a framework stream; positions are the stream's.
class binfileMStream : public vellisant::platform::bin_file {
 public:
  explicit binfileMStream(MStream& stream) : stream_(stream) {}

  int64_t read(void* buffer, int64_t size) override;
  // Reads, then seeks back by the count read.
  int64_t peek(void* buffer, int64_t size) override;
  // From the stream's start; the position afterwards.
  int64_t seek(int64_t position) override;
  int64_t tell() override;

 private:
  MStream& stream_;
};

}  // namespace mp3dec

// Decodes the whole stream to 16-bit samples, mono or stereo, at the
// stream's rate. Throws MException "Invalid file contents. ..." on failure.
void ReadMPEG(MAudioData& audio, MStream& stream);
