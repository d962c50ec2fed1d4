/*
 * Drives value-holding controls through a test fixture and checks what they show, repaint, notify
 * and save. A test places a control under the fixture's root, changes its value by a step, a
 * position, typed text, XML or a menu choice, then reads it back. Menus and text entries are
 * fakes: a test presets their answer, and they record how they were opened. Notified() gives the
 * count since its previous call, so the order of those calls decides what each expectation covers.
 * Values go to the control as raw pointers and are not deleted here.
 */
#include "controls/buttons/MButton.h"
#include "controls/values/MKnob.h"
#include "controls/values/MSwitcher.h"
#include "controls/values/MTracker.h"
#include "controls/values/MValueButton.h"
#include "controls/values/ValueFixture.h"
#include "richtext/STMLTestDrawer.h"
#include "streams/xml/MXMLItem.h"
#include "windowing/MWindows.h"

namespace vellisant::test {
namespace {

// The start value is also the one ResetToDefault() goes back to, as the reset test shows with 2
// and 8. In the default range of 0 to 10, position 0.5 gives 5.
MValue* Int(int start, int minimum = 0, int maximum = 10) {
  return new IntValue(MValueLink<int>::Holding(start), minimum, maximum);
}
int Of(MValue* value) { return static_cast<IntValue*>(value)->GetValue(); }

MControlValue* Plain(MControl& parent, MValue* value, MValue* second = nullptr) {
  return new MControlValue(&parent, MString("v"), value, true, second, second != nullptr);
}

// --- value operations ------------------------------------------------------------------------

TEST_F(ValueTest, AControlWithoutAValueIgnoresEverythingAndSavesOnlyTheControlState) {
  auto* control = Place(Plain(root, nullptr));
  MOnStringParams text{nullptr, control, MString("7")};
  EXPECT_FALSE(control->StepValue(3));
  EXPECT_FALSE(control->ResetToDefault());
  EXPECT_FALSE(control->SetNormalizedValue(0.5));
  control->OnValueTextEntered(text);
  control->OnMaxValueTextEntered(text);
  EXPECT_FALSE(control->HasValueMenu());
  control->ShowValueMenu();
  control->AskNewValue(false);
  EXPECT_EQ(Notified(), 0);
  EXPECT_TRUE(menus.menus.empty());
  EXPECT_TRUE(entry.prompts.empty());
  EXPECT_EQ(ContentText(*control), MString());

  // A plain MControl under the same root gives the baseline. The control without a value must
  // return the same result and write as many attributes, so it adds nothing of its own.
  MXMLItem saved(MString("state")), bare(MString("state"));
  MControl plain(&root, MString("plain"));
  EXPECT_EQ(control->SaveState(saved), plain.SaveState(bare));
  EXPECT_EQ(saved.GetAttributeCount(), bare.GetAttributeCount());
  EXPECT_EQ(saved.GetSubItemCount(), 0);
}

TEST_F(ValueTest, OnlyARealChangeRepaintsAndNotifies) {
  auto* control = Place(Plain(root, Int(10)));
  EXPECT_FALSE(control->StepValue(0));
  EXPECT_FALSE(control->StepValue(1));  // already at the maximum
  EXPECT_FALSE(Repainted(control));
  EXPECT_EQ(Notified(), 0);

  EXPECT_TRUE(control->StepValue(-1));
  EXPECT_EQ(Of(control->GetValue()), 9);
  EXPECT_TRUE(Repainted(control));
  EXPECT_EQ(ContentText(*control), MString("9"));
  EXPECT_EQ(Notified(), 1);
}

TEST_F(ValueTest, AnEnteredTextAlwaysRepaintsAndNotifies) {
  auto* control = Place(Plain(root, Int(4)));
  // Typing "4" over a value of 4 changes nothing, yet it counts as an entry; StepValue(0) in the
  // test above stays silent.
  MOnStringParams same{nullptr, control, MString("4")};
  control->OnValueTextEntered(same);
  EXPECT_TRUE(Repainted(control));
  EXPECT_EQ(Notified(), 1);
  MOnStringParams other{nullptr, control, MString("6")};
  control->OnValueTextEntered(other);
  EXPECT_EQ(Of(control->GetValue()), 6);
  EXPECT_EQ(Notified(), 1);
}

TEST_F(ValueTest, PositionsOutsideTheRangeAreLimited) {
  struct Case {
    double position;
    int expected;
  };
  // The start value 3 differs from each expected result, so an ignored call would show. 1.7 is cut
  // to 1 and gives 10, -0.2 is cut to 0, and 0.5 gives 0.5 * 10 = 5.
  for (const Case& c : {Case{1.7, 10}, Case{-0.2, 0}, Case{0.5, 5}}) {
    auto* control = Place(Plain(root, Int(3)));
    control->SetNormalizedValue(c.position);
    EXPECT_EQ(Of(control->GetValue()), c.expected) << c.position;
    delete control;
  }
}

TEST_F(ValueTest, ResettingTwoValuesNotifiesOnce) {
  auto* control = Place(
      Plain(root, new IntValue(MValueLink<int>::Holding(2), 0, 10), new IntValue(MValueLink<int>::Holding(8), 0, 10)));
  control->StepValue(1);
  control->StepValue(-1, true);
  // Drops what the two steps sent, so that the count after the reset covers the reset alone.
  Notified();
  EXPECT_TRUE(control->ResetToDefault());
  EXPECT_EQ(Of(control->GetValue()), 2);
  EXPECT_EQ(Of(control->GetSecondValue()), 8);
  EXPECT_EQ(Notified(), 1);
  EXPECT_FALSE(control->ResetToDefault());
  EXPECT_EQ(Notified(), 0);
}

TEST_F(ValueTest, AnIntervalIsPutInOrderAndShowsBothEnds) {
  auto* control = Place(Plain(root, Int(8), Int(3)));
  EXPECT_EQ(Of(control->GetValue()), 3);
  EXPECT_EQ(Of(control->GetSecondValue()), 8);
  EXPECT_EQ(ContentText(*control), MString("3 .. 8"));
  EXPECT_EQ(control->GetContent().GetData().textFlags, 25);

  // 0.1 of the range 0 to 10 is 1, which lies below the lower end 3. The ends change roles: 1
  // becomes the first value and 3 the second.
  control->SetNormalizedValue(0.1, true);  // the upper end pulled below the lower
  EXPECT_EQ(ContentText(*control), MString("1 .. 3"));
}

TEST_F(ValueTest, TheValueBarCoversTheRoundedShareOfTheClientWidth) {
  struct Case {
    double position;
    int32_t right;  // -1: no bar
  };
  // The client rectangle's right and bottom are the last pixels inside, so 101 by 20 gives 100 and
  // 19. The bar follows suit: a full one ends at 100, half of it at 50.
  auto* control = Place(Plain(root, new RealValue(MValueLink<double>::Holding(0.0), 0.0, 1.0)), {101, 20});
  control->valueBarAlpha = 50;
  ASSERT_EQ(control->clientRect, (MRect{0, 0, 100, 19}));
  for (const Case& c : {Case{0.0, -1}, Case{1.0, 100}, Case{0.5, 50}}) {
    control->SetNormalizedValue(c.position);
    STMLTestDrawer drawer;
    control->DrawContent(drawer);
    const auto fills = drawer.Calls("fill");
    if (c.right < 0) {
      EXPECT_TRUE(fills.empty()) << c.position;
      continue;
    }
    ASSERT_EQ(fills.size(), 1u) << c.position;
    EXPECT_EQ(fills[0].rect, (MRect{0, 0, c.right, 19})) << c.position;
    EXPECT_EQ(fills[0].color.alpha, (256 * 50) >> 8);
  }
}

// --- XML and state ---------------------------------------------------------------------------

TEST_F(ValueTest, XmlValuesComeFromTheRegisteredTypesOnly) {
  auto* control = Place(Plain(root, Int(1)));
  MXMLItem element(MString("tracker"));
  MXMLItem* value = new MXMLItem(&element, MString("Value"));
  value->SetAttribute(MString("type"), MString("int"));
  value->SetAttribute(MString("value"), MString("4"));
  MXMLItem* maximum = new MXMLItem(&element, MString("maxvalue"));
  maximum->SetAttribute(MString("type"), MString("int"));
  maximum->SetAttribute(MString("value"), MString("6"));
  control->LoadFromXML(element);
  ASSERT_NE(control->GetValue(), nullptr);
  ASSERT_NE(control->GetSecondValue(), nullptr);
  // Values created while loading have no other owner, so both flags must be set or nobody would
  // delete them.
  EXPECT_TRUE(control->valueFlags.ownsValue && control->valueFlags.ownsSecondValue);
  EXPECT_EQ(ContentText(*control), MString("4 .. 6"));

  MXMLItem unknown(MString("tracker"));
  (new MXMLItem(&unknown, MString("value")))->SetAttribute(MString("type"), MString("nosuchtype"));
  // The type is not registered, so no value is made. The old 4 and 6 are not kept either: the
  // control ends up with no values and an empty text.
  control->LoadFromXML(unknown);
  EXPECT_EQ(control->GetValue(), nullptr);
  EXPECT_EQ(control->GetSecondValue(), nullptr);
  EXPECT_EQ(ContentText(*control), MString());
}

TEST_F(ValueTest, AnIntervalKeepsBothEndsThroughItsState) {
  auto* control = Place(Plain(root, Int(2), new IntValue(MValueLink<int>::Holding(9), 0, 10)));
  control->SetNormalizedValue(0.7, true);
  MXMLItem state(MString("state"));
  EXPECT_TRUE(control->SaveState(state));
  EXPECT_EQ(state.GetAttributeOrDefault(MString("value"), MString()), MString("2"));
  ASSERT_TRUE(state.HasSubItem(MString("MaxValue")));
  EXPECT_EQ(state.GetSubItem()->GetAttributeOrDefault(MString("value"), MString()), MString("7"));

  // Both ends go to 0, so the load has something to restore. The order matters: pulling the upper
  // end to 0 first would put it below 2 and swap the ends to 0 and 2, and the second would then
  // stay at 2.
  control->SetNormalizedValue(0.0);
  control->SetNormalizedValue(0.0, true);
  int32_t called = 0;
  struct Counter : MEventTarget {
    int32_t* n;
    void On(MOnNotifyParams&) { ++*n; }
  } counter;
  counter.n = &called;
  control->firstCallback.AddHandler(&counter, &Counter::On);
  control->LoadState(state);
  EXPECT_EQ(Of(control->GetValue()), 2);
  EXPECT_EQ(Of(control->GetSecondValue()), 7);
  EXPECT_EQ(called, 1);  // at once, not posted
  // The counter lives on the stack while the control stays in the fixture's root after the test
  // body, so the handler has to be detached first.
  control->firstCallback.RemoveHandler(&counter);

  // Without "MaxValue" the second value goes to its default.
  MXMLItem single(MString("state"));
  single.SetAttribute(MString("value"), MString("3"));
  control->LoadState(single);
  EXPECT_EQ(Of(control->GetValue()), 3);
  // 9 is the number this value was created with, not the 7 it held before the load.
  EXPECT_EQ(Of(control->GetSecondValue()), 9);
}

// --- the value-choice menu -------------------------------------------------------------------

TEST(ValueMenuKeys, TheFirstWordOfALetterTextIsTheKey) {
  struct Case {
    const char* text;
    const char* key;
  };
  // A key exists only if the very first character is a letter. A leading digit, minus sign or
  // space gives an empty key, as does an empty text; a single word is its own key.
  for (const Case& c : {Case{"Sine wave", "Sine"}, Case{"Saw", "Saw"}, Case{"12 dB", ""}, Case{" Square", ""},
                        Case{"", ""}, Case{"-3 dB", ""}}) {
    EXPECT_EQ(GetValueMenuGroupKey(MString(c.text)), MString(c.key)) << c.text;
  }
}

std::vector<MString> Names(std::initializer_list<const char*> first, int32_t distinctAfter) {
  std::vector<MString> names;
  for (const char* each : first) names.push_back(MString(each));
  for (int32_t i = 0; i < distinctAfter; ++i) {
    // Words that differ in their letters: "Ba", "Bb", ...
    MString word("B");
    // For i = 0 this makes "Baa x", for i = 14 "Bao x". The pairs are unique and stay within a to
    // z while i is below 26 * 26 = 676. The array has no terminating zero, so Append needs the
    // length.
    const char16_t letters[2] = {char16_t(u'a' + i / 26), char16_t(u'a' + i % 26)};
    word.Append(letters, 2);
    word.Append(" x");
    names.push_back(word);
  }
  return names;
}

TEST_F(ValueTest, LongListsWithGroupsGetTheGroupedWindow) {
  // Nineteen entries are one short of the 20 in the grouped cases, so they get the plain menu
  // although they share a first word.
  std::vector<MString> nineteen(19, MString("Wave shape"));
  std::vector<MString> digits;
  // Thirty entries are long enough, but "10 Hz" to "39 Hz" start with a digit and so have no group
  // key.
  for (int32_t i = 0; i < 30; ++i) digits.push_back(MString::FromInteger(10 + i).Append(" Hz"));
  std::vector<int32_t> fifteen;
  for (int32_t i = 5; i < 20; ++i) fifteen.push_back(i);
  std::vector<int32_t> thirteen;
  for (int32_t i = 7; i < 20; ++i) thirteen.push_back(i);
  struct Case {
    const char* what;
    std::vector<MString> names;
    std::vector<std::vector<int32_t>> layouts;  // empty: the plain menu
  };
  // Each layout lists choice indexes. "same b" and "SAME d" join "Same a", so keys are compared
  // without regard to case. In the last case Apple and Pear get a layout each, the five Plums one,
  // and the 13 names after them share one.
  const std::vector<Case> cases = {
      {"19 alike", nineteen, {}},
      {"five alike of 20", Names({"Same a", "same b", "Same c", "SAME d", "Same e"}, 15), {{0, 1, 2, 3, 4}, fifteen}},
      {"30 numbers", digits, {}},
      {"A B C x5",
       Names({"Apple x", "Pear x", "Plum a", "Plum b", "Plum c", "Plum d", "Plum e"}, 13),
       {{0}, {1}, {2, 3, 4, 5, 6}, thirteen}},
  };
  for (const Case& c : cases) {
    menus.menus.clear();
    menus.windowLayouts.clear();
    auto* control = Place(new MSwitcher(&root, MString("choice"), List(c.names), true));
    control->ShowValueMenu();
    if (c.layouts.empty()) {
      ASSERT_EQ(menus.menus.size(), 1u) << c.what;
      EXPECT_EQ(menus.menus[0]->items.size(), c.names.size()) << c.what;
      EXPECT_EQ(menus.menus[0]->items.back().second, int32_t(c.names.size()) - 1);
      EXPECT_EQ(menus.menus[0]->shownBy, control);
      EXPECT_EQ(menus.menus[0]->chooser, control);
    } else {
      EXPECT_TRUE(menus.menus.empty()) << c.what;
      EXPECT_EQ(menus.windowLayouts, c.layouts) << c.what;
      EXPECT_EQ(menus.windowIds.back(), MString("choiceMenu"));
    }
    delete control;
  }
}

TEST_F(ValueTest, ChoosingInTheGroupedWindowSetsThatStepOnce) {
  auto* control = Place(new MSwitcher(&root, MString("choice"),
                                      List(Names({"Same a", "Same b", "Same c", "Same d", "Same e"}, 15)), true));
  // The user clicks the button of choice 6; its modal value ends the window.
  menus.answer = [](FakeWindowMenu& window) {
    for (MControlBase* child : window.children)
      if (child->GetID() == MString("6")) return uint32_t(static_cast<MButton*>(child)->modalValue);
    return 0u;
  };
  backend->set_pointer_position({300, 200});
  control->ShowValueMenu();
  EXPECT_EQ(static_cast<ListValue*>(control->GetValue())->GetValue(), 6);
  EXPECT_EQ(Notified(), 1);
  EXPECT_EQ(menus.placedAt.back(), (MControlBase::Point{300, 200}));

  menus.answer = [](FakeWindowMenu&) { return uint32_t(MControl::kResultCancel); };  // Escape
  control->ShowValueMenu();
  EXPECT_EQ(static_cast<ListValue*>(control->GetValue())->GetValue(), 6);
  EXPECT_EQ(Notified(), 0);
}

TEST_F(ValueTest, ThePlainMenuIsReplacedAndItsChoiceSetsTheStep) {
  auto* control = Place(new MSwitcher(&root, MString("choice"), List({"Sine", "Saw", "Square"}), true));
  control->ShowValueMenu();
  ASSERT_EQ(menus.menus.size(), 1u);
  FakeMenu* first = menus.menus[0];
  // The second ShowValueMenu() deletes the first menu, so its counter is copied out now; first
  // must not be read afterwards.
  std::shared_ptr<int32_t> firstDeleted = first->deleted;
  control->ShowValueMenu();
  EXPECT_EQ(*firstDeleted, 1);
  EXPECT_EQ(control->GetValueMenu(), menus.menus[1]);

  control->OnValueMenuChosen(2);
  EXPECT_EQ(ContentText(*control), MString("Square"));
  EXPECT_EQ(Notified(), 1);
  control->OnValueMenuChosen(-1);
  control->OnValueMenuChosen(3);  // beyond the choices
  EXPECT_EQ(static_cast<ListValue*>(control->GetValue())->GetValue(), 2);
  EXPECT_EQ(Notified(), 0);

  control->valueFlags.menuEnabled = false;
  control->ShowValueMenu();
  EXPECT_EQ(menus.menus.size(), 2u);
}

// --- the text entry --------------------------------------------------------------------------

TEST_F(ValueTest, TheEntryIsPrefilledFilteredAndApplied) {
  auto* control = Place(Plain(root, Int(5, 0, 100), Int(60, 0, 100)));
  context->SetForcedCursor(7);
  int32_t cursorDuring = 0;
  // Runs while the entry is open, the only time the changed cursor can be seen: -1 during the
  // entry, and 7 again once it has closed.
  entry.during = [&] { cursorDuring = context->GetForcedCursor(); };
  entry.answer = MString("1a2");
  control->AskNewValue(false);
  ASSERT_EQ(entry.prompts.size(), 1u);
  EXPECT_EQ(entry.prompts[0], MString("Enter new value"));
  EXPECT_EQ(entry.proposals[0], MString("5"));
  EXPECT_EQ(entry.owners[0], control);
  EXPECT_EQ(Of(control->GetValue()), 12);  // the letter is not a number's
  EXPECT_EQ(Notified(), 1);
  EXPECT_EQ(cursorDuring, -1);
  EXPECT_EQ(context->GetForcedCursor(), 7);

  entry.answer = MString("80");
  control->AskNewValue(true);
  EXPECT_EQ(entry.prompts[1], MString("Enter new maximum value"));
  EXPECT_EQ(entry.proposals[1], MString("60"));
  EXPECT_EQ(Of(control->GetSecondValue()), 80);
}

TEST_F(ValueTest, OneEntryAtATimeAndCancelChangesNothing) {
  auto* control = Place(Plain(root, Int(5)));
  // Asks for another entry from inside the open one. The nested call must return without opening
  // it; otherwise each entry would open the next without end.
  entry.during = [&] { control->AskNewValue(false); };
  entry.ok = false;
  control->AskNewValue(false);
  EXPECT_EQ(entry.maxOpen, 1);
  EXPECT_EQ(entry.prompts.size(), 1u);
  EXPECT_EQ(Of(control->GetValue()), 5);
  EXPECT_EQ(Notified(), 0);
  control->AskNewValue(true);  // no second value to edit
  EXPECT_EQ(entry.prompts.size(), 1u);
}

// --- cursors ---------------------------------------------------------------------------------

TEST_F(ValueTest, TheCursorsFollowModeShiftAndPlace) {
  // Gives the tracker a box at its right end from x = 90, so x = 10 is on the track and x = 100 in
  // the box.
  valueStyle.box = 30;
  auto* rotator = Place(new MRotator(&root, MString("r"), Int(1), true));
  auto* knob = Place(new MKnob(&root, MString("k"), Int(1), true));
  auto* tracker = Place(new MTracker(&root, MString("t"), Int(1), true));
  auto* menuButton = Place(new MValueButton(&root, MString("m"), Int(1), true));
  auto* dragButton =
      Place(new MValueButton(&root, MString("d"), new RealValue(MValueLink<double>::Holding(0), 0, 1), true));
  auto* switcher = Place(new MSwitcher(&root, MString("s"), Int(1), true));
  auto* continuous =
      Place(new MSwitcher(&root, MString("c"), new RealValue(MValueLink<double>::Holding(0), 0, 1), true));
  struct Case {
    const char* what;
    MControl* control;
    int32_t x;
    bool shift;
    MStdCursor expected;
  };
  // ArrowUD appears where a press would start an up-and-down drag, Link where a click opens a menu
  // or a text entry. Shift turns the press into a text entry, hence Link again. The continuous
  // switcher offers neither a menu nor a drag and shows Arrow.
  const std::vector<Case> cases = {
      {"rotator", rotator, 5, false, MStdCursor::ArrowUD},
      {"rotator shift", rotator, 5, true, MStdCursor::Link},
      {"knob dial", knob, 5, false, MStdCursor::ArrowUD},
      {"knob text", knob, 50, false, MStdCursor::Link},
      {"tracker track", tracker, 10, false, MStdCursor::Arrow},
      {"tracker box", tracker, 100, false, MStdCursor::Link},
      {"tracker shift", tracker, 10, true, MStdCursor::Link},
      {"value button with choices", menuButton, 5, false, MStdCursor::Link},
      {"continuous value button", dragButton, 5, false, MStdCursor::ArrowUD},
      {"continuous value button shift", dragButton, 5, true, MStdCursor::Link},
      {"switcher with choices", switcher, 5, false, MStdCursor::Link},
      {"switcher without", continuous, 5, false, MStdCursor::Arrow},
  };
  for (const Case& c : cases) {
    backend->set_modifiers(c.shift ? 64 : 0);
    MCursor* custom = nullptr;
    EXPECT_EQ(c.control->GetCursor(c.x, 10, custom), c.expected) << c.what;
  }
  backend->set_modifiers(0);
  MCursor* custom = nullptr;
  rotator->valueFlags.dragging = true;
  EXPECT_EQ(rotator->GetCursor(5, 10, custom), MStdCursor::Hollow);
  tracker->valueFlags.trackingOrMenu = true;
  EXPECT_EQ(tracker->GetCursor(10, 10, custom), MStdCursor::Arrow);
  // Both flags are set now and Hollow wins, so dragging takes precedence over tracking.
  tracker->valueFlags.dragging = true;
  EXPECT_EQ(tracker->GetCursor(10, 10, custom), MStdCursor::Hollow);
  knob->valueFlags.textEntry = false;
  EXPECT_EQ(knob->GetCursor(50, 10, custom), MStdCursor::ArrowUD);
}

TEST_F(ValueTest, ASecondValueHidesTheMenuAndTheSwitchersLink) {
  auto* switcher = Place(new MSwitcher(&root, MString("s"), Int(1), true));
  EXPECT_TRUE(switcher->HasValueMenu());
  MXMLItem element(MString("switcher"));
  // Adds both tags with only a type, so the load gives the switcher a second value. An interval
  // has no menu, even though its single int value had one.
  for (const char* name : {"value", "maxvalue"})
    (new MXMLItem(&element, MString(name)))->SetAttribute(MString("type"), MString("int"));
  switcher->LoadFromXML(element);
  EXPECT_FALSE(switcher->HasValueMenu());
  MCursor* custom = nullptr;
  EXPECT_EQ(switcher->GetCursor(5, 10, custom), MStdCursor::Arrow);
  switcher->ShowValueMenu();
  EXPECT_TRUE(menus.menus.empty());
}

}  // namespace
}  // namespace vellisant::test
