/*
 * Checks the clipboard through the window system fixture, whose backend can be told to refuse
 * access, and then the in-memory clipboard alone. Bytes travel in reference-counted blocks that
 * small helpers build from strings and turn back into strings. Failures are compared as whole
 * messages: a general sentence followed by the reason.
 */
#include "foundation/MException.h"
#include "foundation/MSharedBuffer.h"
#include "streams/xml/MClipboard.h"
#include "support/MStringPrinting.h"
#include "windowing/WindowSystemFixture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace vellisant::test {
namespace {

// Gives up the reference by Release instead of deleting, since the buffer counts its owners.
struct BufferDeleter {
  void operator()(MSharedBuffer* buffer) const { buffer->Release(); }
};
using Buffer = std::unique_ptr<MSharedBuffer, BufferDeleter>;

// A block made inside a call, as in Block("x").get(), lives until the end of that statement and is
// then released.
Buffer Block(const std::string& bytes) {
  Buffer buffer(MSharedBuffer::Create(uint32_t(bytes.size())));
  if (!bytes.empty()) std::memcpy(buffer->GetData(), bytes.data(), bytes.size());
  return buffer;
}

// Takes the length from the buffer, so zero bytes inside the data survive.
std::string Bytes(const MSharedBuffer& buffer) {
  return std::string(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetSize());
}

// Catches MException alone; another exception type leaves the helper and fails the test.
std::string ErrorOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const MException& e) {
    return ToUtf8(e.GetMessage());
  }
  return "no error";
}

class ClipboardTest : public WindowSystemTest {};

TEST_F(ClipboardTest, FormatsRegisteredTwiceByNameGiveOneId) {
  const uint32_t first = MClipboard::RegisterFormat(MString("MAudioPluginSettings"));
  EXPECT_EQ(MClipboard::RegisterFormat(MString("MAudioPluginSettings")), first);
  EXPECT_NE(MClipboard::RegisterFormat(MString("QuorvaneColor")), first);
}

TEST_F(ClipboardTest, ABlockComesBackWithItsExactLengthAndAnEmptyBlockChangesNothing) {
  const uint32_t format = MClipboard::RegisterFormat(MString("QuorvaneModulator"));
  // The length 6 is spelled out because a string made from the bare literal would end at the zero
  // byte, after 4.
  MClipboard::SetData(format, Block(std::string("<a/>\0x", 6)).get());
  // Starts with 100 bytes, so the read has to shrink the buffer to 6.
  Buffer read = Block(std::string(100, 'z'));
  MClipboard::GetData(format, read.get());
  EXPECT_EQ(Bytes(*read), std::string("<a/>\0x", 6));

  MClipboard::SetData(format, Block("").get());
  MClipboard::GetData(format, read.get());
  EXPECT_EQ(Bytes(*read), std::string("<a/>\0x", 6));
}

TEST_F(ClipboardTest, AMissingFormatThrowsNoDataWithTheReason) {
  // Puts other data in first: the format is missing although the clipboard is not empty.
  MClipboard::SetData(1, Block("text").get());
  Buffer read = Block("");
  EXPECT_EQ(ErrorOf([&] { MClipboard::GetData(MClipboard::RegisterFormat(MString("EqBand")), read.get()); }),
            "No data present in clipboard. The clipboard holds no data of the format.");
  EXPECT_EQ(ToUtf8(MClipboard::GetLastErrorText()), "The clipboard holds no data of the format.");
}

TEST_F(ClipboardTest, TextIsReadAsUnicodeFirstThenAsEightBitText) {
  // The 12 bytes are 7 of text, the zero and 4 after it; reading stops at the zero. The literal is
  // split before the e, which would otherwise count as a hex digit of the escape.
  MClipboard::SetData(13, Block(std::string("Gr\xC3\xBC\xC3\x9F"
                                            "e\0tail",
                                            12))
                              .get());
  EXPECT_EQ(ToUtf8(MClipboard::GetText()),
            "Gr\xC3\xBC\xC3\x9F"
            "e");
  // The byte E9 becomes the two UTF-8 bytes C3 A9. The earlier Unicode text would be preferred, so
  // this also shows that SetData replaced it.
  MClipboard::SetData(1, Block("caf\xE9").get());
  EXPECT_EQ(ToUtf8(MClipboard::GetText()), "caf\xC3\xA9");
}

TEST_F(ClipboardTest, TextOfAnEmptyClipboardThrowsTheEightBitAttemptsError) {
  EXPECT_EQ(ErrorOf([] { MClipboard::GetText(); }),
            "No data present in clipboard. The clipboard holds no data of the format.");
}

TEST_F(ClipboardTest, ARefusingDesktopIsReportedWithItsReason) {
  Backend().fail_clipboard("The clipboard is locked.");
  EXPECT_EQ(ErrorOf([] { MClipboard::SetData(1, Block("x").get()); }),
            "Error accessing clipboard. The clipboard is locked.");
  Buffer read = Block("");
  EXPECT_EQ(ErrorOf([&] { MClipboard::GetData(1, read.get()); }),
            "Error accessing clipboard. The clipboard is locked.");
}

TEST(MMemoryClipboardTest, AnEmptyBlockKeepsWhatTheClipboardHolds) {
  MMemoryClipboard clipboard;
  const uint8_t byte = 7;
  clipboard.SetData(1, &byte, 1);
  // With a size of 0 the null pointer is accepted and the block under format 1 stays.
  clipboard.SetData(2, nullptr, 0);
  EXPECT_EQ(clipboard.GetData(1), std::vector<uint8_t>{7});
  EXPECT_EQ(clipboard.RegisterFormat(MString("A")), clipboard.RegisterFormat(MString("A")));
}

}  // namespace
}  // namespace vellisant::test
