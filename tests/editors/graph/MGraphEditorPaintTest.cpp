/*
 * Paints a graph editor into a drawer that records what is drawn, then compares the recorded
 * texts, fills, lines and outlines with coordinates worked out from a fixed layout. Most tests lay
 * out an editor on one client size, change its fields or options, paint it and pick out the calls
 * of interest by rectangle, flags or colour. They cover the default labels and grid, the axis
 * renderers, the model lock, the order of the graphs, the overlay painter, the information box and
 * the zoom rectangle. Expected colours are derived from style colours with the small alpha
 * helpers.
 */
#include "support/MStringPrinting.h"
// after the printer
#include "GraphEditorFixture.h"
#include "editors/graph/MAxisRendererList.h"
#include "editors/graph/MGraphOverlayPainter.h"
#include "foundation/threads/MLock.h"
#include "graphics/FakeFont.h"
#include "graphics/MDrawer.h"
#include "graphics/MTextLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace vellisant::test;

namespace {

using Strings = std::vector<std::string>;

// Notes what a paint asks of the drawer. Style colour n is (10 + n, 20, 30,
// 200); every font is one fake font of 6-pixel characters, 10 pixels high.
class PaintRecorder : public MDrawer {
 public:
  struct Text {
    std::string text;
    MRect rect;
    uint8_t flags;
    MColor color;
    int32_t heldLocks;
  };
  struct Fill {
    MRect rect;
    MColor color;
  };

  // The method is const but hands out a writable font, hence the mutable member.
  MFont* GetFont(MStdFont) const override { return &font; }
  MColor GetColor(MStdColor id) const override { return {uint8_t(10 + int32_t(id)), 20, 30, 200}; }
  MRect GetClipRect() const override { return clip; }
  // The clip is stored and handed back but not applied, so calls outside it are recorded as well.
  void SetClipRect(const MRect& rect) override { clip = rect; }
  // Keeps the rectangle the text was aligned in, not the extent of its characters; a test that
  // needs the extent works it out from flags and text length. The lock depth is read at the moment
  // of the call and is 0 when no lock is attached.
  void AlignedTextOut(MFont*, const MRect& rect, const MString& text, uint8_t flags, MColor color, MColorOp) override {
    texts.push_back({ToUtf8(text), rect, flags, color, lock != nullptr ? *lock : 0});
  }
  // The expectation sits here so that tests painting through the recorder check the blend mode of
  // their fills without asking.
  void FillRectangle(const MRect& rect, MColor color, MColorOp op) override {
    EXPECT_EQ(op, MColorOp::Alphablend);
    fills.push_back({rect, color});
  }
  void Rectangle(const MRect& rect, MColor color, MColorOp) override { outlines.push_back({rect, color}); }
  void MoveTo(MVector2DT<int32_t> point) override { from = point; }
  // Stores start and end in a rectangle's fields, in drawing order and unsorted, and moves the
  // current point on so that chained calls join up.
  void LineTo(MVector2DT<int32_t> point, MColor color, MColorOp) override {
    lines.push_back({{from.x, from.y, point.x, point.y}, color});
    from = point;
  }

  // The one-pixel lines across the graph rectangle g: columns and rows.
  std::vector<Fill> Columns(const MRect& g) const {
    std::vector<Fill> found;
    // A grid column is a fill one pixel wide over the full height of g; shorter or wider fills do
    // not count. Drawing order is kept, which the tests of major and minor lines rely on.
    for (const Fill& f : fills)
      if (f.rect.left == f.rect.right && f.rect.top == g.top && f.rect.bottom == g.bottom) found.push_back(f);
    return found;
  }
  std::vector<Fill> Rows(const MRect& g) const {
    std::vector<Fill> found;
    for (const Fill& f : fills)
      if (f.rect.top == f.rect.bottom && f.rect.left == g.left && f.rect.right == g.right) found.push_back(f);
    return found;
  }
  static Strings Of(const std::vector<Text>& texts) {
    Strings s;
    for (const Text& t : texts) s.push_back(t.text);
    return s;
  }

