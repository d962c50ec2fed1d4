// The product with its editor open on the off-screen backend, in this
// process, through the VST 2.4 adapter: the audio thread plays blocks of 64
// at their pace while a second thread automates every parameter at about
// 1 kHz and the GUI thread runs the host's idle calls and saves and loads
// the state every 50 ms. The audio thread allocates nothing and waits for
// no lock; under ThreadSanitizer (the "audio-path" run) nothing races.
// States loaded on a host's worker thread leave the editor to the GUI
// thread, which shows them at its next idle call.

#include "adapter/MMultiParameter.h"
#include "adapter/editor/MAdapterEditorContentsHalf.h"
#include "adapter/editor/MLFOEditor.h"
#include "adapter/editor/MMultiParameterEditor.h"
#include "adapter/editor/MWrapperEditorHalf.h"
#include "editors/graph/MGraphEditor.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MLock.h"
#include "host/HostEditorFixture.h"
#include "host/vst2/MAudioPluginVSTAdapter.h"
#include "multiband/editor/MMultiBandBandEditorHalf.h"
#include "multiband/editor/MMultiBandEditorContentsHalf.h"
#include "product/MQuorvaneAudioEffectPlugin.h"
#include "product/editor/MQuorvaneEditorHeaderHalf.h"
#include "support/AllocationCounter.h"
#include "validate/LockWaitProbe.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace vst2abi = vellisant::platform::vst2;
using Vst2::MAudioPluginVSTAdapter;

namespace {

std::intptr_t Callback(vst2abi::AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t, void*, float) {
  return opcode == vst2abi::audioMasterVersion ? vst2abi::kVstVersion : 0;
}

constexpr std::uintptr_t kHostWindow = 0x5a0002;

class EditorOpenStressTest : public vellisant::test::HostEditorTest {
 protected:
  void SetUp() override {
    HostEditorTest::SetUp();
    // The product's editor halves, as its library installs them.
    InstallWrapperEditor();
    InstallAdapterEditorContents();
    InstallMultiBandBandEditor();
    InstallMultiBandEditorContents();
    InstallQuorvaneEditorHeader();
    adapter = std::make_unique<MAudioPluginVSTAdapter>(
        &Callback, std::unique_ptr<MAudioPlugin>(MQuorvaneAudioEffectPlugin::CreateProductPluginObject()));
  }
  void TearDown() override {
    adapter.reset();
    HostEditorTest::TearDown();
  }
  std::intptr_t Dispatch(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0, void* ptr = nullptr,
                         float opt = 0.0f) {
    vst2abi::AEffect* effect = adapter->getAeffect();
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
  }

