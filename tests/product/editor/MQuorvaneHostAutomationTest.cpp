// The product in both host formats, its editor open on the off-screen
// backend: a band panel's control and its shape editor's choices reach the
// host as the parameter the host lists for it (VST 3 performEdit, VST 2.4
// audioMasterAutomate) in a gesture, with the value the host then reads back.

#include "adapter/editor/MWrapperEditorHalf.h"
#include "controls/buttons/MButton.h"
#include "controls/values/MControlValue.h"
#include "dialogs/DialogFixture.h"
#include "display/offscreen/offscreen_backend.h"
#include "editors/envelope/MStepSequencerEditor.h"
#include "editors/signal/MSignalGeneratorEditor.h"
#include "editors/signal/MSignalGeneratorViewer.h"
#include "editors/signal/MSignalTypeMenu.h"
#include "effect/OndrelAudioEffectPlugin.h"
#include "graphics/base/MInputEvent.h"
#include "host/Vst3Host.h"
#include "host/vst2/MAudioPluginVSTAdapter.h"
#include "host/vst3/MAudioPluginVST3Adapter.h"
#include "lists/MMenu.h"
#include "modulation/editor/MModulationPanelServicesHalf.h"
#include "multiband/editor/MMultiBandEditorContentsHalf.h"
#include "multiband/editor/MPluginParametersExtMB.h"
#include "plugin/editor/MAudioPluginEditor.h"
#include "plugin/editor/MPluginEditorHalf.h"
#include "presets/MPresetStore.h"
#include "product/MQuorvaneAudioEffectPlugin.h"
#include "product/editor/MQuorvaneEditorHeaderHalf.h"
#include "shapes/generator/MSignalGenerator.h"
#include "streams/module/MModuleInstance.h"
#include "support/TempHome.h"
#include "windowing/MWindowsModule.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace vellisant::test;
namespace vst2abi = vellisant::platform::vst2;
namespace vst3 = vellisant::platform::vst3;
using Product = MQuorvaneAudioEffectPlugin;
using Body = MMultiBandEditorContentsHalf;

// Set by MakeContext and borrowed from then on: the object is handed to MWindows::CreateInstance,
// and TearDown just forgets this pointer after it has deleted the MWindows instance.
DialogWindowSystem* gSystem = nullptr;

// Registered in SetUp and called later by the editor code, so gSystem stays null until that call.
// DragSteps relies on the backend made here when it casts the window system's backend to
// offscreen_backend.
void MakeContext(MModule* module) {
  gSystem = new DialogWindowSystem(std::unique_ptr<vellisant::platform::window_backend>(MakeDesktopBackend()));
  MWindows::CreateInstance(module, new TestStyle, gSystem);
}

// The VST 2.4 host's automation calls as index and value, and its
// gestures' calls as "begin", "value" and "end" with the index.
std::vector<std::pair<int32_t, float>> gAutomated;
// Values and edit calls share this one list so that their order can be checked; gAutomated keeps
// the numbers and has no place for begin and end.
std::vector<std::pair<std::string, int32_t>> gGestures;

// A plain function without a user pointer is what the adapter takes, so what it receives has to go
// into globals. Opcodes it does not handle are answered with 0.
std::intptr_t Vst2Callback(vst2abi::AEffect*, std::int32_t opcode, std::int32_t index, std::intptr_t, void*,
                           float opt) {
  if (opcode == vst2abi::audioMasterVersion) return vst2abi::kVstVersion;
  if (opcode == vst2abi::audioMasterAutomate) {
    // One automation call is recorded twice: here with its value, and below as a step of the
    // gesture.
    gAutomated.emplace_back(index, opt);
    gGestures.emplace_back("value", index);
  }
  if (opcode == vst2abi::audioMasterBeginEdit) gGestures.emplace_back("begin", index);
  if (opcode == vst2abi::audioMasterEndEdit) gGestures.emplace_back("end", index);
  return 0;
}

