// The flanger against a reference written straight from its formulas: plain
// histories indexed by "samples back", the cookbook biquads in direct form I,
// the Catmull-Rom cubic and the 37-tap sum over a Kaiser-windowed sinc built
// here, the Pade saturation with the DC blockers of the input chain's value
// and of the wet signal, the jet and the Depth mix, with Depth, Feedback (its
// +-100 % ends going round at +-0.99), Jet and Jet phase ramped across a
// block and a sweep width that glides.

#include "effect/FlangerTestSupport.h"
#include "support/TempHome.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

namespace {

using vellisant::test::FixtureWave;
using vellisant::test::FlangerHarness;
using P = OndrelAudioEffectPlugin;

class FlangerReferenceTest : public vellisant::test::TempHome {};

struct Settings {
  double rateHz = 3.0;
  double depth = 1.0, depthLater = 0.7;
  double range = 0.002;
  double feedback = 0.5, feedbackLater = -0.6;
  double phaseDifference = 0.25;
  double delay = 0.0005;
  double minHz = 100.0, maxHz = 8000.0;
  double jet = 0.4, jetLater = -0.3;
  double jetPhase = 0.1, jetPhaseLater = 0.35;
  double rangeLater = -1.0;  // a Range set (and recalculated) halfway; < 0: none
  double saturation = 0.3;
  int mode = P::ModeTape;
  bool sinc = false;
  // As the adapter's pending recalculation does: with nothing changed it
  // must leave lines, filter states and sweep alone.
  bool recalculateEveryBlock = false;
};

// The cookbook section in direct form I.
struct Biquad {
  double b0, b1, b2, a1, a2;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  Biquad(bool lowPass, double f, double fs) {
    const double w = 2 * std::numbers::pi * f / fs;
    const double c = std::cos(w), alpha = std::sin(w) / (2 * 0.7), a0 = 1 + alpha;
    const double k = lowPass ? (1 - c) : (1 + c);
    b0 = k / 2 / a0;
    b1 = (lowPass ? k : -k) / a0;
    b2 = k / 2 / a0;
    a1 = -2 * c / a0;
    a2 = (1 - alpha) / a0;
  }
  double Run(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    return y;
  }
};

double Table(const float* table, double s) {
  const long i = static_cast<long>(s);
  const float f = static_cast<float>(s - i);
  return (1.0f - f) * table[i % 8192] + f * table[i % 8192 + 1];
}

// h(d) = A sinc(B d) I0(beta sqrt(1 - (d / 19.25)^2)) / I0(beta) at d = j / 128,
// the last of its 2464 points 0.
double BesselI0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; k < 100; ++k) sum += term *= (x / 2) * (x / 2) / (k * k);
  return sum;
}
const std::vector<double>& KernelTable() {
  static const std::vector<double> table = [] {
    std::vector<double> h(2464);
    const double a = 0.8314723729548406, b = 0.8314706884, beta = 10.095;
    for (int j = 0; j < 2463; ++j) {
      const double d = j / 128.0, x = std::numbers::pi * b * d;
      h[j] = a * (j == 0 ? 1.0 : std::sin(x) / x) * BesselI0(beta * std::sqrt(1 - (d / 19.25) * (d / 19.25))) /
             BesselI0(beta);
    }
    return h;
  }();
  return table;
}
double Kernel(double d) {
  const std::vector<double>& h = KernelTable();
  const double x = 128 * d;
  const int j = static_cast<int>(x);
  return (1 - (x - j)) * h[j] + (x - j) * h[j + 1];
}

