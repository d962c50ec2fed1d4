/*
 * Tests the style configuration windows, both the plain one with its Load and Save buttons and the
 * textured one with a style list and size trackers. During takes a callback that works on the
 * window, and the Configure call after it opens the window and runs that callback. Changes reach
 * the live style at once, so the tests read the style itself through Marker, Stored and
 * Definition, and Cancel has to put the opening state back. File dialogs and error windows are
 * replaced by recorders that the fixture installs globally and removes again. The later tests
 * cover presets of the four main colours, plain and packed.
 */
#include "controls/buttons/MButton.h"
#include "controls/buttons/MColorButton.h"
#include "controls/content/MControlContent.h"
#include "controls/content/MPanel.h"
#include "controls/core/MControlDialogs.h"
#include "controls/values/MTracker.h"
#include "dialogs/DialogFixture.h"
#include "dialogs/MFileQuery.h"
#include "editors/styles/MBaseStyleConfiguration.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MEventProcessor.h"
#include "graphics/MBitmap.h"
#include "streams/MMemoryStream.h"
#include "streams/module/MResourcePack.h"
#include "streams/xml/MXMLItem.h"
#include "support/Unavailable.h"
#include "windowing/styles/MStyleDefinitionFile.h"
#include "windowing/styles/MTexturedStyle.h"
#include "windowing/styles/StyleDefinitionFixture.h"

