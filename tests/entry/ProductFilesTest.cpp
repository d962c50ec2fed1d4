// The files the product writes in the user's configuration folder, as the
// library installs it, on the off-screen backend in a home of its own: a
// first editor, a preset saved of the whole plug-in and of a band, a style
// saved, the default size set and a help page viewed in the browser, against
// the list the README gives users.

#include "display/offscreen/offscreen_backend.h"
#include "entry/ProductInstall.h"
#include "help/MContextHelp.h"
#include "multiband/editor/MMultiBandEditorContentsHalf.h"
#include "multiband/editor/MPluginParametersExtMB.h"
#include "plugin/editor/MAudioPluginEditor.h"
#include "plugin/editor/MPluginEditorHalf.h"
#include "presets/MPresetUserInterface.h"
#include "product/MQuorvaneAudioEffectPlugin.h"
#include "product/MStyleConfiguration.h"
#include "product/editor/MQuorvaneStyleEditing.h"
#include "streams/MEncoding.h"
#include "streams/module/MModuleInstance.h"
#include "support/TempHome.h"
#include "windowing/MNativeWindowSystem.h"
#include "windowing/MWindows.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>

namespace {

using namespace vellisant::test;
using Product = MQuorvaneAudioEffectPlugin;

void MakeContext(MModule* module) {
  MWindows::CreateInstance(module, nullptr,
                           new MNativeWindowSystem(std::make_unique<vellisant::platform::offscreen_backend>()));
}

void NoWarning(const MString&, const MString&) {}

// Names every new preset as the user would type it.
class NamingUi : public MPresetUserInterface {
 public:
  bool AskText(const MString&, MString& text, MObject*) override {
    text = MString("Kept");
    return true;
  }
};

// The README's list: each `path` of the lines between its markers, below
// ~/.config/Quorvane/ (a folder ends in '/').
std::set<std::string> ReadmeFiles() {
  std::ifstream readme(VELLISANT_README_FILE);
  std::set<std::string> listed;
  bool inside = false;
  for (std::string line; std::getline(readme, line);) {
    if (line.find("<!-- The files the plug-in writes") != std::string::npos) inside = true;
    if (line.find("<!-- End of the files. -->") != std::string::npos) break;
    if (!inside || line.rfind("- ", 0) != 0) continue;
    const std::size_t colon = line.find("`:");
    for (std::size_t at = line.find('`'); at != std::string::npos && at < colon; at = line.find('`', at + 1)) {
      const std::size_t end = line.find('`', at + 1);
      if (end == std::string::npos) break;
      listed.insert(line.substr(at + 1, end - at - 1));
      at = end;
    }
  }
  return listed;
}

class ProductFilesTest : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    InstallProduct();
    SetQuorvaneWarningBox(&NoWarning);
    MPluginEditorHalf::SetContextMaker(&MakeContext);
    MCreateModuleInstance();
    ASSERT_NE(GetModuleInstance(), nullptr);
    GetModuleInstance()->SetName("Vellisant");
    LoadGlobalResourcePack();
    // The browser is a stand-in that opens nothing.
    const std::string bin = Home() + "/bin";
    WriteFile("bin/xdg-open", "#!/bin/sh\nexit 0\n");
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    savedPath_ = path != nullptr ? path : "/usr/bin:/bin";
    ::setenv("PATH", (bin + ":" + savedPath_).c_str(), 1);
  }
  void TearDown() override {
    plugin.reset();
    DeleteModuleInstance();
    if (MWindows::GetInstance() != nullptr) {
      delete MWindows::GetInstance();
      MWindows::SetInstance(nullptr);
    }
    ::setenv("PATH", savedPath_.c_str(), 1);
    MPluginEditorHalf::SetContextMaker(nullptr);
    SetQuorvaneWarningBox(nullptr);
    MQuorvaneStyleServices::Installed() = nullptr;
    SetModuleFactory(nullptr);
    TempHome::TearDown();
  }

  // Every file below ~/.config/Quorvane/, by its path there.
  std::set<std::string> Written() const {
    const std::filesystem::path folder = Home() + "/.config/Quorvane";
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      if (entry.is_regular_file()) files.insert(entry.path().lexically_relative(folder).string());
    }
    return files;
  }

  std::unique_ptr<Product> plugin;

 private:
  std::string savedPath_;
};

