// The step sequencer window on the off-screen backend: the count at
// opening, randomising against the generator's formula, Cancel, painting
// steps through the bar graph, the step event relay, presets written and
// read back, the axes, and the curve drawn with a generator.

#include "support/MStringPrinting.h"
// after the printer
#include "controls/buttons/MButton.h"
#include "controls/buttons/MCaptionButton.h"
#include "controls/values/MTracker.h"
#include "dialogs/DialogFixture.h"
#include "editors/envelope/MStepSequencerEditor.h"
#include "editors/graph/GraphEditorFixture.h"
#include "editors/graph/MGraphEditor.h"
#include "foundation/MException.h"
#include "foundation/threads/MEventProcessor.h"
#include "foundation/threads/MRandom.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "presets/MPresetUserInterface.h"
#include "streams/xml/MXMLItem.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace vellisant::test {
namespace {

MString S(const std::string& text) { return MString::CreateCopy(text.c_str()); }

// The global generator's rule, computed here independently.
uint32_t Advance(uint32_t& s) {
  // Unsigned arithmetic wraps modulo 2^32. The state is changed in place, so successive calls walk
  // the sequence; callers use the bits from 16 up. From state 0 the first step gives 2531011,
  // whose upper half is 38.
  s = s * 214013u + 2531011u;
  return s;
}

// A graph editor seen by a graph: a fixed rectangle, the whole view.
class FakeEditor final : public MGraphEditorInterface {
 public:
  explicit FakeEditor(MRect rect) : rect_(rect) {}
  // The right and bottom edges belong to the rectangle: {0, 0, 319, 99} is 320 pixels wide and 100
  // high.
  MRect GetGraphRect() const override { return rect_; }
  MRect GetClientRect() const override { return rect_; }
  VisibleFractions GetVisibleFractions() const override { return view; }
  // With the editor at the window's origin, window and editor coordinates are the same, so the
  // tests can pass event positions straight from the graph rectangle.
  MVector2DT<int32_t> GetPositionInWindow() const override { return {0, 0}; }
  uint32_t GetHeldButtons() const override { return held; }
  void InvalidateGraphs() override { ++repaints; }
  MVector2DT<int32_t> GetMousePosition() override { return {0, 0}; }
  bool SetCursorPosition(MVector2DT<int32_t>) override { return false; }
  void SetInfoText(const MString&, MColor) override {}

  VisibleFractions view{0.0, 1.0, 0.0, 1.0};
  uint32_t held = 0;
  int32_t repaints = 0;

 private:
  MRect rect_;
};

// Plays the generator window's owner. It subscribes to its own two events and writes both into one
// log, so a test sees not just which events arrived but in what order, each with the index of the
// step.
class Owner final : public MStepSequencerOwner, public MEventTarget {
 public:
  Owner() {
    steps.AddHandler(this, &Owner::OnStep);
    types.AddHandler(this, &Owner::OnType);
  }
  StepEvent& GetStepChangeEvent() override { return steps; }
  StepEvent& GetStepTypeEvent() override { return types; }
  void OnStep(MOnItemParams<int32_t>& p) { log.push_back("step " + std::to_string(p.item)); }
  void OnType(MOnItemParams<int32_t>& p) { log.push_back("type " + std::to_string(p.item)); }

