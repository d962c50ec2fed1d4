#include "effect/OndrelAudioEffectPlugin.h"

#include "effect/FlangerBlock.h"
#include "effect/FlangerLanes.h"
#include "foundation/MStringFormatter.h"
#include "plugin/MTryLockGuard.h"
#include "values/ValueTexts.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

const char* const OndrelAudioEffectPlugin::kModeNames[3] = {"Default", "Tape", "Tape 2"};

namespace {

constexpr double kTiny = 1e-50;
// Longest sweep and longest pre-delay the lines are sized for, in seconds.
constexpr double kMaxRangeSeconds = 0.01;
constexpr double kMaxDelaySeconds = 0.02;
// The sinc reader's dry compensation and the cubic reader's.
constexpr int32_t kSincDryDelay = 18;
constexpr int32_t kCubicDryDelay = 1;
constexpr int32_t kSincWindow = 39;
constexpr int32_t kCubicWindow = 5;

int64_t RoundHalfUp(double x) { return static_cast<int64_t>(std::floor(x + 0.5)); }

// A typed number times `unit` into the record's value; "nan", "inf" or an
// overflowing number leave the value as it was.
void StoreTyped(MPluginParameter& record, const MString& input, double unit) {
  const double typed = MString::ToDouble(input) * unit;
  if (std::isfinite(typed)) record.asFloat.value = typed;
}

// A float record declared with the defaults of its table row.
void DeclareFloat(MPluginParameter& record, const char* name, const char* key, const char* help, double minimum,
                  double maximum, double defaultValue, MPluginParameter::Converter converter) {
  record.InitFloat(name, key, help, minimum, maximum, defaultValue, MString(), converter);
}

[[gnu::always_inline]] inline FlangerRamp TakeRamp(MPluginParameter& record, double value, double previous, int32_t n) {
  FlangerRamp ramp;
  if (std::fabs(value - previous) >= kTiny) {
    ramp.start = previous;
    ramp.step = n > 0 ? (value - previous) / n : 0.0;
    record.asFloat.previousValue = value;
  } else {
    ramp.start = value;
  }
  return ramp;
}

// One band-limit section: RBJ form with Q 0.7 at f Hz. A frequency at or
// above Nyquist (Max frequency 20 kHz at a 32 kHz rate) would put the poles
// outside the unit circle; it is designed just below Nyquist instead.
void DesignBandLimit(MAudioFilters::Filter<double>& filter, int32_t type, double f, double sampleRate) {
  const double nyquistLimit = 0.499 * sampleRate;
  if (f > nyquistLimit) f = nyquistLimit;
  const double w = 2.0 * std::numbers::pi * f / sampleRate;
  filter.cosw = std::cos(w);
  filter.alpha = std::sin(w) / 1.4;
  filter.type = type;
  filter.gain = 0.0;
  filter.frequency = f;
  filter.sampleRate = sampleRate;
  filter.q = 0.7;
  filter.ComputeCoefficients(std::pow(10.0, 0.0 * 0.5 * 0.05));
}

// True when a channel's output overlaps another channel's input in the lanes
// starting at c, so that running them side by side would read what the
// one-at-a-time order had already overwritten (or not yet).
bool CrossesChannels(float* const* inputs, float* const* outputs, int32_t c, int32_t n) {
  static_assert(kFlangerLanes == 2, "the two lanes' pairs of one output and the other input");
  const auto at = [](const float* p) { return reinterpret_cast<uintptr_t>(p); };
  const uintptr_t bytes = static_cast<uintptr_t>(n) * sizeof(float);
  const auto overlap = [&](const float* output, const float* input) {
    return at(output) < at(input) + bytes && at(input) < at(output) + bytes;
  };
  return overlap(outputs[c], inputs[c + 1]) || overlap(outputs[c + 1], inputs[c]);
}

// A ring's position back into its line, where the block moved it: a line of
// one sample (no pre-delay, the cubic reader's dry line) never moves.
void StoreMoved(const MDelayRing& ring, MAudioFilters::Delay<float>& line) {
  if (ring.position != line.GetStart()) ring.StoreTo(line);
}

void ZeroLine(MAudioFilters::Delay<float>& line) {
  if (line.GetQueued() > 0) std::fill_n(line.GetData(), line.GetQueued(), 0.0f);
}

// Grows a silent line's storage and shrinks it back, so that automation
// never grows it on the audio thread. A resize first unrolls the ring behind
// itself, so a line of up to `length` samples needs twice that.
void ReserveLine(MAudioFilters::Delay<float>& line, int32_t length) {
  if (line.GetCapacity() >= 2 * length) return;
  const int32_t current = line.GetQueued();
  line.Resize(2 * length);
  line.Resize(current);
}

}  // namespace

