#include "plugin/MUpsampler.h"
#include "support/AllocationCounter.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Leaves Prepare uncalled, so tests that go straight from here to RoundTrip also cover use without
// it.
std::unique_ptr<MUpsampler> Make(int32_t factor, bool highQuality, double rate) {
  auto u = std::make_unique<MUpsampler>();
  u->SetSampleRate(rate);
  u->SetHighQuality(highQuality);
  u->SetFactor(factor);
  return u;
}

// Up, an identity stage at the high rate, and down, in host blocks of n.
std::vector<float> RoundTrip(MUpsampler& u, const std::vector<float>& x, int32_t n) {
  // The last block may be shorter than n, and n must be positive or the loop never advances. The
  // same object keeps its filter state between calls, so a second RoundTrip continues where the
  // first stopped.
  std::vector<float> y(x.size(), 0.0f);
  for (size_t done = 0; done < x.size(); done += size_t(n)) {
    const int32_t m = std::min<int32_t>(n, int32_t(x.size() - done));
    u.Upsample(x.data() + done, m);
    // Downsample reads the output buffer, not the up-sampled input, so even an identity stage has
    // to copy. GetLength counts high-rate samples: 512 for 256 host samples at factor 2.
    std::copy(u.GetInput(), u.GetInput() + u.GetLength(), u.GetOutput());
    u.Downsample(y.data() + done, m, false);
  }
  return y;
}

TEST(MUpsamplerTest, AnImpulseThroughTheHighQualityPairAppears768HostSamplesLater) {
  auto u = Make(2, true, 44100.0);
  EXPECT_FALSE(u->UsesLargeFilter());
  // Counted at the high rate for both passes together: 1536 / 2 = 768 host samples, the place of
  // the peak below.
  EXPECT_EQ(u->GetFilterLatency(), 1536);
  std::vector<float> x(4096, 0.0f);
  x[0] = 1.0f;
  const std::vector<float> y = RoundTrip(*u, x, 256);
  size_t peak = 0;
  // Starts at 1 because peak already stands at 0; the strict comparison keeps the earliest of
  // equal peaks.
  for (size_t i = 1; i < y.size(); ++i)
    if (std::fabs(y[i]) > std::fabs(y[peak])) peak = i;
  EXPECT_EQ(peak, 768u);
  // Gain 2 of the stuffing times the kernel's energy, sum h^2 ~ 2 x 0.49 / 2.
  EXPECT_NEAR(y[peak], 0.98, 0.01);
}

TEST(MUpsamplerTest, TheLargeFilterServesInternalRatesAbove200kHz) {
  struct Case {
    int32_t factor;
    double rate;
    bool large;
    int32_t hostLatency;
  };
  // The internal rate is factor times host rate: 4 x 48000 = 192000 stays with the small filter, 8
  // x 48000 = 384000 takes the large one. Latency is fixed at the high rate, 1536 or 6144 samples,
  // so a higher factor shortens it at the host: 6144 / 8 = 768, 6144 / 16 = 384.
  const Case cases[] = {{2, 44100.0, false, 768}, {4, 48000.0, false, 384}, {4, 44100.0, false, 384},
                        {8, 48000.0, true, 768},  {16, 44100.0, true, 384}, {2, 192000.0, true, 3072}};
  for (const Case& c : cases) {
    auto u = Make(c.factor, true, c.rate);
    EXPECT_EQ(u->UsesLargeFilter(), c.large) << c.factor << " " << c.rate;
    EXPECT_EQ(u->GetFilterLatency() / c.factor, c.hostLatency) << c.factor << " " << c.rate;
  }
  // Without high quality, or at factor 1, no FIR delay is reported, whatever the other setting is.
  EXPECT_EQ(Make(2, false, 44100.0)->GetFilterLatency(), 0);
  EXPECT_EQ(Make(1, true, 44100.0)->GetFilterLatency(), 0);
}

