#include "streams/MCodePage.h"
#include "streams/MEncoding.h"
#include "streams/MMemoryStream.h"
#include "streams/StreamTestSupport.h"
#include "support/MStringPrinting.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using streams_test::Bytes;
using streams_test::ExpectFailure;
using streams_test::U16;
using streams_test::VectorStream;
using streams_test::Wide;

std::vector<uint8_t> Encode(const MEncoding::Codec& codec, const MString& text, bool terminator = false) {
  MSharedBuffer* buffer = codec.Encode(text, terminator);
  std::vector<uint8_t> bytes(buffer->GetData(), buffer->GetData() + buffer->GetSize());
  buffer->Release();
  return bytes;
}

std::u16string Decode(const MEncoding::Codec& codec, const std::vector<uint8_t>& bytes) {
  return U16(codec.Decode(bytes.data(), static_cast<int32_t>(bytes.size())));
}

const MEncoding::Codec& Codec(const char* name) { return *MEncoding::GetCodec(MString(name)); }

TEST(MEncodingTest, GetCodecByName) {
  EXPECT_EQ(MEncoding::GetCodec(MString()), &MEncoding::GetASCIICodec());
  EXPECT_EQ(&Codec("UTF-8"), &MEncoding::GetUTF8Codec());
  EXPECT_EQ(&Codec("utf8"), &MEncoding::GetUTF8Codec());
  EXPECT_EQ(&Codec("Utf16"), &MEncoding::GetUTF16Codec());
  EXPECT_EQ(&Codec("UTF-16"), &MEncoding::GetUTF16Codec());
  EXPECT_EQ(U16(MEncoding::GetASCIICodec().GetName()), u"ascii");
  EXPECT_EQ(U16(MEncoding::GetUTF8Codec().GetName()), u"utf8");
  EXPECT_EQ(U16(MEncoding::GetUTF16Codec().GetName()), u"utf16");
  ExpectFailure([] { Codec("ascii"); }, 0, "No codec found for encoding ascii.");
  ExpectFailure([] { Codec("utf-16le"); }, 0, "No codec found for encoding utf-16le.");
}

TEST(MEncodingTest, Utf8EncodeAndDecode) {
  const MEncoding::Codec& utf8 = MEncoding::GetUTF8Codec();
  EXPECT_EQ(Encode(utf8, MString(u"\u00E9")), (std::vector<uint8_t>{0xC3, 0xA9}));
  EXPECT_EQ(Encode(utf8, MString(u"\u20AC")), (std::vector<uint8_t>{0xE2, 0x82, 0xAC}));
  EXPECT_EQ(Encode(utf8, MString(u"\xD83D\xDE00"
                                 u"A")),
            (std::vector<uint8_t>{0xF0, 0x9F, 0x98, 0x80, 0x41}));
  EXPECT_TRUE(Encode(utf8, MString(u"\xDC00")).empty());
  EXPECT_EQ(Encode(utf8, MString("ab"), true), (std::vector<uint8_t>{'a', 'b', 0}));
  // 8-bit text is widened first: 0xE9 becomes U+FFE9, three bytes.
  EXPECT_EQ(Encode(utf8, MString("\xE9")), (std::vector<uint8_t>{0xEF, 0xBF, 0xA9}));

  EXPECT_EQ(Decode(utf8, {0xEF, 0xBB, 0xBF, 0x41}), u"A");
  EXPECT_EQ(Decode(utf8, {0xC3, 0x41}),
            u"\x0001"
            u"A");
  EXPECT_EQ(Decode(utf8, {0xF0, 0x9F, 0x98, 0x80}), u"\xD83D\xDE00");
  EXPECT_EQ(Decode(utf8, {0x41, 0x00, 0x42}), u"A");
  EXPECT_EQ(Decode(utf8, {0x41, 0xE2, 0x82}), u"A");  // cut sequence dropped
}

