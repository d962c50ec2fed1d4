/*
 * Drives MButton, its repeating, described and caption variants and the value links behind their
 * switches. Most tests send mouse and key events to a root control shown in an offscreen window,
 * or call Click() directly. State changes can be checked at once, but clicks and notifications are
 * queued until Deliver() runs, so a check that nothing was posted has to deliver first. Members of
 * a radio group share one integer, and the member whose switchedValue equals it is the switched
 * one. The repeater tests move the backend's simulated clock, so their click times are exact.
 */
#include "controls/buttons/MButton.h"
#include "controls/buttons/MCaptionButton.h"
#include "controls/core/ControlFixture.h"
#include "foundation/threads/MEventProcessor.h"
#include "richtext/MSTML.h"
#include "richtext/STMLTestDrawer.h"
#include "streams/xml/MXMLItem.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace vellisant::test {
namespace {

constexpr uint32_t kEnter = 13;

// Counts what the buttons post, as it is delivered.
class Listener : public MEventTarget {
 public:
  // Keeps the source and not just a count, so that a test can tell which button posted the click.
  void OnClick(MOnClickParams& params) { clicks.push_back(params.source); }
  void OnNotify(MOnNotifyParams&) { ++notifications; }
  std::vector<MControl*> clicks;
  int32_t notifications = 0;
};

MContentRef Text(const char* text) { return MContentRef::FromText(MString(text), 24); }

// A window of 200 x 100 at (10, 20) on the screen holding a button at
// (10, 10) of 40 x 20 and a plain control at (100, 10).
class ButtonTest : public ControlTest {
 protected:
  ButtonTest() {
    root.size = {200, 100};
    root.flags.hoverLook = false;
    button = new MButton(&root, MString("ok"), Text("OK"));
    Place(*button, {10, 10});
    other = new MControl(&root, MString("other"));
    Place(*other, {100, 10});
    window = MakeWindow(root);
    backend->show(window);
    // Delivers and clears what building and showing the window caused, so that a test sees only
    // its own events and repaints.
    Deliver();
    style->recorder->Clear();
  }
  // The body runs before the members are destroyed, so whatever is still queued is delivered while
  // the listener and the controls exist.
  ~ButtonTest() override { Deliver(); }

  static void Place(MControl& control, MControlBase::Point at) {
    control.position = at;
    control.size = {40, 20};
  }
  // Both events go to one listener but are kept apart: clicks in a list, changes as a number.
  void Listen(MButton& target) {
    target.onClick.AddHandler(&listener, &Listener::OnClick);
    target.changed.AddHandler(&listener, &Listener::OnNotify);
  }
  // Takes window coordinates. The pointer is set first and in screen coordinates, (10, 20) further
  // on, so that both agree when the event is handled. The result is what SendEvent returned.
  bool Mouse(uint32_t type, int32_t x, int32_t y) {
    backend->set_pointer_position({10 + x, 20 + y});
    MInputEvent event;
    event.type = type;
    event.x = x;
    event.y = y;
    return root.SendEvent(event);
  }
  // Sends to the root and not to a control, so the focus and the default button decide who gets
  // the key.
  bool Key(uint32_t type, uint32_t key = kEnter) {
    MInputEvent event;
    event.type = type;
    event.key = key;
    return root.SendEvent(event);
  }
  void Deliver() { GetGlobalEventProcessor().ProcessPendingEvents(); }
  // Looks at all repaints since the recorder was last cleared. It does not clear, so a test with
  // several steps must do that itself.
  bool Repainted(MControlBase* control) const {
    const auto& list = style->recorder->invalidated;
    return std::find(list.begin(), list.end(), control) != list.end();
  }

