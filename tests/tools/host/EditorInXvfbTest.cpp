// The product's editor in both formats on a virtual X server, as hosts show
// it: through the host tool (its window written as a PNG, read back with
// libpng), and in this process with the tool's host classes: a second open
// and close, two instances at once, the view's last release, and where the
// editor sits in a host window away from the screen's origin.
#include "display/window/XRootWatch.h"
#include "display/window/XvfbTest.h"
#include "host/Vst2Editor.h"
#include "host/Vst3Editor.h"
#include "support/StateChunks.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <png.h>
#include <regex>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace vellisant::tools {
namespace {

namespace fs = std::filesystem;
namespace vst2abi = platform::vst2;

// The editor's picture as libpng reads it, as 8-bit RGB.
bool ReadPng(const std::string& path, RgbImage& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  png.format = PNG_FORMAT_RGB;
  image.width = std::int32_t(png.width);
  image.height = std::int32_t(png.height);
  image.rgb.assign(PNG_IMAGE_SIZE(png), 0);
  const bool read = png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr) != 0;
  png_image_free(&png);
  return read;
}

// The plain and the window manager's copies of a test run side by side:
// each keeps its pictures in a folder of its own.
std::string ShotDir() {
  const char* manager = std::getenv("VELLISANT_XVFB_WINDOW_MANAGER");
  return std::string(VELLISANT_SCREENSHOT_DIR) + "/" + (manager != nullptr && *manager != '\0' ? manager : "bare");
}

