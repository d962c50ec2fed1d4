/*
 * Compares the level follower with a second, plain implementation of the same formulas. Rig drives
 * the real code and Reference the plain one; both take a block of powers, detect with optional RMS
 * and hold, take the square root and move a level along an attack or release curve. Both keep
 * their state between blocks, so repeated runs act as one continuous signal. Rig also fixes the
 * order the follower needs: reset the state, set up the processor, then attach it to the state.
 * The later tests cover clamping and the stored XML form.
 */
#include "dynamics/MDynamicsProcessorFollower.h"
#include "dynamics/MDynamicsProcessorSideChain.h"
#include "streams/xml/MXMLItem.h"
#include "support/AllocationCounter.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace {

using Follower = MDynamicsProcessorFollower;
using Settings = Follower::Settings;
using Mode = Follower::Mode;
using ReleaseTimeMode = Follower::ReleaseTimeMode;

// One-pole coefficient for a time t in seconds at rate r: 0.01 s at 48000 Hz is 480 samples and
// gives exp(-1/480), about 0.998. A time of zero would divide by zero, so it gives 0, which makes
// a step land on its target at once.
double Coefficient(double t, double r) { return std::fabs(t * r) < 1e-50 ? 0.0 : std::exp(-1.0 / (t * r)); }

// The follower's formulas, written out plainly: detection, square root with
// the silence floor, the two curves and the release time law. The roundings
// to float mirror where the follower stores samples.
class Reference {
 public:
  // The shapes are borrowed, so they must outlive this object. They are read only in the two
  // custom modes and may stay null for the others.
  explicit Reference(const Settings& s, const MEnvelope* attackShape = nullptr, const MEnvelope* releaseShape = nullptr)
      : s_(s), attackShape_(attackShape), releaseShape_(releaseShape) {
    const double r = s.sampleRate;
    attackCoefficient_ = Coefficient(s.attack, r);
    hold_ = Coefficient(s.peakHold, r);
    // At least one slot is kept even for a length of zero, so the modulo and the division by the
    // window size stay defined.
    window_.assign(static_cast<size_t>(std::max(1.0, std::trunc(s.rmsLength * r))), 0.0f);
    smoothing_ = Coefficient(s.rmsLength, r);
    // The release time laws use an attack of at least 1 ms, while attackCoefficient_ above keeps
    // the raw time and can be 0.
    A_ = s.attack > 0.001 ? s.attack : 0.001;
    R_ = s.release;
    // In the other modes the coefficient stays 0 until the first update, so releases jump to the
    // input during the first 15 samples.
    if (s.releaseTimeMode == ReleaseTimeMode::Manual) releaseCoefficient_ = Coefficient(s.release, r);
  }

  // Detection does not depend on the level, so it can run over the whole block first. Window,
  // detected power, level and counter are members and carry over into the next call.
  std::vector<float> Run(std::vector<float> x) {
    const double r = s_.sampleRate;
    for (float& v : x) {
      double m = v;
      if (s_.rmsLength * r != 0.0) {
        if (s_.trueRMS) {
          // The oldest sample leaves the running sum before its slot is overwritten. The divisor
          // is the full window size from the start, so the zeros of a window that is still filling
          // count as silence.
          sum_ -= window_[position_];
          window_[position_] = v;
          sum_ += v;
          position_ = (position_ + 1) % window_.size();
          m = sum_ / double(window_.size());
        } else {
          // The pole feeds back detected_, the value after the hold stage, so smoothing and hold
          // share one memory.
          m = smoothing_ * detected_ + double(v * float(1.0 - smoothing_));
        }
      }
      // The held value decays by its coefficient until a larger power replaces it. With a hold of
      // 0 the right side is 0 and the power passes unchanged.
      detected_ = m > hold_ * detected_ ? m : hold_ * detected_;
      v = float(detected_);
    }
    // Without this floor the logarithmic curves could not leave a level of 0: log(0) is minus
    // infinity, and exp brings it back to 0.
    level_ += double(1e-15f);
    for (float& v : x) {
      // The floor on the input keeps log(x) finite in silence. The sum is formed in float, so for
      // ordinary amplitudes it rounds away.
      const double in = double(std::sqrt(v) + 1e-15f);
      if (in > level_)
        level_ = Attack(in);
      else
        level_ = Release(in);
      // The new coefficient is computed from the level just reached and therefore acts from the
      // next sample on.
      UpdateReleaseTime();
      v = float(level_);
    }
    return x;
  }

  double level_ = 0.0;
  double releaseCoefficient_ = 0.0;
  double adaptive_ = 0.0;

 private:
  // Moves from y towards x by the fraction w on a logarithmic scale, so equal steps are equal
  // ratios: from 1 to 0.01 with w = 0.5 gives 0.1. Both values must be above 0.
  static double LogStep(double y, double x, double w) { return std::exp((1 - w) * std::log(y) + w * std::log(x)); }
  // The gain g speeds up the step 1 - c. The cap at 1 stops the step at the target: with c = 0.9,
  // a gain of 4.5 gives w = 0.45, and a gain of 12 is held at 1.
  static double Adaptive(double y, double x, double c, double g) { return LogStep(y, x, std::min(g * (1 - c), 1.0)); }
  static double Custom(const MEnvelope* shape, double y, double x, double c, bool logarithmic) {
    // The shape is read at the distance still to go, and its square scales the step: a value of 2
    // makes the weight four times as large. The added 1e-10 keeps the level moving very slowly
    // where the shape is 0.
    const double v = shape->GetValueAt(std::fabs(x - y));
    const double w = std::min((v * v + 1e-10) * (1 - c), 1.0);
    return logarithmic ? LogStep(y, x, w) : y + (x - y) * w;
  }

  // Called only for an input above the level. The modes differ in the scale on which they
  // interpolate. From 0.25 to 1 with c = 0.5, the logarithm gives 0.5, the square root 0.5625, the
  // linear step 0.625 and the squares 0.729, so for a rise the logarithm is the slowest.
  double Attack(double x) const {
    const double y = level_, c = attackCoefficient_;
    switch (s_.attackMode) {
      case Mode::Slowest:
        return std::exp((1 - c) * std::log(x) + c * std::log(y));
      case Mode::Slow:
        return std::pow(std::sqrt(x) + c * (std::sqrt(y) - std::sqrt(x)), 2.0);
      case Mode::Medium:
        return Adaptive(y, x, c, (x - y) + 0.9);
      case Mode::Fast:
        return x + c * (y - x);
      case Mode::Fastest:
        return std::sqrt(x * x + c * (y * y - x * x));
      case Mode::Extreme:
        return Adaptive(y, x, c, 4 * (x - y) + 0.9);
      case Mode::Custom:
        return Custom(attackShape_, y, x, c, false);
      case Mode::CustomLogarithmic:
        return Custom(attackShape_, y, x, c, true);
    }
    return y;
  }

