// The preset bar in a host control's caption: its buttons, the Presets
// click (window or, with Ctrl held, a random preset), the arrows, the
// preset menu and the Random button, on the off-screen backend with the
// presets file in a temporary folder.

#include "PresetWindowFixture.h"
#include "controls/buttons/MCaptionButton.h"
#include "lists/MMenu.h"
#include "presets/editor/MPresetBarT.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace vellisant::test;
using presettest::FakeSubject;
using Manager = MPresetManagerT<FakeSubject>;

constexpr uint32_t kCtrl = 16;

const char* const kPresetsHelp =
    "<name>Presets button</name> displays a window where you can load and manage available presets. Hold "
    "<control>Ctrl</control> to load a random preset instead.";
const char* const kPreviousHelp = "<name><img icon=left> button</name> loads previous preset.";
const char* const kNextHelp = "<name><img icon=right> button</name> loads next preset.";
const char* const kRandomHelp = "<name>Random button</name> generates random settings using existing presets.";

// A window whose caption shows the bar.
class Host : public MControl {
 public:
  Host() : MControl(nullptr, MString("host")) { InitAsWindow(nullptr, MString(), false, {200, 200}, {400, 300}); }
};

class PresetBarTest : public PresetWindowTest {
 protected:
  void SetUp() override {
    // The bar has to be installed for the subject type before a test asks its manager for buttons.
    InstallPresetBar<FakeSubject>();
    PresetWindowTest::SetUp();
    host = new Host;
  }
  void TearDown() override {
    // The manager lets go of its preset window first, while the host and the window system are
    // still there.
    manager.SetPresetWindow(nullptr);
    delete host;
    PresetWindowTest::TearDown();
  }

  std::vector<MCaptionButton*> Buttons() const {
    std::vector<MCaptionButton*> buttons;
    // The order of the owned objects is the order in which the buttons were made, so tests can
    // compare it directly; objects of other kinds are skipped.
    for (int32_t i = 0; i < host->ownedObjects.GetCount(); ++i)
      if (auto* b = dynamic_cast<MCaptionButton*>(host->ownedObjects.GetAt(i))) buttons.push_back(b);
    return buttons;
  }
  MCaptionButton* Button(const char* name) const {
    // The button is looked up anew for each click, because tests delete and remake the buttons
    // between rounds.
    for (MCaptionButton* b : Buttons())
      if (Text(b->name) == name) return b;
    return nullptr;
  }
  // The caption's click as it comes: from the caption's own button
  // control, without modifiers.
  void Click(const char* name) {
    MCaptionButton* button = Button(name);
    ASSERT_NE(button, nullptr) << name;
    // The event names an unrelated control as its source, so when a test later finds the host as
    // requester, it must have come from the creation of the buttons and not from the click.
    Probe stranger(nullptr);
    button->onClick.Fire(MOnItemParams<MCaptionButton*>{nullptr, &stranger, button});
    Deliver();
  }
  // Clicks "presetbutton" of a menu bar and, inside the menu, picks the
  // row (or presses Escape for -1); keeps the rows' captions.
  void ChooseFromMenu(int32_t row) {
    menuRows.clear();
    menuShown = false;
    // The step is prepared before the click, because the menu runs a modal loop and Click returns
    // only after the menu has closed.
    During<MMenu>([this, row](MMenu& menu) {
      menuShown = true;
      // The command rows by their values: their captions are mark-up.
      for (int32_t i = 0; i < menu.GetCount(); ++i) {
        const MMenuItem& item = *(*menu.items)[i];
        // Values below 100000 are preset rows and are kept by caption; the others become "=" and
        // the number. "Close" carries kNoValue, which reads as -1 when taken as a signed number.
        menuRows.push_back(item.value < 100000 ? Caption(item.content) : "=" + std::to_string(int64_t(item.value)));
      }
      if (row < 0) {
        Key(menu, kEscape);
        return;
      }
      menu.selectedIndex = row;
      Key(menu, kEnter);
    });
    Click("presetbutton");
    // If no menu opened, the step is still waiting; clearing it keeps it from acting on a later
    // menu.
    script.step = nullptr;
  }
  std::vector<std::string> Names() const { return subject.names; }

  Host* host = nullptr;
  std::vector<std::string> menuRows;
  bool menuShown = false;
};

