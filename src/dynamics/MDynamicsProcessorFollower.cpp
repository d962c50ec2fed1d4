/*
 * Turns a block of power values into a smoothed level, in place. Setup clamps the settings and
 * derives coefficients and function pointers into the processor; AttachSettings then ties a State
 * to that processor and sizes its window. Process detects the power, takes its root and runs an
 * attack or a release curve on each sample, while the time update refreshes the release
 * coefficient held in the State. The storage functions read and write the settings as XML, and
 * loaded values take effect only through a new Setup followed by AttachSettings.
 */
#include "dynamics/MDynamicsProcessorFollower.h"

#include "dsp/kernels/ProcessorFeatures.h"
#include "dsp/kernels/VectorKernels.h"
#include "dynamics/MDynamicsProcessorSideChain.h"
#include "platform/dsp/vector_ops.h"
#include "shapes/envelope/ShapedSteps.h"
#include "streams/xml/MXMLItem.h"

#include <cmath>
#include <cstring>

namespace platform = vellisant::platform;

using State = MDynamicsProcessorFollower::State;
using TimeParameters = MDynamicsProcessorFollower::MAttackReleaseProcessor::TimeParameters;

namespace {

// The silence floor added after the square root: keeps the logarithmic
// curves away from ln 0.
constexpr float kFloor = 1e-15f;

// One-pole coefficient: after the given time, 1/e of the distance to the input is left. 0.01 s at
// 44100 Hz is 441 samples and gives about 0.99773. A time or a rate of zero gives 0, which makes a
// plain curve jump to the input at once.
double Coefficient(double seconds, double rate) {
  const double samples = seconds * rate;
  return std::fabs(samples) < 1e-50 ? 0.0 : std::exp(-1.0 / samples);
}

// The same law for times already held in samples, as the automatic release modes keep them.
double CoefficientOfSamples(double samples) { return std::fabs(samples) < 1e-50 ? 0.0 : std::exp(-1.0 / samples); }

// --- curves: y is the level, x the input, c the coefficient -----------------

void LinearCurve(State& s, const double& x, const double& c) { s.level = x + c * (s.level - x); }

void LogarithmicCurve(State& s, const double& x, const double& c) {
  s.level = std::exp((1.0 - c) * std::log(x) + c * std::log(s.level));
}

// Interpolates the squares, which falls more slowly than a linear step: from 1 towards 0 with c =
// 0.5 the level is 0.707, where LinearCurve gives 0.5.
void PowerCurve(State& s, const double& x, const double& c) {
  const double y = s.level;
  s.level = std::sqrt(x * x + c * (y * y - x * x));
}

// Interpolates the roots, which falls faster than a linear step: from 1 towards 0 with c = 0.5 the
// level is 0.25.
void SquareRootCurve(State& s, const double& x, const double& c) {
  const double r = std::sqrt(x);
  const double v = r + c * (std::sqrt(s.level) - r);
  s.level = v * v;
}

// exp((1 - w) ln y + w ln x), w = min(g (1 - c), 1): clamped from above only.
inline void AdaptiveLogarithmic(State& s, double x, double c, double g) {
  // g speeds up the plain logarithmic step: c = 0.9 and g = 2 move 0.2 of the way instead of 0.1.
  // A weight above 1 would overshoot the input. The lower end needs no clamp because the callers
  // pass a positive g.
  double w = g * (1.0 - c);
  if (w > 1.0) w = 1.0;
  s.level = std::exp((1.0 - w) * std::log(s.level) + w * std::log(x));
}

void MediumAttackCurve(State& s, const double& x, const double& c) {
  AdaptiveLogarithmic(s, x, c, (x - s.level) + 0.9);
}

// Mirror of the medium attack: it runs with x at or below the level, so the gap is never negative
// and a deep drop releases faster.
void FastestReleaseCurve(State& s, const double& x, const double& c) {
  AdaptiveLogarithmic(s, x, c, (s.level - x) + 0.9);
}

// The gap counts four times: from 0.5 to 1.0, g is 2.9 where the medium attack has 1.4.
void ExtremeAttackCurve(State& s, const double& x, const double& c) {
  AdaptiveLogarithmic(s, x, c, 4.0 * (x - s.level) + 0.9);
}

void ExtremeReleaseCurve(State& s, const double& x, const double& c) {
  // The lower limit of 0.9 holds for gaps up to about 0.095. Squaring then gives 0.81 for small
  // gaps and 7.84 for a gap of 1, so large drops release far faster than small ones.
  double g = 2.1 * (s.level - x) + 0.7;
  if (g < 0.9) g = 0.9;
  AdaptiveLogarithmic(s, x, c, g * g);
}

// The custom curves reach their shape through s.processor, so AttachSettings has to set that
// pointer before they run.
void CustomAttackCurve(State& s, const double& x, const double& c) {
  s.level = ShapedAttackStepLinear(s.processor->customAttackComputer, s.level, x, c);
}

void CustomReleaseCurve(State& s, const double& x, const double& c) {
  s.level = ShapedReleaseStepLinear(s.processor->customReleaseComputer, s.level, x, c);
}

// Shares the attack computer with the linear variant; only the step function differs.
void CustomLogAttackCurve(State& s, const double& x, const double& c) {
  s.level = ShapedAttackStepLog(s.processor->customAttackComputer, s.level, x, c);
}

void CustomLogReleaseCurve(State& s, const double& x, const double& c) {
  s.level = ShapedReleaseStepLog(s.processor->customReleaseComputer, s.level, x, c);
}

// Setup picks the attack by one mode and the release by another, so the two halves of a row need
// not be used together. The row order has to match the numeric values of Mode.
struct CurvePair {
  MDynamicsProcessorFollower::MAttackReleaseProcessor::Curve attack;
  MDynamicsProcessorFollower::MAttackReleaseProcessor::Curve release;
};

// By mode, Slowest to Custom (logarithmic).
constexpr CurvePair kCurves[8] = {
    {LogarithmicCurve, PowerCurve},          {SquareRootCurve, LinearCurve},
    {MediumAttackCurve, SquareRootCurve},    {LinearCurve, LogarithmicCurve},
    {PowerCurve, FastestReleaseCurve},       {ExtremeAttackCurve, ExtremeReleaseCurve},
    {CustomAttackCurve, CustomReleaseCurve}, {CustomLogAttackCurve, CustomLogReleaseCurve},
};

// --- release time updates ------------------------------------------------------

void NoTimeUpdate(const TimeParameters&, State&) {}

// Counts the calls; true on every 16th.
inline bool UpdateDue(State& s) {
  // The counter lives in the State and carries over between blocks, so the update rhythm does not
  // depend on the block size.
  if (++s.updateCounter < 16) return false;
  s.updateCounter = 0;
  return true;
}

// Times in samples; the step in samples per update.
void ProportionalStepUpdate(const TimeParameters& p, State& s) {
  if (!UpdateDue(s)) return;
  // The time drifts in proportion to the distance from the threshold: with a step of 16, level 0.8
  // and threshold 0.5 it grows by 4.8 samples per update.
  double t = s.adaptiveTime + p.timeStep * (s.level - p.threshold);
  // Only the bound in the direction of travel is tested. From a reset time of 0, a loud signal
  // climbs gradually, while a quiet one goes straight up to attackTime.
  if (s.level > p.threshold) {
    if (t > p.releaseTime) t = p.releaseTime;
  } else if (t < p.attackTime) {
    t = p.attackTime;
  }
  s.adaptiveTime = t;
  s.releaseCoefficient = CoefficientOfSamples(t);
}

void ConstantStepUpdate(const TimeParameters& p, State& s) {
  if (!UpdateDue(s)) return;
  double t;
  // Moves by the full step whatever the distance; a level equal to the threshold counts as below
  // it.
  if (s.level > p.threshold) {
    t = s.adaptiveTime + p.timeStep;
    if (t > p.releaseTime) t = p.releaseTime;
  } else {
    t = s.adaptiveTime - p.timeStep;
    if (t < p.attackTime) t = p.attackTime;
  }
  s.adaptiveTime = t;
  s.releaseCoefficient = CoefficientOfSamples(t);
}

// Times in seconds from here on.
void SquareRootLawUpdate(const TimeParameters& p, State& s) {
  if (!UpdateDue(s)) return;
  // Starts at the attack time and adds the span to the release time, weighted by the root of the
  // scaled excess. Attack 0.01, release 0.11, threshold 0.2 and level 0.4: the excess scales to
  // 0.25, its root is 0.5, and the time is 0.06 s.
  double t = p.attackTime;
  if (s.level > p.threshold) t += p.timeStep * std::sqrt((s.level - p.threshold) * p.timeSlope);
  // With a release shorter than the attack, levels far above full scale
  // would drive the time below zero and the coefficient above 1.
  if (t < 0.0) t = 0.0;
  s.releaseCoefficient = Coefficient(t, p.sampleRate);
}

void LinearLawUpdate(const TimeParameters& p, State& s) {
  if (!UpdateDue(s)) return;
  double t = p.attackTime;
  // At or below the threshold the time stays at its base value. With attack 0.01, release 0.11 and
  // threshold 0.5 the slope is 0.2, so level 0.75 gives 0.01 + 0.2 * 0.25 = 0.06 s.
  if (s.level > p.threshold) {
    const double above = s.level - p.threshold;
    t += p.timeSlope * (above < 1.0 ? above : 1.0);
  }
  // A negative slope can take the time below zero, and a negative time would give a coefficient
  // above 1, making the level run away from the input. The floor is 0.1 ms.
  if (t <= 0.0001) t = 0.0001;
  s.releaseCoefficient = Coefficient(t, p.sampleRate);
}

void LinearLawWithoutThresholdUpdate(const TimeParameters& p, State& s) {
  if (!UpdateDue(s)) return;
  // With a threshold of 0 the slope is exactly the span between the two times. The capped level
  // keeps the result between them, so this variant needs no floor.
  const double t = p.attackTime + p.timeSlope * (s.level < 1.0 ? s.level : 1.0);
  s.releaseCoefficient = Coefficient(t, p.sampleRate);
}

// Not a number gives the default, a negative value 0, and plus infinity the upper limit. The NaN
// test comes first because both comparisons are false for NaN and would let it through.
double ClampTime(double t, double defaultValue, double high) {
  if (std::isnan(t)) return defaultValue;
  return t < 0.0 ? 0.0 : (t > high ? high : t);
}

}  // namespace

