/*
 * Checks decorative controls: the look they start with, the size they ask for, what they draw and
 * how they take mouse input. Drawing goes to a PanelDrawer, which appends its calls to one list,
 * so tests can compare order as well as geometry. The Decorations fixture calls the drawing
 * methods directly and needs no window. GradientInputTest does open one, and because notifications
 * are posted rather than sent at once, it has to run the global event processor before it can
 * count them.
 */
#include "controls/content/MColorBox.h"
#include "controls/content/MPanel.h"
#include "controls/content/MStaticAxis.h"
#include "controls/core/ControlFixture.h"
#include "foundation/threads/MEventProcessor.h"
#include "graphics/base/TestStyle.h"
#include "richtext/STMLTestDrawer.h"

#include <gtest/gtest.h>
#include <vector>

namespace vellisant::test {
namespace {

// Records rounded fills and lines besides what the rich-text drawer keeps.
class PanelDrawer : public STMLTestDrawer {
 public:
  // The radius goes into the last field of the record, so for a "round" call the tests read it
  // back as alpha.
  void FillRoundRectangle(const MRect& r, int32_t radius, MColor c, MColorOp) override {
    calls.push_back({"round", r, c, c, radius});
  }
  // Records nothing by itself; the point becomes the start of the next line.
  void MoveTo(MVector2DT<int32_t> point) override { from = point; }
  // The rectangle holds the start and end points as drawn, without sorting them. The end becomes
  // the next start, so lines can be chained without another MoveTo.
  void LineTo(MVector2DT<int32_t> point, MColor c, MColorOp) override {
    calls.push_back({"line", MRect{from.x, from.y, point.x, point.y}, c, c, c.alpha});
    from = point;
  }
  MVector2DT<int32_t> from;
};

// Controls without a window or a style: the client rectangle is used as
// it stands.
class Decorations : public testing::Test {
 protected:
  Decorations() { root.size = {300, 200}; }
  MControl root{nullptr, MString("root")};
  PanelDrawer drawer;
};

TEST_F(Decorations, ArrangingControlsTakeTheirLook) {
  MSpacer spacer(&root, MString("s"), {10, 0});
  EXPECT_EQ(spacer.minimalClientSize, (MControlBase::Point{10, 0}));
  EXPECT_EQ(spacer.layoutRatio, (MControlBase::Point{0, 0}));
  EXPECT_EQ(spacer.controlType, MControlType::Empty);

  MPanel framed(&root, MString("p"), true);
  EXPECT_EQ(framed.controlType, MControlType::Panel);
  EXPECT_FALSE(framed.flags.tabstop);
  EXPECT_TRUE(framed.flags.passive);
  MPanel bare(&root, MString("q"), false);
  EXPECT_EQ(bare.controlType, MControlType::Empty);
  MContainer container(&root, MString("c"));
  EXPECT_EQ(container.controlType, MControlType::Empty);
  EXPECT_TRUE(container.flags.container);
  MWindow window(nullptr, MString("w"));
  // A window without a parent is the root of its own tree.
  EXPECT_EQ(window.GetRootControl(), &window);
}

// --- colour box ---------------------------------------------------------------------------------

TEST_F(Decorations, AColourBoxFillsWithTheExplicitColourOrItsRoles) {
  struct Case {
    const char* name;
    MColor explicitColor;
    uint8_t alpha;
    MColor expected;
  };
  // The drawer's role 1 is (10, 21, 30, 255), its state alpha 200.
  const Case cases[] = {
      {"explicit alpha 0: the role", MColor::FromRGBA(1, 2, 3, 0), 255,
       MColor::FromRGBA(10, 21, 30, uint8_t((((256 * 255) >> 8) + 1) * 200 >> 8))},
      {"explicit colour, scaled twice", MColor::FromRGBA(1, 2, 3, 100), 128,
       MColor::FromRGBA(1, 2, 3, uint8_t(((101 * 128 >> 8) + 1) * 200 >> 8))},
      {"the role at half alpha", MColor{}, 128,
       MColor::FromRGBA(10, 21, 30, uint8_t(((256 * 128 >> 8) + 1) * 200 >> 8))},
  };
  // The box's alpha and then the state alpha scale the colour's alpha, with 1 added before each
  // multiplication so that 255 counts as a full 256. For the explicit colour: 101 * 128 >> 8 is
  // 50, then 51 * 200 >> 8 is 39. The role gives 200 at full alpha and, at 128, 129 * 200 >> 8 =
  // 100. An explicit colour with alpha 0 counts as not set, whatever its channels hold.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MColorBox box(&root, MString());
    box.clientRect = {0, 0, 19, 9};
    box.explicitColor = c.explicitColor;
    box.alpha = c.alpha;
    // A new drawer for each case keeps the calls of earlier cases out of the count.
    PanelDrawer each;
    box.DrawContent(each);
    ASSERT_EQ(each.calls.size(), 1u);
    EXPECT_EQ(each.calls[0].what, "fill");
    EXPECT_EQ(each.calls[0].color, c.expected);
  }
}

TEST_F(Decorations, AColourBoxInsetAndRoundedCorners) {
  MColorBox box(&root, MString());
  box.clientRect = {0, 0, 39, 19};
  box.inset = 2;
  box.DrawContent(drawer);
  // A radius above zero switches from the plain fill to the rounded one; the inset applies to
  // both, taking 2 pixels off each side of {0, 0, 39, 19}.
  box.cornerRadius = 5;
  box.DrawContent(drawer);
  ASSERT_EQ(drawer.calls.size(), 2u);
  EXPECT_EQ(drawer.calls[0].rect, (MRect{2, 2, 37, 17}));
  EXPECT_EQ(drawer.calls[1].what, "round");
  EXPECT_EQ(drawer.calls[1].rect, (MRect{2, 2, 37, 17}));
  EXPECT_EQ(drawer.calls[1].alpha, 5);
}

TEST_F(Decorations, AnEmptyColourBoxMeasuresOneByOneAndDrawsOnlyTheFill) {
  MColorBox empty(&root, MString());
  int32_t width = 0, height = 0;
  empty.GetContentSize(width, height);
  EXPECT_EQ(width, 1);
  EXPECT_EQ(height, 1);
  empty.clientRect = {0, 0, 19, 9};
  empty.DrawContent(drawer);
  ASSERT_EQ(drawer.calls.size(), 1u);
  EXPECT_EQ(drawer.calls[0].what, "fill");

  MColorBox labelled(&root, MString(), MContentRef::FromText(MString("dB"), 0), false);
  EXPECT_EQ(labelled.layoutRatio.x, 0);
  EXPECT_EQ(labelled.controlType, MControlType::NoBackground);
  EXPECT_TRUE(labelled.flags.passive);
  labelled.clientRect = {0, 0, 59, 19};
  PanelDrawer both;
  labelled.DrawContent(both);
  // The fill has to come first, or it would cover the text.
  ASSERT_EQ(both.calls.size(), 2u);
  EXPECT_EQ(both.calls[0].what, "fill");
  EXPECT_EQ(both.calls[1].what, "text");
}

// Hands out drawers that measure with fixed-width fonts: the normal font
// is 10 pixels a character and 10 a line, the icons 7 x 4.
class MeasuringStyle : public TestStyle {
 public:
  class Renderer : public RecordingRenderer {
   public:
    // Each call allocates a drawer that the caller must give back through ReleaseDrawer, which
    // deletes it.
    MDrawer* CreateDrawer(MControlBase&) override { return new STMLTestDrawer; }
    void ReleaseDrawer(MControlBase&, MDrawer* drawer) override { delete drawer; }
  };
  MeasuringStyle() { renderer_ = new Renderer; }
};

TEST_F(Decorations, AColourBoxWithoutContentOrWithAnEmptyTextAsksForOnePixelElseForItsContent) {
  enum Extra { kNone, kFont, kAlignment, kBoth };
  struct Case {
    const char* name;
    // A function rather than a ready content, so that each case starts from a new one; the loop
    // below writes to it.
    MContentRef (*content)();
    Extra extra;
    int32_t width, height;
  };
  auto emptyText = [] { return MContentRef::FromText(MString(), 24); };
  const Case cases[] = {
      {"no content", [] { return MContentRef(); }, kNone, 1, 1},
      {"an empty text", emptyText, kNone, 1, 1},
      {"an empty text with a font", emptyText, kFont, 1, 1},
      {"an empty text with an alignment", emptyText, kAlignment, 1, 1},
      {"an empty text with both", emptyText, kBoth, 1, 1},
      // Two characters of the bold font (12 a character, 16 a line).
      {"a caption", [] { return MContentRef::FromText(MString("dB"), 24); }, kFont, 24, 16},
      {"an icon", [] { return MContentRef::FromIcon(MStdIcon::Add, 0); }, kNone, 7, 4},
  };
  MeasuringStyle measuring;
  // The boxes get no style of their own and find this one through their parent.
  root.style = &measuring;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MContentRef content = c.content();
    // The first case has no content, so there is no data to adjust.
    if (!content.IsNull()) {
      MContentData& data = content.GetWritableData();
      // Without borders the measured size is that of the text or icon alone: "dB" in the bold font
      // is 2 * 12 = 24 wide and 16 high.
      data.SetBorder({0, 0});
      if (c.extra == kFont || c.extra == kBoth) data.font = int32_t(MStdFont::Bold);
      if (c.extra == kAlignment || c.extra == kBoth) data.alignment = 9;
    }
    MColorBox box(&root, MString(), content, false);
    int32_t width = 0, height = 0;
    box.GetContentSize(width, height);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
  }
  // The style is a local that is destroyed before the fixture's root, so the root must not keep
  // pointing to it.
  root.style = nullptr;
}

