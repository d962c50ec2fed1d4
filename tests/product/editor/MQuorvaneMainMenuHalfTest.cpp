// The product's main menu and its web services, on the off-screen backend
// with the product object, scripted message and note windows, a recording
// browser and mail opener, and an HTTPS test server on 127.0.0.1: the
// menu's items, the editor-mode rebuild, the defaults commands, the style
// command, the update check, the note form and the support mail.

#include "adapter/editor/MWrapperEditorHalf.h"
#include "controls/buttons/MButton.h"
#include "controls/core/MOkCancelButtonBar.h"
#include "controls/edit/MEdit.h"
#include "dialogs/DialogFixture.h"
#include "dialogs/MEditWithHint.h"
#include "dialogs/MMessageDialogWindow.h"
#include "dialogs/MNoteWindow.h"
#include "effect/OndrelAudioEffectPlugin.h"
#include "graphics/base/TestStyle.h"
#include "lists/MMenu.h"
#include "lists/MMenuItem.h"
#include "plugin/MAudioPluginAdapter.h"
#include "plugin/editor/MAudioPluginEditor.h"
#include "plugin/editor/MPluginEditorHalf.h"
#include "product/MQuorvaneAudioEffectPlugin.h"
#include "product/MStyleConfiguration.h"
#include "product/editor/MQuorvaneEditorHeaderHalf.h"
#include "product/editor/MQuorvaneMainMenuHalf.h"
#include "product/editor/MQuorvaneStyleEditing.h"
#include "product/editor/MQuorvaneWebServices.h"
#include "richtext/MSTML.h"
#include "richtext/MSTMLDump.h"
#include "streams/MEncoding.h"
#include "streams/module/MFile.h"
#include "streams/module/MModuleInstance.h"
#include "streams/net/FakeWebServer.h"
#include "streams/net/MWebSettings.h"
#include "streams/xml/MXMLItem.h"
#include "support/TempHome.h"
#include "windowing/MWindowsModule.h"

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace vellisant::test;
using net_test::Exchange;
using net_test::FakeWebServer;
using Product = MQuorvaneAudioEffectPlugin;
using Menu = MQuorvaneMainMenuHalf;
using Services = MQuorvaneWebServices;
using Fields = std::vector<std::pair<std::string, std::string>>;

// A style whose configuration window the test answers.
class ConfigurableStyle : public TestStyle {
 public:
  // OK and cancel both return true; the difference is that a cancel leaves the name, and with it
  // the stored configuration, as it was. The count goes up before the throw, so a failing call is
  // counted too.
  bool Configure(MControlBase* owner) override {
    ++configured;
    if (failUnexpectedly) throw std::runtime_error("style broken");
    configuredOver = owner;
    if (cancel) return true;  // rebuilt, and restored again
    name = "Dark";
    return true;
  }
  // The style name is the one attribute that varies. The colours and sizes are fixed values whose
  // presence, not content, is checked in the written file.
  void StoreConfiguration(MXMLItem& configuration) override {
    configuration.SetAttribute(MString("Style"), FromUTF8String(name));
    configuration.SetAttribute(MString("maincolor0"), MString("11223344"));
    configuration.SetAttribute(MString("maincolor1"), MString("55667788"));
    configuration.SetAttribute(MString("maincolor2"), MString("99AABBCC"));
    configuration.SetAttribute(MString("maincolor3"), MString("DDEEFF00"));
    configuration.SetAttribute(MString("ResizeX"), MString("1.250000000000"));
    configuration.SetAttribute(MString("ResizeY"), MString("1.000000000000"));
  }
  int configured = 0;
  bool failUnexpectedly = false;
  bool cancel = false;  // the window ends as a cancel does
  MControlBase* configuredOver = nullptr;
  std::string name = "Default (light)";
};

// These three pointers are filled together by MakeContext and cleared together in TearDown. They
// are borrowed, and null until the context maker has been called.
DialogWindowSystem* gSystem = nullptr;
vellisant::platform::offscreen_backend* gBackend = nullptr;
ConfigurableStyle* gStyle = nullptr;

void MakeContext(MModule* module) {
  // The plain pointer is kept because the unique_ptr on the next line takes the ownership; the
  // menu tests need it to ask whether a window still exists.
  gBackend = MakeDesktopBackend();
  gSystem = new DialogWindowSystem(std::unique_ptr<vellisant::platform::window_backend>(gBackend));
  gStyle = new ConfigurableStyle;
  MWindows::CreateInstance(module, gStyle, gSystem);
}

// Records the sizes the plug-in asks its host for.
class SizeHost : public MAudioPluginAdapter {
 public:
  void SendAutomation(int32_t, double) override {}
  void SendBypassAutomation(bool) override {}
  void GenerateMIDIEvent(int32_t, const uint8_t (&)[4]) override {}
  void ReportLatency() override {}
  // Records the request and answers false, as a host does that does not carry out the change.
  bool ChangeEditorSize(const MVector2DT<int32_t>& size) override {
    sizes.push_back(size);
    return false;
  }
  std::vector<MVector2DT<int32_t>> sizes;
};

// Counts editor builds and MIDI settings windows; may fail the latter.
class CountingProduct : public Product {
 public:
  // Lets a test see a rebuild of the editor as a step in the count, while the real contents are
  // still built.
  void CreateEditorContents() override {
    ++builds;
    Product::CreateEditorContents();
  }
  // The base method is not called, so no MIDI window opens. The call is recorded before the throw,
  // which means a failed attempt is in the list as well.
  void OpenControllerEditor(int32_t index, bool learn) override {
    controllerEditors.emplace_back(index, learn);
    if (failControllerEditor) throw MException(MString("The MIDI settings are busy."));
  }
  int builds = 0;
  std::vector<std::pair<int32_t, bool>> controllerEditors;
  bool failControllerEditor = false;
};

// The openers are plain function pointers without a context, so what they are given is kept in
// globals, which SetUp clears for each test.
std::vector<std::string> gOpened;
std::vector<std::pair<std::string, std::string>> gMails;
bool gMailOpens = true;

bool RecordWeb(const MString& address) {
  gOpened.push_back(Text(address));
  return true;
}
bool RecordMail(const MString& address, const MString& subject) {
  gMails.emplace_back(Text(address), Text(subject));
  // The attempt is recorded either way; gMailOpens decides whether the caller is told that a mail
  // program started.
  return gMailOpens;
}