TEST(MUpsamplerTest, DirectCurrentPassesAtUnityForEveryFactorAndQuality) {
  for (bool hq : {true, false}) {
    for (int32_t factor : {1, 2, 3, 4, 8, 16}) {
      auto u = Make(factor, hq, 48000.0);
      // 12288 samples outlast the longest delay among these settings, 768 host samples at factor
      // 8, and let the recursive filters settle. Only the last 512 are checked, so the onset does
      // not count.
      const std::vector<float> y = RoundTrip(*u, std::vector<float>(12288, 1.0f), 512);
      for (size_t i = y.size() - 512; i < y.size(); ++i)
        ASSERT_NEAR(y[i], 1.0, 2e-3) << "factor " << factor << " hq " << hq << " sample " << i;
    }
  }
}

TEST(MUpsamplerTest, TheCascadeIsATwentiethOrderButterworthAt20kHz) {
  auto u = Make(2, false, 44100.0);
  // Inspect through its behaviour: a 20 kHz tone of the two passes comes
  // out at (1/sqrt 2)^2 = 0.5, a 5 kHz tone at unity, 21.5 kHz far below.
  auto level = [](double hz) {
    // A fresh instance for each tone, so that no ringing of the previous one reaches the
    // measurement.
    auto v = Make(2, false, 44100.0);
    std::vector<float> x(44100);
    for (size_t i = 0; i < x.size(); ++i) x[i] = float(std::sin(2 * M_PI * hz * double(i) / 44100.0));
    const std::vector<float> y = RoundTrip(*v, x, 441);
    double peak = 0;
    // Skips the first half second, where the onset still rings. Each tone is a multiple of 100 Hz,
    // so its phases repeat after 441 samples and lie close enough together for the largest sample
    // to stand for the amplitude.
    for (size_t i = 22050; i < y.size(); ++i) peak = std::max(peak, double(std::fabs(y[i])));
    return peak;
  };
  EXPECT_NEAR(level(5000.0), 1.0, 0.01);
  EXPECT_NEAR(level(20000.0), 0.5, 0.02);
  // A loose bound: the analogue Butterworth formula gives 1 / (1 + 1.075^40), about 0.05, for the
  // two passes.
  EXPECT_LT(level(21500.0), 0.3);
  EXPECT_EQ(u->GetFilterLatency(), 0);
}

TEST(MUpsamplerTest, ChangingTheRateRestartsTheFirFromSilence) {
  auto u = Make(2, true, 44100.0);
  std::vector<float> ones(2048, 1.0f);
  // Fills the FIR histories with ones; if they survived the rate change, they would come out in
  // the first samples checked below.
  RoundTrip(*u, ones, 256);
  u->SetSampleRate(48000.0);
  const std::vector<float> y = RoundTrip(*u, std::vector<float>(1024, 1.0f), 256);
  // The step is centred 768 host samples late, as factor 2 at 48 kHz still uses the small filter.
  // Stopping at 512 keeps clear of its rise, and sample 1000 lies behind it.
  for (size_t i = 0; i < 512; ++i) ASSERT_NEAR(y[i], 0.0f, 1e-6) << i;
  EXPECT_GT(y[1000], 0.5f);
}

TEST(MUpsamplerTest, AccumulatingAddsAndSteadyStateAllocatesNothing) {
  for (bool hq : {true, false}) {
    auto u = Make(4, hq, 48000.0);
    std::vector<float> x(256, 0.5f), y(256, 0.0f);
    // Warm-up before the counter exists: buffers reach their size and the filters settle on 0.5.
    // The measured loop repeats the steps of RoundTrip by hand, because RoundTrip allocates its
    // result vector.
    for (int i = 0; i < 40; ++i) RoundTrip(*u, x, 256);
    std::vector<float> out(256, 1.0f);
    vellisant::test::AllocationCounter counter;
    for (int i = 0; i < 20; ++i) {
      u->Upsample(x.data(), 256);
      std::copy(u->GetInput(), u->GetInput() + u->GetLength(), u->GetOutput());
      // Refilled on every pass, since the accumulating Downsample adds to what is there: 1.0 + 0.5
      // = 1.5. Without it the sum would grow by 0.5 each time.
      std::fill(out.begin(), out.end(), 1.0f);
      u->Downsample(out.data(), 256, true);
    }
    EXPECT_EQ(counter.Allocations(), 0);
    EXPECT_NEAR(out[100], 1.5f, 2e-3);
  }
}

