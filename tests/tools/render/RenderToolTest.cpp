// The render tool as a user runs it, through the small test effect (its
// gain at the default 0.5 passes the signal unchanged: output = input x 2 x
// 0.5): what it reads of each kind of WAV file, what it says about it, the
// file it writes as two readers see it, and its refusals.
#include "host/WavFile.h"
#include "tools/WavImage.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace vellisant::test;
using vellisant::tools::ReadWav;
using vellisant::tools::WavAudio;
using vellisant::tools::WavFileInfo;

struct ProgramRun {
  int status = -1;  // the exit code, -1 when the program did not end normally
  std::string out, err;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Starts a program (looked up in PATH) in `cwd` (empty: ours) with its
// output into `outPath` and its errors into `errPath`; -1 when it fails.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& outPath, const std::string& errPath,
            const std::string& cwd = "") {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Waits for it; `usage` gets its own resource use.
ProgramRun Finish(pid_t pid, const std::string& outPath, const std::string& errPath, rusage* usage = nullptr) {
  ProgramRun run;
  rusage own{};
  int status = 0;
  if (pid > 0 && ::wait4(pid, &status, 0, &own) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  if (usage != nullptr) *usage = own;
  run.out = Slurp(outPath);
  run.err = Slurp(errPath);
  return run;
}

// Runs a program with its output and errors caught in `folder`.
ProgramRun RunProgram(const std::vector<std::string>& argv, const std::string& folder, const std::string& cwd = "",
                      rusage* usage = nullptr) {
  const std::string outPath = folder + "/program.out", errPath = folder + "/program.err";
  return Finish(Spawn(argv, outPath, errPath, cwd), outPath, errPath, usage);
}

bool InCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::strcmp(ci, "true") == 0;
}

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  const std::string list = path != nullptr ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= list.size();) {
    std::size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    if (::access((list.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

class RenderToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = ::testing::TempDir() + "render-tool-" + test->name() + "-" + std::to_string(::getpid());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = folder_ + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
  }
  static std::vector<std::string> RenderCommand(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {VELLISANT_RENDER_FILE, "--plugin", VELLISANT_FAKE_VST2_FILE});
    return arguments;
  }
  ProgramRun Render(std::vector<std::string> arguments, const std::string& cwd = "", rusage* usage = nullptr) {
    return RunProgram(RenderCommand(std::move(arguments)), folder_, cwd, usage);
  }
  // The names in a folder.
  static std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
  }

  std::string folder_;
};

struct InputCase {
  const char* name;
  std::string image;
  std::vector<std::vector<float>> expected;  // the two output channels
  std::string notes;                         // what it says on its error output, "IN" for the input's path
  std::string peak;                          // its last line
};

// 16-bit stereo frames, left k/32768 and right -k/32768 for k = 0, 1, 2, ...
std::string Ramp16(std::size_t frames) {
  std::string data;
  for (std::size_t k = 0; k < frames; ++k) data += S16(static_cast<int>(k % 16384)) + S16(-static_cast<int>(k % 16384));
  return data;
}
std::vector<std::vector<float>> RampChannels(std::size_t frames) {
  std::vector<std::vector<float>> channels(2);
  for (std::size_t k = 0; k < frames; ++k) {
    channels[0].push_back(static_cast<float>(k % 16384) / 32768.0f);
    channels[1].push_back(-static_cast<float>(k % 16384) / 32768.0f);
  }
  return channels;
}

