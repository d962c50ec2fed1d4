// The product's editor header and the ABCD morphing pad, on the off-screen
// backend with the product object and a host that records automation: the
// online exchange setting, the caption buttons and the column, the slot
// selector with A/B, the "Set" button's two routes, and the pad's corner
// reading, blend, drag, OK and Cancel, also while audio runs.

#include "adapter/editor/AdapterEditorFixture.h"
#include "adapter/editor/MWrapperEditorHalf.h"
#include "controls/arrange/MSelector.h"
#include "controls/buttons/MButton.h"
#include "controls/buttons/MCaptionButton.h"
#include "controls/core/MOkCancelButtonBar.h"
#include "controls/values/MSwitcher.h"
#include "dialogs/DialogFixture.h"
#include "dialogs/MMessageDialogWindow.h"
#include "plugin/MAudioPluginAdapter.h"
#include "plugin/editor/MAudioPluginEditor.h"
#include "plugin/editor/MPluginEditorHalf.h"
#include "presets/MPresetStore.h"
#include "product/MQuorvaneAudioEffectPlugin.h"
#include "product/editor/MQuorvaneABCDEditor.h"
#include "product/editor/MQuorvaneEditorHeaderHalf.h"
#include "richtext/MSTML.h"
#include "streams/module/MModuleInstance.h"
#include "streams/net/MWebSettings.h"
#include "streams/xml/MClipboard.h"
#include "streams/xml/MXMLItem.h"
#include "support/TempHome.h"
#include "windowing/MWindowsModule.h"
#include "windowing/layout/MLayout.h"
#include "windowing/layout/MLayoutClient.h"
#include "windowing/layout/MLayoutSide.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace vellisant::test;
using Product = MQuorvaneAudioEffectPlugin;
using Header = MQuorvaneEditorHeaderHalf;
using Pad = MQuorvaneABCDEditor;

// Set by MakeContext when an editor first needs windows and put back to null in TearDown. The
// modal tests use it to find the control in the foreground and to hook into the start of the next
// modal loop.
DialogWindowSystem* gSystem = nullptr;

// Handed to MPluginEditorHalf as a plain function with no fixture to write to, so it leaves the
// window system in a global for the tests.
void MakeContext(MModule* module) {
  auto* backend = MakeDesktopBackend();
  // The unique_ptr takes over the backend, so the raw pointer above must not be deleted
  // separately.
  gSystem = new DialogWindowSystem(std::unique_ptr<vellisant::platform::window_backend>(backend));
  MWindows::CreateInstance(module, new TestStyle, gSystem);
}

// Records what the plug-in sends to its host.
class AutomationHost : public MAudioPluginAdapter {
 public:
  // One entry per call, in the order of the calls. The threshold test relies on this to count
  // exactly how many parameters reached the host.
  void SendAutomation(int32_t index, double value) override { sent.emplace_back(index, value); }
  void SendBypassAutomation(bool) override {}
  void GenerateMIDIEvent(int32_t, const uint8_t (&)[4]) override {}
  void ReportLatency() override {}
  bool ChangeEditorSize(const MVector2DT<int32_t>&) override { return false; }
  std::vector<std::pair<int32_t, double>> sent;
};

// A product whose output gain cannot be corrected.
class NoCorrectionProduct : public Product {
 public:
  // The header asks for this when it is built: with false it leaves out the "Set" button instead
  // of showing a disabled one.
  bool ApplyOutputGainCorrection(double) override { return false; }
};

// Names in the order of ownedObjects, with objects of other types skipped, so the result shows the
// order in which the buttons were inserted.
std::vector<std::string> CaptionButtons(MControl& control) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < control.ownedObjects.GetCount(); ++i)
    if (auto* b = dynamic_cast<MCaptionButton*>(control.ownedObjects.GetAt(i))) names.push_back(Text(b->name));
  return names;
}

// A null pointer or a layout that is not an MLayout gives an empty list, so a wrong kind of layout
// fails the comparison in the test instead of crashing it.
std::vector<std::string> Ids(const MLayoutBase* base) {
  std::vector<std::string> ids;
  auto* layout = dynamic_cast<const MLayout*>(base);
  if (layout == nullptr) return ids;
  for (int32_t i = 0; i < layout->GetControlCount(); ++i) ids.push_back(Text(layout->GetControlAt(i)->GetID()));
  return ids;
}

// Turns a tree into UTF-8 text so that two states of the settings can be compared with one string
// comparison, which also prints the difference when it fails.
std::string Document(const MXMLItem& item) {
  MMemoryStream stream;
  item.Save(stream, true, MString("utf-8"));
  std::string text(static_cast<std::size_t>(stream.GetSize()), '\0');
  // Saving leaves the position at the end of the stream. Without this step the read would start
  // there and the text would keep its zero bytes.
  stream.Seek(0, MStream::kFromBeginning);
  stream.Read(reinterpret_cast<uint8_t*>(text.data()), static_cast<int32_t>(text.size()));
  return text;
}

