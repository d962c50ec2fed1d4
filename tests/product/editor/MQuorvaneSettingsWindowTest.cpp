// The product's settings window, channel-mode menu, surround settings and
// up-sampling path, on the off-screen backend with the product object in a
// temporary home (its configuration files there) and a loopback web server
// for the online exchange: the pages and their order, every box's setting
// and re-initialisation rule, the crossover kinds, the protection levels,
// the configuration writes and their failures, the header's caption, and
// the exchange's messages and cancel.

#include "adapter/editor/AdapterEditorFixture.h"
#include "adapter/editor/MWrapperEditorHalf.h"
#include "controls/arrange/MSelector.h"
#include "controls/buttons/MButton.h"
#include "controls/buttons/MCaptionButton.h"
#include "controls/buttons/MCheckBox.h"
#include "controls/content/MControlContent.h"
#include "controls/values/MSwitcher.h"
#include "controls/values/MTracker.h"
#include "dialogs/DialogFixture.h"
#include "dialogs/MMessageDialogWindow.h"
#include "dialogs/MProgressWindow.h"
#include "plugin/editor/MAudioPluginEditor.h"
#include "plugin/editor/MPluginEditorHalf.h"
#include "presets/MPresetStore.h"
#include "presets/MPresetUserInterface.h"
#include "presets/editor/MPresetProgressWindow.h"
#include "presets/editor/MPresetWindowServices.h"
#include "product/MQuorvaneAudioEffectPlugin.h"
#include "product/editor/MChannelModeMenu.h"
#include "product/editor/MQuorvaneEditorHeaderHalf.h"
#include "product/editor/MQuorvaneSettingsHalf.h"
#include "product/editor/MQuorvaneSettingsWindow.h"
#include "richtext/MSTML.h"
#include "richtext/MSTMLDump.h"
#include "streams/module/MModuleInstance.h"
#include "streams/net/FakeWebServer.h"
#include "streams/net/MWebSettings.h"
#include "streams/xml/MXMLItem.h"
#include "support/TempHome.h"
#include "windowing/MWindowsModule.h"
#include "windowing/layout/MLayout.h"
#include "windowing/layout/MLayoutGrid.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

using namespace vellisant::test;
using Product = MQuorvaneAudioEffectPlugin;
using Window = MQuorvaneSettingsWindow;
using SurroundWindow = Window::SurroundSettingsWindow;

// Borrowed pointer to the window system that MakeContext hands over to MWindows. The tests use it
// to hook modal loops and to find the foreground window. It is null until a context is made, and
// TearDown clears it once the MWindows instance is gone.
DialogWindowSystem* gSystem = nullptr;

// Registered as the context maker in SetUp and expected to have run by the time Open has created
// the editor, because AnswerMessages uses gSystem without a null check.
void MakeContext(MModule* module) {
  auto* backend = MakeDesktopBackend();
  gSystem = new DialogWindowSystem(std::unique_ptr<vellisant::platform::window_backend>(backend));
  MWindows::CreateInstance(module, new TestStyle, gSystem);
}

// A host that swallows what the product reports to it and refuses a requested editor size by
// returning false.
class QuietHost : public MAudioPluginAdapter {
 public:
  void SendAutomation(int32_t, double) override {}
  void SendBypassAutomation(bool) override {}
  void GenerateMIDIEvent(int32_t, const uint8_t (&)[4]) override {}
  void ReportLatency() override {}
  bool ChangeEditorSize(const MVector2DT<int32_t>&) override { return false; }
};

// Counts what the handlers must (or must not) cause: re-initialisations,
// and the band layer's updates that are not part of one.
class CountingProduct : public Product {
 public:
  // The depth is raised around the base call so that OnBandChange can tell updates sent from
  // inside a re-initialisation from those sent by a handler. A counter keeps this right even when
  // calls nest, where a flag would be cleared too early.
  void InitProcessing() override {
    ++inits;
    ++depth_;
    Product::InitProcessing();
    --depth_;
  }
  // Counts a notification when both band and code are -1 and no re-initialisation is running. The
  // call is passed on in either case, so counting does not change the product's behaviour.
  void OnBandChange(int32_t band, int32_t code) override {
    if (band == -1 && code == -1 && depth_ == 0) ++globalChanges;
    Product::OnBandChange(band, code);
  }
  // Open sets both counters back to zero after the window is up, so the numbers in the tests leave
  // out the initialisation done by Make.
  int inits = 0;
  int globalChanges = 0;

 private:
  int depth_ = 0;
};

// Attached to a control, it tells when the control is deleted.
class DeletionFlag : public MObject {
 public:
  // The flag is kept by reference, so the bool must outlive the control it watches. The tests
  // declare it as a local that is still in scope when the control goes.
  explicit DeletionFlag(bool& deleted) : deleted_(deleted) {}
  ~DeletionFlag() override { deleted_ = true; }

 private:
  bool& deleted_;
};

// Hands the control an owned DeletionFlag, whose destructor sets the bool when the attached data
// is destroyed. Key 99 keeps clear of key 0, under which the channel mode boxes carry their mode
// number.
void WatchDeletion(MControl& control, bool& deleted) {
  deleted = false;
  control.attachedData.Set(99, MTaggedValue::FromOwned(new DeletionFlag(deleted)));
}

// Content without rich text gives a placeholder string, so a wrong content type fails as a
// readable difference instead of a null access.
std::string Dump(const MContentRef& content) {
  MSTML* document = content.GetData().GetSTML();
  return document != nullptr ? DumpSTML(*document) : "(no rich text)";
}
// Expected markup goes through the same parser and dump as the control's content. The tests
// therefore compare parsed documents, not the spelling of the markup.
std::string Dump(const std::string& markup) {
  MSTML document;
  document.SetText(MString::CreateCopy(markup.c_str()));
  return DumpSTML(document);
}

// A null pointer or a layout that is not an MLayout gives an empty list, so such a row shows up as
// an empty entry in Rows rather than stopping the test.
std::vector<std::string> Ids(const MLayoutBase* base) {
  std::vector<std::string> ids;
  auto* layout = dynamic_cast<const MLayout*>(base);
  if (layout == nullptr) return ids;
  for (int32_t i = 0; i < layout->GetControlCount(); ++i) ids.push_back(Text(layout->GetControlAt(i)->GetID()));
  return ids;
}