  // Uses the same scales as Attack in the opposite order, because a fall is quickest on the
  // logarithmic one. From 1 to 0.25 with c = 0.5, the squares give 0.729, the linear step 0.625,
  // the square root 0.5625 and the logarithm 0.5. An input equal to the level also comes here and
  // leaves it where it is, apart from rounding.
  double Release(double x) const {
    const double y = level_, c = releaseCoefficient_;
    switch (s_.releaseMode) {
      case Mode::Slowest:
        return std::sqrt(x * x + c * (y * y - x * x));
      case Mode::Slow:
        return x + c * (y - x);
      case Mode::Medium:
        return std::pow(std::sqrt(x) + c * (std::sqrt(y) - std::sqrt(x)), 2.0);
      case Mode::Fast:
        return std::exp((1 - c) * std::log(x) + c * std::log(y));
      case Mode::Fastest:
        return Adaptive(y, x, c, (y - x) + 0.9);
      case Mode::Extreme:
        // The gain is 0.9^2 = 0.81 close to the target and grows to 2.8^2 = 7.84 at a distance of
        // 1.
        return Adaptive(y, x, c, std::pow(std::max(2.1 * (y - x) + 0.7, 0.9), 2.0));
      case Mode::Custom:
        return Custom(releaseShape_, y, x, c, false);
      case Mode::CustomLogarithmic:
        return Custom(releaseShape_, y, x, c, true);
    }
    return y;
  }

  void UpdateReleaseTime() {
    if (s_.releaseTimeMode == ReleaseTimeMode::Manual) return;
    // The time is renewed on every 16th sample. The counter is not tied to blocks, so an update
    // can fall anywhere inside one.
    if (++counter_ < 16) return;
    counter_ = 0;
    const double L = level_, T = s_.threshold, r = s_.sampleRate;
    double t = 0.0;
    switch (s_.releaseTimeMode) {
      case ReleaseTimeMode::Automatic:
        // Here t is in samples, so the limits are multiplied by the rate and the coefficient is
        // exp(-1 / t) without it. The time grows while the level is above the threshold and
        // shrinks otherwise, in proportion to the distance.
        t = adaptive_ + 16 * s_.autoReleaseSpeed * (L - T);
        t = L > T ? std::min(t, R_ * r) : std::max(t, A_ * r);
        adaptive_ = t;
        releaseCoefficient_ = std::fabs(t) < 1e-50 ? 0.0 : std::exp(-1 / t);
        return;
      case ReleaseTimeMode::AutomaticFast:
        // Only the side of the threshold counts here, not the distance: the time moves by a fixed
        // 16 * autoReleaseSpeed samples per update.
        t = L > T ? std::min(adaptive_ + 16 * s_.autoReleaseSpeed, R_ * r)
                  : std::max(adaptive_ - 16 * s_.autoReleaseSpeed, A_ * r);
        adaptive_ = t;
        releaseCoefficient_ = std::fabs(t) < 1e-50 ? 0.0 : std::exp(-1 / t);
        return;
      case ReleaseTimeMode::Linear1:
        // Gives the attack time at the threshold and the release time at full scale, rising with a
        // square root between them. With 0.05 s, 0.2 s and a threshold of 0.2, a level of 0.4
        // gives 0.05 + 0.15 * sqrt(0.25) = 0.125 s.
        t = L > T ? A_ + (R_ - A_) * std::sqrt((L - T) / (1 - T)) : A_;
        break;
      case ReleaseTimeMode::Linear2:
      case ReleaseTimeMode::Opto: {
        // Opto is the same straight line with its ends exchanged: it starts from the release time
        // and moves towards the attack time as the level rises.
        const bool opto = s_.releaseTimeMode == ReleaseTimeMode::Opto;
        const double a = opto ? R_ : A_;
        const double k = (opto ? A_ - R_ : R_ - A_) / (1 - T);
        // The threshold selects the formula, not just a value: only the branch with a threshold
        // has the lower limit of 0.1 ms.
        if (T == 0.0) {
          t = a + k * std::min(L, 1.0);
        } else {
          t = L > T ? a + k * std::min(L - T, 1.0) : a;
          if (t <= 0.0001) t = 0.0001;
        }
        break;
      }
      case ReleaseTimeMode::Manual:
        return;
    }
    // The linear laws give seconds, so the rate comes in here; the automatic ones have already
    // returned.
    releaseCoefficient_ = Coefficient(t, r);
  }

  Settings s_;
  const MEnvelope* attackShape_;
  const MEnvelope* releaseShape_;
  double attackCoefficient_, hold_, smoothing_, A_, R_;
  std::vector<float> window_;
  size_t position_ = 0;
  double sum_ = 0.0;
  double detected_ = 0.0;
  int counter_ = 0;
};

// A follower set up from the settings, its state reset and attached.
struct Rig {
  // The order matters. Setup sees only the processor, so AttachSettings has to follow it to bring
  // derived values, such as the release coefficient, into the state.
  explicit Rig(const Settings& s) : settings(s) {
    Follower::ResetState(f.state);
    f.processor.Setup(settings);
    Follower::AttachSettings(f.processor, f.state);
  }
  // Works on its own copy of the block, but the state stays in f, so a second call continues where
  // the first one ended.
  std::vector<float> Run(std::vector<float> x) {
    Follower::Process(f.processor, f.state, x.data(), int32_t(x.size()));
    return x;
  }
  Settings settings;
  Follower f;
};

// Whatever is not passed in keeps its default: no RMS, no hold, a threshold of 0.3, a manual
// release time and the Fast curves.
Settings Make(double rate, double attack, double release) {
  Settings s;
  Follower::SetDefaultSettings(s);
  s.sampleRate = rate;
  s.attack = attack;
  s.release = release;
  return s;
}

