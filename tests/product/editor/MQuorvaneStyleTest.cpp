// The product's look when its window system is made, on the off-screen
// backend with the textured style: the saved style configuration, the
// default style installed under its configured name, and the message when
// no look can be loaded.

#include "adapter/editor/MWrapperEditorHalf.h"
#include "display/offscreen/offscreen_backend.h"
#include "editors/styles/MBaseStyleConfiguration.h"
#include "effect/OndrelAudioEffectPlugin.h"
#include "plugin/editor/MAudioPluginEditor.h"
#include "plugin/editor/MPluginEditorHalf.h"
#include "product/MQuorvaneAudioEffectPlugin.h"
#include "product/MStyleConfiguration.h"
#include "product/editor/MQuorvaneEditorHeaderHalf.h"
#include "product/editor/MQuorvaneStyleEditing.h"
#include "streams/MEncoding.h"
#include "streams/module/MModuleInstance.h"
#include "support/HostileFiles.h"
#include "support/TempHome.h"
#include "windowing/MNativeWindowSystem.h"
#include "windowing/MWindows.h"
#include "windowing/MWindowsModule.h"
#include "windowing/styles/MTexturedStyle.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace vellisant::test;
using Product = MQuorvaneAudioEffectPlugin;

std::string Text(const MString& text) { return ToUTF8String(text); }

void MakeTexturedContext(MModule* module) {
  MWindows::CreateInstance(module, nullptr,
                           new MNativeWindowSystem(std::make_unique<vellisant::platform::offscreen_backend>()));
}

std::vector<std::string> gWarnings;
void RecordWarning(const MString& caption, const MString& text) {
  gWarnings.push_back(Text(caption) + ": " + Text(text));
}

class ProductStyleTest : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    InstallPluginEditor();
    InstallWrapperEditor();
    InstallQuorvaneEditorHeader();
    InstallQuorvaneStyle();
    SetQuorvaneWarningBox(&RecordWarning);
    gWarnings.clear();
    MPluginEditorHalf::SetContextMaker(&MakeTexturedContext);
    savedDirectory_ = std::filesystem::current_path();
    // No mstyle.qrf here: the definition comes from the library's own pack.
    std::filesystem::current_path(Home());
    StartModule(true);
  }
  void TearDown() override {
    Stop();
    std::filesystem::current_path(savedDirectory_);
    MPluginEditorHalf::SetContextMaker(nullptr);
    SetQuorvaneWarningBox(nullptr);
    MQuorvaneStyleServices::Installed() = nullptr;
    SetModuleFactory(nullptr);
    TempHome::TearDown();
  }
  void StartModule(bool withResources) {
    SetModuleFactory([]() -> MModule* { return new MWindowsModule; });
    MCreateModuleInstance();
    ASSERT_NE(GetModuleInstance(), nullptr);
    GetModuleInstance()->SetName("Vellisant");
    if (withResources) LoadGlobalResourcePack();
  }
  // The plug-in, its window system and the module go, as when the host
  // unloads the library.
  void Stop() {
    plugin.reset();
    DeleteModuleInstance();
    if (MWindows::GetInstance() != nullptr) {
      delete MWindows::GetInstance();
      MWindows::SetInstance(nullptr);
    }
  }
  void Make() {
    auto* made = new Product;
    const int32_t size[2] = {650, 0};
    made->Initialize(MString("Vellisant"), MString("Quorvane"), &OndrelAudioEffectPluginInterface, size);
    made->GetUpdateThread().RequestStop();
    made->GetUpdateThread().WaitForEnd(MSynchronizer::kWaitForever);
    plugin.reset(made);
  }
  // The size the editor tells the host it needs.
  MVector2DT<int32_t> OpenEditor() {
    EXPECT_TRUE(plugin->CreateEditor());
    plugin->PrepareEditor();
    MAudioPlugin::MEditor* editor = GetPluginEditor(*plugin);
    return editor != nullptr ? editor->MeasureEditorForHost() : MVector2DT<int32_t>{0, 0};
  }
  static MTexturedStyle& Style() {
    auto* style = dynamic_cast<MTexturedStyle*>(MWindows::GetInstance()->GetStyle());
    EXPECT_NE(style, nullptr);
    return *style;
  }
  std::string StylePath() const { return Text(StyleConfigurationPath(*GetModuleInstance())); }
  std::string StylesFolder() const { return Home() + "/.config/Quorvane/MTexturedStyles"; }

  std::unique_ptr<Product> plugin;

 private:
  std::filesystem::path savedDirectory_;
};

