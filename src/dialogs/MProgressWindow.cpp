/*
 * Shows nested progress as bars with info lines, a time estimate and a Cancel button, driven by
 * the work that reports to it. SetProgress stores a level's value; UpdateProgress folds deeper
 * levels into their parents, refreshes the times and, at intervals, repaints and pumps messages. A
 * confirmed Cancel click only sets the flag behind cancelLink; the reporting calls begin with
 * CheckCancelled, which throws once IsCancelled holds and so unwinds the work. startTime,
 * startFraction and restartPending_ carry the timing from one call to the next.
 */
#include "dialogs/MProgressWindow.h"

#include "controls/buttons/MButton.h"
#include "controls/content/MColorBox.h"
#include "controls/content/MControlContent.h"
#include "controls/content/MPanel.h"
#include "controls/values/MProgressBar.h"
#include "dialogs/MMessageDialogWindow.h"
#include "foundation/MException.h"
#include "foundation/MStringFormatter.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/MTextLayout.h"
#include "graphics/base/MStyle.h"
#include "values/MColor.h"
#include "values/MContentRef.h"
#include "windowing/MWindowSystem.h"
#include "windowing/MWindows.h"
#include "windowing/layout/MLayoutClient.h"
#include "windowing/layout/MLayoutOccupyBorder.h"
#include "windowing/layout/MLayoutSide.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kShared = MERWLock::kShared;
constexpr uint32_t kExclusive = MERWLock::kExclusive;
constexpr uint8_t kSingleLineCentred = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;
constexpr uint8_t kMultiLine = MTextLayout::kVerticalCentre;
// For values of ordinary size a difference this small means that they are equal.
constexpr double kUnchanged = 1e-50;
// Below this finished share no estimate is made: dividing by it would give absurd times, 1 second
// becoming 100 million, and 0 cannot be divided by.
constexpr double kNoEstimateBelow = 1e-8;

// Null without a GUI context. The callers test for it, so the window then goes without timer and
// pump, and NowMs answers 0.
MWindowSystem* GetSystem() noexcept {
  MWindows* context = MWindows::GetInstance();
  return context ? context->GetWindowSystem() : nullptr;
}

// Monotonic: a clock change or a zone switch never moves it.
uint64_t NowMs() {
  MWindowSystem* system = GetSystem();
  return system ? system->GetTimeMs() : 0;
}

// Checks the array bounds, not levelCount: a hidden level may be written, but ShowLevels leaves it
// out.
bool IsLevel(int32_t level) noexcept { return level >= 0 && level < MProgressWindow::kMaxLevels; }

// Not a number fails both comparisons and comes back unchanged, so SetProgress tests for it
// separately.
double KeepInRange(double value, double minimum, double maximum) noexcept {
  return value < minimum ? minimum : (value > maximum ? maximum : value);
}

// MProgressBar::GetRelativePosition without taking the window lock again:
// the update holds it already.
double Relative(const MProgressBar& bar, double position) noexcept {
  // An empty range counts as finished and avoids dividing by zero.
  if (bar.minimum == bar.maximum) return 1.0;
  return (position - bar.minimum) / (bar.maximum - bar.minimum);
}

MContentRef MultiLineText(const MString& text) {
  MContentRef content = MContentRef::FromText(text, kSingleLineCentred);
  // Drops the single-line bit, so that the line breaks in the statistics text take effect.
  content.GetWritableData().textFlags = kMultiLine;
  return content;
}

}  // namespace

// Shows the two largest units and drops the rest without rounding. 93784 seconds are 1 day and
// 7384 seconds, of which 2 hours are shown: "1 days, 2 hours". 3725 seconds give "1 hours, 2 min",
// 59 give "0 min, 59 sec".
MString FormatDuration(int64_t seconds) {
  const int64_t days = seconds / 86400;
  int64_t rest = seconds - days * 86400;
  const int64_t hours = rest / 3600;
  rest -= hours * 3600;
  const int64_t minutes = rest / 60;
  const int64_t secs = rest - minutes * 60;
  const char* format = "{0} min, {1} sec";
  int64_t first = minutes, second = secs;
  if (days >= 1) {
    format = "{0} days, {1} hours";
    first = days;
    second = hours;
  } else if (hours >= 1) {
    format = "{0} hours, {1} min";
    first = hours;
    second = minutes;
  }
  return MStringFormatter::Create(TranslateText(MString(format))).AddArgument(first).AddArgument(second).GetResult();
}

