// The two configuration files: locations, defaults, every getter and
// setter, and what broken or odd files give.

#include "plugin/AudioPluginTestSupport.h"
#include "plugin/MPluginEditorServices.h"
#include "plugin/MPluginEditorView.h"
#include "plugin/MPluginWindowSystem.h"
#include "streams/module/MModuleInstance.h"
#include "streams/xml/MXMLItem.h"
#include "support/TempHome.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace {

using vellisant::test::ToUtf8;

// A plug-in whose settings are one attribute "Value".
class SettingsPlugin : public MAudioPlugin {
 public:
  // A context mode other than 0 writes the attribute and mode 0 reads it. A missing attribute
  // reads as "none", not "initial", so loading settings without it can be told from not loading at
  // all. The counter covers both directions and shows whether Store was entered.
  void Store(MXMLStoreContext& context) override {
    ++stores;
    if (context.mode != 0) {
      context.current->SetAttribute("Value", value);
    } else {
      value = context.current->GetAttributeOrDefault("Value", "none");
    }
    MAudioPlugin::Store(context);
  }
  MString value = "initial";
  int stores = 0;
};

// An editor as far as the plug-in sees it.
class FakeEditor : public MPluginEditorView {
 public:
  void Update() override {}
  MVector2DT<int32_t> GetEditorSize() override { return size; }
  bool IsEditorCollapsed() override { return collapsed; }
  MVector2DT<int32_t> GetEditorCollapsedSize() override { return collapsedSize; }
  void ApplyHostSize(const MVector2DT<int32_t>& newSize) override { size = newSize; }

  MVector2DT<int32_t> size;
  bool collapsed = false;
  MVector2DT<int32_t> collapsedSize;
};

// A window system, and an editor half that gives the plug-in such an editor.
class WorkArea : public MPluginWindowSystem, public MPluginEditorServices {
 public:
  // Puts itself in both global places, and the destructor empties them again. The plug-in
  // therefore sees a window system only while this object is in scope.
  WorkArea() {
    SetPluginWindowSystem(this);
    MPluginEditorServices::Installed() = this;
  }
  ~WorkArea() {
    MPluginEditorServices::Installed() = nullptr;
    SetPluginWindowSystem(nullptr);
  }
  // The right and bottom edges belong to the area: 100 to 1919 is 1820 pixels wide and 50 to 1079
  // is 1030 high.
  Rect GetMonitorWorkArea() override { return {100, 50, 1919, 1079}; }
  bool InitializeMWindows(MAudioPlugin&) override { return true; }
  MAudioPlugin::MEditor* CreateEditorWindow(MAudioPlugin&, MOpaquePointer, const MString&) override { return nullptr; }
  bool CreateEditor(MAudioPlugin& plugin) override {
    if (plugin.GetEditor() != nullptr) return false;
    SetEditor(plugin, new FakeEditor);
    return true;
  }
  void PrepareEditor(MAudioPlugin&) override {}
  bool RecreateEditor(MAudioPlugin&) override { return false; }
};

// Gives each test a temporary home folder and a module instance. The module's name has to be set
// because it is part of the path of the global file.
class ConfigurationTest : public vellisant::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    MCreateModuleInstance();
    ASSERT_NE(GetModuleInstance(), nullptr);
    GetModuleInstance()->SetName("Vellisant");
    // The blank and the tab are there for the size key, which uses the name without them.
    plugin_.pluginName = "Multi Band\tFlanger";
    // Knobs is not the first mode, so this default can be told from Sliders, which an unknown
    // stored name gives.
    plugin_.defaultEditorMode = MAudioPlugin::Knobs;
  }
  void TearDown() override {
    DeleteModuleInstance();
    TempHome::TearDown();
  }

  std::string MakerFolder() const { return Home() + "/.config/Quorvane"; }
  std::string PluginFile() const { return MakerFolder() + "/MPluginConfiguration.xml"; }
  std::string GlobalFile() const { return MakerFolder() + "/Vellisant/GlobalConfiguration.xml"; }
  // Reads the file again from disk and past the plug-in, so the tests see what was really written
  // and not what a getter makes of it.
  static std::unique_ptr<MXMLItem> Parse(const std::string& path) {
    auto root = std::make_unique<MXMLItem>(MString());
    root->LoadFromFile(MString::CreateCopy(path.c_str()));
    return root;
  }
  void WriteGlobal(const std::string& text) { WriteFile(".config/Quorvane/Vellisant/GlobalConfiguration.xml", text); }
  static std::string Xml(const std::string& root) { return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + root; }

  SettingsPlugin plugin_;
};

