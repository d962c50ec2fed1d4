// The product's state saved and loaded through the VST 2.4 interface on a
// host's worker thread while its editor is open, in a host's session: six
// bands, up-sampling x2 with sinc interpolation, 48 kHz, an audio thread
// playing blocks of 64 in real time and every parameter automated at 1 kHz
// from another thread.
//
// BM_StateCallsBesideABusyEditor: the GUI thread repaints the whole editor
// and runs the host's idle calls without pause while effGetChunk and
// effSetChunk are called every 50 ms, on the worker (worker 1) or on the
// GUI thread between its repaints (worker 0); the figures are the calls'
// times (ms) at the median, the 99th percentile and the maximum. Arg
// editor 0 is the same without an editor; x11 1 puts the editor on the X
// server of DISPLAY (run under xvfb-run), x11 0 off-screen.
// BM_StateCallsBesideBusyDriverWindows: the same with the editors of
// multiparameter 1 and modulator 1 opened and repainted as well (the first
// load closes the multiparameter's).
//
// BM_StateLoadSoak: the session for the seconds given (600 for the
// ten-minute soak; select it with --benchmark_filter), a save and a load
// every 50 ms on the worker, the GUI thread's idle call every 10 ms and a
// whole repaint every 100 ms, off-screen or (x11 1) on the X server of
// DISPLAY. The figures: the resident size after the first minute and at
// the end (MiB), its growth per minute and per load after the first minute
// (KiB), the loads and the blocks played.
#include "adapter/editor/MAdapterEditorContentsHalf.h"
#include "adapter/editor/MWrapperEditorHalf.h"
#include "controls/core/MControl.h"
#include "display/offscreen/offscreen_backend.h"
#include "display/x11/x11_backend.h"
#include "host/XHostWindow.h"
#include "host/vst2/MAudioPluginVSTAdapter.h"
#include "multiband/editor/MMultiBandBandEditorHalf.h"
#include "multiband/editor/MMultiBandEditorContentsHalf.h"
#include "plugin/MPluginEditorView.h"
#include "plugin/MPluginEditorWindow.h"
#include "plugin/editor/MPluginEditorHalf.h"
#include "product/MQuorvaneAudioEffectPlugin.h"
#include "product/editor/MQuorvaneEditorHeaderHalf.h"
#include "streams/module/MModuleInstance.h"
#include "windowing/MNativeWindowSystem.h"
#include "windowing/MWindows.h"
#include "windowing/MWindowsModule.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

namespace vst2abi = vellisant::platform::vst2;
using Clock = std::chrono::steady_clock;

vellisant::platform::offscreen_backend* gBackend = nullptr;
bool gOnX11 = false;

void MakeContext(MModule* module) {
  std::unique_ptr<vellisant::platform::window_backend> backend;
  if (gOnX11) {
    std::string why;
    backend = vellisant::platform::open_x11_backend(why);
    if (backend == nullptr) return;
  } else {
    auto offscreen = std::make_unique<vellisant::platform::offscreen_backend>();
    gBackend = offscreen.get();
    backend = std::move(offscreen);
  }
  MWindows::CreateInstance(module, nullptr, new MNativeWindowSystem(std::move(backend)));
}

