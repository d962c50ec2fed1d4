// The editor toolbar as the product installs it: the caption of the
// plug-in's editor, the preset bar's help from the documentation, the
// "Bypass" and "Panic" caption buttons and what their clicks do to the
// plug-in, its host adapter and a running render thread.

#include "adapter/editor/AdapterEditorFixture.h"
#include "adapter/editor/MAdapterToolbarHalf.h"
#include "foundation/MException.h"
#include "graphics/base/MStyle.h"
#include "plugin/MAudioPluginAutomationAdapter.h"
#include "plugin/PluginTestSupport.h"
#include "streams/module/MModule.h"

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using namespace vellisant::test;
using EffectAdapter = MAudioEffectPluginToAudioPluginAdapter;

const char* const kBypassHelp =
    "<name>Bypass button</name> passes the input through unprocessed, delayed by the plugin's latency so that it "
    "stays in time. The host is told of every change, so it can record it.";
const char* const kResetHelp =
    "<name>! button</name> resets the plugin state. You can use it to force to plugin to rereport latency to the "
    "host and to avoid any audio problems.<p>For example, some plugins having a look-ahead feature report the size "
    "of the look-ahead delay as latency, but this is unconvenient to be done everytime the look-ahead changes as it "
    "usually causes the playback to stop. So after you tweak the latency to a correct value, just click this button "
    "to make the track in time with other minimizing phasing artifacts caused by the look-ahead delay mixing with "
    "undelayed audio signal in your host.<p>Another example, if some malfunctioning plugin generates extremely high "
    "values for the input of this plugin, a potential filter in it may start generating very high values as well and "
    "as a result the playback will stop. You can just click this button to reset the plugin and the playback will "
    "start again.";

class ToolbarTest : public AdapterEditorFixture {
 protected:
  // Stereo blocks of a sine through the whole core.
  void Blocks(int32_t count, int32_t samples) {
    for (int32_t i = 0; i < count; ++i) {
      for (int32_t n = 0; n < samples; ++n) l[size_t(n)] = r[size_t(n)] = float(0.5 * std::sin(0.05 * n));
      adapter->ProcessAudio(in, out, samples, true);
    }
  }
  std::vector<float> l = std::vector<float>(1024), r = std::vector<float>(1024);
  std::vector<float> outL = std::vector<float>(1024), outR = std::vector<float>(1024);
  float* in[MAudioPlugin::kChannelSlots] = {l.data(), r.data()};
  float* out[MAudioPlugin::kChannelSlots] = {outL.data(), outR.data()};
};

TEST_F(ToolbarTest, WithoutActivePresetsTheCaptionCarriesTheToolbarAndTheBodyIsTheWindow) {
  MAudioPlugin::MEditor* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(ToUTF8String(editor->caption), "Vellisant");
  EXPECT_EQ(editor->captionType, MCaptionType::Normal);
  EXPECT_EQ(adapter->toolbarBody, editor);
  EXPECT_EQ(adapter->pluginPresets.GetOwner(), adapter.get());
  EXPECT_EQ(adapter->pluginPresets.GetView(), editor);

  std::vector<std::string> names;
  for (MCaptionButton* b : Buttons(*editor)) names.push_back(ToUTF8String(b->name));
  EXPECT_EQ(names, (std::vector<std::string>{"presetbutton", "presetprevious", "presetnext", "Bypass", "Panic"}));

  MCaptionButton* bypass = Button(*editor, "Bypass");
  MCaptionButton* panic = Button(*editor, "Panic");
  ASSERT_NE(bypass, nullptr);
  ASSERT_NE(panic, nullptr);
  EXPECT_EQ(adapter->bypassButton, bypass);
  EXPECT_EQ(adapter->panicButton, panic);
  struct Face {
    MCaptionButton* button;
    const char* text;
    int32_t font;
    bool switchable;
    const char* help;
  } faces[] = {
      {bypass, "Bypass", -1, true, kBypassHelp},
      {panic, "!", int32_t(MStdFont::Bold), false, kResetHelp},
  };
  for (const Face& f : faces) {
    SCOPED_TRACE(f.text);
    ASSERT_FALSE(f.button->content.IsNull());
    const MContentData& data = f.button->content.GetData();
    EXPECT_EQ(ToUTF8String(data.text), f.text);
    EXPECT_EQ(data.textFlags, 24);
    EXPECT_EQ(data.font, f.font);
    EXPECT_EQ(f.button->IsSwitchable(), f.switchable);
    EXPECT_EQ(ToUTF8String(f.button->help), f.help);
    // The builder dropped its reference: the button holds the face alone.
    EXPECT_EQ(f.button->content.GetRefCount(), 1);
  }
  EXPECT_FALSE(panic->IsSwitchedOn());
}