// --- converters -------------------------------------------------------------------

void ConvertDepthMix(MString& output, MPluginParameter& record, const MString& input) {
  if (input.IsEmpty()) {
    const double value = record.asFloat.value.Load();
    output = MStringFormatter::Create("{0}% wet, {1}% dry")
                 .AddArgument(RoundHalfUp(100.0 * FlangerWetGain(value)))
                 .AddArgument(RoundHalfUp(100.0 * FlangerDryGain(value)))
                 .GetResult();
    return;
  }
  // The shown form reads back to the depth it shows: at full wet the dry
  // part tells how far beyond 1 the depth is. A lone number is the wet part.
  const int32_t comma = input.Find(u',');
  const double wet = MString::ToDouble(input);
  if (comma >= 0 && input.FindNoCase(MString("dry"), comma) >= 0 && std::fabs(wet) >= 100.0) {
    const double dry = MString::ToDouble(input.Mid(comma + 1, MString::kWholeLength));
    const double depth = (wet < 0.0 ? -1.0 : 1.0) * (2.0 - 0.01 * dry);
    if (std::isfinite(depth)) record.asFloat.value = depth;
  } else {
    StoreTyped(record, input, 0.01);
  }
  output.Clear();
}

void ConvertTimeParameter(MString& output, MPluginParameter& record, const MString& input) {
  if (input.IsEmpty()) {
    output = FormatTimeMS(record.asFloat.value.Load());
    return;
  }
  StoreTyped(record, input, 0.001);
  output.Clear();
}

void ConvertPercentParameter(MString& output, MPluginParameter& record, const MString& input) {
  if (input.IsEmpty()) {
    output = FormatPercents(record.asFloat.value.Load());
    return;
  }
  StoreTyped(record, input, 0.01);
  output.Clear();
}

// --- construction -----------------------------------------------------------------

