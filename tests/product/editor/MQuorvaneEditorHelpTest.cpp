// F1 over the product's editor as the product installs it, on the off-screen
// backend with its own style: every control of the header, of the band
// panel and of the right column shows its help, with the band panel in
// either of its modes.

#include "adapter/editor/MAdapterEditorContentsHalf.h"
#include "adapter/editor/MWrapperEditorHalf.h"
#include "controls/buttons/MButton.h"
#include "controls/buttons/MCaptionButton.h"
#include "controls/core/MControlDialogs.h"
#include "display/offscreen/offscreen_backend.h"
#include "effect/OndrelAudioEffectPlugin.h"
#include "graphics/base/MInputEvent.h"
#include "graphics/base/MVirtualKeys.h"
#include "help/MContextHelp.h"
#include "multiband/editor/MMultiBandBandEditorHalf.h"
#include "multiband/editor/MMultiBandEditorContentsHalf.h"
#include "plugin/editor/MAudioPluginEditor.h"
#include "plugin/editor/MPluginEditorHalf.h"
#include "plugin/editor/MPluginParameters.h"
#include "presets/MPresetStore.h"
#include "presets/editor/MPresetWindowServices.h"
#include "product/MQuorvaneAudioEffectPlugin.h"
#include "product/MStyleConfiguration.h"
#include "product/editor/MQuorvaneEditorHeaderHalf.h"
#include "product/editor/MQuorvaneStyleEditing.h"
#include "streams/MEncoding.h"
#include "streams/module/MModuleInstance.h"
#include "support/TempHome.h"
#include "windowing/MNativeWindowSystem.h"
#include "windowing/MWindows.h"
#include "windowing/MWindowsModule.h"
#include "windowing/styles/MTexturedStyle.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vellisant::test;
using Product = MQuorvaneAudioEffectPlugin;

std::string Text(const MString& text) { return ToUTF8String(text); }

// No style object is passed here, in contrast to tests with a style of their own. The rows below
// look for caption buttons that MTexturedStyle has made.
void MakeTexturedContext(MModule* module) {
  MWindows::CreateInstance(module, nullptr,
                           new MNativeWindowSystem(std::make_unique<vellisant::platform::offscreen_backend>()));
}

// Keeps the control whose help F1 asked for.
class HelpRequests final : public MControlDialogs {
 public:
  // Only the pointer is kept, so an entry is good only as long as the editor that owns the
  // control.
  void ShowHelpWindow(MControl& control) override { asked.push_back(&control); }
  // The other dialogs answer no or do nothing, so none of them can hold up the test by waiting for
  // a user.
  bool AskYesNo(MControl*, const MString&, const MString&) override { return false; }
  void ShowError(MControl*, const MString&, const MString&) override {}
  bool EnterText(MControl*, const MString&, const MString&, MString&) override { return false; }
  std::vector<MControl*> asked;
};

class EditorHelpTest : public TempHome {
 protected:
  // The installers run before the editor is made, because the editor is assembled from what they
  // register. The resource pack is loaded once the module exists.
  void SetUp() override {
    TempHome::SetUp();
    InstallPluginEditor();
    InstallWrapperEditor();
    InstallAdapterEditorContents();
    InstallMultiBandBandEditor();
    InstallMultiBandEditorContents();
    InstallQuorvaneEditorHeader();
    InstallQuorvaneStyle();
    InstallPresetEditor();
    MPluginEditorHalf::SetContextMaker(&MakeTexturedContext);
    // The working directory belongs to the whole process, so it is remembered here and put back in
    // TearDown. Meanwhile relative paths lead into the temporary home.
    savedDirectory_ = std::filesystem::current_path();
    std::filesystem::current_path(Home());
    SetModuleFactory([]() -> MModule* { return new MWindowsModule; });
    MCreateModuleInstance();
    ASSERT_NE(GetModuleInstance(), nullptr);
    GetModuleInstance()->SetName("Vellisant");
    LoadGlobalResourcePack();
    MPresetStore::SetFolder(MString::CreateCopy((Home() + "/presets").c_str()));
    auto* made = new Product;
    const int32_t size[2] = {650, 0};
    made->Initialize(MString("Vellisant"), MString("Quorvane"), &OndrelAudioEffectPluginInterface, size);
    // The update thread is asked to stop and then waited for, so nothing changes the editor behind
    // the test's back.
    made->GetUpdateThread().RequestStop();
    made->GetUpdateThread().WaitForEnd(MSynchronizer::kWaitForever);
    plugin.reset(made);
  }
  void TearDown() override {
    // Comes first, because the installed dialogs are a member of this fixture and must not stay
    // reachable after it.
    SetControlDialogs(previous_);
    GetGlobalEventProcessor().ProcessPendingEvents();
    plugin.reset();
    DeleteModuleInstance();
    if (MWindows::GetInstance() != nullptr) {
      delete MWindows::GetInstance();
      MWindows::SetInstance(nullptr);
    }
    // Left before TempHome takes the directory down, so the process does not stand in a folder
    // that is being removed.
    std::filesystem::current_path(savedDirectory_);
    MPresetStore::SetFolder(MString());
    MPluginEditorHalf::SetContextMaker(nullptr);
    MQuorvaneStyleServices::Installed() = nullptr;
    SetModuleFactory(nullptr);
    TempHome::TearDown();
  }

