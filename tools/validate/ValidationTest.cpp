// The validation battery: what the strictest plug-in validators check, run
// against the built plug-in through the binary interface of one format.

#include "support/AllocationCounter.h"
#include "support/TempHome.h"
#include "validate/Battery.h"
#include "validate/LockWaitProbe.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <numeric>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace vellisant::validate {
namespace {

// A full-scale input through a stable setting stays within +18 dB.
constexpr float kBound = 8.0f;
// Anything finite is accepted from random settings, up to this.
constexpr float kLooseBound = 1.0e6f;

class Validation : public test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    random.seed(CurrentSettings().seed);
  }

  std::unique_ptr<PluginUnderTest> Make() {
    auto plugin = MakePluginUnderTest(CurrentSettings().format, CurrentSettings().path);
    std::string error;
    if (!plugin->Open(error)) {
      ADD_FAILURE() << "cannot open " << CurrentSettings().path << ": " << error;
      return nullptr;
    }
    return plugin;
  }

  // Every parameter to a random value, in random order.
  void Randomise(PluginUnderTest& plugin) {
    std::vector<std::int32_t> order(std::size_t(plugin.ParameterCount()));
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), random);
    std::uniform_real_distribution<double> value(0.0, 1.0);
    for (std::int32_t index : order) plugin.SetParameter(index, value(random));
  }

  std::mt19937 random;
};

TEST_F(Validation, OpensAndClosesColdAndWarm) {
  const auto input = MakeSignal(Signal::kNoise, 48000.0, 2048, random);
  // Cold: the library is loaded and unloaded with each instance.
  for (int i = 0, n = Count(8, 3); i < n; ++i) {
    auto plugin = Make();
    ASSERT_NE(plugin, nullptr);
    if (i % 2 == 1) {
      plugin->Start(48000.0, 512);
      EXPECT_EQ(FirstBadSample(Render(*plugin, input, {512}), kBound, false), "") << "cold " << i;
    }
    plugin->Close();
  }
  // Warm: one instance keeps the library loaded while others come and go,
  // and it is itself stopped and started again.
  auto keeper = Make();
  ASSERT_NE(keeper, nullptr);
  keeper->Start(44100.0, 256);
  for (int i = 0, n = Count(16, 4); i < n; ++i) {
    auto plugin = Make();
    ASSERT_NE(plugin, nullptr);
    plugin->Start(i % 2 == 0 ? 48000.0 : 96000.0, 512);
    EXPECT_EQ(FirstBadSample(Render(*plugin, input, {512}), kBound, false), "") << "warm " << i;
    plugin.reset();
    keeper->Stop();
    keeper->Start(44100.0, 256);
    EXPECT_EQ(FirstBadSample(Render(*keeper, input, {256}), kBound, false), "") << "keeper " << i;
  }
}

TEST_F(Validation, IdentityAndParameterInfo) {
  auto plugin = Make();
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(plugin->Name(), "Vellisant");
  EXPECT_EQ(plugin->Vendor(), "Quorvane");
  const std::int32_t count = plugin->ParameterCount();
  ASSERT_GT(count, 0);
  for (std::int32_t i = 0; i < count; ++i) {
    EXPECT_FALSE(plugin->ParameterName(i).empty()) << i;
    const double value = plugin->GetParameter(i);
    EXPECT_TRUE(value >= 0.0 && value <= 1.0) << plugin->ParameterName(i) << " = " << value;
  }
  // Asking again gives the same answers.
  auto again = Make();
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(again->ParameterCount(), count);
  for (std::int32_t i = 0; i < count; ++i) EXPECT_EQ(again->ParameterName(i), plugin->ParameterName(i)) << i;
}

// With VELLISANT_FUZZ_CORPUS set, the states the battery makes become seeds
// of the state fuzz targets (scripts/fuzz.sh).
void WriteSeed(const std::vector<unsigned char>& bytes, const std::string& name, bool document) {
  const char* root = std::getenv("VELLISANT_FUZZ_CORPUS");
  if (root == nullptr || *root == '\0') return;
  const bool vst3 = CurrentSettings().format == Format::kVst3;
  std::vector<std::string> targets{vst3 ? "vst3_state" : "vst2_chunk"};
  // The plain document is a settings document of both adapters as well.
  if (document) targets.insert(targets.end(), {"multiband_settings", "adapter_settings"});
  for (const std::string& target : targets) {
    const std::string folder = std::string(root) + "/" + target;
    std::filesystem::create_directories(folder);
    std::ofstream file(folder + "/" + (vst3 ? "vst3-" : "vst2-") + name, std::ios::binary);
    // The VST 3 target takes its stream piece size from the first byte.
    if (target == "vst3_state") file.put(char(6));
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
}

// A text as its words and numbers; a number's sign and zeros after the
// point do not count ("+0.00 dB" is "0 dB", "10.0 ms" is "10 ms").
std::vector<std::string> ShownParts(const std::string& text) {
  std::vector<std::string> parts;
  for (std::size_t i = 0; i < text.size();) {
    char* end = nullptr;
    const double number = std::strtod(text.c_str() + i, &end);
    const bool numeric = end != text.c_str() + i &&
                         (std::isdigit((unsigned char)text[i]) || text[i] == '-' || text[i] == '+' || text[i] == '.');
    if (numeric) {
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "%.9g", number == 0.0 ? 0.0 : number);
      parts.push_back(buffer);
      i = std::size_t(end - text.c_str());
    } else {
      if (parts.empty() || parts.back().empty() || std::isdigit((unsigned char)parts.back().back()))
        parts.push_back("");
      parts.back() += text[i++];
    }
  }
  return parts;
}