MProgressWindow::MProgressWindow(const MContentRef& info, MControl* owner, double minimum, double maximum,
                                 double initial, bool showCancelButton, int32_t count, MString caption)
    : MControl(nullptr, MString()) {
  if (caption.IsEmpty()) caption = TranslateText(MString("Wait please..."));
  helpFlags = 4;
  levelValues[0] = KeepInRange(initial, minimum, maximum);
  // A deeper level below the range would pull its parent's bar back.
  for (int32_t i = 1; i < kMaxLevels; ++i) levelValues[i] = minimum;

  // Inside a host the window stays with the editor: transient for its owner.
  flags.parentedToOwner = owner != nullptr;
  InitAsWindow(owner, caption, false, {0, 0}, {1, 1});
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    flags.resizableX = flags.resizableY = false;
    flags.closeonescape = false;
    // The work goes on while the user looks at other windows.
    coreFlags.closeWhenDeactivated = false;
    flags.autosavestate = false;
    flags.autodetectminimalsize = true;
    // The gradient panel shows the title.
    captionType = MCaptionType::None;

    MContentRef title = MContentRef::FromText(caption, kSingleLineCentred);
    MContentData& data = title.GetWritableData();
    data.colorRole = MContentData::kOwnColor;
    data.SetOwnColor(0xFF, 0xFF, 0xFF, 0xFF);
    data.SetBorder({8, 8});
    auto* gradient = new MPanelGradientBlack(this, MString("gradient"), title);
    gradient->explicitStart = MColor::FromRGBA(0x40, 0x40, 0x40, 0xFF);
    gradient->explicitEnd = MColor::FromRGBA(0x00, 0x00, 0x00, 0xFF);
    gradient->font = MStdFont::Large3;
    (new MLayoutTop(this))->AppendControl(*gradient);

    new MLayoutOccupyBorder(this, 8, 8, 8, 8);

    cancelButton = new MButton(
        this, MString("cancel"),
        MContentRef::FromTextAndIcon(TranslateText(MString("Cancel")), MStdIcon::Cancel, MContentData::kLeftOfText),
        MButton::Handler::Make(this, &MProgressWindow::OnCancelClicked));
    // The button is built even when it is not shown, so cancelButton is never null after
    // construction.
    cancelButton->flags.visible = showCancelButton;
    (new MLayoutBottom(this))->AppendControl(*cancelButton);

    statisticsContainer = new MContainer(this, MString("StatisticsContainer"));
    (new MLayoutBottom(this))->AppendControl(*statisticsContainer);
    auto* image =
        new MStatic(statisticsContainer, MString("image"), MContentRef::FromStdBitmap(MStdBitmap::Notice, 0), false);
    (new MLayoutLeft(statisticsContainer))->AppendControl(*image);
    statisticsLine = new MStatic(statisticsContainer, MString("Statistics"),
                                 MContentRef::FromText(MString(), kSingleLineCentred), true);
    statisticsLine->minimalClientSize.x = 250;
    customStatisticsLine = new MStatic(statisticsContainer, MString("CustomStatistics"),
                                       MContentRef::FromText(MString(), kSingleLineCentred), true);
    auto* statistics = new MLayoutHorizontal(statisticsContainer);
    statistics->AppendControl(*statisticsLine);
    statistics->AppendControl(*customStatisticsLine);

    auto* levels = new MLayoutVertical(this);
    for (int32_t i = 0; i < kMaxLevels; ++i) {
      // Only the first level takes the caller's content; the others stay empty until SetInfoText
      // fills them.
      const MContentRef text = i == 0 ? info : MContentRef::FromText(MString(), kSingleLineCentred);
      MStatic* line = infoLines[i] = new MStatic(this, MString("info"), text, true);
      line->layoutRatio = {100, 100};
      line->layoutBorder = {10, 10};
      line->minimalClientSize.y = 40;
      levels->AppendControl(*line);
      MProgressBar* bar = progressBars[i] = new MProgressBar(this, MString("progress"));
      bar->minimum = minimum;
      bar->maximum = maximum;
      bar->SetPosition(levelValues[i]);
      bar->layoutBorder = {3, 3};
      levels->AppendControl(*bar);
    }
  }
  // Must follow the loop, since it touches the lines and bars of all levels, shown or hidden.
  SetLevelCount(count);
  progressFlags.checkCancel = true;
  progressFlags.showTime = true;
  statisticsContainer->SetVisible(true);
  // Taken last, so that building the window does not count as elapsed time.
  startTime = NowMs();
}

MProgressWindow::~MProgressWindow() {
  // An exception leaving a destructor would end the program.
  try {
    StopTimer();
  } catch (...) {
    // The window goes with its system window, and its timers with it.
  }
}