// The rows of a page, each the ids of its controls.
std::vector<std::vector<std::string>> Rows(MControl& page) {
  std::vector<std::vector<std::string>> rows;
  for (int32_t i = 0; i < page.layouts.GetCount(); ++i) rows.push_back(Ids(page.layouts.GetAt(i)));
  return rows;
}

// Writes two upper-case digits for a byte, high half first: 0xAB gives 10 and 11, so "AB". The
// loop variable is unsigned because a negative char would index before the digit table.
std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

// compressBound gives the worst-case length for the buffer. compress2 then replaces size with the
// length really written, and the resize cuts off the unused tail. The check is an EXPECT because
// an ASSERT cannot be used in a function that returns a value.
std::string Deflate(const std::string& text) {
  uLongf size = compressBound(uLong(text.size()));
  std::string out(size, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                      uLong(text.size()), 9),
            Z_OK);
  out.resize(size);
  return out;
}

// The server's answer to a receive request offering `document`.
net_test::Exchange Offer(const std::string& document) {
  // The document is compressed first and then written as hex, which keeps the body plain text. The
  // empty line ends the headers; without a Content-Length an HTTP/1.0 body runs until the
  // connection closes.
  net_test::Exchange exchange;
  exchange.reply = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + Hex(Deflate(document));
  return exchange;
}

// One message box as recorded by AnswerMessages: the caption and the plain text of its content,
// taken before the box is closed.
struct Message {
  std::string title;
  std::string text;
};

constexpr char kNoNewPresets[] =
    "There are no new presets available. Note that presets are managed by our administrators and this is done "
    "usually once a week.";
// Expected after the compatibility setting has been stored. When the configuration cannot be
// written, the test for that case expects an error in its place.
constexpr char kRestartPlugin[] =
    "The automation compatibility mode has been changed. You need to restart the plugin in order for the settings to "
    "change effect. Note that this setting should be disabled only if your host does not select correct parameters "
    "after updating the plugin.";
constexpr char kRestartHost[] =
    "Please restart your host for the settings to take effect. You may also need to make your host rescan the "
    "plugins.";

// Fixture for a product in a temporary home. Make builds the product and Open adds the editor and
// settings window, calling Make itself if the test has not. Tests that need a certain starting
// state call Make first and change the product before Open, so that the window is built from that
// state.
class SettingsTest : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    InstallPluginEditor();
    InstallWrapperEditor();
    InstallQuorvaneEditorHeader();
    InstallQuorvaneSettings();
    InstallPresetEditor();
    // The factory has to be in place before MCreateModuleInstance, so that the instance it makes
    // is an MWindowsModule.
    SetModuleFactory([]() -> MModule* { return new MWindowsModule; });
    MCreateModuleInstance();
    ASSERT_NE(GetModuleInstance(), nullptr);
    GetModuleInstance()->SetName("Vellisant");
    MPluginEditorHalf::SetContextMaker(&MakeContext);
    MPresetStore::SetFolder(MString::CreateCopy((Home() + "/presets").c_str()));
    // Web settings live outside the fixture. This copy lets TearDown undo the local server address
    // and timeouts that the exchange tests set.
    savedWeb_ = GetWebSettings();
  }
  void TearDown() override {
    // Pending events are run first, while the product and its windows still exist for the handlers
    // to work on.
    Deliver();
    // The hook captures the fixture or a test's locals, so it must not be left to run during the
    // rest of the teardown.
    if (gSystem != nullptr) gSystem->beforeModalLoop = nullptr;
    // The product goes before the module and the MWindows instance, since its editor and windows
    // were created with them.
    plugin.reset();
    SetWebSettings(savedWeb_);
    DeleteModuleInstance();
    if (MWindows::GetInstance() != nullptr) {
      delete MWindows::GetInstance();
      // Clearing the instance after the delete leaves no dangling pointer, and the next test can
      // make its own context.
      MWindows::SetInstance(nullptr);
    }
    gSystem = nullptr;
    MPresetStore::SetFolder(MString());
    MPluginEditorHalf::SetContextMaker(nullptr);
    SetModuleFactory(nullptr);
    TempHome::TearDown();
  }

  // Builds a 48 kHz stereo product with 256-sample blocks, ready to process. Assigning it to
  // plugin at the end also deletes a product made earlier.
  void Make() {
    auto* made = new CountingProduct;
    const int32_t size[2] = {650, 0};
    made->Initialize(MString("Vellisant"), MString("Quorvane"), &OndrelAudioEffectPluginInterface, size);
    // The update thread is stopped and waited for before the setup goes on, so it cannot change
    // the product or the plain int counters while a test reads them.
    made->GetUpdateThread().RequestStop();
    made->GetUpdateThread().WaitForEnd(MSynchronizer::kWaitForever);
    made->pluginPresets.SetId(MString("Vellisant"));
    // The product keeps the address of the fixture's host, which is why the host must live at
    // least as long as the product.
    made->hostAdapter = &host;
    made->SetSampleRate(48000.0);
    made->SetBlockSize(256);
    made->SetChannels(2, 2);
    // Sample rate, block size and channels are set before this call, so the processing is
    // initialised with the final values.
    made->InitProcessing();
    plugin.reset(made);
  }
  // The product with its editor and the settings window open; the counters
  // start from here.
  Window& Open() {
    // A product the test has already prepared is kept; otherwise a default one is made here.
    if (plugin == nullptr) Make();
    EXPECT_TRUE(plugin->CreateEditor());
    plugin->ShowSettingsWindow();
    // Events left over from opening are run before the counters are cleared, so they are not
    // counted as effects of the first click.
    Deliver();
    Window* window = Half().GetSettingsWindow();
    EXPECT_NE(window, nullptr);
    plugin->inits = plugin->globalChanges = 0;
    // This has to follow CreateEditor, because the hook is placed on the window system that comes
    // with the editor's context.
    AnswerMessages();
    return *window;
  }
  // The cast result is used unchecked. It relies on SetUp having installed the settings half, and
  // the same holds for the header below.
  MQuorvaneSettingsHalf& Half() { return *dynamic_cast<MQuorvaneSettingsHalf*>(plugin->GetSettingsHalf()); }
  MQuorvaneEditorHeaderHalf& Header() { return *dynamic_cast<MQuorvaneEditorHeaderHalf*>(plugin->GetEditorHeader()); }
  // Controls post their notifications instead of handling them at once. A test must call this
  // before it checks what a handler did.
  static void Deliver() { GetGlobalEventProcessor().ProcessPendingEvents(); }
  static void Click(MCheckBox& box) {
    box.Toggle(0, 0);
    Deliver();
  }

  // Every message box records its title and text and is closed by its first
  // button (OK, or Yes for a question).
  void AnswerMessages() {
    // A modal loop would block the test's own thread, so the answer is queued just before the loop
    // starts and then runs inside it. The forced event makes the loop come round to the queued
    // step.
    gSystem->beforeModalLoop = [this] {
      script.Post([this] {
        auto* dialog = dynamic_cast<MMessageDialogWindow*>(gSystem->GetForegroundControl());
        // Other modal windows are left alone and not recorded. A test that opens one has to
        // replace this hook with its own.
        if (dialog == nullptr) return;
        // The texts are copied before the click, since the click closes the dialog that holds
        // them.
        shown.push_back({Text(dialog->caption), Text(dialog->info->GetContent().GetData().GetText())});
        dialog->buttons[0]->Click(0, 0);
      });
      gSystem->SendForceExecuteEvents();
    };
  }

  // Loads the stored configuration, changes one attribute and saves the whole item again, so the
  // other settings in the file survive. The flag picks the global or the plug-in's own
  // configuration.
  void WriteConfiguration(bool global, const char* key, const char* value) {
    MXMLItem configuration{MString("Configuration")};
    if (global) {
      plugin->LoadGlobalConfiguration(configuration);
    } else {
      plugin->LoadPluginConfiguration(configuration);
    }
    configuration.SetAttribute(MString(key), MString(value));
    if (global) {
      plugin->SaveGlobalConfiguration(configuration);
    } else {
      plugin->SavePluginConfiguration(configuration);
    }
  }
  std::string ReadConfiguration(bool global, const char* key) {
    MXMLItem configuration{MString("Configuration")};
    if (global) {
      plugin->LoadGlobalConfiguration(configuration);
    } else {
      plugin->LoadPluginConfiguration(configuration);
    }
    // GetAttribute takes no key here: it returns the attribute that HasAttribute has just found,
    // so the two calls must stay in this order. The placeholder keeps a missing attribute apart
    // from an empty one.
    return configuration.HasAttribute(MString(key)) ? Text(configuration.GetAttribute()) : "(missing)";
  }

  // Declared before plugin, so that it is destroyed after it; members go in reverse order and the
  // product holds a pointer to this host.
  QuietHost host;
  Script script;
  // Messages in the order they appeared. Nothing empties the list between steps, so a test that
  // counts again must clear it first.
  std::vector<Message> shown;
  std::unique_ptr<CountingProduct> plugin;

 private:
  MWebSettings savedWeb_;
};

