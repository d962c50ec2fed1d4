/*
 * A small reversible transform on 8-byte blocks drives MBufferingStream, once plainly and once
 * with CBCBlockModification. Written bytes are gathered into blocks, encoded and passed to an
 * in-memory VectorStream; a second stream set over those bytes reads them back. Finish has to
 * follow the last write, since a piece shorter than a block stays in the buffer until then. The
 * chained output is also compared with ExpectedCBC, which works out the chaining separately.
 */
#include "streams/MBufferingStream.h"
#include "streams/StreamTestSupport.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace {

using streams_test::ExpectFailure;
using streams_test::VectorStream;

// A block transform whose output depends on every byte's position: byte i
// of the encoded block is plain byte (i + 1) mod 8 XOR 0xA5.
uint8_t Encoded(const uint8_t* plain, int i) { return static_cast<uint8_t>(plain[(i + 1) % 8] ^ 0xA5); }

class TestTransformStream : public MBufferingStream {
 public:
  explicit TestTransformStream(MStream* inner, bool cbc) : MBufferingStream(inner) {
    SetBlockSizes(8, 8);
    if (cbc) SetBlockModification(new CBCBlockModification());
  }
  void EncodeBlock(const uint8_t* plain, uint8_t* encoded) override {
    for (int i = 0; i < 8; ++i) encoded[i] = Encoded(plain, i);
  }
  void DecodeBlock(const uint8_t* encoded, uint8_t* plain) override {
    // Undoes Encoded by putting each byte back where it was taken from: encoded[0] returns to
    // plain[1], and encoded[7] wraps round to plain[0].
    for (int i = 0; i < 8; ++i) plain[(i + 1) % 8] = static_cast<uint8_t>(encoded[i] ^ 0xA5);
  }
};

std::vector<uint8_t> Message(size_t size) {
  std::vector<uint8_t> data(size);
  // As 29 is odd, the pattern repeats only after 256 bytes, so blocks swapped or repeated within
  // these messages show up.
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 29 + 7);
  return data;
}

// The expected encoding, computed from the chaining rule independently.
std::vector<uint8_t> ExpectedCBC(const std::vector<uint8_t>& message) {
  std::vector<uint8_t> out;
  uint8_t previousEncoded[8] = {};
  uint8_t previousPlain[8] = {};
  size_t at = 0;
  for (; at + 8 <= message.size(); at += 8) {
    uint8_t block[8];
    // Each plain block is XORed with the encoded block before it. The first meets zeros and goes
    // into the transform unchanged.
    for (int i = 0; i < 8; ++i) block[i] = message[at + i] ^ previousEncoded[i];
    for (int i = 0; i < 8; ++i) {
      previousEncoded[i] = Encoded(block, i);
      previousPlain[i] = message[at + i];
    }
    out.insert(out.end(), previousEncoded, previousEncoded + 8);
  }
  // The leftover bytes are XORed with the start of the last plain block and skip the transform,
  // which keeps the output as long as the message. In a message under 8 bytes they meet zeros, so
  // 5 bytes come out as they went in.
  for (size_t i = at; i < message.size(); ++i) out.push_back(message[i] ^ previousPlain[i - at]);
  return out;
}

