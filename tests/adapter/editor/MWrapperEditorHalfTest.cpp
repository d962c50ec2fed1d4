// The automation wrappers reach the parameter panel and its advanced panel
// through the installed editor services: a value wrapper refreshes its
// parameter's controls, a group wrapper the whole panels; the shape
// editors hand out the events their blocks listen to.

#include "adapter/ParameterMainBase.h"
#include "adapter/editor/MWrapperEditorHalf.h"
#include "editors/envelope/MEnvelopeEditor.h"
#include "editors/envelope/MEnvelopeGraph.h"
#include "editors/settings/MADSREditor.h"
#include "editors/signal/MSignalGeneratorEditor.h"
#include "editors/signal/MSignalGeneratorReference.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/editor/ParameterPanelFixture.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace vellisant::test;

class WrapperPanelTest : public PanelTest {
 protected:
  WrapperPanelTest() { InstallWrapperEditor(); }

  // A wrapper of the host's record `index`, owned by the plug-in, as the
  // factory makes it for the adapter's panel.
  template <class W>
  W& Wrap(int32_t index) {
    auto* wrapper = new W();
    wrapper->effect = &effect;
    wrapper->definition = &host.Record(index);
    wrapper->index = index;
    wrapper->panelRef = &shown;
    wrapper->name = host.Record(index).name;
    wrapper->plugin = &plugin;
    plugin.RegisterAutomationAdapter(wrapper);
    return *wrapper;
  }

  MAudioPlugin plugin;
  MPlugin effect;
  MObject* shown = nullptr;
};

TEST_F(WrapperPanelTest, AWrapperRefreshesItsControlAndAGroupWrapperThePanel) {
  ASSERT_NE(dynamic_cast<MWrapperEditorHalf*>(MWrapperEditorServices::Installed()), nullptr);
  Show({Float("A", 0, 1, 0), Group("Delay"), Float("B", 0, 1, 0)});
  shown = panel;
  LayOut();
  auto& b = Wrap<ParameterFloatT<ParameterBase>>(2);
  auto& group = Wrap<ParameterGroupT<ParameterBase>>(1);

  b.NotifyValueChanged();
  EXPECT_EQ(style->log->repainted, (std::vector<MControlBase*>{Find("B")}));

  style->log->repainted.clear();
  group.NotifyValueChanged();
  EXPECT_TRUE(style->log->Repainted(panel));

  // Without a panel the wrappers change nothing.
  shown = nullptr;
  style->log->repainted.clear();
  b.NotifyValueChanged();
  group.NotifyValueChanged();
  EXPECT_TRUE(style->log->repainted.empty());
}

TEST_F(WrapperPanelTest, TheWrappersReachTheAdvancedPanelToo) {
  Show({Float("A", 0, 1, 0), With(Float("B", 0, 1, 0), MPluginParameter::FlagInAdvancedWindow),
        With(Float("C", 0, 1, 0), MPluginParameter::FlagInAdvancedWindow, MPluginParameter::FlagInMainPanel),
        Group("Delay")});
  shown = panel;
  MPluginParameters* window = panel->advancedPanel;
  ASSERT_NE(window, nullptr);
  window->OpenWindow();
  // Large enough to show every row.
  window->Resize(400, 300);
  LayOut();
  struct Case {
    int32_t index;
    std::vector<MControlBase*> repainted;
  } cases[] = {
      {1, {Find("B"), FindAdvanced("B")}},
      {2, {FindAdvanced("C")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    auto& wrapper = Wrap<ParameterFloatT<ParameterBase>>(c.index);
    style->log->repainted.clear();
    wrapper.NotifyValueChanged();
    EXPECT_EQ(style->log->repainted, c.repainted);
  }
  style->log->repainted.clear();
  Wrap<ParameterGroupT<ParameterBase>>(3).NotifyValueChanged();
  EXPECT_TRUE(style->log->Repainted(panel));
  EXPECT_TRUE(style->log->Repainted(window));
  // A refresh follows the host: the panel has no change of its own to react to.
  EXPECT_TRUE(recording->changed.empty());
}

TEST_F(WrapperPanelTest, TheEnvelopeEditorsHandOutTheirChangeEventAndOtherControlsNone) {
  using S = MWrapperEditorServices;
  S& services = *S::Installed();
  MADSR model;
  auto* adsr = new MADSREditor(root.get(), MString("adsr"), MADSRReference::Link(model), 0, false, false);
  auto* envelope = new MEnvelopeEditorControl(root.get(), MString("envelope"), nullptr);
  auto* plain = new MControl(root.get(), MString("plain"));
  for (MControl* editor : {static_cast<MControl*>(adsr), static_cast<MControl*>(envelope)}) {
    EXPECT_EQ(services.GetEditorEvent(editor, S::EditorChanged), &editor->changed);
    EXPECT_EQ(services.GetEditorEvent(editor, S::TransformationsChanged), nullptr);
    EXPECT_EQ(services.GetItemEvent(editor, S::StepValueChanged), nullptr);
  }
  EXPECT_EQ(services.GetEditorEvent(plain, S::EditorChanged), nullptr);
  // A graph wrapper's object is the graph's preset interface.
  MEnvelopeGraph graph;
  EXPECT_EQ(services.GetEnvelopeGraphEvent(static_cast<MEnvelopePresetBase*>(&graph)), &graph.OnChange);
}

TEST_F(WrapperPanelTest, TheSignalGeneratorEditorHandsOutItsEventsByKind) {
  using S = MWrapperEditorServices;
  S& services = *S::Installed();
  MSignalGenerator generator;
  MSignalGeneratorReference reference(generator);
  auto* editor = new MSignalGeneratorEditor(root.get(), MString("signaleditor"), reference, 0, 0);
  struct Notify {
    S::EditorEvent kind;
    int32_t notify;  // 1 .. 5
  };
  // Every edit the editor announces goes to the host, not only its rows'.
  EXPECT_EQ(services.GetEditorEvent(editor, S::EditorChanged), &editor->changed);
  for (const Notify& n :
       {Notify{S::PhaseChanged, 2}, Notify{S::TransformationsChanged, 3}, Notify{S::HarmonicsGeneratorChanged, 5}})
    EXPECT_EQ(services.GetEditorEvent(editor, n.kind), &editor->notify[size_t(n.notify - 1)]) << n.kind;
  struct Item {
    S::ItemEvent kind;
    int32_t item;  // 1 .. 6
  };
  for (const Item& i :
       {Item{S::StepValueChanged, 1}, Item{S::StepTypeChanged, 2}, Item{S::ShapeHarmonicLevelChanged, 3},
        Item{S::ShapeHarmonicPhaseChanged, 4}, Item{S::HarmonicLevelChanged, 5}, Item{S::HarmonicPhaseChanged, 6}})
    EXPECT_EQ(services.GetItemEvent(editor, i.kind), &editor->item[size_t(i.item - 1)]) << i.kind;

  // A refresh brings the editor up to the generator.
  generator.ShapePosition = 11.0;
  services.RefreshEditor(editor);
  EXPECT_DOUBLE_EQ(editor->shape, 11.0);
  for (S::View view : {S::GeneratorView, S::StepSequencerView, S::HarmonicsView})
    services.UpdateEditorView(editor, view);
  delete editor;
}

}  // namespace
