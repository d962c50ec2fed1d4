/*
 * Checks how a text viewer chooses its size, how it is built, and how the modal window around it
 * scrolls, takes its title and closes. The size rule is tested as a plain calculation over a
 * table, then through real windows whose renderer has fixed character metrics, so the expected
 * pixels follow from character counts. The scrolling test loads a real style instead, because it
 * depends on a scroll bar that takes width from the text. Checks on an open window are handed to
 * During first, and ShowModal then opens it.
 */
#include "DialogFixture.h"
#include "controls/arrange/MScrollBar.h"
#include "controls/buttons/MButton.h"
#include "controls/content/MControlContent.h"
#include "dialogs/MViewerWindow.h"
#include "richtext/STMLTestDrawer.h"
#include "streams/MStdFileStream.h"
#include "windowing/layout/MLayoutOccupyBorder.h"
#include "windowing/layout/MLayoutSide.h"
#include "windowing/styles/MTexturedStyle.h"

#include <gtest/gtest.h>
#include <string>

namespace vellisant::test {
namespace {

using Point = MControlBase::Point;

// Measures with fixed-advance text: 10 pixels a character, lines 20 high.
class MeasuringRenderer : public RecordingRenderer {
 public:
  // The caller gets a raw pointer and gives it back through ReleaseDrawer, which deletes it, so
  // the two overrides must change together.
  MDrawer* CreateDrawer(MControlBase&) override {
    auto* drawer = new STMLTestDrawer;
    drawer->fonts[0] = std::make_unique<FakeFont>(10, 16, 20);
    return drawer;
  }
  void ReleaseDrawer(MControlBase&, MDrawer* drawer) override { delete drawer; }
};

// The renderer is a member handed out by address: it lives as long as the style, and whoever gets
// it must not delete it.
class MeasuringStyle : public RecordingStyle {
 public:
  MRenderer* GetRenderer(const MControlBase&) override { return &measuring; }
  MeasuringRenderer measuring;
};

// "abcdefghi" repeated, a blank between: 90 pixels a word, 100 with its
// blank.
MString Words(int32_t count) {
  std::string text;
  // Only words after the first bring a blank, so n words measure 100n - 10 pixels on one line: 9
  // make 890 and fit into 960, 10 make 990 and do not.
  for (int32_t i = 0; i < count; ++i) text += i == 0 ? "abcdefghi" : " abcdefghi";
  return FromUTF8String(text);
}

MString Lines(int32_t count, const char* line) {
  std::string text;
  for (int32_t i = 0; i < count; ++i) text += (i == 0 ? "" : "\n") + std::string(line);
  return FromUTF8String(text);
}

MContentRef Wrapped(const MString& text) { return MContentRef::FromText(text, 8); }

class ViewerTest : public DialogTest {
 protected:
  MStyle* MakeStyle() override { return new MeasuringStyle; }