struct ReferenceChannel {
  std::vector<float> written = std::vector<float>(8192, 0.0f);  // oldest first
  std::vector<float> inputs = std::vector<float>(8192, 0.0f);
  Biquad lowPass, highPass;
  // While saturating, DC blockers y = (1 + R) / 2 (x - x1) + R y1 with a
  // 10 Hz pole (gain 1 at half the rate, 0 at 0 Hz) on the input chain's
  // value before it joins the feedback and on the wet signal.
  struct Blocker {
    double pole, x1 = 0, y1 = 0;
    double Run(double x) {
      const double y = (1 + pole) / 2 * (x - x1) + pole * y1;
      x1 = x, y1 = y;
      return y;
    }
  };
  Blocker fedBlocker, wetBlocker;
  // From a |feedback| of 0.9 on, the line's read less a share of its
  // 20 Hz low-pass (the 10 Hz pole squared), the share rising from 0 at 0.9 to 1 at 0.99, in every
  // block where it passes 0.9: what is fed back and what goes out.
  double loopLow = 0;
  double Blocked(float w, double feedback, double pole) {
    loopLow += (1 - pole) * (w - loopLow);
    return w - std::clamp((std::fabs(feedback) - 0.9) / 0.09, 0.0, 1.0) * loopLow;
  }
  ReferenceChannel(const Settings& s, double fs)
      : lowPass(true, s.maxHz, fs),
        highPass(false, s.minHz, fs),
        fedBlocker{std::exp(-2 * std::numbers::pi * 10 / fs)},
        wetBlocker{std::exp(-2 * std::numbers::pi * 10 / fs)} {}
  float Written(int back) const { return written[written.size() - back]; }
  float Input(int back) const { return inputs[inputs.size() - back]; }

  double ReadWet(double distance, bool sinc) const {
    const int whole = static_cast<int>(std::floor(distance));
    const double frac = distance - whole;
    // The older neighbour is x0 (cubic) or x[18] (sinc); t runs towards the newer one.
    const int older = frac == 0.0 ? whole : whole + 1;
    const double t = frac == 0.0 ? 0.0 : 1.0 - frac;
    if (!sinc) {
      const double p0 = Written(older + 1), p1 = Written(older), p2 = Written(older - 1), p3 = Written(older - 2);
      return p1 + 0.5 * t * (p2 - p0 + t * (2 * p0 - 5 * p1 + 4 * p2 - p3 + t * (3 * (p1 - p2) + p3 - p0)));
    }
    double y = 0;
    for (int n = 0; n < 37; ++n) y += Written(older + 18 - n) * Kernel(std::fabs(18 + t - n));
    return y;
  }
};

// The feedback that goes round the loop: a unity gain at the full ends would
// let a bounded input build up without end, so they go round at 0.99; any
// smaller setting makes a loop that settles and goes round as it is.
double LoopGain(double feedback) { return std::fabs(feedback) >= 1.0 ? std::copysign(0.99, feedback) : feedback; }