OndrelAudioEffectPlugin::OndrelAudioEffectPlugin() {
  block_.SetFilters(FlangerBiquad::From(lowPass), FlangerBiquad::From(highPass));
  block_.saturator = &saturator;
  using P = MPluginParameter;
  MPluginParameter* r = parameters;

  r[MainGroup].InitGroup("Main parameters", MString(), false, MString(), nullptr);
  r[MainGroup].flags.Clear(P::kBesidePreviousFlags | P::FlagFramed);

  r[Mode].InitEnum("Mode", "Mode",
                   "<name>Mode</name> determines the way flange effect is performed. Default mode works by mixing "
                   "slightly variably delayed signal with the original. Tape modes, also known as through-null, "
                   "delay the input signal appropriately as well. They simulate the original way flanging was "
                   "performed using 2 tapes, tampering one with fingers.",
                   kModeNames, 3, ModeDefault, nullptr);
  r[Mode].flags.Set(P::FlagBoldLabel);

  DeclareFloat(r[Depth], "Depth", "Depth",
               "<name>Depth</name> defines how powerful the effect is. Note that it also affects the amount of dry "
               "signal.",
               -2.0, 2.0, 1.0, &ConvertDepthMix);
  r[Depth].flags.Set(P::FlagBoldLabel);
  r[Depth].flags.Clear(P::FlagRecalculateOnChange);

  DeclareFloat(r[Range], "Range", "Range2", "<name>Range</name> defines flanging frequency delay line size.", 0.0, 0.01,
               0.0008, &ConvertTimeParameter);
  r[Range].scale = P::ScaleSquare;
  r[Range].flags.Set(P::FlagBoldLabel);

  DeclareFloat(r[Feedback], "Feedback", "Feedback",
               "<name>Feedback</name> determines how much of the signal is returned to the input after the delay "
               "time.",
               -1.0, 1.0, 0.0, &ConvertPercentParameter);
  r[Feedback].flags.Set(P::FlagBoldLabel);
  r[Feedback].flags.Clear(P::FlagRecalculateOnChange);

  DeclareFloat(r[PhaseDifference], "Phase difference", "phasediff",
               "<name>Phase difference</name> defines phase difference between particular channels. This is very "
               "simple and often practical way to accomplish some kind of stereo expansion.",
               -1.0, 1.0, 0.0, &ConvertPhaseParameter);
  r[PhaseDifference].flags.Set(P::FlagInterpolated);
  r[PhaseDifference].flags.Clear(P::FlagRecalculateOnChange);

  r[AdvancedGroup].InitGroup("Advanced parameters", MString(), true, MString(), nullptr);
  r[AdvancedGroup].flags.Clear(P::FlagFramed);

  DeclareFloat(r[Delay], "Delay", "Delay", "<name>Delay</name> defines delay applied on the flanging signal.", 0.0,
               kMaxDelaySeconds, 0.0, &ConvertTimeParameter);
  r[Delay].flags.Set(P::FlagInterpolated);
  r[Delay].modeColumns[0] = 0;
  r[Delay].modeColumns[1] = 2;
  r[Delay].modeColumns[2] = 2;

  DeclareFloat(r[MinFrequency], "Min frequency", "MinFreq",
               "<name>Min frequency</name> defines minimal flanging signal frequency.", std::log10(20.0),
               std::log10(20000.0), std::log10(40.0), &ConvertLogFrequencyParameter);
  r[MinFrequency].flags.Set(P::FlagInterpolated);
  r[MinFrequency].flags.Clear(P::FlagRandomizable);

  DeclareFloat(r[MaxFrequency], "Max frequency", "MaxFreq",
               "<name>Max frequency</name> defines maximal flanging signal frequency.", std::log10(20.0),
               std::log10(20000.0), std::log10(20000.0), &ConvertLogFrequencyParameter);
  r[MaxFrequency].flags.Set(P::FlagInterpolated);
  r[MaxFrequency].flags.Clear(P::FlagRandomizable);

  DeclareFloat(r[Jet], "Jet", "TremoloDepth",
               "<name>Jet</name> defines how powerful additional tremolo effect is. It affects which part of the "
               "flaging signal is passed.",
               -1.0, 1.0, 0.0, &ConvertPercentParameter);
  r[Jet].flags.Clear(P::FlagRecalculateOnChange);

  DeclareFloat(r[JetPhase], "Jet phase", "TremoloPhase",
               "<name>Jet phase</name> defines phase offset of the tremolo generator to the flange shape generator.",
               0.0, 1.0, 0.0, &ConvertPhaseParameter);
  r[JetPhase].flags.Clear(P::FlagRecalculateOnChange);

  DeclareFloat(r[Saturation], "Saturation", "Saturation",
               "<name>Saturation</name> defines amount of saturation applied on the flanging signal.", 0.0, 1.0, 0.0,
               &ConvertPercentParameter);
  r[Saturation].modeShift[0] = 0;
  r[Saturation].modeShift[1] = -4;
  r[Saturation].modeShift[2] = -4;

  info.parameters = parameters;
  info.parameterCount = kParameterCount;
  info.specialParameters = specialParameters;
  info.specialParameterCount = 1;
  info.infoFlags.Set(MPluginInfo::InfoFlagNoScroll);

  InitializeModulation(Rate, 0.01, 20.0, 0.2, SyncGroup);

  shapeEditor = nullptr;
  MPluginSpecialParameter& special = specialParameters[0];
  special.type = MPluginSpecialParameter::TypeSignalGenerator;
  special.name = "Shape";
  special.editorSlot = &shapeEditor;
  special.randomDivisor = 1;
  ShapeReplaced();
}

void OndrelAudioEffectPlugin::ShapeReplaced() {
  MPluginSpecialParameter& special = specialParameters[0];
  special.object = shape->GetObject();
  const bool generator = dynamic_cast<MSignalGeneratorShape*>(shape) != nullptr;
  special.presetRandomizer = generator ? &MSignalGeneratorShape::RandomizeFromPresets : nullptr;
}

OndrelAudioEffectPlugin::~OndrelAudioEffectPlugin() = default;

void OndrelAudioEffectPlugin::InitializeSyncParameters() {
  hostSync.InitializeParameters(parameters[syncIndex], parameters[syncIndex + 1], parameters[syncIndex + 2],
                                parameters[syncIndex + 3], MString());
}

// --- recalculation -------------------------------------------------------------------

