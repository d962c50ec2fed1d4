/*
 * Checks how peak and gain-reduction meters turn fed levels into bar ranges, peak text, channel
 * menus and axis labels. Levels go in through SetLevel, AddLevel or the band group's Feed, and
 * UpdateDisplay then carries them to the ranges and the peak button. The tests therefore call it
 * before they read a result through PeakText, Start or End. The top panel's meters and their group
 * point at each other, so that a click can reset them together and the menu can move the first
 * shown channel. The last test builds its own window context to check when metering counts as
 * active.
 */
#include "support/MStringPrinting.h"
// after the printer
#include "controls/buttons/MButton.h"
#include "controls/content/MStaticAxis.h"
#include "controls/core/ControlFixture.h"
#include "editors/meters/MPeakMeter.h"
#include "foundation/threads/MControlInvalidator.h"
#include "lists/MMenu.h"
#include "lists/MMenuItem.h"
#include "richtext/MSTML.h"
#include "richtext/MSTMLDump.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace vellisant::test;

namespace {

using Top = MTopPanelPeakMeter;
using Band = MBandPeakMeter;

// Needs a meter with a peak button. The band meters have none, so this helper does not work for
// them.
std::string PeakText(Top::Item& meter) { return ToUtf8(meter.peakButton->GetContent().GetData().text); }

// What a bar draws at its next paint.
double Start(const MBarMeter::RangeBase& range) { return *range.startLink; }
// Reads through the link, not the range's own `end`, which changes only when the bar paints. That
// lets a test see an update without painting, but the range must have its links set.
double End(const MBarMeter::RangeBase& range) { return *range.endLink; }

// Reduces an item to its markup, so a menu entry can be compared with one built directly from the
// expected text and icon.
std::string Dump(const MMenuItem& item) { return DumpSTML(*item.content.GetData().GetSTML()); }

// The top panel's meters in a window, each pointing at the group.
class PeakMeterTest : public ControlTest {
 protected:
  PeakMeterTest() {
    window->size = {400, 300};
    MakeWindow(*window);
  }
  // Links both directions: the group finds the meter through its slot, and the meter finds the
  // group through its pointer. The slot is not checked, so it must be a valid index into `items`.
  template <class T, class... Args>
  T& Add(int32_t slot, Args&&... args) {
    auto* meter = new T(window.get(), std::forward<Args>(args)...);
    group.items[slot] = meter;
    meter->group = &group;
    return *meter;
  }