// Two channels up and down together give bit for bit what each gives on its
// own, whichever filters they use, in blocks of changing length; the
// processing between is a gain, so that the down-filter sees other samples
// than the up-filter made.
TEST(MUpsamplerTest, TwoChannelsTogetherGiveWhatEachGivesAlone) {
  struct Setting {
    int32_t factor;
    bool highQualityA, highQualityB;
  };
  // The last setting pairs channels of different quality, where the two cannot run through the
  // same filter.
  const Setting settings[] = {
      {2, false, false}, {3, false, false}, {4, false, false}, {2, true, true}, {2, false, true}};
  const int32_t blocks[] = {64, 1, 7, 256, 100, 256};
  for (const Setting& setting : settings) {
    auto a = Make(setting.factor, setting.highQualityA, 48000.0);
    auto b = Make(setting.factor, setting.highQualityB, 48000.0);
    auto aloneA = Make(setting.factor, setting.highQualityA, 48000.0);
    auto aloneB = Make(setting.factor, setting.highQualityB, 48000.0);
    // 256 is the longest block in the list, so the shorter ones fit whatever their order.
    for (MUpsampler* u : {a.get(), b.get(), aloneA.get(), aloneB.get()}) u->Prepare(256);
    std::vector<float> x(256), y(256), together[2], alone[2];
    // Runs on across blocks, so the signals have no seam where the block length changes.
    int32_t frame = 0;
    for (int32_t n : blocks) {
      for (int32_t i = 0; i < n; ++i, ++frame) {
        x[size_t(i)] = float(0.5 * std::sin(0.031 * frame));
        y[size_t(i)] = float(0.3 * std::sin(0.57 * frame) + (frame % 5 == 0 ? 0.2 : 0.0));
      }
      MUpsampler::UpsamplePair(*a, x.data(), *b, y.data(), n);
      aloneA->Upsample(x.data(), n);
      aloneB->Upsample(y.data(), n);
      for (MUpsampler* u : {a.get(), b.get(), aloneA.get(), aloneB.get()})
        for (int32_t i = 0; i < u->GetLength(); ++i) u->GetOutput()[i] = 0.7f * u->GetInput()[i];
      const size_t m = size_t(n);
      std::vector<float> outA(m), outB(m), expectedA(m), expectedB(m);
      // Filters both channels down ahead; the two Downsample calls that follow deliver the result.
      // The lone instances get no such call and filter inside Downsample.
      MUpsampler::FilterDownPair(*a, *b, n);
      a->Downsample(outA.data(), n, false);
      b->Downsample(outB.data(), n, false);
      aloneA->Downsample(expectedA.data(), n, false);
      aloneB->Downsample(expectedB.data(), n, false);
      together[0].insert(together[0].end(), outA.begin(), outA.end());
      together[1].insert(together[1].end(), outB.begin(), outB.end());
      alone[0].insert(alone[0].end(), expectedA.begin(), expectedA.end());
      alone[1].insert(alone[1].end(), expectedB.begin(), expectedB.end());
    }
    for (int c = 0; c < 2; ++c)
      EXPECT_EQ(together[c], alone[c]) << "factor " << setting.factor << ", high quality " << setting.highQualityA
                                       << setting.highQualityB << ", channel " << c;
  }
}

