#pragma once
// A fontconfig configuration of a test's own, current while it lives: a
// folder of its own holding copies of the font files given, a cache folder,
// and any further configuration text (aliases). The system font list is
// listed again under it, and again under the configuration it replaced once
// it goes.

#include "graphics/MFont.h"

#include <filesystem>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace vellisant::test {

class ScopedFontconfig {
 public:
  ScopedFontconfig(const std::string& name, const std::vector<std::string>& fontFiles, const std::string& extra = "")
      : root_(::testing::TempDir() + "fontconfig-" + name + "-" + std::to_string(::getpid())) {
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ + "/fonts");
    for (const std::string& file : fontFiles) {
      std::filesystem::copy_file(file, root_ + "/fonts/" + std::filesystem::path(file).filename().string());
    }
    const std::string text =
        "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">"
        "<fontconfig><dir>" +
        root_ + "/fonts</dir><cachedir>" + root_ + "/cache</cachedir>" + extra + "</fontconfig>";
    previous_ = FcConfigReference(nullptr);
    config_ = FcConfigCreate();
    EXPECT_TRUE(FcConfigParseAndLoadFromMemory(config_, reinterpret_cast<const FcChar8*>(text.c_str()), FcTrue));
    EXPECT_TRUE(FcConfigBuildFonts(config_));
    EXPECT_TRUE(FcConfigSetCurrent(config_));
    MFont::ReleaseSystemFonts();
  }
  ~ScopedFontconfig() {
    FcConfigSetCurrent(previous_);
    FcConfigDestroy(previous_);
    FcConfigDestroy(config_);
    MFont::ReleaseSystemFonts();
    std::filesystem::remove_all(root_);
  }
  ScopedFontconfig(const ScopedFontconfig&) = delete;
  ScopedFontconfig& operator=(const ScopedFontconfig&) = delete;

  // The folder the copies lie in.
  std::string FontFolder() const { return root_ + "/fonts"; }

 private:
  std::string root_;
  FcConfig* previous_ = nullptr;
  FcConfig* config_ = nullptr;
};

}  // namespace vellisant::test