// --- set-up -------------------------------------------------------------------

MDynamicsProcessorFollower::MAttackReleaseProcessor::MAttackReleaseProcessor()
    : timeUpdate(NoTimeUpdate), attackCurve(kCurves[3].attack), releaseCurve(kCurves[3].release) {
  // The three function pointers are set in the initialiser list so that they can be called even
  // before the first Setup; here the custom shapes get their flat default.
  MDynamicsProcessorFollower::ResetCustomShapes(*this);
}

void MDynamicsProcessorFollower::ClampSettings(Settings& s) {
  const Settings defaults;
  // An unusable rate becomes 0 and not a default. All times then amount to zero samples, so the
  // coefficients derived from them are 0.
  if (!(std::isfinite(s.sampleRate) && s.sampleRate > 0.0)) s.sampleRate = 0.0;
  s.attack = ClampTime(s.attack, defaults.attack, kMaxTime);
  s.release = ClampTime(s.release, defaults.release, kMaxTime);
  s.peakHold = ClampTime(s.peakHold, defaults.peakHold, kMaxTime);
  s.rmsLength = ClampTime(s.rmsLength, defaults.rmsLength, kMaxRMSLength);
  s.autoReleaseSpeed = ClampTime(s.autoReleaseSpeed, defaults.autoReleaseSpeed, kMaxAutoReleaseSpeed);
  s.threshold = ClampTime(s.threshold, defaults.threshold, kMaxThreshold);
  // The value later indexes kCurves, so a number outside the enumeration has to be caught here.
  const auto mode = [](Mode m) {
    const int32_t v = static_cast<int32_t>(m);
    return v >= 0 && v <= static_cast<int32_t>(Mode::CustomLogarithmic) ? m : Mode::Fast;
  };
  s.attackMode = mode(s.attackMode);
  s.releaseMode = mode(s.releaseMode);
  const int32_t release = static_cast<int32_t>(s.releaseTimeMode);
  if (release < 0 || release > static_cast<int32_t>(ReleaseTimeMode::Opto)) s.releaseTimeMode = ReleaseTimeMode::Manual;
}