  // The editor open in the host's window at 48 kHz, blocks of 64.
  void OpenEditor() {
    Dispatch(vst2abi::effOpen);
    Dispatch(vst2abi::effSetSampleRate, 0, 0, nullptr, 48000.0f);
    Dispatch(vst2abi::effSetBlockSize, 0, 64);
    Dispatch(vst2abi::effMainsChanged, 0, 1);
    vst2abi::ERect* rect = nullptr;
    ASSERT_EQ(Dispatch(vst2abi::effEditGetRect, 0, 0, &rect), 1);
    ASSERT_EQ(Dispatch(vst2abi::effEditOpen, 0, 0, reinterpret_cast<void*>(kHostWindow)), 1);
    Idle();
  }
  void Idle() {
    Dispatch(vst2abi::effEditIdle);
    System()->offscreen.advance(10);
  }
  std::vector<unsigned char> Chunk() {
    void* chunk = nullptr;
    const std::intptr_t size = Dispatch(vst2abi::effGetChunk, 0, 0, &chunk);
    if (size <= 0 || chunk == nullptr) return {};
    return {static_cast<unsigned char*>(chunk), static_cast<unsigned char*>(chunk) + size};
  }
  std::intptr_t Load(std::vector<unsigned char>& chunk) {
    return Dispatch(vst2abi::effSetChunk, 0, std::intptr_t(chunk.size()), chunk.data());
  }
  // A state of `bands` default bands, made by the band menu's command.
  std::vector<unsigned char> DefaultBandsChunk(std::int32_t bands) {
    Product().GetBands().CreateDefaultBands(bands, true);
    return Chunk();
  }
  // A state of six bands whose four modulators drive two targets each and
  // whose four multiparameters, named, drive three and show the first
  // one's text.
  std::vector<unsigned char> DriversChunk() {
    MQuorvaneAudioEffectPlugin& product = Product();
    product.GetBands().CreateDefaultBands(6, true);
    for (std::int32_t n = 0; n < 4; ++n) {
      MAdapterLFO& modulator = product.modulators[n];
      MLFOParameter& first = modulator.GetTarget(0);
      first.index = 3 * n;
      first.name = product.GetParameterID(first.index);
      first.enabled = 1;
      auto* second = new MLFOParameter();
      second->index = 3 * n + 1;
      second->name = product.GetParameterID(second->index);
      modulator.AddTarget(second);
      modulator.enabledRecord.asBool.state = 1;

      MMultiParameter& multi = product.multiParameters[n];
      multi.name = MString("Sweep ") + IntegerToString(n + 1);
      multi.enabledRecord.asBool.state = 1;
      multi.valueMode = std::uint32_t(MMultiParameter::ValueMode::ByFirstParameter);
      for (std::int32_t t = 0; t < 3; ++t) {
        MMultiParameterParameter& target = t == 0 ? multi.GetTarget(0) : *new MMultiParameterParameter();
        target.index = 20 + 4 * n + t;
        target.name = product.GetParameterID(target.index);
        target.enabled = 1;
        if (t > 0) multi.AddTarget(&target);
      }
    }
    return Chunk();
  }
  // The editors of multiparameter 1 and modulator 1, where none is open,
  // each showing its second target (when there is one).
  void OpenDriverWindows() {
    MQuorvaneAudioEffectPlugin& product = Product();
    if (product.multiParameterEditors[0] == nullptr) {
      product.OpenMultiParameterEditor(0);
      if (auto* window = MultiParameterWindow()) {
        window->selectedTarget = 1;
        window->UpdateTargetControls();
      }
    }
    if (product.modulatorEditors[0] == nullptr) {
      product.OpenModulatorEditor(0);
      if (auto* window = ModulatorWindow()) {
        window->selectedTarget = 1;
        window->UpdateTargetControls(true);
      }
    }
  }
  MMultiParameterEditor* MultiParameterWindow() {
    return dynamic_cast<MMultiParameterEditor*>(Product().multiParameterEditors[0]);
  }
  MLFOEditor* ModulatorWindow() { return dynamic_cast<MLFOEditor*>(Product().modulatorEditors[0]); }
  MQuorvaneAudioEffectPlugin& Product() { return static_cast<MQuorvaneAudioEffectPlugin&>(adapter->GetPlugin()); }
  MMultiBandBandEditorHalf& BandEditor() { return *dynamic_cast<MMultiBandBandEditorHalf*>(Product().GetBandEditor()); }

