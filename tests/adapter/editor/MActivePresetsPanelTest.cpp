// The compact editor of a plug-in with active presets: the top panel's
// list, its edit switch in the panel and in the caption, the meters row and
// the panel of the named multiparameters, on the off-screen backend.

#include "adapter/editor/AdapterEditorFixture.h"
#include "adapter/editor/MActivePresetsPanel.h"
#include "controls/arrange/MSelector.h"
#include "controls/buttons/MButton.h"
#include "controls/content/MColorBox.h"
#include "controls/values/MKnob.h"
#include "richtext/MSTML.h"
#include "richtext/MSTMLDump.h"
#include "streams/xml/MXMLItem.h"

#include <string>
#include <vector>

namespace {

using namespace vellisant::test;
using EffectAdapter = MAudioEffectPluginToAudioPluginAdapter;
using Mode = MMultiParameter::Mode;

std::string U8(const MString& text) { return ToUTF8String(text); }

// A preset body as the active presets file holds it: the hexadecimal text
// of a zlib stream of a settings document.
MString Body(int32_t synchronizePhase) {
  MXMLItem preset("settings");
  preset.SetIntAttribute("SynchronizePhase", synchronizePhase);
  MXMLItem holder("preset");
  holder.StoreDocumentAsHex(preset, true);
  return holder.GetValue();
}

class ActivePresetsPanelTest : public AdapterEditorFixture {
 protected:
  void AddPresets(int32_t count) {
    for (int32_t i = 0; i < count; ++i)
      adapter->activePresets.Add(MAttribute(MString("Preset ") + MString::FromInteger(i + 1), Body(i % 2)));
  }
  MActivePresetsPanel& Open() {
    OpenEditor();
    auto* panel = dynamic_cast<MActivePresetsPanel*>(adapter->topPanel);
    EXPECT_NE(panel, nullptr);
    return *panel;
  }
  void Name(int32_t index, const char* name, const char* group = "", Mode mode = Mode::Normal) {
    MMultiParameter& mp = adapter->multiParameters[index];
    mp.name = MString(name);
    mp.group = MString(group);
    mp.mode = uint32_t(mode);
  }

