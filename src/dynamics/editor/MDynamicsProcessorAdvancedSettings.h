#pragma once
// The advanced settings of the follower's level detector, a modeless window
// with OK only: how the level is measured, the attack and release shapes
// (two of them drawn as envelopes) and the side-chain equalizer in front of
// the detector. Every control works on the settings directly and every
// change fires the window's `changed` event; the creator re-runs the
// follower's set-up from there, on its settings thread under its settings
// locks.
//
// Threads: GUI thread. The drawn shapes are edited in place under the
// owner's settings lock, which the audio side's set-up takes as well.

#include "controls/content/MPanel.h"
#include "controls/core/MOkCancelButtonBar.h"
#include "dynamics/MDynamicsProcessorFollower.h"
#include "editors/envelope/MEnvelopeGraph.h"

#include <cstdint>
#include <optional>

class MCaptionButton;
class MCheckBox;
class MGraphEditor;
class MSynchronizer;
struct MDynamicsProcessorSideChain;
template <class P>
struct MOnItemParams;

class MDynamicsProcessorAdvancedSettings : public MWindow {
 public:
  // The three objects and the lock must outlive the window. `settingsLock`
  // is the owner's lock over the follower's custom shapes (null: none).
  MDynamicsProcessorAdvancedSettings(MDynamicsProcessorFollower& follower,
                                     MDynamicsProcessorFollower::Settings& settings,
                                     MDynamicsProcessorSideChain& sideChain, const MString& caption, const MString& id,
                                     MSynchronizer* settingsLock = nullptr);
  ~MDynamicsProcessorAdvancedSettings() override;

  // The side-chain panel's content is enabled exactly while the equalizer
  // is; re-lays out and posts the change.
  void UpdateChildrenEnabled();

  MDynamicsProcessorFollower& follower;
  MDynamicsProcessorFollower::Settings& settings;
  MDynamicsProcessorSideChain& sideChain;
  std::optional<MOkCancelButtonBar> buttons;
  MGraphEditor* attackShapeEditor = nullptr;
  MGraphEditor* releaseShapeEditor = nullptr;
  MEnvelopeGraph attackShape;
  MEnvelopeGraph releaseShape;
  MPanel* sideChainPanel = nullptr;
  MGraphEditor* equalizerEditor = nullptr;
  MCaptionButton* enabledButton = nullptr;

 private:
  void OnBoxChanged(MOnNotifyParams& params);
  void OnModeChanged(MOnNotifyParams& params);
  void OnEnabledClicked(MOnItemParams<MCaptionButton*>& params);
  // Each shape editor is enabled exactly while its mode draws.
  void EnableShapeEditors();

  // The controls' copies of the fields, written back on every change.
  uint8_t boxStates_[3] = {};
  int modes_[2] = {};
  bool equalizerEnabled_ = false;
};