  std::unique_ptr<MControl> window = std::make_unique<MControl>(nullptr, MString("window"));
  Top group;
};

TEST_F(PeakMeterTest, ThePeakButtonShowsTheHighestLevelSinceTheLastReset) {
  auto& in = Add<Top::PeakMeter>(0, MString("In"));
  ASSERT_NE(in.peakButton, nullptr);
  EXPECT_EQ(PeakText(in), " ");
  // The order of the steps matters, because the peak carries over from one to the next. 0.5 gives
  // 20 log10(0.5) = -6.02 dB, and the lower 0.25 leaves that text in place until the reset. After
  // the reset, 0.1 gives -20.0.
  struct Step {
    double level;  // fed for 64 samples; negative: ResetPeak instead
    const char* text;
  } steps[] = {
      {0.5, "-6.02"}, {0.25, "-6.02"}, {-1, "silence"}, {0.0, "silence"}, {0.1, "-20.0"}, {1.0, "0.00"},
  };
  for (const Step& step : steps) {
    if (step.level < 0)
      in.ResetPeak();
    else
      in.SetLevel(0, step.level, 64);
    in.UpdateDisplay();
    EXPECT_EQ(PeakText(in), step.text) << step.level;
  }
  // The state reset clears the peak value of a peak meter too.
  in.SetLevel(1, 0.5, 64);
  // The held peak is 1.0 here, so without the reset the text would still read "0.00" after the 0.5
  // just fed.
  in.ResetState();
  in.UpdateDisplay();
  EXPECT_EQ(PeakText(in), "silence");
}

// UpdateDisplay is called from two threads. Called on the audio thread it must leave text and
// ranges alone without losing the levels, which the later call on the test's thread then shows.
TEST_F(PeakMeterTest, AnUpdateFromTheAudioThreadLeavesTheDisplayToTheEditorsUpdate) {
  auto& in = Add<Top::PeakMeter>(0, MString("In"));
  auto& reduction = Add<Top::GainReductionMeterLogarithmic>(3, MString("R"), 1, -20.0);
  MAdapterPeakMeter* meters[] = {&in, &reduction};
  std::thread audio([&] {
    for (MAdapterPeakMeter* meter : meters) {
      meter->AddLevel(0, 0.5, 64);
      meter->UpdateDisplay();
    }
  });
  // Joining first means both updates on the other thread have finished. Unchanged values below
  // then show that those calls left the display alone, not that they had yet to run.
  audio.join();
  EXPECT_EQ(PeakText(in), " ");
  EXPECT_EQ(End(in.levelRanges[0]), 0.0);
  // A gain-reduction range rests at 1.0, the top, while a peak range rests at 0.0.
  EXPECT_EQ(Start(reduction.levelRanges[0]), 1.0);
  in.UpdateDisplay();
  reduction.UpdateDisplay();
  EXPECT_EQ(PeakText(in), "-6.02");
  // The bar shows the square root of 0.5, about 0.707, just above the bound.
  EXPECT_GT(End(in.levelRanges[0]), 0.7);
  EXPECT_EQ(PeakText(reduction), "-6.02");
}

TEST_F(PeakMeterTest, ThePeakMetersRangesFollowTheSquareRootScale) {
  auto& in = Add<Top::PeakMeter>(0, MString("In"));
  in.SetLevel(2, 0.25, 64);
  in.UpdateDisplay();
  // The bar draws the square root of the amplitude; the hold one cell.
  EXPECT_NEAR(End(in.levelRanges[2]), 0.5, 1e-9);
  EXPECT_EQ(Start(in.levelRanges[2]), 0.0);
  // Equal start and end light a single cell, so the hold appears as a mark at the peak and not as
  // a bar.
  EXPECT_DOUBLE_EQ(Start(in.holdRanges[2]), 0.5);
  EXPECT_DOUBLE_EQ(End(in.holdRanges[2]), 0.5);
  // The split lies on the square-root scale, so the colour changes at an amplitude of 0.9 * 0.9 =
  // 0.81, about -1.8 dB.
  EXPECT_EQ(in.levelRanges[0].split, 0.9);
  EXPECT_EQ(in.bars[2]->ranges.GetCount(), 2);
  // A bar draws its ranges in list order, so the hold must come after the level to be painted on
  // top of it. The list points at the meter's own ranges and holds no copies.
  EXPECT_EQ(in.bars[2]->ranges[0], &in.levelRanges[2]);
  EXPECT_EQ(in.bars[2]->ranges[1], &in.holdRanges[2]);
  EXPECT_EQ(ToUtf8(in.bars[7]->id), "Channel7");
}

TEST_F(PeakMeterTest, APlainClickResetsTheGroupAndCtrlClickOnlyThisMeter) {
  auto& in = Add<Top::PeakMeter>(0, MString("In"));
  auto& out = Add<Top::PeakMeter>(2, MString("Out"));
  auto& reduction = Add<Top::GainReductionMeterLogarithmic>(3, MString("R"), 1, -20.0);
  MControlInvalidator invalidator(window.get());
  group.invalidator = &invalidator;
  // Brings every meter back to a peak of 0.5 before a click, so a zero afterwards can only come
  // from that click.
  const auto feed = [&] {
    in.SetLevel(0, 0.5, 64);
    out.SetLevel(0, 0.5, 64);
    reduction.SetLevel(0, 0.5, 64);
  };
  feed();
  // The click parameters stay at their defaults throughout. Only the modifiers set on the backend
  // tell a Ctrl click from a plain one, so they have to be cleared before the plain click below.
  backend->set_modifiers(16);  // Ctrl
  MOnClickParams click;
  out.OnPeakButtonClick(click);
  EXPECT_EQ(in.GetLevels().GetPeak(), 0.5);
  EXPECT_EQ(out.GetLevels().GetPeak(), 0.0);
  EXPECT_EQ(reduction.GetLevels().GetPeak(), 0.5);

  feed();
  backend->set_modifiers(0);
  out.OnPeakButtonClick(click);
  // Slots 0, 2 and 3 are filled here, so the loop has to skip empty ones.
  for (Top::Item* meter : group.items) {
    if (meter != nullptr) {
      EXPECT_EQ(meter->GetLevels().GetPeak(), 0.0) << ToUtf8(meter->id);
    }
  }

  // Without a group a plain click resets only the meter itself.
  feed();
  // Only the meter's own pointer is cleared. The group still lists this meter, yet the click must
  // not reach `out`.
  in.group = nullptr;
  in.OnPeakButtonClick(click);
  EXPECT_EQ(in.GetLevels().GetPeak(), 0.0);
  EXPECT_EQ(out.GetLevels().GetPeak(), 0.5);
}

TEST_F(PeakMeterTest, GainReductionMetersHangFromTheTopAndShowTheDeepestGain) {
  auto& linear = Add<Top::GainReductionMeter>(3, MString("R"), 1);
  // Built without Add, since the linear meter already has slot 3. It has no group, and its text
  // and ranges must work without one. The last argument, -20 dB, is the bottom of its scale.
  auto& logarithmic = *new Top::GainReductionMeterLogarithmic(window.get(), MString("R"), 1, -20.0);
  // Unfed: no reduction, both before and after an update.
  EXPECT_EQ(Start(linear.levelRanges[0]), 1.0);
  EXPECT_EQ(End(linear.levelRanges[0]), 1.0);
  linear.UpdateDisplay();
  logarithmic.UpdateDisplay();
  EXPECT_DOUBLE_EQ(Start(linear.levelRanges[0]), 1.0);
  EXPECT_DOUBLE_EQ(Start(logarithmic.levelRanges[0]), 1.0);
  EXPECT_EQ(linear.levelRanges[0].colorIndex, 1);

  // For a gain of 0.5 the linear hold is about 0.707 and the logarithmic one (-6.02 + 20) / 20,
  // about 0.699. For 0.01 the logarithmic value would be (-40 + 20) / 20 = -1 and is clamped to 0,
  // while the text still reads "-40.0". A gain above 1 is treated as 1 in both the text and the
  // holds.
  struct Case {
    double gain;
    double linearHold;  // sqrt(gain)
    double logHold;     // (20 log10(gain) + 20) / 20, clamped
    const char* text;   // the gain
  } cases[] = {
      {0.5, std::sqrt(0.5), (20 * std::log10(0.5) + 20) / 20, "-6.02"},
      {0.1, std::sqrt(0.1), 0.0, "-20.0"},
      {0.01, 0.1, 0.0, "-40.0"},
      {0.0, 0.0, 0.0, "silence"},
      {1.5, 1.0, 1.0, "0.00"},  // no reduction
  };
  for (const Case& c : cases) {
    // The cast gives both list elements the same pointer type, without which the braced list would
    // not compile.
    for (Top::GainReductionMeter* meter : {&linear, static_cast<Top::GainReductionMeter*>(&logarithmic)}) {
      // The hold and the text keep the deepest gain so far. Without both resets, the 1.5 case
      // would still show the "silence" left by the 0.0 case.
      meter->ResetState();
      meter->ResetPeak();
      meter->SetLevel(1, c.gain, 64);
      meter->UpdateDisplay();
      EXPECT_EQ(PeakText(*meter), c.text) << c.gain;
    }
    EXPECT_NEAR(Start(linear.holdRanges[1]), c.linearHold, 1e-12) << c.gain;
    EXPECT_NEAR(Start(logarithmic.holdRanges[1]), c.logHold, 1e-12) << c.gain;
    EXPECT_EQ(End(logarithmic.levelRanges[1]), 1.0);
  }
  // A gain of 0 draws the bottom of the logarithmic meter.
  logarithmic.SetLevel(1, 0.0, 64);
  logarithmic.UpdateDisplay();
  // The logarithm of 0 is minus infinity, so this value relies on the clamp to the bottom.
  EXPECT_EQ(Start(logarithmic.levelRanges[1]), 0.0);
}

TEST_F(PeakMeterTest, TheChannelMenuOffersEveryWindowOfTheChannels) {
  auto& in = Add<Top::PeakMeter>(0, MString("In"));
  group.channelCount = 10;
  group.meteredChannels = 8;
  group.firstChannel = 0;
  in.ShowChannelMenu(in.bars[0]);
  ASSERT_NE(in.channelMenu, nullptr);
  EXPECT_TRUE(in.channelMenu->IsWindowVisible());
  // Ten channels in windows of eight give 10 - 8 + 1 = 3 entries. Each entry's value is its
  // zero-based first channel, while its text counts from 1.
  ASSERT_EQ(in.channelMenu->GetCount(), 3);
  const char* const texts[] = {"Show channels 1 & 2 & 3 & 4 & 5 & 6 & 7 & 8",
                               "Show channels 2 & 3 & 4 & 5 & 6 & 7 & 8 & 9",
                               "Show channels 3 & 4 & 5 & 6 & 7 & 8 & 9 & 10"};
  for (int32_t f = 0; f < 3; ++f) {
    const MMenuItem& item = *in.channelMenu->GetItemPointer(f);
    EXPECT_EQ(item.value, uint64_t(f));
    const int32_t icon = int32_t(f == 0 ? MStdIcon::CheckBoxOn : MStdIcon::CheckBoxOff);
    EXPECT_EQ(Dump(item), Dump(MMenuItem(MString(texts[f]), icon, 0))) << f;
  }
  // Choosing the second entry shows channels 2 to 9.
  in.channelMenu->chosenValue = 1;
  // The parameters stay empty, because the handler takes the choice from the menu's `chosenValue`.
  // When that is kNoValue, the first channel must stay as it is.
  MOnNotifyParams notify;
  in.OnChannelMenuItem(notify);
  EXPECT_EQ(group.firstChannel.Load(), 1);
  in.channelMenu->chosenValue = MMenu::kNoValue;
  in.OnChannelMenuItem(notify);
  EXPECT_EQ(group.firstChannel.Load(), 1);

  // The check follows the first channel.
  in.ShowChannelMenu(in.bars[1]);
  // Entry 1 now has the icon entry 0 had before: the menu is built again from `firstChannel` each
  // time it is shown.
  EXPECT_EQ(Dump(*in.channelMenu->GetItemPointer(1)), Dump(MMenuItem(MString(texts[1]), 48, 0)));
  EXPECT_EQ(Dump(*in.channelMenu->GetItemPointer(0)), Dump(MMenuItem(MString(texts[0]), 47, 0)));

  // Eight channels or fewer: nothing to choose, no menu shown.
  for (int32_t n : {8, 3}) {
    // Both counts leave one window, 8 - 8 + 1 and 3 - 3 + 1. The menu is still built with that one
    // entry but stays hidden.
    group.channelCount = n;
    group.meteredChannels = std::min(n, 8);
    in.ShowChannelMenu(in.bars[0]);
    ASSERT_NE(in.channelMenu, nullptr);
    EXPECT_EQ(in.channelMenu->GetCount(), 1) << n;
    EXPECT_FALSE(in.channelMenu->IsWindowVisible()) << n;
  }
  // Without a group nothing happens.
  MMenu* kept = in.channelMenu;
  in.group = nullptr;
  in.ShowChannelMenu(in.bars[0]);
  EXPECT_EQ(in.channelMenu, kept);
}

TEST_F(PeakMeterTest, OnlyTheShownChannelsBarsAreVisible) {
  auto& in = Add<Top::PeakMeter>(0, MString("In"));
  auto& reduction = Add<Top::GainReductionMeter>(3, MString("R"), 1);
  for (Top::Item* meter : {static_cast<Top::Item*>(&in), static_cast<Top::Item*>(&reduction)}) {
    for (int32_t i = 0; i < 8; ++i) EXPECT_TRUE(meter->bars[i]->flags.visible) << i;
    meter->SetChannelCount(3);
    meter->UpdateChannelVisibility();
    // All eight bars exist whatever the count, and only their visible flag changes. That is why
    // going back to 8 below can show them again.
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(meter->bars[i]->flags.visible, i < 3) << i;
    meter->SetChannelCount(8);
    meter->UpdateChannelVisibility();
    for (int32_t i = 0; i < 8; ++i) EXPECT_TRUE(meter->bars[i]->flags.visible) << i;
  }
}

std::vector<std::string> Labels(const MAxisRendererList& renderer) {
  std::vector<std::string> texts;
  for (MAxisLabel* label : renderer.labels) texts.push_back(ToUtf8(label->content.GetData().text));
  return texts;
}

TEST_F(PeakMeterTest, TheAxesLabelTheMetersScales) {
  auto* logarithmic = Top::AxisdBLogarithmic::Create(window.get(), false, false, -20.0, 0.0, 0);
  EXPECT_EQ(Labels(logarithmic->renderer), (std::vector<std::string>{"-20 dB", "-15 dB", "-10 dB", "-5 dB", "0 dB"}));
  EXPECT_FALSE(logarithmic->renderer.minorLines);
  EXPECT_FALSE(logarithmic->axis->options.ticks);
  EXPECT_FALSE(logarithmic->axis->options.mirrored);
  EXPECT_EQ(ToUtf8(logarithmic->axis->id), "dB");

  auto* peak = new Top::AxisdB(window.get());
  const std::vector<std::string> labels = Labels(peak->renderer);
  // From -120 to 0 in steps of 6 makes 21 labels, and "silence" is one more.
  ASSERT_EQ(labels.size(), 22u);  // "silence", then -120 .. 0 dB every 6 dB
  EXPECT_EQ(labels[0], "silence");
  EXPECT_FALSE(peak->axis->options.ticks);

  // The spacer below the axis lines it up with the peak buttons; the band
  // editor's axis has none.
  const auto child = [](MControl& parent, const char* id) -> MControlBase* {
    // Searches direct children only and returns the first match, or null if there is none, which
    // the band axis check below relies on.
    for (MControlBase* c : parent.children)
      if (ToUtf8(c->id) == id) return c;
    return nullptr;
  };
  MControlBase* name = child(*peak, "name");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->minimalSize.x, 32);
  MControlBase* spacer = child(*peak, "Content");
  ASSERT_NE(spacer, nullptr);
  EXPECT_EQ(spacer->minimalSize.y, 16);
  auto* bandAxis = new Band::AxisdB(window.get());
  EXPECT_EQ(child(*bandAxis, "Content"), nullptr);
  auto* narrow = new Band::AxisBase(window.get(), true);
  EXPECT_EQ(child(*narrow, "name")->minimalSize.x, 21);
}

