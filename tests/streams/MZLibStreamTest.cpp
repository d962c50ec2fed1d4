/*
 * Checks MZLibStream against zlib itself in both directions: its output must inflate with zlib's
 * own calls, and its reader must return the original bytes. Compress and ReadBack carry most
 * tests, the first by Open, Write, Terminate and Close, the second by reading until a short read.
 * Other tests damage the compressed bytes, split the source's reads, leave streams half used, or
 * call methods in the wrong state, and check the code and message of each failure.
 */
#include "streams/MMemoryStream.h"
#include "streams/MZLibStream.h"
#include "streams/StreamTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

using streams_test::ExpectFailure;
using streams_test::VectorStream;

// The fixed seed gives the same bytes on each run. The mask selects 16 positions, and the literal
// has 15 characters, so index 15 picks its terminating zero and the data holds zero bytes too. The
// index comes from the state's upper half because the low bits of such a generator repeat quickly.
std::vector<uint8_t> SampleData(size_t size) {
  std::vector<uint8_t> data(size);
  uint32_t state = 12345;
  for (size_t i = 0; i < size; ++i) {
    state = state * 214013 + 2531011;
    // Compressible but not trivial: words from a small alphabet.
    data[i] = static_cast<uint8_t>("abcdefgh <>/=\"\n"[(state >> 16) & 15]);
  }
  return data;
}

// Terminate has to come before Close, which refuses an unterminated stream. For empty data the
// loop makes no Write call, so everything in the result comes from opening and terminating.
std::vector<uint8_t> Compress(const std::vector<uint8_t>& data, int32_t quality) {
  VectorStream target;
  MZLibStream zlib;
  zlib.Open(&target, true, quality);
  // Several writes, so the stream's own buffering is exercised.
  size_t at = 0;
  while (at < data.size()) {
    size_t piece = std::min<size_t>(1000, data.size() - at);
    zlib.Write(data.data() + at, static_cast<int32_t>(piece));
    at += piece;
  }
  // The position counts the bytes given in, not the compressed bytes passed to the target.
  EXPECT_EQ(zlib.GetPosition(), static_cast<int64_t>(data.size()));
  zlib.Terminate();
  zlib.Close();
  return target.Data();
}

// Inflates with zlib itself, independently of the stream under test.
std::vector<uint8_t> InflateWithZlib(const std::vector<uint8_t>& compressed, size_t expected) {
  // The 16 spare bytes let output that is too long show up as a wrong size, and they keep the
  // buffer non-empty when nothing is expected.
  std::vector<uint8_t> out(expected + 16);
  uLongf size = static_cast<uLongf>(out.size());
  EXPECT_EQ(uncompress(out.data(), &size, compressed.data(), static_cast<uLong>(compressed.size())), Z_OK);
  out.resize(size);
  return out;
}

// A read shorter than piece marks the end. With 20000 bytes and a piece of 4096 that is the fifth
// read, with 3616 bytes; with a piece of 1 an extra read returning 0 is needed.
std::vector<uint8_t> ReadBack(const std::vector<uint8_t>& compressed, int32_t piece) {
  VectorStream source(compressed);
  MZLibStream zlib;
  zlib.Open(&source, false, 0);
  std::vector<uint8_t> out;
  std::vector<uint8_t> buffer(static_cast<size_t>(piece));
  for (;;) {
    int32_t n = zlib.Read(buffer.data(), piece);
    out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    if (n < piece) {
      break;
    }
  }
  EXPECT_EQ(zlib.GetPosition(), static_cast<int64_t>(out.size()));
  return out;
}

TEST(MZLibStreamTest, QualityMapsToLevel) {
  // The rows fit (quality - 1) / 10 in whole numbers, held within 0 to 9: 91 gives 90 / 10 = 9,
  // and 90 gives 89 / 10 = 8.
  const std::pair<int32_t, int32_t> rows[] = {{100, 9}, {91, 9}, {90, 8}, {50, 4},  {11, 1},
                                              {10, 0},  {1, 0},  {0, 0},  {-20, 0}, {500, 9}};
  for (auto [quality, level] : rows) {
    EXPECT_EQ(MZLibStream::LevelFromQuality(quality), level) << quality;
  }
}