class EditorInXvfbTest : public platform::XvfbTest {
 protected:
  // The product's editor, the band editor and meters beside the band
  // panels and the header's slot column at the right, is wider than 1280
  // pixels: a wide desktop's screen, tall enough for a second editor (the
  // band panels' shape editor makes it over 900 pixels tall) 380 pixels
  // below the first.
  static void SetUpTestSuite() { StartServer("1600x1400x24"); }
  void SetUp() override {
    XvfbTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    // The plug-in keeps its configuration and state files in a home of
    // this test's own.
    std::string pattern = (fs::temp_directory_path() / "vellisant-editor-XXXXXX").string();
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
    // Without contents of its own yet the editor would open at the size of
    // its style's frame; a default editor size stored as the user's "Set
    // default editor size" stores it shows its style's background at a
    // size a user would see.
    const fs::path data = fs::path(home_) / ".config/Quorvane/Vellisant";
    fs::create_directories(data);
    std::ofstream(data / "GlobalConfiguration.xml")
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Configuration DefaultSizeVellisant=\"500,360\"/>\n";
    fs::create_directories(ShotDir());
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

  // Runs the host tool; its exit status, with what it printed.
  static int RunHostTool(const std::vector<std::string>& arguments, std::string& output) {
    // One file per test process: ctest runs this suite's tests side by side.
    const std::string log = ShotDir() + "/host-tool-" + std::to_string(::getpid()) + ".log";
    std::vector<char*> argv;
    std::string program = VELLISANT_HOST_FILE;
    argv.push_back(program.data());
    std::vector<std::string> copies = arguments;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    ::waitpid(child, &status, 0);
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    output = text.str();
    in.close();
    std::remove(log.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The picture of an open editor after the host's loop ran for `ms`, and
  // on while the window shows one flat colour (a busy machine paints late),
  // five seconds at most.
  template <typename Editor>
  static RgbImage Picture(Editor& editor, int ms) {
    editor.Pump(ms);
    RgbImage image;
    for (int waited = 0; waited < 5000; waited += 100) {
      image = RgbImage{};
      EXPECT_TRUE(editor.Window()->Grab(image));
      if (image.CountColours(2) > 1) break;
      editor.Pump(100);
    }
    return image;
  }

  static void ExpectEditorPicture(const RgbImage& image, std::int32_t width, std::int32_t height,
                                  const std::string& what) {
    EXPECT_GT(width, 0) << what;
    EXPECT_GT(height, 0) << what;
    EXPECT_EQ(image.width, width) << what;
    EXPECT_EQ(image.height, height) << what;
    // Not one flat colour: the host window's black alone would be.
    EXPECT_GT(image.CountColours(), 1u) << what;
  }

  std::string home_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(EditorInXvfbTest, TheHostToolShowsTheEditorOfBothFormatsAtTheSizeItReported) {
  const struct {
    const char* format;
    const char* plugin;
  } formats[] = {{"vst2", VELLISANT_PLUGIN_FILE}, {"vst3", VELLISANT_VST3_BUNDLE}};
  for (const auto& f : formats) {
    SCOPED_TRACE(f.format);
    const std::string screenshot = ShotDir() + "/editor-" + f.format + ".png";
    fs::remove(screenshot);
    std::string output;
    ASSERT_EQ(RunHostTool({"info", f.plugin, "--editor", "2", "--screenshot", screenshot}, output), 0) << output;
    std::smatch reported;
    ASSERT_TRUE(std::regex_search(output, reported, std::regex("editor: (\\d+) x (\\d+)"))) << output;
    RgbImage image;
    ASSERT_TRUE(ReadPng(screenshot, image)) << screenshot;
    ExpectEditorPicture(image, std::stoi(reported[1]), std::stoi(reported[2]), screenshot);
    if (std::string(f.format) == "vst3") {
      EXPECT_NE(output.find("view released: 0 references left"), std::string::npos) << output;
    }
  }
}

// Users copy the VST 2.4 library alone: it brings its own style and opens
// the same full editor as the build's library with mstyle.qrf beside it.
TEST_F(EditorInXvfbTest, TheVst2LibraryCopiedAloneOpensItsFullEditor) {
  const fs::path alone = fs::path(home_) / "alone/Vellisant.so";
  fs::create_directories(alone.parent_path());
  fs::copy_file(VELLISANT_PLUGIN_FILE, alone);
  std::string sizes[2];
  int i = 0;
  for (const std::string& plugin : {std::string(VELLISANT_PLUGIN_FILE), alone.string()}) {
    SCOPED_TRACE(plugin);
    const std::string screenshot = ShotDir() + "/editor-alone-" + std::to_string(i) + ".png";
    std::string output;
    ASSERT_EQ(RunHostTool({"info", plugin, "--editor", "2", "--screenshot", screenshot}, output), 0) << output;
    std::smatch reported;
    ASSERT_TRUE(std::regex_search(output, reported, std::regex("editor: (\\d+) x (\\d+)"))) << output;
    sizes[i++] = reported[0];
    RgbImage image;
    ASSERT_TRUE(ReadPng(screenshot, image)) << screenshot;
    ExpectEditorPicture(image, std::stoi(reported[1]), std::stoi(reported[2]), screenshot);
  }
  EXPECT_FALSE(fs::exists(alone.parent_path() / "mstyle.qrf"));
  EXPECT_EQ(sizes[1], sizes[0]);
}

TEST_F(EditorInXvfbTest, TheVst2EditorsCaptionShowsTheToolbar) {
  // The same editor from the product built without the toolbar's caption
  // buttons: what differs is the row of the preset bar and the "Bypass"
  // and "!" buttons (the caption's help button comes with them), at the
  // right of the caption, and nothing below it.
  std::vector<RgbImage> pictures;
  for (const char* plugin : {VELLISANT_PLUGIN_FILE, VELLISANT_PLUGIN_WITHOUT_PRESET_BAR_FILE}) {
    SCOPED_TRACE(plugin);
    const std::string screenshot =
        ShotDir() + "/editor-vst2-" + (pictures.empty() ? "with" : "without") + "-preset-bar.png";
    fs::remove(screenshot);
    std::string output;
    ASSERT_EQ(RunHostTool({"info", plugin, "--editor", "2", "--screenshot", screenshot}, output), 0) << output;
    pictures.emplace_back();
    ASSERT_TRUE(ReadPng(screenshot, pictures.back())) << screenshot;
  }
  const RgbImage& with = pictures[0];
  const RgbImage& without = pictures[1];
  ASSERT_EQ(with.width, without.width);
  ASSERT_EQ(with.height, without.height);
  std::int32_t left = with.width, right = -1, bottom = -1;
  for (std::int32_t y = 0; y < with.height; ++y)
    for (std::int32_t x = 0; x < with.width; ++x) {
      const size_t i = (size_t(y) * size_t(with.width) + size_t(x)) * 3;
      if (std::equal(&with.rgb[i], &with.rgb[i] + 3, &without.rgb[i])) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      bottom = std::max(bottom, y);
    }
  ASSERT_GE(right, 0) << "the two editors look the same";
  // Five buttons and more, each at least 20 pixels wide, in the right
  // two thirds of the caption; "Bypass" and "!" last, in its last quarter.
  EXPECT_LT(bottom, 32);
  EXPECT_GT(right - left, 5 * 20);
  EXPECT_GT(left, with.width / 3);
  EXPECT_GT(right, with.width * 3 / 4);
}

TEST_F(EditorInXvfbTest, TheVst2EditorShowsTheMultibandEditor) {
  // The same editor from the product whose multiband area is collapsed at
  // once: where the open one shows the band editor, below the caption at
  // the left, the collapsed one shows something else.
  std::vector<RgbImage> pictures;
  for (const char* plugin : {VELLISANT_PLUGIN_FILE, VELLISANT_PLUGIN_WITH_COLLAPSED_MULTIBAND_FILE}) {
    SCOPED_TRACE(plugin);
    const std::string screenshot =
        ShotDir() + "/editor-vst2-multiband-" + (pictures.empty() ? "open" : "collapsed") + ".png";
    fs::remove(screenshot);
    std::string output;
    ASSERT_EQ(RunHostTool({"info", plugin, "--editor", "2", "--screenshot", screenshot}, output), 0) << output;
    pictures.emplace_back();
    ASSERT_TRUE(ReadPng(screenshot, pictures.back())) << screenshot;
  }
  const RgbImage& open = pictures[0];
  const RgbImage& collapsed = pictures[1];
  // The band editor's place: 80 rows and more from below the caption, the
  // left half of the editor.
  const std::int32_t top = 32, bottom = 32 + 80, left = 8, right = std::min(open.width, collapsed.width) / 2;
  ASSERT_GT(right, left);
  ASSERT_GE(open.height, bottom);
  ASSERT_GE(collapsed.height, bottom);
  std::int64_t differing = 0;
  for (std::int32_t y = top; y < bottom; ++y)
    for (std::int32_t x = left; x < right; ++x) {
      const size_t i = (size_t(y) * size_t(open.width) + size_t(x)) * 3;
      const size_t j = (size_t(y) * size_t(collapsed.width) + size_t(x)) * 3;
      if (!std::equal(&open.rgb[i], &open.rgb[i] + 3, &collapsed.rgb[j])) ++differing;
    }
  // Most of the region: the graph's grid, axes and bands against the band
  // panel's controls.
  EXPECT_GT(differing, std::int64_t(right - left) * (bottom - top) / 4);
  // Collapsed, the editor is no taller than open.
  EXPECT_LE(collapsed.height, open.height);
}

TEST_F(EditorInXvfbTest, TheVst2EditorShowsTheProductHeader) {
  // The same editor from the product built without its header: the
  // caption row's left part, where "Vellisant" stands, and the slot
  // column at the right edge differ.
  std::vector<RgbImage> pictures;
  for (const char* plugin : {VELLISANT_PLUGIN_FILE, VELLISANT_PLUGIN_WITHOUT_HEADER_FILE}) {
    SCOPED_TRACE(plugin);
    const std::string screenshot =
        ShotDir() + "/editor-vst2-" + (pictures.empty() ? "with" : "without") + "-header.png";
    fs::remove(screenshot);
    std::string output;
    ASSERT_EQ(RunHostTool({"info", plugin, "--editor", "2", "--screenshot", screenshot}, output), 0) << output;
    pictures.emplace_back();
    ASSERT_TRUE(ReadPng(screenshot, pictures.back())) << screenshot;
  }
  const RgbImage& with = pictures[0];
  const RgbImage& without = pictures[1];
  // Pixels that differ in a region, its columns counted from the left
  // (fromRight false) or from each picture's right edge.
  const auto differing = [&](std::int32_t top, std::int32_t bottom, std::int32_t from, std::int32_t to,
                             bool fromRight) {
    std::int64_t count = 0;
    for (std::int32_t y = top; y < bottom && y < with.height && y < without.height; ++y)
      for (std::int32_t x = from; x < to; ++x) {
        const std::int32_t xa = fromRight ? with.width - 1 - x : x;
        const std::int32_t xb = fromRight ? without.width - 1 - x : x;
        if (xa < 0 || xb < 0 || xa >= with.width || xb >= without.width) continue;
        const size_t i = (size_t(y) * size_t(with.width) + size_t(xa)) * 3;
        const size_t j = (size_t(y) * size_t(without.width) + size_t(xb)) * 3;
        if (!std::equal(&with.rgb[i], &with.rgb[i] + 3, &without.rgb[j])) ++count;
      }
    return count;
  };
  // The caption text: the caption row's left quarter.
  EXPECT_GT(differing(0, 32, 8, with.width / 4, false), 50);
  // The slot column: the right-most 40 columns below the caption.
  EXPECT_GT(differing(32, std::min(with.height, 32 + 8 * 24), 4, 44, true), 200);
}

TEST_F(EditorInXvfbTest, TheVst2EditorOpensCompactWithActivePresets) {
  // The same editor once without and once with an active presets file:
  // the preset list at the left below the caption and the meters beside
  // the slot column differ.
  std::vector<RgbImage> pictures;
  for (const bool active : {false, true}) {
    SCOPED_TRACE(active);
    if (active) {
      // The bodies need not load: the list shows the names regardless.
      std::ofstream(fs::path(home_) / ".config/Quorvane/Vellisantpresets.active")
          << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<presets><preset Name=\"Gentle\">00</preset>"
             "<preset Name=\"Wide\">00</preset><preset Name=\"Deep\">00</preset></presets>\n";
    }
    const std::string screenshot = ShotDir() + "/editor-vst2-" + (active ? "with" : "without") + "-active-presets.png";
    fs::remove(screenshot);
    std::string output;
    ASSERT_EQ(RunHostTool({"info", VELLISANT_PLUGIN_FILE, "--editor", "2", "--screenshot", screenshot}, output), 0)
        << output;
    pictures.emplace_back();
    ASSERT_TRUE(ReadPng(screenshot, pictures.back())) << screenshot;
  }
  const RgbImage& without = pictures[0];
  const RgbImage& with = pictures[1];
  const auto differing = [&](std::int32_t top, std::int32_t bottom, std::int32_t from, std::int32_t to) {
    std::int64_t count = 0;
    for (std::int32_t y = top; y < bottom && y < with.height && y < without.height; ++y)
      for (std::int32_t x = from; x < to && x < with.width && x < without.width; ++x) {
        const size_t i = (size_t(y) * size_t(with.width) + size_t(x)) * 3;
        const size_t j = (size_t(y) * size_t(without.width) + size_t(x)) * 3;
        if (!std::equal(&with.rgb[i], &with.rgb[i] + 3, &without.rgb[j])) ++count;
      }
    return count;
  };
  // The preset list: the left 100 columns below the caption.
  EXPECT_GT(differing(24, std::min(with.height, 200), 4, 100), 500);
}

TEST_F(EditorInXvfbTest, TheVst2EditorOpensAgainAfterCloseAndBesideASecondInstance) {
  Vst2Host first, second;
  ASSERT_TRUE(first.Load(VELLISANT_PLUGIN_FILE)) << first.Error();
  ASSERT_TRUE(second.Load(VELLISANT_PLUGIN_FILE)) << second.Error();
  first.Start(48000.0, 512);
  second.Start(48000.0, 512);
  Vst2Editor a(first), b(second);
  std::string error;
  ASSERT_TRUE(a.Open(error)) << error;
  ExpectEditorPicture(Picture(a, 500), a.ReportedWidth(), a.ReportedHeight(), "first open");
  a.Close();
  ASSERT_TRUE(a.Open(error)) << error;
  ExpectEditorPicture(Picture(a, 500), a.ReportedWidth(), a.ReportedHeight(), "second open");

  // Below the first: a covered window has no picture.
  ASSERT_TRUE(b.Open(error, 0, 380)) << error;
  for (int i = 0; i < 25; ++i) {
    a.Pump(10);
    b.Pump(10);
  }
  ExpectEditorPicture(Picture(a, 10), a.ReportedWidth(), a.ReportedHeight(), "first instance beside the second");
  ExpectEditorPicture(Picture(b, 10), b.ReportedWidth(), b.ReportedHeight(), "second instance");
  a.Close();
  ExpectEditorPicture(Picture(b, 200), b.ReportedWidth(), b.ReportedHeight(), "second instance alone");
  b.Close();
  EXPECT_EQ(a.SizeRequests(), 0);
}

TEST_F(EditorInXvfbTest, TheVst3ViewOpensAgainAfterCloseBesideASecondInstanceAndGoesWithItsLastRelease) {
  Vst3Host first, second;
  ASSERT_TRUE(first.Open(VELLISANT_VST3_BUNDLE)) << first.Error();
  ASSERT_TRUE(first.Create()) << first.Error();
  ASSERT_TRUE(second.Open(VELLISANT_VST3_BUNDLE)) << second.Error();
  ASSERT_TRUE(second.Create()) << second.Error();
  first.Start(48000.0, 512);
  second.Start(48000.0, 512);
  Vst3RunLoop loop;
  Vst3Editor a(first, &loop), b(second, &loop);
  std::string error;
  ASSERT_TRUE(a.Open(error)) << error;
  EXPECT_GT(loop.HandlerCount(), 0u);
  EXPECT_EQ(loop.TimerCount(), 1u);
  ExpectEditorPicture(Picture(a, 500), a.ReportedWidth(), a.ReportedHeight(), "first open");
  a.Close();
  EXPECT_EQ(a.LastReleaseCount(), 0u);
  EXPECT_EQ(loop.HandlerCount(), 0u);
  EXPECT_EQ(loop.TimerCount(), 0u);
  ASSERT_TRUE(a.Open(error)) << error;
  ExpectEditorPicture(Picture(a, 500), a.ReportedWidth(), a.ReportedHeight(), "second open");

  // Below the first: a covered window has no picture.
  ASSERT_TRUE(b.Open(error, 0, 380)) << error;
  EXPECT_EQ(loop.TimerCount(), 2u);
  ExpectEditorPicture(Picture(a, 300), a.ReportedWidth(), a.ReportedHeight(), "first instance beside the second");
  ExpectEditorPicture(Picture(b, 10), b.ReportedWidth(), b.ReportedHeight(), "second instance");
  a.Close();
  EXPECT_EQ(a.LastReleaseCount(), 0u);
  ExpectEditorPicture(Picture(b, 200), b.ReportedWidth(), b.ReportedHeight(), "second instance alone");
  b.Close();
  EXPECT_EQ(b.LastReleaseCount(), 0u);
  EXPECT_EQ(loop.HandlerCount(), 0u);
  EXPECT_EQ(loop.TimerCount(), 0u);
}

// The editor's window fills the host's window from its top-left corner.
void ExpectEditorFills(XHostWindow& window, const std::string& what) {
  std::int32_t width = 0, height = 0, x = -1, y = -1, w = 0, h = 0;
  ASSERT_TRUE(window.Size(width, height)) << what;
  ASSERT_TRUE(window.ChildRect(x, y, w, h)) << what;
  EXPECT_EQ(x, 0) << what;
  EXPECT_EQ(y, 0) << what;
  EXPECT_EQ(w, width) << what;
  EXPECT_EQ(h, height) << what;
}

// The size a host is told is the one size the editor's window takes inside
// the host's window, from the first frame: in both formats, for the library
// with its style file beside it and copied alone (its built-in style), with
// and without a stored default editor size, told before the editor stands
// or (VST 2.4, as one host does) asked once it has opened in a small window
// that is then fitted. A host that fits its window to every size the
// editor's window takes (one host fits its socket to them) would otherwise
// keep one that is gone at once.
TEST_F(EditorInXvfbTest, TheEditorsWindowTakesOnlyTheSizeTheHostIsTold) {
  const fs::path config = fs::path(home_) / ".config/Quorvane/Vellisant/GlobalConfiguration.xml";
  const fs::path alone = fs::path(home_) / "alone/Vellisant.so";
  fs::create_directories(alone.parent_path());
  fs::copy_file(VELLISANT_PLUGIN_FILE, alone);
  const fs::path bundle = fs::path(home_) / "alone/Vellisant.vst3";
  fs::copy(VELLISANT_VST3_BUNDLE, bundle, fs::copy_options::recursive);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(bundle))
    if (entry.path().filename() == "mstyle.qrf") fs::remove(entry.path());
  const std::string stored =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Configuration "
      "DefaultSizeVellisant=\"500,360\"/>\n";
  // The editor's window in the host's window: its size now, and every size
  // it took there.
  const auto check = [](XHostWindow& window, std::int32_t width, std::int32_t height, const char* when) {
    std::int32_t x = -1, y = -1, w = 0, h = 0;
    ASSERT_TRUE(window.ChildRect(x, y, w, h)) << when;
    EXPECT_EQ(w, width) << when;
    EXPECT_EQ(h, height) << when;
    window.ProcessEvents();
    for (const auto& [seenWidth, seenHeight] : window.ChildSizesSeen())
      EXPECT_TRUE(seenWidth == width && seenHeight == height)
          << when << ": took " << seenWidth << " x " << seenHeight << ", told " << width << " x " << height;
  };
  struct Case {
    const char* what;
    bool vst3;
    std::string plugin;
  };
  const Case cases[] = {{"vst2 beside its style", false, VELLISANT_PLUGIN_FILE},
                        {"vst2 alone", false, alone.string()},
                        {"vst3 beside its style", true, VELLISANT_VST3_BUNDLE},
                        {"vst3 alone", true, bundle.string()}};
  for (const bool withStoredSize : {false, true}) {
    if (withStoredSize) {
      std::ofstream(config) << stored;
    } else {
      fs::remove(config);
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (withStoredSize ? ", a default size stored" : ""));
      std::string error;
      if (!c.vst3) {
        for (const bool sizeAfterOpen : {false, true}) {
          SCOPED_TRACE(sizeAfterOpen ? "asked after it opened" : "asked before it opened");
          Vst2Host host;
          ASSERT_TRUE(host.Load(c.plugin)) << host.Error();
          host.Start(48000.0, 512);
          Vst2Editor editor(host);
          ASSERT_TRUE(editor.Open(error, 100, 100, sizeAfterOpen)) << error;
          check(*editor.Window(), editor.ReportedWidth(), editor.ReportedHeight(), "opened");
          editor.Pump(300);
          check(*editor.Window(), editor.ReportedWidth(), editor.ReportedHeight(), "shown");
          // Told before it opened, it asks for no other size; opened first,
          // it asks for the one it takes, at most once.
          EXPECT_LE(editor.SizeRequests(), sizeAfterOpen ? 1 : 0);
          editor.Close();
        }
      } else {
        Vst3Host host;
        ASSERT_TRUE(host.Open(c.plugin)) << host.Error();
        ASSERT_TRUE(host.Create()) << host.Error();
        host.Start(48000.0, 512);
        Vst3RunLoop loop;
        Vst3Editor editor(host, &loop);
        ASSERT_TRUE(editor.Open(error, 100, 100)) << error;
        check(*editor.Window(), editor.ReportedWidth(), editor.ReportedHeight(), "attached");
        editor.Pump(300);
        check(*editor.Window(), editor.ReportedWidth(), editor.ReportedHeight(), "shown");
        EXPECT_EQ(editor.Frame().resizeRequests, 0);
        editor.Close();
      }
    }
  }
}

// A host that sizes the editor's window itself (one does so at each move of
// its window, to the size it keeps for the editor): the editor takes that
// size and draws at it, and asks the host for nothing in answer, which
// would make a host that fits its window to the editor's grow it again.
TEST_F(EditorInXvfbTest, TheVst2EditorTakesASizeTheHostGivesItsWindowWithoutAskingForIt) {
  Vst2Host host;
  ASSERT_TRUE(host.Load(VELLISANT_PLUGIN_FILE)) << host.Error();
  host.Start(48000.0, 512);
  Vst2Editor editor(host);
  std::string error;
  ASSERT_TRUE(editor.Open(error, 100, 100)) << error;
  editor.Pump(300);
  const std::int32_t width = editor.ReportedWidth(), height = editor.ReportedHeight();
  for (const auto& [w, h] : {std::pair{width, height + 6}, std::pair{width + 40, height + 30}}) {
    const std::string what = std::to_string(w) + " x " + std::to_string(h);
    editor.Window()->Resize(w, h);
    ASSERT_TRUE(editor.Window()->ResizeChild(w, h)) << what;
    const RgbImage image = Picture(editor, 300);
    ExpectEditorFills(*editor.Window(), what);
    ExpectEditorPicture(image, w, h, what);
    EXPECT_EQ(editor.SizeRequests(), 0) << what;
  }
  editor.Close();
}

TEST_F(EditorInXvfbTest, TheVst3ViewStaysAtItsFramesCornerThroughTheHostsResizes) {
  Vst3Host host;
  ASSERT_TRUE(host.Open(VELLISANT_VST3_BUNDLE)) << host.Error();
  ASSERT_TRUE(host.Create()) << host.Error();
  host.Start(48000.0, 512);
  Vst3RunLoop loop;
  Vst3Editor editor(host, &loop);
  std::string error;
  ASSERT_TRUE(editor.Open(error, 100, 300)) << error;
  editor.Pump(300);
  ExpectEditorFills(*editor.Window(), "opened");
  // The size getSize answered is the size it opens at: nothing to ask
  // before it is attached, nor after.
  EXPECT_EQ(editor.Frame().resizeRequests, 0);
  const std::int32_t width = editor.ReportedWidth(), height = editor.ReportedHeight();
  for (const std::int32_t grow : {40, 90}) {
    const std::string what = "grown by " + std::to_string(grow);
    // As a host whose user drags its window's corner: the window first,
    // then the view hears of it.
    vst3::ViewRect rect{0, 0, width + grow, height + grow};
    editor.Window()->Resize(rect.right, rect.bottom);
    ASSERT_EQ(editor.View()->onSize(&rect), vst3::kResultOk) << what;
    editor.Pump(300);
    ExpectEditorFills(*editor.Window(), what);
  }
  editor.Close();
}

TEST_F(EditorInXvfbTest, TheVst2EditorLaidOutInsideOpenStaysAtItsWindowsCorner) {
  // No stored editor size: the editor lays itself out.
  fs::remove(fs::path(home_) / ".config/Quorvane/Vellisant/GlobalConfiguration.xml");
  Vst2Host host;
  ASSERT_TRUE(host.Load(VELLISANT_PLUGIN_FILE)) << host.Error();
  host.Start(48000.0, 512);
  Vst2Editor editor(host);
  std::string error;
  // Opened before its size is asked, the editor lays itself out inside
  // effEditOpen, in a window already away from the screen's origin; the
  // second open goes into a new window elsewhere.
  const std::pair<std::int32_t, std::int32_t> places[] = {{100, 300}, {250, 150}};
  for (const auto& [x, y] : places) {
    const std::string what = "at +" + std::to_string(x) + "+" + std::to_string(y);
    const int requests = editor.SizeRequests();
    ASSERT_TRUE(editor.Open(error, x, y, true)) << error;
    editor.Pump(300);
    ExpectEditorFills(*editor.Window(), what);
    // The layout's last size only, if any.
    EXPECT_LE(editor.SizeRequests() - requests, 1) << what;
    std::int32_t width = 0, height = 0;
    ASSERT_TRUE(editor.Window()->Size(width, height));
    EXPECT_EQ(width, editor.ReportedWidth()) << what;
    EXPECT_EQ(height, editor.ReportedHeight()) << what;
    editor.Close();
  }
}

// The pixels in which two pictures of one size differ.
std::size_t Differing(const RgbImage& a, const RgbImage& b) {
  if (a.rgb.size() != b.rgb.size()) return a.rgb.size() + b.rgb.size();
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.rgb.size(); i += 3) n += !std::equal(&a.rgb[i], &a.rgb[i] + 3, &b.rgb[i]);
  return n;
}

// Values the host sets, each as its format hands them over (VST 2.4
// setParameter; VST 3 the controller's setParamNormalized and the
// processor's parameter changes, here in a block without samples): the
// open editor shows each within the update period (100 ms, then the
// delivery and the paint), an editor opened afterwards shows the same, and
// the state saved before, loaded again, shows as it did.
// Dry/wet and a band gain are the multiband editor's own controls, a
// band's depth the band panel's.
TEST_F(EditorInXvfbTest, TheEditorShowsTheValuesTheHostSetsInBothFormats) {
  const std::int32_t parameters[] = {0, 3, 15};
  constexpr int kWithin = 400;
  {
    SCOPED_TRACE("vst2");
    Vst2Host host;
    ASSERT_TRUE(host.Load(VELLISANT_PLUGIN_FILE)) << host.Error();
    host.Start(48000.0, 512);
    Vst2Editor editor(host);
    std::string error;
    ASSERT_TRUE(editor.Open(error)) << error;
    // Loaded once first: the state's texts round a value or two.
    const std::vector<unsigned char> state = host.GetChunk();
    ASSERT_NE(host.SetChunk(state), 0);
    const RgbImage first = Picture(editor, 500);
    RgbImage shown = first;
    for (std::int32_t p : parameters) {
      host.SetParameter(p, host.GetParameter(p) > 0.5f ? 0.2f : 0.8f);
      const RgbImage now = Picture(editor, kWithin);
      EXPECT_GT(Differing(shown, now), 0u) << host.ParameterName(p);
      shown = now;
    }
    editor.Close();
    ASSERT_TRUE(editor.Open(error)) << error;
    EXPECT_EQ(Differing(shown, Picture(editor, 500)), 0u) << "reopened";
    // The state saved before the changes, loaded into the open editor.
    ASSERT_NE(host.SetChunk(state), 0);
    EXPECT_EQ(Differing(first, Picture(editor, kWithin)), 0u) << "state loaded";
  }
  {
    SCOPED_TRACE("vst3");
    Vst3Host host;
    ASSERT_TRUE(host.Open(VELLISANT_VST3_BUNDLE)) << host.Error();
    ASSERT_TRUE(host.Create()) << host.Error();
    host.Start(48000.0, 512);
    Vst3RunLoop loop;
    Vst3Editor editor(host, &loop);
    std::string error;
    ASSERT_TRUE(editor.Open(error)) << error;
    const auto infos = host.Parameters();
    const std::vector<unsigned char> state = host.GetState();
    ASSERT_EQ(host.SetState(state, 1 << 20), vst3::kResultOk);
    const RgbImage first = Picture(editor, 500);
    RgbImage shown = first;
    for (std::int32_t p : parameters) {
      const vst3::ParamID id = infos[std::size_t(p)].id;
      const double value = host.Controller()->getParamNormalized(id) > 0.5 ? 0.2 : 0.8;
      host.Controller()->setParamNormalized(id, value);
      Vst3ParameterChanges changes;
      changes.Add(id, {{0, value}});
      vst3::ProcessData data{};
      data.processMode = vst3::kRealtime;
      data.symbolicSampleSize = vst3::kSample32;
      data.inputParameterChanges = &changes;
      host.Process(data);
      const RgbImage now = Picture(editor, kWithin);
      EXPECT_GT(Differing(shown, now), 0u) << p;
      shown = now;
    }
    editor.Close();
    ASSERT_TRUE(editor.Open(error)) << error;
    EXPECT_EQ(Differing(shown, Picture(editor, 500)), 0u) << "reopened";
    ASSERT_EQ(host.SetState(state, 1 << 20), vst3::kResultOk);
    EXPECT_EQ(Differing(first, Picture(editor, kWithin)), 0u) << "state loaded";
    editor.Close();
  }
}

// The server's windows at every depth: an editor the plug-in builds is one
// of them, shown or not, wherever it waits for a host's window. Compared by
// id, not counted: a window manager takes the frame of a window closed just
// before away in its own time. The server is held still while the tree is
// read, so no window goes between the reads.
std::set<unsigned long> AllWindows() {
  std::set<unsigned long> windows;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return windows;
  XGrabServer(display);
  std::vector<Window> open{DefaultRootWindow(display)};
  while (!open.empty()) {
    const Window window = open.back();
    open.pop_back();
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) continue;
    for (unsigned int i = 0; i < count; ++i) {
      windows.insert(children[i]);
      open.push_back(children[i]);
    }
    if (children != nullptr) XFree(children);
  }
  XUngrabServer(display);
  XCloseDisplay(display);
  return windows;
}

