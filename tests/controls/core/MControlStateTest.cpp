/*
 * Checks how windows and panels write their state to XML items and state files and how they take
 * it back. StateTest gives each test a temporary home, a module whose data folder holds the files,
 * and an offscreen window system with one monitor. Some tests hand an MXMLItem straight to
 * SaveState or LoadState, others go through the file by way of SaveStateFile, LoadStateFile,
 * OpenWindow and CloseWindow. Make has to be called on a window first: it sets the window up and
 * marks its sizes as settled, so that the sizes a test sets are the ones saved.
 */
#include "ControlFixture.h"
#include "controls/core/MControl.h"
#include "streams/MEncoding.h"
#include "streams/module/MModule.h"
#include "streams/xml/MXMLItem.h"
#include "support/TempHome.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace vellisant::test {
namespace {

using Point = MControlBase::Point;

class Win : public MControl {
 public:
  explicit Win(const char* name) : MControl(nullptr, MString(name)) {}
};

// A switchable caption button.
class Switch : public MObject, public MCaptionButtonInfo {
 public:
  Switch(const char* name, bool on) : name_(name), on_(on) {}
  bool IsCaptionButtonVisible() const override { return true; }
  MString GetHelp() const override { return MString(); }
  bool IsSwitchable() const override { return true; }
  MString GetCaptionButtonName() const override { return MString(name_); }
  bool IsSwitchedOn() const override { return on_; }
  void SetSwitchedOn(bool on) override {
    on_ = on;
    // Counts each call, even one that sets the same value, so a test can tell whether a load wrote
    // at all.
    ++writes;
  }
  int32_t writes = 0;

 private:
  // Keeps the pointer, not a copy, so the name must outlive the switch; the tests pass literals.
  const char* name_;
  bool on_;
};

// Controls in a fresh home, with a module whose data folder holds the
// state files and a monitor with the work area (0, 0, 1599, 999).
class StateTest : public TempHome {
 protected:
  void SetUp() override {
    // The home comes first, so that the module finds its data folder inside it. The window system
    // in turn needs the module.
    TempHome::SetUp();
    module = std::make_unique<MModule>();
    backend = new platform::offscreen_backend;
    // The system takes ownership of the backend; the plain pointer is kept only so that tests can
    // query it.
    system = new RecordingWindowSystem(std::unique_ptr<platform::window_backend>(backend));
    MWindows::CreateInstance(module.get(), new RecordingStyle, system);
    platform::monitor_info monitor;
    monitor.bounds = monitor.work_area = {0, 0, 1600, 1000};
    monitor.primary = true;
    backend->set_monitors({monitor});
  }
  void TearDown() override {
    // Taken down in reverse order: the instance was created with the module, so it goes before the
    // module, and the home goes last.
    delete MWindows::GetInstance();
    MWindows::SetInstance(nullptr);
    module.reset();
    TempHome::TearDown();
  }
  // The default placement, (100, 100) with 400 by 300, is what many expected values below refer
  // to.
  void Make(Win& window, Point at = {100, 100}, Point extent = {400, 300}) {
    window.InitAsWindow(nullptr, MString("W"), false, at, extent);
    // As after the first layout: the sizes stay as the tests set them.
    window.coreFlags.minimalSizeDetected = true;
    window.coreFlags.sizesAdapted = true;
  }
  std::string DataFolder() const { return ToUTF8String(module->GetOwnDataPath()); }
  std::string StateFile(const char* name) const { return DataFolder() + "/" + name + ".winstate"; }
  static std::string Attribute(MXMLItem& item, const char* name) {
    // HasAttribute also selects the attribute that GetAttribute then reads, so the order of the
    // two matters. The marker text tells a missing attribute from an empty one.
    return item.HasAttribute(MString(name)) ? ToUTF8String(item.GetAttribute()) : std::string("(none)");
  }