  std::unique_ptr<MAudioPluginVSTAdapter> adapter;
};

// A host's worker thread loads a six-band state, saved with the active
// presets' editing on, into the two-band editor: the band graph and the top
// panel stay as the GUI thread left them until its next idle call, which
// shows the six bands, the selected band's panel and the editing.
TEST_F(EditorOpenStressTest, AStateLoadedOnAWorkerThreadIsShownAtTheNextIdleCall) {
  // A list of active presets gives the editor its top panel.
  std::filesystem::create_directories(Home() + "/.config/Quorvane");
  std::ofstream(Home() + "/.config/Quorvane/Vellisantpresets.active")
      << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<presets><preset Name=\"Gentle\">00</preset></presets>\n";
  adapter = std::make_unique<MAudioPluginVSTAdapter>(
      &Callback, std::unique_ptr<MAudioPlugin>(MQuorvaneAudioEffectPlugin::CreateProductPluginObject()));
  OpenEditor();
  ASSERT_NE(Product().topPanel, nullptr);
  // Saved with the active presets' editing on.
  Product().activePresetsEdit = true;
  std::vector<unsigned char> six = DefaultBandsChunk(6);
  ASSERT_FALSE(six.empty());
  Product().topPanel->ApplyActivePresetsEdit(false);
  Product().GetBands().CreateDefaultBands(2, true);
  Idle();
  ASSERT_FALSE(Product().appliedActivePresetsEdit);
  MMultiBandBandEditorHalf& bands = BandEditor();
  ASSERT_TRUE(bands.HasEditor());
  ASSERT_EQ(bands.graph.intervals.GetCount(), 2);
  const MGraphIntervals::Interval* first = bands.graph.intervals[0];

  std::intptr_t loaded = 0;
  std::thread([&] { loaded = Load(six); }).join();
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(Product().GetBands().GetBandCount(), 6);
  EXPECT_EQ(bands.graph.intervals.GetCount(), 2);
  EXPECT_EQ(bands.graph.intervals[0], first);
  EXPECT_FALSE(Product().appliedActivePresetsEdit);

  Idle();
  EXPECT_EQ(bands.graph.intervals.GetCount(), 6);
  EXPECT_TRUE(Product().appliedActivePresetsEdit);
  EXPECT_EQ(bands.GetShownPanel(), Product().GetBands().editedBand.Load());
  Dispatch(vst2abi::effEditClose);
}

// A worker's load leaves the windows of the modulators and multiparameters
// to the GUI thread: the multiparameter's window (which a load closes) is
// still open, and the targets the load replaced in both are set aside, not
// destroyed, while the windows may show them; the next idle call closes the
// one window and binds the other to the loaded targets. A load on the GUI
// thread binds it at once.
TEST_F(EditorOpenStressTest, AWorkersLoadLeavesTheDriverWindowsToTheNextIdleCall) {
  OpenEditor();
  std::vector<unsigned char> defaults = Chunk();
  std::vector<unsigned char> rich = DriversChunk();
  ASSERT_FALSE(rich.empty());
  Idle();
  OpenDriverWindows();
  MMultiParameterEditor* multiParameterWindow = MultiParameterWindow();
  MLFOEditor* modulatorWindow = ModulatorWindow();
  ASSERT_NE(multiParameterWindow, nullptr);
  ASSERT_NE(modulatorWindow, nullptr);
  ASSERT_EQ(modulatorWindow->selectedTarget, 1);
  ASSERT_EQ(modulatorWindow->targetList->GetCount(), 2);
  MQuorvaneAudioEffectPlugin& product = Product();

  std::intptr_t loaded = 0;
  std::thread([&] { loaded = Load(defaults); }).join();
  ASSERT_EQ(loaded, 1);
  EXPECT_EQ(product.multiParameters[0].GetTargetCount(), 1);
  EXPECT_EQ(product.modulators[0].GetTargetCount(), 1);
  EXPECT_EQ(MultiParameterWindow(), multiParameterWindow);
  EXPECT_EQ(product.multiParameters[0].GetRemovedTargetCount(), 2);
  EXPECT_EQ(product.modulators[0].GetRemovedTargetCount(), 1);
  EXPECT_EQ(modulatorWindow->targetList->GetCount(), 2);

  Idle();
  EXPECT_EQ(product.multiParameterEditors[0], nullptr);
  EXPECT_EQ(product.multiParameters[0].GetRemovedTargetCount(), 0);
  ASSERT_EQ(ModulatorWindow(), modulatorWindow);
  EXPECT_EQ(modulatorWindow->targetList->GetCount(), 1);
  EXPECT_EQ(modulatorWindow->selectedTarget, 0);
  EXPECT_EQ(product.modulators[0].GetRemovedTargetCount(), 0);

  // A load on the GUI thread binds the window at once.
  ASSERT_EQ(Load(rich), 1);
  EXPECT_EQ(modulatorWindow->targetList->GetCount(), 2);
  ASSERT_EQ(Load(defaults), 1);
  EXPECT_EQ(modulatorWindow->targetList->GetCount(), 1);
  EXPECT_EQ(product.modulators[0].GetRemovedTargetCount(), 0);
  Dispatch(vst2abi::effEditClose);
}

// The same from a worker over and over while the GUI thread, in its timer's
// update, takes the rebuilds left to it and repaints the band graph and its
// buttons: nothing races (ThreadSanitizer), nothing reads the graph's items
// while they are rebuilt, and the editor shows the last state loaded.
TEST_F(EditorOpenStressTest, StatesLoadedOnAWorkerWhileTheBandGraphRepaints) {
  OpenEditor();
  std::vector<unsigned char> states[2] = {DefaultBandsChunk(6), DefaultBandsChunk(2)};
  ASSERT_FALSE(states[0].empty());
  ASSERT_FALSE(states[1].empty());
  MMultiBandBandEditorHalf& bands = BandEditor();
  MGraphEditor* graph = dynamic_cast<MMultiBandEditorContentsHalf&>(*Product().GetEditorContents()).bandEditor;
  ASSERT_NE(graph, nullptr);

  std::atomic<bool> done{false};
  std::atomic<int> loads{0};
  std::thread worker([&] {
    for (int i = 0; i < 40; ++i) {
      if (Load(states[i % 2]) == 1) ++loads;
    }
    done = true;
  });
  while (!done.load()) {
    Product().ProcessUpdate();
    bands.InvalidateBandEditor();
    graph->Invalidate();
    graph->UpdateWindowNow();
  }
  worker.join();
  Idle();
  EXPECT_EQ(loads.load(), 40);
  EXPECT_EQ(Product().GetBands().GetBandCount(), 2);
  EXPECT_EQ(bands.graph.intervals.GetCount(), 2);
  Dispatch(vst2abi::effEditClose);
}

// The whole editor repaints on the GUI thread, every band's panel in turn,
// with a multiparameter editor and a modulator editor open, while a worker
// loads by turns a state of six bands whose modulators and multiparameters
// are on with targets (the multiparameters showing their first target's
// text) and the defaults: nothing races (ThreadSanitizer) and the editor
// shows the last state loaded.
TEST_F(EditorOpenStressTest, StatesLoadedOnAWorkerWhileTheWholeEditorRepaints) {
  OpenEditor();
  MQuorvaneAudioEffectPlugin& product = Product();
  std::vector<unsigned char> defaults = Chunk();
  ASSERT_FALSE(defaults.empty());
  const std::int32_t defaultBands = product.GetBands().GetBandCount();
  ASSERT_NE(defaultBands, 6);
  std::vector<unsigned char> rich = DriversChunk();
  ASSERT_FALSE(rich.empty());

  auto open = [&](MObject* window) { return dynamic_cast<MControl*>(window); };
  OpenDriverWindows();
  ASSERT_NE(open(product.multiParameterEditors[0]), nullptr);
  ASSERT_NE(open(product.modulatorEditors[0]), nullptr);
  MControl& editor = *GetPluginEditor(product);
  MMultiBandBandEditorHalf& bands = BandEditor();

  std::atomic<bool> done{false};
  std::atomic<int> loads{0};
  std::thread worker([&] {
    for (int i = 0; i < 25; ++i) {
      if (Load(i % 2 == 0 ? defaults : rich) == 1) ++loads;
    }
    done = true;
  });
  for (int turn = 0; !done.load(); ++turn) {
    Idle();
    OpenDriverWindows();
    bands.SelectBand(turn % std::max(1, product.GetBands().GetBandCount()));
    for (MControl* window : {&editor, open(product.multiParameterEditors[0]), open(product.modulatorEditors[0])}) {
      if (window == nullptr) continue;
      window->Invalidate();
      window->UpdateWindowNow();
    }
  }
  worker.join();
  Idle();
  EXPECT_EQ(loads.load(), 25);
  EXPECT_EQ(product.GetBands().GetBandCount(), defaultBands);
  EXPECT_EQ(bands.graph.intervals.GetCount(), defaultBands);
  Dispatch(vst2abi::effEditClose);
}

// A host's save and load on its worker never wait for the editor's window:
// they finish while the GUI thread holds the window's lock and the render
// lock, as its paints and layouts do, and the editor follows afterwards.
TEST_F(EditorOpenStressTest, StateCallsOnAWorkerFinishWhileTheGuiThreadHoldsTheEditorsWindow) {
  OpenEditor();
  std::vector<unsigned char> six = DefaultBandsChunk(6);
  Product().GetBands().CreateDefaultBands(2, true);
  Idle();
  MControl& window = *GetPluginEditor(Product());
  std::future<bool> calls;
  {
    MSynchronizationGuard layout(window.GetWindowLock(), MERWLock::kExclusive);
    MSynchronizer& renderLock = *MWindows::GetInstance()->GetRenderLock();
    renderLock.Lock(MSynchronizer::kWaitForever);
    calls = std::async(std::launch::async, [&] { return !Chunk().empty() && Load(six) == 1 && !Chunk().empty(); });
    const bool finished = calls.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    renderLock.Unlock();
    EXPECT_TRUE(finished) << "the worker waited for the GUI thread";
  }
  EXPECT_TRUE(calls.get());
  Idle();
  EXPECT_EQ(BandEditor().graph.intervals.GetCount(), 6);
  Dispatch(vst2abi::effEditClose);
}

// Loads on a host's worker every few idle calls while the audio thread
// plays and every parameter is automated: each load's refresh of the editor
// invalidates its controls again and again, and what the window has still
// to paint stays one paint, so the window's queue does not grow with the
// loads (it grew by dozens of paints a load, which the idle calls' pumps
// never caught up with).
TEST_F(EditorOpenStressTest, LoadsOnAWorkerBesideAudioAndAutomationLeaveTheWindowsQueueFlat) {
  // The textured style invalidates what it lays out anew, as users see it.
  UseStyleFile(VELLISANT_STYLE_FILE);
  OpenEditor();
  std::vector<unsigned char> six = DefaultBandsChunk(6);
  ASSERT_FALSE(six.empty());
  vst2abi::AEffect* effect = adapter->getAeffect();
  constexpr std::int32_t kBlock = 64;
  std::atomic<bool> done{false};
  std::thread audio([&] {
    std::vector<float> l(kBlock, 0.01f), r(kBlock, -0.01f), ol(kBlock), orr(kBlock);
    std::vector<float> silence(kBlock, 0.0f);
    std::vector<float*> inputs(std::size_t(std::max(effect->numInputs, 2)), silence.data());
    inputs[0] = l.data();
    inputs[1] = r.data();
    float* outputs[2] = {ol.data(), orr.data()};
    auto next = std::chrono::steady_clock::now();
    while (!done.load()) {
      effect->processReplacing(effect, inputs.data(), outputs, kBlock);
      next += std::chrono::microseconds(1333);
      std::this_thread::sleep_until(next);
    }
  });
  std::thread automation([&] {
    std::mt19937 random(11);
    std::uniform_int_distribution<std::int32_t> index(0, effect->numParams - 1);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    while (!done.load()) {
      effect->setParameter(effect, index(random), value(random));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  const auto& backend = System()->offscreen;
  std::size_t afterWarmUp = 0;
  int loads = 0;
  constexpr int kLoads = 60, kWarmUp = 10;
  for (int i = 0; i < kLoads; ++i) {
    std::intptr_t loaded = 0;
    std::thread([&] { loaded = Load(six); }).join();
    if (loaded == 1) ++loads;
    for (int tick = 0; tick < 3; ++tick) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      Idle();
    }
    if (i == kWarmUp - 1) afterWarmUp = backend.queued_events();
  }
  const std::size_t atEnd = backend.queued_events();
  done = true;
  audio.join();
  automation.join();
  EXPECT_EQ(loads, kLoads);
  // A loaded machine may end on a load whose paints are still queued (a
  // window each); a queue that grows gains some forty events a load.
  EXPECT_LE(atEnd, afterWarmUp + 40) << "after " << kWarmUp << " loads " << afterWarmUp << " events waited";
  Dispatch(vst2abi::effEditClose);
}

TEST_F(EditorOpenStressTest, TheAudioThreadNeitherAllocatesNorWaitsWhileTheEditorFollowsTheHost) {
  constexpr std::int32_t kBlock = 64;
  Dispatch(vst2abi::effOpen);
  Dispatch(vst2abi::effSetSampleRate, 0, 0, nullptr, 48000.0f);
  Dispatch(vst2abi::effSetBlockSize, 0, kBlock);
  Dispatch(vst2abi::effMainsChanged, 0, 1);
  vst2abi::ERect* rect = nullptr;
  ASSERT_EQ(Dispatch(vst2abi::effEditGetRect, 0, 0, &rect), 1);
  ASSERT_EQ(Dispatch(vst2abi::effEditOpen, 0, 0, reinterpret_cast<void*>(kHostWindow)), 1);
  vst2abi::AEffect* effect = adapter->getAeffect();
  const std::int32_t parameters = effect->numParams;

  std::vector<float> l(kBlock), r(kBlock), ol(kBlock), orr(kBlock);
  for (std::int32_t i = 0; i < kBlock; ++i) l[std::size_t(i)] = r[std::size_t(i)] = 1.0e-3f * float((i * 37) % 17 - 8);
  std::vector<float> silence(kBlock, 0.0f);
  std::vector<float*> inputs(std::size_t(std::max(effect->numInputs, 2)), silence.data());
  inputs[0] = l.data();
  inputs[1] = r.data();
  float* outputs[2] = {ol.data(), orr.data()};
  // Warm-up: what a first block makes, it makes before the count.
  for (int i = 0; i < 64; ++i) effect->processReplacing(effect, inputs.data(), outputs, kBlock);

  std::atomic<bool> done{false};
  std::atomic<std::int64_t> allocations{0}, waits{0}, blocks{0};
  std::thread audio([&] {
    const auto period = std::chrono::microseconds(1333);
    auto next = std::chrono::steady_clock::now();
    while (!done.load()) {
      {
        vellisant::test::AllocationCounter counter;
        vellisant::validate::LockWaitProbe probe;
        effect->processReplacing(effect, inputs.data(), outputs, kBlock);
        allocations += counter.Allocations();
        waits += probe.Waits();
      }
      ++blocks;
      next += period;
      std::this_thread::sleep_until(next);
    }
  });
  std::thread automation([&] {
    std::mt19937 random(7);
    std::uniform_int_distribution<std::int32_t> index(0, parameters - 1);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    while (!done.load()) {
      effect->setParameter(effect, index(random), value(random));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  // The GUI thread: idle calls every 10 ms, a save and a load every 50 ms.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (int tick = 0; std::chrono::steady_clock::now() < end; ++tick) {
    Dispatch(vst2abi::effEditIdle);
    System()->offscreen.advance(10);
    if (tick % 5 == 0) {
      void* chunk = nullptr;
      const std::intptr_t size = Dispatch(vst2abi::effGetChunk, 0, 0, &chunk);
      if (size > 0 && chunk != nullptr) {
        std::vector<unsigned char> copy(static_cast<unsigned char*>(chunk), static_cast<unsigned char*>(chunk) + size);
        Dispatch(vst2abi::effSetChunk, 0, std::intptr_t(copy.size()), copy.data());
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  done = true;
  audio.join();
  automation.join();
  Dispatch(vst2abi::effEditClose);
  Dispatch(vst2abi::effMainsChanged, 0, 0);
  EXPECT_GT(blocks.load(), 500);
  EXPECT_EQ(allocations.load(), 0);
  if (vellisant::validate::LockWaitProbe::Available()) {
    EXPECT_EQ(waits.load(), 0);
  }
}

}  // namespace