bool MDynamicsProcessorFollower::MAttackReleaseProcessor::SetUpFrom(const Settings& s) const noexcept {
  // Both sides are already clamped. A field added to Settings has to be compared here too, or a
  // change to it alone would be ignored by Setup.
  const Settings& d = setUpFrom_;
  // Compares bit patterns. 0.0 and -0.0 count as different, which costs no more than a repeated
  // set-up.
  const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof(a)) == 0; };
  return setUp_ && same(s.sampleRate, d.sampleRate) && same(s.attack, d.attack) && same(s.release, d.release) &&
         same(s.autoReleaseSpeed, d.autoReleaseSpeed) && same(s.threshold, d.threshold) &&
         same(s.rmsLength, d.rmsLength) && same(s.peakHold, d.peakHold) && s.trueRMS == d.trueRMS &&
         s.releaseTimeMode == d.releaseTimeMode && s.attackMode == d.attackMode && s.releaseMode == d.releaseMode;
}

void MDynamicsProcessorFollower::MAttackReleaseProcessor::Setup(const Settings& given) {
  // Works on a copy, so the caller's settings keep their unclamped values.
  Settings s = given;
  MDynamicsProcessorFollower::ClampSettings(s);
  // Every load sets the follower up again, mostly from the settings of the
  // last time, which derive the same fields; a custom shape may have moved.
  const bool custom = static_cast<int32_t>(s.attackMode) >= static_cast<int32_t>(Mode::Custom) ||
                      static_cast<int32_t>(s.releaseMode) >= static_cast<int32_t>(Mode::Custom);
  if (!custom && SetUpFrom(s)) return;
  // With a custom shape the record is marked as not reusable, so the next call derives everything
  // again.
  setUp_ = !custom;
  setUpFrom_ = s;
  const double r = s.sampleRate;

  sampleRate = r;
  // The curve takes the attack as given; the adaptive laws at least 1 ms.
  attackCoefficient = Coefficient(s.attack, r);
  timeParameters.attackTime = s.attack > 0.001 ? s.attack : 0.001;
  timeParameters.releaseTime = s.release;
  timeParameters.threshold = s.threshold;
  timeParameters.sampleRate = r;

  rmsLengthSamples = s.rmsLength * r;
  trueRMS = s.trueRMS;
  // A length of zero samples selects plain peak detection in Process.
  noRMSWindow = std::fabs(rmsLengthSamples) < 1e-50;
  if (!noRMSWindow && !trueRMS) {
    rmsSmoothing = CoefficientOfSamples(rmsLengthSamples);
    // The two weights add up to 1, so a constant power settles at its own value.
    rmsInputWeight = 1.0 - rmsSmoothing;
  }
  // Applied to the power, before the root is taken, so the held level falls by the root of this
  // factor per sample.
  holdCoefficient = Coefficient(s.peakHold, r);

  const int32_t attackMode = static_cast<int32_t>(s.attackMode);
  const int32_t releaseMode = static_cast<int32_t>(s.releaseMode);
  // The comparison covers both custom modes because they are the last two; a mode added after them
  // would be treated as custom as well.
  if (attackMode >= static_cast<int32_t>(Mode::Custom)) customAttackComputer.SetEnvelope(customAttackShape);
  if (releaseMode >= static_cast<int32_t>(Mode::Custom)) customReleaseComputer.SetEnvelope(customReleaseShape);
  attackCurve = kCurves[attackMode].attack;
  releaseCurve = kCurves[releaseMode].release;

  releaseTimeMode = s.releaseTimeMode;
  TimeParameters& t = timeParameters;
  const bool flatThreshold = std::fabs(s.threshold) < 1e-50;
  switch (releaseTimeMode) {
    case ReleaseTimeMode::Manual:
      // Nothing updates the coefficient in this mode. AttachSettings copies the fixed one into the
      // State, so a changed release time needs that call as well.
      timeUpdate = NoTimeUpdate;
      fixedReleaseCoefficient = Coefficient(s.release, r);
      break;
    case ReleaseTimeMode::Automatic:
    case ReleaseTimeMode::AutomaticFast:
      timeUpdate = releaseTimeMode == ReleaseTimeMode::Automatic ? ProportionalStepUpdate : ConstantStepUpdate;
      // These two updates add steps in samples, so the limits are converted as well. Both times
      // were assigned afresh above, so repeated set-ups do not multiply them twice.
      t.attackTime *= r;
      t.releaseTime *= r;
      // An update comes once in 16 samples, so autoReleaseSpeed is the change in release time, in
      // samples, per sample processed.
      t.timeStep = 16.0 * s.autoReleaseSpeed;
      t.timeSlope = -t.timeStep;
      break;
    case ReleaseTimeMode::Linear1:
      timeUpdate = SquareRootLawUpdate;
      // Maps the range from threshold to full scale onto 0 to 1 before the root is taken.
      t.timeSlope = 1.0 / (1.0 - s.threshold);
      t.timeStep = t.releaseTime - t.attackTime;
      break;
    case ReleaseTimeMode::Linear2:
      timeUpdate = flatThreshold ? LinearLawWithoutThresholdUpdate : LinearLawUpdate;
      t.timeSlope = (t.releaseTime - t.attackTime) / (1.0 - s.threshold);
      break;
    case ReleaseTimeMode::Opto: {
      timeUpdate = flatThreshold ? LinearLawWithoutThresholdUpdate : LinearLawUpdate;
      // Saved before attackTime is overwritten. The base is now the release time and the slope
      // leads towards the attack: with attack 0.01, release 0.11 and threshold 0, level 0.5 gives
      // 0.11 - 0.1 * 0.5 = 0.06 s. Louder signals thus release faster when the release is the
      // longer time.
      const double attack = t.attackTime;
      t.attackTime = t.releaseTime;
      t.timeSlope = (attack - t.releaseTime) / (1.0 - s.threshold);
      break;
    }
  }
}