#include <array>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vellisant::test {
namespace {

MString S(const std::string& text) { return MString::CreateCopy(text.c_str()); }

// The error windows of the controls' seam, recorded instead of shown.
class RecordedErrors final : public MControlDialogs {
 public:
  void ShowHelpWindow(MControl&) override {}
  // Questions are answered with yes and text entry is refused, so no test waits for a user. Only
  // the text of an error is kept, not its title.
  bool AskYesNo(MControl*, const MString&, const MString&) override { return true; }
  void ShowError(MControl*, const MString&, const MString& message) override { messages.push_back(Text(message)); }
  bool EnterText(MControl*, const MString&, const MString&, MString&) override { return false; }
  std::vector<std::string> messages;
};

// A file dialog that answers the next path (empty: the user cancels) and
// records what it was asked.
struct AskedDialog {
  std::string id, title, filter, extensions;
  uint32_t options = 0;
};
// One object serves both queries, so the requests to open and to save end up in a single list in
// the order they were made.
class ScriptedFileDialog final : public MOpenFileQuery, public MSaveFileQuery {
 public:
  bool AskOpenPath(MControl*, const MFileRequest& r, MString& path) override {
    asked.push_back({Text(r.dialogID), Text(r.title), Text(r.filterDescription), Text(r.extensions), r.options});
    return Answer(path);
  }
  bool AskSavePath(MControl*, const MFileRequest& r, MString& path) override {
    asked.push_back({Text(r.dialogID), Text(r.title), Text(r.filterDescription), Text(r.extensions), r.options});
    return Answer(path);
  }
  // The path is not used up by an answer. It serves each further request until a test changes or
  // clears it, so one assignment can cover a save and the load that follows.
  bool Answer(MString& path) {
    if (next.empty()) return false;
    path = S(next);
    return true;
  }
  std::string next;
  std::vector<AskedDialog> asked;
};

// A textured style whose definition a test can take away and give back.
class DetachableStyle final : public MTexturedStyle {
 public:
  // Moving the pointer out leaves the style without a definition until GiveBack returns it. The
  // caller holds the pack in the meantime.
  std::shared_ptr<MResourcePack> TakeDefinition() { return std::move(resources_); }
  void GiveBack(std::shared_ptr<MResourcePack> pack) { resources_ = std::move(pack); }
};

// A top-level window of a style that counts its updates.
class StyledWindow final : public MControlBase {
 public:
  // It has no parent and carries the given style, so once added to the context it is one more
  // window that a change of the style has to reach.
  explicit StyledWindow(MStyle* own) : MControlBase(nullptr, MString()) {
    style = own;
    windowLock = new MERWLock;
  }
  // A restyled window has its minimal size invalidated, and this override counts those calls
  // instead of doing any layout.
  void InvalidateMinimalSize() override { ++updates; }
  int updates = 0;
};

// Records the sources of the notifications it receives.
class NotifyLog : public MEventTarget {
 public:
  void On(MOnNotifyParams& params) { sources.push_back(params.source); }
  std::vector<MObject*> sources;
};

// A textured style over a temporary styles folder with "Default" and
// "Blue", told apart by the root attribute "marker", configured to "Blue".
class StyleConfigurationTest : public DialogTest {
 protected:
  void SetUp() override {
    // The font is checked before the base set-up, so a test that is skipped here has no context
    // yet. TearDown relies on that.
    if (!std::filesystem::exists(kDejaVuSans)) VELLISANT_UNAVAILABLE("fonts-dejavu-core is not installed");
    DialogTest::SetUp();
    // The installed pointers lead to members of the fixture, so TearDown has to clear them before
    // the fixture is destroyed.
    SetControlDialogs(&errors);
    SetOpenFileQuery(&files);
    SetSaveFileQuery(&files);
    MBaseStyleConfiguration::Install();
  }
  void TearDown() override {
    SetStyleConfigurators(nullptr, nullptr);
    SetOpenFileQuery(nullptr);
    SetSaveFileQuery(nullptr);
    SetControlDialogs(nullptr);
    // GoogleTest runs TearDown even after a skipped SetUp. The context is then still null and
    // there is nothing for the base class to take down.
    if (context != nullptr) DialogTest::TearDown();
  }
  MStyle* MakeStyle() override {
    // The folder comes first because WriteStyle writes into it, and both files must exist before
    // LoadConfiguration looks for "Blue".
    folder = Home() + "/styles";
    WriteStyle("Default", "default");
    WriteStyle("Blue", "blue");
    style = new DetachableStyle;
    style->SetStylesFolder(S(folder));
    MXMLItem configuration(MString("StyleConfiguration"));
    configuration.SetAttribute(MString("Style"), MString("Blue"));
    style->LoadConfiguration(configuration);
    return style;
  }
  // Writes to the current folder under the style's name. A second call with the same name replaces
  // the file, and a test that changes the folder first writes elsewhere. The four colours are the
  // same in all styles, so only the marker tells them apart.
  void WriteStyle(const std::string& name, const std::string& marker) {
    StyleDefinition d;
    d.rootAttributes = "marker=\"" + marker +
                       "\" maincolor0=\"102030FF\" maincolor1=\"405060FF\" maincolor2=\"708090FF\""
                       " maincolor3=\"A0B0C0FF\"";
    d.WriteTo(folder + "/" + name + ".qrf");
  }
  std::string Marker() {
    MXMLItem& root = style->GetStyleResources();
    // GetAttribute without a name returns the attribute that HasAttribute has just found, so the
    // order of the two calls matters.
    return root.HasAttribute(MString("marker")) ? Text(root.GetAttribute()) : "(absent)";
  }
  // Puts the chosen keys of the stored configuration into one string, so that two states can be
  // compared with a single check. An absent key appears with nothing after its equals sign.
  std::string Stored() {
    MXMLItem item(MString("StyleConfiguration"));
    style->StoreConfiguration(item);
    std::string all;
    for (const char* key : {"Style", "maincolor0", "maincolor1", "ResizeX", "ResizeY"})
      all += std::string(key) + "=" + Text(item.GetAttributeOrDefault(MString(key), MString())) + " ";
    return all;
  }
  // A colour chosen in button i, as the colour editor leaves it.
  static void ChooseColor(MBaseStyleConfiguration& w, int i, uint32_t rgba) {
    // The number reads as RRGGBBAA, so 0x11223344 gives red 0x11, green 0x22, blue 0x33 and alpha
    // 0x44. The colour is in the style before the button notifies, because the notification is
    // what makes the window apply it.
    w.style.mainColors[i] =
        MColor::FromRGBA(uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8), uint8_t(rgba));
    w.colorButtons[i]->Notify();
  }
  static void Press(MButton& button) { button.onClick.Fire(MOnClickParams{nullptr, &button}); }
  // The index is set before the event is fired, so a handler that asks the list finds the new
  // selection.
  static void SelectStyle(MTexturedStyleConfiguration& w, int32_t index) {
    w.styles->SetSelected(index, false);
    w.styles->onSelectionChange.Fire(MOnNotifyParams{nullptr, w.styles});
  }
  static void MoveWidth(MTexturedStyleConfiguration& w, double factor) {
    // The factor is stored first. The notification carries no value, so the window takes the
    // factor from its own field.
    w.widthFactor = factor;
    w.widthTracker->Notify();
  }
  // Opens the plain window on the same textured style. It is the one with the Load and Save
  // buttons, whereas style->Configure opens the textured window, which has neither.
  bool ConfigurePlain() { return MBaseStyleConfiguration::Configure(*style, nullptr); }

  std::string folder;
  MTexturedStyle* style = nullptr;
  RecordedErrors errors;
  ScriptedFileDialog files;
};