int gSettingsWindows = 0;
void CountSettingsWindow(Product&) { ++gSettingsWindows; }

// Builds a complete answer whose length fits its body: "OK\n7.10\n" is 8 bytes, so the header says
// Content-Length: 8.
std::string Reply(const std::string& body) {
  return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// What a modal window showed: its caption and, for a message, its text.
struct Shown {
  std::string caption;
  // Stays empty for a window that is not a message, so the note form appears in Messages() as its
  // caption followed by ": ".
  std::string text;
};

// Make builds the product, OpenEditor its editor, Script sets the answers for modal windows and
// Run carries out one menu command. Script has to come before the Run it serves, because Run
// removes the hook again.
class MainMenuTest : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    InstallPluginEditor();
    InstallWrapperEditor();
    InstallQuorvaneEditorHeader();
    InstallQuorvaneMainMenu();
    SetModuleFactory([]() -> MModule* { return new MWindowsModule; });
    MCreateModuleInstance();
    ASSERT_NE(GetModuleInstance(), nullptr);
    GetModuleInstance()->SetName("Vellisant");
    MPluginEditorHalf::SetContextMaker(&MakeContext);
    // Web settings are process-wide, so the original is kept for TearDown and a changed copy is
    // installed.
    saved_ = GetWebSettings();
    MWebSettings settings = saved_;
    // The test servers' certificates come from this authority, so the client has to be given its
    // certificate before it can accept their TLS connections.
    settings.caFile = FromUTF8String(authority_.WritePem(Home() + "/test-ca.pem"));
    // Two seconds each, so that a server that does not answer fails a test soon instead of holding
    // it up.
    settings.connectTimeoutMs = 2000;
    settings.readTimeoutMs = 2000;
    // Nothing reaches the maker's real server: a closed local port unless a
    // test starts its own server.
    settings.makerServer = FromUTF8String("https://127.0.0.1:" + std::to_string(net_test::ClosedPort()));
    settings.supportAddress = MString("help@example.org");
    settings.submissionCode = MString();
    SetWebSettings(settings);
    // From here on no test starts a real browser or mail program unless it puts the real opener
    // back itself.
    Services::webOpener = &RecordWeb;
    Services::mailOpener = &RecordMail;
    Menu::settingsWindow = &CountSettingsWindow;
    gOpened.clear();
    gMails.clear();
    gMailOpens = true;
    gSettingsWindows = 0;
  }
  void TearDown() override {
    GetGlobalEventProcessor().ProcessPendingEvents();
    // The product goes first: its editor's windows belong to the window system, which is deleted
    // with the MWindows instance further down.
    plugin.reset();
    // Stays null in tests that never called Serve, since the context is made on first use.
    if (tls_ != nullptr) SSL_CTX_free(tls_);
    Services::webOpener = &MFile::ExecuteWWW;
    Services::mailOpener = &MFile::ExecuteMail;
    Menu::settingsWindow = nullptr;
    // Puts back the settings saved in SetUp, so the test's server address and authority do not
    // reach other tests.
    SetWebSettings(saved_);
    DeleteModuleInstance();
    if (MWindows::GetInstance() != nullptr) {
      delete MWindows::GetInstance();
      MWindows::SetInstance(nullptr);
    }
    gSystem = nullptr;
    gBackend = nullptr;
    gStyle = nullptr;
    MPluginEditorHalf::SetContextMaker(nullptr);
    SetModuleFactory(nullptr);
    TempHome::TearDown();
  }

  // Makes a fresh product and replaces the one before. The update thread is asked to stop and then
  // waited for, in this order because the wait has no limit; afterwards nothing changes the
  // product behind the test's back.
  void Make() {
    auto* made = new CountingProduct;
    const int32_t size[2] = {650, 0};
    made->Initialize(MString("Vellisant"), MString("Quorvane"), &OndrelAudioEffectPluginInterface, size);
    made->GetUpdateThread().RequestStop();
    made->GetUpdateThread().WaitForEnd(MSynchronizer::kWaitForever);
    // Points at the fixture's own recorder, so the product must not outlive the fixture; TearDown
    // resets it in time.
    made->hostAdapter = &host;
    plugin.reset(made);
  }
  MAudioPlugin::MEditor* OpenEditor() {
    EXPECT_TRUE(plugin->CreateEditor());
    return GetPluginEditor(*plugin);
  }
  // Needs a product from Make. A main menu of another type would give a null pointer here, so
  // InstallQuorvaneMainMenu has to have run in SetUp.
  Menu& Half() { return *dynamic_cast<Menu*>(plugin->GetMainMenu()); }

  // The test server over TLS, its address the maker's server.
  std::unique_ptr<FakeWebServer> Serve(std::vector<Exchange> script) {
    if (tls_ == nullptr) tls_ = authority_.MakeServerContext("DNS:localhost,IP:127.0.0.1");
    auto server = std::make_unique<FakeWebServer>(std::move(script), tls_);
    // The server picks its port when it is made, so the address can be set only now. A later Serve
    // or SetServer call redirects the product again.
    SetServer("https://127.0.0.1:" + std::to_string(server->Port()));
    return server;
  }
  static void SetServer(const std::string& address) {
    MWebSettings settings = GetWebSettings();
    settings.makerServer = FromUTF8String(address);
    SetWebSettings(settings);
  }
  static Fields FormOf(FakeWebServer& server) {
    // Waits for the first request before reading it; if none came, at(0) throws and the test fails
    // instead of reading past the end.
    return net_test::DecodeForm(net_test::BodyOf(server.WaitForRequests(1).at(0)));
  }

  // Each modal window that opens is recorded and answered by the next
  // answer (none left: its first button, OK or Yes).
  void Script(std::deque<std::function<void(MControl&)>> answers) {
    answers_ = std::move(answers);
    // A modal window blocks the command that opened it, so the answer cannot simply follow Run.
    // The hook is called just before the window's loop starts and posts the answer, which then
    // runs inside that loop.
    gSystem->beforeModalLoop = [this] {
      script_.Post([this] {
        auto* window = dynamic_cast<MControl*>(gSystem->GetForegroundControl());
        if (window == nullptr) {
          // Leaves at once, since the steps below need a window to record and answer.
          ADD_FAILURE() << "no window in the foreground";
          return;
        }
        Shown seen{Text(window->caption), ""};
        auto* message = dynamic_cast<MMessageDialogWindow*>(window);
        if (message != nullptr) seen.text = Text(message->info->GetContent().GetData().GetText());
        // Recorded before the answer is given, because the answer may close the window and open
        // the next one, and the list has to keep the order of appearance.
        shown.push_back(seen);
        if (!answers_.empty()) {
          auto answer = std::move(answers_.front());
          // Taken off the queue before it runs, so a window that opens while it is running gets
          // the next answer and not the same one again.
          answers_.pop_front();
          answer(*window);
        } else if (message != nullptr) {
          message->buttons[0]->Click(0, 0);
        }
        // Closes a window that its answer left open, such as a form with no answer remaining.
        // Without this the modal loop would never end and the test would hang.
        if (window->flags.modal && window->modalResult == 0) window->CloseWithResult(99);
      });
      gSystem->SendForceExecuteEvents();
    };
  }
  // A question answered Yes or No; any other message with its one button.
  static std::function<void(MControl&)> Answer(bool yes) {
    return [yes](MControl& window) {
      auto& dialog = dynamic_cast<MMessageDialogWindow&>(window);
      // With two buttons, Yes is 0 and No is 1. With a single button the index is 0 whatever was
      // asked for, so Answer(false) also closes a plain message.
      dialog.buttons[dialog.buttonCount > 1 && !yes ? 1 : 0]->Click(0, 0);
    };
  }
  static std::function<void(MControl&)> Note(const char* email, const char* note, bool ok = true) {
    // The lambda keeps the two pointers, not copies of the text, so they have to be valid until
    // the form opens; the string literals used in the tests are.
    return [email, note, ok](MControl& window) {
      // A cast to a reference throws if another kind of window is in front, so a wrong order of
      // windows does not pass unnoticed.
      auto& form = dynamic_cast<MNoteWindow&>(window);
      form.email->SetText(FromUTF8String(email));
      form.text->SetText(FromUTF8String(note));
      (ok ? form.buttons->okButton : form.buttons->cancelButton)->Click(0, 0);
    };
  }
  // The messages shown, as "caption: text".
  std::vector<std::string> Messages() const {
    std::vector<std::string> lines;
    for (const Shown& s : shown) lines.push_back(s.caption + ": " + s.text);
    return lines;
  }
  void Run(int64_t command) {
    // Returns when the command is finished, including the modal windows it went through. The hook
    // is then removed, so the next command that may open a window needs a Script call of its own.
    plugin->OnMainMenu(command);
    gSystem->beforeModalLoop = nullptr;
  }
  // The static cast holds because Make, the one place that fills plugin, always creates a
  // CountingProduct.
  CountingProduct& Counting() { return static_cast<CountingProduct&>(*plugin); }
  std::string StylePath() const { return Text(StyleConfigurationPath(*GetModuleInstance())); }

  // Declared before plugin and so destroyed after it, which keeps the product's hostAdapter
  // pointer valid to the end.
  SizeHost host;
  std::unique_ptr<Product> plugin;
  std::vector<Shown> shown;

 private:
  net_test::TestAuthority authority_;
  SSL_CTX* tls_ = nullptr;
  MWebSettings saved_;
  vellisant::test::Script script_;
  std::deque<std::function<void(MControl&)>> answers_;
};