void MDynamicsProcessorFollower::SetDefaultSettings(Settings& settings) {
  // The rate is carried across the reset, since it is not among the values that StoreSettings
  // keeps.
  const double rate = settings.sampleRate;
  settings = Settings();
  settings.sampleRate = rate;
}

void MDynamicsProcessorFollower::AttachSettings(MAttackReleaseProcessor& processor, State& state) {
  state.updateCounter = 0;
  // The State keeps a plain pointer, so the processor has to stay at its address for as long as
  // the State is used with the custom curves.
  state.processor = &processor;
  if (!processor.noRMSWindow && processor.trueRMS) state.window.SetLength(processor.rmsLengthSamples);
  // In the other modes the State keeps its previous coefficient until the first update, on the
  // 16th sample.
  if (processor.releaseTimeMode == ReleaseTimeMode::Manual)
    state.releaseCoefficient = processor.fixedReleaseCoefficient;
}

void MDynamicsProcessorFollower::ResetState(State& state) {
  state.detected = 0.0;
  state.level = 0.0;
  state.blockMaximum = 0.0;
  // In Manual mode only AttachSettings restores this value, so it has to be called after a reset.
  state.releaseCoefficient = 0.0;
  state.adaptiveTime = 0.0;
  state.updateCounter = 0;
}