  // The editor, made anew while one is shown.
  MAudioPlugin::MEditor& OpenEditor() {
    // A shown editor takes the other route, so the later rounds of the test cover rebuilding as
    // well as the first creation.
    EXPECT_TRUE(GetPluginEditor(*plugin) != nullptr ? plugin->RecreateEditor() : plugin->CreateEditor());
    plugin->PrepareEditor();
    MAudioPlugin::MEditor* editor = GetPluginEditor(*plugin);
    // Size first, then layout, then the events that wait: HelpAt aims at the middle of a control,
    // which needs final positions and sizes.
    editor->SetSize(editor->MeasureEditorForHost());
    editor->UpdateWindowLayout();
    GetGlobalEventProcessor().ProcessPendingEvents();
    // In a second call the recorder is already installed. Saving it as the previous one would make
    // TearDown restore a pointer to this fixture.
    if (GetControlDialogs() != &requests) previous_ = GetControlDialogs();
    SetControlDialogs(&requests);
    return *editor;
  }

  // The page F1 over the middle of the control shows; empty when it shows
  // nothing.
  std::string HelpAt(MAudioPlugin::MEditor& editor, MControl& control) {
    // Sends F1 through the whole editor with a pointer position and not to the control itself, so
    // it also checks that the editor finds the right control under that point.
    MInputEvent event;
    event.type = kInputKeyDown;
    event.key = kKeyF1;
    event.x = control.windowPosition.x + control.GetCurrentWidth() / 2;
    event.y = control.windowPosition.y + control.GetCurrentHeight() / 2;
    // Emptied first, so a request from an earlier control cannot pass for this one.
    requests.asked.clear();
    editor.DispatchEvent(event);
    // Differs from the empty result below, so a failure shows whether no help was asked for or the
    // control had no page.
    if (requests.asked.empty()) return "(no request)";
    MString page;
    MControl* described = nullptr;
    if (!ComposeContextHelp(*requests.asked.back(), page, described)) return std::string();
    return Text(page);
  }

  std::unique_ptr<Product> plugin;
  HelpRequests requests;

 private:
  MControlDialogs* previous_ = nullptr;
  std::filesystem::path savedDirectory_;
};

// What F1 over a control must show: a text its page holds.
struct Expected {
  // The place is used only to name the row in a failure. A null control is allowed while the rows
  // are gathered and fails when they are checked.
  std::string where;
  MControl* control;
  std::string text;
};

// Looks at direct children only and gives null when no ID matches. The first match wins.
MControl* Child(MControl& parent, const std::string& id) {
  for (int32_t i = 0; i < parent.children.GetCount(); ++i)
    if (Text(parent.GetChild(i)->GetID()) == id) return parent.GetChild(i);
  return nullptr;
}

// Takes null as not shown, so callers can pass the result of a cast or search unchecked.
bool Shown(MControl* control) {
  return control != nullptr && control->IsEffectivelyVisible() && control->GetCurrentWidth() > 0 &&
         control->GetCurrentHeight() > 0;
}

// The buttons the style made for a control's caption buttons, each with its
// record's help; the help button shows the control's own page.
void CaptionRows(MControl& control, const std::string& where, std::vector<Expected>& rows) {
  MStyle* style = control.GetStyle();
  for (int32_t i = 0; i < control.ownedObjects.GetCount(); ++i) {
    auto* record = dynamic_cast<MCaptionButton*>(control.ownedObjects.GetAt(i));
    if (record == nullptr || (record->flags & MCaptionButton::kVisible) == 0) continue;
    // A visible record without a button still gets a row. Its null control then fails the test,
    // where skipping it would hide the gap.
    auto* button = dynamic_cast<MControl*>(style->GetCaptionButtonControl(control, record));
    rows.push_back({where + " " + Text(record->name), button, Text(record->GetHelp())});
  }
  MTexturedStyle::ControlCaptionInstance* instance = MTexturedStyle::FindCaptionInstance(control);
  MString page;
  MControl* described = nullptr;
  // The result is not checked here: a control without a page leaves the text empty, and the test
  // refuses empty texts.
  ComposeContextHelp(control, page, described);
  rows.push_back(
      {where + " ?", instance != nullptr ? dynamic_cast<MControl*>(instance->helpButton) : nullptr, Text(page)});
}

