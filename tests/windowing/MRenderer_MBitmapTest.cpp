// The bitmap renderer: pending rectangles, hand-over of `empty` controls,
// the images of drawing controls and their composition into the window.

#include "windowing/MRenderer_MBitmap.h"
#include "windowing/MWindowControl.h"
#include "windowing/MWindowDescriptor.h"
#include "windowing/WindowTestControls.h"

#include <gtest/gtest.h>

namespace vellisant::test {
namespace {

constexpr MColor kBlack{0, 0, 0, 255};

// Compares alpha too, so a black pixel that is not opaque does not count as kBlack.
bool Same(MColor a, MColor b) { return a.blue == b.blue && a.green == b.green && a.red == b.red && a.alpha == b.alpha; }

TEST(MRenderer_MBitmapTest, InvalidateRectGrowsThePendingRectangleByBoundingBoxes) {
  MRenderer_MBitmap renderer;
  struct Step {
    MRect rect;
    bool answer;
    MRect pending;
  };
  // Each table is one sequence of calls on a fresh control. A rectangle already covered is
  // answered with false. Two separate ones grow into their bounding box, gap included: {0, 0, 9,
  // 9} and {20, 0, 29, 9} give {0, 0, 29, 9}. A rectangle whose right edge lies left of its left
  // edge is empty.
  const std::vector<std::vector<Step>> tables = {
      {{{0, 0, 9, 9}, true, {0, 0, 9, 9}}, {{0, 0, 9, 9}, false, {0, 0, 9, 9}}},
      {{{0, 0, 9, 9}, true, {0, 0, 9, 9}}, {{20, 0, 29, 9}, true, {0, 0, 29, 9}}},
      // An empty rectangle keeps a pending one but still asks for a repaint.
      {{{0, 0, 9, 9}, true, {0, 0, 9, 9}}, {{5, 5, 4, 4}, true, {0, 0, 9, 9}}},
      {{{3, 3, 2, 2}, true, {3, 3, 2, 2}}},
  };
  for (const auto& table : tables) {
    CountingControl control;
    for (const Step& step : table) {
      // Only the flag is reset between steps, so it shows the answer of this step alone while the
      // rectangle goes on growing.
      control.pendingDirty = false;
      EXPECT_EQ(renderer.InvalidateRect(control, step.rect), step.answer);
      EXPECT_EQ(control.pendingDirtyRect, step.pending);
      EXPECT_EQ(control.pendingDirty, step.answer);
    }
  }
}

TEST(MRenderer_MBitmapTest, AnEmptyControlHandsItsPartToTheNearestDrawingAncestor) {
  MRenderer_MBitmap renderer;
  CountingControl parent;
  parent.visibleRect = {0, 0, 9, 9};
  CountingControl box(&parent);
  box.controlType = MControlType::Empty;
  box.position = {5, 7};
  // Moved by the box's position the part becomes {5, 7, 8, 10} in the parent, whose last visible
  // row is 9.
  EXPECT_TRUE(renderer.InvalidateRect(box, {0, 0, 3, 3}));
  EXPECT_EQ(box.pendingDirtyRect, (MRect{0, 0, 3, 3}));
  EXPECT_EQ(parent.pendingDirtyRect, (MRect{5, 7, 8, 9}));  // cut to the parent's visible rectangle
  EXPECT_TRUE(parent.pendingDirty);

  parent.visibleRect = {0, 0, 99, 99};
  // Cleared so that the next result is not joined with the earlier part.
  parent.pendingDirtyRect = MRect::Empty();
  CountingControl inner(&box);
  inner.controlType = MControlType::Empty;
  inner.position = {1, 1};
  EXPECT_TRUE(renderer.InvalidateRect(inner, {0, 0, 3, 3}));
  // The offsets of both empty controls add up: (1, 1) + (5, 7) = (6, 8).
  EXPECT_EQ(parent.pendingDirtyRect, (MRect{6, 8, 9, 11}));

  // A chain of empty controls up to the root records only in the control.
  CountingControl lonely;
  lonely.controlType = MControlType::Empty;
  EXPECT_TRUE(renderer.InvalidateRect(lonely, {0, 0, 1, 1}));
  EXPECT_EQ(lonely.pendingDirtyRect, (MRect{0, 0, 1, 1}));
}

class RendererTest : public WindowTest {
 protected:
  MRenderer_MBitmap& Renderer() { return renderStyle.renderer; }
  // Reads the window's back buffer, where the images of the controls are put together, and not the
  // image of a control.
  MColor Window(int32_t x, int32_t y) {
    const MBitmap& buffer = MWindowDescriptor::Of(root)->backBuffer;
    return buffer.GetPixels()[y * buffer.GetWidth() + x];
  }
  // These tests draw without a pump, so they make the back buffer themselves at the window's size
  // before anything is composed into it.
  void Prepare() { MWindowDescriptor::Of(root)->backBuffer.Create({40, 30}, true); }
};

TEST_F(RendererTest, TheFirstDrawMakesAnOpaqueBlackImageAndLaterDrawsBlackenNonWindowRoots) {
  Prepare();
  root.controlType = MControlType::Panel;
  Renderer().DrawControl(root, {0, 0, 39, 29});
  MBitmap* image = MRenderer_MBitmap::GetImage(root);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetWidth(), 40);
  EXPECT_TRUE(Same(image->GetPixels()[0], kBlack));
  EXPECT_TRUE(Same(Window(39, 29), kBlack));

