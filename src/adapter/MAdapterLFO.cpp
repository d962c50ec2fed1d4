/*
 * Brings one modulator to its default state and gives its records their names, ranges, defaults
 * and text conversion. The constructor sets up the host synchronisation and work room, then runs
 * the same reset a load uses. The reset passes each record to an inline helper, which compares the
 * declaration the record holds with the wanted one, restores just the value when they agree and
 * hands over to a full rewrite when they don't. Below that, records can be fetched by number, and
 * fixed tables tie the names of the enum values to their positions.
 */
#include "adapter/MAdapterLFO.h"

#include "adapter/MAdapterConverters.h"
#include "dynamics/MDynamicsProcessorFollower.h"
#include "foundation/threads/MFrameworkStatics.h"
#include "modulation/MModulationPluginBase.h"
#include "plugin/MLockOrder.h"
#include "values/ValueTexts.h"

#include <cmath>

namespace {

using Converter = MPluginParameter::Converter;

// A typed number through `unit` into the value; one that reads as no finite
// number leaves the value.
void StoreTyped(MPluginParameter& record, double typed) {
  // Infinity and NaN both stop here, so a typed 10000 dB, whose power overflows a double, leaves
  // the old value standing.
  if (std::isfinite(typed)) record.asFloat.value = typed;
}

// A fraction of a turn shown in degrees; typed degrees.
void ConvertDegrees(MString& output, MPluginParameter& record, const MString& input) {
  // The same entry point works both ways: an empty input asks for the text of the current value,
  // any other input is typed text to store. The typed way ends with an empty output, and
  // ConvertFrequency and ConvertDecibels keep to the same rule.
  if (input.IsEmpty()) {
    output = FormatDegrees(record.asFloat.value.Load());
    return;
  }
  double phase = 0.0;
  // The parsed result is stored only when ParseDegrees succeeds, so unreadable text changes
  // nothing.
  if (ParseDegrees(input, phase)) StoreTyped(record, phase);
  output.Clear();
}

// Hz with a space before the unit; a typed number above 0 is Hz.
void ConvertFrequency(MString& output, MPluginParameter& record, const MString& input) {
  if (input.IsEmpty()) {
    output = FormatFrequencyWithSeparator(record.asFloat.value.Load(), " ");
    return;
  }
  const double x = MString::ToDouble(input);
  // Zero, negative numbers and NaN all fail this comparison and leave the frequency as it was;
  // infinity passes it and is stopped in StoreTyped.
  if (x > 0.0) StoreTyped(record, x);
  output.Clear();
}

// A linear level shown in decibels; typed decibels.
void ConvertDecibels(MString& output, MPluginParameter& record, const MString& input) {
  // Typed text becomes a level by 10^(dB / 20): -20 gives 10^-1 = 0.1 and 0 gives 1. A level of 0
  // has no finite decibel number, so the word "silence", in any case and anywhere in the text, has
  // a branch of its own.
  if (input.IsEmpty()) {
    output = FormatVolumeDecibels(record.asFloat.value.Load());
    return;
  }
  // The text shown for no level at all reads back as none.
  if (input.FindNoCase(MString("silence")) >= 0)
    StoreTyped(record, 0.0);
  else
    StoreTyped(record, std::pow(10.0, MString::ToDouble(input) * 0.05));
  output.Clear();
}

// A reset declares the records again while the host's and the audio
// thread read their names and ranges: a record that already has the
// declaration only gets its value back, so the fields others read are not
// written again. A load resets some 150 records: the checks are inline,
// declaring anew is not.

// A format's text, where none stands for the empty text.
[[gnu::always_inline]] inline bool HoldsFormat(const MString& text, const char* format) {
  // RedeclareFloat turns a null format into an empty string, so null has to match empty here;
  // otherwise records without a format would be rewritten at every reset.
  return format == nullptr ? text.IsEmpty() : text.IsText(format);
}

[[gnu::always_inline]] inline bool Declared(const MPluginParameter& r, MPluginParameter::Type type, const char* name) {
  // The type is compared first, so the && chains in the callers read asFloat or asInteger only on
  // a record of that type. Key and help must be empty because that is how a redeclaration leaves
  // them.
  return r.type == type && r.name.IsText(name) && r.key.IsEmpty() && r.help.IsEmpty();
}

// Format, converter and scale are not written for a bool, which is why DeclareBool does not
// compare them. A field added here needs its check there too.
[[gnu::noinline]] void RedeclareBool(MPluginParameter& r, const char* name) {
  r.type = MPluginParameter::TypeBool;
  r.name = name;
  r.key.Clear();
  r.help.Clear();
  r.asBool.defaultState = 0;
  r.asBool.state = 0;
}

[[gnu::always_inline]] inline void DeclareBool(MPluginParameter& r, const char* name) {
  if (Declared(r, MPluginParameter::TypeBool, name) && r.asBool.defaultState == 0) {
    r.asBool.state = 0;
    return;
  }
  RedeclareBool(r, name);
}

[[gnu::noinline]] void RedeclareFloat(MPluginParameter& r, const char* name, double lo, double hi, double def,
                                      Converter converter, int32_t scale, const char* format) {
  r.InitFloat(name, MString(), MString(), lo, hi, def, format != nullptr ? MString(format) : MString(), converter);
  // InitFloat takes no scale law, so it is set afterwards, whatever InitFloat leaves there.
  r.scale = scale;
}

[[gnu::always_inline]] inline void DeclareFloat(MPluginParameter& r, const char* name, double lo, double hi, double def,
                                                Converter converter, int32_t scale, const char* format = nullptr) {
  // Exact comparison of doubles works because every reset passes the same literals or the same
  // once-computed statics. A single differing field sends the whole record through RedeclareFloat.
  if (Declared(r, MPluginParameter::TypeFloat, name) && r.asFloat.minimum == lo && r.asFloat.maximum == hi &&
      r.asFloat.defaultValue == def && r.converter == converter && r.scale == scale && HoldsFormat(r.format, format)) {
    r.asFloat.value = def;
    // Value and previous value both take the default, so a reset leaves no difference between
    // them.
    r.asFloat.previousValue = def;
    return;
  }
  RedeclareFloat(r, name, lo, hi, def, converter, scale, format);
}

// Writes the fields DeclareInteger compares, plus the value. The scale is neither set nor compared
// for integers, and the format is passed on as given: both integer records supply one.
[[gnu::noinline]] void RedeclareInteger(MPluginParameter& r, const char* name, int32_t lo, int32_t hi, int32_t def,
                                        const char* format) {
  r.type = MPluginParameter::TypeInteger;
  r.name = name;
  r.key.Clear();
  r.help.Clear();
  r.format = format;
  r.converter = nullptr;
  r.asInteger.minimum = lo;
  r.asInteger.maximum = hi;
  r.asInteger.defaultValue = def;
  r.asInteger.value = def;
}

[[gnu::always_inline]] inline void DeclareInteger(MPluginParameter& r, const char* name, int32_t lo, int32_t hi,
                                                  int32_t def, const char* format) {
  if (Declared(r, MPluginParameter::TypeInteger, name) && r.asInteger.minimum == lo && r.asInteger.maximum == hi &&
      r.asInteger.defaultValue == def && r.converter == nullptr && HoldsFormat(r.format, format)) {
    r.asInteger.value = def;
    return;
  }
  RedeclareInteger(r, name, lo, hi, def, format);
}

// The follower's custom shapes as their reset leaves them. The reset reads
// nothing but the shapes and leaves a reset shape as it is: a shape equal
// to one it reset, in every field, is one it would leave alone.
struct ResetFollowerShapes {
  // Runs the real reset on a temporary processor and keeps copies of the two shapes, so the
  // reference follows ResetCustomShapes without a second set of default points here.
  ResetFollowerShapes() {
    MDynamicsProcessorFollower::MAttackReleaseProcessor processor;
    MDynamicsProcessorFollower::ResetCustomShapes(processor);
    attack = processor.customAttackShape;
    release = processor.customReleaseShape;
  }
  MEnvelope attack;
  MEnvelope release;
};

void ResetFollowerShapesUnlessReset(MDynamicsProcessorFollower::MAttackReleaseProcessor& processor) {
  // Built at the first call and kept; the language makes that first construction safe when threads
  // meet here. Later calls cost two comparisons.
  static const ResetFollowerShapes reset;
  // Both shapes must match to skip the reset; if one was edited, both are reset together.
  if (processor.customAttackShape.IsIdentical(reset.attack) && processor.customReleaseShape.IsIdentical(reset.release))
    return;
  MDynamicsProcessorFollower::ResetCustomShapes(processor);
}

// Short names for the declarations in ResetSettings. Each float record there has either a
// converter or a format string for its text, not both.
constexpr int32_t kLinear = MPluginParameter::ScaleLinear;
constexpr int32_t kSquare = MPluginParameter::ScaleSquare;
constexpr int32_t kFourth = MPluginParameter::ScaleFourthPower;
constexpr Converter kPercent = &ConvertPercent;
constexpr Converter kMs = &ConvertMilliseconds;
constexpr Converter kDegrees = &ConvertDegrees;
constexpr Converter kDecibels = &ConvertDecibels;
constexpr Converter kLogFrequency = &ConvertLogFrequencyParameter;

}  // namespace

