/*
 * Takes the colour editor through its ways in and out: hex text, trackers, field drags, preset
 * buttons, clipboard, stored state, presets and the selection window. The base fixture builds
 * editors without a parent and subscribes one shared counter to their change event. Notifications
 * wait in the global event processor, so a test calls Deliver or Posted before it looks at what
 * depends on them. The second fixture adds an owner window with a colour button, whose click opens
 * the editor as a modal window and returns once that has been answered.
 */
#include "controls/buttons/MButton.h"
#include "controls/buttons/MCaptionButton.h"
#include "controls/buttons/MCheckBox.h"
#include "controls/buttons/MColorButton.h"
#include "controls/content/MControlContent.h"
#include "controls/core/MXmlLoader.h"
#include "controls/edit/MEdit.h"
#include "controls/edit/MKeyboardControl.h"
#include "controls/values/MTracker.h"
#include "dialogs/DialogFixture.h"
#include "editors/MEditorCreators.h"
#include "editors/misc/MColorEditor.h"
#include "editors/misc/MColorEditorField.h"
#include "foundation/threads/MEventProcessor.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "presets/MPresetPacking.h"
#include "presets/MPresetStore.h"
#include "streams/xml/MClipboard.h"
#include "streams/xml/MXMLItem.h"
#include "windowing/layout/MLayoutGrid.h"
#include "windowing/layout/MLayoutSide.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace vellisant::test {
namespace {

// Also carries hue, saturation and value, with 0 as the fourth number, so that one comparison and
// one printer serve both.
struct Rgba {
  int r, g, b, a;
  bool operator==(const Rgba&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Rgba& c) {
  return out << c.r << "," << c.g << "," << c.b << "," << c.a;
}
Rgba Of(MColor c) { return {c.red, c.green, c.blue, c.alpha}; }
MColor Rgb(int r, int g, int b, int a = 255) {
  return MColor::FromRGBA(uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a));
}
MColor HSV(int h, int s, int v) {
  MColor c = Rgb(0, 0, 0);
  c.SetHSV(uint8_t(h), uint8_t(s), uint8_t(v));
  return c;
}
// Made from a value and not from the address of a variable, so a temporary can be passed and no
// outside colour is written to.
MValueLink<MColor> Carried(MColor c) { return MValueLink<MColor>::Holding(c); }

// Counts the editor's change notifications as the event processor delivers
// them.
class NotifyCounter : public MEventTarget {
 public:
  void On(MOnNotifyParams& params) {
    ++count;
    last = params.source;
  }
  int count = 0;
  MObject* last = nullptr;
};

using E = MColorEditor;

class ColorEditorTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    editor = NewEditor("editor");
  }
  // The editors go first, then the queue is emptied while the counter and the base fixture still
  // exist. The processor is global, so events left in it would outlast this test.
  void TearDown() override {
    editor.reset();
    other.reset();
    Deliver();
    DialogTest::TearDown();
  }
  // A null `outside` leaves the editor on its own colour. Both editors report to the same counter,
  // so Posted adds up what `editor` and `other` announced.
  std::unique_ptr<MColorEditor> NewEditor(const char* id, MColor* outside = nullptr) {
    auto made = std::make_unique<MColorEditor>(nullptr, MString(id), MValueLink<MColor>(outside));
    made->changed.AddHandler(&notified, &NotifyCounter::On);
    return made;
  }
  static void Deliver() { GetGlobalEventProcessor().ProcessPendingEvents(); }
  // The notifications delivered since the last call.
  int Posted() {
    // Delivering before reading is what makes the count complete. Tests also call this for its
    // reset alone, to drop what their preparations announced.
    Deliver();
    const int n = notified.count;
    notified.count = 0;
    return n;
  }
  static std::string Hex(MColorEditor& e) { return Text(e.hexEdit->GetText()); }
  static int Component(MColorEditor& e, MColorEditor::Component c) { return e.components[size_t(c)]; }
  static Rgba Hsv(MColorEditor& e) {
    return {Component(e, E::kHue), Component(e, E::kSaturation), Component(e, E::kValue), 0};
  }
  static MTracker& Tracker(MColorEditor& e, MColorEditor::Component c) {
    return *static_cast<MTracker*>(e.trackers[int32_t(c)]);
  }
  template <class C>
  static C* Child(MControl& parent, const char* id) {
    // Looks at direct children and stops at the first one with the id. If that control is of
    // another class the result is null, just as for a missing one.
    for (int32_t i = 0; i < parent.children.GetCount(); ++i) {
      auto* control = static_cast<MControl*>(parent.children.GetAt(i));
      if (control->GetID() == MString(id)) return dynamic_cast<C*>(control);
    }
    return nullptr;
  }
  // The control of the id anywhere below `parent`.
  static MControl* Deep(MControlBase& parent, const char* id) {
    // Goes depth first, a control before its own children, so the first match in that order wins
    // if an id occurs twice.
    for (int32_t i = 0; i < parent.children.GetCount(); ++i) {
      auto* control = static_cast<MControl*>(parent.children.GetAt(i));
      if (control->GetID() == MString(id)) return control;
      if (MControl* found = Deep(*control, id)) return found;
    }
    return nullptr;
  }
  // The buttons come in child order, which is also the order of the preset table; the tests index
  // them by it, 2 being yellow and 15 the dark grey.
  static std::vector<MColorButton*> PresetButtons(MColorEditor& e) {
    std::vector<MColorButton*> buttons;
    for (int32_t i = 0; i < e.children.GetCount(); ++i)
      if (auto* b = dynamic_cast<MColorButton*>(static_cast<MControl*>(e.children.GetAt(i)))) buttons.push_back(b);
    return buttons;
  }
  static MCheckBox* ModeBox(MColorEditor& e, int index) { return e.modeGroup->members[index]; }
  // Fires the edit's Enter event directly, so the editor's handler reads the new text without key
  // input or focus.
  void EnterHex(MColorEditor& e, const char* text) {
    e.hexEdit->SetText(MString::CreateCopy(text));
    e.hexEdit->enterPressed.Fire(MOnNotifyParams{nullptr, e.hexEdit});
  }
  // The tests and the editor meet through this name: registering it again has to give the
  // identifier under which the editor reads and writes.
  static uint32_t Format() { return MClipboard::RegisterFormat(MString("QuorvaneColor")); }
  static void PutOnClipboard(const std::string& block) {
    MClipboard::GetProvider()->SetData(Format(), reinterpret_cast<const uint8_t*>(block.data()), int32_t(block.size()));
  }

  NotifyCounter notified;
  std::unique_ptr<MColorEditor> editor;
  std::unique_ptr<MColorEditor> other;
};