double ResidentMiB() {
  long pages = 0, resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

std::string Inflate(const std::vector<unsigned char>& bytes) {
  std::string text(16 << 20, '\0');
  uLongf size = text.size();
  if (::uncompress(reinterpret_cast<Bytef*>(text.data()), &size, bytes.data(), bytes.size()) != Z_OK) return {};
  text.resize(size);
  return text;
}

std::vector<unsigned char> Deflate(const std::string& text) {
  std::vector<unsigned char> bytes(::compressBound(text.size()));
  uLongf size = bytes.size();
  if (::compress(bytes.data(), &size, reinterpret_cast<const Bytef*>(text.data()), text.size()) != Z_OK) return {};
  bytes.resize(size);
  return bytes;
}

// The root element's attribute `name` set to `value`.
void SetRootAttribute(std::string& document, const std::string& name, const std::string& value) {
  const std::size_t root = document.find("<settings");
  const std::size_t end = document.find('>', root);
  const std::size_t at = document.find(" " + name + "=\"", root);
  if (at != std::string::npos && at < end) {
    const std::size_t from = at + name.size() + 3;
    document.replace(from, document.find('"', from) - from, value);
  } else {
    document.insert(root + 9, " " + name + "=\"" + value + "\"");
  }
}

// The product behind a VST 2.4 adapter in a home of its own, running at
// 48 kHz with blocks of 64; with `editor` its editor is open, on the X
// server of DISPLAY in a host window with `x11`, else off-screen.
struct Product {
  explicit Product(bool editor, bool x11 = false) {
    gOnX11 = x11;
    home = std::filesystem::temp_directory_path() / ("vellisant-bench-state-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    // The style definition the build makes, found in the current folder.
    std::filesystem::current_path(std::filesystem::path(VELLISANT_STYLE_FILE).parent_path());
    // The product's editor, as its library installs it.
    InstallPluginEditor();
    InstallWrapperEditor();
    InstallAdapterEditorContents();
    InstallMultiBandBandEditor();
    InstallMultiBandEditorContents();
    InstallQuorvaneEditorHeader();
    MPluginEditorHalf::SetContextMaker(&MakeContext);
    SetModuleFactory([]() -> MModule* { return new MWindowsModule; });
    MCreateModuleInstance();
    GetModuleInstance()->SetName("Vellisant");
    adapter = std::make_unique<Vst2::MAudioPluginVSTAdapter>(
        nullptr, std::unique_ptr<MAudioPlugin>(MQuorvaneAudioEffectPlugin::CreateProductPluginObject()));
    effect = adapter->getAeffect();
    Dispatch(vst2abi::effOpen);
    effect->dispatcher(effect, vst2abi::effSetSampleRate, 0, 0, nullptr, 48000.0f);
    Dispatch(vst2abi::effSetBlockSize, 64);
    Dispatch(vst2abi::effMainsChanged, 1);
    if (!editor) return;
    std::uintptr_t parent = 0x5a0003;
    if (x11) {
      try {
        window = std::make_unique<vellisant::tools::XHostWindow>(650, 400, "bench");
        parent = window->Id();
      } catch (const std::exception&) {
        return;
      }
    }
    vst2abi::ERect* rect = nullptr;
    Dispatch(vst2abi::effEditGetRect, 0, &rect);
    open = Dispatch(vst2abi::effEditOpen, 0, reinterpret_cast<void*>(parent)) == 1;
    for (int i = 0; i < 5; ++i) Idle();
  }
  ~Product() {
    if (open) Dispatch(vst2abi::effEditClose);
    Dispatch(vst2abi::effMainsChanged, 0);
    adapter.reset();
    DeleteModuleInstance();
    if (MWindows::GetInstance() != nullptr) {
      delete MWindows::GetInstance();
      MWindows::SetInstance(nullptr);
    }
    gBackend = nullptr;
    window.reset();
    MPluginEditorHalf::SetContextMaker(nullptr);
    SetModuleFactory(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
  }

  std::intptr_t Dispatch(std::int32_t opcode, std::intptr_t value = 0, void* ptr = nullptr) {
    return effect->dispatcher(effect, opcode, 0, value, ptr, 0.0f);
  }
  void Idle() {
    Dispatch(vst2abi::effEditIdle);
    if (gBackend != nullptr) gBackend->advance(10);
  }
  void Repaint() {
    if (MPluginEditorView* view = adapter->GetPlugin().GetEditor()) view->GetWindow()->RepaintEditor();
    if (window != nullptr) window->ProcessEvents();
  }
  std::vector<unsigned char> Save() {
    void* chunk = nullptr;
    const std::intptr_t size = Dispatch(vst2abi::effGetChunk, 0, &chunk);
    if (size <= 0 || chunk == nullptr) return {};
    return {static_cast<unsigned char*>(chunk), static_cast<unsigned char*>(chunk) + size};
  }
  bool Load(std::vector<unsigned char>& chunk) {
    return Dispatch(vst2abi::effSetChunk, std::intptr_t(chunk.size()), chunk.data()) == 1;
  }

  std::filesystem::path home;
  std::unique_ptr<Vst2::MAudioPluginVSTAdapter> adapter;
  std::unique_ptr<vellisant::tools::XHostWindow> window;
  vst2abi::AEffect* effect = nullptr;
  bool open = false;
};

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5))];
}

double Ms(Clock::time_point begun) { return std::chrono::duration<double, std::milli>(Clock::now() - begun).count(); }

