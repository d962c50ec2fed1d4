/*
 * Checks the swatch that DrawColorPreview puts into a content for a preset item, mostly by reading
 * pixels back. ColorPreset builds the item, the preview fills an MContentRef, and Image and Of
 * turn the result into a bitmap and comparable pixels. The tests cover how the value text becomes
 * a colour, how the style scales the swatch, who owns the bitmap, and what a compressed preset
 * shows.
 */
#include "editors/misc/MColorPresets.h"
#include "graphics/MBitmap.h"
#include "streams/MMemoryStream.h"
#include "streams/xml/MXMLItem.h"
#include "windowing/styles/MTexturedStyle.h"

#include <gtest/gtest.h>
#include <memory>

namespace vellisant::test {
namespace {

struct Rgba {
  uint8_t r, g, b, a;
  bool operator==(const Rgba&) const = default;
};
// The casts print numbers; a uint8_t would be written as a character.
std::ostream& operator<<(std::ostream& out, const Rgba& c) {
  return out << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a);
}
Rgba Of(MColor c) { return {c.red, c.green, c.blue, c.alpha}; }

// Null leaves the attribute out altogether, which is how the missing-value case is made.
std::unique_ptr<MXMLItem> ColorPreset(const char* value) {
  auto preset = std::make_unique<MXMLItem>(MString("preset"));
  if (value != nullptr) preset->SetAttribute(MString("value"), MString::CreateCopy(value));
  return preset;
}

// The cast is unchecked and the pointer stays owned by the content, so it must not be used after
// the next preview into that content.
MBitmap* Image(const MContentRef& content) { return static_cast<MBitmap*>(content.GetData().image); }

TEST(ColorPresetsTest, AColorPreviewIsASwatchOfTheStoredColorAlphaAsStored) {
  struct Case {
    const char* value;  // null: no "value"
    Rgba shown;
  };
  // Text length, not the number of valid digits, decides about alpha: "xyz" reads as 0 and becomes
  // opaque, while "zzzzzzzz" also reads as 0 but takes its alpha from it. "12g456" stops at 0x12,
  // which lands in blue.
  const Case cases[] = {
      {"123456", {0x12, 0x34, 0x56, 255}},  // six digits: opaque
      {"00FF0080", {0, 255, 0, 128}},       // eight: their own alpha, unchanged
      {"AABBCC00", {0xAA, 0xBB, 0xCC, 0}},  //
      {nullptr, {0, 0, 0, 255}},            // missing: opaque black
      {"xyz", {0, 0, 0, 255}},              // no hexadecimal digit
      {"zzzzzzzz", {0, 0, 0, 0}},           // ... eight characters long
      {"12g456", {0, 0, 0x12, 255}},        // read up to the first other character
      {"-1", {255, 255, 255, 255}},         // negated
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value != nullptr ? c.value : "(none)");
    MContentRef content;
    MColorPresets::DrawColorPreview(nullptr, *ColorPreset(c.value), content);
    MBitmap* swatch = Image(content);
    ASSERT_NE(swatch, nullptr);
    ASSERT_EQ(swatch->GetWidth(), 48);
    ASSERT_EQ(swatch->GetHeight(), 24);
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 48; ++x) ASSERT_EQ(Of(swatch->GetColorAt(x, y)), c.shown) << x << "," << y;
  }
}

TEST(ColorPresetsTest, TheSwatchIsScaledByTheStyleAndOwnedByItsContent) {
  MTexturedStyle style;
  style.ResizeX = 2.0;
  style.ResizeY = 1.5;
  MContentRef content = MContentRef::FromText(MString("row"), 0);
  // A second reference makes the data shared before the preview writes to it.
  const MContentRef shared = content;
  MColorPresets::DrawColorPreview(&style, *ColorPreset("11223344"), content);
  // The shared content was copied before it got the image.
  EXPECT_EQ(shared.GetData().image, nullptr);
  MBitmap* first = Image(content);
  ASSERT_NE(first, nullptr);
  // 48 * 2.0 = 96 and 24 * 1.5 = 36.
  EXPECT_EQ(first->GetWidth(), 96);
  EXPECT_EQ(first->GetHeight(), 36);
  EXPECT_EQ(content.GetData().userObjectKind, MContentData::kOwnedObject);
  EXPECT_EQ(content.GetData().userObject, static_cast<MObject*>(first));
  EXPECT_EQ(content.GetData().imageMode, MContentData::kBitmapImage);
  // Another preview replaces the owned image (the old one is deleted).
  MColorPresets::DrawColorPreview(&style, *ColorPreset("55667788"), content);
  EXPECT_EQ(content.GetData().userObject, static_cast<MObject*>(Image(content)));
  // (95, 35) is the last pixel of the 96 x 36 swatch.
  EXPECT_EQ(Of(Image(content)->GetColorAt(95, 35)), (Rgba{0x55, 0x66, 0x77, 0x88}));
}

TEST(ColorPresetsTest, APackedColorPresetPreviewsBlack) {
  std::unique_ptr<MXMLItem> plain = ColorPreset("FF0000FF");
  MMemoryStream payload;
  // The colour exists only inside the compressed payload. The packed item has no "value" of its
  // own, so the preview shows opaque black and not the stored red.
  plain->SaveCompressed(payload, MString("utf-8"));
  MXMLItem packed(MString("preset"));
  packed.SetAttribute(MString("compressed"), MString("1"));
  packed.StoreAsHexValue(payload, false);
  MContentRef content;
  MColorPresets::DrawColorPreview(nullptr, packed, content);
  EXPECT_EQ(Of(Image(content)->GetColorAt(0, 0)), (Rgba{0, 0, 0, 255}));
}

}  // namespace
}  // namespace vellisant::test
