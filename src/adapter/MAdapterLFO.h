#pragma once
// One of the adapter's four modulators as the host automates it: the state
// model of MLFO plus the records it lacks (42 in all with MLFO's own), the
// modulator's other settings, its host synchronisation with its four
// records, the fields where its open editors are kept, and ResetSettings,
// which returns the modulator to its default state.
//
// The records have no storage key and no help text: the modulator stores
// itself through its own XML routine and is edited in its own editor.
//
// Threads: ResetSettings takes no lock; its callers (construction, loading)
// hold what loading holds. The engine reads the records on the audio
// thread.

#include "adapter/MLFO.h"
#include "dsp/dynamics/MDynamicsProcessorSideChain.h"
#include "plugin/MAudioPluginAutomationAdapter.h"
#include "plugin/MAudioPluginHostSync.h"
#include "plugin/MPluginParameter.h"

#include <cstdint>

class MControl;

class MAdapterLFO : public MLFO {
 public:
  enum Mode : uint32_t { ModeNormal = 0, ModeEnvelope = 1, ModeMIDIEnvelope = 2, ModeRandom = 3, ModePitch = 4 };
  enum FollowerMode : uint32_t { FollowerLinear = 0, FollowerSquared = 1, FollowerLogarithmic = 2, FollowerDirect = 3 };
  enum EnvelopeTrigger : uint32_t { TriggerMIDI = 0, TriggerAudio = 1 };
  static constexpr int32_t kRecordCount = 42;

  // Declares the host synchronisation records, then resets.
  MAdapterLFO();
  ~MAdapterLFO() override = default;

  // The default state: one disabled target, every record declared anew
  // (flags, scale laws given by no table and wrappers kept), the settings
  // cleared. The shape, the MIDI envelope, the host synchronisation and the
  // MIDI reset settings stay.
  void ResetSettings();

  // The 42 records in the order of their table: "Enabled", "Frequency",
  // "Side-chain", "Automated value", the follower, envelope, randomizer and
  // pitch records.
  MPluginParameter* GetRecord(int32_t number);

  MPluginParameter frequency;
  MPluginParameter sideChain;
  MPluginParameter automatedValue;
  // Follower records beside MLFO's attack, release, hold and RMS length.
  MPluginParameter followerLFOModulation;
  MPluginParameter followerPhase;
  MPluginParameter followerIntervalSize;
  MPluginParameter followerThreshold;
  MPluginParameter followerLevelMin;
  MPluginParameter followerLevelMax;
  MPluginParameter followerBandPassMin;
  MPluginParameter followerBandPassMax;
  MPluginParameter followerBandPassQ;

  // Settings that are not records.
  uint8_t secondRunFlag = 0;
  uint8_t hiSpeed = 0;
  uint8_t restoreWhenDisabled = 0;
  double runValues[3] = {0.0, 0.0, 0.0};
  int32_t phaseSyncGroup = 0;
  uint8_t recording = 0;
  uint8_t automationR = 0;
  uint8_t automationW = 0;
  uint32_t mode = ModeNormal;
  uint8_t followerMaximize = 0;
  uint32_t followerMode = FollowerLogarithmic;
  uint8_t followerProject = 0;
  MDynamicsProcessorSideChain followerBandPass;
  uint32_t envelopeTrigger = TriggerAudio;
  uint8_t envelopeProject = 0;
  uint8_t randomizerProject = 0;
  uint8_t autoTuneEnable = 0;

  // Host synchronisation with its records ("Synchronization", "Length",
  // "Type", "Phase").
  MPluginParameter syncGroup;
  MPluginParameter syncLength;
  MPluginParameter syncType;
  MPluginParameter syncPhase;
  MAudioPluginHostSync hostSync;

  // Where the open shape and envelope editors are kept (null: closed);
  // references, not owned.
  MControl* shapeEditor = nullptr;
  MControl* envelopeEditor = nullptr;
  // The "Automated value" wrapper the engine reads and writes through.
  MAudioPlugin::AutomationAdapter* automatedValueWrapper = nullptr;
};
