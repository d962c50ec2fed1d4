/*
 * Checks how a signal generator takes in a user's sample, either stretched over one period as a
 * custom table or analysed into 256 harmonics. The harmonics tests rebuild the expected spectrum
 * on their own: Draws repeats the random sequence, Uniform turns it into normalised magnitudes and
 * phases, and the results are compared with what AnalyzeCustomSample leaves in Harmonics. Without
 * a usable sample or a detectable pitch the analysis falls back to that generated spectrum, so the
 * same reference serves several tests. The last test reaches the analysis through the pending
 * flags and the background rebuilder.
 */
#include "foundation/ExpectMException.h"
#include "shapes/generator/MSignalGenerator.h"
#include "shapes/generator/MSignalGeneratorRebuilder.h"
#include "support/MStringPrinting.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

using vellisant::test::ToUtf8;
constexpr int N = 8192;
constexpr double kPi = 3.14159265358979323846;

void Fill(MAudioData& audio, const std::vector<float>& samples, double rate = 44100.0) {
  audio.Set(1, rate, int32_t(samples.size()), false);
  std::copy(samples.begin(), samples.end(), audio.channels[0]);
}

TEST(MSignalGeneratorCustomSample, StretchesTheSampleOntoOnePeriod) {
  MSignalGenerator g;
  g.Depth = 0.3;
  const float before = g.GetWaveTable()[1000];
  MAudioData audio;
  // Four samples over 8192 points give each one 2048 points, and the peak of 0.5 scales them to 1.
  Fill(audio, {0.0f, 0.5f, 0.0f, -0.5f});
  g.SetCustomSample(audio);
  EXPECT_EQ(g.CustomSampleEnabled, 1);
  EXPECT_EQ(g.Depth, 0.3);
  EXPECT_EQ(g.GetWaveTable()[1000], before);  // no recalculation
  // Fetched once and read again after the second SetCustomSample, so the table has to stay at the
  // same address.
  const float* t = g.GetCustomTable();
  for (int j : {0, 2047}) EXPECT_EQ(t[j], 0.0f);
  for (int j : {2048, 4095}) EXPECT_EQ(t[j], 1.0f);  // peak-normalised
  for (int j : {4096, 6143}) EXPECT_EQ(t[j], 0.0f);
  for (int j : {6144, 8191}) EXPECT_EQ(t[j], -1.0f);

  // Longer samples are thinned: point j takes sample floor(j * length / 8192).
  std::vector<float> ramp(20000);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = float(i) / 20000.0f;
  Fill(audio, ramp);
  g.SetCustomSample(audio);
  // Point 8191 takes sample 19997, not the last one, 19999. The expected peak is therefore the
  // largest value among the points taken.
  const float peak = ramp[int64_t(8191) * 20000 / N];
  for (int j : {0, 1, 4000, 8191}) EXPECT_FLOAT_EQ(t[j], ramp[int64_t(j) * 20000 / N] / peak);
}

TEST(MSignalGeneratorCustomSample, SilenceNumbersAndEmptySamples) {
  MSignalGenerator g;
  MAudioData audio;
  Fill(audio, std::vector<float>(100, 0.0f));
  g.SetCustomSample(audio);
  EXPECT_EQ(g.CustomSampleEnabled, 1);
  EXPECT_EQ(g.GetCustomTable()[50], 0.0f);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Values that are not finite become 0 and must not count toward the peak. The peak is then 0.5,
  // which turns 0.25 into 0.5 and -0.5 into -1.
  Fill(audio, {nan, std::numeric_limits<float>::infinity(), 0.25f, -0.5f});
  g.SetCustomSample(audio);
  EXPECT_EQ(g.GetCustomTable()[0], 0.0f);
  EXPECT_EQ(g.GetCustomTable()[2048], 0.0f);
  EXPECT_EQ(g.GetCustomTable()[4096], 0.5f);
  EXPECT_EQ(g.GetCustomTable()[6144], -1.0f);

  MSignalGenerator fresh;
  MAudioData empty;
  // The refusal must come before the sample is switched on, as the flag below shows.
  EXPECT_MEXCEPTION(fresh.SetCustomSample(empty), "Specified sample is empty");
  EXPECT_EQ(fresh.CustomSampleEnabled, 0);
}