// The windows of now that were not there before.
std::vector<unsigned long> NewWindows(const std::set<unsigned long>& before) {
  std::vector<unsigned long> added;
  for (const unsigned long window : AllWindows())
    if (before.count(window) == 0) added.push_back(window);
  return added;
}

TEST_F(EditorInXvfbTest, AFreshVst2InstanceIsToldTheSizeWithoutAnEditorAndOpensAtIt) {
  Vst2Host first, second;
  ASSERT_TRUE(first.Load(VELLISANT_PLUGIN_FILE)) << first.Error();
  ASSERT_TRUE(second.Load(VELLISANT_PLUGIN_FILE)) << second.Error();
  first.Start(48000.0, 512);
  second.Start(48000.0, 512);
  Vst2Editor a(first);
  std::string error;
  ASSERT_TRUE(a.Open(error)) << error;
  a.Pump(200);
  a.Close();

  // As hosts that ask each instance they make.
  const std::set<unsigned long> windows = AllWindows();
  ASSERT_FALSE(windows.empty());
  vst2abi::ERect* rect = nullptr;
  ASSERT_EQ(second.Dispatch(vst2abi::effEditGetRect, 0, 0, &rect), 1);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->right - rect->left, a.ReportedWidth());
  EXPECT_EQ(rect->bottom - rect->top, a.ReportedHeight());
  EXPECT_TRUE(NewWindows(windows).empty());

  Vst2Editor b(second);
  ASSERT_TRUE(b.Open(error)) << error;
  b.Pump(300);
  ExpectEditorFills(*b.Window(), "opened after the size was asked");
  EXPECT_EQ(b.ReportedWidth(), a.ReportedWidth());
  EXPECT_EQ(b.ReportedHeight(), a.ReportedHeight());
  EXPECT_EQ(b.SizeRequests(), 0);
  b.Close();
}

