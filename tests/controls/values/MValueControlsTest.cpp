/*
 * Sends mouse, wheel and key input to knobs, rotators, trackers, value buttons and switchers and
 * checks the resulting values. A relative drag counts the pixels moved up from a press point,
 * while a plain tracker press takes the value from the pointer's place. Many tests use a RealValue
 * from 0 to 1000 starting at 500, where one step is 1, so the expected numbers can be read as
 * steps. Controls keep drag state from a press to its release, and keys are sent only after
 * SetFocus(). The last tests cover the creating functions and the knob's caption.
 */
#include "controls/buttons/MButton.h"
#include "controls/values/MKnob.h"
#include "controls/values/MSwitcher.h"
#include "controls/values/MTracker.h"
#include "controls/values/MValueButton.h"
#include "controls/values/ValueFixture.h"
#include "richtext/STMLTestDrawer.h"
#include "windowing/layout/MLayoutGrid.h"

namespace vellisant::test {
namespace {

// Buttons and modifiers are bits of one word and are combined with |, so a left press with Ctrl is
// 1 | 16 = 17.
constexpr uint32_t kLeft = 1, kMiddle = 2, kRight = 4, kCtrl = 16, kAlt = 32, kShift = 64;
constexpr uint32_t kEscape = 27, kEnd = 35, kHome = 36, kDown = 40, kUp = 38, kEnter = 13;

// A continuous value whose small step is 1, so that n steps move it by n.
RealValue* Real(double start, double maximum = 1000) {
  return new RealValue(MValueLink<double>::Holding(start), 0, maximum);
}
double Of(MControlValue* control, bool second = false) {
  return static_cast<RealValue*>(second ? control->GetSecondValue() : control->GetValue())->GetValue();
}
MValue* Int(int start) { return new IntValue(MValueLink<int>::Holding(start), 0, 10); }
int Step(MControlValue* control) { return static_cast<ListValue*>(control->GetValue())->GetValue(); }

std::vector<MString> Choices(int32_t n) {
  std::vector<MString> names;
  for (int32_t i = 0; i < n; ++i) names.push_back(MString("Choice ").Append(MString::FromInteger(i)));
  return names;
}

class ValueControlTest : public ValueTest {
 protected:
  // Tests send Escape, which a control may leave unhandled; with this flag on, the key could close
  // the root in the middle of a test.
  ValueControlTest() { root.flags.closeonescape = false; }
  // The query is static and outlives the test, so it is cleared here, where a failed assertion
  // cannot skip it.
  ~ValueControlTest() override { MControl::tabletModeQuery.store(nullptr); }
  MControlBase::Point Pointer() {
    const auto at = backend->pointer_position();
    return {at.x - 20, at.y - 30};  // back to the control's coordinates
  }
};

// --- knob and rotator ------------------------------------------------------------------------

TEST_F(ValueControlTest, AKnobDragFollowsTheVerticalMotionWithThePointerHeld) {
  struct Case {
    uint32_t modifiers;
    double expected;
  };
  for (const Case& c : {Case{0, 540}, Case{kCtrl, 510}}) {
    auto* knob = Place(new MKnob(&root, MString("k"), Real(500), true), {120, 40});
    Send(kInputLeftDown, 10, 30, kLeft | c.modifiers);
    EXPECT_TRUE(knob->valueFlags.dragging);
    // The pointer moves 10 pixels up. At four steps a pixel that is 500 + 40 = 540; with Ctrl, one
    // step a pixel gives 510.
    Send(kInputMove, 10, 20, kLeft | c.modifiers);
    EXPECT_EQ(Of(knob), c.expected);
    EXPECT_EQ(Pointer(), (MControlBase::Point{10, 30}));  // held at the press point
    Send(kInputLeftUp, 10, 30);
    EXPECT_FALSE(knob->valueFlags.dragging);
    delete knob;
  }
}

// The range a drag swept, however late it is asked for: from the press
// value to the farthest the drag reached, both ways, until it is taken.
TEST_F(ValueControlTest, TheChangedRangeSpansTheDragFromItsPressValueUntilTaken) {
  auto* knob = Place(new MKnob(&root, MString("k"), Real(500), true), {120, 40});
  double low = -1, high = -1;
  EXPECT_FALSE(knob->TakeChangedRange(low, high));
  Send(kInputLeftDown, 10, 30, kLeft);
  Send(kInputMove, 10, 20, kLeft);  // 540
  // The pointer is put back to y = 30 after each move, so 40 means 10 pixels down, not 20: 540 -
  // 40 = 500. The next move is 5 down: 500 - 20 = 480.
  Send(kInputMove, 10, 40, kLeft);  // 500
  Send(kInputMove, 10, 35, kLeft);  // 480
  Send(kInputLeftUp, 10, 30);
  ASSERT_EQ(Of(knob), 480);
  ASSERT_TRUE(knob->TakeChangedRange(low, high));
  // The range is normalized: 480 / 1000 and 540 / 1000. The press value 500 lies between them and
  // so sets neither end.
  EXPECT_DOUBLE_EQ(low, 0.48);
  EXPECT_DOUBLE_EQ(high, 0.54);
  EXPECT_FALSE(knob->TakeChangedRange(low, high));
  // A later change starts from the value it found.
  Send(kInputWheel, 10, 10, 0, 0, 120);
  ASSERT_TRUE(knob->TakeChangedRange(low, high));
  EXPECT_DOUBLE_EQ(low, 0.48);
  EXPECT_DOUBLE_EQ(high, 0.481);
}

TEST_F(ValueControlTest, WhenThePointerCannotBeHeldThePressPointFollows) {
  MControl::tabletModeQuery.store([]() noexcept { return true; });
  auto* rotator = Place(new MRotator(&root, MString("r"), Real(500), true), {40, 40});
  // With no held pointer the press point has to move along, to y = 25 after the first move. The
  // second move then counts 5 pixels, or 20 steps; measured from 30 it would count 10.
  Send(kInputLeftDown, 10, 30, kLeft);
  Send(kInputMove, 10, 25, kLeft);
  Send(kInputMove, 10, 20, kLeft);
  EXPECT_EQ(Of(rotator), 540);  // 20 + 20, not 20 + 40
}

TEST_F(ValueControlTest, TheWheelStepsByNotchesOrByItsSign) {
  struct Case {
    int32_t delta;
    double expected;
  };
  // A notch is 120. 60 is less than one, so its sign alone gives one step; -240 gives two steps
  // down and 360 three up. A delta of 0 has no sign and changes nothing.
  for (const Case& c : {Case{60, 501}, Case{-240, 498}, Case{0, 500}, Case{360, 503}}) {
    auto* rotator = Place(new MRotator(&root, MString("r"), Real(500), true), {40, 40});
    Send(kInputWheel, 10, 10, 0, 0, c.delta);
    EXPECT_EQ(Of(rotator), c.expected) << c.delta;
    EXPECT_EQ(Notified(), c.delta == 0 ? 0 : 1);
    delete rotator;
  }
}

TEST_F(ValueControlTest, EscapeRestoresThePressValueOnlyDuringADrag) {
  auto* knob = Place(new MKnob(&root, MString("k"), Real(500), true), {120, 40});
  knob->SetFocus();
  EXPECT_FALSE(Key(kEscape));  // at rest: the default handling
  Send(kInputLeftDown, 10, 30, kLeft);
  Send(kInputMove, 10, 20, kLeft);
  // Drops the drag's notifications, so the next count covers Escape alone.
  Notified();
  EXPECT_TRUE(Key(kEscape));
  EXPECT_EQ(Of(knob), 500);
  EXPECT_EQ(Notified(), 1);
  EXPECT_TRUE(knob->valueFlags.dragging);  // the drag goes on
  Send(kInputLeftUp, 10, 30);
}

TEST_F(ValueControlTest, AKnobOpensTheEntryOnItsTextOrWithShiftOnTheRelease) {
  auto* knob = Place(new MKnob(&root, MString("k"), Real(500), true), {120, 40});
  entry.answer = MString("700");
  // Shift keeps the press from starting a drag, and the entry waits for the release so that it
  // does not open while the button is down.
  Send(kInputLeftDown, 10, 20, kLeft | kShift);
  EXPECT_TRUE(entry.prompts.empty());
  EXPECT_FALSE(knob->valueFlags.dragging);
  EXPECT_EQ(Of(knob), 500);
  Send(kInputLeftUp, 10, 20, kShift);
  EXPECT_EQ(entry.prompts.size(), 1u);
  EXPECT_EQ(Of(knob), 700);

  Send(kInputLeftDown, 80, 20, kLeft);  // right of the dial: the text
  EXPECT_FALSE(knob->valueFlags.dragging);
  Send(kInputLeftUp, 80, 20);
  EXPECT_EQ(entry.prompts.size(), 2u);
  Send(kInputLeftDown, 10, 20, kLeft);  // the dial
  EXPECT_TRUE(knob->valueFlags.dragging);
  Send(kInputLeftUp, 10, 20);
  EXPECT_EQ(entry.prompts.size(), 2u);
}

TEST_F(ValueControlTest, KeysAndTheRightButtonReachTheEndsAndTheDefault) {
  auto* rotator = Place(new MRotator(&root, MString("r"), Real(500), true), {40, 40});
  rotator->SetFocus();
  Key(kEnd);
  EXPECT_EQ(Of(rotator), 1000);
  Key(kHome);
  EXPECT_EQ(Of(rotator), 0);
  Key(kUp);
  EXPECT_EQ(Of(rotator), 1);
  Key(kDown);
  EXPECT_EQ(Of(rotator), 0);
  Send(kInputLeftDown, 10, 30, kLeft);
  Send(kInputMove, 10, 20, kLeft);
  // The drag has moved the value from 0 to 40 by now. The right button sets it to 500, the default
  // it was created with, while the left one is still held.
  Send(kInputRightDown, 10, 20, kLeft | kRight);
  EXPECT_EQ(Of(rotator), 500);  // reset in the middle of the drag
}

// --- tracker ---------------------------------------------------------------------------------

TEST_F(ValueControlTest, ATrackerClickPutsTheValueUnderThePointer) {
  valueStyle.box = 30;
  valueStyle.margin = 5;
  // 120 wide: a box from 90, a track of 120 - 30 - 1 = 89 with margins of 5.
  struct Case {
    int32_t x;
    double expected;
  };
  // The track is 89 pixels with 5 left out at each end, so 79 count. x = 44 gives (44 - 5) / 79 *
  // 1000 = 493.67, the same as 500 - 500 / 79. 2 and 87 lie in the margins and are limited to the
  // ends.
  for (const Case& c : {Case{5, 0}, Case{84, 1000}, Case{87, 1000}, Case{2, 0}, Case{44, 500 - 500.0 / 79}}) {
    auto* tracker = Place(new MTracker(&root, MString("t"), Real(300), true));
    Send(kInputLeftDown, c.x, 10, kLeft);
    EXPECT_NEAR(Of(tracker), c.expected, 1e-9) << c.x;
    Send(kInputLeftUp, c.x, 10);
    delete tracker;
  }
}

TEST_F(ValueControlTest, ANarrowTrackerHasNoBoxAndTracksOverItsWidth) {
  valueStyle.box = 30;
  // A box of 30 would leave 35 - 30 - 1 = 4 pixels of track, so it is dropped and the whole width
  // tracks. x = 34 then sets about 971.43 instead of opening the entry.
  auto* tracker = Place(new MTracker(&root, MString("t"), Real(300), true), {35, 20});
  EXPECT_TRUE(tracker->GetValueBox().IsEmpty());
  Send(kInputLeftDown, 34, 10, kLeft);
  EXPECT_NEAR(Of(tracker), 1000.0 * 34 / 35, 1e-9);
  Send(kInputLeftUp, 34, 10);
  EXPECT_TRUE(entry.prompts.empty());

  auto* wide = Place(new MTracker(&root, MString("w"), Real(300), true));
  Send(kInputLeftDown, 100, 10, kLeft);  // in the box
  EXPECT_EQ(Of(wide), 300);
  Send(kInputLeftUp, 100, 10);
  EXPECT_EQ(entry.prompts.size(), 1u);
}

TEST_F(ValueControlTest, TheRightButtonMovesTheUpperEndOfAnInterval) {
  auto* tracker = Place(new MTracker(&root, MString("t"), Real(400), true, Real(600), true), {100, 20});
  Send(kInputRightDown, 80, 10, kRight);
  EXPECT_EQ(Of(tracker, true), 800);
  // 20 of 100 pixels is 200, below the lower end 400. The ends change roles, so the lower one
  // becomes 200 and the upper one 400.
  Send(kInputMove, 20, 10, kRight);  // pulled below the lower end
  Send(kInputRightUp, 20, 10);
  EXPECT_EQ(Of(tracker), 200);
  EXPECT_EQ(Of(tracker, true), 400);
  EXPECT_EQ(ContentText(*tracker), MString("200.0000 .. 400.0000"));

  tracker->SetFocus();
  // Alt sends the key to the upper end; the lower one must stay where it is.
  Key(kEnd, kAlt);
  EXPECT_EQ(Of(tracker, true), 1000);
  EXPECT_EQ(Of(tracker), 200);
}

TEST_F(ValueControlTest, TrackerWheelNotchesAreFourStepsAndCtrlDragsRelatively) {
  auto* tracker = Place(new MTracker(&root, MString("t"), Real(500), true));
  Send(kInputWheel, 10, 10, 0, 0, 120);
  EXPECT_EQ(Of(tracker), 504);
  // A quarter of a notch still counts as a whole one, so it adds four steps as well: 504 + 4 =
  // 508.
  Send(kInputWheel, 10, 10, 0, 0, 30);
  EXPECT_EQ(Of(tracker), 508);

  // With Ctrl the press starts a relative drag, so it leaves the value at 508 instead of moving it
  // to the pointer's place.
  Send(kInputRightDown, 10, 15, kRight | kCtrl);
  EXPECT_TRUE(tracker->valueFlags.dragging);
  Send(kInputMove, 10, 5, kRight | kCtrl);
  EXPECT_EQ(Of(tracker), 518);  // one step a pixel
  Send(kInputRightUp, 10, 15);
  EXPECT_FALSE(tracker->valueFlags.dragging);
  EXPECT_EQ(Of(tracker), 518);  // no reset on the way
}

TEST_F(ValueControlTest, EscapeWhileTrackingRestoresThePress) {
  auto* tracker = Place(new MTracker(&root, MString("t"), Real(500), true), {101, 20});
  tracker->SetFocus();
  Send(kInputLeftDown, 10, 10, kLeft);
  EXPECT_NEAR(Of(tracker), 1000.0 * 10 / 101, 1e-9);
  Key(kEscape, kLeft);
  EXPECT_EQ(Of(tracker), 500);
  // Escape put the value back but did not end the tracking: the next move takes it from the
  // pointer again, 1000 * 20 / 101 = 198.02.
  Send(kInputMove, 20, 10, kLeft);
  EXPECT_NEAR(Of(tracker), 1000.0 * 20 / 101, 1e-9);
  Send(kInputLeftUp, 20, 10);
}

// --- value button ----------------------------------------------------------------------------

TEST_F(ValueControlTest, AValueButtonWithFewChoicesOpensTheMenu) {
  struct Case {
    const char* what;
    MValue* value;
    bool menu;
  };
  for (const Case& c : {Case{"12 choices", List(Choices(12)), true}, Case{"20 choices", nullptr, false},
                        Case{"continuous", Real(0), false}}) {
    // A null in the table stands for the list of 20 choices, made only when its turn comes. That
    // many choices no longer open the menu, so the press starts a drag as with a continuous value.
    MValue* value = c.value ? c.value : List(Choices(20));
    menus.menus.clear();
    auto* button = Place(new MValueButton(&root, MString("b"), value, true));
    Send(kInputLeftDown, 10, 10, kLeft);
    EXPECT_EQ(button->valueFlags.dragging, !c.menu) << c.what;
    Send(kInputLeftUp, 10, 10);
    EXPECT_EQ(menus.menus.size(), c.menu ? 1u : 0u) << c.what;
    delete button;
  }
}

TEST_F(ValueControlTest, ClickStepWrapsBothWaysAndCtrlResets) {
  auto* button = Place(new MValueButton(&root, MString("b"), List(Choices(4), 1), true));
  button->valueFlags.clickStep = true;
  struct Case {
    uint32_t down, up, modifiers;
    int expected;
  };
  // The rows run in order on one button, each from the step the last one left: 1 to 2, 3, round to
  // 0, then back to 3 with the right button. Ctrl+left opens the menu and keeps 3; Ctrl+right
  // returns to the start value 1.
  const Case cases[] = {
      {kInputLeftDown, kInputLeftUp, 0, 2},     {kInputLeftDown, kInputLeftUp, 0, 3},
      {kInputLeftDown, kInputLeftUp, 0, 0},     {kInputRightDown, kInputRightUp, 0, 3},
      {kInputLeftDown, kInputLeftUp, kCtrl, 3}, {kInputRightDown, kInputRightUp, kCtrl, 1},
  };
  for (const Case& c : cases) {
    Send(c.down, 10, 10, c.modifiers | (c.down == kInputLeftDown ? kLeft : kRight));
    Send(c.up, 10, 10, c.modifiers);
    EXPECT_EQ(Step(button), c.expected);
  }
  EXPECT_EQ(menus.menus.size(), 1u);  // the Ctrl+left click, in menu mode
}

TEST_F(ValueControlTest, TheCyclicStepWraps) {
  struct Case {
    int start, delta, expected;
  };
  // The step is taken modulo the 4 choices: 2 - 5 = -3 comes out as 1, where a plain value control
  // would stop at its limit.
  for (const Case& c : {Case{0, -1, 3}, Case{3, 1, 0}, Case{1, 1, 2}, Case{2, -5, 1}}) {
    auto* button = Place(new MValueButton(&root, MString("b"), List(Choices(4), c.start), true));
    EXPECT_TRUE(button->StepValue(c.delta));
    EXPECT_EQ(Step(button), c.expected) << c.start << " " << c.delta;
    EXPECT_EQ(Notified(), 1);
    delete button;
  }
}

TEST_F(ValueControlTest, AValueButtonDoubleClickEntersTextAndIgnoresEscape) {
  auto* button = Place(new MValueButton(&root, MString("b"), Real(500), true));
  entry.ok = false;
  Send(kInputLeftDoubleClick, 10, 10, kLeft);
  Send(kInputLeftUp, 10, 10);
  EXPECT_EQ(entry.prompts.size(), 1u);
  button->valueFlags.textEntry = false;
  Send(kInputLeftDoubleClick, 10, 10, kLeft);
  Send(kInputLeftUp, 10, 10);
  EXPECT_EQ(entry.prompts.size(), 1u);

  button->SetFocus();
  Send(kInputLeftDown, 10, 10, kLeft);
  // 5 pixels up at four steps each give 520. This control does not restore the press value, so
  // Escape is left to the default handling and 520 stays.
  Send(kInputMove, 10, 5, kLeft);
  EXPECT_EQ(Of(button), 520);
  EXPECT_FALSE(Key(kEscape, kLeft));
  EXPECT_EQ(Of(button), 520);
  Send(kInputLeftUp, 10, 10);
}

// --- the keys of the dragging controls ------------------------------------------------------

// End, Home and the arrows act alike in all of them; Backspace and Escape
// restore the press value, and their release is swallowed, only in those that
// keep a position from the press.
TEST_F(ValueControlTest, TheValueControlsShareTheirKeysButForTheRestoringOnes) {
  constexpr uint32_t kBackspace = 8, kLeftKey = 37, kRightKey = 39;
  struct Kind {
    const char* what;
    MControlValue* (*make)(MControl& parent);
    uint32_t dragModifiers;  // what a left press needs to drag relatively
    double dragged;          // after a drag 10 pixels up from 500
    bool restores;
  };
  const Kind kinds[] = {
      {"rotator", [](MControl& p) -> MControlValue* { return new MRotator(&p, MString("c"), Real(500), true); }, 0, 540,
       true},
      {"knob", [](MControl& p) -> MControlValue* { return new MKnob(&p, MString("c"), Real(500), true); }, 0, 540,
       true},
      {"tracker", [](MControl& p) -> MControlValue* { return new MTracker(&p, MString("c"), Real(500), true); }, kCtrl,
       510, true},
      {"value button",
       [](MControl& p) -> MControlValue* { return new MValueButton(&p, MString("c"), Real(500), true); }, 0, 540,
       false},
  };
  struct KeyCase {
    uint32_t key;
    double expected;
  };
  const KeyCase keys[] = {{kEnd, 1000}, {kHome, 0}, {kLeftKey, 499}, {kDown, 499}, {kUp, 501}, {kRightKey, 501}};
  for (const Kind& kind : kinds) {
    for (const KeyCase& c : keys) {
      // A fresh control for each key makes every expected number count from 500, so 499 and 501
      // are one step.
      MControlValue* control = Place(kind.make(root), {120, 40});
      control->SetFocus();
      EXPECT_TRUE(Key(c.key)) << kind.what << " " << c.key;
      EXPECT_EQ(Of(control), c.expected) << kind.what << " " << c.key;
      EXPECT_TRUE(Key(c.key, 0, kInputKeyUp)) << kind.what << " " << c.key;
      EXPECT_EQ(Of(control), c.expected) << kind.what << " " << c.key;
      delete control;
    }
    MControlValue* control = Place(kind.make(root), {120, 40});
    control->SetFocus();
    // The tracker needs its Ctrl here; without it the press at x = 10 would set the value from the
    // pointer's place.
    Send(kInputLeftDown, 10, 30, kLeft | kind.dragModifiers);
    Send(kInputMove, 10, 20, kLeft | kind.dragModifiers);
    EXPECT_EQ(Of(control), kind.dragged) << kind.what;
    EXPECT_EQ(Key(kBackspace, kLeft), kind.restores) << kind.what;
    EXPECT_EQ(Of(control), kind.restores ? 500 : kind.dragged) << kind.what;
    EXPECT_EQ(Key(kEscape, kLeft, kInputKeyUp), kind.restores) << kind.what;
    Send(kInputLeftUp, 10, 20);
    delete control;
  }

  // Tracking is no relative drag: Escape restores, its release is not swallowed.
  auto* tracker = Place(new MTracker(&root, MString("t"), Real(500), true), {101, 20});
  tracker->SetFocus();
  Send(kInputLeftDown, 10, 10, kLeft);
  EXPECT_TRUE(Key(kEscape, kLeft));
  EXPECT_EQ(Of(tracker), 500);
  EXPECT_FALSE(Key(kEscape, kLeft, kInputKeyUp));
  Send(kInputLeftUp, 10, 10);
}

// --- switcher --------------------------------------------------------------------------------

TEST_F(ValueControlTest, ASwitcherWithoutChoicesStillSteps) {
  auto* switcher = Place(new MSwitcher(&root, MString("s"), Real(500), true));
  switcher->SetFocus();
  Send(kInputLeftDown, 5, 10, kLeft);
  Send(kInputLeftUp, 5, 10);
  EXPECT_TRUE(menus.menus.empty());
  Send(kInputWheel, 5, 10, 0, 0, 120);
  EXPECT_EQ(Of(switcher), 501);
  Key(kUp);
  EXPECT_EQ(Of(switcher), 502);
  Key(kDown);
  EXPECT_EQ(Of(switcher), 501);
  ASSERT_NE(switcher->up, nullptr);
  switcher->up->Click(0, 0);
  // The value is read only after Deliver(), which lets the button's click reach the switcher.
  Deliver();
  EXPECT_EQ(Of(switcher), 502);
  switcher->down->Click(0, 0);
  Deliver();
  EXPECT_EQ(Of(switcher), 501);
  // Without choices there is no menu for Enter to open, so the key stays unhandled.
  EXPECT_FALSE(Key(kEnter));

  switcher->SetButtonsVisible(false);
  EXPECT_FALSE(switcher->up->flags.visible || switcher->down->flags.visible);
}

TEST_F(ValueControlTest, ASwitcherWithChoicesOpensTheMenuOnItsTextAndEnter) {
  auto* switcher = Place(new MSwitcher(&root, MString("s"), List(Choices(3)), true));
  switcher->SetFocus();
  Send(kInputLeftDown, 5, 10, kLeft);
  EXPECT_TRUE(Send(kInputLeftUp, 5, 10));
  EXPECT_EQ(menus.menus.size(), 1u);
  EXPECT_TRUE(Key(kEnter));
  EXPECT_EQ(menus.menus.size(), 2u);
}

// --- labelled value controls -----------------------------------------------------------------

TEST_F(ValueControlTest, AKnobSpansTwoCellsAndLeavesTheNextEmpty) {
  auto* knob = CreateValueControl(root, 1, MContentRef::FromText(MString("Rate"), 24), MString("rate"), Real(0), true);
  ASSERT_NE(dynamic_cast<MKnob*>(knob), nullptr);
  auto* grid = dynamic_cast<MLayoutGrid*>(root.layouts.GetAt(root.layouts.GetCount() - 1));
  ASSERT_NE(grid, nullptr);
  // The knob takes both columns and carries its label as a caption, so the second cell of its row
  // stays empty and the next control starts at row 1, column 0. The tracker below instead gets its
  // label in a cell of its own.
  EXPECT_EQ(MLayoutGrid::ColumnSpanOf(*knob), 2);
  EXPECT_EQ(grid->GetInsertionRow(), 1);
  EXPECT_EQ(grid->GetInsertionColumn(), 0);
  EXPECT_EQ(grid->GetRow(0).cells[1], nullptr);
  const MContentRef caption = static_cast<MKnob*>(knob)->GetCaption();
  EXPECT_EQ(caption.GetData().GetText(caption), MString("Rate"));

  auto* tracker =
      CreateValueControl(root, 0, MContentRef::FromText(MString("Depth"), 24), MString("depth"), Real(0), true);
  EXPECT_EQ(dynamic_cast<MTracker*>(tracker) != nullptr, true);
  EXPECT_EQ(grid->GetRow(1).cells[1], tracker);  // after its label
  EXPECT_NE(
      dynamic_cast<MValueButton*>(CreateTrackerOrValueButton(root, 2, MContentRef(), MString("x"), Real(0), true)),
      nullptr);
  EXPECT_NE(dynamic_cast<MTracker*>(CreateTrackerOrValueButton(root, 1, MContentRef(), MString("y"), Real(0), true)),
            nullptr);
  // An unknown kind yields no control, so nothing takes the value over and the test has to delete
  // it.
  RealValue* unused = Real(0);
  EXPECT_EQ(CreateValueControl(root, 3, MContentRef(), MString("z"), unused, true), nullptr);
  delete unused;
}

}  // namespace
}  // namespace vellisant::test