// Each test gets its own module, window system and home folder. The state involved is
// process-wide, so whatever SetUp installs and a later test could trip over is put back in
// TearDown.
class HostAutomationTest : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    InstallPluginEditor();
    InstallWrapperEditor();
    InstallMultiBandEditorContents();
    InstallQuorvaneEditorHeader();
    InstallModulationPanelServices();
    // The factory has to be in place before MCreateModuleInstance, because the module made there
    // must be an MWindowsModule for the windows to work with.
    SetModuleFactory([]() -> MModule* { return new MWindowsModule; });
    MCreateModuleInstance();
    ASSERT_NE(GetModuleInstance(), nullptr);
    GetModuleInstance()->SetName("Vellisant");
    MPluginEditorHalf::SetContextMaker(&MakeContext);
    // Presets go below the temporary home, so a run neither reads nor changes the presets of the
    // user who starts it.
    MPresetStore::SetFolder(MString::CreateCopy((Home() + "/presets").c_str()));
    // These globals outlive a test; without clearing, calls from the previous one would be counted
    // here.
    gAutomated.clear();
    gGestures.clear();
  }
  void TearDown() override {
    // Queued events are run while the module and the windows still exist; run later, they could
    // reach deleted objects.
    GetGlobalEventProcessor().ProcessPendingEvents();
    DeleteModuleInstance();
    if (MWindows::GetInstance() != nullptr) {
      delete MWindows::GetInstance();
      // Deleting the instance does not clear the static pointer to it, and the next test must not
      // find the old address there.
      MWindows::SetInstance(nullptr);
    }
    gSystem = nullptr;
    MPresetStore::SetFolder(MString());
    MPluginEditorHalf::SetContextMaker(nullptr);
    SetModuleFactory(nullptr);
    TempHome::TearDown();
  }

  // Builds a product that changes only on the test's own thread. The caller passes it on to an
  // adapter, which then owns it, and keeps working through a plain reference.
  static std::unique_ptr<Product> MakeProduct() {
    auto made = std::make_unique<Product>();
    const int32_t size[2] = {650, 0};
    made->Initialize(MString("Vellisant"), MString("Quorvane"), &OndrelAudioEffectPluginInterface, size);
    // The stop request has to come first: the wait has no time limit, so waiting for a thread
    // nobody asked to stop could block for good. With the thread gone, the recorded calls come
    // from the steps the test takes.
    made->GetUpdateThread().RequestStop();
    made->GetUpdateThread().WaitForEnd(MSynchronizer::kWaitForever);
    return made;
  }

  // Opens the editor (once) and moves band `band`'s Range knob; the host's index
  // for it ("Band N - Main parameters - Range") and the value it reads.
  static std::pair<int32_t, double> MoveRange(Product& product, int32_t band) {
    // Later bands reuse the editor made for the first one. A helper that returns a value cannot
    // use ASSERT, so failures here are reported with EXPECT or as index -1, which the callers'
    // ASSERT_GE(index, 0) catches.
    if (product.GetEditor() == nullptr) {
      EXPECT_TRUE(product.CreateEditor());
    }
    auto* body = dynamic_cast<Body*>(product.GetEditorContents());
    if (body == nullptr) return {-1, 0.0};
    MAudioEffectPlugin& effect = *product.GetBandEffect(band);
    // Looks up the number of Range within the band's own effect. It is not the host's index, which
    // counts over the whole product and is found by the listed name further down.
    int32_t range = -1;
    for (int32_t k = 0; k < effect.info.parameterCount && range < 0; ++k)
      if (ToUTF8String(effect.info.parameters[k].name) == "Range") range = k;
    auto* knob = dynamic_cast<MControlValue*>(body->panels[band]->GetParameterControl(range));
    if (knob == nullptr) return {-1, 0.0};
    // Sets the control, not the parameter, so the value has to travel the same way to the host as
    // a user's move. The events are run before anything is read back.
    knob->SetNormalizedValue(0.7);
    GetGlobalEventProcessor().ProcessPendingEvents();
    // Bands count from 0 here and from 1 in the host's list: band 5 is looked up as "Band 6 - Main
    // parameters - Range".
    const MString listed = MString("Band ") + MString::FromInteger(band + 1) + MString(" - Main parameters - Range");
    const int32_t index = product.FindParameterByExactName(listed);
    // Returns what the product reads back rather than the 0.7 put in, so the tests compare the
    // value sent to the host with the value the product really holds.
    return {index, product.GetParameter(index)};
  }

  // Opens the editor (once) and picks Rectangle on band `band`'s shape
  // picture (right click, the shape's item, Enter); the host's index for
  // "Band N - Shape - Shape" and the value it reads.
  static std::pair<int32_t, double> ChooseRectangle(Product& product, int32_t band) {
    if (product.GetEditor() == nullptr) {
      EXPECT_TRUE(product.CreateEditor());
    }
    auto* body = dynamic_cast<Body*>(product.GetEditorContents());
    if (body == nullptr) return {-1, 0.0};
    // The shape editor is found by its type among the children of the band's own area. A missing
    // area skips the loop and ends in the same -1 result as an area without a shape editor.
    MControl* area = body->panels[band]->editorPanelAreas.own;
    MSignalGeneratorEditor* shape = nullptr;
    for (int32_t i = 0; area != nullptr && i < area->children.GetCount() && shape == nullptr; ++i)
      shape = dynamic_cast<MSignalGeneratorEditor*>(area->children.GetAt(i));
    if (shape == nullptr) return {-1, 0.0};
    // The shape is searched by name among the 16 built-in ones, so the test does not depend on
    // where Rectangle stands in the list.
    int32_t rectangle = -1;
    for (int32_t i = 0; i < 16 && rectangle < 0; ++i)
      if (std::string(MSignalGenerator::GetBuiltInShapeName(i)) == "Rectangle") rectangle = i;
    // Whatever opening the editor queued is run first and then dropped from the VST 2.4 records,
    // which leaves the pick as their content.
    GetGlobalEventProcessor().ProcessPendingEvents();
    gAutomated.clear();
    gGestures.clear();
    // The click signal is fired on the picture directly; its handler is what opens the menu
    // fetched on the next line, so the order matters.
    shape->viewer->rightClicked.Fire(MOnClickParams{nullptr, shape->viewer, 5, 5});
    MMenu* menu = shape->GetSignalTypeMenu().GetMenu();
    if (menu == nullptr || rectangle < 0) return {-1, 0.0};
    // Selecting the item is not yet the choice: the Enter press and release sent afterwards make
    // it, as they would from the keyboard.
    menu->SetSelected(rectangle, false);
    MInputEvent key;
    key.key = kKeyEnter;
    key.type = kInputKeyDown;
    menu->SendEvent(key);
    key.type = kInputKeyUp;
    menu->SendEvent(key);
    GetGlobalEventProcessor().ProcessPendingEvents();
    // Checks the picture's own generator before the host's side, so a pick that never took effect
    // is told apart from one that was not passed on.
    EXPECT_DOUBLE_EQ(shape->GetGenerator().ShapePosition, double(rectangle));
    const MString listed = MString("Band ") + MString::FromInteger(band + 1) + MString(" - Shape - Shape");
    const int32_t index = product.FindParameterByExactName(listed);
    // The 16 shapes, 0 to 15, are spread over the host's range 0 to 1, hence the division by 15:
    // shape 3 would read 3 / 15 = 0.2.
    EXPECT_DOUBLE_EQ(product.GetParameter(index), rectangle / 15.0);
    return {index, product.GetParameter(index)};
  }

  // One round of the editor window's timer.
  static void EditorTimer(Product& product) { static_cast<MAudioPluginEditor*>(GetPluginEditor(product))->OnTimer(); }

  // Band 1's shape editor, the editor made.
  static MSignalGeneratorEditor* ShapeEditor(Product& product) {
    if (product.GetEditor() == nullptr) {
      EXPECT_TRUE(product.CreateEditor());
    }
    auto* body = dynamic_cast<Body*>(product.GetEditorContents());
    if (body == nullptr) return nullptr;
    MControl* area = body->panels[0]->editorPanelAreas.own;
    for (int32_t i = 0; area != nullptr && i < area->children.GetCount(); ++i)
      if (auto* shape = dynamic_cast<MSignalGeneratorEditor*>(area->children.GetAt(i))) return shape;
    return nullptr;
  }
  // Three points of the step sequencer's window dragged with the button
  // held, then the release and the editor's next timer round.
  static void DragSteps(Product& product, MSignalGeneratorEditor& shape) {
    // The click opens the step sequencer's window, and stepWindow is checked after the events have
    // run. An ASSERT that fails here leaves this helper but not the test that called it.
    shape.editButtons[1]->Click(0, 0);
    GetGlobalEventProcessor().ProcessPendingEvents();
    ASSERT_NE(shape.stepWindow, nullptr);
    auto& backend = static_cast<vellisant::platform::offscreen_backend&>(gSystem->GetBackend());
    // The held state has to last over the three edits: it is what joins them into one gesture.
    // Cleared in between, each edit would count as a pick of its own.
    backend.set_modifiers(1);
    for (int32_t step : {0, 1, 2}) {
      MOnItemParams<int32_t> edited{nullptr, shape.stepWindow, step};
      // Events are run after each edit, so that the host gets three separate values and the tests
      // can count them.
      shape.stepWindow->RelayStepEvent(edited);
      GetGlobalEventProcessor().ProcessPendingEvents();
    }
    backend.set_modifiers(0);
    // The gesture's end is expected from this timer round, which sees that the button is no longer
    // held.
    static_cast<MAudioPluginEditor*>(GetPluginEditor(product))->OnTimer();
  }
};