TEST(MZLibStreamTest, CompressedDataIsZlibFormatWithHeaderAndChecksum) {
  std::vector<uint8_t> data = SampleData(50000);
  std::vector<uint8_t> compressed = Compress(data, 100);
  // Two header bytes and four checksum bytes make six, so a real stream must be longer.
  ASSERT_GT(compressed.size(), 6u);
  EXPECT_LT(compressed.size(), data.size());
  EXPECT_EQ(compressed[0], 0x78);
  EXPECT_EQ(compressed[1], 0xDA);
  // The inner call with a null pointer returns Adler-32's starting value, 1. The format stores the
  // checksum with its highest byte first.
  uLong adler = adler32(adler32(0, nullptr, 0), data.data(), static_cast<uInt>(data.size()));
  size_t n = compressed.size();
  EXPECT_EQ(compressed[n - 4], (adler >> 24) & 0xFF);
  EXPECT_EQ(compressed[n - 3], (adler >> 16) & 0xFF);
  EXPECT_EQ(compressed[n - 2], (adler >> 8) & 0xFF);
  EXPECT_EQ(compressed[n - 1], adler & 0xFF);
  EXPECT_EQ(InflateWithZlib(compressed, data.size()), data);
}

TEST(MZLibStreamTest, RoundTripsAtEveryLevelInAnyReadSize) {
  std::vector<uint8_t> data = SampleData(20000);
  for (int32_t quality : {0, 11, 50, 100}) {
    std::vector<uint8_t> compressed = Compress(data, quality);
    EXPECT_EQ(InflateWithZlib(compressed, data.size()), data) << quality;
    // Pieces of 1 and 7 bytes force the reader to keep its inflating state and leftover input
    // between calls.
    for (int32_t piece : {1, 7, 4096}) {
      EXPECT_EQ(ReadBack(compressed, piece), data) << quality << " " << piece;
    }
  }
}

TEST(MZLibStreamTest, EmptyTextCompressesToAValidStream) {
  // Even without content the header and checksum must be written, so a reader can tell empty data
  // from missing data.
  std::vector<uint8_t> compressed = Compress({}, 100);
  EXPECT_GE(compressed.size(), 6u);
  EXPECT_TRUE(InflateWithZlib(compressed, 0).empty());
  EXPECT_TRUE(ReadBack(compressed, 16).empty());
}

TEST(MZLibStreamTest, CorruptOrCutInputFails) {
  std::vector<uint8_t> data = SampleData(20000);
  std::vector<uint8_t> compressed = Compress(data, 100);

  // Ten bytes take away the four-byte checksum and the end of the compressed data before it. Input
  // that ends early fails with code 0, damaged input with 256; the message is the same.
  std::vector<uint8_t> cut(compressed.begin(), compressed.end() - 10);
  ExpectFailure([&] { ReadBack(cut, 4096); }, 0, "Source compressed stream has invalid content.");

  // The header read as one number must be a multiple of 31. 0x78DA is 31 * 998, and the changed
  // bit makes it 0x78DB.
  std::vector<uint8_t> bad = compressed;
  bad[1] ^= 0x01;  // the header check fails at once
  ExpectFailure([&] { ReadBack(bad, 4096); }, 256, "Source compressed stream has invalid content.");

  // A changed byte in the middle: a data error (256) or, when zlib keeps
  // waiting for more, the early end (0). Either way it never passes.
  std::vector<uint8_t> changed = compressed;
  changed[changed.size() / 2] ^= 0x5A;
  try {
    std::vector<uint8_t> out = ReadBack(changed, 4096);
    EXPECT_NE(out, data);
    ADD_FAILURE() << "corrupt data was read without an error";
  } catch (const MException& e) {
    EXPECT_TRUE(e.GetCode() == 256 || e.GetCode() == 0) << e.GetCode();
  }
}