  struct Case {
    MControlType type;
    bool blackened;
  } cases[] = {{MControlType::Panel, true}, {MControlType::Control, true}, {MControlType::Window, false}};
  for (const Case& c : cases) {
    root.controlType = c.type;
    // Fills the image with a colour no drawing here produces, so pixels that were left alone can
    // be told from blackened ones.
    for (int i = 0; i < 40 * 30; ++i) image->GetPixels()[i] = {1, 2, 3, 4};
    Renderer().DrawControl(root, {2, 2, 5, 5});
    EXPECT_EQ(Same(image->GetPixels()[3 * 40 + 3], kBlack), c.blackened) << int(c.type);
    EXPECT_TRUE(Same(image->GetPixels()[0], {1, 2, 3, 4}));  // outside the part: untouched
    // Drawing a part narrows the clip rectangle, which must be whole again afterwards.
    EXPECT_EQ(image->GetClipRect(), (MRect{0, 0, 39, 29}));
  }

  Renderer().ReleaseControlBitmap(root);
  EXPECT_EQ(MRenderer_MBitmap::GetImage(root), nullptr);
  // Only one pixel is asked for, yet the new image has to be black all over: pixel 1 lies outside
  // that part.
  Renderer().DrawControl(root, {0, 0, 0, 0});
  ASSERT_NE(MRenderer_MBitmap::GetImage(root), nullptr);
  EXPECT_TRUE(Same(MRenderer_MBitmap::GetImage(root)->GetPixels()[1], kBlack));
}

TEST_F(RendererTest, AChildStartsFromItsDrawingAncestorsPixelsAndLandsAtItsWindowPosition) {
  Prepare();
  root.controlType = MControlType::Window;
  root.color = {50, 60, 70, 255};
  CountingControl box(&root);
  box.controlType = MControlType::Empty;
  box.position = {4, 3};
  box.size = {20, 20};
  PaintingControl child(&box);  // draws nothing of its own
  child.position = {2, 2};
  child.size = {6, 6};
  child.UpdateAbsolutePosition();
  box.UpdateAbsolutePosition();
  child.UpdateAbsolutePosition();
  Renderer().DrawControl(root, {0, 0, 39, 29});
  for (int i = 0; i < 40 * 30; ++i) MRenderer_MBitmap::GetImage(root)->GetPixels()[i] = {0, 0, 0, 255};
  // Box (4, 3) plus child (2, 2) puts the child at (6, 5) in the window, so its pixel (1, 1) is
  // the root's (7, 6).
  MRenderer_MBitmap::GetImage(root)->GetPixels()[6 * 40 + 7] = {9, 9, 9, 255};  // child's (1, 1)
  Renderer().DrawControl(child, {0, 0, 5, 5});
  MBitmap* image = MRenderer_MBitmap::GetImage(child);
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(Same(image->GetPixels()[1 * 6 + 1], {9, 9, 9, 255}));
  EXPECT_TRUE(Same(Window(7, 6), {9, 9, 9, 255}));
  // An empty control is passed over when the child looks for pixels to start from, and it gets no
  // image of its own.
  EXPECT_EQ(MRenderer_MBitmap::GetImage(box), nullptr);
}

TEST_F(RendererTest, AChildWhoseAncestorHasNoImageYetKeepsItsOwnBlack) {
  Prepare();
  PaintingControl child(&root);
  child.size = {4, 4};
  // The root has not been drawn, so there are no pixels to copy, and the child's new image stays
  // as it was made.
  Renderer().DrawControl(child, {0, 0, 3, 3});
  ASSERT_NE(MRenderer_MBitmap::GetImage(child), nullptr);
  EXPECT_TRUE(Same(MRenderer_MBitmap::GetImage(child)->GetPixels()[5], kBlack));
}

TEST_F(RendererTest, ACollapsedControlDrawsOnlyItsBackgroundAtItsCollapsedSize) {
  Prepare();
  root.flags.collapsed = true;
  root.collapsedSize = {40, 8};
  Renderer().DrawControl(root, {0, 0, 39, 7});
  EXPECT_EQ(root.backgrounds, 1);
  EXPECT_EQ(root.contents, 0);
  EXPECT_EQ(MRenderer_MBitmap::GetImage(root)->GetHeight(), 8);
  root.flags.collapsed = false;
  Renderer().DrawControl(root, {0, 0, 39, 7});
  EXPECT_EQ(root.contents, 1);
  // The change of size replaces the image: 8 rows while collapsed, 30 once the control is open
  // again.
  EXPECT_EQ(MRenderer_MBitmap::GetImage(root)->GetHeight(), 30);
}

TEST_F(RendererTest, MeasuringDrawersHaveNoTarget) {
  MDrawer* drawer = Renderer().CreateDrawer(root);
  ASSERT_NE(drawer, nullptr);
  // A drawer made outside of a paint exists without a bitmap behind it, so code that uses one to
  // measure must not expect a target.
  EXPECT_EQ(dynamic_cast<MDrawerToMBitmap*>(drawer)->GetTarget(), nullptr);
  Renderer().ReleaseDrawer(root, drawer);
  Renderer().ReleaseDrawer(root, nullptr);
}

TEST_F(RendererTest, RepaintCollectionClearsHiddenChildrenAndPassesTheOverlapDown) {
  PaintingControl shown(&root), hidden(&root), outside(&root);
  shown.position = {10, 10};
  shown.size = {10, 10};
  hidden.size = {5, 5};
  hidden.flags.visible = false;
  hidden.pendingDirty = true;
  hidden.pendingDirtyRect = {0, 0, 4, 4};
  outside.position = {30, 0};
  outside.size = {5, 5};
  root.pendingDirty = true;
  root.pendingDirtyRect = {0, 0, 14, 14};
  // Moves each pending area to the repaint area and clears the pending one. The root's part
  // reaches columns and rows up to 14 and the shown child starts at 10, so the child gets {0, 0,
  // 4, 4} in its own coordinates. The hidden child loses its area without a repaint, and the one
  // at column 30 is not touched.
  MWindowControl::CollectRepaintAreas(root, nullptr);
  EXPECT_TRUE(root.repaint);
  EXPECT_EQ(root.repaintRect, (MRect{0, 0, 14, 14}));
  EXPECT_FALSE(root.pendingDirty);
  EXPECT_EQ(root.pendingDirtyRect, MRect::Empty());
  EXPECT_TRUE(shown.repaint);
  EXPECT_EQ(shown.repaintRect, (MRect{0, 0, 4, 4}));
  EXPECT_FALSE(hidden.repaint);
  EXPECT_EQ(hidden.pendingDirtyRect, MRect::Empty());
  EXPECT_FALSE(outside.repaint);

  // Drawing follows: what is both to repaint and visible, parents first.
  std::vector<int> order;
  root.visibleRect = {0, 0, 39, 29};
  // The child may draw only where this meets its repaint area, which leaves columns 0 to 2 and
  // rows 0 to 4.
  shown.visibleRect = {0, 0, 2, 9};
  MAfterPaintHandler handler;
  handler.argument = &order;
  handler.function = [](MObject*, void* argument, MControlBase& control) {
    // The width serves as the control's name in the list: 10 is the child, 40 the root.
    static_cast<std::vector<int>*>(argument)->push_back(control.size.x);
  };
  root.afterPaintHandlers.Add(handler);
  shown.afterPaintHandlers.Add(handler);
  Prepare();
  MWindowControl::DrawDirtyControls(root);
  EXPECT_EQ(root.backgrounds, 1);
  EXPECT_EQ(shown.backgrounds, 1);
  EXPECT_EQ(hidden.backgrounds, 0);
  EXPECT_EQ(outside.backgrounds, 0);
  // The image has the control's full width, though only three columns are visible.
  EXPECT_EQ(MRenderer_MBitmap::GetImage(shown)->GetWidth(), 10);
  EXPECT_EQ(order, (std::vector<int>{10, 40}));  // children's handlers before their parent's end
}

}  // namespace
}  // namespace vellisant::test
