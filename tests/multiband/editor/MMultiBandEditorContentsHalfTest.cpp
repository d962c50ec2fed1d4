// The multiband editor body as the product installs it, on the off-screen
// backend with the six-band plug-in: the minimal width, the meters' channel
// window and their link to the audio path, the 0 % and 100 % pair, the
// collapsible area, the global controls by editor mode and their binding,
// and the band panels' commands (copy, paste, random, reset) with their
// presets, answered by a script as the user would.

#include "adapter/editor/AdapterEditorFixture.h"
#include "adapter/editor/MModulatorButtons.h"
#include "adapter/editor/MWrapperEditorHalf.h"
#include "controls/buttons/MButton.h"
#include "controls/buttons/MCaptionButton.h"
#include "controls/buttons/MCheckBox.h"
#include "controls/content/MControlContent.h"
#include "controls/values/MControlValue.h"
#include "dialogs/DialogFixture.h"
#include "dialogs/MMessageDialogWindow.h"
#include "editors/graph/MGraphEditor.h"
#include "effect/OndrelAudioEffectPlugin.h"
#include "foundation/threads/MControlInvalidator.h"
#include "foundation/threads/MRandom.h"
#include "lists/MMenu.h"
#include "multiband/MAudioEffectPluginToAudioPluginMultiBandAdapter.h"
#include "multiband/editor/MMultiBandBandEditorHalf.h"
#include "multiband/editor/MMultiBandEditorContentsHalf.h"
#include "multiband/editor/MPluginParametersExtMB.h"
#include "plugin/MAudioPluginAdapter.h"
#include "plugin/editor/MAudioPluginEditor.h"
#include "plugin/editor/MPluginEditorHalf.h"
#include "presets/MPresetPacking.h"
#include "presets/MPresetStore.h"
#include "streams/MEncoding.h"
#include "streams/MStdFileStream.h"
#include "streams/module/MModuleInstance.h"
#include "streams/xml/MClipboard.h"
#include "streams/xml/MXMLItem.h"
#include "support/TempHome.h"
#include "windowing/MWindows.h"
#include "windowing/MWindowsModule.h"
#include "windowing/layout/MLayout.h"
#include "windowing/layout/MLayoutGrid.h"
#include "windowing/layout/MLayoutSide.h"
#include "windowing/styles/MTexturedStyle.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace vellisant::test;
using MultiBandAdapter = MAudioEffectPluginToAudioPluginMultiBandAdapter;
using Half = MMultiBandEditorContentsHalf;
using Panel = MPluginParametersExtMB;

// Width and height in pixels as Initialize gets them. 650 lies above the 580 floor that
// TheMinimalWidthIsRaisedTo580 checks, so the floor does not act unless a test sets a smaller
// width itself.
const int32_t kEditorSize[2] = {650, 0};

// The window system of the context made last. It is borrowed here: MWindows is created with it,
// and TearDown sets the pointer to null once that instance is deleted. It stays null until an
// editor context is made, so Answer and the pumping loops need an open editor.
DialogWindowSystem* gSystem = nullptr;

// The backend arrives as a raw pointer and passes at once into the unique_ptr that
// DialogWindowSystem takes, so nothing in this function frees it.
void MakeContext(MModule* module) {
  auto* backend = MakeDesktopBackend();
  gSystem = new DialogWindowSystem(std::unique_ptr<vellisant::platform::window_backend>(backend));
  MWindows::CreateInstance(module, new TestStyle, gSystem);
}

// In the build's default style: the sizes a user sees.
void MakeStyledContext(MModule* module) {
  auto* backend = MakeDesktopBackend();
  gSystem = new DialogWindowSystem(std::unique_ptr<vellisant::platform::window_backend>(backend));
  auto* style = new MTexturedStyle;
  // The style is filled from the file before MWindows receives it, so the first window measured
  // already uses the loaded sizes.
  MStdFileStream file(MString(VELLISANT_STYLE_FILE), MStdFileStream::kRead);
  style->Load(file);
  MWindows::CreateInstance(module, style, gSystem);
}

// What an effect saves, as "name=value" lines.
std::vector<std::string> State(MAudioEffectPlugin& effect) {
  // The item's name plays no part in the result, and neither would child items: two states are
  // equal when the same attributes come in the same order with the same text. That makes the
  // comparison as exact as the saved form, not as the values in memory.
  MXMLItem state{MString("e")};
  effect.Save(state);
  std::vector<std::string> lines;
  for (int32_t i = 0; i < state.GetAttributeCount(); ++i)
    lines.push_back(Text(state.GetAttributeAt(i).name) + "=" + Text(state.GetAttributeAt(i).value));
  return lines;
}

// Goes through the saved form, so the target ends with values as a preset would hold them. Passing
// one effect as both arguments is useful too: it rounds the effect to what its own saved text can
// express.
void LoadState(MAudioEffectPlugin& effect, MAudioEffectPlugin& from) {
  MXMLItem state{MString("e")};
  from.Save(state);
  effect.Load(state);
}

// Searches the owned objects, not the children, and skips whatever is not a caption button. The
// order is that of ownership, which the test of the band panels compares name by name.
std::vector<MCaptionButton*> Buttons(MControl& control) {
  std::vector<MCaptionButton*> buttons;
  for (int32_t i = 0; i < control.ownedObjects.GetCount(); ++i)
    if (auto* b = dynamic_cast<MCaptionButton*>(control.ownedObjects.GetAt(i))) buttons.push_back(b);
  return buttons;
}
// The first button of that name, or null when none has it, so callers assert on the result before
// they click.
MCaptionButton* Button(MControl& control, const char* name) {
  for (MCaptionButton* b : Buttons(control))
    if (Text(b->name) == name) return b;
  return nullptr;
}
// A click as the caption delivers it: the button's new state first, then
// the handlers.
void Click(MCaptionButton& button) {
  // A button that cannot be switched keeps its state and just fires its handlers.
  if (button.IsSwitchable()) button.SetSwitchedOn(!button.IsSwitchedOn());
  button.onClick.Fire(MOnItemParams<MCaptionButton*>{nullptr, nullptr, &button});
}
// Direct children only, in child order; tests that use GetChild with a fixed index rely on that
// order.
std::vector<std::string> ChildIds(const MControl& control) {
  std::vector<std::string> ids;
  for (int32_t i = 0; i < control.children.GetCount(); ++i) ids.push_back(Text(control.children.GetAt(i)->GetID()));
  return ids;
}

std::vector<std::string> Ids(const MLayout& layout) {
  std::vector<std::string> ids;
  for (int32_t i = 0; i < layout.GetControlCount(); ++i) ids.push_back(Text(layout.GetControlAt(i)->GetID()));
  return ids;
}