TEST_F(EditorInXvfbTest, AFreshVst3ViewIsToldTheSizeWithoutAnEditorAndIsAttachedAtIt) {
  Vst3Host first, second;
  ASSERT_TRUE(first.Open(VELLISANT_VST3_BUNDLE)) << first.Error();
  ASSERT_TRUE(first.Create()) << first.Error();
  ASSERT_TRUE(second.Open(VELLISANT_VST3_BUNDLE)) << second.Error();
  ASSERT_TRUE(second.Create()) << second.Error();
  first.Start(48000.0, 512);
  second.Start(48000.0, 512);
  Vst3RunLoop loop;
  Vst3Editor a(first, &loop);
  std::string error;
  ASSERT_TRUE(a.Open(error)) << error;
  a.Pump(200);
  a.Close();

  const std::set<unsigned long> windows = AllWindows();
  ASSERT_FALSE(windows.empty());
  vst3::IPlugView* view = second.Controller()->createView("editor");
  ASSERT_NE(view, nullptr);
  vst3::ViewRect size{};
  ASSERT_EQ(view->getSize(&size), vst3::kResultOk);
  EXPECT_EQ(size.right - size.left, a.ReportedWidth());
  EXPECT_EQ(size.bottom - size.top, a.ReportedHeight());
  EXPECT_TRUE(NewWindows(windows).empty());
  view->release();

  Vst3Editor b(second, &loop);
  ASSERT_TRUE(b.Open(error)) << error;
  b.Pump(300);
  ExpectEditorFills(*b.Window(), "attached after the size was asked");
  EXPECT_EQ(b.ReportedWidth(), a.ReportedWidth());
  EXPECT_EQ(b.ReportedHeight(), a.ReportedHeight());
  EXPECT_EQ(b.Frame().resizeRequests, 0);
  b.Close();
}

