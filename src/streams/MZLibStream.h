#pragma once
// Compresses what is written to it into another stream (zlib format), or
// decompresses what it reads from another stream.

#include "streams/MStream.h"

#include <cstdint>

struct z_stream_s;

class MZLibStream : public MStream {
 public:
  // Decompressed data beyond this many bytes is refused unless a stream is
  // given another limit: compressed input from outside must not be able to
  // make a reader hold unbounded amounts of text.
  static constexpr int64_t kDefaultInflateLimit = int64_t{64} << 20;

  MZLibStream();
  // Closes the stream. A compressing stream that was never terminated is
  // discarded without writing or throwing.
  ~MZLibStream() override;

  MStream* GetSubStream() override;  // the source
  void Write(const uint8_t* data, int32_t count) override;
  int32_t Read(uint8_t* buffer, int32_t count) override;
  int64_t GetPosition() override;  // uncompressed bytes since the open
  void Flush() override;           // the source's flush; no zlib flush
  bool IsEnd() override;           // the source's end test
  bool IsOpen() override;

  // Ends the stream; a compressing stream must have been terminated first
  // (else code 256 "ZLIB stream has not been terminated." and nothing changes).
  virtual void Close();
  // Finishes compression: the source then holds the complete zlib data.
  virtual void Terminate();

  // Closes, then opens over source (not owned; it must outlive this stream).
  // Quality 0..100 picks the deflate level when compressing.
  void Open(MStream* source, bool compressing, int32_t quality);

  // Deflate level of a quality: (quality - 1) / 10 clamped to 0..9.
  static int32_t LevelFromQuality(int32_t quality);

  // Largest number of bytes reading may produce; 0 or less means no limit.
  void SetInflateLimit(int64_t bytes) { inflateLimit_ = bytes; }

  // The Adler-32 checksum of the zlib format carried on over count bytes
  // (1 to start with), as zlib's adler32 gives it.
  static uint32_t Adler32(uint32_t adler, const uint8_t* data, size_t count);

 private:
  void EndState();
  // Reading: the checksum of the data so far against the stream's, once
  // its end is reached; throws when they differ.
  void CheckTrailer();

  bool compressing_ = false;
  int32_t level_ = 0;  // of a compressing stream
  MStream* source_ = nullptr;
  z_stream_s* state_ = nullptr;
  uint8_t input_[4096];
  uint8_t output_[4096];
  // Reading: the checksum of what was produced, and the last bytes of the
  // input before the current buffer (the stream's checksum may begin there).
  uint32_t adler_ = 1;
  bool checked_ = false;
  int32_t inputLength_ = 0;
  uint8_t before_[4] = {};
  int64_t position_ = 0;
  int64_t inflateLimit_ = kDefaultInflateLimit;
};
