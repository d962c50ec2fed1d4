/*
 * Checks how style bitmaps are fetched from a resource pack, scaled, given minimal sizes and
 * recoloured by XML attributes. The tests build a pack in memory around a single-colour TGA image,
 * load it into a minimal style and read back sizes or one pixel. A pack has to be loaded before a
 * bitmap can be, and the style's scale factors and main colours feed into the result, so tests set
 * them before loading.
 */
#include "foundation/MException.h"
#include "graphics/base/MControlBase.h"
#include "streams/MMemoryStream.h"
#include "streams/xml/MXMLItem.h"
#include "windowing/styles/MBaseStyle.h"
#include "windowing/styles/MStyleBitmap.h"
#include "windowing/styles/MStyleImage.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Exists only to make the base style concrete. The code under test uses its resources, scale
// factors and main colours, so the overrides do nothing or return zero.
class TestStyle : public MBaseStyle {
 public:
  int32_t GetCaptionHeight(MControlType, MCaptionType, bool) override { return 0; }
  void GetBorderSize(MControlType, uint8_t, int32_t& x, int32_t& y) override { x = y = 0; }
  void GetDescription(MStyleDescription&) override {}
  void DrawControlBackground(MControlBase&, MDrawer&) override {}
  void OffsetPressedContent(const MControlBase&, MRect&) override {}
  double GetTrackerValueAt(const MControlBase&, int32_t) override { return 0; }
  MRect& GetTrackerValueRect(MRect& r, const MControlBase&) override { return r; }
  int32_t HandleScrollBarMouse(MControlBase&, const MInputEvent&) override { return 0; }
  MStdCursor GetScrollBarCursor(const MControlBase&, int32_t, int32_t, MStdCursor& c) override { return c; }
  void DrawItemCheckBox(MControlBase&, MDrawer&, uint8_t, const MRect&) override {}
  void DrawItemBackground(MControlBase&, MDrawer&, const MRect&, uint8_t, bool) override {}
  void DrawTreeExpander(MControlBase&, MDrawer&, const MRect&, int32_t, int32_t, int32_t) override {}
  void DrawTreeLine(MControlBase&, MDrawer&, int32_t, int32_t, int32_t, int32_t) override {}
  void DrawTabItem(MControlBase&, MDrawer&, const MRect&, bool) override {}
  void DrawMenuBarItem(MControlBase&, MDrawer&, const MRect&, bool, bool) override {}
  void DrawSplitterBar(MControlBase&, MDrawer&, const MRect&, int32_t, bool) override {}
};

// Writes the lowest byte first whatever the machine's byte order, as the pack header needs: 338
// becomes 0x52, 0x01, 0, 0.
void PutWord(std::string& out, uint32_t word) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(word >> (8 * i)));
}

// A 32-bit top-down TGA of w x h pixels of one colour.
std::string Tga(int w, int h, MColor c) {
  // The zeroed 18-byte header leaves the high bytes of width and height at 0, so either side may
  // be at most 255 pixels.
  std::string t(18, '\0');
  t[2] = 2;
  t[12] = static_cast<char>(w);
  t[14] = static_cast<char>(h);
  t[16] = 32;
  // Bit 5 puts the first row at the top, and the low four bits declare 8 alpha bits per pixel. The
  // pixels follow as blue, green, red, alpha.
  t[17] = 0x28;
  for (int i = 0; i < w * h; ++i) {
    t.push_back(static_cast<char>(c.blue));
    t.push_back(static_cast<char>(c.green));
    t.push_back(static_cast<char>(c.red));
    t.push_back(static_cast<char>(c.alpha));
  }
  return t;
}