// --- gradient panel -----------------------------------------------------------------------------

class GradientTest : public Decorations {
 protected:
  // The empty text keeps the caption out of the way; these tests look at the edge lines and the
  // gradient.
  GradientTest() : panel(&root, MString("title"), MContentRef::FromText(MString(), 0)) {
    panel.clientRect = {0, 0, 99, 19};
  }
  std::vector<STMLCall> Of(const char* what) { return drawer.Calls(what); }
  MPanelGradient panel;
};

TEST_F(GradientTest, WithoutEdgesTheGradientFillsTheWholeArea) {
  EXPECT_EQ(panel.layoutRatio, (MControlBase::Point{100, 100}));
  EXPECT_EQ(panel.controlType, MControlType::NoBackground);
  panel.DrawContent(drawer);
  EXPECT_TRUE(Of("line").empty());
  const auto fills = Of("gradient");
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].rect, (MRect{0, 0, 99, 19}));
  // The test drawer's colours tell the roles apart: roles 1, 3 and 4 are (10, 21, 30), (30, 23,
  // 30) and (40, 24, 30).
  EXPECT_EQ(fills[0].color, MColor::FromRGBA(30, 23, 30, 255));  // role 3, light
  EXPECT_EQ(fills[0].to, MColor::FromRGBA(40, 24, 30, 255));     // role 4, dark
}

