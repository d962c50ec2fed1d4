// The clipboard manager over a small settings record: its caption buttons,
// copy and paste through an in-memory clipboard, the posted change event,
// and load and save through the file dialog into a temporary folder.

#include "controls/buttons/MCaptionButton.h"
#include "dialogs/DialogFixture.h"
#include "foundation/MException.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MEventProcessor.h"
#include "presets/PresetTestTools.h"
#include "presets/editor/MClipboardManagerT.h"
#include "streams/xml/MClipboard.h"
#include "streams/xml/MXMLItem.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace vellisant::test;

namespace {

// The defaults "start" and 1 are what the failure tests look for when they check that nothing was
// changed.
struct Settings {
  std::string value = "start";
  int64_t number = 1;
};

// "value" and "n"; a load with n="bad" fails after it changed the value.
void StoreSettings(Settings& settings, MXMLStoreContext& context) {
  MXMLItem& e = *context.current;
  // One function serves both directions: a mode other than 0 writes the settings into the element,
  // and 0 reads them back.
  if (context.mode != 0) {
    e.SetAttribute(MString("value"), MString::CreateCopy(settings.value.c_str()));
    e.SetAttribute(MString("n"), MString::FromInteger(settings.number));
    return;
  }
  // The value is assigned before n is examined, so a bad n leaves the record half changed when the
  // exception goes out. The failure tests depend on this order.
  settings.value = Text(e.GetAttributeOrDefault(MString("value"), MString()));
  // A missing n reads as 0, and a missing value above reads as an empty string.
  const MString n = e.GetAttributeOrDefault(MString("n"), MString("0"));
  if (Text(n) == "bad") throw MException(MString("Invalid number."));
  settings.number = MString::ToInteger(n, 10);
}

using Manager = MClipboardManagerT<Settings>;

// One listener serves both managers, so the recorded object pointer tells which of them sent the
// event.
class Changes : public MEventTarget {
 public:
  void OnChange(MOnObjectParams<Settings>& params) { objects.push_back(params.object); }
  std::vector<Settings*> objects;
};

// Two managers with separate settings and windows but the same name "Thing" stand for two editors,
// so that one can copy or save and the other paste or load.
class ClipboardManager : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // The clipboard provider is shared by the whole process; the former one is remembered here and
    // put back in TearDown.
    previous = MClipboard::GetProvider();
    MClipboard::SetProvider(&clipboard);
    for (int i = 0; i < 2; ++i) {
      windows[i] = std::make_unique<MControl>(nullptr, MString("window"));
      windows[i]->windowLock = new MERWLock;
      managers[i].Initialize(&objects[i], &StoreSettings, MString("Thing"), MString("Thing settings"), MString("thing"),
                             MString(), MString(), true);
      // The two flags ask for the copy and paste pair and for the load and save pair; here only
      // the first pair is made.
      managers[i].CreateButtons(windows[i].get(), true, false);
      managers[i].onChange.AddHandler(&changes, &Changes::OnChange);
    }
  }
  void TearDown() override {
    // The windows are destroyed while the dialog environment of the base class still exists.
    for (auto& window : windows) window.reset();
    MClipboard::SetProvider(previous);
    DialogTest::TearDown();
  }
  // Change events are posted, so a test sees them only after calling this.
  void Deliver() { GetGlobalEventProcessor().ProcessPendingEvents(); }
  // Puts a document on the clipboard under the managers' format.
  void PutOnClipboard(const std::string& text) {
    // Registering the same name again gives the same format number, so the managers find this
    // block as if one of them had copied it.
    const uint32_t format = MClipboard::RegisterFormat(MString("Thing"));
    clipboard.SetData(format, reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
  }
  std::string Path(const char* name) const { return Home() + "/" + name; }

  MMemoryClipboard clipboard;
  MClipboard::Provider* previous = nullptr;
  Settings objects[2];
  Manager managers[2];
  std::unique_ptr<MControl> windows[2];
  Changes changes;
  // Its constructor installs it as the user interface and its destructor restores the previous
  // one, so file dialogs and errors end up in its lists.
  presettest::FakeUserInterface ui;
};

std::vector<std::string> ButtonNames(const MClipboardManagerBase& manager) {
  std::vector<std::string> names;
  // The order is fixed and a button that was not made shows as "-", so a swapped or surplus button
  // changes the list.
  for (MCaptionButton* button : {manager.copyButton, manager.pasteButton, manager.loadButton, manager.saveButton})
    names.push_back(button != nullptr ? Text(button->GetCaptionButtonName()) : "-");
  return names;
}

