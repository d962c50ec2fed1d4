// One block through the LV2 entry against one through the VST 2.4 entry:
// the built Vellisant.lv2 binary and Vellisant.so, each loaded as its hosts
// load it, at 48 kHz in blocks of 64 and of 512, at a fresh instance's
// settings and with six bands (the same settings document loaded into
// all). Beside them, when VELLISANT_BEFORE_LV2_BUNDLE names one, the LV2
// binary of an earlier build (the "before" peer, bench/build-before.sh),
// loaded into the same process. They run in turns within each iteration,
// so that a busy machine weighs on all alike. Counters: lv2_ns, vst2_ns
// and before_ns per block (the fastest of the iteration's rounds each),
// ratio (LV2 over VST 2.4), before_ratio (the earlier LV2 over VST 2.4) and
// vs_before (LV2 over the earlier LV2).
//
//   build/release/bench/bench_Lv2EntryRatio
//   VELLISANT_BEFORE_LV2_BUNDLE=PATH build/release/bench/bench_Lv2EntryRatio

#include "host/Vst2Host.h"
#include "host/lv2/Lv2Host.h"
#include "host/lv2/MLV2PortTable.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include <zlib.h>

using vellisant::test::Lv2Host;
using vellisant::tools::Vst2Host;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kRate = 48000.0;
constexpr int32_t kLongestBlock = 512;
constexpr int kRounds = 64;

// The control ports' defaults as the bundle's description writes them.
std::map<uint32_t, float> Defaults(uint32_t& ports) {
  std::ifstream file(std::string(VELLISANT_LV2_BUNDLE) + "/Vellisant.ttl");
  std::stringstream text;
  text << file.rdbuf();
  const std::string ttl = text.str();
  std::map<uint32_t, float> values;
  ports = 0;
  for (size_t at = ttl.find("lv2:index "); at != std::string::npos; at = ttl.find("lv2:index ", at + 1)) {
    const uint32_t index = uint32_t(std::stoul(ttl.substr(at + 10)));
    ports = std::max(ports, index + 1);
    const size_t next = ttl.find("lv2:port [", at);
    const size_t value = ttl.find("lv2:default ", at);
    if (value != std::string::npos && value < next) values[index] = std::stof(ttl.substr(value + 12));
  }
  return values;
}

std::string Inflate(const std::vector<uint8_t>& packed) {
  std::string text(size_t(32) << 20, '\0');
  uLongf size = uLongf(text.size());
  if (uncompress(reinterpret_cast<Bytef*>(text.data()), &size, packed.data(), uLong(packed.size())) != Z_OK) return {};
  text.resize(size);
  return text;
}

std::vector<uint8_t> Deflate(const std::string& text) {
  uLongf size = compressBound(uLong(text.size()));
  std::vector<uint8_t> packed(size);
  compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(text.data()), uLong(text.size()), 9);
  packed.resize(size);
  return packed;
}

// The settings element's band count set to six.
std::vector<uint8_t> SixBands(const std::vector<uint8_t>& state) {
  std::string document = Inflate(state);
  const size_t at = document.find(" BandCount=\"");
  if (at == std::string::npos) return {};
  const size_t from = at + 12;
  document.replace(from, document.find('"', from) - from, "6");
  return Deflate(document);
}

// One LV2 instance at the bundle's defaults, with six bands when asked.
std::unique_ptr<Lv2Host> MakeLv2(const std::string& bundle, bool six) {
  uint32_t ports = 0;
  const std::map<uint32_t, float> defaults = Defaults(ports);
  auto lv2 = std::make_unique<Lv2Host>(bundle + "/Vellisant.so");
  if (!lv2->Instantiate(kRate, ports, defaults, kLongestBlock)) return nullptr;
  if (six) {
    std::map<uint32_t, Lv2Host::Property> state;
    if (lv2->Save(state) != LV2_STATE_SUCCESS || state.empty()) return nullptr;
    const std::vector<uint8_t> changed = SixBands(state.begin()->second.bytes);
    if (changed.empty()) return nullptr;
    state.begin()->second.bytes = changed;
    if (lv2->Restore(state) != LV2_STATE_SUCCESS) return nullptr;
  }
  return lv2;
}

