/*
 * Checks the help that controls write into an XML item: attributes for the control's own help
 * text, its kind name and its description, and one sub-item per usage line. The expected texts
 * stand at the top as constants, and Read() flattens an item into a struct that can be compared
 * with them. The tests then cover single controls of many kinds, repeated collection into the same
 * item, the walk up through parents that share their help, and the id paths built from named
 * ancestors. Collecting adds to an item rather than resetting it, so a test that wants a clean
 * result starts with a new one.
 */
#include "controls/arrange/MScrollBar.h"
#include "controls/buttons/MButton.h"
#include "controls/buttons/MCheckBox.h"
#include "controls/content/MPanel.h"
#include "controls/edit/MComboEdit.h"
#include "controls/edit/MEdit.h"
#include "controls/values/MKnob.h"
#include "controls/values/MProgressBar.h"
#include "controls/values/MSwitcher.h"
#include "controls/values/MTracker.h"
#include "controls/values/MValueButton.h"
#include "controls/values/ValueFixture.h"
#include "streams/xml/MXMLItem.h"
#include "support/MStringPrinting.h"

#include <functional>
#include <string>
#include <vector>

namespace vellisant::test {
namespace {

// The texts of the help vocabulary, word for word.
const char* const kEditName = "Edit";
// Compared character for character, including the space at the end, so tidying the wording here
// breaks the test unless the control's text changes with it.
const char* const kEditText =
    "Edit control provides standard way to specify any kind of text string. It can have limited length or limited "
    "set of allowed characters. ";
// The order matters as well as the wording, since the lines are compared as a whole vector in the
// order of the sub-items.
const std::vector<std::string> kEditLines = {
    "<control>Shift+arrows/home/end</control> modifies selection.",
    "<control>Ctrl+C</control> copies selected text to clipboard.",
    "<control>Ctrl+V</control> pastes text from clipboard replacing selected text or inserting it into current "
    "cursor position.",
    "<control>Ctrl+A</control> selects the whole text.",
    "<control>Ctrl+Tab</control> inserts a tabulator character. This combination is provided because tab key alone "
    "moves keyboard focus to the next control.",
};
const char* const kComboText =
    "Combo-edit control is editable like normal editor, however you can use button located on the right side to "
    "show a menu containing predefined values ";
// Follows the five edit lines: a combo-edit is expected to give all the help of an edit and then
// this line.
const char* const kComboLine = "<control>Up, Down or Space key</control> or a click on the button shows the menu.";
const char* const kSwitcherText =
    "Switcher is an alternative to tracker or knob controls, but it has only a limited set of values.";
const std::vector<std::string> kSwitcherLines = {
    "<control>Left mouse button</control> shows a menu with list of all possible values. This function might be "
    "unavailable in certain cases when the number of possible values is too high.",
    "<control>Up</control> and <control>down</control> arrow keys, <control>buttons</control> in the control and "
    "<control>mouse-wheel</control> increase or decrease the value.",
};
const char* const kTrackerText =
    "Tracker (also known an slider) is an alternative to common knob control. However the tracker is typically quite "
    "small, easy to use and capable of quite high precision and in most cases provides immediate text or similar "
    "representation of value you are editing.";
// The lines from here to the Shift line are kept apart because the tracker, knob, rotator and
// value button share them in different selections.
const std::string kClick = "<control>Click/drag using left mouse button</control> to change the value.";
const std::string kRight = "<control>Right mouse button</control> selects default value.";
const std::string kFine =
    "<control>Mouse wheel</control>, <control>arrow keys</control> and vertical drag using <control>middle mouse "
    "button</control> or using <control>left mouse button while holding Ctrl</control> modifies the value more "
    "accurately.";
const std::string kHome =
    "<control>Home key</control> configures minimal possible value, conversely <control>end key</control> setups a "
    "maximal one.";
const std::string kEscape =
    "<control>Esc or Backspace keys</control> restore the original value when hit during dragging.";
const std::string kShiftText = "<control>Shift + left mouse button</control> lets you edit the value as text.";
// An interval tracker has two limits, so it gets its own wording for each mouse button instead of
// the lines above; the Esc line is the one it shares.
const std::string kIntervalClick = "<control>Click/drag using left mouse button</control> to change the bottom limit.";
const std::string kIntervalShiftBottom =
    "<control>Shift + left mouse button</control> lets you edit the bottom value as text.";
const std::string kIntervalRightClick =
    "<control>Click/drag using right mouse button</control> to change the top limit.";
const std::string kIntervalShiftTop =
    "<control>Shift + right mouse button</control> lets you edit the top value as text.";
const std::string kIntervalFine =
    "<control>Mouse wheel</control>, <control>arrow keys</control> and vertical drag using <control>middle mouse "
    "button</control> or using <control>left mouse button while holding Ctrl</control> modifies the bottom limit more "
    "accurately.";
const std::string kIntervalHome =
    "<control>Home key</control> configures minimal possible value, conversely <control>End key</control> setups "
    "maximal one to the bottom limit. Hold <control>Alt key</control> to apply remarked tasks to the top limit.";
const char* const kKnobText = "Knob is an alternative to trackers, which simulates physical knobs.";
const char* const kValueButtonText =
    "Value button is an alternative to the tracker and its main advantage is that it is very small. In some cases "
    "the button simply serves as a clickable item and a menu is shown when clicked. However mouse wheel and other "
    "controls still do work.";
const std::string kValueButtonShift =
    "<control>Shift + left mouse button</control> or <control>double-click using left mouse button</control> lets "
    "you edit the value as text.";

// The first list is taken by value and extended as a copy, so constants such as kEditLines can be
// passed without being changed.
std::vector<std::string> Concat(std::vector<std::string> lines, const std::vector<std::string>& more) {
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

// What a help item holds, in a comparable form.
struct Entries {
  std::string info, name, text;
  std::vector<std::string> lines;
  // Counts every attribute of the item, so one that no test asks for by name still shows up as a
  // difference.
  int32_t attributes = 0;
};

// A missing attribute reads as an empty string, just like one that is present but empty; the
// attribute count tells the two apart.
Entries Read(MXMLItem& help) {
  Entries e;
  e.info = ToUtf8(help.GetAttributeOrDefault(MString("info"), MString()));
  e.name = ToUtf8(help.GetAttributeOrDefault(MString("controlname"), MString()));
  e.text = ToUtf8(help.GetAttributeOrDefault(MString("control"), MString()));
  e.attributes = help.GetAttributeCount();
  for (int32_t i = 0; i < help.GetSubItemCount(); ++i) {
    MXMLItem* line = help.GetSubItemAt(i);
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot be
    // used in a function with a result. A wrong sub-item is reported and reading goes on.
    EXPECT_EQ(line->GetName(), MString("controlitem"));
    EXPECT_EQ(line->GetDepth(), help.GetDepth() + 1);
    e.lines.push_back(ToUtf8(line->GetValue()));
  }
  return e;
}

class HelpTest : public ValueTest {
 protected:
  HelpTest() { Place(new MPanel(&root, MString("placeholder"), false)); }
  // Makes a new value on each call, so the two limits of an interval tracker do not share one
  // object.
  RealValue* Real() { return new RealValue(MValueLink<double>::Holding(1), 0, 10); }
};

TEST_F(HelpTest, EveryKindDescribesItselfWithItsUsageLines) {
  using Make = std::function<MControl*()>;
  struct Case {
    const char* kind;
    // A factory rather than a finished control, because every case runs twice and each round needs
    // a control of its own.
    Make make;
    bool textEntry;
    const char* name;  // null: the kind keeps the plain help
    const char* text;
    std::vector<std::string> lines;
  };
  const std::vector<std::string> trackerFive = {kClick, kRight, kFine, kHome, kEscape};
  // Here the Esc line comes before the Home line, the reverse of the plain tracker's order.
  const std::vector<std::string> intervalFive = {kIntervalClick, kIntervalRightClick, kIntervalFine, kEscape,
                                                 kIntervalHome};
  // With text entry each Shift line stands directly behind the click line of its limit, so this
  // list cannot be made by appending to the five above, as is done for the tracker.
  const std::vector<std::string> intervalSeven = {kIntervalClick,    kIntervalShiftBottom, kIntervalRightClick,
                                                  kIntervalShiftTop, kIntervalFine,        kEscape,
                                                  kIntervalHome};
  // The value button has no Esc line, unlike the tracker and the knob.
  const std::vector<std::string> valueButtonFour = {kClick, kRight, kFine, kHome};
  const Case cases[] = {
      {"control", [this] { return new MControl(&root, MString("c")); }, true, nullptr, nullptr, {}},
      {"button",
       [this] { return new MButton(&root, MString("b"), MContentRef::FromLiteral("b", 8)); },
       true,
       nullptr,
       nullptr,
       {}},
      {"check box",
       [this] {
         return new MCheckBox(&root, MString("x"), MContentRef::FromLiteral("x", 8), MValueLink<uint8_t>::Holding(0));
       },
       true,
       nullptr,
       nullptr,
       {}},
      {"panel", [this] { return new MPanel(&root, MString("p"), true); }, true, nullptr, nullptr, {}},
      {"scroll bar",
       [this] { return new MScrollBar(&root, MString("s"), 1, 0, 10, 0, 2, 1); },
       true,
       nullptr,
       nullptr,
       {}},
      {"progress bar",
       [this] { return new MProgressBar(&root, MString("p")); },
       true,
       "Progress-bar",
       "Progressbar shows state during a time consuming operation. The operation shall finish when the percentage "
       "reaches 100%.",
       {}},
      {"edit", [this] { return new MEdit(&root, MString("e"), MString("t"), false); }, true, kEditName, kEditText,
       kEditLines},
      {"multi-line edit", [this] { return new MMultiLineEdit(&root, MString("e"), MString("t"), false); }, true,
       kEditName, kEditText, kEditLines},
      {"combo edit", [this] { return new MComboEdit(&root, MString("c")); }, true, "Combo-edit", kComboText,
       Concat(kEditLines, {kComboLine})},
      {"switcher", [this] { return new MSwitcher(&root, MString("s"), Real(), true); }, true, "Switcher", kSwitcherText,
       kSwitcherLines},
      {"tracker", [this] { return new MTracker(&root, MString("t"), Real(), true); }, true, "Tracker", kTrackerText,
       Concat(trackerFive, {kShiftText})},
      {"tracker without text entry", [this] { return new MTracker(&root, MString("t"), Real(), true); }, false,
       "Tracker", kTrackerText, trackerFive},
      {"interval tracker", [this] { return new MTracker(&root, MString("t"), Real(), true, Real(), true); }, true,
       "Interval tracker", kTrackerText, intervalSeven},
      {"interval tracker without text entry",
       [this] { return new MTracker(&root, MString("t"), Real(), true, Real(), true); }, false, "Interval tracker",
       kTrackerText, intervalFive},
      {"knob", [this] { return new MKnob(&root, MString("k"), Real(), true); }, true, "Knob", kKnobText,
       Concat(trackerFive, {kShiftText})},
      {"knob without text entry", [this] { return new MKnob(&root, MString("k"), Real(), true); }, false, "Knob",
       kKnobText, trackerFive},
      {"rotator", [this] { return new MRotator(&root, MString("r"), Real(), true); }, true, "Knob", kKnobText,
       Concat(trackerFive, {kShiftText})},
      {"value button", [this] { return new MValueButton(&root, MString("v"), Real(), true); }, true, "Value button",
       kValueButtonText, Concat(valueButtonFour, {kValueButtonShift})},
      {"value button without text entry", [this] { return new MValueButton(&root, MString("v"), Real(), true); }, false,
       "Value button", kValueButtonText, valueButtonFour},
  };
  for (const Case& c : cases) {
    // Each kind is tried without and with help of its own. The second text contains markup, which
    // has to come back unchanged.
    for (const char* own : {"", "<b>Sets</b> the depth"}) {
      MControl* control = c.make();
      // Kinds that are not value controls give a null pointer here and ignore the case's
      // textEntry. The flag is set before collecting, as it decides whether the Shift lines are
      // written.
      if (auto* valueControl = dynamic_cast<MControlValue*>(control)) valueControl->valueFlags.textEntry = c.textEntry;
      control->help = MString(own);
      MXMLItem help(MString("help"));
      control->CollectHelpItems(help);
      const Entries e = Read(help);
      const std::string context = std::string(c.kind) + (*own ? " with help" : "");
      EXPECT_EQ(e.info, own) << context;
      EXPECT_EQ(e.name, c.name ? c.name : "") << context;
      EXPECT_EQ(e.text, c.text ? c.text : "") << context;
      // One attribute for the control's own help and two for the kind's name and description. A
      // tracker with help has 3 and a plain control without help has 0, so empty help must not
      // leave an empty attribute behind.
      EXPECT_EQ(e.attributes, (*own ? 1 : 0) + (c.name ? 2 : 0)) << context;
      EXPECT_EQ(e.lines, c.lines) << context;
      delete control;
    }
  }
}

TEST_F(HelpTest, LaterAnswersReplaceAttributesAndAppendLines) {
  MXMLItem help(MString("help"));
  // The edit has no help of its own, so collecting must leave this text alone instead of replacing
  // it with an empty one.
  help.SetAttribute(MString("info"), MString("earlier"));
  auto* edit = new MEdit(&root, MString("e"), MString(), false);
  edit->CollectHelpItems(help);
  EXPECT_EQ(Read(help).info, "earlier");
  edit->CollectHelpItems(help);
  const Entries twice = Read(help);
  // The info set above plus name and description: the second call writes the same two attributes
  // again and adds none, while the five usage lines are there twice.
  EXPECT_EQ(twice.attributes, 3);
  EXPECT_EQ(twice.name, kEditName);
  EXPECT_EQ(twice.lines, Concat(kEditLines, kEditLines));
}

TEST_F(HelpTest, TheWalkAsksParentsWhileTheAskedControlUsesItsParentsHelp) {
  // root > panel (own help, uses its parent's) > switcher (uses its
  // parent's) > edit (uses its parent's): the walk ends at the panel's
  // parent, the root, which is asked too.
  root.help = MString("root help");
  auto* panel = new MPanel(&root, MString("p"), false);
  panel->help = MString("panel help");
  auto* switcher = new MSwitcher(panel, MString("s"), Real(), true);
  auto* edit = new MEdit(switcher, MString("e"), MString(), false);
  edit->help = MString("edit help");
  // The list type is spelled out because the three pointers have different types, from which a
  // plain braced list cannot deduce one.
  for (MControl* each : std::initializer_list<MControl*>{panel, switcher, edit}) each->flags.useparenthelp = true;

  MXMLItem help(MString("help"));
  edit->CollectHelpWithParents(help);
  Entries e = Read(help);
  // The walk goes from the edit outwards and a later text replaces an earlier one: "edit help",
  // then "panel help", then "root help". The switcher has no help and replaces nothing.
  EXPECT_EQ(e.info, "root help");
  // The switcher overwrites the name "Edit"; the panel and the root have no kind name, so its
  // answer survives them.
  EXPECT_EQ(e.name, "Switcher");
  EXPECT_EQ(e.text, kSwitcherText);
  EXPECT_EQ(e.lines, Concat(kEditLines, kSwitcherLines));

  // Without the flag the walk stops at the switcher; the edit's info stays.
  switcher->flags.useparenthelp = false;
  // A new item, because the first one still holds the texts and lines of the full walk.
  MXMLItem stopped(MString("help"));
  edit->CollectHelpWithParents(stopped);
  e = Read(stopped);
  EXPECT_EQ(e.info, "edit help");
  // The switcher itself is still asked: its flag governs whether the walk goes on to its parent,
  // not whether it answers.
  EXPECT_EQ(e.name, "Switcher");
  EXPECT_EQ(e.lines, Concat(kEditLines, kSwitcherLines));
}

TEST_F(HelpTest, IdPathsJoinTheNamedAncestorsFromTheOutermost) {
  MControl main(nullptr, MString("main"));
  auto* bands = new MPanel(&main, MString("bands"), false);
  auto* unnamed = new MPanel(bands, MString(), false);
  // Cleared once more after construction, so the control counts as unnamed whatever id the
  // constructor left.
  unnamed->id = MString();
  auto* knob = new MKnob(unnamed, MString("knob"), Real(), true);
  struct Case {
    const MControl* control;
    int32_t limit;
    const char* path;
  };
  // The limit keeps the last characters of each id, not of the whole path: with 3, "main", "bands"
  // and "knob" become "ain", "nds" and "nob", and with 4 only "bands" is shortened. A limit of -1
  // cuts nothing. The unnamed panel adds neither text nor a separator, whether it lies inside the
  // path or is the control asked about, and a null control gives an empty path.
  const Case cases[] = {
      {knob, -1, "main_bands_knob"},
      {knob, 3, "ain_nds_nob"},
      {knob, 4, "main_ands_knob"},
      {knob, 5, "main_bands_knob"},
      {unnamed, -1, "main_bands"},
      {&main, 2, "in"},
      {nullptr, -1, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ToUtf8(MControl::GetIDPath(c.control, c.limit)), c.path) << c.path << " limit " << c.limit;
}

}  // namespace
}  // namespace vellisant::test