// --- construction -----------------------------------------------------------------------------

TEST_F(ColorEditorTest, ANewEditorShowsItsStartValuesUntilTheFirstSetColor) {
  // Before the first SetColor the parts do not agree: the component values are 255, the hex text
  // is empty and the field stands at 0, 128, 128.
  E& e = *editor;
  EXPECT_EQ(e.controlType, MControlType::Panel);
  EXPECT_FALSE(e.flags.tabstop);
  EXPECT_FALSE(e.flags.savesubcontrolstate);
  for (int i = 0; i < E::kComponentCount; ++i) {
    SCOPED_TRACE(i);
    const E::Value& v = *e.values[size_t(i)];
    EXPECT_EQ(v.GetValue(), 255);
    EXPECT_EQ(v.GetMinimum(), 0);
    EXPECT_EQ(v.GetMaximum(), 255);
    EXPECT_EQ(v.GetDefaultValue(), 128);
    EXPECT_EQ(v.GetSmallStep(), 1);
    EXPECT_EQ(v.GetLargeStep(), 10);
  }
  EXPECT_EQ(Hex(e), "");
  EXPECT_EQ(Of(e.GetColor()), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(e.field->hue, 0);
  EXPECT_EQ(e.field->saturation, 128);
  EXPECT_EQ(e.field->value, 128);
  EXPECT_EQ(e.field->mode, 0u);
  EXPECT_EQ(Text(e.field->GetID()), "field");
  EXPECT_EQ(Text(e.hexEdit->GetID()), "hex");
  EXPECT_NE(e.hexEdit->keyButton, nullptr);

  // The rows: label and tracker per component, the hue, saturation and
  // value labels being the mode boxes with "Hue" on.
  const char* names[] = {"Red", "Green", "Blue", "Alpha", "Hue", "Saturation", "Value"};
  ASSERT_EQ(e.trackers.GetCount(), 7);
  // The names stand in component order, so an index from 4 up is hue, saturation or value, the
  // three with a check box as label.
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(names[i]);
    MTracker& t = Tracker(e, E::Component(i));
    EXPECT_EQ(Text(t.GetID()), names[i]);
    EXPECT_EQ(t.minimalClientSize.x, 64);
    MControl* label = Child<MControl>(e, (std::string(names[i]) + "label").c_str());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->layoutRatio.x, 0);
    EXPECT_EQ(dynamic_cast<MCheckBox*>(label) != nullptr, i >= 4);
  }
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ModeBox(e, i)->GetState(), i == 0 ? 1 : 0);
    // The attached value is the mode that the box selects. A box that has lost it can still be
    // checked but no longer changes the mode.
    ASSERT_NE(ModeBox(e, i)->attachedData.Get(0), nullptr);
    EXPECT_EQ(ModeBox(e, i)->attachedData.Get(0)->GetValue(), i);
  }
  EXPECT_EQ(e.modeGroup->current, ModeBox(e, 0));

  // Layouts: the preset grid of eight columns, the field on the left, the
  // two-column rows with "Hex" last.
  ASSERT_EQ(e.layouts.GetCount(), 3);
  auto* presets = dynamic_cast<MLayoutGrid*>(e.layouts[0]);
  ASSERT_NE(presets, nullptr);
  EXPECT_EQ(presets->GetColumnCount(), 8);
  EXPECT_NE(dynamic_cast<MLayoutLeft*>(e.layouts[1]), nullptr);
  auto* rows = dynamic_cast<MLayoutGrid*>(e.layouts[2]);
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows->GetColumnCount(), 2);
  auto* hexLabel = dynamic_cast<MStatic*>(e.hexEdit->linkedControl);
  ASSERT_NE(hexLabel, nullptr);
  const MContentRef shown = hexLabel->GetContent();
  EXPECT_EQ(Text(shown.GetData().GetText(shown)), "Hex");

  int32_t w = 0, h = 0;
  e.GetContentSize(w, h);
  EXPECT_EQ(w, 32);
  EXPECT_EQ(h, 32);
}