// A drag of points in the shape editor's windows is one gesture: begin at
// the first move, a value for each, end at the release.
TEST_F(HostAutomationTest, PointsDraggedInTheShapeEditorReachBothFormatsAsOneGesture) {
  {
    std::unique_ptr<Product> made = MakeProduct();
    Product& product = *made;
    // The VST 3 adapter is reference counted: it is made with new and given up through release(),
    // never deleted. It owns the product, so the reference above is valid until that release.
    auto* adapter = new MAudioPluginVST3Adapter(std::move(made));
    vellisant::tools::Vst3HostApplication application;
    vellisant::tools::Vst3ComponentHandler handler;
    ASSERT_EQ(adapter->initialize(&application), vst3::kResultOk);
    ASSERT_EQ(adapter->setComponentHandler(&handler), vst3::kResultOk);
    MSignalGeneratorEditor* shape = ShapeEditor(product);
    ASSERT_NE(shape, nullptr);
    const int32_t index = product.FindParameterByExactName(MString("Band 1 - Shape - Step sequencer"));
    ASSERT_GE(index, 0);
    GetGlobalEventProcessor().ProcessPendingEvents();
    // Cleared after the editor is built and its events are run, so the calls compared below come
    // from the drag alone.
    handler.calls.clear();
    DragSteps(product, *shape);
    std::string calls;
    // Each call adds one letter, b for begin, p for perform and e for end, and calls for other
    // parameters are skipped. One drag of three points therefore reads "bpppe".
    for (const auto& call : handler.calls)
      if (call.id == vst3::ParamID(index)) calls += call.what;
    EXPECT_EQ(calls, "bpppe");
    // The handler is a local object that goes away with this block, so the adapter is made to let
    // go of it first.
    adapter->setComponentHandler(nullptr);
    adapter->terminate();
    adapter->release();
  }
  {
    std::unique_ptr<Product> made = MakeProduct();
    Product& product = *made;
    auto adapter = std::make_unique<Vst2::MAudioPluginVSTAdapter>(&Vst2Callback, std::move(made));
    MSignalGeneratorEditor* shape = ShapeEditor(product);
    ASSERT_NE(shape, nullptr);
    const int32_t index = product.FindParameterByExactName(MString("Band 1 - Shape - Step sequencer"));
    ASSERT_GE(index, 0);
    GetGlobalEventProcessor().ProcessPendingEvents();
    gGestures.clear();
    DragSteps(product, *shape);
    std::vector<std::string> calls;
    for (const auto& [what, at] : gGestures)
      if (at == index) calls.push_back(what);
    EXPECT_EQ(calls, (std::vector<std::string>{"begin", "value", "value", "value", "end"}));
  }
}