void OndrelAudioEffectPlugin::Recalculate() {
  if (!(sampleRate > 0.0)) return;
  const double minimum = parameters[MinFrequency].GetEffectiveFloatInRange();
  const double maximum = parameters[MaxFrequency].GetEffectiveFloatInRange();
  auto designed = [&] {
    return designedMinimum.Load() == minimum && designedMaximum.Load() == maximum && designedRate.Load() == sampleRate;
  };
  // Designed before the lock is taken, when the limits moved: a block waits
  // for nothing but the stores below.
  MAudioFilters::Filter<double> high;
  MAudioFilters::Filter<double> low;
  auto design = [&] {
    DesignBandLimit(high, MAudioFilters::HighPass, std::pow(10.0, minimum), sampleRate);
    DesignBandLimit(low, MAudioFilters::LowPass, std::pow(10.0, maximum), sampleRate);
  };
  bool kept = designed();
  if (!kept) design();
  const double range = sampleRate * parameters[Range].GetEffectiveFloatInRange();
  const double limited = std::min(range, maxRangeSamples);
  const double target = limited >= 1.0 ? limited : 1.0;
  const int32_t preDelay = static_cast<int32_t>(sampleRate * parameters[Delay].GetEffectiveFloatInRange());
  const int32_t mode = parameters[Mode].asEnum.index.Load();
  const bool sinc = info.rampStateRef != nullptr && info.rampStateRef->sinc.Load() != 0;

  // One short hold for the base's rate and the stores here.
  bool rateControlChanged = false;
  {
    MLockGuard guard(lockRef);
    rateControlChanged = StoreRate(FreeIncrement());
    // Another thread's recalculation may have stored other limits since.
    if (kept && !designed()) {
      design();
      kept = false;
    }
    Store(kept ? highPass : high, kept ? lowPass : low, target, preDelay, mode, sinc);
    designedMinimum = minimum;
    designedMaximum = maximum;
    designedRate = sampleRate;
  }
  if (rateControlChanged) NotifyAllParametersChanged();
}

void OndrelAudioEffectPlugin::Store(const MAudioFilters::Filter<double>& high, const MAudioFilters::Filter<double>& low,
                                    double target, int32_t preDelay, int32_t mode, bool sinc) {
  // Kept designs come in as the members themselves.
  if (&high != &highPass) highPass = high;
  if (&low != &lowPass) lowPass = low;
  ReleaseHeld();
  block_.SetFilters(FlangerBiquad::From(lowPass), FlangerBiquad::From(highPass));
  targetRangeSamples = target;
  if (rangeSamples == 0.0 || !playedSincePrepare_) {
    rangeSamples = targetRangeSamples;
    rangeStep = 0.0;
  } else {
    rangeStep = std::clamp(targetRangeSamples - rangeSamples, -0.01, 0.01);
  }

  int32_t tape = 0;
  switch (mode) {
    case ModeTape2:
      tape = static_cast<int32_t>(rangeSamples);
      break;
    case ModeTape:
      tape = static_cast<int32_t>(rangeSamples * 0.5);
      break;
    default:
      break;
  }
  dryDelayed = tape >= 1 || sinc ? 1 : 0;

  const double margin = std::floor(maxRangeSamples) + 1.0;
  const int32_t window = sinc ? kSincWindow : kCubicWindow;
  for (int32_t c = 0; c < channelCount; ++c) {
    preDelayLines[c].Resize(preDelay);
    modulatedLines[c].readWindow = window;
    modulatedLines[c].Resize(static_cast<int32_t>(2.0 * margin + window));
    modulatedLines[c].sweepMargin = margin;
    dryLines[c].Resize((sinc ? kSincDryDelay : kCubicDryDelay) + tape);
  }
  NoteSizes();
}

// --- preparation and state -------------------------------------------------------------

int32_t OndrelAudioEffectPlugin::Prepare(int32_t channels, double rate) {
  ReleaseHeld();
  MModulationPluginBase::Prepare(std::clamp(channels, 0, static_cast<int32_t>(kChannels)), rate);
  maxRangeSamples = rate * kMaxRangeSeconds;
  const int32_t longestSweepLine = static_cast<int32_t>(2.0 * (std::floor(maxRangeSamples) + 1.0) + kSincWindow);
  const int32_t longestDry = kSincDryDelay + static_cast<int32_t>(maxRangeSamples);
  const int32_t longestPreDelay = static_cast<int32_t>(rate * kMaxDelaySeconds) + 1;
  for (int32_t c = 0; c < channelCount; ++c) {
    ClearChannel(c);
    ReserveLine(modulatedLines[c], longestSweepLine);
    ReserveLine(dryLines[c], longestDry);
    ReserveLine(preDelayLines[c], longestPreDelay);
  }
  // The sweep starts again from the oscillator's phase.
  phaseLeft_ = std::numeric_limits<double>::quiet_NaN();
  rangeSamples = 0.0;
  targetRangeSamples = 0.0;
  playedSincePrepare_ = false;
  saturationAsymmetry = 1.0;
  saturator.Setup(MWaveShaper::PadeTanh, 0.0);
  block_.blockerPole = FlangerBlockerPole(rate);
  block_.blockerGain = FlangerBlockerGain(block_.blockerPole);
  // Sized like the shape block, so that no block grows them.
  for (MSampleBlock& block : laneModulators) block.Ensure(maximumBlockSize);
  NoteSizes();
  return 0;
}