// --- the pages -------------------------------------------------------------------------------

TEST_F(SettingsTest, ThePagesAndTheirRowsStandInTheirOrder) {
  Window& window = Open();
  EXPECT_EQ(Text(window.GetID()), "Settings");
  EXPECT_EQ(Text(window.caption), "Settings");
  ASSERT_EQ(window.layouts.GetCount(), 1);
  auto* grid = dynamic_cast<MLayoutGrid*>(window.layouts.GetAt(0));
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->GetColumnCount(), 2);
  ASSERT_EQ(grid->GetRowCount(), 2);
  // The cells are compared with the window's page pointers, which fixes the places: general and
  // crossover above, channel mode and modulator below.
  EXPECT_EQ(grid->GetRow(0).cells[0], window.generalPage);
  EXPECT_EQ(grid->GetRow(0).cells[1], window.crossoverPage);
  EXPECT_EQ(grid->GetRow(1).cells[0], window.channelPage);
  EXPECT_EQ(grid->GetRow(1).cells[1], window.modulatorPage);
  EXPECT_EQ(Text(window.generalPage->caption), "General settings");
  EXPECT_EQ(Text(window.crossoverPage->caption), "Crossover");
  EXPECT_EQ(Text(window.channelPage->caption), "Channel mode");
  EXPECT_EQ(Text(window.modulatorPage->caption), "Modulator & automation protection");

  using RowList = std::vector<std::vector<std::string>>;
  // The id "hqupsampling" stands on two rows, so an id does not single out a box here. The tests
  // reach both boxes through the window's members instead.
  EXPECT_EQ(Rows(*window.generalPage), (RowList{{"enableonlinepresetexchange", "onlinepresetexchangenow"},
                                                {"showconfirmations"},
                                                {"hqupsampling"},
                                                {"hqupsampling"},
                                                {"syncphase"},
                                                {"DryWetAffectsInputGain"},
                                                {"DryWetAffectsInputPan"},
                                                {"automationcompatibilitymode"},
                                                {"TabletMode"},
                                                {"SurroundActivated"},
                                                {"DefaultBandsLabel", "DefaultBands"}}));
  EXPECT_EQ(Rows(*window.crossoverPage),
            (RowList{{"analogcrossover"}, {"Spacer", "CrossoverMode"}, {"lpcrossover"}, {"hybridcrossover"}}));
  const MControl* spacer = window.crossoverPage->GetChild(1);
  EXPECT_EQ(spacer->minimalClientSize.x, 32);
  EXPECT_EQ(spacer->minimalClientSize.y, 1);
  EXPECT_EQ(spacer->controlType, MControlType::Empty);
  EXPECT_EQ(window.crossoverMode->items.GetCount(), 6);

  // Each box is a bold title over its description; the channel modes carry
  // their number.
  EXPECT_EQ(Dump(window.sinc->GetContent()),
            Dump("<p><b>High-quality sinc interpolation</b><p>Provides maximum audio quality, but requires more CPU "
                 "and induces a little latency."));
  EXPECT_EQ(Dump(window.channelModeBoxes[3]->GetContent()), Dump("<p><b>Mid</b><p>Processes mono content."));
  EXPECT_EQ(Dump(window.protectionBoxes[4]->GetContent()),
            Dump("<p><b>Extreme protection</b><p>Maximum quality, extreme CPU hit, artifacts caused only by digital "
                 "audio limitations."));
  for (int32_t mode = 0; mode < Window::kChannelModes; ++mode) {
    // Key 0 carries the channel mode as a number, and it must equal the box's index in
    // channelModeBoxes.
    const MTaggedValue* tag = window.channelModeBoxes[mode]->attachedData.Get(0);
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->GetValue(), mode);
  }
  EXPECT_EQ(window.channelModeGroup.members.GetCount(), 8);
}