std::vector<InputCase> InputCases() {
  std::string eight;
  for (int c = 0; c < 8; ++c) eight += S16((c + 1) * 0x800);  // one frame: channel c at (c + 1)/16
  constexpr std::uint32_t kLie = 0xFFFFFF00u;                 // almost 4 GB
  return {
      {"stereo 16-bit",
       WavImage(kWavPcm, 2, 44100, 16, S16(0x4000) + S16(-0x8000) + S16(-0x2000) + S16(0x1000)),
       {{0.5f, -0.25f}, {-1.0f, 0.125f}},
       "",
       "peak +0.0 dBFS, no sample above 0 dBFS"},
      {"mono",
       WavImage(kWavPcm, 1, 44100, 16, S16(0x2000) + S16(-0x1000)),
       {{0.25f, -0.125f}, {0.25f, -0.125f}},
       "vellisant-render: the mono input feeds inputs 1 and 2\n",
       "peak -12.0 dBFS, no sample above 0 dBFS"},
      {"eight channels",
       WavImage(kWavPcm, 8, 44100, 16, eight),
       {{1.0f / 16}, {2.0f / 16}},
       "vellisant-render: channels 3 to 8 of the input are dropped: the plug-in takes 2 input channels\n",
       "peak -18.1 dBFS, no sample above 0 dBFS"},
      {"8-bit",
       WavImage(kWavPcm, 2, 44100, 8, U8(0xC0) + U8(0x00) + U8(0x80) + U8(0xFF)),
       {{0.5f, 0.0f}, {-1.0f, 127.0f / 128}},
       "",
       "peak +0.0 dBFS, no sample above 0 dBFS"},
      {"24-bit",
       WavImage(kWavPcm, 2, 44100, 24, S24(0x400000) + S24(-0x800000) + S24(-1) + S24(0x200000)),
       {{0.5f, -1.0f / 8388608}, {-1.0f, 0.25f}},
       "",
       "peak +0.0 dBFS, no sample above 0 dBFS"},
      // Float samples beyond full scale are kept, and counted.
      {"float 32-bit",
       WavImage(kWavFloat, 2, 44100, 32, F32(0.25f) + F32(-1.5f) + F32(2.0f) + F32(0.0f)),
       {{0.25f, 2.0f}, {-1.5f, 0.0f}},
       "",
       "peak +6.0 dBFS, 2 of 4 samples above 0 dBFS (kept as they are, not clipped)"},
      {"float 64-bit",
       WavImage(kWavFloat, 2, 44100, 64, F64(0.125) + F64(-3.0)),
       {{0.125f}, {-3.0f}},
       "",
       "peak +9.5 dBFS, 1 of 2 samples above 0 dBFS (kept as they are, not clipped)"},
      {"extensible float",
       WavImage(kWavExtensible, 2, 44100, 32, F32(0.75f) + F32(-0.5f), std::nullopt, kWavFloat),
       {{0.75f}, {-0.5f}},
       "",
       "peak -2.5 dBFS, no sample above 0 dBFS"},
      {"extensible 24-bit",
       WavImage(kWavExtensible, 2, 44100, 24, S24(-0x400000) + S24(0x100000), std::nullopt, kWavPcm),
       {{-0.5f}, {0.125f}},
       "",
       "peak -6.0 dBFS, no sample above 0 dBFS"},
      // 8 frames announced, 3 and a half there.
      {"truncated", WavImage(kWavPcm, 2, 44100, 16, Ramp16(3) + S16(7), 32), RampChannels(3),
       "vellisant-render: IN is shorter than its header says: 14 bytes of audio data of the 32 announced (3 of 8 "
       "frames read)\n",
       "peak -84.3 dBFS, no sample above 0 dBFS"},
      {"lying header", WavImage(kWavPcm, 2, 44100, 16, Ramp16(50000), kLie), RampChannels(50000),
       "vellisant-render: IN is shorter than its header says: 200000 bytes of audio data of the 4294967040 announced "
       "(50000 of 1073741760 frames read)\n",
       "peak -6.0 dBFS, no sample above 0 dBFS"},
  };
}

TEST_F(RenderToolTest, ReadsEachKindOfWavFileAndSaysWhatItMadeOfIt) {
  for (const InputCase& c : InputCases()) {
    SCOPED_TRACE(c.name);
    const std::string in = Write("in.wav", c.image), out = folder_ + "/out.wav";
    const ProgramRun run = Render({in, out});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string notes = c.notes;
    if (const auto at = notes.find("IN"); at != std::string::npos) notes.replace(at, 2, in);
    // The notes, then the effect's name and the summary, all on the error
    // output: the standard output is left to the WAV data.
    const std::size_t frames = c.expected[0].size();
    const std::string summary = "rendered " + in + " (" + std::to_string(frames) +
                                " frames, 2 channels, 44100 Hz) into " + out + "\n" + c.peak + "\n";
    ASSERT_GT(run.err.size(), summary.size()) << run.err;
    EXPECT_EQ(run.err.substr(run.err.size() - summary.size()), summary);
    const std::size_t nameLine = run.err.rfind('\n', run.err.size() - summary.size());
    EXPECT_EQ(run.err.substr(0, nameLine == std::string::npos ? 0 : nameLine + 1), notes);
    EXPECT_EQ(run.out, "");
    WavAudio back;
    std::string error;
    ASSERT_TRUE(ReadWav(out, back, error)) << error;
    EXPECT_EQ(back.sampleRate, 44100.0);
    EXPECT_EQ(back.channels, c.expected);
  }
}