// The item of a command (a separator is none: it is disabled, of value 0).
MMenuItem* ItemOf(MMenu& menu, int64_t value) {
  for (int32_t i = 0; i < menu.GetCount(); ++i) {
    MMenuItem* item = (*menu.items)[i];
    // Value 0 belongs to the MIDI settings as well as to the separators, so for 0 the item must
    // also be enabled. For other values a disabled item is returned too, which the test of the
    // disabled items relies on.
    if (int64_t(item->value) == value && (value != 0 || item->IsEnabled())) return item;
  }
  return nullptr;
}

// Turns the item's formatted content into text, so that two items can be compared with icon,
// caption and description at once.
std::string Dump(const MMenuItem& item) { return DumpSTML(*item.content.GetData().GetSTML()); }

const char* const kModeDescription =
    "Changes the editor mode for all instances of the plugin, the change may need restart of your host.";

// --- the menu ------------------------------------------------------------------------------

TEST_F(MainMenuTest, TheMenuHoldsItsItemsInOrderWithTheirTextsIconsAndCommands) {
  Make();
  ASSERT_NE(OpenEditor(), nullptr);
  // The menu is built when it is shown, so GetMenu is asked afterwards.
  Half().Show();
  MMenu* menu = Half().GetMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(Text(menu->GetID()), "MixerModeMenu");
  const char* mode = kModeDescription;
  const struct {
    const char* caption;  // null: a separator
    const char* description;
    MStdIcon icon;
    int64_t command;
  } rows[] = {
      {"Settings", "Displays plugin processing settings defining mostly audio quality and performance.",
       MStdIcon::Process, 20},
      {"MIDI settings", "Displays a setup for external MIDI controllers.", MStdIcon::Process, 0},
      {"Style", "Shows a style configuration, which defines appearance and size of the plugin.", MStdIcon::Eye, 1},
      {nullptr, nullptr, MStdIcon::Process, 0},
      {"Set default editor size", "Sets current size of the GUI as default for all new instances of this plugin.",
       MStdIcon::Process, 21},
      {"Reset default editor size and style", "Reverts to original style and default size of the GUI.",
       MStdIcon::Process, 23},
      {"Set default settings", "Sets current settings as defaults which will be used everytime the plugin is open.",
       MStdIcon::Process, 22},
      {nullptr, nullptr, MStdIcon::Process, 0},
      {"Sliders", mode, MStdIcon::CheckBoxOff, 30},
      {"Knobs", mode, MStdIcon::CheckBoxOn, 31},  // the product's default mode
      {"Buttons", mode, MStdIcon::CheckBoxOff, 32},
      {nullptr, nullptr, MStdIcon::Process, 0},
      {"Check for updates", "Checks Quorvane server for potential updates.", MStdIcon::Process, 15},
      {"Home", nullptr, MStdIcon::Www, 10},
      {"Audio tutorials", "Opens Quorvane audio processing tutorials page.", MStdIcon::Www, 13},
      {"Contact support", "Lets you write a message to Quorvane.", MStdIcon::Pencil, 11},
      {"Mail support", nullptr, MStdIcon::Mail, 12},
  };
  // Has to be an ASSERT: the loop below reads rows[i] for each menu item and would run past the
  // table if the menu were longer.
  ASSERT_EQ(menu->GetCount(), int32_t(std::size(rows)));
  for (int32_t i = 0; i < menu->GetCount(); ++i) {
    const auto& row = rows[i];
    SCOPED_TRACE(row.caption != nullptr ? row.caption : "separator");
    MMenuItem& item = *(*menu->items)[i];
    if (row.caption == nullptr) {
      EXPECT_FALSE(item.IsEnabled());
      continue;
    }
    EXPECT_TRUE(item.IsEnabled());
    EXPECT_EQ(int64_t(item.value), row.command);
    if (row.description != nullptr) {
      // Built by the same constructor as a real item, so the comparison covers the formatting and
      // not just the words. The command is not part of this text and is checked separately above.
      MMenuItem expected(MString(row.caption), MString(row.description), int32_t(row.icon), 0);
      EXPECT_EQ(Dump(item), Dump(expected));
    } else {
      // The links' descriptions are the product's own; caption and icon are fixed.
      const std::string dump = Dump(item);
      EXPECT_NE(dump.find(row.caption), std::string::npos) << dump;
      MMenuItem iconOnly(MString(row.caption), MString("x"), int32_t(row.icon), 0);
      const std::string reference = Dump(iconOnly);
      // Compares what stands before the caption, which is where the icon is. The placeholder
      // description "x" comes later and does not matter.
      EXPECT_EQ(dump.substr(0, dump.find(row.caption)), reference.substr(0, reference.find(row.caption)));
    }
  }
}

