/*
 * Runs the file stream and the console stream on real files below a temporary home directory. The
 * tests follow a stream from opening, through reading, writing, seeking and truncating, to use
 * after Close. Failures are checked by code and exact message: 257 for opening, 256 for reading,
 * writing or seeking, and 258 for a closed stream. The console test passes in C file handles that
 * stay the test's own.
 */
#include "streams/MEncoding.h"
#include "streams/MStdFileStream.h"
#include "streams/StreamTestSupport.h"
#include "support/HostileFiles.h"
#include "support/TempHome.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace {

using streams_test::ExpectFailure;
using streams_test::U16;

class MStdFileStreamTest : public vellisant::test::TempHome {
 protected:
  // The stream takes its path as an MString, while the C calls and expected messages need a
  // std::string. Both helpers must build the same path, or the message checks fail.
  MString PathOf(const std::string& relative) const { return FromUTF8String(Home() + "/" + relative); }
  std::string Name(const std::string& relative) const { return Home() + "/" + relative; }
};

TEST_F(MStdFileStreamTest, MissingFileFailsAndKeepsTheName) {
  MStdFileStream stream;
  MString name = PathOf("missing.xml");
  ExpectFailure([&] { stream.Open(name, MStdFileStream::kRead); }, 257,
                "File \"" + Name("missing.xml") + "\" could not be open. Make sure it exists.");
  EXPECT_FALSE(stream.IsOpen());
  // The name is kept even though the open failed.
  EXPECT_EQ(U16(stream.GetFileName()), U16(name));
  // On this missing file kCreate alone fails, with the message about creating; the test that does
  // create a file passes kCreateNew.
  ExpectFailure([&] { stream.Open(name, MStdFileStream::kCreate); }, 257,
                "File \"" + Name("missing.xml") +
                    "\" could not be created. Make sure there is no write-protected file already existing.");
  // A new stream has no earlier name to fall back on, so an empty name is an error here and the
  // message quotes nothing.
  ExpectFailure([&] { MStdFileStream unnamed(MString(), MStdFileStream::kRead); }, 257,
                "File \"\" could not be open. Make sure it exists.");
}

// A FIFO's open would wait for a writer, a device never ends: neither is
// opened for reading or writing, and the message names the file.
TEST_F(MStdFileStreamTest, OnlyRegularFilesOpenAndTheOpenNeverWaits) {
  using vellisant::test::HostileFile;
  for (HostileFile kind : {HostileFile::kFifo, HostileFile::kZeroDevice}) {
    SCOPED_TRACE(vellisant::test::NameOf(kind));
    const std::string path = Name("odd.xml");
    vellisant::test::MakeHostileFile(path, kind);
    // On Linux a read-write open of a FIFO returns at once, while a read-only open waits for a
    // writer. Both modes must be rejected with the same message.
    for (uint32_t flags : {MStdFileStream::kRead, MStdFileStream::kReadWrite}) {
      vellisant::test::ExpectEndsWithin(path, [&] {
        ExpectFailure([&] { MStdFileStream stream(FromUTF8String(path), flags); }, 257,
                      "File \"" + path + "\" is not a regular file.");
      });
    }
  }
}

TEST_F(MStdFileStreamTest, CreateReplacesAReadOnlyFile) {
  std::string path = WriteFile("locked.bin", "old contents");
  // Without write permission an ordinary user cannot open the existing file for writing, so
  // creating has to get past the old file.
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  MStdFileStream stream(FromUTF8String(path), MStdFileStream::kCreateNew);
  EXPECT_EQ(stream.GetSize(), 0);
  EXPECT_TRUE(stream.IsEnd());
  std::vector<uint8_t> hundred(100, 'h');
  stream.Write(hundred.data(), 100);
  // GetSize follows the write but IsEnd does not: after the seek to 0 the stream still reports its
  // end, with 100 bytes in the file.
  EXPECT_EQ(stream.GetSize(), 100);
  stream.Seek(0, MStream::kFromBeginning);
  EXPECT_TRUE(stream.IsEnd());  // the size at open was 0
  // Closed before ReadFile so that buffered bytes have reached the file.
  stream.Close();
  EXPECT_EQ(ReadFile(path), std::string(100, 'h'));
}

TEST_F(MStdFileStreamTest, ReadsShortAtTheEndWithoutError) {
  std::string path = WriteFile("four.bin", "abcd");
  MStdFileStream stream(FromUTF8String(path), MStdFileStream::kRead);
  uint8_t buffer[10];
  EXPECT_EQ(stream.Read(buffer, 10), 4);
  EXPECT_EQ(stream.Read(buffer, 10), 0);
  EXPECT_EQ(stream.Read(buffer, 0), 0);
  EXPECT_TRUE(stream.IsEnd());
  uint8_t byte = 'x';
  // The file was opened for reading, so the write fails; the error has the same general text as a
  // full disk.
  ExpectFailure([&] { stream.Write(&byte, 1); }, 256, "Error writing to file \"" + path + "\". Probably disk full.");
}

