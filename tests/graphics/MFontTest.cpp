/*
 * Tests fonts from descriptor to drawn text. The descriptor and metrics tests work on made-up
 * faces, lists and numbers and need no font file. The MFontTest cases load DejaVu files through
 * FreeType, which the fixture's module opens, and check emulated styles, load failures, the glyph
 * cache and the search of the system fonts. The last test draws a string and compares it with an
 * image composed glyph by glyph from the same cached masks.
 */
#include "GraphicsTestSupport.h"
#include "graphics/AlignedTextOut.h"
#include "graphics/MAlphaMask.h"
#include "graphics/MBitmap.h"
#include "graphics/MFont.h"
#include "graphics/MFontEngine.h"
#include "streams/module/MModule.h"
#include "support/MStringPrinting.h"
#include "support/Unavailable.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using vellisant::test::ToUtf8;

// The pinned font files of the glyph tests (Debian's fonts-dejavu-core).
const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/";

bool HasDejaVu() { return std::filesystem::exists(kDejaVu + "DejaVuSans.ttf"); }

// Sets the protected name and flags directly, giving a list entry with no font face behind it.
class TestDescriptor : public MFontDescriptor {
 public:
  TestDescriptor(const char* name, uint8_t flags) {
    name_ = MString(name);
    styleFlags_ = flags;
  }
};

// The sort test spells these out as numbers: "Alpha/2" is bold and "serif/3" is both, so italic is
// 1.
constexpr uint8_t kI = MFontDescriptor::kItalic;
constexpr uint8_t kB = MFontDescriptor::kBold;

// The font tests need the module's FreeType library.
class MFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GoogleTest builds the fixture, and with it the module, before SetUp, so the library must be
    // open by now. A closed library is a failure, while missing fonts are reported separately.
    ASSERT_NE(GetFreeTypeLibrary(), nullptr);
    if (!HasDejaVu()) VELLISANT_UNAVAILABLE("fonts-dejavu-core is not installed");
  }
  // Outlives the fonts, which are locals of the test bodies: they release their faces while the
  // library is still open.
  MModule module;

  static void LoadDejaVu(MFont& font, const char* file) {
    TestDescriptor d("", 0);
    // The joined path is a temporary that dies with this statement, while LoadFromFile reads the
    // descriptor's path afterwards, hence CreateCopy.
    d.SetFilePath(MString::CreateCopy((kDejaVu + file).c_str()));
    font.LoadFromFile(d);
  }
  // Reads back the matrix set on the face, in the order xx, xy, yx, yy. The values are 16.16 fixed
  // point, so 0x10000 is 1.0; the translation is left out.
  static std::vector<FT_Fixed> Transform(const MFont& font) {
    FT_Matrix m{};
    FT_Vector delta{};
    FT_Get_Transform(font.GetFace(), &m, &delta);
    return {m.xx, m.xy, m.yx, m.yy};
  }
};

}  // namespace

// A style name that is just "Bold", "Italic" or "Regular", in any case, is not added to the
// family, because the flags already tell it. Others are added: "Light" gives "Serif Light", and
// "Bold Italic" also stays in the name. An empty or null style leaves the family alone.
TEST(MFontDescriptorTest, NameFromFamilyAndStyle) {
  struct Case {
    const char* family;
    const char* style;
    long flags;
    const char* name;
    uint8_t styleFlags;
  } cases[] = {
      {"Serif", "Bold Italic", FT_STYLE_FLAG_BOLD | FT_STYLE_FLAG_ITALIC, "Serif Bold Italic", kB | kI},
      {"Serif", "Bold", FT_STYLE_FLAG_BOLD, "Serif", kB},
      {"Serif", "REGULAR", 0, "Serif", 0},
      {"Serif", "italic", FT_STYLE_FLAG_ITALIC, "Serif", kI},
      {"Serif", "Light", 0, "Serif Light", 0},
      {"Serif", "", 0, "Serif", 0},
      {"Serif", nullptr, 0, "Serif", 0},
  };
  for (const Case& c : cases) {
    // Zeroed, with only the three fields below filled in; the casts are needed because FreeType
    // declares the names as non-const.
    FT_FaceRec face{};
    face.family_name = const_cast<char*>(c.family);
    face.style_name = const_cast<char*>(c.style);
    face.style_flags = c.flags;
    MFontDescriptor d;
    d.SetFromFace(&face);
    // Streaming a null char pointer is undefined, so the case without a style prints a
    // placeholder.
    EXPECT_EQ(ToUtf8(d.GetName()), c.name) << (c.style ? c.style : "(none)");
    EXPECT_EQ(d.GetStyleFlags(), c.styleFlags);
  }
}

