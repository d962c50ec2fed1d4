/*
 * Tests a control that edits a 2D direction through code, mouse, XML and saved state, and checks
 * how it is drawn and created by name. The fixture makes the editor its own window with fixed
 * geometry; Send passes mouse events to HandleEvent, and Draw runs DrawContent through a drawer
 * that records its calls. The style's recorder collects repaints and CountingEditor counts
 * notifications, which separates changes by code from changes by the user. SetVector scales a
 * changed value to length 1 and leaves zero as it is. Writing through vectorLink.target bypasses
 * that, which some tests use to plant an unnormalised value.
 */
#include "controls/core/ControlFixture.h"
#include "controls/core/MXmlLoader.h"
#include "editors/MEditorCreators.h"
#include "editors/misc/MVector2DEditor.h"
#include "graphics/GraphicsTestSupport.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/base/MInputEvent.h"
#include "streams/xml/MXMLItem.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace vellisant::test;

namespace {

using Vector = MVector2DEditor::Vector;

// Blue 200 stands out against the blue 3 that Draw fills the canvas with, so the blue channel
// alone tells whether a pixel was drawn.
const MColor kShape = MColor::FromRGBA(0, 0, 200, 255);

// Draws into a bitmap and remembers the line and circles it was asked for.
class RecordingDrawer : public MDrawerToMBitmap {
 public:
  explicit RecordingDrawer(MBitmap* target) : MDrawerToMBitmap(target) {}
  MColor GetColor(MStdColor id) const override { return id == MStdColor::Shape ? shape : MColor(); }
  // The overrides record the arguments and then pass them on, so a test can check both the calls
  // and the pixels.
  void MoveTo(MVector2DT<int32_t> point) override {
    from = point;
    MDrawerToMBitmap::MoveTo(point);
  }
  void LineTo(MVector2DT<int32_t> point, MColor color, MColorOp op) override {
    to = point;
    lineColor = color;
    MDrawerToMBitmap::LineTo(point, color, op);
  }
  void Circle(MVector2DT<int32_t> centre, int32_t radius, MColor color, MColorOp op) override {
    circles.push_back({centre, radius, color.alpha});
    MDrawerToMBitmap::Circle(centre, radius, color, op);
  }
  void FillCircle(MVector2DT<int32_t> centre, int32_t radius, MColor color, MColorOp op) override {
    filled.push_back({centre, radius, color.alpha});
    MDrawerToMBitmap::FillCircle(centre, radius, color, op);
  }
  struct Round {
    MVector2DT<int32_t> centre;
    int32_t radius;
    int alpha;
  };
  MColor shape = kShape;
  // (-1, -1) is not an end point the tests expect, so a missing MoveTo or LineTo shows up as a
  // mismatch.
  MVector2DT<int32_t> from{-1, -1}, to{-1, -1};
  MColor lineColor;
  std::vector<Round> circles, filled;
};

class CountingEditor : public MVector2DEditor {
 public:
  using MVector2DEditor::MVector2DEditor;
  // Counts without calling the base method, so the base notification does not run in these tests.
  void PostNotify() override { ++notifications; }
  int notifications = 0;
};

// The editor as its own window, 101 x 101 (centre (50, 50), radius 50),
// placed at (20, 10) of a root's coordinates.
class Vector2DEditorTest : public ControlTest {
 protected:
  // The geometry is set after MakeWindow, and the recorder is cleared last so that repaints caused
  // by the setup do not count in a test.
  Vector2DEditorTest() {
    editor->size = {101, 101};
    MakeWindow(*editor);
    Place();
    style->recorder->Clear();
  }
  void Place() {
    // The bounds are inclusive: 0 to 100 is 101 pixels with the centre at 50. With the window at
    // (20, 10), the centre is at (70, 60) in event coordinates.
    editor->contentRect = {0, 0, 100, 100};
    editor->windowPosition = {20, 10};
  }
  bool Send(uint32_t type, int32_t x, int32_t y, bool pressed) {
    // The pressed button is editor state and not part of the event, so it is set by hand; the same
    // kInputMove is a drag or a plain move depending on it.
    editor->flags.leftPressed = pressed;
    MInputEvent event;
    event.type = type;
    event.x = x;
    event.y = y;
    return editor->HandleEvent(event);
  }
  RecordingDrawer& Draw() {
    // Each call starts from a fresh background and replaces the previous drawer, so a reference
    // returned earlier is no longer valid.
    canvas.Create({101, 101}, false);
    Fill(canvas, MColor::FromRGBA(1, 2, 3, 255));
    drawer = std::make_unique<RecordingDrawer>(&canvas);
    editor->DrawContent(*drawer);
    return *drawer;
  }
  size_t Repaints() const { return style->recorder->invalidated.size(); }

