// Building the textured style from the default style definition (the
// mstyle.qrf the build makes), in milliseconds: LoadDefinition at the size
// factors 1.0 and 1.5, and one main-colour change as the configuration
// window makes it (the configuration written into the definition, the
// style rebuilt, one window laid out again). Reading the pack itself from
// memory runs beside them as the reference the others are set against.
#include "display/offscreen/offscreen_backend.h"
#include "foundation/threads/MERWLock.h"
#include "graphics/base/MControlBase.h"
#include "streams/MMemoryStream.h"
#include "streams/MStdFileStream.h"
#include "streams/module/MModule.h"
#include "streams/xml/MXMLItem.h"
#include "windowing/MNativeWindowSystem.h"
#include "windowing/MWindows.h"
#include "windowing/styles/MTexturedStyle.h"

#include <benchmark/benchmark.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

const std::string& PackBytes() {
  static const std::string bytes = [] {
    std::ifstream in(VELLISANT_STYLE_FILE, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  return bytes;
}

void LoadPack(MBaseStyle& style) {
  MMemoryStream stream;
  stream.Write(reinterpret_cast<const uint8_t*>(PackBytes().data()), static_cast<int32_t>(PackBytes().size()));
  stream.Seek(0, MStream::kFromBeginning);
  style.Load(stream);
}

void Configure(MBaseStyle& style, const char* factor, const char* mainColor) {
  MXMLItem configuration(MString("StyleConfiguration"));
  configuration.SetAttribute(MString("ResizeX"), MString(factor));
  configuration.SetAttribute(MString("ResizeY"), MString(factor));
  if (mainColor != nullptr) configuration.SetAttribute(MString("maincolor0"), MString(mainColor));
  style.MBaseStyle::LoadConfiguration(configuration);
}

void ReadPack(benchmark::State& state) {
  MModule module;
  MTexturedStyle style;
  for (auto _ : state) LoadPack(style);
}
BENCHMARK(ReadPack)->Unit(benchmark::kMillisecond);

void LoadDefinition(benchmark::State& state, const char* factor) {
  MModule module;
  MTexturedStyle style;
  LoadPack(style);
  Configure(style, factor, nullptr);
  style.LoadDefinition(nullptr);
  for (auto _ : state) style.LoadDefinition(nullptr);
}
BENCHMARK_CAPTURE(LoadDefinition, factor_1_0, "1")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadDefinition, factor_1_5, "1.5")->Unit(benchmark::kMillisecond);

void MainColorChange(benchmark::State& state) {
  MModule module;
  auto* style = new MTexturedStyle;
  LoadPack(*style);
  MWindows context(&module, style, new MNativeWindowSystem(std::make_unique<vellisant::platform::offscreen_backend>()));
  MControlBase window(nullptr, MString("editor"));
  window.windowLock = new MERWLock;
  context.AddWindow(&window);
  const char* const colors[] = {"6E7A8CFF", "8C6E7AFF"};
  int i = 0;
  for (auto _ : state) {
    Configure(*style, "1", colors[i++ & 1]);
    style->LoadDefinition(&context);
    context.UpdateWindowsOfStyle(style);
  }
  context.RemoveWindow(&window);
}
BENCHMARK(MainColorChange)->Unit(benchmark::kMillisecond);

}  // namespace