MAdapterLFO::MAdapterLFO() {
  // The four synchronisation records are set up here and not in ResetSettings, so a later reset
  // keeps the user's synchronisation.
  hostSync.InitializeParameters(syncGroup, syncLength, syncType, syncPhase, MString());
  // Holds this object's own address, so the modulator has to stay where it was constructed.
  midiReset.lfo = this;
  presets.SetOwner(this);
  // Room for the usual blocks; PrepareEngine grows it to the announced one.
  powerBuffer.GrowAtLeast(kDefaultWorkBlock);
  channelBuffer.GrowAtLeast(kDefaultWorkBlock);
  // Has to stay within the length of both buffers, since it is the size of the pieces longer
  // blocks are cut into.
  workBlock = kDefaultWorkBlock;
  ResetSettings();
}

// The modulators' lock covers only the target list; the records and settings after it are written
// without it, while other threads may be reading them. That is why the Declare helpers avoid
// rewriting names and ranges that already fit.
void MAdapterLFO::ResetSettings() {
  // The same values every time: worked out once.
  static const double log20 = std::log10(20.0);
  // Frequency limits are kept as base-10 logarithms: 20 Hz is about 1.301 and 20000 Hz about
  // 4.301, and records using kLogFrequency hold such exponents, not Hz.
  static const double log20000 = std::log10(20000.0);
  // 10^-0.75 is about 0.178, or -15 dB; the off threshold, 10^-1.25 or about 0.056, is -25 dB. The
  // 10 dB between them keeps a level hovering near one threshold from crossing both.
  static const double thresholdOn = std::pow(10.0, -0.75);
  static const double thresholdOff = std::pow(10.0, -1.25);
  static const double log50 = std::log10(50.0);
  static const double log2000 = std::log10(2000.0);

  // 1. One disabled target. A load resets on the host's thread while the
  // GUI thread reads the targets under this lock.
  {
    MOrderedLockGuard guard(GetModulatorsGlobalLock(), MLockLevel::Modulators);
    // With an empty list there is no first target to keep or switch off, and none is created here.
    if (GetTargetCount() > 0) {
      KeepFirstTargetOnly();
      GetTarget(0).enabled = 0;
    }
  }
  // 2. to 5.
  DeclareBool(enabledRecord, "Enabled");
  // Cleared along with the Enabled record above, so the state the engine keeps for itself starts
  // out agreeing with it.
  appliedEnabled = 0;
  secondRunFlag = 0;
  restoreWhenDisabled = 0;
  phaseSyncGroup = 0;
  // The default of 0.1 Hz is one cycle in ten seconds; the upper limit of 1 Hz is one per second.
  DeclareFloat(frequency, "Frequency", 0.001, 1.0, 0.1, &ConvertFrequency, kLinear);
  hiSpeed = 0;
  for (double& value : runValues) value = 0.0;
  recording = 0;
  DeclareBool(sideChain, "Side-chain");
  automationR = 0;
  automationW = 0;
  DeclareFloat(automatedValue, "Automated value", 0.0, 1.0, 0.5, kPercent, kLinear);
  mode = ModeNormal;

  // 6. Follower.
  DeclareFloat(followerLFOModulation, "Follower - LFO modulation", 0.0, 1.0, 0.0, kPercent, kLinear);
  followerMaximize = 0;
  followerMode = FollowerLogarithmic;
  // Both levels are held directly in decibels, unlike the thresholds, which are linear levels
  // converted for display. They need only a format string.
  DeclareFloat(followerLevelMin, "Follower - Level min", -120.0, 0.0, -50.0, nullptr, kLinear, "{+0.2} dB");
  DeclareFloat(followerLevelMax, "Follower - Level max", -120.0, 0.0, 0.0, nullptr, kLinear, "{+0.2} dB");
  // Attack, release, hold and RMS length are members of MLFO, but get their declaration here with
  // the rest of the follower.
  DeclareFloat(followerAttack, "Follower - Attack", 0.0, 1.0, 0.01, kMs, kSquare);
  DeclareFloat(followerRelease, "Follower - Release", 0.0, 1.0, 0.1, kMs, kSquare);
  DeclareFloat(followerHold, "Follower - Hold", 0.0, 1.0, 0.0, kMs, kSquare);
  DeclareFloat(followerRMSLength, "Follower - RMS length", 0.0, 0.01, 0.0, kMs, kSquare);
  followerProject = 0;
  // Phases are fractions of a turn: 0.75 shows as 270 degrees. The interval size below defaults to
  // 0.5, or 180 degrees, and reaches 2.0, or 720. The envelope and randomizer use the same
  // numbers.
  DeclareFloat(followerPhase, "Follower - Phase", 0.0, 1.0, 0.75, kDegrees, kLinear);
  DeclareFloat(followerIntervalSize, "Follower - Interval size", 0.0, 2.0, 0.5, kDegrees, kLinear);
  // A linear level: 0.025 is 20 * log10(0.025), about -32 dB.
  DeclareFloat(followerThreshold, "Follower - Threshold", 0.0, 1.0, 0.025, kDecibels, kLinear);
  // The two band limits default to opposite ends of the range, so the band starts out spanning 20
  // Hz to 20000 Hz.
  DeclareFloat(followerBandPassMin, "Follower - Bandpass min", log20, log20000, log20, kLogFrequency, kLinear);
  DeclareFloat(followerBandPassMax, "Follower - Bandpass max", log20, log20000, log20000, kLogFrequency, kLinear);
  // The default Q is 1 / sqrt(2).
  DeclareFloat(followerBandPassQ, "Follower - Bandpass Q", 0.05, 10.0, 0.7071067811865476, nullptr, kFourth, "{0.2}");
  MDynamicsProcessorFollower::SetDefaultSettings(follower.settings);
  // The shapes belong to the processor and not to its settings, so SetDefaultSettings on
  // follower.settings is followed by this separate step.
  ResetFollowerShapesUnlessReset(follower.processor);
  MDynamicsProcessorSideChain::SetDefaultFilterSettings(followerBandPass);

  // 7. Envelope.
  DeclareFloat(envelope.lfoModulation, "Envelope - LFO modulation", 0.0, 1.0, 0.0, kPercent, kLinear);
  envelopeTrigger = TriggerAudio;
  DeclareFloat(envelope.thresholdOn, "Envelope - Threshold on", 0.0, 1.0, thresholdOn, kDecibels, kSquare);
  DeclareFloat(envelope.thresholdOff, "Envelope - Threshold off", 0.0, 1.0, thresholdOff, kDecibels, kSquare);
  DeclareFloat(envelope.rmsLength, "Envelope - RMS length", 0.0, 0.1, 0.01, kMs, kSquare);
  envelopeProject = 0;
  DeclareFloat(envelope.phase, "Envelope - Phase", 0.0, 1.0, 0.75, kDegrees, kLinear);
  DeclareFloat(envelope.intervalSize, "Envelope - Interval size", 0.0, 2.0, 0.5, kDegrees, kLinear);

  // 8. Randomizer.
  DeclareFloat(randomizer.lfoModulation, "Randomizer - LFO modulation", 0.0, 1.0, 0.0, kPercent, kLinear);
  // Speed is an exponent of two: the random points lie 1 / 2^speed beats apart, so 0 means one
  // beat, 10 means 1/1024 beat and -10 means 1024 beats.
  DeclareFloat(randomizer.speed, "Randomizer - Speed", -10.0, 10.0, 0.0, kPercent, kLinear);
  DeclareFloat(randomizer.smoothness, "Randomizer - Smoothness", 0.0, 1.0, 1.0, kPercent, kLinear);
  randomizerProject = 0;
  DeclareFloat(randomizer.phase, "Randomizer - Phase", 0.0, 1.0, 0.75, kDegrees, kLinear);
  DeclareFloat(randomizer.intervalSize, "Randomizer - Interval size", 0.0, 2.0, 0.5, kDegrees, kLinear);

  // 9. Pitch.
  DeclareFloat(pitch.lfoModulation, "Pitch - LFO modulation", 0.0, 1.0, 0.0, kPercent, kLinear);
  // Octaves and semitones are whole numbers and cents a float; with all three at 0 the pitch is
  // not shifted.
  DeclareInteger(pitch.shift.octaves, "Pitch - Shift octaves", -10, 10, 0, "{+0}");
  DeclareInteger(pitch.shift.semitones, "Pitch - Shift semitones", -24, 24, 0, "{+0}");
  DeclareFloat(pitch.shift.cents, "Pitch - Shift cents", -100.0, 100.0, 0.0, nullptr, kLinear, "{+0.1}");
  DeclareFloat(pitch.minFrequency, "Pitch - Min frequency", log20, log20000, log20, kLogFrequency, kLinear);
  DeclareFloat(pitch.maxFrequency, "Pitch - Max frequency", log20, log20000, log20000, kLogFrequency, kLinear);
  // Detection defaults to 50 Hz to 2000 Hz, narrower than the 20 Hz to 20000 Hz of the min and max
  // frequency above, though it may be widened to the same limits.
  DeclareFloat(pitch.minRecognizedFrequency, "Pitch - Min recognized frequency", log20, log20000, log50, kLogFrequency,
               kLinear);
  DeclareFloat(pitch.maxRecognizedFrequency, "Pitch - Max recognized frequency", log20, log20000, log2000,
               kLogFrequency, kLinear);
  // Linear, where the other records shown through kMs use the square scale.
  DeclareFloat(pitch.stabilization, "Pitch - Stabilization", 0.0, 1.0, 0.01, kMs, kLinear);
  DeclareFloat(pitch.speed, "Pitch - Speed", 0.0, 1.0, 0.75, kPercent, kLinear);
  // 0.1 as a linear level is -20 dB.
  DeclareFloat(pitch.threshold, "Pitch - Threshold", 0.0, 1.0, 0.1, kDecibels, kLinear);
  DeclareFloat(pitch.detectionAccuracy, "Pitch - Detection accuracy", 0.0, 1.0, 0.8, kPercent, kLinear);
  autoTuneEnable = 0;
  DeclareFloat(pitch.autoTuneSpeed, "Pitch - Auto-tune speed", 0.0, 1.0, 0.5, kPercent, kLinear);
  DeclareFloat(pitch.autoTuneDepth, "Pitch - Auto-tune depth", 0.0, 1.0, 0.5, kPercent, kLinear);
}

