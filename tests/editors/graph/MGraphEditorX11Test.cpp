// An interval graph in a graph editor on a real X server: a Ctrl interval
// drag warps the pointer back to the press point after every move.

#include "GraphEditorFixture.h"
#include "IntervalGraphFixture.h"
#include "editors/EditorX11Fixture.h"

#include <gtest/gtest.h>

namespace vellisant::test {
namespace {

class GraphEditorX11Test : public EditorX11Test {
 protected:
  void SetUp() override {
    XvfbTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    BuildThreeIntervals(graph);
    CreateContext(new GraphEditorStyle, {340, 230});
    editor = new MGraphEditor(root.get(), MString("editor"));
    editor->position = {20, 10};
    editor->size = {300, 200};
    editor->AddGraph(&graph, false);
    ShowRoot("Intervals");
    editor->Refresh();
  }

  MGraphIntervals graph;  // outlives the editor
  MGraphEditor* editor = nullptr;
};

TEST_F(GraphEditorX11Test, ACtrlIntervalDragWarpsThePointerBackToThePressPoint) {
  ASSERT_FALSE(editor->graphRect.IsEmpty());
  const MVector2DT<int32_t> c = CentreOfMiddleInterval(graph);
  const MControlBase::Point press{c.x + 20, c.y + 10};
  ASSERT_TRUE(system->SetCursorPos(*root, press));
  ASSERT_EQ(Pointer(), press);
  ASSERT_TRUE(Send(kInputLeftDown, press, 1));
  ASSERT_EQ(graph.intervalDrag, 0);
  const MControlBase::Point moves[] = {{press.x + 12, press.y}, {press.x, press.y + 7}, {press.x - 9, press.y - 3}};
  for (const MControlBase::Point& to : moves) {
    system->SetCursorPos(*root, to);
    ASSERT_EQ(Pointer(), to);
    Send(kInputMove, to, 1 | 16);
    EXPECT_EQ(Pointer(), press) << to.x << ", " << to.y;
  }
  // dx 3 and dy 4 pixels over the three moves.
  EXPECT_NEAR(graph.boundaries[0]->value->GetNormalized(), 0.3 + (3 - 4) * 0.0002, 1e-12);
  EXPECT_NEAR(graph.boundaries[1]->value->GetNormalized(), 0.6 + (3 + 4) * 0.0002, 1e-12);
  Send(kInputLeftUp, press, 0);
  EXPECT_EQ(graph.intervalDrag, -1);
}

}  // namespace
}  // namespace vellisant::test