// Each test gets its own temporary home, module instance and multiband plug-in, with three bands
// in use out of six. The editor is not opened in SetUp, so a test can first change the context
// maker, the channels, the editor mode or the host adapter, which take effect at opening.
class MultiBandEditorTest : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    // The three editor parts are installed and the module factory is set before the module
    // instance is created and the plug-in initialised, since CreateEditor later depends on them.
    InstallPluginEditor();
    InstallWrapperEditor();
    InstallMultiBandEditorContents();
    SetModuleFactory([]() -> MModule* { return new MWindowsModule; });
    MCreateModuleInstance();
    ASSERT_NE(GetModuleInstance(), nullptr);
    GetModuleInstance()->SetName("Vellisant");
    // This registers the maker without running it. A test that needs real control sizes puts
    // MakeStyledContext in its place before its first OpenEditor.
    MPluginEditorHalf::SetContextMaker(&MakeContext);
    // Preset files land inside the temporary home, so one test's presets cannot turn up in another
    // test's lists.
    MPresetStore::SetFolder(MString::CreateCopy((Home() + "/presets").c_str()));
    plugin = std::make_unique<MultiBandAdapter>();
    plugin->Initialize("Vellisant", "Quorvane", &OndrelAudioEffectPluginInterface, kEditorSize);
    // Sample rate and channels come before InitProcessing, which prepares the audio path for them.
    // A test that changes the channels later has to call InitProcessing again.
    plugin->SetSampleRate(48000.0);
    plugin->SetChannels(2, 2);
    plugin->InitProcessing();
  }
  void TearDown() override {
    // Events still queued may refer to the plug-in or its controls, so they run while both exist.
    // After that the plug-in goes before the module and the windows it was using.
    Deliver();
    plugin.reset();
    // The provider is a member of this fixture, so the static pointer to it is cleared before the
    // fixture is destroyed.
    MClipboard::SetProvider(nullptr);
    DeleteModuleInstance();
    // Null when the test never had a context made, for instance because it opened no editor.
    if (MWindows::GetInstance() != nullptr) {
      delete MWindows::GetInstance();
      MWindows::SetInstance(nullptr);
    }
    gSystem = nullptr;
    MPresetStore::SetFolder(MString());
    MPluginEditorHalf::SetContextMaker(nullptr);
    SetModuleFactory(nullptr);
    TempHome::TearDown();
  }

  // Uses EXPECT because gtest's ASSERT macros cannot return from a function with a result; callers
  // check the pointer instead. The clipboard provider is set after CreateEditor, so the in-memory
  // clipboard is the one in force whatever the creation did.
  MAudioPlugin::MEditor* OpenEditor() {
    EXPECT_TRUE(plugin->CreateEditor());
    MClipboard::SetProvider(&clipboard);
    return GetPluginEditor(*plugin);
  }
  // Looks the contents up anew on each call and dereferences the cast unchecked, so the contents
  // must have been created. They can still be reached after DestroyEditor, when the panels are
  // gone: the preset mixing test depends on that.
  Half& Body() { return *dynamic_cast<Half*>(plugin->GetEditorContents()); }
  Panel& PanelOf(int32_t band) { return *Body().panels[band]; }
  MMultiBandBands& Bands() { return plugin->GetBands(); }
  MAudioEffectPlugin& Effect(int32_t band) { return *plugin->GetBandEffect(band); }
  // Runs the queued events on the calling thread. Effects of a click or a PostNotify are checked
  // after this call, because their notifications are posted and not delivered on the spot.
  static void Deliver() { GetGlobalEventProcessor().ProcessPendingEvents(); }

  // Answers the next question: Yes or No, the never-again box ticked.
  void Answer(bool yes, bool tick) {
    // Call this before the command that asks. The command must have its answer by the time it
    // returns, so the reply has to be waiting when the dialog comes up. Yes and tick are copied
    // into the closure because it runs after this function's arguments are gone.
    script.Post([yes, tick] {
      auto* dialog = dynamic_cast<MMessageDialogWindow*>(gSystem->GetForegroundControl());
      if (dialog == nullptr) {
        ADD_FAILURE() << "no question in the foreground";
        return;
      }
      for (MControlBase* child : dialog->children)
        if (child->GetID() == MString("NeverAgain") && tick) dynamic_cast<MCheckBox*>(child)->Toggle(0, 0);
      // Button 0 is Yes and button 1 is No. The box is ticked before this click, since the click
      // answers the question.
      dialog->buttons[yes ? 0 : 1]->Click(0, 0);
    });
    gSystem->SendForceExecuteEvents();
  }
  // The solo flags as "010": the sign that OnGlobalChange recomputed them.
  std::string Solos() {
    std::string text;
    // One digit for each band in use, lowest band first: with three bands, "100" means that band 1
    // alone is soloed.
    for (int32_t b = 0; b < Bands().GetBandCount(); ++b) text += Bands().solo[b] != 0 ? "1" : "0";
    return text;
  }
  // Mutes every band but the first behind the band set's back: only a
  // global change turns band 1 into the soloed one.
  void StaleSolo() {
    // Traced with three bands: the mutes become 0, 1, 1 while the solo flags stay "000", since
    // nothing has recomputed them. Once OnGlobalChange runs, the one unmuted band counts as soloed
    // and Solos gives "100". A test that sees "100" after a command knows that the command
    // refreshed the band set.
    for (int32_t b = 1; b < Bands().GetBandCount(); ++b) Bands().mute[b] = 1;
    // Also the precondition: three bands with no solo set. ASSERT leaves just this helper when it
    // fails, not the test that called it.
    ASSERT_EQ(Solos(), "000");
  }
  // Writes the single effect's presets file: a "Randomizer" folder with
  // `count` presets of random band settings.
  void WriteRandomizerPresets(Panel& panel, int32_t count) {
    // Band 6's effect serves as the scratch source, so its settings are overwritten. With three
    // bands in use it takes no part in the sound, and tests that call this must not compare its
    // state afterwards.
    MXMLItem root(panel.presets.GetRootName());
    auto* folder = new MXMLItem(&root, "Directory");
    folder->SetAttribute("Name", "Randomizer");
    for (int32_t i = 0; i < count; ++i) {
      Effect(5).RandomizeParameters(1.0);
      auto* preset = new MXMLItem(folder, "preset");
      Effect(5).Save(*preset);
      // Save has filled the item with the effect's values; the name joins them as one more
      // attribute, giving "r0", "r1" and so on.
      preset->SetAttribute("name", MString("r") + MString::FromInteger(i));
    }
    MPresetStore::Write(root, panel.presets.GetPresetsFilePath());
  }

  // Members outlive TearDown, which resets the plug-in itself, so the clipboard and the script are
  // still there while the editor and its windows are taken down.
  MMemoryClipboard clipboard;
  Script script;
  std::unique_ptr<MultiBandAdapter> plugin;
};

// --- the body ------------------------------------------------------------------------------

TEST_F(MultiBandEditorTest, TheBodyHoldsTheMultibandAreaTheDriverRowsAndTheBandPanels) {
  MAudioPlugin::MEditor* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  // The order matters beyond this check: the lines below take the driver rows by index 1 and 2,
  // and the collapse test takes the panel container by index 3.
  EXPECT_EQ(ChildIds(*editor),
            (std::vector<std::string>{"MultiBand", "MultiParameters", "LFOs", "PluginParametersContainer"}));
  EXPECT_EQ(plugin->multiParameterButtons, editor->GetChild(1));
  EXPECT_EQ(plugin->modulatorButtons, editor->GetChild(2));
  Half& body = Body();
  EXPECT_EQ(body.bandEditor->GetParent(), body.topPanel);
  // Masks both zoom bits at once, so the check fails if the band editor can be zoomed along either
  // axis.
  EXPECT_EQ(body.bandEditor->options & (MGraphEditor::kZoomX | MGraphEditor::kZoomY), 0);
  EXPECT_EQ(body.bandEditor->GetGraphs().size(), 1u);
  // All six panels are built although three bands are in use, and each is tied to its own band's
  // effect and host. A panel with a neighbour's subject would edit the wrong band without any
  // visible sign.
  for (int32_t b = 0; b < MultiBandAdapter::kMaxBands; ++b) {
    SCOPED_TRACE(b);
    Panel& panel = PanelOf(b);
    EXPECT_EQ(Text(panel.GetID()), "BandParameters" + std::to_string(b + 1));
    EXPECT_EQ(plugin->BandPanel(b), &panel);
    EXPECT_EQ(panel.subject, plugin->GetBandEffect(b));
    EXPECT_EQ(panel.GetHost(), plugin->GetBandHost(b));
    std::vector<std::string> buttons;
    for (MCaptionButton* button : Buttons(panel)) buttons.push_back(Text(button->name));
    EXPECT_EQ(buttons, (std::vector<std::string>{"random", "copy", "paste", "presetbutton", "presetprevious",
                                                 "presetnext", "reset", "link"}));
  }
  // Band 0 is selected and shown; the selection switches the panels.
  EXPECT_EQ(Bands().editedBand.Load(), 0);
  EXPECT_TRUE(PanelOf(0).flags.visible);
  plugin->SelectBand(2);
  EXPECT_TRUE(PanelOf(2).flags.visible);
  EXPECT_FALSE(PanelOf(0).flags.visible);
  // Only the meters of the three bands show.
  for (int32_t b = 0; b < MultiBandAdapter::kMaxBands; ++b)
    EXPECT_EQ(body.meters[MMultiBandMeterGroup::FirstBandMeter + b]->flags.visible, b < 3) << b;
}

