#include "controls/buttons/MButton.h"
#include "controls/buttons/MCaptionButton.h"
#include "controls/core/ControlFixture.h"
#include "controls/core/MControlDialogs.h"
#include "controls/styles/MCaptionPanel.h"
#include "foundation/threads/MEventProcessor.h"
#include "graphics/MDrawer.h"
#include "graphics/MDrawerUsingStyle.h"
#include "graphics/MFont.h"
#include "streams/MEncoding.h"
#include "streams/module/MModule.h"
#include "support/Unavailable.h"
#include "windowing/layout/MLayoutSide.h"
#include "windowing/styles/MTexturedStyle.h"
#include "windowing/styles/StyleDefinitionFixture.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace vellisant::test;

namespace {

class Dialogs : public MControlDialogs {
 public:
  void ShowHelpWindow(MControl& control) override { help.push_back(&control); }
  bool AskYesNo(MControl*, const MString&, const MString&) override { return true; }
  void ShowError(MControl*, const MString&, const MString&) override {}
  bool EnterText(MControl*, const MString&, const MString&, MString&) override { return false; }
  void WriteDocumentation(MControl& control) override { documentation.push_back(&control); }
  std::vector<MControl*> help;
  std::vector<MControl*> documentation;
};

// Receives the click events of caption-button records.
class ClickRecorder : public MEventTarget {
 public:
  void OnClick(MOnItemParams<MCaptionButton*>& params) {
    items.push_back(params.item);
    states.push_back(params.item->IsSwitchedOn());
  }
  std::vector<MCaptionButton*> items;
  std::vector<bool> states;
};

// Windows of a textured style whose window captions are placed by a record
// with distinct borders: image height 20, content borders top 2, bottom 3,
// left 4, right 5; no spacing between layout bands.
class CaptionPanelTest : public ControlTest {
 protected:
  CaptionPanelTest() {
    if (!std::filesystem::exists(kDejaVuSans)) return;
    StyleDefinition definition;
    definition.rootAttributes = "deflayoutspace=\"0\"";
    const std::string caption =
        "captionimageheight=\"20\" contenttopborder=\"2\" contentbottomborder=\"3\" contentleftborder=\"4\""
        " contentrightborder=\"5\"";
    definition.elements["window"] = StyleDefinition::Frame("window", caption);
    definition.elements["panel"] = StyleDefinition::Frame("panel", caption);
    definition.elements["defaultcontrolsizes"] = "<defaultcontrolsizes x=\"12\" y=\"10\"/>";
    definition.LoadInto(textured);
    textured.LoadDefinition(context);
    loaded = true;
    SetControlDialogs(&dialogs);
  }
  ~CaptionPanelTest() override {
    // Owned windows (made after their owners) go first.
    while (!windows.empty()) windows.pop_back();
    SetControlDialogs(nullptr);
  }
  void SetUp() override {
    if (!loaded) VELLISANT_UNAVAILABLE("fonts-dejavu-core is not installed");
  }