struct Peers {
  Vst2Host vst2;
  std::unique_ptr<Lv2Host> lv2, before;
  std::vector<std::vector<float>> in, out;
  int32_t block = 0;
  bool ready = false;

  Peers(bool six, int32_t samples, const char* earlier)
      : in(4, std::vector<float>(kLongestBlock)), out(2, std::vector<float>(kLongestBlock)), block(samples) {
    for (int32_t i = 0; i < kLongestBlock; ++i) {
      in[0][size_t(i)] = float(0.3 * std::sin(i * 0.031));
      in[1][size_t(i)] = float(0.3 * std::sin(i * 0.047));
    }
    if (!vst2.Load(VELLISANT_LIBRARY)) return;
    vst2.Start(kRate, kLongestBlock);
    lv2 = MakeLv2(VELLISANT_LV2_BUNDLE, six);
    if (lv2 == nullptr) return;
    if (earlier != nullptr && (before = MakeLv2(earlier, six)) == nullptr) return;
    if (six) {
      const std::vector<unsigned char> chunk = vst2.GetChunk();
      const std::vector<uint8_t> vst2Changed = SixBands(std::vector<uint8_t>(chunk.begin(), chunk.end()));
      if (vst2Changed.empty() || vst2.SetChunk(std::vector<unsigned char>(vst2Changed.begin(), vst2Changed.end())) == 0)
        return;
    }
    ready = true;
  }

  double Lv2Block(Lv2Host& host) {
    const auto start = Clock::now();
    host.Run(in[0].data(), in[1].data(), out[0].data(), out[1].data(), uint32_t(block));
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
  }
  double Vst2Block() {
    float* inputs[4] = {in[0].data(), in[1].data(), in[2].data(), in[3].data()};
    float* outputs[2] = {out[0].data(), out[1].data()};
    const auto start = Clock::now();
    vst2.Process(inputs, outputs, block);
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
  }
};

void BM_OneBlock(benchmark::State& state) {
  const char* earlier = std::getenv("VELLISANT_BEFORE_LV2_BUNDLE");
  Peers peers(state.range(0) != 0, int32_t(state.range(1)), earlier != nullptr && *earlier != 0 ? earlier : nullptr);
  if (!peers.ready) {
    state.SkipWithError("the LV2 bundles or the VST 2.4 library could not be set up");
    return;
  }
  const int warmUp = int(200 * kLongestBlock / peers.block);
  for (int i = 0; i < warmUp; ++i) {
    peers.Lv2Block(*peers.lv2);
    peers.Vst2Block();
    if (peers.before != nullptr) peers.Lv2Block(*peers.before);
  }
  double lv2 = 1e300, vst2 = 1e300, before = 1e300;
  const int rounds = int(kRounds * kLongestBlock / peers.block);
  for (auto _ : state) {
    for (int r = 0; r < rounds; ++r) {
      lv2 = std::min(lv2, peers.Lv2Block(*peers.lv2));
      vst2 = std::min(vst2, peers.Vst2Block());
      if (peers.before != nullptr) before = std::min(before, peers.Lv2Block(*peers.before));
    }
  }
  state.counters["lv2_ns"] = lv2;
  state.counters["vst2_ns"] = vst2;
  state.counters["ratio"] = lv2 / vst2;
  if (peers.before != nullptr) {
    state.counters["before_ns"] = before;
    state.counters["before_ratio"] = before / vst2;
    state.counters["vs_before"] = lv2 / before;
  }
  state.SetLabel(std::string(state.range(0) != 0 ? "six bands" : "defaults") + ", block " +
                 std::to_string(state.range(1)));
}
BENCHMARK(BM_OneBlock)
    ->Args({0, 64})
    ->Args({1, 64})
    ->Args({0, 512})
    ->Args({1, 512})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
