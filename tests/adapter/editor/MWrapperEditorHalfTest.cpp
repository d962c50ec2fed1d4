// The automation wrappers reach the parameter panel and its advanced panel
// through the installed editor services: a value wrapper refreshes its
// parameter's controls, a group wrapper the whole panels; the shape
// editors' services answer as if none were open.

#include "adapter/ParameterMainBase.h"
#include "adapter/editor/MWrapperEditorHalf.h"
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
  MPluginParameters* shown = nullptr;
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

TEST_F(WrapperPanelTest, TheShapeEditorsHaveNoEventsYet) {
  MWrapperEditorServices& services = *MWrapperEditorServices::Installed();
  MControl editor(root.get(), MString("editor"));
  EXPECT_EQ(services.GetEditorEvent(&editor, MWrapperEditorServices::EditorChanged), nullptr);
  EXPECT_EQ(services.GetItemEvent(&editor, MWrapperEditorServices::StepValueChanged), nullptr);
  EXPECT_EQ(services.GetEnvelopeGraphEvent(&editor), nullptr);
}

}  // namespace