  // A window of 100 x 60 with a normal caption, help text (so that the
  // help flag stays) and the given caption-button flags; laid out when
  // asked.
  Probe& NewWindow(uint32_t buttons = 15, bool layOut = true) {
    windows.push_back(std::make_unique<Probe>(nullptr, MString("window"), 100, 60));
    Probe& window = *windows.back();
    window.style = &textured;
    window.controlType = MControlType::Window;
    window.captionType = MCaptionType::Normal;
    window.helpFlags = buttons;
    window.help = MString("Help text");
    if (layOut) LayOut(window);
    return window;
  }
  // A system window with its descriptor (maximizing needs one), then the
  // first layout.
  void LayOut(Probe& window) {
    system->CreateWindow(window, MString("window"), false, {0, 0}, window.size);
    window.coreFlags.minimalSizeDetected = true;
    window.coreFlags.sizesAdapted = true;
    window.flags.laidOut = true;
    window.UpdateStyleRecursive();
  }
  static MTexturedStyle::ControlCaptionInstance* Instance(MControl& control) {
    return MTexturedStyle::FindCaptionInstance(control);
  }
  static MControl* Panel(MControl& control) {
    MTexturedStyle::ControlCaptionInstance* instance = Instance(control);
    return instance ? static_cast<MControl*>(instance->panel) : nullptr;
  }
  static MButton* Button(MControl& control, const char* id) {
    MControl* panel = Panel(control);
    if (panel == nullptr) return nullptr;
    for (MControlBase* child : panel->children)
      if (child->GetID() == MString(id)) return static_cast<MButton*>(child);
    return nullptr;
  }
  // The ids of the shown buttons from left to right.
  static std::vector<std::string> ShownLeftToRight(MControl& control) {
    std::vector<MControlBase*> shown;
    for (MControlBase* child : Panel(control)->children)
      if (child->flags.visible) shown.push_back(child);
    std::sort(shown.begin(), shown.end(),
              [](MControlBase* a, MControlBase* b) { return a->position.x < b->position.x; });
    std::vector<std::string> ids;
    for (MControlBase* each : shown) ids.push_back(ToUTF8String(each->GetID()));
    return ids;
  }
  static MCaptionButton* AddOwn(MControl& control, const char* name, uint16_t extraFlags = 0) {
    auto* record =
        new MCaptionButton(MString(name), MContentRef::FromText(MString(name), 0), false, MValueLink<bool>());
    record->flags |= extraFlags;
    control.AddOwnedObject(record);
    return record;
  }
  static void Click(MButton& button) { button.onClick.Fire(MOnClickParams{nullptr, &button, 0, 0}); }
  static void Deliver() { GetGlobalEventProcessor().ProcessPendingEvents(); }

  MModule module;  // FreeType for the style's fonts
  Dialogs dialogs;
  MTexturedStyle textured;
  bool loaded = false;
  std::vector<std::unique_ptr<Probe>> windows;  // before the style goes
};

TEST_F(CaptionPanelTest, PanelLiesOverTheCaptionAreaAsAnOverlay) {
  Probe& window = NewWindow();
  MControl* panel = Panel(window);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->GetParent(), &window);
  EXPECT_EQ(panel->GetID(), MString("CaptionPanel"));
  EXPECT_EQ(panel->controlType, MControlType::Empty);
  EXPECT_TRUE(panel->flags.overlaycontrol);
  EXPECT_TRUE(panel->flags.visible);
  EXPECT_EQ(panel->position, MControlBase::Point(4, 2));
  EXPECT_EQ(panel->size, MControlBase::Point(100 - 5 - 4, 20 - 3 - 2));
  // Every button is a caption button out of the tab order, kept at its own
  // width.
  MButton* close = Button(window, "Close");
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->controlType, MControlType::CaptionButton);
  EXPECT_FALSE(close->flags.tabstop);
  EXPECT_EQ(close->layoutRatio.x, 0);
  EXPECT_EQ(close->position.x + close->size.x, panel->size.x);
}

TEST_F(CaptionPanelTest, FromLeftToRightOwnButtonsInListOrderThenHelpCollapseMinimizeMaximizeClose) {
  Probe& window = NewWindow(15, false);
  window.flags.collapsable = true;
  AddOwn(window, "first");
  AddOwn(window, "second");
  LayOut(window);
  EXPECT_EQ(ShownLeftToRight(window),
            (std::vector<std::string>{"Button0", "Button1", "Help", "Collapse", "Minimize", "Maximize", "Close"}));
  // Adjacent bands: each button ends where the one to its right begins.
  std::vector<MControlBase*> row;
  for (const char* id : {"Button0", "Button1", "Help", "Collapse", "Minimize", "Maximize", "Close"})
    row.push_back(Button(window, id));
  for (size_t i = 0; i + 1 < row.size(); ++i)
    EXPECT_EQ(row[i]->position.x + row[i]->size.x, row[i + 1]->position.x) << i;
}