// A pick without a held button is a gesture that stays open until the
// host has processed a block after its value: a host records a touch only
// while one is open.
TEST_F(HostAutomationTest, AShapeChosenOnABandsPictureReachesAVst3HostAsAGesture) {
  std::unique_ptr<Product> made = MakeProduct();
  Product& product = *made;
  auto* adapter = new MAudioPluginVST3Adapter(std::move(made));
  vellisant::tools::Vst3HostApplication application;
  vellisant::tools::Vst3ComponentHandler handler;
  ASSERT_EQ(adapter->initialize(&application), vst3::kResultOk);
  ASSERT_EQ(adapter->setComponentHandler(&handler), vst3::kResultOk);
  // Two bands, so that a route fixed to the first band would fail. The editor made for band 0
  // serves band 5 as well.
  for (int32_t band : {0, 5}) {
    SCOPED_TRACE(band);
    handler.calls.clear();
    const auto [index, value] = ChooseRectangle(product, band);
    ASSERT_GE(index, 0);
    // Reads the handler's list afresh on each call, so the same lambda shows how the gesture grows
    // from "bp" to "bpe".
    const auto callsOf = [&] {
      std::string calls;
      for (const auto& call : handler.calls)
        if (call.id == vst3::ParamID(index)) calls += call.what;
      return calls;
    };
    // Normalised values lie between 0 and 1, so if no perform call arrives, -1 fails the
    // comparisons below.
    double performed = -1.0;
    for (const auto& call : handler.calls)
      if (call.id == vst3::ParamID(index) && call.what == 'p') performed = call.value;
    // The editor's timer before any process call ends nothing.
    EditorTimer(product);
    EXPECT_EQ(callsOf(), "bp");
    // A block without samples or buses is enough to count as processed. The call itself must not
    // end the gesture; that is left to the next timer round.
    vst3::ProcessData data{};
    data.symbolicSampleSize = vst3::kSample32;
    EXPECT_EQ(adapter->process(data), vst3::kResultOk);
    EXPECT_EQ(callsOf(), "bp");
    EditorTimer(product);
    EXPECT_EQ(callsOf(), "bpe");
    EXPECT_DOUBLE_EQ(performed, value);
    EXPECT_DOUBLE_EQ(performed, adapter->getParamNormalized(vst3::ParamID(index)));
  }
  adapter->setComponentHandler(nullptr);
  adapter->terminate();
  adapter->release();
}