  StepEvent steps;
  StepEvent types;
  std::vector<std::string> log;
};

// Records change notifications. The handler takes the plain notify parameters, so the same method
// can be attached to the window's changed event and, as the relay test does, to a step event.
class ChangeLog final : public MEventTarget {
 public:
  explicit ChangeLog(std::vector<std::string>& shared) : log(shared) {}
  void On(MOnNotifyParams&) { log.push_back("changed"); }
  std::vector<std::string>& log;
};

// The name prompt answers the next name; empty: the user cancels.
class NamePrompt final : public MPresetUserInterface {
 public:
  // The call is counted before the answer is looked at, so a cancelled prompt counts too. On
  // cancel the text is left as it was.
  bool AskText(const MString&, MString& text, MObject*) override {
    ++asked;
    if (answer.empty()) return false;
    text = S(answer);
    return true;
  }
  std::string answer;
  int32_t asked = 0;
};

// A test opens a window with OpenPlain or OpenGenerator, acts on it, and calls Deliver before it
// looks at the logs, because notifications are posted to a queue. Levels, types and counts change
// at once and can be checked without Deliver.
class StepSequencerTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // Done for every test, since the icon test reads step curves straight from MSignalGenerator
    // without opening a window.
    MSignalGenerator::InitializeTables();
    generator = std::make_unique<MSignalGenerator>();
    // Every step gets a level of its own, from -0.25 at step 0 to 0.234375 at step 31, and types
    // run 0 to 4 in a cycle. A write to the wrong step therefore shows up when compared with these
    // values.
    for (int32_t i = 0; i < 32; ++i) {
      levels[size_t(i)] = float(i) / 64.0f - 0.25f;
      generator->Item[i] = levels[size_t(i)];
      generator->Types[i] = int8_t(i % 5);
    }
    generator->StepBaseLowest = 0;
    // The prompt is a member of the fixture, so the previous interface is kept and put back in
    // TearDown, before the prompt is destroyed.
    previousUi = MPresetUserInterface::Set(&prompt);
  }
  void TearDown() override {
    // Pending events run while the window and the handlers they may refer to still exist; only
    // then is the window destroyed.
    Deliver();
    window.reset();
    MPresetUserInterface::Set(previousUi);
    DialogTest::TearDown();
  }
  MStyle* MakeStyle() override { return new GraphEditorStyle; }

  // A window on the plain levels (no generator).
  MStepSequencerEditor& OpenPlain(int32_t steps) {
    // The count goes in as given, even out of range. The window gets a pointer to it and writes
    // the held value back, which the opening test checks.
    count = steps;
    window = std::make_unique<MStepSequencerEditor>(MString("StepSequencerEditor"), MString("Step sequencer"), &count,
                                                    levels.data(), nullptr, nullptr);
    Listen();
    return *window;
  }
  // A window on the generator's steps, with the owner.
  MStepSequencerEditor& OpenGenerator(int32_t steps) {
    // Count and levels live inside the generator here, so the window edits them in place and the
    // tests read the results from the generator.
    generator->StepItemCount = steps;
    window =
        std::make_unique<MStepSequencerEditor>(MString("StepSequencerEditor"), MString("Step sequencer"),
                                               &generator->StepItemCount, generator->Item, generator.get(), &owner);
    Listen();
    return *window;
  }
  // Each window has its own changed event, so both open helpers attach the log anew.
  void Listen() { window->changed.AddHandler(&changes, &ChangeLog::On); }
  void Deliver() { GetGlobalEventProcessor().ProcessPendingEvents(); }
  int32_t Changes() const { return int32_t(std::count(log.begin(), log.end(), std::string("changed"))); }

  static MInputEvent Event(uint32_t type, int32_t x, int32_t y) {
    MInputEvent event;
    event.type = type;
    event.x = x;
    event.y = y;
    return event;
  }
  static std::string Label(const MAxisLabel& label) { return ToUTF8String(label.content.GetData().GetText()); }

  // Outlives the events that posted to it.
  MEventProcessor receiver;
  std::array<float, 32> levels{};
  int32_t count = 0;
  std::unique_ptr<MSignalGenerator> generator;
  Owner owner;
  std::vector<std::string> log;
  // Bound to log by reference, so log has to be declared before it.
  ChangeLog changes{log};
  NamePrompt prompt;
  MPresetUserInterface* previousUi = nullptr;
  // Declared last and so destroyed first: the window holds pointers to the count, the levels and
  // the generator declared above.
  std::unique_ptr<MStepSequencerEditor> window;
};

TEST_F(StepSequencerTest, CountIsHeldWithinTwoToThirtyTwoAtOpening) {
  const struct { int32_t stored, opened; } cases[] = {{1, 2}, {40, 32}, {-3, 2}, {0, 2}, {2, 2}, {17, 17}, {32, 32}};
  for (const auto& c : cases) {
    OpenPlain(c.stored);
    // The caller's own variable is corrected, not just the value shown in the control.
    EXPECT_EQ(count, c.opened) << c.stored;
    EXPECT_EQ(window->countValue->GetValue(), c.opened);
    EXPECT_EQ(window->countTracker->GetID(), MString("Count"));
    // Assigning a new window would build it before the old one is destroyed. The reset keeps two
    // windows from existing at once on the same count.
    window.reset();
  }
}

