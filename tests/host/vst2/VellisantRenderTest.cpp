// The whole product library rendering a fixed signal with a set of
// settings, compared with checksums the library gave before its processing
// was made faster: the output samples and the saved state document must
// stay exactly as they were, bit for bit. The settings reach it as a host
// sends them: a state chunk for the settings document's switches, parameter
// changes between blocks for automation.

#include "host/Vst2Host.h"
#include "support/StateChunks.h"
#include "support/TempHome.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>
#include <zlib.h>

using vellisant::test::DeflateChunk;
using vellisant::test::Fnv1a;
using vellisant::test::InflateChunk;
using vellisant::test::WithoutHostValues;
using vellisant::tools::Vst2Host;

namespace {

class VellisantRenderTest : public vellisant::test::TempHome {};

// The document with the given attributes of its root element replaced
// (each must be there) and `children` put before the root's end tag.
std::string WithRootSettings(std::string document, const std::map<std::string, std::string>& attributes,
                             const std::string& children) {
  const auto root = document.find("<settings ");
  const auto rootEnd = document.find('>', root);
  for (const auto& [name, value] : attributes) {
    const std::string key = " " + name + "=\"";
    const auto at = document.find(key, root);
    if (at == std::string::npos || at > rootEnd) return {};
    const auto start = at + key.size();
    document.replace(start, document.find('"', start) - start, value);
  }
  if (!children.empty()) {
    const std::string empty = "<LFOs/>";
    const auto at = document.rfind(empty);
    if (at == std::string::npos) return {};
    document.replace(at, empty.size(), children);
  }
  return document;
}

struct Automation {
  std::int32_t block;  // before this block
  std::int32_t index;
  float value;
};

struct Case {
  const char* name;
  std::map<std::string, std::string> settings;
  std::string children;
  std::int32_t block;
  std::vector<Automation> automation;
  std::vector<std::pair<std::int32_t, float>> parameters;  // set before the first block
  std::uint64_t audio;
  std::uint64_t document;
};

struct Result {
  std::uint64_t audio = 0xcbf29ce484222325ull;
  std::uint64_t document = 0xcbf29ce484222325ull;
};

// Two seconds of a stereo signal with level in every band: two tones, a
// sweep and a little deterministic noise, on the main pair; the side
// chain gets a quieter copy.
Result Render(const Case& c) {
  constexpr double kRate = 48000.0;
  constexpr std::int32_t kFrames = 96000;
  Result result;
  Vst2Host host;
  if (!host.Load(VELLISANT_PLUGIN_FILE)) return result;
  host.Start(kRate, c.block);
  if (!c.settings.empty() || !c.children.empty()) {
    const std::string document =
        WithRootSettings(WithoutHostValues(InflateChunk(host.GetChunk())), c.settings, c.children);
    if (document.empty()) return result;
    host.SetChunk(DeflateChunk(document));
  }
  for (const auto& [index, value] : c.parameters) host.SetParameter(index, value);

  std::vector<float> l(size_t(c.block)), r(size_t(c.block)), sl(size_t(c.block)), sr(size_t(c.block));
  std::vector<float> ol(size_t(c.block)), orr(size_t(c.block));
  float* inputs[] = {l.data(), r.data(), sl.data(), sr.data()};
  float* outputs[] = {ol.data(), orr.data()};
  std::uint32_t noise = 12345;
  std::int32_t blockNumber = 0;
  for (std::int32_t at = 0; at < kFrames; at += c.block, ++blockNumber) {
    const std::int32_t n = std::min(c.block, kFrames - at);
    for (std::int32_t i = 0; i < n; ++i) {
      const double t = double(at + i) / kRate;
      noise = noise * 1664525u + 1013904223u;
      const double hiss = 0.02 * (double(noise >> 8) / double(1u << 24) - 0.5);
      const double sweep = 0.2 * std::sin(2.0 * M_PI * (50.0 * t + 2000.0 * t * t));
      l[size_t(i)] = float(0.4 * std::sin(2.0 * M_PI * 110.0 * t) + sweep + hiss);
      r[size_t(i)] = float(0.3 * std::sin(2.0 * M_PI * 3100.0 * t) + sweep - hiss);
      sl[size_t(i)] = 0.5f * l[size_t(i)];
      sr[size_t(i)] = 0.5f * r[size_t(i)];
    }
    for (const Automation& a : c.automation)
      if (a.block == blockNumber) host.SetParameter(a.index, a.value);
    host.Process(inputs, outputs, n);
    result.audio = Fnv1a(result.audio, ol.data(), sizeof(float) * size_t(n));
    result.audio = Fnv1a(result.audio, orr.data(), sizeof(float) * size_t(n));
  }
  // The settings document the checksums were made of: the host
  // parameters' values have tests of their own.
  const std::string document = WithoutHostValues(InflateChunk(host.GetChunk()));
  result.document = Fnv1a(result.document, document.data(), document.size());
  return result;
}

// Global parameters: 0 dry/wet, 3 band gain 1. Band 1's flanger from 14:
// 19 phase difference, 20 delay, 21 minimum and 22 maximum frequency (the
// parameters ramped inside a block), 17 rate, 18 feedback. 134 switches
// the first modulator on.
const std::vector<Automation> kRamps = {
    {10, 19, 0.9f}, {10, 20, 0.4f}, {20, 21, 0.5f}, {30, 22, 0.6f}, {40, 18, 0.8f},
    {55, 20, 0.1f}, {60, 0, 0.6f},  {70, 3, 0.7f},  {80, 19, 0.2f}, {80, 21, 0.2f},
};
const std::string kModulator =
    "<LFOs><LFO0><Parameter ParameterName=\"Band 1 - Advanced parameters - Delay\" Value=\"0.3\" "
    "MaxValue=\"0.9\" Range=\"1\" FullRange=\"0\"/></LFO0></LFOs>";

// The audio checksums since the sweep steps on its exact grid, whatever the
// block: the samples moved by float roundings of the read points.
TEST_F(VellisantRenderTest, TheOutputAndTheStateStayAsTheyWere) {
  const std::vector<Case> cases = {
      {"defaults", {}, "", 512, {}, {}, 0xc9c614ad494a2711ull, 0x0b1c91a47a9e7d30ull},
      {"one band, block 64", {{"BandCount", "1"}}, "", 64, {}, {}, 0xf645c2dd94ad0b0bull, 0x1d22de91ebcbafceull},
      {"one band, sinc reader, ramps",
       {{"BandCount", "1"}, {"Sinc", "1"}},
       "",
       512,
       kRamps,
       {},
       0x28b375ba70213410ull,
       0x4d18fb7be07b49caull},
      {"six bands, block 97, ramps",
       {{"BandCount", "6"}},
       "",
       97,
       kRamps,
       {},
       0xac68c96ff784aa04ull,
       0x4f67625cf8f96104ull},
      {"six bands, block 64", {{"BandCount", "6"}}, "", 64, {}, {}, 0xbad3437393a5b421ull, 0xdbb5977b7e2f6161ull},
      // Since the middle band became the difference of its two low-passes.
      {"linear-phase crossover",
       {{"LinearPhaseCrossover", "1"}},
       "",
       256,
       kRamps,
       {},
       0x301053601374befdull,
       0xed9826e6986af5ecull},
      {"up-sampling x2, low quality",
       {{"BandCount", "1"}, {"upsampling", "2"}, {"hqupsampling", "0"}},
       "",
       256,
       kRamps,
       {},
       0x0dadef720c570a13ull,
       0x2eb42f165a9e4685ull},
      {"up-sampling x4, high quality",
       {{"upsampling", "4"}, {"hqupsampling", "1"}},
       "",
       300,
       {},
       {},
       0x3286687626ba36b8ull,
       0x6b6684dec96c2b33ull},
      {"a modulator on, ramps",
       {{"BandCount", "2"}},
       kModulator,
       512,
       kRamps,
       {{134, 1.0f}},
       0xe581db3ebb01b7b1ull,
       0xfc1b88af441ac825ull},
  };
  for (const Case& c : cases) {
    const Result result = Render(c);
    EXPECT_EQ(result.audio, c.audio) << c.name << ": audio 0x" << std::hex << result.audio;
    EXPECT_EQ(result.document, c.document) << c.name << ": document 0x" << std::hex << result.document;
  }
}

}  // namespace
