/*
 * Checks behaviour that MStyle supplies itself, run through TestStyle, which leaves these methods
 * alone and stubs out others. A renderer that counts its own destruction shows that a style
 * deletes the renderer it holds.
 */
#include "graphics/base/MRenderer.h"
#include "graphics/base/MStyle.h"
#include "graphics/base/TestStyle.h"

#include <gtest/gtest.h>

namespace {

using vellisant::test::TestControl;
using vellisant::test::TestStyle;

class CountingRenderer : public MRenderer {
 public:
  explicit CountingRenderer(int* deleted) : deleted_(deleted) {}
  // Counts through a pointer because the result is read after the renderer is gone.
  ~CountingRenderer() override { ++*deleted_; }
  void SetOwner(void*) override {}
  void Reserved() override {}
  bool InvalidateRect(MControlBase&, const MRect&) override { return false; }
  void DrawControl(MControlBase&, const MRect&) override {}
  MDrawer* CreateDrawer(MControlBase&) override { return nullptr; }
  void ReleaseDrawer(MControlBase&, MDrawer*) override {}
  void UpdateBitmap(MBitmap&) override {}
  void CreateBitmap(MBitmap&, MVector2DT<int32_t>) override {}
  void OnControlHidden(MControlBase&) override {}
  void ReleaseControlBitmap(MControlBase&) override {}

 private:
  int* deleted_;
};

class StyleWithRenderer : public TestStyle {
 public:
  // Assigned in the body, since an inherited member cannot appear in the initializer list.
  explicit StyleWithRenderer(MRenderer* renderer) { renderer_ = renderer; }
};

TEST(MStyleOwnBodies, AreNeutral) {
  TestStyle style;
  TestControl control(nullptr);
  EXPECT_EQ(style.ScaleX(37), 37);
  EXPECT_EQ(style.ScaleY(-5), -5);
  EXPECT_EQ(style.GetTextShadowAlpha(control), 255);
  EXPECT_FALSE(style.Configure(&control));
  EXPECT_EQ(style.GetRenderer(control), nullptr);
  EXPECT_EQ(style.GetContext(), nullptr);
  // The test compares only the address, so any non-null pointer serves as the context.
  style.LoadDefinition(reinterpret_cast<MWindows*>(&control));
  EXPECT_EQ(style.GetContext(), reinterpret_cast<MWindows*>(&control));
}

TEST(MStyleOwnBodies, StylesFolderIsTheOverrideWhenSet) {
  TestStyle style;
  style.SetStylesFolder(MString("/opt/styles"));
  EXPECT_EQ(style.GetStylesFolderName(), MString("/opt/styles"));
}

TEST(MStyleOwnBodies, TheStyleOwnsItsRenderer) {
  int deleted = 0;
  auto* renderer = new CountingRenderer(&deleted);
  {
    // The inner scope ends the style's life before the count is read; the test itself never
    // deletes the renderer.
    StyleWithRenderer style(renderer);
    TestControl control(nullptr);
    EXPECT_EQ(style.GetRenderer(control), renderer);
  }
  EXPECT_EQ(deleted, 1);
}

}  // namespace