TEST_F(StepSequencerTest, ControlsOfThePlainAndTheGeneratorWindow) {
  OpenPlain(8);
  EXPECT_EQ(window->graphEditor->GetID(), MString("graph"));
  EXPECT_EQ(window->graphEditor->minimalClientSize.x, 300);
  EXPECT_EQ(window->graphEditor->minimalClientSize.y, 200);
  // Both zoom bits are clear: the user cannot zoom the steps in either direction.
  EXPECT_EQ(window->graphEditor->options & (MGraphEditor::kZoomX | MGraphEditor::kZoomY), 0);
  EXPECT_EQ(window->countValue->GetSmallStep(), 1);
  EXPECT_EQ(window->countValue->GetLargeStep(), 10);
  EXPECT_EQ(window->presetManager.GetRootName(), MString("MStepSequencepresets"));
  // A bare array of levels has neither types nor a base switch, so the controls for them are not
  // created. Code that uses these pointers has to allow for null.
  EXPECT_EQ(window->typesPanel, nullptr);
  EXPECT_EQ(window->baseButton, nullptr);
  EXPECT_EQ(window->randomShapesButton, nullptr);
  window.reset();

  OpenGenerator(8);
  ASSERT_NE(window->typesPanel, nullptr);
  EXPECT_EQ(window->typesPanel->GetID(), MString("Types"));
  for (int32_t t = 0; t < 37; ++t) {
    MButton* button = window->typeButtons[size_t(t)];
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetID(), S("Type" + std::to_string(t)));
    // The switched value is the type number itself; it is what currentType takes when the button
    // is switched on.
    EXPECT_EQ(button->switchedValue, t);
  }
  EXPECT_EQ(window->randomValuesButton->GetID(), MString("RandomValues"));
  EXPECT_EQ(window->randomShapesButton->GetID(), MString("RandomShapes"));
  ASSERT_NE(window->baseButton, nullptr);
  EXPECT_EQ(window->baseButton->name, MString("StepBaseLowest"));
  EXPECT_EQ(window->icons.size(), 37u);
}

TEST_F(StepSequencerTest, TypeButtonsAreOneRadioGroupOnTheCurrentType) {
  OpenGenerator(8);
  MButton* five = window->typeButtons[5];
  five->SetSwitched(true);
  EXPECT_EQ(window->currentType, 5);
  window->typeButtons[0]->SetSwitched(true);
  EXPECT_EQ(window->currentType, 0);
  EXPECT_FALSE(five->IsSwitched());
  // Switching the chosen one off leaves no type chosen.
  window->typeButtons[0]->SetSwitched(false);
  // Painting with -1 changes levels and leaves the types alone.
  EXPECT_EQ(window->currentType, -1);
}

TEST_F(StepSequencerTest, RandomValuesFollowTheGlobalGeneratorOverTheCount) {
  OpenGenerator(5);
  // A copy of the array, not a view of it, so it keeps the levels from before the draws.
  const auto before = std::to_array(generator->Item);
  for (uint32_t seed : {0u, 1u, 0xDEADBEEFu}) {
    // The global generator and the local copy start from the same state, so each draw can be
    // predicted.
    MRandom::SetState(seed);
    uint32_t s = seed;
    window->RandomizeValues();
    for (int32_t i = 0; i < 5; ++i) {
      // One draw gives 0 to 32767, so levels run from -16383 / 16384, about -0.99994, up to
      // exactly 1. With seed 0 the first draw is 38 and the level (38 - 16383) / 16384, about
      // -0.9976.
      const double expected = (double((Advance(s) >> 16) & 0x7FFF) - 16383.0) / 16384.0;
      EXPECT_FLOAT_EQ(generator->Item[i], float(expected)) << seed << " step " << i;
      EXPECT_GE(generator->Item[i], -0.99994f);
      EXPECT_LE(generator->Item[i], 1.0f);
    }
    // Equal states show that exactly one number was drawn per step in use. An extra draw would
    // leave the levels right but shift everything drawn afterwards.
    EXPECT_EQ(MRandom::GetState(), s);
  }
  // Steps past the count are not touched.
  for (int32_t i = 5; i < 32; ++i) EXPECT_EQ(generator->Item[i], before[size_t(i)]) << i;
  Deliver();
  // One notification for each of the three calls, not one per step.
  EXPECT_EQ(Changes(), 3);
}