TEST_F(GradientTest, EdgeLinesAreDrawnInOrderEachShrinkingTheArea) {
  struct Case {
    const char* name;
    uint32_t left, top, right, bottom;
    std::vector<MRect> lines;
    MRect gradient;
  };
  const uint32_t none = MPanelGradient::kNoEdge;
  const Case cases[] = {
      {"left only", 5, none, none, none, {{0, 0, 0, 19}}, {1, 0, 99, 19}},
      {"all four", 5, 6, 7, 8, {{0, 0, 0, 19}, {1, 0, 99, 0}, {99, 1, 99, 19}, {1, 19, 98, 19}}, {1, 1, 98, 18}},
  };
  // Edges are taken in the order left, top, right, bottom, and each line spans what the earlier
  // ones left. With all four, the left line takes column 0, so the top one starts at x = 1; the
  // right one then starts at y = 1, and the bottom one runs from 1 to 98. The gradient gets the
  // remaining {1, 1, 98, 18}. Another order would change which line owns the corners.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The panel is shared by the cases, so all four roles are set each time, including those that
    // switch an edge off.
    panel.leftEdgeRole = c.left;
    panel.topEdgeRole = c.top;
    panel.rightEdgeRole = c.right;
    panel.bottomEdgeRole = c.bottom;
    PanelDrawer each;
    panel.DrawContent(each);
    const auto lines = each.Calls("line");
    std::vector<MRect> drawn;
    for (const STMLCall& line : lines) drawn.push_back(line.rect);
    EXPECT_EQ(drawn, c.lines);
    ASSERT_EQ(each.Calls("gradient").size(), 1u);
    EXPECT_EQ(each.Calls("gradient")[0].rect, c.gradient);
  }
}