TEST_F(ColorEditorTest, TheCaptionHoldsCopyAndPasteAndPresetButtonsHoldTheTable) {
  // The caption buttons are found among the owned objects. More of them may follow; what is fixed
  // is that copy and paste come first, in this order.
  std::vector<std::string> names;
  for (int32_t i = 0; i < editor->ownedObjects.GetCount(); ++i)
    if (auto* b = dynamic_cast<MCaptionButton*>(editor->ownedObjects[i])) names.push_back(Text(b->name));
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[0], "copy");
  EXPECT_EQ(names[1], "paste");

  const Rgba table[16] = {{128, 128, 128, 255}, {255, 0, 0, 255}, {255, 255, 0, 255}, {0, 255, 0, 255},
                          {0, 255, 255, 255},   {0, 0, 255, 255}, {255, 0, 255, 255}, {255, 255, 255, 255},
                          {0, 0, 0, 255},       {128, 0, 0, 255}, {128, 128, 0, 255}, {0, 128, 0, 255},
                          {0, 128, 128, 255},   {0, 0, 128, 255}, {128, 0, 128, 255}, {64, 64, 64, 255}};
  const std::vector<MColorButton*> buttons = PresetButtons(*editor);
  ASSERT_EQ(buttons.size(), 16u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(Of(buttons[size_t(i)]->GetLinkedColor()), table[i]) << i;
  // Each button has its own copy: changing one leaves the table alone.
  buttons[0]->SetColorLink(Carried(Rgb(1, 2, 3)));
  EXPECT_EQ(Of(E::PresetColors()[0]), table[0]);
}

// --- SetColor and the handlers ------------------------------------------------------------------

TEST_F(ColorEditorTest, HexTextIsReadByTheHexRuleAndShownNormalised) {
  struct Case {
    const char* typed;
    Rgba color;
    const char* shown;
  } cases[] = {
      {"FF8000", {255, 128, 0, 255}, "FF8000FF"},
      {"ff800080", {255, 128, 0, 128}, "FF800080"},
      {"12", {0, 0, 18, 255}, "000012FF"},
      {"FF00GG00", {0, 0, 255, 0}, "0000FF00"},  // eight characters: FF00 as RRGGBBAA
      {"", {0, 0, 0, 255}, "000000FF"},
      {"nothing!", {0, 0, 0, 0}, "00000000"},
  };
  // The length of the text decides where alpha comes from: eight characters include it, any other
  // length here gives 255. So "12" is the number 18 in blue with alpha 255, while "nothing!" has
  // no hex digit and its eight characters still make alpha 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EnterHex(*editor, c.typed);
    EXPECT_EQ(Of(editor->GetColor()), c.color);
    EXPECT_EQ(Hex(*editor), c.shown);
    // Writing the normalised text back into the hex field must not add a second announcement.
    EXPECT_EQ(Posted(), 1);
  }
}

TEST_F(ColorEditorTest, SetColorDerivesHsvThatKeepsWhatTheColourCannotTell) {
  struct Case {
    Rgba rgb;
    Rgba hsv;  // hue, saturation, value after the colours before it
  } cases[] = {
      {{255, 255, 0, 255}, {42, 255, 255, 0}},   // yellow: red wins the tie
      {{0, 255, 255, 255}, {127, 255, 255, 0}},  // cyan
      {{255, 0, 255, 255}, {214, 255, 255, 0}},  // magenta: -42 wrapped
      {{0, 0, 0, 255}, {214, 255, 0, 0}},        // black keeps hue and saturation
      {{128, 128, 128, 255}, {214, 0, 128, 0}},  // grey keeps the hue
  };
  // The order of the cases matters: black takes hue 214 and saturation 255 over from magenta, and
  // grey then takes the same hue but sets saturation 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rgb);
    editor->SetColor(Carried(Rgb(c.rgb.r, c.rgb.g, c.rgb.b)), true);
    EXPECT_EQ(Hsv(*editor), c.hsv);
    // The field follows the trackers' bytes.
    EXPECT_EQ((Rgba{editor->field->hue, editor->field->saturation, editor->field->value, 0}), c.hsv);
  }
  // SetColor announces nothing.
  EXPECT_EQ(Posted(), 0);
}

TEST_F(ColorEditorTest, TrackerChangesConvertIntoEveryOtherControl) {
  editor->SetColor(Carried(Rgb(10, 20, 30, 40)), true);
  // Red to 255 by its tracker: HSV, field and hex follow.
  editor->values[E::kRed]->SetText(MString("255"));
  // The text gives the tracker its new value; Notify, called directly, reports it to the editor as
  // a user's change would.
  Tracker(*editor, E::kRed).Notify();
  EXPECT_EQ(Of(editor->GetColor()), (Rgba{255, 20, 30, 40}));
  EXPECT_EQ(Hex(*editor), "FF141E28");
  uint8_t h = 0, s = 0, v = 0;
  // The expected values come from the field's own conversion: the hue is 255 * (20 - 30) / (6 *
  // 235) = -1, which wraps to 255, and the saturation is 235. The colour is neither grey nor
  // black, so the zeros passed in are all replaced.
  MColorEditorField::ApplyRGB(Rgb(255, 20, 30), h, s, v);
  EXPECT_EQ(Hsv(*editor), (Rgba{h, s, v, 0}));
  EXPECT_EQ(editor->field->hue, h);
  EXPECT_EQ(Posted(), 1);

  // Hue 85 by its tracker: SetHSV of the three values, alpha kept, and the
  // trackers show what the colour derives back.
  editor->values[E::kHue]->SetText(MString("85"));
  Tracker(*editor, E::kHue).Notify();
  // The saturation and value are still those of the red step, as their trackers were not moved.
  MColor expected = HSV(85, s, v);
  EXPECT_EQ(Of(editor->GetColor()), (Rgba{expected.red, expected.green, expected.blue, 40}));
  // Going to RGB bytes and back can shift a value by rounding, so the trackers are compared with
  // what the new colour gives, not with the numbers that went in.
  MColorEditorField::ApplyRGB(expected, h, s, v);
  EXPECT_EQ(Hsv(*editor), (Rgba{h, s, v, 0}));
  EXPECT_EQ(Posted(), 1);

  // Value 0 makes black, whose hue and saturation stay on the trackers.
  const Rgba before = Hsv(*editor);
  // Black alone tells neither hue nor saturation. If the trackers lost them here, raising the
  // value again would lead to another colour.
  editor->values[E::kValue]->SetText(MString("0"));
  Tracker(*editor, E::kValue).Notify();
  EXPECT_EQ(Of(editor->GetColor()), (Rgba{0, 0, 0, 40}));
  EXPECT_EQ(Hsv(*editor), (Rgba{before.r, before.g, 0, 0}));
}