  MControl root{nullptr, MString("root")};
  MButton* button = nullptr;
  MControl* other = nullptr;
  uint64_t window = 0;
  Listener listener;
};

// --- clicking ------------------------------------------------------------------------------------

TEST_F(ButtonTest, OnlyAPressAndAReleaseOnTheButtonClick) {
  Listen(*button);
  // The button covers x from 10 to 49 and the other control x from 100 to 139. So (20, 15) is on
  // the button, and 110 and 120 are on the other one.
  Mouse(kInputLeftDown, 20, 15);
  EXPECT_TRUE(button->buttonFlags.mousePressed);
  EXPECT_TRUE(button->ShowsPressed());
  EXPECT_NE(button->GetDrawState() & kDrawStateClicked, 0);
  Mouse(kInputMove, 120, 15);
  // The release outside ends the pressed state although it makes no click. Otherwise the button
  // would go on showing pressed.
  Mouse(kInputLeftUp, 120, 15);
  EXPECT_FALSE(button->buttonFlags.mousePressed);
  EXPECT_EQ(button->GetDrawState() & kDrawStateClicked, 0);
  Deliver();
  EXPECT_TRUE(listener.clicks.empty());

  // Pressed on the other control, released on the button.
  Mouse(kInputLeftDown, 110, 15);
  Mouse(kInputLeftUp, 20, 15);
  Deliver();
  EXPECT_TRUE(listener.clicks.empty());

  // A release without a press before it, as the release of the press that
  // opened the button's window under the pointer.
  Mouse(kInputLeftUp, 20, 15);
  Deliver();
  EXPECT_TRUE(listener.clicks.empty());

  Mouse(kInputLeftDown, 20, 15);
  // The release may be at another point than the press as long as it is still on the button.
  Mouse(kInputLeftUp, 21, 16);
  Deliver();
  EXPECT_EQ(listener.clicks, (std::vector<MControl*>{button}));
  EXPECT_EQ(listener.notifications, 0);  // a plain button posts only its click
}

TEST_F(ButtonTest, EnterDownAndUpOnTheFocusedButtonClicksOnce) {
  Listen(*button);
  // Holds if the call reports success or if the button had the focus already.
  ASSERT_TRUE(button->SetFocus() || root.focusedControl == button);
  EXPECT_TRUE(Key(kInputKeyDown));
  EXPECT_TRUE(button->buttonFlags.keyPressed);
  // Without this the list would be empty even if the press had posted a click. The click belongs
  // to the release.
  Deliver();
  EXPECT_TRUE(listener.clicks.empty());
  EXPECT_TRUE(Key(kInputKeyUp));
  EXPECT_FALSE(button->buttonFlags.keyPressed);
  Deliver();
  EXPECT_EQ(listener.clicks.size(), 1u);
}

TEST_F(ButtonTest, EnterInAControlThatDoesNotTakeItClicksTheDefaultButton) {
  Listen(*button);
  // The focus stays on the other control. The default button gets Enter only because that control
  // leaves it unused, and it then shows pressed like a focused one.
  button->SetDefaultButton();
  other->SetFocus();
  ASSERT_EQ(root.focusedControl, other);
  EXPECT_TRUE(Key(kInputKeyDown));
  EXPECT_TRUE(button->ShowsPressed());
  EXPECT_TRUE(Key(kInputKeyUp));
  EXPECT_FALSE(button->ShowsPressed());
  Deliver();
  EXPECT_EQ(listener.clicks.size(), 1u);
  // Other keys are not the default button's.
  EXPECT_FALSE(Key(kInputKeyDown, 'A'));
}

TEST_F(ButtonTest, ASwitchableButtonTogglesOnEachClickWithOneNotification) {
  Listen(*button);
  bool outside = false;
  // The switch now lives in the test's own variable. Each click flips it, so it is true after the
  // first and third click and false after the second.
  button->SetSwitchedLink(MValueLink<bool>(&outside));
  button->buttonFlags.switchable = true;
  for (int32_t i = 1; i <= 3; ++i) {
    button->Click(0, 0);
    Deliver();
    EXPECT_EQ(outside, i % 2 == 1);
    EXPECT_EQ(button->IsSwitched(), outside);
    EXPECT_EQ(listener.notifications, i);
    EXPECT_EQ(listener.clicks.size(), size_t(i));
  }
  // Switched shows pressed although nothing holds it.
  outside = true;
  EXPECT_NE(button->GetDrawState() & kDrawStateClicked, 0);
}

// --- radio groups --------------------------------------------------------------------------------

class RadioTest : public ButtonTest {
 protected:
  RadioTest() {
    for (int32_t i = 0; i < 3; ++i) {
      members[i] = new MButton(&root, MString(), Text("m"));
      Place(*members[i], {10 + 50 * i, 50});
      members[i]->radioGroup = &group;
      members[i]->switchedValue = 10 * i;
      members[i]->buttonFlags.switchable = true;
    }
    // A second loop, because each link needs the next member to exist. The last one points back to
    // the first and closes the ring.
    for (int32_t i = 0; i < 3; ++i) members[i]->nextInGroup = members[(i + 1) % 3];
    // The base constructor has already made the window, so the members added since then get their
    // style here.
    root.UpdateStyleRecursive();
    style->recorder->Clear();
  }
  std::vector<bool> Switched() {
    return {members[0]->IsSwitched(), members[1]->IsSwitched(), members[2]->IsSwitched()};
  }