TEST_F(ConfigurationTest, FilesLieInTheMakersAndTheModulesFolders) {
  EXPECT_EQ(ToUtf8(plugin_.GetPluginConfigurationPath()), PluginFile());
  EXPECT_EQ(ToUtf8(plugin_.GetGlobalConfigurationPath()), GlobalFile());
}

TEST_F(ConfigurationTest, WithoutFilesEverythingHasItsDefault) {
  // Set to 5 so that a load without a file shows that it leaves the current mode alone; a reset to
  // 0 would be noticed.
  SetTabletMode(5);
  EXPECT_FALSE(plugin_.GetSurroundEnabled());
  EXPECT_TRUE(plugin_.GetConfirmationEnabled());
  plugin_.LoadTabletMode();
  EXPECT_EQ(GetTabletMode(), 5);
  EXPECT_FALSE(plugin_.LoadDefaultSettings());
  EXPECT_EQ(plugin_.GetDefaultSize(), (MVector2DT<int32_t>{0, 0}));
  EXPECT_EQ(plugin_.GetEditorMode(), MAudioPlugin::Knobs);
  // Reading settings must not create the file.
  EXPECT_FALSE(std::filesystem::exists(PluginFile()));
  // The tablet mode is shared by the whole process, so it is put back for the tests that follow.
  SetTabletMode(0);
}

TEST_F(ConfigurationTest, ASetterWritesAWholeNewFile) {
  plugin_.SetConfirmationEnabled(false);
  const std::string text = ReadFile(PluginFile());
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u) << text;
  auto root = Parse(PluginFile());
  EXPECT_EQ(root->name, MString("Configuration"));
  // Only the setting that was changed is written; the others stay out of the file and keep their
  // defaults.
  ASSERT_EQ(root->GetAttributeCount(), 1);
  EXPECT_EQ(root->GetAttributeAt(0).name, MString("ConfirmationEnabled"));
  EXPECT_EQ(root->GetAttributeAt(0).value, MString("0"));
  EXPECT_FALSE(plugin_.GetConfirmationEnabled());

  plugin_.SetSurroundEnabled(true);
  EXPECT_TRUE(plugin_.GetSurroundEnabled());
  // The second setter must keep what the first one wrote, though each of them writes the whole
  // file.
  EXPECT_FALSE(plugin_.GetConfirmationEnabled());
  // Nothing but the file is left in the folder.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(MakerFolder())) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST_F(ConfigurationTest, FlagsReadNamesWithoutCaseAndIntegersStrictly) {
  struct Case {
    const char* attributes;
    bool surround;
  };
  // A flag is on when its text starts with an integer other than 0: "12abc" counts as 12 and "-3"
  // is on as well. A leading blank or a word gives no number, and "-0" is zero, so these are off.
  const Case cases[] = {
      {"surround=\"1\"", true},   {"SURROUND=\"12abc\"", true}, {"Surround=\"-3\"", true},
      {"Surround=\" 1\"", false}, {"Surround=\"-0\"", false},   {"Surround=\"on\"", false},
  };
  for (const Case& c : cases) {
    WriteFile(".config/Quorvane/MPluginConfiguration.xml", Xml(std::string("<Other ") + c.attributes + "/>"));
    EXPECT_EQ(plugin_.GetSurroundEnabled(), c.surround) << c.attributes;
  }
  // A root with another name keeps its attributes and is renamed on save.
  plugin_.SetConfirmationEnabled(true);
  auto root = Parse(PluginFile());
  EXPECT_EQ(root->name, MString("Configuration"));
  EXPECT_EQ(root->GetAttributeOrDefault("Surround", "missing"), MString("on"));
}