class HeaderTest : public TempHome {
 protected:
  // The editor parts and the module factory are put in place before the module is created, and the
  // context maker before a test opens an editor. The preset folder lies in the temporary home, so
  // no test touches the presets of the user running it.
  void SetUp() override {
    TempHome::SetUp();
    InstallPluginEditor();
    InstallWrapperEditor();
    InstallQuorvaneEditorHeader();
    SetModuleFactory([]() -> MModule* { return new MWindowsModule; });
    MCreateModuleInstance();
    ASSERT_NE(GetModuleInstance(), nullptr);
    GetModuleInstance()->SetName("Vellisant");
    MPluginEditorHalf::SetContextMaker(&MakeContext);
    MPresetStore::SetFolder(MString::CreateCopy((Home() + "/presets").c_str()));
  }
  // The order matters: events still waiting are delivered while the plug-in they may refer to
  // exists, then the plug-in goes, then the module, then the windows. The remaining lines clear
  // static state that would otherwise reach the next test.
  void TearDown() override {
    Deliver();
    plugin.reset();
    MClipboard::SetProvider(nullptr);
    DeleteModuleInstance();
    // A test that opens no editor may have no windowing instance. Where there is one, the static
    // pointer is cleared as well, so that the next test does not find the deleted object.
    if (MWindows::GetInstance() != nullptr) {
      delete MWindows::GetInstance();
      MWindows::SetInstance(nullptr);
    }
    gSystem = nullptr;
    // A static hook which the "Set" test replaces with its own counter.
    Header::presetBatch = nullptr;
    MPresetStore::SetFolder(MString());
    MPluginEditorHalf::SetContextMaker(nullptr);
    SetModuleFactory(nullptr);
    TempHome::TearDown();
  }

  template <class P = Product>
  void Make() {
    // Kept as a raw pointer of the concrete type P until the set-up is complete. The fixture's
    // unique_ptr takes it over in the last line.
    auto* made = new P;
    const int32_t size[2] = {650, 0};
    made->Initialize(MString("Vellisant"), MString("Quorvane"), &OndrelAudioEffectPluginInterface, size);
    // The background update thread is ended for good: first the request, then the wait, which has
    // no time limit and so relies on the request. From here on, updates happen only when a test
    // causes them.
    made->GetUpdateThread().RequestStop();
    made->GetUpdateThread().WaitForEnd(MSynchronizer::kWaitForever);
    // The product keeps only the address of the fixture's recorder, so the recorder has to outlive
    // it.
    made->hostAdapter = &host;
    made->SetSampleRate(48000.0);
    made->SetBlockSize(256);
    made->SetChannels(2, 2);
    made->InitProcessing();
    plugin.reset(made);
  }
  // A failed creation is recorded here without ending the test, so callers assert on the returned
  // pointer before using the header. The in-memory clipboard keeps copy and paste away from the
  // system's clipboard.
  MAudioPlugin::MEditor* OpenEditor() {
    EXPECT_TRUE(plugin->CreateEditor());
    MClipboard::SetProvider(&clipboard);
    return GetPluginEditor(*plugin);
  }
  // Needs an open editor: the result of the cast is dereferenced unchecked.
  Header& Half() { return *dynamic_cast<Header*>(plugin->GetEditorHeader()); }
  // Clicks and selections are queued as events, so the tests call this between an action and the
  // check of what it did.
  static void Deliver() { GetGlobalEventProcessor().ProcessPendingEvents(); }

