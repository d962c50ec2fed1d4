// The equalizer's editor on the off-screen backend over a real equalizer:
// the graph editor set-up, the shape graph's drawing and response, the
// listening layer, the band window's type captions and enabling, its edit
// handler, and band copy and paste through an in-memory clipboard.

#include "controls/buttons/MButton.h"
#include "dsp/equalizer/MEqualizerProcessor.h"
#include "dsp/equalizer/editor/MEqualizerBandGraph.h"
#include "dsp/equalizer/editor/MEqualizerBandWindow.h"
#include "dsp/equalizer/editor/MEqualizerBandWindowControls.h"
#include "dsp/equalizer/editor/MEqualizerEditorGraphs.h"
#include "dsp/equalizer/editor/MEqualizerEditorHalf.h"
#include "editors/graph/GraphEditorFixture.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "presets/editor/MClipboardManagerT.h"
#include "richtext/MSTML.h"
#include "shapes/editor/PixelTruncation.h"
#include "streams/xml/MClipboard.h"
#include "values/ValueTexts.h"

#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace vellisant::test;

namespace {

using Band = MEqualizerBase::BandPoint;
using Graphs = MEqualizerEditorGraphs;

constexpr uint32_t kShift = 64;
// Band positions are base-10 logarithms of the frequency. These limits are log10(20) and
// log10(20000), so the graph spans exactly three decades.
constexpr double kMinX = 1.3010299956639813;
constexpr double kMaxX = 4.301029995663981;

std::string Text(const MString& text) {
  std::string out;
  for (int32_t i = 0; i < text.GetLength(); ++i) out += static_cast<char>(text[i]);
  return out;
}

// Notes the fills and the lines (pairs of MoveToF and LineToF).
class ShapeDrawer : public MDrawerToMBitmap {
 public:
  // The end points stay in doubles, so tests can check line positions finer than a pixel, whereas
  // fills are noted in whole pixels.
  struct Line {
    MVector2DT<double> from;
    MVector2DT<double> to;
    MColor color;
  };
  ShapeDrawer() : MDrawerToMBitmap(&bitmap) { bitmap.Create({340, 230}, false); }
  // The overrides record the call without passing it to the base class, so these fills and lines
  // leave the bitmap untouched.
  void FillRectangle(const MRect& rect, MColor color, MColorOp) override { fills.push_back({rect, color}); }
  void MoveToF(MVector2DT<double> point) override { at = point; }
  // The end of one line becomes the start of the next. A single MoveToF followed by several
  // LineToF calls is therefore noted as a connected chain.
  void LineToF(MVector2DT<double> point, MColor color, MColorOp) override {
    lines.push_back({at, point, color});
    at = point;
  }
  struct Fill {
    MRect rect;
    MColor color;
  };
  MBitmap bitmap;
  MVector2DT<double> at;
  std::vector<Fill> fills;
  std::vector<Line> lines;
};

// Keeps index and value pairs in the order of sending, so tests can check which parameters were
// reported, how often and in what sequence.
class RecordingHost : public MEqualizerBase::AutomationHost {
 public:
  void SendAutomation(int32_t index, double value) override { sent.push_back({index, value}); }
  void NeedUpdateEditor(MEqualizerBase::AutomationAdapterType&) override {}
  std::vector<std::pair<int32_t, double>> sent;
};

// The equalizer's editor set up in a laid-out graph editor, every band
// switched off and no corner filters: the response is flat.
class EqualizerEditor : public GraphEditorTest {
 protected:
  // The order counts. The bands are switched off before Recalculate so that no section remains,
  // the graph editor must exist before the equalizer adds its graphs, and the graph rectangle is
  // read only after the layout has given it its size.
  EqualizerEditor() {
    InstallEqualizerEditor();
    equalizer.Prepare(48000.0);
    for (int32_t i = 0; i < 6; ++i) B(i).enabled = false;
    equalizer.Recalculate();
    NewEditor();
    equalizer.SetUpGraphEditor(*editor);
    LayOut();
    editor->Refresh();
    rect = editor->graphRect;
    graphs = MEqualizerEditorGraphs::Of(equalizer);
  }
  // The window belongs to the base fixture and would outlive the equalizer, a member of this
  // class. Since the editor in it refers to graphs of the equalizer, it is destroyed here, after
  // the pending events have run.
  ~EqualizerEditor() override {
    Deliver();
    window.reset();
  }