TEST_F(PeakMeterTest, TheBandMetersReadTheMultibandGroup) {
  MMultiBandMeterGroup bandGroup;
  auto* meter = new Band::PeakMeter(window.get(), MString("Low"));
  meter->group = &bandGroup;
  // This group holds pointers to levels, not to meters, so the audio path can feed them without
  // knowing the controls.
  bandGroup.items[MMultiBandMeterGroup::FirstBandMeter] = &meter->GetLevels();
  EXPECT_EQ(meter->peakButton, nullptr);
  EXPECT_NE(meter->bars[1], nullptr);
  // The audio path feeds the levels the group holds; the bars show them.
  const float block[4] = {0.1f, -0.25f, 0.2f, 0.0f};
  // Both channels share one block. The casts remove const from a const array, so Feed must only
  // read the samples.
  float* slots[2] = {const_cast<float*>(block), const_cast<float*>(block)};
  bandGroup.Feed(bandGroup.BandMeter(0), slots, 2, 4);
  meter->UpdateDisplay();
  // The largest magnitude in the block is 0.25, from a negative sample, and its square root is
  // 0.5.
  EXPECT_NEAR(End(meter->levelRanges[1]), 0.5, 1e-7);
  // Three channels: two windows of two.
  bandGroup.Configure(3, 48000.0);
  meter->ShowChannelMenu(meter->bars[0]);
  ASSERT_EQ(meter->channelMenu->GetCount(), 2);
  EXPECT_EQ(Dump(*meter->channelMenu->GetItemPointer(1)), Dump(MMenuItem(MString("Show channels 2 & 3"), 47, 1)));
  meter->channelMenu->chosenValue = 1;
  MOnNotifyParams notify;
  meter->OnChannelMenuItem(notify);
  EXPECT_EQ(bandGroup.firstChannel.Load(), 1);
  // In the product the group outlives its meters; this one ends first.
  meter->group = nullptr;
}

