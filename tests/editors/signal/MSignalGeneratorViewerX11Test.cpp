// The signal generator viewer on a real X server: a phase drag puts the
// pointer back at the press point after every move.

#include "SignalEditorFixture.h"
#include "editors/EditorX11Fixture.h"
#include "editors/signal/MSignalGeneratorReference.h"
#include "editors/signal/MSignalGeneratorViewer.h"

#include <gtest/gtest.h>

namespace vellisant::test {
namespace {

// SetUp takes the place of the inherited one, so it makes the context, the viewer and the window
// itself. The generator is declared before the reference, which is initialised from it.
class SignalViewerX11Test : public EditorX11Test {
 protected:
  void SetUp() override {
    XvfbTest::SetUp();
    // A skip or fatal failure in the called set-up does not end this function, so it has to be
    // tested here.
    if (IsSkipped() || HasFailure()) return;
    CreateContext(new SignalEditorStyle, {340, 160});
    viewer = new MSignalGeneratorViewer(root.get(), MString("Viewer"), reference);
    viewer->position = {20, 10};
    viewer->size = {300, 120};
    viewer->SetPhasePointer(&phase);
    ShowRoot("Viewer");
  }

  MSignalGenerator generator;
  MSignalGeneratorReference reference{generator};
  double phase = 0.0;
  MSignalGeneratorViewer* viewer = nullptr;
};

TEST_F(SignalViewerX11Test, APhaseDragPutsThePointerBackAtThePressPointAfterEveryMove) {
  ASSERT_EQ(viewer->clientRect.right - viewer->clientRect.left + 1, 300);
  // The viewer starts at (20, 10) and measures 300 by 120, so this is its centre, (170, 70) in the
  // root.
  const MControlBase::Point press{20 + 150, 10 + 60};
  ASSERT_TRUE(system->SetCursorPos(*root, press));
  ASSERT_EQ(Pointer(), press);
  ASSERT_TRUE(Send(kInputLeftDown, press, 1));
  ASSERT_TRUE(viewer->IsDragging());
  const MControlBase::Point moves[] = {
      {press.x + 30, press.y}, {press.x - 6, press.y + 7}, {press.x + 45, press.y - 3}};
  // Targets are offsets from the press point, so their horizontal distances simply add up.
  for (const MControlBase::Point& to : moves) {
    system->SetCursorPos(*root, to);
    // Proves that the pointer really left, so the check after the event sees a return.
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
