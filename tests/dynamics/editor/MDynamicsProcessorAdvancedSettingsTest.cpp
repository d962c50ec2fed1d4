// The follower's advanced settings window on the off-screen backend: the
// bound switches and modes (with stored modes out of range), the shape
// editors following their modes, the side-chain equalizer's switch, and the
// drawn shapes edited in place under the owner's lock.

#include "controls/buttons/MCaptionButton.h"
#include "controls/buttons/MCheckBox.h"
#include "controls/core/ControlFixture.h"
#include "controls/values/MControlValue.h"
#include "dsp/equalizer/editor/MEqualizerEditorGraphs.h"
#include "dsp/equalizer/editor/MEqualizerEditorHalf.h"
#include "dynamics/MDynamicsProcessorSideChain.h"
#include "dynamics/editor/MDynamicsProcessorAdvancedSettings.h"
#include "editors/graph/MGraphEditor.h"
#include "support/MStringPrinting.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

using namespace vellisant::test;
using Mode = MAttackReleaseMode;

// Counts instead of blocking. locks is the total number of acquisitions and held the current
// depth, so held back at zero means that each Lock was matched by an Unlock.
class CountingLock final : public MSynchronizer {
 public:
  int32_t Lock(int32_t) override {
    ++locks;
    ++held;
    return 0;
  }
  void Unlock() override { --held; }
  int32_t locks = 0;
  int32_t held = 0;
};

// Counts how often the window's changed event is delivered. Events are queued, so the count moves
// when the fixture's Deliver runs.
class ChangeLog final : public MEventTarget {
 public:
  void On(MOnNotifyParams&) { ++changes; }
  int32_t changes = 0;
};

// Owns everything the window refers to: the follower, the side chain, the lock and the log. The
// window works on these objects directly, so they must outlive it, and tests compare their fields
// before and after an action.
class AdvancedSettingsTest : public ControlTest {
 protected:
  AdvancedSettingsTest() { InstallEqualizerEditor(); }
  ~AdvancedSettingsTest() override {
    // Events still queued are delivered while the window and the log exist. The window is then
    // destroyed before the objects it refers to.
    Deliver();
    window.reset();
  }

  // May be called several times in one test, and each call replaces the last window. Modes and
  // switches meant to be seen at opening must be set in the follower or side chain beforehand.
  MDynamicsProcessorAdvancedSettings& Open() {
    window = std::make_unique<MDynamicsProcessorAdvancedSettings>(follower, follower.settings, sideChain,
                                                                  MString("Advanced settings"),
                                                                  MString("AdvancedDetectorSettings"), &lock);
    window->changed.AddHandler(&log, &ChangeLog::On);
    return *window;
  }
  // Searches depth first and returns the first match, which can be the starting control itself.
  // Null means that the whole subtree has no such ID.
  static MControl* Find(MControl* from, const char* id) {
    if (from->GetID() == MString(id)) return from;
    for (int32_t i = 0; i < from->children.GetCount(); ++i)
      if (MControl* found = Find(from->GetChild(i), id)) return found;
    return nullptr;
  }
  MControl& Control(const char* id) {
    MControl* found = Find(window.get(), id);
    EXPECT_NE(found, nullptr) << id;
    // Falls back to the window after the failure has been recorded, so the test can go on without
    // a null reference. A later cast to a specific control type then fails too.
    return found != nullptr ? *found : *window;
  }
  // Runs the queued events now. Tests call it after an action and before they look at the log or
  // at state that changes through events.
  void Deliver() { GetGlobalEventProcessor().ProcessPendingEvents(); }

  MDynamicsProcessorFollower follower;
  MDynamicsProcessorSideChain sideChain;
  CountingLock lock;
  ChangeLog log;
  std::unique_ptr<MDynamicsProcessorAdvancedSettings> window;
};

