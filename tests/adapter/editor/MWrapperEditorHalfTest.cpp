// The automation wrappers reach the parameter panel through the installed
// editor services: a value wrapper refreshes its parameter's control, a
// group wrapper the whole panel; the shape editors' services answer as if
// none were open.

#include "adapter/ParameterMainBase.h"
#include "adapter/editor/MWrapperEditorHalf.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/editor/ParameterPanelFixture.h"

#include <gtest/gtest.h>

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

TEST_F(WrapperPanelTest, TheShapeEditorsHaveNoEventsYet) {
  MWrapperEditorServices& services = *MWrapperEditorServices::Installed();
  MControl editor(root.get(), MString("editor"));
  EXPECT_EQ(services.GetEditorEvent(&editor, MWrapperEditorServices::EditorChanged), nullptr);
  EXPECT_EQ(services.GetItemEvent(&editor, MWrapperEditorServices::StepValueChanged), nullptr);
  EXPECT_EQ(services.GetEnvelopeGraphEvent(&editor), nullptr);
}

}  // namespace