// Two pairs up-sampled together give bit for bit what each channel gives
// on its own, in blocks of changing length, also where one pair cannot
// share the cascade loop with the other; the high-rate outputs are
// cleared for the processing.
TEST(MUpsamplerTest, TwoPairsTogetherGiveWhatEachChannelGivesAlone) {
  // Quality is set per pair: channels 0 and 1 take the first flag, 2 and 3 the second.
  struct Setting {
    int32_t factor;
    bool highQualityFirst, highQualitySecond;
  };
  const Setting settings[] = {{2, false, false}, {3, false, false}, {4, false, false}, {2, false, true}};
  const int32_t blocks[] = {64, 1, 7, 256, 100, 256};
  for (const Setting& setting : settings) {
    std::unique_ptr<MUpsampler> together[4], alone[4];
    for (int c = 0; c < 4; ++c) {
      const bool high = c < 2 ? setting.highQualityFirst : setting.highQualitySecond;
      together[c] = Make(setting.factor, high, 48000.0);
      alone[c] = Make(setting.factor, high, 48000.0);
      together[c]->Prepare(256);
      alone[c]->Prepare(256);
    }
    std::vector<float> x[4];
    for (auto& v : x) v.resize(256);
    int32_t frame = 0;
    for (int32_t n : blocks) {
      // Each channel gets its own frequency and click period (3, 4, 5 and 6 frames), so that
      // swapped or mixed channels would show.
      for (int32_t i = 0; i < n; ++i, ++frame)
        for (int c = 0; c < 4; ++c)
          x[c][size_t(i)] = float(0.5 * std::sin((0.031 + 0.13 * c) * frame) + (frame % (3 + c) == 0 ? 0.2 : 0.0));
      MUpsampler* const up[4] = {together[0].get(), together[1].get(), together[2].get(), together[3].get()};
      const float* const input[4] = {x[0].data(), x[1].data(), x[2].data(), x[3].data()};
      // Ones are written first so that the zeros expected afterwards can only come from
      // UpsampleTwoPairs. The fill covers the prepared size, 256 times the factor, while the check
      // reads only the length of the current block.
      for (MUpsampler* u : up) std::fill(u->GetOutput(), u->GetOutput() + 256 * setting.factor, 1.0f);
      MUpsampler::UpsampleTwoPairs(up, input, n);
      for (int c = 0; c < 4; ++c) {
        alone[c]->Upsample(x[c].data(), n);
        const int32_t length = setting.factor * n;
        ASSERT_EQ(together[c]->GetLength(), length);
        const std::vector<float> got(together[c]->GetInput(), together[c]->GetInput() + length);
        const std::vector<float> expected(alone[c]->GetInput(), alone[c]->GetInput() + length);
        EXPECT_EQ(got, expected) << "factor " << setting.factor << ", channel " << c << ", block " << n;
        EXPECT_EQ(std::vector<float>(together[c]->GetOutput(), together[c]->GetOutput() + length),
                  std::vector<float>(size_t(length), 0.0f))
            << "factor " << setting.factor << ", channel " << c;
      }
    }
  }
}

// What FilterDownPair filtered ahead serves the next Downsample of that
// block only: after a new Upsample the block is filtered again.
TEST(MUpsamplerTest, FilteringAheadServesOnlyTheBlockItWasDoneFor) {
  auto a = Make(2, false, 48000.0);
  auto b = Make(2, false, 48000.0);
  auto reference = Make(2, false, 48000.0);
  std::vector<float> x(64), out(64), expected(64), unused(64);
  for (size_t i = 0; i < x.size(); ++i) x[i] = float(std::sin(0.2 * double(i)));
  const auto through = [](MUpsampler& u) { std::copy(u.GetInput(), u.GetInput() + u.GetLength(), u.GetOutput()); };
  // The first block filtered down but never taken down.
  MUpsampler::UpsamplePair(*a, x.data(), *b, x.data(), 64);
  through(*a);
  through(*b);
  MUpsampler::FilterDownPair(*a, *b, 64);
  reference->Upsample(x.data(), 64);
  through(*reference);
  // The output is discarded, but the call is needed to carry the reference's down-filter through
  // the first block.
  reference->Downsample(unused.data(), 64, false);

  MUpsampler::UpsamplePair(*a, x.data(), *b, x.data(), 64);
  through(*a);
  a->Downsample(out.data(), 64, false);
  reference->Upsample(x.data(), 64);
  through(*reference);
  reference->Downsample(expected.data(), 64, false);
  EXPECT_EQ(out, expected);
}

