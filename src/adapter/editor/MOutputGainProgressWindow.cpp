/*
 * Shows a wait cursor and a progress window around a measurement on the GUI thread, and tracks
 * which such object is current. Construction puts the object in a shared slot and destruction puts
 * the previous one back, so nested objects must be destroyed in reverse order of creation. Show or
 * ShowTitled opens the window and Close drops it; outside that span the progress and cancel calls
 * do nothing, while Wait still passes the time.
 */
#include "adapter/editor/MOutputGainProgressWindow.h"

#include "dialogs/MProgressWindow.h"
#include "foundation/MException.h"
#include "foundation/threads/MLock.h"
#include "graphics/MTextLayout.h"
#include "windowing/MWindows.h"

// Single line, centred vertically.
constexpr uint8_t kTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;

namespace {

MOutputGainProgressWindow*& CurrentSlot() noexcept {
  static MOutputGainProgressWindow* current = nullptr;
  return current;
}

void Sleep(uint32_t milliseconds) { SleepMilliseconds(milliseconds); }

}  // namespace

// previous_ reads the slot in the initialiser list, before the body overwrites it. With B created
// inside A, B keeps A and makes it current again when destroyed.
MOutputGainProgressWindow::MOutputGainProgressWindow(MControl* owner, MAudioPlugin* plugin)
    : owner_(owner), plugin_(plugin), previous_(CurrentSlot()) {
  CurrentSlot() = this;
}

MOutputGainProgressWindow::~MOutputGainProgressWindow() {
  window_.reset();
  cursor_.reset();
  CurrentSlot() = previous_;
}

MOutputGainProgressWindow::WaitFunction& MOutputGainProgressWindow::Waiter() noexcept {
  static WaitFunction waiter = &Sleep;
  return waiter;
}

MOutputGainProgressWindow* MOutputGainProgressWindow::Current() noexcept { return CurrentSlot(); }

void MOutputGainProgressWindow::Show(const MString& text, int32_t range) {
  cursor_ = std::make_unique<MWaitCursor>();
  window_ = std::make_unique<MProgressWindow>(MContentRef::FromText(text, kTextFlags), owner_, 0.0, double(range), 0.0,
                                              true, 1, MString());
  window_->ShowActive();
  // Baseline for Close, which looks only for a difference: 40 blocks here and 40 there means none
  // was measured, 41 means one was.
  if (plugin_ != nullptr) measuredAtShow_ = plugin_->GetOutputGainAnalyser().MeasuredBlocks();
  nothingMeasured_ = false;
}

void MOutputGainProgressWindow::ShowTitled(const MString& caption, const MString& text, int32_t maximum) {
  cursor_ = std::make_unique<MWaitCursor>();
  window_ = std::make_unique<MProgressWindow>(MContentRef::FromText(text, kTextFlags), owner_, 0.0, double(maximum),
                                              0.0, true, 1, caption);
  window_->ShowActive();
  if (plugin_ != nullptr) measuredAtShow_ = plugin_->GetOutputGainAnalyser().MeasuredBlocks();
  nothingMeasured_ = false;
}

void MOutputGainProgressWindow::CheckCancelled() {
  if (window_ != nullptr) window_->CheckCancelled();
}

void MOutputGainProgressWindow::SetProgress(int32_t value) {
  if (window_ != nullptr) window_->SetProgress(double(value));
}

void MOutputGainProgressWindow::Advance() {
  if (window_ != nullptr) window_->AddProgress(1.0);
}

void MOutputGainProgressWindow::Wait(uint32_t milliseconds) {
  Waiter()(milliseconds);
  if (window_ == nullptr) return;
  try {
    window_->UpdateProgress();
  } catch (const MException&) {
    // The cancel is read between the steps.
  }
}

// Answers false once Close has dropped the window, even after a cancel, so callers must ask before
// closing.
bool MOutputGainProgressWindow::IsCancelled() const { return window_ != nullptr && window_->IsCancelled(); }

void MOutputGainProgressWindow::Close() {
  // Has to run before the reset, since it asks the window about the cancel. A cancelled run does
  // not count as unmeasured, and a second Close keeps the first result because the window is gone.
  if (plugin_ != nullptr && window_ != nullptr)
    nothingMeasured_ = !window_->IsCancelled() && plugin_->GetOutputGainAnalyser().MeasuredBlocks() == measuredAtShow_;
  window_.reset();
  cursor_.reset();
}