TEST(MBufferingStreamTest, PlainProcessorPadsTheLastBlock) {
  const std::vector<uint8_t> message = Message(20);
  VectorStream inner;
  TestTransformStream stream(&inner, false);
  stream.Write(message.data(), 20);
  // Of the 20 bytes, 16 make two whole blocks and go out; the other 4 wait for Finish, which pads
  // them to a third block.
  EXPECT_EQ(inner.Data().size(), 16u);
  stream.Finish();
  ASSERT_EQ(inner.Data().size(), 24u);
  uint8_t last[8] = {message[16], message[17], message[18], message[19], 0, 0, 0, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(inner.Data()[16 + i], Encoded(last, i)) << i;

  // Reading gives the padded blocks back.
  VectorStream source(inner.Data());
  TestTransformStream reader(&source, false);
  std::vector<uint8_t> back(30);
  // The reader can't tell padding from data, so it returns 24 bytes for a 20-byte message. The
  // caller has to know the true length.
  EXPECT_EQ(reader.Read(back.data(), 30), 24);
  back.resize(24);
  EXPECT_EQ(std::vector<uint8_t>(back.begin(), back.begin() + 20), message);
  EXPECT_EQ(back[20], 0);
}

TEST(MBufferingStreamTest, CBCChainsBlocksAndLeavesAShortPieceUntransformed) {
  const std::vector<uint8_t> message = Message(20);
  VectorStream inner;
  TestTransformStream stream(&inner, true);
  // Uneven writes gather the same blocks.
  stream.Write(message.data(), 3);
  // These 13 bytes finish the first block, begun with 3, and fill the second exactly.
  stream.Write(message.data() + 3, 13);
  stream.Write(message.data() + 16, 4);
  stream.Finish();
  EXPECT_EQ(inner.Data(), ExpectedCBC(message));
  EXPECT_EQ(inner.Data().size(), 20u);

  // Two equal plain blocks encode differently; the first without any change.
  std::vector<uint8_t> twice(16, 0x42);
  VectorStream equalInner;
  TestTransformStream equal(&equalInner, true);
  equal.Write(twice.data(), 16);
  const std::vector<uint8_t>& encoded = equalInner.Data();
  ASSERT_EQ(encoded.size(), 16u);
  EXPECT_NE(std::vector<uint8_t>(encoded.begin(), encoded.begin() + 8),
            std::vector<uint8_t>(encoded.begin() + 8, encoded.end()));
  // The bytes of the block are equal, so the transform's rotation doesn't show and each one is
  // just 0x42 XOR 0xA5.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(encoded[i], 0x42 ^ 0xA5);
}

TEST(MBufferingStreamTest, CBCReadsBackInAnyPieceSize) {
  // The sizes cover no data, less than one block, exact blocks, and blocks followed by a short
  // piece.
  for (size_t size : {0u, 5u, 8u, 20u, 64u, 67u}) {
    const std::vector<uint8_t> message = Message(size);
    VectorStream inner;
    TestTransformStream writer(&inner, true);
    if (size > 0) writer.Write(message.data(), static_cast<int32_t>(size));
    writer.Finish();
    for (int32_t piece : {1, 3, 8, 13}) {
      VectorStream source(inner.Data());
      TestTransformStream reader(&source, true);
      std::vector<uint8_t> back;
      std::vector<uint8_t> buffer(static_cast<size_t>(piece));
      for (;;) {
        const int32_t n = reader.Read(buffer.data(), piece);
        back.insert(back.end(), buffer.begin(), buffer.begin() + n);
        // A count below the request marks the end. When the size is a multiple of the piece, as
        // with 64 and 8, it takes one more read, returning 0, to see it.
        if (n < piece) break;
      }
      EXPECT_EQ(back, message) << size << " in pieces of " << piece;
      EXPECT_EQ(reader.Read(buffer.data(), piece), 0);
    }
  }
}

TEST(MBufferingStreamTest, AFullBlockGoesOutAtOnce) {
  const std::vector<uint8_t> message = Message(8);
  VectorStream inner;
  TestTransformStream stream(&inner, false);
  stream.Write(message.data(), 8);
  // A full block is not held back for Finish, and Finish adds no block of padding after it.
  EXPECT_EQ(inner.Data().size(), 8u);
  stream.Finish();
  EXPECT_EQ(inner.Data().size(), 8u);
}

// Never calls SetBlockSizes, so reads and writes have no block size to work with and must fail.
class NoSizes : public MBufferingStream {
 public:
  using MBufferingStream::MBufferingStream;
  void EncodeBlock(const uint8_t*, uint8_t*) override {}
  void DecodeBlock(const uint8_t*, uint8_t*) override {}
};

TEST(MBufferingStreamTest, UseBeforeSetUpFails) {
  VectorStream inner;
  NoSizes stream(&inner);
  uint8_t byte = 1;
  ExpectFailure([&] { stream.Write(&byte, 1); }, MException::CodeStreamNotSetUp,
                "Buffering stream has not been initialized.");
  ExpectFailure([&] { stream.Read(&byte, 1); }, MException::CodeStreamNotSetUp,
                "Buffering stream has not been initialized.");
}

}  // namespace