TEST_F(GradientTest, FactorsMultiplyTheChannelsCutAt255) {
  drawer.colors[3] = MColor::FromRGBA(200, 100, 10, 77);
  drawer.colors[5] = MColor::FromRGBA(100, 50, 3, 90);
  panel.startFactor = 2.0f;
  panel.leftEdgeRole = 5;
  panel.leftEdgeFactor = 1.5f;
  panel.DrawContent(drawer);
  // Doubling (200, 100, 10) gives 400, 200 and 20, and the 400 is cut to 255. The gradient is
  // opaque: the role's alpha of 77 is dropped.
  EXPECT_EQ(Of("gradient")[0].color, MColor::FromRGBA(255, 200, 20, 255));
  // 3 * 1.5 is 4.5, and the fraction is cut off.
  EXPECT_EQ(Of("line")[0].color, MColor::FromRGBA(150, 75, 4, 90));  // edge alpha kept

  panel.explicitEnd = MColor::FromRGBA(1, 2, 3, 4);
  PanelDrawer again;
  panel.DrawContent(again);
  // An explicit end colour replaces the role's, but its alpha of 4 is raised to 255 as well.
  EXPECT_EQ(again.Calls("gradient")[0].to, MColor::FromRGBA(1, 2, 3, 255));
}

class GradientInputTest : public ControlTest {
 protected:
  GradientInputTest() {
    root.size = {200, 100};
    holder = new MControl(&root, MString("holder"));
    holder->position = {0, 0};
    holder->size = {200, 100};
    panel = new MPanelGradient(holder, MString("title"), MContentRef::FromText(MString("T"), 0));
    panel->position = {10, 10};
    panel->size = {100, 20};
    window = MakeWindow(root);
    backend->show(window);
    // Handles what showing the window has posted, so that the tests start with an empty queue.
    Deliver();
  }
  // Runs before the members are destroyed, so events still waiting are handled while the controls
  // exist.
  ~GradientInputTest() override { Deliver(); }
  void Deliver() { GetGlobalEventProcessor().ProcessPendingEvents(); }

  MControl root{nullptr, MString("root")};
  // Stands between the root and the panel so that a test can give the panel's parent a cursor of
  // its own.
  MControl* holder = nullptr;
  MPanelGradient* panel = nullptr;
  uint64_t window = 0;
};

class NotifyCounter : public MEventTarget {
 public:
  void OnNotify(MOnNotifyParams&) { ++count; }
  int32_t count = 0;
};