TEST_F(CaptionPanelTest, WhichStandardButtonsAreShown) {
  struct Case {
    const char* name;
    uint32_t buttons;
    void (*setUp)(Probe&);
    std::vector<std::string> shown;
  } cases[] = {
      {"caption flags 1, as pop-up menus have", 1, [](Probe&) {}, {"Close"}},
      {"collapsed: no Maximize",
       15,
       [](Probe& w) {
         w.flags.collapsable = true;
         w.flags.collapsed = true;
       },
       {"Help", "Collapse", "Minimize", "Close"}},
      {"attached to a host: no Minimize",
       15,
       [](Probe& w) { w.flags.attachedToHost = true; },
       {"Help", "Maximize", "Close"}},
      {"useparenthelp hides Help with bit 8",
       15,
       [](Probe& w) { w.flags.useparenthelp = true; },
       {"Minimize", "Maximize", "Close"}},
      {"frame suppressed: no Maximize", 7, [](Probe& w) { w.flags.noFrame = true; }, {"Minimize", "Close"}},
      {"resizable in one direction only: no Maximize",
       7,
       [](Probe& w) { w.flags.resizableY = false; },
       {"Minimize", "Close"}},
      {"no flags", 0, [](Probe&) {}, {}},
  };
  for (const Case& c : cases) {
    Probe& window = NewWindow(c.buttons, false);
    c.setUp(window);
    LayOut(window);
    EXPECT_EQ(ShownLeftToRight(window), c.shown) << c.name;
  }
}

TEST_F(CaptionPanelTest, ADialogOwnedByAHostedEditorShowsNoMinimizeEither) {
  Probe& editor = NewWindow();
  editor.flags.attachedToHost = true;
  Probe& dialog = NewWindow(15, false);
  dialog.flags.ownedWindow = true;
  dialog.owner = &editor;
  LayOut(dialog);
  EXPECT_EQ(ShownLeftToRight(dialog), (std::vector<std::string>{"Help", "Maximize", "Close"}));
  // Owned by a free window it may minimize.
  Probe& free = NewWindow();
  Probe& other = NewWindow(15, false);
  other.flags.ownedWindow = true;
  other.owner = &free;
  LayOut(other);
  EXPECT_EQ(ShownLeftToRight(other), (std::vector<std::string>{"Help", "Minimize", "Maximize", "Close"}));
}

TEST_F(CaptionPanelTest, AControlThatIsNotItsOwnWindowShowsOnlyCollapseAndHelp) {
  Probe& window = NewWindow(0, false);
  auto* child = new Probe(&window, MString("child"), 80, 40);
  child->controlType = MControlType::Panel;
  child->captionType = MCaptionType::Normal;
  child->flags.collapsable = true;
  child->help = MString("Child help");
  LayOut(window);
  EXPECT_EQ(ShownLeftToRight(*child), (std::vector<std::string>{"Help", "Collapse"}));
}

TEST_F(CaptionPanelTest, GapOfEightPixelsOnlyAfterAnEarlierButton) {
  Probe& window = NewWindow(1, false);
  AddOwn(window, "gap", MCaptionButton::kGapBefore);
  LayOut(window);
  MButton* own = Button(window, "Button0");
  MButton* close = Button(window, "Close");
  EXPECT_EQ(own->position.x + own->size.x + 8, close->position.x);

  Probe& alone = NewWindow(0, false);
  AddOwn(alone, "gap", MCaptionButton::kGapBefore);
  LayOut(alone);
  MButton* only = Button(alone, "Button0");
  EXPECT_EQ(only->position.x + only->size.x, Panel(alone)->size.x);
}