TEST(MEncodingTest, EncodeStringUtf8AndStdConversions) {
  MSharedBuffer* bytes = EncodeStringUTF8(MString(u"\u00E9"), true);
  ASSERT_EQ(bytes->GetSize(), 3u);
  EXPECT_EQ(bytes->GetData()[0], 0xC3);
  EXPECT_EQ(bytes->GetData()[2], 0);
  bytes->Release();
  EXPECT_EQ(ToUTF8String(MString(u"Gr\u00FC\u00DFe")),
            "Gr\xC3\xBC\xC3\x9F"
            "e");
  EXPECT_EQ(U16(FromUTF8String("Gr\xC3\xBC\xC3\x9F"
                               "e")),
            u"Gr\u00FC\u00DFe");
}

TEST(MEncodingTest, AppendedUtf8FollowsTheBytesAlreadyThere) {
  struct Case {
    std::u16string units;
    std::string bytes;
  };
  const Case cases[] = {
      {u"Band 1 - Depth", "Band 1 - Depth"},
      {u"\u00E9\u20AC", "\xC3\xA9\xE2\x82\xAC"},
      {u"\xD83D\xDE00!", "\xF0\x9F\x98\x80!"},
      // Unpaired surrogates are dropped; ASCII after a lone high one does
      // not pair it with a later low one.
      {u"\xD83D"
       u"A"
       u"\xDE00",
       "A"},
      {u"\xDE00"
       u"B"
       u"\xD83D",
       "B"},
  };
  for (const Case& c : cases) {
    std::string bytes = "x";
    AppendUTF8String(Wide(c.units), bytes);
    EXPECT_EQ(bytes, "x" + c.bytes) << U16(Wide(c.units)).size();
    EXPECT_EQ(ToUTF8String(Wide(c.units)), c.bytes);
  }
  std::string bytes = "x";
  AppendUTF8String(MString("plain"), bytes);
  EXPECT_EQ(bytes, "xplain");
}

TEST(MEncodingTest, AsciiIsAnEightBitPassThrough) {
  const MEncoding::Codec& ascii = MEncoding::GetASCIICodec();
  EXPECT_EQ(Decode(ascii, {0x41, 0xE9}), (std::u16string{u'A', 0xFFE9}));
  EXPECT_EQ(Decode(ascii, {0x41, 0x00, 0x42}), u"A");
  EXPECT_EQ(Encode(ascii, MString(u"\u00C4")), (std::vector<uint8_t>{0x41}));

  VectorStream stream;
  {
    MEncoding::CodecBuffer out(&ascii, &stream, 16);
    ascii.WriteText(out, MString(u"\u00C4"));
    out.Close();
  }
  EXPECT_EQ(stream.Data(), (std::vector<uint8_t>{0xC4}));
}

TEST(MEncodingTest, Utf16HeaderUnitsAndLines) {
  const MEncoding::Codec& utf16 = MEncoding::GetUTF16Codec();
  EXPECT_EQ(Decode(utf16, {0x41, 0x00, 0xAC, 0x20, 0x00, 0x00, 0x42, 0x00}), u"A\u20AC");
  EXPECT_EQ(Decode(utf16, {0x41, 0x00, 0x42}), u"A");  // odd last byte ignored
  EXPECT_EQ(Encode(utf16, MString("A"), true), (std::vector<uint8_t>{0x41, 0, 0, 0}));

  VectorStream good({0xFF, 0xFE});
  utf16.ReadHeader(good);
  VectorStream wrong({0xFE, 0xFF});
  ExpectFailure([&] { utf16.ReadHeader(wrong); }, 0, "Invalid UTF8 header.");
  VectorStream shortStream({0xFF});
  ExpectFailure([&] { utf16.ReadHeader(shortStream); }, 256, "Could not read required data from stream.");

  VectorStream stream;
  utf16.WriteHeader(stream);
  {
    MEncoding::CodecBuffer out(&utf16, &stream, 1024);
    utf16.WriteTextLine(out, MString("A"));
  }  // the destructor writes what waits
  EXPECT_EQ(stream.Data(), (std::vector<uint8_t>{0xFF, 0xFE, 0x41, 0x00, 0x0A, 0x00}));

  // Reading through a 3-byte channel splits units across refills.
  VectorStream lines({'a', 0, 13, 0, 10, 0, 0xFF, 0xFE, 'b', 0, 'c'});
  MEncoding::CodecBuffer in(&utf16, &lines, 3);
  MString line;
  EXPECT_TRUE(utf16.ReadText(in, line));
  EXPECT_EQ(U16(line), u"a");
  EXPECT_TRUE(utf16.ReadText(in, line));
  EXPECT_EQ(U16(line), u"\uFEFFb");  // the byte-order mark is kept here
  EXPECT_FALSE(utf16.ReadText(in, line));
}