// A host's session around the product: six bands, up-sampling x2 with sinc
// interpolation, an audio thread playing blocks of 64 in real time and
// every parameter automated at 1 kHz from another thread, until Stop.
class Session {
 public:
  explicit Session(Product& product) : product_(product) {}
  ~Session() { Stop(); }

  bool Start() {
    MQuorvaneAudioEffectPlugin& plugin = dynamic_cast<MQuorvaneAudioEffectPlugin&>(product_.adapter->GetPlugin());
    plugin.GetBands().CreateDefaultBands(6, true);
    std::string document = Inflate(product_.Save());
    SetRootAttribute(document, "upsampling", "2");
    SetRootAttribute(document, "Sinc", "1");
    std::vector<unsigned char> start = Deflate(document);
    if (start.empty() || !product_.Load(start)) return false;
    vst2abi::AEffect* effect = product_.effect;
    audio_ = std::thread([this, effect] {
      constexpr std::int32_t kBlock = 64;
      std::vector<float> l(kBlock), r(kBlock), ol(kBlock), orr(kBlock);
      for (std::int32_t i = 0; i < kBlock; ++i) l[std::size_t(i)] = r[std::size_t(i)] = 0.1f * float((i * 37) % 17 - 8);
      std::vector<float> silence(kBlock, 0.0f);
      std::vector<float*> inputs(std::size_t(std::max(effect->numInputs, 2)), silence.data());
      inputs[0] = l.data();
      inputs[1] = r.data();
      float* outputs[2] = {ol.data(), orr.data()};
      const auto period = std::chrono::nanoseconds(std::int64_t(1e9 * kBlock / 48000.0));
      auto next = Clock::now();
      while (!done_.load()) {
        effect->processReplacing(effect, inputs.data(), outputs, kBlock);
        ++blocks;
        next += period;
        std::this_thread::sleep_until(next);
      }
    });
    automation_ = std::thread([this, effect] {
      std::mt19937 random(7);
      std::uniform_int_distribution<std::int32_t> index(0, effect->numParams - 1);
      std::uniform_real_distribution<float> value(0.0f, 1.0f);
      while (!done_.load()) {
        effect->setParameter(effect, index(random), value(random));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    return true;
  }
  void Stop() {
    done_ = true;
    if (automation_.joinable()) automation_.join();
    if (audio_.joinable()) audio_.join();
  }

  std::atomic<std::int64_t> blocks{0};

 private:
  Product& product_;
  std::atomic<bool> done_{false};
  std::thread audio_;
  std::thread automation_;
};

// With `windows` the editors of multiparameter 1 and modulator 1 are
// opened too and repaint with the editor (the first load closes the
// multiparameter's).
void StateCallsBesideABusyEditor(benchmark::State& state, bool editor, bool x11, bool worker, bool windows) {
  if (x11 && std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("no DISPLAY: run under xvfb-run");
    return;
  }
  Product product(editor, x11);
  if (editor && !product.open) {
    state.SkipWithError("the editor did not open");
    return;
  }
  Session session(product);
  if (!session.Start()) {
    state.SkipWithError("the starting state did not load");
    return;
  }
  auto& plugin = dynamic_cast<MQuorvaneAudioEffectPlugin&>(product.adapter->GetPlugin());
  const auto driverWindows = [&] {
    for (MObject* open : {plugin.multiParameterEditors[0], plugin.modulatorEditors[0]}) {
      if (auto* window = dynamic_cast<MControl*>(open)) {
        window->Invalidate();
        window->UpdateWindowNow();
      }
    }
  };
  if (windows) {
    plugin.OpenMultiParameterEditor(0);
    plugin.OpenModulatorEditor(0);
    driverWindows();
    if (plugin.multiParameterEditors[0] == nullptr || plugin.modulatorEditors[0] == nullptr) {
      state.SkipWithError("the driver windows did not open");
      return;
    }
  }
  std::vector<double> gets, sets;
  const auto call = [&] {
    auto begun = Clock::now();
    std::vector<unsigned char> chunk = product.Save();
    gets.push_back(Ms(begun));
    begun = Clock::now();
    product.Load(chunk);
    sets.push_back(Ms(begun));
  };
  const auto busy = [&] {
    if (editor) {
      product.Repaint();
      if (windows) driverWindows();
      product.Idle();
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };
  constexpr int kCalls = 200;
  for (auto _ : state) {
    gets.clear();
    sets.clear();
    if (!worker) {
      for (int i = 0; i < kCalls; ++i) {
        const auto next = Clock::now() + std::chrono::milliseconds(50);
        call();
        while (Clock::now() < next) busy();
      }
      continue;
    }
    std::atomic<bool> done{false};
    std::thread thread([&] {
      for (int i = 0; i < kCalls; ++i) {
        const auto next = Clock::now() + std::chrono::milliseconds(50);
        call();
        std::this_thread::sleep_until(next);
      }
      done = true;
    });
    while (!done.load()) busy();
    thread.join();
  }
  session.Stop();
  state.counters["get_p50_ms"] = Percentile(gets, 0.5);
  state.counters["get_p99_ms"] = Percentile(gets, 0.99);
  state.counters["get_max_ms"] = Percentile(gets, 1.0);
  state.counters["set_p50_ms"] = Percentile(sets, 0.5);
  state.counters["set_p99_ms"] = Percentile(sets, 0.99);
  state.counters["set_max_ms"] = Percentile(sets, 1.0);
}

void BM_StateCallsBesideABusyEditor(benchmark::State& state) {
  StateCallsBesideABusyEditor(state, state.range(0) != 0, state.range(1) != 0, state.range(2) != 0, false);
}
BENCHMARK(BM_StateCallsBesideABusyEditor)
    ->ArgNames({"editor", "x11", "worker"})
    ->Args({1, 0, 1})
    ->Args({1, 1, 1})
    ->Args({0, 0, 1})
    ->Args({1, 0, 0})
    ->Args({1, 1, 0})
    ->Args({0, 0, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void BM_StateCallsBesideBusyDriverWindows(benchmark::State& state) {
  StateCallsBesideABusyEditor(state, true, state.range(0) != 0, state.range(1) != 0, true);
}
BENCHMARK(BM_StateCallsBesideBusyDriverWindows)
    ->ArgNames({"x11", "worker"})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void BM_StateLoadSoak(benchmark::State& state) {
  const double seconds = double(state.range(0));
  const bool x11 = state.range(1) != 0;
  if (x11 && std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("no DISPLAY: run under xvfb-run");
    return;
  }
  Product product(true, x11);
  if (!product.open) {
    state.SkipWithError("the editor did not open");
    return;
  }
  Session session(product);
  if (!session.Start()) {
    state.SkipWithError("the starting state did not load");
    return;
  }
  double firstMinute = 0.0, end = 0.0;
  std::int64_t loads = 0, loadsAfterFirstMinute = 0;
  for (auto _ : state) {
    std::atomic<bool> done{false};
    std::atomic<std::int64_t> loaded{0};
    std::thread worker([&] {
      while (!done.load()) {
        const auto next = Clock::now() + std::chrono::milliseconds(50);
        std::vector<unsigned char> chunk = product.Save();
        if (!chunk.empty() && product.Load(chunk)) ++loaded;
        std::this_thread::sleep_until(next);
      }
    });
    const auto begun = Clock::now();
    const auto minute = begun + std::chrono::seconds(60);
    const auto until = begun + std::chrono::duration<double>(seconds);
    bool measured = false;
    for (int tick = 0; Clock::now() < until; ++tick) {
      product.Idle();
      if (tick % 10 == 0) product.Repaint();
      if (!measured && Clock::now() >= minute) {
        measured = true;
        firstMinute = ResidentMiB();
        loadsAfterFirstMinute = loaded.load();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    done = true;
    worker.join();
    end = ResidentMiB();
    loads = loaded.load();
    loadsAfterFirstMinute = measured ? loads - loadsAfterFirstMinute : 0;
  }
  session.Stop();
  const double minutesAfterFirst = std::max(seconds - 60.0, 0.0) / 60.0;
  state.counters["rss_1min_MiB"] = firstMinute;
  state.counters["rss_end_MiB"] = end;
  state.counters["growth_KiB_per_min"] =
      minutesAfterFirst > 0.0 ? (end - firstMinute) * 1024.0 / minutesAfterFirst : 0.0;
  state.counters["growth_KiB_per_load"] =
      loadsAfterFirstMinute > 0 ? (end - firstMinute) * 1024.0 / double(loadsAfterFirstMinute) : 0.0;
  state.counters["loads"] = double(loads);
  state.counters["blocks"] = double(session.blocks.load());
}
BENCHMARK(BM_StateLoadSoak)
    ->ArgNames({"seconds", "x11"})
    ->Args({600, 0})
    ->Args({600, 1})
    ->Args({150, 0})
    ->Args({150, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
