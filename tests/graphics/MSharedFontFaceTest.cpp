#include "graphics/MAlphaMask.h"
#include "graphics/MFont.h"
#include "graphics/MSharedFontFace.h"
#include "streams/module/MModule.h"
#include "support/Unavailable.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FileDescriptor : public MFontDescriptor {
 public:
  explicit FileDescriptor(const std::string& path) { filePath_ = MString::CreateCopy(path.c_str()); }
};

// A glyph's placement and every coverage byte of its mask.
std::vector<int> Picture(MFont& font, char16_t character) {
  const MGlyph* glyph = font.GetGlyph(character);
  std::vector<int> picture = {glyph->advanceX, glyph->left, glyph->top};
  if (glyph->mask == nullptr) return picture;
  picture.push_back(glyph->mask->GetWidth());
  picture.push_back(glyph->mask->GetHeight());
  for (int v = 0; v < glyph->mask->GetHeight(); ++v) {
    for (int u = 0; u < glyph->mask->GetWidth(); ++u) picture.push_back(glyph->mask->GetCoverage(u, v));
  }
  return picture;
}

class MSharedFontFaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kDejaVuSans)) VELLISANT_UNAVAILABLE("fonts-dejavu-core is not installed");
    std::ifstream in(kDejaVuSans, std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // A font of the same face opened alone: from its own copy of the bytes.
  void LoadAlone(MFont& font) { font.LoadFromMemory(bytes_.data(), static_cast<int32_t>(bytes_.size())); }

  std::vector<uint8_t> bytes_;
};

// Fonts of one file open it once; each keeps its own size and emulated
// style, whatever the others set meanwhile, and draws as a font of that
// face opened alone does.
TEST_F(MSharedFontFaceTest, FontsOfOneFileShareAFaceAndKeepTheirOwnSizesAndStyles) {
  MModule module;
  const int32_t before = MSharedFontFace::GetOpenCount();
  {
    MFont small, large, slanted;
    for (MFont* font : {&small, &large, &slanted}) font->LoadFromFile(FileDescriptor(kDejaVuSans));
    EXPECT_EQ(small.GetFace(), large.GetFace());
    EXPECT_EQ(small.GetFace(), slanted.GetFace());
    EXPECT_EQ(MSharedFontFace::GetOpenCount(), before + 1);
    small.SetSize(12, 0);
    slanted.SetEmulatedStyle(false, true);
    slanted.SetSize(12, 0);
    large.SetSize(30, 0);

    MFont aloneSmall, aloneSlanted, aloneLarge;
    LoadAlone(aloneSmall);
    aloneSmall.SetSize(12, 0);
    LoadAlone(aloneLarge);
    aloneLarge.SetSize(30, 0);
    LoadAlone(aloneSlanted);
    aloneSlanted.SetEmulatedStyle(false, true);
    aloneSlanted.SetSize(12, 0);
    EXPECT_EQ(MSharedFontFace::GetOpenCount(), before + 2);  // the copy is a face of its own
    EXPECT_EQ(small.GetAscent(), aloneSmall.GetAscent());
    EXPECT_EQ(large.GetLineHeight(), aloneLarge.GetLineHeight());
    for (char16_t c : {u'H', u'g', u'W'}) {
      EXPECT_EQ(Picture(small, c), Picture(aloneSmall, c));
      EXPECT_EQ(Picture(large, c), Picture(aloneLarge, c));
      EXPECT_EQ(Picture(slanted, c), Picture(aloneSlanted, c));
      EXPECT_NE(Picture(small, c), Picture(slanted, c));
    }
  }
  EXPECT_EQ(MSharedFontFace::GetOpenCount(), before);
}

// Two fonts of one face, each on a thread of its own (two editors' painting
// threads), draw what each draws alone.
TEST_F(MSharedFontFaceTest, FontsSharingAFaceDrawOnTwoThreadsAsAlone) {
  MModule module;
  MFont fonts[2], alone[2];
  const double sizes[2] = {11, 27};
  for (int i = 0; i < 2; ++i) {
    fonts[i].LoadFromFile(FileDescriptor(kDejaVuSans));
    fonts[i].SetSize(sizes[i], 0);
    LoadAlone(alone[i]);
    alone[i].SetSize(sizes[i], 0);
  }
  ASSERT_EQ(fonts[0].GetFace(), fonts[1].GetFace());
  std::vector<std::vector<int>> drawn[2];
  std::thread painters[2];
  for (int i = 0; i < 2; ++i) {
    painters[i] = std::thread([&, i] {
      for (int round = 0; round < 20; ++round) {
        fonts[i].ClearGlyphCache();
        for (char16_t c = u'A'; c <= u'z'; ++c) drawn[i].push_back(Picture(fonts[i], c));
      }
    });
  }
  for (std::thread& painter : painters) painter.join();
  for (int i = 0; i < 2; ++i) {
    std::vector<std::vector<int>> expected;
    for (char16_t c = u'A'; c <= u'z'; ++c) expected.push_back(Picture(alone[i], c));
    for (std::size_t k = 0; k < drawn[i].size(); ++k) {
      ASSERT_EQ(drawn[i][k], expected[k % expected.size()]) << "font " << i << ", glyph " << k;
    }
  }
}

// A font that outlives the engine keeps nothing of it: it draws no more,
// lets go without touching the closed face, and the next engine opens the
// file afresh.
TEST_F(MSharedFontFaceTest, AFontOutlivingTheEngineNeitherDrawsNorSharesItsFace) {
  auto first = std::make_unique<MModule>();
  MFont survivor;
  survivor.LoadFromFile(FileDescriptor(kDejaVuSans));
  survivor.SetSize(12, 0);
  first.reset();
  EXPECT_EQ(survivor.GetGlyph(u'A')->mask, nullptr);

  MModule second;
  MFont fresh;
  fresh.LoadFromFile(FileDescriptor(kDejaVuSans));
  EXPECT_NE(fresh.GetFace(), nullptr);
  fresh.SetSize(12, 0);
  EXPECT_NE(fresh.GetGlyph(u'A')->mask, nullptr);
  survivor.ReleaseFace();
}

}  // namespace