// Powers: a rise, a fall, a jump to full scale, silence and a ragged tail.
std::vector<float> Steps() {
  // The block has 490 samples. That is not a multiple of 16, so the update counter is part way
  // through its cycle when a second block starts.
  std::vector<float> x;
  for (int i = 0; i < 60; ++i) x.push_back(0.25f);
  for (int i = 0; i < 120; ++i) x.push_back(0.01f);
  for (int i = 0; i < 60; ++i) x.push_back(1.0f);
  for (int i = 0; i < 200; ++i) x.push_back(0.0f);
  for (int i = 0; i < 50; ++i) x.push_back(0.5f * float(i % 7) / 6.0f);
  return x;
}

void ExpectClose(const std::vector<float>& got, const std::vector<float>& want, double relative = 2e-6) {
  ASSERT_EQ(got.size(), want.size());
  // The tolerance is relative, so levels near the silence floor of 1e-15 are still compared
  // closely; the 1e-30 only allows for an expected value of 0.
  for (size_t i = 0; i < got.size(); ++i)
    ASSERT_NEAR(got[i], want[i], relative * std::fabs(want[i]) + 1e-30) << "sample " << i;
}

TEST(MDynamicsProcessorFollowerTest, SetupDerivesTheCoefficientsAndTimes) {
  Settings s = Make(48000, 0.01, 0.2);
  s.peakHold = 0.5;
  s.rmsLength = 0.005;
  s.trueRMS = false;
  Follower f;
  f.processor.Setup(s);
  // A reference, so the checks after each later Setup read the newly derived values.
  const auto& p = f.processor;
  EXPECT_DOUBLE_EQ(p.attackCoefficient, std::exp(-1.0 / 480.0));
  EXPECT_DOUBLE_EQ(p.holdCoefficient, std::exp(-1.0 / 24000.0));
  EXPECT_DOUBLE_EQ(p.fixedReleaseCoefficient, std::exp(-1.0 / 9600.0));
  EXPECT_FALSE(p.noRMSWindow);
  EXPECT_DOUBLE_EQ(p.rmsLengthSamples, 240.0);
  EXPECT_DOUBLE_EQ(p.rmsSmoothing, std::exp(-1.0 / 240.0));
  EXPECT_DOUBLE_EQ(p.rmsInputWeight, 1.0 - std::exp(-1.0 / 240.0));

  // Attack 0 jumps at once; the adaptive laws still see 1 ms.
  s.attack = 0.0;
  s.releaseTimeMode = ReleaseTimeMode::Automatic;
  s.autoReleaseSpeed = 0.25;
  f.processor.Setup(s);
  EXPECT_EQ(p.attackCoefficient, 0.0);
  EXPECT_DOUBLE_EQ(p.timeParameters.attackTime, 0.001 * 48000);
  EXPECT_DOUBLE_EQ(p.timeParameters.releaseTime, 0.2 * 48000);
  // An update covers 16 samples, so a speed of 0.25 moves the time by 4 samples.
  EXPECT_DOUBLE_EQ(p.timeParameters.timeStep, 4.0);
  EXPECT_DOUBLE_EQ(p.timeParameters.timeSlope, -4.0);

  s.attack = 0.05;
  s.threshold = 0.2;
  s.releaseTimeMode = ReleaseTimeMode::Linear1;
  f.processor.Setup(s);
  // For the square-root law the slope is 1 / (1 - T) = 1.25 and the step is the span between the
  // two times, 0.15 s.
  EXPECT_DOUBLE_EQ(p.timeParameters.timeSlope, 1.0 / 0.8);
  EXPECT_DOUBLE_EQ(p.timeParameters.timeStep, 0.2 - 0.05);
  s.releaseTimeMode = ReleaseTimeMode::Linear2;
  f.processor.Setup(s);
  EXPECT_DOUBLE_EQ(p.timeParameters.timeSlope, (0.2 - 0.05) / 0.8);
  EXPECT_DOUBLE_EQ(p.timeParameters.attackTime, 0.05);
  s.releaseTimeMode = ReleaseTimeMode::Opto;
  f.processor.Setup(s);
  // Under Opto this field holds the release time, because the line starts there; the slope turns
  // negative since the time shrinks with level.
  EXPECT_DOUBLE_EQ(p.timeParameters.attackTime, 0.2);
  EXPECT_DOUBLE_EQ(p.timeParameters.timeSlope, (0.05 - 0.2) / 0.8);

  // The one-pole constants keep their values while the window is rectangular.
  s.trueRMS = true;
  s.rmsLength = 0.001;
  f.processor.Setup(s);
  EXPECT_DOUBLE_EQ(p.rmsSmoothing, std::exp(-1.0 / 240.0));
}

