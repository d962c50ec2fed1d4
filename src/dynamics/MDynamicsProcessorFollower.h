#pragma once
// The level follower of the modulators' follower mode, the detector of a
// compressor: a block of signal power becomes a smoothed level, sample by
// sample, in three stages: detection (true-RMS window, one-pole RMS or peak,
// all under a peak-hold decay), the square root, and an attack curve for a
// rising and a release curve for a falling level. Eight curve shapes serve
// each side, two of them drawn by the user; the release time is fixed or
// adapts to the level in five ways.
//
// Times are in seconds, levels linear. A time t at rate r becomes the
// per-sample coefficient exp(-1 / (t r)), 0 when |t r| < 1e-50.
//
// Threads: Setup, AttachSettings, ResetCustomShapes and the storage run on
// the owner's settings thread under its settings locks (Setup and
// AttachSettings allocate); Process runs on the audio thread, allocates
// nothing and takes no lock. The follower has no lock of its own.

#include "dsp/filters/MMovingAverage.h"
#include "foundation/MEnumNameHash.h"
#include "shapes/envelope/MEnvelope.h"
#include "shapes/envelope/MEnvelopeComputer.h"

#include <cstdint>

class MXMLStoreContext;
struct MDynamicsProcessorSideChain;

// MDynamicsProcessorFollower::Mode and MAttackReleaseProcessor::Mode.
// An empty or unknown name gives Fast.
enum class MAttackReleaseMode : int32_t {
  Slowest,
  Slow,
  Medium,
  Fast,
  Fastest,
  Extreme,
  Custom,
  CustomLogarithmic,
};

template <>
struct MEnumDeclaration<MAttackReleaseMode> {
  static const MEnumNameHash& Names() noexcept;
};

// MDynamicsProcessorFollower::ReleaseTimeMode.
enum class MReleaseTimeMode : int32_t {
  Manual,
  Automatic,
  AutomaticFast,
  Linear1,
  Linear2,
  Opto,
};

template <>
struct MEnumDeclaration<MReleaseTimeMode> {
  static const MEnumNameHash& Names() noexcept;
};

class MDynamicsProcessorFollower {
 public:
  // Names "Manual", "Automatic", "Automatic fast", "Linear 1", "Linear 2",
  // "Opto"; an unknown name parses as Manual.
  using ReleaseTimeMode = MReleaseTimeMode;

  // Names "Slowest" .. "Custom (logarithmic)"; an unknown name parses as
  // Fast.
  using Mode = MAttackReleaseMode;

  struct State;

  struct Settings {
    double sampleRate = 0.0;  // Hz, set by the owner
    double attack = 0.001;
    double release = 0.01;
    double autoReleaseSpeed = 0.1;  // release time modes 1 and 2
    double threshold = 0.3;         // where the adaptive release time turns
    double rmsLength = 0.0;         // 0: no RMS, peak detection
    double peakHold = 0.0;          // 0: no hold
    bool trueRMS = true;            // rectangular window, else one-pole
    ReleaseTimeMode releaseTimeMode = ReleaseTimeMode::Manual;
    Mode attackMode = Mode::Fast;
    Mode releaseMode = Mode::Fast;
  };

  // Everything derived from the settings; valid after Setup.
  class MAttackReleaseProcessor {
   public:
    using Mode = MAttackReleaseMode;

    // The block handed to the release time update; its meaning per mode is
    // set by Setup.
    struct TimeParameters {
      double timeSlope = 0.0;
      double timeStep = 0.0;
      double attackTime = 0.0;
      double releaseTime = 0.0;
      double threshold = 0.0;
      double sampleRate = 0.0;
    };
    using TimeUpdate = void (*)(const TimeParameters& parameters, State& state);
    // Moves state.level towards the input.
    using Curve = void (*)(State& state, const double& input, const double& coefficient);

    // Flat custom shapes at 100 %, the Fast curves and a fixed release.
    MAttackReleaseProcessor();

    // Derives every field from the settings (brought into their model ranges
    // first); the custom computers are rebuilt from the shapes when a custom
    // mode needs them. Touches no state.
    void Setup(const Settings& settings);