// The float form with its 18-byte fmt chunk (extension size 0) and a fact
// chunk, as the format defines it; our reader and sox both take it, sox
// without a warning.
TEST_F(RenderToolTest, WritesTheFloatFormBothReadersTakeWithoutAWord) {
  constexpr std::size_t kFrames = 1000;
  const std::string in = Write("in.wav", WavImage(kWavPcm, 2, 22050, 16, Ramp16(kFrames)));
  const std::string out = folder_ + "/out.wav";
  const ProgramRun run = Render({in, out});
  ASSERT_EQ(run.status, 0) << run.err;

  std::string header = "RIFF";
  Put32(header, 4 + 26 + 12 + 8 + kFrames * 8);
  header += "WAVEfmt ";
  Put32(header, 18);
  Put16(header, kWavFloat);
  Put16(header, 2);
  Put32(header, 22050);
  Put32(header, 22050 * 8);
  Put16(header, 8);
  Put16(header, 32);
  Put16(header, 0);
  header += "fact";
  Put32(header, 4);
  Put32(header, kFrames);
  header += "data";
  Put32(header, kFrames * 8);
  const std::string bytes = Slurp(out);
  ASSERT_EQ(bytes.size(), header.size() + kFrames * 8);
  EXPECT_EQ(bytes.substr(0, header.size()), header);

  WavAudio back;
  WavFileInfo info;
  std::string error;
  ASSERT_TRUE(ReadWav(out, back, error, &info)) << error;
  EXPECT_EQ(info.formatTag, kWavFloat);
  EXPECT_EQ(info.bits, 32);
  EXPECT_EQ(info.formatBytes, 18u);
  EXPECT_TRUE(info.hasFact);
  EXPECT_EQ(info.factFrames, kFrames);
  EXPECT_EQ(info.dataBytes, kFrames * 8);
  EXPECT_TRUE(info.warnings.empty());
  EXPECT_EQ(back.channels, RampChannels(kFrames));

  if (!OnPath("sox")) {
    if (InCi()) FAIL() << "sox is not installed (Debian package sox)";
    GTEST_SKIP() << "sox is not installed (Debian package sox)";
  }
  const std::array<std::pair<const char*, const char*>, 5> facts = {
      {{"-t", "wav\n"}, {"-c", "2\n"}, {"-r", "22050\n"}, {"-s", "1000\n"}, {"-b", "32\n"}}};
  for (const auto& [option, expected] : facts) {
    const ProgramRun info = RunProgram({"sox", "--i", option, out}, folder_);
    EXPECT_EQ(info.status, 0) << option;
    EXPECT_EQ(info.out, expected) << option;
    EXPECT_EQ(info.err, "") << option;
  }
  EXPECT_EQ(RunProgram({"sox", "--i", "-e", out}, folder_).out, "Floating Point PCM\n");
  // The samples as sox decodes them (these are exact in its 32-bit integer
  // path), and not a word on its error output.
  const std::string raw = folder_ + "/out.f32";
  const ProgramRun convert = RunProgram({"sox", out, "-t", "f32", raw}, folder_);
  EXPECT_EQ(convert.status, 0);
  EXPECT_EQ(convert.err, "");
  const std::string samples = Slurp(raw);
  ASSERT_EQ(samples.size(), kFrames * 8);
  const auto expected = RampChannels(kFrames);
  for (std::size_t f = 0; f < kFrames; ++f) {
    float l = 0.0f, r = 0.0f;
    std::memcpy(&l, samples.data() + f * 8, 4);
    std::memcpy(&r, samples.data() + f * 8 + 4, 4);
    ASSERT_EQ(l, expected[0][f]) << f;
    ASSERT_EQ(r, expected[1][f]) << f;
  }
}