// Channels falling silent (a constant input, as the plug-in's offset copies
// of a silent bus are) and coming back, alone and in pairs, and the high
// rate signal clobbered by the processing between blocks: every block is bit
// for bit the zero-stuffed input through the 20 kHz (at 44.1 kHz)
// Butterworth cascade, run on without a break.
TEST(MUpsamplerTest, SilentStretchesGiveWhatFilteringThemGives) {
  constexpr double kRate = 48000.0;
  // Added to every host sample before scaling and placed in the stuffed positions, so even a zero
  // input reaches the cascade as a small non-zero pattern: 2e-15, 1e-15 at factor 2.
  constexpr float kStuffOffset = 1e-15f;
  constexpr int32_t kBlock = 64;
  // Per channel: silent from block `from` (inclusive) to `to`, twice.
  struct Silence {
    int32_t from, to;
    float value;
  };
  // Channel 0 never falls silent, as its ranges are empty and lie past the 110 blocks. Channel 1
  // is thus silent beside a sounding partner, while channels 2 and 3 are silent together in blocks
  // 12 to 39 and 70 to 74.
  const Silence silences[4][2] = {{{200, 200, 0.0f}, {200, 200, 0.0f}},
                                  {{10, 40, 1e-15f}, {60, 90, 0.0f}},
                                  {{5, 45, 1e-15f}, {70, 75, 1e-15f}},
                                  {{12, 40, 1e-15f}, {55, 100, 1e-15f}}};
  for (int32_t factor : {2, 3, 4}) {
    std::unique_ptr<MUpsampler> up[4];
    MFilterCascade<10> cascade;
    // The cutoff scales with the host rate: 48000 x 20000 / 44100 is about 21769 Hz, at a filter
    // rate of factor x 48000.
    DesignLowPassCascade(cascade, kRate * (20000.0 / 44100.0), factor * kRate, 10);
    // Kept outside the block loop and never reset, so the reference filters straight through the
    // silences.
    IIRStateSet states[4][10];
    for (auto& u : up) {
      u = Make(factor, false, kRate);
      u->Prepare(kBlock);
    }
    std::vector<float> x[4], stuffed(size_t(factor * kBlock)), expected(stuffed.size());
    for (auto& v : x) v.resize(kBlock);
    for (int32_t block = 0; block < 110; ++block) {
      for (int c = 0; c < 4; ++c) {
        for (int32_t i = 0; i < kBlock; ++i) {
          // Counted from the start of the run, so a tone comes back from silence at the phase it
          // would have had.
          const int32_t frame = block * kBlock + i;
          x[c][size_t(i)] = float(0.5 * std::sin((0.031 + 0.13 * c) * frame));
          for (const Silence& s : silences[c])
            if (block >= s.from && block < s.to) x[c][size_t(i)] = s.value;
        }
      }
      MUpsampler* const pairs[4] = {up[0].get(), up[1].get(), up[2].get(), up[3].get()};
      const float* const input[4] = {x[0].data(), x[1].data(), x[2].data(), x[3].data()};
      // Alternates the three ways up, so state must pass between them: even blocks go as two
      // pairs, odd multiples of 3 singly, the rest in pairs. Blocks 0 to 5 give two pairs, pair,
      // two pairs, single, two pairs, pair.
      if (block % 2 == 0)
        MUpsampler::UpsampleTwoPairs(pairs, input, kBlock);
      else if (block % 3 == 0)
        for (int c = 0; c < 4; ++c) up[c]->Upsample(x[c].data(), kBlock);
      else
        for (int c = 0; c < 4; c += 2)
          MUpsampler::UpsamplePair(*up[c], x[c].data(), *up[c + 1], x[c + 1].data(), kBlock);
      for (int c = 0; c < 4; ++c) {
        for (int32_t i = 0; i < factor * kBlock; ++i)
          stuffed[size_t(i)] =
              i % factor == 0 ? (x[c][size_t(i / factor)] + kStuffOffset) * float(factor) : kStuffOffset;
        cascade.Process(states[c], stuffed.data(), expected.data(), factor * kBlock);
        ASSERT_EQ(up[c]->GetLength(), factor * kBlock);
        ASSERT_EQ(std::vector<float>(up[c]->GetInput(), up[c]->GetInput() + factor * kBlock), expected)
            << "factor " << factor << ", channel " << c << ", block " << block;
        // The processing may work in place on what it was given.
        std::fill(up[c]->GetInput(), up[c]->GetInput() + factor * kBlock, 0.25f);
      }
    }
  }
}

}  // namespace
