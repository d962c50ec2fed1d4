// The editor's life as far as the plug-in object drives it, with the
// plug-in's editor half installed: on the off-screen backend, in a fresh
// home, with a module named "Vellisant" that owns the GUI context the
// plug-in makes, and a small plug-in whose contents builder can be told to
// fail.

#include "controls/buttons/MCaptionButton.h"
#include "controls/core/MControlDialogs.h"
#include "controls/core/MXmlLoader.h"
#include "dialogs/MMessageDialogWindow.h"
#include "graphics/base/MVirtualKeys.h"
#include "graphics/base/TestStyle.h"
#include "help/MHelpSeam.h"
#include "plugin/AudioPluginTestSupport.h"
#include "plugin/editor/MAudioPluginEditor.h"
#include "plugin/editor/MPluginEditorHalf.h"
#include "plugin/editor/ParameterPanelFixture.h"
#include "streams/module/MModuleInstance.h"
#include "streams/xml/MXMLItem.h"
#include "support/TempHome.h"
#include "windowing/MWindowsModule.h"
#include "windowing/WindowSystemFixture.h"
#include "windowing/styles/MStyleDefinitionFile.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using vellisant::test::RecordingBlock;
using vellisant::test::RecordingHostAdapter;
using vellisant::test::ReportCollector;
using Size = MVector2DT<int32_t>;

// The context the plug-in makes, on the off-screen backend.
vellisant::test::DispatchRecordingWindowSystem* gSystem = nullptr;
int gContextsMade = 0;

void MakeOffscreenContext(MModule* module) {
  ++gContextsMade;
  auto* system = new vellisant::test::DispatchRecordingWindowSystem(new vellisant::platform::offscreen_backend);
  MWindows::CreateInstance(module, new vellisant::test::TestStyle, system);
  gSystem = system;
}

enum class Failure { None, Framework, Other };

// What the editor and its controls record; it outlives the plug-in, whose
// base destructor may be the one that deletes the editor.
struct Record {
  std::vector<std::string> log;
  std::vector<std::thread::id> updateThreads;
};

class EditorPlugin : public MAudioPlugin {
 public:
  class LoggingEditor : public MEditor {
   public:
    LoggingEditor(MControl* parent, const MString& id, EditorPlugin& owner)
        : MEditor(parent, id, &owner), record_(owner.record) {}
    ~LoggingEditor() override { record_->log.push_back("editor"); }
    void Update() override {
      record_->updateThreads.push_back(std::this_thread::get_id());
      MEditor::Update();
    }

   private:
    std::shared_ptr<Record> record_;
  };

  class LoggedControl : public MControl {
   public:
    LoggedControl(MControl* parent, std::shared_ptr<Record> record)
        : MControl(parent, MString("panel")), record_(std::move(record)) {}
    ~LoggedControl() override { record_->log.push_back("panel"); }

   private:
    std::shared_ptr<Record> record_;
  };

  MEditor* CreateEditorWindow(MControl* parent, const MString& name) override {
    return new LoggingEditor(parent, name, *this);
  }
  // A panel the plug-in keeps a pointer to, the window attributes a
  // description would carry, and the size the contents want.
  void CreateEditorContents() override {
    ++contents;
    record->log.push_back("contents");
    MEditor& editor = *GetPluginEditor(*this);
    MXMLItem description(MString("editor"));
    for (const char* name : {"closeonescape", "autosavestate", "movetoscreencenter"})
      description.SetIntAttribute(name, 1);
    editor.LoadFromXML(description);
    panel = new LoggedControl(&editor, record);
    panel->position = {10, 10};
    panel->size = {120, 80};
    editor.SetSize(contentsSize);
    if (failure == Failure::Framework) throw MException(MString("Cannot build the editor."));
    if (failure == Failure::Other) throw std::runtime_error("out of luck");
  }
  void ReleaseEditorControls() override {
    record->log.push_back("release controls");
    panel = nullptr;
  }
  void ProcessUpdate() override { updateTicks.push_back(std::this_thread::get_id()); }

  MEditor& Editor() { return *GetPluginEditor(*this); }

  Failure failure = Failure::None;
  Size contentsSize{400, 250};
  int contents = 0;
  MControl* panel = nullptr;
  std::shared_ptr<Record> record = std::make_shared<Record>();
  std::vector<std::string>& log = record->log;
  std::vector<std::thread::id>& updateThreads = record->updateThreads;
  std::vector<std::thread::id> updateTicks;
};

