#pragma once
// The progress of the output gain measurements that run on the GUI thread
// (the plug-in's optimal output gain, the multiparameter banks' automatic
// gain and the preset batch): the wait cursor and a modeless progress
// window with Cancel. Each wait pumps the windows through the progress
// window, so it repaints and its Cancel works meanwhile; a confirmed Cancel
// makes the next Advance or CheckCancelled throw "Processing has been
// cancelled.".
//
// Threads: GUI thread.

#include "plugin/MAudioPlugin.h"

#include <cstdint>
#include <memory>

class MControl;
class MProgressWindow;
class MWaitCursor;

class MOutputGainProgressWindow final : public MAudioPlugin::OutputGainProgress {
 public:
  // How a wait passes the time; tests put a clock of their own here.
  using WaitFunction = void (*)(uint32_t milliseconds);

  // The window goes over `owner` (null: none); with a plug-in, Close
  // notes whether its analysis measured any block since Show.
  explicit MOutputGainProgressWindow(MControl* owner, MAudioPlugin* plugin = nullptr);
  ~MOutputGainProgressWindow();
  MOutputGainProgressWindow(const MOutputGainProgressWindow&) = delete;
  MOutputGainProgressWindow& operator=(const MOutputGainProgressWindow&) = delete;

  void Show(const MString& text, int32_t range) override;
  // A window with a caption over the range [0, maximum].
  void ShowTitled(const MString& caption, const MString& text, int32_t maximum);
  void CheckCancelled() override;
  void SetProgress(int32_t value) override;
  // One step further; throws once cancelled.
  void Advance();
  // Passes the time; the windows are pumped (without throwing).
  void Wait(uint32_t milliseconds) override;
  void Close() override;

  bool IsCancelled() const;
  // After Close: no block reached the analysis while the window was shown.
  bool NothingMeasured() const noexcept { return nothingMeasured_; }
  MProgressWindow* GetWindow() const noexcept { return window_.get(); }

  static WaitFunction& Waiter() noexcept;
  // The window of the measurement under way, or null.
  static MOutputGainProgressWindow* Current() noexcept;

 private:
  MControl* owner_;
  MAudioPlugin* plugin_;
  std::unique_ptr<MProgressWindow> window_;
  std::unique_ptr<MWaitCursor> cursor_;
  uint32_t measuredAtShow_ = 0;
  bool nothingMeasured_ = false;
  MOutputGainProgressWindow* previous_ = nullptr;
};