// The checksum against zlib's own, over lengths around its sixteen-byte
// steps and its reduction interval, from fresh and running values; bytes
// of 0xFF give the largest sums.
TEST(MZLibStreamTest, TheChecksumIsZlibsAdler32) {
  std::vector<uint8_t> data(70000);
  uint32_t state = 99;
  for (uint8_t& b : data) b = static_cast<uint8_t>((state = state * 1103515245 + 12345) >> 23);
  const std::vector<uint8_t> full(70000, 0xFF);
  for (const std::vector<uint8_t>* bytes : std::vector<const std::vector<uint8_t>*>{&data, &full}) {
    for (size_t length : {0u, 1u, 15u, 16u, 17u, 100u, 5551u, 5552u, 5553u, 5568u, 20000u, 70000u}) {
      for (size_t skip : {0u, 3u}) {
        // With skip 0 no bytes are summed and start is the fresh value 1. With skip 3 it is the
        // checksum of the first 3000 bytes, and the comparison continues from there.
        const uLong start = adler32(1, bytes->data(), static_cast<uInt>(skip * 1000));
        // A length of 70000 from offset 3000 is cut to 67000 to stay inside the data.
        const size_t n = std::min(length, bytes->size() - skip * 1000);
        EXPECT_EQ(MZLibStream::Adler32(static_cast<uint32_t>(start), bytes->data() + skip * 1000, n),
                  adler32(start, bytes->data() + skip * 1000, static_cast<uInt>(n)))
            << length << " " << skip << " " << (bytes == &full);
      }
    }
  }
}

// A source that hands out at most `most` bytes a read.
class PieceStream : public VectorStream {
 public:
  PieceStream(std::vector<uint8_t> data, int32_t most) : VectorStream(std::move(data)), most_(most) {}
  // A short result here does not mean the end of the source, so a reader must keep asking until it
  // has what it needs.
  int32_t Read(uint8_t* buffer, int32_t count) override { return VectorStream::Read(buffer, std::min(count, most_)); }

 private:
  int32_t most_;
};

// Every byte of the stream's checksum counts, however the source's reads
// split it.
TEST(MZLibStreamTest, AChangedChecksumIsRefused) {
  const std::vector<uint8_t> data = SampleData(9000);
  const std::vector<uint8_t> compressed = Compress(data, 100);
  auto read = [](const std::vector<uint8_t>& bytes, int32_t most) {
    PieceStream source(bytes, most);
    MZLibStream zlib;
    zlib.Open(&source, false, 0);
    // The buffer is larger than the 9000 bytes of content, so this one Read has to run up to the
    // end of the stream, where the checksum is compared.
    std::vector<uint8_t> out(20000);
    out.resize(static_cast<size_t>(zlib.Read(out.data(), static_cast<int32_t>(out.size()))));
    return out;
  };
  for (int32_t most : {1, 2, 3, 5, 4096}) {
    EXPECT_EQ(read(compressed, most), data) << most;
    // Flips one bit in each of the last four bytes in turn. With reads of 1, 2, 3 or 5 bytes the
    // checksum reaches the reader in different splits.
    for (size_t back = 1; back <= 4; ++back) {
      std::vector<uint8_t> bad = compressed;
      bad[bad.size() - back] ^= 0x10;
      ExpectFailure([&] { read(bad, most); }, 256, "Source compressed stream has invalid content.");
    }
  }
}

// Zlib's one-call compression at a level, made with a state of its own.
std::vector<uint8_t> CompressWithZlib(const std::vector<uint8_t>& data, int level) {
  // compressBound gives the worst-case size, so compress2 cannot run out of room.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::vector<uint8_t> out(size);
  EXPECT_EQ(compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level), Z_OK);
  out.resize(size);
  return out;
}

// Streams take over the states earlier streams finished with, also states
// left part-way by a failure or a stream dropped unterminated: every stream
// still compresses as a new state does and reads from the start.
TEST(MZLibStreamTest, StreamsAfterOthersWorkAsNewOnes) {
  const std::vector<uint8_t> first = SampleData(30000);
  const std::vector<uint8_t> second = SampleData(7000);
  {
    // The target is declared first, so it outlives the stream that writes to it. The stream is
    // destroyed after 3000 bytes without Terminate, which leaves a compressing state part-way.
    VectorStream target;
    MZLibStream dropped;
    dropped.Open(&target, true, 100);
    dropped.Write(second.data(), 3000);
  }
  // The levels go 9, 4, 9 within each round, so a state taken over from another stream must follow
  // the new level and keep none of the earlier data. Byte equality with zlib's output would show
  // either.
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(Compress(first, 100), CompressWithZlib(first, 9)) << round;
    EXPECT_EQ(Compress(second, 50), CompressWithZlib(second, 4)) << round;
    EXPECT_EQ(Compress(second, 100), CompressWithZlib(second, 9)) << round;
  }

  const std::vector<uint8_t> compressed = Compress(first, 100);
  std::vector<uint8_t> bad = compressed;
  bad[1] ^= 0x01;
  ExpectFailure([&] { ReadBack(bad, 4096); }, 256, "Source compressed stream has invalid content.");
  {
    // Leaves an inflating state 100 bytes into the 30000, after the damaged header above left one
    // in failure. The next reads must begin afresh.
    VectorStream source(compressed);
    MZLibStream partly;
    partly.Open(&source, false, 0);
    uint8_t some[100];
    EXPECT_EQ(partly.Read(some, 100), 100);
  }
  EXPECT_EQ(ReadBack(compressed, 4096), first);
  EXPECT_EQ(ReadBack(Compress(second, 100), 7), second);
}