  Band& B(int32_t i) { return *equalizer.GetBand(i); }
  // Band values to pixels on the editor's graph rectangle, linear in both
  // directions, the Y range +-r dB with rows growing downwards.
  double Sx(double x) const { return (x - kMinX) * (rect.right - rect.left) / (kMaxX - kMinX) + rect.left; }
  // The factor rect.top - rect.bottom is negative, which turns the axis over: y = -r gives the
  // bottom row, y = +r the top row and 0 the middle.
  double Sy(double y, double r = 24.0) const { return (y + r) * (rect.top - rect.bottom) / (2.0 * r) + rect.bottom; }
  // Hands the event straight to the listening graph, past the editor's dispatch to the other
  // graphs. The point is in the editor's coordinates, so the editor's offset is added. The result
  // is 1 when the graph takes the event and 0 when it does not.
  int32_t Listen(uint32_t type, MVector2DT<int32_t> at, uint32_t modifiers = 0) {
    MInputEvent event;
    event.type = type;
    event.x = at.x + kLeft;
    event.y = at.y + kTop;
    event.modifiers = modifiers;
    return graphs->autoListen.ProcessInput(*editor, event);
  }
  // The transform is brought up to date first, because a test may have changed the display range
  // since the last drawing.
  void DrawShape(ShapeDrawer& drawer) {
    graphs->shape.UpdateTransform(*editor);
    graphs->shape.Draw(*editor, drawer);
  }