TEST_F(SettingsTest, SurroundOffGreysTheSurroundModeInBothPlacesAndLeavesNoSettingsButton) {
  // Both states get a product of their own, because surround has to be set before Open builds the
  // window.
  for (const bool surround : {false, true}) {
    SCOPED_TRACE(surround);
    Make();
    plugin->SetSurroundEnabled(surround);
    Window& window = Open();
    EXPECT_EQ(window.channelModeBoxes[7]->flags.enabled, surround);
    EXPECT_TRUE(window.channelModeBoxes[6]->flags.enabled);
    EXPECT_EQ(window.surroundSettings != nullptr, surround);
    // The button for the surround settings takes a row of its own, which makes nine rows with
    // surround and eight without.
    EXPECT_EQ(window.channelPage->layouts.GetCount(), surround ? 9 : 8);

    plugin->ShowChannelModeMenu();
    MChannelModeMenu* menu = Half().GetChannelModeMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Text(menu->GetID()), "ChannelModeMenu");
    ASSERT_EQ(menu->GetCount(), 8);
    for (int32_t i = 0; i < 8; ++i) {
      EXPECT_EQ((*menu->items)[i]->value, uint64_t(i));
      // Modes 0 to 6 are enabled in either case, while item 7, the surround mode, follows the
      // setting. It is greyed and not removed, so the menu keeps eight items.
      EXPECT_EQ((*menu->items)[i]->IsEnabled(), i < 7 || surround) << i;
    }
    EXPECT_EQ(Dump((*menu->items)[7]->content), Dump("<p><b>Surround</b><p>Surround processing of up to 8 channels."));
    // The product goes at the end of the pass, together with its window and menu, so the next pass
    // starts without them.
    plugin.reset();
  }
}

// --- the general page ------------------------------------------------------------------------

TEST_F(SettingsTest, TheTwoHighQualityBoxesActOnTheirOwnSettings) {
  Window& window = Open();
  MBlockRampState& ramp = plugin->effectState.rampState;
  const bool upsampling = plugin->highQualityUpsampling;
  // The raw byte is kept rather than a bool, so that the value can be put back into the control
  // unchanged further down.
  const uint8_t sinc = ramp.sinc.Load();

  // Up-sampling quality: stored only.
  Click(*window.highQualityUpsampling);
  EXPECT_EQ(bool(plugin->highQualityUpsampling), !upsampling);
  // The two settings have similar names and ids; a handler bound to the wrong box would show up
  // here as a changed sinc value.
  EXPECT_EQ(ramp.sinc.Load(), sinc);
  Click(*window.highQualityUpsampling);
  EXPECT_EQ(bool(plugin->highQualityUpsampling), upsampling);
  EXPECT_EQ(plugin->inits, 0);

  // Sinc: every change re-initialises, the state it has already does not.
  Click(*window.sinc);
  EXPECT_EQ(ramp.sinc.Load(), sinc != 0 ? 0 : 1);
  EXPECT_EQ(plugin->inits, 1);
  Click(*window.sinc);
  EXPECT_EQ(ramp.sinc.Load(), sinc);
  EXPECT_EQ(plugin->inits, 2);
  // Sends a notification although the value is the stored one. The count stays at 2, so the
  // handler compares before it re-initialises.
  window.sinc->SetValue(MValueLink<uint8_t>::Holding(sinc));
  window.sinc->PostNotify();
  Deliver();
  EXPECT_EQ(plugin->inits, 2);
  EXPECT_EQ(bool(plugin->highQualityUpsampling), upsampling);
}