TEST_F(MainMenuTest, OpeningTheMenuAgainKeepsOnlyTheNewestAndOpeningTheEditorSendsNothing) {
  // The server has an update answer ready, so an unasked check would succeed and show up in the
  // connection count tested below.
  auto server = Serve({Exchange{Reply("OK\n7.10\n")}});
  Make();
  MAudioPlugin::MEditor* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  // Through the header's "Settings" caption button, as the user opens it.
  MOnItemParams<MCaptionButton*> click{};
  dynamic_cast<MQuorvaneEditorHeaderHalf*>(plugin->GetEditorHeader())->OnSettings(click);
  MMenu* first = Half().GetMenu();
  ASSERT_NE(first, nullptr);
  // The handle is taken while the first menu exists, because showing the menu again destroys that
  // menu.
  const auto firstWindow = gSystem->GetWindowHandle(*first);
  ASSERT_NE(gBackend->find(firstWindow), nullptr);
  Half().Show();
  MMenu* second = Half().GetMenu();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(gBackend->find(firstWindow), nullptr);
  EXPECT_NE(gBackend->find(gSystem->GetWindowHandle(*second)), nullptr);
  // A request that was merely queued would be sent now, so the count of 0 covers delayed work as
  // well.
  GetGlobalEventProcessor().ProcessPendingEvents();
  EXPECT_EQ(server->ConnectionCount(), 0);
  // Closing the editor takes the menu with it.
  plugin->DestroyEditor();
  // Half() itself is still usable here: the menu's owner belongs to the product and not to the
  // editor.
  EXPECT_EQ(Half().GetMenu(), nullptr);
}

TEST_F(MainMenuTest, WithoutServerOrMailboxTheirItemsAreDisabledAndDoNothing) {
  const struct {
    const char* server;
    const char* mailbox;
    bool serverItems;
    bool mailItem;
  } cases[] = {
      {"", "help@example.org", false, true},
      {"http://127.0.0.1:1", "", false, false},  // plain http is no server of ours
      {"https://user@127.0.0.1:1", "help@example.org?cc=x@y.z", false, false},
      {"https://127.0.0.1:1/", "help@example.org", true, true},
  };
  // Server and mailbox are judged separately. In the third case the user part spoils the server
  // and "?cc=" spoils the mailbox; in the last one a closing slash does no harm.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.server) + " " + c.mailbox);
    MWebSettings settings = GetWebSettings();
    settings.makerServer = MString(c.server);
    settings.supportAddress = MString(c.mailbox);
    SetWebSettings(settings);
    Make();
    ASSERT_NE(OpenEditor(), nullptr);
    Half().Show();
    MMenu& menu = *Half().GetMenu();
    // The update check, both links and the note form need the server; the mail item, 12, depends
    // on the mailbox alone.
    for (int64_t command : {15, 10, 13, 11}) EXPECT_EQ(ItemOf(menu, command)->IsEnabled(), c.serverItems) << command;
    EXPECT_EQ(ItemOf(menu, 12)->IsEnabled(), c.mailItem);
    if (!c.serverItems) {
      // An empty script still records windows, so a message that opened would be seen in shown
      // rather than block the test.
      Script({});
      // The commands are run directly, past the disabled items, to show that the commands
      // themselves refuse too.
      for (int64_t command : {15, 10, 13, 11}) Run(command);
      EXPECT_TRUE(gOpened.empty());
      EXPECT_TRUE(shown.empty());
    }
    if (!c.mailItem) {
      Run(12);
      EXPECT_TRUE(gMails.empty());
    }
    plugin.reset();
  }
}

TEST_F(MainMenuTest, TheCheckedModeFollowsTheStoredModeAndChoosingAModeStoresItAndRebuilds) {
  Make();
  ASSERT_NE(OpenEditor(), nullptr);
  // The order ends with 1, so the first choice below, command 31, picks the mode that is already
  // stored.
  for (int32_t stored : {0, 2, 1}) {
    SCOPED_TRACE(stored);
    plugin->SetEditorMode(stored);
    Half().Show();
    MMenu& menu = *Half().GetMenu();
    const char* names[] = {"Sliders", "Knobs", "Buttons"};
    for (int32_t m = 0; m < 3; ++m) {
      MMenuItem expected(MString(names[m]), MString(kModeDescription),
                         int32_t(m == stored ? MStdIcon::CheckBoxOn : MStdIcon::CheckBoxOff), 0);
      // The mode commands are 30 plus the mode, so mode 2 is found as item 32. Exactly one of the
      // three is expected with the checked icon.
      EXPECT_EQ(Dump(*ItemOf(menu, 30 + m)), Dump(expected)) << names[m];
    }
  }
  // Chosen as the user does, the current mode included: stored, and the
  // editor built again each time.
  for (int64_t command : {31, 31, 30}) {
    SCOPED_TRACE(command);
    Half().Show();
    const int before = Counting().builds;
    // Activating the item goes the way of a user's click, and the rebuild is looked for after the
    // queued events have run.
    ItemOf(*Half().GetMenu(), command)->Activate();
    GetGlobalEventProcessor().ProcessPendingEvents();
    EXPECT_EQ(plugin->GetEditorMode(), int32_t(command - 30));
    // Choosing 31 twice has to add one build each time: the rebuild does not depend on the mode
    // having changed.
    EXPECT_EQ(Counting().builds, before + 1);
    ASSERT_NE(GetPluginEditor(*plugin), nullptr);
  }
}

