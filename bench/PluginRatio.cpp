// A whole VST 2.4 plug-in library, ours or a peer's, loaded through the
// tools' host as a host loads it, and measured from outside its binary
// interface. bench/plugin-ratio.sh runs it for both sides in one run and
// prints the ratios. One measurement per call:
//
//   bench_PluginRatio process LIBRARY BLOCK [options]
//       nanoseconds per sample and channel and the real-time factor of the
//       process calls alone (the fastest of --rounds runs of --seconds of
//       audio each, after a second of warm-up)
//   bench_PluginRatio blocks LIBRARY BLOCK [options]
//       processes --seconds of audio once, for an instruction counter: the
//       blocks run inside RunBlocks
//   bench_PluginRatio instantiate LIBRARY BLOCK [options]
//       milliseconds from loading the library through opening, set-up and
//       resuming to the end of the first block (the library is loaded by
//       this process for the first time: run it in a fresh process)
//   bench_PluginRatio memory LIBRARY BLOCK [options]
//       resident megabytes each further instance adds (--instances of them,
//       each set up and through one block)
//   bench_PluginRatio chunk LIBRARY BLOCK [options]
//       microseconds of the state chunk's get and set, the fastest and the
//       median of 51
//
// Options: --state FILE (a chunk to load before measuring), --set I=V
// (a parameter, repeatable), --seconds S, --rounds R, --instances N. Two
// input channels carry a test signal; further inputs get silence; every
// output the effect record counts gets a buffer. 48 kHz.

#include "host/Vst2Host.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using vellisant::tools::Vst2Host;
namespace vst2abi = vellisant::platform::vst2;

namespace {

constexpr double kRate = 48000.0;

struct Options {
  std::string mode;
  std::string library;
  std::int32_t block = 512;
  std::string state;
  std::vector<std::pair<std::int32_t, float>> settings;
  double seconds = 2.0;
  int rounds = 5;
  int instances = 8;
};

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// The buffers of one instance and a signal to feed it.
class Buffers {
 public:
  Buffers(const Vst2Host& host, std::int32_t block) {
    const vst2abi::AEffect* effect = host.Effect();
    const std::size_t inputs = std::size_t(std::max(effect->numInputs, 2));
    const std::size_t outputs = std::size_t(std::max(effect->numOutputs, 2));
    storage_.assign(inputs + outputs, std::vector<float>(std::size_t(block), 0.0f));
    for (std::size_t c = 0; c < inputs; ++c) inputs_.push_back(storage_[c].data());
    for (std::size_t c = 0; c < outputs; ++c) outputs_.push_back(storage_[inputs + c].data());
    block_ = block;
  }
  // The next block of the signal into the first two inputs.
  void Fill() {
    for (std::int32_t i = 0; i < block_; ++i, ++frame_) {
      const double t = double(frame_) / kRate;
      inputs_[0][i] = float(0.4 * std::sin(2.0 * M_PI * 110.0 * t) + 0.1 * std::sin(2.0 * M_PI * 3100.0 * t));
      inputs_[1][i] = float(0.3 * std::sin(2.0 * M_PI * 440.0 * t) + 0.1 * std::sin(2.0 * M_PI * 9000.0 * t));
    }
  }
  float** Inputs() { return inputs_.data(); }
  float** Outputs() { return outputs_.data(); }
  float Output() const { return outputs_[0][0]; }

