// vellisant-render: renders a WAV file (by default the built-in demo signal)
// through the built Vellisant.so, as a host's offline export does, and
// writes the result as a 32-bit float WAV file (the plug-in's output
// channels at the input's rate) and its peak level.
//
//   vellisant-render [IN.wav|- [OUT.wav|-]] [--plugin PATH] [--set INDEX=VALUE]...
//                    [--block N]
//   vellisant-render --demo [OUT.wav|-] [--rate R] [--seconds S] [options]
//
// IN "-" is the standard input (a stream of unknown length included).
// Without IN.wav, or with --demo, the demo signal is rendered; OUT.wav
// defaults to "vellisant-render.wav" in the current folder, and "-" is the
// standard output. An OUT that is the same file as IN is refused. The library is taken from --plugin (the library, or a
// VST 3 bundle folder holding it), else looked for beside this program and in the build tree's src folder. Values given
// with --set are normalised (0 to 1).
//
// The signal is read, processed and written a block at a time, so memory
// does not grow with its length; a file is written beside OUT.wav and
// renamed over it at the end, so an interrupted render leaves an earlier
// OUT.wav as it was. Everything the tool says goes to the error output,
// which leaves the standard output to the WAV data.
#include "host/Vst2Host.h"
#include "host/Vst2Render.h"
#include "host/WavFile.h"

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace vellisant::tools;

namespace {

constexpr const char* kLibraryName = "Vellisant.so";

int Usage() {
  std::fprintf(stderr,
               "usage: vellisant-render [IN.wav|- [OUT.wav|-]] [--plugin PATH] [--set INDEX=VALUE]... [--block N]\n"
               "       vellisant-render --demo [OUT.wav|-] [--rate R] [--seconds S] [options as above]\n"
               "IN - is the standard input, OUT - the standard output; without IN the demo signal is rendered\n");
  return 2;
}

// The library beside this program (an installed copy) or in the build
// tree (tools/ and src/ are siblings there).
std::string FindLibrary() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const std::filesystem::path folder = self.parent_path();
  for (const auto& candidate : {folder / kLibraryName, folder.parent_path() / "src" / kLibraryName}) {
    if (std::filesystem::is_regular_file(candidate, error)) return candidate.string();
  }
  return {};
}

// The library of a VST 3 bundle folder (NAME.vst3/Contents/x86_64-linux/
// NAME.so), or the folder itself when it holds none, which the load then
// names.
std::string BundleLibrary(const std::string& bundle) {
  std::error_code error;
  std::filesystem::path folder(bundle);
  if (!folder.has_filename()) folder = folder.parent_path();
  const std::filesystem::path library = folder / "Contents" / "x86_64-linux" / (folder.stem().string() + ".so");
  return std::filesystem::is_regular_file(library, error) ? library.string() : bundle;
}

// The largest parameter index --set takes (the plug-in's count is checked
// once it is loaded).
constexpr double kMaxIndex = 2147483647.0;

// A rejected command line: what was wrong, then the usage.
int Rejected(const std::string& why) {
  std::fprintf(stderr, "vellisant-render: %s\n", why.c_str());
  return Usage();
}

bool ParseNumber(const std::string& text, double& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return !text.empty() && end != nullptr && *end == '\0' && std::isfinite(value);
}

// The temporary output file a signal removes before the tool ends as the
// signal would have ended it.
char gTemporary[4096];