TEST_F(StyleConfigurationTest, TheWindowsHoldTheirControlsAndHelp) {
  const std::string opened = Stored();
  // Set inside the callback, so that the checks in there cannot be passed over unnoticed if the
  // window never opens.
  bool seen = false;
  During<MTexturedStyleConfiguration>([&](MTexturedStyleConfiguration& w) {
    seen = true;
    EXPECT_EQ(Text(w.GetID()), "MBaseStyleConfiguration");
    EXPECT_EQ(Text(w.caption), "Style configuration");
    EXPECT_TRUE(w.flags.autosavestate);
    EXPECT_FALSE(w.flags.savesubcontrolstate);
    const char* labels[] = {"General control background", "Control title background", "Background of editors",
                            "Highlight of selectors"};
    for (int i = 0; i < 4; ++i) {
      MColorSelectButton& b = *w.colorButtons[i];
      EXPECT_EQ(Text(b.GetID()), "maincoloreditor" + std::to_string(i));
      EXPECT_EQ(Text(b.caption), "Main color " + std::to_string(i));
      EXPECT_EQ(Text(b.help), "<name>Color button</name> shows a color editor to configure particular color.");
      EXPECT_FALSE(b.flags.enablesavestate);
      auto* label = dynamic_cast<MStatic*>(b.linkedControl);
      ASSERT_NE(label, nullptr);
      const MContentRef shown = label->GetContent();
      EXPECT_EQ(Text(shown.GetData().GetText(shown)), labels[i]);
      // The textured window groups the colour buttons in a panel. In the plain window further down
      // they are children of the window itself.
      EXPECT_EQ(b.parent, static_cast<MControlBase*>(w.colorPanel));
    }
    EXPECT_EQ(w.loadButton, nullptr);
    EXPECT_EQ(Text(w.okButton->GetID()), "ok");
    EXPECT_EQ(w.okButton->modalValue, MModalValue::Ok);
    EXPECT_EQ(Text(w.cancelButton->help), "<name><img icon=cancel> button</name> cancels any changes.");
    EXPECT_EQ(Text(w.okButton->help), "<name><img icon=ok> button</name> accepts the settings and closes the window.");
    // The installed styles in order, the current one selected.
    ASSERT_EQ(w.styles->GetCount(), 2);
    // "Default" was written first, so the list does not follow the order of creation.
    EXPECT_EQ(Text(w.styles->GetItemPointer(0)->text), "Blue");
    EXPECT_EQ(Text(w.styles->GetItemPointer(1)->text), "Default");
    EXPECT_EQ(w.styles->selectedIndex, 0);
    EXPECT_EQ(Text(w.widthTracker->GetID()), "resizex");
    EXPECT_EQ(Text(w.heightTracker->GetID()), "resizey");
    EXPECT_EQ(w.widthTracker->parent, static_cast<MControlBase*>(w.sizePanel));
    EXPECT_EQ(w.warning->layoutRatio.y, 0);
    EXPECT_EQ(w.sizePanel->layoutRatio.y, 0);
    EXPECT_EQ(w.colorPanel->layoutRatio.y, 0);
    w.okButton->Click(0, 0);
  });
  // OK without a change: nothing rebuilt, the style as it was.
  EXPECT_FALSE(style->Configure(nullptr));
  EXPECT_TRUE(seen);
  // The result is 1 for a window left with OK, and the tests below get 2 for one that was
  // cancelled.
  EXPECT_EQ(answered, 1u);
  EXPECT_EQ(Stored(), opened);

  During<MBaseStyleConfiguration>([&](MBaseStyleConfiguration& w) {
    EXPECT_EQ(Text(w.loadButton->GetID()), "loaddef");
    EXPECT_EQ(Text(w.saveButton->GetID()), "savedef");
    EXPECT_EQ(Text(w.loadButton->help), "<name>Load definition button</name> loads style resource from a file.");
    EXPECT_EQ(Text(w.saveButton->help),
              "<name>Save definition button</name> saves current style resource into a file.");
    EXPECT_EQ(w.colorButtons[0]->parent, static_cast<MControlBase*>(&w));
    w.okButton->Click(0, 0);
  });
  EXPECT_FALSE(ConfigurePlain());
}

TEST_F(StyleConfigurationTest, AnotherWindowComingToTheFrontLeavesTheWindowsOpen) {
  for (const bool textured : {true, false}) {
    SCOPED_TRACE(textured);
    During<MBaseStyleConfiguration>([&](MBaseStyleConfiguration& w) { FocusGoesElsewhere(w); });
    if (textured) {
      style->Configure(nullptr);
    } else {
      ConfigurePlain();
    }
    // Still 0, so neither OK nor Cancel has closed the window when another one took the focus.
    EXPECT_EQ(answered, 0u);
  }
}

TEST_F(StyleConfigurationTest, CancelRestoresTheOpeningConfiguration) {
  const std::string opened = Stored();
  During<MTexturedStyleConfiguration>([&](MTexturedStyleConfiguration& w) {
    // A colour, a size factor and a style are changed in turn, and each is visible in the live
    // style before the window closes. Cancel therefore has to undo all three and cannot simply
    // drop them.
    ChooseColor(w, 0, 0x11223344);
    EXPECT_EQ(Text(style->GetStyleResources().GetAttributeOrDefault(MString("maincolor0"), MString())), "11223344");
    MoveWidth(w, 1.5);
    EXPECT_DOUBLE_EQ(style->ResizeX, 1.5);
    SelectStyle(w, 1);
    EXPECT_EQ(Marker(), "default");
    EXPECT_EQ(Text(style->GetCurrentStyleName()), "Default");
    Press(*w.cancelButton);
  });
  // The return value tells that the style was rebuilt, not that it ended up different. Here it is
  // true although the stored configuration is the same as at the opening.
  EXPECT_TRUE(style->Configure(nullptr));
  EXPECT_EQ(answered, 2u);
  EXPECT_EQ(Stored(), opened);
  EXPECT_EQ(Marker(), "blue");

  // Cancel without a change rebuilds all the same.
  During<MTexturedStyleConfiguration>([&](MTexturedStyleConfiguration& w) { Press(*w.cancelButton); });
  EXPECT_TRUE(style->Configure(nullptr));
  EXPECT_EQ(answered, 2u);
  EXPECT_EQ(Stored(), opened);
}