TEST_F(StepSequencerTest, RandomShapesDrawTypesModuloThirtySevenTypeZeroIncluded) {
  OpenGenerator(6);
  // A seed whose first draw gives the flat type 0.
  uint32_t seed = 0;
  // Seed 0 draws 38, which is type 1; the search ends at seed 11, whose first draw is 74, and 74 %
  // 37 = 0.
  for (;; ++seed) {
    uint32_t s = seed;
    if ((Advance(s) >> 16) % 37 == 0) break;
  }
  MRandom::SetState(seed);
  uint32_t s = seed;
  window->RandomizeShapes();
  // Type 0 is a valid result and is neither skipped nor drawn again.
  EXPECT_EQ(generator->Types[0], 0);
  s = seed;
  // Unlike the levels, the types use all 16 upper bits of the state, without the 0x7FFF mask.
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(generator->Types[i], int8_t((Advance(s) >> 16) % 37)) << i;
  for (int32_t i = 6; i < 32; ++i) EXPECT_EQ(generator->Types[i], int8_t(i % 5)) << i;
}

TEST_F(StepSequencerTest, CancelRestoresLevelsCountAndTypesAndPostsTheChange) {
  OpenGenerator(6);
  const auto levelsBefore = std::to_array(generator->Item);
  const auto typesBefore = std::to_array(generator->Types);
  MRandom::SetState(77);
  window->RandomizeValues();
  window->RandomizeShapes();
  // The larger count lets the second randomising reach steps 6 to 19, which were not in use at
  // opening.
  generator->StepItemCount = 20;
  window->RandomizeValues();
  // Step 31 lies past both counts, so restoring it shows that Cancel brings back all 32 levels and
  // not just those in use.
  generator->Item[31] = 0.75f;
  Deliver();
  // Drops the notifications from randomising, so what is counted below comes from Cancel.
  log.clear();

  window->buttons->cancelButton->Click(0, 0);
  Deliver();
  // A second pass covers events that handlers of the first pass may have posted.
  Deliver();
  EXPECT_EQ(generator->StepItemCount, 6);
  for (int32_t i = 0; i < 32; ++i) {
    EXPECT_EQ(generator->Item[i], levelsBefore[size_t(i)]) << i;
    EXPECT_EQ(generator->Types[i], typesBefore[size_t(i)]) << i;
  }
  EXPECT_GE(Changes(), 1);
}

TEST_F(StepSequencerTest, PaintingStepsChangesLevelsAndWithAChosenTypeTheType) {
  OpenGenerator(8);
  FakeEditor editor(MRect{0, 0, 319, 99});  // 40 pixels per step, 50 rows per unit
  // Without a chosen type only the level changes.
  EXPECT_EQ(window->ProcessInput(editor, Event(kInputLeftDown, 2 * 40 + 5, 25)), 1);
  EXPECT_FLOAT_EQ(generator->Item[2], 0.5f);
  EXPECT_EQ(generator->Types[2], 2);
  Deliver();
  EXPECT_EQ(owner.log, (std::vector<std::string>{"step 2"}));
  EXPECT_EQ(Changes(), 1);

  // With type 7 chosen the step takes it and the owner hears of it.
  owner.log.clear();
  window->currentType = 7;
  // x 201 falls in step 5 and y 75 gives 1 - 75 / 50 = -0.5. The step had type 0 from SetUp.
  window->ProcessInput(editor, Event(kInputLeftDown, 5 * 40 + 1, 75));
  EXPECT_FLOAT_EQ(generator->Item[5], -0.5f);
  EXPECT_EQ(generator->Types[5], 7);
  Deliver();
  // The type event comes before the step event, so a handler of the latter already finds both
  // changes announced.
  EXPECT_EQ(owner.log, (std::vector<std::string>{"type 5", "step 5"}));

  // The right button sets the base level.
  window->currentType = -1;
  // Row 10 would mean a level of 0.8; the result 0 shows that the right button ignores the height
  // of the pointer.
  window->ProcessInput(editor, Event(kInputRightDown, 5 * 40 + 1, 10));
  EXPECT_FLOAT_EQ(generator->Item[5], 0.0f);
}

