/*
 * Checks which buttons the OK, Cancel and Close bars create and where their row ends up in the
 * parent. Constructing a bar attaches its row layout to the fixture's window, so ids, modal values
 * and default flags can be read straight away through the bar's pointers. Rectangles mean
 * something only after Lay() has sized and laid out the window, so the geometry tests call it once
 * their controls and layouts are attached.
 */
#include "controls/arrange/ArrangeFixture.h"
#include "controls/buttons/MButton.h"
#include "controls/core/MOkCancelButtonBar.h"
#include "windowing/layout/MLayoutClient.h"
#include "windowing/layout/MLayoutSide.h"

#include <gtest/gtest.h>

using namespace vellisant::test;

namespace {

class ButtonBarTest : public ArrangeTest {
 protected:
  // The size comes first because the layout that follows works from it. Tests that compare
  // positions call this after adding their last control.
  void Lay() {
    window.size = {200, 150};
    MakeWindow(window);
    window.Refresh();
    Deliver();
  }
  MControl window{nullptr, MString("window")};
};

TEST_F(ButtonBarTest, WithoutCancelTheRowHoldsOkAloneAsTheDefaultButton) {
  MOkCancelButtonBar bar(&window, false);
  EXPECT_EQ(bar.cancelButton, nullptr);
  ASSERT_NE(bar.okButton, nullptr);
  ASSERT_EQ(bar.layout->GetControlCount(), 1);
  EXPECT_EQ(bar.layout->GetControlAt(0), bar.okButton);
  EXPECT_EQ(bar.okButton->id, MString("okbutton"));
  EXPECT_EQ(bar.okButton->modalValue, MModalValue::Ok);
  EXPECT_EQ(bar.okButton->minimalClientSize.y, 20);
  EXPECT_TRUE(bar.okButton->flags.defaultButton);
  EXPECT_EQ(bar.okButton->font, MStdFont::Bold);
  EXPECT_EQ(window.layouts.GetCount(), 1);
  EXPECT_EQ(window.layouts.GetAt(0), bar.layout);
}

TEST_F(ButtonBarTest, CancelFollowsOkAndBothShareTheRowWidth) {
  MOkCancelButtonBar bar(&window, true);
  ASSERT_NE(bar.cancelButton, nullptr);
  ASSERT_EQ(bar.layout->GetControlCount(), 2);
  EXPECT_EQ(bar.layout->GetControlAt(1), bar.cancelButton);
  EXPECT_EQ(bar.cancelButton->id, MString("cancelbutton"));
  EXPECT_EQ(bar.cancelButton->modalValue, MModalValue::Cancel);
  EXPECT_FALSE(bar.cancelButton->flags.defaultButton);
  Lay();
  const MRect ok = bar.okButton->GetRectInParent();
  const MRect cancel = bar.cancelButton->GetRectInParent();
  EXPECT_LT(ok.right, cancel.left);
  EXPECT_EQ(ok.top, cancel.top);
  // A row width that is odd once the gaps are taken off cannot be halved exactly, so the two
  // buttons may differ by one pixel.
  EXPECT_NEAR(ok.right - ok.left, cancel.right - cancel.left, 1);
}

TEST_F(ButtonBarTest, CloseBarHoldsTheDefaultCloseButtonWithoutMinimalHeight) {
  MCloseButtonBar bar(&window);
  ASSERT_EQ(bar.layout->GetControlCount(), 1);
  EXPECT_EQ(bar.layout->GetControlAt(0), bar.closeButton);
  EXPECT_EQ(bar.closeButton->id, MString("closebutton"));
  EXPECT_EQ(bar.closeButton->modalValue, MModalValue::Cancel);
  EXPECT_TRUE(bar.closeButton->flags.defaultButton);
  EXPECT_EQ(bar.closeButton->minimalClientSize.y, 0);
}

TEST_F(ButtonBarTest, BarBuiltFirstSitsBelowAColumnAttachedAfterIt) {
  MOkCancelButtonBar bar(&window, true);
  auto* column = new MLayoutVertical(&window);
  auto* body = new MControl(&window, MString("body"));
  column->AppendControl(*body);
  Lay();
  const MRect ok = bar.okButton->GetRectInParent();
  const MRect rest = body->GetRectInParent();
  EXPECT_LT(rest.bottom, ok.top);
  // With a height of 150 the button has to end below y = 130, at the foot of the window.
  EXPECT_GT(ok.bottom, window.size.y - 20);
  EXPECT_EQ(window.layouts.GetAt(0), bar.layout);
}

TEST_F(ButtonBarTest, OkCancelButtonsGoInARowInFrontOfTheLayoutsThereAlready) {
  for (bool flag : {false, true}) {
    MControl panel{nullptr, MString("panel")};
    // Attached before the call, so it starts at index 0 and has to be found at index 1 afterwards.
    auto* first = new MLayoutVertical(&panel);
    MControl::AddOKCancelButtons(&panel, flag);
    ASSERT_EQ(panel.layouts.GetCount(), 2);
    EXPECT_EQ(panel.layouts.GetAt(1), first);
    // static_cast checks nothing at run time; the count asserted above is what guarantees that
    // there is an element to read here.
    auto* row = static_cast<MLayoutBottom*>(panel.layouts.GetAt(0));
    ASSERT_EQ(row->GetControlCount(), 2);
    auto* ok = static_cast<MButton*>(row->GetControlAt(0));
    auto* cancel = static_cast<MButton*>(row->GetControlAt(1));
    EXPECT_EQ(ok->id, MString("buttonok"));
    EXPECT_EQ(ok->modalValue, MModalValue::Ok);
    EXPECT_EQ(static_cast<int32_t>(ok->modalValue), 1);
    EXPECT_EQ(cancel->id, MString("buttoncancel"));
    EXPECT_EQ(static_cast<int32_t>(cancel->modalValue), 2);
    // Only without the flag are they default buttons, both of them.
    EXPECT_EQ(ok->flags.defaultButton, !flag) << flag;
    EXPECT_EQ(cancel->flags.defaultButton, !flag) << flag;
  }
}

}  // namespace