TEST_F(MultiBandEditorTest, TheMinimalWidthIsRaisedTo580) {
  // 600 is above the floor and stays; 400 is raised to 580. The raised width must be written back
  // to the plug-in as well as to the editor, or the two would disagree about how narrow the window
  // may get.
  const struct {
    int32_t width;
    int32_t expected;
  } cases[] = {{600, 600}, {400, 580}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    plugin->minimumEditorSize = {c.width, 0};
    MAudioPlugin::MEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(plugin->minimumEditorSize.x, c.expected);
    EXPECT_EQ(editor->minimalClientSize.x, c.expected);
    // The width is applied at opening, so the editor has to go before the next case sets another
    // one.
    plugin->DestroyEditor();
  }
}

TEST_F(MultiBandEditorTest, TheMetersShowAtMostTwoChannelsOfAWindowInsideTheChannels) {
  // Shown is the smaller of the channel count and 2, and the first channel may be at most channels
  // minus shown. Six channels with 5 stored give 6 - 2 = 4, so channels 4 and 5 show; two channels
  // with 1 stored give 0, because a window starting at 1 would reach past the end.
  const struct {
    int32_t channels;
    int32_t storedFirst;
    int32_t shown;
    int32_t first;
  } cases[] = {{1, 0, 1, 0}, {6, 5, 2, 4}, {2, 1, 2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channels);
    // Beyond two channels only the surround mode processes them all.
    plugin->requestedChannelMode = c.channels > 2 ? 7 : 0;
    // Selects the leading channels and deselects the rest, so that the one-channel and two-channel
    // cases leave nothing of the six-channel selection behind.
    for (int32_t k = 0; k < 8; ++k) plugin->requestedSurroundChannels[k] = k < c.channels;
    plugin->SetChannels(c.channels, c.channels);
    plugin->InitProcessing();
    MMultiBandMeterGroup& group = plugin->GetBandProcessor().meters;
    // Written after InitProcessing and before OpenEditor: opening is the step that has to move a
    // stored window back inside the channels.
    group.firstChannel = c.storedFirst;
    ASSERT_NE(OpenEditor(), nullptr);
    for (int32_t slot : {0, 1, 4, 9}) EXPECT_EQ(Body().meters[slot]->GetShownChannels(), c.shown) << slot;
    EXPECT_EQ(group.firstChannel.Load(), c.first);
    EXPECT_EQ(group.meteredChannels.Load(), c.shown);
    plugin->DestroyEditor();
  }
}

TEST_F(MultiBandEditorTest, TheMeterGroupIsFedWhileTheEditorIsOpenAndLetGoWhenItCloses) {
  MMultiBandMeterGroup& group = plugin->GetBandProcessor().meters;
  EXPECT_FALSE(group.IsActive());
  ASSERT_NE(OpenEditor(), nullptr);
  EXPECT_TRUE(group.IsActive());
  EXPECT_NE(group.invalidator, nullptr);
  // The group points straight at the levels inside the body's meter controls and does not own
  // them. The audio path writes through these pointers, which is why closing the editor must set
  // them back to null, as checked below.
  EXPECT_EQ(group.items[MMultiBandMeterGroup::InputMeter], &Body().meters[0]->GetLevels());
  // The band meters lie side by side: the sixth band at slot 9 puts the first at slot 4.
  EXPECT_EQ(group.BandMeter(5), &Body().meters[9]->GetLevels());
  // A slot may stay empty even while the group is active, so code that walks the items has to
  // expect null among them.
  EXPECT_EQ(group.items[2], nullptr);
  // A block through the plug-in reaches the input meter.
  std::vector<float> left(64, 0.5f), right(64, 0.5f), outLeft(64), outRight(64);
  float* inputs[2] = {left.data(), right.data()};
  float* outputs[2] = {outLeft.data(), outRight.data()};
  plugin->Process(inputs, outputs, 64);
  // A constant 0.5 in both channels has a peak of exactly 0.5, whatever window within the block
  // the meter looks at.
  EXPECT_NEAR(group.items[MMultiBandMeterGroup::InputMeter]->GetPeak(), 0.5, 1e-6);
  // And the output meter gets the block's output.
  float outputPeak = 0.0f;
  for (const std::vector<float>* channel : {&outLeft, &outRight})
    for (float x : *channel) outputPeak = std::max(outputPeak, std::fabs(x));
  ASSERT_NE(group.items[MMultiBandMeterGroup::OutputMeter], nullptr);
  // Guards the next comparison, which would also hold for a silent output and a meter that was
  // never fed, as 0 against 0.
  EXPECT_GT(outputPeak, 0.0f);
  EXPECT_NEAR(group.items[MMultiBandMeterGroup::OutputMeter]->GetPeak(), outputPeak, 1e-6);

  plugin->DestroyEditor();
  EXPECT_FALSE(group.IsActive());
  EXPECT_EQ(group.invalidator, nullptr);
  for (MPeakMeterLevels* item : group.items) EXPECT_EQ(item, nullptr);
  for (int32_t b = 0; b < MultiBandAdapter::kMaxBands; ++b) EXPECT_EQ(plugin->BandPanel(b), nullptr) << b;
  plugin->Process(inputs, outputs, 64);  // feeds nothing that is gone
}