// The window inside the host's window (the editor's); 0 without one.
unsigned long EditorWindowIn(XHostWindow& host) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 0;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  unsigned long found = 0;
  if (XQueryTree(display, Window(host.Id()), &root, &parent, &children, &count) && count > 0) found = children[0];
  if (children != nullptr) XFree(children);
  XCloseDisplay(display);
  return found;
}

// A window manager holds the size and place requests of the root's
// children and answers them in its own time, a busy one late: were the
// editor's window one of them at any time, it could take an old size
// inside the host's window afterwards. In both formats, opened, resized
// by the host, closed and opened again, the editor's windows are never
// made on the root nor moved out of or into it.
TEST_F(EditorInXvfbTest, TheEditorsWindowIsNeverOneOfTheScreensTopLevelWindows) {
  platform::XRootWatch watch;
  ASSERT_TRUE(watch.Watching());
  std::vector<unsigned long> hosts, editors;
  auto note = [&](XHostWindow& window, const std::string& what) {
    hosts.push_back(window.Id());
    editors.push_back(EditorWindowIn(window));
    EXPECT_NE(editors.back(), 0u) << what;
  };
  std::string error;
  {
    SCOPED_TRACE("vst2");
    Vst2Host host;
    ASSERT_TRUE(host.Load(VELLISANT_PLUGIN_FILE)) << host.Error();
    host.Start(48000.0, 512);
    Vst2Editor editor(host);
    for (const bool sizeAfterOpen : {false, true}) {
      ASSERT_TRUE(editor.Open(error, 100, 300, sizeAfterOpen)) << error;
      editor.Pump(200);
      note(*editor.Window(), sizeAfterOpen ? "reopened" : "opened");
      editor.Close();
    }
  }
  {
    SCOPED_TRACE("vst3");
    Vst3Host host;
    ASSERT_TRUE(host.Open(VELLISANT_VST3_BUNDLE)) << host.Error();
    ASSERT_TRUE(host.Create()) << host.Error();
    host.Start(48000.0, 512);
    Vst3RunLoop loop;
    Vst3Editor editor(host, &loop);
    for (const char* what : {"attached", "attached again"}) {
      ASSERT_TRUE(editor.Open(error, 100, 300)) << error;
      editor.Pump(200);
      vst3::ViewRect rect{0, 0, editor.ReportedWidth() + 40, editor.ReportedHeight() + 40};
      editor.Window()->Resize(rect.right, rect.bottom);
      ASSERT_EQ(editor.View()->onSize(&rect), vst3::kResultOk) << what;
      editor.Pump(200);
      note(*editor.Window(), what);
      editor.Close();
    }
  }
  watch.Collect();
  // The watch sees the hosts' windows come.
  for (const unsigned long window : hosts) EXPECT_TRUE(watch.Created(window)) << window;
  for (const unsigned long window : editors) {
    EXPECT_FALSE(watch.Created(window)) << window;
    EXPECT_FALSE(watch.Moved(window)) << window;
  }
}