bool OndrelAudioEffectPlugin::LinesSized(int32_t c) const {
  return modulatedLines[c].GetQueued() >= 1 && preDelayLines[c].GetQueued() >= 1 && dryLines[c].GetQueued() >= 1;
}

void OndrelAudioEffectPlugin::ReleaseHeld() {
  if (heldChannel_ < 0) return;
  for (int32_t l = 0; l < heldLanes_; ++l) {
    const int32_t channel = heldChannel_ + l;
    const FlangerChannel& state = laneStates_[l];
    state.modulated.StoreTo(modulatedLines[channel]);
    StoreMoved(state.preDelay, preDelayLines[channel]);
    StoreMoved(state.dry, dryLines[channel]);
    lowPassStates[channel].words[0] = state.lowPassZ1;
    lowPassStates[channel].words[2] = state.lowPassZ2;
    highPassStates[channel].words[0] = state.highPassZ1;
    highPassStates[channel].words[2] = state.highPassZ2;
    blockerStates_[channel][0] = state.fedBlocker;
    blockerStates_[channel][1] = state.wetBlocker;
    blockerStates_[channel][2] = state.loopBlocker;
  }
  heldChannel_ = -1;
}

void OndrelAudioEffectPlugin::NoteSizes() {
  uint32_t sized = 0;
  for (int32_t c = 0; c < kChannels; ++c) sized |= LinesSized(c) ? 1u << c : 0u;
  sizedChannels_ = sized;
}

void OndrelAudioEffectPlugin::ClearChannel(int32_t c) {
  ReleaseHeld();
  // Every load prepares all band effects, most of them silent already.
  if ((channelsRan_ >> c & 1u) == 0) return;
  channelsRan_ &= ~(1u << c);
  ZeroLine(modulatedLines[c]);
  ZeroLine(preDelayLines[c]);
  ZeroLine(dryLines[c]);
  lowPassStates[c].Release();
  highPassStates[c].Release();
  for (double& word : lowPassStates[c].words) word = 0.0;
  for (double& word : highPassStates[c].words) word = 0.0;
  blockerStates_[c][0] = blockerStates_[c][1] = blockerStates_[c][2] = FlangerBlockerState{};
}

int32_t OndrelAudioEffectPlugin::IsSilent() {
  if (channelCount < 1) return 1;
  // The lines are being resized elsewhere: not known to be silent.
  MTryLockGuard guard(lockRef);
  if (!guard.Held()) return 0;
  for (int32_t c = 0; c < channelCount; ++c) {
    const MAudioFilters::Vibrato<float>& line = modulatedLines[c];
    const float* data = line.GetData();
    float peak = 0.0f;
    for (int32_t i = 0; i < line.GetQueued(); ++i) peak = std::max(peak, std::fabs(data[i]));
    if (static_cast<double>(peak) >= 1e-20) return 0;
  }
  return 1;
}

bool OndrelAudioEffectPlugin::Load(MXMLItem& item) {
  const bool result = MModulationPluginBase::Load(item);
  if (item.HasAttribute("parameterRange")) {
    MPluginParameter& range = parameters[Range];
    range.asFloat.value = MString::ToDouble(item.GetAttributeOrDefault("parameterRange", MString())) * 0.04;
    // Old values beyond today's range would size the sweep from nonsense.
    range.ClampValue();
    Recalculate();
  }
  return result;
}

// --- audio thread ------------------------------------------------------------------------

void OndrelAudioEffectPlugin::Process(const MPluginProcessingInfo* hostTime, float* const* inputs,
                                      float* const* outputs, int32_t n) {
  if (n > maximumBlockSize && maximumBlockSize > 0) {
    ProcessInPieces(hostTime, inputs, outputs, n);
    return;
  }
  ProcessPiece(hostTime, inputs, outputs, n);
}

void OndrelAudioEffectPlugin::ProcessInPieces(const MPluginProcessingInfo* hostTime, float* const* inputs,
                                              float* const* outputs, int32_t n) {
  // Longer than prepared for: in pieces, so that nothing grows here. The
  // ramps of the block finish within its first piece.
  float* in[kChannels] = {};
  float* out[kChannels] = {};
  for (int32_t offset = 0; offset < n; offset += maximumBlockSize) {
    for (int32_t c = 0; c < channelCount; ++c) {
      in[c] = inputs[c] + offset;
      out[c] = outputs[c] + offset;
    }
    ProcessPiece(hostTime, in, out, std::min(maximumBlockSize, n - offset));
  }
}

