// vellisant-host: loads a VST 2.4 plug-in library as a host does and shows
// what a host sees, or renders audio through it; a VST 3 bundle (a folder
// ending in .vst3) is shown as a VST 3 host sees it.
//
//   vellisant-host info PLUGIN|BUNDLE.vst3 [--editor SECONDS]
//       [--screenshot FILE.png]
//   vellisant-host render PLUGIN OUT.wav [--in IN.wav] [--rate R] [--block N]
//       [--seconds S] [--set INDEX=VALUE]... [--state-in FILE]
//       [--state-out FILE] [--note KEY]
//
// With --editor the plug-in's editor then opens in a window of its own on
// the X server of DISPLAY (VST 3: with a run loop over poll), runs for the
// seconds given (or until the window's close button) and closes;
// --screenshot writes the window as a PNG first (two seconds of editor when
// --editor is not given), once its painting has settled.
#include "host/Vst2Editor.h"
#include "host/Vst2Host.h"
#include "host/Vst2Render.h"
#include "host/Vst3Editor.h"
#include "host/Vst3Host.h"
#include "host/WavFile.h"
#include "host/XHostWindow.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace vellisant::tools;

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: vellisant-host info PLUGIN|BUNDLE.vst3 [--editor SECONDS] [--screenshot FILE.png]\n"
               "       vellisant-host render PLUGIN OUT.wav [--in IN.wav] [--rate R] [--block N] [--seconds S]\n"
               "                      [--set INDEX=VALUE]... [--state-in FILE] [--state-out FILE] [--note KEY]\n");
  return 2;
}

std::string FourCharacters(std::int32_t id) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>((id >> shift) & 0xFF);
    text += (c >= 32 && c < 127) ? c : '?';
  }
  return text;
}

struct EditorOptions {
  double seconds = -1.0;  // negative: no editor
  std::string screenshot;
};

// The options after the plug-in of the info command; false for a wrong one.
bool ParseEditorOptions(int argc, char** argv, EditorOptions& options) {
  for (int i = 0; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return false;
    const std::string value = argv[++i];
    if (option == "--editor") {
      options.seconds = std::atof(value.c_str());
      if (!(options.seconds >= 0.0 && options.seconds <= 3600.0)) return false;
    } else if (option == "--screenshot") {
      options.screenshot = value;
    } else {
      return false;
    }
  }
  if (!options.screenshot.empty() && options.seconds < 0.0) options.seconds = 2.0;
  return true;
}

// The editor's picture once its painting has settled: on a loaded machine
// the time given may be up before the editor has painted, so the picture
// is the first of two grabs a while apart that agree (or the last one when
// the editor never holds still).
template <typename Editor>
bool GrabSettled(Editor& editor, RgbImage& image) {
  if (!editor.Window()->Grab(image)) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    editor.Pump(200);
    RgbImage next;
    if (!editor.Window()->Grab(next)) return false;
    const bool same = next.width == image.width && next.height == image.height && next.rgb == image.rgb;
    image = std::move(next);
    if (same || std::chrono::steady_clock::now() > deadline) return true;
  }
}

// Opens the editor, runs the host's loop, writes the picture and closes.
template <typename Editor>
int ShowEditor(Editor& editor, const EditorOptions& options) {
  std::string error;
  if (!editor.Open(error)) {
    std::fprintf(stderr, "vellisant-host: %s\n", error.c_str());
    return 1;
  }
  std::printf("editor: %d x %d\n", editor.ReportedWidth(), editor.ReportedHeight());
  std::fflush(stdout);
  editor.Pump(static_cast<int>(options.seconds * 1000.0));
  // The window's close button ends the tool as the time running out does,
  // without the picture of a window the user has shut.
  if (editor.Window()->CloseRequested()) {
    std::printf("editor: closed by its window\n");
    editor.Close();
    return 0;
  }
  if (!options.screenshot.empty()) {
    RgbImage image;
    if (!GrabSettled(editor, image)) {
      std::fprintf(stderr, "vellisant-host: the X server gives no picture of the editor\n");
      return 1;
    }
    if (!WritePng(options.screenshot, image, error)) {
      std::fprintf(stderr, "vellisant-host: %s\n", error.c_str());
      return 1;
    }
    std::printf("screenshot: %s (%d x %d, %zu colours)\n", options.screenshot.c_str(), image.width, image.height,
                image.CountColours());
  }
  editor.Close();
  return 0;
}

