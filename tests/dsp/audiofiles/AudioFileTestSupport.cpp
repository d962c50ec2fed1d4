/*
 * Builds audio files in memory for the reader tests and runs the readers on them. Chunk builders
 * return plain byte vectors, which RiffWave and AiffForm join under an outer header, so a test can
 * reorder, cut or misdeclare chunks at will. WAVE and QAF fields are little-endian, AIFF fields
 * big-endian. FLAC data comes from the libFLAC encoder, writing through callbacks into a byte
 * sink. StreamOf turns the bytes into a stream, and MessageOf turns a reader's exception into text
 * to compare.
 */
#include "dsp/audiofiles/AudioFileTestSupport.h"

#include <FLAC/stream_encoder.h>
#include <cstring>
#include <stdexcept>

namespace audiofile_test {

Bytes RiffChunk(const char* id, const Bytes& body, bool pad) {
  ByteWriter w;
  w.Id(id).LE32(static_cast<uint32_t>(body.size())).Append(body);
  // The pad byte keeps the next chunk on an even offset and is not counted in the size written
  // above.
  if (pad && body.size() % 2 == 1) w.U8(0);
  return w.bytes;
}

Bytes FmtChunk(int tag, int channels, uint32_t rate, int bits, int extra) {
  ByteWriter body;
  // Bytes per frame: 2 channels of 16 bits give 4, and at 44100 Hz a byte rate of 176400.
  const uint32_t align = static_cast<uint32_t>(channels * bits / 8);
  body.LE16(tag).LE16(channels).LE32(rate).LE32(rate * align).LE16(align).LE16(bits);
  // From two extra bytes on, the first two hold the count of those after them: extra = 24 writes
  // 22 and then 22 zeros. A single extra byte is just a zero.
  if (extra >= 2)
    body.LE16(extra - 2).Zeros(extra - 2);
  else
    body.Zeros(extra);
  return RiffChunk("fmt ", body.bytes, false);
}

Bytes DataChunk(const Bytes& body, int64_t declared) {
  ByteWriter w;
  // A negative declared size stands for the true one; any other is written as it is, so the header
  // can disagree with the body. No pad byte is added, even after an odd body.
  w.Id("data").LE32(static_cast<uint32_t>(declared < 0 ? static_cast<int64_t>(body.size()) : declared)).Append(body);
  return w.bytes;
}

Bytes RiffWave(const std::vector<Bytes>& chunks) {
  ByteWriter w;
  // The outer size counts the four-byte form type and the chunks, but not the eight bytes of the
  // outer id and size.
  std::size_t size = 4;
  for (const Bytes& c : chunks) size += c.size();
  w.Id("RIFF").LE32(static_cast<uint32_t>(size)).Id("WAVE");
  for (const Bytes& c : chunks) w.Append(c);
  return w.bytes;
}

Bytes AiffChunk(const char* id, const Bytes& body, bool pad) {
  ByteWriter w;
  w.Id(id).BE32(static_cast<uint32_t>(body.size())).Append(body);
  if (pad && body.size() % 2 == 1) w.U8(0);
  return w.bytes;
}

Bytes CommChunk(int channels, uint32_t frames, int bits, const std::array<uint8_t, 10>& rate, int extra) {
  ByteWriter body;
  body.BE16(channels).BE32(frames).BE16(bits);
  body.bytes.insert(body.bytes.end(), rate.begin(), rate.end());
  // Extra bytes follow the 18 standard ones and are counted in the chunk's size.
  body.Zeros(extra);
  return AiffChunk("COMM", body.bytes);
}

Bytes SsndChunk(uint32_t offset, const Bytes& samples) {
  ByteWriter body;
  // The second field is the block size. The offset is also the number of zero bytes put before the
  // samples, so the two agree.
  body.BE32(offset).BE32(0).Zeros(offset).Append(samples);
  return AiffChunk("SSND", body.bytes);
}

Bytes AiffForm(const std::vector<Bytes>& chunks, const char* formType) {
  ByteWriter w;
  std::size_t size = 4;
  for (const Bytes& c : chunks) size += c.size();
  w.Id("FORM").BE32(static_cast<uint32_t>(size)).Id(formType);
  for (const Bytes& c : chunks) w.Append(c);
  return w.bytes;
}

// Encodes a finite, nonzero value as a big-endian 80-bit float. For 44100 frexp gives the exponent
// 16, so the field is 16 - 1 + 16383 = 0x400E, and the mantissa starts with 0xAC44.
std::array<uint8_t, 10> Extended(double value) {
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(value), &exponent);  // in [0.5, 1)
  // The fraction is at least 0.5, so the product lies in [2^63, 2^64): it fits, and its top bit is
  // the explicit leading 1 of the format.
  const uint64_t mantissa = static_cast<uint64_t>(std::ldexp(fraction, 64));
  // The format counts its mantissa from 1 up to 2 where frexp gives 0.5 up to 1, hence the
  // exponent less one.
  const int biased = exponent - 1 + 16383;
  std::array<uint8_t, 10> b{};
  b[0] = static_cast<uint8_t>((value < 0 ? 0x80 : 0) | (biased >> 8));
  b[1] = static_cast<uint8_t>(biased);
  for (int i = 0; i < 8; ++i) b[2 + i] = static_cast<uint8_t>(mantissa >> (56 - 8 * i));
  return b;
}

