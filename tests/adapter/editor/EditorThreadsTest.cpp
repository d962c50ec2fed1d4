// What the editor shares with the threads that set parameters and process
// blocks, exercised from those threads while the editor comes and goes.
// The cases look for data races: ThreadSanitizer (the "audio-path" run)
// reports a field one thread writes while another reads it without a
// common atomic or lock.

#include "adapter/ParameterSpecialMainBase.h"
#include "adapter/editor/AdapterEditorFixture.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

using namespace vellisant::test;

class EditorThreadsTest : public AdapterEditorFixture {};

// The modulators' enabled change handler (GUI thread) and the block's
// check of the modulators that were just switched off (audio thread) both
// write the applied enabled state.
TEST_F(EditorThreadsTest, TheEnabledHandlerAndTheBlocksShareTheAppliedEnabledState) {
  std::vector<float> l(256), r(256), ol(256), orr(256);
  float* in[MAudioPlugin::kChannelSlots] = {l.data(), r.data()};
  float* out[MAudioPlugin::kChannelSlots] = {ol.data(), orr.data()};
  std::atomic<bool> stop{false};
  std::thread audio([&] {
    while (!stop.load()) adapter->ProcessAudio(in, out, 256, true);
  });
  MOnNotifyParams params;
  for (int i = 0; i < 2000; ++i) {
    adapter->modulators[0].enabledRecord.asBool.state = uint8_t(i & 1);
    adapter->OnModulatorEnabledChanged(params);
  }
  stop = true;
  audio.join();
  EXPECT_EQ(uint8_t(adapter->modulators[0].appliedEnabled), 1);
}

// The effect's shape editor is made with the editor; the host's thread
// that sets the shape reads it to decide on a refresh.
TEST_F(EditorThreadsTest, TheShapeEditorIsPublishedToTheThreadThatSetsTheShape) {
  int32_t shape = -1;
  for (int32_t i = 0; i < adapter->GetTotalParameterCount() && shape < 0; ++i) {
    int32_t local = 0;
    auto* block = dynamic_cast<ParameterSpecialMainBase*>(adapter->FindAutomationAdapter(i, local));
    // The effect's own records come first.
    if (block != nullptr) shape = i;
  }
  ASSERT_GE(shape, 0);
  std::atomic<bool> stop{false};
  std::thread host([&] {
    for (int i = 0; !stop.load(); ++i) adapter->SetParameter(shape, (i % 7) / 7.0, false);
  });
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(OpenEditor(), nullptr);
    adapter->DestroyEditor();
  }
  stop = true;
  host.join();
}

}  // namespace