TEST(MZLibStreamTest, InflatedSizeIsCapped) {
  std::vector<uint8_t> zeros(3 << 20, 0);  // 3 MiB of zeros is a few KiB compressed
  std::vector<uint8_t> compressed = Compress(zeros, 100);
  VectorStream source(compressed);
  MZLibStream zlib;
  zlib.Open(&source, false, 0);
  // 1 << 20 is the 1048576 in the message, reached by 16 reads of 64 KiB. Without a limit the loop
  // would go through the 3 MiB, end at a read of 0, and be reported as a missing exception.
  zlib.SetInflateLimit(1 << 20);
  std::vector<uint8_t> buffer(64 * 1024);
  ExpectFailure(
      [&] {
        for (;;) {
          if (zlib.Read(buffer.data(), static_cast<int32_t>(buffer.size())) == 0) break;
        }
      },
      256, "Decompressed data exceeds the limit of 1048576 bytes.");
  EXPECT_EQ(MZLibStream::kDefaultInflateLimit, 64 << 20);
}

TEST(MZLibStreamTest, CloseNeedsTerminationAndTheDestructorNeverThrows) {
  VectorStream target;
  {
    MZLibStream zlib;
    zlib.Open(&target, true, 100);
    const uint8_t text[] = "unfinished";
    zlib.Write(text, sizeof(text));
    // A refused Close changes nothing: the stream stays open on its target, so the caller could
    // still terminate it.
    ExpectFailure([&] { zlib.Close(); }, 256, "ZLIB stream has not been terminated.");
    EXPECT_EQ(zlib.GetSubStream(), &target);  // still open
  }                                           // destroyed unterminated: dropped silently
  VectorStream other;
  MZLibStream zlib;
  zlib.Open(&other, true, 100);
  zlib.Terminate();
  zlib.Close();
  // After a proper Close the target is forgotten, and both directions are refused with code 258.
  EXPECT_EQ(zlib.GetSubStream(), nullptr);
  uint8_t byte = 0;
  ExpectFailure([&] { zlib.Write(&byte, 1); }, 258, "ZLIB stream is not open for compressing.");
  ExpectFailure([&] { zlib.Read(&byte, 1); }, 258, "ZLIB stream is not open for decompressing.");
}

TEST(MZLibStreamTest, PassesOnToItsSourceAndLacksSize) {
  MMemoryStream memory;
  MZLibStream zlib;
  zlib.Open(&memory, true, 100);
  EXPECT_EQ(zlib.GetSubStream(), &memory);
  EXPECT_TRUE(zlib.IsOpen());
  // The new memory stream is empty, so its position is already its end.
  EXPECT_TRUE(zlib.IsEnd());  // the source's end test
  zlib.Flush();
  ExpectFailure([&] { zlib.GetSize(); }, 1, "Service \"stream size detection\" is not implemented.");
  ExpectFailure([&] { zlib.Truncate(); }, 1, "Service \"truncate stream\" is not implemented.");
  zlib.Terminate();
  zlib.Close();

  // Reading forwards by seeking works through the base.
  MMemoryStream compressed;
  MZLibStream writer;
  writer.Open(&compressed, true, 100);
  writer.WriteString("0123456789");
  writer.Terminate();
  writer.Close();
  // Writing left the position behind the compressed data, so it must go back to the start before
  // the reader opens it.
  compressed.Seek(0, MStream::kFromBeginning);
  MZLibStream reader;
  reader.Open(&compressed, false, 0);
  // The base's Seek reads and discards four decompressed bytes, so the next one is '4'.
  reader.Seek(4, MStream::kFromBeginning);
  uint8_t digit = 0;
  EXPECT_EQ(reader.Read(&digit, 1), 1);
  EXPECT_EQ(digit, '4');
}

}  // namespace
