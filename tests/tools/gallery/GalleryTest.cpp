// The gallery's windows on a virtual X server, checked as a user would look
// at them: every text whole inside its control with nothing drawn over it,
// no control over another, check symbols of one size beside their text and
// told apart by state, text readable (WCAG AA), and no window that keeps
// resizing once it settled.
#include "display/window/XvfbTest.h"
#include "gallery/Gallery.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>

namespace vellisant::test {
namespace {

std::string Describe(const gallery::TextRecord& t) {
  auto rect = [](const MRect& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
  };
  return t.window + " " + t.control + " \"" + t.text + "\": ink " + rect(t.full) + ", clip " + rect(t.clip) +
         ", control " + rect(t.controlRect);
}

class GalleryTest : public platform::XvfbTest {
 protected:
  void SetUp() override {
    XvfbTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    if (report_ == nullptr) {
      // The dialogs keep state files: a home of their own.
      const std::filesystem::path home = std::filesystem::temp_directory_path() / "vellisant-gallery-home";
      std::filesystem::create_directories(home);
      ::setenv("HOME", home.c_str(), 1);
      folder_ = (std::filesystem::temp_directory_path() / "vellisant-gallery").string();
      report_ = new gallery::Report(gallery::Run(VELLISANT_STYLE_FILE, folder_));
    }
    for (const std::string& problem : report_->problems) ADD_FAILURE() << problem;
  }
  static const gallery::Report& Report() { return *report_; }

  static inline gallery::Report* report_ = nullptr;
  static inline std::string folder_;
};

TEST_F(GalleryTest, EveryWindowShowsAndIsWrittenAsAScreenshot) {
  std::set<std::string> names;
  for (const auto& w : Report().windows) {
    names.insert(w.name);
    EXPECT_TRUE(std::filesystem::exists(w.screenshot)) << w.screenshot;
    EXPECT_GT(w.width, 100) << w.name;
    EXPECT_GT(w.height, 60) << w.name;
  }
  EXPECT_EQ(names, (std::set<std::string>{"sample", "question", "filedialog", "progress", "help"}));
  // The texts of each kind of control are there to be checked.
  std::set<std::string> texts;
  for (const auto& t : Report().texts) texts.insert(t.text);
  for (const char* expected : {"Normal button", "Check on", "Radio two", "Gain", "Depth (hover)", "File", "Controls",
                               "Editable text gjpqy", "Jumping gypsy", "Jet sweep", "Yes", "No", "Cancel"})
    EXPECT_EQ(texts.count(expected), 1u) << expected;
}

TEST_F(GalleryTest, EveryTextLiesWholeInsideItsControlAndNothingIsDrawnOverIt) {
  for (const auto& t : Report().texts) {
    EXPECT_FALSE(gallery::Clipped(t)) << Describe(t);
    EXPECT_EQ(t.coveredBy, "") << Describe(t);
  }
}

// A rotator's dial is centred in the part above its value, so the value's
// ink starts in the lower half.
TEST_F(GalleryTest, RotatorsShowTheirValueUnderTheDial) {
  int rotators = 0;
  for (const auto& t : Report().texts) {
    if (t.control.rfind("MRotator", 0) != 0) continue;
    ++rotators;
    EXPECT_GT(t.full.top, t.controlRect.bottom / 2) << Describe(t);
  }
  EXPECT_GT(rotators, 0);
}

TEST_F(GalleryTest, NoControlCoversAnother) {
  for (const auto& w : Report().windows)
    for (const std::string& overlap : w.overlaps) ADD_FAILURE() << w.name << ": " << overlap;
}

TEST_F(GalleryTest, CheckSymbolsKeepTheirSizeLieLeftOfTheTextAndShowTheirState) {
  std::map<std::string, const gallery::SymbolRecord*> byControl;
  int32_t boxes = 0;
  for (const auto& s : Report().symbols) {
    if (s.window != "sample") continue;
    ++boxes;
    byControl[s.control] = &s;
    for (const auto& t : Report().texts) {
      if (t.window == s.window && t.control == s.control && !s.ink.IsEmpty()) {
        EXPECT_LT(s.ink.right, t.full.left) << Describe(t);
      }
    }
  }
  EXPECT_EQ(boxes, 7);
  // The symbol is the same size whatever the control's width: the areas of
  // the boxes of one kind are alike.
  std::map<bool, std::pair<int64_t, int64_t>> sizes;
  for (const auto& [name, s] : byControl) {
    const std::pair<int64_t, int64_t> size{s->area.Width(), s->area.Height()};
    if (!sizes.count(s->radio)) sizes[s->radio] = size;
    EXPECT_EQ(size, sizes[s->radio]) << name;
    EXPECT_LE(s->area.Width(), 24) << name;
  }
  // On, off and grayed differ in their pixels.
  const auto pixels = [&](const char* name) -> const std::vector<MColor>& {
    static const std::vector<MColor> none;
    const auto it = byControl.find(std::string("MCheckBox \"") + name + "\"");
    return it == byControl.end() ? none : it->second->pixels;
  };
  const auto differ = [](const std::vector<MColor>& a, const std::vector<MColor>& b) {
    if (a.size() != b.size() || a.empty()) return a.size() != b.size();
    int64_t sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
      sum += std::abs(a[i].red - b[i].red) + std::abs(a[i].green - b[i].green) + std::abs(a[i].blue - b[i].blue);
    // More than a few pixels' worth of full-scale change.
    return sum > 3 * 255 * 8;
  };
  EXPECT_TRUE(differ(pixels("Check on"), pixels("Check off")));
  EXPECT_TRUE(differ(pixels("Check on"), pixels("Check grayed")));
  EXPECT_TRUE(differ(pixels("Check off"), pixels("Check grayed")));
  EXPECT_TRUE(differ(pixels("Radio one"), pixels("Radio two")));
}

TEST_F(GalleryTest, EveryEnabledTextReachesTheAAContrast) {
  // Inactive controls are exempt, as WCAG exempts them.
  for (const auto& t : Report().texts) {
    if (t.enabled) {
      EXPECT_GE(t.contrast, 4.5) << Describe(t);
    }
  }
}

TEST_F(GalleryTest, NoWindowResizesAfterItSettled) {
  for (const auto& w : Report().windows) EXPECT_EQ(w.resizesAfterSettling, 0) << w.name;
}

}  // namespace
}  // namespace vellisant::test