  std::unique_ptr<MModule> module;
  platform::offscreen_backend* backend = nullptr;
  RecordingWindowSystem* system = nullptr;
};

// --- what SaveState writes ----------------------------------------------------------------------

TEST_F(StateTest, ACollapsablePanelWritesItsCollapsedFlag) {
  Win window("W");
  Make(window);
  MControl* panel = new MControl(&window, MString("panel"));
  panel->flags.collapsable = true;
  MXMLItem item(MString("panel"));
  EXPECT_TRUE(panel->SaveState(item));
  // An open panel writes 0 instead of leaving the attribute out; the second save overwrites it, so
  // the count stays at one.
  EXPECT_EQ(Attribute(item, "collapsed"), "0");
  panel->flags.collapsed = true;
  EXPECT_TRUE(panel->SaveState(item));
  EXPECT_EQ(Attribute(item, "collapsed"), "1");
  EXPECT_EQ(item.GetAttributeCount(), 1);
}

TEST_F(StateTest, AMaximizedRootWritesNoSizeAndAfterRestoringTheSizeAgain) {
  Win window("W");
  Make(window);
  window.Maximize();
  ASSERT_TRUE(system->IsWindowMaximized(window));
  MXMLItem item(MString("ControlState"));
  window.SaveState(item);
  EXPECT_EQ(Attribute(item, "maximized"), "1");
  EXPECT_EQ(Attribute(item, "windowsizex"), "(none)");
  system->RestoreWindow(window);
  window.size = {400, 300};
  // Saved into the same item on purpose: the maximized attribute from the first save has to be
  // removed, not just left unwritten.
  window.SaveState(item);
  EXPECT_EQ(Attribute(item, "maximized"), "(none)");
  EXPECT_EQ(Attribute(item, "windowsizex"), "400");
  EXPECT_EQ(Attribute(item, "windowsizey"), "300");
}

TEST_F(StateTest, OnlyChildrenThatWriteWhatCountsKeepTheirSubItem) {
  Win window("W");
  Make(window);
  MControl* excluded = new MControl(&window, MString("excluded"));
  excluded->flags.collapsable = true;
  // Would have a collapsed flag to write, but this switch keeps it out of the parent's item.
  excluded->flags.enablesavestate = false;
  new MControl(&window, MString("plain"));
  MControl* onlyButton = new MControl(&window, MString("onlybutton"));
  onlyButton->AddOwnedObject(new Switch("pin", true));
  MControl* kept = new MControl(&window, MString("kept"));
  kept->flags.collapsable = true;
  MXMLItem item(MString("ControlState"));
  EXPECT_TRUE(window.SaveState(item));
  // The parent goes by each child's return value. The panel with just a button answers false, so
  // its sub item is dropped, button value included.
  ASSERT_EQ(item.GetSubItemCount(), 1);
  EXPECT_EQ(item.GetSubItemAt(0)->GetName(), MString("kept"));
  // The panel's own answer is false although it wrote its button.
  MXMLItem alone(MString("onlybutton"));
  EXPECT_FALSE(onlyButton->SaveState(alone));
  EXPECT_EQ(Attribute(alone, "pin"), "1");
}

TEST_F(StateTest, SavingTwiceReplacesTheValues) {
  Win window("W");
  Make(window);
  MControl* panel = new MControl(&window, MString("panel"));
  panel->flags.collapsable = true;
  MXMLItem item(MString("ControlState"));
  window.SaveState(item);
  // Taken after the first save, so that a second one that appends instead of replacing would show
  // up as a higher count.
  const int32_t attributes = item.GetAttributeCount();
  window.position = {120, 130};
  panel->flags.collapsed = true;
  window.SaveState(item);
  EXPECT_EQ(item.GetAttributeCount(), attributes);
  EXPECT_EQ(Attribute(item, "windowposx"), "120");
  ASSERT_EQ(item.GetSubItemCount(), 1);
  EXPECT_EQ(Attribute(*item.GetSubItemAt(0), "collapsed"), "1");
}

TEST_F(StateTest, CaptionButtonValuesReadNonZeroAsOn) {
  struct Case {
    const char* text;
    bool on;
  };
  // The text is read as a whole integer: 256 counts as on, although its lowest byte is 0. Text
  // that is no number reads as 0.
  const Case cases[] = {{"257", true}, {"1", true}, {"-1", true}, {"0", false}, {"abc", false}, {"256", true}};
  for (const Case& c : cases) {
    // Starts in the opposite state, so each case passes only if the load really switches the
    // button.
    Switch button("pin", !c.on);
    MXMLItem item(MString("x"));
    item.SetAttribute(MString("pin"), MString(c.text));
    LoadCaptionButtonState(button, item);
    EXPECT_EQ(button.IsSwitchedOn(), c.on) << c.text;
  }
  // Unchanged values are not written back.
  Switch button("pin", true);
  MXMLItem item(MString("x"));
  item.SetAttribute(MString("pin"), MString("1"));
  LoadCaptionButtonState(button, item);
  EXPECT_EQ(button.writes, 0);
}

TEST_F(StateTest, WithoutSaveSubControlStateButtonsAreWrittenButNotRead) {
  Win window("W");
  Make(window);
  MControl* panel = new MControl(&window, MString("panel"));
  auto* button = new Switch("pin", false);
  panel->AddOwnedObject(button);
  // The flag affects loading alone: the save still writes 0, and the 1 put in its place is ignored
  // until the flag is set again.
  panel->flags.savesubcontrolstate = false;
  MXMLItem item(MString("panel"));
  panel->SaveState(item);
  EXPECT_EQ(Attribute(item, "pin"), "0");
  item.SetAttribute(MString("pin"), MString("1"));
  panel->LoadState(item);
  EXPECT_FALSE(button->IsSwitchedOn());
  panel->flags.savesubcontrolstate = true;
  panel->LoadState(item);
  EXPECT_TRUE(button->IsSwitchedOn());
}

// --- the file ---------------------------------------------------------------------------------------

TEST_F(StateTest, AWindowWritesItsFileWithSortedAttributes) {
  Win window("W");
  Make(window);
  window.SaveStateFile();
  const std::string text = ReadFile(StateFile("W"));
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.find("encoding=\"utf-8\""), std::string::npos);
  const size_t root = text.find("<ControlState");
  const size_t px = text.find("windowposx=\"100\""), py = text.find("windowposy=\"100\"");
  const size_t sx = text.find("windowsizex=\"400\""), sy = text.find("windowsizey=\"300\"");
  ASSERT_NE(root, std::string::npos);
  // Must come before the order check: npos is the largest size_t, so a missing last attribute
  // would pass as being in order.
  ASSERT_TRUE(px != std::string::npos && py != std::string::npos && sx != std::string::npos && sy != std::string::npos)
      << text;
  // Sorted by name, the position comes before the size and x before y.
  EXPECT_TRUE(root < px && px < py && py < sx && sx < sy) << text;
  // Compact: no line breaks inside the document.
  std::string body = text.substr(root);
  while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) body.pop_back();
  EXPECT_EQ(body.find('\n'), std::string::npos) << text;
}