TEST(MEncodingTest, Utf8LineReading) {
  const MEncoding::Codec& utf8 = MEncoding::GetUTF8Codec();
  for (int32_t capacity : {1, 3, 1024}) {
    std::string last(100, 'z');
    VectorStream stream(Bytes("a\r\nb\n\xC3\xA9\xC3\n" + last));
    MEncoding::CodecBuffer in(&utf8, &stream, capacity);
    MString line;
    EXPECT_TRUE(utf8.ReadText(in, line));
    EXPECT_EQ(U16(line), u"a");
    EXPECT_TRUE(utf8.ReadText(in, line));
    EXPECT_EQ(U16(line), u"b");
    EXPECT_TRUE(utf8.ReadText(in, line));
    EXPECT_EQ(U16(line), u"\u00E9\x0001");  // a broken sequence keeps its line end
    EXPECT_TRUE(utf8.ReadText(in, line));
    EXPECT_EQ(line.GetLength(), 100);
    EXPECT_FALSE(utf8.ReadText(in, line));
    EXPECT_TRUE(line.IsEmpty());
  }
}

// Lines are taken from the buffer in runs of plain ASCII: whatever ends a
// run (CR, LF, 0, a multi-byte sequence) must count wherever it falls in the
// run, and runs that cross the buffer's end must join.
TEST(MEncodingTest, Utf8LinesEndWhereverTheirBytesFall) {
  const MEncoding::Codec& utf8 = MEncoding::GetUTF8Codec();
  const struct {
    std::string bytes;
    std::vector<std::u16string> lines;  // what the bytes between the runs make
  } cases[] = {
      {"\r", {u""}},
      {"\n", {u"", u""}},
      {std::string(1, '\0'), {u"", u""}},
      {"\xC3\xA9", {u"\u00E9"}},
      {"\xF0\x9F\x8E\xB5", {u"\U0001F3B5"}},
      {"\xEF\xBB\xBF", {u""}},           // a byte-order mark is dropped
      {"\xE2\x82\n", {u"\x0001", u""}},  // a broken sequence, then the line end
      // Other control bytes belong to the run.
      {"\t", {u"\t"}},
      {"\x01\x0B\x0C\x0E", {u"\x01\x0B\x0C\x0E"}},
      {"\t\r\x0C", {u"\t\x0C"}},
  };
  for (const auto& c : cases) {
    for (int32_t before : {0, 1, 15, 16, 17, 31, 32, 40, 47, 48, 63, 64, 100}) {
      for (int32_t capacity : {7, 16, 1024}) {
        // A long last line, so that the ends fall in every part of a step.
        VectorStream stream(Bytes(std::string(size_t(before), 'a') + c.bytes + "bc\nlast" + std::string(40, 't')));
        MEncoding::CodecBuffer in(&utf8, &stream, capacity);
        std::vector<std::u16string> expected = c.lines;
        expected.front() = std::u16string(size_t(before), u'a') + expected.front();
        expected.back() += u"bc";
        expected.push_back(u"last" + std::u16string(40, u't'));
        std::vector<std::u16string> read;
        std::u16string units;
        while (utf8.ReadUnits(in, units)) read.push_back(units);
        EXPECT_EQ(read, expected) << before << " " << capacity << " " << c.bytes.size();
      }
    }
  }
  // ReadText makes the same lines.
  VectorStream stream(Bytes(std::string(20, 'x') + "\xC3\xA9\r\n" + std::string(2000, 'y')));
  MEncoding::CodecBuffer in(&utf8, &stream, 1024);
  MString line;
  ASSERT_TRUE(utf8.ReadText(in, line));
  EXPECT_EQ(U16(line), std::u16string(20, u'x') + u"\u00E9");
  ASSERT_TRUE(utf8.ReadText(in, line));
  EXPECT_EQ(U16(line), std::u16string(2000, u'y'));
  EXPECT_FALSE(utf8.ReadText(in, line));
}

