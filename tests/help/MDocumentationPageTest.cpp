/*
 * Runs GenerateDocumentation on a small window of probe controls and compares the page it writes
 * with one the fixture builds itself. SetUp makes the output folder and the probes, Generate
 * writes the page and reads it back, and ExpectPage compares it line by line. Pictures and their
 * .generated manifest are checked on disk, and errors are read from the fixture's dialogs. The
 * last test goes through MHelpSeam and a scripted save dialog instead of calling the generator
 * directly.
 */
#include "HelpFixture.h"
#include "dialogs/MFileQuery.h"
#include "help/MDocumentationPage.h"
#include "help/MHelpSeam.h"

#include <fstream>
#include <openssl/evp.h>
#include <unistd.h>

namespace vellisant::test {
namespace {

// The empty string is a line of the page too: it is index 5, the line that the DTAGS text fills
// when there is one.
const char* const kHead[] = {
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">",
    "<html xmlns=\"http://www.w3.org/1999/xhtml\">",
    "<head>",
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />",
    "<title>Quorvane Vellisant</title>",
    "",
    "<link rel=\"stylesheet\" href=\"styles.css\" type=\"text/css\" />",
    "</head>",
    "<body>",
};

// Lower-case hex, high half of each byte first, so 0x0A gives "0a" and a digest has 64 characters.
// The manifest test writes its own entries with it, as hash, space, path.
std::string Sha256(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    static const char kDigits[] = "0123456789abcdef";
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 15];
  }
  return hex;
}

class DocumentationPageTest : public HelpTest {
 protected:
  void SetUp() override {
    HelpTest::SetUp();
    out = Home() + "/out";
    std::filesystem::create_directories(out);
    window = std::make_unique<HelpProbe>(nullptr, "Main", MControlType::Window, 40, 30);
    knob = new HelpProbe(window.get(), "knob", MControlType::Knob, 10, 5, "<name>Knob</name> turns");
    // The kind and its text give the catalogue its "Knob" heading and "Round" line. The panel
    // below sets neither, and Expected has no catalogue entry for it.
    knob->kind = "Knob";
    knob->kindText = "Round";
    knob->windowPosition = {2, 3};
    // Without a <name> tag the section's heading holds the picture and an empty line, and the help
    // text goes into the paragraph.
    new HelpProbe(window.get(), "tiny", MControlType::Panel, 6, 6, "Small");
  }
  std::string Generate() {
    GenerateDocumentation(*window, FromUTF8String(out + "/page.htm"));
    return ReadFile(out + "/page.htm");
  }
  // The page as the head, sections, catalogue and end give it, with the
  // raw bytes between the sections and the catalogue.
  static std::string Expected(const std::string& hint, const std::string& raw = "") {
    std::string page;
    for (const char* line : kHead) page += std::string(line) + "\n";
    page += "\n";  // the empty start text
    page +=
        "\n\n<h1>Main</h1>\n<img src=\"images/Main.png\" align=\"center\" />\n"
        "\n\n<h3><img src=\"images/Main_knob.png\" />\nKnob</h3>\n<p>\n<span class=\"name\">Knob</span> turns\n</p>"
        "\n\n<h3><img src=\"images/Main_tiny.png\" />\n</h3>\n<p>\nSmall\n</p>";
    page += raw;
    page += "\n\n\n\n<br /><h1>Control reference</h1><br />\n\n" + hint + "\n";
    page +=
        "<h2>Knob</h2>\n\n<img src=\"images/controls/Main_knob.png\" align=\"center\" />\n\n"
        "<div class=\"controltypeinfo\">Round</div>\n\n<ul></ul>\n\n\n";
    page += "\n</body>\n</html>\n";
    return page;
  }
  // Finds the hint by its opening words, since rfind from position 0 matches at the start of the
  // line alone. An empty string means the page has no such line.
  static std::string HintLine(const std::string& page) {
    const std::vector<std::string> lines = Lines(page);
    for (const std::string& line : lines)
      if (line.rfind("<p>Here we will discuss the general properties of all application controls.", 0) == 0)
        return line;
    return std::string();
  }
  // The hint is taken from the page under test and put into the expected one, so its opening and
  // its closing tag are checked but the wording between them is free.
  void ExpectPage(const std::string& page, const std::string& raw = "") {
    const std::string hint = HintLine(page);
    // Must come before the substr below: for an empty hint, size() - 4 wraps around and substr
    // throws.
    ASSERT_FALSE(hint.empty()) << page;
    EXPECT_EQ(hint.substr(hint.size() - 4), "</p>");
    EXPECT_EQ(Lines(page), Lines(Expected(hint, raw)));
  }
  std::string out;
  std::unique_ptr<HelpProbe> window;
  HelpProbe* knob = nullptr;
};