TEST_F(StepSequencerTest, AGraphNarrowerThanTwoPixelsPerStepIgnoresTheMouse) {
  OpenPlain(32);
  const auto before = levels;
  // 63 / 32 is just under 2, so the press is refused with 0 and no level changes. One more pixel
  // below makes it exactly 2, which is accepted.
  FakeEditor narrow(MRect{0, 0, 62, 99});  // 63 pixels for 32 steps
  EXPECT_EQ(window->ProcessInput(narrow, Event(kInputLeftDown, 10, 10)), 0);
  EXPECT_EQ(levels, before);
  FakeEditor wide(MRect{0, 0, 63, 99});  // exactly 2 pixels per step
  EXPECT_EQ(window->ProcessInput(wide, Event(kInputLeftDown, 10, 10)), 1);
  EXPECT_NE(levels, before);
}

TEST_F(StepSequencerTest, RelayPostsARecordWithAReceiverToItAloneAndFiresOneWithout) {
  OpenGenerator(8);
  // The record is destroyed at the end of this statement, before anything is delivered, so the
  // posted event cannot rely on a reference to it.
  window->RelayStepEvent(*std::make_unique<MOnItemParams<int32_t>>(MOnItemParams<int32_t>{&receiver, nullptr, 3}));
  // Runs the global queue, where nothing may turn up: the record belongs to the receiver's own
  // queue.
  Deliver();
  EXPECT_TRUE(owner.log.empty());
  EXPECT_EQ(Changes(), 0);
  EXPECT_GE(receiver.GetPendingCount(), 1);
  receiver.ProcessPendingEvents();
  EXPECT_EQ(owner.log, (std::vector<std::string>{"step 3"}));
  EXPECT_EQ(Changes(), 1);

  // Without a receiver every handler runs now, in order.
  owner.log.clear();
  log.clear();
  // Attached only now, so the single change counted above came from the window's changed event
  // alone.
  owner.steps.AddHandler(&changes, &ChangeLog::On);
  MOnItemParams<int32_t> fired{nullptr, nullptr, 4};
  window->RelayStepEvent(fired);
  EXPECT_EQ(owner.log, (std::vector<std::string>{"step 4"}));
  // One entry comes from the handler just added to the step event, the other from the window's
  // changed event. There is no Deliver in between, so both ran inside the call.
  EXPECT_EQ(log, (std::vector<std::string>{"changed", "changed"}));
}

TEST_F(StepSequencerTest, AxesFollowTheCountAndTheBaseSwitch) {
  // Set before the window opens, because the axes and the base level are set up from it at
  // opening.
  generator->StepBaseLowest = 1;
  OpenGenerator(4);
  ASSERT_EQ(window->graphEditor->xRenderer, &window->stepAxis);
  // The labels mark the borders between steps, so there is one more than the count: 0 to 4 at 0,
  // 0.25, 0.5, 0.75 and 1.
  ASSERT_EQ(window->stepAxis.labels.GetCount(), 5);
  EXPECT_TRUE(window->stepAxis.zeroYields);  // the first step's "1" before "0"
  for (int32_t i = 0; i <= 4; ++i) {
    EXPECT_EQ(Label(*window->stepAxis.labels.GetAt(i)), std::to_string(i));
    EXPECT_DOUBLE_EQ(window->stepAxis.labels.GetAt(i)->value, i / 4.0);
  }
  // Base on 0%.
  EXPECT_EQ(window->defaultValue, -1.0);
  EXPECT_EQ(window->graphEditor->minY, 0.0);
  EXPECT_EQ(window->graphEditor->yRenderer, &window->valueAxis);
  ASSERT_EQ(window->valueAxis.labels.GetCount(), 6);
  EXPECT_EQ(Label(*window->valueAxis.labels.GetAt(0)), "0%");
  EXPECT_EQ(Label(*window->valueAxis.labels.GetAt(5)), "100%");

  // Switched off: from -100%, base 0.
  window->baseButton->SetSwitchedOn(false);
  MOnItemParams<MCaptionButton*> click{nullptr, nullptr, window->baseButton};
  window->baseButton->onClick.Fire(click);
  EXPECT_EQ(generator->StepBaseLowest, 0);
  EXPECT_EQ(window->defaultValue, 0.0);
  EXPECT_EQ(window->graphEditor->minY, -1.0);
  ASSERT_EQ(window->valueAxis.labels.GetCount(), 11);
  EXPECT_EQ(Label(*window->valueAxis.labels.GetAt(0)), "-100%");
  // A label's value is its place along the axis, not a level: the sixth of eleven labels sits
  // halfway, at 5 / 10.
  EXPECT_DOUBLE_EQ(window->valueAxis.labels.GetAt(5)->value, 0.5);
  Deliver();
  EXPECT_EQ(Changes(), 1);

  // A new count rebuilds the step labels.
  log.clear();
  // Writes the count directly and calls the handler by hand, without going through the count
  // control.
  generator->StepItemCount = 10;
  MOnNotifyParams notify;
  window->OnStepCountChanged(notify);
  ASSERT_EQ(window->stepAxis.labels.GetCount(), 11);
  EXPECT_EQ(Label(*window->stepAxis.labels.GetAt(10)), "10");
  EXPECT_DOUBLE_EQ(window->stepAxis.labels.GetAt(3)->value, 0.3);
  Deliver();
  EXPECT_EQ(Changes(), 1);
}