// With a limit on a line's units, longer lines come in pieces of at most
// that many, each but a line's last one marked as cut; put together they
// are the lines, wherever the limit falls in them.
TEST(MEncodingTest, LinesLongerThanTheLimitComeInPieces) {
  const std::u16string text = u"abcdefghij\n\ncaf\u00E9 \u20AC\u00E9\u00E9x\r\nlast";
  const std::vector<std::u16string> lines = {u"abcdefghij", u"", u"caf\u00E9 \u20AC\u00E9\u00E9x", u"last"};
  for (const char* name : {"utf-8", "", "utf-16", "windows-1252"}) {
    const MEncoding::Codec& codec = Codec(name);  // "" is ASCII
    const bool narrow = *name == '\0';
    const MString source = narrow ? MString(u"abcdefghij\n\ncafe x\r\nlast") : Wide(text);
    const std::vector<std::u16string> expected =
        narrow ? std::vector<std::u16string>{u"abcdefghij", u"", u"cafe x", u"last"} : lines;
    for (int32_t limit : {1, 2, 3, 4, 7, 100}) {
      for (int32_t capacity : {3, 1024}) {
        VectorStream stream(Encode(codec, source));
        MEncoding::CodecBuffer in(&codec, &stream, capacity);
        in.lineLimit = limit;
        std::vector<std::u16string> read;
        std::u16string units;
        for (bool open = false; codec.ReadUnits(in, units); open = in.lineCut) {
          EXPECT_LE(units.size(), size_t(limit)) << name << " " << limit;
          if (!open) read.emplace_back();
          read.back() += units;
        }
        EXPECT_EQ(read, expected) << name << " " << limit << " " << capacity;
      }
    }
  }
}

TEST(MEncodingTest, OneByteChannelTakesNothingBeyondTheLine) {
  const MEncoding::Codec& ascii = MEncoding::GetASCIICodec();
  VectorStream stream(Bytes("HTTP/1.0 200 OK\r\nbody"));
  MEncoding::CodecBuffer in(&ascii, &stream, 1);
  MString line;
  ASSERT_TRUE(ascii.ReadText(in, line));
  EXPECT_EQ(U16(line), u"HTTP/1.0 200 OK");
  EXPECT_EQ(stream.GetPosition(), 17);
}

// A stream whose reads fail after its data, as a broken connection does.
class FailingStream : public VectorStream {
 public:
  using VectorStream::VectorStream;
  int32_t Read(uint8_t* buffer, int32_t count) override {
    int32_t n = VectorStream::Read(buffer, count);
    if (n == 0) {
      ThrowStreamError("Could not read required data from stream.", 256);
    }
    return n;
  }
};

TEST(MEncodingTest, StreamErrorsWhileReadingEndTheData) {
  const MEncoding::Codec& utf8 = MEncoding::GetUTF8Codec();
  FailingStream stream(Bytes("tail"));
  MEncoding::CodecBuffer in(&utf8, &stream, 1024);
  MString line;
  EXPECT_TRUE(utf8.ReadText(in, line));
  EXPECT_EQ(U16(line), u"tail");
  EXPECT_FALSE(utf8.ReadText(in, line));
}

TEST(MEncodingTest, ChannelWritesInBufferSizedPieces) {
  const MEncoding::Codec& utf8 = MEncoding::GetUTF8Codec();
  VectorStream stream;
  MEncoding::CodecBuffer out(&utf8, &stream, 1024);
  utf8.WriteText(out, MString(std::string(3000, 'w').c_str()));
  EXPECT_EQ(stream.writeSizes, (std::vector<int32_t>{1024, 1024}));
  out.Close();
  EXPECT_EQ(stream.writeSizes, (std::vector<int32_t>{1024, 1024, 952}));
  EXPECT_EQ(out.stream, nullptr);
  EXPECT_EQ(out.codec, nullptr);
  out.Close();  // nothing waits any more
  EXPECT_EQ(stream.writes, 3);

  VectorStream dropped;
  MEncoding::CodecBuffer failing(&utf8, &dropped, 64);
  utf8.WriteText(failing, MString("lost"));
  failing.Reset();
  EXPECT_EQ(dropped.writes, 0);
}