TEST_F(CaptionPanelTest, CaptionTypeNoneHidesThePanelAndKeepsTheButtons) {
  Probe& window = NewWindow(1);
  MControlBase* close = Instance(window)->closeButton;
  ASSERT_NE(close, nullptr);
  window.SetCaptionType(MCaptionType::None);
  window.UpdateStyleRecursive();
  EXPECT_FALSE(Panel(window)->flags.visible);
  EXPECT_EQ(Instance(window)->closeButton, close);
  window.SetCaptionType(MCaptionType::Normal);
  window.UpdateStyleRecursive();
  EXPECT_TRUE(Panel(window)->flags.visible);
  EXPECT_EQ(Instance(window)->closeButton, close);
  EXPECT_TRUE(close->flags.visible);
}

TEST_F(CaptionPanelTest, WithoutACaptionRecordThePanelIsHiddenAndNoneIsMadeForAControlWithout) {
  Probe& window = NewWindow(1);
  window.controlType = MControlType::Button;  // the style keeps no caption for buttons
  window.UpdateStyleRecursive();
  EXPECT_FALSE(Panel(window)->flags.visible);

  Probe& plain = NewWindow(1, false);
  plain.controlType = MControlType::Button;
  LayOut(plain);
  EXPECT_EQ(Instance(plain), nullptr);
}

TEST_F(CaptionPanelTest, StandardButtonActions) {
  Probe& window = NewWindow(15, false);
  window.flags.collapsable = true;
  LayOut(window);
  Click(*Button(window, "Collapse"));
  EXPECT_TRUE(window.flags.collapsed);
  Click(*Button(window, "Collapse"));
  EXPECT_FALSE(window.flags.collapsed);

  Click(*Button(window, "Maximize"));
  EXPECT_TRUE(window.IsMaximized());
  window.UpdateStyleRecursive();
  EXPECT_TRUE(Button(window, "Maximize")->IsSwitched());
  Click(*Button(window, "Maximize"));
  EXPECT_FALSE(window.IsMaximized());

  Click(*Button(window, "Help"));
  EXPECT_EQ(dialogs.help, std::vector<MControl*>{&window});
  backend->set_modifiers(16 | 32 | 64);
  Click(*Button(window, "Help"));
  EXPECT_EQ(dialogs.documentation, std::vector<MControl*>{&window});
  EXPECT_EQ(dialogs.help.size(), 1u);
  backend->set_modifiers(0);

  window.mayClose = false;
  Click(*Button(window, "Close"));
  EXPECT_EQ(window.closes, 0);
  window.mayClose = true;
  Click(*Button(window, "Close"));
  EXPECT_EQ(window.closes, 1);
}

TEST_F(CaptionPanelTest, DoubleClickCollapsesOrMaximizesOrDoesNothing) {
  Probe& collapsable = NewWindow(15, false);
  collapsable.flags.collapsable = true;
  LayOut(collapsable);
  MOnClickParams params;
  static_cast<MCaptionPanel*>(Panel(collapsable))->OnCaptionDoubleClick(params);
  EXPECT_TRUE(collapsable.flags.collapsed);
  EXPECT_FALSE(collapsable.IsMaximized());

  Probe& window = NewWindow();
  auto* panel = static_cast<MCaptionPanel*>(Panel(window));
  panel->OnCaptionDoubleClick(params);
  EXPECT_TRUE(window.IsMaximized());
  panel->OnCaptionDoubleClick(params);
  EXPECT_FALSE(window.IsMaximized());

  Probe& fixed = NewWindow();
  fixed.flags.resizableX = false;
  static_cast<MCaptionPanel*>(Panel(fixed))->OnCaptionDoubleClick(params);
  EXPECT_FALSE(fixed.IsMaximized());
}