TEST_F(AdvancedSettingsTest, TheWindowCarriesItsPanelsAndControls) {
  MDynamicsProcessorAdvancedSettings& settings = Open();
  EXPECT_TRUE(settings.flags.topLevel);
  EXPECT_EQ(ToUtf8(settings.caption), "Advanced settings");
  EXPECT_EQ(ToUtf8(settings.GetID()), "AdvancedDetectorSettings");
  ASSERT_TRUE(settings.buttons.has_value());
  EXPECT_NE(settings.buttons->okButton, nullptr);
  EXPECT_EQ(settings.buttons->cancelButton, nullptr);
  const struct {
    const char* id;
    const char* caption;
  } panels[] = {{"RMS", "Signal level detector"},
                {"EnvelopeDetector", "Envelope detector"},
                {"SideChainEq", "Side-chain equalizer"},
                {"AttackShape", "Custom attack shape"},
                {"ReleaseShape", "Custom release shape"}};
  for (const auto& p : panels) EXPECT_EQ(ToUtf8(Control(p.id).caption), p.caption) << p.id;
  for (const char* id : {"AttackShape", "ReleaseShape"})
    EXPECT_EQ(Control(id).minimalClientSize, (MControlBase::Point{200, 200})) << id;
  EXPECT_EQ(Control("EqEditor").minimalClientSize, (MControlBase::Point{300, 300}));
  // The pointer cast gives null for a control of another type, so this checks the class as well as
  // the presence of each box.
  for (const char* id : {"TrueRMS", "DynamicsPsychoAcousticPrefiltering", "ThreePhaseFiltering"})
    EXPECT_NE(dynamic_cast<MCheckBoxWithInfo*>(&Control(id)), nullptr) << id;
  EXPECT_EQ(ToUtf8(settings.enabledButton->name), "Enabled");
  EXPECT_EQ(ToUtf8(settings.enabledButton->help),
            "<name><img icon=enable> button</name> enables or disables the side-chain equalizer. It is disabled by "
            "default to lower CPU consumption.");
}

