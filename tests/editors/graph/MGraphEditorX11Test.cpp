// An interval graph in a graph editor on a real X server: a Ctrl interval
// drag warps the pointer back to the press point after every move.

#include "GraphEditorFixture.h"
#include "IntervalGraphFixture.h"
#include "display/window/XvfbTest.h"
#include "foundation/threads/MERWLock.h"

#include <chrono>
#include <gtest/gtest.h>

namespace vellisant::test {
namespace {

class GraphEditorX11Test : public platform::XvfbTest {
 protected:
  void SetUp() override {
    XvfbTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    system = MNativeWindowSystem::CreateX11();
    MWindows::CreateInstance(nullptr, new GraphEditorStyle, system);
    context = MWindows::GetInstance();
    BuildThreeIntervals(graph);
    root = std::make_unique<MControl>(nullptr, MString("window"));
    root->size = {340, 230};
    editor = new MGraphEditor(root.get(), MString("editor"));
    editor->position = {20, 10};
    editor->size = {300, 200};
    editor->AddGraph(&graph, false);
    root->windowLock = new MERWLock;
    system->CreateWindow(*root, MString("Intervals"), false, {100, 100}, {340, 230});
    root->flags.windowCreated = true;
    root->DetectMinimalSize();
    root->coreFlags.minimalSizeDetected = true;
    root->coreFlags.sizesAdapted = true;
    root->flags.laidOut = true;
    root->UpdateStyleRecursive();
    system->ShowWindow(*root);
    ASSERT_TRUE(PumpUntil([&] { return system->IsWindowVisible(*root); }));
    editor->Refresh();
  }
  void TearDown() override {
    if (root) {
      root->flags.windowCreated = false;
      system->DestroyWindow(*root);
      root.reset();
    }
    GetGlobalEventProcessor().ProcessPendingEvents();
    delete context;
    MWindows::SetInstance(nullptr);
  }

  template <class Done>
  bool PumpUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      system->PumpMessages();
      if (done()) return true;
      system->GetBackend().wait(20);
    }
    return false;
  }
  // Window coordinates.
  MControlBase::Point Pointer() {
    MControlBase::Point p;
    system->GetCursorClientPos(*root, p);
    return p;
  }
  bool Send(uint32_t type, MControlBase::Point at, uint32_t modifiers) {
    MInputEvent event{type, at.x, at.y, modifiers};
    return root->SendEvent(event);
  }

  MNativeWindowSystem* system = nullptr;
  MWindows* context = nullptr;
  MGraphIntervals graph;  // outlives the editor
  std::unique_ptr<MControl> root;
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
