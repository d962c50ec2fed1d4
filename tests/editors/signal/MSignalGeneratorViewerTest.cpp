// The signal generator viewer: its picture of one cycle of a sine
// generator's table, and the phase editing by drag, wheel and double click.

#include "SignalEditorFixture.h"
#include "editors/signal/MSignalGeneratorReference.h"
#include "editors/signal/MSignalGeneratorViewer.h"
#include "shapes/generator/MSignalGenerator.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace vellisant::test {
namespace {

// Counts the deliveries of the viewer's two announcements.
class NotificationLog : public MEventTarget {
 public:
  void OnNotify(MOnNotifyParams&) { ++notifications; }
  void OnPhase(MOnNotifyParams&) { ++phaseChanges; }
  int notifications = 0;
  int phaseChanges = 0;
};

// "Sine" at phase 0: T[k] = sin(2 pi k / 8192).
class SineGenerator : public MSignalGenerator {
 public:
  SineGenerator() {
    ShapePosition = kShapeSine;
    Operations.Phase = 0.0;
    Recalculate();
  }
};

class ViewerDrawingTest : public SignalEditorTest {
 protected:
  // The viewer's picture of the generator in a client rectangle, on black.
  RecordingDrawer& Draw(const MRect& client, MColor shape = MColor::FromRGBA(200, 220, 240, 255)) {
    canvas.Create({420, 240}, false);
    std::fill_n(canvas.GetPixels(), 420 * 240, MColor::FromRGBA(0, 0, 0, 255));
    drawer = std::make_unique<RecordingDrawer>(&canvas, shape);
    viewer.clientRect = client;
    viewer.DrawContent(*drawer);
    return *drawer;
  }

