// Features of the product measured in its rendered audio, with the whole
// library driven as hosts drive it: loudness matching ("AGC"), a program
// change and a linear-phase band limit moved in an offline render in both
// formats, and the latency the host is told at every up-sampling factor.

#include "host/Vst2Host.h"
#include "host/Vst3Host.h"
#include "support/StateChunks.h"
#include "support/TempHome.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <vector>

using vellisant::test::DeflateChunk;
using vellisant::test::InflateChunk;
using vellisant::tools::Vst2Host;
using vellisant::tools::Vst3Host;
namespace vst2abi = vellisant::platform::vst2;
namespace vst3 = vellisant::platform::vst3;

namespace {

constexpr double kRate = 48000.0;
constexpr std::int32_t kBlock = 512;
// Host parameters: "Dry/wet" 0 .. 1 and "Output gain" -24 .. +24 dB.
constexpr std::int32_t kDryWet = 0;
constexpr std::int32_t kOutputGain = 2;
constexpr float kPlus12dB = 0.75f;

class VellisantAudioFeaturesTest : public vellisant::test::TempHome {};

// The document with attributes of its root element set (each must be
// there); empty when one is missing.
std::string WithRootAttributes(std::string document, const std::vector<std::pair<std::string, std::string>>& values) {
  const auto root = document.find("<settings ");
  const auto rootEnd = document.find('>', root);
  for (const auto& [name, value] : values) {
    const std::string key = " " + name + "=\"";
    const auto at = document.find(key, root);
    if (at == std::string::npos || at > rootEnd) return {};
    const auto start = at + key.size();
    document.replace(start, document.find('"', start) - start, value);
  }
  return document;
}

void SetRootAttributes(Vst2Host& host, const std::vector<std::pair<std::string, std::string>>& values) {
  const std::string document = WithRootAttributes(InflateChunk(host.GetChunk()), values);
  ASSERT_FALSE(document.empty());
  host.SetChunk(DeflateChunk(document));
}

// Stereo white noise, the same for every run.
struct Noise {
  std::uint32_t state = 12345;
  float Next() {
    state = state * 1664525u + 1013904223u;
    return float(0.5 * (double(state >> 8) / double(1u << 24) - 0.5));
  }
};

// Renders `blocks` blocks of 512 through the host; `input` fills the two
// input channels of each block, `before` runs before it is processed and
// `after` sees its input and output.
using Fill = std::function<void(std::int32_t at, float* l, float* r)>;
using Look = std::function<void(std::int32_t block, const float* const* in, const float* const* out)>;

void RenderVst2(Vst2Host& host, std::int32_t blocks, const Fill& input, const std::function<void(std::int32_t)>& before,
                const Look& after) {
  std::vector<float> l(kBlock), r(kBlock), side(kBlock, 0.0f), ol(kBlock), orr(kBlock);
  float* inputs[] = {l.data(), r.data(), side.data(), side.data()};
  float* outputs[] = {ol.data(), orr.data()};
  for (std::int32_t b = 0; b < blocks; ++b) {
    input(b * kBlock, l.data(), r.data());
    if (before) before(b);
    host.Process(inputs, outputs, kBlock);
    after(b, inputs, outputs);
  }
}

// K-weighting as loudness meters apply it (the two filters of ITU-R
// BS.1770 at 48 kHz), summed over both channels.
class KWeightedEnergy {
 public:
  void Add(const float* const* channels, std::int32_t n) {
    for (int c = 0; c < 2; ++c)
      for (std::int32_t i = 0; i < n; ++i) {
        const double y = high_[c].Step(shelf_[c].Step(channels[c][i]));
        energy += y * y;
      }
  }
  double energy = 0.0;