TEST_F(ColorEditorTest, AFieldDragSetsTheColourKeepingAlphaAndTheFieldsOwnBytes) {
  // Alpha 99 is 63 in the hex text. It has to last through all the drags although the field knows
  // no alpha.
  editor->SetColor(Carried(Rgb(255, 0, 0, 99)), true);
  MColorEditorField& f = *editor->field;
  f.flags.leftPressed = true;
  // Deliver is part of each drag because the editor learns of the field's change through the
  // queue.
  auto drag = [&](int32_t x, int32_t y) {
    MInputEvent event;
    event.type = kInputMove;
    event.x = x;
    event.y = y;
    event.modifiers = 1;
    f.HandleEvent(event);
    Deliver();
  };
  // Mode 0: above the square is value 255, left of it saturation 0.
  drag(-30, -30);
  EXPECT_EQ(Of(editor->GetColor()), (Rgba{255, 255, 255, 99}));
  EXPECT_EQ(Hsv(*editor), (Rgba{0, 0, 255, 0}));
  EXPECT_EQ(Hex(*editor), "FFFFFF63");
  EXPECT_EQ(Posted(), 1);
  // The bottom row is black: the field's hue and saturation stay.
  drag(200, 400);
  // The point (200, 400) clamps to row 255, so the saturation becomes 200 and the value 0. Derived
  // from black alone, the trackers would have stayed at saturation 0 from the drag before; the 200
  // has to come from the field's bytes.
  EXPECT_EQ(Of(editor->GetColor()), (Rgba{0, 0, 0, 99}));
  EXPECT_EQ(Hsv(*editor), (Rgba{0, 200, 0, 0}));
  EXPECT_EQ((Rgba{f.hue, f.saturation, f.value, 0}), (Rgba{0, 200, 0, 0}));
  // x 264 and beyond is the strip (hue in mode 0); 256 to 263 is x 255 on
  // the square.
  drag(500, 255 - 85);
  // The value is still 0, so the colour stays black and the new hue shows in the field alone. The
  // next drag raises saturation and value to 255 and makes it visible.
  EXPECT_EQ(f.hue, 85);
  drag(260, 0);
  EXPECT_EQ(f.saturation, 255);
  EXPECT_EQ(Of(editor->GetColor()),
            Of(Rgb(HSV(85, 255, 255).red, HSV(85, 255, 255).green, HSV(85, 255, 255).blue, 99)));
}

TEST_F(ColorEditorTest, PresetButtonsSetTheirColourAndKeepTheFieldMode) {
  // The field shows saturation in its strip.
  ModeBox(*editor, 1)->Toggle(0, 0);
  Deliver();
  // Ends the test if the toggle has not reached the field, since the pixels checked at the end
  // belong to mode 1.
  ASSERT_EQ(editor->field->mode, 1u);
  notified.count = 0;
  const std::vector<MColorButton*> buttons = PresetButtons(*editor);
  buttons[15]->Click(0, 0);
  Deliver();
  EXPECT_EQ(Of(editor->GetColor()), (Rgba{64, 64, 64, 255}));
  EXPECT_EQ(Hex(*editor), "404040FF");
  EXPECT_EQ(Posted(), 1);
  buttons[2]->Click(0, 0);
  Deliver();
  EXPECT_EQ(Of(editor->GetColor()), (Rgba{255, 255, 0, 255}));
  EXPECT_EQ(editor->field->mode, 1u);
  EXPECT_EQ(ModeBox(*editor, 1)->GetState(), 1);
  // Strip and square were painted for the new colour in mode 1: the strip
  // row 0 is saturation 255 of hue 42, the square's column x is hue x.
  EXPECT_EQ(Of(editor->field->strip.GetColorAt(0, 0)), Of(HSV(42, 255, 255)));
  EXPECT_EQ(Of(editor->field->square.GetColorAt(100, 0)), Of(HSV(100, 255, 255)));
}

