/*
 * Drives MProgressWindow on an off-screen backend with a clock that the tests move by hand, so
 * intervals, timers and time estimates come out exact. The fixture installs a window system that
 * counts message pumps and forced repaints and lists show, activate and paint calls in order. A
 * test builds a window, often opens it with Show and clears the counters with Quiet, then advances
 * the clock, calls the progress methods and reads the window's fields and the counters. User
 * actions that must happen while a call is pumping are queued through Script, which runs them from
 * inside that pump.
 */
#include "controls/buttons/MButton.h"
#include "controls/content/MColorBox.h"
#include "controls/content/MControlContent.h"
#include "controls/content/MPanel.h"
#include "controls/core/ControlFixture.h"
#include "controls/values/MProgressBar.h"
#include "dialogs/MMessageDialogWindow.h"
#include "dialogs/MProgressWindow.h"
#include "foundation/MDateTime.h"
#include "foundation/MException.h"
#include "streams/MEncoding.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vellisant::test {
namespace {

constexpr uint32_t kEscape = 27;
constexpr uint32_t kStillOpen = 99;

std::string Text(const MString& text) { return ToUTF8String(text); }

std::string TextOf(MStatic* line) { return Text(line->GetContent().GetData().GetText()); }

// Counts the pumps and the forced repaints that reach the window system.
class CountingWindowSystem : public RecordingWindowSystem {
 public:
  using RecordingWindowSystem::RecordingWindowSystem;
  int32_t PumpMessages() override {
    ++pumps;
    return RecordingWindowSystem::PumpMessages();
  }
  void UpdateWindow(MControlBase& control) override {
    ++repaints;
    calls.emplace_back("paint");
    RecordingWindowSystem::UpdateWindow(control);
  }
  void ShowWindow(MControlBase& window) override {
    calls.emplace_back("show");
    RecordingWindowSystem::ShowWindow(window);
  }
  void ActivateWindow(MControlBase& window) override {
    calls.emplace_back("activate");
    RecordingWindowSystem::ActivateWindow(window);
  }
  int32_t pumps = 0;
  int32_t repaints = 0;
  // The window operations in the order they were asked for.
  std::vector<std::string> calls;
};

// Runs a call from the event processor, as a scripted user inside a pump.
class Script : public MEventTarget {
 public:
  Script() { event.AddHandler(this, &Script::Run); }
  void Run(MOnNotifyParams&) { step(); }
  // Holds one step at a time: a second Post before the first has run replaces it, and both events
  // then run the newer step.
  void Post(std::function<void()> what) {
    step = std::move(what);
    event.Post(MOnNotifyParams{nullptr, nullptr});
  }
  std::function<void()> step;
  MControl::NotifyEvent event;
};

// The window on the off-screen backend, whose clock starts well past 0.
class ProgressWindowTest : public ::testing::Test {
 protected:
  // The system owns the backend through the unique_ptr; the raw pointers are kept so tests can
  // move the clock and read the counters.
  ProgressWindowTest() {
    backend = MakeDesktopBackend();
    backend->advance(50000);
    system = new CountingWindowSystem(std::unique_ptr<platform::window_backend>(backend));
    MWindows::CreateInstance(nullptr, style, system);
    context = MWindows::GetInstance();
  }
  // Windows that a test body declares are destroyed before this runs, while the context still
  // exists. Resetting the instance keeps the next test from meeting a pointer to the deleted
  // context.
  ~ProgressWindowTest() override {
    delete context;
    MWindows::SetInstance(nullptr);
  }

  // Shown as callers show it; the first pump is behind it.
  static void Show(MProgressWindow& window) {
    window.ShowModeless(nullptr);
    // Pumps once and starts the 100 ms interval that later progress calls are measured against.
    window.UpdateProgress();
  }
  // Leaves the calls list alone; a test that reads it has to clear it itself.
  void Quiet() {
    system->pumps = system->repaints = 0;
    style->recorder->Clear();
  }
  static MContentRef Info(const char* text) { return MContentRef::FromText(MString(text), 24); }