TEST_F(DocumentationPageTest, WritesTheHeadSectionsCatalogueAndEnd) {
  ExpectPage(Generate());
  EXPECT_TRUE(dialogs.errors.empty());
  EXPECT_EQ(FilesIn(out + "/images"),
            (std::set<std::string>{".generated", "Main.png", "Main_knob.png", "Main_tiny.png", "controls"}));
}

TEST_F(DocumentationPageTest, CopiesIncludedFilesOnlyFromTheDocumentationFolder) {
  const std::string raw = "raw \xC3\xA9 bytes";
  std::filesystem::create_directories(DocumentationFolder());
  std::ofstream(DocumentationFolder() + "/GENDOC_3.txt", std::ios::binary) << raw;
  char previous[4096];
  ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
  // The generator runs with the decoy files in its current folder, so a name resolved against that
  // folder instead of the documentation folder would bring "current folder" into the page.
  ASSERT_EQ(::chdir(out.c_str()), 0);
  std::ofstream("GENDOC_INTRO.txt") << "current folder";
  std::ofstream("GENDOC_4.txt") << "current folder";
  // On this platform "C:" is an ordinary folder name, so a path that begins with it is still
  // relative and would find this file.
  std::filesystem::create_directories(out + "/C:");
  std::ofstream("C:/GENDOC_5.txt") << "current folder";
  const std::string page = Generate();
  // The current folder belongs to the whole process, so it is put back before the page is checked
  // and later tests run.
  ASSERT_EQ(::chdir(previous), 0);
  ExpectPage(page, raw);
  EXPECT_EQ(page.find("current folder"), std::string::npos);
}

TEST_F(DocumentationPageTest, DocumentationTextsFillTheirLines) {
  std::filesystem::create_directories(DocumentationFolder());
  const std::pair<const char*, const char*> texts[] = {
      {"DTAGS", "<meta name=\"a\" />"}, {"DBEGIN", "Begin"}, {"DBEGINMAIN", "Main only"}, {"DEND", "End"}};
  for (const auto& [key, text] : texts) std::ofstream(DocumentationFolder() + "/" + key + ".txt") << text;
  window->flags.mainEditorWindow = true;
  const std::vector<std::string> lines = Lines(Generate());
  ASSERT_GT(lines.size(), 12u);
  EXPECT_EQ(lines[4], "<title>Quorvane Vellisant</title>");
  EXPECT_EQ(lines[5], "<meta name=\"a\" />");
  EXPECT_EQ(lines[9], "Begin");
  EXPECT_EQ(lines[10], "Main only");
  EXPECT_EQ(lines[13], "<h1>Quorvane Vellisant</h1>");
  EXPECT_EQ(lines[lines.size() - 4], "End");
}

TEST_F(DocumentationPageTest, AnOwnedWindowHasNoCatalogue) {
  HelpProbe owner(nullptr, "Owner", MControlType::Window, 10, 10);
  window->owner = &owner;
  const std::string page = Generate();
  // The owner dies at the end of this test, before the fixture's window, which must not keep a
  // pointer to it.
  window->owner = nullptr;
  EXPECT_EQ(page.find("Control reference"), std::string::npos);
  EXPECT_NE(page.find("Small\n</p>\n</body>\n</html>\n"), std::string::npos) << page;
}

TEST_F(DocumentationPageTest, ASecondRunDeletesOnlyItsOwnEarlierPictures) {
  Generate();
  const std::string images = out + "/images";
  std::ofstream(images + "/photo.png") << "a photo";
  std::ofstream(out + "/outside.png") << "outside";
  std::filesystem::create_symlink(out + "/outside.png", images + "/link");
  // An edited manifest: a path out of the folder, the link with its
  // target's hash, the photo with a wrong hash.
  std::ofstream(images + "/.generated", std::ios::app) << Sha256("outside") << " ../outside.png\n"
                                                       << Sha256("outside") << " link\n"
                                                       << Sha256("other") << " photo.png\n";
  // The new id makes the first run's Main_knob.png files stale, in images and in controls. The
  // second run has to remove both and write Main_dial.png in their place.
  knob->id = MString("dial");
  Generate();
  // Main.png comes back under its own name, with no Main0.png beside it. The link stays although
  // its listed hash matches its target, and the photo stays because its hash does not match.
  EXPECT_EQ(FilesIn(images), (std::set<std::string>{".generated", "Main.png", "Main_dial.png", "Main_tiny.png",
                                                    "controls", "photo.png", "link"}));
  EXPECT_EQ(FilesIn(images + "/controls"), (std::set<std::string>{"Main_dial.png"}));
  EXPECT_EQ(ReadFile(out + "/outside.png"), "outside");
  EXPECT_EQ(ReadFile(images + "/photo.png"), "a photo");
}