TEST_F(CaptionPanelTest, OwnButtonFollowsItsRecord) {
  Probe& window = NewWindow(0, false);
  bool outside = false;
  auto* record =
      new MCaptionButton(MString("own"), MContentRef::FromText(MString("A"), 0), true, MValueLink<bool>(&outside));
  record->help = MString("Own help");
  record->size = {30, 12};
  record->flags |= MCaptionButton::kHasSwitchedContent;
  record->switchedContent = MContentRef::FromText(MString("B"), 0);
  window.AddOwnedObject(record);
  LayOut(window);
  MButton* button = Button(window, "Button0");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(textured.GetCaptionButtonControl(window, record), button);
  EXPECT_EQ(button->help, MString("Own help"));
  EXPECT_EQ(button->minimalClientSize, MControlBase::Point(30, 12));
  EXPECT_TRUE(button->buttonFlags.switchable);
  EXPECT_TRUE(button->buttonFlags.unswitchable);
  EXPECT_TRUE(button->buttonFlags.hasSwitchedContent);
  EXPECT_TRUE(button->flags.enabled);
  outside = true;
  EXPECT_TRUE(button->IsSwitched());

  // Hidden, disabled and without a switched face, on the next refresh.
  record->flags = MCaptionButton::kSwitchable;
  window.UpdateStyleRecursive();
  EXPECT_FALSE(button->flags.visible);
  EXPECT_FALSE(button->flags.enabled);
  EXPECT_FALSE(button->buttonFlags.unswitchable);
  EXPECT_FALSE(button->buttonFlags.hasSwitchedContent);
  EXPECT_EQ(Button(window, "Button0"), button);
}

TEST_F(CaptionPanelTest, OwnButtonClickStoresTheSwitchedStateAndFiresTheRecordsEvent) {
  Probe& window = NewWindow(0, false);
  MCaptionButton* record = AddOwn(window, "own", MCaptionButton::kSwitchable);
  ClickRecorder recorder;
  record->onClick.AddHandler(&recorder, &ClickRecorder::OnClick);
  LayOut(window);
  MButton* button = Button(window, "Button0");
  button->Click(0, 0);  // toggles, then posts the click
  Deliver();
  ASSERT_EQ(recorder.items, std::vector<MCaptionButton*>{record});
  EXPECT_EQ(recorder.states, std::vector<bool>{true});
  EXPECT_TRUE(record->IsSwitchedOn());
  // A right click reports the state unchanged.
  button->rightClicked.Fire(MOnClickParams{nullptr, button, 0, 0});
  EXPECT_EQ(recorder.states, (std::vector<bool>{true, true}));

  // In a radio group the state is whether the group holds the button's
  // value.
  int32_t group = 3;
  button->radioGroup = &group;
  button->switchedValue = 4;
  textured_caption::OnCustomCaptionButtonClick(*button);
  EXPECT_FALSE(record->IsSwitchedOn());
  group = 4;
  textured_caption::OnCustomCaptionButtonClick(*button);
  EXPECT_TRUE(record->IsSwitchedOn());
  button->radioGroup = nullptr;
}

TEST_F(CaptionPanelTest, AControlThatSwitchesItsChildrenOffKeepsItsCaptionButtonsUsable) {
  // A feature's on/off switch in the caption of the panel it governs.
  Probe& window = NewWindow(0, false);
  auto* content = new Probe(&window, MString("content"), 20, 10);
  content->position = {10, 40};
  MCaptionButton* record = AddOwn(window, "enable", MCaptionButton::kSwitchable);
  ClickRecorder recorder;
  record->onClick.AddHandler(&recorder, &ClickRecorder::OnClick);
  LayOut(window);
  MButton* button = Button(window, "Button0");
  ASSERT_NE(button, nullptr);
  window.flags.childrenEnabled = false;
  EXPECT_FALSE(content->IsEffectivelyEnabled());
  EXPECT_TRUE(Panel(window)->IsEffectivelyEnabled());
  EXPECT_TRUE(button->IsEffectivelyEnabled());

  // A click of the mouse on it reaches the record. The window probe keeps
  // its events, so the click enters at the caption panel, as the window
  // passes it on to an enabled child.
  MControl* panel = Panel(window);
  MInputEvent event;
  event.x = button->windowPosition.x + button->size.x / 2;
  event.y = button->windowPosition.y + button->size.y / 2;
  event.type = kInputLeftDown;
  event.modifiers = 1;
  panel->SendEvent(event);
  event.type = kInputLeftUp;
  event.modifiers = 0;
  panel->SendEvent(event);
  Deliver();
  EXPECT_EQ(recorder.items, std::vector<MCaptionButton*>{record});
  EXPECT_TRUE(record->IsSwitchedOn());
  // A control that is disabled itself disables its caption too.
  window.flags.enabled = false;
  EXPECT_FALSE(button->IsEffectivelyEnabled());
}

