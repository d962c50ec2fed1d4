/*
 * Tests that mpeg_split_stream extracts the payload of one stream from an MPEG program stream and
 * serves it as an ordinary bin_file. Each case assembles a byte vector from pack headers and
 * packets, wraps it in a MemoryFile, opens the splitter on that and compares the bytes read with
 * the payloads put in. Packets of other streams and damaged units are mixed in and must leave no
 * trace in the output.
 */
#include "platform/mpeg/MemoryFile.h"
#include "platform/mpeg/mpeg_split_stream.h"

#include <gtest/gtest.h>
#include <numeric>

namespace vellisant::platform {
namespace {

using Bytes = std::vector<uint8_t>;
using test::MemoryFile;

void Append(Bytes& out, std::initializer_list<uint8_t> bytes) { out.insert(out.end(), bytes); }
void Append(Bytes& out, const Bytes& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

// ISO 11172-1 pack header: '0010' SCR with markers, then the mux rate.
void Mpeg1Pack(Bytes& out) { Append(out, {0, 0, 1, 0xBA, 0x21, 0x00, 0x01, 0x00, 0x01, 0x80, 0x00, 0x01}); }
// ISO 13818-1 pack header with two stuffing bytes.
void Mpeg2Pack(Bytes& out) {
  // The low three bits of 0xFA hold the stuffing count, 2, which covers the two 0xFF bytes at the
  // end.
  Append(out, {0, 0, 1, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xFA, 0xFF, 0xFF});
}
// The length 0x0006 counts the six bytes that follow it.
void SystemHeader(Bytes& out) { Append(out, {0, 0, 1, 0xBB, 0x00, 0x06, 0x80, 0x00, 0x01, 0x04, 0xE1, 0xFF}); }
void Packet(Bytes& out, uint8_t id, const Bytes& header, const Bytes& payload) {
  // The length covers header and payload but not the six bytes in front. For 9 + 3000 it is 3009 =
  // 0x0BC1, stored as 0B C1. The field has 16 bits, so the sum must stay below 65536.
  const std::size_t length = header.size() + payload.size();
  Append(out, {0, 0, 1, id, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
  Append(out, header);
  Append(out, payload);
}
// MPEG-1 packet header: stuffing, buffer size, a time stamp.
const Bytes kMpeg1Header = {0xFF, 0xFF, 0x40, 0x20, 0x21, 0x00, 0x01, 0x00, 0x01};
// The shortest MPEG-1 header: a single 0x0F says that no time stamp follows.
const Bytes kMpeg1Bare = {0x0F};
// MPEG-2 packet header with a 5-byte time stamp.
const Bytes kMpeg2Header = {0x81, 0x80, 0x05, 0x21, 0x00, 0x01, 0x00, 0x01};

Bytes Payload(int n, uint8_t seed) {
  Bytes bytes(n);
  // The step of 7 is odd, so values repeat only after 256 bytes and a lost or shifted byte shows
  // up.
  for (int i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
  return bytes;
}

Bytes ReadAll(bin_file& file, int piece = 1000) {
  Bytes out, buffer(piece);
  for (int64_t got; (got = file.read(buffer.data(), piece)) > 0;)
    out.insert(out.end(), buffer.begin(), buffer.begin() + got);
  return out;
}

TEST(MpegSplitStream, JoinsThePayloadOfOneStreamInBothSyntaxes) {
  const Bytes a = Payload(3000, 1), b = Payload(17, 2), c = Payload(900, 3);
  // Junk of other streams, with what looks like start codes and frame syncs.
  const Bytes junk = {0, 0, 1, 0xC0, 0xFF, 0xFB, 0x90, 0x64, 0, 0, 1, 0xBA};
  Bytes ps;
  Mpeg1Pack(ps);
  SystemHeader(ps);
  Packet(ps, 0xE0, kMpeg1Bare, junk);
  Packet(ps, 0xC0, kMpeg1Header, a);
  Packet(ps, 0xC1, kMpeg1Bare, junk);
  Mpeg2Pack(ps);
  Packet(ps, 0xC0, kMpeg2Header, b);
  Packet(ps, 0xBD, kMpeg2Header, junk);
  Mpeg1Pack(ps);
  Packet(ps, 0xC0, kMpeg1Bare, c);
  Append(ps, {0, 0, 1, 0xB9});
  Packet(ps, 0xC0, kMpeg1Bare, junk);  // after the end code: not read

  for (bool seekable : {true, false}) {
    MemoryFile source(ps, seekable);
    mpeg_split_stream split;
    // The video packet comes first, yet the splitter must settle on 0xC0, the first audio packet;
    // 0xC1 then counts as a foreign stream.
    ASSERT_TRUE(split.open(source, mpeg_split_stream::first_audio_stream));
    Bytes expected = a;
    Append(expected, b);
    Append(expected, c);
    // Reads of 333 bytes do not line up with payloads of 3000, 17 and 900, so packet edges fall
    // inside reads.
    EXPECT_EQ(ReadAll(split, 333), expected);
    EXPECT_EQ(split.tell(), static_cast<int64_t>(expected.size()));
  }
}

TEST(MpegSplitStream, PeekDoesNotConsume) {
  Bytes ps;
  Mpeg1Pack(ps);
  Packet(ps, 0xC0, kMpeg1Bare, Payload(10, 5));
  Packet(ps, 0xC0, kMpeg1Bare, Payload(10, 6));
  MemoryFile source(ps);
  mpeg_split_stream split;
  ASSERT_TRUE(split.open(source, 0xC0));
  Bytes peeked(15);
  // The first packet supplies 10 bytes and the second 5, so peek must get past a packet header and
  // still leave all 15 for the next read.
  EXPECT_EQ(split.peek(peeked.data(), 15), 15);  // across two packets
  Bytes read(15);
  EXPECT_EQ(split.read(read.data(), 15), 15);
  EXPECT_EQ(peeked, read);
  EXPECT_EQ(split.tell(), 15);
}

TEST(MpegSplitStream, RefusesWhatIsNotAProgramStreamWithThatStream) {
  Bytes noAudio;
  Mpeg1Pack(noAudio);
  Packet(noAudio, 0xE0, kMpeg1Bare, Payload(100, 1));
  Bytes noPack;
  Packet(noPack, 0xC0, kMpeg1Bare, Payload(100, 1));
  // A zero after the start code matches neither the 0010 bits of an MPEG-1 pack nor the 01 bits of
  // an MPEG-2 one.
  Bytes badPack = {0, 0, 1, 0xBA, 0x00, 0x00};
  for (const Bytes& bytes : {noAudio, noPack, badPack, Bytes{}, Bytes{0, 0, 1}}) {
    MemoryFile source(bytes);
    mpeg_split_stream split;
    EXPECT_FALSE(split.open(source, 0xC0));
    uint8_t b;
    EXPECT_EQ(split.read(&b, 1), 0);
  }
}

TEST(MpegSplitStream, DamagedPacketsAreSkippedAndCutOnesEndTheStream) {
  const Bytes good = Payload(50, 9);
  Bytes ps;
  Mpeg1Pack(ps);
  Packet(ps, 0xC0, kMpeg1Bare, good);
  // Header data length beyond the packet, and an unknown MPEG-1 marker.
  Packet(ps, 0xC0, {0x81, 0x80, 0x40}, Payload(10, 1));
  Packet(ps, 0xC0, {0x1A}, Payload(10, 1));
  // These bytes are no start code, so the splitter has to search ahead to find the next packet.
  Append(ps, {0x12, 0x34});  // garbage between units
  Packet(ps, 0xC0, kMpeg2Header, good);
  Bytes cut;
  Packet(cut, 0xC0, kMpeg1Bare, Payload(400, 4));
  // The packet has 6 + 1 + 400 = 407 bytes. Removing 300 leaves 107, of which 100 are payload, and
  // those must still be delivered although the declared length runs past the end.
  cut.resize(cut.size() - 300);
  Append(ps, cut);

  MemoryFile source(ps);
  mpeg_split_stream split;
  ASSERT_TRUE(split.open(source, 0xC0));
  // Neither of the two damaged packets adds anything, so the good payloads follow each other
  // directly.
  Bytes expected = good;
  Append(expected, good);
  const Bytes rest = Payload(400, 4);
  expected.insert(expected.end(), rest.begin(), rest.begin() + 100);
  EXPECT_EQ(ReadAll(split), expected);
}

}  // namespace
}  // namespace vellisant::platform
