// The product with its editor open on the off-screen backend, in this
// process, through the VST 2.4 adapter: the audio thread plays blocks of 64
// at their pace while a second thread automates every parameter at about
// 1 kHz and the GUI thread runs the host's idle calls and saves and loads
// the state every 50 ms. The audio thread allocates nothing and waits for
// no lock; under ThreadSanitizer (the "audio-path" run) nothing races.

#include "adapter/editor/MAdapterEditorContentsHalf.h"
#include "adapter/editor/MWrapperEditorHalf.h"
#include "host/HostEditorFixture.h"
#include "host/shell/MQuorvaneAudioEffectPlugin.h"
#include "host/shell/editor/MQuorvaneEditorHeaderHalf.h"
#include "host/vst2/MAudioPluginVSTAdapter.h"
#include "multiband/editor/MMultiBandBandEditorHalf.h"
#include "multiband/editor/MMultiBandEditorContentsHalf.h"
#include "support/AllocationCounter.h"
#include "validate/LockWaitProbe.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace vst2 = vellisant::platform::vst2;
using Vst2::MAudioPluginVSTAdapter;

namespace {

std::intptr_t Callback(vst2::AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t, void*, float) {
  return opcode == vst2::audioMasterVersion ? vst2::kVstVersion : 0;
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
    vst2::AEffect* effect = adapter->getAeffect();
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
  }

  std::unique_ptr<MAudioPluginVSTAdapter> adapter;
};

TEST_F(EditorOpenStressTest, TheAudioThreadNeitherAllocatesNorWaitsWhileTheEditorFollowsTheHost) {
  constexpr std::int32_t kBlock = 64;
  Dispatch(vst2::effOpen);
  Dispatch(vst2::effSetSampleRate, 0, 0, nullptr, 48000.0f);
  Dispatch(vst2::effSetBlockSize, 0, kBlock);
  Dispatch(vst2::effMainsChanged, 0, 1);
  vst2::ERect* rect = nullptr;
  ASSERT_EQ(Dispatch(vst2::effEditGetRect, 0, 0, &rect), 1);
  ASSERT_EQ(Dispatch(vst2::effEditOpen, 0, 0, reinterpret_cast<void*>(kHostWindow)), 1);
  vst2::AEffect* effect = adapter->getAeffect();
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
    Dispatch(vst2::effEditIdle);
    System()->offscreen.advance(10);
    if (tick % 5 == 0) {
      void* chunk = nullptr;
      const std::intptr_t size = Dispatch(vst2::effGetChunk, 0, 0, &chunk);
      if (size > 0 && chunk != nullptr) {
        std::vector<unsigned char> copy(static_cast<unsigned char*>(chunk), static_cast<unsigned char*>(chunk) + size);
        Dispatch(vst2::effSetChunk, 0, std::intptr_t(copy.size()), copy.data());
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  done = true;
  audio.join();
  automation.join();
  Dispatch(vst2::effEditClose);
  Dispatch(vst2::effMainsChanged, 0, 0);
  EXPECT_GT(blocks.load(), 500);
  EXPECT_EQ(allocations.load(), 0);
  if (vellisant::validate::LockWaitProbe::Available()) {
    EXPECT_EQ(waits.load(), 0);
  }
}

}  // namespace