// A second set-up from other settings follows every one of them, and after
// an edit of a drawn shape it takes the shape: the follower then runs like
// one set up once from the final settings and shapes.
TEST(MDynamicsProcessorFollowerTest, ASecondSetupFollowsEverySetting) {
  struct Case {
    const char* name;
    // Speed and threshold have no effect in the manual mode, so their cases start from an
    // automatic one.
    ReleaseTimeMode mode;  // of the first set-up
    void (*change)(Settings&);
  };
  constexpr ReleaseTimeMode kManual = ReleaseTimeMode::Manual, kAutomatic = ReleaseTimeMode::Automatic;
  const Case cases[] = {
      {"rate", kManual, [](Settings& s) { s.sampleRate = 44100.0; }},
      {"attack", kManual, [](Settings& s) { s.attack = 0.02; }},
      {"release", kManual, [](Settings& s) { s.release = 0.3; }},
      {"auto-release speed", kAutomatic, [](Settings& s) { s.autoReleaseSpeed = 0.9; }},
      {"threshold", kAutomatic, [](Settings& s) { s.threshold = 0.05; }},
      {"RMS length", kManual, [](Settings& s) { s.rmsLength = 0.002; }},
      {"one-pole RMS", kManual, [](Settings& s) { s.trueRMS = false; }},
      {"hold", kManual, [](Settings& s) { s.peakHold = 0.01; }},
      {"release time mode", kManual, [](Settings& s) { s.releaseTimeMode = ReleaseTimeMode::Opto; }},
      {"attack mode", kManual, [](Settings& s) { s.attackMode = Mode::Extreme; }},
      {"release mode", kManual, [](Settings& s) { s.releaseMode = Mode::Slowest; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings first = Make(8000, 0.004, 0.02);
    first.releaseTimeMode = c.mode;
    first.rmsLength = 0.001;
    Settings changed = first;
    c.change(changed);
    // This rig has already been set up once from the old settings; anything that survives the
    // second Setup would show in its output.
    Rig kept(first);
    Follower::ResetState(kept.f.state);
    kept.f.processor.Setup(changed);
    Follower::AttachSettings(kept.f.processor, kept.f.state);
    const std::vector<float> expected = Rig(changed).Run(Steps());
    ASSERT_NE(expected, Rig(first).Run(Steps())) << "the change must matter";
    // Both sides run the same code on equal settings, so the comparison is exact.
    EXPECT_EQ(kept.Run(Steps()), expected);
  }
  // Custom curves: the same settings again, with a shape drawn in between.
  Settings custom = Make(8000, 0.004, 0.02);
  custom.attackMode = custom.releaseMode = Mode::Custom;
  Rig drawn(custom);
  drawn.f.processor.customAttackShape.ClearPoints();
  drawn.f.processor.customAttackShape.AddEndPoints(2.0, 0.5);
  Follower::ResetState(drawn.f.state);
  // The settings equal those of the first set-up and only the shape differs, so a Setup that
  // skipped its work for equal settings would keep the old curve and fail here.
  drawn.f.processor.Setup(custom);
  Follower::AttachSettings(drawn.f.processor, drawn.f.state);
  Follower fresh;
  fresh.processor.customAttackShape.ClearPoints();
  fresh.processor.customAttackShape.AddEndPoints(2.0, 0.5);
  Follower::ResetState(fresh.state);
  fresh.processor.Setup(custom);
  Follower::AttachSettings(fresh.processor, fresh.state);
  std::vector<float> x = Steps();
  Follower::Process(fresh.processor, fresh.state, x.data(), int32_t(x.size()));
  ASSERT_NE(x, Rig(custom).Run(Steps())) << "the shape must matter";
  EXPECT_EQ(drawn.Run(Steps()), x);
}

TEST(MDynamicsProcessorFollowerTest, DetectionWithoutRMSOrHoldPassesThePower) {
  // Zero times: every curve jumps, so the level is the square root.
  Rig rig(Make(44100, 0.0, 0.0));
  const std::vector<float> x = Steps();
  const std::vector<float> y = rig.Run(x);
  for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(y[i], std::sqrt(x[i]) + 1e-15f, 1e-7 * std::sqrt(x[i])) << i;
  EXPECT_EQ(rig.f.state.detected, double(x.back()));
}

TEST(MDynamicsProcessorFollowerTest, PeakHoldDecaysASpikeByItsCoefficient) {
  Settings s = Make(48000, 0.0, 0.0);
  s.peakHold = 0.5;
  Rig rig(s);
  std::vector<float> x(2000, 0.0f);
  x[0] = 0.81f;
  const std::vector<float> y = rig.Run(x);
  const double h = std::exp(-1.0 / 24000.0);
  // The held power decays by h per sample and the level is its square root, so the amplitude falls
  // only half as fast on a logarithmic scale.
  for (int i = 0; i < 2000; i += 97) ASSERT_NEAR(y[i], std::sqrt(0.81f * std::pow(h, i)), 2e-7) << i;
  Reference ref(s);
  ExpectClose(y, ref.Run(x));
}

TEST(MDynamicsProcessorFollowerTest, RMSWindowsAverageThePower) {
  // 1000 Hz and 4 ms: a rectangular window of 4 samples, or a pole of
  // exp(-1/4).
  for (bool trueRMS : {true, false}) {
    SCOPED_TRACE(trueRMS);
    Settings s = Make(1000, 0.0, 0.0);
    s.rmsLength = 0.004;
    s.trueRMS = trueRMS;
    Rig rig(s);
    const std::vector<float> x = {1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 8};
    const std::vector<float> y = rig.Run(x);
    if (trueRMS) {
      // Sums of the last four powers divided by 4: the first is 1 / 4, the fifth (2 + 3 + 4 + 5) /
      // 4 = 3.5, and the ninth is 0 once the window holds only zeros.
      const double means[] = {0.25, 0.75, 1.5, 2.5, 3.5, 3, 2.25, 1.25, 0, 0, 2};
      for (size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(y[i], std::sqrt(means[i]), 1e-6) << i;
      EXPECT_EQ(rig.f.state.window.GetLength(), 4);
    } else {
      const double s1 = std::exp(-0.25);
      EXPECT_NEAR(y[0], std::sqrt(1 - s1), 1e-6);
      EXPECT_NEAR(y[1], std::sqrt(s1 * (1 - s1) + 2 * (1 - s1)), 1e-6);
    }
    Reference ref(s);
    ExpectClose(y, ref.Run(x));
  }
}

TEST(MDynamicsProcessorFollowerTest, EveryAttackAndReleaseModeFollowsItsCurve) {
  for (int attack = 0; attack < 8; ++attack) {
    for (int release = 0; release < 8; ++release) {
      SCOPED_TRACE(testing::Message() << "attack " << attack << ", release " << release);
      Settings s = Make(8000, 0.002, 0.01);
      s.attackMode = Mode(attack);
      s.releaseMode = Mode(release);
      Rig rig(s);
      // The reference reads the very shapes the rig's processor holds, so the custom modes compare
      // like with like.
      Reference ref(s, &rig.f.processor.customAttackShape, &rig.f.processor.customReleaseShape);
      ExpectClose(rig.Run(Steps()), ref.Run(Steps()));
      ExpectClose(rig.Run(Steps()), ref.Run(Steps()));  // carried over into a second block
    }
  }
}

TEST(MDynamicsProcessorFollowerTest, OneStepOfEachCurveByHand) {
  // From a level of 0.5 towards an input power of 0.81 (amplitude 0.9) and
  // 0.04 (0.2), with c = exp(-1/16) for both directions.
  const double c = std::exp(-1.0 / 16.0), y = 0.5 + double(1e-15f);
  const double up = double(0.9f + 1e-15f), down = double(0.2f + 1e-15f);
  const auto log = [&](double x) { return std::exp((1 - c) * std::log(x) + c * std::log(y)); };
  struct Case {
    Mode mode;
    double attack, release;
  };
  const Case cases[] = {
      {Mode::Slowest, log(up), std::sqrt(down * down + c * (y * y - down * down))},
      {Mode::Slow, std::pow(std::sqrt(up) + c * (std::sqrt(y) - std::sqrt(up)), 2), down + c * (y - down)},
      {Mode::Fast, up + c * (y - up), log(down)},
      // With the flat shape: w = (1 + 1e-10)(1 - c), the linear step.
      {Mode::Custom, y + (up - y) * (1 + 1e-10) * (1 - c), y + (down - y) * (1 + 1e-10) * (1 - c)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.mode));
    Settings s = Make(8000, 0.002, 0.002);
    s.attackMode = s.releaseMode = k.mode;
    for (const auto& [power, expected] : {std::pair{0.81f, k.attack}, std::pair{0.04f, k.release}}) {
      // A fresh rig for each direction, so that a single sample gives exactly one step from the
      // level set below.
      Rig rig(s);
      rig.f.state.level = 0.5;
      float x = power;
      Follower::Process(rig.f.processor, rig.f.state, &x, 1);
      EXPECT_NEAR(rig.f.state.level, expected, 1e-9);
    }
  }
}

TEST(MDynamicsProcessorFollowerTest, DrawnShapesSetTheSpeedSquared) {
  for (Mode mode : {Mode::Custom, Mode::CustomLogarithmic}) {
    SCOPED_TRACE(int(mode));
    Settings s = Make(8000, 0.004, 0.02);
    s.attackMode = s.releaseMode = mode;
    Follower f;
    // Attack: twice as fast at every distance; release: from 0.25 at no
    // distance to 3 at the largest.
    MEnvelope& a = f.processor.customAttackShape;
    a.ClearPoints();
    a.AddEndPoints(2.0, 2.0);
    MEnvelope& r = f.processor.customReleaseShape;
    r.ClearPoints();
    r.AddEndPoints(0.25, 3.0);
    Follower::ResetState(f.state);
    // The shapes are drawn before Setup, because that is when the processor takes them over.
    f.processor.Setup(s);
    Follower::AttachSettings(f.processor, f.state);
    std::vector<float> x = Steps();
    Follower::Process(f.processor, f.state, x.data(), int32_t(x.size()));
    Reference ref(s, &a, &r);
    ExpectClose(x, ref.Run(Steps()));
  }
}

TEST(MDynamicsProcessorFollowerTest, EveryReleaseTimeModeFollowsItsLaw) {
  for (int mode = 0; mode < 6; ++mode) {
    // The two thresholds reach both branches of the Linear2 and Opto laws.
    for (double threshold : {0.0, 0.3}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << ", threshold " << threshold);
      Settings s = Make(8000, 0.003, 0.03);
      s.releaseTimeMode = ReleaseTimeMode(mode);
      s.threshold = threshold;
      s.autoReleaseSpeed = 0.5;
      s.releaseMode = Mode::Slow;
      Rig rig(s);
      Reference ref(s);
      std::vector<float> x;
      for (int k = 0; k < 6; ++k) {
        const std::vector<float> steps = Steps();
        x.insert(x.end(), steps.begin(), steps.end());
      }
      ExpectClose(rig.Run(x), ref.Run(x));
      // Comparing the coefficient and the adaptive time as well catches a drift that the last
      // levels might not show yet.
      EXPECT_NEAR(rig.f.state.releaseCoefficient, ref.releaseCoefficient_, 1e-9);
      EXPECT_NEAR(rig.f.state.adaptiveTime, ref.adaptive_, 1e-6);
    }
  }
}

TEST(MDynamicsProcessorFollowerTest, AutomaticReleaseTimeMovesBetweenAttackAndRelease) {
  Settings s = Make(8000, 0.002, 0.05);  // 16 and 400 samples
  s.releaseTimeMode = ReleaseTimeMode::Automatic;
  s.threshold = 0.3;
  s.autoReleaseSpeed = 1.0;
  Rig rig(s);
  // Right after the reset the release coefficient waits for the 16th sample.
  rig.Run(std::vector<float>(15, 0.0f));
  EXPECT_EQ(rig.f.state.releaseCoefficient, 0.0);
  rig.Run(std::vector<float>(1, 0.0f));
  // The law gives 0 + 16 * (0 - 0.3) = -4.8 samples here, which is raised to the attack time of
  // 16.
  EXPECT_DOUBLE_EQ(rig.f.state.adaptiveTime, 16.0);  // below the threshold: at least the attack
  EXPECT_DOUBLE_EQ(rig.f.state.releaseCoefficient, std::exp(-1.0 / 16.0));

  // Loud: the time grows by 16 (L - T) per update up to the release time.
  rig.Run(std::vector<float>(8000, 0.64f));
  // The level settles at sqrt(0.64) = 0.8, so each update adds 16 * 0.5 = 8 samples. Going from 16
  // to 400 then takes about 48 updates, well within the 8000 samples.
  EXPECT_DOUBLE_EQ(rig.f.state.adaptiveTime, 400.0);
  // Quiet: it falls back to the attack time.
  rig.Run(std::vector<float>(8000, 0.0f));
  EXPECT_DOUBLE_EQ(rig.f.state.adaptiveTime, 16.0);
}

TEST(MDynamicsProcessorFollowerTest, LinearTwoWithoutThresholdHasNoLowerTimeLimit) {
  // Attack and release 0 s: the law's attack time is 1 ms, and t = 0.001 +
  // (0 - 0.001) min(L, 1) reaches 0 at full scale, a coefficient of 0; with
  // a threshold the time stays at 0.1 ms or more.
  for (double threshold : {0.0, 0.001}) {
    SCOPED_TRACE(threshold);
    Settings s = Make(8000, 0.0, 0.0);
    s.releaseTimeMode = ReleaseTimeMode::Linear2;
    s.threshold = threshold;
    Rig rig(s);
    // An attack of 0 puts the level at 1 with the first sample, and 64 samples contain four
    // updates.
    rig.Run(std::vector<float>(64, 1.0f));
    EXPECT_DOUBLE_EQ(rig.f.state.releaseCoefficient, threshold == 0.0 ? 0.0 : std::exp(-1.0 / (0.0001 * 8000)));
  }
}

TEST(MDynamicsProcessorFollowerTest, SilenceApproachesTheFloorAndEmptyBlocksOnlyRaiseTheLevel) {
  for (int mode = 0; mode < 8; ++mode) {
    SCOPED_TRACE(mode);
    Settings s = Make(8000, 0.001, 0.001);
    s.attackMode = s.releaseMode = Mode(mode);
    Rig rig(s);
    rig.Run(std::vector<float>(100, 1.0f));
    const std::vector<float> y = rig.Run(std::vector<float>(20000, 0.0f));
    EXPECT_GT(rig.f.state.level, 0.0);
    // The level settles at the floor of the input; the floor added to the level at each block
    // start decays away again.
    EXPECT_NEAR(rig.f.state.level, 1e-15, 1e-16);
    for (float v : y) ASSERT_TRUE(std::isfinite(v));
  }
  Rig rig(Make(8000, 0.001, 0.001));
  rig.f.state.level = 0.25;
  // A value no block would leave behind, so that the 0 below shows the maximum is started anew
  // even for an empty block.
  rig.f.state.blockMaximum = 7.0;
  Follower::Process(rig.f.processor, rig.f.state, nullptr, 0);
  EXPECT_EQ(rig.f.state.level, 0.25 + double(1e-15f));
  EXPECT_EQ(rig.f.state.blockMaximum, 0.0);
}

TEST(MDynamicsProcessorFollowerTest, TheBlockMaximumIsTheLargestLevel) {
  Settings s = Make(8000, 0.001, 0.004);
  s.releaseMode = Mode::Slow;
  Rig rig(s);
  const std::vector<float> y = rig.Run(Steps());
  float largest = 0.0f;
  for (float v : y) largest = std::max(largest, v);
  EXPECT_EQ(rig.f.state.blockMaximum, double(largest));
}

TEST(MDynamicsProcessorFollowerTest, BlockSizesDoNotChangeTheLevels) {
  for (int variant = 0; variant < 3; ++variant) {
    // Variant 0 averages over a window, 1 uses the one-pole and 2 has no RMS at all.
    SCOPED_TRACE(variant);
    Settings s = Make(8000, 0.002, 0.02);
    s.rmsLength = variant == 2 ? 0.0 : 0.003;
    s.trueRMS = variant == 0;
    s.peakHold = 0.01;
    s.releaseTimeMode = ReleaseTimeMode::AutomaticFast;
    Rig whole(s);
    std::vector<float> x = Steps();
    const std::vector<float> expected = whole.Run(x);
    Rig pieces(s);
    // The pieces hold 1, 4, 13, 3, 10, 31 and so on samples, so block edges keep falling inside
    // the 16-sample update cycle and at changing places in the RMS window.
    for (size_t at = 0, step = 1; at < x.size(); at += step, step = step * 3 % 37 + 1) {
      const size_t n = std::min(step, x.size() - at);
      Follower::Process(pieces.f.processor, pieces.f.state, x.data() + at, int32_t(n));
    }
    // Only the silence floor, added once per block, tells them apart.
    ExpectClose(x, expected, 1e-6);
    EXPECT_NEAR(pieces.f.state.level, whole.f.state.level, 1e-12);
    // Detection never sees the floor added to the level, so it matches exactly. The adaptive time
    // does too, because its fixed step depends only on the side of the threshold.
    EXPECT_EQ(pieces.f.state.detected, whole.f.state.detected);
    EXPECT_EQ(pieces.f.state.adaptiveTime, whole.f.state.adaptiveTime);
  }
}

TEST(MDynamicsProcessorFollowerTest, InputThatIsNotANumberCountsAsSilence) {
  for (bool trueRMS : {true, false}) {
    SCOPED_TRACE(trueRMS);
    Settings s = Make(8000, 0.001, 0.01);
    s.rmsLength = 0.002;
    s.trueRMS = trueRMS;
    Rig rig(s);
    std::vector<float> x(200, 0.25f);
    // Both RMS forms feed back on themselves: a NaN taken into the running sum or the pole would
    // stay there, and subtracting infinity from infinity would produce another one.
    x[50] = std::numeric_limits<float>::quiet_NaN();
    x[51] = std::numeric_limits<float>::infinity();
    const std::vector<float> y = rig.Run(x);
    for (float v : y) ASSERT_TRUE(std::isfinite(v));
    EXPECT_NEAR(y.back(), 0.5, 1e-4);
  }
}

TEST(MDynamicsProcessorFollowerTest, ProcessingAllocatesNothing) {
  for (int variant = 0; variant < 8; ++variant) {
    SCOPED_TRACE(variant);
    Settings s = Make(48000, 0.002, 0.02);
    s.attackMode = s.releaseMode = Mode(variant);
    // Eight variants go through all eight curves and all six release time modes, and the lines
    // below rotate the three kinds of detection.
    s.releaseTimeMode = ReleaseTimeMode(variant % 6);
    s.rmsLength = variant % 3 == 2 ? 0.0 : 0.005;
    s.trueRMS = variant % 3 == 0;
    Rig rig(s);
    std::vector<float> x = Steps();
    // Counting starts after the rig is set up, so only allocations made while processing are
    // counted.
    vellisant::test::AllocationCounter counter;
    for (int k = 0; k < 20; ++k) {
      Follower::Process(rig.f.processor, rig.f.state, x.data(), int32_t(x.size()));
    }
    EXPECT_EQ(counter.Allocations(), 0);
  }
}

TEST(MDynamicsProcessorFollowerTest, ARunningLevelCarriesOverANewSetup) {
  Settings s = Make(8000, 0.001, 0.05);
  Rig rig(s);
  rig.Run(std::vector<float>(100, 0.36f));
  const double level = rig.f.state.level;
  s.release = 0.2;
  rig.f.processor.Setup(s);
  // There is no ResetState here: attaching must renew the release coefficient but leave the
  // running level alone.
  Follower::AttachSettings(rig.f.processor, rig.f.state);
  EXPECT_EQ(rig.f.state.level, level);
  EXPECT_DOUBLE_EQ(rig.f.state.releaseCoefficient, std::exp(-1.0 / 1600.0));
}

TEST(MDynamicsProcessorFollowerTest, SettingsOutsideTheirRangesAreClamped) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Finite values are brought to the nearest limit. A NaN has no nearest limit and gives 0.01 for
  // the release, and unknown modes fall back to Fast and Manual.
  Settings s;
  s.sampleRate = -48000;
  s.attack = -1.0;
  s.release = nan;
  s.peakHold = 30.0;
  s.rmsLength = 5.0;
  s.autoReleaseSpeed = -2.0;
  s.threshold = 1.0;
  s.attackMode = Mode(99);
  s.releaseMode = Mode(-1);
  s.releaseTimeMode = ReleaseTimeMode(6);
  Follower::ClampSettings(s);
  EXPECT_EQ(s.sampleRate, 0.0);
  EXPECT_EQ(s.attack, 0.0);
  EXPECT_EQ(s.release, 0.01);
  EXPECT_EQ(s.peakHold, 1.0);
  EXPECT_EQ(s.rmsLength, 0.01);
  EXPECT_EQ(s.autoReleaseSpeed, 0.0);
  // The laws divide by 1 - T, so the threshold must stay below 1.
  EXPECT_EQ(s.threshold, Follower::kMaxThreshold);
  EXPECT_EQ(s.attackMode, Mode::Fast);
  EXPECT_EQ(s.releaseMode, Mode::Fast);
  EXPECT_EQ(s.releaseTimeMode, ReleaseTimeMode::Manual);

  // Setup works on the clamped values whatever the record holds: a
  // threshold of 1 in the adaptive laws stays finite.
  Settings hostile = Make(8000, 0.01, 0.1);
  hostile.threshold = 1.0;
  for (ReleaseTimeMode mode : {ReleaseTimeMode::Linear1, ReleaseTimeMode::Linear2, ReleaseTimeMode::Opto}) {
    SCOPED_TRACE(int(mode));
    hostile.releaseTimeMode = mode;
    Rig rig(hostile);
    for (float v : rig.Run(std::vector<float>(400, 4.0f))) ASSERT_TRUE(std::isfinite(v));
    EXPECT_TRUE(std::isfinite(rig.f.processor.timeParameters.timeSlope));
    EXPECT_LT(rig.f.state.releaseCoefficient, 1.0);
  }
  // Levels far above full scale with a release shorter than the attack:
  // the square-root law never gives a coefficient above 1.
  Settings loud = Make(8000, 0.5, 0.001);
  loud.releaseTimeMode = ReleaseTimeMode::Linear1;
  // After 400 samples the level is about 9.5, and the plain formula 0.5 - 0.499 * sqrt(9.0 / 0.5)
  // gives about -1.6 s. A negative time would turn exp(-1 / (t r)) into a value above 1, and a
  // release would then move away from its target.
  loud.threshold = 0.5;
  Rig rig(loud);
  rig.Run(std::vector<float>(400, 10000.0f));
  EXPECT_GE(rig.f.state.releaseCoefficient, 0.0);
  EXPECT_LT(rig.f.state.releaseCoefficient, 1.0);
}