// --- settings, MIDI and defaults -----------------------------------------------------------

TEST_F(MainMenuTest, SettingsAndMIDISettingsOpenTheirWindowsAndAFailureShowsItsMessage) {
  Make();
  ASSERT_NE(OpenEditor(), nullptr);
  Run(20);
  EXPECT_EQ(gSettingsWindows, 1);
  // An empty hook is a valid state that the command has to accept; the unchanged count shows that
  // nothing was called through it.
  Menu::settingsWindow = nullptr;
  Run(20);  // nothing installed: nothing opens
  EXPECT_EQ(gSettingsWindows, 1);

  Run(0);
  ASSERT_EQ(Counting().controllerEditors.size(), 1u);
  // The menu command opens the window with index -1 and with learning off.
  EXPECT_EQ(Counting().controllerEditors[0], (std::pair<int32_t, bool>{-1, false}));
  Counting().failControllerEditor = true;
  // No answers are given, so the error message is closed by its first button.
  Script({});
  Run(0);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Error: The MIDI settings are busy."}));
}

TEST_F(MainMenuTest, SetDefaultSizeStoresTheRestoredSizeOfAMaximisedEditorAndSaysSo) {
  Make();
  MAudioPlugin::MEditor* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  editor->SetSize({900, 500});
  editor->flags.collapsed = true;
  // Set after SetSize, and different from it, so the test can tell which one is stored: 700 by 400
  // is expected and not the 900 by 500 of the maximised window.
  editor->collapsedSize = {700, 400};
  Script({});
  Run(21);
  EXPECT_EQ(plugin->GetDefaultSize(), (MVector2DT<int32_t>{700, 400}));
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Information: Default editor size has successfuly been set."}));

  shown.clear();
  Script({});
  Run(22);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Information: Default settings have successfuly been set."}));
  // Loading works only if the settings were really written, so this checks more than the message.
  EXPECT_TRUE(plugin->LoadDefaultSettings());
}

TEST_F(MainMenuTest, DefaultSettingsThatCannotBeSavedShowTheFailureInsteadOfTheSuccess) {
  Make();
  ASSERT_NE(OpenEditor(), nullptr);
  // The data folder is a plain file: nothing can be created inside it,
  // whoever runs the test.
  std::string folder = Text(GetModuleInstance()->GetOwnDataPath());
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  // Stops the test before remove_all unless the folder lies inside the temporary home, so a wrong
  // data path can never cost real files.
  ASSERT_EQ(folder.rfind(Home() + "/", 0), 0u) << folder;
  std::filesystem::remove_all(folder);
  WriteFile(folder.substr(Home().size() + 1), "not a folder");
  Script({});
  Run(22);
  // The file stream's own message, which names the folder.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, "Error");
  // The wording of the stream's message is left open; it only has to say which folder failed.
  EXPECT_NE(shown[0].text.find(folder), std::string::npos) << shown[0].text;
  // The failed attempt must not have replaced or changed what stood in its way.
  EXPECT_EQ(ReadFile(folder), "not a folder");
  EXPECT_FALSE(plugin->LoadDefaultSettings());
}

TEST_F(MainMenuTest, ResettingAsksFirstThenForgetsTheSizeAndRemovesOnlyTheStyleFile) {
  Make();
  ASSERT_NE(OpenEditor(), nullptr);
  const std::string question = "Question: Are you sure you want to reset the default editor size and style?";
  const std::string done =
      "Information: Default editor size and style has successfuly been reverted to original settings. Please "
      "restart your host for the changes to take effect.";
  const std::string elsewhere = Home() + "/kept.cfg";
  WriteFile(elsewhere, "<StyleConfiguration Style=\"Mine\"/>");
  // No comes first and has to leave everything in place; Yes then starts from the same state, with
  // the size and the link set up again.
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes);
    shown.clear();
    plugin->SetDefaultSize({800, 600});
    // The style file is a link: the link goes, what it points at stays.
    std::filesystem::remove(StylePath());
    std::filesystem::create_symlink(elsewhere, StylePath());
    Script({Answer(yes)});
    Run(23);
    if (yes) {
      EXPECT_EQ(Messages(), (std::vector<std::string>{question, done}));
      EXPECT_EQ(plugin->GetDefaultSize(), (MVector2DT<int32_t>{0, 0}));
      // is_symlink looks at the link itself while exists follows it, so the two together rule out
      // both a link left behind and a file in its place.
      EXPECT_FALSE(std::filesystem::is_symlink(StylePath()));
      EXPECT_FALSE(std::filesystem::exists(StylePath()));
    } else {
      EXPECT_EQ(Messages(), (std::vector<std::string>{question}));
      EXPECT_EQ(plugin->GetDefaultSize(), (MVector2DT<int32_t>{800, 600}));
      EXPECT_TRUE(std::filesystem::is_symlink(StylePath()));
    }
    // Holds for both answers: the file the link points at is never touched.
    EXPECT_EQ(ReadFile(elsewhere), "<StyleConfiguration Style=\"Mine\"/>");
  }
  // Without a style file the reset still completes.
  shown.clear();
  Script({Answer(true)});
  Run(23);
  EXPECT_EQ(Messages(), (std::vector<std::string>{question, done}));
}

// --- the style -----------------------------------------------------------------------------