TEST_F(ColorEditorTest, ModeBoxesChooseTheStripAndABoxWithoutAnIndexLeavesTheMode) {
  // The last case toggles a box that is already on: within the group it stays current and the mode
  // stays the same.
  struct Case {
    int box;
    uint32_t mode;
  } cases[] = {{2, 2}, {0, 0}, {1, 1}, {1, 1}};
  for (const Case& c : cases) {
    ModeBox(*editor, c.box)->Toggle(0, 0);
    Deliver();
    EXPECT_EQ(editor->field->mode, c.mode) << c.box;
    EXPECT_EQ(editor->modeGroup->current, ModeBox(*editor, c.box));
  }
  // The square of mode 1 shows hue along x.
  EXPECT_EQ(Of(editor->field->square.GetColorAt(170, 0)), Of(HSV(170, editor->field->saturation, 255)));
  // Without its attached index the box still becomes the current one, but the mode remains 1 from
  // the last case above.
  ModeBox(*editor, 2)->attachedData.Remove(0);
  ModeBox(*editor, 2)->Toggle(0, 0);
  Deliver();
  EXPECT_EQ(editor->modeGroup->current, ModeBox(*editor, 2));
  EXPECT_EQ(editor->field->mode, 1u);
}

TEST_F(ColorEditorTest, AnOutsideColourIsEditedInPlace) {
  MColor outside = Rgb(1, 2, 3, 4);
  other = NewEditor("bound", &outside);
  other->SetColor(MValueLink<MColor>(&outside), true);
  EXPECT_EQ(Hex(*other), "01020304");
  EnterHex(*other, "AABBCCDD");
  // No Deliver comes before this check: the variable has to be written while the Enter handler
  // runs.
  EXPECT_EQ(Of(outside), (Rgba{0xAA, 0xBB, 0xCC, 0xDD}));
  // A reference without a value goes back to the editor's own colour,
  // which the outside one no longer follows.
  other->SetColor(MValueLink<MColor>(), true);
  // The variable is a local of this test, while the editor lives until TearDown. Going back to its
  // own colour also ends the link to that local.
  EnterHex(*other, "00000000");
  EXPECT_EQ(Of(outside), (Rgba{0xAA, 0xBB, 0xCC, 0xDD}));
}

// --- clipboard ------------------------------------------------------------------------------------

TEST_F(ColorEditorTest, CopyThenPasteInAnotherEditorTransfersTheFourBytes) {
  other = NewEditor("other");
  // The alphas 4 and 0 would be lost if the copy held six digits instead of eight.
  for (const MColor c : {Rgb(1, 2, 3, 4), Rgb(255, 0, 128, 0), Rgb(0, 0, 0, 255)}) {
    editor->SetColor(Carried(c), true);
    editor->CopyToClipboard();
    other->SetColor(Carried(Rgb(9, 9, 9, 9)), true);
    Posted();
    other->PasteFromClipboard();
    EXPECT_EQ(Of(other->GetColor()), Of(c));
    EXPECT_EQ(Posted(), 1);
  }
}

TEST_F(ColorEditorTest, PasteReadsOnlyASmallDocumentsRootText) {
  // The tags and digits take 8 + 8 + 9 = 25 bytes, so the padding brings the last block to exactly
  // 65536, which is still accepted. The 100 KiB block begins with a readable colour, so it is the
  // length that has to turn it away.
  struct Case {
    const char* what;
    std::string block;  // empty: nothing of the format
    bool changes;
    Rgba color;
  } cases[] = {
      {"none", "", false, {}},
      {"empty text", "<MColor/>", true, {0, 0, 0, 255}},
      {"another root", "<Paint a=\"1\">00ff00</Paint>", true, {0, 255, 0, 255}},
      {"not XML", "FF0000FF", false, {}},
      {"100 KiB", "<MColor>FF0000FF</MColor><!--" + std::string(100 * 1024, 'x') + "-->", false, {}},
      {"just 64 KiB", "<MColor>0000FF80</MColor>" + std::string(64 * 1024 - 25, ' '), true, {0, 0, 255, 128}},
  };
  // The case without a block has to come first, since nothing in the loop clears the clipboard
  // between cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    editor->SetColor(Carried(Rgb(7, 8, 9, 10)), true);
    ModeBox(*editor, 2)->Toggle(0, 0);
    Posted();
    if (!c.block.empty()) PutOnClipboard(c.block);
    editor->PasteFromClipboard();
    if (c.changes) {
      EXPECT_EQ(Of(editor->GetColor()), c.color);
      EXPECT_EQ(Posted(), 1);
    } else {
      // A refused block must leave the colour and the hex text alone and announce nothing.
      EXPECT_EQ(Of(editor->GetColor()), (Rgba{7, 8, 9, 10}));
      EXPECT_EQ(Hex(*editor), "0708090A");
      EXPECT_EQ(Posted(), 0);
    }
  }
}

TEST_F(ColorEditorTest, TheCaptionButtonsCopyAndPaste) {
  MCaptionButton* copy = nullptr;
  MCaptionButton* paste = nullptr;
  // The chained conditional picks the variable to assign: copy, paste or, for a button of another
  // name, b itself, which changes nothing.
  for (int32_t i = 0; i < editor->ownedObjects.GetCount(); ++i)
    if (auto* b = dynamic_cast<MCaptionButton*>(editor->ownedObjects[i]))
      (b->name == MString("copy") ? copy : b->name == MString("paste") ? paste : b) = b;
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(paste, nullptr);
  editor->SetColor(Carried(Rgb(0x12, 0x34, 0x56, 0x78)), true);
  copy->onClick.Fire(MOnItemParams<MCaptionButton*>{nullptr, nullptr, copy});
  MXMLItem copied{MString()};
  copied.LoadFromClipboard(Format());
  EXPECT_EQ(Text(copied.GetName()), "MColor");
  // The text is always eight digits, red first and alpha last. The root's name is written but not
  // needed for pasting, as the Paint case above shows.
  EXPECT_EQ(Text(copied.GetValue()), "12345678");
  // Six digits, so the alpha becomes 255 and does not stay at 0x78.
  PutOnClipboard("<MColor>FFFFFF</MColor>");
  paste->onClick.Fire(MOnItemParams<MCaptionButton*>{nullptr, nullptr, paste});
  EXPECT_EQ(Of(editor->GetColor()), (Rgba{255, 255, 255, 255}));
}

