#include "dsp/pitch/MPitchDetectorFFT.h"
#include "support/AllocationCounter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr double kPi = 3.141592653589793;

// Sum of sines: partial k (1-based) at k * f0 with amplitude amplitudes[k-1].
std::vector<float> Tone(double f0, const std::vector<double>& amplitudes, double rate, int32_t count,
                        int32_t offset = 0) {
  std::vector<float> x(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    double v = 0.0;
    for (size_t k = 0; k < amplitudes.size(); ++k)
      v += amplitudes[k] * std::sin(2.0 * kPi * f0 * double(k + 1) * double(i + offset) / rate);
    x[static_cast<size_t>(i)] = static_cast<float>(v);
  }
  return x;
}

std::vector<float> Sine(double f, double amplitude, double rate, int32_t count, int32_t offset = 0) {
  return Tone(f, {amplitude}, rate, count, offset);
}

// Uniform noise in -amplitude .. amplitude from a fixed linear congruential
// sequence, so every run sees the same samples.
std::vector<float> Noise(double amplitude, int32_t count, uint32_t seed = 12345u) {
  std::vector<float> x(static_cast<size_t>(count));
  for (float& v : x) {
    seed = seed * 1664525u + 1013904223u;
    v = static_cast<float>(amplitude * (double(seed >> 8) / double(1u << 24) * 2.0 - 1.0));
  }
  return x;
}

std::unique_ptr<MPitchDetectorFFT> Detector(double rate) {
  auto detector = std::make_unique<MPitchDetectorFFT>();
  detector->SetSampleRate(rate);
  return detector;
}

void Feed(MPitchDetectorFFT& d, const std::vector<float>& x) { d.Process(x.data(), int32_t(x.size())); }

// Frame k (1-based) is analysed once 4096 + (k - 1) * 2048 samples arrived.
int32_t SamplesForFrames(int32_t frames) { return 4096 + (frames - 1) * 2048; }

TEST(MPitchDetectorFFTTest, DerivedConstantsFollowTheRateAndTheSettings) {
  struct Case {
    double rate;
    int32_t minBin, maxBin;
  };
  // trunc(4096 * 50 / rate) and min(trunc(4096 * 2000 / rate), 2047).
  const Case cases[] = {{44100, 4, 185}, {48000, 4, 170}, {96000, 2, 85}, {8000, 25, 1024}, {22050, 9, 371}};
  for (const Case& c : cases) {
    auto d = Detector(c.rate);
    EXPECT_EQ(d->GetHop(), 2048);
    EXPECT_EQ(d->overlapSamples, 2048);
    EXPECT_DOUBLE_EQ(d->overlapFactor, 2.0);
    EXPECT_DOUBLE_EQ(d->expectedPhaseStep, kPi);
    EXPECT_DOUBLE_EQ(d->binWidth, c.rate / 4096.0) << c.rate;
    EXPECT_EQ(d->minBin, c.minBin) << c.rate;
    EXPECT_EQ(d->maxBin, c.maxBin) << c.rate;
    EXPECT_EQ(d->stabilisationCount, 0);
    EXPECT_FALSE(d->limiting);
    EXPECT_EQ(d->pitch, 0.0);
  }

  auto d = Detector(44100);
  d->stabilisationTime = 0.5;  // 44100 / 2048 * 0.5 = 10.77 -> 11
  d->speed = 0.5;
  d->SetSampleRate(44100);
  EXPECT_EQ(d->stabilisationCount, 11);
  EXPECT_TRUE(d->limiting);
  EXPECT_DOUBLE_EQ(d->maxStep, (0.0625 * 20.0 + 0.01) * 2048.0 / 44100.0 * 11.0);
  d->stabilisationTime = 0.0;
  d->speed = 0.0;
  d->SetSampleRate(44100);
  EXPECT_DOUBLE_EQ(d->maxStep, 0.01 * 2048.0 / 44100.0);

  // A quarter overlap: 1024 samples kept, a hop of 3072, factor 4/3.
  d->overlap = 0.25;
  d->UpdateSettings();
  EXPECT_EQ(d->overlapSamples, 1024);
  EXPECT_EQ(d->GetHop(), 3072);
  EXPECT_DOUBLE_EQ(d->overlapFactor, 4.0 / 3.0);
  EXPECT_DOUBLE_EQ(d->expectedPhaseStep, 2.0 * kPi * 0.75);
}

