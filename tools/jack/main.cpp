// vellisant-jack: the plug-in as a JACK client for live use, with its editor
// in a window of its own.
//
//   vellisant-jack [--name NAME] [--connect] [--no-editor] [--state FILE]
//
// Ports in_1, in_2, sidechain_1, sidechain_2, out_1, out_2, midi_in and
// midi_out; --connect joins in_1/in_2 to the system's first two capture
// ports and out_1/out_2 to its first two playback ports. The state is
// loaded from FILE at the start (by default JackClient.state in the
// product's configuration folder, beside Style.cfg) and saved there at the
// end (Ctrl+C, SIGTERM, the window closed) and on Ctrl+S in the window. A
// file that is not ours, damaged or newer is refused: the program starts at
// the defaults and never writes over it. When the server goes, the state is
// saved and the program ends with status 1.
#include "entry/ProductInstall.h"
#include "host/jack/MHostJackClient.h"
#include "host/jack/MHostJackStateFile.h"
#include "host/jack/editor/MHostJackEditorWindow.h"
#include "streams/MEncoding.h"
#include "streams/MMemoryStream.h"
#include "streams/module/MModuleInstance.h"
#include "streams/module/MPath.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <vector>

namespace {

constexpr const char* kDefaultName = "vellisant";
constexpr const char* kStateFileName = "JackClient.state";
// The main loop's longest wait: the editor's timers, a signal and a server
// gone are all seen within it.
constexpr int32_t kLoopMs = 20;

volatile std::sig_atomic_t gQuitSignal = 0;

void OnQuitSignal(int signal) { gQuitSignal = signal; }

sigset_t QuitSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  return signals;
}

// Blocked before any thread starts, so that every thread JACK and the
// framework make keeps them blocked: they reach the main thread alone, and
// only in its loop (UnblockQuitSignals). One that comes during the start
// (JACK's activation would fail on it) waits until then.
void CatchQuitSignals() {
  const sigset_t signals = QuitSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  struct sigaction action {};
  action.sa_handler = &OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGINT, SIGTERM}) sigaction(signal, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}

void UnblockQuitSignals() {
  const sigset_t signals = QuitSignals();
  pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
}

int Usage(int status) {
  std::fprintf(stderr,
               "usage: vellisant-jack [--name NAME] [--connect] [--no-editor] [--state FILE]\n"
               "  --name NAME   the JACK client's name (default %s)\n"
               "  --connect     in_1/in_2 from the system's first capture ports, out_1/out_2 to its first\n"
               "                playback ports\n"
               "  --no-editor   no window: runs until Ctrl+C or SIGTERM\n"
               "  --state FILE  where the state is loaded from and saved to\n",
               kDefaultName);
  return status;
}

struct Options {
  std::string name = kDefaultName;
  std::string statePath;
  bool connect = false;
  bool editor = true;
};

bool Parse(int argc, char** argv, Options& options, int& status) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--help") return status = Usage(0), false;
    if (argument == "--connect") {
      options.connect = true;
    } else if (argument == "--no-editor") {
      options.editor = false;
    } else if ((argument == "--name" || argument == "--state") && i + 1 < argc && argv[i + 1][0] != '\0') {
      (argument == "--name" ? options.name : options.statePath) = argv[++i];
    } else {
      std::fprintf(stderr, "vellisant-jack: %s\n",
                   (argument + (argument == "--name" || argument == "--state" ? " needs a value" : " is not an option"))
                       .c_str());
      return status = Usage(2), false;
    }
  }
  return true;
}

// The framework under the product's name, so that its configuration folder
// is the plug-in's.
void StartProduct() {
  InstallProduct();
  MCreateModuleInstance();
  if (MModule* module = GetModuleInstance()) {
    module->SetName(MString("Vellisant"));
    module->Initialize();
  }
}

std::string DefaultStatePath() {
  MModule* module = GetModuleInstance();
  if (module == nullptr) return kStateFileName;
  return ToUTF8String(JoinPath(module->GetOwnDataPath(), MString(kStateFileName)));
}

// The state file and whether this run may write it.
struct StateFile {
  std::string path;
  bool keep = false;  // refused at the start: never written over
};

void LoadState(MHostJackClient& client, StateFile& file) {
  std::vector<uint8_t> document;
  std::string why;
  const MHostJackStateFile::Read read = MHostJackStateFile::Load(file.path, document, why);
  if (read == MHostJackStateFile::Read::kMissing) return;
  if (read == MHostJackStateFile::Read::kLoaded) {
    MMemoryStream stream;
    stream.AttachBuffer(document.data(), int32_t(document.size()));
    if (client.LoadState(stream)) {
      std::fprintf(stderr, "vellisant-jack: state loaded from %s\n", file.path.c_str());
      return;
    }
    why = file.path + ": is damaged (the plug-in refused its state)";
  }
  file.keep = true;
  std::fprintf(stderr, "vellisant-jack: %s; starting at the defaults, and the file is kept as it is (not saved)\n",
               why.c_str());
}

// The temporary files of saves that were killed, beside the state file.
void RemoveStaleTemporaries(const StateFile& file) {
  const int32_t removed = MHostJackStateFile::RemoveStaleTemporaries(file.path);
  if (removed > 0)
    std::fprintf(stderr, "vellisant-jack: removed %d temporary file%s of an interrupted save beside %s\n", int(removed),
                 removed == 1 ? "" : "s", file.path.c_str());
}