TEST_F(GradientInputTest, APassivePanelShowsItsParentsCursorUntilTheFlagIsCleared) {
  holder->flags.link = true;  // a parent with a cursor of its own
  MCursor* custom = nullptr;
  EXPECT_TRUE(panel->flags.passive);
  EXPECT_EQ(panel->GetCursor(5, 5, custom), MStdCursor::Link);
  holder->flags.link = false;
  // With the holder's link flag off the parent has just the arrow to offer, so the link cursor
  // seen after the flag is cleared must be the panel's own.
  EXPECT_EQ(panel->GetCursor(5, 5, custom), MStdCursor::Arrow);
  panel->ClearPassiveFlag();
  EXPECT_EQ(panel->GetCursor(5, 5, custom), MStdCursor::Link);
}

TEST_F(GradientInputTest, ALeftPressPostsTheNotificationAndGoesOnUnhandled) {
  NotifyCounter counter;
  panel->changed.AddHandler(&counter, &NotifyCounter::OnNotify);
  MInputEvent event;
  event.type = kInputLeftDown;
  // The point (20, 15) lies inside the panel, which starts at (10, 10) and is 100 by 20, so the
  // routed press below reaches it too.
  event.x = 20;
  event.y = 15;
  // The result stays false although a notification was posted, which leaves the press to the
  // handling that follows.
  EXPECT_FALSE(panel->HandleEvent(event));
  // The handler runs when the queue is processed, not inside HandleEvent.
  Deliver();
  EXPECT_EQ(counter.count, 1);

  // Routed, the press still gets the usual handling around it.
  root.SendEvent(event);
  EXPECT_TRUE(panel->flags.leftPressed);
  EXPECT_TRUE(panel->HasMouseCapture());
  event.type = kInputLeftUp;
  root.SendEvent(event);
  event.type = kInputRightDown;
  EXPECT_FALSE(panel->HandleEvent(event));
  Deliver();
  // One from the direct call and one from the routed press; the release and the right button add
  // none.
  EXPECT_EQ(counter.count, 2);
}

// --- static axis --------------------------------------------------------------------------------

class RecordingAxis : public MAxisRenderer {
 public:
  void DrawAxis(MDrawer&, const MRect& rect, int32_t direction, const MAxisRenderOptions& options) override {
    rects.push_back(rect);
    directions.push_back(direction);
    last = options;
  }
  std::vector<MRect> rects;
  std::vector<int32_t> directions;
  MAxisRenderOptions last;
};

TEST_F(Decorations, TheAxisIsHorizontalOnlyWhenWiderThanHigh) {
  RecordingAxis renderer;
  // The axis gets a pointer to the renderer, which is declared first and so outlives it.
  MStaticAxis axis(&root, MString("axis"), &renderer);
  EXPECT_EQ(axis.font, MStdFont::Small);
  EXPECT_EQ(axis.minimalClientSize, (MControlBase::Point{12, 12}));
  EXPECT_EQ(axis.controlType, MControlType::Static);
  EXPECT_FALSE(axis.flags.tabstop);
  EXPECT_TRUE(axis.flags.passive);
  const MRect rects[] = {{0, 0, 29, 29}, {0, 0, 30, 29}, {0, 0, 9, 39}};
  for (const MRect& rect : rects) {
    axis.clientRect = rect;
    axis.DrawContent(drawer);
  }
  // Direction 1 is horizontal, 2 vertical. The sizes are 30 by 30, 31 by 30 and 10 by 40, so a
  // square counts as vertical and one more column is enough to turn it.
  EXPECT_EQ(renderer.directions, (std::vector<int32_t>{2, 1, 2}));
  EXPECT_EQ(renderer.rects[1], rects[1]);
  EXPECT_EQ(renderer.last.gap, 10);
  EXPECT_TRUE(renderer.last.ticks);
  EXPECT_FALSE(renderer.last.mirrored);
  EXPECT_EQ(renderer.last.tickLength, 2);

  // Without a renderer, drawing does nothing at all.
  MStaticAxis bare(&root, MString("bare"), nullptr);
  bare.clientRect = {0, 0, 29, 9};
  PanelDrawer nothing;
  bare.DrawContent(nothing);
  EXPECT_TRUE(nothing.calls.empty());
}

}  // namespace
}  // namespace vellisant::test