// Closing the window with its close button, or with Escape, is a cancel.
TEST_F(StyleConfigurationTest, TheCloseButtonAndEscapeRestoreTheOpeningConfigurationAsCancelDoes) {
  const std::string opened = Stored();
  for (const bool byButton : {true, false}) {
    SCOPED_TRACE(byButton ? "close button" : "Escape");
    During<MTexturedStyleConfiguration>([&](MTexturedStyleConfiguration& w) {
      ChooseColor(w, 0, 0x11223344);
      MoveWidth(w, 1.5);
      SelectStyle(w, 1);
      // Makes sure there is something to restore, since the comparison after closing would
      // otherwise pass without any work.
      ASSERT_NE(Stored(), opened);
      if (byButton) {
        MOnClickParams click{nullptr, &w};
        w.CloseByButton(click);
      } else {
        w.Cancel();
      }
    });
    style->Configure(nullptr);
    EXPECT_EQ(Stored(), opened);
    EXPECT_EQ(Marker(), "blue");
  }
}

TEST_F(StyleConfigurationTest, ASizeChangeReloadsTheSelectedFile) {
  During<MTexturedStyleConfiguration>([&](MTexturedStyleConfiguration& w) {
    // The file is rewritten while the window is open. The new marker can only appear if the size
    // change reads the definition from disk again.
    WriteStyle("Blue", "blue again");
    MoveWidth(w, 1.25);
    EXPECT_EQ(Marker(), "blue again");
    EXPECT_EQ(Text(style->GetStyleResources().GetAttributeOrDefault(MString("ResizeX"), MString())), "1.25");
    EXPECT_DOUBLE_EQ(style->ResizeX, 1.25);
    w.okButton->Click(0, 0);
  });
  EXPECT_TRUE(style->Configure(nullptr));
  EXPECT_EQ(answered, 1u);

  // No installed style to select: only the factors and colours apply.
  std::filesystem::create_directories(Home() + "/empty");
  // The style keeps the definition it has loaded, but the window now finds no file to list.
  style->SetStylesFolder(S(Home() + "/empty"));
  During<MTexturedStyleConfiguration>([&](MTexturedStyleConfiguration& w) {
    EXPECT_EQ(w.styles->GetCount(), 0);
    ChooseColor(w, 2, 0x0A0B0C0D);
    w.heightFactor = 0.8;
    w.heightTracker->Notify();
    // With nothing selected there is no file to read, so the old definition stays and receives the
    // new colour and factor. The width factor of 1.25 from the first window is kept, as only the
    // height was moved.
    EXPECT_EQ(Marker(), "blue again");
    EXPECT_DOUBLE_EQ(style->ResizeY, 0.8);
    EXPECT_DOUBLE_EQ(style->ResizeX, 1.25);
    EXPECT_EQ(Text(style->GetStyleResources().GetAttributeOrDefault(MString("maincolor2"), MString())), "0A0B0C0D");
    w.okButton->Click(0, 0);
  });
  EXPECT_TRUE(style->Configure(nullptr));
}

TEST_F(StyleConfigurationTest, ADeletedDefinitionFallsBackToTheDefaultStyle) {
  During<MTexturedStyleConfiguration>([&](MTexturedStyleConfiguration& w) {
    // Leaves "Blue" first, so that choosing it again below is a real change of selection.
    SelectStyle(w, 1);
    std::filesystem::remove(folder + "/Blue.qrf");
    // The list still has its row for "Blue" although the file is gone, so the selection leads to a
    // definition that cannot be opened.
    SelectStyle(w, 0);
    EXPECT_EQ(Text(style->GetCurrentStyleName()), "Default");
    EXPECT_EQ(Marker(), "default");
    w.okButton->Click(0, 0);
  });
  EXPECT_TRUE(style->Configure(nullptr));
}

TEST_F(StyleConfigurationTest, TheListSelectsTheCurrentStyleWhateverItsCase) {
  // Another folder whose file of the current style is named in capitals.
  folder = Home() + "/other";
  // "Amber" takes the first row, so the test cannot pass merely because the first row is selected
  // by default.
  WriteStyle("Amber", "amber");
  WriteStyle("BLUE", "blue");
  style->SetStylesFolder(S(folder));
  During<MTexturedStyleConfiguration>([&](MTexturedStyleConfiguration& w) {
    EXPECT_EQ(Text(w.styles->GetCurrentItemText()), "BLUE");
    w.okButton->Click(0, 0);
  });
  // Selected without a notification: nothing was rebuilt.
  EXPECT_FALSE(style->Configure(nullptr));
  EXPECT_EQ(Marker(), "blue");
}