// The harmonics generator's draws, written out.
struct Draws {
  // The arithmetic wraps at 64 bits, and the sequence depends on that. Next scales the state to 0
  // to 1, NextNoise to -1 to 1.
  explicit Draws(uint64_t seed) : state((seed + 1) * (seed * 2882400018ull)) {}
  double Next() {
    state = state * 214013ull + 2531011ull;
    return double(state) / 18446744073709551616.0;
  }
  double NextNoise() {
    state = state * 214013ull + 2531011ull;
    return double(state) / 9223372036854775808.0 - 1.0;
  }
  uint64_t state;
};

// With Fullness 1, Slope 0 and Harmonicity 0 every magnitude is a plain
// draw; the result is normalised to a largest magnitude of 1.
struct Generated {
  std::vector<double> magnitudes, phases;
  Draws draws{0};
};

// The order of draws is part of the result: one for the fundamental, then phase before magnitude
// for each further harmonic, 511 in all. The returned draws stand right after these, where the
// noise step continues. Phase 0 takes no draw and stays 0.
Generated Uniform(uint64_t seed, double fundamentalMinimum) {
  Generated g;
  g.draws = Draws(seed);
  g.magnitudes.resize(256);
  g.phases.resize(256);
  // With a minimum of 0.75 the fundamental lies between 0.75 and 1, so it stays strong whatever
  // the seed.
  g.magnitudes[0] = float(fundamentalMinimum + (1 - fundamentalMinimum) * g.draws.Next());
  for (int k = 1; k < 256; ++k) {
    g.phases[k] = float(g.draws.Next());
    g.magnitudes[k] = float(g.draws.Next());
  }
  const double peak = *std::max_element(g.magnitudes.begin(), g.magnitudes.end());
  for (double& m : g.magnitudes) m = float(m) / float(peak);
  return g;
}

MSignalGenerator UniformGenerator(uint64_t seed) {
  MSignalGenerator g;
  g.Harmonics.Seed = seed;
  g.Harmonics.Fullness = 1.0;
  g.Harmonics.Slope = 0.0;
  g.Harmonics.Harmonicity = 0.0;
  return g;
}

TEST(MSignalGeneratorHarmonics, WithoutASampleTheSpectrumIsGenerated) {
  MSignalGenerator g = UniformGenerator(12345);
  // A leftover phase that the generation has to reset: the comparison below starts at k = 0, where
  // 0 is expected.
  g.Harmonics.Phases[0] = 0.7f;
  g.AnalyzeCustomSample();
  EXPECT_EQ(ToUtf8(g.Harmonics.AnalysisMessage), "Sample not loaded or too short.");
  const Generated want = Uniform(12345, 0.75);
  for (int k = 0; k < 256; k += 5) {
    EXPECT_NEAR(g.Harmonics.Magnitudes[k], want.magnitudes[k], 1e-6) << k;
    EXPECT_NEAR(g.Harmonics.Phases[k], want.phases[k], 1e-6) << k;
  }
  EXPECT_EQ(g.Mode, MSignalGenerator::kModeNormal);  // the caller recalculates

  MSignalGenerator again = UniformGenerator(12345);
  again.AnalyzeCustomSample();
  EXPECT_EQ(again.Harmonics.Magnitudes[77], g.Harmonics.Magnitudes[77]);
  MSignalGenerator other = UniformGenerator(12346);
  other.AnalyzeCustomSample();
  EXPECT_NE(other.Harmonics.Magnitudes[77], g.Harmonics.Magnitudes[77]);
}