bool SaveState(MHostJackClient& client, const StateFile& file) {
  if (file.keep) {
    std::fprintf(stderr, "vellisant-jack: state not saved: %s was refused at the start and is kept as it is\n",
                 file.path.c_str());
    return false;
  }
  std::string why;
  bool saved = false;
  try {
    saved = client.SaveState([&](const uint8_t* data, int32_t size) {
      return MHostJackStateFile::Save(file.path, data, std::size_t(size), why);
    });
  } catch (const MException& error) {
    why = file.path + ": not saved: " + ToUTF8String(error.GetMessage());
  }
  if (saved)
    std::fprintf(stderr, "vellisant-jack: state saved to %s\n", file.path.c_str());
  else
    std::fprintf(stderr, "vellisant-jack: %s\n", why.c_str());
  return saved;
}

std::string Title(const std::string& name, uint64_t xruns) {
  return xruns == 0 ? name : name + " - xruns: " + std::to_string(xruns);
}

void PrintTiming(const MHostJackClient& client) {
  const MHostJackClient::Timing timing = client.GetTiming();
  if (timing.periods == 0) return;
  const double meanUs = double(timing.totalNs) / double(timing.periods) / 1000.0;
  std::fprintf(stderr,
               "vellisant-jack: %llu periods of %u frames; process callback mean %.1f us, longest %.1f us, "
               "%llu longer than their period; xruns %llu\n",
               static_cast<unsigned long long>(timing.periods), timing.frames, meanUs,
               double(timing.longestNs) / 1000.0, static_cast<unsigned long long>(timing.overPeriod),
               static_cast<unsigned long long>(client.GetXrunCount()));
}

// Runs until a quit signal, the window's close or the server's end; answers
// the program's status.
int RunLoop(MHostJackClient& client, MHostJackEditorWindow& window, const std::string& name, StateFile& file) {
  uint64_t xrunsShown = 0;
  auto xrunsShownAt = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  UnblockQuitSignals();
  for (;;) {
    if (window.IsOpen()) {
      const MHostJackEditorWindow::Events events = window.Pump(kLoopMs);
      if (events.saveRequested) SaveState(client, file);
      if (events.closed) {
        std::fprintf(stderr, "vellisant-jack: the window was closed\n");
        break;
      }
    } else {
      ::poll(nullptr, 0, kLoopMs);
    }
    if (!client.Service()) {
      std::fprintf(stderr, "vellisant-jack: the JACK server has gone%s%s\n",
                   client.GetShutdownReason().empty() ? "" : ": ", client.GetShutdownReason().c_str());
      SaveState(client, file);
      PrintTiming(client);
      std::fflush(stderr);
      // The server's end leaves the client's threads in JACK's hands: the
      // process ends here rather than wait on them.
      std::_Exit(1);
    }
    // At most a line a second: a struggling machine has many in a row.
    const uint64_t xruns = client.GetXrunCount();
    const auto now = std::chrono::steady_clock::now();
    if (xruns != xrunsShown && now - xrunsShownAt >= std::chrono::seconds(1)) {
      xrunsShown = xruns;
      xrunsShownAt = now;
      std::fprintf(stderr, "vellisant-jack: xrun (%llu so far)\n", static_cast<unsigned long long>(xruns));
      window.SetTitle(Title(name, xruns));
    }
    if (gQuitSignal != 0) {
      std::fprintf(stderr, "vellisant-jack: %s received\n", gQuitSignal == SIGINT ? "SIGINT" : "SIGTERM");
      break;
    }
  }
  client.Deactivate();
  const bool saved = SaveState(client, file);
  PrintTiming(client);
  return saved || file.keep ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  int status = 0;
  if (!Parse(argc, argv, options, status)) return status;
  CatchQuitSignals();
  StartProduct();
  StateFile file{options.statePath.empty() ? DefaultStatePath() : options.statePath};
  std::unique_ptr<MHostJackClient> client = MHostJackClient::Create();
  if (client == nullptr) {
    std::fprintf(stderr, "vellisant-jack: the plug-in could not be made\n");
    return 1;
  }
  RemoveStaleTemporaries(file);
  LoadState(*client, file);
  std::string error;
  if (!client->Open(options.name, error) || !client->Activate(error)) {
    std::fprintf(stderr, "vellisant-jack: %s\n", error.c_str());
    return 1;
  }
  const std::string name = client->GetName();
  if (options.connect && !client->ConnectSystemPorts(error))
    std::fprintf(stderr, "vellisant-jack: %s\n", error.c_str());
  MHostJackEditorWindow window;
  client->resizeEditor = [&window](int32_t width, int32_t height) { return window.Resize(width, height); };
  if (options.editor && !window.Open(client->GetPlugin(), name, error))
    std::fprintf(stderr, "vellisant-jack: no editor: %s; running without one (--no-editor)\n", error.c_str());
  std::fprintf(stderr, "vellisant-jack: running as %s, latency %u frames; Ctrl+C ends%s\n", name.c_str(),
               client->GetLatency(), window.IsOpen() ? ", Ctrl+S in the window saves the state" : "");
  status = RunLoop(*client, window, name, file);
  window.Close();
  client->resizeEditor = nullptr;
  client.reset();
  return status;
}