 private:
  struct Biquad {
    double b0, b1, b2, a1, a2, x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    double Step(double x) {
      const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
      x2 = x1;
      x1 = x;
      y2 = y1;
      y1 = y;
      return y;
    }
  };
  Biquad shelf_[2] = {{1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585},
                      {1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585}};
  Biquad high_[2] = {{1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621},
                     {1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621}};
};

double Decibels(double energyRatio) { return 10.0 * std::log10(energyRatio); }

double BlockEnergy(const float* const* channels) {
  double e = 0.0;
  for (int c = 0; c < 2; ++c)
    for (std::int32_t i = 0; i < kBlock; ++i) e += double(channels[c][i]) * channels[c][i];
  return e;
}

}  // namespace

// With "AGC" on, the output's K-weighted loudness is brought to the
// input's once the 400 ms window has filled; off, the output gain is heard.
TEST_F(VellisantAudioFeaturesTest, WithAGCTheOutputLoudnessFollowsTheInput) {
  struct Case {
    const char* what;
    const char* agc;
    float dryWet;
    double expectedDb;  // output over input
    double tolerance;
  };
  const Case cases[] = {
      {"AGC off, dry", "0", 0.0f, 12.0, 0.05},
      {"AGC on, dry", "1", 0.0f, 0.0, 1.0},
      {"AGC on, flanger", "1", 1.0f, 0.0, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Vst2Host host;
    ASSERT_TRUE(host.Load(VELLISANT_PLUGIN_FILE)) << host.Error();
    host.Start(kRate, kBlock);
    SetRootAttributes(host, {{"AGC", c.agc}});
    host.SetParameter(kOutputGain, kPlus12dB);
    host.SetParameter(kDryWet, c.dryWet);
    Noise noise;
    KWeightedEnergy in, out;
    // 3 s; the last 2 s are measured.
    const std::int32_t blocks = std::int32_t(3.0 * kRate) / kBlock;
    RenderVst2(
        host, blocks,
        [&](std::int32_t, float* l, float* r) {
          for (std::int32_t i = 0; i < kBlock; ++i) {
            l[i] = noise.Next();
            r[i] = noise.Next();
          }
        },
        nullptr,
        [&](std::int32_t b, const float* const* i, const float* const* o) {
          if (b < blocks / 3) return;
          in.Add(i, kBlock);
          out.Add(o, kBlock);
        });
    EXPECT_NEAR(Decibels(out.energy / in.energy), c.expectedDb, c.tolerance);
  }
}

// A program change in an offline render switches the slot before the block
// it comes with: slot A was made 12 dB louder, slot B holds the initial
// settings. The render is compared block by block with one that stays on
// slot A: the same up to the change, 12 dB down from the block after it
// (in the block itself the output gain glides).
TEST_F(VellisantAudioFeaturesTest, AProgramChangeInAnOfflineRenderIsHeardFromItsBlockOn) {
  constexpr std::int32_t kBlocks = 40;
  constexpr std::int32_t kChange = 20;
  // Noise: the flanger, which a load may restart, leaves its level as it is.
  Noise noise;
  const auto input = [&](std::int32_t at, float* l, float* r) {
    if (at == 0) noise = Noise{};
    for (std::int32_t i = 0; i < kBlock; ++i) {
      l[i] = noise.Next();
      r[i] = noise.Next();
    }
  };
  // Per block: the output's energy, with and without the program change.
  const auto expectSwitchedFromTheChange = [&](const std::vector<double>& changed, const std::vector<double>& kept) {
    for (std::int32_t b = 0; b < kBlocks; ++b) {
      SCOPED_TRACE(b);
      ASSERT_GT(kept[size_t(b)], 0.0);
      const double db = Decibels(changed[size_t(b)] / kept[size_t(b)]);
      if (b < kChange) {
        EXPECT_NEAR(db, 0.0, 1e-6);
      } else if (b > kChange) {
        EXPECT_NEAR(db, -12.0, 1.0);
      }
    }
  };

  {
    SCOPED_TRACE("VST 2.4");
    std::vector<double> energy[2];
    for (int run = 0; run < 2; ++run) {
      Vst2Host host;
      ASSERT_TRUE(host.Load(VELLISANT_PLUGIN_FILE)) << host.Error();
      host.SetProcessLevel(vst2abi::kVstProcessLevelOffline);
      host.Start(kRate, kBlock);
      host.SetParameter(kOutputGain, kPlus12dB);
      RenderVst2(
          host, kBlocks, input,
          [&](std::int32_t b) {
            if (run == 0 && b == kChange) host.SendMidi({{0, {0xC0, 1, 0}}});
          },
          [&](std::int32_t, const float* const*, const float* const* o) { energy[run].push_back(BlockEnergy(o)); });
    }
    expectSwitchedFromTheChange(energy[0], energy[1]);
  }

  {
    SCOPED_TRACE("VST 3");
    std::vector<double> energy[2];
    for (int run = 0; run < 2; ++run) {
      Vst3Host host;
      ASSERT_TRUE(host.Open(VELLISANT_PLUGIN_FILE)) << host.Error();
      ASSERT_TRUE(host.Create()) << host.Error();
      ASSERT_TRUE(host.Start(kRate, kBlock, vst3::kOffline));
      std::vector<float> l(kBlock), r(kBlock), side(kBlock, 0.0f), ol(kBlock), orr(kBlock);
      float* ins[2] = {l.data(), r.data()};
      float* sides[2] = {side.data(), side.data()};
      float* outs[2] = {ol.data(), orr.data()};
      vst3::AudioBusBuffers inBuses[2] = {{2, 0, {}}, {2, 0, {}}};
      vst3::AudioBusBuffers outBus{2, 0, {}};
      inBuses[0].channelBuffers32 = ins;
      inBuses[1].channelBuffers32 = sides;
      outBus.channelBuffers32 = outs;
      vellisant::tools::Vst3ParameterChanges changes, outChanges;
      vellisant::tools::Vst3EventList events, outEvents;
      vst3::ProcessData data{};
      data.processMode = vst3::kOffline;
      data.symbolicSampleSize = vst3::kSample32;
      data.numSamples = kBlock;
      data.numInputs = 2;
      data.numOutputs = 1;
      data.inputs = inBuses;
      data.outputs = &outBus;
      data.inputParameterChanges = &changes;
      data.outputParameterChanges = &outChanges;
      data.inputEvents = &events;
      data.outputEvents = &outEvents;
      const std::uint8_t programChange[] = {0xC0, 1};
      for (std::int32_t b = 0; b < kBlocks; ++b) {
        changes.queues.clear();
        outChanges.queues.clear();
        events.events.clear();
        outEvents.events.clear();
        if (b == 0) changes.Add(kOutputGain, {{0, kPlus12dB}});
        if (run == 0 && b == kChange) {
          vst3::Event e{};
          e.type = vst3::Event::kDataEvent;
          e.data = {2, vst3::DataEvent::kMidiSysEx, programChange};
          events.events.push_back(e);
        }
        input(b * kBlock, l.data(), r.data());
        ASSERT_EQ(host.Process(data), vst3::kResultOk);
        energy[run].push_back(BlockEnergy(outs));
        // The switch's parameter values go to the host with its block.
        if (run == 0 && b == kChange) {
          vst3::ParamValue value = -1.0;
          EXPECT_TRUE(outChanges.Last(kOutputGain, value));
          EXPECT_DOUBLE_EQ(value, 0.5);
        }
      }
    }
    expectSwitchedFromTheChange(energy[0], energy[1]);
  }
}

// A band limit moved in an offline render splits the linear-phase bands at
// its new frequency from the block that carries it: with band 1 muted and
// band 2 bypassed the output is the upper band alone. The crossover
// convolves 2048-sample pieces of the input, each piece's tail added to the
// next one's start: the first piece that ends at or after the change's
// first sample is transformed within that block or later, so with the new
// kernels, and the convolution holds new kernels alone from the end of that
// piece on; its 2048-sample queue and the 512 samples the outer bands wait
// put that 2560 samples later in the output. From there the render is, to
// the bit, the one that started at the new limit.
TEST_F(VellisantAudioFeaturesTest, ALinearPhaseLimitMovedInAnOfflineRenderSplitsThereFromItsBlockOn) {
  constexpr std::int32_t kBlocks = 40;
  constexpr std::int32_t kChange = 16;
  constexpr std::int32_t kLimit1 = 9;  // host index of "Band limit 1"
  // From 200 Hz, the layout's, to 4 kHz.
  const float moved = float((std::log10(4000.0) - std::log10(20.0)) / 3.0);
  const std::int32_t hop = 2048;
  const std::int32_t changeAt = kChange * kBlock;
  const std::int32_t pure = ((changeAt + 1 + hop - 1) / hop) * hop + hop + 512;
  ASSERT_LT(pure + 4 * kBlock, kBlocks * kBlock);
  const std::vector<std::pair<std::string, std::string>> layout = {
      {"BandCount", "2"}, {"LinearPhaseCrossover", "1"}, {"Mute0", "1"}, {"Bypass1", "1"}, {"Limit0", "2.30103"}};
  Noise noise;
  const auto input = [&](std::int32_t at, float* l, float* r) {
    if (at == 0) noise = Noise{};
    for (std::int32_t i = 0; i < kBlock; ++i) {
      l[i] = noise.Next();
      r[i] = noise.Next();
    }
  };
  // The renders: moved at block kChange, moved before a restart of the
  // processing (which designs the crossover anew), and not moved.
  enum Run { kMoved, kStartedThere, kStayed };
  const auto expectTheNewSplit = [&](const std::vector<float>(&out)[3]) {
    std::int32_t differing = 0, first = -1;
    double change = 0.0;
    for (std::int32_t i = pure; i < kBlocks * kBlock; ++i) {
      if (out[kMoved][size_t(i)] != out[kStartedThere][size_t(i)]) {
        ++differing;
        if (first < 0) first = i;
      }
      change += std::fabs(out[kStartedThere][size_t(i)] - out[kStayed][size_t(i)]);
    }
    EXPECT_EQ(differing, 0) << "first at " << first;
    EXPECT_GT(change, 1.0);  // the limit is heard
  };

  {
    SCOPED_TRACE("VST 2.4");
    std::vector<float> out[3];
    for (int run : {kMoved, kStartedThere, kStayed}) {
      Vst2Host host;
      ASSERT_TRUE(host.Load(VELLISANT_PLUGIN_FILE)) << host.Error();
      host.SetProcessLevel(vst2abi::kVstProcessLevelOffline);
      host.Start(kRate, kBlock);
      SetRootAttributes(host, layout);
      if (run == kStartedThere) {
        host.SetParameter(kLimit1, moved);
        host.Suspend();
        host.Resume();
      }
      RenderVst2(
          host, kBlocks, input,
          [&](std::int32_t b) {
            if (run == kMoved && b == kChange) host.SetParameter(kLimit1, moved);
          },
          [&](std::int32_t, const float* const*, const float* const* o) {
            out[run].insert(out[run].end(), o[0], o[0] + kBlock);
          });
    }
    expectTheNewSplit(out);
  }

  {
    SCOPED_TRACE("VST 3");
    std::vector<float> out[3];
    for (int run : {kMoved, kStartedThere, kStayed}) {
      Vst3Host host;
      ASSERT_TRUE(host.Open(VELLISANT_PLUGIN_FILE)) << host.Error();
      ASSERT_TRUE(host.Create()) << host.Error();
      const std::string document = WithRootAttributes(InflateChunk(host.GetState()), layout);
      ASSERT_FALSE(document.empty());
      ASSERT_EQ(host.SetState(DeflateChunk(document), 100), vst3::kResultOk);
      ASSERT_TRUE(host.Start(kRate, kBlock, vst3::kOffline));
      std::vector<float> l(kBlock), r(kBlock), side(kBlock, 0.0f), ol(kBlock), orr(kBlock);
      float* ins[2] = {l.data(), r.data()};
      float* sides[2] = {side.data(), side.data()};
      float* outs[2] = {ol.data(), orr.data()};
      vst3::AudioBusBuffers inBuses[2] = {{2, 0, {}}, {2, 0, {}}};
      vst3::AudioBusBuffers outBus{2, 0, {}};
      inBuses[0].channelBuffers32 = ins;
      inBuses[1].channelBuffers32 = sides;
      outBus.channelBuffers32 = outs;
      vellisant::tools::Vst3ParameterChanges changes;
      vst3::ProcessData data{};
      data.processMode = vst3::kOffline;
      data.symbolicSampleSize = vst3::kSample32;
      data.numSamples = kBlock;
      data.numInputs = 2;
      data.numOutputs = 1;
      data.inputs = inBuses;
      data.outputs = &outBus;
      data.inputParameterChanges = &changes;
      if (run == kStartedThere) {
        // A block without samples hands the change over alone.
        changes.Add(kLimit1, {{0, moved}});
        data.numSamples = 0;
        ASSERT_EQ(host.Process(data), vst3::kResultOk);
        data.numSamples = kBlock;
        host.Stop();
        ASSERT_TRUE(host.Start(kRate, kBlock, vst3::kOffline));
      }
      for (std::int32_t b = 0; b < kBlocks; ++b) {
        changes.queues.clear();
        if (run == kMoved && b == kChange) changes.Add(kLimit1, {{0, moved}});
        input(b * kBlock, l.data(), r.data());
        ASSERT_EQ(host.Process(data), vst3::kResultOk);
        out[run].insert(out[run].end(), ol.begin(), ol.end());
      }
    }
    expectTheNewSplit(out);
  }
}

// The host is told the delay the output has: a low sine through the one
// band at dry/wet 0, where only the up-sampling filters delay it, lags by
// the reported latency (its phase delay, rounded) at every factor and in
// both qualities.
TEST_F(VellisantAudioFeaturesTest, TheReportedLatencyIsTheDelayOfTheOutput) {
  // One period (2400 samples) is longer than twice the largest delay: the
  // phase tells the delay without ambiguity.
  constexpr double kHz = 20.0;
  const double w = 2.0 * std::numbers::pi * kHz / kRate;
  for (const bool highQuality : {false, true}) {
    for (std::int32_t factor = 1; factor <= 16; ++factor) {
      // High quality at the factors whose delay is a whole number of host
      // samples.
      if (highQuality && factor != 2 && factor != 4 && factor != 8) continue;
      SCOPED_TRACE(std::to_string(factor) + (highQuality ? ", high quality" : ", low quality"));
      Vst2Host host;
      ASSERT_TRUE(host.Load(VELLISANT_PLUGIN_FILE)) << host.Error();
      host.Start(kRate, kBlock);
      SetRootAttributes(
          host,
          {{"BandCount", "1"}, {"upsampling", std::to_string(factor)}, {"hqupsampling", highQuality ? "1" : "0"}});
      host.SetParameter(kDryWet, 0.0f);
      const std::int32_t reported = host.Effect()->initialDelay;
      // The last 9600 samples (four periods) of 12,288 are measured.
      constexpr std::int32_t kBlocks = 24;
      double s = 0.0, c = 0.0;
      RenderVst2(
          host, kBlocks,
          [&](std::int32_t at, float* l, float* r) {
            for (std::int32_t i = 0; i < kBlock; ++i) l[i] = r[i] = float(0.5 * std::sin(w * double(at + i)));
          },
          nullptr,
          [&](std::int32_t b, const float* const*, const float* const* o) {
            for (std::int32_t i = 0; i < kBlock; ++i) {
              const std::int32_t n = b * kBlock + i;
              if (n < kBlocks * kBlock - 9600) continue;
              s += double(o[0][i]) * std::sin(w * n);
              c += double(o[0][i]) * std::cos(w * n);
            }
          });
      // o = A sin(w (n - d)): s ~ cos(w d), c ~ -sin(w d).
      const double delay = std::atan2(-c, s) / w;
      EXPECT_NEAR(std::hypot(s, c) / 4800.0, 0.5, 0.01);
      EXPECT_EQ(reported, std::lround(delay)) << "measured " << delay;
    }
  }
}