void RemoveTemporaryAndEnd(int signal) {
  if (gTemporary[0] != '\0') ::unlink(gTemporary);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void RemoveTemporaryOnSignals(const std::string& path) {
  sigset_t all, before;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &before);
  const std::size_t n = std::min(path.size(), sizeof gTemporary - 1);
  std::memcpy(gTemporary, path.data(), n);
  gTemporary[n] = '\0';
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(signal, &RemoveTemporaryAndEnd);
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

void ForgetTemporary() {
  sigset_t all, before;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &before);
  gTemporary[0] = '\0';
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

int Failed(const std::string& why) {
  std::fprintf(stderr, "vellisant-render: %s\n", why.c_str());
  return 1;
}

// Whether OUT is the file IN is read from, by any path to it (a link, a
// second name), "-" for the standard input or output.
bool SameFile(const std::string& in, const std::string& out) {
  struct stat input {
  }, output{};
  const bool haveIn = in == "-" ? ::fstat(STDIN_FILENO, &input) == 0 : ::stat(in.c_str(), &input) == 0;
  const bool haveOut = out == "-" ? ::fstat(STDOUT_FILENO, &output) == 0 : ::stat(out.c_str(), &output) == 0;
  return haveIn && haveOut && S_ISREG(input.st_mode) && input.st_dev == output.st_dev && input.st_ino == output.st_ino;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> positional;
  std::string libraryPath;
  std::vector<std::pair<std::int32_t, float>> settings;
  double rate = 48000.0, seconds = 6.0, number = 0.0;
  std::int32_t block = 512;
  bool demoSignal = false;
  std::string demoOption;  // --rate or --seconds, which only the demo signal takes
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.size() < 2 || argument.compare(0, 2, "--") != 0) {
      positional.push_back(argument);
      continue;
    }
    if (argument == "--help") return Usage(), 0;
    if (argument == "--demo") {
      demoSignal = true;
      continue;
    }
    if (argument != "--plugin" && argument != "--set" && argument != "--block" && argument != "--rate" &&
        argument != "--seconds") {
      return Rejected(argument + " is not an option");
    }
    if (i + 1 >= argc) return Rejected(argument + " needs a value");
    const std::string value = argv[++i];
    const std::string given = argument + " " + value + ": ";
    if (argument == "--plugin") {
      libraryPath = value;
    } else if (argument == "--set") {
      const auto equals = value.find('=');
      double index = 0.0, setting = 0.0;
      if (equals == std::string::npos) return Rejected(given + "give INDEX=VALUE");
      if (!ParseNumber(value.substr(0, equals), index) || index < 0 || index > kMaxIndex)
        return Rejected(given + "INDEX must be a parameter's number, 0 or more (vellisant-host info lists them)");
      if (!ParseNumber(value.substr(equals + 1), setting) || setting < 0.0 || setting > 1.0)
        return Rejected(given + "VALUE must be a number from 0 to 1 (a normalised value)");
      settings.emplace_back(static_cast<std::int32_t>(index), static_cast<float>(setting));
    } else if (argument == "--block") {
      if (!ParseNumber(value, number) || number < 1 || number > 65536)
        return Rejected(given + "the block size must be from 1 to 65536 frames");
      block = static_cast<std::int32_t>(number);
    } else if (argument == "--rate") {
      if (!ParseNumber(value, number) || number < 8000 || number > 768000)
        return Rejected(given + "the rate must be from 8000 to 768000 Hz");
      rate = number;
      demoOption = argument;
    } else {
      if (!ParseNumber(value, number) || number <= 0 || number > 3600)
        return Rejected(given + "the length must be more than 0 and at most 3600 seconds");
      seconds = number;
      demoOption = argument;
    }
  }
  // With --demo the one file named is OUT.
  if (demoSignal) positional.insert(positional.begin(), std::string());
  if (positional.size() > 2) {
    return Rejected(positional[2] +
                    (demoSignal ? ": --demo takes the output file alone" : ": one input and one output file at most"));
  }
  const std::string inPath = positional.empty() ? std::string() : positional[0];
  const std::string outPath = positional.size() > 1 ? positional[1] : "vellisant-render.wav";
  if (!inPath.empty() && !demoOption.empty()) {
    return Rejected(demoOption + " sets the demo signal's " + (demoOption == "--rate" ? "rate" : "length") +
                    ": an input is rendered at its own rate and length (--demo renders the demo signal)");
  }
  if (!inPath.empty() && SameFile(inPath, outPath)) {
    const auto name = [](const std::string& path, const char* stream) { return path == "-" ? stream : path; };
    return Rejected("the output " + name(outPath, "(the standard output)") + " is the input " +
                    name(inPath, "(the standard input)") + ": the render would replace it; name another output file");
  }
  if (libraryPath.empty()) libraryPath = FindLibrary();
  // A VST 3 bundle holds the same library, which also answers as VST 2.4.
  if (!libraryPath.empty() && std::filesystem::is_directory(libraryPath)) libraryPath = BundleLibrary(libraryPath);
  if (libraryPath.empty()) {
    std::fprintf(stderr, "vellisant-render: %s not found beside this program; give it with --plugin\n", kLibraryName);
    return 1;
  }

  // The signal, a block at a time.
  std::string error;
  WavReader reader;
  std::unique_ptr<DemoSignalSource> demo;
  std::size_t channels = 2;
  std::uint64_t frames = 0;
  // A stream whose header leaves its length open announces none either.
  bool lengthOpen = false;
  if (!inPath.empty()) {
    if (!reader.Open(inPath, error)) return Failed(error);
    rate = reader.SampleRate();
    channels = reader.Channels();
    frames = reader.ExpectedFrames();
    lengthOpen = reader.ReadsToTheEnd() && !reader.LengthKnown();
  } else {
    demo = std::make_unique<DemoSignalSource>(rate, seconds);
    frames = demo->Frames();
  }
  const auto read = [&](std::vector<std::vector<float>>& block, std::size_t n) {
    return demo != nullptr ? demo->Read(block, n) : reader.Read(block, n);
  };

  Vst2Host host;
  if (!host.Load(libraryPath)) return Failed(libraryPath + ": " + host.Error());
  host.Start(rate, block);
  const Vst2Identity identity = host.Identity();
  for (const auto& [index, value] : settings) {
    if (index >= identity.parameters) {
      if (identity.parameters > 0)
        std::fprintf(stderr, "vellisant-render: parameter %d does not exist (the plug-in's are 0 to %d)\n", index,
                     identity.parameters - 1);
      else
        std::fprintf(stderr, "vellisant-render: parameter %d does not exist (the plug-in has none)\n", index);
      return 2;
    }
    host.SetParameter(index, value);
    const std::string label = host.ParameterLabel(index);
    std::fprintf(stderr, "%s = %s%s%s\n", host.ParameterWholeName(index).c_str(), host.ParameterDisplay(index).c_str(),
                 label.empty() ? "" : " ", label.c_str());
  }

  std::vector<std::string> inputLabels;
  for (std::int32_t c = 0; c < identity.inputs; ++c) inputLabels.push_back(host.InputLabel(c));
  for (const std::string& note : ChannelNotes(channels, inputLabels)) {
    std::fprintf(stderr, "vellisant-render: %s\n", note.c_str());
  }

  Vst2BlockRenderer renderer(host, channels, rate, block);
  WavWriter writer;
  if (!writer.Open(outPath, renderer.Outputs(), rate, lengthOpen ? WavWriter::kUnknownFrames : frames, error)) {
    return Failed(error);
  }
  if (!writer.TemporaryPath().empty()) RemoveTemporaryOnSignals(writer.TemporaryPath());

  // A progress line for files longer than ten seconds; only a terminal
  // redraws the line, a log would get every update.
  const bool progress = !lengthOpen && double(frames) > rate * 10.0 && ::isatty(STDERR_FILENO) == 1;
  int shown = -1;
  std::vector<std::vector<float>> in, out(renderer.Outputs(), std::vector<float>(renderer.Block()));
  WavPeak peak;
  std::uint64_t done = 0;
  while (const std::size_t n = read(in, static_cast<std::size_t>(renderer.Block()))) {
    renderer.Process(in, 0, n, out, 0);
    for (const auto& channel : out) {
      for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(channel[i])) {
          writer.Abandon();
          return Failed("the plug-in gave samples that are not finite");
        }
      }
    }
    AccumulatePeak(peak, out, n);
    if (!writer.Write(out, n, error)) return Failed(error);
    done += n;
    if (progress && frames > 0) {
      const int percent = static_cast<int>(100 * std::min(done, frames) / frames);
      if (percent != shown) std::fprintf(stderr, "\rrendering: %3d%%", percent);
      shown = percent;
    }
  }
  if (progress) std::fprintf(stderr, "\n");
  for (const std::string& warning : reader.Info().warnings) {
    std::fprintf(stderr, "vellisant-render: %s\n", warning.c_str());
  }
  const bool closed = writer.Close(error);
  ForgetTemporary();
  if (!closed) return Failed(error);
  if (writer.HeaderDiffers()) {
    std::fprintf(stderr,
                 "vellisant-render: the WAV header on %s announces %llu frames, %llu were written (it could not "
                 "be mended: the output cannot seek)\n",
                 outPath.c_str(), static_cast<unsigned long long>(frames), static_cast<unsigned long long>(done));
  }
  std::fprintf(stderr, "%s by %s: rendered %s (%llu frames, %zu channels, %g Hz) into %s\n",
               identity.effectName.c_str(), identity.vendor.c_str(),
               inPath.empty()  ? "the demo signal"
               : inPath == "-" ? "the standard input"
                               : inPath.c_str(),
               static_cast<unsigned long long>(done), renderer.Outputs(), rate,
               outPath == "-" ? "the standard output" : outPath.c_str());
  std::fprintf(stderr, "%s\n", PeakText(peak).c_str());
  return 0;
}
