/*
 * These tests write a style definition as text, load it into an MTexturedStyle and compare the
 * sizes, fonts, captions, images and colours it builds with worked values. A test edits the fields
 * of the shared definition, and Build packs it, loads it and builds the look; expectations then
 * read the style's tables and getters. Several tests build more than once on one style object, so
 * what an earlier load left behind is part of what they check. Faulty definitions go through
 * BuildError, which turns the exception into text to compare. The last test calls the fill-name
 * parser directly, without a style.
 */
#include "foundation/MException.h"
#include "graphics/FontconfigFixture.h"
#include "graphics/base/MControlBase.h"
#include "streams/module/MModule.h"
#include "streams/module/MResourcePack.h"
#include "support/MStringPrinting.h"
#include "support/Unavailable.h"
#include "windowing/styles/MStyleImage.h"
#include "windowing/styles/MTexturedStyle.h"
#include "windowing/styles/StyleDefinitionFixture.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace vellisant::test {
namespace {

using Set = MControlType;

// Only MException is turned into text; another exception type passes through and fails the test.
// The fixed text for a body that does not throw makes a missing error show up as a plain string
// mismatch.
std::string Message(const std::function<void()>& body) {
  try {
    body();
  } catch (const MException& e) {
    return ToUtf8(e.GetMessage());
  }
  return "no exception";
}

// Shows which pack each font's bytes are kept in.
class InspectedStyle : public MTexturedStyle {
 public:
  // A null result means that the font does not hold a pack, as with a face read from a font file.
  // The pointer is borrowed and is good only while the style or one of its fonts keeps that pack.
  const MResourcePack* FontPack(MStdFont font) const { return fontMemory_[static_cast<int>(font)].get(); }
};

// Members are destroyed in reverse order, so the style and its fonts go before the module. Keep
// module declared ahead of style.
class MTexturedStyleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each definition packs the bytes of this font file, and ReadWholeFile gives an empty string
    // when the file is absent. The check therefore has to come before the first load.
    if (!std::filesystem::exists(kDejaVuSans)) VELLISANT_UNAVAILABLE("fonts-dejavu-core is not installed");
  }
  // Loads the definition into the style and builds the look from it.
  void Build() {
    // The style object stays the same from one call to the next, so a second Build in a test is a
    // reload, not a fresh start.
    definition.LoadInto(style);
    style.LoadDefinition(nullptr);
  }
  std::string BuildError() {
    // This load stands outside Message, so an MException from reading the pack itself fails the
    // test and cannot pass for a definition error.
    definition.LoadInto(style);
    return Message([&] { style.LoadDefinition(nullptr); });
  }
  // The helpers below return references into the style's own arrays, so they show the values of
  // the latest build.
  MBaseStyle::Size& Default(MControlType t) { return style.defaultSizes[static_cast<int>(t)]; }
  MBaseStyle::Size& Minimal(MControlType t) { return style.minimalSizes[static_cast<int>(t)]; }
  MFont& Font(MStdFont f) { return style.fonts[static_cast<int>(f)]; }

  MModule module;  // FreeType
  StyleDefinition definition;
  InspectedStyle style;
};

TEST_F(MTexturedStyleTest, FontsWithoutLarge4ReadLarge3ThreeTimesAndFacesFallBackToThePackFont) {
  definition.rootAttributes = "ResizeY=\"1.25\"";
  definition.elements["fonts"] =
      "<fonts><normal id=\"font\" height=\"20\"><face name=\"No Such Face At All\"/></normal>"
      "<bold id=\"font\"><face name=\"DejaVu Sans Book\" height=\"10\"/></bold>"
      "<italic id=\"font\" height=\"8\"><face name=\"DejaVu Sans Book\"/></italic>"
      "<small id=\"font\"/><large1 id=\"font\"/><large2 id=\"font\"/><large3 id=\"font\" height=\"10\"/></fonts>";
  Build();
  // There is no large4 element, so its size comes from large3: 10 * 3 * 1.25 = 37.5.
  EXPECT_DOUBLE_EQ(Font(MStdFont::Large4).GetSize(), 10 * 3 * 1.25);
  EXPECT_DOUBLE_EQ(Font(MStdFont::Large3).GetSize(), 10 * 1.25);
  // Skipped face: the pack's font at the item's size.
  EXPECT_NE(Font(MStdFont::Normal).GetFace(), nullptr);
  EXPECT_DOUBLE_EQ(Font(MStdFont::Normal).GetSize(), 25.0);
  // An installed face: its own height replaces the item's, scaled.
  EXPECT_DOUBLE_EQ(Font(MStdFont::Bold).GetSize(), 12.5);
  // Without one the item's height stays.
  EXPECT_DOUBLE_EQ(Font(MStdFont::Italic).GetSize(), 10.0);
  EXPECT_EQ(ToUtf8(Font(MStdFont::Bold).GetName()), "DejaVu Sans Book");
}