  // A window at `at` that holds a viewer of the text.
  Point AutoSizeAt(const MString& text, Point at = {0, 0}) {
    MWindow window(nullptr, MString("w"));
    window.flags.autosavestate = false;
    window.InitAsWindow(nullptr, MString("W"), true, at, {10, 10});
    // The window is only 10 by 10, so the size cannot come from it. The viewer works it out from
    // the content and the monitor while it is constructed, which is why the window must be placed
    // first.
    auto* viewer = new MViewer(&window, MString("viewer"), Wrapped(text), true);
    EXPECT_EQ(viewer->minimalClientSize, viewer->content->minimalClientSize);
    return viewer->minimalClientSize;
  }
};

// --- the size rule --------------------------------------------------------------------------------

TEST(ViewerAutoSize, WrapsWideContentToHalfTheWidthAndOtherwiseKeepsTheAreaInTheScreensShape) {
  // A text whose wrapped height is its area over the width, in lines of
  // 20, using the whole width up to its natural one.
  struct Case {
    const char* name;
    // w and h are the text's size before wrapping. H and V are the limits, half the work area: 960
    // by 540 for a screen of 1920 by 1080.
    int32_t w, h, H, V;
    Point expected;
  };
  const Case cases[] = {
      // sqrt(100 * 20 * 960 / 540) = 59, raised to 240; the text uses 100.
      {"short line", 100, 20, 960, 540, {100, 20}},
      // sqrt(900 * 200 * 960 / 540) = 565; 180000 / 565 = 318.6, in lines 320.
      {"reshaped", 900, 200, 960, 540, {565, 320}},
      // Wrapped to 960: 4000 * 200 / 960 = 833.3 -> 840 > 540.
      {"long paragraph", 4000, 200, 960, 540, {960, 540}},
      // Wrapped to 960: 1000 * 200 / 960 -> 220 fits; sqrt(960 * 220 * 960 / 540) = 612,
      // 200000 / 612 = 326.8, in lines 340.
      {"wide but low", 1000, 200, 960, 540, {612, 340}},
      // Narrow and tall: no height limit; sqrt(20 * 1000 * 960 / 540) = 188 -> 240.
      {"many short lines", 20, 1000, 960, 540, {20, 1000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int64_t area = int64_t(c.w) * c.h;
    const Point got = MViewer::ComputeAutoSize(c.w, c.h, c.H, c.V, [&](int32_t width, int32_t& used) {
      // Reports the width really taken: offered 240, a text 100 wide takes 100, and that, not the
      // offer, ends up in the result.
      used = std::min(width, c.w);
      // Adding 19 before dividing by 20 rounds up to whole lines: 180000 / 565 gives 318, 318 + 19
      // is 337, and 337 / 20 gives 16 lines, 320 pixels.
      const int64_t lines = (area / used + 19) / 20;
      return int32_t(std::max<int64_t>(lines, c.h / 20) * 20);
    });
    EXPECT_EQ(got, c.expected);
  }
}

TEST_F(ViewerTest, AShortTextKeepsItsOwnSize) { EXPECT_EQ(AutoSizeAt(MString("0123456789")), (Point{100, 20})); }

// No monitor is set here, so the limits of 960 and 540 rest on the fixture's default screen.
TEST_F(ViewerTest, AParagraphTooTallWhenWrappedToHalfTheWidthTakesItsUsedWidthAndHalfTheHeight) {
  // Nine words to a 960 line (890 pixels), 300 words make 34 lines: 680 > 540.
  EXPECT_EQ(AutoSizeAt(Words(300)), (Point{890, 540}));
}

// The height limit is for text wider than half the work area. These lines are 20 wide, so their
// 1000 pixels of height stand, although a wide paragraph is cut at 540.
TEST_F(ViewerTest, ManyShortLinesAreReshapedWithoutTheHeightLimit) {
  EXPECT_EQ(AutoSizeAt(Lines(50, "ab")), (Point{20, 1000}));
}

TEST_F(ViewerTest, TheWorkAreaIsThatOfTheMonitorThatHoldsTheViewerNow) {
  platform::monitor_info first, second;
  first.bounds = first.work_area = {0, 0, 1920, 1080};
  first.primary = true;
  // The second screen continues to the right of the first, so x = 2000 falls on it and x = 100 on
  // the first. Its halves are 640 and 512.
  second.bounds = second.work_area = {1920, 0, 1920 + 1280, 1024};
  backend->set_monitors({first, second});
  // Six words to a 640 line (590 pixels), 50 lines: 1000 > 512.
  EXPECT_EQ(AutoSizeAt(Words(300), {2000, 100}), (Point{590, 512}));
  EXPECT_EQ(AutoSizeAt(Words(300), {100, 100}), (Point{890, 540}));
}

// --- construction ---------------------------------------------------------------------------------

TEST_F(ViewerTest, TheViewerScrollsVerticallyInsideBordersOf10AndShowsTheSharedContentUnchanged) {
  MWindow window(nullptr, MString("w"));
  window.flags.autosavestate = false;
  window.InitAsWindow(nullptr, MString("W"), true, {0, 0}, {10, 10});
  const MContentRef content = MContentRef::FromText(MString("Help"), 24);
  auto* viewer = new MViewer(&window, MString("help"), content, false);
  EXPECT_EQ(Text(viewer->GetID()), "help");
  EXPECT_EQ(viewer->controlType, MControlType::Panel);
  EXPECT_TRUE(viewer->verticalBar->flags.visible);
  EXPECT_FALSE(viewer->horizontalBar->flags.visible);
  MLayoutOccupyBorder* border = nullptr;
  for (MLayoutBase* layout : viewer->layouts)
    if (!border) border = dynamic_cast<MLayoutOccupyBorder*>(layout);
  EXPECT_NE(border, nullptr);
  MStaticMultiLine* shown = viewer->content;
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(Text(shown->GetID()), "static");
  EXPECT_EQ(shown->GetParent(), viewer->container);
  EXPECT_EQ(viewer->container->clientControl, shown);
  EXPECT_TRUE(shown->flags.plastic);
  EXPECT_EQ(shown->layoutRatio, (Point{100, 100}));
  // Without auto size the static keeps the minimal width 200.
  EXPECT_EQ(shown->minimalClientSize, (Point{200, 0}));
  EXPECT_EQ(viewer->minimalClientSize, (Point{0, 0}));
  // The static's content and the caller's handle must both still read 24: the viewer may set up
  // its own controls but must not change content that others share.
  EXPECT_EQ(shown->GetContent().GetData().textFlags, 24);
  EXPECT_EQ(content.GetData().textFlags, 24);
  EXPECT_EQ(Text(content.GetData().GetText()), "Help");
}

// In the build's default style, where the scroll bar leaves the page a
// little narrower than the width it was measured at.
class ViewerInDefaultStyleTest : public DialogTest {
 protected:
  MStyle* MakeStyle() override {
    auto* style = new MTexturedStyle;
    MStdFileStream file(MString(VELLISANT_STYLE_FILE), MStdFileStream::kRead);
    style->Load(file);
    return style;
  }
};

// A help page of many entries ending in the hint: End and the wheel bring
// its last line whole into the view.
TEST_F(ViewerInDefaultStyleTest, EndAndTheWheelBringTheHelpPagesLastLineIntoView) {
  std::string page = "<tagset name=\"name\"><b><cred></tagset>";
  for (int i = 0; i < 30; ++i)
    page += "<justify><s/></justify><name>Control " + std::to_string(i) +
            "</name> sets something of the sound, and this text says at some length what it does and howxxxxx and "
            "then a good deal more, on and on about the same control, so that it wraps, word after word after word.";
  page +=
      "<p/><p><i><cgreen>Move mouse cursor on a control and press F1 to get detailed info about it. If the F1 key "
      "is captured by another application, try using Ctrl+F1, Shift+F1 or another combination.</cgreen></i></p>";
  MContentRef content;
  content.GetWritableData().SetSTML(FromUTF8String(page));
  // Each round opens a window of its own, so the wheel starts from the top and not from where End
  // left the page.
  for (const bool byWheel : {false, true}) {
    SCOPED_TRACE(byWheel ? "wheel" : "End");
    During<MViewerWindow>([&](MViewerWindow& window) {
      MViewer& viewer = *window.viewer;
      MScrollBar& bar = *viewer.verticalBar;
      MControl& shown = *viewer.content;
      // The bottom edge is part of the visible rectangle, hence the one added: rows 0 to 299 make
      // a view of 300.
      const int32_t view = viewer.container->visibleRect.bottom - viewer.container->visibleRect.top + 1;
      // The page as wrapped to the width it is shown at.
      const int32_t height = shown.ComputePlasticSize(0, shown.size.x);
      ASSERT_GT(height, view);
      MInputEvent input;
      if (byWheel) {
        input.type = kInputWheel;
        input.wheelDelta = -120 * 1000;
        viewer.HandleEvent(input);
      } else {
        // As the window gets it: to the control with the focus.
        window.buttons->okButton->SetFocus();
        input.type = kInputKeyDown;
        input.key = 35;  // End
        window.SendEvent(input);
        input.type = kInputKeyUp;
        window.SendEvent(input);
      }
      // With a view of 300 and a page of 1200 the bar must stand at 900. A range taken from a
      // wider wrapping, which may need fewer lines, would end short of that and hide the last
      // line.
      EXPECT_EQ(bar.GetPosition() + view, height);
      EXPECT_GE(shown.size.y, height);
      EXPECT_TRUE(window.flags.open);
      if (byWheel) return;
      // Home goes back to the top, Page Down a page down.
      for (const uint32_t key : {36u, 34u}) {
        input.key = key;
        input.type = kInputKeyDown;
        window.SendEvent(input);
        input.type = kInputKeyUp;
        window.SendEvent(input);
      }
      // Had Home done nothing, the bar would still be at the end and the second check would fail;
      // had Page Down done nothing, it would be at 0 and the first would.
      EXPECT_GT(bar.GetPosition(), 0);
      EXPECT_LT(bar.GetPosition() + view, height);
    });
    MViewerWindow window(nullptr, MString("help"), content, MString(), false);
    window.minimalClientSize.x = 400;
    window.flags.autosavestate = false;
    window.ShowModal(nullptr);
  }
}

TEST_F(ViewerTest, TheViewerWindowTitleDefaultsToInformation) {
  MViewerWindow untitled(nullptr, MString("help"), Wrapped(MString("x")), MString(), true);
  EXPECT_EQ(Text(untitled.caption), "Information");
  MViewerWindow titled(nullptr, MString("help"), Wrapped(MString("x")), MString("Gain"), false);
  EXPECT_EQ(Text(titled.caption), "Gain");
}

TEST_F(ViewerTest, TheViewerWindowShowsTheAutoSizedViewerAboveAnOkRowThatClosesIt) {
  MViewerWindow window(nullptr, MString("help"), Wrapped(MString("0123456789")), MString(), true);
  EXPECT_EQ(Text(window.GetID()), "help");
  EXPECT_TRUE(window.flags.topLevel);
  EXPECT_TRUE(window.flags.autosavestate);
  ASSERT_NE(window.viewer, nullptr);
  EXPECT_EQ(Text(window.viewer->GetID()), "viewer");
  EXPECT_EQ(window.viewer->controlType, MControlType::NoBackground);
  EXPECT_EQ(window.clientControl, window.viewer);
  EXPECT_EQ(window.viewer->minimalClientSize, (Point{100, 20}));
  ASSERT_TRUE(window.buttons.has_value());
  ASSERT_NE(window.buttons->okButton, nullptr);
  EXPECT_EQ(Text(window.buttons->okButton->GetID()), "okbutton");
  EXPECT_TRUE(window.buttons->okButton->flags.defaultButton);
  EXPECT_EQ(window.buttons->cancelButton, nullptr);
  EXPECT_EQ(window.buttons->okButton->layout, static_cast<MLayoutBase*>(window.buttons->layout));

  During<MViewerWindow>([](MViewerWindow& open) { Key(open, kEnter); });
  EXPECT_EQ(window.ShowModal(nullptr), uint32_t(MModalValue::Ok));
  // The same window is shown a second time, so closing must leave it usable. Escape answers Cancel
  // although there is no cancel button.
  During<MViewerWindow>([](MViewerWindow& open) { Key(open, kEscape); });
  EXPECT_EQ(window.ShowModal(nullptr), uint32_t(MModalValue::Cancel));
}

}  // namespace
}  // namespace vellisant::test
