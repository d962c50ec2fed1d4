/*
 * Checks the help page composed for a control and the path by which that page reaches a browser.
 * The first group compares whole pages, built from the constants below, for single controls,
 * windows with children and controls that defer to their parent. The second group looks at folder
 * names, the written page and its style sheet, and the errors recorded when no browser starts or
 * the folder is a link.
 */
#include "HelpFixture.h"
#include "help/MContextHelp.h"
#include "streams/module/MPath.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace vellisant::test {
namespace {

// Every composed page begins with these tag sets, even one for a control without any help.
const std::string kTagSets =
    "<tagset name=\"name\"><b><cred></tagset><tagset name=\"shortcut\"><p><cgreen></tagset>"
    "<tagset name=\"shortcutnop\"><cgreen></tagset><tagset name=\"control\"><cgreen></tagset>"
    "<tagset name=\"value\"><cgreen></tagset><tagset name=\"reference\"><cred><i></tagset>"
    "<tagset name=\"symbol\"><cgreen></tagset><tagset name=\"example\"><i></tagset>"
    "<tagset name=\"range\"><cgreen></tagset>";
const std::string kSep = "<justify><s/></justify>";
const std::string kMeaning = "<center invert=1 singleline=1><l2>Control meaning</l2></center>";
const std::string kUsage = "<center invert=1 singleline=1><l2>General control usage</l2></center>";
// Closes the controls' own texts in the window and panel pages below; the pages of the single
// buttons do not have it.
const std::string kHint =
    "<p/><p><i><cgreen>Move mouse cursor on a control and press F1 to get detailed info about it. If the F1 key is "
    "captured by another application, try using Ctrl+F1, Shift+F1 or another combination.</cgreen></i></p>";

using ContextHelpTest = HelpTest;

// The control finally described can differ from the one asked about, so it is handed out only to
// callers that want it.
std::string Compose(MControl& control, bool& defined, MControl** described = nullptr) {
  MString page;
  MControl* final = nullptr;
  defined = ComposeContextHelp(control, page, final);
  if (described != nullptr) *described = final;
  return ToUTF8String(page);
}

// The heading for the control's meaning appears only when its own text and a general usage both
// exist; either alone goes without it. A control with neither still yields the tag sets, but is
// reported as not defined.
TEST_F(ContextHelpTest, ThePageHoldsTheOwnHelpAndTheGeneralUsage) {
  struct Case {
    const char* info;
    const char* kind;
    std::vector<std::string> items;
    bool defined;
    std::string body;
  };
  const Case cases[] = {
      {"", "", {}, false, ""},
      {"Own text", "", {}, true, kSep + "Own text"},
      {"Own text",
       "Kind text",
       {},
       true,
       kMeaning + kSep + "Own text<p/>" + kUsage + "<tr><td><justify></justify>Kind text</td></tr>"},
      {"",
       "",
       {"Rule one", "Rule two"},
       true,
       kUsage + "<tr><td><justify></justify><li>Rule one</li><li>Rule two</li></td></tr>"},
  };
  for (const Case& c : cases) {
    HelpProbe control(nullptr, "c", MControlType::Button, 5, 5, c.info);
    // The kind name is set only when there is text or a rule to go with it, because HelpProbe adds
    // nothing for an empty kind.
    if (*c.kind != 0 || !c.items.empty()) {
      control.kind = "Kind";
      control.kindText = c.kind;
      control.kindLines = c.items;
    }
    bool defined = false;
    std::string page = Compose(control, defined);
    EXPECT_EQ(defined, c.defined) << c.info;
    EXPECT_EQ(page, kTagSets + c.body) << c.info;
  }
}

// Caption buttons come before child controls, and children follow in the order they were created.
// Hidden and unlisted children are left out.
TEST_F(ContextHelpTest, AWindowListsCaptionButtonsThenShownListedChildren) {
  HelpProbe window(nullptr, "w", MControlType::Window, 40, 30);
  auto* button = new MCaptionButton(MString("b"), MContentRef(), false, MValueLink<bool>());
  button->help = MString("Caption help");
  InsertCaptionButton(window, 0, button);
  new HelpProbe(&window, "a", MControlType::Button, 5, 5, "First");
  auto* hidden = new HelpProbe(&window, "h", MControlType::Button, 5, 5, "Hidden");
  hidden->flags.visible = false;
  auto* unlisted = new HelpProbe(&window, "u", MControlType::Button, 5, 5, "Unlisted");
  unlisted->flags.listedInHelp = false;
  auto* group = new HelpProbe(&window, "g", MControlType::Panel, 20, 20, "Group itself");
  // A help group is replaced by its children: the page shows "Inside" but not "Group itself".
  group->flags.helpGroup = true;
  new HelpProbe(group, "g1", MControlType::Button, 5, 5, "Inside");
  new HelpProbe(&window, "z", MControlType::Button, 5, 5, "Last");
  bool defined = false;
  EXPECT_EQ(Compose(window, defined),
            kTagSets + kSep + "Caption help" + kSep + "First" + kSep + "Inside" + kSep + "Last" + kHint);
  EXPECT_TRUE(defined);
}

// The own texts run from the outer control to the inner one, panel before button, while the rules
// run the other way. Of the two kind texts only the panel's is used, so "Button kind" does not
// appear.
TEST_F(ContextHelpTest, ParentHelpIsFollowedAndBothRuleListsKept) {
  HelpProbe window(nullptr, "w", MControlType::Window, 40, 30);
  auto* panel = new HelpProbe(&window, "p", MControlType::Panel, 20, 20, "Panel text");
  panel->kind = "Panel";
  panel->kindText = "Panel kind";
  panel->kindLines = {"Panel rule"};
  auto* button = new HelpProbe(panel, "b", MControlType::Button, 5, 5, "Button text");
  button->flags.useparenthelp = true;
  button->kind = "Button";
  button->kindText = "Button kind";
  button->kindLines = {"Button rule"};
  bool defined = false;
  MControl* described = nullptr;
  EXPECT_EQ(Compose(*button, defined, &described),
            kTagSets + kMeaning + kSep + "Panel text" + kSep + "Button text" + kHint + "<p/>" + kUsage +
                "<tr><td><justify></justify>Panel kind<li>Button rule</li><li>Panel rule</li></td></tr>");
  // With useparenthelp set on the button, the panel counts as the control described.
  EXPECT_EQ(described, panel);
}

TEST_F(ContextHelpTest, DocumentationLandsInsideDocumentations) {
  // The first id loses the word it shares with the module's name. In the others slashes vanish, a
  // leading dot gets an underscore in front and spaces become underscores: "../x" turns into "..x"
  // and then "_..x". An id with nothing left falls back to "window".
  const std::pair<const char*, const char*> cases[] = {
      {"Quorvane Flanger", "Flanger"}, {"../x", "_..x"}, {"..", "_.."}, {"/", "window"}, {"a b", "a_b"}};
  for (const auto& [id, name] : cases) EXPECT_EQ(ToUTF8String(DocumentationFolderName(MString(id))), name) << id;
  HelpProbe control(nullptr, "Quorvane Flanger", MControlType::Window, 10, 10);
  // In the user's cache folder, under the maker's folder name.
  const std::string maker = ToUTF8String(GetFileNameOfPath(GetFolderOfPath(module->GetOwnDataPath())));
  const std::string expected = Home() + "/.cache/" + maker + "/Documentations/Flanger/Flanger_documentation.htm";
  EXPECT_EQ(ToUTF8String(DocumentationPagePath(control)), expected);
  // The last part of the base counts as a file name, so "c" is replaced, not entered.
  EXPECT_EQ(ToUTF8String(ResolveRelativePath(MString("/a/b/c"), MString("d"))), "/a/b/d");
}

// "View in web browser" writes the page with the style sheet it links, and
// says where the page is when no opener can start a browser.
TEST_F(ContextHelpTest, ViewInWebBrowserWritesThePageWithItsStylesAndSaysWhereItIsWithoutABrowser) {
  // The value is copied because the pointer from getenv may no longer be valid once setenv has
  // run.
  const char* pathVariable = std::getenv("PATH");
  const std::string savedPath = pathVariable != nullptr ? pathVariable : "";
  // A search path holding just this empty folder ensures that no program can be found to open the
  // page.
  std::filesystem::create_directories(Home() + "/empty");
  HelpProbe window(nullptr, "Quorvane Flanger", MControlType::Window, 40, 30, "Window text");
  const std::string page = ToUTF8String(DocumentationPagePath(window));
  ::setenv("PATH", (Home() + "/empty").c_str(), 1);
  // PATH is changed only around this call, and no assertion stands between the change and the
  // restore that could leave the test early.
  OpenDocumentationInBrowser(window);
  ::setenv("PATH", savedPath.c_str(), 1);

  EXPECT_NE(ReadFile(page).find("<link rel=\"stylesheet\" href=\"styles.css\""), std::string::npos);
  // The link in the page is relative, so the sheet must lie in the same folder as the page.
  const std::string sheet = ReadFile(page.substr(0, page.rfind('/')) + "/styles.css");
  EXPECT_NE(sheet.find(".name {"), std::string::npos) << sheet;
  EXPECT_EQ(dialogs.errors,
            (std::vector<std::string>{"No web browser could be started. The page has been written to \"" + page +
                                      "\", where you can open it in a browser by hand."}));
  // The folder is the user's alone.
  struct stat status {};
  // lstat describes the entry itself, where stat would follow a link and report its target.
  ASSERT_EQ(::lstat(ToUTF8String(DocumentationsFolder()).c_str(), &status), 0);
  // The mask drops the file type but keeps the setuid, setgid and sticky bits, so those must be
  // clear as well.
  EXPECT_EQ(status.st_mode & 07777, 0700u);
}

// A Documentations folder that is a link (another user's "images" link in a
// tree they can write to led the pictures into the user's own folders) is
// refused, and nothing is written where it leads.
TEST_F(ContextHelpTest, ViewInWebBrowserWritesNothingThroughALinkedFolder) {
  const std::string root = ToUTF8String(DocumentationsFolder());
  const std::string elsewhere = Home() + "/Pictures";
  std::filesystem::create_directories(elsewhere);
  // The parent has to exist for the link to be made, while the folder itself must not, or creating
  // the link would fail.
  std::filesystem::create_directories(std::filesystem::path(root).parent_path());
  std::filesystem::create_directory_symlink(elsewhere, root);
  HelpProbe window(nullptr, "Quorvane Flanger", MControlType::Window, 40, 30, "Window text");
  OpenDocumentationInBrowser(window);
  // The list holds this one message, so the call stops at the folder and does not go on to report
  // a missing browser.
  EXPECT_EQ(dialogs.errors, (std::vector<std::string>{"The folder \"" + root + "\" is not yours alone."}));
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
}

}  // namespace
}  // namespace vellisant::test