// The faces a style names are those fontconfig knows; where it knows none
// of them, the pack's font stands in.
TEST_F(MTexturedStyleTest, FacesComeThroughFontconfigAndThePackFontStandsInWhereItHasNone) {
  definition.elements["fonts"] =
      "<fonts><normal id=\"font\"><face name=\"DejaVu Sans Book\"/></normal><bold id=\"font\"/>"
      "<italic id=\"font\"/><small id=\"font\"/><large1 id=\"font\"/><large2 id=\"font\"/>"
      "<large3 id=\"font\"/></fonts>";
  {
    // The object lives to the end of the block and so covers the build and the checks that use its
    // folder.
    const ScopedFontconfig fonts("style-one-face", {kDejaVuSans});
    Build();
    // The face was found, so the font is read from the file checked below and not from the pack.
    EXPECT_EQ(style.FontPack(MStdFont::Normal), nullptr);
    EXPECT_EQ(ToUtf8(Font(MStdFont::Normal).GetFilePath()), fonts.FontFolder() + "/DejaVuSans.ttf");
  }
  {
    // The definition is unchanged and still names the face. Only the set of fonts known to
    // fontconfig differs, which makes the second build take the other source.
    const ScopedFontconfig none("style-no-face", {});
    Build();
    EXPECT_EQ(style.FontPack(MStdFont::Normal), &style.GetStyleResources());
    EXPECT_NE(Font(MStdFont::Normal).GetFace(), nullptr);
    // The pack's font resource holds the bytes of the same DejaVu file, so the name is equal in
    // both cases. It is FontPack that tells the two sources apart.
    EXPECT_EQ(ToUtf8(Font(MStdFont::Normal).GetName()), "DejaVu Sans Book");  // the pack's copy
  }
}

// A case replaces one element of an otherwise complete definition, so the expected message can
// come only from that element. An empty text leaves the element out.
TEST_F(MTexturedStyleTest, DefinitionErrors) {
  struct Case {
    const char* element;
    std::string text;
    // A left-out colors element is reported through its attribute text, while left-out fonts,
    // minimalcontrolsizes and window are reported as missing subitems.
    const char* message;
  } cases[] = {
      {"fonts", "", "Could not find required subitem (fonts)."},
      {"fonts", "<fonts><normal><face name=\"No Such Face At All\"/></normal></fonts>",
       "Could not find required attribute (id)."},
      {"fonts", "<fonts><normal id=\"font\"/></fonts>", "Could not find required subitem (bold)."},
      {"minimalcontrolsizes", "", "Could not find required subitem (minimalcontrolsizes)."},
      {"colors", "", "Could not find required attribute (text)."},
      {"window", "", "Could not find required subitem (window)."},
      {"edit", StyleDefinition::Frame("edit", "captiontextop=\"Sideways\""),
       "Invalid MColorOp identifier to parse (Sideways)."},
      {"button", "<button><image/></button>", "Could not find required subitem (normal)."},
      {"tracker",
       "<tracker enablevaluebutton=\"1\">" + StyleDefinition::Set("image") + StyleDefinition::Set("selector") +
           "</tracker>",
       "Could not find required subitem (valuebutton)."},
      {"hscrollbar", "<hscrollbar>" + StyleDefinition::Set("image") + StyleDefinition::Set("locator") + "</hscrollbar>",
       "Could not find required attribute (arrowsize)."},
      {"panel", "<panel><image><normal><image id=\"x\" fill=\"Tiles\"/></normal></image></panel>",
       "Invalid MBitmapFill identifier to parse (Tiles)."},
  };
  for (const Case& c : cases) {
    // A new definition for each case keeps the fault of one case out of the next. The style is
    // reused, so a load that failed must not disturb the following one.
    StyleDefinition d;
    d.elements[c.element] = c.text;
    definition = d;
    EXPECT_EQ(BuildError(), c.message) << c.element;
  }
  // A font that takes no size while its width stays too large ends the
  // shrinking of its height with the font's error.
  definition = StyleDefinition();
  // The definition was reset just above, so the width of the normal font is its only departure
  // from the defaults.
  definition.elements["fonts"] =
      "<fonts><normal id=\"font\" width=\"40000\"/><bold id=\"font\"/><italic id=\"font\"/><small id=\"font\"/>"
      "<large1 id=\"font\"/><large2 id=\"font\"/><large3 id=\"font\"/></fonts>";
  EXPECT_EQ(BuildError(), "Unable to accept required font size.");
}