// The position in this table is the record's number, from 0 for enabledRecord to 41 for
// pitch.autoTuneDepth, and differs from the order of declaration in ResetSettings. Moving an entry
// renumbers those after it. The table holds addresses inside this object, so it is filled at each
// call and not shared. An entry left out would still compile and leave a null at the end.
MPluginParameter* MAdapterLFO::GetRecord(int32_t number) {
  MPluginParameter* const records[kRecordCount] = {
      &enabledRecord,
      &frequency,
      &sideChain,
      &automatedValue,
      &followerLFOModulation,
      &followerAttack,
      &followerRelease,
      &followerHold,
      &followerRMSLength,
      &followerPhase,
      &followerIntervalSize,
      &followerThreshold,
      &followerLevelMin,
      &followerLevelMax,
      &followerBandPassMin,
      &followerBandPassMax,
      &followerBandPassQ,
      &envelope.lfoModulation,
      &envelope.thresholdOn,
      &envelope.thresholdOff,
      &envelope.rmsLength,
      &envelope.phase,
      &envelope.intervalSize,
      &randomizer.lfoModulation,
      &randomizer.speed,
      &randomizer.smoothness,
      &randomizer.phase,
      &randomizer.intervalSize,
      &pitch.lfoModulation,
      &pitch.shift.octaves,
      &pitch.shift.semitones,
      &pitch.shift.cents,
      &pitch.minFrequency,
      &pitch.maxFrequency,
      &pitch.minRecognizedFrequency,
      &pitch.maxRecognizedFrequency,
      &pitch.stabilization,
      &pitch.speed,
      &pitch.threshold,
      &pitch.detectionAccuracy,
      &pitch.autoTuneSpeed,
      &pitch.autoTuneDepth,
  };
  // The range is tested before the table is read; a negative number or one from 42 up gives null,
  // which callers must expect.
  return number >= 0 && number < kRecordCount ? records[number] : nullptr;
}