  // Two steps: the first records the choice, the second makes that slot the current one and brings
  // its settings live. GetSelectedSlot and GetCurrentSlot can differ between them.
  void SelectSlot(int32_t slot) {
    plugin->SetSelectedSlot(slot);
    plugin->OnChangePreset();
  }
  // The live settings as a document.
  std::string Live() {
    MXMLItem root{MString("settings")};
    // The first argument gives the direction: 1 writes the settings into the tree, as here, and 0
    // reads them from it, as in the second half of SlotValues.
    MXMLStoreContext context(1, &root);
    plugin->StoreSettings(context);
    return Document(root);
  }
  // Parameter values of slot s, read as the pad reads them (the live
  // settings restored afterwards).
  std::vector<double> SlotValues(int32_t slot) {
    MXMLItem backup{MString("settings")};
    MXMLStoreContext save(1, &backup);
    plugin->StoreSettings(save);
    MXMLItem tree{MString("settings")};
    // Fills the tree with the slot's settings while another slot stays current. Going through
    // SelectSlot instead would change the current slot under the test.
    plugin->CopySlot(slot, tree);
    MXMLStoreContext load(0, &tree);
    plugin->StoreSettings(load);
    std::vector<double> values;
    for (int32_t p = 0; p < plugin->GetParameterCount(); ++p) values.push_back(plugin->GetParameter(p));
    // Without this the slot's values would stay live, and a test that compares the blend with a
    // slot would compare the slot with itself.
    MXMLStoreContext restore(0, &backup);
    plugin->StoreSettings(restore);
    return values;
  }
  // Slots A to D with continuous parameters of their own (switches and
  // steps as they are), then slot `current`.
  void VaryCornerSlots(int32_t current) {
    // A fixed seed, so each run gives the slots the same values and a failure can be repeated.
    uint32_t state = 12345;
    for (int32_t s = 0; s < 4; ++s) {
      SelectSlot(s);
      for (int32_t p = 0; p < plugin->GetParameterCount(); ++p) {
        if (plugin->GetParameterType(p) != 1) continue;
        // The generator wraps modulo 2^32, which is well defined for an unsigned type. The state
        // runs on across the slots, so each of them gets different values.
        state = state * 1664525u + 1013904223u;
        // The upper 24 bits divided by 2^24 lie in 0 to just under 1, so the value lies in 0.25 to
        // just under 0.75. For example, state >> 8 = 2^23 gives 0.5. Keeping off the ends leaves
        // room for a blend to move either way.
        plugin->SetParameter(p, 0.25 + 0.5 * double(state >> 8) / double(1u << 24), true);
      }
    }
    // Leaving slot D by this switch also stores its values. With 5 the current slot is none of the
    // four corners, with 2 it is corner C.
    SelectSlot(current);
  }
  // Parameters that take any value in 0..1 (no steps), probed on the live
  // settings, which stay as they were.
  std::vector<int32_t> ContinuousParameters() {
    std::vector<int32_t> found;
    for (int32_t p = 0; p < plugin->GetParameterCount(); ++p) {
      if (plugin->GetParameterType(p) != 1) continue;
      const double was = plugin->GetParameter(p);
      plugin->SetParameter(p, 0.123456789, true);
      // A stepped parameter gives back its nearest step and not the probe: with steps of 0.125 it
      // would read 0.125, about 0.0015 away and far outside the tolerance.
      if (std::fabs(plugin->GetParameter(p) - 0.123456789) < 1e-9) found.push_back(p);
      // Written back in each round, whether or not the parameter was continuous, so the live
      // settings end as they began.
      plugin->SetParameter(p, was, true);
    }
    return found;
  }
  // Builds a pad directly, without the modal loop of OnPresetMorph. The pad has read its corners
  // by the time this returns, so the slots must be filled beforehand. The rectangle is set after
  // the layout pass so that the pass cannot replace it.
  std::unique_ptr<Pad> MakePad() {
    auto pad = std::make_unique<Pad>(GetPluginEditor(*plugin), *plugin);
    pad->UpdateWindowLayout();
    SizePad(*pad);
    return pad;
  }
  // The test style computes no client rectangle: the pad's 300 x 300.
  static void SizePad(Pad& pad) { pad.clientRect = {0, 0, Pad::kClientSize - 1, Pad::kClientSize - 1}; }
  static MInputEvent Mouse(uint32_t type, MControlBase::Point at) {
    MInputEvent event;
    event.type = type;
    event.x = at.x;
    event.y = at.y;
    return event;
  }

  // The product holds the address of this recorder. Members are destroyed in reverse order, so
  // plugin, declared last, goes before it even if TearDown did not reset it.
  AutomationHost host;
  MMemoryClipboard clipboard;
  Script script;
  std::unique_ptr<Product> plugin;
};

// --- the online exchange setting ------------------------------------------------------------

TEST_F(HeaderTest, TheOnlineExchangeSettingIsCreatedOffAndOnlyANonZeroValueSetsTheAddress) {
  const struct {
    const char* stored;  // null: the attribute is missing
    bool addressSet;
  } cases[] = {{nullptr, false}, {"0", false}, {"1", true}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored != nullptr ? c.stored : "missing");
    Make();
    MXMLItem configuration{MString("Configuration")};
    if (c.stored != nullptr) configuration.SetAttribute(MString("OnlinePresetExchange"), MString(c.stored));
    // The names read from the caller's side: this call takes the stored values into the plug-in,
    // and LoadPluginConfiguration below writes the plug-in's values into an empty item. It comes
    // before OpenEditor, so the editor is built with the setting known.
    plugin->SavePluginConfiguration(configuration);
    ASSERT_NE(OpenEditor(), nullptr);
    MXMLItem after{MString("Configuration")};
    plugin->LoadPluginConfiguration(after);
    // Finding the attribute also makes it the current one, which is why GetAttribute on the next
    // line needs no name.
    ASSERT_TRUE(after.HasAttribute(MString("OnlinePresetExchange")));
    // A missing attribute is created as "0", while an empty one is kept empty. Both leave the
    // exchange address empty, as the check below shows.
    EXPECT_EQ(Text(after.GetAttribute()), c.stored != nullptr ? c.stored : "0");
    EXPECT_EQ(Text(plugin->pluginPresets.GetExchangeAddress()),
              c.addressSet ? Text(GetWebSettings().makerServer) + "/monlinepresetexchange.php" : "");
    // Destroyed before the next round, since Make would otherwise build the new product while the
    // old one and its editor still exist.
    plugin.reset();
  }
}

// --- the header's controls -------------------------------------------------------------------