// A control for an invalidator without any window system.
class BareControl : public MControlInvalidator::Control {
 public:
  Size GetInvalidatorSize() const noexcept override { return {10, 10}; }
  bool IsInvalidatorZoomed() const noexcept override { return false; }
  Size GetInvalidatorZoomedSize() const noexcept override { return {10, 10}; }
  // Repaint requests are dropped and the sizes are fixed, since the test only needs an invalidator
  // that has a control.
  void InvalidateDirtyRect(const MControlInvalidator::Rect&) override {}
};

TEST(PeakMeterActivity, ActiveOnlyWithAWindowSystemAndAnInvalidatorControl) {
  MControlInvalidator detached(nullptr);
  EXPECT_FALSE(Top::IsActive(&detached));
  EXPECT_FALSE(Top::IsActive(nullptr));
  {
    auto* backend = new vellisant::platform::offscreen_backend;
    // The window system takes ownership of the backend through the unique_ptr, so the test must
    // not delete it.
    auto* system = new RecordingWindowSystem(std::unique_ptr<vellisant::platform::window_backend>(backend));
    MWindows::CreateInstance(nullptr, new RecordingStyle, system);
    MWindows* context = MWindows::GetInstance();
    {
      // The inner scope ends the panel and its invalidator before the context they live in is
      // deleted.
      MControl panel(nullptr, MString("panel"));
      MControlInvalidator attached(&panel);
      EXPECT_FALSE(Band::IsActive(&detached));
      EXPECT_TRUE(Band::IsActive(&attached));
      EXPECT_TRUE(Top::IsActive(&attached));
    }
    delete context;
    // Clears the global instance, so nothing later finds the deleted context.
    MWindows::SetInstance(nullptr);
  }
  BareControl bare;
  MControlInvalidator attached(&bare);
  // By now the context is gone, so having a control is not enough. The detached case above shows
  // that a window system alone is not enough either.
  EXPECT_FALSE(Top::IsActive(&attached));
}

}  // namespace