// --- description and state ------------------------------------------------------------------------

TEST_F(ColorEditorTest, TheLoaderBuildsAColourEditorAndItsColourAttribute) {
  MEditorCreators::Install();
  MControl::MXmlLoader::Initialize();
  MControl parent{nullptr, MString("parent")};
  MXMLItem description{MString("controls")};
  auto* element = new MXMLItem(&description, MString("ColorEditor"));
  element->SetAttribute(MString("color"), MString("80FF0040"));
  // The same element in lower case, so the count of two below also shows that the loader accepts
  // either spelling.
  new MXMLItem(&description, MString("coloreditor"));
  MControl::MXmlLoader::LoadControls(&parent, &description, false);
  ASSERT_EQ(parent.children.GetCount(), 2);
  auto* colored = dynamic_cast<MColorEditor*>(parent.children.GetAt(0));
  auto* plain = dynamic_cast<MColorEditor*>(parent.children.GetAt(1));
  ASSERT_NE(colored, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(Of(colored->GetColor()), (Rgba{0x80, 0xFF, 0, 0x40}));
  EXPECT_EQ(Hex(*colored), "80FF0040");
  // Without "color" the editor keeps its start values.
  EXPECT_EQ(Of(plain->GetColor()), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(Hex(*plain), "");
}

TEST_F(ColorEditorTest, StateAlwaysSavesTheColourAndLoadsItOnlyWithSubcontrolState) {
  editor->SetColor(Carried(Rgb(0x11, 0x22, 0x33, 0x44)), true);
  ModeBox(*editor, 2)->Toggle(0, 0);
  Deliver();
  // Saved while the flag is still off, and yet it has to contain the colour.
  MXMLItem bare{MString("state")};
  EXPECT_TRUE(editor->SaveState(bare));
  EXPECT_EQ(Text(bare.GetAttributeOrDefault(MString("color"), MString())), "11223344");
  editor->flags.savesubcontrolstate = true;
  MXMLItem full{MString("state")};
  EXPECT_TRUE(editor->SaveState(full));

  // Without the flag neither colour nor mode come back.
  other = NewEditor("other");
  other->SetColor(Carried(Rgb(1, 1, 1)), true);
  // Both states contain a colour, so what blocks it here is the flag of the editor that loads.
  for (MXMLItem* state : {&bare, &full}) {
    other->LoadState(*state);
    EXPECT_EQ(Of(other->GetColor()), (Rgba{1, 1, 1, 255}));
    EXPECT_EQ(other->field->mode, 0u);
  }

  // With it: the colour, and the mode of the box that comes back checked.
  other->flags.savesubcontrolstate = true;
  // No Deliver follows, so the colour, the checked box and the field's mode all have to be in
  // place when LoadState returns.
  other->LoadState(full);
  EXPECT_EQ(Of(other->GetColor()), (Rgba{0x11, 0x22, 0x33, 0x44}));
  EXPECT_EQ(Hex(*other), "11223344");
  EXPECT_EQ(other->field->mode, 2u);
  EXPECT_EQ(other->modeGroup->current, ModeBox(*other, 2));
  EXPECT_EQ(ModeBox(*other, 0)->GetState(), 0);
  // A state without "color" writes the current colour back.
  MXMLItem empty{MString("state")};
  other->LoadState(empty);
  EXPECT_EQ(Of(other->GetColor()), (Rgba{0x11, 0x22, 0x33, 0x44}));
  EXPECT_EQ(other->field->mode, 2u);
  // The counter has not been reset in this test, so the zero covers all of it: setting a colour,
  // switching the mode, saving and loading announce nothing for either editor.
  EXPECT_EQ(Posted(), 0);
}

TEST_F(ColorEditorTest, DrawContentFillsWithTheColourBlended) {
  // With alpha 128 the red becomes 200 * 128 / 255, about 100, and the blue underneath keeps the
  // other 127 parts, also about 100. The tolerance of 2 leaves room for the rounding of the blend.
  editor->SetColor(Carried(Rgb(200, 0, 0, 128)), true);
  MBitmap canvas;
  canvas.Create({8, 8}, false);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) canvas.GetPixels()[y * 8 + x] = Rgb(0, 0, 200, 255);
  editor->contentRect = {2, 2, 5, 5};
  MDrawerToMBitmap drawer(&canvas);
  editor->DrawContent(drawer);
  const MColor inside = canvas.GetColorAt(3, 3);
  EXPECT_NEAR(inside.red, 100, 2);
  EXPECT_NEAR(inside.blue, 100, 2);
  EXPECT_EQ(Of(canvas.GetColorAt(1, 1)), (Rgba{0, 0, 200, 255}));
}

// --- presets ---------------------------------------------------------------------------------------

TEST_F(ColorEditorTest, ColourPresetsApplyStoreAndPreviewThroughTheManager) {
  NotifyCounter manager;
  editor->presetManager.GetChangeEvent().AddHandler(&manager, &NotifyCounter::On);
  EXPECT_EQ(editor->presetManager.GetOwner(), editor.get());

  struct Case {
    const char* value;  // null: no attribute
    Rgba color;
  } cases[] = {
      {"123456", {0x12, 0x34, 0x56, 255}}, {"00FF0080", {0, 255, 0, 128}},
      {nullptr, {0, 0, 0, 255}},           {"xyz", {0, 0, 0, 255}},
      {"zzzzzzzz", {0, 0, 0, 0}},
  };
  // The preset's text follows the rule of the hex field: a missing value counts as empty text,
  // "xyz" is not eight characters long and gets alpha 255, and the eight z give alpha 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value != nullptr ? c.value : "(none)");
    MXMLItem preset{MString("preset")};
    if (c.value != nullptr) preset.SetAttribute(MString("value"), MString::CreateCopy(c.value));
    editor->SetColor(Carried(Rgb(5, 5, 5)), true);
    Posted();
    manager.count = 0;
    EXPECT_TRUE(editor->presetManager.LoadPreset(preset, nullptr));
    EXPECT_EQ(Of(editor->GetColor()), c.color);
    // The manager's change event, handed on as the editor's.
    EXPECT_EQ(Posted(), 1);
    // Posted has just delivered the manager's event along with the editor's, so this count has to
    // be read after it.
    EXPECT_EQ(manager.count, 1);
    EXPECT_EQ(manager.last, static_cast<MObject*>(editor.get()));
    EXPECT_EQ(notified.last, static_cast<MObject*>(editor.get()));
  }

  // A packed preset is unpacked first.
  MXMLItem root{MString("presets")};
  auto* packed = new MXMLItem(&root, MString("preset"));
  packed->SetAttribute(MString("name"), MString("p"));
  packed->SetAttribute(MString("value"), MString("C0FFEE77"));
  ASSERT_EQ(PackPresets(root), 1);
  // The readable attribute has to be gone, otherwise the load below could succeed without
  // unpacking anything.
  ASSERT_FALSE(packed->HasAttribute(MString("value")));
  EXPECT_TRUE(editor->presetManager.LoadPreset(*packed, nullptr));
  EXPECT_EQ(Of(editor->GetColor()), (Rgba{0xC0, 0xFF, 0xEE, 0x77}));

  // Storing writes "value" only.
  MXMLItem stored{MString("preset")};
  EXPECT_TRUE(MPresetKind<MColorEditor>::Store(editor->presetManager, stored));
  EXPECT_EQ(Text(stored.GetAttributeOrDefault(MString("value"), MString())), "C0FFEE77");
  EXPECT_EQ(stored.GetAttributeCount(), 1);

  // The preview is a swatch of the stored colour with its alpha.
  MContentRef content;
  EXPECT_TRUE(MPresetKind<MColorEditor>::DrawPresetPreview(editor->presetManager, stored, content, nullptr));
  auto* swatch = static_cast<MBitmap*>(content.GetData().image);
  ASSERT_NE(swatch, nullptr);
  // The pixel still has alpha 0x77, so the swatch has not been blended with a background.
  EXPECT_EQ(Of(swatch->GetColorAt(0, 0)), (Rgba{0xC0, 0xFF, 0xEE, 0x77}));
}