TEST_F(StyleConfigurationTest, SavedDefinitionsLoadBackWithTheirLook) {
  const std::string saved = Home() + "/saved.qrf";
  During<MBaseStyleConfiguration>([&](MBaseStyleConfiguration& w) {
    ChooseColor(w, 1, 0x01020304);
    files.next = saved;
    Press(*w.saveButton);
    // The colour is changed again after saving, so the load has to bring the saved 01020304 back
    // from the file.
    ChooseColor(w, 1, 0xFFEEDDCC);
    Press(*w.loadButton);
    EXPECT_EQ(MColor::ToHexString(style->mainColors[1]), MString("01020304"));
    EXPECT_EQ(Marker(), "blue");
    // The user cancels: nothing happens.
    files.next.clear();
    Press(*w.loadButton);
    Press(*w.saveButton);
    w.okButton->Click(0, 0);
  });
  EXPECT_TRUE(ConfigurePlain());
  EXPECT_TRUE(errors.messages.empty());
  // One request for each press, including the two that were cancelled. The order is save, load,
  // load, save.
  ASSERT_EQ(files.asked.size(), 4u);
  const char* titles[] = {"Save style definition", "Load style definition", "Load style definition",
                          "Save style definition"};
  for (size_t i = 0; i < files.asked.size(); ++i) {
    EXPECT_EQ(files.asked[i].id, "BaseStyleLoadDialog");
    EXPECT_EQ(files.asked[i].title, titles[i]);
    EXPECT_EQ(files.asked[i].filter, "Style definition files");
    EXPECT_EQ(files.asked[i].extensions, "qrf");
    EXPECT_EQ(files.asked[i].options, 0x76u);
  }
  // The file is a pack the styles read like an installed one.
  MTexturedStyle reader;
  // The reader first gets a complete definition of its own, and the saved file is then loaded over
  // it. The colour it reports below can only come from the file.
  StyleDefinition().LoadInto(reader);
  LoadStyleDefinitionFile(reader, S(saved));
  EXPECT_EQ(Text(reader.GetStyleResources().GetAttributeOrDefault(MString("maincolor1"), MString())), "01020304");
}

TEST_F(StyleConfigurationTest, DefinitionsThatFailToLoadKeepTheLook) {
  WriteFile("garbage.qrf", "this is no resource pack");
  // A pack that parses but lacks a required part of a definition.
  StyleDefinition incomplete;
  incomplete.rootAttributes = "marker=\"incomplete\"";
  // Emptying the text of one element keeps the pack readable as a file, so this case fails later
  // than the garbage one.
  incomplete.elements["window"] = "";
  incomplete.WriteTo(Home() + "/incomplete.qrf");
  const std::string before = Stored();
  During<MBaseStyleConfiguration>([&](MBaseStyleConfiguration& w) {
    // Three ways to fail, namely a file that is no pack, a pack with an incomplete definition and
    // a file that does not exist. After each one the style must be just what it was when the
    // window opened.
    for (const char* file : {"garbage.qrf", "incomplete.qrf", "missing.qrf"}) {
      files.next = Home() + "/" + file;
      Press(*w.loadButton);
      EXPECT_EQ(Marker(), "blue") << file;
      EXPECT_EQ(Stored(), before) << file;
    }
    w.okButton->Click(0, 0);
  });
  // A load that failed does not count as a change, so closing with OK reports that nothing was
  // rebuilt.
  EXPECT_FALSE(ConfigurePlain());
  EXPECT_EQ(errors.messages, std::vector<std::string>(3, "Error loading specified style definition."));
}