class EditorTest : public vellisant::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    SetModuleFactory([]() -> MModule* { return new MWindowsModule; });
    MCreateModuleInstance();
    ASSERT_NE(GetModuleInstance(), nullptr);
    GetModuleInstance()->SetName("Vellisant");
    MPluginEditorHalf::SetContextMaker(&MakeOffscreenContext);
    gContextsMade = 0;
  }
  void TearDown() override {
    // The module deletes the context it owns.
    DeleteModuleInstance();
    if (MWindows::GetInstance() != nullptr) {
      delete MWindows::GetInstance();
      MWindows::SetInstance(nullptr);
    }
    gSystem = nullptr;
    MPluginEditorHalf::SetContextMaker(nullptr);
    SetModuleFactory(nullptr);
    TempHome::TearDown();
  }

  static vellisant::platform::offscreen_backend& Backend() { return gSystem->offscreen; }
  static void Tick(uint64_t ms) {
    Backend().advance(ms);
    gSystem->PumpMessages();
  }
  static void Key(MControl& window, uint32_t key) {
    MInputEvent event;
    event.type = kInputKeyDown;
    event.key = key;
    window.SendEvent(event);
    event.type = kInputKeyUp;
    window.SendEvent(event);
  }
  static std::string StateFile() {
    return vellisant::test::ToUtf8(GetModuleInstance()->GetOwnDataPath()) + "/Vellisant.winstate";
  }
};

TEST_F(EditorTest, TheFirstEditorMakesTheWindowSystemWhichLaterInstancesReuseUntilTheModuleGoes) {
  {
    EditorPlugin first;
    ASSERT_TRUE(first.CreateEditor());
    MWindows* context = MWindows::GetInstance();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(gContextsMade, 1);
    EXPECT_EQ(dynamic_cast<MWindowsModule&>(*GetModuleInstance()).GetOwnedContext(), context);
    // A top-level window of its own, named after the module, with the
    // contents built and the update thread running.
    MAudioPlugin::MEditor& editor = first.Editor();
    EXPECT_EQ(editor.GetRoot(), &editor);
    EXPECT_TRUE(editor.flags.topLevel);
    EXPECT_TRUE(editor.flags.windowCreated);
    EXPECT_TRUE(editor.flags.mainEditorWindow);
    EXPECT_EQ(editor.GetID(), MString("Vellisant"));
    EXPECT_TRUE(editor.caption.IsEmpty());
    EXPECT_EQ(editor.owner, nullptr);
    EXPECT_EQ(context->GetWindowCount(), 1);
    EXPECT_EQ(first.contents, 1);
    EXPECT_TRUE(first.GetUpdateThread().HasSystemThread());
    // The controls' help and documentation reach the help seam, which hands
    // questions and errors on to the message dialogs.
    EXPECT_NE(dynamic_cast<MHelpSeam*>(GetControlDialogs()), nullptr);
    // Window descriptions can name the lists' and the dialogs' controls.
    for (const char* name : {"listbox", "treecontrol", "menubar", "directorytree", "filelistbox", "fileselector"})
      EXPECT_NE(MControl::MXmlLoader::FindCreator(MString(name)), nullptr) << name;
    // The styles open their configuration windows.
    EXPECT_NE(GetBaseStyleConfigurator(), nullptr);
    EXPECT_NE(GetTexturedStyleConfigurator(), nullptr);

    // A second call while the editor exists changes nothing.
    first.failure = Failure::Other;  // would show if the contents were built again
    ReportCollector reports;
    EXPECT_FALSE(first.CreateEditor());
    EXPECT_EQ(&first.Editor(), &editor);
    EXPECT_EQ(first.contents, 1);
    EXPECT_EQ(editor.children.GetCount(), 1);
    EXPECT_EQ(context->GetWindowCount(), 1);
    EXPECT_TRUE(reports.Reports().empty());

    // Another instance finds the window system in place.
    EditorPlugin second;
    EXPECT_TRUE(second.InitializeMWindows());
    ASSERT_TRUE(second.CreateEditor());
    EXPECT_EQ(MWindows::GetInstance(), context);
    EXPECT_EQ(gContextsMade, 1);
    EXPECT_NE(&second.Editor(), &editor);
    EXPECT_EQ(context->GetWindowCount(), 2);

    first.DestroyEditor();
    EXPECT_EQ(first.GetEditor(), nullptr);
    EXPECT_EQ(first.log, (std::vector<std::string>{"contents", "release controls", "editor", "panel"}));
    EXPECT_EQ(context->GetWindowCount(), 1);
    // The window system outlives the editors.
    second.DestroyEditor();
    EXPECT_EQ(MWindows::GetInstance(), context);
  }
  DeleteModuleInstance();
  EXPECT_EQ(MWindows::GetInstance(), nullptr);
}