TEST_F(HeaderTest, TheHeaderPutsTheColumnFirstAndItsButtonsInOrder) {
  Make();
  MAudioPlugin::MEditor* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  Header& half = Half();
  // "random" before every other caption button, the others appended.
  const std::vector<std::string> buttons = CaptionButtons(*editor);
  // Guards front() and the end() - 2 below, which would be undefined on a shorter list. The
  // buttons between the first and the last two are left unchecked.
  ASSERT_GE(buttons.size(), 3u);
  EXPECT_EQ(buttons.front(), "random");
  EXPECT_EQ(std::vector<std::string>(buttons.end() - 2, buttons.end()),
            (std::vector<std::string>{"ChannelMode", "settings"}));
  EXPECT_EQ(Text(half.channelModeButton->content.GetData().GetText()),
            Text(MAudioPlugin::GetChannelModeText(plugin->requestedChannelMode, MAudioPlugin::ModeShortName)));
  EXPECT_NE(half.settingsButton->flags & MCaptionButton::kGapBefore, 0);
  EXPECT_NE(half.randomButton->flags & MCaptionButton::kGapBefore, 0);

  // The column's side layout arranges first, its bottom layout before the
  // vertical one.
  ASSERT_GE(editor->layouts.GetCount(), 1);
  EXPECT_EQ(Ids(editor->layouts[0]), (std::vector<std::string>{"container"}));
  // Asserted, not expected, because the next lines index both layouts.
  ASSERT_EQ(half.column->layouts.GetCount(), 2);
  EXPECT_NE(dynamic_cast<MLayoutBottom*>(half.column->layouts[0]), nullptr);
  EXPECT_EQ(Ids(half.column->layouts[0]), (std::vector<std::string>{"upsampling"}));
  EXPECT_EQ(Ids(half.column->layouts[1]),
            (std::vector<std::string>{"AGC", "SetAGC", "presets", "AH", "Morph", "copy", "paste"}));
  // The body is still there.
  EXPECT_NE(editor->GetChild(0), nullptr);
  EXPECT_EQ(half.shownUpsampling, 1);
}

TEST_F(HeaderTest, WithTheCorrectionRefusedThereIsNoSetButtonAndTheOthersKeepTheirOrder) {
  Make<NoCorrectionProduct>();
  ASSERT_NE(OpenEditor(), nullptr);
  EXPECT_EQ(Half().setAgcButton, nullptr);
  // The list closes up where "SetAGC" would have stood, between "AGC" and "presets", so no empty
  // place is left in the column.
  EXPECT_EQ(Ids(Half().column->layouts[1]),
            (std::vector<std::string>{"AGC", "presets", "AH", "Morph", "copy", "paste"}));
}

