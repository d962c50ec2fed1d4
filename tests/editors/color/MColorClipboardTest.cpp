/*
 * Checks that copying a colour puts it on the clipboard as a small XML document, using an
 * in-memory clipboard installed as the provider while each test runs. The copy registers a named
 * format and stores a block under it, which the tests read back as raw text and through the XML
 * loader. The same clipboard can be told to throw while storing, which shows the failures the copy
 * swallows and those that reach its caller.
 */
#include "editors/color/MColorClipboard.h"
#include "foundation/MException.h"
#include "streams/xml/MClipboard.h"
#include "streams/xml/MXMLItem.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace vellisant::test {
namespace {

// The in-memory clipboard, which may fail as told when data is stored.
class TestClipboard : public MMemoryClipboard {
 public:
  enum class Failure { None, Framework, Other };
  uint32_t RegisterFormat(const MString& name) override {
    registered.push_back(name);
    return MMemoryClipboard::RegisterFormat(name);
  }
  // Throws before the base class stores anything, so a failed copy leaves the previous block in
  // place for the test to read.
  void SetData(uint32_t format, const uint8_t* data, int32_t size) override {
    if (failure == Failure::Framework) throw MException(MString("Error accessing clipboard. "));
    if (failure == Failure::Other) throw std::runtime_error("not ours");
    MMemoryClipboard::SetData(format, data, size);
  }
  std::string Block(uint32_t format) {
    const std::vector<uint8_t> block = GetData(format);
    return std::string(block.begin(), block.end());
  }
  Failure failure = Failure::None;
  std::vector<MString> registered;
};

class ColorClipboardTest : public testing::Test {
 protected:
  // The body runs once clipboard is constructed, and the destructor detaches it before the member
  // is destroyed, so the provider does not outlive its object.
  ColorClipboardTest() { MClipboard::SetProvider(&clipboard); }
  ~ColorClipboardTest() override { MClipboard::SetProvider(nullptr); }
  // The qualified call skips the recording override, so asking for the format here adds nothing to
  // registered.
  uint32_t Format() { return clipboard.MMemoryClipboard::RegisterFormat(MString("QuorvaneColor")); }
  TestClipboard clipboard;
};

TEST_F(ColorClipboardTest, ACopiedColourIsAnMColorElementOfItsEightDigits) {
  struct Case {
    MColor color;
    const char* text;
  };
  const Case cases[] = {
      {MColor::FromRGBA(255, 0, 0, 255), "FF0000FF"},
      {MColor::FromRGBA(0, 0, 0, 0), "00000000"},
      {MColor::FromRGBA(0x12, 0xAB, 0x0C, 0x80), "12AB0C80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CopyColorToClipboard(c.color);
    const std::string block = clipboard.Block(Format());
    EXPECT_EQ(block.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u);
    EXPECT_NE(block.find(std::string("<MColor>") + c.text + "</MColor>"), std::string::npos) << block;
    MXMLItem pasted(MString("pasted"));
    pasted.LoadFromClipboard(Format());
    EXPECT_EQ(pasted.GetName(), MString("MColor"));
    EXPECT_EQ(pasted.GetValue(), MString(c.text));
    EXPECT_EQ(pasted.GetAttributeCount(), 0);
    EXPECT_EQ(pasted.GetSubItemCount(), 0);
  }
  // Every copy asks for the format by its name and gets the same one.
  EXPECT_EQ(clipboard.registered, std::vector<MString>(3, MString("QuorvaneColor")));
  // Format numbers run on by one: had the three copies made more than one format, a new name would
  // get a higher number here.
  EXPECT_EQ(clipboard.RegisterFormat(MString("other")), Format() + 1);
}

TEST_F(ColorClipboardTest, AFrameworkFailureEndsTheCopySilentlyAndOtherFailuresPassOn) {
  CopyColorToClipboard(MColor::FromRGBA(1, 2, 3, 4));
  clipboard.failure = TestClipboard::Failure::Framework;
  EXPECT_NO_THROW(CopyColorToClipboard(MColor::FromRGBA(255, 0, 0, 255)));
  MXMLItem kept(MString("kept"));
  kept.LoadFromClipboard(Format());
  // 1, 2, 3, 4 from the first copy, two hex digits each; the failed red copy would have read
  // FF0000FF.
  EXPECT_EQ(kept.GetValue(), MString("01020304"));
  clipboard.failure = TestClipboard::Failure::Other;
  EXPECT_THROW(CopyColorToClipboard(MColor::FromRGBA(255, 0, 0, 255)), std::runtime_error);
  // Without any clipboard the format cannot be registered.
  MClipboard::SetProvider(nullptr);
  EXPECT_NO_THROW(CopyColorToClipboard(MColor::FromRGBA(255, 0, 0, 255)));
}

}  // namespace
}  // namespace vellisant::test