class MStyleBitmapTest : public ::testing::Test {
 protected:
  // Loads a pack holding "Img" (a 10 x 8 image of pixel).
  void LoadPack(MColor pixel) {
    const std::string blob = Tga(10, 8, pixel);
    // The resource's offset counts from the start of the blob part, not of the stream, so the only
    // image lies at 0. Its size is 18 + 10 * 8 * 4 = 338 bytes.
    const std::string index =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><solution><resources><resource id=\"Img\" "
        "offset=\"0\" size=\"" +
        std::to_string(blob.size()) + "\"/></resources></solution>";
    std::string bytes;
    // The header is three words, the last two being the lengths of index and blob. They must match
    // the text and image appended after them, in that order.
    PutWord(bytes, 0);
    PutWord(bytes, static_cast<uint32_t>(index.size()));
    PutWord(bytes, static_cast<uint32_t>(blob.size()));
    bytes += index + blob;
    MMemoryStream stream;
    stream.Write(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
    stream.Seek(0, MStream::kFromBeginning);
    style.Load(stream);
  }
  // Gives the colour one pixel has after the attributes were applied. The pack is loaded anew on
  // each call, so adjustments do not pile up between calls, while main colours set on the style
  // stay in force. The image is one flat colour, so pixel (3, 3) speaks for all of it.
  MColor LoadPixel(MColor pixel, const std::vector<std::pair<const char*, const char*>>& attributes) {
    LoadPack(pixel);
    MXMLItem e(MString("image"));
    e.SetAttribute(MString("id"), MString("img"));
    for (const auto& [k, v] : attributes) e.SetAttribute(MString(k), MString(v));
    MStyleSizedBitmap sized;
    MStyleSizedBitmap::Load(sized, e, style, MStyleBitmapLayout{});
    return sized.bitmap.GetColorAt(3, 3);
  }
  TestStyle style;
};

TEST_F(MStyleBitmapTest, WithoutResourcesLoadingFails) {
  MBitmap bitmap;
  try {
    // Caught by hand instead of with EXPECT_THROW because the message is checked too; reaching the
    // next line means nothing was thrown.
    LoadStyleBitmap(style, bitmap, MString("x"), false);
    ADD_FAILURE();
  } catch (const MException& e) {
    EXPECT_EQ(e.GetMessage(), MString("Style resources have not been loaded."));
  }
}

TEST_F(MStyleBitmapTest, AnUnknownIdIsOneTransparentPixelAndScalingFollowsTheFactors) {
  LoadPack(MColor::FromRGBA(1, 2, 3, 4));
  MBitmap missing;
  // An id not in the pack is no error: the caller gets a drawable 1 x 1 bitmap.
  LoadStyleBitmap(style, missing, MString("nothing"), false);
  ASSERT_EQ(missing.GetWidth(), 1);
  EXPECT_EQ(missing.GetColorAt(0, 0), MColor{});

  struct Case {
    double x, y;
    int32_t w, h;
  };
  // Small enlargements are not applied: 1.2 and 1.4 leave 10 x 8 as it is, while 1.5 gives 8 * 1.5
  // = 12 rows. Shrinking already applies at 0.9, giving 9 columns. The id also matches whatever
  // its case.
  for (const Case c : {Case{1.2, 1.4, 10, 8}, Case{1.0, 1.5, 10, 12}, Case{0.9, 1.0, 9, 8}}) {
    style.ResizeX = c.x;
    style.ResizeY = c.y;
    MBitmap bitmap;
    LoadStyleBitmap(style, bitmap, MString("IMG"), true);
    EXPECT_EQ(bitmap.GetWidth(), c.w) << c.x << " " << c.y;
    EXPECT_EQ(bitmap.GetHeight(), c.h) << c.x << " " << c.y;
  }
}

TEST_F(MStyleBitmapTest, MinimalSizesCoverBothCorners) {
  LoadPack(MColor{});
  struct Case {
    const char* minw;
    int32_t expected;
  };
  // Both corners and at least one pixel between them must fit: 2 * 5 + 1 = 11. A smaller minw of
  // 10 is raised to 11, and 12 stays. With no vertical corner given, the same rule makes minh 1.
  for (const Case c : {Case{"10", 11}, Case{"12", 12}}) {
    MXMLItem e(MString("image"));
    e.SetAttribute(MString("id"), MString("img"));
    e.SetAttribute(MString("hcorner"), MString("5"));
    e.SetAttribute(MString("minw"), MString(c.minw));
    MStyleSizedBitmap sized;
    MStyleSizedBitmap::Load(sized, e, style, MStyleBitmapLayout{});
    EXPECT_EQ(sized.minw, c.expected);
    EXPECT_EQ(sized.minh, 1);
  }
  MXMLItem noId(MString("image"));
  MStyleSizedBitmap sized;
  EXPECT_THROW(MStyleSizedBitmap::Load(sized, noId, style, MStyleBitmapLayout{}), MException);
}

TEST_F(MStyleBitmapTest, ContrastBrightnessAndSaturation) {
  const MColor pixel = MColor::FromRGBA(100, 150, 200, 77);
  EXPECT_EQ(LoadPixel(pixel, {{"changecontrast", "1"}, {"changebrightness", "0"}}), pixel);
  // (x - 127) * 510 / 255 + 127: 73, 173, 255 (clamped).
  EXPECT_EQ(LoadPixel(pixel, {{"changecontrast", "2"}}), MColor::FromRGBA(73, 173, 255, 77));
  // + trunc(0.5 * 255) = 127.
  EXPECT_EQ(LoadPixel(pixel, {{"changebrightness", "0.5xyz"}}), MColor::FromRGBA(227, 255, 255, 77));
  // Texts that are no decimal number read 0; huge numbers saturate.
  EXPECT_EQ(LoadPixel(pixel, {{"changecontrast", "nan"}}), MColor::FromRGBA(127, 127, 127, 77));
  // Reading stops at the x, so the value is 0 and the brightness does not change; hexadecimal is
  // not understood.
  EXPECT_EQ(LoadPixel(pixel, {{"changebrightness", "0x40"}}), pixel);
  EXPECT_EQ(LoadPixel(pixel, {{"changebrightness", "1e40"}}), MColor::FromRGBA(255, 255, 255, 77));
  // Without saturation all channels take the value of the largest one, 200, and not an average.
  EXPECT_EQ(LoadPixel(pixel, {{"multiplysaturation", "0"}}), MColor::FromRGBA(200, 200, 200, 77));
  // A grey has no hue of its own, so full saturation turns it red: the value 90 stays in red and
  // the other two channels drop to 0.
  EXPECT_EQ(LoadPixel(MColor::FromRGBA(90, 90, 90, 255), {{"changesaturation", "255"}}),
            MColor::FromRGBA(90, 0, 0, 255));
}

TEST_F(MStyleBitmapTest, ColourisingWeighsByTheMainColoursAlpha) {
  const MColor grey = MColor::FromRGBA(100, 100, 100, 255);
  style.mainColors[1] = MColor::FromRGBA(255, 0, 0, 255);
  // Weight ((255 + 1) * 255) >> 8 = 255; t = red at value 100 with full saturation.
  const MColor full = LoadPixel(grey, {{"changecolortomain1", "255"}});
  EXPECT_EQ(full, MColor::FromRGBA((100 * 255) >> 8, 0, 0, 255));
  // An alpha of 0 brings the weight down to 0, so no red is mixed in. The grey still falls from
  // 100 to 99, because the share kept is 255 while the division is by 256: 25500 >> 8 = 99.
  style.mainColors[1].alpha = 0;
  EXPECT_EQ(LoadPixel(grey, {{"changecolortomain1", "200"}}), MColor::FromRGBA(99, 99, 99, 255));
}

TEST_F(MStyleBitmapTest, AStateImageTakesItsSizeFromTheFirstBitmapAndColourisesItsColours) {
  LoadPack(MColor::FromRGBA(0, 0, 0, 255));
  style.mainColors[0] = MColor::FromRGBA(255, 0, 0, 255);
  MXMLItem state(MString("normal"));
  state.SetAttribute(MString("width"), MString("40"));
  state.SetAttribute(MString("height"), MString("30"));
  state.SetAttribute(MString("color"), MString("80808000"));
  state.SetAttribute(MString("changecolortomain0"), MString("255"));
  MStyleImageDefaults defaults;
  MStyleImage image;
  MStyleImage::LoadFromXML(image, state, style, defaults);
  EXPECT_EQ(image.width, 40);
  EXPECT_EQ(image.height, 30);
  EXPECT_EQ(image.defined, 1);
  EXPECT_TRUE(image.bitmaps.empty());
  // The state's layout attributes are written into the caller's defaults; the image elements below
  // inherit them from there.
  EXPECT_EQ(defaults.layout.changecolortomain[0], 255);
  // The colour text is RRGGBBAA. It is recoloured like a bitmap pixel, here from grey 128 to red
  // 32640 >> 8 = 127, and its alpha of 0 is kept.
  EXPECT_EQ(image.color, MColor::FromRGBA((128 * 255) >> 8, 0, 0, 0));

  // The new item attaches itself to the state given as its parent, where the next line finds it as
  // the first child.
  new MXMLItem(&state, MString("IMAGE"));
  state.GetSubItemAt(0)->SetAttribute(MString("id"), MString("img"));
  MStyleImage::LoadFromXML(image, state, style, defaults);
  ASSERT_EQ(image.bitmaps.size(), 1u);
  // The bitmap's 10 x 8 wins over the width and height attributes, which are still 40 and 30.
  EXPECT_EQ(image.width, 10);
  EXPECT_EQ(image.height, 8);
  // The child has no such attribute itself, so this 255 was inherited from the state.
  EXPECT_EQ(image.bitmaps[0]->changecolortomain[0], 255);
}

}  // namespace