  SineGenerator generator;
  MSignalGeneratorReference reference{generator};
  MSignalGeneratorViewer viewer{nullptr, MString("Viewer"), reference};
  MBitmap canvas;
  std::unique_ptr<RecordingDrawer> drawer;
};

TEST_F(ViewerDrawingTest, TheTableIsTheSineOfItsGenerator) {
  // The fixture's premise: the viewer draws this table.
  ASSERT_EQ(&viewer.GetGenerator(), &generator);
  const float* t = generator.GetWaveTable();
  for (int k : {0, 1024, 2048, 4096, 6144, 8191}) EXPECT_NEAR(t[k], std::sin(2 * M_PI * k / 8192.0), 1e-4) << k;
  EXPECT_EQ(t[8192], t[0]);
}

TEST_F(ViewerDrawingTest, AZeroLineThenOneClosedCycleOfFilledColumns) {
  // 266 x 100: W = 256 columns steps (a sample step of exactly 32), H = 45,
  // the zero line at row 49, the curve's rows 94 - (45 v + 45).
  const MRect client{0, 0, 265, 99};
  const RecordingDrawer& d = Draw(client);
  const float* t = generator.GetWaveTable();

  ASSERT_GE(d.calls.size(), 2u);
  EXPECT_EQ(d.calls[0].kind, DrawCall::MoveTo);
  EXPECT_EQ(d.calls[0].x, 5);
  EXPECT_EQ(d.calls[0].y, 49);
  EXPECT_EQ(d.calls[1].kind, DrawCall::LineTo);
  EXPECT_EQ(d.calls[1].x, 260);
  EXPECT_EQ(d.calls[1].y, 49);

  const std::vector<DrawCall> starts = d.Only(DrawCall::MoveToF);
  const std::vector<DrawCall> path = d.Only(DrawCall::LineToF);
  const std::vector<DrawCall> fills = d.Only(DrawCall::Fill);
  ASSERT_EQ(starts.size(), 1u);
  ASSERT_EQ(path.size(), 257u);
  ASSERT_EQ(fills.size(), 257u);
  const double y0 = 94.0 - (double(t[0]) * 45 + 45);
  EXPECT_EQ(starts[0].x, 5);
  EXPECT_DOUBLE_EQ(starts[0].y, y0);
  // Columns at the start, the quarters and the end of the cycle; the last
  // one reads the guard sample, the first sample again.
  struct Column {
    int column;
    int sample;
  };
  for (const Column c : {Column{0, 0}, {64, 2048}, {128, 4096}, {192, 6144}, {255, 8160}, {256, 0}}) {
    SCOPED_TRACE(c.column);
    const double y = 94.0 - (double(t[c.sample]) * 45 + 45);
    EXPECT_EQ(path[c.column].x, 5 + c.column);
    EXPECT_DOUBLE_EQ(path[c.column].y, y);
    const double rounded = std::floor(y + 0.5);
    EXPECT_EQ(fills[c.column].x, 5 + c.column);
    EXPECT_EQ(fills[c.column].x2, 5 + c.column);
    EXPECT_EQ(fills[c.column].y, std::min(rounded, 49.0));
    EXPECT_EQ(fills[c.column].y2, std::max(rounded, 49.0));
  }
  EXPECT_DOUBLE_EQ(path.back().y, y0);
  // Between two samples the reading is linear: column 1 lies at sample 32.
  EXPECT_DOUBLE_EQ(path[1].y, 94.0 - (double(t[32]) * 45 + 45));
}

TEST_F(ViewerDrawingTest, ACycleOfAnyWidthEndsOnItsFirstSample) {
  // W = 391: the steps are not whole samples; the last column still reaches
  // the next cycle's start. A quarter phase puts T[0] at the top.
  generator.Operations.Phase = 0.25;
  generator.Recalculate();
  const float* t = generator.GetWaveTable();
  ASSERT_GT(std::fabs(t[0]), 0.99f);
  const MRect client{3, 7, 403, 126};  // H = 55
  const RecordingDrawer& d = Draw(client);
  const std::vector<DrawCall> path = d.Only(DrawCall::LineToF);
  ASSERT_EQ(path.size(), 392u);
  const double y0 = 121.0 - (double(t[0]) * 55 + 55);
  EXPECT_DOUBLE_EQ(d.Only(DrawCall::MoveToF)[0].y, y0);
  EXPECT_EQ(path.front().x, 8);
  EXPECT_EQ(path.back().x, 8 + 391);
  EXPECT_NEAR(path.back().y, y0, 1e-2);
}

TEST_F(ViewerDrawingTest, ThePartsBlendWithSharesOfTheShapeColoursAlpha) {
  struct Case {
    uint8_t alpha;
    uint8_t zero, fill, curve;  // ((a + 1) * share) >> 8
  };
  for (const Case c : {Case{255, 80, 100, 200}, Case{128, 40, 50, 100}, Case{0, 0, 0, 0}}) {
    SCOPED_TRACE(int(c.alpha));
    const MColor shape = MColor::FromRGBA(10, 20, 30, c.alpha);
    const RecordingDrawer& d = Draw({0, 0, 99, 59}, shape);
    for (const DrawCall& call : d.calls) {
      if (call.kind == DrawCall::MoveTo || call.kind == DrawCall::MoveToF) continue;
      const uint8_t want = call.kind == DrawCall::LineTo ? c.zero : call.kind == DrawCall::Fill ? c.fill : c.curve;
      EXPECT_EQ(call.color, (MColor{30, 20, 10, want}));
      EXPECT_EQ(call.op, MColorOp::Alphablend);
    }
  }
}

TEST_F(ViewerDrawingTest, ClientsWithoutRoomForACurveDrawOnlyTheZeroLine) {
  struct Case {
    int width, height;
    bool curve;
  };
  // W = width - 10, H = (height - 10) / 2.
  for (const Case c : {Case{10, 100, false}, Case{4, 100, false}, Case{11, 100, true}, Case{100, 11, false},
                       Case{100, 1, false}, Case{100, 12, true}}) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
    const RecordingDrawer& d = Draw({2, 3, 2 + c.width - 1, 3 + c.height - 1});
    ASSERT_GE(d.calls.size(), 2u);
    EXPECT_EQ(d.calls[0].kind, DrawCall::MoveTo);
    EXPECT_EQ(d.calls[1].kind, DrawCall::LineTo);
    EXPECT_EQ(d.calls.size() > 2, c.curve);
  }
  EXPECT_TRUE(Draw(MRect::Empty()).calls.empty());
}

TEST_F(ViewerDrawingTest, PixelsShowTheFillBetweenTheCurveAndTheZeroLine) {
  const MRect client{0, 0, 265, 99};
  Draw(client);
  // Black under the shape colour (200, 220, 240) at alpha 100 of 255.
  auto isFill = [](MColor c) {
    return std::abs(c.red - 200 * 100 / 255) <= 2 && std::abs(c.green - 220 * 100 / 255) <= 2 &&
           std::abs(c.blue - 240 * 100 / 255) <= 2;
  };
  auto isBlack = [](MColor c) { return c.red == 0 && c.green == 0 && c.blue == 0; };
  // The crest at column 64 (row 4), the trough at column 192 (row 94).
  for (int y : {10, 25, 45}) EXPECT_TRUE(isFill(canvas.GetColorAt(69, y))) << y;
  for (int y : {0, 1, 60, 90}) EXPECT_TRUE(isBlack(canvas.GetColorAt(69, y))) << y;
  for (int y : {55, 70, 88}) EXPECT_TRUE(isFill(canvas.GetColorAt(197, y))) << y;
  for (int y : {10, 40, 98}) EXPECT_TRUE(isBlack(canvas.GetColorAt(197, y))) << y;
  // The curve is brighter than the fill it crosses.
  EXPECT_GT(canvas.GetColorAt(69, 4).blue, canvas.GetColorAt(69, 25).blue);
  // Nothing left of the picture or right of the closing column.
  for (int y = 0; y < 100; ++y) {
    EXPECT_TRUE(isBlack(canvas.GetColorAt(3, y))) << y;
    EXPECT_TRUE(isBlack(canvas.GetColorAt(263, y))) << y;
  }
}