TEST_F(SettingsTest, TheOneLineBoxesWriteTheirSettingWithoutReinitialising) {
  Window& window = Open();
  MBlockRampState& ramp = plugin->effectState.rampState;
  MMultiBandBands& bands = plugin->GetBands();
  // Pairs a box with a function that reads its setting afresh on every call, so the same loop can
  // check the value before and after a click whatever object holds it.
  const struct {
    const char* what;
    MCheckBox* box;
    std::function<bool()> setting;
  } cases[] = {
      {"syncphase", window.synchronizePhase, [&] { return ramp.synchronizePhase.Load() != 0; }},
      {"DryWetAffectsInputGain", window.dryWetAffectsInputGain, [&] { return bands.dryWetAffectsInputGain != 0; }},
      {"DryWetAffectsInputPan", window.dryWetAffectsInputPan, [&] { return bands.dryWetAffectsInputPan != 0; }},
      {"showconfirmations", window.showConfirmations, [&] { return plugin->GetConfirmationEnabled(); }},
      {"TabletMode", window.tabletMode,
       [&] { return GetTabletMode() != 0 && ReadConfiguration(false, "TabletMode") == "1"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const bool before = c.setting();
    EXPECT_EQ(c.box->GetState() != 0, before);
    Click(*c.box);
    EXPECT_EQ(c.setting(), !before);
    // The second click brings the setting back to where it started, so the cases do not influence
    // one another.
    Click(*c.box);
    EXPECT_EQ(c.setting(), before);
  }
  EXPECT_EQ(plugin->inits, 0);
  EXPECT_TRUE(shown.empty());
  // Tablet mode is not part of the product and would outlive it, so it is switched off for the
  // tests that follow.
  SetTabletMode(0);
}

TEST_F(SettingsTest, AutomationCompatibilityModeIsWrittenAtOnceAndTheOpenInstanceKeepsItsIndices) {
  Window& window = Open();
  std::vector<std::string> ids;
  // The ids are collected in index order. Comparing the two lists later shows that no parameter
  // has moved in the open instance, even though the stored mode has changed.
  for (int32_t p = 0; p < plugin->GetParameterCount(); ++p) ids.push_back(Text(plugin->GetParameterID(p)));
  const bool before = plugin->automationCompatibilityMode;

  Click(*window.automationCompatibilityMode);
  EXPECT_EQ(plugin->automationCompatibilityMode, !before);
  EXPECT_EQ(ReadConfiguration(true, "AutomationCompatibilityMode"), before ? "0" : "1");
  // An ASSERT, because the lines below read the first entry and the list must not be empty.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "Information");
  EXPECT_EQ(shown[0].text, kRestartPlugin);
  std::vector<std::string> after;
  for (int32_t p = 0; p < plugin->GetParameterCount(); ++p) after.push_back(Text(plugin->GetParameterID(p)));
  EXPECT_EQ(after, ids);
  EXPECT_EQ(plugin->inits, 0);

  // Surround asks for a restart of the host.
  shown.clear();
  Click(*window.surroundActivated);
  EXPECT_TRUE(plugin->GetSurroundEnabled());
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, kRestartHost);
}

TEST_F(SettingsTest, AConfigurationThatCannotBeWrittenIsShownAndTheChangeStays) {
  Window& window = Open();
  // A file where the configuration folders should be: nothing can be
  // written there.
  for (const MString& path : {plugin->GetGlobalConfigurationPath(), plugin->GetPluginConfigurationPath()}) {
    const std::filesystem::path folder = std::filesystem::path(Text(path)).parent_path();
    // The folder is deleted and a plain file takes its name, so the configuration cannot be
    // written below it. WriteFile works from the home folder, hence the relative path.
    std::filesystem::remove_all(folder);
    WriteFile(std::filesystem::relative(folder, Home()).string(), "taken");
  }
  const bool before = plugin->automationCompatibilityMode;
  Click(*window.automationCompatibilityMode);
  EXPECT_EQ(plugin->automationCompatibilityMode, !before);
  Click(*window.onlineExchange);
  // The write has failed, but the exchange is on for the running product: its address is set and
  // the button is enabled.
  EXPECT_FALSE(plugin->pluginPresets.GetExchangeAddress().IsEmpty());
  EXPECT_TRUE(window.exchangeNow->flags.enabled);
  // The third failing write. The compatibility box, the exchange box and this step give one error
  // each, hence the count of three.
  window.defaultBands->StepValue(1);
  Deliver();
  // Errors only: no restart message for a change that was not stored.
  ASSERT_EQ(shown.size(), 3u);
  for (const Message& m : shown) {
    EXPECT_EQ(m.title, "Error");
    EXPECT_FALSE(m.text.empty());
  }
}

TEST_F(SettingsTest, TheDefaultBandCountIsReadAndWrittenAsADecimal) {
  Make();
  // Stored before Open, so the window finds the 5 when it reads the setting.
  WriteConfiguration(true, "DefaultBandCount", "5");
  Window& window = Open();
  EXPECT_EQ(window.defaultBandCount, 5);
  window.defaultBands->SetNormalizedValue(0.4);
  Deliver();
  EXPECT_EQ(ReadConfiguration(true, "DefaultBandCount"), "3");
  // The setting is a stored default; changing it leaves the bands of the running product as they
  // are.
  EXPECT_EQ(plugin->GetBands().GetBandCount(), MMultiBandBands::kDefaultBandCount);
}

// --- the crossover page ----------------------------------------------------------------------

TEST_F(SettingsTest, EachCrossoverKindSetsItsFlagsAndNotifiesOncePerChange) {
  // A notification is expected for each flag that changes. From 0 to 2 both flags change, so there
  // are two; from 1 to 2 only fixedQ changes, so there is one. From 2 to 0 only the linear flag is
  // cleared and fixedQ stays set, which is why that row expects false and true.
  const struct {
    int32_t from, to;
    bool linear, fixedQ;
    int notifications;
  } cases[] = {
      {0, 2, true, true, 2},  {0, 1, true, false, 1}, {1, 2, true, true, 1},
      {2, 1, true, false, 1}, {2, 0, false, true, 1}, {1, 0, false, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    Make();
    MMultiBandBands& bands = plugin->GetBands();
    // Sets the starting kind before the window opens: kind 0 has the linear flag off, kind 1 has
    // it on without fixedQ, and kind 2 has both on.
    bands.linearPhaseCrossover = c.from != 0 ? 1 : 0;
    bands.linearPhaseCrossoverFixedQ = c.from == 2 ? 1 : 0;
    Window& window = Open();
    for (int32_t k = 0; k < Window::kCrossoverKinds; ++k)
      EXPECT_EQ(window.crossoverBoxes[k]->GetState(), k == c.from ? 1 : 0) << k;
    Click(*window.crossoverBoxes[c.to]);
    EXPECT_EQ(bands.linearPhaseCrossover != 0, c.linear);
    EXPECT_EQ(bands.linearPhaseCrossoverFixedQ != 0, c.fixedQ);
    EXPECT_EQ(plugin->globalChanges, c.notifications);
    // One re-initialisation per click, even when two flags changed and two notifications were
    // sent.
    EXPECT_EQ(plugin->inits, 1);
    for (int32_t k = 0; k < Window::kCrossoverKinds; ++k)
      EXPECT_EQ(window.crossoverBoxes[k]->GetState(), k == c.to ? 1 : 0) << k;
    plugin.reset();
  }
}

TEST_F(SettingsTest, AnotherSlopeIsStoredAndNotifiedTheSameOneOnlyReinitialises) {
  Window& window = Open();
  MMultiBandBands& bands = plugin->GetBands();
  const int32_t slope = bands.crossoverMode.Load();
  EXPECT_EQ(window.crossoverMode->GetSelected(), slope);
  // Picks a slope that differs from the current one: 4 becomes 2, and anything else becomes 4. The
  // test therefore does not depend on the default slope.
  const int32_t other = slope == 4 ? 2 : 4;
  window.crossoverMode->SetSelected(MValueLink<int32_t>::Holding(other), true);
  Deliver();
  EXPECT_EQ(bands.crossoverMode.Load(), other);
  EXPECT_EQ(plugin->globalChanges, 1);
  EXPECT_EQ(plugin->inits, 1);
  // Notifies without a new value. Unlike the sinc box, the slope re-initialises even so, but the
  // global change is not sent again.
  window.crossoverMode->PostNotify();
  Deliver();
  EXPECT_EQ(plugin->globalChanges, 1);
  EXPECT_EQ(plugin->inits, 2);
}

// --- the modulator page ----------------------------------------------------------------------

TEST_F(SettingsTest, TheStoredBlockSizeChecksItsLevelAndALevelSetsItsSize) {
  // Block sizes by protection level, from the weakest at index 0 to the strongest at index 4.
  const int32_t sizes[] = {2048, 256, 32, 8, 1};
  const struct {
    int32_t stored;
    int32_t checked;  // -1: none
  } cases[] = {{2048, 0}, {256, 1}, {32, 2}, {8, 3}, {1, 4}, {64, -1}};
  // The last case stores 64, which belongs to no level. Its expected index of -1 matches no box,
  // so all of them must be unchecked.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    Make();
    plugin->modulationBlockSize = c.stored;
    Window& window = Open();
    for (int32_t level = 0; level < Window::kProtectionLevels; ++level)
      EXPECT_EQ(window.protectionBoxes[level]->GetState(), level == c.checked ? 1 : 0) << level;
    // Picks a level that is not checked yet, so that the click is a real change. A stored 1 has
    // level 4 checked, so level 0 is picked and 2048 expected; the other cases pick level 4 and
    // expect 1.
    const int32_t pick = c.checked == 4 ? 0 : 4;
    Click(*window.protectionBoxes[pick]);
    EXPECT_EQ(plugin->modulationBlockSize.Load(), sizes[pick]);
    EXPECT_EQ(plugin->inits, 0);
    plugin.reset();
  }
}

// --- channel modes ---------------------------------------------------------------------------

TEST_F(SettingsTest, AChannelModeReinitialisesAndTheHeaderReadsItsShortName) {
  Make();
  plugin->SetSurroundEnabled(true);
  // Replaces the stereo setup from Make with eight channels in and out, to go with the surround
  // mode tried below.
  plugin->SetChannels(8, 8);
  Window& window = Open();
  MCaptionButton* button = Header().channelModeButton;
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(Text(button->content.GetData().GetText()), "L+R");

  const struct {
    int32_t mode;
    const char* caption;
  } cases[] = {{4, "S"}, {7, "7.1"}, {5, "M+S"}, {0, "L+R"}};
  // Raised by one per step and compared with the product's count, so a step that re-initialises
  // twice fails as well as one that does not at all.
  int inits = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    Click(*window.channelModeBoxes[c.mode]);
    EXPECT_EQ(plugin->requestedChannelMode, c.mode);
    EXPECT_EQ(plugin->inits, ++inits);
    EXPECT_EQ(Text(button->content.GetData().GetText()), c.caption);
  }

  // The menu: a choice sets the mode, a menu closed without one nothing.
  plugin->ShowChannelModeMenu();
  MChannelModeMenu* menu = Half().GetChannelModeMenu();
  ASSERT_NE(menu, nullptr);
  // Selecting an item does not apply it; the choice does. The cancelled menu further down selects
  // 7 first to show the same from the other side.
  menu->SetSelected(4, false);
  menu->ChooseCurrentItem();
  Deliver();
  EXPECT_EQ(plugin->requestedChannelMode, 4);
  EXPECT_EQ(plugin->inits, ++inits);
  EXPECT_EQ(Text(button->content.GetData().GetText()), "S");
  plugin->ShowChannelModeMenu();
  EXPECT_NE(Half().GetChannelModeMenu(), nullptr);
  Half().GetChannelModeMenu()->SetSelected(7, false);
  Half().GetChannelModeMenu()->CancelMenu();
  Deliver();
  EXPECT_EQ(plugin->requestedChannelMode, 4);
  EXPECT_EQ(plugin->inits, inits);

  // The header's button opens the menu through its hook.
  ASSERT_NE(MQuorvaneEditorHeaderHalf::channelModeMenu, nullptr);
  bool previousDeleted = false;
  // The cancelled menu is still held by the settings half, so it can be watched here. Opening the
  // menu again has to delete it.
  WatchDeletion(*Half().GetChannelModeMenu(), previousDeleted);
  MOnItemParams<MCaptionButton*> params{};
  // Calls the handler directly with empty parameters, in place of a click on the header's button.
  Header().OnChannelMode(params);
  EXPECT_TRUE(previousDeleted);
  EXPECT_NE(Half().GetChannelModeMenu(), nullptr);
}