TEST(MSignalGeneratorHarmonics, HarmonicityFavoursConsonantIntervals) {
  MSignalGenerator g = UniformGenerator(777);
  g.Harmonics.Harmonicity = 0.5;  // the interval weight itself
  g.AnalyzeCustomSample();
  const Generated plain = Uniform(777, 0.75);
  // Relative to the uniform draws (both normalised by their own peaks).
  const double ratio2 = g.Harmonics.Magnitudes[1] / plain.magnitudes[1];
  // Dividing by the octave's ratio cancels the two normalising peaks, leaving the weights of the
  // intervals.
  const double ratio3 = g.Harmonics.Magnitudes[2] / plain.magnitudes[2];
  const double ratio7 = g.Harmonics.Magnitudes[6] / plain.magnitudes[6];
  // Distance in semitones from the nearest whole one. Harmonic 3 is about 0.02 off 19 semitones
  // and keeps nearly all of 0.8; harmonic 7 is about 0.31 off 34, which costs 0.39 of its 0.45.
  const double x3 = 12 * std::log2(3.0) - 19, x7 = 12 * std::log2(7.0) - 34;
  EXPECT_NEAR(ratio3 / ratio2, 0.8 - 4 * x3 * x3, 1e-5);   // the fifth
  EXPECT_NEAR(ratio7 / ratio2, 0.45 - 4 * x7 * x7, 1e-5);  // the minor seventh, about 0.06
}

