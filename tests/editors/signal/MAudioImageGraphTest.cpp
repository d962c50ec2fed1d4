// The audio image graph in a graph editor: the waveform image rendered at
// the graph area's size from the editor's view, and stretched into the
// area on paint.

#include "SignalEditorFixture.h"
#include "dsp/audiofiles/MAudioData.h"
#include "editors/graph/MGraphEditor.h"
#include "editors/signal/MAudioImageGraph.h"
#include "shapes/editor/MWaveformDrawer.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace vellisant::test {
namespace {

void Fill(MAudioData& data, const std::vector<std::vector<float>>& channels) {
  data.Set(int32_t(channels.size()), 48000.0, int32_t(channels[0].size()), true);
  for (size_t c = 0; c < channels.size(); ++c)
    for (size_t i = 0; i < channels[c].size(); ++i) data.channels[c][i] = channels[c][i];
}

// The row (or, vertical, the column) of a value on an axis of `length`
// pixels showing low .. high: (high - v) * length / (high - low).
int32_t Place(double v, double low, double high, int32_t length) {
  return int32_t(std::trunc((high - v) * length / (high - low)));
}

class AudioImageGraphTest : public SignalEditorTest {
 protected:
  AudioImageGraphTest() { InstallWaveformDrawer(); }
  ~AudioImageGraphTest() override { window.reset(); }

  // A 300 x 200 editor at (20, 10) showing the graph, laid out.
  void SetUp() override {
    NewWindow();
    editor = new MGraphEditor(window.get(), MString("editor"));
    editor->position = {kLeft, kTop};
    editor->size = {300, 200};
    editor->AddGraph(&graph, false);
    LayOut();
    area = editor->graphRect;
    ASSERT_FALSE(area.IsEmpty());
  }

  // The graph's paint onto an opaque black canvas of the editor's size.
  void Paint() {
    canvas.Create({300, 200}, false);
    std::fill_n(canvas.GetPixels(), 300 * 200, kBlack);
    MDrawerToMBitmap drawer(&canvas);
    graph.Draw(*editor, drawer);
  }
  int Renders() const { return int(style->counter->updated.size()); }
  MBitmap& Image() { return graph.GetImage(); }
  int32_t Width() { return Image().GetWidth(); }
  int32_t Height() { return Image().GetHeight(); }
  // The row of a column (or the column of a row) where the picture is most
  // opaque: where the waveform runs.
  int32_t InkRow(int32_t x) {
    int32_t best = -1, alpha = 0;
    for (int32_t y = 0; y < Height(); ++y)
      if (Image().GetColorAt(x, y).alpha > alpha) best = y, alpha = Image().GetColorAt(x, y).alpha;
    return best;
  }
  int32_t InkColumn(int32_t y) {
    int32_t best = -1, alpha = 0;
    for (int32_t x = 0; x < Width(); ++x)
      if (Image().GetColorAt(x, y).alpha > alpha) best = x, alpha = Image().GetColorAt(x, y).alpha;
    return best;
  }
  bool CanvasIsBlack() {
    for (int32_t i = 0; i < 300 * 200; ++i)
      if (!(canvas.GetPixels()[i] == kBlack)) return false;
    return true;
  }