TEST_F(ProductStyleTest, ASavedConfigurationGivesTheNextEditorItsColoursAndSize) {
  Make();
  const MVector2DT<int32_t> plain = OpenEditor();
  ASSERT_GT(plain.x, 0);
  Stop();

  StartModule(true);
  WriteFile(StylePath().substr(Home().size() + 1),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<StyleConfiguration Style=\"Default (light)\" "
            "maincolor0=\"11223344\" maincolor1=\"55667788\" maincolor2=\"99AABBCC\" maincolor3=\"DDEEFF00\" "
            "ResizeX=\"1.5\" ResizeY=\"1.25\"/>\n");
  Make();
  const MVector2DT<int32_t> scaled = OpenEditor();
  MTexturedStyle& style = Style();
  const char* colours[] = {"11223344", "55667788", "99AABBCC", "DDEEFF00"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(style.mainColors[i], MColor::FromHexString(MString(colours[i]))) << i;
  EXPECT_EQ(style.ResizeX, 1.5);
  EXPECT_EQ(style.ResizeY, 1.25);
  // Control sizes and fonts grow by the factors; the images the style
  // draws at their own size do not, so the editor, at the size its
  // contents need, grows by less.
  EXPECT_GT(scaled.x, plain.x * 1.1) << plain.x << " -> " << scaled.x;
  EXPECT_GT(scaled.y, plain.y * 1.1) << plain.y << " -> " << scaled.y;
  EXPECT_TRUE(gWarnings.empty());
}

// A FIFO, a link to /dev/zero or a 400 MB file as Style.cfg: the editor
// opens at once with the default look, and the file is left as it is.
TEST_F(ProductStyleTest, AnEditorOpensAtOnceWithTheDefaultsWhateverStandsAsItsConfiguration) {
  for (HostileFile kind : kHostileFiles) {
    SCOPED_TRACE(NameOf(kind));
    const std::string path = StylePath();
    MakeHostileFile(path, kind);
    Make();
    MVector2DT<int32_t> size{0, 0};
    ExpectEndsWithin(path, [&] { size = OpenEditor(); });
    EXPECT_GT(size.x, 0);
    EXPECT_EQ(Style().mainColors[0], MColor::FromHexString(MString("506B87FF")));
    Stop();
    EXPECT_EQ(std::filesystem::symlink_status(path).type(),
              kind == HostileFile::kFifo         ? std::filesystem::file_type::fifo
              : kind == HostileFile::kZeroDevice ? std::filesystem::file_type::symlink
                                                 : std::filesystem::file_type::regular);
    StartModule(true);
  }
  EXPECT_TRUE(gWarnings.empty());
}

TEST_F(ProductStyleTest, TheConfiguredDefaultStyleIsInstalledAndListed) {
  Make();
  OpenEditor();
  EXPECT_TRUE(std::filesystem::is_regular_file(StylesFolder() + "/Default (light).qrf"));
  EXPECT_EQ(Text(Style().GetCurrentStyleName()), "Default (light)");
  // The default colours of the product's configuration.
  EXPECT_EQ(Style().mainColors[0], MColor::FromHexString(MString("506B87FF")));

  MTexturedStyleConfiguration window(nullptr, Style());
  ASSERT_EQ(window.styles->GetCount(), 1);
  EXPECT_EQ(Text(window.styles->GetItemPointer(0)->text), "Default (light)");
  EXPECT_EQ(window.styles->selectedIndex, 0);
}

TEST_F(ProductStyleTest, WithoutAnyLookTheInstallationErrorIsShownOnceAndNoEditorIsMade) {
  Stop();
  StartModule(false);
  Make();
  EXPECT_FALSE(plugin->CreateEditor());
  EXPECT_EQ(GetPluginEditor(*plugin), nullptr);
  EXPECT_FALSE(plugin->CreateEditor());
  EXPECT_EQ(gWarnings, (std::vector<std::string>{
                           "Vellisant: Could not load required resources. The software hasn't been installed "
                           "correctly. Please reinstall the software and contact our support if it won't help."}));
}

// A host that loads the plug-in where no X display is (an offline host, a
// scan) asks the editor's size: it hears there is no editor, and nobody is
// told to reinstall.
TEST_F(ProductStyleTest, WithoutAnXDisplayItSaysSoOnceAndMakesNoEditor) {
  MPluginEditorHalf::SetContextMaker(nullptr);
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display != nullptr ? display : "";
  ::unsetenv("DISPLAY");
  Make();
  EXPECT_FALSE(plugin->CreateEditor());
  MVector2DT<int32_t> size{7, 7};
  EXPECT_FALSE(plugin->AnswerEditorSize(size));
  EXPECT_EQ(MWindows::GetInstance(), nullptr);
  EXPECT_EQ(GetPluginEditor(*plugin), nullptr);
  if (display != nullptr) ::setenv("DISPLAY", saved.c_str(), 1);
  EXPECT_EQ(gWarnings, (std::vector<std::string>{"Vellisant: No X display is set (DISPLAY is empty). Without an X "
                                                 "display there is no editor."}));
}

}  // namespace