TEST_F(EditorHelpTest, F1OverEveryControlOfTheHeaderTheBandPanelAndTheColumnShowsItsHelpInBothModes) {
  // Knobs, then Sliders and Knobs again in editors rebuilt while shown.
  for (const int32_t mode : {MAudioPlugin::Knobs, MAudioPlugin::Sliders, MAudioPlugin::Knobs}) {
    SCOPED_TRACE(mode == MAudioPlugin::Knobs ? "knobs" : "sliders");
    // Set before the editor is opened, since the band panel is built for the mode in force at that
    // time.
    plugin->editorMode = mode;
    MAudioPlugin::MEditor& editor = OpenEditor();
    // These rows have fixed texts but no control yet, as the buttons are known only after
    // CaptionRows has run.
    std::vector<Expected> rows = {
        {"header random", nullptr, "<name>Random button</name> generates random settings for the whole plugin."},
        {"header presetbutton", nullptr,
         "<name>Presets button</name> displays a window where you can load and manage "
         "available presets."},
    };
    CaptionRows(editor, "header", rows);
    // Takes over the control from the row of the same name. Each of the two buttons is thus
    // checked twice, against the help of its record and against the fixed text. A row without a
    // partner keeps null and fails below.
    for (Expected& row : rows)
      if (row.control == nullptr)
        for (const Expected& made : rows)
          if (made.where == row.where && made.control != nullptr) row.control = made.control;

    MControl* column = Child(editor, "container");
    ASSERT_NE(column, nullptr);
    const struct {
      const char* id;
      const char* text;
    } columnRows[] = {
        {"upsampling", "<name>Upsampling</name>"},
        {"AGC", "<name>AGC button</name> switches the automatic gain compensation on or off."},
        {"SetAGC", "<name>Set button</name> uses AGC (automatic gain compensation) processor"},
        {"presets", "<name>Presets A to H</name>"},
        {"AH", "<name>A/B button</name> switches between this and previous preset."},
        {"Morph", "opens the morphing pad"},
        {"copy", "<name><img icon=clipboardcopy> button</name> copies current settings to clipboard."},
        {"paste", "<name><img icon=clipboardpaste> button</name> pastes settings from clipboard into current preset."},
    };
    // A part missing from the column gives a null control here and is reported by its name in the
    // loop at the end.
    for (const auto& row : columnRows)
      rows.push_back({std::string("column ") + row.id, Child(*column, row.id), row.text});

    auto* panel = dynamic_cast<MPluginParameters*>(plugin->BandPanel(0));
    ASSERT_NE(panel, nullptr);
    CaptionRows(*panel, "band panel", rows);
    const MAudioEffectPlugin& effect = *plugin->GetBandEffect(0);
    for (int32_t i = 0; i < effect.info.parameterCount; ++i) {
      const MPluginParameter& record = effect.info.parameters[i];
      MControl* control = panel->GetParameterControl(i);
      // Parameters that the current mode does not show, and those without help of their own, are
      // passed over.
      if (!Shown(control) || record.help.IsEmpty()) continue;
      const std::string where = "band " + Text(record.name);
      // A group has no help row of its own: its caption buttons and its help button are checked
      // instead.
      if (record.type == MPluginParameter::TypeGroup) {
        CaptionRows(*control, where, rows);
        continue;
      }
      rows.push_back({where, control, Text(record.help)});
      // The label beside a control is a control of its own, so F1 over it has to lead to the same
      // help.
      if (auto* label = dynamic_cast<MControl*>(control->linkedControl); Shown(label))
        rows.push_back({where + " label", label, Text(record.help)});
    }

    for (const Expected& row : rows) {
      SCOPED_TRACE(row.where);
      // A missing or hidden control ends the test here, since HelpAt would dereference it. The
      // trace names the row.
      ASSERT_TRUE(Shown(row.control));
      // An empty text is found in any page, so without this line a missing help text would pass
      // the search below.
      EXPECT_FALSE(row.text.empty());
      const std::string page = HelpAt(editor, *row.control);
      EXPECT_NE(page.find(row.text), std::string::npos) << page;
    }
  }
}

}  // namespace