TEST_F(ColorEditorTest, RandomWithoutAReadablePresetFileChangesNothing) {
  editor->SetColor(Carried(Rgb(1, 2, 3, 4)), true);
  Posted();
  EXPECT_EQ(editor->presetManager.RandomizeFromPresets(), 0u);
  EXPECT_EQ(Of(editor->GetColor()), (Rgba{1, 2, 3, 4}));
  EXPECT_EQ(Posted(), 0);
}

TEST_F(ColorEditorTest, RandomMixesTheFilesPresetsIntoTheColour) {
  MPresetManagerT<MColorEditor>& manager = editor->presetManager;
  MXMLItem root(manager.GetRootName());
  // With three equal presets the result is 11223344 whichever of them are drawn and however they
  // are mixed, so the test does not depend on chance.
  for (int i = 0; i < 3; ++i)
    (new MXMLItem(&root, MString("preset")))->SetAttribute(MString("value"), MString("11223344"));
  MPresetStore::Write(root, manager.GetPresetsFilePath());
  editor->SetColor(Carried(Rgb(1, 2, 3, 4)), true);
  Posted();
  EXPECT_EQ(manager.RandomizeFromPresets(), 1u);
  EXPECT_EQ(Of(editor->GetColor()), (Rgba{0x11, 0x22, 0x33, 0x44}));
  EXPECT_EQ(Posted(), 1);
}

// --- the "Select a color" window -----------------------------------------------------------------

class ColorSelectWindowTest : public ColorEditorTest {
 protected:
  void SetUp() override {
    ColorEditorTest::SetUp();
    MEditorCreators::Install();
    owner = std::make_unique<MControl>(nullptr, MString("owner"));
    owner->size = {300, 200};
    owner->InitAsWindow(nullptr, MString("owner"), true, {0, 0}, {300, 200});
    // The button is created under `owner` and is not deleted here, hence the plain pointer. Its
    // link points at `chosen`, where the tests read the result.
    button = new MColorSelectButton(owner.get(), MString("pick"), MValueLink<MColor>(&chosen));
    button->changed.AddHandler(&buttonChanges, &NotifyCounter::On);
  }
  // The owner window goes before the base teardown, so that the Deliver there also handles events
  // its controls have left behind.
  void TearDown() override {
    owner.reset();
    ColorEditorTest::TearDown();
  }
  MColor chosen = Rgb(10, 20, 30, 255);
  std::unique_ptr<MControl> owner;
  MColorSelectButton* button = nullptr;
  NotifyCounter buttonChanges;
};