// --- the stored form --------------------------------------------------------

MString Attribute(MXMLItem& item, const char* name) {
  // HasAttribute also selects the attribute that GetAttribute then returns, so it has to be called
  // first. The marker text tells a missing attribute from an empty one.
  return item.HasAttribute(MString(name)) ? item.GetAttribute() : MString("<missing>");
}

TEST(MDynamicsProcessorFollowerStorage, DefaultsAreWrittenInFull) {
  Settings s;
  Follower::SetDefaultSettings(s);
  MXMLItem item(MString("Advanced"));
  // In these tests a context made with 1 writes to the item, and one made with 0 reads from it.
  MXMLStoreContext save(1, &item);
  Follower::StoreSettings(s, save);
  const std::pair<const char*, const char*> expected[] = {
      {"Attack", "0.001"},
      {"Release", "0.01"},
      {"AutoReleaseSpeed", "0.1"},
      {"Threshold", "0.3"},
      {"RMSLength", "0"},
      {"PeakHold", "0"},
      {"TrueRMS", "1"},
      {"ReleaseTimeMode", "Manual"},
      {"AttackMode", "Fast"},
      {"ReleaseMode", "Fast"},
  };
  for (const auto& [name, text] : expected) EXPECT_EQ(Attribute(item, name), MString(text)) << name;
  // The count shows that nothing else is written; in particular, the sample rate is not stored.
  EXPECT_EQ(item.GetAttributeCount(), 10);
}