TEST_F(StepSequencerTest, WithoutAGeneratorTheBaseIsZeroFromMinusHundred) {
  OpenPlain(8);
  EXPECT_EQ(window->defaultValue, 0.0);
  EXPECT_EQ(window->graphEditor->minY, -1.0);
  EXPECT_EQ(Label(*window->valueAxis.labels.GetAt(0)), "-100%");
}

// --- presets ---------------------------------------------------------------------------

TEST_F(StepSequencerTest, SavedPresetHoldsCountAllLevelsAndTheTypesOfTheCount) {
  OpenGenerator(3);
  generator->Item[0] = 0.25f;
  generator->Item[1] = -1.0f;
  // Step 31 is far past the count of 3 and is saved all the same; levels are written with six
  // decimals.
  generator->Item[31] = 1.0f / 3.0f;
  prompt.answer = "Rising";
  MXMLItem preset(MString("preset"));
  ASSERT_TRUE(window->SavePreset(preset, 4, nullptr, false));
  EXPECT_EQ(prompt.asked, 1);
  EXPECT_EQ(preset.GetAttributeOrDefault(MString("name"), MString()), MString("Rising"));
  EXPECT_EQ(preset.GetAttributeOrDefault(MString("Count"), MString()), MString("3"));
  EXPECT_EQ(preset.GetAttributeOrDefault(MString("Item0"), MString()), MString("0.250000"));
  EXPECT_EQ(preset.GetAttributeOrDefault(MString("Item1"), MString()), MString("-1.000000"));
  EXPECT_EQ(preset.GetAttributeOrDefault(MString("Item31"), MString()), MString("0.333333"));
  for (int32_t i = 0; i < 32; ++i) EXPECT_TRUE(preset.HasAttribute(S("Item" + std::to_string(i)))) << i;
  for (int32_t i = 0; i < 3; ++i)
    EXPECT_EQ(preset.GetAttributeOrDefault(S("Types" + std::to_string(i)), MString()), S(std::to_string(i % 5)));
  // Types are written for the steps in use, unlike the levels, which are written for all 32.
  EXPECT_FALSE(preset.HasAttribute(MString("Types3")));

  // Without a generator no types.
  window.reset();
  OpenPlain(3);
  MXMLItem plain(MString("preset"));
  ASSERT_TRUE(window->SavePreset(plain, 0, nullptr, false));
  EXPECT_FALSE(plain.HasAttribute(MString("Types0")));
}

TEST_F(StepSequencerTest, SavingWritesNothingWhenTheNameIsCancelled) {
  OpenPlain(4);
  prompt.answer.clear();
  MXMLItem preset(MString("preset"));
  EXPECT_FALSE(window->SavePreset(preset, 0, nullptr, false));
  // Not even the count is written, so a cancelled name leaves the item as it was.
  EXPECT_EQ(preset.GetAttributeCount(), 0);
  // Through the manager the presets file is not written either.
  EXPECT_FALSE(window->presetManager.SaveNewPreset().written);
}

