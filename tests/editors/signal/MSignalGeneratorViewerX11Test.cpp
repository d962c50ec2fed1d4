// The signal generator viewer on a real X server: a phase drag puts the
// pointer back at the press point after every move.

#include "SignalEditorFixture.h"
#include "display/window/XvfbTest.h"
#include "editors/signal/MSignalGeneratorReference.h"
#include "editors/signal/MSignalGeneratorViewer.h"
#include "foundation/threads/MERWLock.h"

#include <chrono>
#include <gtest/gtest.h>

namespace vellisant::test {
namespace {

class SignalViewerX11Test : public platform::XvfbTest {
 protected:
  void SetUp() override {
    XvfbTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    system = MNativeWindowSystem::CreateX11();
    MWindows::CreateInstance(nullptr, new SignalEditorStyle, system);
    context = MWindows::GetInstance();
    root = std::make_unique<MControl>(nullptr, MString("window"));
    root->size = {340, 160};
    viewer = new MSignalGeneratorViewer(root.get(), MString("Viewer"), reference);
    viewer->position = {20, 10};
    viewer->size = {300, 120};
    viewer->SetPhasePointer(&phase);
    root->windowLock = new MERWLock;
    system->CreateWindow(*root, MString("Viewer"), false, {100, 100}, {340, 160});
    root->flags.windowCreated = true;
    root->DetectMinimalSize();
    root->coreFlags.minimalSizeDetected = true;
    root->coreFlags.sizesAdapted = true;
    root->flags.laidOut = true;
    root->UpdateStyleRecursive();
    system->ShowWindow(*root);
    ASSERT_TRUE(PumpUntil([&] { return system->IsWindowVisible(*root); }));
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

  MSignalGenerator generator;
  MSignalGeneratorReference reference{generator};
  double phase = 0.0;
  MNativeWindowSystem* system = nullptr;
  MWindows* context = nullptr;
  std::unique_ptr<MControl> root;
  MSignalGeneratorViewer* viewer = nullptr;
};

TEST_F(SignalViewerX11Test, APhaseDragPutsThePointerBackAtThePressPointAfterEveryMove) {
  ASSERT_EQ(viewer->clientRect.right - viewer->clientRect.left + 1, 300);
  const MControlBase::Point press{20 + 150, 10 + 60};
  ASSERT_TRUE(system->SetCursorPos(*root, press));
  ASSERT_EQ(Pointer(), press);
  ASSERT_TRUE(Send(kInputLeftDown, press, 1));
  ASSERT_TRUE(viewer->IsDragging());
  const MControlBase::Point moves[] = {
      {press.x + 30, press.y}, {press.x - 6, press.y + 7}, {press.x + 45, press.y - 3}};
  for (const MControlBase::Point& to : moves) {
    system->SetCursorPos(*root, to);
    ASSERT_EQ(Pointer(), to);
    Send(kInputMove, to, 1);
    EXPECT_EQ(Pointer(), press) << to.x << ", " << to.y;
  }
  // 30 - 6 + 45 pixels of 300.
  EXPECT_NEAR(phase, 69.0 / 300.0, 1e-12);
  Send(kInputLeftUp, press, 0);
  EXPECT_FALSE(viewer->IsDragging());
}

}  // namespace
}  // namespace vellisant::test