TEST(MDynamicsProcessorFollowerStorage, SettingsRoundTrip) {
  Settings s;
  s.attack = 0.0123456789012345;
  s.release = 0.75;
  s.autoReleaseSpeed = 2.5;
  s.threshold = 0.125;
  s.rmsLength = 0.004;
  s.peakHold = 0.2;
  s.trueRMS = false;
  s.releaseTimeMode = ReleaseTimeMode::AutomaticFast;
  s.attackMode = Mode::CustomLogarithmic;
  s.releaseMode = Mode::Slowest;
  MXMLItem item(MString("Advanced"));
  MXMLStoreContext save(1, &item);
  Follower::StoreSettings(s, save);
  EXPECT_EQ(Attribute(item, "Attack"), MString("0.0123456789012"));  // 12 significant digits

  Settings loaded;
  // Set before loading, to show that reading leaves the sample rate as it was.
  loaded.sampleRate = 96000;
  MXMLStoreContext load(0, &item);
  Follower::StoreSettings(loaded, load);
  EXPECT_DOUBLE_EQ(loaded.attack, 0.0123456789012);
  EXPECT_EQ(loaded.release, 0.75);
  EXPECT_EQ(loaded.autoReleaseSpeed, 2.5);
  EXPECT_EQ(loaded.threshold, 0.125);
  EXPECT_EQ(loaded.rmsLength, 0.004);
  EXPECT_EQ(loaded.peakHold, 0.2);
  EXPECT_FALSE(loaded.trueRMS);
  EXPECT_EQ(loaded.releaseTimeMode, ReleaseTimeMode::AutomaticFast);
  EXPECT_EQ(loaded.attackMode, Mode::CustomLogarithmic);
  EXPECT_EQ(loaded.releaseMode, Mode::Slowest);
  EXPECT_EQ(loaded.sampleRate, 96000);
}

