#pragma once
// The ABCD morphing pad: a 300 x 300 window whose corners stand for slots A
// (top left), B (top right), C (bottom left) and D (bottom right). Dragging
// the dot sets every parameter to the bilinear blend of the four slots'
// values at its place; OK keeps the blend, the caller restores the backup
// otherwise.
//
// The blend goes through the plug-in's parameter route, not under the
// processing lock: a block the audio thread could not lock would be
// silent, and a drag sends many moves. The audio thread picks the values
// up at its next block.
//
// Threads: GUI thread.

#include "controls/content/MPanel.h"
#include "product/MQuorvaneAudioEffectPlugin.h"
#include "streams/xml/MXMLItem.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class MOkCancelButtonBar;

class MQuorvaneABCDEditor : public MWindow {
 public:
  // Changes at or below this are left alone (and not sent to the host).
  static constexpr double kThreshold = 1e-05;
  static constexpr int32_t kMargin = 8;
  static constexpr int32_t kDotRadius = 8;
  static constexpr int32_t kCornerSize = 16;
  static constexpr int32_t kClientSize = 300;

  // Reads the four corner slots' parameter values and leaves the live
  // settings as they were (also backed up).
  MQuorvaneABCDEditor(MControl* parent, MQuorvaneAudioEffectPlugin& plugin);
  ~MQuorvaneABCDEditor() override;

  void DrawContent(MDrawer& drawer) override;
  bool HandleEvent(const MInputEvent& event) override;
  MStdCursor GetCursor(int32_t x, int32_t y, MCursor*& custom) override;

  // Every parameter to the blend at the current position.
  void ApplyMorph();
  // The live settings from before the window opened.
  void RestoreBackup();

  // The active square (control coordinates) and the dot's centre in it.
  MRect GetActiveRect() const;
  Point GetDotCentre() const;
  bool IsInDot(int32_t x, int32_t y) const;

  double x = 0.5;
  double y = 0.5;
  bool dragging = false;
  Point grabOffset{0, 0};
  std::unique_ptr<MOkCancelButtonBar> buttons;
  // Per parameter: its normalised value in slots A, B, C and D.
  std::vector<std::array<double, 4>> corners;
  MXMLItem backup{MString("settings")};

 private:
  MQuorvaneAudioEffectPlugin& plugin_;
};
