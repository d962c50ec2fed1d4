// The state document between a host and the plug-in for any format: saved
// to a writer or a kept buffer, loaded from a reader in pieces or from
// bytes in place; the bound on what a host's reader may hand over, a
// reader that claims more than it was asked for or fails part-way, and a
// writer that refuses.

#include "foundation/MSharedBuffer.h"
#include "host/MHostStateDocument.h"
#include "host/MHostStateStream.h"
#include "host/vst2/Vst2TestPlugin.h"
#include "streams/MMemoryStream.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

using vellisant::test::Vst2TestPlugin;

constexpr int32_t kPiece = MHostStateStream::kReadPiece;

// A host's stream over `bytes`, handing out at most `piece` bytes a call.
struct PieceReader {
  const std::vector<uint8_t>* bytes = nullptr;
  int32_t piece = kPiece;
  size_t position = 0;
  int32_t calls = 0;

  bool operator()(uint8_t* to, int32_t room, int32_t& read) {
    ++calls;
    const size_t n = std::min({size_t(room), size_t(piece), bytes->size() - position});
    std::memcpy(to, bytes->data() + position, n);
    position += n;
    read = int32_t(n);
    return true;
  }
};

// A host's stream of `size` bytes it makes as it goes, each the low byte
// of its offset.
struct CountingReader {
  int64_t size = 0;
  int64_t position = 0;
  int32_t calls = 0;

  bool operator()(uint8_t* to, int32_t room, int32_t& read) {
    ++calls;
    const int64_t n = std::min<int64_t>(room, size - position);
    for (int64_t i = 0; i < n; ++i) to[i] = uint8_t(position + i);
    position += n;
    read = int32_t(n);
    return true;
  }
};

class HostStateStreamTest : public ::testing::Test {
 protected:
  std::vector<uint8_t> Saved() {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(MHostStateStream::Save(plugin, nullptr, [&](const uint8_t* data, int32_t size) {
      bytes.insert(bytes.end(), data, data + size);
      return true;
    }));
    return bytes;
  }
  void Set(double a, double b) {
    plugin.SetParameter(0, a, false);
    plugin.SetParameter(2, b, false);
  }
  void ExpectValues(double a, double b) {
    EXPECT_DOUBLE_EQ(plugin.GetParameter(0), a);
    EXPECT_DOUBLE_EQ(plugin.GetParameter(2), b);
  }

  Vst2TestPlugin plugin;
};

TEST_F(HostStateStreamTest, AStateRoundTripsThroughAWriterAndAReaderOfAnyPieceAndThroughMemory) {
  Set(0.125, 0.875);
  int32_t writes = 0;
  std::vector<uint8_t> saved;
  ASSERT_TRUE(MHostStateStream::Save(plugin, nullptr, [&](const uint8_t* data, int32_t size) {
    ++writes;
    saved.assign(data, data + size);
    return true;
  }));
  EXPECT_EQ(writes, 1);
  ASSERT_GT(saved.size(), 20u);
  // The kept buffer holds the same bytes, of its size.
  MSharedBuffer* shared = MHostStateStream::SaveShared(plugin, nullptr);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(shared->GetData(), shared->GetData() + shared->GetSize()), saved);
  MMemoryStream::ReleaseSharedBuffer(shared);

  for (const int32_t piece : {1, 7, 100, kPiece}) {
    SCOPED_TRACE(piece);
    Set(0.5, 0.5);
    PieceReader reader{&saved, piece};
    EXPECT_TRUE(MHostStateStream::Load(plugin, nullptr, std::ref(reader)));
    ExpectValues(0.125, 0.875);
    // Every byte was asked for, then once more for the end.
    EXPECT_EQ(reader.calls, int32_t((saved.size() + size_t(piece) - 1) / size_t(piece)) + 1);
  }
  Set(0.5, 0.5);
  EXPECT_TRUE(MHostStateStream::Load(plugin, nullptr, saved.data(), int32_t(saved.size())));
  ExpectValues(0.125, 0.875);
}

