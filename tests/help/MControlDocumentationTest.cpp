/*
 * Checks the HTML written for a tree of controls, the picture files that go with it and the
 * catalogue of control kinds. Each test builds HelpProbe controls, sends them through Walk and
 * compares the text, the files in the picture folder or the collected sections. The window image
 * is a plain 40 x 30 bitmap made in SetUp, and the catalogue lives in the fixture, so it grows
 * over several walks.
 */
#include "HelpFixture.h"
#include "help/MControlDocumentation.h"
#include "streams/module/MFile.h"

#include <fstream>

namespace vellisant::test {
namespace {

class ControlDocumentationTest : public HelpTest {
 protected:
  // The base runs first, because Home() is needed for the folder and the pictures need it to
  // exist.
  void SetUp() override {
    HelpTest::SetUp();
    folder = Home() + "/out/images";
    std::filesystem::create_directories(folder);
    image.Create({40, 30}, false);
    std::fill_n(image.GetPixels(), 40 * 30, MColor::FromRGBA(1, 2, 3, 255));
  }
  // Each walk gets a fresh stream but shares the picture folder and sections, so a later walk
  // meets the file names and kinds left by an earlier one.
  std::string Walk(MControl& control) {
    StringStream stream;
    WriteControlDocumentation(control, stream, image, FromUTF8String(folder), sections);
    return stream.bytes;
  }
  std::string folder;
  MBitmap image;
  ControlTypeSections sections;
};

// A window without help, a button whose help starts with its name, a 6 x 6
// panel with help, and a panel left out of the help with a child.
TEST_F(ControlDocumentationTest, WritesEachListedControlDepthFirst) {
  HelpProbe window(nullptr, "Main", MControlType::Window, 40, 30);
  auto* knob = new HelpProbe(&window, "knob", MControlType::Button, 10, 5, "<name>Knob</name> turns<p>x</p>");
  auto* tiny = new HelpProbe(&window, "tiny", MControlType::Panel, 6, 6, "Small");
  auto* hiddenPanel = new HelpProbe(&window, "off", MControlType::Panel, 20, 20, "Never");
  // Leaving a panel out of the help also leaves out everything below it, so "Under" gets neither a
  // section nor a picture.
  hiddenPanel->flags.listedInHelp = false;
  new HelpProbe(hiddenPanel, "under", MControlType::Button, 5, 5, "<name>Under</name>");
  knob->windowPosition = {2, 3};
  tiny->windowPosition = {30, 20};

  // The window takes an h1 with its id as title, since it has no help; the button takes its name
  // part. The 6 x 6 panel gets an h3 with a small picture, unlike the 10 x 10 panel in the next
  // test, which gets an h2 and a second, centred picture.
  EXPECT_EQ(Walk(window),
            "\n\n<h1>Main</h1>\n<img src=\"images/Main.png\" align=\"center\" />\n"
            "\n\n<h3><img src=\"images/Main_knob.png\" />\nKnob</h3>\n<p>\n<span class=\"name\">Knob</span> "
            "turns<br />x\n</p>"
            "\n\n<h3><img src=\"images/Main_tiny.png\" />\n</h3>\n<p>\nSmall\n</p>");
  EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"Main.png", "Main_knob.png", "Main_tiny.png"}));
}

TEST_F(ControlDocumentationTest, IconTagsBecomePicturesInTitlesAndTheWordTheInText) {
  HelpProbe button(nullptr, "b", MControlType::Button, 10, 10,
                   "<name><img icon=enable> On</name>Press <IMG ICON=enable> here");
  HelpProbe panel(nullptr, "p", MControlType::Panel, 10, 10, "<name><img icon=x>Group</name>");
  // In the title the icon tag gives way to the control's own picture, in the text to "the". Tags
  // match in either case, as the upper-case IMG shows.
  EXPECT_EQ(Walk(button),
            "\n\n<h3><img src=\"images/b.png\" /> On</h3>\n<p>\n<span class=\"name\">the On</span>Press the "
            "here\n</p>");
  // The second picture of the same panel finds "p.png" taken and becomes "p0.png". No space is
  // added after "the", hence "theGroup".
  EXPECT_EQ(Walk(panel),
            "\n\n<h2><img src=\"images/p.png\" />Group</h2>\n<img src=\"images/p0.png\" align=\"center\" />\n"
            "\n<p>\n<span class=\"name\">theGroup</span>\n</p>");
}