TEST_F(HeaderTest, TheSelectedSlotIsLimitedToAToHWhenTheHeaderIsBuilt) {
  // The slots A to H are numbered 0 to 7. A stored 9 becomes 7 (H), a stored -3 becomes 0 (A), and
  // 5 lies in the range and stays.
  const struct {
    int32_t stored;
    int32_t shown;
  } cases[] = {{9, 7}, {-3, 0}, {5, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    Make();
    // Only the selection is set, without OnChangePreset, so the number out of range is still there
    // when the header is built.
    plugin->SetSelectedSlot(c.stored);
    ASSERT_NE(OpenEditor(), nullptr);
    EXPECT_EQ(Half().slotSelector->GetSelected(), c.shown);
    // The plug-in's own selection is corrected too, not only what the selector shows.
    EXPECT_EQ(plugin->GetSelectedSlot(), c.shown);
    plugin.reset();
  }
}

TEST_F(HeaderTest, ASlotChosenInTheSelectorBecomesCurrentAndABGoesBackToThePreviousOne) {
  Make();
  ASSERT_NE(OpenEditor(), nullptr);
  Header& half = Half();
  // No previous slot: B.
  half.abButton->Click(0, 0);
  Deliver();
  EXPECT_EQ(plugin->GetCurrentSlot(), 1);

  half.slotSelector->SetSelected(MValueLink<int32_t>::Holding(2), true);
  Deliver();
  EXPECT_EQ(plugin->GetCurrentSlot(), 2);
  half.slotSelector->SetSelected(MValueLink<int32_t>::Holding(0), true);
  Deliver();
  EXPECT_EQ(plugin->GetCurrentSlot(), 0);
  // The slots visited are B, C and A, so the slot before the current A is C and the button must go
  // to 2. A button that merely toggled between A and B would give 1.
  half.abButton->Click(0, 0);
  Deliver();
  EXPECT_EQ(plugin->GetCurrentSlot(), 2);
  // The selector must follow a change that did not start in it.
  EXPECT_EQ(half.slotSelector->GetSelected(), 2);
}

// The header's AGC switch is the loudness matching itself: on, the output,
// 12 dB louder at dry/wet 0, is brought back to the input's level once
// the 400 ms window has filled; off again, the 12 dB are heard.
TEST_F(HeaderTest, TheAGCButtonSwitchesTheLoudnessMatchingOfTheOutput) {
  Make();
  ASSERT_NE(OpenEditor(), nullptr);
  plugin->SetParameter(0, 0.0, true);   // "Dry/wet"
  plugin->SetParameter(2, 0.75, true);  // "Output gain" +12 dB
  // Output over input in dB over the last half of 1.5 s of noise.
  auto gain = [&] {
    constexpr int32_t kSamples = 256;
    std::vector<float> in[2], out[2];
    for (auto& v : in) v.assign(kSamples, 0.0f);
    for (auto& v : out) v.assign(kSamples, 0.0f);
    // The remaining 14 pointers are null through the initialiser, so only the first two channels
    // carry audio here.
    float* inputs[16] = {in[0].data(), in[1].data()};
    float* outputs[16] = {out[0].data(), out[1].data()};
    // Set anew in each call, so both measurements use the same noise and differ only by the state
    // of the switch.
    uint32_t state = 12345;
    double inEnergy = 0.0, outEnergy = 0.0;
    // 72000 / 256 gives 281 whole blocks, which is close to 1.5 s at 48000 Hz.
    const int32_t blocks = 72000 / kSamples;
    for (int32_t b = 0; b < blocks; ++b) {
      for (auto& v : in)
        for (float& x : v) {
          state = state * 1664525u + 1013904223u;
          // The quotient lies in 0 to just under 1, so the samples lie between -0.25 and 0.25. At
          // +12 dB, about four times as large, they reach about 1.
          x = float(0.5 * (double(state >> 8) / double(1u << 24) - 0.5));
        }
      plugin->ProcessAudio(inputs, outputs, kSamples, true);
      // The first 140 blocks, about 0.75 s, are processed but not counted. That is longer than the
      // 400 ms window, so the matching has settled before the energies are summed.
      if (b < blocks / 2) continue;
      for (int32_t c = 0; c < 2; ++c)
        for (int32_t i = 0; i < kSamples; ++i) {
          inEnergy += double(in[c][std::size_t(i)]) * in[c][std::size_t(i)];
          outEnergy += double(out[c][std::size_t(i)]) * out[c][std::size_t(i)];
        }
    }
    // The energies are already squares, hence the factor 10 and not 20. An output of four times
    // the amplitude has 16 times the energy: 10 * log10(16) = 12.04 dB.
    return 10.0 * std::log10(outEnergy / inEnergy);
  };
  Half().agcButton->Click(0, 0);
  Deliver();
  EXPECT_TRUE(plugin->outputGainAnalysis);
  // The matched level follows a measurement over a limited window, so it is allowed 1 dB. The
  // fixed gain checked below has no such source of deviation and gets 0.05 dB.
  EXPECT_NEAR(gain(), 0.0, 1.0);
  Half().agcButton->Click(0, 0);
  Deliver();
  EXPECT_FALSE(plugin->outputGainAnalysis);
  EXPECT_NEAR(gain(), 12.0, 0.05);
}

// The progress window of the ordinary AGC: records that it was shown and
// cancels at once.
class CancellingProgress : public MAudioPlugin::OutputGainProgress {
 public:
  void Show(const MString&, int32_t) override { ++shown; }
  // Ends the ordinary AGC at its first check, so the test does not wait for a measurement. The
  // test has no handler of its own: the exception must be dealt with inside OnSetAGC.
  void CheckCancelled() override { throw MException(MString("Processing has been cancelled.")); }
  void SetProgress(int32_t) override {}
  void Close() override {}
  int shown = 0;
};

TEST_F(HeaderTest, SetRunsTheBatchOnlyWithCtrlAltAndShiftAndOtherwiseTheOrdinaryAGC) {
  Make();
  ASSERT_NE(OpenEditor(), nullptr);
  // The hook's lambda captures nothing, so the counter it increases has to be static. It is then
  // zeroed explicitly because a static keeps its value when the test is repeated in the same
  // process.
  static int batches = 0;
  batches = 0;
  Header::presetBatch = [](MAudioEffectPluginToAudioPluginAdapter&) { ++batches; };
  static CancellingProgress progress;
  plugin->outputGainProgress = &progress;
  // With all three keys the batch runs once and no progress window appears. With one key missing,
  // or with none held, the progress window appears once and the batch stays out.
  const struct {
    uint8_t keys;
    int batches;
    int measured;
  } cases[] = {
      {Product::kKeyCtrl | Product::kKeyAlt | Product::kKeyShift, 1, 0},
      {Product::kKeyCtrl | Product::kKeyAlt, 0, 1},
      {0, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.keys));
    batches = 0;
    progress.shown = 0;
    // The keys are passed in directly, because a simulated click would carry the state of the real
    // keyboard or none.
    Half().OnSetAGC(c.keys);
    EXPECT_EQ(batches, c.batches);
    EXPECT_EQ(progress.shown, c.measured);
    // Neither route may leave the continuous loudness matching switched on.
    EXPECT_FALSE(plugin->outputGainAnalysis);
  }
  plugin->outputGainProgress = nullptr;
}

// --- the morphing pad ------------------------------------------------------------------------

TEST_F(HeaderTest, TheQuestionNamesTheCurrentSlot) {
  // Slots are numbered from 0, so 2 has to appear as the letter C in the text.
  const std::string question = Text(MorphQuestion(2));
  // A search by rfind from position 0 can match only at the very start, so this checks the
  // beginning of the text and not merely that the sentence occurs.
  EXPECT_EQ(question.rfind("Preset C is currently selected, which means that the changes you have made using ABCD "
                           "morphing will replace it.",
                           0),
            0u)
      << question;
  EXPECT_NE(question.find("<b>Would you like to select preset E, so that the ABCD settings will be preseved?"),
            std::string::npos);
}

TEST_F(HeaderTest, ThePadStartsAtTheCurrentSlotsCornerOrInTheCentre) {
  // x grows to the right and y downwards: A is the top left corner, B the top right, C the bottom
  // left and D the bottom right. Slot 5 (F) has no corner, so the pad starts at 0.5, 0.5.
  const struct {
    int32_t slot;
    double x, y;
  } cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {3, 1, 1}, {5, 0.5, 0.5}};
  Make();
  ASSERT_NE(OpenEditor(), nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slot);
    SelectSlot(c.slot);
    // Taken after the slot change but before the pad is made, since making the pad loads the
    // corner slots through the live settings.
    const std::string live = Live();
    auto pad = MakePad();
    // Exact comparison is sound here, because 0, 0.5 and 1 have exact binary representations.
    EXPECT_EQ(pad->x, c.x);
    EXPECT_EQ(pad->y, c.y);
    EXPECT_EQ(Text(pad->GetID()), "ABCDEditor");
    EXPECT_EQ(pad->minimalClientSize, (MControlBase::Point{300, 300}));
    // Reading the corners leaves the live settings as they were.
    EXPECT_EQ(Live(), live);
  }
}