void MDynamicsProcessorFollower::ResetCustomShapes(MAttackReleaseProcessor& processor) {
  for (MEnvelope* shape : {&processor.customAttackShape, &processor.customReleaseShape}) {
    // Clearing first keeps repeated resets from piling up end points.
    shape->ClearPoints();
    shape->MinY = 0.0;
    shape->MaxY = 4.0;
    shape->AddEndPoints(1.0, 1.0);
  }
}

// --- audio thread: no allocation, no blocking -----------------------------------

namespace {

// The larger of a and b, a only when strictly greater.
inline double Larger(double a, double b) { return a > b ? a : b; }

// A power that is not a finite number counts as silence: one bad sample
// would otherwise poison the running sum or the level for good.
inline double Power(float v) { return std::isfinite(v) ? static_cast<double>(v) : 0.0; }

}  // namespace

void MDynamicsProcessorFollower::Process(MAttackReleaseProcessor& p, State& st, float* x, int32_t n) {
  double d = st.detected;
  const double h = p.holdCoefficient;
  if (p.noRMSWindow) {
    for (int32_t i = 0; i < n; ++i) {
      // Peak hold: the larger of the new power and the decayed old one. From 1 with h = 0.5,
      // inputs of 0.2 give 0.5, 0.25, 0.2. With h = 0 the detector follows the input directly.
      d = Larger(Power(x[i]), h * d);
      x[i] = static_cast<float>(d);
    }
  } else if (p.trueRMS && st.window.GetLength() > 0) {
    // (Until AttachSettings sizes the window, the one-pole branch stands in.)
    MMovingAverage& w = st.window;
    float* data = w.GetData();
    const int32_t length = w.GetLength();
    int32_t position = w.position;
    double sum = w.sum;
    const double inverse = w.inverseLength;
    for (int32_t i = 0; i < n; ++i) {
      const float v = static_cast<float>(Power(x[i]));
      // The running sum drops the oldest value and takes in the newest, so the cost does not grow
      // with the window. The same float is stored and added, so exactly that value is subtracted
      // when it leaves.
      sum -= data[position];
      data[position] = v;
      sum += v;
      if (++position == length) position = 0;
      // Rounding can leave the sum slightly below zero; the comparison with the decayed value,
      // which is not negative, keeps the root below defined.
      d = Larger(sum * inverse, h * d);
      x[i] = static_cast<float>(d);
    }
    w.position = position;
    w.sum = sum;
  } else {
    // The input weight is applied to the whole block first, so the loop below adds x[i] unscaled.
    const float weight = static_cast<float>(p.rmsInputWeight);
    if (ProcessorFeatureFlags::SSE)
      ScaleFloatsSSE(x, n, weight);
    else
      ScaleFloats(x, n, weight);
    const double smoothing = p.rmsSmoothing;
    for (int32_t i = 0; i < n; ++i) {
      // The held value feeds the recursion too. With smoothing 0.9 and h = 0, a constant power of
      // 1 gives 0.1, 0.19, 0.271.
      d = Larger(smoothing * d + Power(x[i]), h * d);
      x[i] = static_cast<float>(d);
    }
  }
  st.detected = d;

  // Detection works on power and the curves on amplitude: 0.25 becomes 0.5.
  platform::sqrt_inplace_f32(x, n);
  platform::add_constant_inplace_f32(x, kFloor, n);
  // After ResetState the level is 0, and the logarithmic curves could never leave it; the floor
  // lifts it before the first step.
  st.level += static_cast<double>(kFloor);

  const MAttackReleaseProcessor::Curve attack = p.attackCurve;
  const MAttackReleaseProcessor::Curve release = p.releaseCurve;
  const MAttackReleaseProcessor::TimeUpdate update = p.timeUpdate;
  for (int32_t i = 0; i < n; ++i) {
    const double v = x[i];
    // An equal value takes the release branch, so the attack curves can rely on a gap above zero.
    if (v > st.level)
      attack(st, v, p.attackCoefficient);
    else
      release(st, v, st.releaseCoefficient);
    // Runs after the curve and sees the new level; a changed coefficient applies from the next
    // sample on.
    update(p.timeParameters, st);
    x[i] = static_cast<float>(st.level);
  }
  // Taken from the smoothed levels, not from the input; an empty block has no maximum and reports
  // 0.
  st.blockMaximum = n > 0 ? platform::max_f32(x, n) : 0.0;
}

