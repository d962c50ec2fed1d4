// Opening a preset window on a presets file of plain presets: reading the
// file, packing every preset, writing the file back and the first fill of
// the presets list, on the off-screen backend with the textured style. The
// plain file is laid down again before every open, outside the timing;
// the time per iteration is the time per open.
#include "display/offscreen/offscreen_backend.h"
#include "presets/MPresetBase.h"
#include "presets/MPresetManagerT.h"
#include "presets/MPresetStore.h"
#include "presets/editor/MPresetWindowT.h"
#include "streams/MStdFileStream.h"
#include "streams/module/MModule.h"
#include "windowing/MNativeWindowSystem.h"
#include "windowing/MWindows.h"
#include "windowing/styles/MTexturedStyle.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

struct PlainPresets {};

}  // namespace

template <>
struct MPresetKind<PlainPresets> {
  static bool Load(MPresetManagerT<PlainPresets>&, MXMLItem&, MObject*) { return true; }
};

namespace {

struct Context {
  Context() {
    auto backend = std::make_unique<vellisant::platform::offscreen_backend>();
    backend->advance(50000);
    auto* style = new MTexturedStyle;
    MStdFileStream file(MString(VELLISANT_STYLE_FILE), MStdFileStream::kRead);
    style->Load(file);
    MWindows::CreateInstance(&module, style, new MNativeWindowSystem(std::move(backend)));
    folder = std::filesystem::temp_directory_path() / ("vellisant-bench-presets-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    MPresetStore::SetFolder(MString::CreateCopy(folder.string().c_str()));
  }
  ~Context() {
    MPresetStore::SetFolder(MString());
    std::filesystem::remove_all(folder);
    delete MWindows::GetInstance();
    MWindows::SetInstance(nullptr);
  }
  MModule module;
  std::filesystem::path folder;
};

std::string PlainFile(int64_t count) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Benchpresets>\n";
  for (int64_t i = 0; i < count; ++i)
    xml += "\t<preset name=\"Preset " + std::to_string(i) + "\" Rate=\"" + std::to_string(i % 97) +
           "\" Depth=\"0.5\" Shape=\"3\"><Point x=\"0\" y=\"1\"/></preset>\n";
  return xml + "</Benchpresets>\n";
}

void OpenPresetWindowOnPlainPresets(benchmark::State& state) {
  Context context;
  MPresetManagerT<PlainPresets> manager;
  manager.SetId(MString("Bench"));
  const std::string path = (context.folder / "Benchpresets.xml").string();
  const std::string plain = PlainFile(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(plain.data(), 1, plain.size(), f);
      std::fclose(f);
    }
    state.ResumeTiming();
    MPresetWindowT<PlainPresets> window(&manager, nullptr);
    window.Refresh();
    benchmark::DoNotOptimize(window.list->GetCount());
  }
}
BENCHMARK(OpenPresetWindowOnPlainPresets)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