TEST_F(StyleConfigurationTest, AFailedSaveLeavesTheOldFileWhole) {
  // A folder where the file should go cannot be replaced by a file.
  const std::string inside = WriteFile("taken.qrf/inside.txt", "kept");
  // A read-only folder (which does not stop root).
  const bool readOnly = ::geteuid() != 0;
  const std::string locked = WriteFile("locked/old.qrf", "old contents");
  // Mode 0555 takes away write permission, so no file can be created, renamed or removed in the
  // folder. The mode is set back after the window closes.
  if (readOnly) ::chmod((Home() + "/locked").c_str(), 0555);
  During<MBaseStyleConfiguration>([&](MBaseStyleConfiguration& w) {
    files.next = Home() + "/taken.qrf";
    Press(*w.saveButton);
    // Root can write in spite of the mode, so the attempt is made only where it must fail. The
    // number of expected messages depends on the same condition.
    if (readOnly) {
      files.next = locked;
      Press(*w.saveButton);
    }
    w.okButton->Click(0, 0);
  });
  ConfigurePlain();
  ::chmod((Home() + "/locked").c_str(), 0755);
  EXPECT_EQ(errors.messages, std::vector<std::string>(readOnly ? 2 : 1, "Error saving specified style definition."));
  // Both files keep their contents, so the failed attempts neither emptied nor replaced them.
  EXPECT_EQ(ReadFile(inside), "kept");
  EXPECT_EQ(ReadFile(locked), "old contents");
  // No temporary file is left behind.
  for (const char* dir : {"", "/locked"})
    for (const auto& entry : std::filesystem::directory_iterator(Home() + dir))
      EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(StyleConfigurationTest, SavingOverASymbolicLinkLeavesItsTargetAlone) {
  const std::string target = WriteFile("target.txt", "someone else's file");
  const std::string link = Home() + "/link.qrf";
  std::filesystem::create_symlink(target, link);
  During<MBaseStyleConfiguration>([&](MBaseStyleConfiguration& w) {
    files.next = link;
    Press(*w.saveButton);
    w.okButton->Click(0, 0);
  });
  ConfigurePlain();
  EXPECT_TRUE(errors.messages.empty());
  EXPECT_EQ(ReadFile(target), "someone else's file");
  // The save puts a regular file in place of the link. Writing through the link would have changed
  // the target and left the link standing.
  EXPECT_FALSE(std::filesystem::is_symlink(link));
}

TEST_F(StyleConfigurationTest, WithoutAFileDialogTheUserIsTold) {
  SetOpenFileQuery(nullptr);
  SetSaveFileQuery(nullptr);
  During<MBaseStyleConfiguration>([&](MBaseStyleConfiguration& w) {
    Press(*w.loadButton);
    Press(*w.saveButton);
    w.okButton->Click(0, 0);
  });
  EXPECT_FALSE(ConfigurePlain());
  // Each button reports its own message, first the one for opening and then the one for saving, in
  // the order they were pressed.
  EXPECT_EQ(errors.messages, (std::vector<std::string>{Text(NoOpenFileDialogMessage()), Text(NoFileDialogMessage())}));
}

// --- style-colour presets ---------------------------------------------------------------

struct Rgba {
  uint8_t r, g, b, a;
  bool operator==(const Rgba&) const = default;
};
// The channels are cast to int because a stream prints uint8_t as a character, which would make
// failure messages unreadable.
std::ostream& operator<<(std::ostream& out, const Rgba& c) {
  return out << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a);
}
Rgba Of(MColor c) { return {c.red, c.green, c.blue, c.alpha}; }

// The element text of a preset: its attributes "value0" to "value3", null
// for one that is absent.
std::unique_ptr<MXMLItem> StylePreset(const std::array<const char*, 4>& values) {
  // A null leaves the attribute out, while an empty string sets an attribute without text. The
  // preview test uses both, and both give opaque black there.
  auto preset = std::make_unique<MXMLItem>(MString("preset"));
  for (int i = 0; i < 4; ++i)
    if (values[i] != nullptr) preset->SetAttribute("value" + MString::FromInteger(i), S(values[i]));
  return preset;
}

// The packed form of a preset element, as the presets file keeps it.
std::unique_ptr<MXMLItem> Packed(const std::unique_ptr<MXMLItem>& plain) {
  // The whole plain element is compressed and stored as hexadecimal text in the value of a new
  // one. The outer element carries only the "compressed" mark, so code that looks for "value0" on
  // it finds nothing until it is unpacked.
  MMemoryStream payload;
  plain->SaveCompressed(payload, MString("utf-8"));
  auto packed = std::make_unique<MXMLItem>(MString("preset"));
  packed->SetAttribute(MString("compressed"), MString("1"));
  packed->StoreAsHexValue(payload, false);
  return packed;
}

// Reads the colour from the loaded definition and not from mainColors. The tests check both,
// because applying a preset has to update the two together.
std::string Definition(MBaseStyle& style, int i) {
  return Text(style.GetStyleResources().GetAttributeOrDefault("maincolor" + MString::FromInteger(i), MString()));
}