TEST_F(MTexturedStyleTest, ControlSizesMetricsAndContentRendering) {
  definition.rootAttributes =
      "ResizeX=\"1.5\" ResizeY=\"2\" checkboxiconsize=\"16\" vsplittersize=\"5\""
      " hsplittersize=\"5\" yspaceinmcontent=\"5\"";
  // Here x and y are the generic values, and a key such as checkboxx or editx overrides them for
  // one control type and one axis.
  definition.elements["defaultcontrolsizes"] = "<defaultcontrolsizes x=\"20\" y=\"7\" checkboxx=\"8\" editx=\"40\"/>";
  definition.elements["minimalcontrolsizes"] = "<minimalcontrolsizes x=\"30\" y=\"3\" edity=\"9\"/>";
  definition.extra =
      "<contentrendering><button invert=\"5\" textshadowalpha=\"300\"/><panel invert=\"1\"/>"
      "</contentrendering>";
  Build();
  // Button: no own keys. Minimal from the default's generic x and y, default
  // from max(minimal generic, minimal) scaled.
  EXPECT_EQ(Minimal(Set::Button).width, 20);
  EXPECT_EQ(Minimal(Set::Button).height, 7);
  EXPECT_EQ(Default(Set::Button).width, 45);   // max(30, 20) * 1.5
  EXPECT_EQ(Default(Set::Button).height, 14);  // max(3, 7) * 2
  EXPECT_EQ(Default(Set::Edit).width, 60);     // 40 * 1.5
  EXPECT_EQ(Default(Set::Edit).height, 18);    // max(3, 9) * 2
  // The generic values do not reach every type: a window stays at 0 although x is 20.
  EXPECT_EQ(Default(Set::Window).width, 0);
  // The check box width (8 * 1.5 = 12) is raised to the icon size.
  EXPECT_EQ(Default(Set::CheckBox).width, 16);
  // The check box has no minimal key of its own, so it takes the generic default x of 20. The
  // default width of 16 may lie below this minimal width; it is not raised to it.
  EXPECT_EQ(Minimal(Set::CheckBox).width, 20);
  // The vertical splitter scales with ResizeX and drops the fraction: 5 * 1.5 = 7.5 gives 7. The
  // horizontal one scales with ResizeY: 5 * 2 = 10.
  EXPECT_EQ(style.GetMetric(MStdMetric::VSplitterSize), 7);
  EXPECT_EQ(style.GetMetric(MStdMetric::HSplitterSize), 10);
  // This metric is not scaled, although ResizeY is 2.
  EXPECT_EQ(style.GetMetric(MStdMetric::YSpaceInMContent), 5);

  const auto& button = style.contentRendering[static_cast<int>(Set::Button)];
  // The alpha is kept in eight bits, so 300 wraps to 300 - 256 = 44 and is not held at 255.
  EXPECT_EQ(button.textShadowAlpha, 44);
  // The edit has no contentrendering entry and gets 100.
  EXPECT_EQ(style.contentRendering[static_cast<int>(Set::Edit)].textShadowAlpha, 100);
  // Invert 5 is neither 0 nor 1: the button follows its panel.
  MControlBase panel(nullptr, MString("p"));
  panel.controlType = Set::Panel;
  MControlBase child(&panel, MString("b"));
  child.controlType = Set::Button;
  style.PrepareControl(child);
  // The parent has the type Panel, whose invert is 1, so the child button is drawn inverted as
  // well.
  EXPECT_TRUE(child.flags.invertedColors);
}

// Zero, negative, nan and unreadable factors count as 1. Other values are held between 0.5 and 4,
// so 0.1 becomes 0.5 while 0 becomes 1.
TEST_F(MTexturedStyleTest, ResizeFactorsOutsideTheRangeAreHeld) {
  struct Case {
    const char* text;
    double factor;
  } cases[] = {{"1.25", 1.25}, {"0", 1.0}, {"-2", 1.0}, {"nan", 1.0}, {"abc", 1.0}, {"1e9", 4.0}, {"0.1", 0.5}};
  for (const Case& c : cases) {
    definition.rootAttributes = std::string("ResizeX=\"") + c.text + "\"";
    Build();
    EXPECT_DOUBLE_EQ(style.ResizeX, c.factor) << c.text;
  }
}