void OndrelAudioEffectPlugin::ProcessPiece(const MPluginProcessingInfo* hostTime, float* const* inputs,
                                           float* const* outputs, int32_t n) {
  // Only a try: while another thread stores a recalculation or a loaded
  // shape the block is silent, and the oscillator moves on at the next one.
  MTryLockGuard guard(lockRef, lockHeldRef != nullptr && lockHeldRef->Load());
  if (!guard.Held()) {
    for (int32_t c = 0; c < channelCount; ++c) std::fill_n(outputs[c], n, 0.0f);
    DeferAdvance(n);
    return;
  }
  ApplyDeferredPosition();
  channelsRan_ |= (1u << channelCount) - 1u;
  MBlockRampState* rampState = info.rampStateRef;
  FollowPhase(hostTime, rampState, n);
  // The sweep runs on the grid that keeps its sums exact, in a phase of its
  // own: it follows the oscillator's phase where something other than the
  // last block set that (a reset, the host's time, an advance), and goes
  // on by its own steps otherwise.
  if (std::bit_cast<uint64_t>(phase) != std::bit_cast<uint64_t>(phaseLeft_)) sweepPhase_ = OnPhaseGrid(phase);
  sweepStep_ = OnPhaseGrid(increment);
  shapeChanged = shape->RecalculateIfNeeded() && playedSincePrepare_ ? 1 : 0;
  if (!playedSincePrepare_) {
    ResetParameterRamps();
    playedSincePrepare_ = true;
  }

  const double phaseDifference = OnPhaseGrid(parameters[PhaseDifference].GetEffectiveFloat());
  const double saturation = parameters[Saturation].GetEffectiveFloat();

  FlangerBlock& block = block_;
  const bool steady = TakeBlock(block, n);
  block.saturation = saturation;
  block.saturationComplement = 1.0 - saturation;
  const bool sinc = rampState != nullptr && rampState->sinc.Load() != 0;

  ChooseLoops(block, steady, sinc, saturation);
  RunChannels(block, inputs, outputs, n, phaseDifference);
  // Inside one cycle the remainder is the sum itself, as fmod would give it.
  const double advanced = n * increment + phase;
  phase = std::fabs(advanced) < 1.0 ? advanced : std::fmod(advanced, 1.0);
  const double swept = n * sweepStep_ + sweepPhase_;
  sweepPhase_ = std::fabs(swept) < 1.0 ? swept : std::fmod(swept, 1.0);
  phaseLeft_ = phase;
}

void OndrelAudioEffectPlugin::ChooseLoops(const FlangerBlock& block, bool steady, bool sinc, double saturation) {
  // A block without ramps whose selectors' inputs have the bits of the
  // block that chose the loops (selectorFlags_ set by a block without
  // ramps) keeps them untested: its ramps' steps are 0 like that block's.
  const uint32_t flags = kSelectorsKept | (sinc ? 1u : 0u) | (dryDelayed != 0 ? 2u : 0u);
  const uint64_t saturationBits = std::bit_cast<uint64_t>(saturation);
  const uint64_t stepBits = std::bit_cast<uint64_t>(rangeStep);
  const uint64_t jetBits = std::bit_cast<uint64_t>(block.jet.start);
  if (steady && flags == selectorFlags_ &&
      ((saturationBits ^ selectorSaturation_) | (stepBits ^ selectorStep_) | (jetBits ^ selectorJet_)) == 0)
    return;
  const int32_t index = FlangerSelectors{sinc,
                                         dryDelayed != 0,
                                         std::fabs(saturation) >= kTiny,
                                         std::fabs(rangeStep) >= kTiny,
                                         block.depth.step != 0.0,
                                         std::fabs(block.jet.start) >= kTiny || std::fabs(block.jet.step) >= kTiny}
                            .Index();
  // The tables and the processor stay: a choice holds for its index.
  if (index != loopIndex_) {
    const FlangerSelectors selectors = FlangerSelectors::FromIndex(index);
    loop_ = SelectFlangerLoop(selectors);
    laneLoop_ = SelectFlangerLaneLoop(selectors);
    loopIndex_ = index;
  }
  selectorFlags_ = steady ? flags : 0u;
  selectorSaturation_ = saturationBits;
  selectorStep_ = stepBits;
  selectorJet_ = jetBits;
}