// Two buttons share an id and a file already has the name they would get, so they move on to the
// endings 0 and 1.
TEST_F(ControlDocumentationTest, PicturesTakeFreeSafeNamesAndEmptyOnesAreLeftOut) {
  HelpProbe window(nullptr, "../Main win", MControlType::Window, 40, 30);
  new HelpProbe(&window, "same", MControlType::Button, 4, 4, "<name>A</name>");
  new HelpProbe(&window, "same", MControlType::Button, 4, 4, "<name>B</name>");
  // With a width of 0 there is nothing to picture, but the section is still written.
  new HelpProbe(&window, "flat", MControlType::Button, 0, 4, "<name>Flat</name>");
  std::ofstream(folder + "/_..Main_win_same.png") << "foreign";
  const std::string page = Walk(window);
  EXPECT_NE(page.find("<img src=\"images/_..Main_win.png\""), std::string::npos) << page;
  EXPECT_NE(page.find("<h3><img src=\"images/_..Main_win_same0.png\" />\nA</h3>"), std::string::npos) << page;
  EXPECT_NE(page.find("<h3><img src=\"images/_..Main_win_same1.png\" />\nB</h3>"), std::string::npos) << page;
  EXPECT_NE(page.find("<h3>\nFlat</h3>"), std::string::npos) << page;
  // A file that was there before the walk must keep its content.
  EXPECT_EQ(ReadFile(folder + "/_..Main_win_same.png"), "foreign");
  EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"_..Main_win.png", "_..Main_win_same.png", "_..Main_win_same0.png",
                                                    "_..Main_win_same1.png"}));
  // The slash is dropped, the space becomes an underscore and a leading dot gets an underscore in
  // front; an empty id still gives a usable name.
  EXPECT_EQ(ToUTF8String(SafePictureName(MString(".hidden/x y"))), "_.hiddenx_y");
  EXPECT_EQ(ToUTF8String(SafePictureName(MString(""))), "_");
}

TEST_F(ControlDocumentationTest, AnEmptyWindowImageGivesNoPictures) {
  // Without a window image the headings and texts stay complete, and only the img tags and files
  // are missing.
  image.Destroy();
  HelpProbe window(nullptr, "Main", MControlType::Window, 40, 30);
  new HelpProbe(&window, "k", MControlType::Button, 4, 4, "<name>K</name>");
  EXPECT_EQ(Walk(window), "\n\n<h1>Main</h1>\n\n\n\n<h3>\nK</h3>\n<p>\n<span class=\"name\">K</span>\n</p>");
  EXPECT_TRUE(FilesIn(folder).empty());
}