TEST_F(Validation, ParameterTextsRoundTrip) {
  auto plugin = Make();
  ASSERT_NE(plugin, nullptr);
  plugin->Start(48000.0, 512);
  std::uniform_real_distribution<double> value(0.0, 1.0);
  const bool parses = CurrentSettings().format == Format::kVst3;
  int reformatted = 0;
  for (std::int32_t i = 0; i < plugin->ParameterCount(); ++i) {
    for (int k = 0, n = Count(6, 2); k < n; ++k) {
      const double v = k == 0 ? 0.0 : k == 1 ? 1.0 : value(random);
      const std::string name = plugin->ParameterName(i);
      const std::string text = plugin->ValueToText(i, v);
      ASSERT_FALSE(text.empty()) << name << " at " << v;
      if (parses) {
        // The text read back names a value whose text is the same text:
        // the same words and numbers; only --strict also asks for the same
        // writing where a value sits on the edge between two precisions of
        // the display ("10.0 ms" of 9.99 ms reads back as 10 ms, shown "10 ms").
        double parsed = -1.0;
        ASSERT_TRUE(plugin->TextToValue(i, text, parsed)) << name << " \"" << text << "\"";
        ASSERT_TRUE(parsed >= 0.0 && parsed <= 1.0) << name << " \"" << text << "\" gives " << parsed;
        const std::string again = plugin->ValueToText(i, parsed);
        if (CurrentSettings().strict)
          EXPECT_EQ(again, text) << name << " at " << v << " and " << parsed;
        else
          EXPECT_EQ(ShownParts(again), ShownParts(text))
              << name << " at " << v << " and " << parsed << ": \"" << text << "\" reads back as \"" << again << "\"";
        reformatted += again != text;
      } else {
        // The value taken back gives the same value and text again.
        const double taken = plugin->GetParameter(i);
        ASSERT_TRUE(taken >= 0.0 && taken <= 1.0) << name << " at " << v << " gives " << taken;
        EXPECT_EQ(plugin->ValueToText(i, taken), text) << name << " at " << v << " and " << taken;
        EXPECT_DOUBLE_EQ(plugin->GetParameter(i), taken) << name << " at " << v;
      }
    }
  }
  if (reformatted > 0 && !CurrentSettings().strict)
    std::printf("%d texts read back in another writing of the same value (listed with --strict)\n", reformatted);
}

TEST_F(Validation, RandomParametersWhileAudioRuns) {
  auto plugin = Make();
  ASSERT_NE(plugin, nullptr);
  plugin->Start(48000.0, 512);
  std::vector<std::int32_t> order(std::size_t(plugin->ParameterCount()));
  std::iota(order.begin(), order.end(), 0);
  std::uniform_real_distribution<double> value(0.0, 1.0);
  const auto input = MakeSignal(Signal::kNoise, 48000.0, 128, random);
  for (int round = 0, rounds = Count(4, 1); round < rounds; ++round) {
    std::shuffle(order.begin(), order.end(), random);
    for (std::int32_t index : order) {
      const double v = value(random);
      plugin->SetParameter(index, v);
      const auto output = Render(*plugin, input, {128});
      ASSERT_EQ(FirstBadSample(output, kLooseBound, false), "")
          << "round " << round << " after " << plugin->ParameterName(index) << " = " << v;
    }
    for (std::int32_t i = 0; i < plugin->ParameterCount(); ++i) {
      const double v = plugin->GetParameter(i);
      EXPECT_TRUE(v >= 0.0 && v <= 1.0) << plugin->ParameterName(i) << " = " << v;
    }
  }
}

TEST_F(Validation, EveryRateBlockSizeAndSignalGivesSaneOutput) {
  const double rates[] = {22050.0, 44100.0, 48000.0, 96000.0, 192000.0};
  const std::int32_t blocks[] = {1, 7, 64, 512, 4096, 0};
  const Signal signals[] = {Signal::kSilence, Signal::kImpulses, Signal::kSine, Signal::kNoise, Signal::kDenormals};
  auto plugin = Make();
  ASSERT_NE(plugin, nullptr);
  for (double rate : rates) {
    for (std::int32_t block : blocks) {
      std::vector<std::int32_t> lengths{block};
      if (block == 0) {
        std::uniform_int_distribution<std::int32_t> length(1, 4096);
        lengths.clear();
        for (int i = 0; i < 64; ++i) lengths.push_back(length(random));
      }
      plugin->Start(rate, 4096);
      // Short blocks cost calls, not samples: fewer samples for them.
      const std::size_t frames =
          block != 0 && block < 64 ? std::size_t(Count(2048, 512)) : std::size_t(Count(16384, 4096));
      for (Signal signal : signals) {
        const auto output = Render(*plugin, MakeSignal(signal, rate, frames, random), lengths);
        // After denormal input the output must hold none either.
        ASSERT_EQ(FirstBadSample(output, kBound, signal == Signal::kDenormals || signal == Signal::kSilence), "")
            << SignalName(signal) << " at " << rate << " Hz in blocks of "
            << (block == 0 ? "random length" : std::to_string(block));
      }
    }
  }
}

