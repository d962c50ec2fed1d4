/*
 * Drives check boxes with mouse, key, XML and saved-state input and reads the outcome from the
 * bytes they are linked to. The fixture puts three boxes under one root control in a shown window;
 * input enters through the root, which passes it on to the box hit or focused. Changes to a state
 * are visible at once in the linked byte, while notifications are counted after the global event
 * processor has run its pending events. Repaints are read from the style's recorder.
 */
#include "controls/buttons/MCheckBox.h"
#include "controls/core/ControlFixture.h"
#include "foundation/threads/MEventProcessor.h"
#include "graphics/base/TestStyle.h"
#include "streams/xml/MXMLItem.h"

#include <gtest/gtest.h>
#include <vector>

namespace vellisant::test {
namespace {

constexpr uint32_t kEnter = 13;

class Notifications : public MEventTarget {
 public:
  void OnNotify(MOnNotifyParams&) { ++count; }
  int32_t count = 0;
};

MContentRef Text(const char* text) { return MContentRef::FromText(MString(text), 24); }

// A window of 300 x 100 with three boxes of 60 x 20 in a row.
class CheckBoxTest : public ControlTest {
 protected:
  CheckBoxTest() {
    root.size = {300, 100};
    for (int32_t i = 0; i < 3; ++i) {
      boxes[i] = new MCheckBox(&root, MString(), Text("box"), MValueLink<uint8_t>(&states[i]));
      // Box i covers x from 10 + 70 * i to 69 + 70 * i, leaving gaps of 10. Press aims at 20 + 70
      // * index, so index 1 gives x 90, inside 80 to 139.
      boxes[i]->position = {10 + 70 * i, 10};
      boxes[i]->size = {60, 20};
    }
    window = MakeWindow(root);
    backend->show(window);
    // Work left over from showing the window is run first and the recorder emptied last, so
    // Repainted reports what a test caused and not the set-up.
    Deliver();
    style->recorder->Clear();
  }
  // The body of the destructor runs before the members go, so events still pending are handled
  // while the root and the states array exist.
  ~CheckBoxTest() override { Deliver(); }

  // Sends a full click but returns the answer to the press alone; what the root says to the
  // release is dropped.
  bool Press(int32_t index) {
    MInputEvent event;
    event.type = kInputLeftDown;
    event.x = 20 + 70 * index;
    event.y = 15;
    const bool handled = root.SendEvent(event);
    event.type = kInputLeftUp;
    root.SendEvent(event);
    return handled;
  }
  // Carries no position, so a box has to have the focus before this is called.
  bool Key(uint32_t type) {
    MInputEvent event;
    event.type = type;
    event.key = kEnter;
    return root.SendEvent(event);
  }
  void Deliver() { GetGlobalEventProcessor().ProcessPendingEvents(); }
  std::vector<int32_t> States() const { return {states[0], states[1], states[2]}; }
  bool Repainted(MControlBase* control) const {
    const auto& list = style->recorder->invalidated;
    return std::find(list.begin(), list.end(), control) != list.end();
  }