TEST_F(ConfigurationTest, AnUnreadableFileIsKeptWhenANewOneIsWritten) {
  const std::string broken = "<Configuration Surround=\"1\"";
  WriteFile(".config/Quorvane/MPluginConfiguration.xml", broken);
  // The text breaks off before the end of the tag, so the flag falls back to its default, although
  // Surround="1" can be seen in it.
  EXPECT_FALSE(plugin_.GetSurroundEnabled());
  plugin_.SetConfirmationEnabled(false);
  auto root = Parse(PluginFile());
  // The new file holds just the setting written now; nothing is taken over from the damaged text,
  // which survives only in the copy beside it.
  EXPECT_EQ(root->GetAttributeCount(), 1);
  EXPECT_EQ(ReadFile(PluginFile() + ".broken"), broken);
}

TEST_F(ConfigurationTest, TabletModeRoundTripsAsASignedInteger) {
  SetTabletMode(-3);
  plugin_.SaveTabletMode();
  EXPECT_EQ(Parse(PluginFile())->GetAttributeOrDefault("TabletMode", ""), MString("-3"));
  // Changes the mode in memory, so that the -3 below can only come from the file.
  SetTabletMode(0);
  plugin_.LoadTabletMode();
  EXPECT_EQ(GetTabletMode(), -3);
  SetTabletMode(0);
}

TEST_F(ConfigurationTest, DefaultSizeUsesTheNameWithoutBlanks) {
  EXPECT_EQ(plugin_.GetNameWithoutSpaces(), MString("MultiBandFlanger"));
  plugin_.SetDefaultSize({800, 600});
  EXPECT_EQ(Parse(GlobalFile())->GetAttributeOrDefault("DefaultSizeMultiBandFlanger", ""), MString("800,600"));
  EXPECT_EQ(plugin_.GetDefaultSize(), (MVector2DT<int32_t>{800, 600}));

  struct Case {
    const char* text;
    MVector2DT<int32_t> size;
  };
  // A comma or a semicolon separates the two numbers. Another separator or a missing height gives
  // 0 by 0, and negative numbers are returned as they stand.
  const Case cases[] = {
      {"800;600", {800, 600}}, {"800x600", {0, 0}}, {"800", {0, 0}}, {"", {0, 0}}, {"-5,10", {-5, 10}},
  };
  for (const Case& c : cases) {
    WriteGlobal(Xml(std::string("<Configuration DefaultSizeMultiBandFlanger=\"") + c.text + "\"/>"));
    EXPECT_EQ(plugin_.GetDefaultSize(), c.size) << c.text;
  }

  plugin_.ResetDefaultSize();
  EXPECT_EQ(plugin_.GetDefaultSize(), (MVector2DT<int32_t>{0, 0}));
  plugin_.ResetDefaultSize();  // nothing to remove: the file is written again
  EXPECT_TRUE(std::filesystem::exists(GlobalFile()));
}

TEST_F(ConfigurationTest, DefaultSizeFitsTheWorkAreaWhileAWindowSystemExists) {
  plugin_.SetDefaultSize({5000, 4000});
  EXPECT_EQ(plugin_.GetDefaultSize(), (MVector2DT<int32_t>{5000, 4000}));
  // Nothing is stored between the two reads, so the limit is applied on reading: the same stored
  // size comes back smaller once a work area is known.
  WorkArea area;
  // Width 1820 and height 1030 of the area, less 32 pixels each.
  EXPECT_EQ(plugin_.GetDefaultSize(), (MVector2DT<int32_t>{1788, 998}));
  plugin_.SetDefaultSize({640, 480});
  EXPECT_EQ(plugin_.GetDefaultSize(), (MVector2DT<int32_t>{640, 480}));
}