TEST_F(SettingsTest, ANewSettingsWindowReplacesTheOldAndItsClosingUpdatesTheCaption) {
  Window& first = Open();
  bool firstDeleted = false;
  WatchDeletion(first, firstDeleted);
  plugin->ShowSettingsWindow();
  // Checked without delivering events first: the old window is deleted within ShowSettingsWindow
  // itself, so first must not be used from here on.
  EXPECT_TRUE(firstDeleted);
  Window* second = Half().GetSettingsWindow();
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->IsWindowVisible());

  // A mode changed elsewhere shows on the button once the window closes.
  plugin->requestedChannelMode = 2;
  // The mode was assigned directly to the product, which tells the header nothing. The new
  // caption, "R" for mode 2, comes from the handling of this close.
  second->Close();
  Deliver();
  EXPECT_EQ(Text(Header().channelModeButton->content.GetData().GetText()), "R");

  // Closing the editor closes an open settings window; the plug-in deletes it.
  plugin->ShowSettingsWindow();
  Window* third = Half().GetSettingsWindow();
  ASSERT_NE(third, nullptr);
  bool thirdDeleted = false;
  WatchDeletion(*third, thirdDeleted);
  plugin->DestroyEditor();
  Deliver();
  // Reading the closed window is valid at this point because the product still owns it. The flag
  // checked next confirms that it has not been deleted.
  EXPECT_FALSE(third->IsWindowVisible());
  EXPECT_FALSE(thirdDeleted);
  plugin.reset();
  EXPECT_TRUE(thirdDeleted);
}

// --- surround settings -----------------------------------------------------------------------