TEST_F(ProductFilesTest, TheReadmeListsEveryFileTheProductWrites) {
  plugin.reset(static_cast<Product*>(Product::CreateProductPluginObject()));
  ASSERT_NE(plugin, nullptr);
  plugin->GetUpdateThread().RequestStop();
  plugin->GetUpdateThread().WaitForEnd(MSynchronizer::kWaitForever);
  ASSERT_TRUE(plugin->CreateEditor());
  plugin->PrepareEditor();
  MAudioPluginEditor* editor = GetPluginEditor(*plugin);
  ASSERT_NE(editor, nullptr);

  // The editor's preset windows ask names; here the answer is given.
  NamingUi naming;
  MPresetUserInterface* const windows = MPresetUserInterface::Set(&naming);
  EXPECT_TRUE(plugin->pluginPresets.SaveNewPreset().written);
  auto* body = dynamic_cast<MMultiBandEditorContentsHalf*>(plugin->GetEditorContents());
  ASSERT_NE(body, nullptr);
  MMultiBandEditorContentsHalf::Panel* band = nullptr;
  for (auto* panel : body->panels) band = band != nullptr ? band : panel;
  ASSERT_NE(band, nullptr);
  EXPECT_TRUE(band->presets.SaveNewPreset().written);
  MPresetUserInterface::Set(windows);

  MXMLItem style{MString(kStyleConfigurationRoot)};
  SetDefaultStyleConfiguration(style);
  SaveStyleConfiguration(StyleConfigurationPath(*GetModuleInstance()), style);
  plugin->SetDefaultSize({700, 420});
  OpenDocumentationInBrowser(*editor);

  const std::set<std::string> written = Written();
  std::string all;
  for (const std::string& file : written) all += "\n  " + file;
  const std::set<std::string> listed = ReadmeFiles();
  ASSERT_FALSE(listed.empty()) << "no list of files in " << VELLISANT_README_FILE << "; written:" << all;
  const auto covers = [](const std::string& entry, const std::string& file) {
    return entry == file || (entry.back() == '/' && file.rfind(entry, 0) == 0);
  };
  for (const std::string& file : written) {
    bool found = false;
    for (const std::string& entry : listed) found = found || covers(entry, file);
    EXPECT_TRUE(found) << "the README does not list " << file;
  }
  for (const std::string& entry : listed) {
    bool found = false;
    for (const std::string& file : written) found = found || covers(entry, file);
    EXPECT_TRUE(found) << "the README lists " << entry << ", which nothing wrote";
  }
}

// What the README says the plug-in does not do includes what a user meets
// where a host refuses what the editor asks of it: a VST 2.4 host that
// refuses a size change keeps the editor's window as it is (the adapter
// resizes no window of the host's itself).
TEST(ProductReadme, WhatItDoesNotDoTellsOfAVst2HostThatRefusesASizeChange) {
  std::ifstream readme(VELLISANT_README_FILE);
  std::string section;
  bool inside = false;
  for (std::string line; std::getline(readme, line);) {
    if (line.rfind("## ", 0) == 0) {
      if (inside) break;
      inside = line == "## What it does not do";
    }
    if (inside) section += line + " ";
  }
  ASSERT_FALSE(section.empty()) << "no \"What it does not do\" in " << VELLISANT_README_FILE;
  std::string flat;
  for (char c : section)
    if (c != ' ' || (!flat.empty() && flat.back() != ' ')) flat += c;
  EXPECT_NE(flat.find("A VST 2.4 host that refuses the editor's request for another size keeps the editor's window as "
                      "it is"),
            std::string::npos)
      << flat;
}

}  // namespace