// Units written straight from a writer's buffer give the bytes, and the
// pieces handed to the stream, that writing them as a string gives: past
// the encoder's pieces, with a surrogate pair across a piece boundary and a
// lone surrogate (dropped).
TEST(MEncodingTest, Utf8UnitsWriteAsTheirText) {
  const MEncoding::Codec& utf8 = MEncoding::GetUTF8Codec();
  std::u16string units(255, u'a');
  units += u"\U0001F600\u00E9\u20AC";
  units += std::u16string(600, u'\u00FC');
  units.push_back(char16_t(0xDC00));
  units += u"<end/>";
  const MString text = Wide(units);
  for (int32_t capacity : {0, 7, 1024}) {
    VectorStream byText, byUnits;
    MEncoding::CodecBuffer a(&utf8, &byText, capacity), b(&utf8, &byUnits, capacity);
    utf8.WriteText(a, text);
    utf8.WriteUnits(b, units.data(), units.size());
    a.Close();
    b.Close();
    EXPECT_EQ(byUnits.Data(), Encode(utf8, text)) << capacity;
    EXPECT_EQ(byUnits.Data(), byText.Data()) << capacity;
    if (capacity > 0) {
      EXPECT_EQ(byUnits.writeSizes, byText.writeSizes) << capacity;
    }
  }
}

// ASCII runs of every length up to 17, each followed by another kind of
// unit: two- and three-byte characters, a surrogate pair, a lone high
// surrogate before ASCII (dropped), the last ASCII unit and the first
// above it. The bytes are the UTF-8 form of each character in turn.
TEST(MEncodingTest, Utf8UnitsOfMixedRunsGiveEachCharactersBytes) {
  const std::u16string others[] = {u"\u00E9", u"\u20AC", u"\U0001F600", std::u16string(1, char16_t(0xD800)),
                                   u"\u007F", u"\u0080", u"\uFFFD"};
  std::u16string units;
  std::string bytes;
  auto put = [&bytes](uint32_t cp) { vellisant::test::AppendUtf8(bytes, char32_t(cp)); };
  for (int round = 0; round < 3; ++round) {
    for (size_t run = 0; run <= 17; ++run) {
      for (size_t k = 0; k < run; ++k) {
        units.push_back(char16_t(u'a' + (run + k) % 26));
        put(uint32_t(u'a' + (run + k) % 26));
      }
      const std::u16string& other = others[(run + size_t(round)) % std::size(others)];
      units += other;
      if (other.size() == 2) {
        put(0x10000 + ((uint32_t(other[0]) - 0xD800) << 10) + (uint32_t(other[1]) - 0xDC00));
      } else if (other[0] < 0xD800 || other[0] > 0xDFFF) {
        put(other[0]);
      }
    }
  }
  ASSERT_GT(units.size(), 256u);  // past one piece of the encoder
  const MEncoding::Codec& utf8 = MEncoding::GetUTF8Codec();
  VectorStream out;
  MEncoding::CodecBuffer buffer(&utf8, &out, 1024);
  utf8.WriteUnits(buffer, units.data(), units.size());
  buffer.Close();
  EXPECT_EQ(out.Data(), std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// Closing or destroying a reading channel must not write the bytes it read
// back into its stream, whether it stopped mid-data or at the end.
TEST(MEncodingTest, ReadingChannelLeavesItsStreamUnchanged) {
  const MEncoding::Codec& utf8 = MEncoding::GetUTF8Codec();
  const std::string text = "first\nsecond line\nthird";
  for (int32_t capacity : {1, 4, 1024}) {
    for (int linesRead : {1, 3}) {
      for (bool closeFirst : {false, true}) {
        MMemoryStream stream;
        stream.Write(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()));
        stream.Seek(0, MStream::kFromBeginning);
        {
          MEncoding::CodecBuffer in(&utf8, &stream, capacity);
          MString line;
          for (int i = 0; i < linesRead; ++i) ASSERT_TRUE(utf8.ReadText(in, line));
          if (closeFirst) in.Close();
        }
        SCOPED_TRACE(testing::Message() << "capacity " << capacity << ", lines " << linesRead
                                        << (closeFirst ? ", closed" : ", destroyed"));
        ASSERT_EQ(stream.GetSize(), static_cast<int64_t>(text.size()));
        MSharedBuffer* bytes = stream.GetSharedBuffer();
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes->GetData()), text.size()), text);
        MMemoryStream::ReleaseSharedBuffer(bytes);
      }
    }
  }
}

