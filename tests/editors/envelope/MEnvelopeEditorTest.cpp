// The envelope editor control and window on the off-screen backend: the
// percent axes from the envelope's ranges, the control without an
// envelope, Cancel after edits and after a preset, the copy into the
// edited envelope, and the envelope preset kind.

#include "support/MStringPrinting.h"
// after the printer
#include "controls/buttons/MButton.h"
#include "controls/content/MControlContent.h"
#include "dialogs/DialogFixture.h"
#include "editors/envelope/MEnvelopeEditor.h"
#include "editors/graph/GraphEditorFixture.h"
#include "editors/graph/MGraphEditor.h"
#include "foundation/threads/MEventProcessor.h"
#include "streams/xml/MXMLItem.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace vellisant::test {
namespace {

// The type comes before the flags here, while EnvelopePoint in the graph fixture takes the flags
// first. Both are integers, so mind the order when moving points between the two.
MEnvelope::Point MakePoint(double x, double y, int32_t type, uint64_t flags, double c) {
  MEnvelope::Point p;
  p.x = x;
  p.y = y;
  p.Type = type;
  p.Flags = flags;
  p.c = c;
  return p;
}

// A shape envelope as the signal generator keeps one.
MEnvelope MakeEnvelope() {
  MEnvelope e;
  e.MinX = 0.0;
  e.MaxX = 1.0;
  e.MinY = -1.0;
  e.MaxY = 1.0;
  // The end points lie on the corners of the ranges, (0, -1) and (1, 1). The tests edit the middle
  // point, index 1, so keep the order.
  e.AddPoint(MakePoint(0.0, -1.0, MEnvelope::kMode2, MEnvelope::Point::kFixed, 0.0));
  e.AddPoint(MakePoint(0.4, 0.6, MEnvelope::kSines, 0, 3.0));
  e.AddPoint(MakePoint(1.0, 1.0, MEnvelope::kMode1, MEnvelope::Point::kFixed, 0.0));
  e.DrawingMode = 2;
  e.SnapToGridX = 1;
  e.OverrideUnitsY = 8;
  return e;
}

// Compares the doubles exactly, since a copy or a restore has to give back the very same values
// without rounding.
void ExpectSameEnvelope(const MEnvelope& a, const MEnvelope& b) {
  EXPECT_EQ(a.MinX, b.MinX);
  EXPECT_EQ(a.MaxX, b.MaxX);
  EXPECT_EQ(a.MinY, b.MinY);
  EXPECT_EQ(a.MaxY, b.MaxY);
  EXPECT_EQ(a.DrawingMode, b.DrawingMode);
  EXPECT_EQ(a.SnapToGridX, b.SnapToGridX);
  EXPECT_EQ(a.SnapToGridY, b.SnapToGridY);
  EXPECT_EQ(a.OverrideUnitsX, b.OverrideUnitsX);
  EXPECT_EQ(a.OverrideUnitsY, b.OverrideUnitsY);
  EXPECT_EQ(a.StoreRanges, b.StoreRanges);
  // Stops before the loop when the counts differ, as GetPoint(i) would otherwise run past the end
  // of b. The assertion leaves just this helper; the calling test goes on.
  ASSERT_EQ(a.GetPointCount(), b.GetPointCount());
  for (int32_t i = 0; i < a.GetPointCount(); ++i) {
    const MEnvelope::Point& p = *a.GetPoint(i);
    const MEnvelope::Point& q = *b.GetPoint(i);
    EXPECT_EQ(p.x, q.x) << i;
    EXPECT_EQ(p.y, q.y) << i;
    EXPECT_EQ(p.Type, q.Type) << i;
    EXPECT_EQ(p.Flags, q.Flags) << i;
    EXPECT_EQ(p.c, q.c) << i;
  }
}

// Texts in list order, so front() is the label of the lower bound and back() that of the upper
// one.
std::vector<std::string> Labels(const MAxisRendererList& axis) {
  std::vector<std::string> texts;
  for (int32_t i = 0; i < axis.labels.GetCount(); ++i)
    texts.push_back(ToUTF8String(axis.labels.GetAt(i)->content.GetData().GetText()));
  return texts;
}

// Counts the change notifications that arrive. They are posted as events, so a test has to call
// Deliver before it reads the count.
class ChangeLog final : public MEventTarget {
 public:
  void On(MOnNotifyParams&) { ++changes; }
  int32_t changes = 0;
};

class EnvelopeEditorTest : public DialogTest {
 protected:
  // Pending events are delivered while the window, the host and the log they may refer to still
  // exist. Both windows then go before the base fixture is torn down.
  void TearDown() override {
    Deliver();
    window.reset();
    host.reset();
    DialogTest::TearDown();
  }
  MStyle* MakeStyle() override { return new GraphEditorStyle; }
  void Deliver() { GetGlobalEventProcessor().ProcessPendingEvents(); }