TEST_F(ToolbarTest, ThePresetsButtonsHelpIsTheDocumentationOrThePresetBarsOwn) {
  MAudioPlugin::MEditor* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  ASSERT_NE(Button(*editor, "presetbutton"), nullptr);
  // No "FPresets" file: F1 still has the bar's text.
  EXPECT_EQ(ToUTF8String(Button(*editor, "presetbutton")->help),
            "<name>Presets button</name> displays a window where you can load and manage available presets. Hold "
            "<control>Ctrl</control> to load a random preset instead.");

  const std::filesystem::path doc = std::filesystem::path(ToUTF8String(MModule::GetGlobalDataPath())) / "Doc";
  std::filesystem::create_directories(doc);
  std::ofstream(doc / "FPresets.txt") << "<name>Presets</name> of the whole plug-in.";
  ASSERT_TRUE(adapter->RecreateEditor());
  editor = GetPluginEditor(*adapter);
  ASSERT_NE(Button(*editor, "presetbutton"), nullptr);
  EXPECT_EQ(ToUTF8String(Button(*editor, "presetbutton")->help), "<name>Presets</name> of the whole plug-in.");
}

TEST_F(ToolbarTest, BypassClicksToggleTheFlagAndTellTheHostAdapterIfAny) {
  BypassRecordingHost host;
  for (bool withHost : {false, true}) {
    SCOPED_TRACE(withHost ? "host adapter" : "no host adapter");
    adapter->hostAdapter = withHost ? &host : nullptr;
    host.bypassEdits.clear();
    MAudioPlugin::MEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    MCaptionButton* bypass = Button(*editor, "Bypass");
    ASSERT_NE(bypass, nullptr);
    ASSERT_FALSE(adapter->bypassed.Load());
    Click(*bypass);
    EXPECT_TRUE(adapter->bypassed.Load());
    EXPECT_TRUE(bypass->IsSwitchedOn());
    Click(*bypass);
    EXPECT_FALSE(adapter->bypassed.Load());
    EXPECT_EQ(host.bypassEdits, withHost ? (std::vector<bool>{true, false}) : std::vector<bool>{});
    adapter->DestroyEditor();
  }
  // A flag set while no editor existed is the state a new button shows.
  adapter->bypassed = true;
  MAudioPlugin::MEditor* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(Button(*editor, "Bypass")->IsSwitchedOn());
  adapter->hostAdapter = nullptr;
}

// A parameter moved just before the reset does not glide at the next
// block: the block runs in one piece, where it would otherwise ramp in
// sub-blocks.
TEST_F(ToolbarTest, PanicReinitialisesAndTheNextBlockStartsAtTheCurrentValues) {
  BypassRecordingHost host;
  adapter->hostAdapter = &host;
  adapter->SetBlockSize(1024);
  adapter->InitProcessing();
  int32_t interpolated = -1;
  for (int32_t i = 0; i < adapter->GetParameterCount() && interpolated < 0; ++i) {
    int32_t local = 0;
    if (MAudioPlugin::AutomationAdapter* block = adapter->FindAutomationAdapter(i, local))
      if (block->IsInterpolated(local)) interpolated = i;
  }
  ASSERT_GE(interpolated, 0);
  MAudioPlugin::MEditor* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  MCaptionButton* panic = Button(*editor, "Panic");
  ASSERT_NE(panic, nullptr);

  const auto callsOfABlockAfterAMove = [&](bool reset) {
    adapter->SetParameter(interpolated, 0.2, true);
    Blocks(4, 1024);
    adapter->SetParameter(interpolated, 0.9, true);
    if (reset) Click(*panic);
    const int32_t before = adapter->processCalls.load();
    Blocks(1, 1024);
    return adapter->processCalls.load() - before;
  };
  EXPECT_GT(callsOfABlockAfterAMove(false), 1);  // the move ramps
  const int32_t initialisations = adapter->initialisations.load();
  EXPECT_EQ(callsOfABlockAfterAMove(true), 1);
  EXPECT_EQ(adapter->initialisations.load(), initialisations + 1);
  EXPECT_FALSE(adapter->restartInterpolation.Load());  // the block took the restart
  EXPECT_FALSE(panic->IsSwitchedOn());
  adapter->hostAdapter = nullptr;
}