TEST_F(DocumentationPageTest, WithoutAManifestNothingIsDeleted) {
  const std::string images = out + "/images";
  std::filesystem::create_directories(images + "/controls");
  std::ofstream(images + "/Main.png") << "mine";
  std::ofstream(images + "/controls/Main_knob.png") << "mine too";
  const std::string page = Generate();
  // The name Main.png is taken by a file that no manifest lists, so the new picture gets a number
  // instead of replacing it.
  EXPECT_NE(page.find("<img src=\"images/Main0.png\" align=\"center\" />"), std::string::npos);
  EXPECT_EQ(ReadFile(images + "/Main.png"), "mine");
  EXPECT_EQ(ReadFile(images + "/controls/Main_knob.png"), "mine too");
}

TEST_F(DocumentationPageTest, AZeroSizeControlGetsNoPictureAndThePageIsComplete) {
  // A width of zero is enough, even with a height of 5. The control keeps its section and loses
  // the image tag in it.
  knob->size = {0, 5};
  const std::string page = Generate();
  EXPECT_NE(page.find("\n\n<h3>\nKnob</h3>\n<p>"), std::string::npos) << page;
  EXPECT_EQ(page.find("images/controls/\""), std::string::npos) << page;
  EXPECT_EQ(page.find("Main_knob"), std::string::npos) << page;
  // The closing text is 16 characters long: two tags of 7 and two line ends.
  EXPECT_EQ(page.substr(page.size() - 16), "</body>\n</html>\n");
  EXPECT_TRUE(dialogs.errors.empty());
  EXPECT_EQ(FilesIn(out + "/images/controls"), std::set<std::string>{});
}

TEST_F(DocumentationPageTest, NonAsciiHelpArrivesAsUtf8) {
  // The literals are split before the "e" because it is a hex digit and would otherwise be read as
  // part of the \x9F escape.
  knob->help =
      FromUTF8String(std::string("<name>Gr\xC3\xB6\xC3\x9F"
                                 "e \xE2\x82\xAC</name>"));
  EXPECT_NE(Generate().find("\nGr\xC3\xB6\xC3\x9F"
                            "e \xE2\x82\xAC</h3>"),
            std::string::npos);
}

TEST_F(DocumentationPageTest, FailuresAreShownAsErrorsOwnedByTheControl) {
  GenerateDocumentation(*window, MString("page.htm"));
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(dialogs.owners[0], window.get());
  EXPECT_FALSE(std::filesystem::exists("page.htm"));
  GenerateDocumentation(*window, FromUTF8String(out + "/missing/page.htm"));
  EXPECT_EQ(dialogs.errors.size(), 2u);
}

class ScriptedSave : public MSaveFileQuery {
 public:
  bool AskSavePath(MControl* owner, const MFileRequest& asked, MString& chosen) override {
    owners.push_back(owner);
    request = asked;
    // The path is filled in even when the answer is false, so the cancelled call shows that the
    // answer decides and not an empty path.
    chosen = path;
    return answer;
  }
  MFileRequest request;
  std::vector<MControl*> owners;
  MString path;
  bool answer = true;
};

TEST_F(DocumentationPageTest, TheCommandAsksTheSaveDialogAndWritesThere) {
  // No save query is set yet, so this first call has to report the missing dialog as an error.
  MHelpSeam seam(&dialogs);
  seam.WriteDocumentation(*window);
  EXPECT_EQ(dialogs.errors, std::vector<std::string>{ToUTF8String(NoFileDialogMessage())});

  ScriptedSave save;
  save.path = FromUTF8String(out + "/chosen.htm");
  SetSaveFileQuery(&save);
  seam.WriteDocumentation(*window);
  save.answer = false;
  save.path = FromUTF8String(out + "/cancelled.htm");
  seam.WriteDocumentation(*window);
  // The query is a local object, so the global pointer to it is cleared before it goes out of
  // scope.
  SetSaveFileQuery(nullptr);

  EXPECT_EQ(save.owners, (std::vector<MControl*>{window.get(), window.get()}));
  // Each call overwrites the request, so these values come from the second, cancelled call.
  EXPECT_EQ(ToUTF8String(save.request.dialogID), "generatedocumentation");
  EXPECT_EQ(ToUTF8String(save.request.title), "Generate documentation");
  EXPECT_EQ(ToUTF8String(save.request.filterDescription), "HTM files");
  EXPECT_EQ(ToUTF8String(save.request.extensions), "htm");
  EXPECT_EQ(save.request.options, 118u);
  EXPECT_EQ(ToUTF8String(save.request.startFolder), Home() + "/Documents");
  ExpectPage(ReadFile(out + "/chosen.htm"));
  EXPECT_FALSE(std::filesystem::exists(out + "/cancelled.htm"));
  // Still the one error from the call without a dialog: cancelling is not reported as a failure.
  EXPECT_EQ(dialogs.errors.size(), 1u);
}

}  // namespace
}  // namespace vellisant::test
