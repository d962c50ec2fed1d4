// An interval graph inside a graph editor on the off-screen backend: the
// editor hands it its client rectangle, its pointer and its readout box,
// and moves the pointer back during a Ctrl interval drag unless tablet
// mode refuses.

#include "GraphEditorFixture.h"
#include "IntervalGraphFixture.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

using namespace vellisant::test;

namespace {

constexpr uint32_t kCtrl = 16;

std::string Text(const MString& text) {
  std::string out;
  for (int32_t i = 0; i < text.GetLength(); ++i) out += static_cast<char>(text[i]);
  return out;
}

class IntervalsInEditorTest : public GraphEditorTest {
 protected:
  IntervalsInEditorTest() {
    BuildThreeIntervals(graph);
    NewEditor().AddGraph(&graph, false);
    LayOut();
    editor->Refresh();
  }
  ~IntervalsInEditorTest() override {
    MControl::tabletModeQuery.store(nullptr);
    // The editor goes before the graph it shows, as in a host.
    window.reset();
  }

  MVector2DT<int32_t> Pointer() {
    MControlBase::Point p;
    system->GetCursorClientPos(*window, p);
    return {p.x - kLeft, p.y - kTop};
  }
  void PointAt(MVector2DT<int32_t> at) { system->SetCursorPos(*window, {at.x + kLeft, at.y + kTop}); }
  std::string Readout() {
    MBitmap bitmap({340, 230}, false);
    MDrawerToMBitmap drawer(&bitmap);
    editor->DrawContent(drawer);
    return Text(editor->infoText);
  }
  double Border(int32_t i) const { return graph.boundaries[i]->value->GetNormalized(); }

  MGraphIntervals graph;  // outlives the editor, as a host's graph does
};

TEST_F(IntervalsInEditorTest, ACtrlIntervalDragPutsThePointerBackUnlessTabletModeRefuses) {
  ASSERT_FALSE(editor->graphRect.IsEmpty());
  const MVector2DT<int32_t> c = CentreOfMiddleInterval(graph);
  PointAt(c);
  ASSERT_TRUE(Send(kInputLeftDown, c.x, c.y));
  ASSERT_EQ(graph.intervalDrag, 0);
  for (int32_t move = 1; move <= 2; ++move) {
    PointAt({c.x + 10, c.y + 5});
    ASSERT_TRUE(Send(kInputMove, c.x + 10, c.y + 5, kCtrl));
    EXPECT_EQ(Pointer(), c) << move;
    EXPECT_NEAR(Border(0), 0.3 + 0.001 * move, 1e-12) << move;
    EXPECT_NEAR(Border(1), 0.6 + 0.003 * move, 1e-12) << move;
  }

  // Refused: the pointer stays where it went and the drag goes on from there.
  MControl::tabletModeQuery.store([]() noexcept { return true; });
  PointAt({c.x + 20, c.y + 5});
  Send(kInputMove, c.x + 20, c.y + 5, kCtrl);
  EXPECT_EQ(Pointer(), (MVector2DT<int32_t>{c.x + 20, c.y + 5}));
  EXPECT_NEAR(Border(0), 0.302 + 0.003, 1e-12);
  EXPECT_NEAR(Border(1), 0.606 + 0.005, 1e-12);
  Send(kInputMove, c.x + 20, c.y + 5, kCtrl);
  EXPECT_NEAR(Border(0), 0.305, 1e-12);
  EXPECT_EQ(Readout(), "B0 .. B1");
  EXPECT_TRUE(Send(kInputLeftUp, c.x + 20, c.y + 5));
  EXPECT_EQ(graph.intervalDrag, -1);
}

TEST_F(IntervalsInEditorTest, TheEditorShowsTheReadoutOfWhatThePointerIsOver) {
  const int32_t border = static_cast<int32_t>(graph.XToPixel(0.3));
  const int32_t valueRow = static_cast<int32_t>(graph.YToPixel(0.5));
  PointAt({border + 2, valueRow + 30});
  EXPECT_EQ(Readout(), "B0");
  PointAt({border - 50, valueRow + 1});
  EXPECT_EQ(Readout(), "V0");
  PointAt({border - 50, valueRow + 30});
  EXPECT_EQ(Readout(), "");
}

// The readout of a band's value stayed painted over the graph after the
// pointer left for a menu or window opened over the editor: the window's
// leave repaints the editor without it, though the pointer's position is
// still over the value, and a move over the graph brings it back.
TEST_F(IntervalsInEditorTest, TheReadoutGoesWhenThePointerLeavesAndComesBackWithIt) {
  const MVector2DT<int32_t> value{static_cast<int32_t>(graph.XToPixel(0.3)) - 50,
                                  static_cast<int32_t>(graph.YToPixel(0.5)) + 1};
  PointAt(value);
  Send(kInputMove, value.x, value.y);
  EXPECT_EQ(Readout(), "V0");
  style->recorder->Clear();
  // As the window procedure takes the window's leave.
  window->EndHover();
  const std::vector<MControlBase*>& invalidated = style->recorder->invalidated;
  EXPECT_NE(std::find(invalidated.begin(), invalidated.end(), editor), invalidated.end());
  EXPECT_EQ(Pointer(), value);
  EXPECT_EQ(Readout(), "");
  Send(kInputMove, value.x, value.y);
  EXPECT_EQ(Readout(), "V0");
}

TEST_F(IntervalsInEditorTest, APressOutsideTheClientRectangleIsNotTheGraphs) {
  const int32_t row = static_cast<int32_t>(graph.YToPixel(0.5)) + 30;
  const MVector2DT<int32_t> origin = editor->GetPositionInWindow();
  // Selection by click takes a press on nothing inside the client
  // rectangle, not one left of it.
  EXPECT_EQ(graph.ProcessInput(*editor, MInputEvent{kInputLeftDown, origin.x - 5, origin.y + row}), 0);
  EXPECT_EQ(graph.ProcessInput(*editor, MInputEvent{kInputLeftDown, origin.x + 5, origin.y + row}), 1);
}

}  // namespace
