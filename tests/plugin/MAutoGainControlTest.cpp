/*
 * Feeds a 1 kHz tone and a simulated effect of known gain and latency through the automatic gain
 * control and compares the gain after each block with what the two levels call for. AgcRun does
 * this for the behaviour tests: per block it hands over the input, or sets the reference instead,
 * and then has the output measured and scaled in place. Tone position and history outlast a Run
 * call, so the next one continues the signal.
 */
#include "plugin/MAutoGainControl.h"
#include "support/AllocationCounter.h"

#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
constexpr int32_t kBlock = 480;  // 10 ms

// The cookbook forms, written out here: |H(e^jw)| of b / a.
double Magnitude(double b0, double b1, double b2, double a1, double a2, double hz, double fs) {
  // The negative angle makes z the one-sample delay e^-jw; a0 is already divided out of the
  // coefficients.
  const std::complex<double> z = std::polar(1.0, -2 * M_PI * hz / fs);
  return std::abs((b0 + b1 * z + b2 * z * z) / (1.0 + a1 * z + a2 * z * z));
}

TEST(MAutoGainControlTest, TheWeightingIsTheShelfAndHighPassOfTheLoudnessCurve) {
  MFilterCascade<2> weighting;
  DesignLoudnessWeighting(weighting, kRate);
  ASSERT_EQ(weighting.count, 2);
  // A is the square root of the shelf's amplitude gain: 10^(4/40) for 4 dB, so A squared is about
  // 1.585.
  const double A = std::pow(10.0, 0.1);
  double w = 2 * M_PI * 1501.5 / kRate, c = std::cos(w), alpha = std::sin(w) / 1.4144, s = 2 * std::sqrt(A) * alpha;
  const double a0 = (A + 1) - (A - 1) * c + s;
  const double shelf[5] = {A * ((A + 1) + (A - 1) * c + s) / a0, -2 * A * ((A - 1) + (A + 1) * c) / a0,
                           A * ((A + 1) + (A - 1) * c - s) / a0, 2 * ((A - 1) - (A + 1) * c) / a0,
                           ((A + 1) - (A - 1) * c - s) / a0};
  const MAudioFilters::Filter<double>& f0 = weighting.sections[0];
  EXPECT_NEAR(f0.b0, shelf[0], 1e-12);
  EXPECT_NEAR(f0.b1, shelf[1], 1e-12);
  EXPECT_NEAR(f0.b2, shelf[2], 1e-12);
  EXPECT_NEAR(f0.a1(), shelf[3], 1e-12);
  EXPECT_NEAR(f0.a2(), shelf[4], 1e-12);
  w = 2 * M_PI * 38.05 / kRate;
  c = std::cos(w);
  alpha = std::sin(w);
  // The trim, about 0.043 dB, scales the numerator only and leaves the poles alone.
  const double h0 = 1 + alpha, trim = std::pow(10.0, 0.00216);
  const MAudioFilters::Filter<double>& f1 = weighting.sections[1];
  EXPECT_NEAR(f1.b0, trim * (1 + c) / 2 / h0, 1e-12);
  EXPECT_NEAR(f1.b1, trim * -(1 + c) / h0, 1e-12);
  EXPECT_NEAR(f1.a1(), -2 * c / h0, 1e-12);
  EXPECT_NEAR(f1.a2(), (1 - alpha) / h0, 1e-12);
  // High frequencies rise by the shelf's 4 dB; 20 Hz is cut.
  const double high = Magnitude(f0.b0, f0.b1, f0.b2, f0.a1(), f0.a2(), 15000, kRate) *
                      Magnitude(f1.b0, f1.b1, f1.b2, f1.a1(), f1.a2(), 15000, kRate);
  EXPECT_NEAR(20 * std::log10(high), 4.0, 0.1);
  EXPECT_LT(Magnitude(f1.b0, f1.b1, f1.b2, f1.a1(), f1.a2(), 20, kRate), 0.3);
}

// An effect of fixed gain, run for `seconds`; returns the gain after each block.
class AgcRun {
 public:
  // The delay is what the control is told; the latency given to Run is what the effect really has,
  // so a test can let the two differ.
  explicit AgcRun(int32_t delay = 0) {
    agc_ = std::make_unique<MAutoGainControl>();
    agc_->SetInputDelay(delay);
    agc_->Prepare(kRate, 2);
  }
  // A 1 kHz tone through an effect of gain g and `latency` samples.
  std::vector<double> Run(double seconds, float g, bool measureInput = true, int32_t latency = 0, bool bursts = false) {
    std::vector<double> gains;
    std::vector<float> in[2], out[2];
    for (auto* v : {&in[0], &in[1], &out[0], &out[1]}) v->resize(kBlock);
    // A rest shorter than a block is dropped. One second gives 100 blocks, so gains[b] is the gain
    // at (b + 1) x 10 ms.
    const int32_t blocks = int32_t(seconds * kRate / kBlock);
    for (int32_t b = 0; b < blocks; ++b) {
      for (int32_t i = 0; i < kBlock; ++i, ++t_) {
        float x = float(0.5 * std::sin(2 * M_PI * 1000.0 * double(t_) / kRate));
        if (bursts && t_ >= long(kRate)) x *= 0.05f;  // one step down at 1 s
        history_.push_back(x);
        // Negative until the latency has passed, which gives silence: with 1000 samples, sample
        // 1000 is the first to reach d = 0.
        const long d = long(history_.size()) - 1 - latency;
        const float y = d >= 0 ? g * history_[size_t(d)] : 0.0f;
        in[0][size_t(i)] = in[1][size_t(i)] = x;
        out[0][size_t(i)] = out[1][size_t(i)] = y;
      }
      const float* inTable[2] = {in[0].data(), in[1].data()};
      float* outTable[2] = {out[0].data(), out[1].data()};
      if (measureInput)
        agc_->MeasureInput(inTable, kBlock, 2);
      else
        agc_->SetInputReference();
      agc_->MeasureOutputAndApply(outTable, kBlock, 2);
      gains.push_back(agc_->LastGain());
      lastOut_ = out[0];
    }
    return gains;
  }
  MAutoGainControl& Agc() { return *agc_; }
  const std::vector<float>& LastOutput() const { return lastOut_; }