  // Built before the constructor body, which already uses it. The empty link makes the editor work
  // on its own vector.
  std::unique_ptr<CountingEditor> editor =
      std::make_unique<CountingEditor>(nullptr, MString("vector"), MValueLink<Vector>());
  // Declared before the drawer, which keeps a pointer to it, so the drawer is destroyed first.
  MBitmap canvas;
  std::unique_ptr<RecordingDrawer> drawer;
};

const double kHalfRoot2 = std::sqrt(0.5);

TEST_F(Vector2DEditorTest, IsAnUnstretchedTabStopOfSixtyFourPixels) {
  EXPECT_EQ(editor->controlType, MControlType::Control);
  EXPECT_TRUE(editor->flags.tabstop);
  EXPECT_EQ(editor->layoutRatio.x, 0);
  EXPECT_EQ(editor->layoutRatio.y, 0);
  EXPECT_TRUE(editor->HasHelpPage());
  int32_t w = 0, h = 0;
  editor->GetContentSize(w, h);
  EXPECT_EQ(w, style->ScaleX(64));
  EXPECT_EQ(h, style->ScaleY(64));
}

TEST_F(Vector2DEditorTest, TheConstructorTakesTheReferenceWithoutNormalising) {
  // (3, 4) has length 5, so an unwanted normalisation would show as (0.6, 0.8).
  Vector outside{3, 4};
  MVector2DEditor bound(nullptr, MString(), MValueLink<Vector>(&outside));
  EXPECT_EQ(bound.vectorLink.target, &outside);
  EXPECT_EQ(bound.GetVector(), Vector(3, 4));
  // Holding carries a value without an outside variable, so the editor ends up with a private
  // vector.
  MVector2DEditor carried(nullptr, MString(), MValueLink<Vector>::Holding({3, 4}));
  EXPECT_TRUE(carried.vectorLink.IsPrivate());
  EXPECT_TRUE(carried.vectorLink.hasValue);
  EXPECT_EQ(carried.GetVector(), Vector(3, 4));
}

TEST_F(Vector2DEditorTest, SetVectorNormalisesOnlyWhatChanged) {
  // The squares of 1e300 overflow a double, so the length cannot be taken as a plain root of x * x
  // + y * y. A zero vector has no direction and must stay zero instead of being divided by its
  // length.
  struct Case {
    Vector given;
    Vector stored;
  } cases[] = {
      {{3, 4}, {0.6, 0.8}},
      {{0, 0}, {0, 0}},
      {{-2, 0}, {-1, 0}},
      {{0, 5}, {0, 1}},
      {{1e300, 1e300}, {kHalfRoot2, kHalfRoot2}},
  };
  for (const Case& c : cases) {
    // Each case starts from a value that differs from the given one; an equal value would be
    // skipped and not normalised.
    editor->SetVector(MValueLink<Vector>::Holding({0.25, 0.5}));
    editor->SetVector(MValueLink<Vector>::Holding(c.given));
    EXPECT_NEAR(editor->GetVector().x, c.stored.x, 1e-15) << c.given.x << "," << c.given.y;
    EXPECT_NEAR(editor->GetVector().y, c.stored.y, 1e-15) << c.given.x << "," << c.given.y;
  }
  // Setting the vector from code does not announce a change; only the mouse tests expect
  // notifications.
  EXPECT_EQ(editor->notifications, 0);
}

TEST_F(Vector2DEditorTest, AnEqualValueNeitherChangesNorRepaints) {
  // Not normalised, so a change would show as a normalisation.
  *editor->vectorLink.target = {3, 4};
  // In double arithmetic 4 + 1e-51 is exactly 4, so the given vector equals the stored one.
  editor->SetVector(MValueLink<Vector>::Holding({3, 4 + 1e-51}));
  EXPECT_EQ(editor->GetVector(), Vector(3, 4));
  EXPECT_EQ(Repaints(), 0u);
  // A difference of 1e-50 counts.
  *editor->vectorLink.target = {0, 0};
  // Near zero a double can hold 1e-50, so this difference survives, and normalising it gives a
  // full-length (1, 0).
  editor->SetVector(MValueLink<Vector>::Holding({1e-50, 0}));
  EXPECT_EQ(editor->GetVector(), Vector(1, 0));
  EXPECT_GT(Repaints(), 0u);
}

TEST_F(Vector2DEditorTest, SetVectorSwitchesBetweenAnOutsideVectorAndItsOwn) {
  Vector outside{0, -3};
  // This goes into the editor's own vector, which is expected back after the outside one is
  // released.
  editor->SetVector(MValueLink<Vector>::Holding({1, 0}));
  editor->SetVector(MValueLink<Vector>(&outside));
  EXPECT_EQ(editor->vectorLink.target, &outside);
  // The outside variable itself is normalised.
  EXPECT_EQ(outside, Vector(0, -1));
  style->recorder->Clear();
  // Same variable and, by now, same normalised value: nothing is left to change or repaint.
  editor->SetVector(MValueLink<Vector>(&outside));
  EXPECT_EQ(Repaints(), 0u);
  // A reference without value goes back to the own vector, which kept its
  // value.
  editor->SetVector(MValueLink<Vector>());
  EXPECT_TRUE(editor->vectorLink.IsPrivate());
  EXPECT_EQ(editor->GetVector(), Vector(1, 0));
  EXPECT_GT(Repaints(), 0u);
}

TEST_F(Vector2DEditorTest, APressOrDragPointsTheVectorFromTheCentreTowardsTheMouse) {
  struct Case {
    int32_t x, y;  // window coordinates; the centre is at (70, 60)
    // The vector is the offset from the centre scaled to length 1: (73, 64) is (3, 4) away, which
    // gives (0.6, 0.8). At the centre itself the offset is zero and stays zero.
    Vector vector;
  } cases[] = {
      {70, 60, {0, 0}}, {70, 90, {0, 1}}, {40, 60, {-1, 0}}, {73, 64, {0.6, 0.8}}, {60, 50, {-kHalfRoot2, -kHalfRoot2}},
  };
  for (const Case& c : cases) {
    // The start value points down right at 45 degrees, unlike the cases, so a press that changed
    // nothing would be caught.
    editor->SetVector(MValueLink<Vector>::Holding({0.5, 0.5}));
    editor->notifications = 0;
    EXPECT_TRUE(Send(kInputLeftDown, c.x, c.y, true));
    EXPECT_NEAR(editor->GetVector().x, c.vector.x, 1e-15) << c.x << "," << c.y;
    EXPECT_NEAR(editor->GetVector().y, c.vector.y, 1e-15) << c.x << "," << c.y;
    EXPECT_EQ(editor->notifications, 1);
  }
  // A move with the button held drags.
  EXPECT_TRUE(Send(kInputMove, 100, 60, true));
  EXPECT_EQ(editor->GetVector(), Vector(1, 0));
  // A move without the press only repaints and is still handled.
  style->recorder->Clear();
  editor->notifications = 0;
  EXPECT_TRUE(Send(kInputMove, 70, 20, false));
  EXPECT_EQ(editor->GetVector(), Vector(1, 0));
  EXPECT_EQ(editor->notifications, 0);
  EXPECT_GT(Repaints(), 0u);
  // The same direction written again still announces: the mouse always
  // writes.
  EXPECT_TRUE(Send(kInputLeftDown, 100, 60, true));
  EXPECT_EQ(editor->notifications, 1);
  EXPECT_TRUE(editor->vectorLink.hasValue);
}

TEST_F(Vector2DEditorTest, DrawsADotACircleAndTheLineInTheShapeColour) {
  editor->SetVector(MValueLink<Vector>::Holding({0, 1}));
  RecordingDrawer& d = Draw();
  ASSERT_EQ(d.filled.size(), 1u);
  EXPECT_EQ(d.filled[0].centre, MVector2DT<int32_t>(50, 50));
  EXPECT_EQ(d.filled[0].radius, 3);
  // The shape colour is opaque, so the alpha is ((255 + 1) * 120) >> 8 = 120. The line keeps the
  // full 255.
  EXPECT_EQ(d.filled[0].alpha, 120);
  ASSERT_EQ(d.circles.size(), 1u);
  EXPECT_EQ(d.circles[0].radius, 50);
  EXPECT_EQ(d.circles[0].alpha, 120);
  EXPECT_EQ(d.from, MVector2DT<int32_t>(50, 50));
  // Positive y is drawn downwards.
  EXPECT_EQ(d.to, MVector2DT<int32_t>(50, 100));
  EXPECT_EQ(d.lineColor.alpha, 255);
  // Opaque blending may round a channel down by one.
  EXPECT_GE(canvas.GetColorAt(50, 80).blue, 199);
  EXPECT_EQ(canvas.GetColorAt(50, 20).blue, 3);
}

TEST_F(Vector2DEditorTest, CircleAlphaAndGeometryFollowTheColourAndRectangle) {
  struct Case {
    // The shift rounds down: alpha 127 gives 15360 >> 8 = 60, alpha 1 gives 240 >> 8 = 0 and alpha
    // 2 gives 360 >> 8 = 1.
    uint8_t alpha;
    int circleAlpha;  // ((a + 1) * 120) >> 8
  } cases[] = {{255, 120}, {127, 60}, {0, 0}, {1, 0}, {2, 1}};
  for (const Case& c : cases) {
    canvas.Create({101, 101}, false);
    // A drawer of its own, because Draw would make one with the default shape colour and draw
    // before the alpha could be changed.
    RecordingDrawer d(&canvas);
    d.shape.alpha = c.alpha;
    editor->DrawContent(d);
    EXPECT_EQ(d.circles[0].alpha, c.circleAlpha) << int(c.alpha);
  }
  // A 41 x 20 rectangle from (5, 3): centre (25, 12), radius 10; the end
  // point of (-0.6, 0.8) truncates toward zero: (19, 20).
  editor->contentRect = {5, 3, 45, 22};
  editor->SetVector(MValueLink<Vector>::Holding({-0.6, 0.8}));
  RecordingDrawer& d = Draw();
  EXPECT_EQ(d.circles[0].centre, MVector2DT<int32_t>(25, 12));
  // The radius is half the shorter side, here 20 / 2.
  EXPECT_EQ(d.circles[0].radius, 10);
  EXPECT_EQ(d.to, MVector2DT<int32_t>(19, 20));
}

TEST_F(Vector2DEditorTest, APressAtTheExactCentreLeavesNoLineBeyondTheDot) {
  EXPECT_TRUE(Send(kInputLeftDown, 70, 60, true));
  EXPECT_EQ(editor->GetVector(), Vector(0, 0));
  RecordingDrawer& d = Draw();
  EXPECT_EQ(d.to, MVector2DT<int32_t>(50, 50));
  // Starts just outside the dot of radius 3 and stops before the circle at 50, so what lies
  // between must still be background.
  for (int32_t offset = 4; offset < 50; ++offset) {
    EXPECT_EQ(canvas.GetColorAt(50 + offset, 50).blue, 3) << offset;
    EXPECT_EQ(canvas.GetColorAt(50, 50 + offset).blue, 3) << offset;
  }
}

TEST_F(Vector2DEditorTest, DescriptionValueReadsBothSeparators) {
  struct Case {
    const char* text;
    Vector vector;
  } cases[] = {
      {"1;1", {kHalfRoot2, kHalfRoot2}},
      {"1,1", {kHalfRoot2, kHalfRoot2}},
      {"0,-2", {0, -1}},
      {"nan,1", {0.6, 0.8}},  // unreadable as a direction: kept
  };
  for (const Case& c : cases) {
    // Restores a known direction, so that the unreadable case can be recognised as kept. That case
    // runs last, which is why y is still 0.8 in the check after the loop.
    editor->SetVector(MValueLink<Vector>::Holding({0.6, 0.8}));
    MXMLItem item{MString("vector2deditor")};
    item.SetAttribute(MString("value"), MString(c.text));
    editor->LoadFromXML(item);
    EXPECT_NEAR(editor->GetVector().x, c.vector.x, 1e-12) << c.text;
    EXPECT_NEAR(editor->GetVector().y, c.vector.y, 1e-12) << c.text;
  }
  // Without "value" the vector stays.
  MXMLItem plain{MString("vector2deditor")};
  editor->LoadFromXML(plain);
  EXPECT_NEAR(editor->GetVector().y, 0.8, 1e-12);
  EXPECT_EQ(editor->notifications, 0);
}

TEST_F(Vector2DEditorTest, StateKeepsTwelveDigitsAndAMissingComponentItsSixDigitText) {
  // Stored as (1, 2) divided by the root of 5, about (0.447, 0.894); both components have endless
  // decimals, so the saved precision matters.
  editor->SetVector(MValueLink<Vector>::Holding({1, 2}));
  MXMLItem saved{MString("state")};
  EXPECT_TRUE(editor->SaveState(saved));
  EXPECT_EQ(saved.GetAttributeOrDefault(MString("x"), MString()), DoubleToString(1 / std::sqrt(5.0), 12));
  EXPECT_EQ(saved.GetAttributeOrDefault(MString("y"), MString()), DoubleToString(2 / std::sqrt(5.0), 12));

  MXMLItem loaded{MString("state")};
  // Loading normalises too: (0, -3) becomes (0, -1).
  loaded.SetAttribute(MString("x"), MString("0"));
  loaded.SetAttribute(MString("y"), MString("-3"));
  editor->LoadState(loaded);
  EXPECT_EQ(editor->GetVector(), Vector(0, -1));

  // Neither given: the vector is read back from its own 6-decimal text and
  // normalised again.
  *editor->vectorLink.target = {0.1234567891, 0.25};
  MXMLItem empty{MString("state")};
  editor->LoadState(empty);
  const double x = MString::ToDouble(DoubleToString(0.1234567891, 6)), y = 0.25, length = std::hypot(x, y);
  EXPECT_NEAR(editor->GetVector().x, x / length, 1e-15);
  EXPECT_NEAR(editor->GetVector().y, y / length, 1e-15);

  // A damaged component keeps the vector.
  const Vector before = editor->GetVector();
  MXMLItem damaged{MString("state")};
  // Only x is damaged and y is missing, yet the whole vector must stay, not just one component.
  damaged.SetAttribute(MString("x"), MString("inf"));
  editor->LoadState(damaged);
  EXPECT_EQ(editor->GetVector(), before);
  EXPECT_EQ(editor->notifications, 0);
}

TEST_F(Vector2DEditorTest, HelpNamesTheKindAndTheGesture) {
  editor->help = MString("<b>own</b>");
  MXMLItem help{MString("help")};
  // A value set beforehand shows that "control" is overwritten, while the editor's own help text
  // goes to "info" with its markup unchanged.
  help.SetAttribute(MString("control"), MString("old"));
  editor->CollectHelpItems(help);
  EXPECT_EQ(help.GetAttributeOrDefault(MString("info"), MString()), MString("<b>own</b>"));
  EXPECT_EQ(help.GetAttributeOrDefault(MString("controlname"), MString()), MString("Vector editor"));
  EXPECT_EQ(help.GetAttributeOrDefault(MString("control"), MString()),
            MString("Vector editor is a simple control used to specify a 2D vector."));
  ASSERT_TRUE(help.HasSubItem(MString("controlitem")));
  EXPECT_EQ(help.GetSubItem()->value,
            MString("<control>Click/drag using left mouse button</control> to set the vector direction."));
}

TEST_F(Vector2DEditorTest, TheLoaderCreatesItFromItsName) {
  // The creators are installed before the loader runs, so that the element name can lead to this
  // class.
  MEditorCreators::Install();
  MControl::MXmlLoader::Initialize();
  MControl parent{nullptr, MString("parent")};
  MXMLItem description{MString("controls")};
  // Given the description as parent, the element becomes its sub-item, which is where LoadControls
  // finds it.
  auto* element = new MXMLItem(&description, MString("vector2deditor"));
  element->SetAttribute(MString("value"), MString("3;4"));
  MControl::MXmlLoader::LoadControls(&parent, &description, false);
  ASSERT_EQ(parent.children.GetCount(), 1);
  // The cast yields null for another control type, so it checks the class that was created.
  auto* vector = dynamic_cast<MVector2DEditor*>(parent.children.GetAt(0));
  ASSERT_NE(vector, nullptr);
  // The "value" of the element is applied while loading and normalised: 3 / 5 and 4 / 5.
  EXPECT_NEAR(vector->GetVector().x, 0.6, 1e-15);
  EXPECT_NEAR(vector->GetVector().y, 0.8, 1e-15);
}

}  // namespace