TEST_F(StateTest, IdsThatAreNoPlainFileNamesWriteNoFile) {
  // Separators of either kind, a control character, the empty name and the two dot names are all
  // refused.
  const char* ids[] = {"../x", "a/b", "", ".", "..", "a\\b", "tab\tname"};
  for (const char* id : ids) {
    Win window("W");
    Make(window);
    // Replaced after Make, so the window itself is an ordinary one and only the path lookup sees
    // the odd id.
    window.id = MString(id);
    EXPECT_TRUE(window.GetStateFilePath().IsEmpty()) << id;
    window.SaveStateFile();
  }
  // Searches the whole home and not just the data folder, since an id like ../x would lead out of
  // that folder.
  const std::filesystem::path home(Home());
  int32_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
    if (entry.path().extension() == ".winstate") ++files;
  EXPECT_EQ(files, 0);
}

TEST_F(StateTest, ClosingWithCancelUnderSaveOnlyOnOKKeepsTheOldFile) {
  Win window("W");
  Make(window);
  window.SaveStateFile();
  const std::string before = ReadFile(StateFile("W"));
  // A changed position makes any save visible in the file.
  window.position = {300, 300};
  window.coreFlags.saveOnlyOnOK = true;
  // Result 2 is the cancel and must not save; result 1, set below, is the OK that does.
  window.modalResult = 2;
  window.CloseWindow();
  EXPECT_EQ(ReadFile(StateFile("W")), before);
  window.modalResult = 1;
  window.CloseWindow();
  EXPECT_NE(ReadFile(StateFile("W")).find("windowposx=\"300\""), std::string::npos);
}