TEST_F(HostAutomationTest, AShapeChosenOnABandsPictureReachesAVst2HostAsAGesture) {
  std::unique_ptr<Product> made = MakeProduct();
  Product& product = *made;
  auto adapter = std::make_unique<Vst2::MAudioPluginVSTAdapter>(&Vst2Callback, std::move(made));
  vst2abi::AEffect* effect = adapter->getAeffect();
  // Unlike the knob test, this one processes audio, so the rate, the block size and resume come
  // first, as a host would do it.
  adapter->setSampleRate(48000.0f);
  adapter->setBlockSize(64);
  adapter->resume();
  for (int32_t band : {0, 5}) {
    SCOPED_TRACE(band);
    const auto [index, value] = ChooseRectangle(product, band);
    ASSERT_GE(index, 0);
    // Takes a copy of index, which stays the same for the whole round, while gGestures is read
    // anew on each call.
    const auto callsOf = [&, index = index] {
      std::vector<std::string> calls;
      for (const auto& [what, at] : gGestures)
        if (at == index) calls.push_back(what);
      return calls;
    };
    EditorTimer(product);
    EXPECT_EQ(callsOf(), (std::vector<std::string>{"begin", "value"}));
    // One silent buffer serves both input channels, the outputs are separate, and 64 samples match
    // the block size set above.
    std::vector<float> in(64, 0.0f), outL(64), outR(64);
    float* inputs[] = {in.data(), in.data()};
    float* outputs[] = {outL.data(), outR.data()};
    effect->processReplacing(effect, inputs, outputs, 64);
    EXPECT_EQ(callsOf(), (std::vector<std::string>{"begin", "value"}));
    EditorTimer(product);
    EXPECT_EQ(callsOf(), (std::vector<std::string>{"begin", "value", "end"}));
    float automated = -1.0f;
    for (const auto& [at, sent] : gAutomated)
      if (at == index) automated = sent;
    // VST 2.4 passes values as float, so the product's double is narrowed before it is compared.
    EXPECT_FLOAT_EQ(automated, float(value));
    EXPECT_FLOAT_EQ(automated, effect->getParameter(effect, index));
  }
}