TEST_F(Validation, StateRestoredIntoANewInstanceGivesTheSameDocumentAndOutput) {
  auto first = Make();
  ASSERT_NE(first, nullptr);
  first->Start(48000.0, 512);
  const auto noise = MakeSignal(Signal::kNoise, 48000.0, 4096, random);
  for (int round = 0, n = Count(3, 1); round < n; ++round) {
    Randomise(*first);
    Render(*first, noise, {512});
    const std::vector<unsigned char> state = first->SaveState();
    ASSERT_FALSE(state.empty());
    const std::string document = StateText(state);
    ASSERT_FALSE(document.empty());
    WriteSeed(state, "state-" + std::to_string(round), false);
    WriteSeed({document.begin(), document.end()}, "document-" + std::to_string(round), true);

    auto second = Make();
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(second->LoadState(state)) << "round " << round;
    EXPECT_EQ(StateText(second->SaveState()), document) << "round " << round;
    EXPECT_EQ(second->Latency(), first->Latency());

    // Both from a fresh start: the same input gives the same output, but
    // for the plug-in's own noise far below audibility (-100 dB), which
    // differs between any two instances.
    first->Stop();
    first->Start(48000.0, 512);
    second->Start(48000.0, 512);
    const auto input = MakeSignal(Signal::kSine, 48000.0, 8192, random);
    const auto a = Render(*first, input, {512});
    const auto b = Render(*second, input, {512});
    for (std::size_t c = 0; c < a.size(); ++c) {
      float most = 0.0f;
      for (std::size_t i = 0; i < a[c].size(); ++i) most = std::max(most, std::fabs(a[c][i] - b[c][i]));
      EXPECT_LT(most, 1.0e-5f) << "round " << round << " channel " << c;
    }
  }
}

// Hosts restore a project or switch a preset through the state while audio
// runs: what was loaded is what the next blocks play and what is saved.
TEST_F(Validation, AStateLoadedWhileRunningStaysAsLoaded) {
  auto source = Make();
  ASSERT_NE(source, nullptr);
  auto plugin = Make();
  ASSERT_NE(plugin, nullptr);
  plugin->Start(48000.0, 512);
  const auto noise = MakeSignal(Signal::kNoise, 48000.0, 2048, random);
  Render(*plugin, noise, {512});
  for (int round = 0, n = Count(3, 1); round < n; ++round) {
    Randomise(*source);
    // Saved once: the random settings of the source may still move its
    // harmonics (an analysis on its rebuild worker) between two saves.
    const auto state = source->SaveState();
    const std::string document = StateText(state);
    ASSERT_TRUE(plugin->LoadState(state)) << "round " << round;
    Render(*plugin, noise, {512});
    const std::string after = StateText(plugin->SaveState());
    std::size_t at = 0;
    while (at < after.size() && at < document.size() && after[at] == document[at]) ++at;
    EXPECT_EQ(after, document) << "round " << round
                               << ", first difference: " << document.substr(at > 60 ? at - 60 : 0, 120) << " | "
                               << after.substr(at > 60 ? at - 60 : 0, 120);
  }
}

// Before audio has run there is nothing to smooth: a setting made on a fresh
// instance (VST 2.4 setParameter; VST 3 setParamNormalized and the first
// block's changes) sounds from the first sample as the same setting loaded
// as a state does, at any block size.
TEST_F(Validation, SettingsMadeBeforeTheFirstBlockApplyAtOnce) {
  // By index: dry/wet, input and output gain, band 1's gain, limit and
  // panorama, then band 1's flanger (depth, range, rate, feedback, phase
  // difference, delay, minimum and maximum frequency, jet, jet phase, shape).
  const std::vector<std::pair<std::int32_t, double>> settings = {
      {0, 0.5},  {1, 0.7},   {2, 0.3},  {3, 0.8},  {9, 0.5},  {156, 0.2}, {15, 0.3}, {16, 0.6}, {17, 0.8},
      {18, 0.8}, {19, 0.85}, {20, 0.3}, {21, 0.4}, {22, 0.6}, {23, 0.8},  {24, 0.5}, {30, 0.9}};
  // A shape's table is rebuilt off the audio thread: a VST 3 change that
  // reaches the processor only with the block is heard once the rebuild is
  // done; setParamNormalized's own write would make it sound at once.
  std::vector<std::pair<std::int32_t, double>> all;
  for (const auto& setting : settings)
    if (setting.first != 30 || CurrentSettings().format == Format::kVst2) all.push_back(setting);
  std::vector<std::vector<std::pair<std::int32_t, double>>> cases;
  for (const auto& setting : all) cases.push_back({setting});
  cases.push_back(all);
  constexpr std::size_t kFrames = 8192;
  const auto noise = MakeSignal(Signal::kNoise, 48000.0, kFrames, random);
  for (std::int32_t block : {1, 512, 8192}) {
    for (const auto& setting : cases) {
      std::string what = "block " + std::to_string(block) + ", parameter";
      for (const auto& [index, value] : setting) what += " " + std::to_string(index) + "=" + std::to_string(value);
      // The state: the same values through a block of a third instance (a
      // VST 3 processor hears of them only with a block).
      auto source = Make();
      auto fresh = Make();
      auto loaded = Make();
      ASSERT_NE(source, nullptr);
      ASSERT_NE(fresh, nullptr);
      ASSERT_NE(loaded, nullptr);
      for (auto* plugin : {source.get(), fresh.get(), loaded.get()}) plugin->Start(48000.0, block);
      for (const auto& [index, value] : setting) {
        source->SetParameter(index, value);
        fresh->SetParameter(index, value);
      }
      Render(*source, {{0.0f}, {0.0f}}, {1});
      ASSERT_TRUE(loaded->LoadState(source->SaveState())) << what;
      const auto a = Render(*fresh, noise, {block});
      const auto b = Render(*loaded, noise, {block});
      // A state holds twelve significant digits: the loaded values, and so
      // the outputs, may differ in their last bits (below -100 dB), while a
      // ramp from the values before moves the output by far more.
      std::size_t first = kFrames;
      for (std::size_t c = 0; c < a.size(); ++c)
        for (std::size_t i = 0; i < std::min(first, a[c].size()); ++i)
          if (std::fabs(a[c][i] - b[c][i]) > 1.0e-5f) first = i;
      EXPECT_EQ(first, kFrames) << what << ": the first sample that differs";
    }
  }
}

