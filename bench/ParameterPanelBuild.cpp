// Building a plug-in's parameter panel, as the editor does on every change
// of the editor mode: the panel emptied and built again for its host, then
// the window laid out, in the build's default style on the off-screen
// backend. Two plug-ins: the flanger with its eighteen records, and a
// synthetic one of 300 records (a group heading every ten, floats,
// integers, enumerations, booleans and a text), each in Sliders, Knobs and
// Buttons mode; the time is per build.
#include "controls/core/MControl.h"
#include "display/offscreen/offscreen_backend.h"
#include "effect/OndrelAudioEffectPlugin.h"
#include "modulation/MAudioEffectPluginHost.h"
#include "plugin/MPlugin.h"
#include "plugin/MPluginSystem.h"
#include "plugin/editor/MPluginParameters.h"
#include "streams/MStdFileStream.h"
#include "streams/module/MModule.h"
#include "windowing/MNativeWindowSystem.h"
#include "windowing/MWindows.h"
#include "windowing/layout/MLayoutSide.h"
#include "windowing/styles/MTexturedStyle.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const kMix[] = {"Off", "Low", "Mid", "High"};

// A plug-in that is only its info block.
class Synthetic : public MPluginHost {
 public:
  explicit Synthetic(int32_t count) : records(size_t(count)) {
    entry = [](void*, int32_t, MPluginCallArgs&) -> int64_t { return 0; };
    info = &block;
    name = MString("Synthetic");
    for (int32_t i = 0; i < count; ++i) {
      MPluginParameter& r = records[size_t(i)];
      const MString label = MString("P") + IntegerToString(i);
      switch (i % 10) {
        case 0:
          r.InitGroup(label, MString(), i % 20 == 10, label, nullptr);
          break;
        case 1:
        case 2:
        case 3:
        case 4:
          r.InitFloat(label, label, MString("<name>P</name>."), 0.0, 100.0, 50.0, MString(), nullptr);
          break;
        case 5:
          r.type = MPluginParameter::TypeInteger;
          r.name = r.key = label;
          r.asInteger.maximum = 16;
          break;
        case 6:
          r.InitEnum(label, label, MString(), kMix, 4, 1, nullptr);
          break;
        case 7:
        case 8:
          r.type = MPluginParameter::TypeBool;
          r.name = r.key = label;
          break;
        default:
          r.type = MPluginParameter::TypeText;
          r.name = r.key = label;
          r.text = MString("text");
          break;
      }
    }
    block.parameters = records.data();
    block.parameterCount = count;
  }
  bool CreatePlugin() override { return false; }

  MPluginInfo block;
  std::vector<MPluginParameter> records;
};

struct Editor {
  Editor() {
    system = new MNativeWindowSystem(std::make_unique<vellisant::platform::offscreen_backend>());
    auto* style = new MTexturedStyle;
    MStdFileStream file(MString(VELLISANT_STYLE_FILE), MStdFileStream::kRead);
    style->Load(file);
    MWindows::CreateInstance(&module, style, system);
    root = std::make_unique<MControl>(nullptr, MString("editor"));
    root->InitAsWindow(nullptr, MString(), false, {0, 0}, {900, 700});
    panel = new MPluginParameters(root.get(), MString("parameters"), false, true);
    (new MLayoutTop(root.get()))->AppendControl(*panel);
    root->OpenWindow();
  }
  ~Editor() {
    panel->SetPlugin(nullptr, false);
    root.reset();
    delete MWindows::GetInstance();
    MWindows::SetInstance(nullptr);
  }
  void Build(MPluginHost& host) {
    panel->SetPlugin(nullptr, false);
    panel->SetPlugin(&host, false);
    root->Update();
  }

  MModule module;
  MNativeWindowSystem* system = nullptr;
  std::unique_ptr<MControl> root;
  MPluginParameters* panel = nullptr;
};

void Run(benchmark::State& state, MPluginHost& host) {
  static int32_t mode = 0;
  mode = int32_t(state.range(0));
  host.info->rampStateRef->editorMode = &mode;
  Editor editor;
  for (auto _ : state) editor.Build(host);
  state.SetLabel(mode == 0 ? "Sliders" : mode == 1 ? "Knobs" : "Buttons");
  state.counters["records"] = host.info->parameterCount;
  state.counters["controls"] = editor.panel->parameterControls.GetCount();
}

void FlangerPanel(benchmark::State& state) {
  MPluginSystem system;
  MAudioEffectPluginHost* host = nullptr;
  if (MAudioEffectPluginHost::Create(&system, MString("Flanger"), &OndrelAudioEffectPluginInterface, host) != 0) {
    state.SkipWithError("the flanger could not be made");
    return;
  }
  std::unique_ptr<MAudioEffectPluginHost> owned(host);
  Run(state, *host);
}
BENCHMARK(FlangerPanel)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void SyntheticPanel(benchmark::State& state) {
  Synthetic host(300);
  Run(state, host);
}
BENCHMARK(SyntheticPanel)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