  MControl root{nullptr, MString("root")};
  uint8_t states[3] = {0, 0, 0};
  MCheckBox* boxes[3] = {};
  uint64_t window = 0;
};

// Two states: 2 goes to 0 like a set box, then 1 and 0 alternate. Three states: 0, 1, 2 and round
// to 0 again.
TEST_F(CheckBoxTest, AClickTogglesTwoStatesAndCyclesThree) {
  struct Case {
    const char* name;
    bool threeState;
    uint8_t start;
    std::vector<int32_t> after;  // after each click
  };
  const Case cases[] = {
      {"two states from grayed", false, 2, {0, 1, 0}},
      {"three states", true, 0, {1, 2, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Writing the linked byte directly sets the start without SetValue, and also wipes what the
    // previous case left behind.
    states[0] = c.start;
    boxes[0]->threeState = c.threeState;
    std::vector<int32_t> seen;
    for (size_t i = 0; i < c.after.size(); ++i) {
      EXPECT_TRUE(Press(0));
      seen.push_back(states[0]);
    }
    EXPECT_EQ(seen, c.after);
  }
}

TEST_F(CheckBoxTest, ItChangesOnThePressAndNotifiesOnce) {
  Notifications listener;
  boxes[1]->changed.AddHandler(&listener, &Notifications::OnNotify);
  MInputEvent event;
  event.type = kInputLeftDown;
  event.x = 90;
  event.y = 15;
  root.SendEvent(event);
  EXPECT_EQ(states[1], 1);
  event.type = kInputLeftUp;
  root.SendEvent(event);
  EXPECT_EQ(states[1], 1);
  // Delivering after both events lets a second notification, caused by the release, show up in the
  // count.
  Deliver();
  EXPECT_EQ(listener.count, 1);
}

TEST_F(CheckBoxTest, EnterDownTogglesAndItsKeyUpDoesNothingMore) {
  boxes[2]->SetFocus();
  EXPECT_TRUE(Key(kInputKeyDown));
  EXPECT_EQ(states[2], 1);
  // The key up is answered as handled although the state stays as the key down left it.
  EXPECT_TRUE(Key(kInputKeyUp));
  EXPECT_EQ(states[2], 1);
}

TEST_F(CheckBoxTest, SetValueWithTheHeldValueNeitherRepaintsNorTouchesTheGroup) {
  MCheckBoxGroup group;
  states[0] = 1;
  for (MCheckBox* box : boxes) group.Add(box);
  // The group still has box 0 as current. Had the SetValue below made the group switch its other
  // members off, this 1 would be lost.
  states[2] = 1;  // set from outside, behind the group's back
  boxes[1]->SetValue(MValueLink<uint8_t>::Holding(0));
  EXPECT_FALSE(Repainted(boxes[1]));
  EXPECT_EQ(States(), (std::vector<int32_t>{1, 0, 1}));
  EXPECT_EQ(group.current, boxes[0]);
}

TEST_F(CheckBoxTest, InAGroupTheLastClickedBoxIsTheOnlyOneOn) {
  MCheckBoxGroup group;
  // Both bytes are set before the boxes join, because Add is what settles which of them stays on.
  states[0] = states[2] = 1;
  for (MCheckBox* box : boxes) group.Add(box);
  // The first box added that was on stays on; later ones go off.
  EXPECT_EQ(States(), (std::vector<int32_t>{1, 0, 0}));
  EXPECT_EQ(group.current, boxes[0]);
  EXPECT_EQ(group.members.GetCount(), 3);

  Press(1);
  EXPECT_EQ(States(), (std::vector<int32_t>{0, 1, 0}));
  EXPECT_EQ(group.current, boxes[1]);
  EXPECT_TRUE(Repainted(boxes[0]));
  EXPECT_FALSE(Repainted(boxes[2]));
  // A second click on the current box would toggle a free box to 0; in a group it stays on, so the
  // group is not left with none on.
  Press(1);
  EXPECT_EQ(States(), (std::vector<int32_t>{0, 1, 0}));
  Press(2);
  EXPECT_EQ(States(), (std::vector<int32_t>{0, 0, 1}));
  EXPECT_EQ(group.current, boxes[2]);
}

TEST_F(CheckBoxTest, SavesCheckAndAnswersTrueWithNothingElseSaved) {
  // The grayed state 2 is saved as its number too, not reduced to on or off.
  for (uint8_t state : {uint8_t(0), uint8_t(1), uint8_t(2)}) {
    states[0] = state;
    MXMLItem item(MString("state"));
    EXPECT_TRUE(boxes[0]->SaveState(item));
    EXPECT_EQ(item.GetAttributeOrDefault(MString("check"), MString()), MString::FromInteger(state));
  }
}

// The byte starts at 1, which the constructor takes as the default; reading a default of 0 from
// XML replaces it. A state without a check then gives 1 or 0 accordingly.
TEST_F(CheckBoxTest, LoadingTheStateClampsAndFallsBackToTheDefault) {
  struct Case {
    const char* name;
    const char* defaultXml;  // null: none read
    const char* check;       // null: absent from the state
    int32_t expected;
  };
  const Case cases[] = {
      {"a saved state", nullptr, "2", 2},
      {"out of range", nullptr, "9", 2},
      {"negative", nullptr, "-4", 0},
      {"no check: the constructed state", nullptr, nullptr, 1},
      {"no check: the default read", "0", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t byte = 1;
    MCheckBox box(&root, MString(), Text("b"), MValueLink<uint8_t>(&byte));
    if (c.defaultXml) {
      MXMLItem xml(MString("checkbox"));
      xml.SetAttribute(MString("default"), MString(c.defaultXml));
      box.LoadFromXML(xml);
    }
    // 2 differs from both possible defaults, so a load that changed nothing could not pass for a
    // fallback.
    byte = 2;
    MXMLItem state(MString("state"));
    if (c.check) state.SetAttribute(MString("check"), MString(c.check));
    box.LoadState(state);
    EXPECT_EQ(byte, c.expected);
  }
}

TEST_F(CheckBoxTest, ConstructionClampsTheStateAndXmlReadsItsAttributes) {
  // 7 is above the highest state 2, and the clamped value is written back into the caller's byte
  // as well as kept as the default.
  uint8_t byte = 7;
  MCheckBox box(&root, MString(), Text("b"), MValueLink<uint8_t>(&byte));
  EXPECT_EQ(byte, 2);
  EXPECT_EQ(box.defaultState, 2);
  EXPECT_EQ(box.controlType, MControlType::CheckBox);
  EXPECT_TRUE(box.flags.hoverLook);
  EXPECT_EQ(box.layoutRatio.y, 0);
  MCursor* custom = nullptr;
  EXPECT_EQ(box.GetCursor(0, 0, custom), MStdCursor::Link);

  MXMLItem xml(MString("checkbox"));
  xml.SetAttribute(MString("threestate"), MString("1"));
  // 12 is clamped to 2 just as at construction. The byte is 2 already, so the following read of 1
  // shows that the attribute is really taken.
  xml.SetAttribute(MString("check"), MString("12"));
  box.LoadFromXML(xml);
  EXPECT_TRUE(box.threeState);
  EXPECT_EQ(byte, 2);
  xml.SetAttribute(MString("check"), MString("1"));
  box.LoadFromXML(xml);
  EXPECT_EQ(byte, 1);

  // Holding carries its own value, so this box has a private state and no outside byte is
  // involved.
  MCheckBox own(&root, MString(), Text("b"), MValueLink<uint8_t>::Holding(1));
  EXPECT_TRUE(own.stateLink.IsPrivate());
  EXPECT_EQ(own.GetState(), 1);
}

// A check symbol 14 pixels wide.
class SymbolStyle : public TestStyle {
 public:
  int32_t GetMetric(MStdMetric metric) override { return metric == MStdMetric::CheckBoxIconSize ? 14 : 0; }
};

TEST_F(CheckBoxTest, TheContentStartsAfterTheCheckSymbol) {
  SymbolStyle symbol;
  MControl top(nullptr, MString("top"));
  top.style = &symbol;
  MCheckBox box(&top, MString(), MContentRef(), MValueLink<uint8_t>());
  // Only the left edges move, by the symbol's 14: 2 becomes 16 and 3 becomes 17, while the other
  // edges stay.
  MRect inner{2, 2, 57, 17}, client{3, 3, 56, 16};
  box.AdjustContentSize(inner, client);
  EXPECT_EQ(inner, (MRect{16, 2, 57, 17}));
  EXPECT_EQ(client, (MRect{17, 3, 56, 16}));
  int32_t width = -1, height = -1;
  box.GetContentSize(width, height);  // no renderer here: an empty content
  EXPECT_EQ(width, 14);
  // The style is a local object, so the control lets go of it before the locals are destroyed.
  top.style = nullptr;
}

TEST_F(CheckBoxTest, ADescribedBoxShowsRichText) {
  uint8_t byte = 0;
  MCheckBoxWithInfo box(&root, MString("i"), MString("Title"), MString("Line"), MValueLink<uint8_t>(&byte));
  const MContentRef face = box.GetContent();
  EXPECT_NE(face.GetData().flags & MContentData::kSTML, 0);
  EXPECT_NE(face.GetData().GetSTML(), nullptr);
}

}  // namespace
}  // namespace vellisant::test