  mutable FakeFont font{6, 8, 10};
  // Far larger than the 300 by 200 client, so a paint that asks for the clip finds nothing cut off
  // until it sets one.
  MRect clip{-10000, -10000, 10000, 10000};
  MVector2DT<int32_t> from;
  std::vector<Text> texts;
  std::vector<Fill> fills;
  std::vector<Fill> outlines;
  std::vector<Fill> lines;
  const int32_t* lock = nullptr;  // the model lock's depth, noted per text
};

MColor WithAlpha(MColor c, uint8_t alpha) {
  c.alpha = alpha;
  return c;
}
// The braces list blue, green, red and alpha: each channel is inverted in its own place and alpha
// is kept.
MColor Inverse(MColor c) { return {uint8_t(255 - c.blue), uint8_t(255 - c.green), uint8_t(255 - c.red), c.alpha}; }
// Adding 1 lets full alpha give the full share: Share(255, 150) is 150. For an alpha of 200, a
// share of 150 gives 201 * 150 / 256 = 117, 120 gives 94 and 50 gives 39.
uint8_t Share(uint8_t alpha, int32_t of256) { return uint8_t(((alpha + 1) * of256) >> 8); }

// A graph that also runs a probe while it draws.
class ProbeGraph : public RecordingGraph {
 public:
  using RecordingGraph::RecordingGraph;
  void Draw(MGraphEditorInterface& editor, MDrawer& drawer) override {
    RecordingGraph::Draw(editor, drawer);
    // A probe is optional, and calling an empty std::function would throw.
    if (probe) probe(editor, drawer);
  }
  std::function<void(MGraphEditorInterface&, MDrawer&)> probe;
};

// Counts how deep it is held and how it was asked.
class CountingLock : public MSynchronizer {
 public:
  // Grants the lock at once whatever the timeout and counts instead of blocking, so a second Lock
  // without an Unlock shows as a depth of 2.
  int32_t Lock(int32_t timeoutMs) override {
    timeouts.push_back(timeoutMs);
    ++depth;
    return 0;
  }
  void Unlock() override { --depth; }
  int32_t depth = 0;
  std::vector<int32_t> timeouts;
};

class GraphEditorPaintTest : public GraphEditorTest {
 protected:
  // A laid-out new editor on the client (0, 0, 299, 199).
  MGraphEditor& LaidOut() {
    MGraphEditor& e = NewEditor();
    LayOut();
    // Bounds are inclusive: the graph has 254 columns and 178 rows, but 253 and 177 steps between
    // its first and last pixels. Expected positions below use one or the other, depending on how
    // the line or label is placed.
    EXPECT_EQ(e.graphRect, (MRect{41, 5, 294, 182}));
    EXPECT_EQ(e.clientRect, (MRect{0, 0, 299, 199}));
    return e;
  }
  ProbeGraph& NewProbe(const std::string& name) {
    auto graph = std::make_unique<ProbeGraph>(name, log);
    // Taken before the move. The object stays where it is when its owner changes, so the reference
    // remains valid.
    ProbeGraph& g = *graph;
    graphs.push_back(std::move(graph));
    return g;
  }
  MColor Base() {
    MColor base;
    // Asks the editor, not the recorder, whose GetColor answers only what is asked of the drawer.
    editor->GetColor(base, MStdColor::Shape);
    return base;
  }
  // The pointer at editor coordinates (the window sits at 10, 20 on the
  // screen).
  void PointAt(int32_t x, int32_t y) { backend->set_pointer_position({10 + kLeft + x, 20 + kTop + y}); }
};

// Fills the caller's string and returns it. std::to_string writes six decimals, so 0.5 becomes
// "x0.500000"; the expected strings are built with the same call.
MString& MarkX(MString& result, MGraphEditor&, double value) {
  return result = MString::CreateCopy(("x" + std::to_string(value)).c_str());
}

// --- axes and grid ------------------------------------------------------------------------

// Gives the editor a drawer of the recorder's fake font, to measure with.
class MeasuringRenderer : public RecordingRenderer {
 public:
  // Allocates a new drawer for each request. ReleaseDrawer deletes it, so the caller has to pair
  // the two calls.
  MDrawer* CreateDrawer(MControlBase&) override { return new PaintRecorder; }
  void ReleaseDrawer(MControlBase&, MDrawer* drawer) override { delete drawer; }
};

// Labels as long as the side-chain equalizer's: gains such as "-24.00 dB"
// and frequencies such as "3557 Hz" and "20.0 kHz".
MString& Gain(MString& result, MGraphEditor&, double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f dB", value);
  return result = MString::CreateCopy(text);
}
MString& Frequency(MString& result, MGraphEditor&, double value) {
  // Maps 0..1 onto 20 Hz..20 kHz in equal ratios: 0.75 gives 20 * 1000^0.75, about 3557. From
  // 10000 up the text switches to kilohertz.
  const double hz = 20.0 * std::pow(1000.0, value);
  char text[32];
  if (hz >= 10000.0) {
    std::snprintf(text, sizeof text, "%.1f kHz", hz / 1000.0);
  } else {
    std::snprintf(text, sizeof text, "%.0f Hz", hz);
  }
  return result = MString::CreateCopy(text);
}

TEST_F(GraphEditorPaintTest, ANewEditorDrawsTheDefaultLabelsGridAndAxisLines) {
  MGraphEditor& e = LaidOut();
  PaintRecorder d;
  e.DrawContent(d);
  const MColor base = Base();
  const MColor line = WithAlpha(base, Share(base.alpha, 150));
  const MColor major = WithAlpha(Inverse(base), Share(base.alpha, 120));
  const MColor minor = WithAlpha(Inverse(base), Share(base.alpha, 50));
  const uint8_t middle = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;

  // X: both ends in the whole band, then 254 / 60 = 4 intervals.
  std::vector<PaintRecorder::Text> x;
  // The end labels are the ones given the whole bottom band as their rectangle.
  for (const PaintRecorder::Text& t : d.texts)
    if (t.rect == MRect{41, 183, 294, 199}) x.push_back(t);
  ASSERT_EQ(x.size(), 2u);
  EXPECT_EQ(x[0].text, "0.00%");
  EXPECT_EQ(x[0].flags, middle);
  EXPECT_EQ(x[1].text, "100.0%");
  EXPECT_EQ(x[1].flags, middle | MTextLayout::kRight);
  for (const PaintRecorder::Text& t : x) {
    EXPECT_EQ(t.rect, (MRect{41, 183, 294, 199}));
    EXPECT_EQ(t.color, line);
  }
  // The centres are 41 + 254 * i / 4 with the fraction cut: 104, 168 and 231. The end labels lack
  // the centre flag, so this picks the inner ones.
  std::vector<MRect> centred;
  for (const PaintRecorder::Text& t : d.texts)
    if (t.flags == (middle | MTextLayout::kCentre)) centred.push_back(t.rect);
  EXPECT_EQ(centred,
            (std::vector<MRect>{
                {104 - 60, 183, 104 + 60, 199}, {168 - 60, 183, 168 + 60, 199}, {231 - 60, 183, 231 + 60, 199}}));

  // Y, left of the graph: 178 / 30 = 5 intervals.
  std::vector<PaintRecorder::Text> y;
  // The left band stops 4 pixels short of the graph, at 41 - 4 = 37. The bottom end comes first,
  // then the top end, then the inner labels upward.
  for (const PaintRecorder::Text& t : d.texts)
    if (t.rect.left == 0 && t.rect.right == 37) y.push_back(t);
  ASSERT_EQ(y.size(), 6u);
  EXPECT_EQ(y[0].rect, (MRect{0, 5, 37, 182}));
  EXPECT_EQ(y[0].flags, MTextLayout::kSingleLine | MTextLayout::kBottom | MTextLayout::kRight);
  EXPECT_EQ(y[0].text, "0.00%");
  EXPECT_EQ(y[1].flags, MTextLayout::kSingleLine | MTextLayout::kRight);
  EXPECT_EQ(y[1].text, "100.0%");
  for (int32_t i = 1; i <= 4; ++i) {
    // Rows grow downward, so heights are taken off the bottom: i = 1 gives 182 - 35 = 147 and a
    // label rectangle from 137 to 157.
    const int32_t yc = 182 - (178 * i) / 5;
    EXPECT_EQ(y[size_t(i) + 1].rect, (MRect{0, yc - 10, 37, yc + 10})) << i;
    EXPECT_EQ(y[size_t(i) + 1].flags, middle | MTextLayout::kRight) << i;
  }

  // Grid: columns every 254 / 32 pixels and rows every 178 / 20, every
  // fourth major.
  const std::vector<PaintRecorder::Fill> columns = d.Columns(e.graphRect);
  // 32 intervals make 31 lines, as none is drawn on the two edges.
  ASSERT_EQ(columns.size(), 31u);
  for (int32_t j = 1; j <= 31; ++j) {
    EXPECT_EQ(columns[size_t(j) - 1].rect.left, 41 + (254 * j) / 32) << j;
    EXPECT_EQ(columns[size_t(j) - 1].color, j % 4 == 0 ? major : minor) << j;
  }
  const std::vector<PaintRecorder::Fill> rows = d.Rows(e.graphRect);
  ASSERT_EQ(rows.size(), 19u);
  for (int32_t j = 1; j <= 19; ++j) {
    EXPECT_EQ(rows[size_t(j) - 1].rect.top, 182 - (178 * j) / 20) << j;
    EXPECT_EQ(rows[size_t(j) - 1].color, j % 4 == 0 ? major : minor) << j;
  }
  // The total rules out a fill that is neither a grid column nor a grid row.
  EXPECT_EQ(d.fills.size(), 31u + 19u);

  // Axis lines: bottom, then left.
  ASSERT_EQ(d.lines.size(), 2u);
  EXPECT_EQ(d.lines[0].rect, (MRect{41, 182, 294, 182}));
  EXPECT_EQ(d.lines[1].rect, (MRect{41, 5, 41, 182}));
  EXPECT_EQ(d.lines[0].color, line);
  // No renderer drew: no grid values.
  EXPECT_TRUE(e.xGridValues.IsEmpty());
  EXPECT_TRUE(e.yGridValues.IsEmpty());
}

// Each default label's text fits the rectangle it is drawn in (the side
// bands are as wide as their widest label), and the bottom axis's labels
// keep apart, its last inner one included.
TEST_F(GraphEditorPaintTest, DefaultLabelsFitTheirRectanglesAndDoNotOverlap) {
  // Static, so the renderer still exists for the style if a failed ASSERT leaves the test before
  // the reset at its end.
  static MeasuringRenderer measuring;
  style->measuring = &measuring;
  MGraphEditor& e = NewEditor();
  e.minY = -24.0;
  e.maxY = 24.0;
  e.minRight = -24.0;
  e.maxRight = 24.0;
  e.yFormatter = &Gain;
  e.rightFormatter = &Gain;
  e.xFormatter = &Frequency;
  // Switched on before LayOut, because the right axis takes its band out of the graph rectangle.
  e.SetOptions(uint16_t(e.options | MGraphEditor::kRightAxis));
  LayOut();
  PaintRecorder d;
  e.DrawContent(d);
  const MRect g = e.graphRect;
  // Six pixels a character in the fake font, so "-24.00 dB" needs 54.
  const auto width = [](const PaintRecorder::Text& t) { return int32_t(t.text.size()) * 6; };
  struct Extent {
    int32_t start, end;
    std::string text;
  };
  std::vector<Extent> bottom;
  int32_t sides = 0;
  for (const PaintRecorder::Text& t : d.texts) {
    SCOPED_TRACE(t.text);
    // Texts below the graph belong to the bottom axis, texts beside it to a side band. A bottom
    // label's first pixel follows from its flags: the left edge by default, right - width + 1 when
    // right-aligned, the middle when centred. A 36-pixel text centred in 44..164 starts at (44 +
    // 164 + 1 - 36) / 2 = 86.
    if (t.rect.top > g.bottom) {
      int32_t start = t.rect.left;
      if ((t.flags & MTextLayout::kRight) != 0) start = t.rect.right - width(t) + 1;
      if ((t.flags & MTextLayout::kCentre) != 0) start = (t.rect.left + t.rect.right + 1 - width(t)) / 2;
      bottom.push_back({start, start + width(t) - 1, t.text});
      EXPECT_GE(start, t.rect.left);
      EXPECT_LE(start + width(t) - 1, t.rect.right);
    } else if (t.rect.right < g.left || t.rect.left > g.right) {
      ++sides;
      EXPECT_LE(width(t), t.rect.right - t.rect.left + 1);
    }
  }
  EXPECT_GE(sides, 4);
  ASSERT_GE(bottom.size(), 3u);
  // The end labels are drawn before the inner ones, so neighbours only stand side by side after
  // sorting by start.
  std::sort(bottom.begin(), bottom.end(), [](const Extent& a, const Extent& b) { return a.start < b.start; });
  for (size_t i = 1; i < bottom.size(); ++i)
    EXPECT_LT(bottom[i - 1].end, bottom[i].start) << bottom[i - 1].text << " | " << bottom[i].text;
  style->measuring = nullptr;
}

TEST_F(GraphEditorPaintTest, AnEmptyGraphRectangleDrawsNothing) {
  // LayOut is not called, so the graph rectangle is still empty. The readout and zoom options are
  // on to show that they add no text, fill or line either.
  MGraphEditor& e = NewEditor();
  e.options |= MGraphEditor::kPointerReadout | MGraphEditor::kZoomRectangle;
  RecordingGraph& g = NewGraph("a");
  e.AddGraph(&g, false);
  PaintRecorder d;
  e.DrawContent(d);
  EXPECT_TRUE(d.texts.empty());
  EXPECT_TRUE(d.fills.empty());
  EXPECT_TRUE(d.lines.empty());
  EXPECT_EQ(std::count(log.begin(), log.end(), "a.draw"), 0);
}

TEST_F(GraphEditorPaintTest, TheXRendererLabelsTheAxisUnlessTheViewIsNarrowerThanATenth) {
  MAxisRendererPercents renderer;
  renderer.SetRange(0, 100, 50);
  MAxisRendererIntegers override_;
  override_.SetRange(0, 2, 1);
  const Strings percents{"0%", "50%", "100%"};
  const Strings marks{"x" + std::to_string(0.5), "x" + std::to_string(0.55)};
  struct Case {
    double view0, view1;
    bool withOverride;
    Strings texts;  // the first ones drawn below the graph
  };
  // The width of the view decides: 0.5 to 0.65 is 0.15 and keeps the renderer, 0.5 to 0.55 is 0.05
  // and falls back to the formatter at the two ends of the view. The override replaces the
  // renderer but is bound by the same rule.
  const Case cases[] = {
      {0.0, 1.0, false, percents},
      {0.0, 1.0, true, {"0", "1", "2"}},
      // Zoomed in but wider than a tenth: still the renderer, its end
      // labels at the places of 0 and 1 outside the band.
      {0.5, 0.65, false, percents},
      {0.5, 0.55, false, marks},
      {0.5, 0.55, true, marks},
  };
  for (const Case& c : cases) {
    MGraphEditor& e = LaidOut();
    e.xFormatter = &MarkX;
    e.xRenderer = &renderer;
    e.xOverrideRenderer = c.withOverride ? &override_ : nullptr;
    e.xView0 = c.view0;
    e.xView1 = c.view1;
    PaintRecorder d;
    e.DrawContent(d);
    // In the view 0.5 to 0.65 the label 0 stands at (0 - 0.5) / 0.15 = -3.3 view widths. Its text
    // is still found, because the recorder does not apply the clip.
    Strings x;
    for (const PaintRecorder::Text& t : d.texts)
      if (t.rect.top >= 183) x.push_back(t.text);
    // The fallback draws inner labels after its two end labels, so only the leading texts are
    // compared. The size is checked first, as resize would pad a short list with empty strings.
    ASSERT_GE(x.size(), c.texts.size());
    x.resize(c.texts.size());
    EXPECT_EQ(x, c.texts) << c.view0 << " " << c.view1 << " " << c.withOverride;
  }
}

TEST_F(GraphEditorPaintTest, RendererLabelsAreDrawnFromCopiesInTheLineColourAndTheirOwnPlaces) {
  MAxisRendererPercents xAxis, yAxis, rightAxis;
  xAxis.SetRange(0, 100, 50);
  yAxis.SetRange(0, 100, 50);
  rightAxis.SetRange(0, 100, 50);
  MGraphEditor& e = LaidOut();
  e.options |= MGraphEditor::kRightAxis;
  e.xRenderer = &xAxis;
  e.yRenderer = &yAxis;
  e.rightRenderer = &rightAxis;
  // The option was written straight to the field, so the layout has to be brought up to date: the
  // right band takes 41 pixels and the graph now ends at 258.
  e.UpdateStyle();
  ASSERT_EQ(e.graphRect, (MRect{41, 5, 299 - 41, 182}));
  const MRect g = e.graphRect;
  // Taken before the paint, for comparison afterwards.
  const uint8_t alignment = xAxis.labels[1]->content.GetData().alignment;
  const int32_t font = xAxis.labels[1]->content.GetData().font;
  PaintRecorder d;
  e.DrawContent(d);
  const MColor base = Base();
  const MColor line = WithAlpha(base, Share(base.alpha, 150));

  std::vector<PaintRecorder::Text> x, left, right;
  for (const PaintRecorder::Text& t : d.texts) {
    if (t.rect.top > g.bottom) x.push_back(t);
    if (t.rect.right <= g.left - 4) left.push_back(t);
    if (t.rect.left >= g.right + 4) right.push_back(t);
  }
  for (const auto* texts : {&x, &left, &right}) {
    EXPECT_EQ(PaintRecorder::Of(*texts), (Strings{"0%", "50%", "100%"}));
    for (const PaintRecorder::Text& t : *texts) EXPECT_EQ(t.color, line) << t.text;
  }
  // Left: right-aligned against the band's right edge; right: against the
  // band's left edge.
  for (const PaintRecorder::Text& t : left) EXPECT_EQ(t.rect.right, g.left - 4) << t.text;
  for (const PaintRecorder::Text& t : right) EXPECT_EQ(t.rect.left, g.right + 4) << t.text;
  // The renderers' own contents keep their look.
  for (const MAxisRendererList* r : {&xAxis, &yAxis, &rightAxis}) {
    EXPECT_EQ(r->labels[1]->content.GetData().alignment, alignment);
    EXPECT_EQ(r->labels[1]->content.GetData().font, font);
    EXPECT_NE(r->labels[1]->content.GetData().colorRole, MContentData::kOwnColor);
  }
  // Grid: the middle label of X and Y makes one major line each; the right
  // axis draws none.
  const MColor major = WithAlpha(Inverse(base), Share(base.alpha, 120));
  int32_t majors = 0;
  for (const PaintRecorder::Fill& f : d.fills) majors += f.color == major ? 1 : 0;
  EXPECT_EQ(majors, 2);
  // One major value at 0.5, and two gaps, 0 to 0.5 and 0.5 to 1, each cut into 4 parts by 3 minor
  // lines. The labels at 0 and 1 add no value.
  EXPECT_EQ(e.xGridValues.GetCount(), 1 + 2 * 3);
  EXPECT_EQ(e.yGridValues.GetCount(), 1 + 2 * 3);
  // Y rows count from the bottom: 0.5 of 177 rows up from 182.
  const std::vector<PaintRecorder::Fill> rows = d.Rows(g);
  ASSERT_FALSE(rows.empty());
  // 182 - 0.5 * 177 = 93.5, cut to 93. The major line is drawn before the minor ones, which is why
  // it is the first row.
  EXPECT_EQ(rows[0].rect.top, int32_t(g.bottom - 0.5 * (g.bottom - g.top)));
}

TEST_F(GraphEditorPaintTest, RendererGridLinesComeFromMinorLinesOrSubdivisions) {
  struct Case {
    bool minorLines;
    std::vector<double> minorOfFirst;
    int32_t subdivisions;
    // Minor columns agree with steps between whole pixels: right of the major line at 167 the
    // first is 167 + 127 / 4 = 198, whereas 41 + 253 * 0.625 would give 199.
    std::vector<int32_t> columns;  // major first
    std::vector<double> values;
  };
  // The label 0.5 stands at 41 + 253 * 0.5 = 167.5.
  const Case cases[] = {
      {false, {}, 4, {167, 72, 104, 135, 198, 230, 262}, {0.5, 0.125, 0.25, 0.375, 0.625, 0.75, 0.875}},
      {false, {}, 1, {167}, {0.5}},
      {true, {}, 4, {167}, {0.5}},
      {true, {0.25}, 4, {167, 104}, {0.5, 0.25}},
  };
  // The subdivisions count the parts between two labels, so 1 gives no minor line. With minorLines
  // set that count is ignored and the lines come from the labels' own minorValues, which may be
  // empty.
  for (const Case& c : cases) {
    MAxisRendererIntegers renderer;
    renderer.SetRange(0, 2, 1);
    renderer.minorLines = c.minorLines;
    // Added after SetRange, which replaces the labels and the values they hold.
    for (double v : c.minorOfFirst) renderer.labels[0]->minorValues.Add(v);
    MGraphEditor& e = LaidOut();
    e.xRenderer = &renderer;
    e.xSubdivisions = c.subdivisions;
    PaintRecorder d;
    e.DrawContent(d);
    std::vector<int32_t> columns;
    for (const PaintRecorder::Fill& f : d.Columns(e.graphRect)) columns.push_back(f.rect.left);
    EXPECT_EQ(columns, c.columns) << c.minorLines << " " << c.subdivisions;
    std::vector<double> values(e.xGridValues.begin(), e.xGridValues.end());
    EXPECT_EQ(values, c.values) << c.minorLines << " " << c.subdivisions;
  }
}

TEST_F(GraphEditorPaintTest, TheModelLockIsHeldForTheAxesAndReleasedBeforeTheGraphsDraw) {
  MGraphEditor& e = LaidOut();
  CountingLock lock;
  e.modelLock = &lock;
  ProbeGraph& g = NewProbe("a");
  // -1 stands for a probe that did not run, which the check against 0 catches too.
  int32_t heldWhileDrawing = -1;
  g.probe = [&](MGraphEditorInterface&, MDrawer&) { heldWhileDrawing = lock.depth; };
  e.AddGraph(&g, false);
  PaintRecorder d;
  // Lets the recorder note the depth at each text; a label drawn after the unlock would show 0.
  d.lock = &lock.depth;
  e.DrawContent(d);
  // A single entry: the paint takes the lock once for all axes and waits without a limit.
  EXPECT_EQ(lock.timeouts, (std::vector<int32_t>{MSynchronizer::kWaitForever}));
  ASSERT_FALSE(d.texts.empty());
  for (const PaintRecorder::Text& t : d.texts) EXPECT_EQ(t.heldLocks, 1) << t.text;
  EXPECT_EQ(heldWhileDrawing, 0);
  EXPECT_EQ(lock.depth, 0);
}

// --- graphs ---------------------------------------------------------------------------------

TEST_F(GraphEditorPaintTest, GraphsDrawLastFirstWithTheTopLayerInASecondPass) {
  // kTop is a set of flags here and hides the layout offset of the same name inside this test.
  constexpr uint32_t kShown = MGraph::kInteractive | MGraph::kVisible;
  constexpr uint32_t kTop = kShown | MGraph::kTopLayer;
  struct Case {
    uint32_t flags[3];
    Strings order;
  };
  // Graphs are added as a, b, c, so within a pass the first one added ends up on top. In the third
  // case only b belongs to the first pass; c and a follow in the second, again last first.
  const Case cases[] = {
      {{kShown, kShown, kShown}, {"c.draw", "b.draw", "a.draw"}},
      {{kShown, kTop, kShown}, {"c.draw", "a.draw", "b.draw"}},
      {{kTop, kShown, kTop}, {"b.draw", "c.draw", "a.draw"}},
      // Hidden graphs are not drawn in either pass; an own overlay's only by
      // its painter.
      {{MGraph::kTopLayer, kShown | MGraph::kOwnOverlay, kShown}, {"c.draw"}},
  };
  for (const Case& c : cases) {
    MGraphEditor& e = LaidOut();
    // The log is shared by the cases, so entries of the one before are dropped.
    log.clear();
    const char* names[] = {"a", "b", "c"};
    for (int32_t i = 0; i < 3; ++i) {
      RecordingGraph& g = NewGraph(names[i]);
      g.flags = c.flags[i];
      e.AddGraph(&g, false);
    }
    PaintRecorder d;
    e.DrawContent(d);
    Strings draws;
    for (const std::string& entry : log)
      if (entry.ends_with(".draw")) draws.push_back(entry);
    EXPECT_EQ(draws, c.order) << c.flags[0] << " " << c.flags[1] << " " << c.flags[2];
  }
}

TEST_F(GraphEditorPaintTest, TheOverlayPainterDrawsItsGraphInTheEditorsCoordinates) {
  MGraphEditor& e = NewEditor();
  ProbeGraph& g = NewProbe("a");
  g.SetFlags(MGraph::kOwnOverlay, true);
  e.AddGraph(&g, false);
  LayOut();
  auto* painter = dynamic_cast<MGraphOverlayPainter*>(g.overlayPainter);
  ASSERT_NE(painter, nullptr);
  PaintRecorder d;
  MDrawer* inner = nullptr;
  MVector2DT<int32_t> offset;
  int32_t width = 0, height = 0;
  MVector2DT<int32_t> filled;
  g.probe = [&](MGraphEditorInterface& editor, MDrawer& drawer) {
    EXPECT_EQ(&editor, static_cast<MGraphEditorInterface*>(&e));
    // The graph gets a drawer wrapped around d. It keeps using editor coordinates and the wrapper
    // shifts them: x 100 arrives in d as 100 - 39 = 61.
    inner = drawer.GetInnerDrawer();
    offset = drawer.GetOffset();
    width = drawer.GetWidth();
    height = drawer.GetHeight();
    drawer.FillRectangle({100, 50, 100, 50}, {}, MColorOp::Alphablend);
  };
  e.DrawContent(d);
  // Only the probe sets inner, so null shows that the editor's own paint skipped the graph.
  EXPECT_EQ(inner, nullptr);  // the editor leaves it to the painter
  painter->DrawContent(d);
  EXPECT_EQ(inner, &d);
  // The overlay rectangle is (39, 0, 299, 184).
  EXPECT_EQ(offset, (MVector2DT<int32_t>{-39, 0}));
  // The bounds are inclusive: 299 - 39 + 1 = 261 and 184 - 0 + 1 = 185.
  EXPECT_EQ(width, 261);
  EXPECT_EQ(height, 185);
  ASSERT_FALSE(d.fills.empty());
  EXPECT_EQ(d.fills.back().rect, (MRect{61, 50, 61, 50}));
}

// --- information box ------------------------------------------------------------------------

TEST_F(GraphEditorPaintTest, TheInfoTextOfTheGraphDrawnLastWinsOverThePointerReadout) {
  MGraphEditor& e = LaidOut();
  e.options |= MGraphEditor::kPointerReadout;
  RecordingGraph& a = NewGraph("a");
  RecordingGraph& b = NewGraph("b");
  // a is added first and so drawn last, which lets its text replace that of b.
  a.info = "from a";
  b.info = "from b";
  e.AddGraph(&a, false);
  e.AddGraph(&b, false);
  PointAt(100, 100);
  PaintRecorder d;
  e.DrawContent(d);
  ASSERT_EQ(d.outlines.size(), 1u);
  // Axis labels carry at least the single-line flag, so flags of 0 pick out the text of the
  // information box.
  Strings boxed;
  for (const PaintRecorder::Text& t : d.texts)
    if (t.flags == 0) boxed.push_back(t.text);
  EXPECT_EQ(boxed, (Strings{"from a"}));

  // Without an info text the next paint shows the readout.
  a.info.clear();
  b.info.clear();
  PaintRecorder again;
  e.DrawContent(again);
  // The text of the previous paint does not linger once no graph supplies one.
  EXPECT_TRUE(e.infoText.IsEmpty());
  MString expected;
  // The pointer as fractions of the graph: 59 / 253 = 0.233 across and 82 / 177 = 0.463 up, since
  // y counts from the bottom edge.
  e.FormatPoint(expected, {(100.0 - 41) / (294 - 41), (182.0 - 100) / (182 - 5)});
  boxed.clear();
  for (const PaintRecorder::Text& t : again.texts)
    if (t.flags == 0) boxed.push_back(t.text);
  EXPECT_EQ(boxed, (Strings{ToUtf8(expected)}));
}

TEST_F(GraphEditorPaintTest, ThePointerReadoutShowsOnlyInsideTheGraphRectangle) {
  struct Case {
    int32_t x, y;
    bool shown;
  };
  MGraphEditor& e = LaidOut();
  // The bounds are inclusive: the corners (41, 5) and (294, 182) show the readout, one pixel left
  // of the graph or below it does not.
  for (const Case& c :
       {Case{41, 5, true}, Case{294, 182, true}, Case{40, 100, false}, Case{100, 183, false}, Case{295, 4, false}}) {
    for (const bool readout : {true, false}) {
      e.options = readout ? e.options | MGraphEditor::kPointerReadout : e.options & ~MGraphEditor::kPointerReadout;
      PointAt(c.x, c.y);
      PaintRecorder d;
      e.DrawContent(d);
      // The box is the only outline in these paints, so the count tells whether the readout was
      // shown.
      EXPECT_EQ(d.outlines.size(), c.shown && readout ? 1u : 0u) << c.x << ", " << c.y << " " << readout;
    }
  }
  // The readout uses the ranges: (minX + (maxX - minX) fx, ...).
  e.options |= MGraphEditor::kPointerReadout;
  e.minX = -1;
  e.maxX = 3;
  e.minY = 10;
  e.maxY = 20;
  e.xView0 = 0.5;
  e.xView1 = 1.0;
  // The top right corner is the end of the view 0.5..1, so x = -1 + 4 * 1 = 3 and not the middle
  // of the range; y is at its maximum, 20.
  PointAt(294, 5);
  PaintRecorder d;
  e.DrawContent(d);
  MString expected;
  e.FormatPoint(expected, {3.0, 20.0});
  Strings boxed;
  for (const PaintRecorder::Text& t : d.texts)
    if (t.flags == 0) boxed.push_back(t.text);
  EXPECT_EQ(boxed, (Strings{ToUtf8(expected)}));
}

TEST_F(GraphEditorPaintTest, TheInfoBoxStaysInsideTheGraphRectangleKeepingItsSize) {
  MGraphEditor& e = LaidOut();
  PaintRecorder d;
  const MString text("abc");
  // The box adds two pixels on each side of the text, one for the frame and one for padding. It is
  // w + 4 by h + 4, written as + 3 with inclusive bounds.
  const MVector2DT<int32_t> size = d.font.GetTextSize(text);
  const int32_t w = size.x, h = size.y;
  ASSERT_GT(w, 0);
  ASSERT_GT(h, 0);
  struct Case {
    int32_t x, y;
    MRect box;
  };
  const int32_t centred = 100 - (h + 4) / 2;
  // The box starts 20 pixels right of the pointer. At x = 290 that would be 310, past the edge at
  // 294, so it ends 20 pixels left of the pointer instead, at 270. Vertically it is centred on the
  // pointer and then shifted to stay within rows 6..181.
  const Case cases[] = {
      {100, 100, {120, centred, 120 + w + 3, centred + h + 3}},
      // Near the right edge: to the left of the pointer.
      {290, 100, {270 - w - 3, centred, 270, centred + h + 3}},
      // Near the bottom: up, ending a row above the edge.
      {100, 181, {120, 181 - h - 3, 120 + w + 3, 181}},
      // Near the top: down, starting a row below the edge.
      {100, 6, {120, 6, 120 + w + 3, 6 + h + 3}},
  };
  for (const Case& c : cases) {
    PointAt(c.x, c.y);
    PaintRecorder box;
    MColor color{1, 2, 3, 200};
    e.DrawInfoBox(box, text, color);
    ASSERT_EQ(box.outlines.size(), 1u);
    EXPECT_EQ(box.outlines[0].rect, c.box) << c.x << ", " << c.y;
    ASSERT_EQ(box.fills.size(), 1u);
    EXPECT_EQ(box.fills[0].rect, (MRect{c.box.left + 1, c.box.top + 1, c.box.right - 1, c.box.bottom - 1}));
    ASSERT_EQ(box.texts.size(), 1u);
    EXPECT_EQ(box.texts[0].rect, (MRect{c.box.left + 2, c.box.top + 2, c.box.right - 2, c.box.bottom - 2}));
    EXPECT_EQ(box.texts[0].flags, 0);
  }
}

// Without a colour of its own (a point's tooltip) the box takes the
// style's tooltip look: its text colour on its dark colour, opaque, framed
// in the shape colour, so it reads over any graph.
TEST_F(GraphEditorPaintTest, AnInfoColourWithoutAlphaTakesTheStylesTextOnItsDarkColour) {
  MGraphEditor& e = LaidOut();
  PointAt(100, 100);
  PaintRecorder d;
  // Alpha 0 means that no colour was given, so the 1, 2, 3 must not show up in the box.
  MColor color{1, 2, 3, 0};
  e.DrawInfoBox(d, MString("abc"), color);
  // The recorder's style colours have alpha 200 and differ by role in one channel, so these checks
  // cover both the role and the raised alpha.
  const auto opaque = [&](MStdColor role) { return WithAlpha(d.GetColor(role), 255); };
  ASSERT_EQ(d.texts.size(), 1u);
  EXPECT_EQ(d.texts[0].color, opaque(MStdColor::Text));
  ASSERT_EQ(d.fills.size(), 1u);
  EXPECT_EQ(d.fills[0].color, opaque(MStdColor::Dark));
  ASSERT_EQ(d.outlines.size(), 1u);
  EXPECT_EQ(d.outlines[0].color, opaque(MStdColor::Shape));
}

TEST_F(GraphEditorPaintTest, AGivenInfoColourIsTheTextAndSetsTheFrame) {
  MGraphEditor& e = LaidOut();
  PointAt(100, 100);
  struct Case {
    MColor given;
    MColor used;
  };
  const Case cases[] = {
      {{1, 2, 3, 90}, {1, 2, 3, 90}},
  };
  for (const Case& c : cases) {
    PaintRecorder d;
    MColor color = c.given;
    e.DrawInfoBox(d, MString("abc"), color);
    // Read back after the call: a colour with alpha is left as given.
    EXPECT_EQ(color, c.used);
    ASSERT_EQ(d.texts.size(), 1u);
    EXPECT_EQ(d.texts[0].color, c.used);
    // The grey of the inverted colour, with weights that add up to 65535 and are scaled back by
    // the shift. {1, 2, 3} inverts to 254, 253, 252 and gives 252, so dark text gets a light
    // frame.
    const auto g =
        uint8_t(((255 - c.used.red) * 19595 + (255 - c.used.green) * 38469 + (255 - c.used.blue) * 7471) >> 16);
    const MColor frame{g, g, g, c.used.alpha};
    ASSERT_EQ(d.outlines.size(), 1u);
    EXPECT_EQ(d.outlines[0].color, frame);
    // The background is the frame colour at a lower alpha: 91 * 100 / 256 = 35.
    EXPECT_EQ(d.fills[0].color, WithAlpha(frame, Share(frame.alpha, 100)));
  }
}

// --- zoom rectangle -------------------------------------------------------------------------

TEST_F(GraphEditorPaintTest, AZoomRectangleIsDrawnAlikeWhicheverWayItWasDragged) {
  MGraphEditor& e = LaidOut();
  // px(0.2) = round(41 + 0.2 * 253) = 92, px(0.6) = round(192.8) = 193;
  // py(0.3) = round(182 - 177 * 0.3) = 129, py(0.5) = round(93.5) = 94.
  const MRect expected{92, 94, 193, 129};
  const MColor blue = PaintRecorder().GetColor(MStdColor::Blue);
  // Corners are fractions of the axes, not pixels. The three cases swap both coordinates or only
  // x, and have to give the same sorted rectangle.
  struct Case {
    MVector2DT<double> first, second;
  };
  for (const Case& c : {Case{{0.2, 0.3}, {0.6, 0.5}}, Case{{0.6, 0.5}, {0.2, 0.3}}, Case{{0.6, 0.3}, {0.2, 0.5}}}) {
    e.options |= MGraphEditor::kZoomRectangle;
    e.firstCorner = c.first;
    e.secondCorner = c.second;
    PaintRecorder d;
    e.DrawContent(d);
    ASSERT_EQ(d.outlines.size(), 1u);
    EXPECT_EQ(d.outlines[0].rect, expected) << c.first.x << " " << c.first.y;
    EXPECT_EQ(d.outlines[0].color, WithAlpha(blue, 255));
    ASSERT_FALSE(d.fills.empty());
    // The zoom rectangle is filled after the grid and covers the same bounds as its outline.
    EXPECT_EQ(d.fills.back().rect, expected);
    EXPECT_EQ(d.fills.back().color, WithAlpha(blue, Share(blue.alpha, 50)));
  }
  // Not dragging: no rectangle.
  e.options &= ~MGraphEditor::kZoomRectangle;
  PaintRecorder d;
  e.DrawContent(d);
  EXPECT_TRUE(d.outlines.empty());
}

}  // namespace
