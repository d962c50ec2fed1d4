#include "shapes/generator/MSignalGenerator.h"
#include "shapes/generator/MSignalGeneratorRebuilder.h"
#include "shapes/generator/ShapeFormulas.h"
#include "support/AllocationCounter.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace shapeformulas;
using Transformations = MSignalGenerator::Transformations;
constexpr int N = 8192;

double Sine(int n) { return std::sin(2.0 * kPi * n / N); }

// The wave a peak normalisation (at least 0.1) makes of f.
std::vector<double> Normalised(const std::function<double(int)>& f) {
  std::vector<double> v(N);
  double peak = 0.0;
  for (int n = 0; n < N; ++n) {
    v[n] = f(n);
    peak = std::max(peak, std::fabs(v[n]));
  }
  peak = std::max(peak, 0.1);
  for (double& x : v) x /= peak;
  return v;
}

void ExpectWave(const MSignalGenerator& g, const std::vector<double>& want, double tolerance) {
  const float* wave = g.GetWaveTable();
  int failures = 0;
  for (int n = 0; n < N && failures < 5; ++n) {
    if (std::fabs(wave[n] - want[n]) > tolerance) {
      ADD_FAILURE() << "at " << n << ": " << wave[n] << " want " << want[n];
      ++failures;
    }
  }
  EXPECT_EQ(wave[N], wave[0]);
}

// Linear interpolation of the sine table at a source position.
double SineAt(double y) {
  const double i = std::trunc(y);
  const double f = y - i;
  const int k = int(i);
  return (1.0 - f) * Sine(k & 8191) + f * Sine((k + 1) & 8191);
}

TEST(MSignalGenerator, NewGeneratorIsTheNormalisedSine) {
  MSignalGenerator g;
  EXPECT_EQ(g.Mode, MSignalGenerator::kModeNormal);
  EXPECT_EQ(g.ShapePosition, 5.0);
  EXPECT_EQ(g.EnvelopeDepth, 0.0);
  EXPECT_EQ(g.StepDepth, 0.0);
  EXPECT_EQ(g.StepItemCount, 8);
  EXPECT_EQ(g.Item[1], -1.0f);
  EXPECT_EQ(g.Harmonics.Count, 32);
  EXPECT_EQ(g.Harmonics.Magnitudes[0], 1.0f);
  EXPECT_EQ(g.Harmonics.Magnitudes[1], 0.0f);
  EXPECT_EQ(g.LookupScale, 8192.0);
  EXPECT_EQ(g.LockTarget, &g.GeneratorLock);
  EXPECT_EQ(g.GetPresetManager().GetOwner(), &g);
  EXPECT_EQ(g.GetPresetManager().GetId(), MString("MSignalGenerator"));
  ExpectWave(g, Normalised(Sine), 1e-6);
  // The default envelope and the identity transforms.
  ASSERT_EQ(g.Envelope.GetPointCount(), 4);
  EXPECT_EQ(g.Envelope.GetPoint(0)->Flags, 15u);
  EXPECT_EQ(g.Envelope.GetPoint(1)->y, 1.0);
  EXPECT_EQ(g.Envelope.GetPoint(2)->x, 0.75);
  EXPECT_EQ(g.Envelope.GetPoint(2)->Flags, MEnvelope::Point::kLockSides | MEnvelope::Point::kProportional);
  for (double x : {-1.0, -0.3, 0.4, 1.0}) EXPECT_NEAR(g.Operations.AmplitudeTransform.GetValueAt(x), x, 1e-12);
  for (double x : {0.0, 0.3, 1.0}) EXPECT_NEAR(g.Operations.Transform.GetValueAt(x), x, 1e-12);
}

TEST(MSignalGenerator, ShapePositionBlendsNeighboursAndIsClamped) {
  struct Case {
    double position, stored;
    int lower, upper;
    double fraction;
  };
  for (const Case c : {Case{5.25, 5.25, 5, 6, 0.25}, Case{15.0, 15.0, 14, 15, 1.0}, Case{-3.0, 0.0, 0, 1, 0.0},
                       Case{20.0, 15.0, 14, 15, 1.0}, Case{2.5, 2.5, 2, 3, 0.5},
                       Case{std::numeric_limits<double>::quiet_NaN(), 0.0, 0, 1, 0.0}}) {
    MSignalGenerator g;
    g.ShapePosition = c.position;
    g.Recalculate();
    EXPECT_EQ(g.ShapePosition, c.stored);
    EXPECT_EQ(g.ShapeFraction, c.fraction);
    ExpectWave(g, Normalised([&c](int n) {
                 return (1 - c.fraction) * ExpectedShape(c.lower, n) + c.fraction * ExpectedShape(c.upper, n);
               }),
               2e-6);
  }
}