// A rejected argument is named with the range it takes, before the usage.
TEST_F(RenderToolTest, RejectedArgumentsSayWhatTheyTake) {
  const struct {
    std::vector<std::string> arguments;
    const char* first;
  } cases[] = {
      {{"--set", "0=nan"}, "--set 0=nan: VALUE must be a number from 0 to 1 (a normalised value)"},
      {{"--set", "0=1.5"}, "--set 0=1.5: VALUE must be a number from 0 to 1 (a normalised value)"},
      {{"--set", "x=0.5"},
       "--set x=0.5: INDEX must be a parameter's number, 0 or more (vellisant-host info lists them)"},
      {{"--set", "-1=0.5"},
       "--set -1=0.5: INDEX must be a parameter's number, 0 or more (vellisant-host info lists them)"},
      {{"--set", "0.5"}, "--set 0.5: give INDEX=VALUE"},
      {{"--block", "0"}, "--block 0: the block size must be from 1 to 65536 frames"},
      {{"--block", "100000"}, "--block 100000: the block size must be from 1 to 65536 frames"},
      {{"--block", "many"}, "--block many: the block size must be from 1 to 65536 frames"},
      {{"--rate", "4000"}, "--rate 4000: the rate must be from 8000 to 768000 Hz"},
      {{"--seconds", "0"}, "--seconds 0: the length must be more than 0 and at most 3600 seconds"},
      {{"--loud", "1"}, "--loud is not an option"},
      {{"--block"}, "--block needs a value"},
      {{"-", "a.wav", "b.wav"}, "b.wav: one input and one output file at most"},
      {{"--demo", "a.wav", "b.wav"}, "b.wav: --demo takes the output file alone"},
      // The demo signal's rate and length are not an input file's.
      {{"in.wav", "out.wav", "--rate", "44100"},
       "--rate sets the demo signal's rate: an input is rendered at its own rate and length (--demo renders the "
       "demo signal)"},
      {{"-", "out.wav", "--seconds", "2"},
       "--seconds sets the demo signal's length: an input is rendered at its own rate and length (--demo renders "
       "the demo signal)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    const ProgramRun run = Render(c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), std::string("vellisant-render: ") + c.first);
    EXPECT_EQ(run.err.find("\nusage: vellisant-render "), run.err.find('\n')) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

// Through the product: its VST 3 bundle folder serves as the library and
// the --set echo gives the whole name; a log (not a terminal) gets no
// progress line.
TEST_F(RenderToolTest, TheProductsBundleServesAndTheEchoGivesTheWholeName) {
  const std::string home = folder_ + "/home";
  std::filesystem::create_directories(home);
  const ProgramRun run =
      RunProgram({"env", "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config", VELLISANT_RENDER_FILE, "--demo",
                  folder_ + "/out.wav", "--plugin", VELLISANT_VST3_BUNDLE, "--seconds", "11", "--set", "15=0.5"},
                 folder_);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.substr(0, run.err.find(" = ")), "Band 1 - Main parameters - Depth") << run.err;
  EXPECT_EQ(run.err.find("rendering:"), std::string::npos) << run.err;
  // A value without a unit ends its line where the value ends; an index
  // beyond the last is refused with the indices there are (2,334
  // parameters).
  const auto product = [&](const std::string& setting) {
    return RunProgram({"env", "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config", VELLISANT_RENDER_FILE, "--demo",
                       folder_ + "/out.wav", "--plugin", VELLISANT_VST3_BUNDLE, "--seconds", "0.1", "--set", setting},
                      folder_);
  };
  const ProgramRun mode = product("14=0.5");
  EXPECT_EQ(mode.status, 0) << mode.err;
  EXPECT_EQ(mode.err.substr(0, mode.err.find('\n') + 1), "Band 1 - Main parameters - Mode = Tape\n") << mode.err;
  const ProgramRun beyond = product("2334=0.5");
  EXPECT_EQ(beyond.status, 2);
  EXPECT_EQ(beyond.err, "vellisant-render: parameter 2334 does not exist (the plug-in's are 0 to 2333)\n");
  const ProgramRun plain = Render({"--demo", folder_ + "/plain.wav", "--seconds", "11"});
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.err.find("rendering:"), std::string::npos) << plain.err;
}

// "cannot write PATH" with the system's reason.
TEST_F(RenderToolTest, AFileItCannotWriteIsNamedWithTheReason) {
  std::filesystem::create_directories(folder_ + "/locked");
  std::filesystem::permissions(folder_ + "/locked",
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  struct Case {
    std::string path;
    int reason;
  };
  std::vector<Case> cases = {
      {folder_ + "/missing/out.wav", ENOENT},  // a folder that is not there
      {folder_, EISDIR},                       // a folder
      {"/dev/full", ENOSPC},                   // a full disk
  };
  // Permission bits do not stop root.
  if (::geteuid() != 0) cases.push_back({folder_ + "/locked/out.wav", EACCES});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const ProgramRun run = Render({"--demo", c.path, "--seconds", "0.01"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "vellisant-render: cannot write " + c.path + ": " + std::strerror(c.reason) + "\n");
  }
  std::filesystem::permissions(folder_ + "/locked", std::filesystem::perms::owner_all);
}

// Paths are the caller's: taken from the folder it runs in, an output named
// alone lands there, and an input it cannot open is named with the reason.
TEST_F(RenderToolTest, RelativePathsAreTakenFromTheCallersFolder) {
  Write("in.wav", WavImage(kWavPcm, 2, 44100, 16, Ramp16(100)));
  const std::string here = folder_ + "/here";
  std::filesystem::create_directories(here + "/sub");
  for (const std::string out : {"out.wav", "sub/out.wav", "../beside.wav"}) {
    SCOPED_TRACE(out);
    const ProgramRun run = Render({"../in.wav", out}, here);
    ASSERT_EQ(run.status, 0) << run.err;
    WavAudio back;
    std::string error;
    ASSERT_TRUE(ReadWav(here + "/" + out, back, error)) << error;
    EXPECT_EQ(back.channels, RampChannels(100));
    EXPECT_NE(run.err.find("rendered ../in.wav (100 frames, 2 channels, 44100 Hz) into " + out + "\n"),
              std::string::npos)
        << run.err;
  }
  const ProgramRun missing = Render({"in.wav", "out.wav"}, here);
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, std::string("vellisant-render: cannot open in.wav: ") + std::strerror(ENOENT) + "\n");
  if (::geteuid() != 0) {  // permission bits do not stop root
    const std::string locked = Write("locked.wav", WavImage(kWavPcm, 2, 44100, 16, Ramp16(4)));
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    const ProgramRun refused = Render({"../locked.wav", "out.wav"}, here);
    EXPECT_EQ(refused.err, std::string("vellisant-render: cannot open ../locked.wav: ") + std::strerror(EACCES) + "\n");
  }
}

// IN "-" is the standard input, a pipe or a file there, also a stream whose
// header leaves its length open (data size 0 or 0xFFFFFFFF), which is read
// to its end. Into the standard output such a stream's header says the
// length is open too, and a reader that honours that takes it all.
TEST_F(RenderToolTest, TheStandardInputIsAWavStreamOfAnyLength) {
  constexpr std::size_t kFrames = 5000;
  const struct {
    const char* name;
    std::optional<std::uint32_t> claimed;
    bool openOutput;  // into a pipe, the output's header leaves the length open
  } cases[] = {
      {"sized", std::nullopt, false},
      {"data size 0", 0u, true},
      {"data size 0xFFFFFFFF", 0xFFFFFFFFu, true},
  };
  for (const auto& c : cases) {
    const std::string in = Write("in.wav", WavImage(kWavPcm, 2, 22050, 16, Ramp16(kFrames), c.claimed));
    for (const bool pipe : {true, false}) {
      for (const bool toStdout : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + (pipe ? ", from a pipe" : ", from a file") +
                     (toStdout ? ", into a pipe" : ", into a file"));
        const std::string out = folder_ + "/out.wav";
        std::filesystem::remove(out);
        std::string line = "cat '" + in + "' |";
        for (const std::string& word : RenderCommand({"-", toStdout ? "-" : out})) line += " '" + word + "'";
        if (!pipe) line = line.substr(line.find('|') + 1) + " < '" + in + "'";
        if (toStdout) line += " | cat > '" + out + "'";
        const ProgramRun run = RunProgram({"sh", "-c", line}, folder_);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find("rendered the standard input (5000 frames, 2 channels, 22050 Hz) into "),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.err.find("shorter than its header"), std::string::npos) << run.err;
        const std::string bytes = Slurp(out);
        ASSERT_GE(bytes.size(), 58u);
        const std::uint32_t dataSize = static_cast<std::uint8_t>(bytes[54]) |
                                       static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[55])) << 8 |
                                       static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[56])) << 16 |
                                       static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[57])) << 24;
        EXPECT_EQ(dataSize, toStdout && c.openOutput && pipe ? 0xFFFFFFFFu : kFrames * 8);
        WavAudio back;
        WavFileInfo info;
        std::string error;
        ASSERT_TRUE(ReadWav(out, back, error, &info)) << error;
        EXPECT_EQ(back.channels, RampChannels(kFrames));
        EXPECT_TRUE(info.warnings.empty());
      }
    }
  }
}