TEST(MFontDescriptorTest, SortAndLookup) {
  MOwnedList<MFontDescriptor> owned;
  for (auto [name, flags] : std::vector<std::pair<const char*, uint8_t>>{
           {"serif", kB | kI}, {"Mono", 0}, {"Serif", kB}, {"SERIF", kI}, {"Alpha", kB}, {"Serif", 0}}) {
    // The owned list deletes the descriptors; the sort and the lookups below work on its plain
    // pointers.
    owned.Add(new TestDescriptor(name, flags));
  }
  MList<MFontDescriptor*>& list = owned.GetList();
  MFont::SortByName(list);
  std::vector<std::string> order;
  for (MFontDescriptor* d : list) order.push_back(ToUtf8(d->GetName()) + "/" + std::to_string(d->GetStyleFlags()));
  // Same names: regular, then one flag, then two.
  ASSERT_EQ(order.size(), 6u);
  EXPECT_EQ(order[0], "Alpha/2");
  EXPECT_EQ(order[1], "Mono/0");
  EXPECT_EQ(order[2], "Serif/0");
  // Entries 3 and 4 are the bold and the italic face. Each has one flag, so their order is not
  // fixed here and not checked.
  EXPECT_EQ(order[5], "serif/3");

  // The arguments after the name are bold, italic and whether another style of the family may
  // stand in.
  EXPECT_EQ(MFont::FindDescriptorIn(list, MString("sErIf"), true, false, false).GetStyleFlags(), kB);
  EXPECT_EQ(MFont::FindDescriptorIn(list, MString("SERIF"), true, true, false).GetStyleFlags(), kB | kI);
  // The fallback is the face with the fewest flags, also as the first entry of the list.
  EXPECT_EQ(&MFont::FindDescriptorIn(list, MString("alpha"), false, false, true), list[0]);
  // The same family without the fallback: the name exists, so the message blames the styles. An
  // unknown family gets the other message, even with the fallback allowed.
  EXPECT_MEXCEPTION_CODE(MFont::FindDescriptorIn(list, MString("Alpha"), false, false, false),
                         "Font Alpha was not found in the system with correct styles.", 0);
  EXPECT_MEXCEPTION_CODE(MFont::FindDescriptorIn(list, MString("Sans"), false, false, true),
                         "Font Sans was not found in the system.", 0);
  // An empty range, first 0 and last -1, finds nothing and gives -1.
  EXPECT_EQ(MFontDescriptor::BinarySearchByName(0, -1, list, MString("Serif")), -1);
}

TEST(MFontMetricsTest, LineMetricsTruncateTowardZero) {
  // The inputs are in 1/64 pixel: 767 / 64 is 11.98 and becomes 11. The descent is negative on
  // input and positive on output: -250 / 64 is -3.9, cut to 3 where rounding down would give 4. A
  // height of 0 is raised to 11 + 3, while 1200 gives 18.
  const MFont::LineMetrics m = MFont::LineMetricsFrom(767, -250, 0);
  EXPECT_EQ(m.ascent, 11);
  EXPECT_EQ(m.descent, 3);
  EXPECT_EQ(m.lineHeight, 14);  // never below ascent + descent
  EXPECT_EQ(MFont::LineMetricsFrom(767, -250, 1200).lineHeight, 18);
}

// Bold widens by 1.25 (0x14000) and italic shears by 0.25 (0x4000), but only where the file lacks
// the style: the oblique file is just widened, and the bold oblique one keeps the identity matrix.
TEST_F(MFontTest, EmulatedStylesApplyTheirTransforms) {
  struct Case {
    const char* file;
    bool bold, italic;
    std::vector<FT_Fixed> matrix;
  } cases[] = {
      {"DejaVuSans.ttf", true, false, {0x14000, 0, 0, 0x10000}},
      {"DejaVuSans.ttf", true, true, {0x14000, 0x4000, 0, 0x10000}},
      {"DejaVuSans.ttf", false, true, {0x10000, 0x4000, 0, 0x10000}},
      {"DejaVuSans-Oblique.ttf", true, true, {0x14000, 0, 0, 0x10000}},
      {"DejaVuSans-BoldOblique.ttf", true, true, {0x10000, 0, 0, 0x10000}},
  };
  for (const Case& c : cases) {
    MFont font;
    LoadDejaVu(font, c.file);
    font.SetEmulatedStyle(c.bold, c.italic);
    EXPECT_EQ(Transform(font), c.matrix) << c.file << " " << c.bold << c.italic;
    // The font reports the requested style, whether the file has it or a transform imitates it.
    EXPECT_EQ(font.IsBold(), c.bold);
    EXPECT_EQ(font.IsItalic(), c.italic);
  }
}