// What a reader hands over up to the bound, and how much of it is read.
TEST_F(HostStateStreamTest, AReaderIsReadToTheBoundAndRefusedBeyondItWithoutTheRest) {
  constexpr int64_t kMax = kMaxStateDocumentBytes;
  struct Case {
    const char* what;
    int64_t size;
    bool within;
    int64_t kept;   // the bytes in the stream after Read
    int32_t calls;  // the reader's calls
  };
  const Case cases[] = {
      {"nothing", 0, true, 0, 1},
      {"one byte", 1, true, 1, 2},
      {"exactly the bound", kMax, true, kMax, int32_t(kMax / kPiece) + 1},
      // The piece that passes the bound is the last asked for.
      {"one byte over", kMax + 1, false, kMax + 1, int32_t(kMax / kPiece) + 1},
      {"far over", 4 * kMax, false, kMax + kPiece, int32_t(kMax / kPiece) + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CountingReader reader{c.size};
    MMemoryStream stream;
    EXPECT_EQ(MHostStateStream::Read(std::ref(reader), stream), c.within);
    EXPECT_EQ(stream.GetSize(), c.kept);
    EXPECT_EQ(reader.calls, c.calls);
    if (stream.GetSize() > 0) {
      stream.Seek(-1, MStream::kFromEnd);
      uint8_t last = 0;
      ASSERT_EQ(stream.Read(&last, 1), 1);
      EXPECT_EQ(last, uint8_t(c.kept - 1));
    }
  }
  // Refused beyond the bound, the plug-in keeps its settings.
  Set(0.25, 0.75);
  CountingReader over{kMax + 1};
  EXPECT_FALSE(MHostStateStream::Load(plugin, nullptr, std::ref(over)));
  ExpectValues(0.25, 0.75);
}

TEST_F(HostStateStreamTest, AReaderThatClaimsMoreOrFailsOrGivesNothingIsNotBelieved) {
  // A piece is never more than was asked for, whatever the count says.
  int32_t calls = 0;
  MMemoryStream stream;
  EXPECT_TRUE(MHostStateStream::Read(
      [&](uint8_t* to, int32_t room, int32_t& read) {
        if (++calls > 3) return false;
        std::memset(to, calls, size_t(room));
        read = room * 2 + 7;
        return true;
      },
      stream));
  ASSERT_EQ(stream.GetSize(), 3 * kPiece);
  std::vector<uint8_t> read(size_t(3 * kPiece));
  stream.Seek(0, MStream::kFromBeginning);
  ASSERT_EQ(stream.Read(read.data(), 3 * kPiece), 3 * kPiece);
  for (int32_t p = 0; p < 3; ++p) EXPECT_EQ(read[size_t(p * kPiece + kPiece - 1)], uint8_t(p + 1)) << p;

  // A reader that fails part-way keeps what it gave; half a document is no
  // state, and the settings stay.
  Set(0.125, 0.875);
  const std::vector<uint8_t> saved = Saved();
  Set(0.5, 0.5);
  PieceReader half{&saved, int32_t(saved.size() / 2)};
  EXPECT_FALSE(MHostStateStream::Load(plugin, nullptr, [&](uint8_t* to, int32_t room, int32_t& read) {
    return half.calls < 1 && half(to, room, read);
  }));
  EXPECT_EQ(half.position, saved.size() / 2);
  ExpectValues(0.5, 0.5);

  // Nothing: no bytes, a failure at once, a count below one.
  for (const int32_t count : {0, -1, -1024}) {
    SCOPED_TRACE(count);
    EXPECT_FALSE(MHostStateStream::Load(plugin, nullptr, [&](uint8_t*, int32_t, int32_t& read) {
      read = count;
      return true;
    }));
  }
  EXPECT_FALSE(MHostStateStream::Load(plugin, nullptr, [](uint8_t*, int32_t, int32_t&) { return false; }));
  EXPECT_FALSE(MHostStateStream::Load(plugin, nullptr, nullptr, 100));
  EXPECT_FALSE(MHostStateStream::Load(plugin, nullptr, saved.data(), 0));
  EXPECT_FALSE(MHostStateStream::Load(plugin, nullptr, saved.data(), -1));
  ExpectValues(0.5, 0.5);
}

TEST_F(HostStateStreamTest, AWriterThatRefusesMakesTheSaveFail) {
  int32_t writes = 0;
  int32_t size = 0;
  EXPECT_FALSE(MHostStateStream::Save(plugin, nullptr, [&](const uint8_t*, int32_t n) {
    ++writes;
    size = n;
    return false;
  }));
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(size_t(size), Saved().size());
}

}  // namespace
