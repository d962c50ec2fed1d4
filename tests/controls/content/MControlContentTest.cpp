/*
 * Checks controls that carry a text content: how they share it, load it from XML, place it beside
 * other controls and draw it. Contents travel as counted references, so the tests compare
 * reference counts and reread a holder's content to see whether a change stayed with one holder.
 * Drawing goes to an STMLTestDrawer, whose recorded calls give the rectangles and colours to
 * compare. Rectangles include their last pixel, so a size of 100 by 50 covers {0, 0, 99, 49}.
 */
#include "controls/content/MControlContent.h"
#include "controls/core/ControlFixture.h"
#include "graphics/GraphicsTestSupport.h"
#include "richtext/STMLTestDrawer.h"
#include "streams/xml/MXMLItem.h"
#include "windowing/layout/MLayoutGrid.h"
#include "windowing/layout/MLayoutSide.h"

#include <gtest/gtest.h>
#include <memory>

using vellisant::test::STMLTestDrawer;

namespace {

// Controls without a window: no lock is taken.
class ContentControls : public testing::Test {
 protected:
  ContentControls() : root(nullptr, MString("root")) { root.size = {300, 200}; }
  MControl root;
};

TEST_F(ContentControls, ChangingOneSharedContentLeavesTheOther) {
  MContentRef shared = MContentRef::FromText(MString("old"), 24);
  auto* a = new MStatic(&root, MString("a"), shared, false);
  auto* b = new MStatic(&root, MString("b"), shared, false);
  // The local variable holds one reference, the two statics the others.
  EXPECT_EQ(shared.GetRefCount(), 3);
  // The content is shared here, so the new text has to go into a content of a's own. That gives up
  // a's reference to the old one, and the count falls from 3 to 2.
  a->SetText(MString("new"));
  EXPECT_EQ(a->GetContent().GetData().GetText(), MString("new"));
  EXPECT_EQ(b->GetContent().GetData().GetText(), MString("old"));
  EXPECT_EQ(shared.GetRefCount(), 2);
  b->SetContent(MContentRef::FromText(MString("other"), 0));
  EXPECT_EQ(shared.GetRefCount(), 1);
  EXPECT_EQ(b->GetContentHolder()->GetData().GetText(), MString("other"));
}

TEST_F(ContentControls, StaticsTakeTheirLook) {
  auto* fixed = new MStatic(&root, MString("fixed"), MContentRef::FromText(MString("x"), 24), false);
  EXPECT_FALSE(fixed->flags.tabstop);
  EXPECT_EQ(fixed->controlType, MControlType::Static);
  EXPECT_EQ(fixed->layoutRatio.x, 0);
  auto* stretched = new MStatic(&root, MString("stretched"), MContentRef::FromText(MString("x"), 24), true);
  EXPECT_EQ(stretched->layoutRatio.x, 100);
  auto* multi = new MStaticMultiLine(&root, MString("multi"), MString("wraps"), 24);
  // The control was made with 24, which is 16 + 8; the 16 is gone from its text flags.
  EXPECT_EQ(multi->GetContent().GetData().textFlags, 8);
  EXPECT_EQ(multi->layoutRatio.x, 100);
  EXPECT_EQ(multi->layoutRatio.y, 100);
  EXPECT_EQ(multi->controlType, MControlType::Static);
}

TEST_F(ContentControls, DrawsTheContentInTheClientRectangle) {
  MContentRef content = MContentRef::FromText(MString("ab"), 0);
  // With a border the text rectangle would be smaller than the client rectangle, and the
  // comparison below could not be exact.
  content.GetWritableData().SetBorder({0, 0});
  auto* label = new MStatic(&root, MString("label"), content, false);
  label->size = {100, 50};
  // Differs on purpose from the {0, 0, 99, 49} that the size alone would give, so the result shows
  // which of the two was used.
  label->clientRect = MRect{2, 3, 97, 46};
  STMLTestDrawer drawer;
  label->DrawContent(drawer);
  const auto texts = drawer.Calls("text");
  ASSERT_EQ(texts.size(), 1u);
  // Without a style the client rectangle is used as it stands.
  ASSERT_EQ(label->GetStyle(), nullptr);
  EXPECT_EQ(texts[0].rect, (MRect{2, 3, 97, 46}));
  EXPECT_EQ(drawer.texts[0], MString("ab"));
}

// Takes its style from the ControlTest fixture; the tests above run without one.
class StyledContentControls : public vellisant::test::ControlTest {};

TEST_F(StyledContentControls, TheContentKeepsOutOfWhatTheLayoutsPlaced) {
  // A button-like control with a slider laid along its bottom: its text
  // stays in what the layouts left of the style's client area; without
  // layouts it takes the whole of it.
  style->frame = 2;
  MControl root(nullptr, MString("root"));
  root.size = {300, 200};
  for (const bool withLayout : {false, true}) {
    SCOPED_TRACE(withLayout);
    auto* owner = new MStatic(&root, MString("owner"), MContentRef::FromText(MString("ab"), 0), false);
    owner->size = {100, 50};
    if (withLayout) {
      auto* slider = new MStatic(owner, MString("slider"), MContentRef::FromText(MString(), 0), false);
      (new MLayoutBottom(owner))->AppendControl(*slider);
    }
    // What arranging left: the slider's 20 rows at the bottom.
    owner->innerRect = MRect{2, 2, 97, 27};
    // The control was given no style itself and must find the fixture's.
    ASSERT_EQ(owner->GetStyle(), style);
    STMLTestDrawer drawer;
    owner->DrawContent(drawer);
    const auto texts = drawer.Calls("text");
    ASSERT_EQ(texts.size(), 1u);
    // The 2-pixel frame cuts {0, 0, 99, 49} down to {2, 2, 97, 47}, and the slider's 20 rows move
    // the bottom to 27. The inner rectangle is set in both rounds, so the first also shows that it
    // is ignored while the control has no layouts.
    EXPECT_EQ(texts[0].rect, withLayout ? (MRect{2, 2, 97, 27}) : (MRect{2, 2, 97, 47}));
  }
}

TEST_F(ContentControls, InvertedLookFillsInTheInvertedShapeColour) {
  auto* label = new MStatic(&root, MString("label"), MContentRef::FromText(MString("ab"), 0), false);
  label->size = {100, 50};
  label->flags.ownInversion = true;
  STMLTestDrawer drawer;
  drawer.colors[1] = MColor::FromRGBA(10, 20, 30, 255);
  label->DrawBackground(drawer);
  const auto fills = drawer.Calls("fill");
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].rect, (MRect{0, 0, 99, 49}));
  // Each channel is 255 minus the role's: 255 - 10 = 245, 255 - 20 = 235, 255 - 30 = 225. The
  // alpha is not inverted: (256 * 200) >> 8 is 200.
  EXPECT_EQ(fills[0].color, MColor::FromRGBA(245, 235, 225, (256 * 200) >> 8));
}