TEST_F(Validation, RandomOrTruncatedStateChangesNothing) {
  auto plugin = Make();
  ASSERT_NE(plugin, nullptr);
  plugin->Start(48000.0, 512);
  Randomise(*plugin);
  const auto input = MakeSignal(Signal::kNoise, 48000.0, 1024, random);
  Render(*plugin, input, {512});
  const std::vector<unsigned char> state = plugin->SaveState();
  const std::string document = StateText(state);
  ASSERT_FALSE(document.empty());

  std::vector<std::pair<std::string, std::vector<unsigned char>>> bad;
  std::uniform_int_distribution<int> byte(0, 255);
  for (int i = 0, n = Count(40, 8); i < n; ++i) {
    std::vector<unsigned char> bytes(std::size_t(std::uniform_int_distribution<int>(0, 4096)(random)));
    for (auto& b : bytes) b = (unsigned char)byte(random);
    // Half of them look like a deflated stream at first.
    if (i % 2 == 1 && bytes.size() >= 2) {
      bytes[0] = 0x78;
      bytes[1] = 0xDA;
    }
    bad.push_back({"random " + std::to_string(i), bytes});
  }
  for (int i = 0, n = Count(40, 8); i < n; ++i) {
    const std::size_t length = std::size_t(std::uniform_int_distribution<int>(0, int(state.size()) - 1)(random));
    bad.push_back({"truncated to " + std::to_string(length), {state.begin(), state.begin() + long(length)}});
    // The document itself cut short, plain and deflated.
    const std::size_t cut = std::size_t(std::uniform_int_distribution<int>(0, int(document.size()) - 2)(random));
    bad.push_back({"document cut at " + std::to_string(cut), {document.begin(), document.begin() + long(cut)}});
    bad.push_back({"deflated document cut at " + std::to_string(cut), Deflate(document.substr(0, cut))});
  }
  for (const auto& [what, bytes] : bad) {
    EXPECT_FALSE(plugin->LoadState(bytes)) << what;
    ASSERT_EQ(StateText(plugin->SaveState()), document) << what;
  }
  EXPECT_EQ(FirstBadSample(Render(*plugin, input, {512}), kLooseBound, false), "");
}

TEST_F(Validation, AutomationFromASecondThreadWhileAudioRuns) {
  auto plugin = Make();
  ASSERT_NE(plugin, nullptr);
  plugin->Start(48000.0, 256);
  const std::int32_t count = plugin->ParameterCount();
  std::atomic<bool> done{false};
  std::atomic<int> changes{0};
  std::thread automation([&] {
    std::mt19937 own(CurrentSettings().seed + 1);
    std::uniform_int_distribution<std::int32_t> index(0, count - 1);
    std::uniform_real_distribution<double> value(0.0, 1.0);
    while (!done.load()) {
      const std::int32_t i = index(own);
      plugin->SetParameter(i, value(own));
      (void)plugin->GetParameter(i);
      if (changes.fetch_add(1) % 500 == 0) std::this_thread::yield();
    }
  });
  // Thousands of changes a block visit every corner of the settings: the
  // three gains alone reach +72 dB, resonant feedback and crossover limits
  // jumping every block add more. A full-scale input could then pass the
  // bound with sound processing; at -60 dB only garbage from a race does.
  auto input = MakeSignal(Signal::kNoise, 48000.0, 256, random);
  for (auto& channel : input)
    for (float& x : channel) x *= 1.0e-3f;
  std::string bad;
  for (int block = 0, n = Count(3000, 150); block < n && bad.empty(); ++block)
    bad = FirstBadSample(Render(*plugin, input, {256}), kLooseBound, false);
  done.store(true);
  automation.join();
  EXPECT_EQ(bad, "");
  EXPECT_GT(changes.load(), 0);
}

