// The loops that run channels side by side in vector lanes against the
// one-channel loops: the same flanger settings run once with the vector
// paths switched off and once with them on, and every output sample must
// carry the same bits.

#include "dsp/kernels/ProcessorFeatures.h"
#include "effect/FlangerLanes.h"
#include "effect/FlangerTestSupport.h"
#include "support/TempHome.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

namespace {

using vellisant::test::FlangerHarness;
using P = OndrelAudioEffectPlugin;

// The vector paths on (SSE2, with AVX2 when asked and present) or off.
class ScopedVectorPaths {
 public:
  explicit ScopedVectorPaths(bool on, bool avx2 = false)
      : sse2_(ProcessorFeatureFlags::SSE2), avx2_(ProcessorFeatureFlags::AVX2) {
    ProcessorFeatureFlags::SSE2 = on;
    ProcessorFeatureFlags::AVX2 = on && avx2 && avx2_;
  }
  ~ScopedVectorPaths() {
    ProcessorFeatureFlags::SSE2 = sse2_;
    ProcessorFeatureFlags::AVX2 = avx2_;
  }

 private:
  bool sse2_, avx2_;
};

// The vector variants this processor runs: SSE2 alone, and with AVX2.
std::vector<bool> Avx2Variants() {
  if (ProcessorFeatureFlags::AVX2) return {false, true};
  return {false};
}

class FlangerLanesTest : public vellisant::test::TempHome {};

struct Combination {
  bool sinc, saturation, jet, ramps;
};

void Configure(FlangerHarness& f, const Combination& c, int channels, int mode) {
  f.Set(P::Rate, std::log10(2.5));
  f.Set(P::Feedback, 0.85);
  f.Set(P::Range, 0.003);
  f.Set(P::PhaseDifference, 0.3);
  f.Set(P::Delay, 0.0004);
  f.Set(P::MinFrequency, std::log10(60.0));
  f.Set(P::MaxFrequency, std::log10(9000.0));
  f.Set(P::Saturation, c.saturation ? 0.6 : 0.0);
  f.Set(P::Jet, c.jet ? 0.7 : 0.0);
  f.Set(P::JetPhase, 0.2);
  f.SetMode(mode);
  ASSERT_EQ(f.Prepare(channels, 48000.0, c.sinc), 0);
}

// Block b's parameter changes: Depth, Feedback, Jet and Jet phase ramp
// within blocks, the sweep width glides after a Range change, and the band
// limits move between blocks.
void Ramp(FlangerHarness& f, const Combination& c, int b) {
  if (!c.ramps) return;
  if (b % 40 == 25) {
    f.Set(P::MinFrequency, std::log10(b % 80 == 25 ? 150.0 : 60.0));
    f.Set(P::MaxFrequency, std::log10(b % 80 == 25 ? 5000.0 : 9000.0));
    f->Recalculate();
  }
  f.Set(P::Depth, b % 2 ? 1.4 : -0.8);
  f.Set(P::Feedback, b % 3 ? -0.9 : 0.7);
  if (c.jet) {
    f.Set(P::Jet, b % 2 ? -0.5 : 0.6);
    f.Set(P::JetPhase, 0.1 * (b % 7));
  }
  if (b % 40 == 5) {
    f.Set(P::Range, b % 80 == 5 ? 0.0029 : 0.003);
    f->Recalculate();
  }
}

std::vector<std::vector<float>> Input(int channels, int samples) {
  std::vector<std::vector<float>> audio(channels, std::vector<float>(samples));
  uint32_t noise = 12345;
  for (int c = 0; c < channels; ++c)
    for (int i = 0; i < samples; ++i) {
      noise = noise * 1664525u + 1013904223u;
      const double white = static_cast<double>(noise >> 8) / 16777216.0 - 0.5;
      audio[c][i] = static_cast<float>(0.7 * std::sin(0.031 * i * (c + 1)) + 0.3 * white);
    }
  return audio;
}

TEST_F(FlangerLanesTest, VectorAndScalarPathsGiveTheSameBits) {
  ASSERT_NE(SelectFlangerLaneLoop(FlangerSelectors{}), nullptr) << "the processor runs no vector path";
  const std::vector<bool> variants = Avx2Variants();
  for (size_t run = 0; run < 16 * variants.size(); ++run) {
    const bool avx2 = variants[run / 16];
    const int combination = static_cast<int>(run % 16);
    const Combination c{(combination & 1) != 0, (combination & 2) != 0, (combination & 4) != 0, (combination & 8) != 0};
    for (int block : {1, 7, 64, 1024}) {
      for (int channels : {1, 2, 6}) {
        const int mode = (combination + block) % 3;
        FlangerHarness scalar, vector;
        Configure(scalar, c, channels, mode);
        Configure(vector, c, channels, mode);
        const int blocks = block == 1 ? 2500 : std::max(6, 5000 / block);
        std::vector<std::vector<float>> a = Input(channels, blocks * block);
        std::vector<std::vector<float>> b = a;
        for (int k = 0; k < blocks; ++k) {
          Ramp(scalar, c, k);
          Ramp(vector, c, k);
          {
            ScopedVectorPaths off(false);
            scalar.Process(a, k * block, block);
          }
          {
            ScopedVectorPaths on(true, avx2);
            vector.Process(b, k * block, block);
          }
        }
        for (int ch = 0; ch < channels; ++ch)
          ASSERT_EQ(std::memcmp(a[ch].data(), b[ch].data(), a[ch].size() * sizeof(float)), 0)
              << "avx2 " << avx2 << " sinc " << c.sinc << " saturation " << c.saturation << " jet " << c.jet
              << " ramps " << c.ramps << " block " << block << " channels " << channels << " channel " << ch;
      }
    }
  }
}

// Sinc reads that sweep slowly or fast just clear of the writes, so that
// runs of reads side by side start at any sample of a chunk and their
// table rows stay or change within a run, with the channels at one phase
// and apart, with and without feedback.
TEST_F(FlangerLanesTest, SincReadsNearTheWritesGiveTheSameBits) {
  struct Case {
    double rate, range, phase, feedback;
  };
  const Case cases[] = {
      {0.2, 0.0006, 0.0, 0.0}, {0.2, 0.0006, 0.3, 0.6}, {9.0, 0.0009, 0.0, -0.7}, {9.0, 0.0004, 0.45, 0.0}};
  for (const bool avx2 : Avx2Variants())
    for (const Case& t : cases)
      for (int block : {64, 77}) {
        FlangerHarness scalar, vector;
        for (FlangerHarness* f : {&scalar, &vector}) {
          f->Set(P::Rate, std::log10(t.rate));
          f->Set(P::Range, t.range);
          f->Set(P::Delay, 0.0);
          f->Set(P::PhaseDifference, t.phase);
          f->Set(P::Feedback, t.feedback);
          ASSERT_EQ(f->Prepare(2, 48000.0, true), 0);
        }
        const int blocks = 24000 / block;
        std::vector<std::vector<float>> a = Input(2, blocks * block);
        std::vector<std::vector<float>> b = a;
        for (int k = 0; k < blocks; ++k) {
          {
            ScopedVectorPaths off(false);
            scalar.Process(a, k * block, block);
          }
          {
            ScopedVectorPaths on(true, avx2);
            vector.Process(b, k * block, block);
          }
        }
        for (int ch = 0; ch < 2; ++ch)
          ASSERT_EQ(std::memcmp(a[ch].data(), b[ch].data(), a[ch].size() * sizeof(float)), 0)
              << "avx2 " << avx2 << " rate " << t.rate << " range " << t.range << " phase " << t.phase << " feedback "
              << t.feedback << " block " << block << " channel " << ch;
      }
}

TEST_F(FlangerLanesTest, NonFiniteInputClearsOnlyItsLane) {
  for (const bool avx2 : Avx2Variants())
    for (bool sinc : {false, true}) {
      FlangerHarness scalar, vector;
      const Combination c{sinc, true, true, false};
      Configure(scalar, c, 2, P::ModeTape);
      Configure(vector, c, 2, P::ModeTape);
      std::vector<std::vector<float>> a = Input(2, 2048);
      a[1][700] = std::nanf("");
      a[0][1500] = INFINITY;
      std::vector<std::vector<float>> b = a;
      for (int k = 0; k < 8; ++k) {
        {
          ScopedVectorPaths off(false);
          scalar.Process(a, k * 256, 256);
        }
        {
          ScopedVectorPaths on(true, avx2);
          vector.Process(b, k * 256, 256);
        }
      }
      for (int ch = 0; ch < 2; ++ch) {
        ASSERT_EQ(std::memcmp(a[ch].data(), b[ch].data(), a[ch].size() * sizeof(float)), 0) << sinc << " " << ch;
        for (float v : b[ch]) ASSERT_TRUE(std::isfinite(v));
      }
    }
}

// Channels at one phase share their modulator block, also while a shape
// change fades in; a phase difference switched on mid-way parts them again.
TEST_F(FlangerLanesTest, ChannelsAtOnePhaseGiveTheSameBitsThroughShapeChanges) {
  const auto other = [](double x) { return 0.9 * std::cos(2 * std::numbers::pi * x); };
  for (const bool avx2 : Avx2Variants())
    for (bool sinc : {false, true})
      for (int block : {7, 64}) {
        FlangerHarness scalar, vector;
        const Combination c{sinc, false, true, false};
        Configure(scalar, c, 6, P::ModeTape);
        Configure(vector, c, 6, P::ModeTape);
        const int blocks = 6000 / block;
        std::vector<std::vector<float>> a = Input(6, blocks * block);
        std::vector<std::vector<float>> b = a;
        for (int k = 0; k < blocks; ++k) {
          for (FlangerHarness* f : {&scalar, &vector}) {
            f->Set(P::PhaseDifference, k < blocks / 2 ? 0.0 : 0.25);
            if (k % 23 == 3) {
              f->shape->Fill(k % 2 ? other : vellisant::test::FixtureWave);
              f->shape->pending = true;
            }
          }
          {
            ScopedVectorPaths off(false);
            scalar.Process(a, k * block, block);
          }
          {
            ScopedVectorPaths on(true, avx2);
            vector.Process(b, k * block, block);
          }
        }
        for (int ch = 0; ch < 6; ++ch)
          ASSERT_EQ(std::memcmp(a[ch].data(), b[ch].data(), a[ch].size() * sizeof(float)), 0)
              << "avx2 " << avx2 << " sinc " << sinc << " block " << block << " channel " << ch;
      }
}

TEST_F(FlangerLanesTest, SincPairMatchesTheOneLaneSum) {
  std::vector<float> x(37 * 2);
  for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(std::sin(0.7 * i) * (i % 5 == 0 ? 3.0 : 0.4));
  std::vector<double> fractions = {0.0, 0.5, 0.999999, std::nextafter(1.0, 0.0)};
  // Fractions just below a table point: there the whole multiples of 128
  // points added per tap can round the position up into the next point.
  for (int j = 1; j < 128; ++j) {
    const double point = j / 128.0;
    fractions.push_back(std::nextafter(point, 0.0));
    fractions.push_back(point - 1e-13);
    fractions.push_back(point);
  }
  for (int k = 0; k < 500; ++k) fractions.push_back(std::fmod(k * 0.618033988749895, 1.0));
  for (const bool avx2 : Avx2Variants())
    for (size_t i = 0; i < fractions.size(); ++i) {
      ScopedVectorPaths on(true, avx2);
      const double t0 = fractions[i], t1 = fractions[(i * 7 + 3) % fractions.size()];
      float pair[2];
      InterpolateSinc37Pair(x.data(), t0, x.data() + 37, t1, pair);
      const float one0 = InterpolateSinc37(x.data(), t0), one1 = InterpolateSinc37(x.data() + 37, t1);
      ASSERT_EQ(std::memcmp(&pair[0], &one0, sizeof(float)), 0) << t0;
      ASSERT_EQ(std::memcmp(&pair[1], &one1, sizeof(float)), 0) << t1;
    }
}

// Groups of samples read side by side, both lanes at their own fractions or
// at one (whose weights are formed once), at the fractions where positions
// can round into the next table point and elsewhere.
TEST_F(FlangerLanesTest, SincGroupsMatchTheOneLaneSum) {
  std::vector<float> x(37 * 16);
  for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(std::sin(0.37 * i) * (i % 7 == 0 ? 2.5 : 0.6));
  std::vector<double> fractions = {0.0, 0.5, 0.999999, std::nextafter(1.0, 0.0), 0x1p-40, 1.0 - 0x1p-40};
  for (int j = 1; j < 128; ++j) {
    const double point = j / 128.0;
    fractions.push_back(std::nextafter(point, 0.0));
    fractions.push_back(point - 1e-13);
    fractions.push_back(point);
    fractions.push_back(std::nextafter(point, 1.0));
  }
  for (int k = 0; k < 300; ++k) fractions.push_back(std::fmod(k * 0.618033988749895, 1.0));
  const float* windows[16];
  for (int r = 0; r < 16; ++r) windows[r] = x.data() + 37 * r;
  for (const bool avx2 : Avx2Variants())
    for (int samples : {1, 2, 4, 8})
      for (bool shared : {false, true})
        for (size_t i = 0; i < fractions.size(); ++i) {
          ScopedVectorPaths on(true, avx2);
          double t[16];
          for (int r = 0; r < 2 * samples; ++r)
            t[r] = shared && r % 2 == 1 ? t[r - 1] : fractions[(i + 53 * static_cast<size_t>(r)) % fractions.size()];
          float sums[16];
          InterpolateSinc37Group(windows, t, samples, sums);
          for (int r = 0; r < 2 * samples; ++r) {
            const float one = InterpolateSinc37(windows[r], t[r]);
            ASSERT_EQ(std::memcmp(&sums[r], &one, sizeof(float)), 0)
                << "avx2 " << avx2 << " samples " << samples << " shared " << shared << " read " << r << " t " << t[r];
          }
        }
}

}  // namespace