// The same editors under a window manager, as users' desktops have.
class EditorUnderOpenboxTest : public EditorInXvfbTest {
 protected:
  static void SetUpTestSuite() { StartServer("1600x1200x24", platform::WindowManager::openbox); }
};

// Whether the window is mapped and shown on the screen.
bool Viewable(unsigned long window) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  XWindowAttributes attributes{};
  const bool viewable =
      XGetWindowAttributes(display, Window(window), &attributes) != 0 && attributes.map_state == IsViewable;
  XCloseDisplay(display);
  return viewable;
}

// A host's socket is often larger than the size the editor asked for (one
// host's is 6 pixels taller by its toolkit's layout, and grows by as much
// again at each of the editor's own resizes): VST 2.4 tells the plug-in
// nothing of it. The editor keeps the size it asked for, and the socket
// shows the colour of the editor's bottom edge around it from the first
// frame, not the host's black. As that host does, the editor opens in a
// small window that is then fitted.
TEST_F(EditorUnderOpenboxTest, AHostWindowLargerThanTheVst2EditorShowsTheEditorsEdgeColour) {
  const fs::path alone = fs::path(home_) / "alone/Vellisant.so";
  fs::create_directories(alone.parent_path());
  fs::copy_file(VELLISANT_PLUGIN_FILE, alone);
  Vst2Host host;
  ASSERT_TRUE(host.Load(alone.string())) << host.Error();
  host.Start(48000.0, 512);
  Vst2Editor editor(host);
  std::string error;
  ASSERT_TRUE(editor.Open(error, 120, 140, true)) << error;
  editor.Pump(200);
  const std::int32_t width = editor.ReportedWidth(), height = editor.ReportedHeight();
  const int requests = editor.SizeRequests();
  const auto at = [](const RgbImage& image, std::int32_t x, std::int32_t y) {
    const std::uint8_t* p = &image.rgb[(std::size_t(y) * std::size_t(image.width) + std::size_t(x)) * 3];
    return (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
  };
  struct Case {
    const char* what;
    std::int32_t width, height;
  };
  for (const Case& c :
       {Case{"6 pixels taller", width, height + 6}, Case{"wider and taller", width + 50, height + 30}}) {
    editor.Window()->Resize(c.width, c.height);
    const RgbImage image = Picture(editor, 300);
    ASSERT_EQ(image.width, c.width) << c.what;
    ASSERT_EQ(image.height, c.height) << c.what;
    std::int32_t x = -1, y = -1, w = 0, h = 0;
    ASSERT_TRUE(editor.Window()->ChildRect(x, y, w, h)) << c.what;
    EXPECT_EQ(w, width) << c.what;
    EXPECT_EQ(h, height) << c.what;
    const std::uint32_t edge = at(image, 0, height - 1);
    EXPECT_NE(edge, 0u) << c.what;
    for (const auto& [px, py] : {std::pair{0, c.height - 1}, std::pair{c.width - 1, c.height - 1},
                                 std::pair{c.width - 1, 0}, std::pair{width / 2, height + 2}})
      EXPECT_EQ(at(image, px, py), px < width && py < height ? at(image, px, py) : edge)
          << c.what << " at " << px << "," << py;
  }
  EXPECT_EQ(editor.SizeRequests(), requests);
  editor.Close();
}

// With six bands the editor still fits a 1600-pixel screen, the meters at
// its right with In, Out and both scales among them: each band's meter
// (two bars and its number) widens it by no more than a dB scale's 32
// pixels.
TEST_F(EditorUnderOpenboxTest, TheVst2EditorWithSixBandsFitsTheScreen) {
  std::vector<std::int32_t> widths;
  for (const char* count : {"1", "6"}) {
    SCOPED_TRACE(count);
    Vst2Host host;
    ASSERT_TRUE(host.Load(VELLISANT_PLUGIN_FILE)) << host.Error();
    host.Start(48000.0, 512);
    std::string document = test::InflateChunk(host.GetChunk());
    const std::string from = " BandCount=\"3\"";
    const size_t at = document.find(from);
    ASSERT_NE(at, std::string::npos);
    document.replace(at, from.size(), std::string(" BandCount=\"") + count + "\"");
    host.SetChunk(test::DeflateChunk(document));
    ASSERT_NE(test::InflateChunk(host.GetChunk()).find(std::string(" BandCount=\"") + count + "\""), std::string::npos);
    Vst2Editor editor(host);
    std::string error;
    ASSERT_TRUE(editor.Open(error)) << error;
    editor.Pump(200);
    widths.push_back(editor.ReportedWidth());
    EXPECT_GT(editor.ReportedWidth(), 0);
    EXPECT_LE(editor.ReportedWidth(), 1600);
    editor.Close();
  }
  ASSERT_EQ(widths.size(), 2u);
  EXPECT_LE(widths[1] - widths[0], 5 * 32);
}

// A host's toolkit that destroys the window it held the editor in puts the
// editor's window on the screen's root and sends it the desktop's close
// request, as it does with any foreign window it once held: one host does
// so when it swaps its editor window for another after the user resized it,
// before or after it attaches the next view. The editor's window stays the
// host's: mapped and drawn in the new window.
TEST_F(EditorUnderOpenboxTest, TheVst3EditorShowsInItsNextFrameAfterTheHostsToolkitCastItOut) {
  Vst3Host host;
  ASSERT_TRUE(host.Open(VELLISANT_VST3_BUNDLE)) << host.Error();
  ASSERT_TRUE(host.Create()) << host.Error();
  host.Start(48000.0, 512);
  Vst3RunLoop loop;
  Vst3Editor editor(host, &loop);
  // As a toolkit destroying a window with a foreign child in it.
  const auto castOut = [](unsigned long window) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XUnmapWindow(display, Window(window));
    XReparentWindow(display, Window(window), DefaultRootWindow(display), 0, 0);
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = Window(window);
    close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, Window(window), False, NoEventMask, &close);
    XCloseDisplay(display);
  };
  std::string error;
  for (const bool afterAttach : {false, true}) {
    const std::string what = afterAttach ? "cast out after the next attach" : "cast out before the next attach";
    ASSERT_TRUE(editor.Open(error, 100, 200)) << error;
    editor.Pump(300);
    const vst3::ViewRect small{0, 0, editor.ReportedWidth(), editor.ReportedHeight()};
    vst3::ViewRect large{0, 0, small.right + 60, small.bottom + 40};
    editor.Window()->Resize(large.right, large.bottom);
    ASSERT_EQ(editor.View()->onSize(&large), vst3::kResultOk) << what;
    editor.Pump(200);
    editor.Window()->Resize(small.right, small.bottom);
    vst3::ViewRect back = small;
    ASSERT_EQ(editor.View()->onSize(&back), vst3::kResultOk) << what;
    editor.Pump(200);
    const unsigned long window = EditorWindowIn(*editor.Window());
    ASSERT_NE(window, 0u) << what;
    editor.Close();
    if (!afterAttach) castOut(window);
    ASSERT_TRUE(editor.Open(error, 140, 260)) << error;
    if (afterAttach) castOut(window);
    const RgbImage image = Picture(editor, 500);
    EXPECT_EQ(EditorWindowIn(*editor.Window()), window) << what;
    EXPECT_TRUE(Viewable(window)) << what;
    ExpectEditorFills(*editor.Window(), what);
    ExpectEditorPicture(image, editor.ReportedWidth(), editor.ReportedHeight(), what);
    editor.Close();
  }
}