TEST_F(MultiBandEditorTest, TheMetersAreRepaintedWhenWhatTheyShowMovesAndNotOnSilence) {
  MPluginEditorHalf::SetContextMaker(&MakeStyledContext);
  MAudioPlugin::MEditor* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  plugin->PrepareEditor();
  // Measuring lays the editor out, so the meters have real areas to repaint. No host window is
  // attached, and the invalidator can be read all the same.
  editor->MeasureEditorForHost();
  MMultiBandMeterGroup& group = plugin->GetBandProcessor().meters;
  ASSERT_TRUE(group.IsActive());
  ASSERT_NE(group.invalidator, nullptr);
  // The repaint asked for reaches the meters (and leaves the invalidator
  // clean) once its thread has posted it.
  const auto repainted = [&] {
    // At most 400 rounds of 5 ms, about two seconds. The sleep gives the invalidator's thread time
    // to post the repaint, and Deliver then runs it here. It leaves as soon as nothing is dirty
    // and reports whether that state was reached.
    for (int i = 0; i < 400 && !group.invalidator->GetDirty().IsEmpty(); ++i) {
      Deliver();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return group.invalidator->GetDirty().IsEmpty();
  };
  std::vector<float> left(512, 0.0f), right(512, 0.0f), outLeft(512), outRight(512);
  // The arrays point into the vectors, which are refilled later but not resized, so block keeps
  // working and picks up the new samples.
  float* inputs[2] = {left.data(), right.data()};
  float* outputs[2] = {outLeft.data(), outRight.data()};
  const auto block = [&] { plugin->Process(inputs, outputs, 512); };
  // Silence from the start: what the meters show settles at once.
  for (int i = 0; i < 8; ++i) block();
  plugin->ProcessUpdate();
  // Whatever the first update asked to repaint is drained here, so that the loop below starts
  // clean and a dirty area found there can come only from its own silent blocks.
  ASSERT_TRUE(repainted());
  for (int update = 0; update < 5; ++update) {
    for (int i = 0; i < 4; ++i) block();
    plugin->ProcessUpdate();
    EXPECT_TRUE(group.invalidator->GetDirty().IsEmpty()) << update;
  }
  // A signal moves the input meter.
  std::fill(left.begin(), left.end(), 0.5f);
  std::fill(right.begin(), right.end(), 0.5f);
  block();
  plugin->ProcessUpdate();
  // Read with no Deliver in between, since delivering the repaint is what leaves the dirty area
  // empty again.
  EXPECT_FALSE(group.invalidator->GetDirty().IsEmpty());
}

TEST_F(MultiBandEditorTest, TheZeroAndHundredPercentButtonsActAsAPairOfWhichAtMostOneIsOn) {
  ASSERT_NE(OpenEditor(), nullptr);
  MButton* zero = Body().dryWetButtons[0];
  MButton* hundred = Body().dryWetButtons[1];
  ASSERT_NE(zero, nullptr);
  ASSERT_NE(hundred, nullptr);
  const auto click = [&](MButton& button) {
    button.Click(0, 0);
    Deliver();
  };
  const auto state = [&] {
    // Four digits: the band set's 0 % and 100 % flags, then the switched state of the 0 % and 100
    // % buttons. "0101" means 100 % is on in both places; a mismatch such as "0100" would be a
    // flag set without its button following.
    return std::to_string(int(Bands().dryWet0.Load())) + std::to_string(int(Bands().dryWet100.Load())) +
           (zero->IsSwitched() ? "1" : "0") + (hundred->IsSwitched() ? "1" : "0");
  };
  click(*hundred);
  EXPECT_EQ(state(), "0101");
  // Pressing 0 % while 100 % is on must also turn 100 % off. Pressing 0 % once more turns it off
  // without bringing the other back, so neither being on is a valid state.
  click(*zero);
  EXPECT_EQ(state(), "1010");
  click(*zero);
  EXPECT_EQ(state(), "0000");
}

TEST_F(MultiBandEditorTest, CollapsingHidesTheBandEditorAndMetersAndAReopenedEditorShowsThemAgain) {
  MAudioPlugin::MEditor* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  MCaptionButton* collapse = Button(*editor, "CollapseMultiband");
  ASSERT_NE(collapse, nullptr);
  EXPECT_TRUE(collapse->IsSwitchable());
  // The icon turns round while collapsed.
  EXPECT_EQ(collapse->content.GetData().imageNumber, int32_t(MStdIcon::Collapse));
  // The flag says that a second content exists at all, so it is asserted before that content is
  // read.
  ASSERT_NE(collapse->flags & MCaptionButton::kHasSwitchedContent, 0);
  EXPECT_EQ(collapse->GetSwitchedContent().GetData().imageMode, MContentData::kIconImage);
  EXPECT_EQ(collapse->GetSwitchedContent().GetData().imageNumber, int32_t(MStdIcon::Play));
  Click(*collapse);
  EXPECT_TRUE(Body().collapsed);
  EXPECT_FALSE(Body().multiBandArea->flags.visible);
  EXPECT_TRUE(editor->GetChild(3)->flags.visible);  // the band panels stay
  EXPECT_TRUE(PanelOf(0).flags.visible);

  // The collapsed state belongs to one opening of the editor. After reopening, the flag, the area
  // and the button must agree; a button still switched on over a visible area would make the next
  // click do nothing useful.
  plugin->DestroyEditor();
  editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_FALSE(Body().collapsed);
  EXPECT_TRUE(Body().multiBandArea->flags.visible);
  EXPECT_FALSE(Button(*editor, "CollapseMultiband")->IsSwitchedOn());
}

TEST_F(MultiBandEditorTest, TheEditorKeepsItsSizeWhenItsStyleChanges) {
  MPluginEditorHalf::SetContextMaker(&MakeStyledContext);
  MAudioPlugin::MEditor* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  plugin->PrepareEditor();
  // The size reported to the host is the reference. No host resizes anything here, so the editor
  // has to arrive at the same size by its own layout.
  const MVector2DT<int32_t> open = editor->MeasureEditorForHost();
  // As a colour the user picks in the style's settings: every window of
  // the style measured and laid out anew, with nothing shown or hidden.
  MWindows::GetInstance()->UpdateWindowsOfStyle(nullptr);
  EXPECT_EQ(editor->GetCurrentWidth(), open.x);
  EXPECT_EQ(editor->GetCurrentHeight(), open.y);
}

// Records the sizes the editor asks its host for, and grants them.
class SizingHost final : public MAudioPluginAdapter {
 public:
  void SendAutomation(int32_t, double) override {}
  void SendBypassAutomation(bool) override {}
  void GenerateMIDIEvent(int32_t, const uint8_t (&)[4]) override {}
  void ReportLatency() override {}
  bool ChangeEditorSize(const MVector2DT<int32_t>& size) override {
    // Each request is kept, repeats included, so the test can count them. Returning true grants
    // the size, and the editor may then go ahead with it.
    asked.push_back(size);
    return true;
  }
  std::vector<MVector2DT<int32_t>> asked;
};

TEST_F(MultiBandEditorTest, HidingTheMultibandAreaAsksTheHostForTheNewSizeOnce) {
  MPluginEditorHalf::SetContextMaker(&MakeStyledContext);
  SizingHost host;
  plugin->hostAdapter = &host;
  MAudioPlugin::MEditor* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  plugin->PrepareEditor();
  editor->MeasureEditorForHost();
  editor->AttachEditorToHost(0x5a0009);
  plugin->SetEditorOpened(true);
  editor->OpenEditorWindow();
  // Opening may already have asked for a size. Those requests are dropped so that the count starts
  // with the first click.
  host.asked.clear();
  MCaptionButton* collapse = Button(*editor, "CollapseMultiband");
  ASSERT_NE(collapse, nullptr);
  for (int click = 0; click < 2; ++click) {
    Click(*collapse);
    // Exactly one request per click: one after collapsing, two after showing the area again. A
    // second request for the same click, say with a size from halfway through the layout, would
    // break the count.
    ASSERT_EQ(host.asked.size(), size_t(click + 1));
    EXPECT_EQ(host.asked.back(), (MVector2DT<int32_t>{editor->GetCurrentWidth(), editor->GetCurrentHeight()}));
  }
  // The window is closed while the adapter is still set, and the pointer is cleared afterwards
  // because the host is a local of this test.
  plugin->SetEditorOpened(false);
  editor->CloseEditorWindow();
  plugin->hostAdapter = nullptr;
}

TEST_F(MultiBandEditorTest, HidingTheMultibandAreaMakesTheEditorSmallerAndShowingItTallerAgain) {
  MPluginEditorHalf::SetContextMaker(&MakeStyledContext);
  MAudioPlugin::MEditor* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  plugin->PrepareEditor();
  const MVector2DT<int32_t> open = editor->MeasureEditorForHost();
  // Taken while the area is still shown, since this is the height that has to disappear.
  const int32_t area = Body().multiBandArea->GetCurrentHeight();
  ASSERT_GT(area, 0);
  MCaptionButton* collapse = Button(*editor, "CollapseMultiband");
  ASSERT_NE(collapse, nullptr);
  Click(*collapse);
  // No blank band where the area was: the editor loses at least its
  // height, and keeps its width.
  EXPECT_EQ(editor->GetCurrentWidth(), open.x);
  // At most, not equal, because spacing next to the area may go along with it. With an open height
  // of 500 and an area of 200, anything up to 300 passes.
  EXPECT_LE(editor->GetCurrentHeight(), open.y - area);
  Click(*collapse);
  EXPECT_EQ(editor->GetCurrentWidth(), open.x);
  EXPECT_EQ(editor->GetCurrentHeight(), open.y);
}

TEST_F(MultiBandEditorTest, TheGlobalControlsFollowTheEditorMode) {
  // Knobs: one row, the two buttons stacked in their own container.
  plugin->editorMode = 1;
  ASSERT_NE(OpenEditor(), nullptr);
  MControl& top = *Body().topPanel;
  // The global controls sit in the third layout of the top panel, at index 2, in every mode; what
  // differs is the kind of that layout.
  ASSERT_EQ(top.layouts.GetCount(), 3);
  EXPECT_NE(dynamic_cast<MLayoutTop*>(MLayout::LayoutAt(top, 2)), nullptr);
  EXPECT_EQ(
      Ids(*MLayout::LayoutAt(top, 2)),
      (std::vector<std::string>{"DryWet.Editor", "DryWetButtons", "InputGain.Editor", "OutputGain.Editor", "Auto"}));
  // Index 1 is "DryWetButtons" in the list just checked, the container that holds the two buttons
  // in a layout of its own.
  MControlBase* stack = MLayout::LayoutAt(top, 2)->GetControlAt(1);
  EXPECT_NE(dynamic_cast<MLayoutLeft*>(MLayout::LayoutAt(*stack, 0)), nullptr);
  EXPECT_EQ(Ids(*MLayout::LayoutAt(*stack, 0)), (std::vector<std::string>{"drywetb0", "drywetb100"}));
  plugin->DestroyEditor();

  // Sliders and buttons: a grid of four columns in three rows.
  for (int32_t mode : {0, 2}) {
    SCOPED_TRACE(mode);
    plugin->editorMode = mode;
    ASSERT_NE(OpenEditor(), nullptr);
    auto* grid = dynamic_cast<MLayoutGrid*>(MLayout::LayoutAt(*Body().topPanel, 2));
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->GetColumnCount(), 4);
    ASSERT_GE(grid->GetRowCount(), 3);
    // An empty cell reads as "-", so a cell without a control can be compared as text like the
    // others.
    const auto cell = [&](int32_t r, int32_t c) {
      MControlBase* control = grid->GetRow(r).cells[c];
      return control != nullptr ? Text(control->GetID()) : std::string("-");
    };
    EXPECT_EQ(cell(0, 0) + " " + cell(0, 1) + " " + cell(0, 2) + " " + cell(0, 3),
              "DryWet.EditorLabel DryWet.Editor drywetb0 drywetb100");
    EXPECT_EQ(cell(1, 0) + " " + cell(1, 1) + " " + cell(1, 2), "InputGain.EditorLabel InputGain.Editor -");
    // The input gain fills columns 1 to 3, which is why column 2 of its row is empty. In the next
    // row the output gain takes one column and Auto the remaining two, so both rows add up to
    // four.
    EXPECT_EQ(MLayoutGrid::ColumnSpanOf(*grid->GetRow(1).cells[1]), 3);
    EXPECT_EQ(cell(2, 0) + " " + cell(2, 1) + " " + cell(2, 2), "OutputGain.EditorLabel OutputGain.Editor Auto");
    EXPECT_EQ(MLayoutGrid::ColumnSpanOf(*grid->GetRow(2).cells[2]), 2);
    plugin->DestroyEditor();
  }
}

