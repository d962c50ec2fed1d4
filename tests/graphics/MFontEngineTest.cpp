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

}  // namespace