TEST(MPitchDetectorFFTTest, SettingsOutsideTheirRangesActAsTheNearestValue) {
  auto d = Detector(44100);
  d->speed = 7.0;
  d->stabilisationTime = -3.0;
  d->overlap = std::numeric_limits<double>::quiet_NaN();
  d->frameSize = 1000;
  d->UpdateSettings();
  EXPECT_EQ(d->speed, 1.0);
  EXPECT_FALSE(d->limiting);
  EXPECT_EQ(d->stabilisationCount, 0);
  EXPECT_EQ(d->overlap, 0.5);
  EXPECT_EQ(d->frameSize, 4096);  // the spectral part is built for 4096

  d->overlap = 1.0;  // at most N - 1 samples kept
  d->UpdateSettings();
  EXPECT_EQ(d->overlapSamples, 4095);
  EXPECT_EQ(d->GetHop(), 1);

  // A rate that is not a positive number keeps the previous one.
  d->SetSampleRate(0.0);
  EXPECT_EQ(d->sampleRate, 44100.0);
  d->SetSampleRate(std::numeric_limits<double>::infinity());
  EXPECT_EQ(d->sampleRate, 44100.0);
  EXPECT_EQ(d->minBin, 4);
}

TEST(MPitchDetectorFFTTest, SinesGiveTheirFrequencyFromTheSecondFrameOn) {
  struct Case {
    double rate, frequency;
  };
  const Case cases[] = {{44100, 60},   {44100, 100},  {44100, 220}, {44100, 440}, {44100, 1000},
                        {44100, 1500}, {44100, 1900}, {48000, 330}, {96000, 440}, {8000, 261.63}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.frequency << " Hz");
    auto d = Detector(c.rate);
    const std::vector<float> x = Sine(c.frequency, 0.5, c.rate, SamplesForFrames(6));
    d->Process(x.data(), SamplesForFrames(2) - 1);
    EXPECT_NEAR(d->pitch, c.frequency, d->binWidth);  // first frame only: no previous phase
    d->Process(x.data() + SamplesForFrames(2) - 1, 1);
    EXPECT_NEAR(d->pitch, c.frequency, 0.05);
    d->Process(x.data() + SamplesForFrames(2), SamplesForFrames(6) - SamplesForFrames(2));
    EXPECT_NEAR(d->pitch, c.frequency, 0.05);
  }
}

// A new rate forgets the phases of the frames before, however often it is
// set and whether frames were analysed or not.
TEST(MPitchDetectorFFTTest, ANewRateForgetsThePreviousPhases) {
  auto d = Detector(44100);
  d->SetSampleRate(48000);
  const double* phases = d->GetPreviousPhases();
  EXPECT_TRUE(std::all_of(phases, phases + 2048, [](double p) { return p == 0.0; }));
  Feed(*d, Sine(440, 0.5, 48000, SamplesForFrames(3)));
  EXPECT_TRUE(std::any_of(phases, phases + 2048, [](double p) { return p != 0.0; }));
  d->SetSampleRate(48000);
  EXPECT_TRUE(std::all_of(phases, phases + 2048, [](double p) { return p == 0.0; }));
}

TEST(MPitchDetectorFFTTest, HarmonicTonesGiveTheirFundamental) {
  struct Case {
    double f0;
    std::vector<double> partials;
  };
  const Case cases[] = {
      {110.0, {1.0, 0.5, 0.33, 0.25, 0.2, 0.17}},  // sawtooth-like
      {196.0, {0.2, 1.0, 0.6, 0.3}},               // second harmonic strongest
      {523.25, {0.5, 0.0, 0.3, 0.0, 0.2}},         // odd partials only
      {82.41, {0.1, 0.4, 1.0, 0.5, 0.3, 0.2}},     // third harmonic strongest
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.f0);
    auto d = Detector(44100);
    Feed(*d, Tone(c.f0, c.partials, 44100, SamplesForFrames(8)));
    EXPECT_NEAR(d->pitch, c.f0, 0.1);
  }
}

