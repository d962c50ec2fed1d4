// The product's editor as a VST 2.4 host opens it, from effEditGetRect to
// its first painted frame (the editor made, prepared, put into the host's
// window, shown and painted), and one full repaint of the open editor: on
// the off-screen backend, and on the X server of DISPLAY (run under
// xvfb-run; without a display those two say so and skip). The editor has
// the contents it has now, at a stored default size of 650 x 400 (as the
// user's "Set default editor size" stores it). Times in ms.
#include "display/offscreen/offscreen_backend.h"
#include "display/window/window_backend.h"
#include "display/x11/x11_backend.h"
#include "host/XHostWindow.h"
#include "host/vst2/MAudioPluginVSTAdapter.h"
#include "plugin/MPluginEditorView.h"
#include "plugin/MPluginEditorWindow.h"
#include "plugin/editor/MPluginEditorHalf.h"
#include "product/MQuorvaneAudioEffectPlugin.h"
#include "streams/module/MModuleInstance.h"
#include "windowing/MNativeWindowSystem.h"
#include "windowing/MWindows.h"
#include "windowing/MWindowsModule.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace {

namespace vst2abi = vellisant::platform::vst2;
using Clock = std::chrono::steady_clock;

// Counts the paints it dispatches.
class PaintCountingSystem : public MNativeWindowSystem {
 public:
  explicit PaintCountingSystem(std::unique_ptr<Backend> backend) : MNativeWindowSystem(std::move(backend)) {}
  void DispatchMessage(const Event& event) override {
    MNativeWindowSystem::DispatchMessage(event);
    if (event.kind == vellisant::platform::event_kind::paint) ++paints;
  }
  int paints = 0;
};

PaintCountingSystem* gSystem = nullptr;
bool gOnX11 = false;

void MakeContext(MModule* module) {
  std::unique_ptr<vellisant::platform::window_backend> backend;
  if (gOnX11) {
    std::string why;
    backend = vellisant::platform::open_x11_backend(why);
    if (backend == nullptr) return;
  } else {
    backend = std::make_unique<vellisant::platform::offscreen_backend>();
  }
  gSystem = new PaintCountingSystem(std::move(backend));
  MWindows::CreateInstance(module, nullptr, gSystem);
}

// The product behind a VST 2.4 adapter, in a home of its own, with the
// editor half installed and the window system the run asks for.
struct Product {
  explicit Product(bool x11) {
    home = std::filesystem::temp_directory_path() / "vellisant-bench-editor";
    std::filesystem::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    const std::filesystem::path data = home / ".config/Quorvane/Vellisant";
    std::filesystem::create_directories(data);
    std::ofstream(data / "GlobalConfiguration.xml")
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Configuration DefaultSizeVellisant=\"650,400\"/>\n";
    // The style definition the build makes, found in the current folder.
    std::filesystem::current_path(std::filesystem::path(VELLISANT_STYLE_FILE).parent_path());
    gOnX11 = x11;
    InstallPluginEditor();
    MPluginEditorHalf::SetContextMaker(&MakeContext);
    SetModuleFactory([]() -> MModule* { return new MWindowsModule; });
    MCreateModuleInstance();
    GetModuleInstance()->SetName("Vellisant");
    adapter = std::make_unique<Vst2::MAudioPluginVSTAdapter>(
        nullptr, std::unique_ptr<MAudioPlugin>(MQuorvaneAudioEffectPlugin::CreateProductPluginObject()));
    if (x11) {
      try {
        window = std::make_unique<vellisant::tools::XHostWindow>(650, 400, "bench");
      } catch (const std::exception&) {
        window.reset();
      }
    }
  }
  ~Product() {
    adapter.reset();
    DeleteModuleInstance();
    if (MWindows::GetInstance() != nullptr) {
      delete MWindows::GetInstance();
      MWindows::SetInstance(nullptr);
    }
    gSystem = nullptr;
    window.reset();
    MPluginEditorHalf::SetContextMaker(nullptr);
    SetModuleFactory(nullptr);
  }

  std::intptr_t Dispatch(std::int32_t opcode, std::intptr_t value = 0, void* ptr = nullptr) {
    vst2abi::AEffect* effect = adapter->getAeffect();
    return effect->dispatcher(effect, opcode, 0, value, ptr, 0.0f);
  }
  void* Parent() const { return reinterpret_cast<void*>(window != nullptr ? window->Id() : 0x5a0001); }

  // Idle calls until a paint more than `seen` went through, at most 5 s.
  bool PumpUntilPainted(int seen) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (gSystem != nullptr && gSystem->paints <= seen) {
      if (Clock::now() > deadline) return false;
      Dispatch(vst2abi::effEditIdle);
      if (gOnX11 && gSystem->paints <= seen) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return gSystem != nullptr;
  }

  // From effEditGetRect to the first painted frame; the editor goes after.
  bool OpenOnce() {
    vst2abi::ERect* rect = nullptr;
    const int seen = gSystem != nullptr ? gSystem->paints : 0;
    if (Dispatch(vst2abi::effEditGetRect, 0, &rect) == 0) return false;
    if (Dispatch(vst2abi::effEditOpen, 0, Parent()) == 0) return false;
    return PumpUntilPainted(seen);
  }
  void CloseAndForget() {
    Dispatch(vst2abi::effEditClose);
    adapter->GetPlugin().DestroyEditor();
  }

  std::filesystem::path home;
  std::unique_ptr<Vst2::MAudioPluginVSTAdapter> adapter;
  std::unique_ptr<vellisant::tools::XHostWindow> window;
};

bool DisplayMissing(benchmark::State& state, bool x11) {
  if (!x11 || std::getenv("DISPLAY") != nullptr) return false;
  state.SkipWithError("no DISPLAY: run under xvfb-run");
  return true;
}

void BM_EditorFirstFrame(benchmark::State& state) {
  const bool x11 = state.range(0) != 0;
  if (DisplayMissing(state, x11)) return;
  Product product(x11);
  for (auto _ : state) {
    const auto start = Clock::now();
    if (!product.OpenOnce()) {
      state.SkipWithError("the editor did not paint");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    product.CloseAndForget();
  }
}
BENCHMARK(BM_EditorFirstFrame)->ArgName("x11")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The first open after the library's start-up, as a host's first editor of
// a session meets it: each round makes the module afresh, so the style and
// its fonts are looked up again (the time of the module's making is not
// counted).
void BM_EditorFirstOpenOfAModule(benchmark::State& state) {
  const bool x11 = state.range(0) != 0;
  if (DisplayMissing(state, x11)) return;
  for (auto _ : state) {
    Product product(x11);
    const auto start = Clock::now();
    if (!product.OpenOnce()) {
      state.SkipWithError("the editor did not paint");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    product.CloseAndForget();
  }
}
BENCHMARK(BM_EditorFirstOpenOfAModule)->ArgName("x11")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_EditorFullRepaint(benchmark::State& state) {
  const bool x11 = state.range(0) != 0;
  if (DisplayMissing(state, x11)) return;
  Product product(x11);
  if (!product.OpenOnce()) {
    state.SkipWithError("the editor did not paint");
    return;
  }
  MPluginEditorWindow* window = product.adapter->GetPlugin().GetEditor()->GetWindow();
  for (auto _ : state) {
    const int seen = gSystem->paints;
    const auto start = Clock::now();
    window->RepaintEditor();
    if (!product.PumpUntilPainted(seen)) {
      state.SkipWithError("the editor did not repaint");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  product.CloseAndForget();
}
BENCHMARK(BM_EditorFullRepaint)->ArgName("x11")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