void OndrelAudioEffectPlugin::RunChannels(const FlangerBlock& block, float* const* inputs, float* const* outputs,
                                          int32_t n, double phaseDifference) {
  const bool gliding = FlangerSelectors::FromIndex(loopIndex_).gliding;
  const FlangerLoop loop = loop_;
  const FlangerLaneLoop laneLoop = laneLoop_;

  double offset = phaseDifference < 0.0 ? -8.0 * phaseDifference : 0.0;
  double lastRange = rangeSamples;
  double lastStep = rangeStep;
  FlangerChannel* const channelPointers[kFlangerLanes] = {&laneStates_[0], &laneStates_[1]};
  const uint32_t sized = sizedChannels_;
  int32_t c = 0;
  while (c < channelCount) {
    if ((sized >> c & 1u) == 0) {
      // Prepared without the recalculation that sizes the lines: dry.
      offset += phaseDifference;
      if (outputs[c] != inputs[c]) std::copy_n(inputs[c], n, outputs[c]);
      ++c;
      continue;
    }
    const double* lfo[kFlangerLanes];
    double channelPhases[kFlangerLanes];
    double range = rangeSamples;
    double step = rangeStep;
    // The loop blocker runs in the one-channel loops alone.
    if (laneLoop != nullptr && !block.loopBlocking && c + 1 < channelCount && (sized >> (c + 1) & 1u) != 0 &&
        !CrossesChannels(inputs, outputs, c, n)) {
      LoadChannels<kFlangerLanes>(c, phaseDifference, n, offset, lfo, channelPhases);
      // A block of modulator values per lane; the lane loops clamp as they read.
      FillModulatorBlocks(c, channelPhases[0], channelPhases[1], sweepStep_, n, laneModulators, lfo);
      const uint32_t finite =
          laneLoop(block, channelPointers, lfo, channelPhases, range, step, inputs + c, outputs + c, n);
      StoreChannels<kFlangerLanes>(c, finite, outputs, n);
      c += kFlangerLanes;
    } else {
      LoadChannels<1>(c, phaseDifference, n, offset, lfo, channelPhases);
      const bool finite = loop(block, laneStates_[0], lfo[0], channelPhases[0], range, step, inputs[c], outputs[c], n);
      StoreChannels<1>(c, finite ? 1u : 0u, outputs, n);
      ++c;
    }
    lastRange = range;
    lastStep = step;
  }
  if (gliding) {
    rangeSamples = lastRange;
    rangeStep = lastStep;
  }
}

void OndrelAudioEffectPlugin::FollowPhase(const MPluginProcessingInfo* hostTime, MBlockRampState* rampState,
                                          int32_t n) {
  if (rampState != nullptr) {
    const int32_t group = rampState->synchronizePhase.Load() != 0 ? 0 : info.phaseGroup;
    if (group >= 0 && TrackIncrementChange(rampState->ramps, group, phase, increment, n)) {
      parameters[rateIndex].asFloat.value = std::log10(sampleRate * increment);
      NotifyParameterChanged(rateIndex);
    }
  }
  // Off, the host's time moves nothing: the call is left out.
  if (hostTime != nullptr && hostSync.enabled.load(std::memory_order_relaxed)) {
    if (midiReset.resetEnabled) {
      double phaseCopy = phase;
      hostSync.ApplyHostTime(*hostTime, phaseCopy, increment, sampleRate);
    } else {
      hostSync.ApplyHostTime(*hostTime, phase, increment, sampleRate);
    }
  }
}