TEST_F(MainMenuTest, OKInTheStyleWindowRewritesTheStyleFileAndReportsTheEditorSize) {
  Make();
  MAudioPlugin::MEditor* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  // An older file is put there first, so the checks show that it is replaced and not merely
  // created.
  WriteFile(StylePath(), "<?xml version=\"1.0\" encoding=\"utf-8\"?><StyleConfiguration Style=\"Old\"/>");
  editor->SetSize({900, 500});
  editor->flags.collapsed = true;
  // A restored size of 0 means that this direction was not maximised. The width then comes from
  // the current size and the height from here, which gives 900 by 420.
  editor->collapsedSize = {0, 420};  // only the height is restored
  host.sizes.clear();
  // Needs no script, because the test's style answers Configure itself and opens no window.
  Run(1);
  EXPECT_EQ(gStyle->configured, 1);
  EXPECT_EQ(gStyle->configuredOver, editor);
  // The name "x" is a stopgap that loading replaces, so the check of the name below is about the
  // file's root element.
  MXMLItem written{MString("x")};
  written.LoadFromFile(FromUTF8String(StylePath()));
  EXPECT_EQ(Text(written.name), "StyleConfiguration");
  EXPECT_EQ(Text(written.GetAttributeOrDefault(MString("Style"), MString())), "Dark");
  for (const char* key : {"maincolor0", "maincolor1", "maincolor2", "maincolor3", "ResizeX", "ResizeY"})
    EXPECT_TRUE(written.HasAttribute(MString(key))) << key;
  EXPECT_EQ(ReadFile(StylePath()).rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u);
  // Written through a temporary file: nothing of it is left beside.
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(StylePath()).parent_path()))
    EXPECT_EQ(entry.path().string().find("Style.cfg."), std::string::npos) << entry.path();
  // One request for one OK; an earlier one from building the editor was cleared before the
  // command.
  ASSERT_EQ(host.sizes.size(), 1u);
  EXPECT_EQ(host.sizes[0], (MVector2DT<int32_t>{900, 420}));
}

TEST_F(MainMenuTest, ACancelledStyleWindowWritesNothing) {
  Make();
  ASSERT_NE(OpenEditor(), nullptr);
  const std::string old = "<?xml version=\"1.0\" encoding=\"utf-8\"?><StyleConfiguration Style=\"Old\"/>";
  WriteFile(StylePath(), old);
  host.sizes.clear();
  // Configure still returns true in this case, so the command has to notice for itself that
  // nothing was chosen.
  gStyle->cancel = true;
  Run(1);
  EXPECT_EQ(gStyle->configured, 1);
  // Compares the whole text, so even a rewrite with the same style would be seen if it changed a
  // byte.
  EXPECT_EQ(ReadFile(StylePath()), old);
  EXPECT_TRUE(host.sizes.empty());
}

TEST_F(MainMenuTest, AStyleCommandThatFailsStopsQuietlyOrReportsTheUnexpected) {
  Make();
  ASSERT_NE(OpenEditor(), nullptr);
  // A folder where the file should be: the rename over it fails.
  std::filesystem::create_directories(StylePath() + "/inside");
  host.sizes.clear();
  Script({});
  Run(1);
  EXPECT_EQ(gStyle->configured, 1);
  // The style window was confirmed, yet the failed write leaves the folder as it was, asks the
  // host for no size and shows no message.
  EXPECT_TRUE(std::filesystem::is_directory(StylePath()));
  EXPECT_TRUE(host.sizes.empty());
  EXPECT_TRUE(shown.empty());

  // Any other failure is reported, and nothing after it runs either.
  static std::vector<std::string> reports;
  reports.clear();
  const MSystemExceptionSink before =
      SetSystemExceptionSink([](const MString& text) { reports.push_back(Text(text)); });
  // Takes the obstacle away, so the thrown exception is the one remaining reason for the command
  // to stop.
  std::filesystem::remove_all(StylePath());
  gStyle->failUnexpectedly = true;
  Run(1);
  // The sink is process-wide and is put back before the checks, so a failure reported by them
  // cannot leave it in place.
  SetSystemExceptionSink(before);
  EXPECT_EQ(reports, (std::vector<std::string>{"SYSTEM EXCEPTION! MSpecialEventTarget::OnEditStyle"}));
  EXPECT_FALSE(std::filesystem::exists(StylePath()));
  EXPECT_TRUE(host.sizes.empty());
}

// --- the update check ----------------------------------------------------------------------

TEST_F(MainMenuTest, TheUpdateCheckReadsTheServersAnswer) {
  const std::string none = "Information: No new updates have been found.";
  // Builds the question for a version exactly as the server sent it, so "8.0 beta" has to appear
  // unchanged.
  const auto offer = [](const char* version) {
    return std::string("Question: There is a newer version ") + version +
           " available. Would you like to proceed to the download page?";
  };
  // The first line has to be OK in any case of letters, and the second is compared as text. 7.10
  // counts as no update, while 7.1 and even 7.00 are offered: what matters is that the text
  // differs, not which number is higher.
  const struct {
    const char* body;
    std::string expected;
  } cases[] = {
      {"OK\n7.10\n", none},
      {"OK\r\n7.10\r\n", none},
      {"ok\n7.10", none},
      {"OK\n7.00\n", offer("7.00")},
      {"ok\n8.0 beta\n", offer("8.0 beta")},
      {"OK\n7.1\n", offer("7.1")},
      {"\nOK\n7.20\n", none},
      {"OKAY\n7.20\n", none},
      {"", none},
      {"OK\n", none},
      {"OK\n\n", none},
      {"Error\n7.20\n", none},
  };
  Make();
  ASSERT_NE(OpenEditor(), nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    shown.clear();
    // Each case has its own server with a single answer, so the request read below cannot come
    // from an earlier case.
    auto server = Serve({Exchange{Reply(c.body)}});
    // Serves both outcomes: on the question it presses No, and on the plain message it presses the
    // one button there is.
    Script({Answer(false)});  // the offer, if any, declined
    Run(15);
    EXPECT_EQ(Messages(), (std::vector<std::string>{c.expected}));
    EXPECT_TRUE(gOpened.empty());
    const std::vector<std::string> requests = server->WaitForRequests(1);
    ASSERT_EQ(requests.size(), 1u);
    // rfind with position 0 tests for a prefix: the request line has to start with this method and
    // path.
    EXPECT_EQ(requests[0].rfind("POST /updatecheck.php ", 0), 0u) << requests[0];
    // Comparing the complete list also proves that nothing beyond the command and the product's
    // name is sent.
    EXPECT_EQ(net_test::DecodeForm(net_test::BodyOf(requests[0])),
              (Fields{{"cmd", "check"}, {"product", "Vellisant"}}));
  }
}