TEST_F(ClipboardManager, MakesTheButtonsAskedForAndHandsThemToTheWindow) {
  EXPECT_EQ(ButtonNames(managers[0]), (std::vector<std::string>{"copy", "paste", "-", "-"}));
  // The buttons belong to the window, which is why the fixture does not delete them.
  EXPECT_EQ(windows[0]->ownedObjects.GetCount(), 2);

  // Initialize is not called here: making the buttons does not depend on the settings.
  Manager both;
  MControl window(nullptr, MString("other"));
  both.CreateButtons(&window, true, true);
  EXPECT_EQ(ButtonNames(both), (std::vector<std::string>{"copy", "paste", "load", "save"}));
  EXPECT_EQ(window.ownedObjects.GetCount(), 4);
  EXPECT_EQ(both.GetOwner(), &window);
}

TEST_F(ClipboardManager, CopyThenPasteMovesTheSettingsAndPostsTheChange) {
  objects[0] = {"moved", 42};
  EXPECT_EQ(managers[0].GetClipboardFormat(), 0u) << "registered on first use";
  managers[0].Copy();
  const uint32_t format = managers[0].GetClipboardFormat();
  EXPECT_EQ(format, MClipboard::RegisterFormat(MString("Thing")));

  // A compact UTF-8 document of the element named after the manager.
  const std::vector<uint8_t> block = clipboard.GetData(format);
  const std::string xml(block.begin(), block.end());
  EXPECT_NE(xml.find("utf-8"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<Thing"), std::string::npos) << xml;
  // Without tabs the document is not indented, unlike one written for reading.
  EXPECT_EQ(xml.find('\t'), std::string::npos) << xml;

  // This manager has not copied anything, so it must register the format on its own and arrive at
  // the same number.
  EXPECT_TRUE(managers[1].Paste());
  EXPECT_EQ(managers[1].GetClipboardFormat(), format);
  EXPECT_EQ(objects[1].value, "moved");
  EXPECT_EQ(objects[1].number, 42);
  EXPECT_TRUE(changes.objects.empty()) << "posted, not fired";
  Deliver();
  // One entry only: the copy posted no event, and the paste reported the object it changed.
  EXPECT_EQ(changes.objects, std::vector<Settings*>{&objects[1]});
}

TEST_F(ClipboardManager, AForeignOrBrokenPasteChangesNothing) {
  struct Case {
    const char* clipboard;
    bool throws;
  };
  const Case cases[] = {
      {"<?xml version=\"1.0\"?><Other value=\"x\" n=\"5\"/>", false},  // another kind of settings
      {"<Thing value=\"half\" n=\"bad\"/>", true},                     // fails while loading
      {"<Thing value=", true},                                         // not XML
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clipboard);
    PutOnClipboard(c.clipboard);
    if (c.throws) {
      // A foreign root name is an ordinary refusal and returns false, while a document that cannot
      // be read or loaded throws.
      EXPECT_THROW(managers[1].Paste(), MException);
    } else {
      EXPECT_FALSE(managers[1].Paste());
    }
    // This matters most in the second case, where StoreSettings had already written "half" before
    // it threw, so the manager must keep that from reaching the object.
    EXPECT_EQ(objects[1].value, "start");
    EXPECT_EQ(objects[1].number, 1);
  }
  // Pending events are delivered first; without this the empty list would prove nothing.
  Deliver();
  EXPECT_TRUE(changes.objects.empty());
}

TEST_F(ClipboardManager, FileDialogsOfferTheManagersTypeWithSortedExtensions) {
  Manager manager;
  // The extension text "zz;;aa" is split at the semicolons, its empty part is dropped and the rest
  // is sorted, giving aa and zz. The empty load title falls back to "Load", while "Keep as" is
  // used for saving.
  manager.Initialize(&objects[0], &StoreSettings, MString("Thing"), MString("Thing settings"), MString("zz;;aa"),
                     MString(), MString("Keep as"), false);
  MControl window(nullptr, MString("owner"));
  manager.CreateButtons(&window, false, true);
  // chosenPath is empty, so the fake answers as if the user had cancelled.
  EXPECT_FALSE(manager.Load()) << "the dialog was cancelled";
  EXPECT_FALSE(manager.Save());
  ASSERT_EQ(ui.requests.size(), 2u);
  for (const MPresetFileRequest& request : ui.requests) {
    EXPECT_EQ(Text(request.dialogName), "Thingio");
    EXPECT_EQ(Text(request.filter.description), "Thing settings");
    ASSERT_EQ(request.filter.extensions.GetCount(), 2);
    EXPECT_EQ(Text(request.filter.extensions[0]), "aa");
    EXPECT_EQ(Text(request.filter.extensions[1]), "zz");
    EXPECT_EQ(request.options, 118u);
  }
  EXPECT_FALSE(ui.requests[0].save);
  EXPECT_EQ(Text(ui.requests[0].title), "Load");
  EXPECT_TRUE(ui.requests[1].save);
  EXPECT_EQ(Text(ui.requests[1].title), "Keep as");
  EXPECT_EQ(ui.owners, (std::vector<MObject*>{&window, &window}));
  EXPECT_EQ(objects[0].value, "start");
}

TEST_F(ClipboardManager, ASavedFileIsCompressedAndLoadsAgain) {
  objects[0] = {"kept", 7};
  ui.chosenPath = Path("band.thing");
  ASSERT_TRUE(managers[0].Save());
  const std::string bytes = ReadFile(ui.chosenPath);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(uint8_t(bytes[0]), 0x78) << "a zlib stream";
  // The value was written, as the load below shows, but it must not be readable in the file.
  EXPECT_EQ(bytes.find("kept"), std::string::npos) << "not plain text";

  EXPECT_TRUE(managers[1].Load());
  EXPECT_EQ(objects[1].value, "kept");
  EXPECT_EQ(objects[1].number, 7);
  Deliver();
  EXPECT_EQ(changes.objects, std::vector<Settings*>{&objects[1]});

  // Saving again replaces the file.
  objects[0].value = "again";
  // No other path is chosen, so this writes over the first file, and the load after it must see
  // the new value.
  ASSERT_TRUE(managers[0].Save());
  EXPECT_TRUE(managers[1].Load());
  EXPECT_EQ(objects[1].value, "again");
  EXPECT_TRUE(ui.errors.empty());
}

TEST_F(ClipboardManager, AHandWrittenPlainFileLoads) {
  ui.chosenPath =
      WriteFile("plain.thing", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Thing value=\"typed\" n=\"3\"/>\n");
  // Loading accepts plain XML as well as the compressed form that Save writes.
  EXPECT_TRUE(managers[0].Load());
  EXPECT_EQ(objects[0].value, "typed");
  EXPECT_EQ(objects[0].number, 3);
}

TEST_F(ClipboardManager, AFileThatDoesNotLoadShowsTheErrorAndChangesNothing) {
  std::filesystem::create_directory(Path("folder"));
  // The paths cover a missing file, a folder, a load that fails halfway, a foreign root name and
  // bytes that begin like a zlib stream but are none.
  const std::string paths[] = {
      Path("missing.thing"),
      Path("folder"),
      WriteFile("broken.thing", "<Thing value=\"half\" n=\"bad\"/>"),
      WriteFile("other.thing", "<Other value=\"x\"/>"),
      WriteFile("garbage.thing", "\x78\x9c garbage"),
  };
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    ui.errors.clear();
    ui.chosenPath = path;
    EXPECT_FALSE(managers[0].Load());
    // The list is cleared in every round, so this demands exactly one message per failed load. The
    // foreign root name is reported as well, although the same document is refused silently when
    // pasted.
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_EQ(ui.errors[0], "Error loading file \"" + path + "\".");
    EXPECT_EQ(objects[0].value, "start");
    EXPECT_EQ(objects[0].number, 1);
  }
  Deliver();
  EXPECT_TRUE(changes.objects.empty());
}

TEST_F(ClipboardManager, ASaveThatFailsShowsTheErrorAndLeavesTheOldFile) {
  // The folder "nowhere" does not exist and Save does not create it, so the file cannot be opened.
  const std::string path = Path("nowhere/band.thing");
  ui.chosenPath = path;
  EXPECT_FALSE(managers[0].Save());
  ASSERT_EQ(ui.errors.size(), 1u);
  EXPECT_EQ(ui.errors[0], "Error saving file \"" + path + "\".");
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
