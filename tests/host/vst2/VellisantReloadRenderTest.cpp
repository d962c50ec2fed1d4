// The whole product library loading states while it plays, as hosts do on
// preset changes and undo steps: the output after each load must stay
// exactly what the library gave before its re-initialisation after a load
// was made cheaper (checksums of that output). Loads come after audio ran
// through every band and the modulators' side-chain filters, and straight
// after another load, with no block between.

#include "host/Vst2Host.h"
#include "support/StateChunks.h"
#include "support/TempHome.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <zlib.h>

using vellisant::test::DeflateChunk;
using vellisant::test::Fnv1a;
using vellisant::test::InflateChunk;
using vellisant::test::WithoutHostValues;
using vellisant::tools::Vst2Host;

namespace {

class VellisantReloadRenderTest : public vellisant::test::TempHome {};

// The document with its root's band count set and `modulators` in place of
// the current preset's empty modulator list (both must be there).
std::string WithBandsAndModulators(std::string document, const std::string& bands, const std::string& modulators) {
  const std::string key = " BandCount=\"";
  const auto at = document.find(key);
  if (at == std::string::npos) return {};
  const auto start = at + key.size();
  document.replace(start, document.find('"', start) - start, bands);
  const std::string empty = "<LFOs/>";
  const auto list = document.rfind(empty);
  if (list == std::string::npos) return {};
  document.replace(list, empty.size(), modulators);
  return document;
}

// Modulator 0 follows the input level through every side-chain stage (the
// band-pass corners, the loudness prefilter, spectral smoothing, the
// equalizer); modulator 1 is a plain oscillator. Both move band delays.
const std::string kModulators =
    "<LFOs><LFO0 Enabled=\"1\" Mode=\"Envelope\">"
    "<Parameter ParameterName=\"Band 1 - Advanced parameters - Delay\" Value=\"0.2\" MaxValue=\"0.9\"/>"
    "<Envelope BandPassMin=\"2.3\" BandPassMax=\"3.6\" BandPassQ=\"1.5\" LevelMin=\"-60\">"
    "<Advanced EnabledSideChain=\"1\" DynamicsPsychoAcousticPrefiltering=\"1\" ThreePhaseFiltering=\"1\" "
    "SideChainEqEnabled=\"1\"><SideChainEq><Graph><point enabled=\"1\" type=\"Peak\" x=\"3\" y=\"9\" q=\"2\"/>"
    "</Graph></SideChainEq></Advanced></Envelope></LFO0>"
    "<LFO1 Enabled=\"1\" Frequency=\"3\">"
    "<Parameter ParameterName=\"Band 2 - Advanced parameters - Delay\" Value=\"0.1\" MaxValue=\"0.7\"/>"
    "</LFO1></LFOs>";

// Three seconds of stereo at 48 kHz: tones, a sweep and deterministic
// noise. States are loaded before blocks 40 and 80, and twice in a row
// before block 120 (the second load follows the first with no block).
std::uint64_t Render(const std::string& bands, std::int32_t block) {
  constexpr double kRate = 48000.0;
  constexpr std::int32_t kFrames = 144000;
  std::uint64_t hash = 0xcbf29ce484222325ull;
  Vst2Host host;
  if (!host.Load(VELLISANT_PLUGIN_FILE)) return 0;
  host.Start(kRate, block);
  const std::string plain = WithoutHostValues(InflateChunk(host.GetChunk()));
  const std::string document = WithBandsAndModulators(plain, bands, kModulators);
  if (document.empty()) return 0;
  const std::vector<unsigned char> modulated = DeflateChunk(document);
  const std::vector<unsigned char> defaults = DeflateChunk(plain);
  host.SetChunk(modulated);

  const size_t frames = size_t(block);
  std::vector<float> l(frames), r(frames), ol(frames), orr(frames);
  float* inputs[] = {l.data(), r.data(), l.data(), r.data()};
  float* outputs[] = {ol.data(), orr.data()};
  std::uint32_t noise = 777;
  std::int32_t number = 0;
  for (std::int32_t at = 0; at < kFrames; at += block, ++number) {
    if (number == 40) host.SetChunk(defaults);
    if (number == 80) host.SetChunk(modulated);
    if (number == 120) {
      host.SetChunk(defaults);
      host.SetChunk(modulated);
    }
    const std::int32_t n = std::min(block, kFrames - at);
    for (std::int32_t i = 0; i < n; ++i) {
      const double t = double(at + i) / kRate;
      noise = noise * 1664525u + 1013904223u;
      const double hiss = 0.05 * (double(noise >> 8) / double(1u << 24) - 0.5);
      const double sweep = 0.3 * std::sin(2.0 * M_PI * (40.0 * t + 1500.0 * t * t));
      const double pulse = std::fmod(t, 0.25) < 0.1 ? 0.4 : 0.05;
      l[size_t(i)] = float(pulse * std::sin(2.0 * M_PI * 220.0 * t) + sweep + hiss);
      r[size_t(i)] = float(0.3 * std::sin(2.0 * M_PI * 2500.0 * t) + sweep - hiss);
    }
    host.Process(inputs, outputs, n);
    hash = Fnv1a(hash, ol.data(), sizeof(float) * size_t(n));
    hash = Fnv1a(hash, orr.data(), sizeof(float) * size_t(n));
  }
  return hash;
}

TEST_F(VellisantReloadRenderTest, TheOutputAfterLoadsStaysAsItWas) {
  struct Case {
    const char* bands;
    std::int32_t block;
    std::uint64_t audio;
  };
  // Since the sweep steps on its exact grid, whatever the block.
  const Case cases[] = {
      {"1", 512, 0x1cca5e94971314f9ull},
      {"6", 256, 0x338b4ae723a55dd6ull},
      {"3", 97, 0x0aa79084db086922ull},
  };
  for (const Case& c : cases) {
    const std::uint64_t audio = Render(c.bands, c.block);
    EXPECT_EQ(audio, c.audio) << c.bands << " bands, block " << c.block << ": audio 0x" << std::hex << audio;
  }
}

}  // namespace