// An output that is the input file, by its own path or another (a hard
// link, a symbolic link, the standard input or output), is refused before
// anything is written, and the input stays as it was.
TEST_F(RenderToolTest, AnOutputThatIsTheInputIsRefused) {
  const std::string image = WavImage(kWavPcm, 2, 44100, 16, Ramp16(100));
  const std::string in = Write("in.wav", image);
  std::filesystem::create_hard_link(in, folder_ + "/hard.wav");
  std::filesystem::create_symlink("in.wav", folder_ + "/link.wav");
  const struct {
    std::string line;
    const char* message;
  } cases[] = {
      {"'RENDER' in.wav in.wav", "the output in.wav is the input in.wav"},
      {"'RENDER' in.wav ./hard.wav", "the output ./hard.wav is the input in.wav"},
      {"'RENDER' link.wav \"$PWD/in.wav\"", "the output FOLDER/in.wav is the input link.wav"},
      {"'RENDER' - in.wav < in.wav", "the output in.wav is the input (the standard input)"},
      {"'RENDER' in.wav - >> in.wav", "the output (the standard output) is the input in.wav"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::string render;
    for (const std::string& word : RenderCommand({})) render += (render.empty() ? "" : "' '") + word;
    std::string line = c.line;
    line.replace(line.find("RENDER"), 6, render);
    const ProgramRun run = RunProgram({"sh", "-c", line}, folder_, folder_);
    EXPECT_EQ(run.status, 2);
    std::string message = c.message;
    if (const auto at = message.find("FOLDER"); at != std::string::npos) message.replace(at, 6, folder_);
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')),
              "vellisant-render: " + message + ": the render would replace it; name another output file");
    EXPECT_EQ(Slurp(in), image);
  }
  EXPECT_EQ(Names(folder_), (std::set<std::string>{"hard.wav", "in.wav", "link.wav", "program.err", "program.out"}));
}