// Runs `blocks` blocks of `n` samples through the flanger and the reference.
void CompareWithReference(const Settings& s, int channels, int blocks, int n) {
  const double fs = 48000.0;
  FlangerHarness flanger;
  flanger.Set(P::Rate, std::log10(s.rateHz));
  flanger.Set(P::Depth, s.depth);
  flanger.Set(P::Range, s.range);
  flanger.Set(P::Feedback, s.feedback);
  flanger.Set(P::PhaseDifference, s.phaseDifference);
  flanger.Set(P::Delay, s.delay);
  flanger.Set(P::MinFrequency, std::log10(s.minHz));
  flanger.Set(P::MaxFrequency, std::log10(s.maxHz));
  flanger.Set(P::Jet, s.jet);
  flanger.Set(P::JetPhase, s.jetPhase);
  flanger.Set(P::Saturation, s.saturation);
  flanger.SetMode(s.mode);
  ASSERT_EQ(flanger.Prepare(channels, fs, s.sinc), 0);

  const float* table = flanger.shape->table;
  std::vector<ReferenceChannel> ref(channels, ReferenceChannel(s, fs));
  double r = std::max(1.0, std::min(fs * s.range, fs * 0.01));
  double rangeStep = 0.0, rangeTarget = r;
  const int preDelay = std::max(1, static_cast<int>(fs * s.delay));
  const int tape = s.mode == P::ModeTape2 ? static_cast<int>(r) : s.mode == P::ModeTape ? static_cast<int>(r * 0.5) : 0;
  const int dryDelay = (s.sinc || tape >= 1) ? (s.sinc ? 18 : 1) + tape : 0;
  // The sweep steps on the oscillator's grid, which keeps its sums exact.
  const double increment = MModulationPluginBase::OnPhaseGrid(std::pow(10.0, std::log10(s.rateHz)) / fs);
  double phase = 0.0;
  double depthPrevious = s.depth, feedbackPrevious = s.feedback;
  double jetPrevious = s.jet, jetPhasePrevious = s.jetPhase;

  std::vector<std::vector<float>> audio(channels, std::vector<float>(static_cast<size_t>(blocks) * n));
  for (int c = 0; c < channels; ++c)
    for (size_t i = 0; i < audio[c].size(); ++i)
      audio[c][i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * (1000.0 - 300 * c) * i / fs));
  const std::vector<std::vector<float>> input = audio;

  double maxError = 0.0;
  for (int b = 0; b < blocks; ++b) {
    if (b == blocks / 2) {
      flanger.Set(P::Depth, s.depthLater);
      flanger.Set(P::Feedback, s.feedbackLater);
      flanger.Set(P::Jet, s.jetLater);
      flanger.Set(P::JetPhase, s.jetPhaseLater);
      if (s.rangeLater >= 0) {
        flanger.Set(P::Range, s.rangeLater);
        flanger->Recalculate();
        rangeTarget = std::max(1.0, std::min(fs * s.rangeLater, fs * 0.01));
        rangeStep = std::clamp(rangeTarget - r, -0.01, 0.01);
      }
    }
    const bool later = b >= blocks / 2;
    const double depthTarget = later ? s.depthLater : s.depth;
    const double feedbackTarget = later ? s.feedbackLater : s.feedback;
    const double jetTarget = later ? s.jetLater : s.jet, jetPhaseTarget = later ? s.jetPhaseLater : s.jetPhase;
    const double depthStep = (depthTarget - depthPrevious) / n;
    const double feedbackFrom = LoopGain(feedbackPrevious);
    const double feedbackStep = (LoopGain(feedbackTarget) - feedbackFrom) / n;
    const bool blocking = std::max(std::fabs(feedbackFrom), std::fabs(feedbackFrom + feedbackStep * n)) > 0.9;
    if (s.recalculateEveryBlock) flanger->Recalculate();
    const double jetStep = (jetTarget - jetPrevious) / n, jetPhaseStep = (jetPhaseTarget - jetPhasePrevious) / n;
    double rangeAfter = r, rangeStepAfter = rangeStep;
    flanger.Process(audio, b * n, n);

    double offset = s.phaseDifference < 0 ? -8 * s.phaseDifference : 0.0;
    for (int c = 0; c < channels; ++c) {
      ReferenceChannel& ch = ref[c];
      const double channelPhase = phase + offset;
      offset += s.phaseDifference;
      double depth = depthPrevious, feedback = feedbackFrom, jet = jetPrevious, jetPhase = jetPhasePrevious;
      double width = r, widthStep = rangeStep;
      for (int k = 0; k < n; ++k) {
        const double lfo = std::clamp(Table(table, 8192 * (channelPhase + k * increment)), -1.0, 1.0);
        const double m = (lfo - 1) * width;
        width += widthStep;
        if ((widthStep > 0 && width >= rangeTarget) || (widthStep <= 0 && width < rangeTarget)) {
          width = rangeTarget;
          widthStep = 0;
        }
        double g = (Table(table, 8192 * (channelPhase + (k + 1) * increment + jetPhase)) + 1) * 0.5;
        if (jet >= 0) g -= 1;
        const float w = static_cast<float>(ch.ReadWet((s.sinc ? 20.0 : 3.0) - m, s.sinc));
        const double back = blocking ? ch.Blocked(w, feedback, ch.wetBlocker.pole * ch.wetBlocker.pole) : w;
        const float x = input[c][b * n + k];
        ch.inputs.push_back(x);
        const float p = ch.Input(preDelay + 1);
        double a = ch.lowPass.Run(static_cast<double>(p + 1e-15f));
        if (s.saturation > 0) a += 1e-15f;
        const double f = ch.highPass.Run(a);
        double v = f;
        if (s.saturation > 0) {
          const double mag = std::fabs(f), bb = 3 * mag;
          const double shaped = mag >= 1 ? 1.0 : bb * (bb * bb + 27) / (9 * bb * bb + 27);
          const double sat = std::copysign(shaped, f);
          v = (sat + (sat - f) * (sat - f)) * s.saturation + f * (1 - s.saturation);
        }
        const float fed =
            s.saturation > 0 ? static_cast<float>(ch.fedBlocker.Run(static_cast<float>(v))) : static_cast<float>(v);
        ch.written.push_back(static_cast<float>(back * feedback) + fed);
        const double dryGain = std::min(1.0, 2 - std::fabs(depth)), wetGain = std::clamp(depth, -1.0, 1.0);
        const float d = ch.Input(dryDelay + 1);
        const double wet = (g * jet + 1) * wetGain * back;
        const double expected = (s.saturation > 0 ? ch.wetBlocker.Run(wet) : wet) + d * dryGain;
        const double error = std::fabs(audio[c][b * n + k] - expected);
        maxError = std::max(maxError, error);
        ASSERT_LT(error, 5e-6) << "block " << b << " channel " << c << " sample " << k;
        depth += depthStep;
        feedback += feedbackStep;
        jet += jetStep;
        jetPhase += jetPhaseStep;
      }
      rangeAfter = width;
      rangeStepAfter = widthStep;
    }
    r = rangeAfter;
    rangeStep = rangeStepAfter;
    depthPrevious = depthTarget;
    feedbackPrevious = feedbackTarget;
    jetPrevious = jetTarget;
    jetPhasePrevious = jetPhaseTarget;
    phase = std::fmod(n * increment + phase, 1.0);
  }
  EXPECT_LT(maxError, 5e-6);
}