TEST_F(StepSequencerTest, PresetRoundTripThroughTheManagerFile) {
  OpenGenerator(5);
  generator->Item[4] = 0.125f;
  generator->Types[4] = 36;
  prompt.answer = "Kept";
  ASSERT_TRUE(window->presetManager.SaveNewPreset().written);
  // Level, type and count are all changed after saving, so the checks below can pass only if the
  // load brings them back.
  generator->Item[4] = -0.5f;
  generator->Types[4] = 1;
  generator->StepItemCount = 9;
  ASSERT_TRUE(window->presetManager.LoadPresetByIndex(nullptr, 0));
  EXPECT_EQ(generator->StepItemCount, 5);
  EXPECT_FLOAT_EQ(generator->Item[4], 0.125f);
  EXPECT_EQ(generator->Types[4], 36);
}

TEST_F(StepSequencerTest, LoadingHoldsCountAndTypesInsideTheArrays) {
  OpenGenerator(8);
  const struct {
    // The same limits as at opening, 2 to 32, apply to a count read from a preset.
    const char* count;
    int32_t loaded;
  } counts[] = {{"1000", 32}, {"1", 2}, {"-5", 2}, {"12", 12}};
  for (const auto& c : counts) {
    MXMLItem preset(MString("preset"));
    preset.SetAttribute(MString("Count"), MString(c.count));
    // A type outside 0 to 36 becomes 0 and is not moved to the nearest valid one: 90 does not turn
    // into 36. The value 36 itself is kept.
    preset.SetAttribute(MString("Types3"), MString("90"));
    preset.SetAttribute(MString("Types4"), MString("-2"));
    preset.SetAttribute(MString("Types5"), MString("36"));
    preset.SetAttribute(MString("Item2"), MString("0.5"));
    preset.SetAttribute(MString("Item7"), MString("nan"));
    ASSERT_TRUE(window->LoadPreset(preset));
    EXPECT_EQ(generator->StepItemCount, c.loaded) << c.count;
    EXPECT_EQ(window->countValue->GetValue(), c.loaded);
    // Loading also updates the count control and rebuilds the step axis, with one label more than
    // the count.
    EXPECT_EQ(window->stepAxis.labels.GetCount(), c.loaded + 1);
    EXPECT_EQ(generator->Types[3], 0);
    EXPECT_EQ(generator->Types[4], 0);
    EXPECT_EQ(generator->Types[5], 36);
    EXPECT_FLOAT_EQ(generator->Item[2], 0.5f);
    // Absent levels read as 0; one that is no number too.
    EXPECT_EQ(generator->Item[0], 0.0f);
    EXPECT_EQ(generator->Item[7], 0.0f);
  }
}

TEST_F(StepSequencerTest, LoadingReadsChildElementsAndKeepsAnAbsentCount) {
  OpenGenerator(7);
  MXMLItem preset(MString("preset"));
  (new MXMLItem(&preset, MString("Item1")))->SetAttribute(MString("value"), MString("-0.75"));
  (new MXMLItem(&preset, MString("Types1")))->SetAttribute(MString("value"), MString("12"));
  ASSERT_TRUE(window->LoadPreset(preset));
  // An absent level reads as 0, but an absent count leaves the current one in place.
  EXPECT_EQ(generator->StepItemCount, 7);
  EXPECT_FLOAT_EQ(generator->Item[1], -0.75f);
  EXPECT_EQ(generator->Types[1], 12);
  Deliver();
  EXPECT_GE(Changes(), 1);
}

TEST_F(StepSequencerTest, ALevelChildWithoutValueStopsTheLoad) {
  OpenPlain(8);
  MXMLItem preset(MString("preset"));
  preset.SetAttribute(MString("Item0"), MString("0.5"));
  // The level is present as a child but has no value attribute. That is an error, while a level
  // missing altogether simply reads as 0.
  new MXMLItem(&preset, MString("Item1"));
  preset.SetAttribute(MString("Item2"), MString("0.5"));
  try {
    window->LoadPreset(preset);
    FAIL() << "no exception";
  } catch (const MException& e) {
    EXPECT_EQ(e.GetMessage(), MString("Could not find required attribute (value)."));
  }
  // Levels are stored as they are read, and the exception does not undo them, so a failed load
  // leaves a partly changed state.
  EXPECT_FLOAT_EQ(levels[0], 0.5f);                  // read before the fault
  EXPECT_FLOAT_EQ(levels[2], 2.0f / 64.0f - 0.25f);  // not reached
}