TEST_F(EditorTest, WithoutADisplayThereIsNoEditor) {
  MPluginEditorHalf::SetContextMaker(nullptr);  // the X11 window system
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display != nullptr ? display : "";
  ::unsetenv("DISPLAY");
  {
    EditorPlugin plugin;
    ReportCollector reports;
    EXPECT_FALSE(plugin.InitializeMWindows());
    EXPECT_FALSE(plugin.CreateEditor());
    EXPECT_EQ(plugin.GetEditor(), nullptr);
    EXPECT_EQ(MWindows::GetInstance(), nullptr);
    EXPECT_EQ(plugin.contents, 0);
    EXPECT_FALSE(plugin.GetUpdateThread().HasSystemThread());
    EXPECT_TRUE(reports.Reports().empty());
  }
  if (display != nullptr) ::setenv("DISPLAY", saved.c_str(), 1);
}

TEST_F(EditorTest, AFailedBuildLeavesNoEditorAndTheNextCallBuildsOne) {
  struct Case {
    Failure failure;
    std::vector<std::string> reports;
  };
  const Case cases[] = {
      {Failure::Framework, {}},
      {Failure::Other, {"SYSTEM EXCEPTION! MAudioPlugin::CreateEditor"}},
  };
  for (const Case& c : cases) {
    EditorPlugin plugin;
    plugin.failure = c.failure;
    {
      ReportCollector reports;
      EXPECT_FALSE(plugin.CreateEditor());
      EXPECT_EQ(reports.Reports(), c.reports);
    }
    EXPECT_EQ(plugin.GetEditor(), nullptr);
    // The plug-in forgot its controls before they went.
    EXPECT_EQ(plugin.panel, nullptr);
    EXPECT_EQ(plugin.log, (std::vector<std::string>{"contents", "release controls", "editor", "panel"}));
    EXPECT_EQ(MWindows::GetInstance()->GetWindowCount(), 0);

    plugin.failure = Failure::None;
    EXPECT_TRUE(plugin.CreateEditor());
    EXPECT_NE(plugin.GetEditor(), nullptr);
    EXPECT_EQ(plugin.contents, 2);
  }
}

TEST_F(EditorTest, RecreatingWithoutAnEditorIsCreating) {
  for (const Failure failure : {Failure::None, Failure::Other}) {
    EditorPlugin plugin;
    plugin.failure = failure;
    ReportCollector reports;
    EXPECT_EQ(plugin.RecreateEditor(), failure == Failure::None);
    EXPECT_EQ(plugin.GetEditor() != nullptr, failure == Failure::None);
    EXPECT_EQ(plugin.contents, 1);
    EXPECT_EQ(plugin.GetUpdateThread().HasSystemThread(), failure == Failure::None);
    if (failure == Failure::None) {
      EXPECT_EQ(plugin.Editor().size, plugin.contentsSize);
      EXPECT_TRUE(reports.Reports().empty());
    } else {
      EXPECT_EQ(reports.Reports(), (std::vector<std::string>{"SYSTEM EXCEPTION! MAudioPlugin::CreateEditor"}));
    }
  }
}

TEST_F(EditorTest, TheWindowSystemsFailuresAnswerFalse) {
  struct Case {
    MPluginEditorHalf::ContextMaker maker;
    std::vector<std::string> reports;
  };
  const Case cases[] = {
      {[](MModule*) { throw MException(MString("No window system.")); }, {}},
      {[](MModule*) { throw std::runtime_error("broken"); }, {"SYSTEM EXCEPTION! InitializeMWindows"}},
  };
  for (const Case& c : cases) {
    MPluginEditorHalf::SetContextMaker(c.maker);
    EditorPlugin plugin;
    ReportCollector reports;
    EXPECT_FALSE(plugin.InitializeMWindows());
    EXPECT_FALSE(plugin.CreateEditor());
    EXPECT_EQ(plugin.GetEditor(), nullptr);
    EXPECT_EQ(plugin.contents, 0);
    // Once from each call.
    std::vector<std::string> twice = c.reports;
    twice.insert(twice.end(), c.reports.begin(), c.reports.end());
    EXPECT_EQ(reports.Reports(), twice);
  }
}