TEST_F(MultiBandEditorTest, AGlobalControlsChangeGoesToTheHost) {
  BypassRecordingHost host;
  plugin->hostAdapter = &host;
  ASSERT_NE(OpenEditor(), nullptr);
  Half& body = Body();
  ASSERT_NE(body.inputGain.control, nullptr);
  ASSERT_NE(body.inputGain.automation, nullptr);
  // The expected 12 dB fits a linear range from -24 to +24: 0.75 * 48 - 24 = 12. The later test
  // with 0.25 gives -12 dB in the same way.
  body.inputGain.value->SetNormalized(0.75);
  EXPECT_DOUBLE_EQ(Bands().inputGain.asFloat.value.Load(), 12.0);
  // Setting the value changes the plug-in's parameter; the notification is what a user's action
  // adds, and the automation is looked for once it is delivered.
  body.inputGain.control->PostNotify();
  Deliver();
  const int32_t index = plugin->FindParameterByExactName(MString("Input gain"));
  ASSERT_GE(index, 0);
  EXPECT_NE(std::find(host.automated.begin(), host.automated.end(), index), host.automated.end());
  plugin->hostAdapter = nullptr;
}

// Records what reaches the host, index and value.
class ValueRecordingHost : public MAudioPluginAdapter {
 public:
  void SendAutomation(int32_t index, double value) override { sent.emplace_back(index, value); }
  void SendBypassAutomation(bool) override {}
  void GenerateMIDIEvent(int32_t, const uint8_t (&)[4]) override {}
  void ReportLatency() override {}
  bool ChangeEditorSize(const MVector2DT<int32_t>&) override { return true; }
  std::vector<std::pair<int32_t, double>> sent;
};

// Every control of every band's panel and the global controls, changed as
// the user would, reach the host as the parameter the host lists under its
// name, with the value the host reads back.
TEST_F(MultiBandEditorTest, EveryBandPanelAndGlobalControlReportsItsOwnParameter) {
  ValueRecordingHost host;
  plugin->hostAdapter = &host;
  ASSERT_NE(OpenEditor(), nullptr);
  // Counts the controls actually exercised. Without it the loops would pass even if no panel
  // offered a single usable control.
  int32_t checked = 0;
  for (int32_t b = 0; b < MultiBandAdapter::kMaxBands; ++b) {
    Panel& panel = PanelOf(b);
    MPluginInfo& info = Effect(b).info;
    const std::string prefix = "Band " + std::to_string(b + 1) + " - ";
    for (int32_t k = 0; k < info.parameterCount; ++k) {
      MControl* control = panel.GetParameterControl(k);
      auto* value = dynamic_cast<MControlValue*>(control);
      auto* check = dynamic_cast<MCheckBox*>(control);
      // Parameters without a control, or with one that is neither a value nor a check box, are
      // passed over. The casts also cover a null control, since dynamic_cast of null gives null.
      if (value == nullptr && check == nullptr) continue;
      const MPluginParameter& record = info.parameters[k];
      // The host's entry: "Band N - <group> - <name>".
      const std::string tail = " - " + Text(record.name);
      std::vector<int32_t> listed;
      for (int32_t i = 0; i < plugin->GetParameterCount(); ++i) {
        const std::string id = Text(plugin->GetParameterID(i));
        // The id must be longer than prefix and tail together, so that a group name remains
        // between them and the substr length below cannot wrap round. The rfind from position 0 is
        // a test for "starts with".
        if (id.size() <= prefix.size() + tail.size() || id.rfind(prefix, 0) != 0) continue;
        if (id.compare(id.size() - tail.size(), tail.size(), tail) != 0) continue;
        const std::string group = id.substr(prefix.size(), id.size() - prefix.size() - tail.size());
        // For a record "Rate", the id "Band 1 - Main - Rate" leaves the group "Main" and counts.
        // "Band 1 - Main - LFO - Rate" would leave "Main - LFO", which means another parameter
        // whose name merely ends the same way, so it is turned down.
        if (group.find(" - ") == std::string::npos) listed.push_back(i);
      }
      // Exactly one match is needed: with none, listed[0] below would read past the end, and with
      // two it would be unclear which index to expect.
      ASSERT_EQ(listed.size(), 1u) << prefix << Text(record.name);
      host.sent.clear();
      if (value != nullptr) {
        // Moves to the far side of the middle so that the value certainly changes: from 0.3 to
        // 0.9, from 0.5 to 0.1. Setting the value it already has might send nothing.
        value->SetNormalizedValue(plugin->GetParameter(listed[0]) < 0.5 ? 0.9 : 0.1);
      } else {
        check->Toggle(0, 0);
      }
      Deliver();
      ASSERT_FALSE(host.sent.empty()) << prefix << Text(record.name);
      EXPECT_EQ(host.sent.back().first, listed[0]) << prefix << Text(record.name);
      // Compared with what the host reads back and not with 0.9 or 0.1, because a parameter may
      // settle on a value near the one requested.
      EXPECT_DOUBLE_EQ(host.sent.back().second, plugin->GetParameter(listed[0])) << prefix << Text(record.name);
      ++checked;
    }
  }
  EXPECT_GT(checked, MultiBandAdapter::kMaxBands);

  // The global controls above the bands.
  Half& body = Body();
  const std::pair<MPluginParameterValue*, const char*> globals[] = {
      {&body.dryWet, "Dry/wet"}, {&body.inputGain, "Input gain"}, {&body.outputGain, "Output gain"}};
  for (const auto& [value, name] : globals) {
    const int32_t listed = plugin->FindParameterByExactName(MString(name));
    ASSERT_GE(listed, 0) << name;
    ASSERT_NE(value->control, nullptr) << name;
    host.sent.clear();
    // Unlike the panel controls above, these go through their bound value, so the notification has
    // to be posted by hand.
    value->value->SetNormalized(plugin->GetParameter(listed) < 0.5 ? 0.9 : 0.1);
    value->control->PostNotify();
    Deliver();
    ASSERT_FALSE(host.sent.empty()) << name;
    EXPECT_EQ(host.sent.back().first, listed) << name;
    EXPECT_DOUBLE_EQ(host.sent.back().second, plugin->GetParameter(listed)) << name;
  }
  plugin->hostAdapter = nullptr;
}