  MEqualizerProcessor<6, 0, 0> equalizer;
  // Borrowed from the equalizer, and looked up once the set-up has attached the graphs.
  Graphs* graphs = nullptr;
  MRect rect;
};

// --- set-up ------------------------------------------------------------------------------------

TEST_F(EqualizerEditor, SetUpAddsTheFiveGraphsInTheirLayers) {
  ASSERT_NE(graphs, nullptr);
  const std::vector<MGraph*> expected = {MEqualizerBandGraph::Of(equalizer), &graphs->autoListen, &graphs->shape,
                                         &graphs->secondShape, &graphs->areas};
  const std::span<MGraph* const> added = editor->GetGraphs();
  // The sequence is compared as well as the membership, so adding the same graphs in another order
  // fails.
  ASSERT_EQ(std::vector<MGraph*>(added.begin(), added.end()), expected);
  EXPECT_TRUE(MEqualizerBandGraph::Of(equalizer)->HasFlags(MGraph::kTopLayer));
  EXPECT_FALSE(graphs->autoListen.HasFlags(MGraph::kTopLayer));
  EXPECT_TRUE(graphs->shape.HasFlags(MGraph::kTopLayer | MGraph::kVisible));
  EXPECT_EQ(graphs->shape.colorNumber, 1);
  EXPECT_EQ(graphs->shape.ownColor.alpha, 0);
  EXPECT_TRUE(graphs->secondShape.HasFlags(MGraph::kTopLayer));
  // The second shape is added with the others but starts hidden.
  EXPECT_FALSE(graphs->secondShape.HasFlags(MGraph::kVisible));
  EXPECT_TRUE(graphs->areas.HasFlags(MGraph::kTopLayer));
  // The areas graph points at the equalizer's own settings and not at a copy, so it sees later
  // changes to them.
  EXPECT_EQ(graphs->areas.settings, &equalizer.GetAreas());

  EXPECT_EQ(editor->minX, kMinX);
  EXPECT_EQ(editor->maxX, kMaxX);
  EXPECT_EQ(editor->minY, -24.0);
  EXPECT_EQ(editor->maxY, 24.0);
  MString text;
  // The value is a logarithm, so 3.0 must read as 1000 Hz.
  EXPECT_EQ(Text(editor->FormatX(text, 3.0)), Text(FormatFrequency(1000.0)));
  EXPECT_EQ(Text(editor->FormatY(text, 6.0)), "+6.00 dB");
  EXPECT_EQ(Text(editor->FormatY(text, -3.5)), "-3.50 dB");
  // Searching backwards from position 0 can match nowhere but at the start, so a result of 0 means
  // the help text begins with this sentence.
  EXPECT_EQ(Text(editor->help).rfind("<name>Equalizer shape graph</name> defines the frequency response.", 0), 0u);
  EXPECT_EQ(equalizer.GetEditorLink(), graphs);

  equalizer.SetUpGraphEditor(*editor);
  EXPECT_EQ(editor->GetGraphs().size(), 5u) << "a second set-up adds nothing";
}

// --- shape graph --------------------------------------------------------------------------------

TEST_F(EqualizerEditor, WithoutSectionsTheShapeIsFlatAndTheFillOneRowOnTheBaseline) {
  ShapeDrawer drawer;
  DrawShape(drawer);
  const int32_t y0 = RoundPixel(Sy(0.0));
  // There is one fill per pixel column with both edges included, hence the + 1. The lines join
  // neighbouring columns, so there is one fewer of them.
  ASSERT_EQ(drawer.fills.size(), size_t(rect.right - rect.left + 1));
  ASSERT_EQ(drawer.lines.size(), drawer.fills.size() - 1);
  const MColor line = drawer.lines[0].color;
  for (size_t i = 0; i < drawer.fills.size(); ++i) {
    const int32_t x = rect.left + int32_t(i);
    EXPECT_EQ(drawer.fills[i].rect, (MRect{x, y0, x, y0})) << i;
    // The fill takes the line's colour at 100/256 of its opacity. A line alpha of 255 gives (256 *
    // 100) >> 8 = 100.
    EXPECT_EQ(drawer.fills[i].color.alpha, ((line.alpha + 1) * 100) >> 8);
  }
  for (size_t i = 0; i < drawer.lines.size(); ++i) {
    EXPECT_EQ(drawer.lines[i].from.x, rect.left + double(i));
    EXPECT_EQ(drawer.lines[i].to.x, rect.left + double(i) + 1.0);
    // The line keeps the fractional baseline, while the fill beneath it is rounded to a pixel row.
    EXPECT_NEAR(drawer.lines[i].from.y, Sy(0.0), 1e-9);
    EXPECT_NEAR(drawer.lines[i].to.y, Sy(0.0), 1e-9);
  }
}

TEST_F(EqualizerEditor, AResponseBeyondTheRangeIsDrawnOnItsEdge) {
  struct Case {
    double gain;   // of each of two peaks at 1 kHz
    double range;  // 0: the equalizer has none (24 dB)
    bool top;
  };
  // Two peaks at the same centre add up in decibels: 24 + 24 = 48 exceeds the default range of 24,
  // and 8 + 8 = 16 exceeds the narrower range of 12. One peak alone would stay within the range.
  const Case cases[] = {{24.0, 0.0, true}, {-24.0, 0.0, false}, {8.0, 12.0, true}, {-8.0, 12.0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gain);
    for (int32_t i : {0, 1}) {
      B(i).enabled = true;
      B(i).type = MAudioFilters::Peak;
      B(i).x = 3.0;
      B(i).y = c.gain;
    }
    // The range is passed by address and points into cases, so it is detached at the end of the
    // test before that array goes away. A null pointer selects the default range of 24 dB.
    equalizer.SetDisplayRange(c.range > 0.0 ? &c.range : nullptr);
    equalizer.Recalculate();
    ShapeDrawer drawer;
    DrawShape(drawer);
    const double r = c.range > 0.0 ? c.range : 24.0;
    const int32_t edge = RoundPixel(Sy(c.top ? r : -r, r));
    // The search starts at the opposite edge, so it equals the expected edge only if some fill
    // really reaches it. Rows grow downwards, so the highest point is the smallest row.
    int32_t reached = c.top ? rect.bottom : rect.top;
    for (const ShapeDrawer::Fill& fill : drawer.fills)
      reached = c.top ? std::min(reached, fill.rect.top) : std::max(reached, fill.rect.bottom);
    EXPECT_EQ(reached, edge);
    double extreme = c.top ? 1e9 : -1e9;
    for (const ShapeDrawer::Line& line : drawer.lines)
      extreme = c.top ? std::min(extreme, line.to.y) : std::max(extreme, line.to.y);
    // The line is held to the edge itself in doubles, not just to the rounded row that the fills
    // are checked against.
    EXPECT_NEAR(extreme, Sy(c.top ? r : -r, r), 1e-9);
  }
  equalizer.SetDisplayRange(nullptr);
}

// 20 log10 of the product of |H(e^jw)| over the sections, worked out here.
double IndependentResponse(const MEqualizerBase::Sections& s, double sampleRate, double x) {
  // Turns the logarithmic position into radians per sample. For x = 3 at 48 kHz this is 2 * pi *
  // 1000 / 48000, about 0.131.
  const double w = 2.0 * M_PI * std::pow(10.0, x) / sampleRate;
  const std::complex<double> z1 = std::exp(std::complex<double>(0.0, -w));
  // Evaluates one second-order section on the unit circle. The denominator's leading coefficient
  // is taken as 1, and a1() and a2() enter with a plus sign.
  auto h = [&](const MAudioFilters::Filter<double>& f) {
    return (f.b0 + f.b1 * z1 + f.b2 * z1 * z1) / (1.0 + f.a1() * z1 + f.a2() * z1 * z1);
  };
  double m = 1.0;
  // The sections run in series, so their magnitudes multiply, which is the same as adding their
  // decibels. A cut contributes only while it is marked active.
  for (int32_t k = 0; k < s.count; ++k) m *= std::abs(h(s.bands[k]));
  if (s.highPassActive)
    for (int32_t k = 0; k < s.highPass.count; ++k) m *= std::abs(h(s.highPass.sections[k]));
  if (s.lowPassActive)
    for (int32_t k = 0; k < s.lowPass.count; ++k) m *= std::abs(h(s.lowPass.sections[k]));
  return 20.0 * std::log10(m);
}

TEST_F(EqualizerEditor, TheResponseIsThatOfAllSectionsAndBothCuts) {
  // The fixture switched this band off, so a default band replaces it before its centre and gain
  // are set.
  B(2) = Band();
  B(2).x = 3.0;
  B(2).y = 12.0;
  equalizer.Recalculate();
  ShapeDrawer drawer;
  // Painting makes the graph take up the recalculated sections, so it comes after Recalculate and
  // before EvaluateResponse. The same sequence is repeated below once more bands are added.
  graphs->shape.Paint(*editor, drawer);
  EXPECT_NEAR(graphs->shape.EvaluateResponse(3.0), 12.0, 1e-3) << "a peak's gain at its centre";
  EXPECT_NEAR(graphs->shape.EvaluateResponse(kMinX), 0.0, 0.1);

  B(3).enabled = true;
  B(3).type = MAudioFilters::LowPass;
  B(3).order = 2;
  B(3).x = 3.9;
  B(4).enabled = true;
  B(4).type = MAudioFilters::HighShelf;
  B(4).y = -6.0;
  const double highPass = 2.0;
  const double lowPass = 4.1;
  // The corners are logarithms too: 2.0 is 100 Hz and 4.1 about 12.6 kHz. They are passed as
  // addresses of local variables, hence the call with null pointers before the test ends.
  equalizer.SetCornerValues(&highPass, &lowPass);
  equalizer.SetSlopes(2, 3);
  equalizer.Recalculate();
  graphs->shape.Paint(*editor, drawer);
  const MEqualizerBase::Sections& s = equalizer.GetSections();
  // If a cut were inactive, the reference calculation would leave it out as well, and the
  // comparison would no longer cover it.
  ASSERT_TRUE(s.highPassActive && s.lowPassActive);
  EXPECT_EQ(graphs->shape.sectionCount, s.count);
  // The positions lie below, at and above the corners: 1.4 and 4.2 are outside both cuts, 3.0 is
  // the centre of the peak and 3.9 the corner of the low-pass band.
  for (double x : {1.4, 2.0, 2.6, 3.0, 3.5, 3.9, 4.2}) {
    SCOPED_TRACE(x);
    EXPECT_NEAR(graphs->shape.EvaluateResponse(x), IndependentResponse(s, 48000.0, x), 1e-9);
  }
  equalizer.SetCornerValues(nullptr, nullptr);
}

// --- listening ---------------------------------------------------------------------------------

TEST_F(EqualizerEditor, AShiftPressListensUnderTheMouseUntilTheRelease) {
  const MRect client = editor->GetClientRect();
  EXPECT_EQ(Listen(kInputLeftDown, {client.right + 3, 50}, kShift), 0) << "outside the client rectangle";
  EXPECT_EQ(Listen(kInputLeftDown, {rect.left + 10, 50}), 0) << "without Shift";
  EXPECT_FALSE(equalizer.IsListening());

  // The horizontal position sets the frequency and the vertical one the width, from 0 at the
  // bottom of the graph to 1 at the top.
  struct Case {
    MVector2DT<int32_t> at;
    double hz;
    double width;
  };
  // The sum is halved in integers, so the later casts give back the same pixel. Its expected
  // frequency is 20 Hz times 1000 raised to the pixel's share of the graph's width, about 632 Hz
  // near the centre.
  const double middle = (rect.left + rect.right) / 2;
  const Case cases[] = {
      {{rect.left, rect.bottom}, 20.0, 0.0},
      {{rect.right, rect.top}, 20000.0, 1.0},
      {{client.left, client.top}, 20.0, 1.0},         // beyond the graph: clamped
      {{client.right, client.bottom}, 20000.0, 0.0},  // beyond the graph: clamped
      {{int32_t(middle), rect.bottom},
       std::pow(10.0, kMinX + 3.0 * (int32_t(middle) - rect.left) / double(rect.right - rect.left)),
       0.0},
  };
  // The presses follow one another without a release, so each of them must move the listening
  // point instead of being ignored as already active.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hz);
    EXPECT_EQ(Listen(kInputLeftDown, c.at, kShift), 1);
    EXPECT_TRUE(equalizer.IsListening());
    EXPECT_NEAR(equalizer.GetListeningFrequency(), c.hz, c.hz * 1e-12);
    EXPECT_NEAR(equalizer.GetListeningWidth(), c.width, 1e-12);
    // Recalculated: one band-pass at the frequency.
    ASSERT_EQ(equalizer.GetSections().count, 1);
    EXPECT_EQ(equalizer.GetSections().bands[0].type, MAudioFilters::BandPass);
    EXPECT_NEAR(equalizer.GetSections().bands[0].frequency, c.hz, c.hz * 1e-12);
  }