TEST_F(StateTest, AnInterruptedWriteLeavesTheOldFileWhole) {
  Win window("W");
  Make(window);
  // Forty panels make the file far longer than the limit set below, so the write is sure to be cut
  // off.
  for (int i = 0; i < 40; ++i) {
    MControl* panel = new MControl(&window, MString("p") + MString::FromInteger(i));
    panel->flags.collapsable = true;
  }
  window.SaveStateFile();
  const std::string before = ReadFile(StateFile("W"));
  ASSERT_GT(before.size(), 200u);
  window.position = {300, 300};
  // No file may grow beyond 64 bytes: the new one is never complete, so it
  // is never renamed over the old one.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default this signal ends the process. Ignored, it lets the write past the limit fail with
  // an error, so it has to be set before the limit.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Just the soft limit is lowered; the hard one stays, so the old value can be put back.
  small.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  window.SaveStateFile();
  // The limit holds for the whole process, test output included, so it is lifted before anything
  // else is written.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(ReadFile(StateFile("W")), before);
  int32_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(DataFolder())) files += entry.is_regular_file();
  // One regular file means that the partly written one was removed as well.
  EXPECT_EQ(files, 1);
}

TEST_F(StateTest, AFileThatDoesNotParseOrIsTooLargeAppliesNothing) {
  Win window("W");
  Make(window);
  MControl* panel = new MControl(&window, MString("panel"));
  panel->flags.collapsable = true;
  // WriteFile takes a path relative to the home, so the home and the slash after it are cut off.
  // The panel element is complete here, but the document breaks off later, so nothing may be
  // applied before all of it has parsed.
  WriteFile(StateFile("W").substr(Home().size() + 1), "<ControlState><panel collapsed=\"1\"/><broken");
  window.LoadStateFile();
  EXPECT_FALSE(panel->flags.collapsed);
  std::string large = "<ControlState><panel collapsed=\"1\"/>";
  // Adds 1048576 spaces. The document stays well formed, so its size is the sole reason to refuse
  // it.
  large += std::string(1 << 20, ' ');
  large += "</ControlState>";
  WriteFile(StateFile("W").substr(Home().size() + 1), large);
  window.LoadStateFile();
  EXPECT_FALSE(panel->flags.collapsed);
  // The same content in a small file is applied, which shows that the refusals above were not due
  // to the panel element.
  WriteFile(StateFile("W").substr(Home().size() + 1), "<ControlState><panel collapsed=\"1\"/></ControlState>");
  window.LoadStateFile();
  EXPECT_TRUE(panel->flags.collapsed);
}

// --- what LoadState restores --------------------------------------------------------------------

TEST_F(StateTest, AMaximizedFileMaximizesAndReadsNoPosition) {
  Win window("W");
  Make(window);
  MXMLItem item(MString("ControlState"));
  item.SetAttribute(MString("maximized"), MString("1"));
  item.SetAttribute(MString("windowposx"), MString("700"));
  window.LoadState(item);
  EXPECT_TRUE(system->IsWindowMaximized(window));
  // Maximizing counts as a restored placement, though the stored position is not read.
  EXPECT_TRUE(window.coreFlags.placementRestored);
  system->RestoreWindow(window);
  EXPECT_NE(window.position.x, 700);
}