// The host sets the global values from a thread of its own while the
// editor is open: within the update period (100 ms) and its delivery the
// controls show them, and so does an editor opened afterwards.
TEST_F(MultiBandEditorTest, TheGlobalControlsShowTheValuesTheHostSets) {
  ASSERT_NE(OpenEditor(), nullptr);
  Half& body = Body();
  const auto shown = [](const MPluginParameterValue& value) {
    auto* control = dynamic_cast<MControlContent*>(value.control);
    return control != nullptr ? Text(control->GetContent().GetData().GetText()) : std::string("<none>");
  };
  // The value is named by a pointer to member so that the same table works on the body found after
  // reopening as well as on the first one.
  struct Case {
    const char* name;
    MPluginParameterValue Half::*value;
    double set;
    const char* text;
  } cases[] = {
      {"Dry/wet", &Half::dryWet, 0.25, "25.0%"},
      {"Input gain", &Half::inputGain, 0.75, "+12.00 dB"},
      {"Output gain", &Half::outputGain, 0.25, "-12.00 dB"},
  };
  std::thread host([&] {
    for (const Case& c : cases) plugin->SetParameter(plugin->FindParameterByExactName(MString(c.name)), c.set, false);
  });
  // Joined before the wait begins, so the three values are set by then; what remains is for the
  // controls to follow on this thread.
  host.join();
  const auto all = [&] {
    for (const Case& c : cases)
      if (shown(body.*c.value) != c.text) return false;
    return true;
  };
  // Leaves as soon as the three texts match, and gives up after 100 rounds of 10 ms, ten times the
  // update period. Both the window system's messages and the posted events are run, since the
  // update has to pass through them to reach the controls.
  for (int waited = 0; waited < 1000 && !all(); waited += 10) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    gSystem->PumpMessages();
    Deliver();
  }
  for (const Case& c : cases) EXPECT_EQ(shown(body.*c.value), c.text) << c.name;
  plugin->DestroyEditor();
  ASSERT_NE(OpenEditor(), nullptr);
  for (const Case& c : cases) EXPECT_EQ(shown(Body().*c.value), c.text) << c.name << ", reopened";
}

// --- band panel commands -----------------------------------------------------------------

TEST_F(MultiBandEditorTest, CopyAndPasteCarryOneBandsSettingsToAnother) {
  ASSERT_NE(OpenEditor(), nullptr);
  const uint32_t format = MClipboard::RegisterFormat(MString("MAudioPluginSettings"));

  // Without a subject the clipboard keeps what it held.
  MXMLItem held{MString("Other")};
  held.SaveToClipboard(format);
  // With no subject there is nothing to save, and the copy must not replace the clipboard with an
  // empty item. The subject is put back afterwards because the same panel does the real copy
  // below.
  PanelOf(0).subject = nullptr;
  PanelOf(0).CopyBandSettings();
  MXMLItem read{MString()};
  read.LoadFromClipboard(format);
  EXPECT_EQ(Text(read.GetName()), "Other");
  PanelOf(0).subject = &Effect(0);

  Effect(0).RandomizeParameters(1.0);
  ASSERT_NE(State(Effect(0)), State(Effect(1)));
  PanelOf(0).CopyBandSettings();
  read.LoadFromClipboard(format);
  EXPECT_EQ(Text(read.GetName()), "Settings");
  StaleSolo();
  // Besides carrying the settings over, the paste has to refresh the band set: the solo flags made
  // stale just before come out as "100".
  PanelOf(1).PasteBandSettings();
  EXPECT_EQ(State(Effect(1)), State(Effect(0)));
  EXPECT_EQ(Solos(), "100");
}

TEST_F(MultiBandEditorTest, APasteWithoutSettingsDataLeavesTheBandAndStillRefreshes) {
  ASSERT_NE(OpenEditor(), nullptr);
  const std::vector<std::string> before = State(Effect(1));
  const uint32_t format = MClipboard::RegisterFormat(MString("MAudioPluginSettings"));
  const struct {
    const char* what;
    const char* data;  // null: nothing of the format
  } cases[] = {{"no data", nullptr}, {"not XML", "<<<"}};
  // The order of the cases counts: the clipboard is not cleared between them, so the one without
  // data has to run before the one that puts data in.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The length is that of "<<<" without its terminating zero.
    if (c.data != nullptr) clipboard.SetData(format, reinterpret_cast<const uint8_t*>(c.data), 3);
    StaleSolo();
    PanelOf(1).PasteBandSettings();
    EXPECT_EQ(State(Effect(1)), before);
    EXPECT_EQ(Solos(), "100");
    // Takes back what StaleSolo did and has the solo flags recomputed, so that its "000" check
    // holds in the next round.
    for (int32_t b = 0; b < 3; ++b) Bands().mute[b] = 0;
    Bands().OnGlobalChange(true);
  }
}

TEST_F(MultiBandEditorTest, ShiftRandomUndoesOnlyTheLastRandomization) {
  ASSERT_NE(OpenEditor(), nullptr);
  Panel& panel = PanelOf(0);
  const std::vector<std::string> start = State(Effect(0));
  // Before any randomisation Shift changes nothing.
  panel.RandomizeBandSettings(Panel::kKeyShift);
  EXPECT_EQ(State(Effect(0)), start);
  EXPECT_FALSE(panel.IsUndoAvailable());

  panel.RandomizeBandSettings(Panel::kKeyAlt);
  const std::vector<std::string> first = State(Effect(0));
  panel.RandomizeBandSettings(Panel::kKeyAlt);
  ASSERT_NE(State(Effect(0)), first);
  panel.RandomizeBandSettings(Panel::kKeyShift);
  EXPECT_EQ(State(Effect(0)), first);
  // Traced: start, then A, then B; the first Shift goes back from B to A. A second Shift has
  // nothing left to undo, so it stays at A instead of going on to start. With Ctrl held as well,
  // Shift still decides and no small randomisation happens.
  panel.RandomizeBandSettings(Panel::kKeyShift | Panel::kKeyCtrl);
  EXPECT_EQ(State(Effect(0)), first);
}