// Modes run from 0 to 7, and a stored value outside is moved to the nearer end: 9 becomes 7 and -2
// becomes 0. Just the two custom modes, 6 and 7, have a drawn shape and enable its editor.
TEST_F(AdvancedSettingsTest, StoredModesAreClampedAndNamedAndEnableTheirShapes) {
  const struct {
    int stored;
    int shown;
    const char* name;
    bool drawn;
  } cases[] = {{9, 7, "Custom (logarithmic)", true},
               {-2, 0, "Slowest", false},
               {3, 3, "Fast", false},
               {5, 5, "Extreme", false},
               {6, 6, "Custom", true},
               {7, 7, "Custom (logarithmic)", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    follower.settings.attackMode = Mode(c.stored);
    follower.settings.releaseMode = Mode(c.stored);
    MDynamicsProcessorAdvancedSettings& settings = Open();
    // Opening the window writes the clamped mode back to the settings, so the follower does not
    // keep the value that was out of range.
    EXPECT_EQ(int(follower.settings.attackMode), c.shown);
    EXPECT_EQ(int(follower.settings.releaseMode), c.shown);
    for (const char* id : {"AttackMode", "ReleaseMode"}) {
      auto* control = dynamic_cast<MControlValue*>(&Control(id));
      ASSERT_NE(control, nullptr);
      EXPECT_EQ(ToUtf8(control->GetValue()->FormatValue()), c.name) << id;
    }
    EXPECT_EQ(settings.attackShapeEditor->IsEffectivelyEnabled(), c.drawn);
    EXPECT_EQ(settings.releaseShapeEditor->IsEffectivelyEnabled(), c.drawn);
    // Closed before the next round, because Open builds the new window before it lets go of the
    // old one.
    window.reset();
  }
}

TEST_F(AdvancedSettingsTest, EachShapeEditorFollowsOnlyItsOwnMode) {
  // The steps below are relative, so they depend on starting from Fast, which is 3: three steps up
  // reach Custom at 6 and four reach Custom (logarithmic) at 7.
  ASSERT_EQ(follower.settings.attackMode, Mode::Fast);
  MDynamicsProcessorAdvancedSettings& settings = Open();
  auto& attack = dynamic_cast<MControlValue&>(Control("AttackMode"));
  auto& release = dynamic_cast<MControlValue&>(Control("ReleaseMode"));
  EXPECT_FALSE(settings.attackShapeEditor->IsEffectivelyEnabled());

  ASSERT_TRUE(attack.StepValue(3));  // Fast to Custom
  Deliver();
  EXPECT_EQ(follower.settings.attackMode, Mode::Custom);
  EXPECT_TRUE(settings.attackShapeEditor->IsEffectivelyEnabled());
  EXPECT_FALSE(settings.releaseShapeEditor->IsEffectivelyEnabled());
  EXPECT_GE(log.changes, 1);

  ASSERT_TRUE(release.StepValue(4));  // Fast to Custom (logarithmic)
  Deliver();
  EXPECT_EQ(follower.settings.releaseMode, Mode::CustomLogarithmic);
  EXPECT_TRUE(settings.releaseShapeEditor->IsEffectivelyEnabled());
  // One step down from 6 gives Extreme at 5, a mode without a drawn shape. The attack editor must
  // go off again while the release editor stays on.
  ASSERT_TRUE(attack.StepValue(-1));  // Extreme
  Deliver();
  EXPECT_FALSE(settings.attackShapeEditor->IsEffectivelyEnabled());
  EXPECT_TRUE(settings.releaseShapeEditor->IsEffectivelyEnabled());
}

TEST_F(AdvancedSettingsTest, TheSwitchesWriteTheirFieldsAndPostTheChange) {
  // Fixed starting values: one box goes from on to off and the other two from off to on, so both
  // directions are covered.
  follower.settings.trueRMS = true;
  sideChain.psychoAcousticPrefiltering = false;
  sideChain.threePhaseFiltering = false;
  Open();
  const struct {
    const char* id;
    // Points at the live field, so reading it again after the toggle shows what the control wrote.
    const bool* field;
  } boxes[] = {
      {"TrueRMS", &follower.settings.trueRMS},
      {"DynamicsPsychoAcousticPrefiltering", &sideChain.psychoAcousticPrefiltering},
      {"ThreePhaseFiltering", &sideChain.threePhaseFiltering},
  };
  for (const auto& box : boxes) {
    SCOPED_TRACE(box.id);
    const bool before = *box.field;
    const int32_t changes = log.changes;
    auto* control = dynamic_cast<MCheckBox*>(&Control(box.id));
    ASSERT_NE(control, nullptr);
    control->Toggle(0, 0);
    Deliver();
    EXPECT_NE(*box.field, before);
    // Asks for more deliveries than before and not for an exact number, so a toggle may post more
    // than one event.
    EXPECT_GT(log.changes, changes);
  }
}

TEST_F(AdvancedSettingsTest, TheEqualizerSwitchEnablesItsGraphAndPostsTheChange) {
  sideChain.equalizerEnabled = false;
  MDynamicsProcessorAdvancedSettings& settings = Open();
  MControl& graph = Control("EqEditor");
  EXPECT_FALSE(graph.IsEffectivelyEnabled());
  // The equalizer's graphs are set up in the window's editor.
  ASSERT_NE(MEqualizerEditorGraphs::Of(sideChain.equalizer), nullptr);
  EXPECT_EQ(MEqualizerEditorGraphs::Of(sideChain.equalizer)->editor, &graph);
  EXPECT_FALSE(settings.equalizerEditor->GetGraphs().empty());
  // Clears what opening the window may have queued, so that the later increase belongs to the
  // switch.
  Deliver();
  const int32_t changes = log.changes;

  // The button's state is set before the click is fired by hand, and equalizerEnabled then takes
  // that state. It changes at once, while the change event is counted after Deliver.
  settings.enabledButton->SetSwitchedOn(true);
  settings.enabledButton->onClick.Fire(MOnItemParams<MCaptionButton*>{nullptr, nullptr, settings.enabledButton});
  EXPECT_TRUE(sideChain.equalizerEnabled);
  EXPECT_TRUE(graph.IsEffectivelyEnabled());
  Deliver();
  EXPECT_GT(log.changes, changes);

  settings.enabledButton->SetSwitchedOn(false);
  settings.enabledButton->onClick.Fire(MOnItemParams<MCaptionButton*>{nullptr, nullptr, settings.enabledButton});
  EXPECT_FALSE(sideChain.equalizerEnabled);
  EXPECT_FALSE(graph.IsEffectivelyEnabled());
}

// The equalizer belongs to the side chain and outlives the window, and so do the graphs attached
// to it. Their editor pointer must be null once the window is gone, or a later Repaint would use a
// destroyed control.
TEST_F(AdvancedSettingsTest, TheEqualizerForgetsTheEditorOfAClosedWindow) {
  Open();
  window.reset();
  ASSERT_NE(MEqualizerEditorGraphs::Of(sideChain.equalizer), nullptr);
  EXPECT_EQ(MEqualizerEditorGraphs::Of(sideChain.equalizer)->editor, nullptr);
  // A later band refresh has nothing to repaint.
  MEqualizerEditorGraphs::Of(sideChain.equalizer)->Repaint();
}

TEST_F(AdvancedSettingsTest, ACustomShapeIsEditedInPlaceUnderTheOwnersLock) {
  follower.settings.attackMode = Mode::Custom;
  MEnvelope& shape = follower.processor.customAttackShape;
  const int32_t points = shape.GetPointCount();
  MDynamicsProcessorAdvancedSettings& settings = Open();
  // The pointers are compared, not the contents: the window edits the follower's own envelopes and
  // holds no copies.
  EXPECT_EQ(settings.attackShape.GetEnvelope(), &shape);
  EXPECT_EQ(settings.releaseShape.GetEnvelope(), &follower.processor.customReleaseShape);
  EXPECT_EQ(settings.attackShape.GetLock(), &lock);

  // Laid out as the window code lays out a new window.
  settings.size = {900, 600};
  settings.DetectMinimalSize();
  settings.coreFlags.minimalSizeDetected = true;
  settings.coreFlags.sizesAdapted = true;
  settings.flags.laidOut = true;
  settings.UpdateStyleRecursive();
  MGraphEditor& editor = *settings.attackShapeEditor;
  // Done after the layout and before the insertion, so that the pixel position is converted with
  // the editor's present size.
  settings.attackShape.UpdateTransform(editor);
  const MRect area = editor.GetGraphRect();
  // Makes sure that the layout produced a real area before a point is placed in the middle of it.
  ASSERT_LT(area.left + 10, area.right);
  // Reset so that locking done while the window was opened is not taken for the insertion's own.
  lock.locks = 0;
  settings.attackShape.InsertPointAt(editor, (area.left + area.right) / 2, (area.top + area.bottom) / 2, 0);
  EXPECT_GE(lock.locks, 1);
  // The lock must have been given back by the time the insertion returns, or the owner would stay
  // shut out of its envelope.
  EXPECT_EQ(lock.held, 0);
  EXPECT_EQ(shape.GetPointCount(), points + 1);
  settings.attackShape.SignalChange(false);
  Deliver();
  EXPECT_GE(log.changes, 1);

  // The shapes stay the follower's when the window goes.
  window.reset();
  // The inserted point is still there after the window is destroyed, so the edit needs no separate
  // step to be applied.
  EXPECT_EQ(shape.GetPointCount(), points + 1);
}

}  // namespace