TEST(MDynamicsProcessorFollowerStorage, LoadingParsesWhatIsPresentAndClampsIt) {
  struct Case {
    const char* name;
    const char* text;
    std::function<bool(const Settings&)> check;
  };
  // Numbers are parsed first and clamped afterwards, so "1e300" ends at the upper limit and "abc"
  // reads as 0. The first Threshold case also checks that an attribute missing from the item
  // leaves its setting alone.
  const Case cases[] = {
      {"AttackMode", "CUSTOM (LOGARITHMIC)", [](const Settings& s) { return s.attackMode == Mode::CustomLogarithmic; }},
      {"ReleaseMode", "Sideways", [](const Settings& s) { return s.releaseMode == Mode::Fast; }},
      {"ReleaseTimeMode", "opto", [](const Settings& s) { return s.releaseTimeMode == ReleaseTimeMode::Opto; }},
      {"ReleaseTimeMode", "Later", [](const Settings& s) { return s.releaseTimeMode == ReleaseTimeMode::Manual; }},
      {"Threshold", "0.5", [](const Settings& s) { return s.threshold == 0.5 && s.attack == 0.02; }},
      {"Threshold", "1.5", [](const Settings& s) { return s.threshold == Follower::kMaxThreshold; }},
      {"Attack", "-5", [](const Settings& s) { return s.attack == 0.0; }},
      {"Attack", "abc", [](const Settings& s) { return s.attack == 0.0; }},
      {"Release", "nan", [](const Settings& s) { return s.release == 0.01; }},
      {"Release", "1e300", [](const Settings& s) { return s.release == 1.0; }},
      {"RMSLength", "100", [](const Settings& s) { return s.rmsLength == 0.01; }},
      {"TrueRMS", "0", [](const Settings& s) { return !s.trueRMS; }},
      {"TrueRMS", "abc", [](const Settings& s) { return !s.trueRMS; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " = " << c.text);
    Settings s;
    // These values differ from the fallbacks, so a case that expects Fast or Manual cannot pass
    // just because nothing was loaded.
    s.attack = 0.02;
    s.releaseMode = Mode::Slow;
    s.releaseTimeMode = ReleaseTimeMode::Automatic;
    MXMLItem item(MString("Advanced"));
    item.SetAttribute(MString(c.name), MString(c.text));
    MXMLStoreContext load(0, &item);
    Follower::StoreSettings(s, load);
    EXPECT_TRUE(c.check(s));
  }
}

// A follower and a side chain as a modulator holds them.
struct Modulator {
  Follower follower;
  MDynamicsProcessorSideChain sideChain;
  // The shapes live in the processor and not in the settings, which is why both are handed over
  // together with the side chain.
  void Store(MXMLItem& envelope, uint32_t mode) {
    MXMLStoreContext context(mode, &envelope);
    Follower::StoreAdvanced(context, follower.settings, follower.processor, sideChain);
  }
};

bool IsFlatDefault(const MEnvelope& shape) {
  // The count is checked first, so the two points are read only if they exist. A height of 1 at
  // both ends leaves the speed unchanged at every distance.
  return shape.GetPointCount() == 2 && shape.GetPoint(0)->y == 1.0 && shape.GetPoint(1)->y == 1.0 &&
         shape.MinY == 0.0 && shape.MaxY == 4.0;
}

TEST(MDynamicsProcessorFollowerStorage, TheAdvancedElementRoundTripsAndItsAbsenceRestoresDefaults) {
  Modulator a;
  a.follower.settings.threshold = 0.6;
  a.follower.settings.attackMode = Mode::Custom;
  MEnvelope& shape = a.follower.processor.customAttackShape;
  shape.ClearPoints();
  shape.AddEndPoints(0.5, 3.0);
  MEnvelope::Point middle;
  middle.x = 0.25;
  middle.y = 2.0;
  shape.AddPoint(middle);
  // The middle point is appended after the two end points, so sorting is what brings it to index
  // 1, where the loaded copy is expected to have it.
  shape.SortPoints();
  a.sideChain.threePhaseFiltering = true;
  a.sideChain.minFrequency = 150.0;

  MXMLItem envelope(MString("Envelope"));
  a.Store(envelope, 1);
  ASSERT_TRUE(envelope.HasSubItem(MString("Advanced")));
  MXMLItem* advanced = envelope.GetSubItem();
  EXPECT_TRUE(advanced->HasSubItem(MString("CustomAttackShape")));
  EXPECT_TRUE(advanced->HasSubItem(MString("CustomReleaseShape")));
  EXPECT_TRUE(advanced->HasSubItem(MString("SideChainEq")));
  EXPECT_EQ(Attribute(*advanced, "ThreePhaseFiltering"), MString("1"));

  Modulator b;
  b.Store(envelope, 0);
  EXPECT_EQ(b.follower.settings.threshold, 0.6);
  EXPECT_EQ(b.follower.settings.attackMode, Mode::Custom);
  const MEnvelope& loaded = b.follower.processor.customAttackShape;
  ASSERT_EQ(loaded.GetPointCount(), 3);
  EXPECT_EQ(loaded.GetPoint(0)->y, 0.5);
  EXPECT_EQ(loaded.GetPoint(1)->x, 0.25);
  EXPECT_EQ(loaded.GetPoint(1)->y, 2.0);
  EXPECT_EQ(loaded.GetPoint(2)->y, 3.0);
  EXPECT_TRUE(IsFlatDefault(b.follower.processor.customReleaseShape));
  EXPECT_TRUE(b.sideChain.threePhaseFiltering);
  EXPECT_EQ(b.sideChain.minFrequency, 150.0);

  // An "Envelope" without "Advanced" restores all three defaults.
  MXMLItem bare(MString("Envelope"));
  // Switched on first, so that finding it off after the load shows the default was really
  // restored.
  b.sideChain.equalizerEnabled = true;
  b.Store(bare, 0);
  EXPECT_EQ(b.follower.settings.threshold, 0.3);
  EXPECT_EQ(b.follower.settings.attackMode, Mode::Fast);
  EXPECT_TRUE(IsFlatDefault(b.follower.processor.customAttackShape));
  EXPECT_FALSE(b.sideChain.threePhaseFiltering);
  EXPECT_FALSE(b.sideChain.equalizerEnabled);
  EXPECT_EQ(b.sideChain.minFrequency, 20.0);
  // Reading must not add the missing element to the document it reads from.
  EXPECT_EQ(bare.GetSubItemCount(), 0);
}

TEST(MDynamicsProcessorFollowerStorage, AnAdvancedElementWithOnlyAThresholdChangesOnlyThat) {
  Modulator m;
  m.follower.settings.attack = 0.3;
  m.follower.settings.releaseMode = Mode::Extreme;
  MXMLItem envelope(MString("Envelope"));
  // Once the element exists, attributes missing from it keep their current values, unlike a
  // missing element, which resets everything.
  MXMLItem* advanced = envelope.GetOrAddSubItem(MString("Advanced"));
  advanced->SetAttribute(MString("Threshold"), MString("0.45"));
  m.Store(envelope, 0);
  EXPECT_EQ(m.follower.settings.threshold, 0.45);
  EXPECT_EQ(m.follower.settings.attack, 0.3);
  EXPECT_EQ(m.follower.settings.releaseMode, Mode::Extreme);
  // Shapes missing from the element come back flat rather than empty.
  EXPECT_TRUE(IsFlatDefault(m.follower.processor.customReleaseShape));
  EXPECT_TRUE(IsFlatDefault(m.follower.processor.customAttackShape));
}

}  // namespace