  // The window works on the caller's envelope in place, so that envelope has to outlive it.
  // Opening a second window destroys the first and leaves earlier references to it dangling.
  MEnvelopeEditor& OpenWindow(MEnvelope* envelope) {
    window = std::make_unique<MEnvelopeEditor>(MString("signalenvelopeeditor"), MString("Edit signal shape"), envelope);
    window->changed.AddHandler(&log, &ChangeLog::On);
    return *window;
  }
  // Puts the control into a host window together with a label, which the control then reaches
  // through linkedControl. A new call replaces the host, so a control returned earlier must not be
  // used afterwards.
  MEnvelopeEditorControl& MakeControl(MEnvelope* envelope) {
    host = std::make_unique<MWindow>(nullptr, MString("host"));
    host->InitAsWindow(nullptr, MString("host"), true, {0, 0}, {1, 1});
    auto* made = new MEnvelopeEditorControl(host.get(), MString("envelope"), envelope);
    AddLabeledControl(*host, MContentRef::FromText(MString("Envelope"), 24), *made);
    made->changed.AddHandler(&log, &ChangeLog::On);
    return *made;
  }

  MEnvelope edited = MakeEnvelope();
  ChangeLog log;
  std::unique_ptr<MWindow> host;
  std::unique_ptr<MEnvelopeEditor> window;
};

// Halves go towards positive infinity, not away from zero: 0.125 gives 12.5 and becomes 13, but
// -0.125 gives -12.5 and becomes -12, where std::round would give -13.
TEST(EnvelopeAxisBoundTest, HundredTimesTheBoundWithHalvesGoingUp) {
  const struct {
    double bound;
    int32_t label;
  } cases[] = {{0.0, 0}, {1.0, 100}, {-1.0, -100}, {0.125, 13}, {-0.125, -12}, {0.124, 12}, {0.5, 50}, {2.5, 250}};
  for (const auto& c : cases) EXPECT_EQ(EnvelopeAxisBound(c.bound), c.label) << c.bound;
}

TEST_F(EnvelopeEditorTest, AxesRunInPercentOfTheEnvelopesRanges) {
  MEnvelopeEditor& editor = OpenWindow(&edited);
  EXPECT_EQ(Labels(editor.xAxis), (std::vector<std::string>{"0%", "20%", "40%", "60%", "80%", "100%"}));
  EXPECT_EQ(Labels(editor.yAxis), (std::vector<std::string>{"-100%", "-80%", "-60%", "-40%", "-20%", "0%", "20%", "40%",
                                                            "60%", "80%", "100%"}));
  EXPECT_EQ(editor.graphEditor->xRenderer, &editor.xAxis);
  EXPECT_EQ(editor.graphEditor->yRenderer, &editor.yAxis);
  EXPECT_EQ(editor.graphEditor->GetID(), MString("graph"));
  EXPECT_EQ(editor.graphEditor->minimalClientSize.x, 300);
  EXPECT_EQ(editor.graphEditor->minimalClientSize.y, 200);
  EXPECT_EQ(editor.presetManager.GetRootName(), MString("menvelopepresets"));
  EXPECT_EQ(editor.graph.GetEnvelope(), &edited);

  window.reset();
  MEnvelope small;
  // 12.5 percent is shown as 13%, but just the label is rounded: the graph editor's minX checked
  // below stays 0.125.
  small.MinX = 0.125;
  small.MaxX = 1.0;
  MEnvelopeEditorControl& c = MakeControl(&small);
  EXPECT_EQ(Labels(c.xAxis).front(), "13%");
  EXPECT_EQ(Labels(c.yAxis), (std::vector<std::string>{"0%", "20%", "40%", "60%", "80%", "100%"}));
  EXPECT_EQ(c.graphEditor->GetID(), MString("Graph"));
  // The editor's range is the given envelope's, not the graph's first own one.
  EXPECT_EQ(c.graphEditor->minX, 0.125);
  EXPECT_EQ(c.graphEditor->controlType, MControlType::NoBackground);
}

TEST_F(EnvelopeEditorTest, ControlWithoutEnvelopeIsDisabledUntilItGetsOne) {
  MEnvelopeEditorControl& c = MakeControl(nullptr);
  EXPECT_FALSE(c.flags.enabled);
  EXPECT_NE(c.graph.GetEnvelope(), nullptr);  // an empty one of its own
  EXPECT_EQ(Labels(c.xAxis).back(), "100%");
  EXPECT_EQ(Labels(c.yAxis).front(), "0%");

  // The label has to follow the control's enabled state in both directions, so it is kept for the
  // checks after each SetEnvelope.
  auto* label = static_cast<MControl*>(c.linkedControl);
  ASSERT_NE(label, nullptr);
  c.SetEnvelope(&edited);
  EXPECT_TRUE(c.flags.enabled);
  EXPECT_TRUE(label->flags.enabled);
  EXPECT_EQ(c.graph.GetEnvelope(), &edited);
  // The axes stay as built.
  EXPECT_EQ(Labels(c.yAxis).front(), "0%");

  // Copied before detaching, because a graph that emptied its current envelope instead of
  // switching to one of its own would wipe the caller's points.
  const MEnvelope before = edited;
  c.SetEnvelope(nullptr);
  EXPECT_FALSE(c.flags.enabled);
  EXPECT_FALSE(label->flags.enabled);
  EXPECT_NE(c.graph.GetEnvelope(), &edited);
  EXPECT_EQ(c.graph.GetEnvelope()->GetPointCount(), 0);
  ExpectSameEnvelope(edited, before);  // the caller's envelope is left alone
}

TEST_F(EnvelopeEditorTest, ControlHandsGraphChangesOn) {
  MEnvelopeEditorControl& c = MakeControl(&edited);
  c.graph.NotifyChanged();
  Deliver();
  EXPECT_EQ(log.changes, 1);
}

// The edits go straight into edited, the object the window works on, so Cancel can bring the old
// state back just from what the window saved when it was opened.
TEST_F(EnvelopeEditorTest, CancelAfterEditsRestoresTheEnvelopeExactlyAndPostsTheChange) {
  const MEnvelope original = edited;
  MEnvelopeEditor& editor = OpenWindow(&edited);
  edited.GetPoint(1)->y = -0.3;
  edited.AddPoint(MakePoint(0.7, 0.2, MEnvelope::kSmooth1, MEnvelope::Point::kSelected, 0.0));
  edited.MaxY = 2.0;
  edited.DrawingMode = 0;
  edited.OverrideUnitsY = 0;
  edited.StoreRanges = true;
  // A pointer to one of the points. Restoring has to clear it, since the point it refers to need
  // not survive when the list is put back.
  editor.graph.linePointA = edited.GetPoint(1);
  Deliver();
  // Drops whatever was counted before the click, so the 1 expected below belongs to Cancel alone.
  log.changes = 0;

  editor.buttons->cancelButton->Click(0, 0);
  Deliver();
  // A second round picks up events that were posted while the first was being handled.
  Deliver();
  ExpectSameEnvelope(edited, original);
  EXPECT_EQ(editor.graph.linePointA, nullptr);
  EXPECT_EQ(editor.graph.GetEnvelope(), &edited);
  EXPECT_EQ(log.changes, 1);
}

TEST_F(EnvelopeEditorTest, OkKeepsTheEdits) {
  MEnvelopeEditor& editor = OpenWindow(&edited);
  edited.GetPoint(1)->y = -0.3;
  editor.buttons->okButton->Click(0, 0);
  Deliver();
  EXPECT_EQ(edited.GetPoint(1)->y, -0.3);
  // The edit bypassed the graph and so announced nothing; OK must not post a change of its own
  // either.
  EXPECT_EQ(log.changes, 0);
}

TEST_F(EnvelopeEditorTest, CancelAfterLoadingAPresetRestoresTheEnvelope) {
  const MEnvelope original = edited;
  MEnvelopeEditor& editor = OpenWindow(&edited);
  // A preset of another envelope over the same ranges.
  MEnvelope other;
  other.MinY = -1.0;
  other.AddPoint(MakePoint(0.0, 0.5, MEnvelope::kMode1, 0, 0.0));
  other.AddPoint(MakePoint(0.5, -0.5, MEnvelope::kStairs, 0, 4.0));
  MEnvelopeGraph source;
  source.SetEnvelope(&other, false);
  MXMLItem preset(MString("preset"));
  ASSERT_TRUE(source.StorePreset(preset));
  ASSERT_TRUE(editor.presetManager.LoadPreset(preset, nullptr));
  // Two points instead of the original three show that the preset really reached edited. Without
  // this the comparison after the restore would also pass if loading had done nothing.
  ASSERT_EQ(edited.GetPointCount(), 2);
  EXPECT_EQ(edited.GetPoint(1)->Type, MEnvelope::kStairs);

  // Called directly rather than through the Cancel button. The saved state has to be the one from
  // opening the window, not one renewed by the preset load.
  editor.RestoreSaved();
  ExpectSameEnvelope(edited, original);
}

TEST_F(EnvelopeEditorTest, ApplyToTargetCopiesTheWorkingEnvelope) {
  MEnvelopeEditor& editor = OpenWindow(&edited);
  MEnvelope working = MakeEnvelope();
  working.GetPoint(1)->x = 0.9;
  // Leaves two points against the three in edited, so the copy has to shrink the target's list as
  // well as overwrite values.
  working.DeletePointAt(2);
  working.MinX = -2.0;
  working.MaxY = 4.0;
  working.SnapToGridY = 1;
  working.OverrideUnitsX = 12;
  working.StoreRanges = true;
  editor.graph.SetEnvelope(&working, false);
  MOnNotifyParams params;
  editor.ApplyToTarget(params);
  ExpectSameEnvelope(edited, working);

  // Working on the edited envelope itself there is nothing to copy.
  editor.graph.SetEnvelope(&edited, false);
  editor.ApplyToTarget(params);
  ExpectSameEnvelope(edited, working);
}

TEST_F(EnvelopeEditorTest, GraphChangesReachTheCreatorAfterTheCopy) {
  MEnvelopeEditor& editor = OpenWindow(&edited);
  MEnvelope working;
  working.AddPoint(MakePoint(0.5, 0.5, MEnvelope::kMode1, 0, 0.0));
  editor.graph.SetEnvelope(&working, false);
  // -1 tells a handler that was never called from one that saw an empty envelope.
  int32_t pointsSeen = -1;
  struct Creator : MEventTarget {
    MEnvelope* envelope = nullptr;
    int32_t* seen = nullptr;
    void On(MOnNotifyParams&) { *seen = envelope->GetPointCount(); }
  } creator;
  creator.envelope = &edited;
  creator.seen = &pointsSeen;
  editor.changed.AddHandler(&creator, &Creator::On);
  editor.graph.NotifyChanged();
  Deliver();
  Deliver();
  // edited starts with three points and working has one, so seeing 1 means the copy was done
  // before the handler ran; 3 would mean the notification came first.
  EXPECT_EQ(pointsSeen, 1);
  EXPECT_EQ(log.changes, 1);
}

TEST_F(EnvelopeEditorTest, EnvelopePresetsStoreAndLoadThroughTheKind) {
  MEnvelopeEditorControl& c = MakeControl(&edited);
  MXMLItem preset(MString("preset"));
  ASSERT_TRUE(MPresetKind<MEnvelopeGraph>::Store(c.presetManager, preset));
  EXPECT_EQ(preset.GetAttributeOrDefault(MString("miny"), MString()), MString("-1"));
  EXPECT_FALSE(preset.HasAttribute(MString("name")));

  MEnvelope loaded;
  loaded.MinY = -1.0;
  // The preset was stored from edited but is loaded after the switch, so the manager has to write
  // into the envelope the graph holds now, not the one it had when the control was made.
  c.SetEnvelope(&loaded);
  ASSERT_TRUE(c.presetManager.LoadPreset(preset, nullptr));
  ASSERT_EQ(loaded.GetPointCount(), edited.GetPointCount());
  for (int32_t i = 0; i < loaded.GetPointCount(); ++i) {
    EXPECT_EQ(loaded.GetPoint(i)->x, edited.GetPoint(i)->x) << i;
    EXPECT_EQ(loaded.GetPoint(i)->y, edited.GetPoint(i)->y) << i;
  }
  Deliver();
  // Asks for at least one change, leaving open how many notifications a load may post.
  EXPECT_GE(log.changes, 1);

  // A manager without graph loads nothing.
  MEnvelopeGraphPresetManager bare;
  EXPECT_FALSE(bare.LoadPreset(preset, nullptr));
}

}  // namespace
}  // namespace vellisant::test