// --- settings thread: storage ---------------------------------------------------

namespace {

MString Name(const char* text) { return MString(text); }

void SaveDecimal(MXMLItem& item, const char* name, double value) { item.SetDoubleAttribute(Name(name), value); }

void LoadDecimal(MXMLItem& item, const char* name, double& value) {
  // GetAttribute takes no name: it returns what the HasAttribute call just found, so no other
  // lookup may come between them. An absent attribute leaves the value as it was.
  if (item.HasAttribute(Name(name))) value = MString::ToDouble(item.GetAttribute());
}

}  // namespace

void MDynamicsProcessorFollower::StoreSettings(Settings& s, MXMLStoreContext& context) {
  if (context.current == nullptr) return;
  MXMLItem& item = *context.current;
  // Any mode other than 0 writes; 0 reads.
  if (context.mode != 0) {
    SaveDecimal(item, "Attack", s.attack);
    SaveDecimal(item, "Release", s.release);
    SaveDecimal(item, "AutoReleaseSpeed", s.autoReleaseSpeed);
    SaveDecimal(item, "Threshold", s.threshold);
    SaveDecimal(item, "RMSLength", s.rmsLength);
    SaveDecimal(item, "PeakHold", s.peakHold);
    item.SetIntAttribute(Name("TrueRMS"), s.trueRMS ? 1 : 0);
    // The enumerations are stored by name, so their numeric order may change without affecting
    // stored settings, but a renamed entry would no longer be found.
    item.SetAttribute(Name("ReleaseTimeMode"), MEnumNames<ReleaseTimeMode>::GetName(s.releaseTimeMode));
    item.SetAttribute(Name("AttackMode"), MEnumNames<Mode>::GetName(s.attackMode));
    item.SetAttribute(Name("ReleaseMode"), MEnumNames<Mode>::GetName(s.releaseMode));
    return;
  }
  LoadDecimal(item, "Attack", s.attack);
  LoadDecimal(item, "Release", s.release);
  LoadDecimal(item, "AutoReleaseSpeed", s.autoReleaseSpeed);
  LoadDecimal(item, "Threshold", s.threshold);
  LoadDecimal(item, "RMSLength", s.rmsLength);
  LoadDecimal(item, "PeakHold", s.peakHold);
  // Only the low byte counts: 1 reads as true and 256 as false.
  if (item.HasAttribute(Name("TrueRMS")))
    s.trueRMS = static_cast<uint8_t>(MString::ToInteger(item.GetAttribute(), 10)) != 0;
  if (item.HasAttribute(Name("ReleaseTimeMode")))
    s.releaseTimeMode = MEnumNames<ReleaseTimeMode>::ParseName(item.GetAttribute());
  if (item.HasAttribute(Name("AttackMode"))) s.attackMode = MEnumNames<Mode>::ParseName(item.GetAttribute());
  if (item.HasAttribute(Name("ReleaseMode"))) s.releaseMode = MEnumNames<Mode>::ParseName(item.GetAttribute());
  // Stored text can hold any number, so the result is brought into range before anyone uses it.
  ClampSettings(s);
}