TEST_F(StateTest, NoSavedPositionRestoresNothingAndTheWindowIsCentred) {
  Win window("W");
  Make(window, {5, 5}, {400, 300});
  WriteFile(StateFile("W").substr(Home().size() + 1),
            "<ControlState windowposx=\"2147483647\" windowposy=\"7\" windowsizex=\"900\"/>");
  // Lets OpenWindow detect the minimal size, so the width of the window is not known in advance
  // and is read back below.
  window.coreFlags.minimalSizeDetected = false;
  window.OpenWindow();
  // The largest 32-bit value as x stands for no saved position, and the y and the width next to it
  // are then ignored too. The file still counts as loaded.
  EXPECT_FALSE(window.coreFlags.placementRestored);
  EXPECT_TRUE(window.coreFlags.stateLoaded);
  // Centred on the work area with the detected (minimal) size.
  const Point extent{window.GetCurrentWidth(), window.GetCurrentHeight()};
  // The work area's last pixel is (1599, 999), and halving that gives (799, 499). A window 400
  // wide would start at 799 - 200 = 599.
  EXPECT_EQ(window.position, (Point{799 - extent.x / 2, 499 - extent.y / 2}));
}

TEST_F(StateTest, ARestoredPlacementIsNotCentred) {
  Win window("W");
  Make(window, {5, 5}, {400, 300});
  WriteFile(StateFile("W").substr(Home().size() + 1),
            "<ControlState windowposx=\"33\" windowposy=\"44\" windowsizex=\"400\" windowsizey=\"300\"/>");
  window.OpenWindow();
  EXPECT_TRUE(window.coreFlags.placementRestored);
  EXPECT_EQ(window.position, (Point{33, 44}));
  // The native window has to follow too, not just the control's own position.
  EXPECT_EQ(backend->get_rect(system->GetWindowId(&window)).left, 33);
}

TEST_F(StateTest, SavedPlacementIsShiftedIntoTheWorkAreaOrRejected) {
  struct Case {
    const char* what;
    int32_t x, y, w, h;
    Point position, size;
  };
  // The window was at (100, 100), 400 x 300; the work area is 1600 x 1000.
  const Case cases[] = {
      {"left of the work area", -50, 100, 400, 300, {0, 100}, {400, 300}},
      {"right edge 30 out", 1230, 100, 400, 300, {1200, 100}, {400, 300}},
      {"wider than the work area", 0, 0, 2000, 300, {0, 0}, {1600, 300}},
      {"bottom edge 10 out", 0, 710, 400, 300, {0, 700}, {400, 300}},
      {"far left: rejected", -1601, 5, 500, 200, {100, 100}, {400, 300}},
      {"far down: rejected", 5, 1702, 500, 300, {100, 100}, {400, 300}},
  };
  // A new window for each case, so a rejected one is compared with the starting placement. For
  // 1230 the right edge is 1630, 30 too far, so x becomes 1200; a width of 2000 is cut to 1600. A
  // rejected placement drops the size as well: 500 by 200 is not taken over.
  for (const Case& c : cases) {
    Win window("W");
    Make(window);
    MXMLItem item(MString("ControlState"));
    item.SetIntAttribute(MString("windowposx"), c.x);
    item.SetIntAttribute(MString("windowposy"), c.y);
    item.SetIntAttribute(MString("windowsizex"), c.w);
    item.SetIntAttribute(MString("windowsizey"), c.h);
    window.LoadState(item);
    EXPECT_EQ(window.position, c.position) << c.what;
    EXPECT_EQ(window.size, c.size) << c.what;
  }
}

TEST_F(StateTest, SubElementsAreFoundWithoutCaseAndAMissingOneKeepsTheState) {
  Win window("W");
  Make(window);
  MControl* found = new MControl(&window, MString("Panel"));
  found->flags.collapsable = true;
  MControl* missing = new MControl(&window, MString("other"));
  missing->flags.collapsable = true;
  // Starts collapsed, the opposite of the usual default, so a load that resets controls without a
  // sub item would be noticed.
  missing->flags.collapsed = true;
  MXMLItem item(MString("ControlState"));
  // Differs from the control's name Panel in case only, and still has to be matched to it.
  MXMLItem* sub = item.GetOrAddSubItem(MString("panel"));
  sub->SetAttribute(MString("collapsed"), MString("1"));
  window.LoadState(item);
  EXPECT_TRUE(found->flags.collapsed);
  EXPECT_TRUE(missing->flags.collapsed);
}

}  // namespace
}  // namespace vellisant::test