    double sampleRate = 0.0;
    bool trueRMS = true;
    bool noRMSWindow = true;  // detection by peak hold only
    double rmsLengthSamples = 0.0;
    double rmsInputWeight = 1.0;   // 1 - rmsSmoothing
    double rmsSmoothing = 0.0;     // pole of the one-pole RMS smoother
    double holdCoefficient = 0.0;  // per-sample decay of the peak hold
    double attackCoefficient = 0.0;
    ReleaseTimeMode releaseTimeMode = ReleaseTimeMode::Manual;
    double fixedReleaseCoefficient = 0.0;
    // The drawn shapes: x is the distance between input and level, y a speed
    // factor (1 = 100 %) that enters squared. Range 0 to 4 in y.
    MEnvelope customAttackShape;
    MEnvelope customReleaseShape;
    MEnvelopeComputer customAttackComputer;
    MEnvelopeComputer customReleaseComputer;
    TimeParameters timeParameters;
    TimeUpdate timeUpdate;
    Curve attackCurve;
    Curve releaseCurve;

   private:
    bool SetUpFrom(const Settings& clamped) const noexcept;

    // The clamped settings of the last Setup, when it used no custom shape.
    Settings setUpFrom_;
    bool setUp_ = false;
  };

  // The running state of one follower.
  struct State {
    double detected = 0.0;      // power after detection
    double level = 0.0;         // the output amplitude
    double blockMaximum = 0.0;  // largest level of the last block
    double releaseCoefficient = 0.0;
    double adaptiveTime = 0.0;  // samples (release time modes 1 and 2)
    MMovingAverage window;      // the true-RMS window
    int8_t updateCounter = 0;   // 0 to 15
    MAttackReleaseProcessor* processor = nullptr;
  };

  // The model ranges of the settings. Times are limited to the modulator's
  // parameter ranges (attack, release and hold 0 to 1 s, RMS length 0 to
  // 0.01 s); the threshold is a level below 1, since the adaptive laws
  // divide by 1 - threshold; modes outside their lists become the parse
  // fallbacks (Fast, Manual); a value that is not a number takes its default;
  // a sample rate that is not a positive number becomes 0 (every coefficient
  // 0: the level follows its input at once).
  static constexpr double kMaxTime = 1.0;
  static constexpr double kMaxRMSLength = 0.01;
  static constexpr double kMaxAutoReleaseSpeed = 100.0;
  static constexpr double kMaxThreshold = 0.999;
  static void ClampSettings(Settings& settings);

  // The defaults of the Settings record; the sample rate stays.
  static void SetDefaultSettings(Settings& settings);
  // Attaches a state to a set-up processor: sizes the true-RMS window
  // (allocates), restarts the update counter and, with a fixed release,
  // installs its coefficient.
  static void AttachSettings(MAttackReleaseProcessor& processor, State& state);
  // Clears detected, level, block maximum, release coefficient, adaptive
  // time and the update counter.
  static void ResetState(State& state);
  // Both custom shapes: no points, y range 0 to 4, end points at 1.0.
  static void ResetCustomShapes(MAttackReleaseProcessor& processor);

  // audio thread: replaces the n power values of x by the level, in place,
  // and keeps the block's largest level. Input that is not a finite number
  // is taken as silence.
  static void Process(MAttackReleaseProcessor& processor, State& state, float* x, int32_t n);

  // The follower's attributes of the context's element, in the context's
  // direction. Saving writes all of them; loading parses those present and
  // brings the record into its model ranges.
  static void StoreSettings(Settings& settings, MXMLStoreContext& context);

  // The modulator's "Advanced" element below the context's "Envelope"
  // element: the follower's attributes, the custom shapes
  // ("CustomAttackShape", "CustomReleaseShape") and the side-chain settings
  // with frequencies. Loading an "Envelope" without "Advanced" restores the
  // defaults of all three; a custom shape left without points gets the flat
  // default. Every load ends with the side-chain equalizer's recalculation.
  static void StoreAdvanced(MXMLStoreContext& envelope, Settings& settings, MAttackReleaseProcessor& processor,
                            MDynamicsProcessorSideChain& sideChain);

  // The three parts, in this order.
  MAttackReleaseProcessor processor;
  Settings settings;
  State state;
};