void MDynamicsProcessorFollower::StoreAdvanced(MXMLStoreContext& envelope, Settings& settings,
                                               MAttackReleaseProcessor& processor,
                                               MDynamicsProcessorSideChain& sideChain) {
  if (envelope.current == nullptr) return;
  const MString advancedName("Advanced");
  // Tested before GetOrAddSubItem, which would create the element. Without it everything goes back
  // to defaults, so no values from the previous load remain.
  if (envelope.mode == 0 && !envelope.current->HasSubItem(advancedName)) {
    SetDefaultSettings(settings);
    ResetCustomShapes(processor);
    MDynamicsProcessorSideChain::SetDefaultFilterSettings(sideChain);
    sideChain.equalizer.Recalculate();
    return;
  }
  MXMLItem* advanced = envelope.current->GetOrAddSubItem(advancedName);
  // The settings and the side chain share this one element, so their attribute names must not
  // collide.
  MXMLStoreContext context(envelope.mode, advanced);
  StoreSettings(settings, context);

  // On loading, a missing shape element is created empty here; the check for shapes without points
  // further down then handles it.
  MXMLStoreContext attack(envelope.mode, advanced->GetOrAddSubItem(MString("CustomAttackShape")));
  processor.customAttackShape.Store(attack);
  MXMLStoreContext release(envelope.mode, advanced->GetOrAddSubItem(MString("CustomReleaseShape")));
  processor.customReleaseShape.Store(release);

  MDynamicsProcessorSideChain::Store(sideChain, context, true);
  // What follows only completes a load.
  if (envelope.mode != 0) return;

  // A stored shape without points (an element written before the custom
  // curves existed, or an empty one) would stop the custom curves dead:
  // it gets the flat default.
  for (MEnvelope* shape : {&processor.customAttackShape, &processor.customReleaseShape})
    if (shape->GetPointCount() == 0) {
      shape->MinY = 0.0;
      shape->MaxY = 4.0;
      shape->AddEndPoints(1.0, 1.0);
    }
  // Brings the equaliser up to date with the side chain values just loaded.
  sideChain.equalizer.Recalculate();
}