int Info(Vst2Host& host) {
  host.Start(48000.0, 512);
  const auto id = host.Identity();
  std::printf("name: %s\nvendor: %s\nproduct: %s\nunique id: %s\nversion: %d\n", id.effectName.c_str(),
              id.vendor.c_str(), id.product.c_str(), FourCharacters(id.uniqueID).c_str(), id.version);
  std::printf("inputs: %d\noutputs: %d\nprograms: %d\nflags: 0x%x\nlatency: %d\ntail: %ld\n", id.inputs, id.outputs,
              id.programs, id.flags, id.initialDelay, static_cast<long>(host.TailSize()));
  std::printf("parameters: %d\n", id.parameters);
  for (std::int32_t i = 0; i < id.parameters; ++i) {
    std::printf("  %d: %s = %s %s (%g)\n", i, host.ParameterWholeName(i).c_str(), host.ParameterDisplay(i).c_str(),
                host.ParameterLabel(i).c_str(), static_cast<double>(host.GetParameter(i)));
  }
  return 0;
}

bool ReadFile(const std::string& path, std::vector<unsigned char>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

int Render(Vst2Host& host, int argc, char** argv) {
  if (argc < 1) return Usage();
  const std::string outPath = argv[0];
  std::string inPath, stateIn, stateOut;
  double rate = 48000.0, seconds = 4.0;
  std::int32_t block = 512, note = -1;
  std::vector<std::pair<std::int32_t, float>> settings;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return Usage();
    const std::string value = argv[++i];
    if (option == "--in") {
      inPath = value;
    } else if (option == "--rate") {
      rate = std::atof(value.c_str());
    } else if (option == "--block") {
      block = std::atoi(value.c_str());
    } else if (option == "--seconds") {
      seconds = std::atof(value.c_str());
    } else if (option == "--set") {
      const auto equals = value.find('=');
      if (equals == std::string::npos) return Usage();
      settings.emplace_back(std::atoi(value.substr(0, equals).c_str()),
                            static_cast<float>(std::atof(value.substr(equals + 1).c_str())));
    } else if (option == "--state-in") {
      stateIn = value;
    } else if (option == "--state-out") {
      stateOut = value;
    } else if (option == "--note") {
      note = std::atoi(value.c_str());
    } else {
      return Usage();
    }
  }
  if (block < 1 || block > 65536 || !(rate >= 8000.0 && rate <= 768000.0)) {
    std::fprintf(stderr, "vellisant-host: block size 1 to 65536 and a sample rate of 8 to 768 kHz\n");
    return 2;
  }
  WavAudio input;
  std::string error;
  if (!inPath.empty()) {
    WavFileInfo info;
    if (!ReadWav(inPath, input, error, &info)) {
      std::fprintf(stderr, "vellisant-host: %s\n", error.c_str());
      return 1;
    }
    for (const std::string& warning : info.warnings) std::fprintf(stderr, "vellisant-host: %s\n", warning.c_str());
    rate = input.sampleRate;
  } else {
    input = DemoSignal(rate, seconds);
  }
  host.Start(rate, block);
  if (!stateIn.empty()) {
    std::vector<unsigned char> chunk;
    if (!ReadFile(stateIn, chunk)) {
      std::fprintf(stderr, "vellisant-host: cannot read %s\n", stateIn.c_str());
      return 1;
    }
    // Rendering the defaults instead would pass for the state's sound.
    if (host.SetChunk(chunk) == 0) {
      std::fprintf(stderr, "vellisant-host: the plug-in refused the state in %s\n", stateIn.c_str());
      return 1;
    }
  }
  for (const auto& [index, value] : settings) host.SetParameter(index, value);
  if (note >= 0 && note < 128) {
    host.SendMidi({{0, {0x90, static_cast<unsigned char>(note), 100}}});
  }
  std::vector<std::string> inputLabels;
  for (std::int32_t c = 0; c < host.Identity().inputs; ++c) inputLabels.push_back(host.InputLabel(c));
  for (const std::string& note : ChannelNotes(input.channels.size(), inputLabels)) {
    std::fprintf(stderr, "vellisant-host: %s\n", note.c_str());
  }
  Vst2RenderOptions options;
  options.block = block;
  const bool longFile = input.Frames() > static_cast<std::size_t>(rate * 30.0);
  // Only a terminal redraws the line; a log would get every update.
  const bool terminal = ::isatty(STDERR_FILENO) == 1;
  options.progress = [longFile, terminal, last = -1](std::size_t done, std::size_t total) mutable {
    if (!longFile || !terminal || total == 0) return;
    const int percent = static_cast<int>(100 * done / total);
    if (percent != last) std::fprintf(stderr, "\rrendering: %3d%%%s", percent, done == total ? "\n" : "");
    last = percent;
  };
  const WavAudio output = RenderThrough(host, input, options);
  if (!WriteWav(outPath, output, error)) {
    std::fprintf(stderr, "vellisant-host: %s\n", error.c_str());
    return 1;
  }
  if (!stateOut.empty()) {
    const auto chunk = host.GetChunk();
    std::ofstream out(stateOut, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
    if (!out) {
      std::fprintf(stderr, "vellisant-host: cannot write %s\n", stateOut.c_str());
      return 1;
    }
  }
  std::printf("rendered %zu frames of %zu channels at %g Hz into %s\n", output.Frames(), output.channels.size(), rate,
              outPath.c_str());
  std::printf("%s\n", PeakText(MeasurePeak(output)).c_str());
  return 0;
}

bool IsBundle(const std::string& path) { return path.size() > 5 && path.compare(path.size() - 5, 5, ".vst3") == 0; }

int Vst3Info(const std::string& path, const EditorOptions& options) {
  Vst3Host host;
  if (!host.Open(path)) {
    std::fprintf(stderr, "vellisant-host: %s\n", host.Error().c_str());
    return 1;
  }
  const Vst3FactoryInfo factory = host.FactoryInfo();
  std::printf("vendor: %s\nurl: %s\nemail: %s\nflags: 0x%x\nclasses: %d\n", factory.vendor.c_str(), factory.url.c_str(),
              factory.email.c_str(), factory.flags, factory.classes);
  for (const Vst3ClassInfo& c : factory.classInfo) {
    std::printf("  %s: %s, %s, version %s, %s\n", c.name.c_str(), c.category.c_str(), c.subCategories.c_str(),
                c.version.c_str(), c.sdkVersion.c_str());
  }
  if (!host.Create()) {
    std::printf("no instance: %s\n", host.Error().c_str());
    return 0;
  }
  host.Start(48000.0, 512);
  const char* kinds[2][2] = {{"audio inputs", "audio outputs"}, {"event inputs", "event outputs"}};
  for (int type = 0; type < 2; ++type) {
    for (int dir = 0; dir < 2; ++dir) {
      std::printf("%s:", kinds[type][dir]);
      for (const std::string& name : host.BusNames(type, dir)) std::printf(" \"%s\"", name.c_str());
      std::printf("\n");
    }
  }
  std::printf("latency: %u\ntail: %u\n", host.Processor()->getLatencySamples(), host.Processor()->getTailSamples());
  const auto parameters = host.Parameters();
  std::printf("parameters: %zu\n", parameters.size());
  vst3::IEditController* controller = host.Controller();
  for (const auto& p : parameters) {
    // The value as the host shows it: the controller's text of its value.
    std::string value;
    double normalized = 0.0;
    if (controller != nullptr) {
      normalized = controller->getParamNormalized(p.id);
      vst3::String128 text{};
      if (controller->getParamStringByValue(p.id, normalized, text) == vst3::kResultOk) value = ToUTF8(text, 128);
    }
    std::printf("  %u: %s = %s %s (%g; steps %d, default %g, flags 0x%x)\n", p.id, ToUTF8(p.title, 128).c_str(),
                value.c_str(), ToUTF8(p.units, 128).c_str(), normalized, p.stepCount, p.defaultNormalizedValue,
                static_cast<unsigned>(p.flags));
  }
  if (options.seconds < 0.0) return 0;
  Vst3RunLoop loop;
  Vst3Editor editor(host, &loop);
  const int result = ShowEditor(editor, options);
  if (result == 0) std::printf("view released: %u references left\n", editor.LastReleaseCount());
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string command = argv[1];
  EditorOptions editor;
  if (command == "info" && !ParseEditorOptions(argc - 3, argv + 3, editor)) return Usage();
  if (command == "info" && IsBundle(argv[2])) return Vst3Info(argv[2], editor);
  Vst2Host host;
  if (command != "info" && command != "render") return Usage();
  if (!host.Load(argv[2])) {
    std::fprintf(stderr, "vellisant-host: %s\n", host.Error().c_str());
    return 1;
  }
  if (command == "render") return Render(host, argc - 3, argv + 3);
  const int result = Info(host);
  if (result != 0 || editor.seconds < 0.0) return result;
  Vst2Editor view(host);
  return ShowEditor(view, editor);
}