TEST_F(ColorSelectWindowTest, OkKeepsTheEditorsColourAndCancelRestoresTheOldOne) {
  struct Case {
    const char* press;
    uint32_t result;
    Rgba after;
  } cases[] = {{"buttonok", 1, {0x40, 0x50, 0x60, 0x70}}, {"buttoncancel", 2, {10, 20, 30, 255}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.press);
    chosen = Rgb(10, 20, 30, 255);
    buttonChanges.count = 0;
    Rgba live{};
    // Registered before the click, because Click returns only after the window has been answered
    // and the lambda has to run in between.
    During<MColorEditor>([&](MColorEditor& w) {
      EXPECT_EQ(Text(w.GetID()), "pickEditor");
      EXPECT_EQ(Text(w.caption), "Select a color");
      EXPECT_EQ(w.controlType, MControlType::Window);
      EXPECT_EQ(Hex(w), "0A141EFF");
      auto* ok = Child<MButton>(w, "buttonok");
      auto* cancel = Child<MButton>(w, "buttoncancel");
      // A failing ASSERT leaves the lambda only; the checks after the click still run.
      ASSERT_NE(ok, nullptr);
      ASSERT_NE(cancel, nullptr);
      EXPECT_EQ(ok->modalValue, MModalValue::Ok);
      EXPECT_EQ(cancel->modalValue, MModalValue::Cancel);
      EnterHex(w, "40506070");
      // The button follows the editor while the window is open.
      Deliver();
      // Taken while the window is open, since Cancel puts the old colour back and would hide
      // whether the button had followed.
      live = Of(chosen);
      Child<MButton>(w, c.press)->Click(0, 0);
    });
    button->Click(0, 0);
    EXPECT_EQ(answered, c.result);
    EXPECT_EQ(live, (Rgba{0x40, 0x50, 0x60, 0x70}));
    EXPECT_EQ(Of(chosen), c.after);
    EXPECT_EQ(Of(button->GetLinkedColor()), c.after);
    Deliver();
    EXPECT_GE(buttonChanges.count, 2);
  }
}

// A value typed through the hex field's on-screen keyboard is taken as
// Enter in the field takes it, whether the keyboard's Close button or
// Return closes it; the keyboard's caret starts after the text.
TEST_F(ColorSelectWindowTest, TheKeyboardHandsItsTextOverAsEnterDoes) {
  for (const bool byReturn : {false, true}) {
    SCOPED_TRACE(byReturn ? "Return" : "Close");
    chosen = Rgb(10, 20, 30, 255);
    During<MColorEditor>([&](MColorEditor& w) {
      w.hexEdit->ShowKeyboard();
      auto* keyboard = dynamic_cast<MKeyboardControl*>(w.hexEdit->keyboardWindow);
      ASSERT_NE(keyboard, nullptr);
      ASSERT_NE(keyboard->edit, nullptr);
      // The keyboard edits a text of its own; the hex field is checked again once the keyboard has
      // closed.
      MEdit& copy = *keyboard->edit;
      EXPECT_EQ(Text(copy.GetText()), "0A141EFF");
      MControl* backspace = Deep(*keyboard, "BackSpace");
      ASSERT_NE(backspace, nullptr);
      // The key is passed on as if its button had been clicked. With the caret after the text it
      // removes the final F; with the caret in front there would be nothing to remove.
      MOnClickParams press{nullptr, backspace, 0, 0};
      keyboard->OnSpecialKey(press);
      EXPECT_EQ(Text(copy.GetText()), "0A141EF");
      // Ctrl+A on the real keyboard, then the new value.
      MInputEvent all;
      all.type = kInputKeyDown;
      all.key = 'A';
      all.modifiers = 16;
      keyboard->SendEvent(all);
      // Everything is selected at this point, so the typed text replaces 0A141EF instead of being
      // added to it.
      Type(*keyboard, "00FF00FF");
      EXPECT_EQ(Text(copy.GetText()), "00FF00FF");
      if (byReturn) {
        // The key goes down in the keyboard, which closes, and comes up in
        // the window underneath, where it must do nothing.
        MInputEvent down;
        down.type = kInputKeyDown;
        down.key = 13;
        keyboard->SendEvent(down);
        MInputEvent up = down;
        up.type = kInputKeyUp;
        w.GetRootControl()->SendEvent(up);
        Deliver();
        // Had the release closed this window, the hex text and the click on OK below would no
        // longer be tested in an open one.
        EXPECT_TRUE(w.GetRootControl()->flags.open);
      } else {
        auto* close = dynamic_cast<MButton*>(Deep(*keyboard, "Close"));
        ASSERT_NE(close, nullptr);
        close->Click(0, 0);
      }
      Deliver();
      // The keyboard is read through the same pointer after closing, so closing has to clear the
      // flag without deleting the object at once.
      EXPECT_FALSE(keyboard->flags.open);
      EXPECT_EQ(Hex(w), "00FF00FF");
      EXPECT_EQ(Of(w.GetColor()), (Rgba{0, 255, 0, 255}));
      Child<MButton>(w, "buttonok")->Click(0, 0);
    });
    button->Click(0, 0);
    EXPECT_EQ(answered, 1u);
    EXPECT_EQ(Of(chosen), (Rgba{0, 255, 0, 255}));
  }
}

}  // namespace
}  // namespace vellisant::test
