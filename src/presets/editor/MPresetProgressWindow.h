#pragma once
// The preset operations' progress window (MPresetProgress) as the
// framework's progress window: one level over the range, the text in its
// information line, the Cancel button with its question. The window
// installer's OpenProgress hands it out.
//
// Cancelling is reported through IsCancelled (and so through
// MPresetProgress::AddProgress) only: after a cancel the text and the bar
// stay as they are, so that SetText and Advance never throw.
//
// Threads: GUI thread.

#include "dialogs/MProgressWindow.h"
#include "presets/MPresetUserInterface.h"

#include <cstdint>

class MPresetProgressWindow final : public MPresetProgress {
 public:
  // Shown modeless over the parent's window (null: none) and painted
  // before this returns.
  MPresetProgressWindow(const MString& text, MControl* parent, int32_t range);
  ~MPresetProgressWindow() override;

  void SetText(const MString& text) override;
  bool IsCancelled() override;
  void Advance(int32_t delta) override;
  void KeepAlive() override;

  MProgressWindow& GetWindow() noexcept { return window_; }

 private:
  MProgressWindow window_;
};