TEST_F(MultiBandEditorTest, TheModifiersChooseTheRandomization) {
  ASSERT_NE(OpenEditor(), nullptr);
  Panel& panel = PanelOf(0);
  // One preset is too few for a mix, so even the plain click ends in a randomisation that can be
  // reproduced.
  WriteRandomizerPresets(panel, 1);
  const struct {
    const char* what;
    uint8_t keys;
    double amount;
    int32_t folderDraws;  // the mixer's folder choice, before it finds too few presets
  } cases[] = {
      {"Ctrl", Panel::kKeyCtrl, 0.1, 0},
      {"Ctrl+Alt", uint8_t(Panel::kKeyCtrl | Panel::kKeyAlt), 0.1, 0},
      {"Alt", Panel::kKeyAlt, 1.0, 0},
      {"plain, one randomizer preset", 0, 1.0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (uint32_t seed : {1u, 77u, 4096u}) {
      // Both start from the same stored state (stored values keep 12 digits).
      LoadState(Effect(0), Effect(0));
      // Band 5's effect is the reference: it runs the expected randomisation from the same state
      // and seed, and the panel's result must match it exactly.
      LoadState(Effect(4), Effect(0));
      MRandom::SetState(seed);
      // In the plain case the panel uses up one random number choosing the folder before it finds
      // a single preset and falls back. The reference skips that number too; otherwise the two
      // sequences would be one step apart and no value would agree.
      for (int32_t i = 0; i < c.folderDraws; ++i) MRandom::NextState();
      Effect(4).RandomizeParameters(c.amount);
      MRandom::SetState(seed);
      panel.RandomizeBandSettings(c.keys);
      EXPECT_EQ(State(Effect(0)), State(Effect(4))) << seed;
    }
  }
}

TEST_F(MultiBandEditorTest, WithoutRandomizerPresetsAPlainClickAlwaysRandomizesFully) {
  ASSERT_NE(OpenEditor(), nullptr);
  Panel& panel = PanelOf(0);
  for (uint32_t seed : {3u, 12345u}) {
    LoadState(Effect(0), Effect(0));
    LoadState(Effect(4), Effect(0));
    MRandom::SetState(seed);
    // No number is skipped for the reference here: without a randomizer folder there is nothing to
    // choose from, so the panel's first draw already belongs to the full randomisation.
    Effect(4).RandomizeParameters(1.0);
    MRandom::SetState(seed);
    panel.RandomizeBandSettings(0);
    EXPECT_EQ(State(Effect(0)), State(Effect(4))) << seed;
  }
}

TEST_F(MultiBandEditorTest, WithTwoRandomizerPresetsAPlainClickKeepsTheMixAboutHalfTheTime) {
  ASSERT_NE(OpenEditor(), nullptr);
  Panel& panel = PanelOf(0);
  WriteRandomizerPresets(panel, 2);
  int32_t kept = 0;
  const int32_t rounds = 40;
  for (int32_t i = 0; i < rounds; ++i) {
    panel.RandomizeBandSettings(0);
    // A kept mix takes every value from one of the two presets; a full
    // randomisation almost never does.
    MXMLItem root{MString()};
    MPresetItemList list;
    ASSERT_TRUE(panel.presets.ReadPresetList(root, list));
    std::vector<std::string> now = State(Effect(0));
    bool fromPresets = true;
    // Each saved line has to appear word for word in one of the presets. Different lines may come
    // from different presets, which is what a mix produces.
    for (const std::string& line : now) {
      bool found = false;
      for (int32_t p = 0; p < list.GetCount() && !found; ++p) {
        MXMLItem plain{MString()};
        // Stored presets may be packed, so each is unpacked before its attributes can be compared
        // with the plain saved state.
        UnpackPreset(*list[p], plain);
        for (int32_t a = 0; a < plain.GetAttributeCount(); ++a)
          if (Text(plain.GetAttributeAt(a).name) + "=" + Text(plain.GetAttributeAt(a).value) == line) found = true;
      }
      // Lines that begin with "Shape" are left out of the verdict: they may differ from both
      // presets without the mix counting as lost.
      if (!found && line.rfind("Shape", 0) != 0) fromPresets = false;
    }
    if (fromPresets) ++kept;
  }
  // With 40 rounds, rounds / 6 is 6, so 7 to 33 kept mixes pass. The random state is not set here,
  // hence the wide margin: an even chance gives about 20 with a spread near 3, so a chance failure
  // is very unlikely.
  EXPECT_GT(kept, rounds / 6);
  EXPECT_LT(kept, rounds - rounds / 6);
}

TEST_F(MultiBandEditorTest, ResetAsksWhileConfirmationsAreOn) {
  ASSERT_NE(OpenEditor(), nullptr);
  Panel& panel = PanelOf(2);
  Effect(2).RandomizeParameters(1.0);
  const std::vector<std::string> changed = State(Effect(2));
  // An unused band loads the default state to get it in the same text form as the bands, so the
  // reset can be compared line by line.
  Effect(4).Load(*Bands().defaultEffectState);
  const std::vector<std::string> defaults = State(Effect(4));
  ASSERT_NE(changed, defaults);

  plugin->SetConfirmationEnabled(true);
  // No leaves both the band and the confirmation setting alone.
  Answer(false, false);
  panel.ResetBandSettings();
  EXPECT_EQ(State(Effect(2)), changed);
  EXPECT_TRUE(plugin->GetConfirmationEnabled());

  // Yes with the box ticked does three things at once: it resets the band, turns further questions
  // off and refreshes the band set.
  Answer(true, true);
  StaleSolo();
  panel.ResetBandSettings();
  EXPECT_EQ(State(Effect(2)), defaults);
  EXPECT_FALSE(plugin->GetConfirmationEnabled());
  EXPECT_EQ(Solos(), "100");

  // Without confirmations no question is asked.
  Effect(2).RandomizeParameters(1.0);
  // No answer is scripted this time. The call has to come back without one, since nothing would
  // reply to a dialog.
  panel.ResetBandSettings();
  EXPECT_EQ(State(Effect(2)), defaults);
}

TEST_F(MultiBandEditorTest, TheBandPanelsKeepTheSingleEffectsPresets) {
  ASSERT_NE(OpenEditor(), nullptr);
  Panel& panel = PanelOf(1);
  EXPECT_EQ(Text(panel.presets.GetPresetsFileName()), "Ondrelpresets.xml");
  EXPECT_EQ(Text(plugin->pluginPresets.GetPresetsFileName()), "Vellisantpresets.xml");

  // A preset of the single effect loads into the band.
  Effect(5).RandomizeParameters(1.0);
  MXMLItem root(panel.presets.GetRootName());
  auto* preset = new MXMLItem(&root, "preset");
  Effect(5).Save(*preset);
  preset->SetAttribute("name", "p");
  MPresetStore::Write(root, panel.presets.GetPresetsFilePath());
  StaleSolo();
  // The loaded preset becomes the current one, which the resave below relies on. Loading it also
  // refreshes the band set, like a paste.
  ASSERT_TRUE(panel.presets.LoadPresetByIndex(nullptr, 0));
  EXPECT_EQ(State(Effect(1)), State(Effect(5)));
  EXPECT_EQ(Solos(), "100");

  // Saved back into the same file, under its name.
  Effect(1).RandomizeParameters(1.0);
  ASSERT_TRUE(panel.presets.ResaveCurrentPreset(&panel));
  MXMLItem reread{MString()};
  MPresetItemList list;
  ASSERT_TRUE(panel.presets.ReadPresetList(reread, list));
  // Still one entry, so the resave replaced the preset instead of adding a second one beside it.
  ASSERT_EQ(list.GetCount(), 1);
  MXMLItem plain{MString()};
  UnpackPreset(*list[0], plain);
  // Loaded into another band before comparing, because the stored item also carries the preset's
  // name, which an effect's saved state does not list.
  Effect(4).Load(plain);
  EXPECT_EQ(State(Effect(4)), State(Effect(1)));
  // The multiband plug-in has a presets file of its own, and nothing done through a band panel may
  // create it.
  EXPECT_FALSE(std::filesystem::exists(ToUTF8String(plugin->pluginPresets.GetPresetsFilePath())));
}

TEST_F(MultiBandEditorTest, TheSmartRandomizationRandomizesTheActiveBandsThatHavePanels) {
  std::vector<std::vector<std::string>> before;
  for (int32_t b = 0; b < MultiBandAdapter::kMaxBands; ++b) before.push_back(State(Effect(b)));
  // Without the editor no band has a panel, nor presets to mix.
  plugin->GenerateRandomSettingsSmart();
  for (int32_t b = 0; b < MultiBandAdapter::kMaxBands; ++b) EXPECT_EQ(State(Effect(b)), before[size_t(b)]) << b;
  // With it, each of the three bands, and only they, gets new settings
  // (no randomizer presets: fully random).
  ASSERT_NE(OpenEditor(), nullptr);
  // The states taken at the start still serve as the reference, since the call without an editor
  // changed nothing. Bands 1 to 3 must now differ from them and bands 4 to 6 must not.
  plugin->GenerateRandomSettingsSmart();
  for (int32_t b = 0; b < MultiBandAdapter::kMaxBands; ++b)
    EXPECT_EQ(State(Effect(b)) == before[size_t(b)], b >= 3) << b;
}

TEST_F(MultiBandEditorTest, TheSmartRandomizationMixesEachBandsPresetsThroughItsPanel) {
  ASSERT_NE(OpenEditor(), nullptr);
  WriteRandomizerPresets(PanelOf(0), 2);
  // Two presets in the folder give a result of at least 2, while 0 means that nothing was mixed,
  // as for the band index -1 or once the panels are gone.
  EXPECT_GE(Body().MixBandPresets(0), 2);
  EXPECT_EQ(Body().MixBandPresets(-1), 0);
  plugin->DestroyEditor();
  // Without panels there is nothing to mix.
  EXPECT_EQ(Body().MixBandPresets(0), 0);
}

// --- the modulator row -------------------------------------------------------------------

TEST_F(MultiBandEditorTest, TheModulatorRowHoldsTheFourButtonsAndTheMenuButton) {
  ASSERT_NE(OpenEditor(), nullptr);
  auto* row = dynamic_cast<MControl*>(plugin->modulatorButtons);
  ASSERT_NE(row, nullptr);
  // The menu button comes last, at index 4, where the next test picks it up.
  EXPECT_EQ(ChildIds(*row), (std::vector<std::string>{"lfo0", "lfo1", "lfo2", "lfo3", "LFOMenu"}));
  for (int32_t i = 0; i < MultiBandAdapter::kModulatorCount; ++i)
    EXPECT_EQ(plugin->modulatorButtonControls[i], row->GetChild(i));
}

TEST_F(MultiBandEditorTest, RandomizeBandGainsSpreadsBandGainTargetsOverTheModulators) {
  ASSERT_NE(OpenEditor(), nullptr);
  Bands().CreateDefaultBands(3, true);
  // A fixed seed makes the spread the same on each run.
  MRandom::SetState(7);
  auto* button = dynamic_cast<MButton*>(dynamic_cast<MControl*>(plugin->modulatorButtons)->GetChild(4));
  ASSERT_NE(button, nullptr);
  MOnClickParams click;
  click.source = button;
  button->onClick.Fire(click);
  auto* menu = dynamic_cast<MMenu*>(plugin->modulatorsMenu.Get());
  ASSERT_NE(menu, nullptr);
  // Stands in for the user's choice: the value is stored first, because closing the menu as chosen
  // is what acts on it.
  menu->chosenValue = uint64_t(kModulatorsBandGains);
  menu->CloseMenu(MMenu::kChosen);

  std::vector<std::string> names;
  for (MAdapterLFO& m : plugin->modulators) {
    if (m.enabledRecord.asBool.state.Load() == 0) continue;
    for (int32_t j = 0; j < m.GetTargetCount(); ++j) names.push_back(Text(m.GetTarget(j).name));
  }
  // Which modulator gets which band is left to chance, so the names are sorted. What counts is
  // that each of the three gains is targeted exactly once across the enabled modulators.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Band gain 1", "Band gain 2", "Band gain 3"}));
}

}  // namespace

