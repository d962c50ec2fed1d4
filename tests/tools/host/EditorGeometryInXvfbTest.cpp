// Where the product's editor sits in a host's window that is not at the
// screen's origin, in both formats: at the window's top-left corner and as
// large as the window, after it is opened and after each size the host
// gives it.
#include "display/window/XvfbTest.h"
#include "host/Vst2Editor.h"
#include "host/Vst3Editor.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vellisant::tools {
namespace {

namespace fs = std::filesystem;

class EditorGeometryInXvfbTest : public platform::XvfbTest {
 protected:
  // Room for the editor's full size at an offset, and for it to grow.
  static void SetUpTestSuite() { StartServer("2000x1400x24"); }
  void SetUp() override {
    XvfbTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    // A home of the test's own: no stored editor size, the editor lays
    // itself out.
    std::string pattern = (fs::temp_directory_path() / "vellisant-geometry-XXXXXX").string();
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

  // The editor's window fills the host's window from its top-left corner.
  static void ExpectEditorFills(XHostWindow& window, const std::string& what) {
    std::int32_t width = 0, height = 0, x = -1, y = -1, w = 0, h = 0;
    ASSERT_TRUE(window.Size(width, height)) << what;
    ASSERT_TRUE(window.ChildRect(x, y, w, h)) << what;
    EXPECT_EQ(x, 0) << what;
    EXPECT_EQ(y, 0) << what;
    EXPECT_EQ(w, width) << what;
    EXPECT_EQ(h, height) << what;
  }

  std::string home_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(EditorGeometryInXvfbTest, TheVst3ViewStaysAtItsFramesCornerThroughTheHostsResizes) {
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

TEST_F(EditorGeometryInXvfbTest, TheVst2EditorLaidOutInsideOpenStaysAtItsWindowsCorner) {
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

}  // namespace
}  // namespace vellisant::tools