TEST_F(HeaderTest, TheBlendTakesSlotBAtItsCornerAndTheMeanInTheCentre) {
  Make();
  ASSERT_NE(OpenEditor(), nullptr);
  // Slot F is made current so that the pad writes over none of the slots it blends.
  VaryCornerSlots(5);
  const std::vector<int32_t> continuous = ContinuousParameters();
  std::vector<double> slot[4];
  for (int32_t s = 0; s < 4; ++s) slot[s] = SlotValues(s);
  auto pad = MakePad();
  // The corners are indexed by parameter first and by slot second, the reverse of the local array.
  // The sizes are asserted first because the loop indexes both.
  ASSERT_EQ(pad->corners.size(), slot[0].size());
  for (std::size_t p = 0; p < slot[0].size(); ++p)
    for (int32_t s = 0; s < 4; ++s) ASSERT_EQ(pad->corners[p][std::size_t(s)], slot[s][p]) << p << " " << s;

  pad->x = 1.0;
  pad->y = 0.0;
  pad->ApplyMorph();
  // The tolerance matters: moves below the pad's threshold are not written, so a parameter may
  // stay a tiny distance from the slot's value.
  for (int32_t p = 0; p < plugin->GetParameterCount(); ++p)
    EXPECT_NEAR(plugin->GetParameter(p), slot[1][std::size_t(p)], 1e-05) << p;

  pad->x = 0.5;
  pad->y = 0.5;
  pad->ApplyMorph();
  // Stepped parameters land on a step; continuous ones take the mean.
  int checked = 0;
  for (int32_t p : continuous) {
    const auto i = std::size_t(p);
    // In the centre each corner has the weight 0.5 * 0.5 = 0.25, so the blend is the plain mean.
    // Values of 0.3, 0.5, 0.4 and 0.6, for example, give 0.45.
    const double mean = (slot[0][i] + slot[1][i] + slot[2][i] + slot[3][i]) / 4.0;
    EXPECT_NEAR(plugin->GetParameter(p), mean, 1e-05) << p;
    ++checked;
  }
  // Without this, an empty list of continuous parameters would let the test pass with nothing
  // compared.
  EXPECT_GT(checked, 0);
}

TEST_F(HeaderTest, OnlyParametersThatMoveByMoreThanTheThresholdAreSentToTheHost) {
  Make();
  ASSERT_NE(OpenEditor(), nullptr);
  // Slots A to D alike but for two continuous parameters in slot B: one
  // by far, one by less than the threshold.
  const std::vector<int32_t> continuous = ContinuousParameters();
  ASSERT_GE(continuous.size(), 2u);
  const int32_t far = continuous[0], near = continuous[1];
  // Both values are set in the live settings first. The visits to A, C and D below then carry them
  // into those slots.
  plugin->SetParameter(far, 0.2, true);
  plugin->SetParameter(near, 0.4, true);
  for (int32_t s : {0, 2, 3}) SelectSlot(s);  // each stores the live settings
  SelectSlot(1);
  // These two writes happen with B current and are kept in B by the switch to A that follows.
  // Afterwards A is live again with 0.2 and 0.4, so the pad starts in the corner of A.
  plugin->SetParameter(far, 0.8, true);
  plugin->SetParameter(near, 0.4 + 5e-06, true);
  SelectSlot(0);
  auto pad = MakePad();
  // The preparation above sends automation as well. Only what the blend sends may be counted.
  host.sent.clear();
  pad->x = 1.0;
  pad->y = 0.0;
  pad->ApplyMorph();
  // From A to B the first parameter moves by 0.6 and is sent. The second moves by 0.000005, which
  // is below the threshold, so it is not.
  ASSERT_EQ(host.sent.size(), 1u);
  EXPECT_EQ(host.sent[0].first, far);
  EXPECT_NEAR(host.sent[0].second, plugin->GetParameter(far), 1e-12);
  EXPECT_NEAR(plugin->GetParameter(far), 0.8, 1e-05);
  // The tolerance is narrower than the difference between the slots: had the small move been
  // written, the value would be 0.400005 and this would fail.
  EXPECT_NEAR(plugin->GetParameter(near), 0.4, 1e-06);
}