// "-" and /dev/stdout are the standard output: a file there, or a pipe,
// gets the same WAV file as a path does, and only the WAV file.
TEST_F(RenderToolTest, TheStandardOutputCarriesTheWavFileAndNothingElse) {
  const std::string in = Write("in.wav", WavImage(kWavPcm, 2, 22050, 16, Ramp16(3000)));
  const ProgramRun direct = Render({in, folder_ + "/direct.wav"});
  ASSERT_EQ(direct.status, 0) << direct.err;
  const std::string expected = Slurp(folder_ + "/direct.wav");
  for (const std::string out : {"-", "/dev/stdout"}) {
    for (const bool pipe : {false, true}) {
      SCOPED_TRACE(out + (pipe ? " into a pipe" : " into a file"));
      const std::string file = folder_ + "/stdout.wav";
      std::filesystem::remove(file);
      std::vector<std::string> command = RenderCommand({in, out});
      if (pipe) {
        std::string line;
        for (const std::string& word : command) line += "'" + word + "' ";
        command = {"sh", "-c", line + "| cat > '" + file + "'"};
      }
      const pid_t pid = Spawn(command, pipe ? folder_ + "/program.out" : file, folder_ + "/program.err");
      const ProgramRun run = Finish(pid, folder_ + "/program.out", folder_ + "/program.err");
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_TRUE(Slurp(file) == expected) << Slurp(file).size() << " bytes, not " << expected.size();
      EXPECT_NE(run.err.find("(3000 frames, 2 channels, 22050 Hz) into " +
                             std::string(out == "-" ? "the standard output" : out) + "\n"),
                std::string::npos)
          << run.err;
    }
  }
}