TEST(MPitchDetectorFFTTest, BlockSizesDoNotChangeTheResult) {
  // A change of tone half-way, with a stabiliser whose countdown spans blocks.
  std::vector<float> x = Sine(300, 0.5, 44100, 30000);
  const std::vector<float> y = Sine(700, 0.5, 44100, 30000);
  x.insert(x.end(), y.begin(), y.end());
  auto whole = Detector(44100);
  whole->stabilisationTime = 0.1;
  whole->SetSampleRate(44100);
  Feed(*whole, x);
  EXPECT_NEAR(whole->pitch, 700.0, 0.05);
  for (int32_t block : {1, 7, 64, 2048, 4097, 11111}) {
    SCOPED_TRACE(block);
    auto d = Detector(44100);
    d->stabilisationTime = 0.1;
    d->SetSampleRate(44100);
    for (size_t i = 0; i < x.size(); i += size_t(block))
      d->Process(x.data() + i, int32_t(std::min(size_t(block), x.size() - i)));
    EXPECT_EQ(d->pitch, whole->pitch);
    EXPECT_EQ(d->candidate, whole->candidate);
    EXPECT_EQ(d->countdown, whole->countdown);
    EXPECT_EQ(d->fillCount, whole->fillCount);
  }
}

TEST(MPitchDetectorFFTTest, SilenceAndQuietSignalsNeverChangeThePitch) {
  auto d = Detector(44100);
  Feed(*d, std::vector<float>(44100, 0.0f));
  EXPECT_EQ(d->pitch, 0.0);
  // Peak magnitude about 1024 * 1e-4: below 1, too quiet.
  Feed(*d, Sine(440, 1e-4, 44100, 44100));
  EXPECT_EQ(d->pitch, 0.0);

  Feed(*d, Sine(440, 0.5, 44100, SamplesForFrames(4)));
  const double held = d->pitch;
  EXPECT_NEAR(held, 440.0, 0.05);
  // Once the tone has left the frame the pitch stays where it was.
  Feed(*d, std::vector<float>(4096, 0.0f));
  const double after = d->pitch;
  Feed(*d, std::vector<float>(44100, 0.0f));
  EXPECT_EQ(d->pitch, after);
  EXPECT_NEAR(after, 440.0, 1.0);
}

TEST(MPitchDetectorFFTTest, TheLevelThresholdRefusesQuietFrames) {
  // A sine of amplitude 0.01 peaks near 1024 * 0.01 = 10.24 per bin.
  for (double threshold : {0.0, 0.004, 0.006}) {
    SCOPED_TRACE(threshold);
    auto d = Detector(44100);
    d->levelThreshold = threshold;  // tested against 2048 * threshold: off, 8.2, 12.3
    Feed(*d, Sine(440, 0.01, 44100, SamplesForFrames(4)));
    if (threshold < 0.005)
      EXPECT_NEAR(d->pitch, 440.0, 0.05);
    else
      EXPECT_EQ(d->pitch, 0.0);
  }
}

TEST(MPitchDetectorFFTTest, FrequenciesOutsideTheAcceptedRangeLeaveThePitch) {
  for (double f : {40.0, 2500.0, 5000.0}) {
    SCOPED_TRACE(f);
    auto d = Detector(44100);
    Feed(*d, Sine(f, 0.5, 44100, 44100));
    EXPECT_EQ(d->pitch, 0.0);
  }
  auto d = Detector(44100);
  d->minFrequency = 500.0;
  d->maxFrequency = 1000.0;
  Feed(*d, Sine(440, 0.5, 44100, 44100));
  EXPECT_EQ(d->pitch, 0.0);
  Feed(*d, Sine(880, 0.5, 44100, 44100));
  EXPECT_NEAR(d->pitch, 880.0, 0.05);
  Feed(*d, Sine(1200, 0.5, 44100, 44100));
  EXPECT_NEAR(d->pitch, 880.0, 1.0);
}