TEST_F(MainMenuTest, AcceptingTheOfferOpensTheDownloadPageAndAFailedConnectionSaysSo) {
  Make();
  ASSERT_NE(OpenEditor(), nullptr);
  auto server = Serve({Exchange{Reply("OK\n7.20\n")}});
  Script({Answer(true)});
  Run(15);
  // Checked before the address is read, since gOpened[0] would be invalid if nothing had been
  // opened.
  ASSERT_EQ(gOpened.size(), 1u);
  EXPECT_EQ(gOpened[0],
            "https://127.0.0.1:" + std::to_string(server->Port()) + "/updatecheck.php?cmd=redirect&product=Vellisant");
  // The question was the one window: accepting it leads straight to the page, with no further
  // message.
  EXPECT_EQ(shown.size(), 1u);

  const std::string refused = "Error: Couldn't connect to Quorvane server. Please check your internet connection.";
  for (const Exchange& fault :
       {Exchange{"", 0, false, false, true}, Exchange{"HTTP/1.0 200 OK\r\nno colon here\r\n\r\nOK\n7.20\n"}}) {
    shown.clear();
    // The second fault carries a newer version in its body, but a header line without a colon
    // makes the whole answer unusable, so it has to end like a lost connection and not in an
    // offer.
    auto broken = Serve({fault});
    Script({});
    Run(15);
    EXPECT_EQ(Messages(), (std::vector<std::string>{refused}));
  }
  shown.clear();
  // Here nothing listens at all, so connecting itself fails; the user sees the same text as for a
  // broken answer.
  SetServer("https://127.0.0.1:" + std::to_string(net_test::ClosedPort()));
  Script({});
  Run(15);
  EXPECT_EQ(Messages(), (std::vector<std::string>{refused}));
  // Still the one page from the accepted offer: none of the failures opened another.
  EXPECT_EQ(gOpened.size(), 1u);
}

// --- links and mail ------------------------------------------------------------------------

TEST_F(MainMenuTest, TheLinksHandTheOpenerOneHttpsAddressEach) {
  Make();
  ASSERT_NE(OpenEditor(), nullptr);
  // The address ends in a slash on purpose. The expected links have a single slash after the host,
  // so joining must not double it.
  SetServer("https://www.example.com/");
  Run(10);
  ASSERT_EQ(gOpened.size(), 1u);
  EXPECT_EQ(gOpened[0], "https://www.example.com/plugins/product.php?id=Vellisant");
  Run(13);
  // Counted after each command, so a command that opened two pages would be noticed.
  ASSERT_EQ(gOpened.size(), 2u);
  EXPECT_EQ(gOpened[1], "https://www.example.com/audiotutorials/");
  EXPECT_TRUE(gMails.empty());
}

// The desktop's opener itself, with none on the executable path.
TEST_F(MainMenuTest, WithoutABrowserTheLinksSayWhereToGoByHand) {
  const char* path = std::getenv("PATH");
  // Copied at once, because changing the environment below may invalidate the pointer that getenv
  // returned.
  const std::string savedPath = path != nullptr ? path : "";
  // An empty folder as the whole search path means that no opener program can be found, whatever
  // is installed on the machine.
  std::filesystem::create_directories(Home() + "/empty");
  ::setenv("PATH", (Home() + "/empty").c_str(), 1);
  // Puts the real opener in place of the recorder for this test; TearDown would set the same one
  // again.
  Services::webOpener = &MFile::ExecuteWWW;
  Make();
  ASSERT_NE(OpenEditor(), nullptr);
  SetServer("https://www.example.com/");
  Script({});
  Run(10);
  // The first Run removed the hook, so the second command needs it set again. Messages collect in
  // shown over both.
  Script({});
  Run(13);
  ::setenv("PATH", savedPath.c_str(), 1);
  EXPECT_EQ(Messages(),
            (std::vector<std::string>{"Information: No web browser could be started. You can open "
                                      "https://www.example.com/plugins/product.php?id=Vellisant in a browser by hand.",
                                      "Information: No web browser could be started. You can open "
                                      "https://www.example.com/audiotutorials/ in a browser by hand."}));
}

TEST_F(MainMenuTest, MailSupportOpensTheMailProgramOrOnlySaysThereIsNone) {
  Make();
  ASSERT_NE(OpenEditor(), nullptr);
  // No window is expected; the script is there so that one would be recorded instead of blocking
  // the test.
  Script({});
  Run(12);
  ASSERT_EQ(gMails.size(), 1u);
  // The mailbox comes from the settings and the subject is the product's name.
  EXPECT_EQ(gMails[0], (std::pair<std::string, std::string>{"help@example.org", "Vellisant"}));
  EXPECT_TRUE(shown.empty());

  // The mail is still recorded, but the opener now reports failure, and that alone brings up the
  // message.
  gMailOpens = false;
  Script({});
  Run(12);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Information: Could not open your mail client. There is probably "
                                                  "none configured in your system."}));
  EXPECT_TRUE(gOpened.empty());
}

// --- the note form -------------------------------------------------------------------------

TEST_F(MainMenuTest, ANoteIsPostedOnceWithTheProductsSubjectAndFourFields) {
  Make();
  ASSERT_NE(OpenEditor(), nullptr);
  // An answer with an empty body means that the note was accepted; any text in it would be shown
  // as the server's refusal.
  auto server = Serve({Exchange{"HTTP/1.0 200 OK\r\n\r\n"}});
  // One answer for the form. The confirmation after it finds the queue empty and is closed by its
  // first button.
  Script({Note("me@example.org", "It hums")});
  Run(11);
  ASSERT_GE(shown.size(), 1u);
  EXPECT_EQ(Messages().back(), "Information: Your note has successfully been posted.");
  const std::vector<std::string> requests = server->WaitForRequests(1);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].rfind("POST /submitnoteprog.php ", 0), 0u);
  const Fields fields = net_test::DecodeForm(net_test::BodyOf(requests[0]));
  ASSERT_EQ(fields.size(), 4u);
  EXPECT_EQ(fields[0], (std::pair<std::string, std::string>{"email", "me@example.org"}));
  EXPECT_EQ(fields[1], (std::pair<std::string, std::string>{"text", "It hums"}));
  // The subject is the product's name in capitals with a fixed ending.
  EXPECT_EQ(fields[2], (std::pair<std::string, std::string>{"subject", "VELLISANT (PROG)"}));
  EXPECT_EQ(fields[3].first, "hash");
  // The expected hash is worked out from the same code, subject and address as the fields sent, so
  // a hash made from other values than those in the form would not match.
  EXPECT_EQ(fields[3].second, Text(MakeNoteHash(Services::MakeSubmissionCode(*plugin), MString("VELLISANT (PROG)"),
                                                MString("me@example.org"))));
  // Neither the address nor the note is kept anywhere.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Home())) {
    // Folders and other entries are skipped, as they have no content to read.
    if (!entry.is_regular_file()) continue;
    const std::string content = ReadFile(entry.path().string());
    EXPECT_EQ(content.find("me@example.org"), std::string::npos) << entry.path();
    EXPECT_EQ(content.find("It hums"), std::string::npos) << entry.path();
  }
}