TEST_F(EditorTest, PrepareGivesTheStoredSizeAtLeastTheMinimalSizeInEachDirection) {
  // The minimal size is the plug-in's minimum editor size: the panel the
  // contents make is smaller.
  struct Case {
    bool stored;
    Size defaultSize;
    Size expected;
  };
  const Case cases[] = {
      {false, {}, {400, 250}},         // the size the contents produced
      {true, {640, 480}, {640, 480}},  // larger than the minimal size
      {true, {250, 400}, {300, 400}},  // the minimal width wins
      {true, {500, 100}, {500, 200}},  // the minimal height wins
      {true, {100, 150}, {300, 200}},  // both
      {true, {0, 500}, {400, 250}},    // no width: ignored
      {true, {-20, 500}, {400, 250}},  // nor a negative one
      {true, {350, 0}, {350, 200}},    // a width alone
  };
  for (const Case& c : cases) {
    EditorPlugin plugin;
    plugin.minimumEditorSize = {300, 200};
    if (c.stored) {
      plugin.SetDefaultSize(c.defaultSize);
    } else {
      plugin.ResetDefaultSize();
    }
    ASSERT_TRUE(plugin.CreateEditor());
    plugin.PrepareEditor();
    MAudioPlugin::MEditor& editor = plugin.Editor();
    EXPECT_EQ(editor.size, c.expected) << c.defaultSize.x << "x" << c.defaultSize.y;
    EXPECT_EQ(editor.minimalClientSize, (Size{300, 200}));
    EXPECT_EQ(editor.coreFlags.minimalSizeDetected, c.defaultSize.x > 0);
    EXPECT_TRUE(plugin.editorAttached);
  }
}

TEST_F(EditorTest, APreparedEditorIgnoresEscapeKeepsItsPlaceAndSavesNoWindowState) {
  // Unprepared, the attributes the contents set take effect: the window
  // moves to the centre, Escape closes it and the closing saves its state.
  {
    EditorPlugin plugin;
    ASSERT_TRUE(plugin.CreateEditor());
    MAudioPlugin::MEditor& editor = plugin.Editor();
    EXPECT_EQ(editor.helpFlags, 15u);
    editor.OpenWindow();
    EXPECT_NE(editor.position, (Size{0, 0}));
    Key(editor, kKeyEscape);
    EXPECT_FALSE(editor.IsWindowVisible());
    EXPECT_TRUE(std::filesystem::exists(StateFile()));
    std::filesystem::remove(StateFile());
  }
  EditorPlugin plugin;
  ASSERT_TRUE(plugin.CreateEditor());
  plugin.PrepareEditor();
  MAudioPlugin::MEditor& editor = plugin.Editor();
  EXPECT_FALSE(editor.flags.closeonescape);
  EXPECT_FALSE(editor.flags.autosavestate);
  EXPECT_FALSE(editor.flags.movetoscreencenter);
  EXPECT_EQ(editor.helpFlags, 8u);
  editor.OpenWindow();
  EXPECT_EQ(editor.position, (Size{0, 0}));
  Key(editor, kKeyEscape);
  EXPECT_TRUE(editor.IsWindowVisible());
  editor.Close();
  EXPECT_FALSE(editor.IsWindowVisible());
  EXPECT_FALSE(std::filesystem::exists(StateFile()));
}

class CountedCaptionButton : public MCaptionButton {
 public:
  explicit CountedCaptionButton(int32_t& deleted)
      : MCaptionButton(MString("b"), MContentRef(), false, MValueLink<bool>()), deleted_(deleted) {}
  ~CountedCaptionButton() override { ++deleted_; }

 private:
  int32_t& deleted_;
};