bool OndrelAudioEffectPlugin::TakeBlock(FlangerBlock& block, int32_t n) {
  MPluginParameter& depth = parameters[Depth];
  MPluginParameter& feedback = parameters[Feedback];
  MPluginParameter& jet = parameters[Jet];
  MPluginParameter& jetPhase = parameters[JetPhase];
  const double depthValue = depth.asFloat.value.Load(), depthBefore = depth.asFloat.previousValue.Load();
  const double feedbackValue = feedback.asFloat.value.Load(), feedbackBefore = feedback.asFloat.previousValue.Load();
  const double jetValue = jet.asFloat.value.Load(), jetBefore = jet.asFloat.previousValue.Load();
  const double phaseValue = jetPhase.asFloat.value.Load(), phaseBefore = jetPhase.asFloat.previousValue.Load();
  const auto differ = [](double a, double b) { return std::bit_cast<uint64_t>(a) ^ std::bit_cast<uint64_t>(b); };
  // Mostly every record holds the bits of the last block: no ramp, with one
  // test (for equal bits TakeRamp finds none either).
  const bool steady = (differ(depthValue, depthBefore) | differ(feedbackValue, feedbackBefore) |
                       differ(jetValue, jetBefore) | differ(phaseValue, phaseBefore)) == 0;
  if (steady) {
    block.SetDepth(FlangerRamp{depthValue, 0.0});
    block.feedback = FlangerRamp{feedbackValue, 0.0};
    block.jet = FlangerRamp{jetValue, 0.0};
    block.jetPhase = FlangerRamp{OnPhaseGrid(phaseValue), 0.0};
  } else {
    block.SetDepth(TakeRamp(depth, depthValue, depthBefore, n));
    block.feedback = TakeRamp(feedback, feedbackValue, feedbackBefore, n);
    block.jet = TakeRamp(jet, jetValue, jetBefore, n);
    block.jetPhase = TakeRamp(jetPhase, phaseValue, phaseBefore, n);
  }
  // A ramp from or to a full end runs between the bounded ends instead.
  const double start = block.feedback.start;
  if (std::fabs(start) >= 1.0 || std::fabs(feedbackValue) >= 1.0) {
    const double from = FlangerLoopGain(start);
    const double to = FlangerLoopGain(feedbackValue);
    block.feedback = FlangerRamp{from, n > 0 && block.feedback.step != 0.0 ? (to - from) / n : 0.0};
  }
  const double end = block.feedback.start + block.feedback.step * n;
  block.loopBlocking = std::max(std::fabs(block.feedback.start), std::fabs(end)) > kFlangerLoopBlockStart;
  block.asymmetry = saturationAsymmetry;
  block.increment = sweepStep_;
  block.shape = shape->GetTable();
  block.targetRange = targetRangeSamples;
  return steady;
}

template <int32_t Lanes>
void OndrelAudioEffectPlugin::LoadChannels(int32_t c, double phaseDifference, int32_t n, double& offset,
                                           const double** lfo, double* channelPhases) {
#pragma GCC unroll 2
  for (int32_t l = 0; l < Lanes; ++l) {
    channelPhases[l] = sweepPhase_ + offset;
    offset += phaseDifference;
    if constexpr (Lanes == 1) {
      double* filled = const_cast<double*>(FillModulatorBlock(c, channelPhases[l], &sweepStep_, n, nullptr, nullptr));
      ClampBlock(filled, n, -1.0, 1.0);
      lfo[l] = filled;
    }
  }
  if (heldChannel_ == c && heldLanes_ == Lanes) return;
  ReleaseHeld();
#pragma GCC unroll 2
  for (int32_t l = 0; l < Lanes; ++l) {
    const int32_t channel = c + l;
    FlangerChannel& state = laneStates_[l];
    state.modulated = MVibratoRing::Of(modulatedLines[channel]);
    state.preDelay = MDelayRing::Of(preDelayLines[channel]);
    state.dry = MDelayRing::Of(dryLines[channel]);
    state.lowPassZ1 = lowPassStates[channel].words[0];
    state.lowPassZ2 = lowPassStates[channel].words[2];
    state.highPassZ1 = highPassStates[channel].words[0];
    state.highPassZ2 = highPassStates[channel].words[2];
    state.fedBlocker = blockerStates_[channel][0];
    state.wetBlocker = blockerStates_[channel][1];
    state.loopBlocker = blockerStates_[channel][2];
  }
}

template <int32_t Lanes>
void OndrelAudioEffectPlugin::StoreChannels(int32_t c, uint32_t finite, float* const* outputs, int32_t n) {
  // The ring positions and filter states stay with the lanes until ReleaseHeld.
  heldChannel_ = c;
  heldLanes_ = Lanes;
  if (finite == (1u << Lanes) - 1u) [[likely]]
    return;
  for (int32_t l = 0; l < Lanes; ++l) {
    if ((finite >> l & 1u) != 0) continue;
    // Runaway feedback (or a non-finite input) reached the line or the
    // output: the channel starts again from silence, and what it would have
    // sent out is silenced.
    const int32_t channel = c + l;
    ClearChannel(channel);
    float* out = outputs[channel];
    for (int32_t k = 0; k < n; ++k)
      if (!std::isfinite(out[k])) out[k] = 0.0f;
  }
}

// --- entry -------------------------------------------------------------------------------

VELLISANT_EXPORT int64_t OndrelAudioEffectPluginInterface(void* object, int32_t command, MPluginCallArgs& args) {
  return MPluginEntryFor<OndrelAudioEffectPlugin>(object, command, args);
}