// A render interrupted while it writes leaves the file it was to replace as
// it was; one it could clean up after leaves nothing else behind either.
TEST_F(RenderToolTest, AnInterruptedRenderLeavesTheEarlierFileAsItWas) {
  const std::string renders = folder_ + "/renders";
  std::filesystem::create_directories(renders);
  const std::string out = renders + "/out.wav";
  std::ofstream(out) << "an earlier render";
  for (const int signal : {SIGINT, SIGTERM, SIGKILL}) {
    SCOPED_TRACE(::strsignal(signal));
    const std::set<std::string> before = Names(renders);
    // Long enough to be caught in the act.
    const pid_t pid = Spawn(RenderCommand({"--demo", out, "--seconds", "3600", "--rate", "8000"}), "/dev/null",
                            folder_ + "/program.err");
    ASSERT_GT(pid, 0);
    // It is writing once a file beside the output holds a megabyte or the
    // output changes.
    const auto writing = [&] {
      std::error_code error;
      if (std::filesystem::file_size(out, error) != 17) return true;
      for (const std::string& name : Names(renders)) {
        if (!before.count(name) && std::filesystem::file_size(renders + "/" + name, error) > (1u << 20)) return true;
      }
      return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!writing() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    ASSERT_EQ(::kill(pid, signal), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_EQ(Slurp(out), "an earlier render");
    if (signal != SIGKILL) {
      EXPECT_EQ(Names(renders), before);
    }
    for (const std::string& name : Names(renders)) {
      if (!before.count(name)) std::filesystem::remove(renders + "/" + name);
    }
  }
}

// Twenty minutes, from a file into a file and from the demo signal into
// the standard output: the tool's peak memory stays far below what the
// signal would take whole (a minute of stereo float at 8 kHz is 3.8 MB).
TEST_F(RenderToolTest, TwentyMinutesTakeNoMoreMemoryThanAFewBlocks) {
  constexpr std::uint32_t kRate = 8000, kFrames = 20 * 60 * kRate;
  {
    std::ofstream in(folder_ + "/long.wav", std::ios::binary);
    in << WavImage(kWavPcm, 1, kRate, 16, "", kFrames * 2);
    std::string block;
    for (std::uint32_t k = 0; k < 4000; ++k) block += S16(static_cast<int>(k % 1000) - 500);
    for (std::uint32_t f = 0; f < kFrames; f += 4000) in << block;
  }
  const struct {
    std::vector<std::string> arguments;
    const char* out;
  } cases[] = {
      {{folder_ + "/long.wav", folder_ + "/long-out.wav"}, nullptr},
      {{"--demo", "-", "--rate", "8000", "--seconds", "1200"}, "/dev/null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    rusage usage{};
    const std::string outPath = c.out != nullptr ? c.out : folder_ + "/program.out";
    const ProgramRun run = Finish(Spawn(RenderCommand(c.arguments), outPath, folder_ + "/program.err"), outPath,
                                  folder_ + "/program.err", &usage);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("(" + std::to_string(kFrames) + " frames, 2 channels, 8000 Hz)"), std::string::npos)
        << run.err;
    EXPECT_LT(usage.ru_maxrss, 100 * 1024) << "peak memory in KiB";
  }
  EXPECT_EQ(std::filesystem::file_size(folder_ + "/long-out.wav"), 58u + std::uint64_t{kFrames} * 8u);
}

}  // namespace
