#include "GraphicsTestSupport.h"
#include "foundation/MTranslationTable.h"
#include "graphics/MFont.h"
#include "graphics/MFontEngine.h"
#include "streams/module/MModule.h"
#include "streams/module/MModuleInstance.h"
#include "support/TempHome.h"
#include "support/Unavailable.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

// The plug-in's module goes from the library's unload hook, registered
// before any font was used, so after the static objects made since. Here
// an exit handler registered before the first font does the same; the
// system font list the module releases must still be there then.
MModule* gLateModule = nullptr;
void DeleteLateModule() { delete gLateModule; }
void CountingRelease() noexcept {
  std::fprintf(stderr, "system fonts at release: %d\n", int(MFont::GetSystemFonts().GetCount()));
  MFont::ReleaseSystemFonts();
}

TEST(ModuleAtExitTest, AModuleGoingAfterTheStaticObjectsStillReleasesTheSystemFonts) {
  if (!std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
    VELLISANT_UNAVAILABLE("fonts-dejavu-core is not installed");
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        gLateModule = new MModule;
        std::atexit(&DeleteLateModule);
        {
          MFont font;
          font.FindSystemFont(MString("DejaVu Sans"), false, false, true);
        }
        SetSystemFontListRelease(&CountingRelease);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "system fonts at release: [1-9]");
}

}  // namespace