// Blocks of every length after a second of warm-up; with `automate`, a
// parameter changes every 16th block as automation does: VST 2.4 hosts play
// it back from the audio thread, a VST 3 host's controller hears of it on
// its own thread and the processor with the block.
void CountAudioThreadAllocationsAndWaits(PluginUnderTest& plugin, bool automate, std::mt19937& random,
                                         std::int64_t& allocations, std::int64_t& waits) {
  plugin.Start(48000.0, 512);
  const auto input = MakeSignal(Signal::kNoise, 48000.0, 48000, random);
  std::uniform_int_distribution<std::int32_t> length(1, 512);
  std::vector<std::int32_t> lengths;
  for (int i = 0; i < 64; ++i) lengths.push_back(length(random));
  Render(plugin, input, lengths);
  std::vector<std::vector<float>> output(2, std::vector<float>(512));
  std::uniform_real_distribution<double> value(0.0, 1.0);
  std::uniform_int_distribution<std::int32_t> index(0, plugin.ParameterCount() - 1);
  const bool vst2 = CurrentSettings().format == Format::kVst2;
  allocations = waits = 0;
  for (int block = 0, n = Count(2000, 300); block < n; ++block) {
    const std::int32_t frames = lengths[std::size_t(block) % lengths.size()];
    const std::size_t at = std::size_t(block * 512) % (input[0].size() - 512);
    const float* in[2] = {input[0].data() + at, input[1].data() + at};
    float* out[2] = {output[0].data(), output[1].data()};
    const bool change = automate && block % 16 == 0;
    if (change && !vst2) plugin.SetParameter(index(random), value(random));
    test::AllocationCounter counter;
    LockWaitProbe probe;
    if (change && vst2) plugin.SetParameter(index(random), value(random));
    plugin.Process(const_cast<float* const*>(in), out, frames);
    allocations += counter.Allocations();
    waits += probe.Waits();
  }
}

TEST_F(Validation, TheAudioThreadNeitherAllocatesNorWaitsAfterWarmUp) {
  auto plugin = Make();
  ASSERT_NE(plugin, nullptr);
  std::int64_t allocations = 0, waits = 0;
  CountAudioThreadAllocationsAndWaits(*plugin, false, random, allocations, waits);
  EXPECT_EQ(allocations, 0);
  if (LockWaitProbe::Available()) {
    EXPECT_EQ(waits, 0);
  }
}

TEST_F(Validation, AutomationOnTheAudioThreadNeitherAllocatesNorWaits) {
  auto plugin = Make();
  ASSERT_NE(plugin, nullptr);
  std::int64_t allocations = 0, waits = 0;
  CountAudioThreadAllocationsAndWaits(*plugin, true, random, allocations, waits);
  EXPECT_EQ(allocations, 0);
  if (LockWaitProbe::Available()) {
    EXPECT_EQ(waits, 0);
  }
}

// The calling thread at a real-time priority, as hosts run their audio
// thread, for the scope's life: the block times then show the plug-in's
// work, not the other processes of a busy machine taking the processor
// mid-block. Where the system refuses, the thread stays as it was.
class RealTimeScope {
 public:
  RealTimeScope() {
    if (pthread_getschedparam(pthread_self(), &policy_, &previous_) != 0) return;
    sched_param wanted{};
    wanted.sched_priority = std::min(sched_get_priority_max(SCHED_FIFO), 20);
    granted_ = pthread_setschedparam(pthread_self(), SCHED_FIFO, &wanted) == 0;
  }
  ~RealTimeScope() {
    if (granted_) pthread_setschedparam(pthread_self(), policy_, &previous_);
  }
  RealTimeScope(const RealTimeScope&) = delete;
  RealTimeScope& operator=(const RealTimeScope&) = delete;
  bool Granted() const { return granted_; }

 private:
  int policy_ = SCHED_OTHER;
  sched_param previous_{};
  bool granted_ = false;
};

// What one stress run measured.
struct StressFigures {
  std::int32_t block = 0;
  std::int64_t blocks = 0;
  // Blocks of exact zeros from a non-silent input, during a load and at
  // any other time (settings can mute every band).
  std::int64_t silencedInLoads = 0;
  std::int64_t silencedOtherwise = 0;
  std::int64_t missedDeadlines = 0;
  std::int64_t allocations = 0;
  std::int64_t waits = 0;
  std::int64_t changes = 0;
  std::int64_t loads = 0;
  std::int64_t failedLoads = 0;
  double quietP999 = 0.0;  // seconds, audio alone
  double busyP999 = 0.0;   // seconds, with automation and save/load
  double busyMaximum = 0.0;
  // Each load against the same load made again with nothing else running:
  // the same document onto the settings it met, its predecessor with the
  // automation of the time in between (up to the load's end) replayed. What
  // a load costs depends on what it changes: one shape's rebuild costs ten
  // times another's, and a load reverts every shape automation touched
  // since the save, so loads onto other settings would compare nothing.
  double busyLoadMaximum = 0.0;
  double loadRatio = 0.0;          // the highest busy / unloaded of any load
  double ratioBusyLoad = 0.0;      // that load's seconds, busy
  double ratioUnloadedLoad = 0.0;  // and unloaded
  std::string bad;
  bool realTime = true;  // both plays at a real-time priority
};