TEST_F(HeaderTest, APressOnTheDotAndADragMoveItByThePointersMovement) {
  Make();
  ASSERT_NE(OpenEditor(), nullptr);
  VaryCornerSlots(5);
  auto pad = MakePad();
  const MRect active = pad->GetActiveRect();
  // The client rectangle runs from 0 to 299 with both ends included, so the active area is 299 -
  // 15 = 284 pixels wide, also counted with both ends.
  ASSERT_EQ(active.right - active.left + 1, pad->clientRect.right - pad->clientRect.left - 15);
  const MControlBase::Point start = pad->GetDotCentre();
  // Inside the dot's box: no jump.
  const MControlBase::Point grab{start.x + 5, start.y - 3};
  EXPECT_TRUE(pad->HandleEvent(Mouse(kInputLeftDown, grab)));
  EXPECT_EQ(pad->x, 0.5);
  EXPECT_EQ(pad->y, 0.5);
  EXPECT_TRUE(pad->dragging);
  MCursor* custom = nullptr;
  EXPECT_EQ(pad->GetCursor(grab.x, grab.y, custom), MStdCursor::Hollow);
  EXPECT_TRUE(pad->HandleEvent(Mouse(kInputMove, {grab.x + 40, grab.y + 20})));
  const MControlBase::Point moved = pad->GetDotCentre();
  // The pointer started 5 pixels to the right of the centre. A dot that jumped under the pointer
  // would be at start.x + 45, so this tells a relative drag from a jump. One pixel is allowed for
  // rounding between pixels and the range 0 to 1.
  EXPECT_NEAR(moved.x, start.x + 40, 1);
  EXPECT_NEAR(moved.y, start.y + 20, 1);
  EXPECT_TRUE(pad->HandleEvent(Mouse(kInputLeftUp, {grab.x + 40, grab.y + 20})));
  EXPECT_FALSE(pad->dragging);
  // The shape of the cursor depends on the drag as well as the place: over the dot it is Move when
  // nothing is held and Hollow during a drag.
  EXPECT_EQ(pad->GetCursor(moved.x, moved.y, custom), MStdCursor::Move);

  // Outside the dot: it jumps to the point; a drag beyond the edge stops
  // at it.
  EXPECT_TRUE(pad->HandleEvent(Mouse(kInputLeftDown, {active.left, active.top})));
  EXPECT_EQ(pad->x, 0.0);
  EXPECT_EQ(pad->y, 0.0);
  // Each axis is limited on its own: 50 pixels past the right edge gives x = 1 and 50 above the
  // top gives y = 0, which is the corner of B.
  EXPECT_TRUE(pad->HandleEvent(Mouse(kInputMove, {active.right + 50, active.top - 50})));
  EXPECT_EQ(pad->x, 1.0);
  EXPECT_EQ(pad->y, 0.0);
  const std::vector<double> slotB = SlotValues(1);
  for (int32_t p = 0; p < plugin->GetParameterCount(); ++p)
    EXPECT_NEAR(plugin->GetParameter(p), slotB[std::size_t(p)], 1e-05) << p;
}

TEST_F(HeaderTest, CancelAfterADragRestoresTheSettingsExactly) {
  Make();
  ASSERT_NE(OpenEditor(), nullptr);
  VaryCornerSlots(5);
  // Changed after the slot became current, so the live settings differ from what slot F was loaded
  // with. Cancel must bring back this edited state and not reload the slot.
  plugin->SetParameter(0, 0.1, true);
  const std::string before = Live();
  // OnPresetMorph does not return until its window closes, so everything done to the pad is
  // prepared here and runs inside its modal loop. The captured references stay valid because the
  // call returns within this scope.
  script.Post([&] {
    auto* pad = dynamic_cast<Pad*>(gSystem->GetForegroundControl());
    if (pad == nullptr) {
      ADD_FAILURE() << "no pad in the foreground";
      return;
    }
    // This pad was made by the plug-in and not by MakePad, so it still lacks the client rectangle
    // that the test style does not compute.
    SizePad(*pad);
    const MRect a = pad->GetActiveRect();
    // The dot stands in the centre, so a press 10 pixels from the corner misses it and moves it
    // there at once.
    pad->HandleEvent(Mouse(kInputLeftDown, {a.left + 10, a.top + 10}));
    pad->HandleEvent(Mouse(kInputMove, {a.right - 30, a.bottom - 60}));
    pad->HandleEvent(Mouse(kInputLeftUp, {a.right - 30, a.bottom - 60}));
    EXPECT_NE(Live(), before);  // the blend is live
    pad->buttons->cancelButton->Click(0, 0);
  });
  // Has to come before the next line, which blocks: the script needs these events to run once the
  // loop has started.
  gSystem->SendForceExecuteEvents();
  plugin->OnPresetMorph();
  EXPECT_EQ(Live(), before);
  EXPECT_EQ(plugin->GetCurrentSlot(), 5);
}