TEST_F(EditorTest, RecreatingBuildsTheContentsAnewAndPreparesAgain) {
  EditorPlugin plugin;
  plugin.minimumEditorSize = {300, 200};
  ASSERT_TRUE(plugin.CreateEditor());
  plugin.PrepareEditor();
  MAudioPlugin::MEditor* editor = &plugin.Editor();
  plugin.log.clear();

  int32_t captionButtons = 0;
  InsertCaptionButton(*editor, 0, new CountedCaptionButton(captionButtons));
  ASSERT_TRUE(plugin.RecreateEditor());
  EXPECT_EQ(&plugin.Editor(), editor);
  EXPECT_EQ(plugin.contents, 2);
  EXPECT_EQ(captionButtons, 1);  // the old contents' caption button went
  // The plug-in forgot the old controls before they went and the new ones
  // were made.
  EXPECT_EQ(plugin.log, (std::vector<std::string>{"release controls", "panel", "contents"}));
  ASSERT_NE(plugin.panel, nullptr);
  ASSERT_EQ(editor->children.GetCount(), 1);
  EXPECT_EQ(editor->GetChild(0), plugin.panel);
  // The contents set the window attributes again; preparing cleared them.
  EXPECT_FALSE(editor->flags.closeonescape);
  EXPECT_FALSE(editor->flags.autosavestate);
  EXPECT_FALSE(editor->flags.movetoscreencenter);
  // Laid out as a fresh editor is when the host asks its size: nothing in
  // these contents has help, so the caption shows no help button.
  EXPECT_EQ(editor->helpFlags, 0u);
  // Sized down to nothing, the editor has its minimal size again.
  EXPECT_EQ(editor->minimalSize, (Size{300, 200}));
  EXPECT_EQ(editor->size, (Size{300, 200}));
  // The new panel is in the focus order.
  EXPECT_EQ(editor->nextInTraversal, plugin.panel);
  EXPECT_EQ(editor->previousInTraversal, plugin.panel);

  // A rebuild that fails keeps the editor.
  plugin.failure = Failure::Framework;
  EXPECT_FALSE(plugin.RecreateEditor());
  EXPECT_EQ(plugin.GetEditor(), static_cast<MPluginEditorView*>(editor));
}

TEST_F(EditorTest, TheHostHearsOfSizesTheEditorTakesButNotOfThoseTheHostOrThePluginGave) {
  EditorPlugin plugin;
  RecordingHostAdapter host;
  EXPECT_FALSE(plugin.ChangeEditorSize({640, 480}));  // no host adapter

  plugin.hostAdapter = &host;
  plugin.minimumEditorSize = {300, 200};
  ASSERT_TRUE(plugin.CreateEditor());
  plugin.PrepareEditor();
  MAudioPlugin::MEditor& editor = plugin.Editor();
  // The host asks for the size of a new editor.
  EXPECT_TRUE(host.requestedSizes.empty());

  host.acceptSize = false;
  EXPECT_FALSE(plugin.ChangeEditorSize({640, 480}));
  EXPECT_EQ(editor.size, (Size{400, 250}));
  host.acceptSize = true;
  EXPECT_TRUE(plugin.ChangeEditorSize({640, 480}));
  EXPECT_EQ(editor.size, (Size{640, 480}));
  EXPECT_EQ(host.requestedSizes, (std::vector<Size>{{640, 480}, {640, 480}}));

  // The size hook passes its size on and leaves the editor as it is.
  for (const bool accept : {true, false}) {
    host.requestedSizes.clear();
    host.acceptSize = accept;
    editor.ExternalHook({640, 480}, {800, 600});
    EXPECT_EQ(host.requestedSizes, (std::vector<Size>{{800, 600}}));
    EXPECT_EQ(editor.size, (Size{640, 480}));
  }
  host.acceptSize = true;

  // A size the editor takes itself reaches the host through the hook.
  host.requestedSizes.clear();
  editor.SetSize({700, 500});
  EXPECT_EQ(host.requestedSizes, (std::vector<Size>{{700, 500}}));

  // In the host's window a rebuild tells the host its final size once,
  // never the steps on the way.
  vellisant::platform::window_create_params params;
  params.rect = {0, 0, 1000, 800};
  editor.AttachToParentWindow(Backend().create_window(params));
  ASSERT_TRUE(editor.flags.attachedToHost);
  host.requestedSizes.clear();
  ASSERT_TRUE(plugin.RecreateEditor());
  EXPECT_EQ(host.requestedSizes, (std::vector<Size>{{300, 200}}));
  // Nothing when the size stays.
  host.requestedSizes.clear();
  ASSERT_TRUE(plugin.RecreateEditor());
  EXPECT_TRUE(host.requestedSizes.empty());
}