TEST_F(SettingsTest, TheSurroundWindowNamesEachLayoutsSpeakersAndAChannelOffReinitialises) {
  Make();
  plugin->SetSurroundEnabled(true);
  Window& window = Open();
  ASSERT_NE(window.surroundSettings, nullptr);
  // Set inside the queued step. Without it the test could pass although the window never came up
  // and none of the checks in the step ran.
  bool seen = false;
  std::vector<std::vector<std::string>> cells;
  bool seventh = true;
  int initsAfterSwitch = 0;
  // Takes the place of the hook from AnswerMessages, which ignores windows other than message
  // dialogs and would leave this modal window open.
  gSystem->beforeModalLoop = [&] {
    script.Post([&] {
      auto* surround = dynamic_cast<SurroundWindow*>(gSystem->GetForegroundControl());
      if (surround == nullptr) {
        ADD_FAILURE() << "no surround settings window in the foreground";
        return;
      }
      seen = true;
      EXPECT_EQ(Text(surround->GetID()), "SurroundSettings");
      EXPECT_EQ(Text(surround->caption), "Surround settings");
      EXPECT_EQ(Text(surround->channelsPanel->GetID()), "EnabledChannels");
      auto* grid = dynamic_cast<MLayoutGrid*>(surround->channelsPanel->layouts.GetAt(0));
      if (grid == nullptr) {
        ADD_FAILURE() << "no grid";
        return;
      }
      EXPECT_EQ(grid->GetColumnCount(), 5);
      for (int32_t r = 0; r < grid->GetRowCount(); ++r) {
        std::vector<std::string> row;
        for (int32_t c = 0; c < 5; ++c) {
          // A grid cell may be empty and is then written as "-". Labels are written as id and
          // text, other controls such as the check boxes by their id alone.
          auto* control = static_cast<MControl*>(grid->GetRow(r).cells[c]);
          if (control == nullptr) {
            row.push_back("-");
          } else if (auto* label = dynamic_cast<MStatic*>(control)) {
            row.push_back(Text(label->GetID()) + "=" + Text(label->GetContent().GetData().GetText()));
          } else {
            row.push_back(Text(control->GetID()));
          }
        }
        cells.push_back(row);
      }
      // Index 6 is the seventh channel, the one whose row begins with "check7".
      MCheckBox* box = surround->channelBoxes[6];
      EXPECT_EQ(box->GetState(), 1);
      box->Toggle(0, 0);
      // The notification is delivered inside the modal loop, so the handler has run before the two
      // results are copied for the checks after the loop.
      Deliver();
      seventh = plugin->requestedSurroundChannels[6];
      initsAfterSwitch = plugin->inits;
      // Closing the window ends its modal loop, which lets the click that opened it return.
      surround->CloseWithResult(2);
    });
    gSystem->SendForceExecuteEvents();
  };
  window.surroundSettings->Click(0, 0);
  Deliver();
  // The hook refers to this test's locals, so it is removed before they go out of scope.
  gSystem->beforeModalLoop = nullptr;
  ASSERT_TRUE(seen);
  // A heading row followed by one row for each of eight channels.
  ASSERT_EQ(cells.size(), 9u);
  EXPECT_EQ(cells[0], (std::vector<std::string>{"-", "Number=Channel", "5.1=5.1", "6.1=6.1", "7.1=7.1"}));
  EXPECT_EQ(cells[1], (std::vector<std::string>{"check1", "index1=1", "511=L", "611=L", "711=L"}));
  // A label's id joins the layout and the channel: 514 is channel 4 in the 5.1 layout.
  EXPECT_EQ(cells[4], (std::vector<std::string>{"check4", "index4=4", "514=LFe", "614=LFe", "714=LFe"}));
  // The seventh channel has no place in 5.1 and a different speaker in 6.1 and 7.1, so the columns
  // cannot share one list of names.
  EXPECT_EQ(cells[7], (std::vector<std::string>{"check7", "index7=7", "-", "617=C surround", "717=L center"}));
  EXPECT_EQ(cells[8], (std::vector<std::string>{"check8", "index8=8", "-", "-", "718=R center"}));
  EXPECT_FALSE(seventh);
  EXPECT_EQ(initsAfterSwitch, 1);
}

// --- up-sampling -----------------------------------------------------------------------------

TEST_F(SettingsTest, OnlyAChangedUpsamplingFactorReinitialisesAndTheHeaderFollows) {
  Open();
  const int32_t factor = plugin->GetUpsamplingFactor();
  plugin->SetUpsamplingFactor(factor);
  // Setting the factor that is already in use must cost nothing.
  EXPECT_EQ(plugin->inits, 0);
  plugin->SetUpsamplingFactor(4);
  EXPECT_EQ(plugin->inits, 1);
  EXPECT_EQ(plugin->upsamplingFactor, 4);
  EXPECT_EQ(plugin->GetUpsamplingFactor(), 4);
  // Limited to 1 .. 16.
  plugin->SetUpsamplingFactor(40);
  EXPECT_EQ(plugin->upsamplingFactor, 16);
  // The value is limited first and then compared: 40 becomes 16, which differs from 4 and so
  // re-initialises once.
  EXPECT_EQ(plugin->inits, 2);

  // The header's switcher: its factor reaches the processing; the same one
  // again re-initialises nothing.
  MQuorvaneEditorHeaderHalf& header = Header();
  // Puts the value where the switcher would leave it and then calls its handler, so no mouse input
  // is needed.
  header.shownUpsampling = 2;
  MOnNotifyParams params{};
  header.OnUpsamplingChange(params);
  EXPECT_EQ(plugin->upsamplingFactor, 2);
  EXPECT_EQ(plugin->inits, 3);
  header.OnUpsamplingChange(params);
  EXPECT_EQ(plugin->inits, 3);
  // The control shows the product's factor after an update from elsewhere.
  plugin->SetUpsamplingFactor(8);
  plugin->UpdateUpsamplingFactor();
  EXPECT_EQ(header.shownUpsampling, 8);
  // The fourth comes from SetUpsamplingFactor(8). Updating the header's control adds none, so
  // showing a factor does not feed back into setting it.
  EXPECT_EQ(plugin->inits, 4);
}

// --- the online exchange ---------------------------------------------------------------------