void MProgressWindow::CheckCancelled() {
  // With checkCancel off the reporting calls never throw for a cancel, and the work has to ask
  // IsCancelled itself.
  if (IsCancelled() && progressFlags.checkCancel)
    throw MException(TranslateText(MString("Processing has been cancelled.")));
}

void MProgressWindow::SetProgress(double value, int32_t level) {
  CheckCancelled();
  // Not a number has no place on a bar: the level stays as it is.
  if (!IsLevel(level) || std::isnan(value)) return;
  MProgressBar& bar = *progressBars[level];
  const double kept = KeepInRange(value, bar.minimum, bar.maximum);
  // This applies to every level: a nested level going back to its minimum also restarts the clock,
  // and the estimate then covers only the work from that point on.
  const bool restart = kept == bar.minimum && progressFlags.showTime;
  if (restart) startTime = NowMs();
  // An unchanged value ends here, so repeated calls with it neither redraw nor pump messages.
  if (std::fabs(levelValues[level] - kept) < kUnchanged) {
    // The bars already show the state the timing starts from.
    if (restart) startFraction = progressBars[0]->GetPosition();
    return;
  }
  levelValues[level] = kept;
  // A step on this level starts the deeper ones afresh. Otherwise their old values would still be
  // added to the new one in ShowLevels.
  for (int32_t i = level + 1; i < levelCount; ++i) levelValues[i] = progressBars[i]->minimum;
  // The fraction to start from is known only when the bars have been recalculated, so ShowLevels
  // picks this up.
  restartPending_ = restart;
  UpdateProgress();
}

void MProgressWindow::AddProgress(double delta, int32_t level) {
  CheckCancelled();
  if (!IsLevel(level)) return;
  // SetProgress limits the sum, and the excess is lost: 95 plus 10 in a range of 0 to 100 stores
  // 100.
  SetProgress(levelValues[level] + delta, level);
}

void MProgressWindow::SetInfoText(const MContentRef& content, int32_t level) {
  CheckCancelled();
  if (!IsLevel(level)) return;
  MStatic* line = infoLines[level];
  line->SetContent(content);
  line->Update();
  // Repaints and pumps at once, without waiting for the pump interval, so that the text is visible
  // before a long step begins.
  UpdateWindowNow();
  Pump();
}

void MProgressWindow::SetLevelCount(int32_t count) {
  MSynchronizationGuard guard(GetWindowLock(), kExclusive);
  // At least one level stays: a count of 0 gives 1. ShowLevels relies on this for its fraction of
  // the first bar.
  levelCount = std::clamp(count, 1, kMaxLevels);
  for (int32_t i = 0; i < kMaxLevels; ++i) {
    infoLines[i]->SetVisible(i < levelCount);
    progressBars[i]->SetVisible(i < levelCount);
  }
  // The window's size follows its shown levels at the next layout pass.
  coreFlags.minimalSizeDetected = false;
  Update();
}

void MProgressWindow::ShowActive() {
  MSynchronizationGuard guard(GetWindowLock(), kExclusive);
  // Modeless, so the call returns and the caller can start its work; the update below paints the
  // window before that.
  ShowModeless(KeepOwner());
  ActivateWindow();
  UpdateWindowNow();
}

void MProgressWindow::ShowLevels() {
  double carry = 0.0;
  for (int32_t i = levelCount - 1; i >= 0; --i) {
    // Runs from the innermost level outwards. levelScales[i] says how much of this bar a full pass
    // of the next deeper one is worth. With ranges of 0 to 100 and a scale of 10 on level 0, level
    // 1 at 50 carries 0.5, and level 0 at 30 is shown at 0.5 * 10 + 30 = 35.
    carry = carry * levelScales[i] + levelValues[i];
    progressBars[i]->SetPosition(carry);
    // Read back from the bar, so the parent continues with the value the bar really holds.
    carry = Relative(*progressBars[i], progressBars[i]->value);
  }
  if (restartPending_) {
    // After the loop carry is the fraction of the outermost bar, the one UpdateTimeText measures.
    startFraction = carry;
    restartPending_ = false;
  }
}

void MProgressWindow::UpdateProgress() {
  CheckCancelled();
  {
    // One holding for the whole update, so that the bars and lines take
    // the lock again inside it. Its release does not yield: a tight loop
    // would pay a system call per step, and readers waiting meanwhile get
    // the lock at the latest in the next pump, which holds it shared.
    MSynchronizationGuard guard(GetWindowLock(), kExclusive | MSynchronizationObject::kNoYieldOnRelease);
    ShowLevels();
    UpdateTimeText();
  }
  const uint64_t now = NowMs();
  // The distance is taken in either direction, because an unsigned subtraction would wrap if now
  // were the smaller, as when NowMs falls back to 0.
  const uint64_t since = now >= lastPumpTime ? now - lastPumpTime : lastPumpTime - now;
  if (since < kPumpIntervalMs) return;
  // Set before pumping, so that a progress call made by a dispatched message finds the interval
  // already started and does not pump again.
  lastPumpTime = now;
  UpdateWindowNow();
  Pump();
}