  RecordingStyle* style = new RecordingStyle;
  platform::offscreen_backend* backend = nullptr;
  CountingWindowSystem* system = nullptr;
  MWindows* context = nullptr;
  Script script;
};

// --- construction --------------------------------------------------------------------------------

TEST_F(ProgressWindowTest, AnEmptyCaptionShowsWaitPleaseAsTitleAndInTheGradientPanel) {
  for (const char* given : {"", "Computing gains"}) {
    SCOPED_TRACE(given);
    const std::string expected = *given ? given : "Wait please...";
    MProgressWindow window(Info("Band 1"), nullptr, 0, 10, 0, true, 1, MString(given));
    EXPECT_EQ(Text(window.caption), expected);
    // The native window exists once the constructor has run, so its title can be read without
    // showing it.
    EXPECT_EQ(backend->find(system->GetWindowId(&window))->params.title, expected);
    auto* gradient = dynamic_cast<MPanelGradientBlack*>(window.GetChild(0));
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(Text(gradient->GetID()), "gradient");
    EXPECT_EQ(Text(gradient->GetContent().GetData().GetText()), expected);
  }
}

TEST_F(ProgressWindowTest, TheWindowIsBuiltAsDescribed) {
  // Minimum 2, maximum 12 and start 5 differ, so swapped arguments would show in the bars and
  // level values below.
  MProgressWindow window(Info("Band 1"), nullptr, 2, 12, 5, false, 2, MString("T"));
  EXPECT_TRUE(window.flags.topLevel);
  EXPECT_FALSE(window.flags.resizableX || window.flags.resizableY);
  EXPECT_FALSE(window.flags.closeonescape);
  EXPECT_FALSE(window.flags.autosavestate);
  EXPECT_TRUE(window.flags.autodetectminimalsize);
  EXPECT_EQ(window.captionType, MCaptionType::None);
  EXPECT_EQ(window.helpFlags, 4u);

  auto* gradient = dynamic_cast<MPanelGradientBlack*>(window.GetChild(0));
  ASSERT_NE(gradient, nullptr);
  const MContentData& title = gradient->GetContent().GetData();
  EXPECT_EQ(title.textFlags, 24);
  EXPECT_EQ(title.colorRole, 0xFFFFFFFFu);
  EXPECT_EQ((MColor{title.ownColor[0], title.ownColor[1], title.ownColor[2], title.ownColor[3]}),
            MColor::FromRGBA(255, 255, 255, 255));
  EXPECT_NE(title.flags & 0x20, 0);
  EXPECT_EQ(title.borderX, 8);
  EXPECT_EQ(title.borderY, 8);
  EXPECT_EQ(gradient->explicitStart, MColor::FromRGBA(0x40, 0x40, 0x40, 0xFF));
  EXPECT_EQ(gradient->explicitEnd, MColor::FromRGBA(0, 0, 0, 0xFF));
  EXPECT_EQ(int32_t(gradient->font), 6);

  ASSERT_NE(window.cancelButton, nullptr);
  EXPECT_EQ(Text(window.cancelButton->GetID()), "cancel");
  // The button is created even when the caller wants none; it is merely hidden, so code may use
  // the pointer either way.
  EXPECT_FALSE(window.cancelButton->flags.visible);
  const MContentData& face = window.cancelButton->GetContent().GetData();
  EXPECT_EQ(Text(face.GetText()), "Cancel");
  EXPECT_EQ(face.imageNumber, int32_t(MStdIcon::Cancel));
  EXPECT_EQ(face.iconPosition, 1u);

  EXPECT_EQ(Text(window.statisticsContainer->GetID()), "StatisticsContainer");
  EXPECT_EQ(window.statisticsContainer->controlType, MControlType::Empty);
  EXPECT_FALSE(window.statisticsContainer->flags.tabstop);
  EXPECT_EQ(Text(window.statisticsLine->GetID()), "Statistics");
  EXPECT_EQ(window.statisticsLine->minimalClientSize.x, 250);
  EXPECT_EQ(Text(window.customStatisticsLine->GetID()), "CustomStatistics");

  // All four lines and bars exist although the count is 2. The text goes to level 0 and the others
  // start empty.
  for (int32_t i = 0; i < MProgressWindow::kMaxLevels; ++i) {
    SCOPED_TRACE(i);
    MStatic* line = window.infoLines[i];
    EXPECT_EQ(Text(line->GetID()), "info");
    EXPECT_EQ(TextOf(line), i == 0 ? "Band 1" : "");
    EXPECT_EQ(line->controlType, MControlType::Static);
    EXPECT_EQ(line->layoutRatio, (MControlBase::Point{100, 100}));
    EXPECT_EQ(line->layoutBorder, (MControlBase::Point{10, 10}));
    EXPECT_EQ(line->minimalClientSize.y, 40);
    MProgressBar* bar = window.progressBars[i];
    EXPECT_EQ(Text(bar->GetID()), "progress");
    EXPECT_EQ(bar->controlType, MControlType::ProgressBar);
    EXPECT_EQ(bar->layoutBorder, (MControlBase::Point{3, 3}));
    EXPECT_EQ(bar->minimum, 2);
    EXPECT_EQ(bar->maximum, 12);
  }
  EXPECT_EQ(window.levelValues[0], 5);
  EXPECT_EQ(window.levelValues[1], 2);
  EXPECT_FALSE(window.IsCancelled());
}

// Counts are brought into 1 to 4 rather than refused: -3 gives 1 and 99 gives 4. Hidden levels
// keep their controls, so the loop can inspect all four each time.
TEST_F(ProgressWindowTest, TheLevelCountIsKeptWithinOneToFourAndTheLevelsBeyondItAreHidden) {
  struct Case {
    int32_t given;
    int32_t shown;
  };
  const Case cases[] = {{-3, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 4}, {99, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    MProgressWindow window(Info("i"), nullptr, 0, 10, 0, true, c.given, MString());
    EXPECT_EQ(window.levelCount, c.shown);
    for (int32_t i = 0; i < MProgressWindow::kMaxLevels; ++i) {
      EXPECT_EQ(window.infoLines[i]->flags.visible, i < c.shown) << i;
      EXPECT_EQ(window.progressBars[i]->flags.visible, i < c.shown) << i;
    }
  }
}

TEST_F(ProgressWindowTest, SetLevelCountOnAShownWindowShowsThoseLevelsAndSizesTheWindowAnew) {
  // The height of a shown window of each level count, as it opens.
  auto openedHeight = [this](int32_t count) {
    MProgressWindow window(Info("i"), nullptr, 0, 10, 0, true, count, MString());
    Show(window);
    return window.size.y;
  };
  // Heights come from windows opened with each count, so a window resized later must match one
  // that was built that way.
  const int32_t heights[] = {openedHeight(1), openedHeight(2), openedHeight(3), openedHeight(4)};
  // Without a difference between one and four levels the height checks below would prove nothing.
  ASSERT_LT(heights[0], heights[3]);

  struct Case {
    int32_t before, given, shown;
  };
  const Case cases[] = {{4, 0, 1}, {1, 7, 4}, {4, 2, 2}, {1, 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.before << " -> " << c.given);
    MProgressWindow window(Info("i"), nullptr, 0, 10, 0, true, c.before, MString());
    Show(window);
    window.SetLevelCount(c.given);
    EXPECT_EQ(window.levelCount, c.shown);
    for (int32_t i = 0; i < MProgressWindow::kMaxLevels; ++i) {
      EXPECT_EQ(window.infoLines[i]->flags.visible, i < c.shown) << i;
      EXPECT_EQ(window.progressBars[i]->flags.visible, i < c.shown) << i;
    }
    EXPECT_EQ(window.size.y, heights[c.shown - 1]);
  }
}

TEST_F(ProgressWindowTest, ShowActiveShowsActivatesAndPaintsTheWindowAtOnce) {
  MControl owner(nullptr, MString("owner"));
  owner.InitAsWindow(nullptr, MString("Owner"), false, {0, 0}, {200, 100});
  owner.OpenWindow();
  MProgressWindow window(Info("i"), &owner, 0, 10, 0, true, 1, MString());
  // Drops what the owner's opening and the construction recorded, so the list begins with
  // ShowActive.
  system->calls.clear();
  window.ShowActive();
  EXPECT_TRUE(window.flags.open);
  EXPECT_TRUE(window.flags.modeless);
  EXPECT_FALSE(window.flags.modal);
  EXPECT_TRUE(system->IsWindowVisible(window));
  // The owner it was made with stays.
  EXPECT_EQ(window.owner, &owner);
  EXPECT_EQ(backend->foreground_window(), system->GetWindowId(&window));
  // Shown, brought to the front and painted before it returns.
  ASSERT_GE(system->calls.size(), 3u);
  EXPECT_EQ(system->calls.front(), "show");
  const std::vector<std::string> last(system->calls.end() - 2, system->calls.end());
  EXPECT_EQ(last, (std::vector<std::string>{"activate", "paint"}));
  window.Close();
}

// --- progress values -----------------------------------------------------------------------------

TEST_F(ProgressWindowTest, AddProgressPastTheMaximumStopsThereAndASecondCallRepaintsNothing) {
  MProgressWindow window(Info("i"), nullptr, 0, 10, 8, true, 1, MString());
  Show(window);
  backend->advance(1000);
  // 8 + 5 is 13, cut to the maximum of 10.
  window.AddProgress(5);
  EXPECT_EQ(window.levelValues[0], 10);
  EXPECT_EQ(window.progressBars[0]->value, 10);
  Quiet();
  // Far more than the 100 ms interval passes, so the missing pump is due to the unchanged value
  // and not to the timing.
  backend->advance(1000);
  window.AddProgress(5);
  EXPECT_EQ(window.levelValues[0], 10);
  EXPECT_TRUE(style->recorder->invalidated.empty());
  EXPECT_EQ(system->pumps, 0);
  EXPECT_EQ(system->repaints, 0);
}

TEST_F(ProgressWindowTest, ValuesBelowTheRangeAreKeptAtItsMinimum) {
  MProgressWindow window(Info("i"), nullptr, 0, 10, 4, true, 1, MString());
  window.SetProgress(-3);
  EXPECT_EQ(window.levelValues[0], 0);
  EXPECT_EQ(window.progressBars[0]->value, 0);
}

TEST_F(ProgressWindowTest, SettingLevelZeroResetsADeeperLevelAndItsBarShowsTheNewValueExactly) {
  MProgressWindow window(Info("i"), nullptr, 0, 10, 3, true, 2, MString());
  // Half of level 1's range is half a unit of level 0: 3 + 5/10 = 3.5. The next call clears level
  // 1, so the bar stands at exactly 4 and not 4.5.
  window.SetProgress(5, 1);
  ASSERT_DOUBLE_EQ(window.progressBars[0]->value, 3.5);
  window.SetProgress(4, 0);
  EXPECT_EQ(window.levelValues[1], 0);
  EXPECT_EQ(window.progressBars[1]->value, 0);
  EXPECT_EQ(window.progressBars[0]->value, 4);
}

TEST_F(ProgressWindowTest, EachCompleteRunOfADeeperLevelIsOneUnitOfItsParent) {
  struct Case {
    int32_t levels;
    double values[4];
    // Worked from the deepest shown level up, each share of a range being added to its parent. For
    // values 3, 5, 5 this is 3 + (5 + 5/10)/10 = 3.55. For 1, 0, 1, 10 the last level is complete
    // and makes the third 2, the second 0.2 and the first 1.02.
    double level0Bar;
  };
  // Range [0, 10] throughout; levels are set from the top down, as a
  // parent's change resets what lies below it.
  const Case cases[] = {
      {1, {3, 0, 0, 0}, 3.0},
      {2, {3, 5, 0, 0}, 3.5},
      {3, {3, 5, 5, 0}, 3.55},
      {4, {1, 0, 1, 10}, 1.02},
      // The third level is hidden: it takes the value but does not count.
      {2, {3, 5, 5, 0}, 3.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.levels);
    MProgressWindow window(Info("i"), nullptr, 0, 10, 0, true, c.levels, MString());
    for (int32_t level = 0; level < 4; ++level)
      if (c.values[level] != 0) window.SetProgress(c.values[level], level);
    EXPECT_NEAR(window.progressBars[0]->value, c.level0Bar, 1e-12);
    EXPECT_NEAR(window.progressBars[0]->GetPosition(), c.level0Bar / 10, 1e-12);
  }
}

TEST_F(ProgressWindowTest, ALevelOutsideTheFourIsIgnoredByEveryOperation) {
  const std::function<void(MProgressWindow&, int32_t)> operations[] = {
      [](MProgressWindow& w, int32_t level) { w.SetProgress(7, level); },
      [](MProgressWindow& w, int32_t level) { w.AddProgress(2, level); },
      [](MProgressWindow& w, int32_t level) { w.SetInfoText(Info("changed"), level); },
  };
  for (const int32_t level : {-1, 4, 7}) {
    for (size_t op = 0; op < std::size(operations); ++op) {
      SCOPED_TRACE(std::to_string(level) + " op " + std::to_string(op));
      MProgressWindow window(Info("i"), nullptr, 0, 10, 3, true, 4, MString());
      Show(window);
      Quiet();
      // A pump would be due by now, so a count of 0 shows that the call ended before reaching one.
      backend->advance(1000);
      operations[op](window, level);
      for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(window.levelValues[i], i == 0 ? 3 : 0) << i;
        EXPECT_EQ(TextOf(window.infoLines[i]), i == 0 ? "i" : "") << i;
      }
      EXPECT_EQ(window.progressBars[0]->value, 3);
      EXPECT_EQ(system->pumps, 0);
    }
  }
}

TEST_F(ProgressWindowTest, ALevelBeyondTheCountActsOnAHiddenLevel) {
  MProgressWindow window(Info("i"), nullptr, 0, 10, 3, true, 1, MString());
  // Level 2 exists, so its value is stored, but with a count of 1 it adds nothing to the level 0
  // bar.
  window.SetProgress(6, 2);
  EXPECT_EQ(window.levelValues[2], 6);
  EXPECT_EQ(window.progressBars[0]->value, 3);
}

TEST_F(ProgressWindowTest, NotANumberLeavesTheLevelAsItIs) {
  MProgressWindow window(Info("i"), nullptr, 0, 10, 3, true, 1, MString());
  // A NaN compares false with both bounds, so a clamp such as std::clamp would pass it on; it has
  // to be turned away separately.
  window.SetProgress(std::nan(""));
  EXPECT_EQ(window.levelValues[0], 3);
  EXPECT_EQ(window.progressBars[0]->value, 3);
}

// --- times ---------------------------------------------------------------------------------------

TEST_F(ProgressWindowTest, DurationsShowTheirTwoLargestUnits) {
  struct Case {
    int64_t seconds;
    const char* text;
  };
  // The smaller unit is cut off, not rounded: 200000 s is 2 days and 27200 s, which is 7 full
  // hours and a dropped rest. The words stay plural even for 1.
  const Case cases[] = {{0, "0 min, 0 sec"},        {59, "0 min, 59 sec"},      {60, "1 min, 0 sec"},
                        {3599, "59 min, 59 sec"},   {3600, "1 hours, 0 min"},   {86399, "23 hours, 59 min"},
                        {86400, "1 days, 0 hours"}, {90000, "1 days, 1 hours"}, {200000, "2 days, 7 hours"}};
  for (const Case& c : cases) EXPECT_EQ(Text(FormatDuration(c.seconds)), c.text) << c.seconds;
}

TEST_F(ProgressWindowTest, TheStatisticsShowElapsedEstimatedAndRemainingTime) {
  struct Case {
    double maximum;
    double value;
    const char* text;
  };
  // The estimate is elapsed time divided by the fraction done: 60 s / 0.25 = 240 s, leaving 180 s.
  // With 0.01 of 100 it is 60 s / 0.0001 = 600000 s, or 6 days and 22 full hours.
  const Case cases[] = {
      {100, 25, "Elapsed: 1 min, 0 sec\nEstimated: 4 min, 0 sec\nRemaining: 3 min, 0 sec"},
      {100, 100, "Elapsed: 1 min, 0 sec\nEstimated: 1 min, 0 sec\nRemaining: 0 min, 0 sec"},
      {100, 0.01, "Elapsed: 1 min, 0 sec\nEstimated: 6 days, 22 hours\nRemaining: 6 days, 22 hours"},
      // Done fractions not above 1e-8 give no estimate.
      {1e10, 100, "Elapsed: 1 min, 0 sec\nEstimated: \nRemaining: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    MProgressWindow window(Info("i"), nullptr, 0, c.maximum, 0, true, 1, MString());
    backend->advance(60000);
    window.SetProgress(c.value);
    const MContentData& shown = window.statisticsLine->GetContent().GetData();
    EXPECT_EQ(Text(shown.GetText()), c.text);
    EXPECT_EQ(shown.textFlags, 8);
  }
}

TEST_F(ProgressWindowTest, SettingALevelToItsMinimumRestartsTheElapsedTime) {
  for (const int32_t level : {0, 1}) {
    SCOPED_TRACE(level);
    MProgressWindow window(Info("i"), nullptr, 0, 10, 4, true, 2, MString());
    // Moves level 1 off its minimum, so both passes of the loop really change a value before the
    // restart is checked.
    window.SetProgress(3, 1);
    backend->advance(90000);
    window.SetProgress(0, level);
    // Renews the text directly, so the check does not depend on whether SetProgress did. The 90 s
    // before the restart must not be counted.
    window.UpdateTimeText();
    EXPECT_EQ(TextOf(window.statisticsLine).substr(0, 21), "Elapsed: 0 min, 0 sec");
  }
}

TEST_F(ProgressWindowTest, AfterADeeperLevelRestartsTheTimingTheEstimateCoversTheRestOfTheWork) {
  MProgressWindow window(Info("i"), nullptr, 0, 8, 4, true, 2, MString());
  backend->advance(30000);
  // Level 1 is at its minimum already: the timing starts at 50 %.
  window.SetProgress(0, 1);
  backend->advance(60000);
  // 4 of 8 on level 1 is half a unit, which puts level 0 at 4.5 of 8. That is 0.0625 of the whole
  // since the restart, or 0.125 of the half then left: 60 s / 0.125 = 480 s. The first 30 s are
  // not counted.
  window.SetProgress(4, 1);
  // 56.25 %: an eighth of the remaining half in a minute.
  EXPECT_EQ(TextOf(window.statisticsLine), "Elapsed: 1 min, 0 sec\nEstimated: 8 min, 0 sec\nRemaining: 7 min, 0 sec");
}

TEST_F(ProgressWindowTest, MovingTheLocalClockBackAnHourLeavesTheElapsedTimeAlone) {
  const char* saved = std::getenv("TZ");
  // Copied, because setenv may invalidate the pointer that getenv returned.
  const std::string before = saved ? saved : "";
  setenv("TZ", "UTC0", 1);
  tzset();
  const int64_t wallBefore = MDateTime::Now().GetTotalSeconds();
  MProgressWindow window(Info("i"), nullptr, 0, 100, 0, true, 1, MString());
  backend->advance(60000);
  // Local time an hour behind UTC.
  setenv("TZ", "XXX1", 1);
  tzset();
  const int64_t wallAfter = MDateTime::Now().GetTotalSeconds();
  window.SetProgress(25);
  // Taken before the zone is put back. TZ belongs to the whole process, so leaving it changed
  // would affect later tests.
  const std::string text = TextOf(window.statisticsLine);
  if (saved) {
    setenv("TZ", before.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  // Proves that the wall clock really moved, or the check of the text would mean little; the 5 s
  // leave room for real time passing between the two readings.
  EXPECT_NEAR(double(wallAfter - wallBefore), -3600.0, 5.0);
  EXPECT_EQ(text, "Elapsed: 1 min, 0 sec\nEstimated: 4 min, 0 sec\nRemaining: 3 min, 0 sec");
}

TEST_F(ProgressWindowTest, TheTimerAdvancesTheElapsedTimeWithoutProgress) {
  MProgressWindow window(Info("i"), nullptr, 0, 100, 0, true, 1, MString());
  Show(window);
  EXPECT_TRUE(window.flags.timerRunning);
  // The timer is already due when the pump runs, and no progress method is called, so the new text
  // can come from the timer alone.
  backend->advance(3000);
  system->PumpMessages();
  EXPECT_EQ(TextOf(window.statisticsLine).substr(0, 21), "Elapsed: 0 min, 3 sec");
}

// --- pumping ---------------------------------------------------------------------------------------

TEST_F(ProgressWindowTest, ProgressPumpsOnlyOnceHundredMillisecondsHavePassed) {
  MProgressWindow window(Info("i"), nullptr, 0, 1e6, 0, true, 1, MString());
  Show(window);
  Quiet();
  backend->advance(99);
  // At 99 ms nothing is pumped, and the attempt does not restart the interval: 1 ms more is
  // enough.
  window.AddProgress(1);
  EXPECT_EQ(system->pumps, 0);
  EXPECT_EQ(system->repaints, 0);
  backend->advance(1);
  window.AddProgress(1);
  EXPECT_EQ(system->pumps, 1);
  EXPECT_EQ(system->repaints, 1);
}

TEST_F(ProgressWindowTest, ATightLoopPumpsOncePerHundredMillisecondsOfFakeTime) {
  MProgressWindow window(Info("i"), nullptr, 0, 1e6, 0, true, 1, MString());
  Show(window);
  Quiet();
  for (int32_t i = 0; i < 1000; ++i) {
    backend->advance(1);
    window.AddProgress(1);
  }
  // 1000 steps of 1 ms hold ten intervals of 100 ms, so the other 990 calls go by without a pump.
  EXPECT_EQ(system->pumps, 10);
}

TEST_F(ProgressWindowTest, AnInformationTextIsShownAndPumpedAtOnce) {
  MProgressWindow window(Info("i"), nullptr, 0, 10, 0, true, 2, MString());
  Show(window);
  Quiet();
  // No time has passed since the pump in Show, so this one does not wait for the interval.
  window.SetInfoText(Info("Sending presets"), 1);
  EXPECT_EQ(TextOf(window.infoLines[1]), "Sending presets");
  EXPECT_EQ(TextOf(window.infoLines[0]), "i");
  EXPECT_EQ(system->pumps, 1);
  EXPECT_EQ(system->repaints, 1);
}

// --- cancelling ----------------------------------------------------------------------------------

TEST_F(ProgressWindowTest, NoToTheCancelQuestionChangesNothingAndYesMakesEveryLaterCallThrow) {
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes);
    MProgressWindow window(Info("i"), nullptr, 0, 1e6, 0, true, 1, MString());
    Show(window);
    MString question, title;
    MControlBase* questionOwner = nullptr;
    bool noIsDefault = false;
    // The click is handled inside the next pump, the answer inside the
    // question's own loop.
    window.cancelButton->Click(0, 0);
    // Queued after the click, so the question is already open and running its loop when this step
    // is reached. The captured locals are still alive then, as AddProgress below pumps before it
    // returns.
    script.Post([&] {
      auto* dialog = dynamic_cast<MMessageDialogWindow*>(system->GetForegroundControl());
      if (!dialog) {
        ADD_FAILURE() << "no question in the foreground";
        return;
      }
      question = dialog->info->GetContent().GetData().GetText();
      title = dialog->caption;
      questionOwner = dialog->owner;
      // Button 0 is Yes and button 1 is No.
      noIsDefault = dialog->buttons[1]->flags.defaultButton;
      dialog->buttons[yes ? 0 : 1]->Click(0, 0);
      dialog->CloseWithResult(kStillOpen);
    });
    // Makes the pump due, without which AddProgress would neither open the question nor run the
    // script.
    backend->advance(100);
    // Returns normally even after a Yes; the exception starts with the next call.
    window.AddProgress(1);
    EXPECT_EQ(Text(question), "Are you sure you want to cancel the operation?");
    EXPECT_EQ(Text(title), "Question");
    EXPECT_EQ(questionOwner, &window);
    EXPECT_TRUE(noIsDefault);
    EXPECT_EQ(window.IsCancelled(), yes);

    const std::function<void()> calls[] = {
        [&] { window.AddProgress(1); },
        [&] { window.SetProgress(5); },
        [&] { window.SetInfoText(Info("x")); },
        [&] { window.UpdateProgress(); },
        [&] { window.AddProgress(1); },
        // Even a call with a level it ignores.
        [&] { window.AddProgress(1, 7); },
    };
    // The six calls run on one window, so the later ones show that the exception is not thrown
    // just once.
    for (const auto& call : calls) {
      if (!yes) {
        EXPECT_NO_THROW(call());
        continue;
      }
      try {
        call();
        ADD_FAILURE() << "no exception";
      } catch (const MException& e) {
        EXPECT_EQ(Text(e.GetMessage()), "Processing has been cancelled.");
      }
    }
  }
}

TEST_F(ProgressWindowTest, WithTheCancelButtonHiddenEscapeDoesNotCloseTheWindow) {
  MProgressWindow window(Info("i"), nullptr, 0, 10, 0, false, 1, MString());
  Show(window);
  MInputEvent event;
  event.key = kEscape;
  event.type = kInputKeyDown;
  window.SendEvent(event);
  event.type = kInputKeyUp;
  window.SendEvent(event);
  // Lets anything the key posted run before the window is checked.
  system->PumpMessages();
  EXPECT_TRUE(window.flags.open);
  EXPECT_TRUE(system->IsWindowVisible(window));
  EXPECT_FALSE(window.cancelButton->IsEffectivelyVisible());
  EXPECT_FALSE(window.IsCancelled());
}

TEST_F(ProgressWindowTest, TheDestructorStopsTheTimerAndClosesTheWindow) {
  uint64_t id = 0;
  {
    MProgressWindow window(Info("i"), nullptr, 0, 10, 0, true, 1, MString());
    Show(window);
    // Taken while the window lives, as the checks come after its end. An id of 0 would make the
    // lookup below say nothing about this window.
    id = system->GetWindowId(&window);
    ASSERT_NE(id, 0u);
  }
  EXPECT_EQ(backend->find(id), nullptr);
  EXPECT_EQ(backend->next_timer_deadline(), -1);
  EXPECT_EQ(context->GetFirstWindow(), nullptr);
}

}  // namespace
}  // namespace vellisant::test
