/*
 * Checks an envelope's preview curve by the points it is drawn through rather than by pixels: a
 * recording drawer stores the target of each move and line in one list. A flat envelope must give
 * evenly spaced points at one height, and a drawer too small in either direction must give none.
 */
#include "graphics/MDrawer.h"
#include "shapes/envelope/MEnvelope.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

class CurveRecorder : public MDrawer {
 public:
  CurveRecorder(int32_t width, int32_t height) : width_(width), height_(height) {}
  int32_t GetWidth() const override { return width_; }
  int32_t GetHeight() const override { return height_; }
  void MoveToF(MVector2DT<double> point) override { points.push_back(point); }
  void LineToF(MVector2DT<double> point, MColor, MColorOp) override { points.push_back(point); }
  std::vector<MVector2DT<double>> points;

 private:
  int32_t width_, height_;
};

TEST(MEnvelopeDrawPreviewCurve, SamplesTheEnvelopeAcrossTheDrawer) {
  MEnvelope envelope;
  envelope.MinY = -2.0;
  envelope.MaxY = 2.0;
  envelope.AddEndPoints(1.0, 1.0);
  CurveRecorder drawer(12, 10);
  envelope.DrawPreviewCurve(drawer, MColorOp::Alphablend);
  // The move and one line per column 1..10; the value 1 of -2..2 sits a
  // quarter of the way down the 8 rows.
  ASSERT_EQ(drawer.points.size(), 11u);
  for (size_t i = 0; i < drawer.points.size(); ++i) {
    // The move and the first line both go to column 1; from there the index is the column, up to
    // 10.
    EXPECT_DOUBLE_EQ(drawer.points[i].x, i == 0 ? 1.0 : static_cast<double>(i));
    // (2 - 1) / (2 + 2) of 8 rows is 2.
    EXPECT_DOUBLE_EQ(drawer.points[i].y, 2.0);
  }
}

TEST(MEnvelopeDrawPreviewCurve, NarrowDrawersGetNothing) {
  MEnvelope envelope;
  envelope.AddEndPoints(0.0, 1.0);
  for (auto [w, h] : {std::pair{2, 30}, std::pair{30, 2}}) {
    CurveRecorder drawer(w, h);
    envelope.DrawPreviewCurve(drawer, MColorOp::Copy);
    EXPECT_TRUE(drawer.points.empty());
  }
}

}  // namespace