namespace {

// The position is the numeric value of the mode, so this order has to match kCurves.
const char* const kMAttackReleaseModeNames[] = {
    "Slowest", "Slow", "Medium", "Fast", "Fastest", "Extreme", "Custom", "Custom (logarithmic)",
};

// Index 3 is "Fast", the same fallback that ClampSettings uses.
constexpr MEnumTable kMAttackReleaseModeTable = {.names = kMAttackReleaseModeNames,
                                                 .nameCount = 8,
                                                 .count = 8,
                                                 .emptyValue = 3,
                                                 .missValue = 3,
                                                 .missError = nullptr};

// Two slots per name; the size has to grow with nameCount.
uint32_t gMAttackReleaseModeStorage[2 * 8];
// constinit guarantees initialisation without run-time code, so the table can be used from other
// static initialisers whatever their order.
constinit MEnumNameHash gMAttackReleaseModeNames(kMAttackReleaseModeTable, gMAttackReleaseModeStorage);

const char* const kMReleaseTimeModeNames[] = {
    "Manual", "Automatic", "Automatic fast", "Linear 1", "Linear 2", "Opto",
};

// Index 0 is "Manual", again in line with ClampSettings.
constexpr MEnumTable kMReleaseTimeModeTable = {
    .names = kMReleaseTimeModeNames, .nameCount = 6, .count = 6, .emptyValue = 0, .missValue = 0, .missError = nullptr};

uint32_t gMReleaseTimeModeStorage[2 * 6];
constinit MEnumNameHash gMReleaseTimeModeNames(kMReleaseTimeModeTable, gMReleaseTimeModeStorage);

}  // namespace

const MEnumNameHash& MEnumDeclaration<MAttackReleaseMode>::Names() noexcept { return gMAttackReleaseModeNames; }

const MEnumNameHash& MEnumDeclaration<MReleaseTimeMode>::Names() noexcept { return gMReleaseTimeModeNames; }