  // No modifier is passed here: Shift is needed to start listening, not to keep it going while the
  // mouse moves.
  EXPECT_EQ(Listen(kInputMove, {rect.right, rect.top}), 1);
  EXPECT_NEAR(equalizer.GetListeningFrequency(), 20000.0, 20000.0 * 1e-12);
  ShapeDrawer drawer;
  // Drawing the listening graph also sets the editor's info text, with the frequency on the first
  // line and the note on the second.
  graphs->autoListen.Draw(*editor, drawer);
  EXPECT_EQ(Text(editor->infoText), Text(FormatFrequency(equalizer.GetListeningFrequency())) + "\n" +
                                        Text(FormatFrequencyAsNote(equalizer.GetListeningFrequency())));

  EXPECT_EQ(Listen(kInputLeftUp, {client.right + 40, client.bottom + 40}), 1) << "a release anywhere";
  EXPECT_FALSE(equalizer.IsListening());
  EXPECT_EQ(equalizer.GetSections().count, 0);
  // Once listening has ended, releases and moves are no longer taken, even inside the graph.
  EXPECT_EQ(Listen(kInputLeftUp, {rect.left, rect.top}), 0);
  EXPECT_EQ(Listen(kInputMove, {rect.left, rect.top}), 0);
}

// These presses go through the editor's dispatch and carry no Shift, so the test covers the order
// in which the graphs are offered the mouse as well as the switch.
TEST_F(EqualizerEditor, WithTheSwitchOnAPressThatNoPointTakesListens) {
  equalizer.SetAutoListen(true);
  B(3).enabled = true;
  B(3).x = 3.0;
  B(3).y = 0.0;
  const MVector2DT<int32_t> point{int32_t(Sx(3.0)), int32_t(Sy(0.0))};
  EXPECT_TRUE(Send(kInputLeftDown, point.x, point.y));
  EXPECT_FALSE(equalizer.IsListening()) << "the band point took it";
  // The release and the delivery finish the band point's own drag, so the next press starts
  // afresh.
  Send(kInputLeftUp, point.x, point.y);
  Deliver();

  // This spot is well away from the one enabled band at x = 3, y = 0, so the press passes the band
  // points and reaches the listening graph.
  EXPECT_TRUE(Send(kInputLeftDown, int32_t(Sx(2.0)), int32_t(Sy(15.0))));
  EXPECT_TRUE(equalizer.IsListening());
  Send(kInputLeftUp, int32_t(Sx(2.0)), int32_t(Sy(15.0)));
  EXPECT_FALSE(equalizer.IsListening());
}

