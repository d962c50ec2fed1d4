// The product library loaded and unloaded again and again, as a host's scan
// or a project switch does, in both formats and with the editor opened in
// some rounds: each unload leaves nothing behind, neither the library's
// mapping nor a thread nor the memory it took. This process links none of
// the libraries the product brings (FFTW, FreeType, ...): they go with it,
// as in a host.
#include "display/window/XvfbTest.h"
#include "host/Vst2Editor.h"
#include "host/Vst3Editor.h"

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <malloc.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace vellisant::tools {
namespace {

namespace fs = std::filesystem;

int ThreadCount() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
  return -1;
}

// The names of this process's threads, for the failure message.
std::string ThreadNames() {
  std::string names;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    names += (names.empty() ? "" : ", ") + name;
  }
  return names;
}

// Whether any file of the product (the library or the bundle's) is mapped.
bool ProductMapped() {
  const std::string library = fs::canonical(VELLISANT_PLUGIN_FILE).filename().string();
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.size() >= library.size() && line.compare(line.size() - library.size(), library.size(), library) == 0)
      return true;
  return false;
}

std::size_t BytesInUse() { return ::mallinfo2().uordblks; }

class LoadAndUnloadTest : public platform::XvfbTest {
 protected:
  void SetUp() override {
    XvfbTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    std::string pattern = (fs::temp_directory_path() / "vellisant-unload-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    home_ = pattern;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
      const char* old = std::getenv(name);
      saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
    }
    ::setenv("HOME", home_.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home_ + "/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home_ + "/.local/share").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home_ + "/.cache").c_str(), 1);
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
    if (!home_.empty()) {
      std::error_code ignored;
      fs::remove_all(home_, ignored);
    }
  }

  // One load: an instance through a few blocks, its editor opened and
  // closed when asked, then the unload.
  static void Vst2Round(bool editor, bool parameters) {
    Vst2Host host;
    ASSERT_TRUE(host.Load(VELLISANT_PLUGIN_FILE)) << host.Error();
    host.Start(48000.0, 64);
    // Every parameter from the host's thread, before any block: the shapes'
    // tables are rebuilt on the calling thread.
    if (parameters)
      for (std::int32_t i = 0; i < host.Effect()->numParams; ++i) host.SetParameter(i, 0.3f);
    ProcessBlocks(host);
    if (editor) {
      Vst2Editor view(host);
      std::string error;
      ASSERT_TRUE(view.Open(error)) << error;
      view.Pump(50);
      ProcessBlocks(host);
      view.Close();
    }
    host.Unload();
  }

  static void Vst3Round(bool editor) {
    Vst3Host host;
    ASSERT_TRUE(host.Open(VELLISANT_VST3_BUNDLE)) << host.Error();
    ASSERT_TRUE(host.Create()) << host.Error();
    ASSERT_TRUE(host.Start(48000.0, 64));
    if (editor) {
      Vst3RunLoop loop;
      Vst3Editor view(host, &loop);
      std::string error;
      ASSERT_TRUE(view.Open(error)) << error;
      view.Pump(50);
      view.Close();
    }
    host.Close();
  }

  static void ProcessBlocks(Vst2Host& host) {
    float in[64] = {}, out[2][64];
    in[0] = 1.0f;
    float* inputs[] = {in, in, in, in};
    float* outputs[] = {out[0], out[1]};
    for (int i = 0; i < 8; ++i) host.Process(inputs, outputs, 64);
  }

  std::string home_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(LoadAndUnloadTest, FiftyLoadsLeaveNoMappingNoThreadAndNoMemory) {
  ASSERT_FALSE(ProductMapped());
  const int threads = ThreadCount();
  // The first rounds may leave what this process keeps once (the X
  // connection's caches of the host window, the loader's own tables).
  constexpr int kRounds = 50, kSettle = 10;
  std::size_t settled = 0;
  for (int round = 0; round < kRounds; ++round) {
    const bool editor = round % 3 == 0;
    if (round % 2 == 0) {
      Vst2Round(editor, round % 8 == 0);
    } else {
      Vst3Round(editor);
    }
    if (HasFatalFailure()) return;
    ASSERT_FALSE(ProductMapped()) << "round " << round << (editor ? ", editor opened" : "");
    ASSERT_EQ(ThreadCount(), threads) << "round " << round << (editor ? ", editor opened" : "") << ": "
                                      << ThreadNames();
    if (round + 1 == kSettle) settled = BytesInUse();
  }
  // One load's leak was 122 KB; what may stay over forty rounds are the
  // freed blocks the allocator's per-thread cache keeps (none without it).
  const std::size_t now = BytesInUse();
  EXPECT_LT(now, settled + 64 * 1024) << "grew by " << (now - settled) << " bytes in " << (kRounds - kSettle)
                                      << " rounds";
}

TEST_F(LoadAndUnloadTest, WhileTheLibraryStaysTheNextInstancesEditorStartsTheWindowSystemAgain) {
  // Held, as a host that keeps what it scanned: the last instance's end
  // deletes the window system, and the next editor makes a new one.
  void* library = ::dlopen(VELLISANT_PLUGIN_FILE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << ::dlerror();
  Vst2Round(true, false);
  const int threads = ThreadCount();
  Vst2Round(true, false);
  EXPECT_EQ(ThreadCount(), threads) << ThreadNames();
  ::dlclose(library);
  EXPECT_FALSE(ProductMapped());
}

}  // namespace
}  // namespace vellisant::tools