void MProgressWindow::Pump() {
  MSynchronizationGuard guard(GetWindowLock(), kShared);
  // Messages such as a click on Cancel are handled inside this call; the reporting call after it
  // is the first to throw.
  if (MWindowSystem* system = GetSystem()) system->PumpMessages();
}

void MProgressWindow::UpdateTimeText() {
  if (!progressFlags.showTime) return;
  // Compared with the text last shown, so that the line is not set again at every progress step.
  if (!customStatisticsText.IsEmpty() && !(customStatisticsText == shownCustomText_)) {
    customStatisticsLine->SetContent(MultiLineText(customStatisticsText));
    shownCustomText_ = customStatisticsText;
  }
  const double p = progressBars[0]->GetPosition();
  const double p0 = startFraction;
  double f = p;
  // The share of the work done since the clock was restarted. With a start at 0.2 and the bar at
  // 0.6 it is 0.4 / 0.8 = 0.5, so 30 seconds elapsed give an estimate of 60. A start at 1 would
  // divide by zero and leaves the plain position.
  if (std::fabs(p0 - 1.0) >= kUnchanged) f = std::clamp((p - p0) / (1.0 - p0), 0.0, 1.0);
  const uint64_t now = NowMs();
  const int64_t elapsed = now >= startTime ? int64_t((now - startTime) / 1000) : 0;
  const bool hasEstimate = f > kNoEstimateBelow;
  const int64_t estimated = hasEstimate ? int64_t(std::trunc(double(elapsed) / f)) : 0;
  // The three figures decide the text; a work loop reports far more often
  // than they change.
  if (shownTimes_.valid && shownTimes_.elapsed == elapsed && shownTimes_.hasEstimate == hasEstimate &&
      shownTimes_.estimated == estimated)
    return;
  // The valid mark keeps the first call from being taken for a repetition.
  shownTimes_ = {true, elapsed, hasEstimate, estimated};
  MString estimatedText, remainingText;
  if (hasEstimate) {
    estimatedText = FormatDuration(estimated);
    // With f at most 1 the estimate is not below the elapsed time, so this does not go negative.
    // Without an estimate both texts stay empty behind their labels.
    remainingText = FormatDuration(estimated - elapsed);
  }
  const MString text = MStringFormatter::Create(TranslateText(MString("Elapsed: {0}\nEstimated: {1}\nRemaining: {2}")))
                           .AddArgument(FormatDuration(elapsed))
                           .AddArgument(estimatedText)
                           .AddArgument(remainingText)
                           .GetResult();
  statisticsLine->SetContent(MultiLineText(text));
}

void MProgressWindow::UpdateStyle() {
  MControl::UpdateStyle();
  if (progressFlags.showTime) {
    // Restarting it at every layout pass could keep it from ever firing.
    if (!flags.timerRunning) {
      flags.timerRunning = true;
      MSynchronizationGuard guard(GetWindowLock(), kExclusive);
      if (MWindowSystem* system = GetSystem()) system->SetTimer(*this, kTimerMs);
    }
  } else {
    StopTimer();
  }
  ShowLevels();
  UpdateTimeText();
}

void MProgressWindow::StopTimer() {
  // Makes repeated calls harmless: the destructor may come after UpdateStyle has already stopped
  // the timer.
  if (!flags.timerRunning) return;
  flags.timerRunning = false;
  MSynchronizationGuard guard(GetWindowLock(), kExclusive);
  if (MWindowSystem* system = GetSystem()) system->SetTimer(*this, 0);
}

// Keeps the elapsed time moving between two progress reports, as long as messages are dispatched.
void MProgressWindow::OnTimer() { UpdateTimeText(); }

// Only records the wish. An exception thrown here would pass through the message pump instead of
// starting in the reporting call. No is the default answer, and cancelLink.target must point to a
// live flag while the button can be clicked.
void MProgressWindow::OnCancelClicked(MOnClickParams&) {
  const MContentRef question = MContentRef::FromText(
      TranslateText(MString("Are you sure you want to cancel the operation?")), kSingleLineCentred);
  if (MMessageDialogWindow::ShowQuestion(question, this, false, MString())) *cancelLink.target = true;
}
