/*
 * Checks a progress bar's text, its range read from XML and the area it repaints. The bar is drawn
 * into a recording drawer and its first text read back, while a recorder in the style collects the
 * repaint rectangles. The first test writes the range and position fields directly; the repaint
 * test goes through SetPosition().
 */
#include "controls/values/MProgressBar.h"
#include "controls/values/ValueFixture.h"
#include "richtext/STMLTestDrawer.h"
#include "streams/xml/MXMLItem.h"

namespace vellisant::test {
namespace {

MString Shown(MProgressBar& bar) {
  STMLTestDrawer drawer;
  bar.DrawContent(drawer);
  return drawer.texts.empty() ? MString() : drawer.texts[0];
}

TEST_F(ValueTest, TheProgressPercentageIsRoundedHalfUp) {
  struct Case {
    double minimum, maximum, position;
    const char* text;
  };
  auto* bar = Place(new MProgressBar(&root, MString("progress")), {200, 20});
  // 1 of 0..8 is 12.5 percent and reads 13%; 0.25 is 3.125 and reads 3%. An empty range counts as
  // complete, and positions outside the range are not limited.
  for (const Case& c : {Case{0, 1, 0.5, "50%"}, Case{0, 8, 1, "13%"}, Case{0, 8, 0.25, "3%"}, Case{5, 5, 3, "100%"},
                        Case{0, 100, -10, "-10%"}, Case{0, 100, 120, "120%"}}) {
    bar->minimum = c.minimum;
    bar->maximum = c.maximum;
    bar->value = c.position;
    EXPECT_EQ(Shown(*bar), MString(c.text)) << c.position << " of " << c.minimum << ".." << c.maximum;
  }
  bar->minimum = bar->maximum = 5;
  EXPECT_EQ(bar->GetRelativePosition(120), 1.0);
}

TEST_F(ValueTest, TheProgressBarReadsItsRangeFromXml) {
  auto* bar = Place(new MProgressBar(&root, MString("progress")), {200, 20});
  EXPECT_EQ(bar->controlType, MControlType::ProgressBar);
  EXPECT_FALSE(bar->flags.tabstop);
  EXPECT_EQ(bar->layoutRatio.y, 0);
  MXMLItem element(MString("progressbar"));
  element.SetAttribute(MString("mmin"), MString("10"));
  element.SetAttribute(MString("mmax"), MString("20"));
  element.SetAttribute(MString("value"), MString("15"));
  bar->LoadFromXML(element);
  EXPECT_EQ(Shown(*bar), MString("50%"));
  MXMLItem partial(MString("progressbar"));
  partial.SetAttribute(MString("value"), MString("12"));
  // Missing attributes leave their fields alone: the range stays 10 to 20, so 12 gives 2 / 10 =
  // 20%.
  bar->LoadFromXML(partial);
  EXPECT_EQ(bar->minimum, 10.0);
  EXPECT_EQ(Shown(*bar), MString("20%"));

  MXMLItem help(MString("help"));
  bar->CollectHelpItems(help);
  EXPECT_EQ(help.GetAttributeOrDefault(MString("controlname"), MString()), MString("Progress-bar"));
  EXPECT_TRUE(bar->HasHelpPage());
}

TEST_F(ValueTest, AProgressStepWithinOnePercentRepaintsOnlyTheStrip) {
  auto* bar = Place(new MProgressBar(&root, MString("progress")), {301, 20});
  bar->SetPosition(10);
  valueStyle.recorder->Clear();
  // On a client width of 300, 10 ends at 30 and 10.4 at 31.2, so only 30 to 31 changes.
  bar->SetPosition(10.4);
  ASSERT_EQ(valueStyle.recorder->rects.size(), 1u);
  EXPECT_EQ(valueStyle.recorder->rects[0], (MRect{30, 0, 31, 19}));

  valueStyle.recorder->Clear();
  bar->SetPosition(10.4);  // unchanged
  EXPECT_TRUE(valueStyle.recorder->rects.empty());
  bar->SetPosition(20);
  ASSERT_EQ(valueStyle.recorder->rects.size(), 1u);
  EXPECT_EQ(valueStyle.recorder->rects[0], (MRect{0, 0, 300, 19}));
}

}  // namespace
}  // namespace vellisant::test