TEST_F(ContentControls, LabelledControlsFillATwoColumnGrid) {
  auto* gain = new MControl(&root, MString("gain"));
  auto* label = AddLabeledControl(root, MContentRef::FromText(MString("Gain"), 24), *gain);
  ASSERT_EQ(root.layouts.GetCount(), 1);
  EXPECT_NE(dynamic_cast<MLayoutGrid*>(root.layouts.GetAt(0)), nullptr);
  // The label's ID is the control's ID with "Label" appended.
  EXPECT_EQ(label->GetID(), MString("gainLabel"));
  EXPECT_EQ(label->GetContent().GetData().GetText(), MString("Gain"));
  EXPECT_EQ(label->layoutRatio.x, 0);
  EXPECT_EQ(label->layoutRatio.y, 0);
  EXPECT_EQ(gain->layoutRatio.x, 100);
  EXPECT_EQ(gain->linkedControl, label);
  EXPECT_EQ(label->layout, root.layouts.GetAt(0));
  EXPECT_EQ(gain->layout, root.layouts.GetAt(0));
  auto* pan = new MControl(&root, MString("pan"));
  AddLabeledControl(root, MContentRef::FromText(MString("Pan"), 24), *pan);
  // The second call puts its pair into the grid that the first one made instead of adding another
  // layout.
  EXPECT_EQ(root.layouts.GetCount(), 1);
}

TEST_F(ContentControls, CaptionContentIsTheSetOneOrTheCaptionText) {
  root.caption = MString("Title");
  // No caption content has been set yet, so one is built from the caption text with text flags 24.
  const MContentRef made = GetCaptionContent(root);
  EXPECT_EQ(made.GetData().GetText(), MString("Title"));
  EXPECT_EQ(made.GetData().textFlags, 24);
  root.captionContent = MContentRef::FromText(MString("Set"), 0);
  const MContentRef set = GetCaptionContent(root);
  EXPECT_EQ(set.GetData().GetText(), MString("Set"));
  // The member and the returned reference share one content, so a set caption content is handed
  // out without being copied.
  EXPECT_EQ(root.captionContent.GetRefCount(), 2);
}

TEST_F(ContentControls, LoadsTheContentFromTheControlsElement) {
  auto* label = new MStatic(&root, MString("label"), MContentRef::FromText(MString("x"), 24), false);
  MXMLItem item(MString("static"));
  item.SetAttribute(MString("text"), MString("Hello"));
  item.SetAttribute(MString("alignment"), MString("center,center"));
  item.SetAttribute(MString("bordery"), MString("3"));
  label->LoadFromXML(item);
  const MContentRef content = label->GetContent();
  EXPECT_EQ(content.GetData().GetText(), MString("Hello"));
  // Contents made by FromText start with alignment 5, so the 0 must come from the "center,center"
  // attribute.
  EXPECT_EQ(content.GetData().alignment, 0);
  EXPECT_EQ(content.GetData().borderY, 3);
}

TEST(TwoStateContent, ShowsOneOfTwoCentredContents) {
  const MContentRef off = MContentRef::FromText(MString("off"), 24);
  const MContentRef on = MContentRef::FromText(MString("on"), 24);
  MTwoStateContent own(nullptr, true, off, on, 7);
  // Without an outside bool the state lives in ownValue, and link points there so that reading
  // works the same way in both cases.
  EXPECT_EQ(own.link, &own.ownValue);
  EXPECT_EQ(own.GetShown().GetData().GetText(), MString("on"));
  EXPECT_EQ(own.on.GetData().alignment, 0);
  EXPECT_NE(own.on.GetData().flags & MContentData::kExplicitBorders, 0);
  EXPECT_EQ(own.on.GetData().borderX, 0);
  // The callers' contents are unchanged.
  EXPECT_EQ(on.GetData().alignment, 5);
  EXPECT_EQ(own.rect, MRect::Empty());
  const MTwoStateContent copy(own);
  // A memberwise copy would keep pointing into the source object and follow its state, so copying
  // has to aim link at the new object's ownValue.
  EXPECT_EQ(copy.link, &copy.ownValue);
  EXPECT_TRUE(copy.GetState());
  bool external = false;
  MTwoStateContent linked(&external, true, off, on, 1);
  // With an outside bool the initial state passed in, here true, has no effect. The bool is read
  // again at each call, so the change below shows without telling the object.
  EXPECT_EQ(linked.GetShown().GetData().GetText(), MString("off"));
  external = true;
  EXPECT_EQ(linked.GetShown().GetData().GetText(), MString("on"));
}

}  // namespace