TEST_F(SignalEditorTest, TheViewerNamesTheGeneratorTheReferenceResolvesTo) {
  MSignalGenerator outside;
  MSignalGeneratorReference named(outside);
  MSignalGeneratorViewer onOutside(nullptr, MString("a"), named);
  EXPECT_EQ(&onOutside.GetGenerator(), &outside);
  EXPECT_EQ(onOutside.bound, 1);

  // Neither target nor flag: a default generator of its own ("Sine").
  MSignalGeneratorReference none;
  none.value.ShapePosition = 2.0;
  MSignalGeneratorViewer onDefault(nullptr, MString("b"), none);
  EXPECT_NE(&onDefault.GetGenerator(), &none.value);
  EXPECT_EQ(onDefault.GetGenerator().ShapePosition, 5.0);
  EXPECT_EQ(onDefault.bound, 0);

  // Bound to its own value: a copy of the value.
  MSignalGeneratorReference copied;
  copied.value.ShapePosition = 2.0;
  copied.bound = 1;
  MSignalGeneratorViewer onCopy(nullptr, MString("c"), copied);
  EXPECT_NE(&onCopy.GetGenerator(), &copied.value);
  EXPECT_EQ(onCopy.GetGenerator().ShapePosition, 2.0);

  MSignalGeneratorReference nullTarget;
  nullTarget.target = nullptr;
  MSignalGeneratorViewer onNull(nullptr, MString("d"), nullTarget);
  EXPECT_EQ(onNull.GetGenerator().ShapePosition, 5.0);
}

TEST_F(SignalEditorTest, TheContentIsOneWideAnd92ScaledRowsHigh) {
  MSignalGeneratorReference none;
  MSignalGeneratorViewer viewer(nullptr, MString("Viewer"), none);
  EXPECT_EQ(viewer.controlType, MControlType::NoBackground);
  for (int scale : {1, 2}) {
    style->scaleY = scale;
    int32_t w = 0, h = 0;
    viewer.GetContentSize(w, h);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 92 * scale);
  }
}

// A 300 x 120 viewer at (20, 10) of its window, client (0, 0, 299, 119),
// editing `phase`.
class ViewerInputTest : public SignalEditorTest {
 protected:
  void SetUp() override {
    NewWindow();
    viewer = new MSignalGeneratorViewer(window.get(), MString("Viewer"), reference);
    viewer->position = {kLeft, kTop};
    viewer->size = {300, 120};
    viewer->SetPhasePointer(&phase);
    viewer->changed.AddHandler(&log, &NotificationLog::OnNotify);
    viewer->phaseChanged.AddHandler(&log, &NotificationLog::OnPhase);
    LayOut();
    ASSERT_EQ(viewer->clientRect, (MRect{0, 0, 299, 119}));
  }
  // Both announcements delivered exactly n times since the last call.
  ::testing::AssertionResult AnnouncedTimes(int n) {
    Deliver();
    const int got[2] = {log.notifications - marks[0], log.phaseChanges - marks[1]};
    marks[0] = log.notifications;
    marks[1] = log.phaseChanges;
    if (got[0] == n && got[1] == n) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << got[0] << " notifications and " << got[1] << " phase changes, not " << n;
  }

  SineGenerator generator;
  MSignalGeneratorReference reference{generator};
  MSignalGeneratorViewer* viewer = nullptr;  // a child of the window
  double phase = 0.0;
  NotificationLog log;
  int marks[2] = {0, 0};
};

TEST_F(ViewerInputTest, ADoubleClickSetsExactlyZeroAndAnnouncesEvenFromZero) {
  for (double start : {0.37, -0.9, 0.0}) {
    SCOPED_TRACE(start);
    phase = start;
    EXPECT_TRUE(Send(kInputLeftDoubleClick, 40, 30, 1));
    EXPECT_EQ(phase, 0.0);
    EXPECT_EQ(log.notifications + log.phaseChanges, marks[0] + marks[1]) << "announced before the delivery";
    EXPECT_TRUE(AnnouncedTimes(1));
    Send(kInputLeftUp, 40, 30);
    AnnouncedTimes(0);
  }
}

