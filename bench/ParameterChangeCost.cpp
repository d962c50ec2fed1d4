// What one parameter change costs the audio thread: the built VST 2.4
// library, loaded through the tools' host, with six bands, up-sampling x2
// and sinc interpolation, blocks of 64 at 48 kHz. VST 2.4 hosts call
// setParameter from their audio thread, so the call and the next block are
// timed together, on one thread.
//
// One row per host parameter: it is changed to 0, 1 and 0.5 and back to
// where it was, ROUNDS times; each value's cost is the fastest of its
// rounds (the machine may be busy), the row's the slowest of its values.
// Counters:
//   ratio          that cost over the p99.9 of blocks without a change
//   block_ratio    that cost over the fastest block without a change that
//                  followed it in the same rounds: what the change adds,
//                  however busy the machine is meanwhile (a value that makes
//                  every block dearer shows in ratio, not here)
// BM_Worst names the worst row and counts the rows above twice the quiet
// p99.9, and above twice the blocks beside them.
//
//   build/release/bench/bench_ParameterChangeCost [--benchmark_filter=...]

#include "host/Vst2Host.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

using vellisant::tools::Vst2Host;
using Clock = std::chrono::steady_clock;

constexpr double kRate = 48000.0;
constexpr std::int32_t kBlock = 64;
constexpr int kRounds = 5;
constexpr float kValues[] = {0.0f, 1.0f, 0.5f};

double Since(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

std::string Inflate(const std::vector<unsigned char>& packed) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return {};
  z.next_in = const_cast<unsigned char*>(packed.data());
  z.avail_in = uInt(packed.size());
  std::string text;
  char room[16384];
  int status = Z_OK;
  while (status == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(room);
    z.avail_out = sizeof room;
    status = inflate(&z, Z_NO_FLUSH);
    text.append(room, sizeof room - z.avail_out);
  }
  inflateEnd(&z);
  return status == Z_STREAM_END ? text : std::string();
}

std::vector<unsigned char> Deflate(const std::string& text) {
  uLongf size = compressBound(uLong(text.size()));
  std::vector<unsigned char> packed(size);
  if (compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(text.data()), uLong(text.size()), 6) != Z_OK)
    return {};
  packed.resize(size);
  return packed;
}

// Sets an attribute of the settings element; false when it has none.
bool SetSetting(std::string& document, const std::string& key, const std::string& value) {
  const std::size_t head = document.find("<settings ");
  if (head == std::string::npos) return false;
  const std::size_t end = document.find('>', head);
  const std::size_t at = document.find(" " + key + "=\"", head);
  if (at == std::string::npos || at > end) return false;
  const std::size_t from = at + key.size() + 3;
  document.replace(from, document.find('"', from) - from, value);
  return true;
}

class Session {
 public:
  static Session& Shared() {
    static Session session;
    return session;
  }

  bool Ready() const { return ready_; }
  const std::string& Error() const { return error_; }
  std::int32_t Count() const { return host_.Effect()->numParams; }
  std::string Name(std::int32_t index) const { return host_.ParameterName(index); }
  double QuietP999() const { return quiet_; }

  // One block, timed with the call before it (none when index < 0).
  double Change(std::int32_t index, float value) {
    Fill();
    const Clock::time_point start = Clock::now();
    if (index >= 0) host_.SetParameter(index, value);
    host_.Process(inputs_, outputs_, kBlock);
    return Since(start);
  }

  // Blocks until the change has had time to be taken up everywhere (a
  // rebuild off the audio thread included); the fastest of the later ones.
  double Settle() {
    const Clock::time_point start = Clock::now();
    double fastest = 1e30;
    for (int b = 0; b < 8 || Since(start) < 0.003; ++b) {
      const double took = Change(-1, 0.0f);
      if (b >= 4) fastest = std::min(fastest, took);
    }
    return fastest;
  }

  // The quiet blocks' p99.9 again, for a ratio measured close in time.
  void MeasureQuiet() {
    std::vector<double> times(20000);
    for (double& t : times) t = Change(-1, 0.0f);
    std::sort(times.begin(), times.end());
    quiet_ = times[std::size_t(double(times.size()) * 0.999)];
  }

  void SetDirectly(std::int32_t index, float value) { host_.SetParameter(index, value); }
  float Get(std::int32_t index) const { return host_.GetParameter(index); }