  int32_t group = 0;
  MButton* members[3] = {};
};

TEST_F(RadioTest, AClickSelectsTheMemberAndRepaintsThePreviousOne) {
  members[1]->Click(0, 0);
  EXPECT_EQ(group, 10);
  EXPECT_EQ(Switched(), (std::vector<bool>{false, true, false}));
  // Only the member that loses the selection and the one that gains it change their look. The
  // third stays as it was and is not repainted.
  EXPECT_TRUE(Repainted(members[0]));
  EXPECT_TRUE(Repainted(members[1]));
  EXPECT_FALSE(Repainted(members[2]));
}

TEST_F(RadioTest, ClickingTheSelectedMemberAgain) {
  struct Case {
    const char* name;
    bool unswitchable;
    const char* unswitchedValue;  // XML, null: the default
    int32_t expected;
  };
  // The order matters: the value 7 stays in the member once it is read, so the case that expects
  // the default -1 has to come before it.
  const Case cases[] = {
      {"keeps a plain member selected", false, nullptr, 10},
      {"deselects an unswitchable one to -1", true, nullptr, -1},
      {"deselects to the unswitched value read", true, "7", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both clicks must begin with the member unselected. If the group still held 10 from the first
    // case, the second case would deselect and then select again, ending at 10 and not at -1.
    group = 0;
    members[1]->buttonFlags.unswitchable = c.unswitchable;
    if (c.unswitchedValue) {
      MXMLItem item(MString("button"));
      item.SetAttribute(MString("unswitchedvalue"), MString(c.unswitchedValue));
      // Only one attribute is given. The flags set before must survive the load, or the second
      // click could not deselect to 7.
      members[1]->LoadFromXML(item);
    }
    members[1]->Click(0, 0);
    members[1]->Click(0, 0);
    EXPECT_EQ(group, c.expected);
  }
}

// In a group the argument does not switch the member off: for one that is not selected the call
// selects it, here taking the group from 0 to 20. Callers cannot use it as a harmless reset.
TEST_F(RadioTest, SetSwitchedFalseOnAnUnselectedMemberSelectsIt) {
  members[2]->SetSwitched(false);
  EXPECT_EQ(group, 20);
  EXPECT_EQ(Switched(), (std::vector<bool>{false, false, true}));
}

TEST_F(RadioTest, ANotSwitchableMemberDoesNotChangeTheGroupWhenClicked) {
  // The switchable flag is needed in a group too. Without it a click leaves the shared value
  // alone.
  members[2]->buttonFlags.switchable = false;
  members[2]->Click(0, 0);
  EXPECT_EQ(group, 0);
}

TEST_F(RadioTest, StateSelectsTheMemberSavedAsSwitched) {
  members[2]->Click(0, 0);
  MXMLItem saved(MString("state"));
  EXPECT_TRUE(members[2]->SaveState(saved));
  EXPECT_EQ(saved.GetAttributeOrDefault(MString("switched"), MString()), MString("1"));
  MXMLItem off(MString("state"));
  EXPECT_TRUE(members[0]->SaveState(off));
  EXPECT_EQ(off.GetAttributeOrDefault(MString("switched"), MString()), MString("0"));

  group = 0;
  // This member is the selected one, and a saved "0" does not deselect it. So only the member
  // saved as "1" changes the group when the states are loaded one after another.
  members[0]->LoadState(off);
  EXPECT_EQ(group, 0);
  MXMLItem none(MString("state"));
  members[1]->LoadState(none);  // no "switched": nothing is selected
  EXPECT_EQ(group, 0);
  members[2]->LoadState(saved);
  // The state holds "1" and not the group's number. The 20 is the member's own switchedValue.
  EXPECT_EQ(group, 20);
}

// --- contents ------------------------------------------------------------------------------------

TEST_F(ButtonTest, TheSwitchedContentShowsOnlyWhileItsOwnBoolIsTrue) {
  button->SetSwitchedContent(Text("on"));
  EXPECT_EQ(button->GetContent().GetData().GetText(), MString("OK"));
  button->SetSwitched(true);
  EXPECT_EQ(button->GetContent().GetData().GetText(), MString("on"));
  EXPECT_EQ(button->GetContent().GetData().alignment, 0);

  // As a group member the group decides the switch, not the bool.
  int32_t group = 5;
  auto* member = new MButton(&root, MString(), Text("face"));
  member->SetSwitchedContent(Text("on"));
  member->radioGroup = &group;
  member->switchedValue = 5;
  EXPECT_TRUE(member->IsSwitched());
  // Two different questions: IsSwitched() compares the group with 5 and says yes, while the choice
  // of content reads the member's own bool, which is still false.
  EXPECT_EQ(member->GetContent().GetData().GetText(), MString("face"));
}

TEST_F(ButtonTest, ASharedContentIsCopiedBeforeItIsCentred) {
  MContentRef shared = Text("shared");
  shared.GetWritableData().alignment = 5;
  auto* first = new MButton(&root, MString(), shared);
  // The button took a copy of its own before changing the alignment, so the test's reference is
  // again the only one to its data. Without the copy the 5 would have become 0 for every holder.
  EXPECT_EQ(shared.GetRefCount(), 1);
  EXPECT_EQ(shared.GetData().alignment, 5);
  EXPECT_EQ(first->GetContent().GetData().alignment, 0);
  first->SetSwitchedContent(shared);
  EXPECT_EQ(shared.GetData().alignment, 5);
}

// --- modal result --------------------------------------------------------------------------------

class Script : public MEventTarget {
 public:
  void Run(MOnNotifyParams&) { step(); }
  void Post(std::function<void()> what) {
    // Kept in a member, as the posted event carries no data of its own. A second Post() before
    // delivery would replace the first step.
    step = std::move(what);
    event.AddHandler(this, &Script::Run);
    event.Post(MOnNotifyParams{nullptr, nullptr});
  }
  std::function<void()> step;
  MControl::NotifyEvent event;
};

TEST_F(ButtonTest, ModalValueOkEndsTheModalWindowWithOneAfterPostingTheClick) {
  platform::monitor_info monitor;
  monitor.bounds = monitor.work_area = {0, 0, 1600, 1000};
  monitor.primary = true;
  backend->set_monitors({monitor});
  MControl dialog(nullptr, MString("dialog"));
  dialog.InitAsWindow(nullptr, MString("D"), false, {0, 0}, {200, 100});
  auto* ok = new MButton(&dialog, MString("ok"), Text("OK"));
  MXMLItem item(MString("button"));
  item.SetAttribute(MString("modalvalue"), MString("OK"));
  ok->LoadFromXML(item);
  EXPECT_EQ(ok->modalValue, MModalValue::Ok);
  Listen(*ok);
  bool postedFirst = false;
  Script script;
  // The step captures locals by reference. They outlive it, since it runs inside ShowModal()
  // below.
  script.Post([&] {
    ok->Click(3, 4);
    // Counted right after Click() returns: the click is queued but not yet delivered, so ending
    // the modal window did not drop it.
    postedFirst = ok->onClick.GetPendingCount() == 1;
  });
  system->SendForceExecuteEvents();
  // The result is the number of the modal value, 1 for Ok.
  EXPECT_EQ(dialog.ShowModal(nullptr), 1u);
  EXPECT_TRUE(postedFirst);
  Deliver();
  EXPECT_EQ(listener.clicks, (std::vector<MControl*>{ok}));
}

// --- repeating -----------------------------------------------------------------------------------

// Notes the clock at every click.
class TimedRepeater : public MRepeaterButton {
 public:
  TimedRepeater(MControl* parent, platform::offscreen_backend& clock)
      : MRepeaterButton(parent, MString("repeat"), Text("+")), clock_(clock) {}
  bool Click(int32_t x, int32_t y) override {
    times.push_back(int64_t(clock_.now_ms()));
    return MRepeaterButton::Click(x, y);
  }
  std::vector<int64_t> times;

 private:
  platform::offscreen_backend& clock_;
};

class RepeaterTest : public ButtonTest {
 protected:
  RepeaterTest() {
    repeater = new TimedRepeater(&root, *backend);
    Place(*repeater, {10, 50});
    root.UpdateStyleRecursive();
    // Taken before any press. The tests compare times relative to it and so do not depend on where
    // the clock stands.
    start = int64_t(backend->now_ms());
  }
  // Runs the timers until `ms` after the start, firing each when due.
  void RunUntil(int64_t ms) {
    for (;;) {
      const int64_t due = system->GetNextTimerDeadline();
      if (due < 0 || due > start + ms) break;
      backend->advance(uint64_t(due - int64_t(backend->now_ms())));
      system->PumpMessages();
    }
    backend->advance(uint64_t(start + ms - int64_t(backend->now_ms())));
  }
  std::vector<int64_t> Since() const {
    std::vector<int64_t> relative;
    for (int64_t t : repeater->times) relative.push_back(t - start);
    return relative;
  }

  TimedRepeater* repeater = nullptr;
  int64_t start = 0;
};

TEST_F(RepeaterTest, HeldForASecondItClicksOnAShrinkingInterval) {
  Mouse(kInputLeftDown, 20, 55);
  RunUntil(1000);
  Mouse(kInputLeftUp, 20, 55);
  // The press clicks at once. The waits after it are 200, 180, 162, 145, 130 and 117, each nine
  // tenths of the last with the fraction dropped (162 * 0.9 = 145.8). The next, 105, would end at
  // 1039, after the release.
  EXPECT_EQ(Since(), (std::vector<int64_t>{0, 200, 380, 542, 687, 817, 934}));
  EXPECT_FALSE(repeater->flags.timerRunning);
  EXPECT_EQ(system->GetNextTimerDeadline(), -1);
}

TEST_F(RepeaterTest, TheIntervalNeverDropsBelowTheMinimum) {
  Mouse(kInputLeftDown, 20, 55);
  RunUntil(3000);
  const std::vector<int64_t> times = Since();
  // The waits shrink to 48 and 43, and the next, 38, is held at 40. That is reached with the 17th
  // click, so after more than 20 the last interval has settled.
  ASSERT_GT(times.size(), 20u);
  EXPECT_EQ(times[times.size() - 1] - times[times.size() - 2], 40);
  Mouse(kInputLeftUp, 20, 55);
}

TEST_F(RepeaterTest, ReleasedBeforeTheFirstDelayItClicksOnce) {
  Mouse(kInputLeftDown, 20, 55);
  // The first repeat is due at 200, so this release at 150 must cancel it. The release itself adds
  // no click.
  RunUntil(150);
  Mouse(kInputLeftUp, 20, 55);
  RunUntil(1000);
  EXPECT_EQ(Since(), (std::vector<int64_t>{0}));
}

TEST_F(RepeaterTest, EnterDuringAMouseHoldNeitherClicksNorRestartsAndItsReleaseStops) {
  repeater->SetFocus();
  Mouse(kInputLeftDown, 20, 55);
  RunUntil(100);
  // Neither a click at 100 nor a new delay: the repeat still comes at 200, where a restart would
  // have moved it to 300.
  Key(kInputKeyDown);
  RunUntil(250);
  EXPECT_EQ(Since(), (std::vector<int64_t>{0, 200}));
  // The key's release stops the timer although the mouse button is still down, so the repeat due
  // at 380 does not come.
  Key(kInputKeyUp);
  EXPECT_FALSE(repeater->flags.timerRunning);
  RunUntil(1000);
  Mouse(kInputLeftUp, 20, 55);
  EXPECT_EQ(Since(), (std::vector<int64_t>{0, 200}));
}

// --- saving --------------------------------------------------------------------------------------

TEST_F(ButtonTest, APlainButtonSavesNoSwitchedAndASwitchableOneRestoresIt) {
  MXMLItem plain(MString("state"));
  button->SaveState(plain);
  // Leaving the attribute out, not writing "0", keeps plain buttons out of the saved state.
  EXPECT_FALSE(plain.HasAttribute(MString("switched")));

  button->buttonFlags.switchable = true;
  button->SetSwitched(true);
  MXMLItem saved(MString("state"));
  EXPECT_TRUE(button->SaveState(saved));
  EXPECT_EQ(saved.GetAttributeOrDefault(MString("switched"), MString()), MString("1"));
  MXMLItem none(MString("state"));
  button->LoadState(none);
  // A missing attribute keeps the current switch. Only an explicit "0" turns it off.
  EXPECT_TRUE(button->IsSwitched());
  MXMLItem off(MString("state"));
  off.SetAttribute(MString("switched"), MString("0"));
  button->LoadState(off);
  EXPECT_FALSE(button->IsSwitched());
}

// --- XML -----------------------------------------------------------------------------------------

TEST_F(ButtonTest, ReadsItsAttributes) {
  MXMLItem item(MString("button"));
  item.SetAttribute(MString("text"), MString("Go"));
  item.SetAttribute(MString("alignment"), MString("left,top"));
  item.SetAttribute(MString("switchable"), MString("1"));
  item.SetAttribute(MString("unswitchable"), MString("1"));
  item.SetAttribute(MString("switched"), MString("1"));
  // The number is read up to the first character that does not belong to it, so "4x" gives 4.
  item.SetAttribute(MString("switchedvalue"), MString("4x"));
  item.SetAttribute(MString("modalvalue"), MString("maybe"));
  item.SetAttribute(MString("showbackground"), MString("0"));
  // Set to another value first, so that the None below shows that an unknown name resets the
  // result and does not merely leave it.
  button->modalValue = MModalValue::No;
  button->LoadFromXML(item);
  const MContentRef content = button->GetContent();
  EXPECT_EQ(content.GetData().GetText(), MString("Go"));
  EXPECT_EQ(content.GetData().alignment, 0);  // faces stay centred
  EXPECT_TRUE(button->buttonFlags.switchable);
  EXPECT_TRUE(button->buttonFlags.unswitchable);
  EXPECT_TRUE(button->IsSwitched());
  EXPECT_EQ(button->switchedValue, 4);
  EXPECT_EQ(button->modalValue, MModalValue::None);  // a name outside the table
  EXPECT_EQ(button->controlType, MControlType::NoBackground);
  // Any number but 0 is expected to bring the background back, not only 1. This second load also
  // shows that the control type can change both ways.
  item.SetAttribute(MString("showbackground"), MString("2"));
  button->LoadFromXML(item);
  EXPECT_EQ(button->controlType, MControlType::Button);
}

// --- standard buttons ----------------------------------------------------------------------------

TEST_F(ButtonTest, StandardDialogButtons) {
  struct Case {
    int32_t kind;
    const char* caption;
    MStdIcon icon;
    MModalValue result;
  };
  // Written as plain numbers, so that renumbering an icon or a modal value fails here. Cancel and
  // Close share both icon and result, and Process has the result 0.
  const Case cases[] = {
      {0, "Ok", MStdIcon(29), MModalValue(1)},    {1, "Cancel", MStdIcon(28), MModalValue(2)},
      {2, "Close", MStdIcon(28), MModalValue(2)}, {3, "Yes", MStdIcon(29), MModalValue(3)},
      {4, "No", MStdIcon(28), MModalValue(4)},    {5, "Process", MStdIcon(38), MModalValue(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    // The integer as third argument picks the constructor for standard buttons, where the other
    // tests pass a content.
    MButton made(&root, MString("id"), c.kind);
    const MContentRef face = made.GetContent();
    EXPECT_EQ(face.GetData().GetText(), MString(c.caption));
    EXPECT_EQ(face.GetData().imageMode, MContentData::kIconImage);
    EXPECT_EQ(face.GetData().imageNumber, int32_t(c.icon));
    EXPECT_EQ(face.GetData().alignment, 0);
    EXPECT_EQ(made.modalValue, c.result);
    EXPECT_EQ(made.GetID(), MString("id"));
  }
  // One past the last kind: the button is still made, with an empty caption and no modal result.
  MButton beyond(&root, MString("x"), 6);
  EXPECT_EQ(beyond.GetContent().GetData().GetText(), MString());
  EXPECT_EQ(beyond.modalValue, MModalValue::None);
}

TEST_F(ButtonTest, ConstructionMakesAHoverLookButtonWithTheLinkCursor) {
  EXPECT_EQ(button->controlType, MControlType::Button);
  // The fixture turned this off for the root, so the button sets it for itself and does not take
  // it from its parent.
  EXPECT_TRUE(button->flags.hoverLook);
  EXPECT_EQ(button->unswitchedValue, -1);
  EXPECT_EQ(button->highlightColorRole, MStdColor::Shape);
  EXPECT_FALSE(button->IsSwitched());
  MCursor* custom = nullptr;
  EXPECT_EQ(button->GetCursor(0, 0, custom), MStdCursor::Link);
}

// --- the flat highlight --------------------------------------------------------------------------

TEST(ButtonBackground, WithoutBackgroundOnlyAFlatHighlightIsDrawn) {
  struct Case {
    const char* name;
    bool pressed, hovered;
    bool drawn;
    MColor expected;
  };
  // The shape colour (10, 21, 30, 255) of the test drawer, state alpha 200.
  const Case cases[] = {
      {"pressed: inverted, x 230", true, false, true,
       MColor::FromRGBA(245, 234, 225, uint8_t((((256 * 230) >> 8) + 1) * 200 >> 8))},
      {"hot: x 30", false, true, true, MColor::FromRGBA(10, 21, 30, uint8_t((((256 * 30) >> 8) + 1) * 200 >> 8))},
      {"idle: nothing", false, false, false, MColor{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MControl root(nullptr, MString("root"));
    MButton flat(&root, MString(), Text("x"));
    flat.size = {30, 12};
    flat.controlType = MControlType::NoBackground;
    flat.buttonFlags.mousePressed = c.pressed;
    flat.flags.hovered = c.hovered;
    STMLTestDrawer drawer;
    flat.DrawBackground(drawer);
    const auto fills = drawer.Calls("fill");
    // Tells the drawing code that the button has done its own inversion. It is set only for the
    // pressed case.
    EXPECT_EQ(flat.flags.ownInversion, c.pressed);
    if (!c.drawn) {
      EXPECT_TRUE(fills.empty());
      continue;
    }
    ASSERT_EQ(fills.size(), 1u);
    // The right and bottom edges are inclusive: 30 x 12 pixels end at 29 and 11.
    EXPECT_EQ(fills[0].rect, (MRect{0, 0, 29, 11}));
    EXPECT_EQ(fills[0].color, c.expected);
  }
}

// --- value links ---------------------------------------------------------------------------------

TEST(ValueLinkRules, OutsideRebindsCarriedWritesEmptyReturnsToOwn) {
  MValueLink<int32_t> held = MValueLink<int32_t>::Holding(1);
  int32_t outside = 5;
  EXPECT_TRUE(AssignValueLink(held, MValueLink<int32_t>(&outside)));
  EXPECT_EQ(held.target, &outside);
  EXPECT_FALSE(AssignValueLink(held, MValueLink<int32_t>(&outside)));  // same variable: no repaint

  // A carried value goes into the variable in use, the outside one here.
  EXPECT_TRUE(AssignValueLink(held, MValueLink<int32_t>::Holding(9)));
  EXPECT_EQ(outside, 9);
  // The link's own value is untouched while an outside variable is in use, so it can come back
  // later.
  EXPECT_EQ(held.value, 1);
  EXPECT_FALSE(AssignValueLink(held, MValueLink<int32_t>::Holding(9)));

  // Empty: back to the own value, which kept its number.
  EXPECT_TRUE(AssignValueLink(held, MValueLink<int32_t>()));
  EXPECT_TRUE(held.IsPrivate());
  EXPECT_EQ(*held.target, 1);
  EXPECT_FALSE(AssignValueLink(held, MValueLink<int32_t>()));
  EXPECT_TRUE(AssignValueLink(held, MValueLink<int32_t>::Holding(3)));
  EXPECT_EQ(held.value, 3);
  // After the return to the own value the old outside variable is no longer written.
  EXPECT_EQ(outside, 9);
}

TEST_F(ButtonTest, SwitchedLinksRepaintOnlyOnAChange) {
  bool outside = true;
  button->SetSwitchedLink(MValueLink<bool>(&outside));
  EXPECT_TRUE(button->IsSwitched());
  EXPECT_TRUE(Repainted(button));
  style->recorder->Clear();
  // A carried value does not break the link. It is compared with the outside variable, which is
  // already true, so nothing is repainted.
  button->SetSwitchedLink(MValueLink<bool>::Holding(true));
  EXPECT_FALSE(Repainted(button));
  button->SetSwitchedLink(MValueLink<bool>::Holding(false));
  EXPECT_FALSE(outside);
  button->SetSwitchedLink(MValueLink<bool>());
  EXPECT_TRUE(button->switchedLink.IsPrivate());
  // The own bool was not touched while the link led outside and still has its first value, false.
  EXPECT_FALSE(button->IsSwitched());
}

// --- described buttons ---------------------------------------------------------------------------

TEST_F(ButtonTest, ADescribedButtonLaysOutIconCaptionAndDescription) {
  // Without an icon the first cell stays, empty but with its fixed width, so captions of buttons
  // with and without icons line up.
  EXPECT_EQ(MButtonWithInfo::MakeText(MString("Load"), MString("From a file"), -1),
            MString("<tr padding=0 cellspaces=0 height=100%><td valign=center width=MaxStdIconSizeX padding=3>"
                    "</td><td valign=center autosize=1><p><b>Load</b><p>From a file</td></tr>"));
  const MString withIcon = MButtonWithInfo::MakeText(MString("Load"), MString("d"), int32_t(MStdIcon::Load));
  EXPECT_GE(withIcon.FindNoCase(MString("padding=3><img icon=load align=center valign=center></td>")), 0);

  MButtonWithInfo described(&root, MString("info"), MString("Load"), MString("d"), -1);
  const MContentRef face = described.GetContent();
  EXPECT_NE(face.GetData().flags & MContentData::kSTML, 0);
  EXPECT_NE(face.GetData().GetSTML(), nullptr);
  EXPECT_EQ(face.GetData().alignment, 0);
}

// --- caption buttons -----------------------------------------------------------------------------

TEST_F(ButtonTest, CaptionButtonsKeepTheirFlagsLinkAndPlace) {
  bool outside = true;
  auto* first = new MCaptionButton(MString("a"), Text("A"), false, MValueLink<bool>(&outside));
  // A button made as not switchable still gets the unswitchable flag. The two flags are
  // independent.
  EXPECT_EQ(first->flags, MCaptionButton::kVisible | MCaptionButton::kUnswitchable | MCaptionButton::kEnabled);
  EXPECT_TRUE(first->IsSwitchedOn());
  first->SetSwitchedOn(false);
  EXPECT_FALSE(outside);
  auto* second = new MCaptionButton(MString("b"), Text("B"), true, MValueLink<bool>::Holding(true));
  EXPECT_TRUE(second->IsSwitchable());
  EXPECT_TRUE(second->switchedLink.IsPrivate());
  EXPECT_TRUE(second->IsSwitchedOn());
  EXPECT_FALSE(second->GetSwitchedContent().IsNull());
  auto* third = new MCaptionButton(MString("c"), Text("C"), false, MValueLink<bool>());

  // The position is limited to the list: -5 goes to the front, before the button already there,
  // and 99 to the end. That gives the order first, second, third from a different order of calls.
  InsertCaptionButton(root, 0, second);
  InsertCaptionButton(root, -5, first);
  InsertCaptionButton(root, 99, third);
  ASSERT_EQ(root.ownedObjects.GetCount(), 3);
  EXPECT_EQ(root.ownedObjects[0], first);
  EXPECT_EQ(root.ownedObjects[1], second);
  EXPECT_EQ(root.ownedObjects[2], third);

  // The switchable one saves its state under its name.
  MXMLItem state(MString("state"));
  root.SaveState(state);
  // The attribute is named after the button itself, so two switchable buttons on one control need
  // different names.
  EXPECT_EQ(state.GetAttributeOrDefault(MString("b"), MString()), MString("1"));
  EXPECT_FALSE(state.HasAttribute(MString("a")));
}

TEST_F(ButtonTest, ACaptionContentShowsUntilTheNextCaption) {
  SetCaptionContent(root, Text("face"));
  EXPECT_EQ(GetCaptionContent(root).GetData().GetText(), MString("face"));
  // Setting a text caption replaces the content set before, so a caller who wants a special
  // content must set it after the caption.
  root.SetCaption(MString("Title"), MCaptionType::Normal);
  EXPECT_EQ(GetCaptionContent(root).GetData().GetText(), MString("Title"));
}

}  // namespace
}  // namespace vellisant::test