// A note that is not sent comes back after its error with what was written,
// here to be cancelled.
TEST_F(MainMenuTest, ANoteThatIsEmptyCancelledOrRefusedPostsNothingOrShowsTheServersText) {
  Make();
  ASSERT_NE(OpenEditor(), nullptr);
  // Starts with a text that no form contains, so an empty note that came back can be told from a
  // form that never opened again.
  std::string kept = "(not shown)";
  const auto cancelKept = [&kept](MControl& window) {
    auto& form = dynamic_cast<MNoteWindow&>(window);
    kept = Text(form.text->GetText());
    form.buttons->cancelButton->Click(0, 0);
  };
  // An unsent note ends with its error and then the form again, so the last two entries tell the
  // story. With fewer than two, what there is gets returned and the comparison fails readably.
  const auto lastTwo = [this] {
    const std::vector<std::string> all = Messages();
    return all.size() < 2 ? all : std::vector<std::string>(all.end() - 2, all.end());
  };
  {
    auto server = Serve({Exchange{"HTTP/1.0 200 OK\r\n\r\n"}});
    // Three windows in a row: the form without a note, the error about it, and the form again,
    // which is cancelled so that the command can end.
    Script({Note("me@example.org", ""), Answer(true), cancelKept});
    Run(11);
    EXPECT_EQ(lastTwo(), (std::vector<std::string>{"Error: You did not specify any note.", "Enter your note: "}));
    EXPECT_EQ(kept, "");
    Script({Note("me@example.org", "Hello", false)});
    // Script does not empty the list of windows, so it is cleared here for the count below to
    // stand for this command.
    shown.clear();
    Run(11);
    EXPECT_EQ(shown.size(), 1u);  // the note window alone
    // Covers both attempts above: neither the empty note nor the cancelled one even connected.
    EXPECT_EQ(server->ConnectionCount(), 0);
  }
  auto refusing = Serve({Exchange{Reply("Too many notes today.")}});
  shown.clear();
  Script({Note("", "Hello"), Answer(true), cancelKept});
  Run(11);
  EXPECT_EQ(lastTwo(), (std::vector<std::string>{"Error: Too many notes today.", "Enter your note: "}));
  // The text typed before the refusal is in the form again, so the user does not lose it.
  EXPECT_EQ(kept, "Hello");
  EXPECT_EQ(refusing->WaitForRequests(1).size(), 1u);
}

TEST_F(MainMenuTest, TheSubmissionCodeIsTheInstalledOneOrAFixedNumber) {
  Make();
  // Asked for twice without an installed code, the result has to be the same, since the hash sent
  // with a note is built from it.
  const MString derived = Services::MakeSubmissionCode(*plugin);
  EXPECT_EQ(Text(Services::MakeSubmissionCode(*plugin)), Text(derived));
  const int64_t value = MString::ToInteger(derived, 10);
  EXPECT_GE(value, int64_t(INT32_MIN));
  EXPECT_LE(value, int64_t(INT32_MAX));
  // Turning the text into a number and back must give the same text, which rules out leading
  // zeros, spaces or anything after the digits.
  EXPECT_EQ(Text(MString::FromInteger(value)), Text(derived));
  MWebSettings settings = GetWebSettings();
  // An installed code is used exactly as it is, and takes the place of the derived one.
  settings.submissionCode = MString("-12345");
  SetWebSettings(settings);
  EXPECT_EQ(Text(Services::MakeSubmissionCode(*plugin)), "-12345");
}

// --- the preset submission window ----------------------------------------------------------

TEST_F(MainMenuTest, ThePresetWindowsFieldsBuildTheSubmissionAndTheAuthor) {
  Make();
  ASSERT_NE(OpenEditor(), nullptr);
  // The window is never shown; its fields are filled directly, since the two functions tested read
  // nothing else from it.
  MNoteWindowWithAttachement window(MString("submit"), MString());
  window.name->SetText(MString("Ana"));
  window.note->SetText(MString("Warm and wide"));
  // Has to come before the address is put together below, because Serve is what writes the
  // server's port into the settings.
  auto server = Serve({Exchange{"HTTP/1.0 200 OK\r\n\r\n"}});
  MMemoryStream preset;
  const uint8_t bytes[] = {0x3C, 0x70, 0x2F, 0x3E};
  preset.Write(bytes, 4);
  // Subject, code and file name are handed in by the caller; the message text is put together from
  // the window's fields.
  SubmitPresetAttachment(window, preset, GetWebSettings().makerServer + MString("/submitnoteprog.php"),
                         MString("VELLISANT (PRESET)"), MString("1"), MString("p.xml"));
  const Fields fields = FormOf(*server);
  ASSERT_EQ(fields.size(), 6u);
  EXPECT_EQ(fields[0], (std::pair<std::string, std::string>{"email", ""}));
  // The filled name and note each become a line of the text, while the empty mail address is still
  // sent as an empty field.
  EXPECT_EQ(fields[1],
            (std::pair<std::string, std::string>{"text", "TESTING PRESET\nName: Ana\nNotes: Warm and wide\n"}));
  EXPECT_EQ(fields[4], (std::pair<std::string, std::string>{"attachementname", "p.xml"}));
  // Each byte becomes two capital hex digits, so the 4 bytes give 8 characters.
  EXPECT_EQ(fields[5], (std::pair<std::string, std::string>{"attachementhex", "3C702F3E"}));

  // The author element: only the filled fields change it.
  window.name->SetText(MString());
  window.www->SetText(MString("example.org"));
  MXMLItem author{MString("Author")};
  author.SetAttribute(MString("Name"), MString("Old"));
  author.SetAttribute(MString("Email"), MString("old@example.org"));
  StorePresetAuthor(window, author);
  EXPECT_EQ(Text(author.GetAttributeOrDefault(MString("Name"), MString())), "Old");
  EXPECT_EQ(Text(author.GetAttributeOrDefault(MString("Email"), MString())), "old@example.org");
  EXPECT_EQ(Text(author.GetAttributeOrDefault(MString("WWW"), MString())), "example.org");
  // The note is still the one entered for the submission and becomes the element's text, not an
  // attribute.
  EXPECT_EQ(Text(author.value), "Warm and wide");
}

}  // namespace