namespace {

// The place of a name is its enum value, so the order must follow FollowerMode and
// MAdapterLFOFollowerMode: "Logarithmic" stands at 2, as FollowerLogarithmic does.
const char* const kMAdapterLFOFollowerModeNames[] = {
    "Linear",
    "Squared",
    "Logarithmic",
    "Direct",
};

// The counts are written by hand and must change with the list of names. The fallback values are
// 0, the place of "Linear", whereas a reset chooses Logarithmic.
constexpr MEnumTable kMAdapterLFOFollowerModeTable = {.names = kMAdapterLFOFollowerModeNames,
                                                      .nameCount = 4,
                                                      .count = 4,
                                                      .emptyValue = 0,
                                                      .missValue = 0,
                                                      .missError = nullptr};

// Two words for each name, so 8 here; a fifth name would need 2 * 5.
uint32_t gMAdapterLFOFollowerModeStorage[2 * 4];
// constinit makes the compiler refuse any initialisation at run time, so the table exists before
// dynamic initialisers in other files run.
constinit MEnumNameHash gMAdapterLFOFollowerModeNames(kMAdapterLFOFollowerModeTable, gMAdapterLFOFollowerModeStorage);

const char* const kMAdapterLFOEnvelopeModeNames[] = {
    "MIDI",
    "Audio",
};

// The fallback 0 is "MIDI", while ResetSettings sets the trigger to Audio, which is 1.
constexpr MEnumTable kMAdapterLFOEnvelopeModeTable = {.names = kMAdapterLFOEnvelopeModeNames,
                                                      .nameCount = 2,
                                                      .count = 2,
                                                      .emptyValue = 0,
                                                      .missValue = 0,
                                                      .missError = nullptr};

uint32_t gMAdapterLFOEnvelopeModeStorage[2 * 2];
constinit MEnumNameHash gMAdapterLFOEnvelopeModeNames(kMAdapterLFOEnvelopeModeTable, gMAdapterLFOEnvelopeModeStorage);

// In the order of MAdapterLFO::Mode, from "Normal" at 0 to "Pitch" at 4. The fallback 0 in the
// table below is also the mode a reset sets.
const char* const kMAdapterLFOModeNames[] = {
    "Normal", "Envelope", "MIDI Envelope", "Random", "Pitch",
};

constexpr MEnumTable kMAdapterLFOModeTable = {
    .names = kMAdapterLFOModeNames, .nameCount = 5, .count = 5, .emptyValue = 0, .missValue = 0, .missError = nullptr};

uint32_t gMAdapterLFOModeStorage[2 * 5];
constinit MEnumNameHash gMAdapterLFOModeNames(kMAdapterLFOModeTable, gMAdapterLFOModeStorage);

}  // namespace

// Defined here because the tables have internal linkage and the header can only declare the
// function. The reference stays valid for the whole run, as the table is static.
const MEnumNameHash& MEnumDeclaration<MAdapterLFOFollowerMode>::Names() noexcept {
  return gMAdapterLFOFollowerModeNames;
}

const MEnumNameHash& MEnumDeclaration<MAdapterLFOEnvelopeMode>::Names() noexcept {
  return gMAdapterLFOEnvelopeModeNames;
}

const MEnumNameHash& MEnumDeclaration<MAdapterLFOMode>::Names() noexcept { return gMAdapterLFOModeNames; }