TEST_F(StyleConfigurationTest, AStyleColorPreviewShowsFourSwatchesOfTheStoredColors) {
  style->ResizeX = 1.5;  // swatches of 36 x 18
  style->ResizeY = 0.75;
  struct Case {
    std::array<const char*, 4> values;
    std::array<Rgba, 4> swatches;
  };
  // The alpha formula gives back each of the values used here. For 0x80 it is 129 * 255 = 32895,
  // which shifted by 8 gives 128, and for 0x01 it is 510, which gives 1. "12zz" stops after two
  // digits, so 0x12 lands in the lowest channel, blue, and its length of four makes it opaque.
  const Case cases[] = {
      // Alpha ((A + 1) * 255) >> 8: 128 stays 128; six digits are opaque;
      // a missing colour is opaque black.
      {{"11223380", "445566", nullptr, "AABBCC00"},
       {Rgba{0x11, 0x22, 0x33, 128}, Rgba{0x44, 0x55, 0x66, 255}, Rgba{0, 0, 0, 255}, Rgba{0xAA, 0xBB, 0xCC, 0}}},
      // Hexadecimal up to the first other character; none gives 0, whose
      // alpha is 255 unless the text is eight characters long; "-" negates.
      {{"12zz", "zzzzzzzz", "-1", "FFFFFF01"},
       {Rgba{0, 0, 0x12, 255}, Rgba{0, 0, 0, 0}, Rgba{255, 255, 255, 255}, Rgba{255, 255, 255, 1}}},
      {{"000000FE", "", "0000007F", "00000081"},
       {Rgba{0, 0, 0, 254}, Rgba{0, 0, 0, 255}, Rgba{0, 0, 0, 127}, Rgba{0, 0, 0, 129}}},
  };
  During<MBaseStyleConfiguration>([&](MBaseStyleConfiguration& w) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.values[0]);
      const std::unique_ptr<MXMLItem> preset = StylePreset(c.values);
      MContentRef content = MContentRef::FromText(MString("row"), 0);
      // A second reference to the same content, so that drawing into it directly would be noticed
      // here.
      const MContentRef shared = content;
      ASSERT_TRUE(MPresetKind<MBaseStyleConfiguration>::DrawPresetPreview(w.presetManager, *preset, content, nullptr));
      // A shared content is copied before it gets its image.
      EXPECT_EQ(shared.GetData().image, nullptr);
      const MContentData& data = content.GetData();
      ASSERT_EQ(data.userObjectKind, MContentData::kOwnedObject);
      ASSERT_EQ(data.imageMode, MContentData::kBitmapImage);
      auto* bitmap = static_cast<MBitmap*>(data.image);
      // The picture is also the object the content owns, so it lives as long as the content does
      // and the test must not delete it.
      ASSERT_EQ(static_cast<MObject*>(bitmap), data.userObject);
      ASSERT_EQ(bitmap->GetWidth(), 4 * 36);
      ASSERT_EQ(bitmap->GetHeight(), 18);
      for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Two opposite corners and the middle of each swatch. Swatch 1 covers columns 36 to 71, so
        // a border that is off by one column shows a neighbour's colour.
        for (auto [x, y] : {std::pair{i * 36, 0}, std::pair{i * 36 + 35, 17}, std::pair{i * 36 + 17, 9}})
          EXPECT_EQ(Of(bitmap->GetColorAt(x, y)), c.swatches[i]);
      }
    }
    // A packed element shows black swatches: its colours are inside it.
    MContentRef content;
    MPresetKind<MBaseStyleConfiguration>::DrawPresetPreview(
        w.presetManager, *Packed(StylePreset({"FF0000FF", "00FF00FF", "0000FFFF", "FFFFFFFF"})), content, nullptr);
    auto* bitmap = static_cast<MBitmap*>(content.GetData().image);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Of(bitmap->GetColorAt(i * 36, 0)), (Rgba{0, 0, 0, 255}));
    w.okButton->Click(0, 0);
  });
  ConfigurePlain();
}