// --- band window -------------------------------------------------------------------------------

TEST(EqualizerBandCaptions, ShowTheSlopeOfTheTypesThatHaveOne) {
  struct Case {
    int32_t type;
    int32_t order;
    const char* caption;
  };
  const Case cases[] = {
      {MAudioFilters::Peak, 0, "Peak"},
      {MAudioFilters::Peak, 5, "Peak"},
      {MAudioFilters::LowPass, 0, "Low-pass|(12 dB/oct)"},
      {MAudioFilters::LowPass, 2, "Low-pass|(36 dB/oct)"},
      {MAudioFilters::LowPass6, 0, "Low-pass|(6 dB/oct)"},
      {MAudioFilters::LowPass6, 1, "Low-pass|(12 dB/oct)"},
      {MAudioFilters::HighPass6, 2, "High-pass|(18 dB/oct)"},
      {MAudioFilters::Notch, 3, "Notch"},
  };
  // The function takes the number of slope steps, one more than the stored order. For order 2 that
  // is 3 steps: 36 dB for LowPass and 18 dB for the 6 dB types. Peak and Notch ignore it. The last
  // argument separates the name from the slope.
  for (const Case& c : cases)
    EXPECT_EQ(Text(FormatBandTypeCaption(c.type, c.order + 1, MString("|"))), c.caption) << c.type << " " << c.order;
}

