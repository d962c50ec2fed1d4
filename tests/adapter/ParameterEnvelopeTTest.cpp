// Envelope wrappers: the first five points' X, Y, curvature and smoothness,
// missing points, neighbour limits, locks and notification.

#include "adapter/ParameterEnvelopeT.h"
#include "plugin/MAudioPlugin.h"
#include "support/MStringPrinting.h"
#include "values/ValueTexts.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Values in 0..1 are written through an envelope wrapper, and the tests look at the envelope's
// points, the texts and what the effect was told. The wrapper's local indexes run in groups of
// four per point, in the order X, Y, curvature, smoothness, so local 5 is the Y of the second
// point. The fixture's envelope has three points, which leaves the last eight of the 20 indexes
// without a point. The effect collects the indexes it is told about, so a missing notification
// shows as well as an extra one.
class CountingEffect : public MPlugin {
 public:
  void ParameterChanged(int32_t index) override { changed.push_back(index); }
  std::vector<int32_t> changed;
};

class EnvelopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The ranges differ from 0..1 so that a missing conversion shows: a value v means x = 2v and y
    // = 2v - 1.
    envelope_.MinX = 0.0;
    envelope_.MaxX = 2.0;
    envelope_.MinY = -1.0;
    envelope_.MaxY = 1.0;
    for (double x : {0.0, 0.5, 1.5}) {
      MEnvelope::Point p;
      p.x = x;
      envelope_.AddPoint(p);
    }
    wrapper_ = new ParameterEnvelopeOfEnvelope();
    wrapper_->effect = &effect_;
    wrapper_->object = &envelope_;
    wrapper_->plugin = &plugin_;
    wrapper_->name = "Envelope";
    wrapper_->count = ParameterEnvelopeOfEnvelope::kBlockSize;
    plugin_.RegisterAutomationAdapter(wrapper_);
  }

  MAudioPlugin plugin_;
  CountingEffect effect_;
  MEnvelope envelope_;
  ParameterEnvelopeOfEnvelope* wrapper_ = nullptr;
};

TEST_F(EnvelopeTest, MissingPointsReadZeroAndIgnoreWrites) {
  EXPECT_EQ(wrapper_->count, 20);
  // Three points use locals 0 to 11, so 12 to 19 belong to points four and five. A write there
  // must neither create a point nor tell the effect.
  for (int32_t local = 12; local < 20; ++local) {
    EXPECT_EQ(wrapper_->GetValue(local), 0.0);
    EXPECT_EQ(wrapper_->GetValueText(local), MString());
    wrapper_->SetValue(local, 0.7, false);
  }
  EXPECT_EQ(envelope_.GetPointCount(), 3);
  EXPECT_TRUE(effect_.changed.empty());
  // Local 13 is 3 * 4 + 1: the fourth point, counted from 1 in the name, and its second value.
  EXPECT_EQ(wrapper_->GetName(13), MString("Point 4 Y"));
  EXPECT_EQ(wrapper_->GetName(2), MString("Point 1 curvature"));
}

TEST_F(EnvelopeTest, XStaysBetweenItsNeighbours) {
  // Point 2 (index 2) to 0: just above point 1.
  wrapper_->SetValue(8, 0.0, false);
  // The gap of 1e-10 keeps the points in strict order, so no two share an x.
  EXPECT_DOUBLE_EQ(envelope_.GetPoint(2)->x, 0.5 + 1e-10);
  // Point 1 far right: just below point 2.
  wrapper_->SetValue(4, 1.0, false);
  EXPECT_DOUBLE_EQ(envelope_.GetPoint(1)->x, envelope_.GetPoint(2)->x - 1e-10);
  wrapper_->SetValue(4, 0.125, false);
  EXPECT_DOUBLE_EQ(envelope_.GetPoint(1)->x, 0.25);
  EXPECT_DOUBLE_EQ(wrapper_->GetValue(4), 0.125);
}

TEST_F(EnvelopeTest, YCurvatureAndSmoothness) {
  // 0.75 * 2 - 1 = 0.5.
  wrapper_->SetValue(5, 0.75, false);
  EXPECT_DOUBLE_EQ(envelope_.GetPoint(1)->y, 0.5);
  EXPECT_DOUBLE_EQ(wrapper_->GetValue(5), 0.75);
  // Curvature runs from -1 to 1 and is shown in percent, so "50" means 0.5, which is (0.5 + 1) / 2
  // = 0.75 as a parameter value.
  EXPECT_DOUBLE_EQ(wrapper_->ParseValueText(6, "50"), 0.75);
  wrapper_->SetValue(6, 0.75, false);
  EXPECT_DOUBLE_EQ(envelope_.GetPoint(1)->c, 0.5);
  EXPECT_EQ(wrapper_->GetValueText(6), FormatPercents(0.5));
  EXPECT_EQ(wrapper_->GetValueTextFrom01(6, 0.25), FormatPercents(-0.5));
  // One parameter value sets both smoothness fields of the point.
  wrapper_->SetValue(7, 0.3, false);
  EXPECT_DOUBLE_EQ(envelope_.GetPoint(1)->SmoothX1, 0.3);
  EXPECT_DOUBLE_EQ(envelope_.GetPoint(1)->SmoothX2, 0.3);
}

TEST_F(EnvelopeTest, LockedAndFixedPointsKeepTheirValuesButTheChangeIsTold) {
  MEnvelope::Point& p = *envelope_.GetPoint(1);
  p.y = 0.2;
  p.Flags = MEnvelope::Point::kLocked;
  for (int32_t local = 4; local < 8; ++local) wrapper_->SetValue(local, 0.9, false);
  EXPECT_DOUBLE_EQ(p.x, 0.5);
  EXPECT_DOUBLE_EQ(p.y, 0.2);
  EXPECT_DOUBLE_EQ(p.c, 0.0);
  EXPECT_DOUBLE_EQ(p.SmoothX1, 0.0);
  EXPECT_EQ(effect_.changed.size(), 4u);

  // This flag replaces the lock and holds only Y, so the curvature can move again.
  p.Flags = MEnvelope::Point::kFixedY;
  wrapper_->SetValue(5, 0.9, false);
  wrapper_->SetValue(6, 1.0, false);
  EXPECT_DOUBLE_EQ(p.y, 0.2);
  EXPECT_DOUBLE_EQ(p.c, 1.0);
}

TEST_F(EnvelopeTest, GraphVariantAutomatesTheGraphsEnvelope) {
  struct Graph : MEnvelopePresetBase {
    MEnvelope* GetEnvelope() override { return envelope; }
    MSynchronizer* GetLock() override { return nullptr; }
    void NotifyChanged() override {}
    bool StorePreset(MXMLItem&) override { return false; }
    bool DrawPresetPreview(const MXMLItem&, MContentRef&, MObject*) override { return false; }
    MEnvelope* envelope = nullptr;
  } graph;
  graph.envelope = &envelope_;
  auto* w = new ParameterEnvelopeOfGraph();
  w->effect = &effect_;
  w->object = &graph;
  w->plugin = &plugin_;
  w->count = 20;
  plugin_.RegisterAutomationAdapter(w);
  w->SetValue(1, 1.0, false);
  EXPECT_DOUBLE_EQ(envelope_.GetPoint(0)->y, 1.0);
  EXPECT_DOUBLE_EQ(w->GetValue(1), 1.0);
  // The graph is local to this test while the plug-in belongs to the fixture, so the wrapper
  // pointing at it has to go first.
  plugin_.ClearAutomationAdapters();
}

}  // namespace