 private:
  std::vector<std::vector<float>> storage_;
  std::vector<float*> inputs_;
  std::vector<float*> outputs_;
  std::int32_t block_ = 0;
  std::int64_t frame_ = 0;
};

bool ReadFile(const std::string& path, std::vector<unsigned char>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Loads, starts and configures one instance.
bool Open(Vst2Host& host, const Options& options) {
  if (!host.Load(options.library)) {
    std::fprintf(stderr, "bench_PluginRatio: %s\n", host.Error().c_str());
    return false;
  }
  host.Start(kRate, options.block);
  if (!options.state.empty()) {
    std::vector<unsigned char> chunk;
    if (!ReadFile(options.state, chunk)) {
      std::fprintf(stderr, "bench_PluginRatio: cannot read %s\n", options.state.c_str());
      return false;
    }
    host.SetChunk(chunk);
  }
  for (const auto& [index, value] : options.settings) host.SetParameter(index, value);
  return true;
}

inline __attribute__((always_inline)) float ProcessBlocks(Vst2Host& host, Buffers& buffers, std::int64_t blocks,
                                                          std::int32_t n) {
  float sink = 0.0f;
  for (std::int64_t k = 0; k < blocks; ++k) {
    host.Process(buffers.Inputs(), buffers.Outputs(), n);
    sink += buffers.Output();
  }
  return sink;
}

// The blocks an instruction counter looks at, and only those: the warm-up
// runs in a function of another name. Neither is inlined nor folded into
// the other (identical code would be), so each keeps its name.
#if defined(__clang__)
#define KEEP_APART __attribute__((noinline))
#else
#define KEEP_APART __attribute__((noipa))
#endif
KEEP_APART float RunBlocks(Vst2Host& host, Buffers& buffers, std::int64_t blocks, std::int32_t n) {
  return ProcessBlocks(host, buffers, blocks, n);
}
KEEP_APART float WarmUpBlocks(Vst2Host& host, Buffers& buffers, std::int64_t blocks, std::int32_t n) {
  return ProcessBlocks(host, buffers, blocks, n);
}

int Process(const Options& options, bool once) {
  Vst2Host host;
  if (!Open(host, options)) return 1;
  Buffers buffers(host, options.block);
  const std::int32_t n = options.block;
  const std::int64_t blocks = std::max<std::int64_t>(1, std::int64_t(options.seconds * kRate / n));
  const std::int64_t warmUp = std::max<std::int64_t>(1, std::int64_t(kRate / n));
  buffers.Fill();
  volatile float sink = WarmUpBlocks(host, buffers, warmUp, n);
  if (once) {
    sink = RunBlocks(host, buffers, blocks, n);
    return 0;
  }
  const int channels = std::max(host.Effect()->numOutputs > 2 ? 2 : host.Effect()->numOutputs, 1);
  double best = 1e30;
  for (int round = 0; round < options.rounds; ++round) {
    // Only the process calls are timed: the signal is made between them.
    double total = 0.0;
    for (std::int64_t k = 0; k < blocks; ++k) {
      buffers.Fill();
      const auto start = Clock::now();
      host.Process(buffers.Inputs(), buffers.Outputs(), n);
      total += Seconds(start, Clock::now());
      sink = sink + buffers.Output();
    }
    best = std::min(best, total);
  }
  const double frames = double(blocks) * n;
  std::printf("ns_per_sample_channel %.4f\nrealtime_factor %.3f\n", best / (frames * channels) * 1e9,
              frames / kRate / best);
  return 0;
}

int Instantiate(const Options& options) {
  const auto start = Clock::now();
  Vst2Host host;
  if (!Open(host, options)) return 1;
  Buffers buffers(host, options.block);
  buffers.Fill();
  host.Process(buffers.Inputs(), buffers.Outputs(), options.block);
  std::printf("instantiate_ms %.4f\n", Seconds(start, Clock::now()) * 1e3);
  return 0;
}

double ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return double(resident) * double(::sysconf(_SC_PAGESIZE));
}

int Memory(const Options& options) {
  // The first instance brings the library and what every instance shares.
  std::vector<std::unique_ptr<Vst2Host>> hosts;
  std::vector<std::unique_ptr<Buffers>> buffers;
  auto add = [&]() {
    hosts.push_back(std::make_unique<Vst2Host>());
    if (!Open(*hosts.back(), options)) return false;
    buffers.push_back(std::make_unique<Buffers>(*hosts.back(), options.block));
    buffers.back()->Fill();
    hosts.back()->Process(buffers.back()->Inputs(), buffers.back()->Outputs(), options.block);
    return true;
  };
  if (!add()) return 1;
  const double before = ResidentBytes();
  for (int i = 0; i < options.instances; ++i)
    if (!add()) return 1;
  const double after = ResidentBytes();
  std::printf("resident_mb_per_instance %.4f\n", (after - before) / options.instances / 1e6);
  return 0;
}

int Chunk(const Options& options) {
  Vst2Host host;
  if (!Open(host, options)) return 1;
  Buffers buffers(host, options.block);
  buffers.Fill();
  host.Process(buffers.Inputs(), buffers.Outputs(), options.block);
  std::vector<double> gets, sets;
  std::vector<unsigned char> chunk;
  for (int i = 0; i < 51; ++i) {
    void* data = nullptr;
    auto start = Clock::now();
    const std::intptr_t size = host.Dispatch(vst2abi::effGetChunk, 0, 0, &data);
    gets.push_back(Seconds(start, Clock::now()));
    if (size <= 0 || data == nullptr) {
      std::fprintf(stderr, "bench_PluginRatio: the plug-in gives no chunk\n");
      return 1;
    }
    chunk.assign(static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + size);
    start = Clock::now();
    host.Dispatch(vst2abi::effSetChunk, 0, static_cast<std::intptr_t>(chunk.size()), chunk.data());
    sets.push_back(Seconds(start, Clock::now()));
  }
  std::sort(gets.begin(), gets.end());
  std::sort(sets.begin(), sets.end());
  const std::size_t middle = gets.size() / 2;
  std::printf(
      "get_chunk_us %.3f\nset_chunk_us %.3f\nget_chunk_median_us %.3f\nset_chunk_median_us %.3f\n"
      "chunk_bytes %zu\n",
      gets.front() * 1e6, sets.front() * 1e6, gets[middle] * 1e6, sets[middle] * 1e6, chunk.size());
  return 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: bench_PluginRatio process|blocks|instantiate|memory|chunk LIBRARY BLOCK [--state FILE]\n"
               "       [--set I=V]... [--seconds S] [--rounds R] [--instances N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Usage();
  Options options;
  options.mode = argv[1];
  options.library = argv[2];
  options.block = std::atoi(argv[3]);
  if (options.block < 1) return Usage();
  for (int i = 4; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    const std::string value = argv[i + 1];
    if (option == "--state") {
      options.state = value;
    } else if (option == "--set") {
      const auto equals = value.find('=');
      if (equals == std::string::npos) return Usage();
      options.settings.emplace_back(std::atoi(value.substr(0, equals).c_str()),
                                    float(std::atof(value.substr(equals + 1).c_str())));
    } else if (option == "--seconds") {
      options.seconds = std::atof(value.c_str());
    } else if (option == "--rounds") {
      options.rounds = std::max(1, std::atoi(value.c_str()));
    } else if (option == "--instances") {
      options.instances = std::max(1, std::atoi(value.c_str()));
    } else {
      return Usage();
    }
  }
  if (options.mode == "process") return Process(options, false);
  if (options.mode == "blocks") return Process(options, true);
  if (options.mode == "instantiate") return Instantiate(options);
  if (options.mode == "memory") return Memory(options);
  if (options.mode == "chunk") return Chunk(options);
  return Usage();
}