 private:
  std::unique_ptr<MAutoGainControl> agc_;
  std::vector<float> history_;
  std::vector<float> lastOut_;
  long t_ = 0;
};

TEST(MAutoGainControlTest, AQuieterEffectIsBroughtUpOnlyAfterTheHoldOff) {
  AgcRun run;
  const std::vector<double> gains = run.Run(3.0, 0.5f);
  // 2 s of hold-off: 200 blocks at most 1.
  for (size_t b = 40; b < 199; ++b) ASSERT_NEAR(gains[b], 1.0, 1e-9) << b;
  EXPECT_NEAR(gains.back(), 2.0, 0.01);
}

TEST(MAutoGainControlTest, ALouderEffectIsBroughtDownAtOnce) {
  AgcRun run;
  const std::vector<double> gains = run.Run(0.6, 2.0f);
  // 1 / 2.0, reached after 0.6 s: the 2 s hold-off must delay only a rise, never a cut.
  EXPECT_NEAR(gains.back(), 0.5, 0.005);
}

TEST(MAutoGainControlTest, TheFirstBlockFadesInFromSilence) {
  AgcRun run;
  run.Run(kBlock / kRate, 1.0f);
  // The gain climbs linearly from 0, so the last of the 480 samples carries 479/480 of the full
  // gain.
  const std::vector<float>& out = run.LastOutput();
  EXPECT_EQ(out[0], 0.0f);
  // The ramp's end reaches the measured gain 1.
  EXPECT_NEAR(std::fabs(out[size_t(kBlock - 1)]) / 0.5f,
              std::fabs(std::sin(2 * M_PI * 1000.0 * (kBlock - 1) / kRate)) * double(kBlock - 1) / kBlock, 1e-3);
}

TEST(MAutoGainControlTest, SilenceKeepsUnityAndNoInputMatchesTheReference) {
  AgcRun silent;
  // Only the output is silent here, the input is still the tone. A plain level ratio would divide
  // by zero, so the gain has to stay exactly 1.
  EXPECT_EQ(silent.Run(1.0, 0.0f).back(), 1.0);
  AgcRun generator;
  const double gain = generator.Run(3.0, 1.0f, false).back();
  // The weighted mean square of the tone: 0.125 x |K(1 kHz)|^2.
  MFilterCascade<2> k;
  DesignLoudnessWeighting(k, kRate);
  double m = 1;
  for (const auto& f : k.sections) m *= Magnitude(f.b0, f.b1, f.b2, f.a1(), f.a2(), 1000, kRate);
  // 0.125 is the mean square of a sine of amplitude 0.5, and 0.05 that of the reference. The root
  // turns the power ratio into an amplitude gain.
  EXPECT_NEAR(gain, std::sqrt(0.05 / (0.125 * m * m)), 0.01);
}

TEST(MAutoGainControlTest, TheInputIsMeasuredThroughTheLatency) {
  // A neutral effect of 1000 samples latency on a level that steps down:
  // with the delay both windows see the same audio and the gain stays 1.
  AgcRun aligned(1000);
  const std::vector<double> gains = aligned.Run(2.0, 1.0f, true, 1000, true);
  for (size_t b = 1; b < gains.size(); ++b) ASSERT_NEAR(gains[b], 1.0, 1e-6) << b;
  // Without the delay the input window loses its loud samples 1000 samples before the output
  // window does, so the effect seems too loud and the gain dips.
  AgcRun misaligned(0);
  const std::vector<double> off = misaligned.Run(2.0, 1.0f, true, 1000, true);
  double worst = 0;
  for (size_t b = 1; b < off.size(); ++b) worst = std::max(worst, std::fabs(off[b] - 1.0));
  EXPECT_GT(worst, 0.05);
}

TEST(MAutoGainControlTest, PrepareRestartsAndSteadyStateAllocatesNothing) {
  AgcRun run(100);
  run.Run(0.5, 1.0f);
  EXPECT_GT(run.Agc().LastGain(), 0.5);
  run.Agc().Prepare(44100.0, 2);
  // Zero makes the next block fade in again. The lengths below follow the new rate: 2 s and 0.4 s
  // at 44.1 kHz.
  EXPECT_EQ(run.Agc().LastGain(), 0.0);
  EXPECT_EQ(run.Agc().GetHoldOff(), 88200);
  EXPECT_EQ(run.Agc().GetInputWindow().GetLength(), 17640);
  run.Run(0.1, 1.0f);
  std::vector<float> a(kBlock, 0.1f), b(kBlock, 0.2f);
  const float* in[2] = {a.data(), a.data()};
  float* out[2] = {b.data(), b.data()};
  vellisant::test::AllocationCounter counter;
  for (int i = 0; i < 20; ++i) {
    run.Agc().MeasureInput(in, kBlock, 2);
    run.Agc().MeasureOutputAndApply(out, kBlock, 2);
  }
  EXPECT_EQ(counter.Allocations(), 0);
}

}  // namespace