TEST_F(StyleConfigurationTest, AStyleColorPresetAppliesItsColorsAndKeepsTheMissingOnes) {
  // This window has no part in the configuration. Its counter shows that a preset reaches other
  // open windows too, and it must leave the context before it goes out of scope.
  StyledWindow other(style);
  context->AddWindow(&other);
  NotifyLog managerLog, windowLog;
  MBaseStyleConfiguration* shown = nullptr;
  // Filled by the callback and compared after the window has closed, so it is declared out here.
  std::array<Rgba, 4> stored{};
  During<MBaseStyleConfiguration>([&](MBaseStyleConfiguration& w) {
    shown = &w;
    w.presetManager.GetChangeEvent().AddHandler(&managerLog, &NotifyLog::On);
    w.changed.AddHandler(&windowLog, &NotifyLog::On);
    const int updatesBefore = other.updates;
    // Plain, then packed: both apply.
    std::unique_ptr<MXMLItem> plain = StylePreset({"11223344", "55667788", nullptr, "99AABBCC"});
    EXPECT_TRUE(w.presetManager.LoadPreset(*plain, nullptr));
    EXPECT_EQ(Of(style->mainColors[0]), (Rgba{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(Of(style->mainColors[1]), (Rgba{0x55, 0x66, 0x77, 0x88}));
    // The preset has no "value2", so the colour 708090FF from WriteStyle stays.
    EXPECT_EQ(Of(style->mainColors[2]), (Rgba{0x70, 0x80, 0x90, 0xFF}));  // kept
    EXPECT_EQ(Of(style->mainColors[3]), (Rgba{0x99, 0xAA, 0xBB, 0xCC}));
    EXPECT_EQ(Definition(*style, 0), "11223344");
    EXPECT_EQ(Definition(*style, 1), "55667788");
    EXPECT_EQ(Definition(*style, 2), "708090FF");
    EXPECT_EQ(Definition(*style, 3), "99AABBCC");
    EXPECT_EQ(Marker(), "blue");
    EXPECT_TRUE(w.styleChanged);
    EXPECT_GT(other.updates, updatesBefore);
    // Posted, not yet delivered.
    EXPECT_TRUE(managerLog.sources.empty());

    std::unique_ptr<MXMLItem> packed = Packed(StylePreset({nullptr, nullptr, "0A0B0C0D", nullptr}));
    // This packed preset holds only the third colour. The others must keep what the plain preset
    // has just set, which shows that unpacking does not reset absent colours.
    EXPECT_TRUE(w.presetManager.LoadPreset(*packed, nullptr));
    EXPECT_EQ(Of(style->mainColors[2]), (Rgba{0x0A, 0x0B, 0x0C, 0x0D}));
    EXPECT_EQ(Definition(*style, 2), "0A0B0C0D");
    EXPECT_EQ(Definition(*style, 0), "11223344");

    // What the Add command stores reads back as these colours.
    MXMLItem saved(MString("preset"));
    ASSERT_TRUE(MPresetKind<MBaseStyleConfiguration>::Save(w.presetManager, saved, 0, nullptr, false));
    // The colours are stored without a name attribute.
    EXPECT_FALSE(saved.HasAttribute(MString("name")));
    for (int i = 0; i < 4; ++i) {
      const MColor c = MColor::FromHexString(saved.GetAttributeOrDefault("value" + MString::FromInteger(i), MString()));
      stored[size_t(i)] = Of(c);
    }
    w.okButton->Click(0, 0);
  });
  EXPECT_TRUE(ConfigurePlain());
  // Runs the notifications that the two loads have queued. The manager's log must name the window
  // as the source of both, and the address is only compared, as the window has closed by now.
  GetGlobalEventProcessor().ProcessPendingEvents();
  EXPECT_EQ(managerLog.sources, (std::vector<MObject*>{shown, shown}));
  EXPECT_EQ(windowLog.sources.size(), 2u);
  EXPECT_EQ(stored, (std::array<Rgba, 4>{Rgba{0x11, 0x22, 0x33, 0x44}, Rgba{0x55, 0x66, 0x77, 0x88},
                                         Rgba{0x0A, 0x0B, 0x0C, 0x0D}, Rgba{0x99, 0xAA, 0xBB, 0xCC}}));
  context->RemoveWindow(&other);
}

TEST_F(StyleConfigurationTest, AStyleColorPresetThatDoesNotUnpackChangesNothing) {
  NotifyLog managerLog;
  During<MBaseStyleConfiguration>([&](MBaseStyleConfiguration& w) {
    w.presetManager.GetChangeEvent().AddHandler(&managerLog, &NotifyLog::On);
    // Damaged payloads: not zlib, and a stream cut short.
    std::unique_ptr<MXMLItem> whole = Packed(StylePreset({"11223344", "11223344", "11223344", "11223344"}));
    MXMLItem cut(MString("preset"));
    // The mark is written with a capital letter here. The element must still be taken as packed,
    // since as a plain one it would merely lack all four colours and load without an exception.
    cut.SetAttribute(MString("Compressed"), MString("1"));
    // Half of the hexadecimal text is a stream that begins correctly and then ends too early.
    cut.value = whole->value.Mid(0, whole->value.GetLength() / 2);
    MXMLItem notZlib(MString("preset"));
    notZlib.SetAttribute(MString("compressed"), MString("1"));
    // A single zero byte is too short for the two-byte header of a zlib stream.
    notZlib.value = MString("00");
    for (MXMLItem* damaged : {&cut, &notZlib}) {
      EXPECT_THROW(w.presetManager.LoadPreset(*damaged, nullptr), MException);
      // The exception has to come before any colour is applied, so the definition and the live
      // colours both still hold the value from WriteStyle.
      EXPECT_EQ(Definition(*style, 0), "102030FF");
      EXPECT_EQ(Of(style->mainColors[0]), (Rgba{0x10, 0x20, 0x30, 0xFF}));
    }
    EXPECT_FALSE(w.styleChanged);
    w.okButton->Click(0, 0);
  });
  EXPECT_FALSE(ConfigurePlain());
  GetGlobalEventProcessor().ProcessPendingEvents();
  // Checked after the queue has run, because a notification posted by mistake would not show up
  // earlier.
  EXPECT_TRUE(managerLog.sources.empty());
}

TEST_F(StyleConfigurationTest, MainColorsCannotBeAppliedWithoutADefinition) {
  During<MBaseStyleConfiguration>([&](MBaseStyleConfiguration& w) {
    // The cast is valid because MakeStyle creates a DetachableStyle.
    auto* detachable = static_cast<DetachableStyle*>(style);
    std::shared_ptr<MResourcePack> definition = detachable->TakeDefinition();
    std::string message;
    // The exception is caught here so that the definition is given back in either case, before the
    // checks and before OK closes the window.
    try {
      w.ApplyMainColors();
    } catch (const MException& e) {
      message = Text(e.GetMessage());
    }
    detachable->GiveBack(std::move(definition));
    EXPECT_EQ(message, "Style resources have not been loaded.");
    // The change mark must not be set when applying fails, and so Configure reports below that
    // nothing was rebuilt.
    EXPECT_FALSE(w.styleChanged);
    w.okButton->Click(0, 0);
  });
  EXPECT_FALSE(ConfigurePlain());
}

}  // namespace
}  // namespace vellisant::test