TEST_F(HeaderTest, OKWithACornerSlotCurrentAsksWhetherToMoveToE) {
  for (const bool yes : {true, false}) {
    SCOPED_TRACE(yes);
    Make();
    ASSERT_NE(OpenEditor(), nullptr);
    VaryCornerSlots(2);
    // Slot C is current, so its live settings are what the slot must still hold if the answer is
    // yes.
    const std::string slotC = Live();
    std::string morphed;
    bool asked = false;
    script.Post([&, yes] {
      auto* pad = dynamic_cast<Pad*>(gSystem->GetForegroundControl());
      if (pad == nullptr) {
        ADD_FAILURE() << "no pad in the foreground";
        return;
      }
      SizePad(*pad);
      const MRect a = pad->GetActiveRect();
      // The top right corner belongs to B, so the blend differs from the settings of C.
      pad->HandleEvent(Mouse(kInputLeftDown, {a.right, a.top}));
      pad->HandleEvent(Mouse(kInputLeftUp, {a.right, a.top}));
      morphed = Live();
      // The question's loop starts once the pad's has ended.
      gSystem->beforeModalLoop = [&, yes] {
        script.Post([&, yes] {
          auto* dialog = dynamic_cast<MMessageDialogWindow*>(gSystem->GetForegroundControl());
          if (dialog == nullptr) {
            ADD_FAILURE() << "no question in the foreground";
            return;
          }
          asked = dialog->info->GetContent().GetData().GetSTML() != nullptr;
          // The first button is yes, the second no.
          dialog->buttons[yes ? 0 : 1]->Click(0, 0);
        });
        gSystem->SendForceExecuteEvents();
      };
      // Clicked last, when the hook for the question is already in place.
      pad->buttons->okButton->Click(0, 0);
    });
    gSystem->SendForceExecuteEvents();
    plugin->OnPresetMorph();
    // The hook refers to local variables of this round, so it is removed before they go out of
    // scope.
    gSystem->beforeModalLoop = nullptr;
    EXPECT_TRUE(asked);
    EXPECT_NE(morphed, slotC);
    // The answer decides only which slot holds the blend. What is heard stays the same in both
    // cases.
    EXPECT_EQ(Live(), morphed);
    // Yes moves on to slot 4 (E), no stays on slot 2 (C), and the selector has to show the same.
    EXPECT_EQ(plugin->GetCurrentSlot(), yes ? 4 : 2);
    EXPECT_EQ(Half().slotSelector->GetSelected(), yes ? 4 : 2);
    if (yes) {
      // Slot C keeps what it held when the pad opened.
      MXMLItem tree{MString("settings")};
      plugin->CopySlot(2, tree);
      EXPECT_EQ(Document(tree), slotC);
    }
    plugin.reset();
  }
}

// The blend's writes go through the parameter route: the band shapes'
// values are written whole and rebuilt off the audio thread, so no block
// meets a lock the drag holds.
TEST_F(HeaderTest, DraggingWhileAudioRunsLeavesNoBlockSilent) {
  Make();
  ASSERT_NE(OpenEditor(), nullptr);
  VaryCornerSlots(5);
  auto pad = MakePad();
  std::atomic<bool> stop{false};
  // Separate from sounding, so that silent blocks at the start are not counted as failures.
  std::atomic<bool> counting{false};
  std::atomic<int> silent{0};
  std::atomic<int> blocks{0};
  std::atomic<bool> sounding{false};
  std::thread audio([&] {
    constexpr int32_t kSamples = 256;
    // As many channels as a host may hand (buses of eight).
    constexpr int32_t kChannels = 16;
    std::vector<float> in[kChannels], out[kChannels];
    for (auto& v : in) v.assign(kSamples, 0.0f);
    for (auto& v : out) v.assign(kSamples, 0.0f);
    int64_t t = 0;
    while (!stop.load()) {
      for (int32_t i = 0; i < kSamples; ++i, ++t)
        in[0][std::size_t(i)] = in[1][std::size_t(i)] = float(0.5 * std::sin(0.05 * double(t)));
      float* inputs[kChannels];
      float* outputs[kChannels];
      for (int32_t c = 0; c < kChannels; ++c) {
        inputs[c] = in[c].data();
        outputs[c] = out[c].data();
      }
      plugin->ProcessAudio(inputs, outputs, kSamples, true);
      // A block counts as silent only if all samples of both main channels are exactly zero. A
      // single zero crossing of the sine is not enough.
      bool any = false;
      for (int32_t c = 0; c < 2; ++c)
        for (float s : out[c]) any = any || s != 0.0f;
      if (any) sounding = true;
      if (counting.load()) {
        // Counted before blocks is increased, so once the main thread sees a block counted, its
        // silence has been recorded too.
        if (!any) ++silent;
        ++blocks;
      }
    }
  });
  // Past the start-up (latency) before any block counts: once one sounds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!sounding.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  if (!sounding.load()) {
    // The thread has to be stopped and joined before FAIL returns, since destroying a std::thread
    // that is still joinable ends the whole process.
    stop = true;
    audio.join();
    FAIL() << "no block sounded within 30 s";
  }
  counting = true;
  const MRect a = pad->GetActiveRect();
  // Pressed exactly on the dot, so the drag starts without a jump.
  pad->HandleEvent(Mouse(kInputLeftDown, pad->GetDotCentre()));
  for (int32_t i = 0; i < 20; ++i) {
    // The steps of 7 and 13 pixels move the dot in both directions on each event. The remainder
    // keeps the point inside the active area: the last step, i = 19, is at 133 and 247 pixels from
    // the corner.
    const int32_t px = a.left + (i * 7) % (a.right - a.left + 1);
    const int32_t py = a.top + (i * 13) % (a.bottom - a.top + 1);
    pad->HandleEvent(Mouse(kInputMove, {px, py}));
  }
  pad->HandleEvent(Mouse(kInputLeftUp, {a.left, a.top}));
  while (blocks.load() < 20) std::this_thread::yield();
  // Joined before the counters are read and before the pad and the buffers' captured variables go
  // out of scope.
  stop = true;
  audio.join();
  EXPECT_EQ(silent.load(), 0) << "of " << blocks.load() << " blocks";
}

}  // namespace