 private:
  Session() {
    if (!host_.Load(VELLISANT_LIBRARY)) {
      error_ = host_.Error();
      return;
    }
    host_.Start(kRate, kBlock);
    std::string document = Inflate(host_.GetChunk());
    if (!SetSetting(document, "BandCount", "6") || !SetSetting(document, "upsampling", "2") ||
        !SetSetting(document, "Sinc", "1")) {
      error_ = "the default state has no band count, up-sampling or sinc setting";
      return;
    }
    if (host_.SetChunk(Deflate(document)) == 0) {
      error_ = "the state was refused";
      return;
    }
    for (auto& channel : storage_) channel.assign(std::size_t(kBlock), 0.0f);
    for (int c = 0; c < 2; ++c) {
      inputs_[c] = storage_[std::size_t(c)].data();
      outputs_[c] = storage_[std::size_t(c) + 2].data();
    }
    for (int b = 0; b < int(kRate / kBlock); ++b) Change(-1, 0.0f);
    MeasureQuiet();
    ready_ = true;
  }

  void Fill() {
    for (std::int32_t i = 0; i < kBlock; ++i, ++frame_) {
      const double t = double(frame_) / kRate;
      inputs_[0][i] = float(0.4 * std::sin(2.0 * M_PI * 110.0 * t) + 0.1 * std::sin(2.0 * M_PI * 3100.0 * t));
      inputs_[1][i] = float(0.3 * std::sin(2.0 * M_PI * 440.0 * t));
    }
  }

  Vst2Host host_;
  std::vector<float> storage_[4];
  float* inputs_[2] = {};
  float* outputs_[2] = {};
  std::int64_t frame_ = 0;
  double quiet_ = 0.0;
  bool ready_ = false;
  std::string error_;
};

struct Row {
  std::string name;
  double ratio = 0.0;
  double blockRatio = 0.0;
};
std::vector<Row> gRows;

void BM_ParameterChange(benchmark::State& state, std::int32_t index) {
  Session& s = Session::Shared();
  if (!s.Ready()) {
    state.SkipWithError(s.Error().c_str());
    return;
  }
  double worst = 0.0, beside = 0.0;
  for (auto _ : state) {
    const float original = s.Get(index);
    double best[3] = {1e30, 1e30, 1e30};
    double calm = 1e30;
    for (int round = 0; round < kRounds; ++round) {
      for (int v = 0; v < 3; ++v) {
        best[v] = std::min(best[v], s.Change(index, kValues[v]));
        calm = std::min(calm, s.Settle());
      }
      s.SetDirectly(index, original);
      s.Settle();
    }
    worst = *std::max_element(best, best + 3);
    beside = calm;
    state.SetIterationTime(worst);
  }
  const double ratio = worst / s.QuietP999();
  state.counters["ratio"] = ratio;
  state.counters["block_ratio"] = worst / beside;
  gRows.push_back({s.Name(index), ratio, worst / beside});
}

void BM_Worst(benchmark::State& state) {
  Session& s = Session::Shared();
  for (auto _ : state) {
  }
  if (gRows.empty()) return;
  const auto worst =
      std::max_element(gRows.begin(), gRows.end(), [](const Row& a, const Row& b) { return a.ratio < b.ratio; });
  const auto above = std::count_if(gRows.begin(), gRows.end(), [](const Row& r) { return r.ratio > 2.0; });
  state.counters["worst_ratio"] = worst->ratio;
  state.counters["above_2x"] = double(above);
  state.counters["above_2x_blocks"] =
      double(std::count_if(gRows.begin(), gRows.end(), [](const Row& r) { return r.blockRatio > 2.0; }));
  state.counters["worst_block_ratio"] = std::max_element(gRows.begin(), gRows.end(), [](const Row& a, const Row& b) {
                                          return a.blockRatio < b.blockRatio;
                                        })->blockRatio;
  state.counters["quiet_p999_us"] = s.QuietP999() * 1e6;
  state.SetLabel(worst->name);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Session& s = Session::Shared();
  const std::int32_t count = s.Ready() ? s.Count() : 1;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::string name = s.Ready() ? s.Name(i) : std::string("unavailable");
    benchmark::RegisterBenchmark(("BM_ParameterChange/" + std::to_string(i) + ":" + name).c_str(), BM_ParameterChange,
                                 i)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark("BM_Worst", BM_Worst)->Iterations(1);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