TEST_F(SettingsTest, ExchangeNowWaitsForTheBoxAndReportsAnExchangeOfNothing) {
  // The single answer is a preset list without presets, which leads to the message that there is
  // nothing new.
  net_test::FakeWebServer server({Offer("<?xml version=\"1.0\" encoding=\"utf-8\"?><presets ExchangeIndex=\"1\"/>")});
  MWebSettings settings = GetWebSettings();
  // The server is given the port this fake server listens on. The exchange address is built from
  // this setting when the box is checked, so it has to be in place by then.
  settings.makerServer = MString::CreateCopy(("http://127.0.0.1:" + std::to_string(server.Port())).c_str());
  settings.connectTimeoutMs = settings.readTimeoutMs = 2000;
  SetWebSettings(settings);
  Window& window = Open();
  EXPECT_EQ(window.onlineExchange->GetState(), 0);
  EXPECT_FALSE(window.exchangeNow->flags.enabled);
  EXPECT_EQ(ReadConfiguration(false, "OnlinePresetExchange"), "0");
  // A click the disabled button still got starts nothing.
  MOnClickParams click{};
  // Calling the handler directly goes round the disabled button, so the handler itself has to
  // notice that the exchange is off.
  window.OnExchangePresetsNow(click);
  EXPECT_EQ(server.ConnectionCount(), 0);

  Click(*window.onlineExchange);
  EXPECT_TRUE(window.exchangeNow->flags.enabled);
  EXPECT_EQ(ReadConfiguration(false, "OnlinePresetExchange"), "1");
  EXPECT_EQ(Text(plugin->pluginPresets.GetExchangeAddress()),
            "http://127.0.0.1:" + std::to_string(server.Port()) + "/monlinepresetexchange.php");
  // Checking the box sets the address and stores the setting but does not contact the server; that
  // waits for the button.
  EXPECT_EQ(server.ConnectionCount(), 0);

  window.exchangeNow->Click(0, 0);
  Deliver();
  EXPECT_EQ(server.WaitForRequests(1).size(), 1u);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "Information");
  EXPECT_EQ(shown[0].text, kNoNewPresets);

  Click(*window.onlineExchange);
  EXPECT_FALSE(window.exchangeNow->flags.enabled);
  // Switching the exchange off clears the address as well as the stored setting, which brings back
  // the state the test began with.
  EXPECT_TRUE(plugin->pluginPresets.GetExchangeAddress().IsEmpty());
  EXPECT_EQ(ReadConfiguration(false, "OnlinePresetExchange"), "0");
}

// The installed progress window, whose Cancel the user presses (and
// confirms) while the exchange receives: right after its first step.
class CancelDuringReceive : public MPresetProgress {
 public:
  explicit CancelDuringReceive(std::unique_ptr<MPresetProgress> real) : real_(std::move(real)) {}
  void SetText(const MString& text) override { real_->SetText(text); }
  bool IsCancelled() override { return real_->IsCancelled(); }
  void Advance(int32_t delta) override {
    // The step is passed on first, so the real window is up to date when its cancel is pressed.
    real_->Advance(delta);
    if (pressed_) return;
    // Set before the press, because the press opens a question with a modal loop of its own, and a
    // further step arriving in it must not press again.
    pressed_ = true;
    if (auto* window = dynamic_cast<MPresetProgressWindow*>(real_.get())) {
      MOnClickParams params{};
      // The cancel asks for confirmation. The hook from AnswerMessages records that question and
      // answers it with Yes, the first button.
      window->GetWindow().OnCancelClicked(params);
    }
  }

 private:
  std::unique_ptr<MPresetProgress> real_;
  bool pressed_ = false;
};

class CancellingInterface : public MPresetUserInterface {
 public:
  explicit CancellingInterface(MPresetUserInterface& real) : real_(real) {}
  // Opens the progress through the real interface and returns it wrapped, so the exchange works
  // with the real window while the wrapper chooses the moment to cancel.
  std::unique_ptr<MPresetProgress> OpenProgress(const MString& text, MObject* parent, int32_t range) override {
    std::unique_ptr<MPresetProgress> progress = real_.OpenProgress(text, parent, range);
    // Looked up before the move on the next line, after which progress is empty.
    opened = dynamic_cast<MPresetProgressWindow*>(progress.get()) != nullptr;
    return std::make_unique<CancelDuringReceive>(std::move(progress));
  }
  bool opened = false;

 private:
  MPresetUserInterface& real_;
};

TEST_F(SettingsTest, ACancelInTheProgressWindowLeavesThePresetFileAsItWas) {
  // The second scripted answer, for a request that follows the offer. The offer itself contains a
  // new preset, so the exchange has something it could add to the file; an empty list would prove
  // nothing about the cancel.
  net_test::Exchange accepted;
  accepted.reply = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nOK\n";
  net_test::FakeWebServer server(
      {Offer("<?xml version=\"1.0\" encoding=\"utf-8\"?><presets><preset name=\"New\" ExchangeIndex=\"3\"/></presets>"),
       accepted});
  MWebSettings settings = GetWebSettings();
  settings.makerServer = MString::CreateCopy(("http://127.0.0.1:" + std::to_string(server.Port())).c_str());
  settings.connectTimeoutMs = settings.readTimeoutMs = 2000;
  SetWebSettings(settings);
  Window& window = Open();
  // The exchange is off at first, and its button does nothing until this box is checked.
  Click(*window.onlineExchange);
  const std::string path = Text(plugin->pluginPresets.GetPresetsFilePath());
  const std::string file =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><Vellisantpresets><preset name=\"Mine\"/></Vellisantpresets>";
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  {
    // Written in binary mode, so the file holds exactly the bytes that are compared after the
    // cancel.
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(file.data(), 1, file.size(), out);
    std::fclose(out);
  }

  CancellingInterface cancelling(MPresetUserInterface::Get());
  // Set returns the interface that was installed before. It is put back right after the exchange,
  // because cancelling is a local object and must not stay installed once it is gone.
  MPresetUserInterface* installed = MPresetUserInterface::Set(&cancelling);
  window.exchangeNow->Click(0, 0);
  Deliver();
  MPresetUserInterface::Set(installed);
  // Confirms that the real progress window was used. With another kind of progress the wrapper
  // would press nothing, and the checks below would not be about a cancel.
  EXPECT_TRUE(cancelling.opened);
  EXPECT_EQ(ReadFile(path), file);
  // Only the progress window's question; the cancel itself is no failure.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Are you sure you want to cancel the operation?");
}

}  // namespace