// The normal caption height in the definition is 18, which ResizeY 1.5 turns into 27. The small
// one goes from 10 to 15 and the large one from 30 to 45.
TEST_F(MTexturedStyleTest, CaptionRecordsAndTheirHeights) {
  definition.rootAttributes = "ResizeY=\"1.5\"";
  definition.elements["panel"] = StyleDefinition::Frame("panel", "topborder=\"3\" captiontextop=\"\"");
  definition.elements["edit"] = StyleDefinition::Frame("edit", "captionimageheight=\"10\" captiontextop=\"Copy\"");
  Build();
  const MStyleCaption* normal = style.GetCaption(Set::Panel, MCaptionType::Normal);
  ASSERT_NE(normal, nullptr);
  EXPECT_EQ(normal->captionHeight, 27);
  // No image height is given for the panel, so it is taken from the caption height that is already
  // scaled, and is scaled once more: 27 * 1.5 = 40.5, cut to 40.
  EXPECT_EQ(normal->captionImageHeight, 40);  // trunc(27 * 1.5)
  // An empty captiontextop is accepted and means Alphablend; an unknown name is an error, as the
  // table of definition errors shows.
  EXPECT_EQ(normal->textOp, MColorOp::Alphablend);
  // A given image height is scaled once: 10 * 1.5 = 15.
  EXPECT_EQ(style.GetCaption(Set::Edit, MCaptionType::Normal)->captionImageHeight, 15);
  EXPECT_EQ(style.GetCaption(Set::Edit, MCaptionType::Normal)->textOp, MColorOp::Copy);

  struct Case {
    MControlType type;
    MCaptionType caption;
    // When set, the top border is left out of the height. The panel's border of 3 is not scaled,
    // so the normal caption is 27 + 3 = 30 with it and 27 without.
    bool withoutTop;
    int32_t height;
  } cases[] = {
      {Set::Panel, MCaptionType::Normal, false, 30},   {Set::Panel, MCaptionType::Normal, true, 27},
      {Set::Panel, MCaptionType::Small, true, 15},     {Set::Panel, MCaptionType::Large, true, 45},
      {Set::Panel, MCaptionType::None, false, 0},      {Set::ListBox, MCaptionType::Normal, false, 27},
      {Set::Switcher, MCaptionType::Normal, false, 0}, {Set::Button, MCaptionType::Normal, false, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(style.GetCaptionHeight(c.type, c.caption, c.withoutTop), c.height)
        << int(c.type) << " " << int(c.caption);
  // A switcher has the edit caption record but no caption height.
  EXPECT_EQ(style.GetCaption(Set::Switcher, MCaptionType::Normal), style.GetCaption(Set::Edit, MCaptionType::Normal));
  EXPECT_EQ(style.GetCaption(Set::Button, MCaptionType::Normal), nullptr);

  // A second load after a factor change scales the definition's values again.
  style.GetStyleResources().SetAttribute(MString("ResizeY"), MString("2"));
  // There is no LoadInto here, since the attribute was set in the loaded resources themselves and
  // a new load would replace them.
  style.LoadDefinition(nullptr);
  // This is 18 * 2 = 36. Scaling the stored 27 again would give 54.
  EXPECT_EQ(style.GetCaption(Set::Panel, MCaptionType::Normal)->captionHeight, 36);
  // The image height again follows from the scaled caption height: 36 * 2 = 72.
  EXPECT_EQ(style.GetCaption(Set::Panel, MCaptionType::Normal)->captionImageHeight, 72);
}

TEST_F(MTexturedStyleTest, RadioButtonsCheckBoxTypeRowAndTheTypeTable) {
  const std::string checks = StyleDefinition::Set("image", "borderx=\"2\" bordery=\"3\"") +
                             StyleDefinition::Set("on", "width=\"5\"") + StyleDefinition::Set("off") +
                             StyleDefinition::Set("grayed");
  definition.elements["checkbox"] = "<checkbox>" + checks + "</checkbox>";
  // The element is spelled out because Frame gives its image no attributes, and the borders and
  // offsets are needed here. The captions repeat the heights Frame uses.
  definition.elements["control"] =
      "<control>" +
      StyleDefinition::Set("image", "borderx=\"4\" bordery=\"5\" contentoffsetx=\"1\" contentoffsety=\"2\"") +
      StyleDefinition::Set("smallcaption", "captionheight=\"10\"") +
      StyleDefinition::Set("normalcaption", "captionheight=\"18\"") +
      StyleDefinition::Set("largecaption", "captionheight=\"30\"") + "</control>";
  Build();
  // Without radio buttons they are the check box's images.
  EXPECT_EQ(style.radioButtonImages[MTexturedStyle::kCheckBoxOn].images[0].width, 5);
  // With no radiobutton element the row takes its border from the check box's own background,
  // which has 2 x 3.
  EXPECT_EQ(style.typeTable[static_cast<int>(Set::CheckBox)].borderWidth, 2);
  struct Row {
    MControlType type;
    int32_t values[4];
  } rows[] = {{Set::Control, {4, 5, 1, 2}}, {Set::ListBox, {4, 5, 1, 2}}, {Set::TreeControl, {4, 5, 1, 2}},
              {Set::Static, {0, 0, 0, 0}},  {Set::Empty, {0, 0, 0, 0}},   {Set::CheckBox, {2, 3, 0, 0}}};
  // The list box and the tree control take the same row as the control element, while Static and
  // Empty stay at zero.
  for (const Row& r : rows) {
    const auto& t = style.typeTable[static_cast<int>(r.type)];
    // Comparing the four values as one vector prints them together when a row is wrong.
    EXPECT_EQ((std::vector<int32_t>{t.borderWidth, t.borderHeight, t.contentOffsetX, t.contentOffsetY}),
              (std::vector<int32_t>(r.values, r.values + 4)))
        << int(r.type);
  }
  int32_t bx = 0, by = 0;
  style.GetBorderSize(Set::Control, 1, bx, by);
  EXPECT_EQ(bx, 4);
  EXPECT_EQ(by, 5);

  // With both, the check box row comes from the radio background.
  definition.extra = "<radiobutton>" + StyleDefinition::Set("image", "borderx=\"7\" bordery=\"8\"") +
                     StyleDefinition::Set("on", "width=\"9\"") + StyleDefinition::Set("off") +
                     StyleDefinition::Set("grayed") + "</radiobutton>";
  Build();
  // The radio background has 7 x 8, so this row changes from 2 x 3 although the checkbox element
  // is the same as before.
  EXPECT_EQ(style.typeTable[static_cast<int>(Set::CheckBox)].borderWidth, 7);
  EXPECT_EQ(style.typeTable[static_cast<int>(Set::CheckBox)].borderHeight, 8);
  // The check box's own image record keeps its border of 2; only the row in the type table follows
  // the radio button.
  EXPECT_EQ(style.checkBoxImages[MTexturedStyle::kCheckBoxImage].borderx, 2);
  // Now the radio button has images of its own, 9 wide, in place of the borrowed ones of width 5.
  EXPECT_EQ(style.radioButtonImages[MTexturedStyle::kCheckBoxOn].images[0].width, 9);
}

TEST_F(MTexturedStyleTest, RotaryBlocksFailAloneAndTheKnobTakesItsValueButtonSize) {
  // The value button's image is 30 x 20. With ResizeY 1.5 and no ResizeX the knob becomes 30 wide
  // and 20 * 1.5 = 30 high.
  definition.resources["knobimage"] = Tga(30, 20);
  definition.rootAttributes = "ResizeY=\"1.5\"";
  definition.elements["knob"] = "<knob baseangle=\"1\">" +
                                std::string("<valuebutton><normal><image id=\"knobimage\"/></normal></valuebutton>") +
                                "</knob>";
  definition.elements["rotator"] = "";  // missing: only its block ends
  Build();
  EXPECT_EQ(Minimal(Set::Knob).width, 30);
  EXPECT_EQ(Minimal(Set::Knob).height, 30);
  EXPECT_EQ(Default(Set::Knob).height, 30);
  EXPECT_DOUBLE_EQ(style.knob.baseAngle, 1.0);
  // With the rotator element missing, its record holds the default base angle and selector ratio
  // checked here.
  EXPECT_DOUBLE_EQ(style.rotator.baseAngle, 0.7853981633974483);
  EXPECT_DOUBLE_EQ(style.rotator.selectorRatio, 0.5);

  // A reload without the value button keeps the one read before.
  definition.elements["knob"] = "<knob selectorratio=\"0.25\"/>";
  Build();
  // The new knob element has no value button, so the width of 30 is left from the first build
  // while the selector ratio is read anew.
  EXPECT_EQ(Minimal(Set::Knob).width, 30);
  EXPECT_DOUBLE_EQ(style.knob.selectorRatio, 0.25);
  // A first load without one makes the knob 0 x 0.
  MTexturedStyle fresh;
  // The same definition goes into a style that has not loaded anything before, which separates the
  // defaults from values left by earlier loads.
  definition.LoadInto(fresh);
  fresh.LoadDefinition(nullptr);
  EXPECT_EQ(fresh.minimalSizes[static_cast<int>(Set::Knob)].width, 0);
  EXPECT_EQ(fresh.defaultSizes[static_cast<int>(Set::Knob)].height, 0);
  // A failing knob block keeps what it read, and the load goes on.
  definition.elements["knob"] = "<knob selectorratio=\"0.75\"><image/></knob>";
  definition.elements["treecontrol"] = "<treecontrol parentcrossoffset=\"9\"/>";
  Build();
  EXPECT_EQ(style.treeCrossOffset, 9);
  // The image has no normal item, which ends the knob block before its 0.75 is taken. The value is
  // still the 0.25 of the build before.
  EXPECT_DOUBLE_EQ(style.knob.selectorRatio, 0.25);
}

TEST_F(MTexturedStyleTest, SizesGrowToTheNaturalSizeOfTheirImages) {
  definition.resources["big"] = Tga(40, 30);
  definition.resources["small"] = Tga(10, 10);
  // The order of the images matters: big comes last, so the button takes 40 x 30 and not 10 x 10.
  definition.elements["button"] =
      "<button contentmovex=\"2\" contentmovey=\"3\"><image><normal><image id=\"small\"/><image id=\"big\"/>"
      "</normal></image></button>";
  // With minimalsizebycorners the natural sizes are not used. The largest minw and minh are taken
  // for each axis on its own: 50 from big and 22 from small.
  definition.elements["panel"] =
      "<panel><image minimalsizebycorners=\"1\"><normal><image id=\"big\" minw=\"50\" minh=\"4\"/>"
      "<image id=\"small\" minw=\"5\" minh=\"22\"/></normal></image>" +
      StyleDefinition::Set("smallcaption", "captionheight=\"10\"") +
      StyleDefinition::Set("normalcaption", "captionheight=\"18\"") +
      StyleDefinition::Set("largecaption", "captionheight=\"30\"") + "</panel>";
  // The tab set takes the larger value per axis over its parts: width 70 from the item and height
  // 33 from the image.
  definition.elements["tabset"] = "<tabset>" + StyleDefinition::Set("image", "width=\"5\" height=\"33\"") +
                                  StyleDefinition::Set("item", "width=\"70\" height=\"2\"") +
                                  StyleDefinition::Set("selecteditem") + "</tabset>";
  Build();
  // The last bitmap's size; by corners, the largest minimal sizes.
  EXPECT_EQ(Minimal(Set::Button).width, 40);
  EXPECT_EQ(Default(Set::Button).height, 30);
  EXPECT_EQ(Minimal(Set::Panel).width, 50);
  EXPECT_EQ(Minimal(Set::Panel).height, 22);
  EXPECT_EQ(Minimal(Set::TabSet).width, 70);
  EXPECT_EQ(Minimal(Set::TabSet).height, 33);
  EXPECT_EQ(Default(Set::Edit).width, 12);  // no image of its own

  // The pressed shift of buttons only.
  MControlBase button(nullptr, MString("b"));
  button.controlType = Set::Button;
  MRect rect{0, 0, 9, 9};
  style.OffsetPressedContent(button, rect);
  EXPECT_EQ(rect.left, 0);  // not clicked
  // Overriding the draw state makes the control report itself as clicked without any mouse input.
  struct Pressed : MControlBase {
    using MControlBase::MControlBase;
    uint8_t GetDrawState() override { return kDrawStateEnabled | kDrawStateClicked; }
  } pressed(nullptr, MString("p"));
  pressed.controlType = Set::Button;
  style.OffsetPressedContent(pressed, rect);
  // The rectangle is moved, not resized: contentmovex adds 2 to left and right, and contentmovey
  // adds 3 to top and bottom.
  EXPECT_EQ((std::vector<int32_t>{rect.left, rect.top, rect.right, rect.bottom}), (std::vector<int32_t>{2, 3, 11, 12}));
  pressed.controlType = Set::Panel;
  style.OffsetPressedContent(pressed, rect);
  // The control still reports clicked, so it is the type that decides. A second shift would have
  // given 4.
  EXPECT_EQ(rect.left, 2);
}

TEST_F(MTexturedStyleTest, ClientRectsAndCollapsedSizes) {
  definition.elements["panel"] =
      "<panel>" +
      StyleDefinition::Set("image", "borderx=\"3\" bordery=\"4\" contentoffsetx=\"1\" contentoffsety=\"2\"") +
      StyleDefinition::Set("smallcaption", "captionheight=\"10\"") +
      StyleDefinition::Set("normalcaption", "captionheight=\"18\" topborder=\"5\"") +
      StyleDefinition::Set("largecaption", "captionheight=\"30\"") + "</panel>";
  definition.elements["rotator"] = "<rotator>" + StyleDefinition::Set("image", "contentoffsetx=\"2\"") + "</rotator>";
  Build();
  MControlBase panel(nullptr, MString("p"));
  panel.controlType = Set::Panel;
  panel.size = {100, 50};
  MRect outer, inner;
  style.GetClientRects(panel, outer, inner);
  // Left is border 3 + offset 1 = 4 and top is 4 + 2 = 6. Right is 99 - 3 + 1 = 97 and bottom 49 -
  // 4 + 2 = 47, so right and bottom name the last pixel inside, and the offset moves the whole
  // rectangle.
  EXPECT_EQ((std::vector<int32_t>{outer.left, outer.top, outer.right, outer.bottom}),
            (std::vector<int32_t>{4, 6, 97, 47}));
  MControlBase rotator(nullptr, MString("r"));
  rotator.controlType = Set::Rotator;
  rotator.size = {30, 20};
  rotator.flags.collapsed = true;
  rotator.collapsedSize = {0, 8};
  style.GetClientRects(rotator, outer, inner);
  // A zero in the collapsed size leaves that axis at its full size. The width stays 30, so right
  // is 29 + 2 = 31; the height becomes 8, so bottom is 7.
  EXPECT_EQ((std::vector<int32_t>{inner.left, inner.top, inner.right, inner.bottom}),
            (std::vector<int32_t>{2, 0, 31, 7}));
  // A tracker whose value box is empty takes the base rectangles.
  MControlBase tracker(nullptr, MString("t"));
  tracker.controlType = Set::Tracker;
  tracker.flags.showValue = true;
  tracker.size = {40, 10};
  style.tracker.enableValueButton = 1;
  style.GetClientRects(tracker, outer, inner);
  EXPECT_EQ(outer.right, 39);

  // Starting from -1 shows that the call really writes the 0 for the width.
  int32_t w = -1, h = -1;
  panel.captionType = MCaptionType::Normal;
  style.GetCollapsedSize(panel, w, h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 22);  // caption 18 + border 4, no top border
  panel.captionType = MCaptionType::None;
  style.GetCollapsedSize(panel, w, h);
  // Without a caption two borders remain: 4 + 4 = 8.
  EXPECT_EQ(h, 8);
}

TEST_F(MTexturedStyleTest, IconsCursorsAndColours) {
  // Only maincolor1 is given, so the other main colours show their default.
  definition.rootAttributes = "inverticons=\"1\" maincolor1=\"10203040\"";
  definition.resources["iconclose"] = Tga(3, 2, 200, 100, 50, 128);
  definition.resources["bitmapyes"] = Tga(4, 4, 200, 100, 50, 128);
  definition.resources["cursorwait"] = Tga(5, 6);
  definition.resourceAttributes["cursorwait"] = "hotx=\"3\" hoty=\"4\" minalpha=\"90\"";
  // Shape has six digits here, clickedalpha is not a number and the focused factor is left out,
  // which are the edge cases checked below.
  definition.elements["colors"] =
      "<colors text=\"FFFFFFFF\" shape=\"C0C0C0\" highlight=\"00FF00FF\" light=\"FFFFFFFF\" dark=\"000000FF\""
      " red=\"FF0000FF\" green=\"00FF00FF\" blue=\"0000FFFF\" disabledalpha=\"0.5\" clickedalpha=\"nan\"/>";
  Build();
  const MBitmap* close = style.GetIcon(MStdIcon::Close, nullptr, 0);
  ASSERT_EQ(close->GetWidth(), 3);
  EXPECT_EQ(close->GetPixels()[0], MColor::FromRGBA(55, 155, 205, 128));  // inverted, alpha kept
  // The bitmap has the same pixels as the icon but is not inverted; inverticons leaves it alone.
  EXPECT_EQ(style.GetBitmap(MStdBitmap::Yes, nullptr, 0)->GetPixels()[0], MColor::FromRGBA(200, 100, 50, 128));
  const MBitmap* missing = style.GetIcon(MStdIcon::Phone, nullptr, 0);
  // An icon without a resource is not null but a single transparent pixel.
  EXPECT_EQ(missing->GetWidth(), 1);
  EXPECT_EQ(missing->GetPixels()[0].alpha, 0);
  const MCursor* wait = style.GetCursor(MStdCursor::Wait);
  ASSERT_NE(wait->image, nullptr);
  EXPECT_EQ(wait->image->GetWidth(), 5);
  EXPECT_EQ((std::vector<int>{wait->hotSpotX, wait->hotSpotY, wait->alphaThreshold}), (std::vector<int>{3, 4, 90}));
  const MCursor* arrow = style.GetCursor(MStdCursor::Arrow);
  // This cursor has no attributes in the index, so it gets hot spot 0, 0 and threshold 50.
  EXPECT_EQ((std::vector<int>{arrow->hotSpotX, arrow->hotSpotY, arrow->alphaThreshold}), (std::vector<int>{0, 0, 50}));
  // A colour with six digits gets alpha 255.
  EXPECT_EQ(style.colors[1], MColor::FromRGBA(192, 192, 192, 255));
  EXPECT_FLOAT_EQ(style.alphaFactors[MBaseStyle::kDisabledFactor], 0.5f);
  // A factor that is left out is 1, while one that cannot be read as a number is 0.
  EXPECT_FLOAT_EQ(style.alphaFactors[MBaseStyle::kFocusedFactor], 1.0f);
  EXPECT_FLOAT_EQ(style.alphaFactors[MBaseStyle::kClickedFactor], 0.0f);  // no number
  // The eight digits are read in the order red, green, blue, alpha.
  EXPECT_EQ(style.mainColors[1], MColor::FromRGBA(0x10, 0x20, 0x30, 0x40));
  EXPECT_EQ(style.mainColors[0], MColor::FromRGBA(255, 255, 255, 255));
  // The definition gained the parts it lacked.
  MXMLItem& rendering = *style.GetStyleResources().GetRequiredSubItem(MString("contentrendering"));
  EXPECT_EQ(rendering.GetSubItemCount(), MBaseStyle::kControlTypeCount);
}

TEST_F(MTexturedStyleTest, FontsFromThePackOutliveTheNextLoad) {
  definition.elements["fonts"] =
      "<fonts><normal id=\"font\" spacebetweenchars=\"2\"/><bold id=\"font\" bold=\"1\"/><italic id=\"font\"/>"
      "<small id=\"font\"/><large1 id=\"font\"/><large2 id=\"font\"/><large3 id=\"font\"/></fonts>";
  Build();
  EXPECT_EQ(Font(MStdFont::Normal).characterSpacing, 2);
  // A new definition replaces the pack before the look is rebuilt; the
  // fonts still read the bytes of the old one, which the style keeps.
  const MResourcePack* first = &style.GetStyleResources();
  // FreeType keeps the start of a face's memory in stream->base, which shows whose bytes the font
  // reads.
  const auto* base = Font(MStdFont::Normal).GetFace()->stream->base;
  // Only the pack is replaced here. Without LoadDefinition the fonts remain those built from the
  // old one.
  StyleDefinition().LoadInto(style);
  // This has to be an ASSERT: if the style had let go of the old pack, first would dangle and the
  // checks below would read through it.
  ASSERT_EQ(style.FontPack(MStdFont::Normal), first);
  EXPECT_NE(&style.GetStyleResources(), first);
  EXPECT_GE(base, first->GetBlob());
  EXPECT_LT(base, first->GetBlob() + first->GetBlobSize());
  // With the cache empty, the next glyph has to be read from the font's bytes again and cannot
  // come from earlier work.
  Font(MStdFont::Normal).ClearGlyphCache();
  EXPECT_GT(Font(MStdFont::Normal).GetGlyph(u'A')->advanceX, 0);
  EXPECT_GT(Font(MStdFont::Bold).GetTextWidth(MString("Bold")), 0);
  // A face from the system needs no pack.
  definition.elements["fonts"] =
      "<fonts><normal id=\"font\"><face name=\"DejaVu Sans Book\"/></normal><bold id=\"font\"/>"
      "<italic id=\"font\"/><small id=\"font\"/><large1 id=\"font\"/><large2 id=\"font\"/>"
      "<large3 id=\"font\"/></fonts>";
  Build();
  EXPECT_EQ(style.FontPack(MStdFont::Normal), nullptr);
  // Bold has no face, so it holds the pack now loaded and no longer the first one.
  EXPECT_EQ(style.FontPack(MStdFont::Bold), &style.GetStyleResources());
}

TEST_F(MTexturedStyleTest, TheDescription) {
  MStyleDescription d;
  // The description is available without a definition having been loaded.
  style.GetDescription(d);
  EXPECT_EQ(d.number, 0);
  EXPECT_NE(d.flag, 0);
  EXPECT_EQ(ToUtf8(d.className), "MTexturedStyle");
  EXPECT_EQ(ToUtf8(d.description), "Universal textured style using XML definition");
  EXPECT_FALSE(d.attribution.IsEmpty());
}

// A caption-button record as the controls make them.
class Record : public MObject, public MStyleCaptionButtonRecord {};

TEST_F(MTexturedStyleTest, ReleasingCaptionButtonsDropsTheStyleTags) {
  MControlBase control(nullptr, MString("c"));
  auto* record = new Record;
  control.ownedObjects.Add(record);
  auto* tag = new MTexturedStyle::SpecialCaptionButtonTag;
  tag->button = new MControlBase(nullptr, MString("button"));
  // FromOwned hands the tag over to the record's attached data, so the test does not delete it.
  record->attachedData.Set(MTexturedStyle::kCaptionButtonKey, MTaggedValue::FromOwned(tag));
  EXPECT_EQ(style.GetCaptionButtonControl(control, record), tag->button);

  // Without a caption instance nothing is touched.
  style.ReleaseCaptionButtons(control);
  EXPECT_NE(style.GetCaptionButtonControl(control, record), nullptr);

  // The caption instance attached here is what the earlier call lacked; the same call now does the
  // release.
  auto* instance = new MTexturedStyle::ControlCaptionInstance;
  instance->panel = new MControlBase(nullptr, MString("CaptionPanel"));
  control.attachedData.Set(MTexturedStyle::kCaptionInstanceKey, MTaggedValue::FromOwned(instance));
  style.ReleaseCaptionButtons(control);
  // The lookup goes through the tag on the record, so it returns null once the tag is gone.
  EXPECT_EQ(style.GetCaptionButtonControl(control, record), nullptr);
  EXPECT_EQ(record->attachedData.Get(MTexturedStyle::kCaptionButtonKey), nullptr);
  EXPECT_EQ(control.attachedData.Get(MTexturedStyle::kCaptionInstanceKey), nullptr);
  delete record;
  control.ownedObjects.Clear();
}

// Case does not matter and an empty name means Stretch, but the name must be whole: Tile is
// rejected, and the message repeats it as written.
TEST(ParseBitmapFillTest, NamesInAnyCase) {
  struct Case {
    const char* text;
    int fill;
  } cases[] = {{"Stretch", 0}, {"hpattern", 1}, {"VPATTERN", 2}, {"Pattern", 3}, {"pAtTeRn", 3}, {"None", 4}, {"", 0}};
  for (const Case& c : cases) EXPECT_EQ(ParseBitmapFill(MString(c.text)), c.fill) << c.text;
  EXPECT_EQ(Message([] { ParseBitmapFill(MString("Tile")); }), "Invalid MBitmapFill identifier to parse (Tile).");
}

}  // namespace
}  // namespace vellisant::test