TEST_F(CaptionPanelTest, ButtonControlsGoWithTheirRecordsAndThePanelWithTheControlsChildren) {
  Probe& window = NewWindow(1, false);
  MCaptionButton* first = AddOwn(window, "first");
  MCaptionButton* second = AddOwn(window, "second");
  LayOut(window);
  MControl* panel = Panel(window);
  const int32_t children = panel->children.GetCount();
  // Deleting a record deletes its button control.
  window.ownedObjects.RemoveAt(1);
  delete second;
  EXPECT_EQ(panel->children.GetCount(), children - 1);
  EXPECT_EQ(Button(window, "Button1"), nullptr);

  // A panel deleted alone takes its buttons along; whoever kept them lets
  // go, and the next refresh makes them anew.
  delete panel;
  EXPECT_EQ(Instance(window)->panel, nullptr);
  EXPECT_EQ(Instance(window)->closeButton, nullptr);
  EXPECT_EQ(textured.GetCaptionButtonControl(window, first), nullptr);
  window.UpdateStyleRecursive();
  ASSERT_NE(Panel(window), nullptr);
  EXPECT_EQ(ShownLeftToRight(window), (std::vector<std::string>{"Button0", "Close"}));
  EXPECT_EQ(textured.GetCaptionButtonControl(window, first), Button(window, "Button0"));

  // Deleting every child releases the caption data with the panel.
  window.DeleteChildren(0);
  EXPECT_EQ(Instance(window), nullptr);
  EXPECT_EQ(textured.GetCaptionButtonControl(window, first), nullptr);
  window.UpdateStyleRecursive();
  EXPECT_EQ(ShownLeftToRight(window), (std::vector<std::string>{"Button0", "Close"}));
}

// --- text in a low caption ----------------------------------------------------------------

// Forwards to the style's drawer, keeps the clip itself and notes where
// each text goes and the clip it is drawn with.
class TextLog : public MDrawer {
 public:
  explicit TextLog(MDrawer* inner) : MDrawer(inner, {0, 0}) {}
  void AlignedTextOut(MFont* font, const MRect& rect, const MString& text, uint8_t flags, MColor color,
                      MColorOp op) override {
    texts.push_back({rect, clip});
    MDrawer::AlignedTextOut(font, rect, text, flags, color, op);
  }
  MRect GetClipRect() const override { return clip; }
  void SetClipRect(const MRect& rect) override { clip = rect; }
  MRect clip;
  struct Text {
    MRect rect, clip;
  };
  std::vector<Text> texts;
};

// Captions 16 pixels high whose buttons lose 2 pixels to their frame and 2
// to the content's borders on each side: a line of the normal font does
// not fit between them.
class LowCaptionTest : public CaptionPanelTest {
 protected:
  LowCaptionTest() {
    if (!loaded) return;
    StyleDefinition definition;
    definition.rootAttributes = "deflayoutspace=\"0\" xborderinmcontent=\"4\" yborderinmcontent=\"2\"";
    definition.elements["window"] = StyleDefinition::Frame("window", "captionimageheight=\"16\"");
    definition.elements["captionbutton"] =
        "<captionbutton>" + StyleDefinition::Set("image", "borderx=\"2\" bordery=\"2\"") + "</captionbutton>";
    definition.elements["defaultcontrolsizes"] = "<defaultcontrolsizes x=\"12\" y=\"10\"/>";
    definition.LoadInto(textured);
    textured.LoadDefinition(context);
  }
  // Where the button's text went when it drew its content.
  static TextLog::Text DrawnText(MButton& button) {
    MScopedControlDrawer drawer(button);
    TextLog log(drawer.GetDrawer());
    // As a paint of the whole button begins.
    log.SetClipRect({0, 0, button.size.x - 1, button.size.y - 1});
    button.DrawContent(log);
    EXPECT_EQ(log.texts.size(), 1u);
    return log.texts.empty() ? TextLog::Text{} : log.texts[0];
  }
};