namespace vellisant::test {
namespace {

// Hands out drawers that measure with fixed-width fonts.
class MeasuringRenderer : public RecordingRenderer {
 public:
  MDrawer* CreateDrawer(MControlBase&) override { return new STMLTestDrawer; }
  void ReleaseDrawer(MControlBase&, MDrawer* drawer) override { delete drawer; }
};

class MeasuringStyle : public ValueStyle {
 public:
  // Replaces the renderer that ValueStyle made. Both pointers are set, so the renderer in use and
  // the one read through recorder are the same object.
  MeasuringStyle() {
    delete renderer_;
    renderer_ = recorder = new MeasuringRenderer;
  }
};

TEST_F(ValueControlTest, AKnobDrawsItsCaptionAboveItsValueAndMeasuresBoth) {
  auto* knob = Place(new MKnob(&root, MString("k"), Int(5), true), {120, 41});
  knob->SetCaption(MContentRef::FromText(MString("Rate"), 24));
  STMLTestDrawer drawer;
  knob->DrawContent(drawer);
  ASSERT_EQ(drawer.texts.size(), 2u);
  EXPECT_EQ(drawer.texts[0], MString("Rate"));
  EXPECT_EQ(drawer.texts[1], MString("5"));

  MeasuringStyle measuring;
  // measuring is a local while root belongs to the fixture, so the old style has to be put back
  // before the test returns. Only EXPECT checks may stand in between: a failed ASSERT would return
  // early and leave root with a dangling pointer.
  root.style = &measuring;
  int32_t shortWidth = 0, height = 0, longWidth = 0;
  knob->GetContentSize(shortWidth, height);
  knob->SetCaption(MContentRef::FromText(MString("A much longer caption"), 24));
  knob->GetContentSize(longWidth, height);
  int32_t captionWidth = 0, captionHeight = 0;
  {
    STMLTestDrawer measure;
    const MContentRef caption = knob->GetCaption();
    caption.GetData().ComputeSize(caption, measure, captionWidth, captionHeight);
  }
  EXPECT_GT(longWidth, shortWidth);
  // The value "5" is narrower than the long caption, so the content width is exactly the
  // caption's.
  EXPECT_EQ(longWidth, captionWidth);
  root.style = &valueStyle;
}

}  // namespace
}  // namespace vellisant::test