TEST_F(HostAutomationTest, ABandKnobReachesAVst3HostAsItsOwnParameter) {
  std::unique_ptr<Product> made = MakeProduct();
  Product& product = *made;
  auto* adapter = new MAudioPluginVST3Adapter(std::move(made));
  vellisant::tools::Vst3HostApplication application;
  vellisant::tools::Vst3ComponentHandler handler;
  ASSERT_EQ(adapter->initialize(&application), vst3::kResultOk);
  ASSERT_EQ(adapter->setComponentHandler(&handler), vst3::kResultOk);
  for (int32_t band : {0, 5}) {
    handler.calls.clear();
    const auto [index, value] = MoveRange(product, band);
    ASSERT_GE(index, 0) << band;
    std::vector<std::pair<vst3::ParamID, double>> performed;
    // Performs are kept for any parameter here, not filtered by index, so the check on the last
    // one also proves that the move was not reported under another parameter.
    for (const auto& call : handler.calls)
      if (call.what == 'p') performed.emplace_back(call.id, call.value);
    // Guards the back() calls below, which are undefined on an empty list.
    ASSERT_FALSE(performed.empty()) << band;
    EXPECT_EQ(performed.back().first, vst3::ParamID(index)) << band;
    EXPECT_DOUBLE_EQ(performed.back().second, adapter->getParamNormalized(vst3::ParamID(index))) << band;
    EXPECT_DOUBLE_EQ(performed.back().second, value) << band;
  }
  adapter->setComponentHandler(nullptr);
  adapter->terminate();
  adapter->release();
}

TEST_F(HostAutomationTest, ABandKnobReachesAVst2HostAsItsOwnParameter) {
  std::unique_ptr<Product> made = MakeProduct();
  Product& product = *made;
  auto adapter = std::make_unique<Vst2::MAudioPluginVSTAdapter>(&Vst2Callback, std::move(made));
  for (int32_t band : {0, 5}) {
    // MoveRange clears no records itself, unlike ChooseRectangle, so each round has to start with
    // an empty list.
    gAutomated.clear();
    const auto [index, value] = MoveRange(product, band);
    ASSERT_GE(index, 0) << band;
    ASSERT_FALSE(gAutomated.empty()) << band;
    EXPECT_EQ(gAutomated.back().first, index) << band;
    vst2abi::AEffect* effect = adapter->getAeffect();
    EXPECT_FLOAT_EQ(gAutomated.back().second, effect->getParameter(effect, index)) << band;
    EXPECT_FLOAT_EQ(gAutomated.back().second, float(value)) << band;
  }
}

}  // namespace
