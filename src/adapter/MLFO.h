#pragma once
// The state model of one of the adapter's four modulators: its target
// list, its on/off record, the settings and run-time state of its three
// special modes (the ADSR envelope, the randomizer, the pitch detector with
// auto-tune), and the engine parts that preparing it for a sample rate
// touches (shape generator, follower, audio input filter and the eight
// per-channel filter states). The modulation engine itself builds on this.
//
// Threads: PrepareProcessing runs on the set-up thread while the adapter
// holds its processing locks; the target operations run under the
// modulators' lock (GetModulatorsGlobalLock), RestoreTargetValues writing
// the parameters while it holds it (after MTargetWriteGuard's locks); GenerateRandomTargets and
// PickRandomTarget draw from the shared generator on the GUI thread.

#include "adapter/MModulationTargetOwner.h"
#include "adapter/MModulatorChannelState.h"
#include "adapter/MParameterToEdit.h"
#include "adapter/MParameterToEditContainer.h"
#include "dsp/pitch/MPitchDetectorFFT.h"
#include "dynamics/MDynamicsProcessorFollower.h"
#include "foundation/MList.h"
#include "foundation/MString.h"
#include "foundation/threads/MRelaxedAtomic.h"
#include "plugin/MModulatorInputFilter.h"
#include "plugin/MPluginParameter.h"
#include "shapes/generator/MADSR.h"
#include "shapes/generator/MSignalGenerator.h"

#include <cstdint>

class MAudioPlugin;
class MXMLStoreContext;

class MLFO : public MParameterToEditContainer<MLFOParameter> {
 public:
  static constexpr double kUnsetPosition = 1e50;

  // Handed to the ADSR's note-on, note-off and value operations.
  struct PlaybackState {
    double position = kUnsetPosition;
    double releasePosition = kUnsetPosition;
    int32_t gate = 0;
  };

  // Settings and state of the envelope modes (MIDI notes or a level gate).
  struct EnvelopeSettings {
    EnvelopeSettings();
    // Playback unset and gate off.
    void ResetPlayback() noexcept { playback = PlaybackState(); }

    MPluginParameter lfoModulation;
    MADSR adsr;
    PlaybackState playback;
    MPluginParameter phase;
    MPluginParameter intervalSize;
    MPluginParameter thresholdOn;   // the gate opens above this level
    MPluginParameter thresholdOff;  // and closes below this one
    MPluginParameter rmsLength;     // seconds of level smoothing
    double level = 0.0;             // smoothed input level
    double levelInputCoefficient;
    double levelFeedbackCoefficient;
  };

  struct RandomizerSettings {
    MPluginParameter lfoModulation;
    MPluginParameter speed;
    MPluginParameter smoothness;
    MPluginParameter phase;
    MPluginParameter intervalSize;
  };

  struct PitchShiftSettings {
    MPluginParameter octaves;
    MPluginParameter semitones;
    MPluginParameter cents;
  };

  // The auto-tune state of the pitch mode: pulls a tracked note (a real
  // MIDI note number) towards the nearest enabled note of the scale.
  struct AutoTuneState {
    AutoTuneState();
    // From speed, depth and rate: glide 1 / ((1 - speed)^4 rate + 1),
    // depth factor (1 - depth)^4 rate.
    void Recalculate() noexcept;
    // Audio thread: one block of n samples at the input note; the result is
    // outputPitch. A negative note, or one with no enabled note within 11
    // steps, passes unchanged and clears the target.
    double Process(double note, int32_t n) noexcept;

    double speed = 0.5;
    double depth = 0.5;
    double rate = 0.0;
    double inputPitch = -1.0;
    double outputPitch = -1.0;
    double correctionAmount = 0.0;
    double smoothedDeviation = 0.0;
    uint8_t notes[12];  // one per semitone of the octave
    double glideCoefficient = 1.0;
    double depthFactor = 0.0;
    int32_t targetNote = -1;  // the scale note pulled to; -1: none
  };

  struct PitchSettings {
    MPluginParameter lfoModulation;
    MPluginParameter minFrequency;
    MPluginParameter maxFrequency;
    MPluginParameter minRecognizedFrequency;
    MPluginParameter maxRecognizedFrequency;
    MPluginParameter stabilization;
    MPluginParameter speed;
    MPluginParameter threshold;
    MPluginParameter detectionAccuracy;
    MPluginParameter autoTuneSpeed;
    MPluginParameter autoTuneDepth;
    PitchShiftSettings shift;
    MPitchDetectorFFT detector;
    AutoTuneState autoTune;
  };

  // The records (default records until the parameter builder declares
  // them) and one disabled target with no value backup.
  MLFO();
  ~MLFO() override = default;

  // Set-up thread: prepares the states for processing at the rate; leaves
  // the envelope's playback, the level and the randomizer position at their
  // start values however often it runs.
  void PrepareProcessing(double rate);
  // Switches the modulator off: when it was on, every enabled target with a
  // backup of 0 or more (and a parameter that was found) gets its backup
  // value back. Throws "Could not acquire mutex." (nothing changes).
  void RestoreTargetValues();
  // The extra records of targets 2 to 4 into those targets, under the
  // modulators' lock.
  void SyncTargetRanges();
  // GUI thread: one to three random targets on distinct parameters, the
  // first in place of the current first. Throws "Could not acquire mutex.".
  void GenerateRandomTargets(MAudioPlugin& plugin);

  // Loads or saves a target list with value backups, one child element per
  // target (exact name, document order); loading with clearFirst empties
  // the list first. Loaded targets are appended as they are.
  static void StoreTargets(MXMLStoreContext& context, MOwnedList<MLFOParameter, 2>& list, const MString& elementName,
                           bool clearFirst, MAudioPlugin* plugin);

  MPluginParameter enabledRecord;  // its state is the modulator's enabled state
  // The enabled state as last taken over: the audio thread's per-block
  // check and the GUI thread's change handler both write it.
  MRelaxedAtomic<uint8_t> appliedEnabled{0};
  EnvelopeSettings envelope;
  RandomizerSettings randomizer;
  double randomizerPosition = 0.0;
  PitchSettings pitch;
  double sampleRate = 0.0;
  // How often PrepareProcessing has run: callers see whether a step they
  // called prepared the modulator.
  uint32_t preparations = 0;

  // The follower records the preparation reads (seconds).
  MPluginParameter followerAttack;
  MPluginParameter followerRelease;
  MPluginParameter followerHold;
  MPluginParameter followerRMSLength;

  MSignalGenerator shapeGenerator;
  MDynamicsProcessorFollower follower;
  MModulatorInputFilter inputFilter;
  MModulatorChannelState channelStates[MModulatorChannelState::kChannelSlots];
};