TEST_F(MFontTest, UnreadableFilesAndSizes) {
  // Garbage of some size is of no format FreeType knows; a few bytes make
  // its drivers read past the end, another error.
  std::string bytes;
  for (int i = 0; i < 512; ++i) bytes += "garbage ";
  const std::string garbage = ::testing::TempDir() + "garbage-font.ttf";
  // The temporary stream closes at the end of the statement, so all 4096 bytes are in the file
  // before it is loaded.
  std::ofstream(garbage, std::ios::binary) << bytes;
  MFont font;
  TestDescriptor d("", 0);
  d.SetFilePath(MString::CreateCopy(garbage.c_str()));
  EXPECT_MEXCEPTION_CODE(font.LoadFromFile(d), "Invalid file contents. Unknown font file format.", 256);
  // A failed load leaves no face behind; the SetSize check below relies on that.
  EXPECT_EQ(font.GetFace(), nullptr);
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  EXPECT_MEXCEPTION_CODE(font.LoadFromMemory(data, static_cast<int32_t>(bytes.size())),
                         "Invalid file contents. Unknown font file format.", 256);
  EXPECT_MEXCEPTION_CODE(font.LoadFromMemory(data, 32), "Invalid file contents. Invalid font file format.", 256);
  // Without a face no size is accepted, and the metrics stay.
  EXPECT_MEXCEPTION_CODE(font.SetSize(12, 0), "Unable to accept required font size.", 0);
  EXPECT_EQ(font.GetLineHeight(), 0);
  std::remove(garbage.c_str());
}

TEST_F(MFontTest, GlyphsManyTimesTheirEmKeepNoMask) {
  // DejaVu Sans with 16 font units to the em instead of 2048: every glyph
  // outline becomes 128 times its size, as a hostile font may draw it.
  std::ifstream in(kDejaVu + "DejaVuSans.ttf", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 12u);
  // Font files store numbers with the high byte first. The result is unsigned so that the shift by
  // 16 below cannot overflow a signed int.
  const auto word = [&](size_t at) { return uint32_t(bytes[at] << 8 | bytes[at + 1]); };
  bool patched = false;
  for (size_t table = 0, count = word(4); table < count; ++table) {
    // The table directory follows a 12-byte header with 16 bytes per entry: the tag comes first
    // and the table's offset 8 bytes in.
    const size_t entry = 12 + 16 * table;
    if (std::string(bytes.begin() + std::ptrdiff_t(entry), bytes.begin() + std::ptrdiff_t(entry + 4)) != "head")
      continue;
    const size_t head = size_t(word(entry + 8) << 16 | word(entry + 10));
    // Bytes 18 and 19 of the head table hold the units per em; 0 and 16 make it 16.
    bytes[head + 18] = 0;
    bytes[head + 19] = 16;
    patched = true;
  }
  ASSERT_TRUE(patched);
  // The unpatched file is the control: the same letter at the same size keeps its mask, so the
  // missing one comes from the outline's size alone. The glyph record exists in both cases, so
  // callers must check the mask for null.
  for (const bool huge : {false, true}) {
    MFont font;
    if (huge) {
      font.LoadFromMemory(bytes.data(), int32_t(bytes.size()));
    } else {
      LoadDejaVu(font, "DejaVuSans.ttf");
    }
    font.SetSize(-20, 0);
    MGlyph* glyph = font.GetGlyph(u'A');
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->mask == nullptr, huge);
  }
}

