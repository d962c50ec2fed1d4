#include "GraphicsTestSupport.h"
#include "foundation/MTranslationTable.h"
#include "graphics/MFont.h"
#include "graphics/MFontEngine.h"
#include "streams/module/MModule.h"
#include "streams/module/MModuleInstance.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace {

// Leaves the process without a module and with the font code's own release.
class ModuleLifeTest : public vellisant::test::TempHome {
 protected:
  void TearDown() override {
    DeleteModuleInstance();
    SetSystemFontListRelease(&MFont::ReleaseSystemFonts);
    TempHome::TearDown();
  }
};

bool gFreeTypeOpenAtRelease = false;
void ReleaseFonts() noexcept { gFreeTypeOpenAtRelease = GetFreeTypeLibrary() != nullptr; }

TEST_F(ModuleLifeTest, TheModuleBracketsFreeTypeAndReleasesWhatTheFrameworkHeld) {
  EXPECT_EQ(GetFreeTypeLibrary(), nullptr);
  InitializeLibraryOnce();
  EXPECT_NE(GetFreeTypeLibrary(), nullptr);
  EXPECT_TRUE(AreModuleSubsystemsInitialized());
  SetSystemFontListRelease(&ReleaseFonts);
  SetTranslationTable(new MTranslationTable);

  gFreeTypeOpenAtRelease = false;
  DeleteModuleInstance();
  EXPECT_TRUE(gFreeTypeOpenAtRelease);  // the fonts went before the library
  EXPECT_EQ(GetFreeTypeLibrary(), nullptr);
  EXPECT_FALSE(AreModuleSubsystemsInitialized());
  EXPECT_EQ(GetTranslationTable(), nullptr);
}

// A program that made no module has no font engine; its fonts say so
// instead of blaming the font data.
TEST_F(ModuleLifeTest, WithoutAModuleFontsSayThatTheFontEngineIsNotStarted) {
  ASSERT_EQ(GetFreeTypeLibrary(), nullptr);
  const char* const kNotStarted = "The font engine is not started: no module exists.";
  MFont font;
  const uint8_t bytes[64] = {};
  EXPECT_MEXCEPTION_CODE(font.LoadFromMemory(bytes, int32_t(sizeof bytes)), kNotStarted, 0);
  MFontDescriptor descriptor;
  descriptor.SetFilePath(MString("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
  EXPECT_MEXCEPTION_CODE(font.LoadFromFile(descriptor), kNotStarted, 0);
  EXPECT_MEXCEPTION_CODE(font.FindSystemFont(MString("DejaVu Sans"), false, false, true), kNotStarted, 0);
  EXPECT_EQ(font.GetFace(), nullptr);
}

}  // namespace