// --- drawing --------------------------------------------------------------------------

TEST_F(StepSequencerTest, WithAGeneratorTheRenderedStepsAreDrawnAsACurve) {
  OpenGenerator(4);
  for (int32_t i = 0; i < 4; ++i) generator->Types[i] = 0;  // flat steps
  generator->Item[0] = 0.0f;
  generator->Item[1] = 1.0f;
  generator->Item[2] = -1.0f;
  generator->Item[3] = -0.5f;
  // One row taller than the graph rectangle, so that painting past its bottom edge would show in
  // row 40.
  MBitmap bitmap(MVector2DT<int32_t>{80, 41}, false);
  std::fill_n(bitmap.GetPixels(), 80 * 41, MColor{});
  MDrawerToMBitmap drawer(&bitmap);
  FakeEditor editor(MRect{0, 0, 79, 39});  // 40 rows
  // painted() looks at red alone, so the curve needs a colour with some red in it.
  window->ownColor = MColor{0, 0, 255, 255};
  window->Draw(editor, drawer);
  // Blending over the cleared bitmap leaves its alpha; red tells the paint.
  auto painted = [&](int32_t x, int32_t y) { return bitmap.GetPixels()[y * 80 + x].red; };
  // Level v is at row 39 - trunc((v + 1) / 2 * 40); below it the column is
  // filled down to the bottom edge, above it nothing.
  const struct {
    int32_t column;
    // Each step is 20 pixels wide, so these columns lie in the middle of steps 0, 1 and 3, away
    // from the jumps between levels.
    double level;
  } columns[] = {{10, 0.0}, {30, 1.0}, {70, -0.5}};
  for (const auto& c : columns) {
    // Level 0 gives row 19 and -0.5 gives row 29. Level 1 gives -1, just above the rectangle,
    // hence the limit to 0 below and the skipped check for empty space above it.
    const int32_t row = 39 - int32_t(std::trunc((c.level + 1.0) / 2.0 * 40.0));
    EXPECT_GT(painted(c.column, 39), 0) << c.column;
    EXPECT_GT(painted(c.column, std::max(row, 0)), 0) << c.column;
    if (row - 2 >= 0) {
      EXPECT_EQ(painted(c.column, row - 2), 0) << c.column;
    }
  }
  // Nothing below the graph rectangle.
  for (int32_t x = 0; x < 80; ++x) EXPECT_EQ(painted(x, 40), 0) << x;
}

TEST_F(StepSequencerTest, TypeIconsFillBelowTheirCurve) {
  const MColor shape{40, 60, 80, 180};
  // The first two types, one from the middle and the last.
  for (int32_t t : {0, 1, 18, 36}) {
    MBitmap icon(MVector2DT<int32_t>{32, 32}, false);
    MStepSequencerEditor::DrawStepTypeIcon(icon, t, shape);
    const float* curve = MSignalGenerator::GetStepCurve(t);
    // The outer columns are left out because the check below needs a neighbour on both sides.
    for (int32_t x = 1; x < 31; ++x) {
      // Column x reads the curve at sample 32 * x. A value of 0 gives the bottom row 31, 0.5 gives
      // row 15, and 1 gives -1, above the icon.
      const int32_t y = std::min(31, int32_t(std::trunc(31.0 - 32.0 * curve[32 * x])));
      const MColor bottom = icon.GetPixels()[31 * 32 + x];
      EXPECT_GT(bottom.alpha, 0) << t << " " << x;
      // Well above the curve and its neighbours' line: untouched.
      int32_t top = y;
      for (int32_t n : {x - 1, x + 1}) top = std::min(top, int32_t(std::trunc(31.0 - 32.0 * curve[32 * n])));
      // Where the curve reaches the top of the icon there is no row above it to check.
      if (top - 1 >= 0) {
        const MColor above = icon.GetPixels()[(top - 1) * 32 + x];
        EXPECT_EQ(above.alpha, 0) << t << " " << x;
        // Unpainted pixels are fully transparent but still carry the shape's red, so an icon's
        // empty area is not simply zeroed memory.
        EXPECT_EQ(above.red, shape.red);
      }
    }
  }
}

}  // namespace
}  // namespace vellisant::test