TEST_F(MFontTest, GlyphsAreRenderedOncePerSize) {
  MFont font;
  LoadDejaVu(font, "DejaVuSans.ttf");
  font.SetSize(12, 0);
  EXPECT_GT(font.GetAscent(), 0);
  EXPECT_GE(font.GetLineHeight(), font.GetAscent() + font.GetDescent());
  // A refused size keeps the metrics and the stored size.
  const int32_t lineHeight = font.GetLineHeight();
  // NaN and a huge size are both refused, and the font goes on with size 12 as if never asked.
  for (double bad : {std::nan(""), 1e12}) {
    EXPECT_MEXCEPTION_CODE(font.SetSize(bad, 0), "Unable to accept required font size.", 0);
    EXPECT_EQ(font.GetLineHeight(), lineHeight);
    EXPECT_EQ(font.GetSize(), 12);
  }

  MGlyph* a = font.GetGlyph(u'a');
  // The same pointer means that the record came from the cache and was not rendered again.
  EXPECT_EQ(font.GetGlyph(u'a'), a);
  ASSERT_NE(a->mask, nullptr);
  ASSERT_NE(a->mask->GetRunList(), nullptr);
  EXPECT_GT(a->mask->GetRunList()->count, 0);
  EXPECT_GT(a->advanceX, 0);
  EXPECT_EQ(a->advanceY, 0);
  // Its rows above the baseline: the mask's top lies below the line's top.
  EXPECT_GT(a->top, 0);
  EXPECT_LT(a->top + a->mask->GetHeight(), font.GetLineHeight() + 1);

  // A blank glyph has no mask but still moves the pen.
  MGlyph* space = font.GetGlyph(u' ');
  EXPECT_EQ(space->mask, nullptr);
  EXPECT_GT(space->advanceX, 0);
  // '!' shares a's bucket (codes 64 apart) and is a record of its own.
  EXPECT_NE(font.GetGlyph(u'!'), a);
  // Still found after '!' joined its bucket. With the space that makes three records, as counted
  // next.
  EXPECT_EQ(font.GetGlyph(u'a'), a);
  EXPECT_EQ(font.GetCachedGlyphCount(), 3);

  // A new size empties the cache, so the pointers taken above are not used from here on; the glyph
  // is fetched again.
  font.SetSize(-20, -20);  // pixel sizes
  EXPECT_EQ(font.GetCachedGlyphCount(), 0);
  ASSERT_NE(font.GetGlyph(u'a')->mask, nullptr);
  EXPECT_EQ(font.GetCachedGlyphCount(), 1);
}

TEST_F(MFontTest, SystemFontsAreScannedOnceAndFoundWithoutRegardToCase) {
  // DejaVu Sans Mono's plain face is named with its style "Book"; the bold
  // face keeps the family name.
  const MFontDescriptor& bold = MFont::FindSystemFontDescriptor(MString("dejavu sans mono"), true, false, false);
  EXPECT_TRUE(bold.IsBold());
  EXPECT_NE(ToUtf8(bold.GetFilePath()).find("DejaVuSansMono-Bold.ttf"), std::string::npos);
  const int32_t count = MFont::GetSystemFonts().GetCount();
  EXPECT_MEXCEPTION_CODE(MFont::FindSystemFontDescriptor(MString("No Such Family Here"), false, false, true),
                         "Font No Such Family Here was not found in the system.", 0);
  // A failed search neither scans again nor adds to the list.
  EXPECT_EQ(MFont::GetSystemFonts().GetCount(), count);

  MFont font;
  font.FindSystemFont(MString("DejaVu Sans Mono"), true, true, true);
  // No widening but a shear: the search picked the bold file, and only the slant is emulated.
  EXPECT_EQ(Transform(font), (std::vector<FT_Fixed>{0x10000, 0x4000, 0, 0x10000}));
  EXPECT_TRUE(font.IsItalic());
}

TEST_F(MFontTest, DrawnTextIsEachGlyphMaskAtItsPlace) {
  MFont font;
  LoadDejaVu(font, "DejaVuSans.ttf");
  font.SetSize(12, 0);
  font.characterSpacing = 1;
  MBitmap target({60, 30}, false);
  const MColor back = Bgra(1, 2, 3, 4);
  Fill(target, back);
  const MColor ink = Bgra(200, 100, 50, 255);
  AlignedTextOutToBitmap(&target, 0, &font, {5, 7, 59, 29}, MString("Hi!"), 0, ink, MColorOp::Copy);

  // Expected: every covered mask pixel at (pen + left + u, line top + top + v)
  // becomes the colour with alpha ((255 + 1) * coverage) >> 8; nothing else changes.
  MBitmap expected({60, 30}, false);
  Fill(expected, back);
  // Starts at the left edge of the text rectangle, as the rows start at its top, 7.
  int32_t pen = 5;
  for (char16_t c : {u'H', u'i', u'!'}) {
    const MGlyph* g = font.GetGlyph(c);
    ASSERT_NE(g->mask, nullptr);
    for (int v = 0; v < g->mask->GetHeight(); ++v) {
      for (int u = 0; u < g->mask->GetWidth(); ++u) {
        const int coverage = g->mask->GetCoverage(u, v);
        // Uncovered pixels keep the background; Copy must not write them with alpha 0.
        if (coverage == 0) continue;
        // With full ink alpha the result equals the coverage: 256 * 128 >> 8 is 128.
        At(expected, pen + g->left + u, 7 + g->top + v) = Bgra(200, 100, 50, (256 * coverage) >> 8);
      }
    }
    pen += g->advanceX + font.characterSpacing;
  }
  // Counted and checked once, so a shifted glyph gives one failure and not hundreds.
  int differing = 0;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 60; ++x) differing += At(target, x, y) == At(expected, x, y) ? 0 : 1;
  }
  EXPECT_EQ(differing, 0);
}