TEST_F(LowCaptionTest, TextButtonsTakeTheWholeHeightOfALowCaptionAndKeepTheirSides) {
  Probe& window = NewWindow(0, false);
  auto* learn =
      new MCaptionButton(MString("learn"), MContentRef::FromText(MString("Learn"), 24), true, MValueLink<bool>());
  window.AddOwnedObject(learn);
  LayOut(window);
  MButton* button = Button(window, "Button0");
  ASSERT_NE(button, nullptr);
  ASSERT_EQ(button->size.y, 16);
  const int32_t line = textured.GetFont(MStdFont::Normal, button, kDrawStateEnabled)->GetLineHeight();
  ASSERT_GT(line, 16 - 2 * 2 - 2 * 2);  // the fault's condition

  const TextLog::Text text = DrawnText(*button);
  // A whole line inside the button, not cut by the clip.
  EXPECT_GE(text.rect.Height(), line);
  EXPECT_GE(text.rect.top, 0);
  EXPECT_LE(text.rect.bottom, 15);
  EXPECT_LE(text.clip.top, text.rect.top);
  EXPECT_GE(text.clip.bottom, text.rect.top + line - 1);
  // Across, the frame and the content's borders stay: 2 + 4 on each side.
  EXPECT_EQ(text.rect.left, 6);
  EXPECT_EQ(text.rect.right, button->size.x - 1 - 6);
}

// --- room for a caption's text -------------------------------------------------------------

// Captions whose button bands lie 4 pixels apart.
class SpacedCaptionTest : public CaptionPanelTest {
 protected:
  SpacedCaptionTest() {
    if (!loaded) return;
    StyleDefinition definition;
    definition.rootAttributes = "deflayoutspace=\"4\"";
    definition.elements["defaultcontrolsizes"] = "<defaultcontrolsizes x=\"12\" y=\"10\"/>";
    definition.LoadInto(textured);
    textured.LoadDefinition(context);
  }
};

TEST_F(SpacedCaptionTest, AtTheFirstLayoutAPanelsCaptionTextKeepsItsRoomBesideItsButtons) {
  // A narrow window whose only content is the panel: the panel is as wide
  // as the window lets it be, so its minimal width decides.
  Probe& window = NewWindow(0, false);
  window.size = {40, 60};
  auto* panel = new Probe(&window, MString("panel"), 10, 10);
  panel->controlType = MControlType::Panel;
  panel->SetCaption(MString("Amplitude transformation"), MCaptionType::Normal);
  panel->help = MString("Panel help");
  AddOwn(*panel, "Presets");
  AddOwn(*panel, "Random", MCaptionButton::kGapBefore);
  AddOwn(*panel, "Next");
  (new MLayoutTop(&window))->AppendControl(*panel);
  system->CreateWindow(window, MString("window"), false, {0, 0}, window.size);
  window.UpdateWindowLayout();

  EXPECT_EQ(ShownLeftToRight(*panel), (std::vector<std::string>{"Button0", "Button1", "Button2", "Help"}));
  // The text is drawn in what the button bands leave of the caption panel.
  MControl* captionPanel = Panel(*panel);
  ASSERT_NE(captionPanel, nullptr);
  MFont* font = textured.GetFont(textured.panel.normalCaption.font, panel, kDrawStateEnabled);
  ASSERT_NE(font, nullptr);
  EXPECT_GE(captionPanel->clientRect.Width(), font->GetTextWidth(panel->caption));
  for (MControlBase* button : captionPanel->children)
    EXPECT_GT(button->position.x, captionPanel->clientRect.right) << ToUTF8String(button->GetID());
}

}  // namespace