TEST_F(ConfigurationTest, CurrentEditorSizeBecomesTheDefault) {
  plugin_.SetCurrentSizeAsDefault();  // no editor: nothing written
  EXPECT_FALSE(std::filesystem::exists(GlobalFile()));

  WorkArea windows;
  ASSERT_TRUE(plugin_.CreateEditor());
  auto& editor = dynamic_cast<FakeEditor&>(*plugin_.GetEditor());
  editor.size = {700, 500};
  plugin_.SetCurrentSizeAsDefault();
  EXPECT_EQ(plugin_.GetDefaultSize(), (MVector2DT<int32_t>{700, 500}));
  editor.collapsed = true;
  // A width of 0 means that collapsing leaves the width alone, so the stored size takes 700 from
  // the full editor and 40 from here.
  editor.collapsedSize = {0, 40};
  plugin_.SetCurrentSizeAsDefault();
  EXPECT_EQ(plugin_.GetDefaultSize(), (MVector2DT<int32_t>{700, 40}));
  plugin_.ClearAutomationAdapters();
}

TEST_F(ConfigurationTest, EditorModeIsStoredByName) {
  plugin_.SetEditorMode(MAudioPlugin::Buttons);
  EXPECT_EQ(Parse(GlobalFile())->GetAttributeOrDefault("EditorMode", ""), MString("Buttons"));
  EXPECT_EQ(plugin_.GetEditorMode(), MAudioPlugin::Buttons);
  // A stored name that matches no mode gives Sliders and not defaultEditorMode, which is used only
  // while nothing is stored.
  for (const char* text : {"sliders", "Unknown", ""}) {
    WriteGlobal(Xml(std::string("<Configuration EditorMode=\"") + text + "\"/>"));
    EXPECT_EQ(plugin_.GetEditorMode(), MAudioPlugin::Sliders) << text;
  }
}

TEST_F(ConfigurationTest, DefaultSettingsRoundTripThroughTheGlobalFile) {
  plugin_.SetDefaultSize({640, 480});
  plugin_.value = "stored";
  plugin_.SetDefaultSettingsToCurrent();
  auto root = Parse(GlobalFile());
  ASSERT_TRUE(root->HasSubItem("DefaultSettings"));
  // The settings are kept as text, so whatever Store produced is written as hexadecimal digits in
  // upper case.
  const MString hex = root->GetSubItem()->GetValue();
  EXPECT_GT(hex.GetLength(), 0);
  for (int32_t i = 0; i < hex.GetLength(); ++i) {
    const char16_t c = hex.GetChar(i);
    ASSERT_TRUE((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')) << i;
  }
  EXPECT_EQ(plugin_.GetDefaultSize(), (MVector2DT<int32_t>{640, 480}));  // other keys stay

  // This plug-in is not given the fixture's name and still finds the settings: unlike the default
  // size, they are not stored under the plug-in's name.
  SettingsPlugin fresh;
  EXPECT_TRUE(fresh.LoadDefaultSettings());
  EXPECT_EQ(fresh.value, MString("stored"));
}

TEST_F(ConfigurationTest, UnreadableDefaultSettingsLeaveThePluginAlone) {
  // One value is not hexadecimal, one is but holds no settings, and one has no digits. All of them
  // must be refused before Store is entered, so the counter stays at 0 and the plug-in is not left
  // half loaded.
  for (const char* value : {"XYZ", "0123ABCD", ""}) {
    WriteGlobal(Xml(std::string("<Configuration><defaultsettings>") + value + "</defaultsettings></Configuration>"));
    SettingsPlugin fresh;
    EXPECT_FALSE(fresh.LoadDefaultSettings()) << value;
    EXPECT_EQ(fresh.stores, 0) << value;
    EXPECT_EQ(fresh.value, MString("initial"));
  }
}

TEST(ConfigurationWithoutModule, GettersAnswerTheirDefaults) {
  // The test needs a process without a module instance, so it is skipped if one already exists.
  if (GetModuleInstance() != nullptr) GTEST_SKIP();
  MAudioPlugin plugin;
  plugin.defaultEditorMode = MAudioPlugin::Buttons;
  EXPECT_EQ(plugin.GetEditorMode(), MAudioPlugin::Buttons);
  EXPECT_EQ(plugin.GetDefaultSize(), (MVector2DT<int32_t>{0, 0}));
  EXPECT_FALSE(plugin.LoadDefaultSettings());
  // Without a module there is no place for the global file. Getters can fall back to defaults, but
  // a setter must not lose the value silently and throws.
  EXPECT_THROW(plugin.SetEditorMode(MAudioPlugin::Knobs), MException);
}

}  // namespace