TEST_F(MStdFileStreamTest, SeeksBothWaysTruncatesAndMixesReadsWithWrites) {
  std::string path = WriteFile("hundred.bin", std::string(100, '.'));
  MStdFileStream stream(FromUTF8String(path), MStdFileStream::kReadWrite);
  stream.Seek(50, MStream::kFromBeginning);
  EXPECT_EQ(stream.GetPosition(), 50);
  stream.Seek(10, MStream::kFromBeginning);
  EXPECT_EQ(stream.GetPosition(), 10);
  uint8_t two[2];
  // From 10, this read ends at 12, the write at 14 and the next read at 16, so "AB" lands on bytes
  // 12 and 13. C stdio requires a flush or seek when switching between reading and writing; the
  // caller does none here, so the stream must cope by itself.
  EXPECT_EQ(stream.Read(two, 2), 2);
  const uint8_t mark[] = {'A', 'B'};
  stream.Write(mark, 2);              // right after a read
  EXPECT_EQ(stream.Read(two, 2), 2);  // right after a write
  EXPECT_EQ(stream.GetPosition(), 16);
  stream.Seek(-4, MStream::kFromCurrent);
  stream.Seek(20, MStream::kFromBeginning);
  // Cuts at the current position, 20, which leaves 12 dots, "AB" and 6 dots.
  stream.Truncate();
  EXPECT_EQ(stream.GetSize(), 20);
  ExpectFailure([&] { stream.Seek(0, 7); }, 256, "Could not perform file seek.");
  // A target before the start is an error here, whereas the memory stream clamps it to 0.
  ExpectFailure([&] { stream.Seek(-1, MStream::kFromBeginning); }, 256, "Could not perform file seek.");
  stream.Close();
  EXPECT_EQ(ReadFile(path), std::string("............AB......"));
}

TEST_F(MStdFileStreamTest, EmptyNameReopensThePreviousFile) {
  std::string path = WriteFile("again.txt", "line one\r\nline two");
  MStdFileStream stream(FromUTF8String(path), MStdFileStream::kRead);
  // The stream is still open at this point; the empty name makes it open its stored name again.
  stream.Open(MString(), MStdFileStream::kRead);
  MString line;
  stream.ReadLineText(line);
  EXPECT_EQ(U16(line), u"line one");
  // The last line has no terminator and still counts as a line; after it TryReadLineText returns
  // false.
  stream.ReadLineText(line);
  EXPECT_EQ(U16(line), u"line two");
  EXPECT_FALSE(stream.TryReadLineText(line));
}

TEST_F(MStdFileStreamTest, ClosedStreamRefusesEveryOperation) {
  std::string path = WriteFile("closed.bin", "x");
  MStdFileStream stream(FromUTF8String(path), MStdFileStream::kRead);
  stream.Close();
  EXPECT_FALSE(stream.IsOpen());
  // A second Close is harmless, unlike the operations below.
  stream.Close();
  uint8_t byte;
  const std::string message = "File stream is not initialized.";
  ExpectFailure([&] { stream.Read(&byte, 1); }, 258, message);
  ExpectFailure([&] { stream.Write(&byte, 1); }, 258, message);
  ExpectFailure([&] { stream.Seek(0, 0); }, 258, message);
  ExpectFailure([&] { stream.GetPosition(); }, 258, message);
  ExpectFailure([&] { stream.GetSize(); }, 258, message);
  ExpectFailure([&] { stream.Flush(); }, 258, message);
  // Even a plain query such as IsEnd fails on a closed stream; IsOpen is the one to ask first.
  ExpectFailure([&] { stream.IsEnd(); }, 258, message);
  ExpectFailure([&] { stream.Truncate(); }, 258, message);
}

TEST_F(MStdFileStreamTest, ConsoleReadsLinesAndNeverClosesItsHandles) {
  std::string inputPath = WriteFile("input.txt", std::string("ab\r\n") + std::string(10, 'k') + "\n");
  std::string outputPath = Name("output.txt");
  FILE* input = std::fopen(inputPath.c_str(), "rb");
  FILE* output = std::fopen(outputPath.c_str(), "wb");
  ASSERT_NE(input, nullptr);
  ASSERT_NE(output, nullptr);
  {
    MConsoleStream console(input, output);
    // Eight characters hold seven and the terminating zero, so the ten k's arrive as 7 and 3. The
    // first piece has status 0 as well, where the memory stream's ReadLine would report 1 for a
    // full buffer.
    char buffer[8];
    EXPECT_EQ(console.ReadLine(buffer, 8), 0);
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(console.ReadLine(buffer, 8), 0);  // a long line comes in pieces
    EXPECT_STREQ(buffer, "kkkkkkk");
    EXPECT_EQ(console.ReadLine(buffer, 8), 0);
    EXPECT_STREQ(buffer, "kkk");
    EXPECT_EQ(console.ReadLine(buffer, 8), 2);
    EXPECT_STREQ(buffer, "");
    // U+00E9 goes out as the two UTF-8 bytes C3 A9, and the line ends with a single newline.
    console.WriteLine(MString(u"caf\u00E9"));
    // Close leaves the handles open, so the console still reports itself as open.
    console.Close();
    EXPECT_TRUE(console.IsOpen());
  }
  EXPECT_EQ(std::fclose(input), 0);  // still open after the console went
  // Closing also flushes the output, which ReadFile needs to see the line.
  EXPECT_EQ(std::fclose(output), 0);
  EXPECT_EQ(ReadFile(outputPath), "caf\xC3\xA9\n");
}

}  // namespace