TEST(MSignalGeneratorHarmonics, PostProcessingSteps) {
  struct Case {
    const char* name;
    std::function<void(MSignalGenerator::CustomSample&)> set;
    std::function<void(std::vector<double>&, Draws&)> apply;
  };
  const std::vector<Case> cases = {
      {"sharpen", [](auto& h) { h.PostProcessSharpen = 0.5; },
       [](auto& m, auto&) {
         for (double& v : m) v = std::pow(v, 2.0);
       }},
      {"noise", [](auto& h) { h.PostProcessNoise = 0.3; },
       [](auto& m, Draws& d) {
         // The fundamental is skipped and uses up no draw; starting at 0 would shift the noise of
         // every later harmonic.
         for (int k = 1; k < 256; ++k) m[k] = std::clamp(m[k] + 0.3 * d.NextNoise(), 0.0, 1.0);
       }},
      {"clean", [](auto& h) { h.PostProcessClean = 0.5; },
       [](auto& m, auto&) {
         // Between 0.45 and 0.5 the value fades in instead of jumping: 0.475 becomes 0.25, and 0.5
         // stays 0.5.
         for (double& v : m) v = v < 0.45 ? 0.0 : v < 0.5 ? (v - 0.45) * 0.5 / 0.05 : v;
       }},
      {"compress", [](auto& h) { h.PostProcessCompress = 1.0; },
       [](auto& m, auto&) {
         // Two straight pieces meeting at 0.001, which maps to 0.999. 0.0005 becomes 0.4995 and 1
         // stays 1, so nearly everything ends up close to full level.
         for (double& v : m) v = v >= 0.001 ? (v - 0.001) * 0.001 / 0.999 + 0.999 : v * 0.999 / 0.001;
       }},
      {"harmonize", [](auto& h) { h.PostProcessHarmonize = 0.5; },
       [](auto& m, auto&) {
         // Each harmonic adds a half, a quarter and so on of itself to its octaves: 0.8 at the
         // first adds 0.4 to the second and 0.2 to the fourth. Going downward reads each magnitude
         // before lower harmonics have added to it; upward, the additions would pile up.
         for (int j = 127; j >= 0; --j) {
           double v = m[j];
           for (int n = 2 * (j + 1); n <= 256 && v >= 1e-5; n *= 2) m[n - 1] += (v *= 0.5);
         }
         for (double& v : m) v = std::min(v, 1.0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MSignalGenerator g = UniformGenerator(4242);
    c.set(g.Harmonics);
    g.AnalyzeCustomSample();
    Generated want = Uniform(4242, 0.75);
    // The step works on magnitudes already normalised, and its result is not normalised again.
    c.apply(want.magnitudes, want.draws);
    for (int k = 0; k < 256; ++k) ASSERT_NEAR(g.Harmonics.Magnitudes[k], want.magnitudes[k], 2e-5) << k;
  }
}

std::vector<float> Tone(double frequency, int length, double rate) {
  std::vector<float> x(static_cast<size_t>(length));
  for (int i = 0; i < length; ++i) x[size_t(i)] = float(0.8 * std::sin(2 * kPi * frequency * i / rate));
  return x;
}

TEST(MSignalGeneratorHarmonics, AnalysedSampleGivesItsSpectrum) {
  MSignalGenerator g;
  Fill(g.Harmonics.SampleData, Tone(440.0, 88200, 44100.0));
  g.Harmonics.SampleRatio = 1.0;  // the sample's spectrum alone
  g.AnalyzeCustomSample();
  const std::string message = ToUtf8(g.Harmonics.AnalysisMessage);
  // Finding the text at position 0 makes this a test of how the message begins; the pitch that
  // follows varies and is parsed below.
  EXPECT_EQ(message.rfind("Sample analyzed successfuly.\nDetected pitch ", 0), 0u) << message;
  const double pitch = std::stod(message.substr(message.find("pitch ") + 6));
  EXPECT_NEAR(pitch, 440.0, 5.0);
  EXPECT_NE(message.find("Hz, length of a period "), std::string::npos);
  EXPECT_EQ(g.Mode, MSignalGenerator::kModeHarmonics);
  ASSERT_EQ(g.Harmonics.PeriodData.length, N);
  EXPECT_EQ(g.Harmonics.PeriodData.sampleRate, 44100.0);
  EXPECT_FLOAT_EQ(g.Harmonics.Magnitudes[0], 1.0f);
  for (int k = 1; k < 256; ++k) EXPECT_LT(g.Harmonics.Magnitudes[k], 0.3f) << k;
  // The cut period starts at a rising zero crossing.
  EXPECT_NEAR(g.Harmonics.PeriodData.channels[0][0], 0.0f, 0.06f);
  EXPECT_GT(g.Harmonics.PeriodData.channels[0][100], 0.0f);
}

TEST(MSignalGeneratorHarmonics, SilenceAndBadRatesAreUndetectable) {
  for (double rate : {44100.0, 0.0, std::numeric_limits<double>::quiet_NaN()}) {
    MSignalGenerator g = UniformGenerator(5);
    // Silence comes with a good rate and a clear tone with the rates 0 and NaN, so each run has
    // one reason to fail. NaN equals nothing and takes the tone branch.
    Fill(g.Harmonics.SampleData, rate == 44100.0 ? std::vector<float>(20000, 0.0f) : Tone(440, 20000, 44100), rate);
    g.AnalyzeCustomSample();
    EXPECT_EQ(ToUtf8(g.Harmonics.AnalysisMessage), "Unable to detect sample pitch.") << rate;
    EXPECT_NEAR(g.Harmonics.Magnitudes[9], Uniform(5, 0.75).magnitudes[9], 1e-6);
  }
}

TEST(MSignalGeneratorHarmonics, APendingRebuildRunsTheAnalysisFirst) {
  MSignalGenerator g = UniformGenerator(31);
  g.Mode = MSignalGenerator::kModeHarmonics;
  g.AnalysisPending = true;
  g.RecalculatePending = true;
  // The first call only leaves the work to the rebuilder. WaitIdle must come before the second
  // call, which then reports the finished result; without the wait the outcome would depend on
  // timing.
  EXPECT_FALSE(g.RecalculateIfNeeded());  // the worker's
  MSignalGeneratorRebuilder::WaitIdle();
  EXPECT_TRUE(g.RecalculateIfNeeded());
  EXPECT_FALSE(g.AnalysisPending);
  EXPECT_EQ(ToUtf8(g.Harmonics.AnalysisMessage), "Sample not loaded or too short.");
  EXPECT_NEAR(g.Harmonics.Magnitudes[3], Uniform(31, 0.75).magnitudes[3], 1e-6);
  float peak = 0.0f;
  for (int n = 0; n < N; ++n) peak = std::max(peak, std::fabs(g.GetPlayedTable()[n]));
  EXPECT_NEAR(peak, 1.0f, 1e-6);
}

}  // namespace