  static constexpr MColor kBlack{0, 0, 0, 255};
  MAudioImageGraph graph;  // outlives the editor
  MAudioData audio;
  MGraphEditor* editor = nullptr;
  MRect area;
  MBitmap canvas;
};

TEST_F(AudioImageGraphTest, WithoutAudioNothingIsRenderedOrDrawn) {
  Paint();
  EXPECT_TRUE(Image().IsEmpty());
  EXPECT_TRUE(CanvasIsBlack());
  EXPECT_EQ(Renders(), 0);
}

TEST_F(AudioImageGraphTest, APaintRendersOnceAtTheAreaSizeAndStretchesWithTheGraphsAlpha) {
  Fill(audio, {{0.5f, 0.5f, 0.5f, 0.5f}});
  graph.SetAudio(&audio);
  ASSERT_TRUE(Image().IsEmpty());
  Paint();
  ASSERT_EQ(Width(), area.Width());
  ASSERT_EQ(Height(), area.Height());
  EXPECT_EQ(Renders(), 1);
  EXPECT_EQ(style->counter->updated.back(), &Image());
  // Cleared to transparent white where nothing runs.
  EXPECT_EQ(Image().GetColorAt(Width() / 2, Height() - 3).alpha, 0);
  // The line (white darkened by black) lands on the canvas at its row.
  const int32_t row = Place(0.5, -1, 1, Height());
  EXPECT_NEAR(InkRow(Width() / 2), row, 1);
  const MColor onCanvas = canvas.GetColorAt(area.left + Width() / 2, area.top + row);
  EXPECT_GT(onCanvas.red, 0);
  EXPECT_EQ(onCanvas.alpha, 255);
  EXPECT_EQ(canvas.GetColorAt(area.left - 1, area.top + row), kBlack);

  // The next paint only stretches; alpha 0 blends nothing in.
  graph.alpha = 0;
  Paint();
  EXPECT_EQ(Renders(), 1);
  EXPECT_TRUE(CanvasIsBlack());
}

TEST_F(AudioImageGraphTest, AnotherAreaSizeRendersAgainAndAZoomRendersAtOnce) {
  Fill(audio, {{0.2f, 0.2f, -0.2f, -0.2f}});
  graph.SetAudio(&audio);
  Paint();
  ASSERT_EQ(Renders(), 1);

  // The paint notices an area of another size by itself.
  editor->graphRect = {area.left, area.top, area.left + 99, area.top + 59};
  Paint();
  EXPECT_EQ(Renders(), 2);
  EXPECT_EQ(Width(), 100);
  EXPECT_EQ(Height(), 60);

  // Resizing the editor lays it out again: a new area, rendered at once.
  editor->size = {250, 150};
  window->UpdateStyleRecursive();
  ASSERT_NE(editor->graphRect, area);
  EXPECT_EQ(Width(), editor->graphRect.Width());
  EXPECT_EQ(Height(), editor->graphRect.Height());
  const int before = Renders();
  EXPECT_GT(before, 2);

  // A zoom on the right half: rendered by the editor's transform update,
  // before any paint; only the second half's -0.2 is left to show.
  for (int i = 0; i < 4; ++i) {
    const int renders = Renders();
    editor->ZoomInAt({editor->graphRect.right, (editor->graphRect.top + editor->graphRect.bottom) / 2});
    EXPECT_GT(Renders(), renders);
  }
  EXPECT_GT(Renders(), before);
  ASSERT_GT(editor->xView0, 0.5);
  const auto view = editor->GetVisibleFractions();
  EXPECT_NEAR(InkRow(Width() / 2), Place(-0.2, 2 * view.y0 - 1, 2 * view.y1 - 1, Height()), 1);
}

TEST_F(AudioImageGraphTest, AnEmptyAreaReleasesTheImageAndDrawsNothing) {
  Fill(audio, {{0.5f, -0.5f}});
  graph.SetAudio(&audio);
  Paint();
  ASSERT_FALSE(Image().IsEmpty());
  for (const MRect empty : {MRect{40, 20, 39, 80}, MRect{40, 20, 90, 19}}) {
    editor->graphRect = empty;
    Paint();
    EXPECT_TRUE(Image().IsEmpty());
    EXPECT_TRUE(CanvasIsBlack());
  }
}

TEST_F(AudioImageGraphTest, AZoomWindowBeyondTheLastSampleShowsTheLastSample) {
  // Ten samples; only the last is 0.5. A window starting at the end of the
  // buffer draws sample 9 alone: a line across at its height.
  std::vector<float> samples(10, 0.0f);
  samples[9] = 0.5f;
  Fill(audio, {samples});
  graph.SetAudio(&audio);
  editor->xView0 = 1.0;
  editor->xView1 = 1.0;
  graph.Render(*editor);
  ASSERT_FALSE(Image().IsEmpty());
  const int32_t row = Place(0.5, -1, 1, Height());
  for (int32_t x : {2, Width() / 2, Width() - 3}) EXPECT_NEAR(InkRow(x), row, 1) << x;
}

TEST_F(AudioImageGraphTest, MonoIsBlackAndStereoIsBlueForChannelZeroAndRedForChannelOne) {
  Fill(audio, {{0.5f, 0.5f, 0.5f}});
  graph.SetAudio(&audio);
  graph.Render(*editor);
  const int32_t upper = Place(0.5, -1, 1, Height()), lower = Place(-0.5, -1, 1, Height());
  const int32_t x = Width() / 2;
  ASSERT_NEAR(InkRow(x), upper, 1);
  MColor c = Image().GetColorAt(x, InkRow(x));
  EXPECT_LT(std::max({c.red, c.green, c.blue}), 40) << int(c.red) << "," << int(c.green) << "," << int(c.blue);

  // The style's red and blue at alpha 90, blended as if opaque, in runs of
  // more samples than columns.
  Fill(audio, {std::vector<float>(1000, 0.5f), std::vector<float>(1000, -0.5f)});
  ASSERT_GT(audio.length, Width());
  graph.SetAudio(&audio);
  graph.Render(*editor);
  c = Image().GetColorAt(x, upper);
  EXPECT_GT(c.blue, 200);
  EXPECT_LT(std::max(c.red, c.green), 40) << int(c.red) << "," << int(c.green);
  c = Image().GetColorAt(x, lower);
  EXPECT_GT(c.red, 200);
  EXPECT_LT(std::max(c.blue, c.green), 40) << int(c.blue) << "," << int(c.green);
}

TEST_F(AudioImageGraphTest, NewAudioIsShownByTheNextPaint) {
  MAudioData first, second;
  Fill(first, {{0.5f, 0.5f}});
  Fill(second, {{-0.5f, -0.5f}});
  graph.SetAudio(&first);
  Paint();
  const int32_t x = Width() / 2;
  ASSERT_NEAR(InkRow(x), Place(0.5, -1, 1, Height()), 1);

  graph.SetAudio(&second);
  EXPECT_TRUE(Image().IsEmpty());
  EXPECT_FALSE(graph.HasOutsideImage());
  Paint();
  EXPECT_NEAR(InkRow(x), Place(-0.5, -1, 1, Height()), 1);

  // Changed in place: the owner releases the image by hand.
  second.channels[0][0] = second.channels[0][1] = 0.25f;
  graph.ReleaseImage();
  Paint();
  EXPECT_NEAR(InkRow(x), Place(0.25, -1, 1, Height()), 1);

  // An outside image is rendered into and drawn instead of the own one.
  MBitmap outside;
  graph.SetAudio(&first, &outside);
  EXPECT_TRUE(graph.HasOutsideImage());
  Paint();
  EXPECT_EQ(&Image(), &outside);
  EXPECT_EQ(outside.GetWidth(), area.Width());
  EXPECT_NEAR(InkRow(x), Place(0.5, -1, 1, Height()), 1);
  graph.ReleaseImage();
  EXPECT_FALSE(graph.HasOutsideImage());
  EXPECT_NE(&Image(), &outside);
  EXPECT_FALSE(outside.IsEmpty());
}

TEST_F(AudioImageGraphTest, TheViewChoosesSamplesAndAmplitudesAlongTheOrientation) {
  // Samples 0 .. 3 at 0.5, 4 .. 7 at -0.5.
  Fill(audio, {{0.5f, 0.5f, 0.5f, 0.5f, -0.5f, -0.5f, -0.5f, -0.5f}});
  graph.SetAudio(&audio);
  struct Case {
    bool vertical;
    int32_t scale;
    double x0, x1, y0, y1;
    double value;      // the value the picture shows
    double low, high;  // the amplitude range it is shown in
  };
  const Case cases[] = {
      // Normal: the X view picks samples 4 .. 7, the Y view the range
      // 2y - 1 for the linear scale.
      {false, MAudioImageGraph::Linear, 0.5, 1.0, 0.0, 0.75, -0.5, -1.0, 0.5},
      // The magnitude scale takes the Y fractions as they are.
      {false, MAudioImageGraph::Magnitude, 0.5, 1.0, 0.0, 1.0, 0.5, 0.0, 1.0},
      // Vertical: the Y view picks the samples, the X view the range.
      {true, MAudioImageGraph::Linear, 0.25, 1.0, 0.0, 0.5, 0.5, -0.5, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.vertical << " " << c.scale);
    graph.SetFlags(MAudioImageGraph::kVertical, c.vertical);
    graph.scale = c.scale;
    editor->xView0 = c.x0, editor->xView1 = c.x1, editor->yView0 = c.y0, editor->yView1 = c.y1;
    graph.Render(*editor);
    if (c.vertical) {
      EXPECT_NEAR(InkColumn(Height() / 2), Place(c.value, c.low, c.high, Width()), 1);
    } else {
      EXPECT_NEAR(InkRow(Width() / 2), Place(c.value, c.low, c.high, Height()), 1);
    }
  }
}

TEST_F(AudioImageGraphTest, RenderingWithoutAudioReleasesTheImage) {
  Fill(audio, {{0.5f}});
  graph.SetAudio(&audio);
  graph.Render(*editor);
  ASSERT_FALSE(Image().IsEmpty());
  graph.SetAudio(nullptr);
  graph.Render(*editor);
  EXPECT_TRUE(Image().IsEmpty());
  Paint();
  EXPECT_TRUE(CanvasIsBlack());
}

}  // namespace
}  // namespace vellisant::test
