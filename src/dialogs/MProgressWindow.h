#pragma once
// The please-wait window of long operations that run on the GUI thread: a
// dark gradient title, one to four nested levels (an information line above
// a bar each), the elapsed, estimated and remaining time, and an optional
// Cancel button. The work stays in the caller's loop; its progress calls
// keep the GUI alive by pumping the window system's messages (at most once
// per 100 ms, and at every information text), and a confirmed Cancel makes
// the next progress call, and every later one, throw "Processing has been
// cancelled.".
//
// Times come from the window system's monotonic clock, so a change of the
// wall clock or of the zone never shows in the figures.
//
// A level outside 0..3 is ignored by every level operation; one inside
// 0..3 but beyond the level count acts on a hidden level.
//
// Locks: the window lock shared around the pumps and the bar reads,
// exclusive for the timer and the level count; a line's content is
// replaced under the window lock and its content lock.
//
// Threads: GUI thread only.

#include "controls/core/MControl.h"
#include "foundation/MString.h"
#include "values/MContentRef.h"
#include "values/MValue.h"

#include <cstdint>

class MButton;
class MContainer;
class MProgressBar;
class MStatic;

class MProgressWindow : public MControl {
 public:
  static constexpr int32_t kMaxLevels = 4;
  static constexpr int32_t kTimerMs = 1000;
  static constexpr uint64_t kPumpIntervalMs = 100;

  // A hidden top-level window over the owner (null: none); the caller shows
  // it modeless. Every level has the range [minimum, maximum]; level 0
  // starts at the initial value, the others at the minimum (values are
  // kept inside the range). The level count is kept within 1..4. An empty
  // caption becomes "Wait please..."; it is the title and the text of the
  // gradient panel.
  MProgressWindow(const MContentRef& info, MControl* owner, double minimum, double maximum, double initial,
                  bool showCancelButton, int32_t levelCount, MString caption);
  ~MProgressWindow() override;

  // The value is kept inside the range; reaching the minimum restarts the
  // timing. A change sets every deeper shown level back to its minimum
  // and updates the bars. Throws once cancelled.
  void SetProgress(double value, int32_t level = 0);
  void AddProgress(double delta, int32_t level = 0);
  // Shows the content in the level's information line, repaints and pumps.
  void SetInfoText(const MContentRef& content, int32_t level = 0);
  // Throws "Processing has been cancelled." once a cancel was confirmed.
  void CheckCancelled();
  // Shows levels 0..count-1 (count kept within 1..4) and hides the rest;
  // the window's size is computed anew.
  void SetLevelCount(int32_t count);
  // Modeless with the owner it has, in front and painted before this
  // returns.
  void ShowActive();
  // The bars from the deepest shown level up (each complete run of a level
  // is one unit of its parent), the time text, and a pump when 100 ms have
  // passed since the last one. Throws once cancelled.
  void UpdateProgress();
  void UpdateTimeText();
  // The style data, the one-second timer, the bars and the time text. It
  // runs inside a layout pass, so it neither pumps nor throws.
  void UpdateStyle() override;
  // The time text, once a second.
  void OnTimer() override;
  // Asks whether to cancel (No is the default); Yes sets the cancel flag.
  void OnCancelClicked(MOnClickParams& params);
  void StopTimer();

  // Whether a cancel was confirmed; callers may read it between steps.
  bool IsCancelled() const noexcept { return *cancelLink.target; }

  // --- record -------------------------------------------------------------------------
  int32_t levelCount = 1;
  MProgressBar* progressBars[kMaxLevels] = {};
  MStatic* infoLines[kMaxLevels] = {};
  MButton* cancelButton = nullptr;
  MContainer* statisticsContainer = nullptr;
  MStatic* statisticsLine = nullptr;
  MStatic* customStatisticsLine = nullptr;
  uint64_t startTime = 0;      // ms of the window system's clock
  double startFraction = 0.0;  // level 0's relative position when the timing started
  double levelScales[kMaxLevels] = {1.0, 1.0, 1.0, 1.0};
  double levelValues[kMaxLevels] = {};
  MValueLink<bool> cancelLink = MValueLink<bool>::Holding(false);
  MString customStatisticsText;
  uint64_t lastPumpTime = 0;  // ms of the window system's clock

  struct ProgressFlags {
    bool checkCancel = true;
    bool showTime = true;
  } progressFlags;

 private:
  // Steps 2 of UpdateProgress: the bars from the deepest shown level up.
  void ShowLevels();
  void Pump();
  // The start fraction follows the bars once they show a restart.
  bool restartPending_ = false;
  // The figures the statistics line shows now.
  struct ShownTimes {
    bool valid = false;
    int64_t elapsed = 0;
    bool hasEstimate = false;
    int64_t estimated = 0;
  } shownTimes_;
  MString shownCustomText_;
};

// "{0} days, {1} hours", "{0} hours, {1} min" or "{0} min, {1} sec" by the
// largest whole unit of the duration (seconds).
MString FormatDuration(int64_t seconds);