TEST_F(ViewerInputTest, DraggingByTheClientWidthAddsOneAndStopsAtTheLimits) {
  // Each move is measured from the press point, where the pointer is put
  // back; half the width is 0.5.
  ASSERT_TRUE(Send(kInputLeftDown, 100, 60, 1));
  EXPECT_TRUE(viewer->IsDragging());
  struct Move {
    int dx;
    double phase;
  };
  for (const Move m : {Move{150, 0.5}, {150, 1.0}, {30, 1.0}, {-300, 0.0}, {-300, -1.0}, {-1, -1.0}, {3, -0.99}}) {
    SCOPED_TRACE(m.dx);
    EXPECT_TRUE(Send(kInputMove, 100 + m.dx, 60 + 5, 1));
    EXPECT_NEAR(phase, m.phase, 1e-12);
    EXPECT_EQ(Pointer(), (MControlBase::Point{100, 60}));
    EXPECT_TRUE(AnnouncedTimes(1));
  }
  // A move onto the press point announces, and leaves the pointer alone.
  system->SetCursorPos(*window, {kLeft + 7, kTop + 7});
  EXPECT_TRUE(Send(kInputMove, 100, 60, 1));
  EXPECT_EQ(Pointer(), (MControlBase::Point{7, 7}));
  EXPECT_TRUE(AnnouncedTimes(1));

  EXPECT_TRUE(Send(kInputLeftUp, 100, 60));
  EXPECT_FALSE(viewer->IsDragging());
  const double after = phase;
  Send(kInputMove, 200, 60);
  EXPECT_EQ(phase, after);
  EXPECT_TRUE(AnnouncedTimes(0));
}

TEST_F(ViewerInputTest, WhereThePointerCannotBePutBackTheNextMoveStartsFromIt) {
  MControl::tabletModeQuery.store([]() noexcept { return true; });
  system->SetCursorPos(*window, {kLeft + 7, kTop + 7});
  Send(kInputLeftDown, 100, 60, 1);
  Send(kInputMove, 130, 60, 1);  // + 30 / 300
  EXPECT_NEAR(phase, 0.1, 1e-12);
  Send(kInputMove, 160, 60, 1);  // + 30 / 300 again, from 130
  EXPECT_NEAR(phase, 0.2, 1e-12);
  EXPECT_EQ(viewer->pressPosition, (MControlBase::Point{160, 60}));
  EXPECT_EQ(Pointer(), (MControlBase::Point{7, 7}));
  EXPECT_TRUE(AnnouncedTimes(2));
}

TEST_F(ViewerInputTest, AWheelNotchIsOneHundredthAndASmallerDeltaStillOne) {
  struct Case {
    double start;
    int32_t delta;
    double phase;
  };
  for (const Case c : {Case{0.5, 120, 0.51},
                       {0.5, 360, 0.53},
                       {0.5, 60, 0.51},
                       {0.5, 1, 0.51},
                       {0.5, -60, 0.49},
                       {0.5, -240, 0.48},
                       {0.5, 250, 0.52},
                       {0.995, 360, 1.0},
                       {-0.995, -120, -1.0}}) {
    SCOPED_TRACE(::testing::Message() << c.start << " " << c.delta);
    phase = c.start;
    EXPECT_TRUE(Send(kInputWheel, 50, 50, 0, c.delta));
    EXPECT_NEAR(phase, c.phase, 1e-12);
    EXPECT_TRUE(AnnouncedTimes(1));
  }
}

TEST_F(ViewerInputTest, TheCursorTellsDraggingFromEditable) {
  MCursor* custom = nullptr;
  EXPECT_EQ(viewer->GetCursor(10, 10, custom), MStdCursor::ArrowLR);
  Send(kInputLeftDown, 10, 10, 1);
  EXPECT_EQ(viewer->GetCursor(10, 10, custom), MStdCursor::Hollow);
  Send(kInputLeftUp, 10, 10);
  EXPECT_EQ(viewer->GetCursor(10, 10, custom), MStdCursor::ArrowLR);
  viewer->SetPhasePointer(nullptr);
  EXPECT_EQ(viewer->GetCursor(10, 10, custom), MStdCursor::Arrow);
  EXPECT_EQ(custom, nullptr);
}

TEST_F(ViewerInputTest, WithoutAPhasePointerTheMouseChangesNothing) {
  viewer->SetPhasePointer(nullptr);
  phase = 0.25;
  Send(kInputLeftDoubleClick, 40, 30, 1);
  Send(kInputWheel, 40, 30, 0, 120);
  Send(kInputLeftDown, 40, 30, 1);
  EXPECT_FALSE(viewer->IsDragging());
  Send(kInputMove, 140, 30, 1);
  Send(kInputLeftUp, 140, 30);
  EXPECT_EQ(phase, 0.25);
  EXPECT_TRUE(AnnouncedTimes(0));
}

}  // namespace
}  // namespace vellisant::test