TEST(MEncodingTest, CodePagesFoundByAnyNameIgnoringCase) {
  EXPECT_EQ(&Codec("latin2"), &Codec("LATIN2"));
  EXPECT_EQ(&Codec("latin2"), &Codec("ISO-8859-2"));
  EXPECT_EQ(U16(Codec("latin2").GetName()), u"ISO-8859-2");
  EXPECT_EQ(U16(Codec("hp-roman8").GetName()), u"roman8");
  EXPECT_EQ(U16(Codec("ISO 8859-8-I").GetName()), u"ISO-8859-8");
  ExpectFailure([] { Codec("ISO-8859-8-I"); }, 0, "No codec found for encoding ISO-8859-8-I.");
  // Every name of every page leads to its page.
  const MEncoding::CodePage* pages = MEncoding::GetCodePages();
  for (int i = 0; i < MEncoding::kCodePageCount; ++i) {
    for (const char* name : pages[i].names) {
      if (name == nullptr) break;
      auto* codec = dynamic_cast<const MEncoding::TableCodec*>(&Codec(name));
      ASSERT_NE(codec, nullptr) << name;
      EXPECT_EQ(codec->GetCodePage(), &pages[i]) << name;
    }
  }
}

TEST(MEncodingTest, CodePageDecodingAndEncoding) {
  EXPECT_EQ(Decode(Codec("KOI8-R"), {0xC0}), u"\u044E");
  EXPECT_EQ(Decode(Codec("windows-1252"), {0x80}), u"\u20AC");
  EXPECT_EQ(Decode(Codec("ISO-8859-1"), {0x80}), u"\u20AC");
  EXPECT_EQ(Decode(Codec("ISO-8859-3"), {0xA5}), u"\uFFFD");
  EXPECT_EQ(Decode(Codec("ISO-8859-8"), {0xAF}), u"\u203E");
  EXPECT_EQ(Decode(Codec("windows-1252"), {'a', 0, 'b'}), u"a");

  EXPECT_EQ(Encode(Codec("windows-1252"), MString(u"Gr\u00FC\u00DFe")),
            (std::vector<uint8_t>{0x47, 0x72, 0xFC, 0xDF, 0x65}));
  EXPECT_EQ(Encode(Codec("ISO-8859-2"), MString(u"a\u20ACb")), (std::vector<uint8_t>{'a', 'b'}));
  EXPECT_EQ(Encode(Codec("ISO-8859-2"), MString("x"), true), (std::vector<uint8_t>{'x', 0}));
  // 8-bit text widened to U+FF80.. is in no page.
  EXPECT_EQ(Encode(Codec("windows-1252"), MString("\xFC")), std::vector<uint8_t>{});

  std::vector<uint8_t> replacement = Encode(Codec("ISO-8859-6"), MString(u"\uFFFD"));
  ASSERT_EQ(replacement.size(), 1u);
  EXPECT_EQ(Decode(Codec("ISO-8859-6"), replacement), u"\uFFFD");
}

TEST(MEncodingTest, CodePageLines) {
  const MEncoding::Codec& cp1251 = Codec("windows-1251");
  VectorStream stream;
  {
    MEncoding::CodecBuffer out(&cp1251, &stream, 4);
    cp1251.WriteTextLine(out, MString(u"\u0416\u20AC\u4E00"));
    out.Close();
  }
  EXPECT_EQ(stream.Data(), (std::vector<uint8_t>{0xC6, 0x88, 0x0A}));
  VectorStream input({0xC6, 13, 10, 0x88});
  MEncoding::CodecBuffer in(&cp1251, &input, 1024);
  MString line;
  EXPECT_TRUE(cp1251.ReadText(in, line));
  EXPECT_EQ(U16(line), u"\u0416");
  EXPECT_TRUE(cp1251.ReadText(in, line));
  EXPECT_EQ(U16(line), u"\u20AC");
  EXPECT_FALSE(cp1251.ReadText(in, line));
}

}  // namespace