// Fills the control structure with plain controls under the fixture's window. The equalizer's
// refresh and edit handling can thus be tested without building the real band window.
class BandWindow : public EqualizerEditor {
 protected:
  BandWindow() {
    for (int32_t i = 0; i < 9; ++i) controls.typeButtons[i] = new MButton(window.get(), MString("type"), MContentRef());
    controls.orderSelector = new MControl(window.get(), MString("order"));
    controls.orderLabel = new MControl(window.get(), MString("orderlabel"));
    controls.gain = new MControl(window.get(), MString("gain"));
    controls.q = new MControl(window.get(), MString("q"));
    // BuildBandInfoText takes the type from this band, so a test changes B(1) and then calls it.
    controls.band = &B(1);
  }
  MEqualizerBandWindowControls controls;
};

TEST_F(BandWindow, TypeButtonsAndControlsFollowTheBandsType) {
  struct Case {
    int32_t type;
    bool order;
    bool gain;
    bool q;
  };
  const Case cases[] = {
      {MAudioFilters::Peak, false, true, true},      {MAudioFilters::LowShelf, false, true, true},
      {MAudioFilters::LowPass, true, false, true},   {MAudioFilters::HighPass, true, false, true},
      {MAudioFilters::LowPass6, true, false, false}, {MAudioFilters::HighPass6, true, false, false},
      {MAudioFilters::BandPass, false, false, true}, {MAudioFilters::Notch, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    B(1).type = c.type;
    equalizer.BuildBandInfoText(controls);
    // The highlight must sit on the band's type and on no other button, so a button left
    // highlighted from the previous case fails. Every face must also hold rich text after the
    // rebuild.
    for (int32_t i = 0; i < 9; ++i) {
      MButton& button = *controls.typeButtons[i];
      EXPECT_EQ(button.controlType, i == c.type ? MControlType::NoBackground : MControlType::Button) << i;
      MContentRef face = button.GetContent();
      ASSERT_FALSE(face.IsNull());
      EXPECT_NE(face.GetData().GetSTML(), nullptr) << i;
    }
    EXPECT_EQ(controls.orderSelector->flags.enabled, c.order);
    EXPECT_EQ(controls.orderLabel->flags.enabled, c.order);
    EXPECT_EQ(controls.gain->flags.enabled, c.gain);
    EXPECT_EQ(controls.q->flags.enabled, c.q);
  }
}

TEST_F(BandWindow, EditsReportTheChangedParametersThenRecalculate) {
  RecordingHost host;
  equalizer.GetAutomationAdapter().plugin = &host;
  // A parameter's index is the first index plus seven per band plus its number within the band.
  // The Q of band 1 is therefore 100 + 7 + 3 = 110.
  equalizer.GetAutomationAdapter().firstGlobalIndex = 100;
  // Key 0 holds the band index and key 2, when present, the single parameter that changed. The
  // band window tags its controls in the same way.
  MAttachedDataTable<16> band1;
  band1.Set(0, MTaggedValue::FromValue(1));

  equalizer.OnBandEdited(band1);
  EXPECT_TRUE(host.sent.empty()) << "an unchanged band reports nothing";

  // Sending parameters 0 to 6 records their present values as already reported, with the width at
  // exactly zero. The host's list is then cleared so that it holds just what follows.
  B(1).width = 0.0;
  equalizer.ReportBandParameterChanges(1, 0, 6);
  host.sent.clear();
  // The tiny width shows that values are compared exactly, without a tolerance. The gain is
  // changed too but lies outside the parameter named in qOnly, so it has to stay unreported for
  // now.
  B(1).width = 1e-50;
  B(1).y = 6.0;
  MAttachedDataTable<16> qOnly;
  qOnly.Set(0, MTaggedValue::FromValue(1));
  qOnly.Set(2, MTaggedValue::FromValue(MEqualizerBase::AutomationAdapterType::Q));
  equalizer.OnBandEdited(qOnly);
  ASSERT_EQ(host.sent.size(), 1u) << "only argument 2's parameter, a change of 1e-50 once";
  EXPECT_EQ(host.sent[0].first, 100 + 7 + 3);
  EXPECT_EQ(host.sent[0].second, 1e-50);
  // The reported value is remembered, so a second call with the same width sends nothing.
  equalizer.OnBandEdited(qOnly);
  EXPECT_EQ(host.sent.size(), 1u);

  // Without argument 2 all seven are compared: the gain is still pending.
  B(1).enabled = true;
  equalizer.OnBandEdited(band1);
  // Two more reports arrive, in the order of their parameter numbers: the switch as 0 and the gain
  // as 2. Q was reported before and is not repeated.
  ASSERT_EQ(host.sent.size(), 3u);
  EXPECT_EQ(host.sent[1].first, 100 + 7 + 0);
  EXPECT_EQ(host.sent[2].first, 100 + 7 + 2);
  // The gain is sent on a scale from 0 to 1 over the range of +-24 dB, so 6 dB becomes 30 / 48 =
  // 0.625.
  EXPECT_EQ(host.sent[2].second, (6.0 + 24.0) / 48.0);
  EXPECT_GT(equalizer.GetSections().count, 0) << "recalculated";

  // Without arguments nothing is reported, the equalizer still refreshes.
  B(1).enabled = false;
  MAttachedDataTable<16> none;
  equalizer.OnBandEdited(none);
  EXPECT_EQ(host.sent.size(), 3u);
  EXPECT_EQ(equalizer.GetSections().count, 0);
  // The host is a local variable, so the adapter must let go of it before the test returns.
  equalizer.GetAutomationAdapter().plugin = nullptr;
}

TEST_F(BandWindow, DisablingTheFocusedOrderSelectorMovesTheFocusOn) {
  // Both controls must be able to take the focus: the order selector to hold it at first, and the
  // Q control to give it somewhere to go.
  for (MControl* control : {controls.orderSelector, controls.q}) {
    control->flags.tabstop = true;
    control->flags.acceptsInput = true;
  }
  // A type with an order comes first, because the selector has to be enabled before it is given
  // the focus. Notch then disables it but leaves Q enabled.
  B(1).type = MAudioFilters::LowPass;
  equalizer.BuildBandInfoText(controls);
  window->focusedControl = controls.orderSelector;
  ASSERT_TRUE(controls.orderSelector->HasFocus());
  B(1).type = MAudioFilters::Notch;
  equalizer.BuildBandInfoText(controls);
  EXPECT_FALSE(controls.orderSelector->flags.enabled);
  EXPECT_FALSE(controls.orderSelector->HasFocus());
}

TEST_F(BandWindow, TheCloseCommandClosesAModelessWindow) {
  vellisant::platform::monitor_info monitor;
  monitor.bounds = monitor.work_area = {0, 0, 1600, 1000};
  monitor.primary = true;
  backend->set_monitors({monitor});
  MControl settings(nullptr, MString("band"));
  settings.InitAsWindow(nullptr, MString("Band 2 settings"), false, {0, 0}, {200, 120});
  settings.ShowModeless(nullptr);
  ASSERT_TRUE(settings.flags.open);
  // The command is called with a plain control set up as a window, so it must not depend on being
  // given a band window.
  MEqualizerBandWindow::CloseWithOK(settings);
  EXPECT_FALSE(settings.flags.open);
}

// Two band windows' clipboard managers; each window refreshes its
// controls on its manager's change event.
class BandClipboard : public BandWindow {
 protected:
  using Manager = MClipboardManagerT<Band>;
  // Notes the pasted band and then refreshes the controls, as a band window does. It borrows both
  // pointers, which must be set before an event reaches it.
  struct Refresher : MEventTarget {
    void OnChange(MOnObjectParams<Band>& params) {
      changed.push_back(params.object);
      equalizer->BuildBandInfoText(*controls);
    }
    MEqualizerBase* equalizer = nullptr;
    MEqualizerBandWindowControls* controls = nullptr;
    std::vector<Band*> changed;
  };
  BandClipboard() {
    previous = MClipboard::GetProvider();
    MClipboard::SetProvider(&clipboard);
    // The controls show band 4, the one the second manager pastes into, instead of the band 1 that
    // the base fixture chose.
    controls.band = &B(4);
    for (int32_t i : {0, 1}) {
      // Manager 0 works on band 1 and manager 1 on band 4. The store function given here is what
      // brings pasted values into range.
      managers[i].Initialize(&B(i == 0 ? 1 : 4), &MEqualizerBase::StoreBandClamped,
                             MString(MEqualizerBase::kBandClipboardName),
                             MString(MEqualizerBase::kBandClipboardDescription),
                             MString(MEqualizerBase::kBandFileExtension), MString(), MString(), true);
      managers[i].CreateButtons(window.get(), true, false);
    }
    refresher.equalizer = &equalizer;
    refresher.controls = &controls;
    // Just the receiving manager gets a handler, so an entry in changed can come only from a paste
    // into band 4.
    managers[1].onChange.AddHandler(&refresher, &Refresher::OnChange);
  }
  // Runs before the members are destroyed, so the global provider no longer points at the
  // fixture's clipboard when that goes away.
  ~BandClipboard() override { MClipboard::SetProvider(previous); }
  void Put(const std::string& xml) {
    const uint32_t format = MClipboard::RegisterFormat(MString("EqBand"));
    clipboard.SetData(format, reinterpret_cast<const uint8_t*>(xml.data()), int32_t(xml.size()));
  }

  MMemoryClipboard clipboard;
  MClipboard::Provider* previous = nullptr;
  Manager managers[2];
  Refresher refresher;
};

TEST_F(BandClipboard, CopyThenPasteGivesTheOtherBandTheSameSettings) {
  Band& from = B(1);
  from.enabled = true;
  from.type = MAudioFilters::LowPass;
  from.order = 2;
  from.x = 3.5;
  from.width = 0.3;
  from.harmonicsDepth = 0.25;
  from.harmonicsSemitones = 7.0;
  from.harmonics[3] = false;
  from.left = false;
  managers[0].Copy();
  EXPECT_TRUE(managers[1].Paste());
  const Band& to = B(4);
  EXPECT_TRUE(to.enabled);
  EXPECT_EQ(to.type, from.type);
  EXPECT_EQ(to.order, from.order);
  EXPECT_DOUBLE_EQ(to.x, from.x);
  EXPECT_DOUBLE_EQ(to.y, from.y);
  // Converting the width to Q and back costs some precision, so this field gets a tolerance while
  // the other numbers must match closely.
  EXPECT_NEAR(to.width, from.width, 1e-7) << "stored as its Q";
  EXPECT_DOUBLE_EQ(to.harmonicsDepth, from.harmonicsDepth);
  EXPECT_DOUBLE_EQ(to.harmonicsSemitones, from.harmonicsSemitones);
  EXPECT_FALSE(to.harmonics[3]);
  // The neighbouring harmonic stays on, which shows that the switches keep their positions and are
  // not shifted or cleared together.
  EXPECT_TRUE(to.harmonics[2]);
  EXPECT_FALSE(to.left);

  // The paste writes the band at once, but its change event waits in the queue. The controls are
  // therefore refreshed only after the delivery, and exactly one event may arrive.
  EXPECT_TRUE(refresher.changed.empty());
  Deliver();
  EXPECT_EQ(refresher.changed, std::vector<Band*>{&B(4)});
  EXPECT_EQ(controls.typeButtons[MAudioFilters::LowPass]->controlType, MControlType::NoBackground);
  EXPECT_TRUE(controls.orderSelector->flags.enabled);
  EXPECT_FALSE(controls.gain->flags.enabled);
}

TEST_F(BandClipboard, PastedBandsComeIntoRangeAndForeignOnesChangeNothing) {
  // Position, gain and order lie above their limits and must come down to the right edge of the
  // graph, 24 dB and 9. The type is given by name here.
  Put("<EqBand x=\"9\" y=\"100\" type=\"Notch\" Order=\"40\" q=\"0.7\"/>");
  EXPECT_TRUE(managers[1].Paste());
  EXPECT_EQ(B(4).x, kMaxX);
  EXPECT_EQ(B(4).y, 24.0);
  EXPECT_EQ(B(4).type, MAudioFilters::Notch);
  EXPECT_EQ(B(4).order, 9);

  const Band before = B(4);
  // This text is well formed but its element is not a band, so the paste must report failure and
  // leave position and gain as they were.
  Put("<SideChainEq x=\"2\" y=\"3\"/>");
  EXPECT_FALSE(managers[1].Paste());
  EXPECT_EQ(B(4).x, before.x);
  EXPECT_EQ(B(4).y, before.y);
}

}  // namespace