TEST_F(EditorTest, ALoadRefreshesTheEditorOnTheGuiThreadAfterTheLoadAndASaveDoesNot) {
  EditorPlugin plugin;
  // Without an editor nothing is asked for.
  {
    MXMLItem state(MString("settings"));
    MXMLStoreContext load(0, &state);
    plugin.Store(load);
  }
  ASSERT_TRUE(plugin.CreateEditor());
  plugin.PrepareEditor();
  gSystem->PumpMessages();
  plugin.updateThreads.clear();

  // The host's state call on a thread of its own: the editor is not touched
  // inside it.
  const auto store = [&](uint32_t mode) {
    std::thread host([&] {
      MXMLItem state(MString("settings"));
      MXMLStoreContext context(mode, &state);
      plugin.Store(context);
    });
    host.join();
  };
  store(0);
  EXPECT_TRUE(plugin.updateThreads.empty());
  gSystem->PumpMessages();
  EXPECT_EQ(plugin.updateThreads, (std::vector<std::thread::id>{std::this_thread::get_id()}));

  // A save asks for nothing: the load after it is the only refresh.
  plugin.updateThreads.clear();
  store(1);
  store(0);
  gSystem->PumpMessages();
  EXPECT_EQ(plugin.updateThreads.size(), 1u);
  // Many loads before the GUI comes round cost one refresh.
  plugin.updateThreads.clear();
  for (int i = 0; i < 3; ++i) store(0);
  gSystem->PumpMessages();
  EXPECT_EQ(plugin.updateThreads.size(), 1u);

  // A refresh asked for before the editor went finds none.
  store(0);
  plugin.DestroyEditor();
  gSystem->PumpMessages();
  EXPECT_EQ(plugin.updateThreads.size(), 1u);
}

TEST_F(EditorTest, TheTimerTicksProcessUpdateWhileTheEditorIsOpenUntilItIsDestroyed) {
  EditorPlugin plugin;
  ASSERT_TRUE(plugin.CreateEditor());
  plugin.PrepareEditor();
  // The host's loop runs between its calls: the sizes the window took so
  // far reach it before it is shown.
  gSystem->PumpMessages();
  plugin.Editor().OpenWindow();  // laid out: the style asks for the timer
  EXPECT_TRUE(plugin.Editor().flags.timerRunning);
  Tick(MAudioPlugin::MEditor::kTimerPeriodMs);
  EXPECT_TRUE(plugin.updateTicks.empty());  // not opened yet

  plugin.SetEditorOpened(true);
  Tick(MAudioPlugin::MEditor::kTimerPeriodMs - 1);
  EXPECT_TRUE(plugin.updateTicks.empty());
  Tick(1);
  EXPECT_EQ(plugin.updateTicks, (std::vector<std::thread::id>{std::this_thread::get_id()}));
  Tick(MAudioPlugin::MEditor::kTimerPeriodMs);
  EXPECT_EQ(plugin.updateTicks.size(), 2u);

  plugin.SetEditorOpened(false);
  Tick(MAudioPlugin::MEditor::kTimerPeriodMs);
  EXPECT_EQ(plugin.updateTicks.size(), 2u);

  plugin.SetEditorOpened(true);
  plugin.DestroyEditor();
  Tick(10 * MAudioPlugin::MEditor::kTimerPeriodMs);
  EXPECT_EQ(plugin.updateTicks.size(), 2u);
}

// A plug-in's report from another thread (the audio thread's among them)
// waits in its host; the editor's next tick shows it in the panel.
TEST_F(EditorTest, TheTimerHandsTheReportsOfPluginsToTheirParameterPanels) {
  EditorPlugin plugin;
  ASSERT_TRUE(plugin.CreateEditor());
  plugin.PrepareEditor();
  gSystem->PumpMessages();
  plugin.Editor().OpenWindow();
  vellisant::test::FakeHost host;
  host.SetRecords({vellisant::test::Float("A", 0, 1, 0)});
  auto* panel = new MPluginParameters(&plugin.Editor(), MString("parameters"), false, false);
  panel->SetPlugin(&host, false);
  MControl* a = panel->GetParameterControl(0);
  ASSERT_NE(a, nullptr);
  host.Record(0).flags.Clear(MPluginParameter::FlagEnabled);
  std::thread([&] { host.Report(MPlugin::HostCommandAllParametersChanged); }).join();
  Tick(MAudioPlugin::MEditor::kTimerPeriodMs - 1);
  EXPECT_TRUE(a->flags.enabled);
  Tick(1);
  EXPECT_FALSE(a->flags.enabled);
  delete panel;
}

TEST_F(EditorTest, DestroyingThePluginDeletesTheEditorBeforeTheBlocks) {
  std::shared_ptr<Record> record;
  {
    EditorPlugin plugin;
    record = plugin.record;
    auto* block = new RecordingBlock(1);
    block->destructionLog = &record->log;
    plugin.RegisterAutomationAdapter(block);
    plugin.IndexAutomationAdapters();
    ASSERT_TRUE(plugin.CreateEditor());
    record->log.clear();
  }
  EXPECT_EQ(record->log, (std::vector<std::string>{"editor", "panel", "block"}));
}

}  // namespace