// Every band count, with the editor opened at it or grown to it: the band
// meters, the In and Out meters and both dB scales lie inside the window,
// and the editor keeps its width, also when its style is applied anew.
TEST_F(MultiBandEditorTest, TheMetersAndBothScalesFitTheEditorAtEveryBandCount) {
  MPluginEditorHalf::SetContextMaker(&MakeStyledContext);
  // Checks the horizontal extent only. A control 30 wide at 560 ends at 590 and would fail in an
  // editor 580 wide, although it is visible and starts inside.
  const auto inside = [](MAudioPlugin::MEditor& editor, MControl& control) {
    return control.flags.visible && control.size.x > 0 && control.windowPosition.x >= 0 &&
           control.windowPosition.x + control.size.x <= editor.GetCurrentWidth();
  };
  const auto check = [&](MAudioPlugin::MEditor& editor, int32_t count) {
    Half& body = Body();
    MControl& strip = *body.metersControl;
    // The first and last children of the strip are the two scales, so at least two are needed for
    // them to be different controls.
    ASSERT_GE(strip.children.GetCount(), 2);
    EXPECT_TRUE(inside(editor, *dynamic_cast<MControl*>(strip.children.GetAt(0)))) << "left scale";
    EXPECT_TRUE(inside(editor, *dynamic_cast<MControl*>(strip.children.GetAt(strip.children.GetCount() - 1))))
        << "right scale";
    EXPECT_TRUE(inside(editor, *body.meters[MMultiBandMeterGroup::InputMeter])) << "In";
    EXPECT_TRUE(inside(editor, *body.meters[MMultiBandMeterGroup::OutputMeter])) << "Out";
    for (int32_t b = 0; b < count; ++b)
      EXPECT_TRUE(inside(editor, *body.meters[MMultiBandMeterGroup::FirstBandMeter + b])) << "band " << b + 1;
  };
  int32_t width = 0;
  for (int32_t count = 1; count <= MultiBandAdapter::kMaxBands; ++count) {
    SCOPED_TRACE(count);
    Bands().CreateDefaultBands(count, true);
    MAudioPlugin::MEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    plugin->PrepareEditor();
    const MVector2DT<int32_t> open = editor->MeasureEditorForHost();
    // The width with one band is the measure for the other counts: more bands have to share the
    // same room and may not widen the window.
    if (count == 1) width = open.x;
    EXPECT_EQ(open.x, width);
    check(*editor, count);
    // Applying the style anew measures and lays out everything again. The size and the positions
    // must survive that, so the same check runs once more.
    MWindows::GetInstance()->UpdateWindowsOfStyle(nullptr);
    EXPECT_EQ(editor->GetCurrentWidth(), open.x);
    EXPECT_EQ(editor->GetCurrentHeight(), open.y);
    check(*editor, count);
    plugin->DestroyEditor();
  }
  // Opened with one band, grown to six while open.
  Bands().CreateDefaultBands(1, true);
  MAudioPlugin::MEditor* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  plugin->PrepareEditor();
  const MVector2DT<int32_t> open = editor->MeasureEditorForHost();
  // Bands are added one at a time with the editor open, and InitBandGraph brings the editor up to
  // date with the band set after each step. The opened size is taken before the loop, so it is the
  // one-band size that must still hold with six.
  for (int32_t count = 2; count <= MultiBandAdapter::kMaxBands; ++count) {
    Bands().CreateDefaultBands(count, true);
    plugin->InitBandGraph();
  }
  MWindows::GetInstance()->UpdateWindowsOfStyle(nullptr);
  EXPECT_EQ(editor->GetCurrentWidth(), open.x);
  EXPECT_EQ(editor->GetCurrentHeight(), open.y);
  check(*editor, MultiBandAdapter::kMaxBands);
}