// The top-level window of this display's window manager's list that has the
// title; 0 when there is none.
unsigned long ManagedWindowTitled(Display* display, const char* title) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom list = XInternAtom(display, "_NET_CLIENT_LIST", False);
  if (XGetWindowProperty(display, DefaultRootWindow(display), list, 0, 1024, False, XA_WINDOW, &type, &format, &count,
                         &after, &data) != Success ||
      data == nullptr)
    return 0;
  unsigned long found = 0;
  const auto* windows = reinterpret_cast<const unsigned long*>(data);
  for (unsigned long i = 0; i < count && found == 0; ++i) {
    char* name = nullptr;
    if (XFetchName(display, Window(windows[i]), &name) != 0 && name != nullptr) {
      if (std::string(name) == title) found = windows[i];
      XFree(name);
    }
  }
  XFree(data);
  return found;
}

// The close button of the tool's window, pressed as the window manager's
// own button does it (_NET_CLOSE_WINDOW to the root): the tool ends at once,
// its editor closed, as when its time is up, not through its connection cut.
TEST_F(EditorUnderOpenboxTest, TheHostToolsCloseButtonEndsItCleanly) {
  const std::string log = ShotDir() + "/host-tool-close-" + std::to_string(::getpid()) + ".log";
  std::string program = VELLISANT_HOST_FILE;
  std::vector<std::string> arguments = {program, "info", VELLISANT_PLUGIN_FILE, "--editor", "60"};
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ASSERT_EQ(spawned, 0);

  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  unsigned long window = 0;
  for (int waited = 0; waited < 30000 && window == 0; waited += 100) {
    window = ManagedWindowTitled(display, "vellisant-host");
    if (window == 0) ::usleep(100 * 1000);
  }
  if (window != 0) {
    ::usleep(500 * 1000);  // the editor in it
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = Window(window);
    close.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = CurrentTime;
    close.xclient.data.l[1] = 2;  // a pager or the user's own button
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &close);
    XFlush(display);
  }
  XCloseDisplay(display);

  int status = 0;
  bool ended = false;
  for (int waited = 0; waited < 20000 && !ended; waited += 100) {
    ended = ::waitpid(child, &status, WNOHANG) == child;
    if (!ended) ::usleep(100 * 1000);
  }
  if (!ended) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  in.close();
  std::remove(log.c_str());
  // What it said after its list of parameters.
  const std::string output = text.str();
  const std::string end = output.substr(output.size() > 400 ? output.size() - 400 : 0);
  ASSERT_NE(window, 0u) << "the tool's window never came: " << end;
  ASSERT_TRUE(ended) << "the tool went on after its close button: " << end;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << end;
  EXPECT_NE(output.find("editor: closed by its window"), std::string::npos) << end;
  EXPECT_EQ(output.find("X connection"), std::string::npos) << end;
}

}  // namespace
}  // namespace vellisant::tools