// The presets have the indexes 0 to 2, and the expected steps and menu rows in the tests below are
// counted from that.
const char* const kThree = "<Fakepresets><preset name=\"A\"/><preset name=\"B\"/><preset name=\"C\"/></Fakepresets>";

TEST_F(PresetBarTest, TheBarsButtonsTheirFacesHelpAndGroupEnds) {
  struct Case {
    const char* name;
    bool random;
    bool withCaptionAndArrows;
    // An entry such as "presetnext:1" is the button's name followed by 1 if it carries the gap
    // flag and 0 if not.
    std::vector<std::string> buttons;  // name:gap
  };
  const std::vector<Case> cases = {
      {"caption and arrows", false, true, {"presetbutton:0", "presetprevious:0", "presetnext:1"}},
      {"the icon alone", false, false, {"presetbutton:1"}},
      {"Random before the bar", true, true, {"Random:1", "presetbutton:0", "presetprevious:0", "presetnext:1"}},
      {"the group panel's Random and icon", true, false, {"Random:1", "presetbutton:1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The host is shared by all cases, so the buttons of the previous one have to go first.
    host->DeleteCaptionButtons();
    if (c.random) {
      ASSERT_NE(manager.CreateRandomButton(host), nullptr);
    }
    // The first flag adds the caption text and the two arrows. The second decides what a click on
    // the button does: false opens the window, true the menu.
    MCaptionButton* returned = manager.CreatePresetButtons(host, c.withCaptionAndArrows, false);
    std::vector<std::string> shown;
    for (MCaptionButton* b : Buttons()) {
      shown.push_back(Text(b->name) + ((b->flags & MCaptionButton::kGapBefore) != 0 ? ":1" : ":0"));
      EXPECT_FALSE(b->IsSwitchable());
      EXPECT_TRUE(b->IsCaptionButtonVisible());
    }
    EXPECT_EQ(shown, c.buttons);
    // The call returns the Presets button itself, not the last button it made.
    EXPECT_EQ(returned, Button("presetbutton"));

    const MContentData& presets = Button("presetbutton")->content.GetData();
    EXPECT_EQ(presets.imageMode, MContentData::kIconImage);
    EXPECT_EQ(presets.imageNumber, int32_t(MStdIcon::Process));
    EXPECT_EQ(Text(presets.GetText()), c.withCaptionAndArrows ? "Presets" : "");
    if (c.withCaptionAndArrows) {
      EXPECT_EQ(presets.iconPosition, MContentData::kLeftOfText);
    }
    EXPECT_EQ(Text(Button("presetbutton")->help), kPresetsHelp);
    if (c.withCaptionAndArrows) {
      EXPECT_EQ(Button("presetprevious")->content.GetData().imageNumber, int32_t(MStdIcon::Left));
      EXPECT_EQ(Button("presetnext")->content.GetData().imageNumber, int32_t(MStdIcon::Right));
      EXPECT_EQ(Text(Button("presetprevious")->help), kPreviousHelp);
      EXPECT_EQ(Text(Button("presetnext")->help), kNextHelp);
    }
    if (c.random) {
      EXPECT_EQ(Text(Button("Random")->content.GetData().GetText()), "Random");
      EXPECT_EQ(Button("Random")->content.GetData().textFlags, 24);
      EXPECT_EQ(Text(Button("Random")->help), kRandomHelp);
    }
  }
}

TEST_F(PresetBarTest, ASecondPresetsClickReplacesTheWindowNeverTwo) {
  WriteFile(kThree);
  manager.CreatePresetButtons(host, true, false);
  // The host is a window too, so only the difference from this count is meaningful.
  const int32_t before = context->GetWindowCount();
  Click("presetbutton");
  MObject* first = manager.GetPresetWindow();
  ASSERT_NE(dynamic_cast<PlainWindow*>(first), nullptr);
  EXPECT_EQ(context->GetWindowCount(), before + 1);
  EXPECT_TRUE(system->IsWindowVisible(*static_cast<PlainWindow*>(first)));

  Click("presetbutton");
  auto* second = dynamic_cast<PlainWindow*>(manager.GetPresetWindow());
  ASSERT_NE(second, nullptr);
  // The first window may be gone by now, so its pointer is only compared and not used.
  EXPECT_NE(static_cast<MObject*>(second), first);
  // The count did not grow, so the old window was closed when the new one came.
  EXPECT_EQ(context->GetWindowCount(), before + 1);
  EXPECT_TRUE(system->IsWindowVisible(*second));
  EXPECT_TRUE(subject.loaded.empty());
}

TEST_F(PresetBarTest, CtrlHeldWhenTheHandlerRunsLoadsARandomPresetAndNothingElse) {
  struct Case {
    const char* name;
    const char* file;  // null: none
    size_t loads;
  };
  const std::vector<Case> cases = {
      {"three presets", kThree, 1},
      {"no preset", "<Fakepresets/>", 0},
      {"no file", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    subject.loaded.clear();
    subject.requesters.clear();
    // The file of the previous case is removed, otherwise the case without a file would find it.
    std::filesystem::remove(FilePath());
    if (c.file != nullptr) WriteFile(c.file);
    host->DeleteCaptionButtons();
    manager.CreatePresetButtons(host, true, false);
    // The click itself carries no modifier; the keyboard has Ctrl down.
    backend->set_modifiers(kCtrl);
    Click("presetbutton");
    // The modifier is taken back before the checks so that it does not reach the next click.
    backend->set_modifiers(0);
    EXPECT_EQ(subject.loaded.size(), c.loads);
    if (c.loads > 0) {
      EXPECT_EQ(subject.requesters.back(), host);
    }
    // Even with nothing to load, Ctrl does not fall back to opening the window.
    EXPECT_EQ(manager.GetPresetWindow(), nullptr);
  }
}

TEST_F(PresetBarTest, TheArrowsStepEachManagersOwnIndexAndDoNothingWithoutPresets) {
  WriteFile(kThree);
  FakeSubject otherSubject;
  Manager other;
  // With the same id both managers read the same presets file, but each has its own subject and
  // its own index.
  other.SetId(MString("Fake"));
  other.SetOwner(&otherSubject);
  Host otherHost;
  manager.CreatePresetButtons(host, true, false);
  other.CreatePresetButtons(&otherHost, true, false);

  // From a fresh manager: next gives the second, previous from there the
  // first, previous again wraps to the last.
  Click("presetnext");
  Click("presetprevious");
  Click("presetprevious");
  // The index starts at 0: next goes to 1 (B), previous back to 0 (A), and previous from 0 wraps
  // to 2 (C).
  EXPECT_EQ(Names(), (std::vector<std::string>{"B", "A", "C"}));
  EXPECT_EQ(manager.GetCurrentPreset(), 2);
  EXPECT_EQ(subject.requesters, (std::vector<MObject*>{host, host, host}));
  EXPECT_EQ(other.GetCurrentPreset(), 0);
  EXPECT_TRUE(otherSubject.loaded.empty());

  // The file is replaced between clicks, and the arrows must work with the new contents: one
  // folder and no preset at all.
  WriteFile("<Fakepresets><Directory Name=\"empty\"/></Fakepresets>");
  subject.names.clear();
  Click("presetnext");
  Click("presetprevious");
  EXPECT_TRUE(Names().empty());
  // The index keeps its last value although the list is now empty.
  EXPECT_EQ(manager.GetCurrentPreset(), 2);
}

TEST_F(PresetBarTest, TheMenuListsTheTopLevelPresetsThenAddEditClose) {
  struct Case {
    const char* name;
    const char* file;
    std::vector<std::string> rows;
  };
  // The command rows are Add (100001), Edit (100000) and Close (-1), in this order. In the last
  // case an empty name gives the substitute text and a missing one an empty row. The element
  // "presets" is no preset, and the root may have any name.
  const std::vector<Case> cases = {
      {"no top-level preset", "<Fakepresets/>", {"=100001", "=100000", "=-1"}},
      {"presets only in folders",
       "<Fakepresets><Directory Name=\"x\"><preset name=\"A\"/></Directory></Fakepresets>",
       {"=100001", "=100000", "=-1"}},
      {"file order, any case, empty and missing names, folders left out",
       "<other><preset name=\"Z\"/><Directory Name=\"x\"><preset name=\"In\"/></Directory><Preset name=\"b\"/>"
       "<preset name=\"\"/><preset/><presets name=\"no\"/></other>",
       {"Z", "b", "Unnamed preset", "", "=100001", "=100000", "=-1"}},
  };
  manager.CreatePresetButtons(host, true, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(c.file);
    const std::string before = ReadPresetsFile();
    ChooseFromMenu(-1);
    // This tells a menu without the expected rows from a click that opened no menu.
    ASSERT_TRUE(menuShown);
    EXPECT_EQ(menuRows, c.rows);
    // Dismissed: nothing loaded, opened or written.
    EXPECT_TRUE(subject.loaded.empty());
    EXPECT_EQ(manager.GetPresetWindow(), nullptr);
    EXPECT_EQ(ReadPresetsFile(), before);
  }
}

TEST_F(PresetBarTest, TheMenusChoices) {
  manager.CreatePresetButtons(host, true, true);
  WriteFile(kThree);
  const std::string before = ReadPresetsFile();

  // "Close" (row 3 + 2) changes nothing.
  ChooseFromMenu(5);
  EXPECT_TRUE(subject.loaded.empty());
  EXPECT_EQ(manager.GetPresetWindow(), nullptr);
  EXPECT_EQ(ReadPresetsFile(), before);

  // A preset row loads it, for the host, and leaves the index: next steps
  // from the preset current before.
  ChooseFromMenu(2);
  EXPECT_EQ(Names(), (std::vector<std::string>{"C"}));
  EXPECT_EQ(subject.requesters, (std::vector<MObject*>{host}));
  EXPECT_EQ(manager.GetCurrentPreset(), 0);
  EXPECT_EQ(manager.GetPresetWindow(), nullptr);
  // The step starts from index 0 and so loads B; had the menu choice moved the index to C, it
  // would have wrapped to A.
  manager.StepPreset(+1, host);
  EXPECT_EQ(Names(), (std::vector<std::string>{"C", "B"}));

  // "Edit" opens the window, and again replaces the one held.
  ChooseFromMenu(4);
  MObject* first = manager.GetPresetWindow();
  ASSERT_NE(dynamic_cast<PlainWindow*>(first), nullptr);
  // Counted with one window already open, so an equal count afterwards means replacement.
  const int32_t windows = context->GetWindowCount();
  ChooseFromMenu(4);
  ASSERT_NE(dynamic_cast<PlainWindow*>(manager.GetPresetWindow()), nullptr);
  EXPECT_NE(manager.GetPresetWindow(), first);
  EXPECT_EQ(context->GetWindowCount(), windows);
  // The window is released here so that the last check of the test can show that "Add" opens none.
  manager.SetPresetWindow(nullptr);

  // "Add" cancelled leaves the file; stored, the preset comes last.
  const std::string beforeAdd = ReadPresetsFile();
  // The store step now returns false, which must end the whole action before anything is written.
  subject.cancelStore = true;
  ChooseFromMenu(3);
  EXPECT_EQ(ReadPresetsFile(), beforeAdd);
  subject.cancelStore = false;
  subject.settings = "new";
  ChooseFromMenu(3);
  MXMLItem root{MString()};
  MPresetItemList list;
  ASSERT_TRUE(manager.ReadPresetList(root, list));
  // The file is read again from disk: three old presets and the new one, which has index 3.
  ASSERT_EQ(list.GetCount(), 4);
  EXPECT_EQ(Text(list[3]->GetAttributeOrDefault("value", "")), "new");
  EXPECT_EQ(manager.GetPresetWindow(), nullptr);
}

TEST_F(PresetBarTest, WithoutAReadableFileTheMenuClickOpensTheWindowAtOnce) {
  manager.CreatePresetButtons(host, true, true);
  // The cast gives both elements the type const char*; with a bare nullptr the list would have no
  // common type to deduce.
  for (const char* file : {static_cast<const char*>(nullptr), "<Fakepresets><preset"}) {
    SCOPED_TRACE(file == nullptr ? "no file" : "unparsable");
    std::filesystem::remove(FilePath());
    // The base class function takes a path below the home folder, whereas the fixture's own
    // WriteFile takes only the contents.
    if (file != nullptr) TempHome::WriteFile("presets/Fakepresets.xml", file);
    // The window of the previous round is dropped, otherwise the last check could be met by it.
    manager.SetPresetWindow(nullptr);
    // A menu would run a modal loop: closed at once, it is seen here.
    bool modal = false;
    system->beforeModalLoop = [&] {
      modal = true;
      script.Post([this] {
        if (auto* menu = DialogTest::Open<MMenu>()) menu->CloseWithResult(kStillOpen);
      });
    };
    Click("presetbutton");
    // The hook refers to the local variable "modal" and has to be removed before that goes out of
    // scope.
    system->beforeModalLoop = nullptr;
    EXPECT_FALSE(modal);
    EXPECT_NE(dynamic_cast<PlainWindow*>(manager.GetPresetWindow()), nullptr);
  }
}

TEST_F(PresetBarTest, TheRandomButtonMixesPresetsOfTheRandomizerFolder) {
  // One preset lies outside the Randomizer folder and two inside it, each with its own x.
  WriteFile(
      "<Fakepresets><preset name=\"top\" x=\"9\"/><Directory Name=\"Randomizer\"><preset name=\"a\" x=\"1\"/>"
      "<preset name=\"b\" x=\"2\"/></Directory></Fakepresets>");
  manager.CreateRandomButton(host);
  manager.CreatePresetButtons(host, true, false);
  const std::string before = ReadPresetsFile();
  Click("Random");
  // The mixed settings arrive as a single load, and the index and the file stay as they were.
  EXPECT_EQ(subject.loaded.size(), 1u);
  EXPECT_EQ(manager.GetCurrentPreset(), 0);
  EXPECT_EQ(ReadPresetsFile(), before);
  EXPECT_EQ(manager.GetPresetWindow(), nullptr);
}

TEST_F(PresetBarTest, AddTellsWhenTheFileItStoredIntoHadBecomeUnreadable) {
  // The fake replaces the real user interface, so the error is recorded and the test can go on
  // without a message window.
  presettest::FakeUserInterface ui;
  manager.CreatePresetButtons(host, true, true);
  WriteFile(kThree);
  const std::string broken = "<Fakepresets><preset";
  During<MMenu>([&](MMenu& menu) {
    // Written elsewhere while the menu is open.
    TempHome::WriteFile("presets/Fakepresets.xml", broken);
    // The rows were made from the three readable presets, so "Add" is still row 3 although the
    // file has changed since.
    menu.selectedIndex = 3;
    Key(menu, kEnter);
  });
  Click("presetbutton");
  ASSERT_EQ(ui.errors.size(), 1u);
  EXPECT_EQ(ui.errors[0], "The presets file could not be read. It has been kept as \"" + FilePath() +
                              ".broken\" and a new presets file has been started.");
  EXPECT_EQ(ui.owners.back(), host);
  EXPECT_EQ(ReadFile(FilePath() + ".broken"), broken);
  MXMLItem root{MString()};
  MPresetItemList list;
  ASSERT_TRUE(manager.ReadPresetList(root, list));
  // The new file holds only the added preset; A, B and C were already lost when the broken text
  // replaced them.
  EXPECT_EQ(list.GetCount(), 1);
}

// Row values stop below "Edit"'s: a file of more top-level presets lists
// the first 99 999.
TEST_F(PresetBarTest, TheMenuListsAtMostTheFirst99999Presets) {
  std::string file = "<Fakepresets>";
  // Two presets more than the menu can list.
  for (int i = 0; i < 100001; ++i) file += "<preset/>";
  WriteFile(file + "</Fakepresets>");
  manager.CreatePresetButtons(host, true, true);
  std::vector<uint64_t> tail;
  int32_t count = 0;
  During<MMenu>([&](MMenu& menu) {
    count = menu.GetCount();
    // The last four rows are the final preset and the three commands. They are copied here because
    // the menu is gone once the click returns.
    for (int32_t i = count - 4; i < count; ++i) tail.push_back((*menu.items)[i]->value);
    Key(menu, kEscape);
  });
  Click("presetbutton");
  EXPECT_EQ(count, 99999 + 3);
  // Row values count from 0, so the 99999th preset has 99998 and all of them stay below 100000,
  // the value of "Edit". One row too many would soon make a preset indistinguishable from a
  // command.
  EXPECT_EQ(tail, (std::vector<uint64_t>{99998, 100001, 100000, MMenuItem::kNoValue}));
}

}  // namespace