// Kinds are compared without regard to case, so "knob" from the second control counts as "Knob"
// and its text is ignored. The first control supplies the spelling, the text, the rules and the
// picture.
TEST_F(ControlDocumentationTest, CatalogueTakesTheFirstControlOfAKindInAnOwnerlessWindow) {
  HelpProbe window(nullptr, "Main", MControlType::Window, 40, 30);
  auto* first = new HelpProbe(&window, "k1", MControlType::Knob, 8, 8);
  first->kind = "Knob";
  first->kindText = "Turns <control>round</control>";
  first->kindLines = {"<control>Drag</control> it.", "Wheel."};
  auto* second = new HelpProbe(&window, "k2", MControlType::Knob, 8, 8);
  second->kind = "knob";
  second->kindText = "other";
  HelpProbe dialog(nullptr, "Dialog", MControlType::Window, 20, 20);
  // A window with an owner adds nothing to the catalogue, which is why "Tracker" is not found
  // after both walks.
  dialog.owner = &window;
  auto* owned = new HelpProbe(&dialog, "t", MControlType::Tracker, 8, 8);
  owned->kind = "Tracker";

  Walk(window);
  Walk(dialog);
  ASSERT_NE(sections.Find(MString("KNOB")), nullptr);
  EXPECT_EQ(ToUTF8String(*sections.Find(MString("Knob"))),
            "<h2>Knob</h2>\n\n<img src=\"images/controls/Main_k1.png\" align=\"center\" />\n\n"
            "<div class=\"controltypeinfo\">Turns <span class=\"control\">round</span></div>\n\n"
            "<ul><li><span class=\"control\">Drag</span> it.</li>\n<li>Wheel.</li>\n</ul>");
  EXPECT_EQ(sections.Find(MString("Tracker")), nullptr);
  // Catalogue pictures go into a subfolder of their own, and the ignored second knob leaves no
  // file there.
  EXPECT_EQ(FilesIn(folder + "/controls"), (std::set<std::string>{"Main_k1.png"}));
  // Takes back the owner set by hand before the two windows are destroyed.
  dialog.owner = nullptr;
}

// Of the three buttons only the first gets a section: the second has help without a name part, and
// the third has its flags cleared. The heading carries no picture.
TEST_F(ControlDocumentationTest, CaptionButtonsWithANamePartGetSections) {
  HelpProbe window(nullptr, "Main", MControlType::Window, 40, 30, "Top");
  window.captionType = MCaptionType::Normal;
  auto* named = new MCaptionButton(MString("lock"), MContentRef(), false, MValueLink<bool>());
  named->help = MString("<name>Lock</name> keeps <img icon=l> still");
  auto* nameless = new MCaptionButton(MString("x"), MContentRef(), false, MValueLink<bool>());
  nameless->help = MString("No name part");
  auto* hidden = new MCaptionButton(MString("h"), MContentRef(), false, MValueLink<bool>());
  hidden->help = MString("<name>Hidden</name>");
  hidden->flags = 0;
  InsertCaptionButton(window, 0, named);
  InsertCaptionButton(window, 1, nameless);
  InsertCaptionButton(window, 2, hidden);
  EXPECT_EQ(Walk(window),
            "\n\n<h1>Main</h1>\n<img src=\"images/Main.png\" align=\"center\" />\n\n<p>\nTop\n</p>"
            "\n\n<h3>\nLock</h3>\n<p>\n<span class=\"name\">Lock</span> keeps the still\n</p>");
}

// Each entry sits in the bucket given by the low five bits of its caseless hash, and a bucket is
// strictly ascending, so equal names cannot stand side by side. Names that differ only in case
// must lead to the same entry, as the lower-case lookups show.
TEST(ControlTypeSections, KeepsEachBucketSortedWithoutCase) {
  ControlTypeSections map;
  const char* const names[] = {"b", "A", "c", "B2", "a1"};
  for (const char* name : names) map.Insert(MString(name), MString(name));
  for (int32_t b = 0; b < ControlTypeSections::kBucketCount; ++b) {
    const auto& bucket = map.GetBucket(b);
    // Eight characters are enough to compare these names whole, since none is longer than two.
    for (size_t i = 1; i < bucket.size(); ++i)
      EXPECT_LT(MString::CompareRange(bucket[i - 1].first, 0, bucket[i].first, 0, 8), 0);
    for (const auto& entry : bucket)
      EXPECT_EQ(static_cast<uint32_t>(entry.first.HashNoCase()) & 31u, static_cast<uint32_t>(b));
  }
  for (const char* name : names) ASSERT_NE(map.Find(MString(name).ToLowerCopy()), nullptr) << name;
  EXPECT_EQ(map.Find(MString("d")), nullptr);
}

}  // namespace
}  // namespace vellisant::test
