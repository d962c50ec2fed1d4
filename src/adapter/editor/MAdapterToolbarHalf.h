#pragma once
// The editor toolbar: the editor window's caption shows the plug-in's
// name, the preset bar of the plug-in's presets and two caption buttons,
// "Bypass" (the plug-in's bypass flag, the host told of each click) and
// "Panic" (its face "!": resets the processing state). Below the caption
// the top panel; the editor body goes into what the toolbar returns.
//
// Threads: GUI thread.

#include "adapter/MAdapterToolbar.h"
#include "controls/buttons/MCaptionButton.h"
#include "foundation/threads/MRelaxedAtomic.h"

class MAudioPlugin;

class MAdapterToolbarHalf final : public MAdapterToolbar {
 public:
  MOpaquePointer CreateToolbar(MAudioEffectPluginToAudioPluginAdapter& adapter) override;
  void OnBypassButton(MAudioEffectPluginToAudioPluginAdapter& adapter) override;
  void OnPanicButton(MAudioEffectPluginToAudioPluginAdapter& adapter) override;

  // The top panel's container; none while the plug-in has no active-presets
  // panel.
  static MControl* CreateTopPanel(MAudioEffectPluginToAudioPluginAdapter& adapter);
};

// The "Bypass" caption button: its state is the plug-in's bypass flag
// itself. The flag is atomic (the audio thread reads it), so it cannot be
// the plain bool a value link binds; the button's own bool follows it, and
// a click writes it through.
class MBypassCaptionButton final : public MCaptionButton {
 public:
  MBypassCaptionButton(const MContentRef& face, MRelaxedAtomic<bool>& flag);
  bool IsSwitchedOn() const override { return flag_.Load(); }
  void SetSwitchedOn(bool on) override;

 private:
  MRelaxedAtomic<bool>& flag_;
};

// The sign that a panic reset ran: the "!" lit in the highlight colour for
// a moment. A control of no window, owned by the editor next to the
// button, only for its timer, which puts the face back.
class MPanicFlash final : public MControl {
 public:
  static constexpr int32_t kFlashMs = 400;

  explicit MPanicFlash(MCaptionButton& button);
  // Lights the face (again) and starts the timer.
  void Start();
  // The face as it was; the timer stops.
  void OnTimer() override;
  bool IsLit() const noexcept { return lit_; }

 private:
  void ShowFace(const MContentRef& face);

  MCaptionButton& button_;
  MContentRef face_;
  MContentRef litFace_;
  bool lit_ = false;
};

// Installs the toolbar once per process; later calls change nothing.
void InstallAdapterToolbar();
