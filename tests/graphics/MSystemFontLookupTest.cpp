#include "FontconfigFixture.h"
#include "GraphicsTestSupport.h"
#include "graphics/MFont.h"
#include "streams/module/MModule.h"
#include "support/Unavailable.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

using vellisant::test::ScopedFontconfig;
using vellisant::test::ToUtf8;

const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/";

// The faces a name finds are those of fontconfig's folders, not of any
// folder of the system's; a name no face carries finds the faces of the
// families fontconfig binds to it strongly, never those of its weak
// defaults.
TEST(MSystemFontLookupTest, FacesAreFontconfigsWithItsStrongAliases) {
  if (!std::filesystem::exists(kDejaVu + "DejaVuSans-Bold.ttf"))
    VELLISANT_UNAVAILABLE("fonts-dejavu-core is not installed");
  MModule module;
  const ScopedFontconfig fonts("lookup", {kDejaVu + "DejaVuSans.ttf", kDejaVu + "DejaVuSans-Bold.ttf"},
                               "<alias binding=\"same\"><family>Vellisant Test Sans</family>"
                               "<accept><family>DejaVu Sans</family></accept></alias>"
                               "<alias><family>Vellisant Weak Sans</family>"
                               "<prefer><family>DejaVu Sans</family></prefer></alias>");
  const struct {
    const char* name;
    bool bold, italic, acceptOtherStyles;
    const char* file;   // in the configuration's folder, or null
    const char* error;  // when there is none
  } cases[] = {
      {"DejaVu Sans Book", false, false, false, "DejaVuSans.ttf", nullptr},
      {"dejavu sans", true, false, false, "DejaVuSans-Bold.ttf", nullptr},
      {"Vellisant Test Sans", true, false, false, "DejaVuSans-Bold.ttf", nullptr},
      {"Vellisant Test Sans", true, true, false, nullptr,
       "Font Vellisant Test Sans was not found in the system with correct styles."},
      {"Vellisant Weak Sans", false, false, true, nullptr, "Font Vellisant Weak Sans was not found in the system."},
      // Installed, but not in this configuration.
      {"DejaVu Serif", false, false, true, nullptr, "Font DejaVu Serif was not found in the system."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.file != nullptr) {
      const MFontDescriptor& found =
          MFont::FindSystemFontDescriptor(MString::CreateCopy(c.name), c.bold, c.italic, c.acceptOtherStyles);
      EXPECT_EQ(ToUtf8(found.GetFilePath()), fonts.FontFolder() + "/" + c.file);
      EXPECT_EQ(found.IsBold(), c.bold);
    } else {
      EXPECT_MEXCEPTION_CODE(
          MFont::FindSystemFontDescriptor(MString::CreateCopy(c.name), c.bold, c.italic, c.acceptOtherStyles), c.error,
          0);
    }
  }
  // One descriptor per face, named as the face names itself once open.
  ASSERT_EQ(MFont::GetSystemFonts().GetCount(), 2);
  for (const MFontDescriptor* listed : MFont::GetSystemFonts()) {
    MFont font;
    font.LoadFromFile(*listed);
    EXPECT_EQ(ToUtf8(font.GetName()), ToUtf8(listed->GetName()));
    EXPECT_EQ(font.GetStyleFlags(), listed->GetStyleFlags());
  }
}

}  // namespace