double DefaultEnvelope(int n) {
  static MSignalGenerator reference;
  return reference.Envelope.GetValueAt(double(n) / N);
}

TEST(MSignalGenerator, LayersStackByDepth) {
  // Levels 1, -1, 1, -1 over four steps of 2048 points.
  auto steps = [](int n) { return (n / 2048) % 2 == 0 ? 1.0 : -1.0; };
  struct Case {
    const char* name;
    double envelope, step;
    std::function<double(int)> want;
  };
  const std::vector<Case> cases = {
      {"envelope alone", 1.0, 0.0, DefaultEnvelope},
      {"steps alone", 0.0, 1.0, steps},
      {"half steps over the shape", 0.0, 0.5, [&](int n) { return 0.5 * Sine(n) + 0.25 * steps(n); }},
      {"half steps over the envelope", 1.0, 0.5, [&](int n) { return 0.5 * steps(n) + 0.5 * DefaultEnvelope(n); }},
      {"steps over a partial envelope", 0.3, 0.4,
       [&](int n) { return 0.6 * (0.7 * Sine(n) + 0.3 * DefaultEnvelope(n)) + 0.4 * 0.4 * steps(n); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MSignalGenerator g;
    g.StepItemCount = 4;
    g.EnvelopeDepth = c.envelope;
    g.StepDepth = c.step;
    g.Recalculate();
    ExpectWave(g, Normalised(c.want), 2e-5);
  }
  MSignalGenerator g;
  g.EnvelopeDepth = 1.0;
  g.Recalculate();
  EXPECT_EQ(g.GetWaveTable()[0], 0.0f);
}

TEST(MSignalGenerator, CustomLayerNeedsItsFlag) {
  MSignalGenerator g;
  float* custom = g.GetCustomTable();
  for (int n = 0; n < N; ++n) custom[n] = n < 4096 ? 0.5f : -0.25f;
  g.Depth = 1.0;
  g.CustomSampleEnabled = 1;
  g.Recalculate();
  ExpectWave(g, Normalised([](int n) { return n < 4096 ? 0.5 : -0.25; }), 1e-6);
  g.Depth = 0.5;
  g.Recalculate();
  ExpectWave(g, Normalised([](int n) { return 0.5 * Sine(n) + 0.5 * (n < 4096 ? 0.5 : -0.25); }), 2e-6);
  g.CustomSampleEnabled = 0;
  g.Recalculate();
  EXPECT_EQ(g.Depth, 0.0);
  ExpectWave(g, Normalised(Sine), 1e-6);
}

// A layer at full depth replaces the ones below, and no steps make a
// silent step layer: neither mixes in what the build before left behind.
TEST(MSignalGenerator, AFullLayerHidesWhatTheBuildBeforeLeft) {
  auto square = [](int n) { return n < 4096 ? 0.5 : -0.25; };
  auto steps = [](int n) { return (n / 2048) % 2 == 0 ? 1.0 : -1.0; };
  const double d = 0.99999;  // full, though not 1
  struct Case {
    const char* name;
    int32_t count;
    double envelope, step, custom;
    std::function<double(int)> want;
  };
  const std::vector<Case> cases = {
      {"no steps at full depth", 0, 0.0, 1.0, 0.0, [](int) { return 0.0; }},
      {"no steps under the shape", 0, 0.0, 0.5, 0.0, Sine},
      {"a full envelope under the custom layer", 4, d, 0.0, 0.5,
       [&](int n) { return 0.5 * d * DefaultEnvelope(n) + 0.5 * square(n); }},
      {"full steps under the custom layer", 4, 0.0, d, 0.5,
       [&](int n) { return 0.5 * d * d * steps(n) + 0.5 * square(n); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MSignalGenerator g;
    float* custom = g.GetCustomTable();
    for (int n = 0; n < N; ++n) custom[n] = float(square(n));
    // A build before with large values and a step layer.
    g.Operations.Harmonic[0] = 1.0;
    g.StepItemCount = 4;
    g.StepDepth = 0.5;
    g.Recalculate();
    g.Operations.Harmonic[0] = 0.0;
    g.StepItemCount = c.count;
    g.EnvelopeDepth = c.envelope;
    g.StepDepth = c.step;
    g.CustomSampleEnabled = c.custom > 0.0 ? 1 : 0;
    g.Depth = c.custom;
    g.Recalculate();
    ExpectWave(g, Normalised(c.want), 2e-6);
  }
}

TEST(MSignalGenerator, PhaseMovesTheWaveLater) {
  struct Case {
    double phase;
    int shift;
  };
  for (const Case c :
       {Case{0.25, 2048}, Case{1.0, 0}, Case{-1.0, 0}, Case{-0.25, 6144}, Case{2.5, 0}, Case{1e300, 0}}) {
    MSignalGenerator g;
    g.Operations.Phase = c.phase;
    g.Recalculate();
    ExpectWave(g, Normalised([&c](int n) { return Sine((n - c.shift + N) % N); }), 1e-6);
  }
}

TEST(MSignalGenerator, TimeWarps) {
  {
    SCOPED_TRACE("skew");
    MSignalGenerator g;
    g.Operations.Skew = 1.0;  // a = 3: g(x) = 4x^3 - 6x^2 + 3x
    g.Recalculate();
    ExpectWave(g, Normalised([](int n) {
                 const double x = n / 8191.0;
                 return SineAt(double(float(4 * x * x * x - 6 * x * x + 3 * x)) * 8191);
               }),
               2e-5);
  }
  for (double fullSkew : {0.5, -0.5}) {
    SCOPED_TRACE(fullSkew);
    MSignalGenerator g;
    g.Operations.FullSkew = fullSkew;
    g.Recalculate();
    const double e = std::pow(10.0, 0.5);
    ExpectWave(g, Normalised([&](int n) {
                 const double x = n / 8191.0;
                 return SineAt((fullSkew > 0 ? std::pow(x, e) : 1 - std::pow(1 - x, e)) * 8191);
               }),
               2e-5);
  }
  {
    SCOPED_TRACE("halve");
    MSignalGenerator g;
    g.Operations.Halve = 1.0;
    g.Recalculate();
    // The first half onto 8190 points, the second onto 2.
    ExpectWave(g,
               Normalised([](int n) { return n < 8190 ? SineAt(n * 4095.0 / 8189.0) : Sine(n == 8190 ? 4096 : 8191); }),
               2e-5);
  }
}

TEST(MSignalGenerator, AddedHarmonicsUseTheShapeBeforeTheOperation) {
  MSignalGenerator g;
  g.Operations.Harmonic[0] = 1.0;  // twice the frequency
  g.Recalculate();
  ExpectWave(g, Normalised([](int n) { return Sine(n) + Sine(2 * n % N); }), 2e-6);
  g.Operations.Harmonic[0] = 0.0;
  g.Operations.Harmonic[1] = 0.5;         // three times
  g.Operations.HarmonicPhase[1] = -0.75;  // the remainder keeps its sign: s = -6144
  g.Recalculate();
  ExpectWave(g, Normalised([](int n) { return Sine(n) + 0.5 * Sine(((3 * n - 6144) % N + N) % N); }), 2e-6);
}

TEST(MSignalGenerator, DrawnTransforms) {
  MSignalGenerator g;
  g.Operations.TransformEnable = 1;
  g.Recalculate();
  ExpectWave(g, Normalised(Sine), 1e-5);  // the identity, last point included

  // Source position y = x / 2: the wave at half speed.
  g.Operations.Transform.GetPoint(1)->y = 0.5;
  g.Recalculate();
  ExpectWave(g, Normalised([](int n) { return SineAt(0.5 * n); }), 1e-5);

  MSignalGenerator a;
  a.Operations.AmplitudeTransformEnable = 1;
  a.Operations.AmplitudeTransform.GetPoint(0)->y = 0.0;  // v -> (v + 1) / 2
  a.Recalculate();
  ExpectWave(
      a,
      [] {
        std::vector<double> v = Normalised(Sine);
        for (double& x : v) x = (x + 1) / 2;
        return v;
      }(),
      1e-6);
}

TEST(MSignalGenerator, SmoothingAndNormalisation) {
  MSignalGenerator g;
  g.Smoothness = 1.0;
  g.Recalculate();
  EXPECT_EQ(g.SmoothingKernel.GetTapCount(), 513);
  // A Gaussian only attenuates a sine; the normalisation restores it.
  ExpectWave(g, Normalised(Sine), 1e-4);

  MSignalGenerator quiet;
  quiet.StepItemCount = 1;
  quiet.Item[0] = 0.05f;
  quiet.StepDepth = 1.0;
  quiet.Recalculate();
  EXPECT_NEAR(quiet.GetWaveTable()[100], 0.5f, 1e-6);  // peaks below 0.1 are amplified ten times
}

TEST(MSignalGenerator, HarmonicsMode) {
  MSignalGenerator g;
  g.Mode = MSignalGenerator::kModeHarmonics;
  g.Harmonics.Count = 1;
  g.Recalculate();
  ExpectWave(g, Normalised(Sine), 1e-5);
  g.Harmonics.Phases[0] = 0.25f;
  g.Recalculate();
  ExpectWave(g, Normalised([](int n) { return std::cos(2 * kPi * n / N); }), 1e-5);
  // Amplitudes are the squared magnitudes.
  g.Harmonics.Count = 3;
  g.Harmonics.Phases[0] = 0.0f;
  g.Harmonics.Magnitudes[2] = std::sqrt(0.5f);
  g.Recalculate();
  ExpectWave(g, Normalised([](int n) { return Sine(n) + 0.5 * Sine(3 * n % N); }), 1e-5);
  for (int count : {0, -4}) {
    g.Harmonics.Count = count;
    g.Recalculate();
    ExpectWave(g, std::vector<double>(N, 0.0), 0.0);
  }
  g.Harmonics.Count = 100000;  // limited to the 256 harmonics there are
  for (float& m : g.Harmonics.Magnitudes) m = 0.0f;
  g.Recalculate();
  ExpectWave(g, std::vector<double>(N, 0.0), 0.0);
}

TEST(MSignalGenerator, ConvertToHarmonicsOfTheSine) {
  MSignalGenerator g;
  g.ConvertToHarmonics(g.GetWaveTable());
  EXPECT_EQ(g.Mode, MSignalGenerator::kModeHarmonics);
  EXPECT_NEAR(g.Harmonics.Magnitudes[0], 1.0f, 1e-6);
  EXPECT_NEAR(g.Harmonics.Phases[0], 0.0f, 1e-6);
  float largestOther = 0.0f;
  for (int k = 1; k < 256; ++k) largestOther = std::max(largestOther, g.Harmonics.Magnitudes[k]);
  EXPECT_LT(largestOther, 0.01f);
  ExpectWave(g, Normalised(Sine), 1e-4);
}

TEST(MSignalGenerator, ConvertedHarmonicsRebuildTheWave) {
  MSignalGenerator g;
  g.ShapePosition = 7.0;  // "More harmonics": harmonics 1, 2, 4, 8 and 16
  g.Recalculate();
  std::vector<float> original(g.GetWaveTable(), g.GetWaveTable() + N);
  g.Harmonics.Count = 256;
  g.ConvertToHarmonics(original.data());
  std::vector<double> want(original.begin(), original.end());
  ExpectWave(g, Normalised([&want](int n) { return want[n]; }), 1e-3);
}

TEST(MSignalGenerator, HostileSettingsNeverReachTheTableAsNaN) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (double v : {nan, inf, -inf, 1e300, -1e300}) {
    MSignalGenerator g;
    g.EnvelopeDepth = v;
    g.StepDepth = v;
    g.Smoothness = v;
    Transformations& op = g.Operations;
    op.Phase = op.Skew = op.FullSkew = op.Halve = v;
    for (int h = 0; h < 7; ++h) op.Harmonic[h] = op.HarmonicPhase[h] = v;
    op.HarmonicPhase[0] = 0.3;
    op.TransformEnable = op.AmplitudeTransformEnable = 1;
    g.GetCustomTable()[7] = float(v);
    g.CustomSampleEnabled = 1;
    g.Depth = 0.5;
    g.Recalculate();
    for (int n = 0; n <= N; ++n) ASSERT_TRUE(std::isfinite(g.GetWaveTable()[n])) << v << " at " << n;
    EXPECT_TRUE(std::isfinite(g.ValueAt(v)));
  }
}

TEST(MSignalGenerator, LookupInterpolatesWithTheGuardEntry) {
  MSignalGenerator g;
  const float* t = g.GetWaveTable();
  EXPECT_NEAR(g.LookupTable((100 + 0.25) / N), 0.75 * t[100] + 0.25 * t[101], 1e-7);
  EXPECT_NEAR(g.ValueAt((100 + 0.25) / N), 0.75 * t[100] + 0.25 * t[101], 1e-7);
  EXPECT_NEAR(g.LookupTable8192((8191 + 0.5) / N), 0.5 * t[8191] + 0.5 * t[0], 1e-7);
  EXPECT_NEAR(g.LookupTable(0.25), 1.0, 1e-7);
  EXPECT_NEAR(g.LookupTable(1.25), 1.0, 1e-7);   // whole cycles wrap
  EXPECT_NEAR(g.LookupTable(-0.75), 1.0, 1e-7);  // and so do negative phases
  // Two cycles per period: the lookup scale doubles, the fixed-scale twin
  // does not follow it.
  g.RatioNumerator = 2.0;
  g.Recalculate();
  EXPECT_EQ(g.LookupScale, 16384.0);
  EXPECT_EQ(g.PeriodRatio, 0.5);
  EXPECT_NEAR(g.LookupTable(0.125), 1.0, 1e-7);
  EXPECT_NEAR(g.LookupTable8192(0.125), Sine(1024), 1e-6);
}

bool SameTables(const float* a, const float* b) { return std::memcmp(a, b, sizeof(float) * (N + 1)) == 0; }

// The audio thread plays the table it took last: a rebuild elsewhere shows
// at its next block, and each published table is taken once. Only the
// rebuild of a pending change is announced for de-clicking; one in place (a
// load, the set-up) changes the table silently, as it always did.
TEST(MSignalGenerator, TheAudioThreadTakesEachBuiltTableOnceAtItsNextBlock) {
  MSignalGenerator g;
  const MSignalGenerator sine(g);
  EXPECT_FALSE(g.RecalculateIfNeeded());
  g.ShapePosition = 11.0;
  g.RecalculatePending = true;
  ASSERT_TRUE(g.RebuildPending(true));
  EXPECT_EQ(g.GetWaveTable()[1000], 1.0f);
  EXPECT_TRUE(SameTables(g.GetPlayedTable(), sine.GetWaveTable()));  // until the next block
  EXPECT_TRUE(g.RecalculateIfNeeded());
  EXPECT_TRUE(SameTables(g.GetPlayedTable(), g.GetWaveTable()));
  EXPECT_EQ(g.LookupPlayed8192(1000.0 / N), 1.0);
  EXPECT_FALSE(g.RecalculateIfNeeded());

  g.ShapePosition = 1.0;
  g.Recalculate();
  EXPECT_FALSE(g.RecalculateIfNeeded());
  EXPECT_TRUE(SameTables(g.GetPlayedTable(), g.GetWaveTable()));
  EXPECT_NE(g.GetPlayedTable()[1000], 1.0f);

  // Two rebuilds between blocks: the later one plays, announced when either was.
  g.ShapePosition = 11.0;
  g.RecalculatePending = true;
  ASSERT_TRUE(g.RebuildPending(true));
  g.ShapePosition = 5.0;
  g.Recalculate();
  EXPECT_TRUE(g.RecalculateIfNeeded());
  EXPECT_TRUE(SameTables(g.GetPlayedTable(), sine.GetWaveTable()));
}

// A flag nobody rebuilt goes to the worker, which builds exactly what a
// rebuild in place builds; a change during the worker's rebuild stays
// pending for another.
TEST(MSignalGenerator, ThePendingFlagGoesToTheWorkerWhichBuildsWhatARebuildInPlaceBuilds) {
  MSignalGenerator g;
  g.Envelope.GetPoint(1)->Type = MEnvelope::kSines;
  g.Operations.TransformEnable = g.Operations.AmplitudeTransformEnable = 1;
  struct Setting {
    double envelope, step, smoothness, custom;
    int mode;
  };
  for (const Setting s :
       {Setting{1, 0, 0, 0, 0}, Setting{0.5, 0.5, 0.7, 0.3, 0}, Setting{0, 1, 0.05, 1, 0}, Setting{0, 0, 0, 0, 1}}) {
    g.EnvelopeDepth = s.envelope;
    g.StepDepth = s.step;
    g.Smoothness = s.smoothness;
    g.CustomSampleEnabled = s.custom > 0 ? 1 : 0;
    g.Depth = s.custom;
    g.Mode = s.mode;
    g.ShapePosition += 0.3;
    g.Operations.Skew = s.step - 0.25;
    g.RecalculatePending = true;
    EXPECT_FALSE(g.RecalculateIfNeeded());  // nothing built yet
    MSignalGeneratorRebuilder::WaitIdle();
    EXPECT_FALSE(g.RecalculatePending);
    EXPECT_TRUE(g.RecalculateIfNeeded());
    MSignalGenerator inPlace(g);
    inPlace.Recalculate();
    EXPECT_TRUE(SameTables(g.GetPlayedTable(), inPlace.GetWaveTable())) << s.envelope << " " << s.mode;
    EXPECT_EQ(g.GetPlayedLookupScale(), inPlace.LookupScale);
  }
}

// The worker finds requests by itself for a while after a build and is
// woken once it sleeps: a request is built whenever it comes.
TEST(MSignalGenerator, TheWorkerBuildsRequestsThatComeWhileItLooksForWorkAndAfterItSlept) {
  MSignalGenerator g;
  for (const int pauseMs : {0, 5, 60, 0}) {
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    g.ShapePosition += 0.7;
    g.RecalculatePending = true;
    ASSERT_TRUE(g.RequestRebuild());
    MSignalGeneratorRebuilder::WaitIdle();
    EXPECT_FALSE(g.RecalculatePending) << pauseMs;
    EXPECT_TRUE(g.RecalculateIfNeeded()) << pauseMs;
    MSignalGenerator inPlace(g);
    inPlace.Recalculate();
    EXPECT_TRUE(SameTables(g.GetPlayedTable(), inPlace.GetWaveTable())) << pauseMs;
  }
}

// Set-up finishes what the audio thread's writes left to the worker and
// plays it silently from the first block; a table another thread's write
// published stays for the first block to take, de-clicked.
TEST(MSignalGenerator, SettleFinishesTheAudioThreadsChangesAndLeavesOthersToTheFirstBlock) {
  MSignalGenerator g;
  g.ShapePosition = 11.0;
  g.RecalculatePending = true;  // as the audio thread's ramp leaves it
  g.Settle();
  EXPECT_FALSE(g.RecalculatePending);
  EXPECT_EQ(g.GetPlayedTable()[1000], 1.0f);
  EXPECT_FALSE(g.RecalculateIfNeeded());

  g.ShapePosition = 5.0;
  g.RecalculatePending = true;
  ASSERT_TRUE(g.RebuildPending(true));  // a host thread's write
  g.Settle();
  EXPECT_EQ(g.GetPlayedTable()[1000], 1.0f);
  EXPECT_TRUE(g.RecalculateIfNeeded());
  EXPECT_NE(g.GetPlayedTable()[1000], 1.0f);

  // Published by the worker and not taken yet: played at once.
  g.ShapePosition = 11.0;
  g.RecalculatePending = true;
  ASSERT_TRUE(g.RequestRebuild());
  MSignalGeneratorRebuilder::WaitIdle();
  g.Settle();
  EXPECT_EQ(g.GetPlayedTable()[1000], 1.0f);
  EXPECT_FALSE(g.RecalculateIfNeeded());
}

// Another thread holds the generator's lock, as an open editor may, until
// Release.
class GeneratorLockHeldElsewhere {
 public:
  explicit GeneratorLockHeldElsewhere(MSignalGenerator& g)
      : holder_([this, &g] {
          g.GeneratorLock.Lock(MSynchronizer::kWaitForever);
          stage_ = 1;
          while (stage_.load() != 2) std::this_thread::yield();
          g.GeneratorLock.Unlock();
        }) {
    while (stage_.load() != 1) std::this_thread::yield();
  }
  ~GeneratorLockHeldElsewhere() { Release(); }
  void Release() {
    stage_ = 2;
    if (holder_.joinable()) holder_.join();
  }

 private:
  std::atomic<int> stage_{0};
  std::thread holder_;
};

TEST(MSignalGenerator, TheAudioThreadsPartWaitsForNoLockAndAllocatesNothing) {
  MSignalGenerator g;
  g.ShapePosition = 11.0;
  g.Recalculate();
  GeneratorLockHeldElsewhere viewer(g);
  {
    vellisant::test::AllocationCounter counter;
    // Published before the lock was taken: taken all the same.
    g.RecalculateIfNeeded();
    EXPECT_EQ(g.GetPlayedTable()[1000], 1.0f);
    g.ShapePosition = 1.0;
    g.RecalculatePending = true;
    for (int block = 0; block < 8; ++block) {
      EXPECT_FALSE(g.RecalculateIfNeeded());  // the worker waits for the lock, not this thread
      for (int i = 0; i < 64; ++i) (void)g.LookupPlayed8192(i / 64.0);
    }
    EXPECT_EQ(counter.Allocations(), 0);
  }
  EXPECT_TRUE(g.RecalculatePending);
  viewer.Release();
  MSignalGeneratorRebuilder::WaitIdle();
  EXPECT_TRUE(g.RecalculateIfNeeded());
  EXPECT_EQ(g.GetPlayedTable()[1000], g.GetWaveTable()[1000]);
}

// A rebuild on the writer's thread: only tries the lock when told so, and a
// rebuild of an older copy never replaces a table published after it.
TEST(MSignalGenerator, RebuildPendingTriesOrWaitsAndKeepsTheNewerTable) {
  MSignalGenerator g;
  g.ShapePosition = 11.0;
  g.RecalculatePending = true;
  GeneratorLockHeldElsewhere viewer(g);
  EXPECT_FALSE(g.RebuildPending(false));
  EXPECT_TRUE(g.RecalculatePending);
  viewer.Release();
  EXPECT_TRUE(g.RebuildPending(false));
  EXPECT_FALSE(g.RecalculatePending);
  EXPECT_TRUE(g.RecalculateIfNeeded());
  EXPECT_EQ(g.GetPlayedTable()[1000], 1.0f);
  EXPECT_TRUE(g.RebuildPending(true));  // nothing pending
  EXPECT_FALSE(g.RecalculateIfNeeded());

  // A copy published in between (a load) wins over a rebuild of settings
  // copied before it.
  MSignalGenerator loaded;
  loaded.ShapePosition = 1.0;
  loaded.Recalculate();
  g.RecalculatePending = true;
  std::atomic<bool> copying{false};
  std::thread load([&] {
    while (!copying.load()) std::this_thread::yield();
    MLockGuard guard(g.LockTarget);
    g = loaded;
  });
  copying = true;
  g.RebuildPending(true);
  load.join();
  MSignalGeneratorRebuilder::WaitIdle();
  g.RecalculateIfNeeded();
  EXPECT_TRUE(SameTables(g.GetPlayedTable(), loaded.GetWaveTable()));
}

namespace {

// A generator lock that holds one thread at its second take (where a
// rebuild publishes what it built) until opened.
class PublishGate final : public MSynchronizer {
 public:
  explicit PublishGate(MSynchronizer& inner) : inner_(inner) {}
  int32_t Lock(int32_t timeout) override {
    if (std::this_thread::get_id() == gated_.load()) {
      std::unique_lock<std::mutex> lock(mutex_);
      if (++takes_ == 2) {
        reached_ = true;
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::seconds(30), [&] { return open_; });
      }
    }
    return inner_.Lock(timeout);
  }
  void Unlock() override { inner_.Unlock(); }
  void Gate(std::thread::id id) { gated_ = id; }
  bool WaitReached() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return reached_; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  MSynchronizer& inner_;
  std::atomic<std::thread::id> gated_{};
  std::mutex mutex_;
  std::condition_variable changed_;
  int32_t takes_ = 0;
  bool reached_ = false;
  bool open_ = false;
};

}  // namespace

// A load of the Harmonics mode that changes no setting still sets the
// levels: an analysis under way when it came publishes none over them.
TEST(MSignalGenerator, ARepeatedLoadOfTheHarmonicsModeKeepsItsLevelsFromAnAnalysisUnderWay) {
  MSignalGenerator g;
  g.Mode = MSignalGenerator::kModeHarmonics;
  g.Harmonics.Magnitudes[0] = 0.5f;
  g.Harmonics.Harmonicity = 0.25;
  {
    // The analysis would move the level.
    MSignalGenerator analysed(g);
    analysed.AnalyzeCustomSample();
    ASSERT_NE(analysed.Harmonics.Magnitudes[0], 0.5f);
  }
  g.AskAnalysis();
  g.RecalculatePending = true;
  MSynchronizer* own = g.LockTarget;
  PublishGate gate(*own);
  g.LockTarget = &gate;
  std::thread rebuild([&] {
    gate.Gate(std::this_thread::get_id());
    (void)g.RebuildPending(true);
  });
  ASSERT_TRUE(gate.WaitReached());
  {
    MLockGuard guard(g.LockTarget);
    g.RepeatLoad();
  }
  gate.Open();
  rebuild.join();
  g.LockTarget = own;
  EXPECT_EQ(g.Harmonics.Magnitudes[0], 0.5f);
}

TEST(MSignalGenerator, CopiesAreDeepAndKeepTheirOwnLock) {
  MSignalGenerator a;
  a.ShapePosition = 12.0;
  a.StepItemCount = 5;
  a.Item[3] = 0.125f;
  a.Types[2] = 7;
  a.Operations.Skew = 0.4;
  a.Envelope.GetPoint(1)->y = 0.5;
  a.Harmonics.Seed = 99;
  a.Harmonics.SampleData.Set(1, 48000.0, 3, true);
  a.Harmonics.SampleData.channels[0][1] = 0.75f;
  a.GetCustomTable()[9] = 0.5f;
  a.Recalculate();

  MSignalGenerator b;
  MSynchronizer* own = b.LockTarget;
  b = a;
  EXPECT_EQ(b.LockTarget, own);
  EXPECT_EQ(b.GetPresetManager().GetOwner(), &b);
  EXPECT_EQ(b.ShapePosition, 12.0);
  EXPECT_EQ(b.StepItemCount, 5);
  EXPECT_EQ(b.Item[3], 0.125f);
  EXPECT_EQ(b.Types[2], 7);
  EXPECT_EQ(b.Operations.Skew, 0.4);
  EXPECT_EQ(b.Harmonics.Seed, 99u);
  EXPECT_EQ(b.GetCustomTable()[9], 0.5f);
  ASSERT_EQ(b.Harmonics.SampleData.length, 3);
  EXPECT_NE(b.Harmonics.SampleData.channels[0], a.Harmonics.SampleData.channels[0]);
  EXPECT_EQ(b.Harmonics.SampleData.channels[0][1], 0.75f);
  EXPECT_EQ(b.Harmonics.SampleData.sampleRate, 48000.0);
  for (int n = 0; n <= N; n += 97) EXPECT_EQ(b.GetWaveTable()[n], a.GetWaveTable()[n]);
  a.Envelope.GetPoint(1)->y = -0.5;
  EXPECT_EQ(b.Envelope.GetPoint(1)->y, 0.5);

  const MSignalGenerator c(a);
  EXPECT_EQ(c.LockTarget, &c.GeneratorLock);
  EXPECT_EQ(c.GetWaveTable()[4000], a.GetWaveTable()[4000]);
}

TEST(MSignalGenerator, ResetKeepsShapeEnvelopeAndSteps) {
  MSignalGenerator g;
  g.ShapePosition = 3.0;
  g.StepItemCount = 12;
  g.Types[0] = 4;
  g.Envelope.GetPoint(1)->y = 0.25;
  g.Mode = MSignalGenerator::kModeHarmonics;
  g.StepDepth = 0.5;
  g.StepBaseLowest = 0;
  g.Smoothness = 0.4;
  g.Operations.Halve = 0.5;
  g.Operations.TransformEnable = 1;
  g.Harmonics.Count = 7;
  g.Harmonics.Slope = 0.9;
  g.Harmonics.PostProcessNoise = 0.3;
  const uint64_t seed = g.Harmonics.Seed;
  g.Reset();
  EXPECT_EQ(g.ShapePosition, 3.0);
  EXPECT_EQ(g.StepItemCount, 12);
  EXPECT_EQ(g.Types[0], 4);
  EXPECT_EQ(g.Envelope.GetPoint(1)->y, 0.25);
  EXPECT_EQ(g.Mode, MSignalGenerator::kModeNormal);
  EXPECT_EQ(g.StepDepth, 0.0);
  EXPECT_EQ(g.StepBaseLowest, 1);
  EXPECT_EQ(g.Smoothness, 0.0);
  EXPECT_EQ(g.Operations.Halve, 0.0);
  EXPECT_EQ(g.Operations.TransformEnable, 0);
  EXPECT_EQ(g.Harmonics.Count, 32);
  EXPECT_EQ(g.Harmonics.Slope, -0.5);
  EXPECT_EQ(g.Harmonics.PostProcessNoise, 0.0);
  EXPECT_NE(g.Harmonics.Seed, seed);
  ExpectWave(g, Normalised(Shape(3)), 2e-6);
}

}  // namespace