TEST(MPitchDetectorFFTTest, NoiseGivesNoStableEstimate) {
  const std::vector<float> noise = Noise(0.5, 441000);
  auto free = Detector(44100);
  for (size_t i = 0; i < noise.size(); i += 2048) {
    free->Process(noise.data() + i, int32_t(std::min<size_t>(2048, noise.size() - i)));
    EXPECT_TRUE(free->pitch == 0.0 || (free->pitch >= 50.0 && free->pitch <= 2000.0)) << free->pitch;
  }
  // Ten seconds of noise never stay within -20 % .. +25 % for 11 frames.
  auto stable = Detector(44100);
  stable->stabilisationTime = 0.5;
  stable->SetSampleRate(44100);
  Feed(*stable, noise);
  EXPECT_EQ(stable->pitch, 0.0);

  // A tone well above the noise is still found.
  std::vector<float> x = Sine(440, 0.5, 44100, 44100);
  const std::vector<float> n = Noise(0.1, 44100, 777u);
  for (size_t i = 0; i < x.size(); ++i) x[i] += n[i];
  Feed(*stable, x);
  EXPECT_NEAR(stable->pitch, 440.0, 0.5);
}

TEST(MPitchDetectorFFTTest, NotANumberInTheInputNeverReachesThePitch) {
  auto d = Detector(44100);
  Feed(*d, Sine(440, 0.5, 44100, SamplesForFrames(3)));
  std::vector<float> x = Sine(440, 0.5, 44100, 44100, SamplesForFrames(3));
  x[5000] = std::numeric_limits<float>::quiet_NaN();
  x[5001] = std::numeric_limits<float>::infinity();
  for (size_t i = 0; i < x.size(); i += 2048) {
    d->Process(x.data() + i, int32_t(std::min<size_t>(2048, x.size() - i)));
    EXPECT_TRUE(std::isfinite(d->pitch));
  }
  EXPECT_NEAR(d->pitch, 440.0, 0.05);
}

TEST(MPitchDetectorFFTTest, TheStabiliserWaitsForElevenFramesInTheBand) {
  auto d = Detector(44100);
  d->stabilisationTime = 0.5;
  d->SetSampleRate(44100);
  ASSERT_EQ(d->stabilisationCount, 11);
  const std::vector<float> x = Sine(440, 0.5, 44100, SamplesForFrames(14));
  // Frame 1 sets the candidate (outside the empty band around 0), frames 2
  // to 11 count down from 11 to 1, frame 12 reaches 0 and is accepted.
  d->Process(x.data(), SamplesForFrames(11));
  EXPECT_EQ(d->pitch, 0.0);
  EXPECT_EQ(d->countdown, 1);
  d->Process(x.data() + SamplesForFrames(11), 2048);
  EXPECT_NEAR(d->pitch, 440.0, 0.05);
  EXPECT_EQ(d->countdown, 11);

  // A jump out of the band restarts the count; the pitch holds meanwhile.
  const std::vector<float> y = Sine(660, 0.5, 44100, SamplesForFrames(16));
  const double held = d->pitch;
  d->Process(y.data(), SamplesForFrames(6));
  EXPECT_EQ(d->pitch, held);
  d->Process(y.data() + SamplesForFrames(6), SamplesForFrames(16) - SamplesForFrames(6));
  EXPECT_NEAR(d->pitch, 660.0, 0.05);
}

TEST(MPitchDetectorFFTTest, TheRateLimitSpreadsAJumpOverFrames) {
  auto d = Detector(44100);
  d->speed = 0.0;
  d->SetSampleRate(44100);
  const double step = 0.01 * 2048.0 / 44100.0;
  ASSERT_DOUBLE_EQ(d->maxStep, step);
  // The first estimate (frame 1, no previous phase: within a bin of 440) is
  // taken as it is, the pitch being below 1 Hz; from then on every frame
  // moves log10(pitch) by at most the step.
  const std::vector<float> x = Sine(440, 0.5, 44100, SamplesForFrames(6));
  d->Process(x.data(), SamplesForFrames(1));
  EXPECT_NEAR(d->pitch, 440.0, d->binWidth);
  double previous = d->pitch;
  for (int32_t frame = 2; frame <= 6; ++frame) {
    d->Process(x.data() + SamplesForFrames(frame - 1), 2048);
    const double change = std::log10(d->pitch) - std::log10(previous);
    EXPECT_LE(std::fabs(change), step + 1e-12) << frame;
    if (std::fabs(std::log10(previous / 440.0)) > step) {
      EXPECT_NEAR(std::fabs(change), step, 1e-12) << frame;
    }
    previous = d->pitch;
  }

  // An octave up: once the frames hold only the new tone, exactly the step.
  const std::vector<float> y = Sine(880, 0.5, 44100, 40 * 2048);
  for (int32_t frame = 0; frame < 40; ++frame) {
    d->Process(y.data() + frame * 2048, 2048);
    const double change = std::log10(d->pitch) - std::log10(previous);
    EXPECT_LE(std::fabs(change), step + 1e-12) << frame;
    if (frame >= 2) {
      EXPECT_NEAR(change, step, 1e-12) << frame;
    }
    previous = d->pitch;
  }
  EXPECT_LT(d->pitch, 880.0);
}