TEST_F(FlangerReferenceTest, SweptFlangerWithCubicReader) { CompareWithReference(Settings{}, 2, 60, 61); }

TEST_F(FlangerReferenceTest, SweptFlangerWithSincReaderAndNegativePhaseDifference) {
  Settings s;
  s.sinc = true;
  s.phaseDifference = -0.25;
  s.mode = P::ModeTape2;
  s.jet = -0.6;
  s.recalculateEveryBlock = true;
  s.jetLater = -0.6;
  s.depthLater = -1.4;
  CompareWithReference(s, 2, 40, 128);
}

// Ramps to and from a full end run to and from 0.99; settings short of the
// ends, however near, go round as they are, ramped or steady, with
// saturation or without.
TEST_F(FlangerReferenceTest, FeedbackRampsStopAtTheBoundOnlyFromTheFullEnds) {
  const struct {
    double feedback, feedbackLater, saturation;
  } cases[] = {{0.95, 1.0, 0.3},    {-1.0, -0.9, 0.3},    {0.995, 1.0, 0.3},   {1.0, -1.0, 0.0},
               {0.995, 0.995, 0.0}, {-0.995, 0.997, 0.0}, {0.999, -0.995, 0.3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "feedback " << c.feedback << " then " << c.feedbackLater << ", saturation "
                                      << c.saturation);
    Settings s;
    s.feedback = c.feedback;
    s.feedbackLater = c.feedbackLater;
    s.saturation = c.saturation;
    CompareWithReference(s, 2, 40, 64);
  }
}

TEST_F(FlangerReferenceTest, ClassicFlangerWithoutSaturationOrJet) {
  Settings s;
  s.mode = P::ModeDefault;
  s.saturation = 0.0;
  s.jet = 0.0;
  s.jetLater = 0.0;
  s.delay = 0.0;
  s.range = 0.0045;
  s.rangeLater = 0.00448;  // glides 0.96 samples down, within the second half
  CompareWithReference(s, 1, 50, 33);
}

}  // namespace