// The reset shows: the "!" lights in the highlight colour until its timer
// puts the face back; the button itself stays off.
TEST_F(ToolbarTest, PanicLightsItsFaceForAMoment) {
  MAudioPlugin::MEditor* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  MCaptionButton* panic = Button(*editor, "Panic");
  ASSERT_NE(panic, nullptr);
  MPanicFlash* flash = nullptr;
  for (MObject* owned : editor->ownedObjects)
    if (auto* f = dynamic_cast<MPanicFlash*>(owned)) flash = f;
  ASSERT_NE(flash, nullptr);
  const MContentRef face = panic->content;
  EXPECT_FALSE(flash->IsLit());
  Click(*panic);
  EXPECT_TRUE(flash->IsLit());
  EXPECT_EQ(panic->content.GetData().colorRole, uint32_t(MStdColor::Highlight));
  EXPECT_EQ(panic->content.GetData().GetText(), MString("!"));
  EXPECT_FALSE(panic->IsSwitchedOn());
  flash->OnTimer();
  EXPECT_FALSE(flash->IsLit());
  EXPECT_EQ(panic->content.GetData().colorRole, face.GetData().colorRole);
  EXPECT_NE(face.GetData().colorRole, uint32_t(MStdColor::Highlight));
}

TEST_F(ToolbarTest, PanicWhileARenderThreadRunsFallsBetweenTwoBlocks) {
  adapter->SetBlockSize(256);
  adapter->InitProcessing();
  MAudioPlugin::MEditor* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  MCaptionButton* panic = Button(*editor, "Panic");
  ASSERT_NE(panic, nullptr);
  std::atomic<bool> stop{false};
  std::atomic<int32_t> blocks{0};
  std::thread render([&] {
    std::vector<float> a(256, 0.25f), b(256, 0.25f), c(256), d(256);
    float* ins[MAudioPlugin::kChannelSlots] = {a.data(), b.data()};
    float* outs[MAudioPlugin::kChannelSlots] = {c.data(), d.data()};
    while (!stop.load()) {
      adapter->ProcessAudio(ins, outs, 256, true);
      ++blocks;
    }
  });
  const int32_t initialisations = adapter->initialisations.load();
  for (int i = 0; i < 20; ++i) {
    const int32_t seen = blocks.load();
    Click(*panic);
    while (blocks.load() < seen + 2) std::this_thread::yield();
  }
  stop.store(true);
  render.join();
  EXPECT_EQ(adapter->initialisations.load(), initialisations + 20);
  EXPECT_EQ(adapter->overlaps.load(), 0);
  EXPECT_GT(adapter->processCalls.load(), 0);
}

TEST_F(ToolbarTest, APanicWhoseLockCannotBeHadThrowsAndResetsNothing) {
  BypassRecordingHost host;
  adapter->hostAdapter = &host;
  RefusingLock refusing;
  adapter->settingsLockOverride = &refusing;
  adapter->restartInterpolation = false;
  const int32_t initialisations = adapter->initialisations.load();
  MOnItemParams<MCaptionButton*> click{nullptr, nullptr, nullptr};
  try {
    adapter->OnPanicButton(click);
    FAIL() << "no exception";
  } catch (const MException& e) {
    EXPECT_EQ(ToUTF8String(e.GetMessage()), "Could not acquire mutex.");
  }
  adapter->settingsLockOverride = nullptr;
  EXPECT_EQ(adapter->initialisations.load(), initialisations);
  EXPECT_FALSE(adapter->restartInterpolation.Load());
  EXPECT_EQ(host.latencyReports, 0);
  // What was taken on the way is free again for another thread.
  std::vector<int32_t> results;
  std::thread probe([&] {
    for (MSynchronizer* lock :
         {static_cast<MSynchronizer*>(&adapter->pluginLock), static_cast<MSynchronizer*>(&adapter->editorLock),
          static_cast<MSynchronizer*>(&adapter->processingLock), static_cast<MSynchronizer*>(&adapter->settingsLock)}) {
      const int32_t result = lock->Lock(MSynchronizer::kNoWait);
      results.push_back(result);
      if (result == 0) lock->Unlock();
    }
  });
  probe.join();
  EXPECT_EQ(results, (std::vector<int32_t>{0, 0, 0, 0}));
  adapter->hostAdapter = nullptr;
}

}  // namespace