TEST(MPitchDetectorFFTTest, FeedingSamplesAllocatesNothing) {
  auto d = Detector(48000);
  d->stabilisationTime = 0.1;
  d->speed = 0.5;
  d->SetSampleRate(48000);
  const std::vector<float> x = Tone(150.0, {0.5, 0.3, 0.2}, 48000, 48000);
  vellisant::test::AllocationCounter counter;
  for (size_t i = 0; i < x.size(); i += 480) d->Process(x.data() + i, 480);
  EXPECT_EQ(counter.Allocations(), 0);
  EXPECT_NEAR(d->pitch, 150.0, 0.1);
}

// The peak search on magnitudes set by hand; 44100 Hz: bins 4 to 184.
class PeakSearch : public testing::Test {
 protected:
  void SetUp() override {
    d = Detector(44100);
    std::fill(d->GetMagnitudes(), d->GetMagnitudes() + 2048, 0.001f);
  }
  void Set(int32_t bin, float value) { d->GetMagnitudes()[bin] = value; }
  std::unique_ptr<MPitchDetectorFFT> d;
};

TEST_F(PeakSearch, TooQuietSpectraGiveNoBin) {
  Set(40, 0.99f);
  EXPECT_EQ(d->FindPeakBin(2048), -1);
  Set(40, 1.0f);
  EXPECT_EQ(d->FindPeakBin(2048), 40);
  EXPECT_EQ(d->FindPeakBin(0), -1);
}

TEST_F(PeakSearch, ALonePeakIsItsOwnBin) {
  // Falling flanks sink to the floor; nothing of 1 % lies below, and the
  // octave bin (20) holds only the floor.
  Set(39, 30.0f);
  Set(40, 100.0f);
  Set(41, 60.0f);
  Set(42, 2.0f);
  EXPECT_EQ(d->FindPeakBin(2048), 40);
}

TEST_F(PeakSearch, TheHarmonicProductFindsTheFundamentalBelowAStrongerOvertone) {
  // t = 1: bins 4 .. 59 below it become 0, L = 30. W[30] = 5 * 100 * 0.001^2
  // beats W[60] = 100 * 0.001^3; the octave bin 15 is 0.
  Set(30, 5.0f);
  Set(60, 100.0f);
  EXPECT_EQ(d->FindPeakBin(2048), 30);
}

TEST_F(PeakSearch, TheOctaveCheckPrefersHalfTheBinThenItsNeighbours) {
  // W[40] = 100 * 50 * 5 * 4 = 100000 wins; W[20] = 2 * 100 * 2 * 50 = 20000
  // carries at least 10 % of it, so the bin an octave below is returned.
  Set(20, 2.0f);
  Set(40, 100.0f);
  Set(60, 2.0f);
  Set(80, 50.0f);
  Set(120, 5.0f);
  Set(160, 4.0f);
  EXPECT_EQ(d->FindPeakBin(2048), 20);
  // Below 1 % of the peak, bin 20 starts no harmonic confirmation, and in the
  // skeleton it carries less than 10 % of bin 40: the peak's bin stands.
  Set(20, 0.9f);
  EXPECT_EQ(d->FindPeakBin(2048), 40);

  // q = 41: h = 20 is empty, its neighbour above, 21, carries
  // W[21] = 2 * 60 * 2 * 50 = 12000 >= 0.1 * W[41] = 0.1 * 100 * 50 * 5 * 4.
  std::fill(d->GetMagnitudes(), d->GetMagnitudes() + 2048, 0.001f);
  Set(21, 2.0f);
  Set(41, 100.0f);
  Set(42, 60.0f);
  Set(63, 2.0f);
  Set(84, 50.0f);
  Set(82, 50.0f);
  Set(123, 5.0f);
  Set(164, 4.0f);
  EXPECT_EQ(d->FindPeakBin(2048), 21);
}

}  // namespace