Bytes QafFile(int32_t rate, int32_t channels, int32_t length, float amplitude, const std::vector<int32_t>& planar) {
  ByteWriter w;
  w.Id("QAF1").Zeros(32).LE32(static_cast<uint32_t>(rate)).LE32(static_cast<uint32_t>(channels));
  w.LE32(static_cast<uint32_t>(length));
  uint32_t bits;
  // Copies the float's bit pattern, not its value: 1.0f becomes 0x3F800000.
  std::memcpy(&bits, &amplitude, 4);
  w.LE32(bits).Zeros(8);
  for (int32_t v : planar) w.LE32(static_cast<uint32_t>(v));
  return w.bytes;
}

namespace {
// The encoder seeks back at the end to write the final STREAMINFO (with
// the MD5 sum), so the sink keeps a position.
struct FlacSink {
  Bytes bytes;
  std::size_t position = 0;
};

FLAC__StreamEncoderWriteStatus WriteToSink(const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes,
                                           uint32_t, uint32_t, void* data) {
  auto* sink = static_cast<FlacSink*>(data);
  // The sink only grows. After a seek back the write replaces bytes in place and keeps those
  // behind them.
  if (sink->bytes.size() < sink->position + bytes) sink->bytes.resize(sink->position + bytes);
  std::memcpy(sink->bytes.data() + sink->position, buffer, bytes);
  sink->position += bytes;
  return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

FLAC__StreamEncoderSeekStatus SeekSink(const FLAC__StreamEncoder*, FLAC__uint64 offset, void* data) {
  static_cast<FlacSink*>(data)->position = static_cast<std::size_t>(offset);
  return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
}

FLAC__StreamEncoderTellStatus TellSink(const FLAC__StreamEncoder*, FLAC__uint64* offset, void* data) {
  *offset = static_cast<FlacSink*>(data)->position;
  return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}
}  // namespace

Bytes EncodeFlac(const std::vector<int32_t>& interleaved, int channels, int bits, uint32_t rate) {
  FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
  if (encoder == nullptr) throw std::runtime_error("FLAC encoder");
  FLAC__stream_encoder_set_channels(encoder, static_cast<uint32_t>(channels));
  FLAC__stream_encoder_set_bits_per_sample(encoder, static_cast<uint32_t>(bits));
  FLAC__stream_encoder_set_sample_rate(encoder, rate);
  FLAC__stream_encoder_set_compression_level(encoder, 5);
  FLAC__stream_encoder_set_blocksize(encoder, 1024);
  // The encoder holds a pointer to this local, so it must be deleted before the function returns.
  FlacSink sink;
  if (FLAC__stream_encoder_init_stream(encoder, WriteToSink, SeekSink, TellSink, nullptr, &sink) !=
      FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
    FLAC__stream_encoder_delete(encoder);
    throw std::runtime_error("FLAC encoder init");
  }
  // The encoder counts frames, not values: six values in two channels are 3.
  const uint32_t frames = static_cast<uint32_t>(interleaved.size() / static_cast<std::size_t>(channels));
  // Finishing flushes the last, partly filled block and rewrites the header through the seek
  // callback, so the bytes are complete only after it.
  const bool ok = FLAC__stream_encoder_process_interleaved(encoder, interleaved.data(), frames) &&
                  FLAC__stream_encoder_finish(encoder);
  // Deleted before the result is looked at, so a failed encoding frees it too.
  FLAC__stream_encoder_delete(encoder);
  if (!ok) throw std::runtime_error("FLAC encoding");
  return sink.bytes;
}

std::unique_ptr<MMemoryStream> StreamOf(const Bytes& bytes) {
  auto stream = std::make_unique<MMemoryStream>();
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<int32_t>(bytes.size()));
  // Writing leaves the position at the end, where a reader would find nothing.
  stream->Seek(0, MStream::kFromBeginning);
  return stream;
}

// Turns only an MException into text; any other exception passes through and fails the test. The
// code is left untouched when nothing is thrown.
std::string MessageOf(const std::function<void()>& call, int32_t* code) {
  try {
    call();
  } catch (const MException& e) {
    if (code != nullptr) *code = e.GetCode();
    return vellisant::test::ToUtf8(e.GetMessage());
  }
  return "<no exception>";
}

Bytes Pcm16(const std::vector<int16_t>& samples) {
  ByteWriter w;
  for (int16_t s : samples) w.LE16(static_cast<uint16_t>(s));
  return w.bytes;
}

}  // namespace audiofile_test