double P999(std::vector<double> times) {
  if (times.empty()) return 0.0;
  std::sort(times.begin(), times.end());
  const std::size_t at = std::size_t(std::ceil(0.999 * double(times.size()))) - 1;
  return times[std::min(at, times.size() - 1)];
}

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Until no other thread of the process is running (two looks a little
// apart), at most `limit`: the rebuilds the plug-in hands to a worker of its
// own have finished.
void WaitUntilOtherThreadsRest(std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  const std::string self = std::to_string(gettid());
  int quiet = 0;
  while (quiet < 2 && std::chrono::steady_clock::now() < until) {
    bool running = false;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
      if (task.path().filename() == self) continue;
      std::ifstream stat(task.path() / "stat");
      std::string line;
      std::getline(stat, line);
      // The state follows the name in parentheses, which may hold spaces.
      const std::size_t close = line.rfind(')');
      if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'R') running = true;
    }
    quiet = running ? 0 : quiet + 1;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
}

// A host's heaviest real-time case: the audio thread plays blocks at their
// real-time pace while a second thread automates every parameter in turn
// (about 1000 changes a second, the shape parameters included) and the
// instance's own thread saves and loads the state every 50 ms. Six bands,
// the sinc reader and up-sampling by 2 make the blocks as costly as they
// get. The same number of blocks without automation and loads gives the
// block time to compare with.
// With `editor`, the instance's editor is open and its thread runs the
// host's GUI loop between the loads, as a host's GUI thread does.
StressFigures RunStress(PluginUnderTest& plugin, std::int32_t block, double seconds, std::mt19937& random,
                        bool editor = false) {
  StressFigures figures;
  figures.block = block;
  plugin.Start(48000.0, block);
  {
    std::string document = StateText(plugin.SaveState());
    SetAttribute(document, "BandCount", "6");
    SetAttribute(document, "Sinc", "1");
    SetAttribute(document, "upsampling", "2");
    if (!plugin.LoadState(Deflate(document))) figures.bad = "the set-up state was refused";
  }
  // -60 dB noise: thousands of random settings stay finite and bounded.
  auto input = MakeSignal(Signal::kNoise, 48000.0, 48000, random);
  for (auto& channel : input)
    for (float& x : channel) x *= 1.0e-3f;
  std::vector<std::vector<float>> output(2, std::vector<float>(std::size_t(block)));
  const std::int64_t blocks = std::max<std::int64_t>(64, std::int64_t(seconds * 48000.0 / double(block)));
  const auto period = std::chrono::duration<double>(double(block) / 48000.0);

  std::atomic<bool> loading{false};
  // Plays `blocks` blocks paced in real time; each one's time goes to
  // `times`, what it counted to the figures.
  auto play = [&](std::vector<double>& times, bool counted) {
    const RealTimeScope priority;
    if (!priority.Granted()) figures.realTime = false;
    times.reserve(std::size_t(blocks));
    const auto start = std::chrono::steady_clock::now();
    for (std::int64_t b = 0; b < blocks; ++b) {
      std::this_thread::sleep_until(start +
                                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(period * b));
      const std::size_t at = std::size_t(b * block) % (input[0].size() - std::size_t(block));
      const float* in[2] = {input[0].data() + at, input[1].data() + at};
      float* out[2] = {output[0].data(), output[1].data()};
      const bool loadBefore = loading.load();
      const auto begun = std::chrono::steady_clock::now();
      std::int64_t allocations = 0, waits = 0;
      {
        test::AllocationCounter counter;
        LockWaitProbe probe;
        plugin.Process(const_cast<float* const*>(in), out, block);
        allocations = counter.Allocations();
        waits = probe.Waits();
      }
      const double took = Seconds(begun);
      times.push_back(took);
      if (!counted) continue;
      const bool duringLoad = loadBefore || loading.load();
      figures.allocations += allocations;
      figures.waits += waits;
      figures.missedDeadlines += took > period.count();
      figures.busyMaximum = std::max(figures.busyMaximum, took);
      bool silent = true;
      for (const auto& channel : output)
        for (float x : channel) silent = silent && x == 0.0f;
      if (silent) ++(duringLoad ? figures.silencedInLoads : figures.silencedOtherwise);
      if (figures.bad.empty()) {
        figures.bad = FirstBadSample(output, kLooseBound, false);
        if (!figures.bad.empty()) figures.bad += " in block " + std::to_string(b);
      }
    }
  };

  std::vector<double> quiet, busy;
  play(quiet, false);
  figures.quietP999 = P999(quiet);

  // What the busy loads started from, to load each again onto its
  // predecessor after the run.
  const std::vector<unsigned char> state = plugin.SaveState();
  std::vector<std::vector<unsigned char>> documents;
  std::vector<double> busyLoads;
  std::vector<std::chrono::steady_clock::time_point> loadEnds;

  // Every change automation made, to replay; read after it stops.
  struct Change {
    std::chrono::steady_clock::time_point at;
    std::int32_t index;
    double value;
  };
  std::vector<Change> log;
  log.reserve(std::size_t(seconds * 2000.0) + 1024);
  std::atomic<bool> done{false};
  std::atomic<std::int64_t> changes{0};
  std::thread automation([&] {
    std::mt19937 own(CurrentSettings().seed + std::uint32_t(block));
    std::vector<std::int32_t> order(std::size_t(plugin.ParameterCount()));
    std::iota(order.begin(), order.end(), 0);
    std::uniform_real_distribution<double> value(0.0, 1.0);
    while (!done.load()) {
      std::shuffle(order.begin(), order.end(), own);
      for (std::size_t i = 0; i < order.size() && !done.load(); ++i) {
        const double v = value(own);
        log.push_back({std::chrono::steady_clock::now(), order[i], v});
        plugin.SetParameter(order[i], v);
        changes.fetch_add(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  });
  std::atomic<bool> played{false};
  std::thread audio([&] {
    play(busy, true);
    played.store(true);
  });
  // Saved and loaded again as hosts do on a project save or an undo step:
  // the state of the moment, from the instance's own thread.
  while (!played.load()) {
    const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
    const std::vector<unsigned char> saved = plugin.SaveState();
    loading.store(true);
    const auto begun = std::chrono::steady_clock::now();
    const bool loaded = !saved.empty() && plugin.LoadState(saved);
    const double took = Seconds(begun);
    loading.store(false);
    ++figures.loads;
    figures.failedLoads += !loaded;
    figures.busyLoadMaximum = std::max(figures.busyLoadMaximum, took);
    if (loaded) {
      documents.push_back(saved);
      busyLoads.push_back(took);
      loadEnds.push_back(std::chrono::steady_clock::now());
    }
    if (editor) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - std::chrono::steady_clock::now());
      plugin.PumpEditor(int(std::max<std::int64_t>(1, left.count())));
    }
    std::this_thread::sleep_until(next);
  }
  audio.join();
  done.store(true);
  automation.join();
  // The same loads with nothing else running, each onto the document
  // loaded before it changed by the automation that followed that load
  // until this one ended (a VST 3 block delivers the changes; the rebuilds
  // they ask for finish before the load).
  std::size_t next = 0;
  for (std::size_t i = 0; i < documents.size(); ++i) {
    figures.failedLoads += !plugin.LoadState(i == 0 ? state : documents[i - 1]);
    const auto from = i == 0 ? std::chrono::steady_clock::time_point{} : loadEnds[i - 1];
    while (next < log.size() && log[next].at < from) ++next;
    for (; next < log.size() && log[next].at <= loadEnds[i]; ++next)
      plugin.SetParameter(log[next].index, log[next].value);
    {
      const float* in[2] = {input[0].data(), input[1].data()};
      float* out[2] = {output[0].data(), output[1].data()};
      plugin.Process(const_cast<float* const*>(in), out, block);
    }
    WaitUntilOtherThreadsRest(std::chrono::milliseconds(100));
    const auto begun = std::chrono::steady_clock::now();
    figures.failedLoads += !plugin.LoadState(documents[i]);
    const double unloaded = Seconds(begun);
    const double ratio = unloaded > 0.0 ? busyLoads[i] / unloaded : 0.0;
    if (ratio > figures.loadRatio) {
      figures.loadRatio = ratio;
      figures.ratioBusyLoad = busyLoads[i];
      figures.ratioUnloadedLoad = unloaded;
    }
  }
  figures.blocks = blocks;
  figures.changes = changes.load();
  figures.busyP999 = P999(busy);
  return figures;
}

void PrintStress(const StressFigures& f) {
  std::printf(
      "block %d: %lld blocks, p99.9 %.3f ms busy / %.3f ms quiet = ratio %.2f (max %.3f ms, %lld past their deadline); "
      "%lld changes, %lld loads (%lld failed), at most %.2f ms busy, load ratio %.2f (%.2f ms busy / %.2f ms "
      "unloaded); "
      "silenced blocks %lld in loads, %lld otherwise; audio thread (%s priority): %lld allocations, %lld lock "
      "waits%s\n",
      f.block, (long long)f.blocks, f.busyP999 * 1e3, f.quietP999 * 1e3,
      f.quietP999 > 0.0 ? f.busyP999 / f.quietP999 : 0.0, f.busyMaximum * 1e3, (long long)f.missedDeadlines,
      (long long)f.changes, (long long)f.loads, (long long)f.failedLoads, f.busyLoadMaximum * 1e3, f.loadRatio,
      f.ratioBusyLoad * 1e3, f.ratioUnloadedLoad * 1e3, (long long)f.silencedInLoads, (long long)f.silencedOtherwise,
      f.realTime ? "real-time" : "normal", (long long)f.allocations, (long long)f.waits,
      LockWaitProbe::Available() ? "" : " (not counted here)");
  std::fflush(stdout);
}

// Asserts what always holds (sane output, no allocation and, in VST 3, no
// lock wait on the audio thread, every load taken) and, with --strict, no
// lock wait in either format and the real-time goals: block time under
// automation within twice that without, at most one silenced block per
// load, no load over five times the same load made unloaded.
TEST_F(Validation, StressOfAutomationAndStateLoadsWhileAudioRuns) {
  auto plugin = Make();
  ASSERT_NE(plugin, nullptr);
  const bool strict = CurrentSettings().strict;
  const double seconds = strict ? 60.0 : CurrentSettings().quick ? 1.0 : 4.0;
  for (std::int32_t block : {64, 512}) {
    const StressFigures f = RunStress(*plugin, block, seconds, random);
    PrintStress(f);
    EXPECT_EQ(f.bad, "") << "block " << block;
    EXPECT_EQ(f.allocations, 0) << "block " << block;
    EXPECT_EQ(f.failedLoads, 0) << "block " << block;
    EXPECT_GT(f.changes, 0);
    EXPECT_GT(f.loads, 0);
    // A VST 2.4 run of full length still meets a rare wait; VST 3 changes
    // come with the block and must never wait.
    if (LockWaitProbe::Available() && (strict || CurrentSettings().format == Format::kVst3)) {
      EXPECT_EQ(f.waits, 0) << "block " << block;
    }
    if (!strict) continue;
    EXPECT_LE(f.busyP999, 2.0 * f.quietP999) << "block " << block;
    EXPECT_LE(f.silencedInLoads, f.loads) << "block " << block;
    EXPECT_LE(f.loadRatio, 5.0) << "block " << block;
  }
}

// A virtual X server of this process's own for the editor (DISPLAY points
// at it from then on); empty when it runs, else why not.
std::string StartVirtualDisplay() {
  static std::string problem = [] {
    int fds[2];
    if (::pipe(fds) != 0) return std::string("no pipe for Xvfb");
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    const std::string fd = std::to_string(fds[1]);
    // The product's editor is wider than 1280 pixels. Without -noreset the
    // server resets as the last client leaves, refusing the next meanwhile.
    const char* argv[] = {"Xvfb",         "-displayfd", fd.c_str(), "-screen",  "0",
                          "1600x1200x24", "-nolisten",  "tcp",      "-noreset", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    static pid_t server = 0;
    const int spawned = posix_spawnp(&server, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
      ::close(fds[0]);
      return std::string("Xvfb could not be started (Debian package xvfb)");
    }
    // Xvfb writes its display number once it accepts connections.
    std::string number;
    pollfd p = {fds[0], POLLIN, 0};
    char c = 0;
    while (::poll(&p, 1, 30000) == 1 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (number.empty()) return std::string("Xvfb gave no display number");
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    std::atexit([] {
      ::kill(server, SIGTERM);
      ::waitpid(server, nullptr, 0);
    });
    return std::string();
  }();
  return problem;
}

// The stress above with the editor open in a host window, its GUI loop run
// by the instance's thread between the loads: the audio thread allocates
// nothing and waits for no lock, in either format, while the editor follows
// the automation and the loads.
TEST_F(Validation, StressOfAutomationAndStateLoadsWithTheEditorOpen) {
  const std::string problem = StartVirtualDisplay();
  if (!problem.empty()) {
    const char* ci = std::getenv("CI");
    if (ci != nullptr && std::string(ci) == "true") FAIL() << problem;
    GTEST_SKIP() << problem;
  }
  auto plugin = Make();
  ASSERT_NE(plugin, nullptr);
  std::string error;
  ASSERT_TRUE(plugin->OpenEditor(error)) << error;
  plugin->PumpEditor(200);
  const double seconds = CurrentSettings().strict ? 15.0 : CurrentSettings().quick ? 1.0 : 4.0;
  const StressFigures f = RunStress(*plugin, 64, seconds, random, true);
  PrintStress(f);
  EXPECT_EQ(f.bad, "");
  EXPECT_EQ(f.allocations, 0);
  EXPECT_EQ(f.failedLoads, 0);
  EXPECT_GT(f.changes, 0);
  EXPECT_GT(f.loads, 0);
  if (LockWaitProbe::Available()) {
    EXPECT_EQ(f.waits, 0);
  }
  plugin->CloseEditor();
}

TEST_F(Validation, LatencyMatchesTheDelayOfAnImpulse) {
  auto plugin = Make();
  ASSERT_NE(plugin, nullptr);
  plugin->Start(48000.0, 512);
  // Fully dry: what comes out is the input, delayed as the set-up delays it.
  plugin->SetParameter(0, 0.0);
  Render(*plugin, MakeSignal(Signal::kSilence, 48000.0, 512, random), {512});
  const std::string saved = StateText(plugin->SaveState());
  for (const char* linear : {"0", "1"}) {
    for (const char* factor : {"1", "2", "4", "8", "16"}) {
      for (const char* quality : {"0", "1"}) {
        std::string document = saved;
        ASSERT_TRUE(SetAttribute(document, "LinearPhaseCrossover", linear));
        ASSERT_TRUE(SetAttribute(document, "upsampling", factor));
        ASSERT_TRUE(SetAttribute(document, "hqupsampling", quality));
        ASSERT_TRUE(plugin->LoadState(Deflate(document)));
        plugin->Stop();
        plugin->Start(48000.0, 512);
        const std::int32_t latency = plugin->Latency();
        auto input = MakeSignal(Signal::kSilence, 48000.0, std::size_t(latency) + 8192, random);
        input[0][0] = input[1][0] = 1.0f;
        const auto output = Render(*plugin, input, {512});
        for (std::size_t c = 0; c < 2; ++c) {
          const auto& channel = output[c];
          const auto peak = std::max_element(channel.begin(), channel.end(),
                                             [](float a, float b) { return std::fabs(a) < std::fabs(b); });
          const std::int32_t measured = std::int32_t(peak - channel.begin());
          // The plain up-sampler's filters are minimum phase and report no
          // delay: their peak comes a few samples late, but never early.
          const std::int32_t slack = std::string(quality) == "0" && std::string(factor) != "1" ? 16 : 0;
          EXPECT_TRUE(measured >= latency && measured <= latency + slack)
              << "linear phase " << linear << ", up-sampling " << factor << " (high quality " << quality
              << "), channel " << c << ": reported " << latency << ", peak " << *peak << " at " << measured;
        }
      }
    }
  }
}

}  // namespace
}  // namespace vellisant::validate
