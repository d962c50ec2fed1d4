/*
 * Wraps the framework's progress window so that a cancel shows up as a state to ask for and not as
 * an exception. SetText, KeepAlive and Advance first look at that state and do nothing once it is
 * set.
 */
#include "presets/editor/MPresetProgressWindow.h"

#include "graphics/MTextLayout.h"
#include "values/MContentRef.h"

namespace {

constexpr uint8_t kSingleLineCentred = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;

}  // namespace

MPresetProgressWindow::MPresetProgressWindow(const MString& text, MControl* parent, int32_t range)
    : window_(MContentRef::FromText(text, kSingleLineCentred), parent, 0.0, double(range), 0.0, true, 1, MString()) {
  window_.ShowActive();
}

MPresetProgressWindow::~MPresetProgressWindow() = default;

void MPresetProgressWindow::SetText(const MString& text) {
  if (window_.IsCancelled()) return;
  window_.SetInfoText(MContentRef::FromText(text, kSingleLineCentred), 0);
}

bool MPresetProgressWindow::IsCancelled() { return window_.IsCancelled(); }

void MPresetProgressWindow::KeepAlive() {
  if (window_.IsCancelled()) return;
  try {
    window_.UpdateProgress();
  } catch (const MException&) {
    // Cancelled while pumping: IsCancelled says so.
  }
}

// The step is added to the bar's position, in the units of the constructor's range: with a range
// of 50, ten calls with 5 fill it.
void MPresetProgressWindow::Advance(int32_t delta) {
  if (window_.IsCancelled()) return;
  window_.AddProgress(double(delta), 0);
}