  // The editors container as text: "(a,b)" a row of controls by name,
  // "G{...}" a group panel captioned G, "|" a spacer, "NoEditor" the note.
  static std::string Describe(MControl& control) {
    std::string text;
    for (int32_t i = 0; i < control.children.GetCount(); ++i) {
      auto* child = static_cast<MControl*>(control.children.GetAt(i));
      const std::string id = U8(child->id);
      if (id == "spacer") {
        text += "|";
      } else if (id == "NoEditor") {
        text += id;
      } else if (!id.empty() && id.find_first_not_of("0123456789") == std::string::npos) {
        // A row: a container without a name of its own.
        std::string row;
        for (int32_t k = 0; k < child->children.GetCount(); ++k)
          row += (k > 0 ? "," : "") + U8(child->children.GetAt(k)->id);
        text += "(" + row + ")";
      } else {
        text += U8(child->caption) + "{" + Describe(*child) + "}";
      }
    }
    return text;
  }
  static std::vector<std::string> MeterRow(MActivePresetsPanel& panel) {
    std::vector<std::string> row;
    for (int32_t i = 0; i < panel.metersPanel->children.GetCount(); ++i) {
      auto* child = static_cast<MControl*>(panel.metersPanel->children.GetAt(i));
      if (dynamic_cast<MTopPanelPeakMeter::AxisdBLogarithmic*>(child) != nullptr)
        row.push_back("log axis");
      else if (dynamic_cast<MTopPanelPeakMeter::AxisdB*>(child) != nullptr)
        row.push_back("axis");
      else if (U8(child->id) != "Spacer")
        row.push_back(U8(child->id));
    }
    return row;
  }
};

TEST_F(ActivePresetsPanelTest, ThePresetListChoosesAndLoadsAndReturnsToTheCompactPanel) {
  AddPresets(3);
  adapter->currentActivePreset = 0;
  MActivePresetsPanel& panel = Open();
  MAudioPlugin::MEditor* editor = GetPluginEditor(*adapter);
  EXPECT_EQ(adapter->toolbarBody, panel.editorContainer);
  EXPECT_EQ(U8(panel.editorContainer->id), "ActivePresetsEditor");
  ASSERT_EQ(panel.selector->items.GetCount(), 3);
  EXPECT_NE(panel.selector->options & MSelector::kVertical, 0);
  EXPECT_EQ(panel.selector->GetSelected(), 0);
  EXPECT_NE(Button(*editor, "EditButton"), nullptr);

  panel.selector->SetSelected(MValueLink<int32_t>::Holding(1), false);
  MOnNotifyParams params;
  panel.OnActivePresetSelected(params);
  EXPECT_EQ(adapter->currentActivePreset, 1);
  EXPECT_EQ(panel.selector->GetSelected(), 1);
  EXPECT_EQ(adapter->effectState.rampState.synchronizePhase.Load(), 1);
  EXPECT_TRUE(panel.flags.visible);
  EXPECT_FALSE(panel.editorContainer->flags.visible);
}

TEST_F(ActivePresetsPanelTest, APresetNameIsShownAsTextNotAsMarkUp) {
  adapter->activePresets.Add(MAttribute(MString("<b>bold</b>"), Body(0)));
  MActivePresetsPanel& panel = Open();
  ASSERT_EQ(panel.selector->items.GetCount(), 1);
  MSTML* document = panel.selector->items.GetAt(0).GetData().GetSTML();
  ASSERT_NE(document, nullptr);
  const std::string dump = DumpSTML(*document);
  EXPECT_NE(dump.find("<b>bold</b>"), std::string::npos) << dump;
}

TEST_F(ActivePresetsPanelTest, EitherEditButtonSwitchesToTheFullEditorAndBack) {
  AddPresets(2);
  Name(0, "Depth");
  MActivePresetsPanel& panel = Open();
  MAudioPlugin::MEditor* editor = GetPluginEditor(*adapter);
  MCaptionButton* caption = Button(*editor, "EditButton");
  ASSERT_NE(caption, nullptr);
  EXPECT_FALSE(panel.editorContainer->flags.visible);

  Click(*caption);
  EXPECT_TRUE(adapter->activePresetsEdit);
  EXPECT_TRUE(panel.editorContainer->flags.visible);
  EXPECT_FALSE(panel.flags.visible);
  EXPECT_TRUE(panel.editButton->IsSwitched());

  // The panel's own button, as a click toggles it.
  panel.editButton->SetSwitched(false);
  MOnClickParams click;
  panel.OnEditActivePresets(click);
  EXPECT_FALSE(adapter->activePresetsEdit);
  EXPECT_TRUE(panel.flags.visible);
  EXPECT_FALSE(caption->IsSwitchedOn());
  // The knobs were built again.
  EXPECT_NE(panel.panelKnobs[0], nullptr);
  EXPECT_EQ(Describe(*panel.editors), "(Depth)");
}

TEST_F(ActivePresetsPanelTest, TheMeterRowFollowsTheBusesAndTheGainReductionFlag) {
  AddPresets(1);
  {
    MActivePresetsPanel& panel = Open();
    EXPECT_EQ(MeterRow(panel), (std::vector<std::string>{"axis", "In", "Out", "axis"}));
    EXPECT_EQ(adapter->meters[EffectAdapter::InputMeter], panel.meterItems[EffectAdapter::InputMeter]);
    EXPECT_EQ(adapter->meters[EffectAdapter::GainMeter], nullptr);
    adapter->DestroyEditor();
    EXPECT_EQ(adapter->topPanel, nullptr);
    EXPECT_EQ(adapter->meters[EffectAdapter::InputMeter], nullptr);
  }
  adapter->gainMeterFollowsGains = true;
  MActivePresetsPanel& panel = Open();
  EXPECT_EQ(MeterRow(panel), (std::vector<std::string>{"log axis", "R", "axis", "In", "Out"}));
}

TEST_F(ActivePresetsPanelTest, TheChannelWindowStaysInsideTheProcessedChannels) {
  AddPresets(1);
  adapter->meterFirst = 5;
  MActivePresetsPanel& panel = Open();
  const int32_t count = adapter->GetProcessChannelCount();
  ASSERT_LT(count, 8);
  EXPECT_EQ(adapter->meterFirst, 0);
  EXPECT_EQ(adapter->meterShown, count);
  MTopPanelPeakMeter::Item& in = *panel.meterItems[EffectAdapter::InputMeter];
  EXPECT_EQ(in.GetShownChannels(), count);
  for (int32_t c = 0; c < 8; ++c) EXPECT_EQ(in.bars[c]->flags.visible, c < count) << c;
}

TEST_F(ActivePresetsPanelTest, TheNamedMultiParametersAreGroupedIntoRows) {
  struct Case {
    const char* name;
    std::vector<std::vector<const char*>> parameters;  // name, group per index
    std::string expected;
  };
  const Case cases[] = {
      {"four without groups", {{"A", ""}, {"B", ""}, {"C", ""}, {"D", ""}}, "(A,B)(C,D)"},
      {"four of one group", {{"A", "g"}, {"B", "g"}, {"C", "g"}, {"D", "g"}}, "g{(A,B,C)(D)}"},
      {"empty and starred names", {{"", ""}, {"A", ""}, {"*B", ""}, {"C", ""}}, "(A,C)"},
      {"groups by case", {{"X", "b"}, {"Y", "A"}, {"Z", "a"}}, "A{(Y,Z)}|b{(X)}"},
      {"none named", {}, "NoEditor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int32_t i = 0; i < EffectAdapter::kMultiParameterCount; ++i) Name(i, "");
    for (size_t i = 0; i < c.parameters.size(); ++i) Name(int32_t(i), c.parameters[i][0], c.parameters[i][1]);
    adapter->activePresets.Clear();
    AddPresets(1);
    MActivePresetsPanel& panel = Open();
    EXPECT_EQ(Describe(*panel.editors), c.expected);
    EXPECT_FALSE(panel.imageBox->flags.visible);
    adapter->DestroyEditor();
  }
}

TEST_F(ActivePresetsPanelTest, SwitchModesGetASwitchButtonAndTheKnobDrivesItsMultiParameter) {
  AddPresets(1);
  Name(0, "Gate", "", Mode::Trigger);
  Name(1, "Amount");
  adapter->multiParameters[0].valueRecord.asFloat.value = 1.0;
  MActivePresetsPanel& panel = Open();
  MButton* gate = panel.panelSwitches[0];
  ASSERT_NE(gate, nullptr);
  EXPECT_EQ(panel.panelKnobs[0], nullptr);
  EXPECT_EQ(gate->minimalClientSize.x, 120);
  EXPECT_EQ(gate->minimalClientSize.y, 80);
  EXPECT_FALSE(gate->IsSwitched());

  auto* knob = dynamic_cast<MRotator*>(panel.panelKnobs[1]);
  ASSERT_NE(knob, nullptr);
  ASSERT_NE(knob->GetValue(), nullptr);
  knob->GetValue()->SetNormalized(0.25);
  EXPECT_DOUBLE_EQ(adapter->multiParameters[1].valueRecord.asFloat.value.Load(), 0.25);
}

}  // namespace
