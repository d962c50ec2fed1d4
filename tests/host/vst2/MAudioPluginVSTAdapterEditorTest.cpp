// The VST 2.4 editor object through the effect record's dispatcher, on the
// off-screen backend: the rectangle, opening into the host's window and
// closing out of it, the idle call, the keys and the size requests.

#include "host/HostEditorFixture.h"
#include "host/vst2/MAudioPluginVSTAdapter.h"
#include "plugin/MPluginWindowSystem.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vst2abi = vellisant::platform::vst2;
using vellisant::test::EditorTestPlugin;
using Vst2::MAudioPluginVSTAdapter;

namespace {

// The host's answers to the editor's size requests; one at a time.
struct SizingHost {
  SizingHost() { current = this; }
  ~SizingHost() { current = nullptr; }

  static std::intptr_t Callback(vst2abi::AEffect*, std::int32_t opcode, std::int32_t index, std::intptr_t value, void*,
                                float) {
    SizingHost* host = current;
    if (host == nullptr) return opcode == vst2abi::audioMasterVersion ? vst2abi::kVstVersion : 0;
    switch (opcode) {
      case vst2abi::audioMasterVersion:
        return vst2abi::kVstVersion;
      case vst2abi::audioMasterSizeWindow:
        host->requests.push_back({index, static_cast<int32_t>(value)});
        return host->agrees ? 1 : 0;
      case vst2abi::audioMasterAutomate:
      case vst2abi::audioMasterBeginEdit:
      case vst2abi::audioMasterEndEdit:
        if (!host->edits.empty()) host->edits += ' ';
        host->edits += std::to_string(opcode) + ":" + std::to_string(index);
        return 0;
      default:
        return 0;
    }
  }

  static inline SizingHost* current = nullptr;
  bool agrees = true;
  std::vector<MVector2DT<int32_t>> requests;
  // The automation calls as "opcode:index".
  std::string edits;
};

constexpr std::uintptr_t kHostWindow = 0x5a0001;

class Vst2EditorTest : public vellisant::test::HostEditorTest {
 protected:
  void SetUp() override {
    HostEditorTest::SetUp();
    auto made = std::make_unique<EditorTestPlugin>();
    plugin = made.get();
    adapter = std::make_unique<MAudioPluginVSTAdapter>(&SizingHost::Callback, std::move(made));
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
  // effEditGetRect's rectangle; null when it answers 0.
  vst2abi::ERect* Rect() {
    vst2abi::ERect* rect = nullptr;
    return Dispatch(vst2abi::effEditGetRect, 0, 0, &rect) == 1 ? rect : nullptr;
  }

  SizingHost host;
  EditorTestPlugin* plugin = nullptr;
  std::unique_ptr<MAudioPluginVSTAdapter> adapter;
};

TEST_F(Vst2EditorTest, TheEffectRecordAnnouncesAnEditor) {
  EXPECT_NE(adapter->getAeffect()->flags & vst2abi::effFlagsHasEditor, 0);
}

TEST_F(Vst2EditorTest, TheFirstRectangleMeasuresAnEditorItFreesAndTheOpenOneHasItsSize) {
  const vst2abi::ERect* rect = Rect();
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->top, 0);
  EXPECT_EQ(rect->left, 0);
  EXPECT_EQ(rect->right, 400);
  EXPECT_EQ(rect->bottom, 250);
  EXPECT_EQ(plugin->editorsMade, 1);
  // A host that never opens it keeps no editor.
  EXPECT_EQ(plugin->GetEditor(), nullptr);
  EXPECT_FALSE(plugin->editorAttached);
  EXPECT_FALSE(plugin->editorOpened);
  // Asked again, the size measured answers.
  EXPECT_EQ(Rect(), rect);
  EXPECT_EQ(rect->right, 400);
  EXPECT_EQ(plugin->editorsMade, 1);

  ASSERT_EQ(Dispatch(vst2abi::effEditOpen, 0, 0, reinterpret_cast<void*>(kHostWindow)), 1);
  EXPECT_EQ(plugin->editorsMade, 2);
  MAudioPlugin::MEditor* editor = &plugin->Editor();
  EXPECT_EQ(editor->GetCurrentWidth(), 400);
  EXPECT_EQ(editor->GetCurrentHeight(), 250);
  EXPECT_TRUE(host.requests.empty());
  EXPECT_TRUE(plugin->editorOpened);
  // Once it stands, the editor answers.
  EXPECT_EQ(Rect()->right, 400);
  EXPECT_EQ(plugin->editorsMade, 2);
  EXPECT_TRUE(adapter->GetEditor().isOpen());
  const auto* window = WindowOf(*editor);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->parent, kHostWindow);
  EXPECT_TRUE(window->visible);
  EXPECT_TRUE(editor->flags.attachedToHost);
}

TEST_F(Vst2EditorTest, ADragIsBracketedByBeginAndEndEditAndSoIsATypedValue) {
  ASSERT_EQ(Dispatch(vst2abi::effEditOpen, 0, 0, reinterpret_cast<void*>(kHostWindow)), 1);
  // A drag: the left button held through its steps, then released.
  System()->offscreen.set_modifiers(1);
  for (double value : {0.2, 0.4, 0.6}) plugin->SendAutomation(1, value);
  EXPECT_EQ(host.edits, "43:1 0:1 0:1 0:1");
  System()->offscreen.set_modifiers(0);
  plugin->Editor().OnTimer();
  EXPECT_EQ(host.edits, "43:1 0:1 0:1 0:1 44:1");

  // A typed value is a gesture of its own, which ends at the editor's timer
  // once a block has run after it; another thread's values are not
  // gestures (they reach the host from the next block).
  host.edits.clear();
  plugin->SendAutomation(2, 0.5);
  plugin->Editor().OnTimer();
  EXPECT_EQ(host.edits, "43:2 0:2");
  std::thread([&] { plugin->SendAutomation(1, 0.3); }).join();
  vst2abi::AEffect* effect = adapter->getAeffect();
  std::vector<std::vector<float>> buffers(size_t(effect->numInputs + effect->numOutputs), std::vector<float>(16));
  std::vector<float*> pointers;
  for (auto& buffer : buffers) pointers.push_back(buffer.data());
  effect->processReplacing(effect, pointers.data(), pointers.data() + effect->numInputs, 16);
  EXPECT_EQ(host.edits, "43:2 0:2 0:1");
  plugin->Editor().OnTimer();
  EXPECT_EQ(host.edits, "43:2 0:2 0:1 44:2");
  Dispatch(vst2abi::effEditClose);
}

TEST_F(Vst2EditorTest, CloseTakesTheEditorOutOfTheHostsWindowAndKeepsItForTheNextOpen) {
  ASSERT_EQ(Dispatch(vst2abi::effEditOpen, 0, 0, reinterpret_cast<void*>(kHostWindow)), 1);
  MAudioPlugin::MEditor* editor = &plugin->Editor();
  Dispatch(vst2abi::effEditClose);
  EXPECT_FALSE(plugin->editorOpened);
  EXPECT_EQ(plugin->GetEditor(), static_cast<MPluginEditorView*>(editor));
  const auto* window = WindowOf(*editor);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->parent, 0u);
  EXPECT_FALSE(window->visible);
  EXPECT_FALSE(editor->flags.attachedToHost);
  // The stored system window stays.
  EXPECT_TRUE(adapter->GetEditor().isOpen());

  constexpr std::uintptr_t kSecondWindow = 0x5a0002;
  ASSERT_EQ(Dispatch(vst2abi::effEditOpen, 0, 0, reinterpret_cast<void*>(kSecondWindow)), 1);
  EXPECT_EQ(&plugin->Editor(), editor);
  EXPECT_EQ(plugin->editorsMade, 1);
  EXPECT_EQ(WindowOf(*editor)->parent, kSecondWindow);
  EXPECT_TRUE(WindowOf(*editor)->visible);
  EXPECT_TRUE(plugin->editorOpened);
}

TEST_F(Vst2EditorTest, SidesOfFourPixelsOrLessAreReportedAsNone) {
  const struct {
    EditorTestPlugin::Size size;
    int16_t right;
    int16_t bottom;
  } cases[] = {{{3, 3}, 0, 0}, {{4, 250}, 0, 250}, {{5, 4}, 5, 0}, {{650, 5}, 650, 5}};
  for (const auto& c : cases) {
    plugin->DestroyEditor();
    plugin->contentsSize = c.size;
    // An editor that stands answers its own size.
    ASSERT_TRUE(plugin->CreateEditor());
    plugin->PrepareEditor();
    const vst2abi::ERect* rect = Rect();
    ASSERT_NE(rect, nullptr);
    // The laid-out size is the one measured.
    ASSERT_EQ(plugin->Editor().GetCurrentWidth(), c.size.x);
    ASSERT_EQ(plugin->Editor().GetCurrentHeight(), c.size.y);
    EXPECT_EQ(rect->right, c.right) << c.size.x << " x " << c.size.y;
    EXPECT_EQ(rect->bottom, c.bottom) << c.size.x << " x " << c.size.y;
  }
}

TEST_F(Vst2EditorTest, EachInstanceKeepsItsOwnRectangle) {
  auto made = std::make_unique<EditorTestPlugin>();
  made->contentsSize = {300, 180};
  MAudioPluginVSTAdapter other(&SizingHost::Callback, std::move(made));
  const vst2abi::ERect* mine = Rect();
  ASSERT_NE(mine, nullptr);
  vst2abi::AEffect* effect = other.getAeffect();
  vst2abi::ERect* theirs = nullptr;
  ASSERT_EQ(effect->dispatcher(effect, vst2abi::effEditGetRect, 0, 0, &theirs, 0.0f), 1);
  ASSERT_NE(theirs, nullptr);
  // A host that asked both before it opens either: the first still holds
  // its own editor's size.
  EXPECT_EQ(mine->right, 400);
  EXPECT_EQ(mine->bottom, 250);
  EXPECT_EQ(theirs->right, 300);
  EXPECT_EQ(theirs->bottom, 180);
}

// A second instance of the one plug-in, as the host makes it.
struct OtherInstance {
  explicit OtherInstance(EditorTestPlugin::Size contents) {
    auto made = std::make_unique<EditorTestPlugin>();
    made->contentsSize = contents;
    plugin = made.get();
    adapter = std::make_unique<MAudioPluginVSTAdapter>(&SizingHost::Callback, std::move(made));
  }
  std::intptr_t Dispatch(std::int32_t opcode, void* ptr = nullptr) {
    vst2abi::AEffect* effect = adapter->getAeffect();
    return effect->dispatcher(effect, opcode, 0, 0, ptr, 0.0f);
  }
  EditorTestPlugin* plugin;
  std::unique_ptr<MAudioPluginVSTAdapter> adapter;
};

TEST_F(Vst2EditorTest, AFreshInstanceIsToldTheSizeOfAnEditorOpenedBeforeWithoutBuildingOne) {
  ASSERT_EQ(Dispatch(vst2abi::effEditOpen, 0, 0, reinterpret_cast<void*>(kHostWindow)), 1);
  Dispatch(vst2abi::effEditClose);

  OtherInstance other({400, 250});
  vst2abi::ERect* rect = nullptr;
  ASSERT_EQ(other.Dispatch(vst2abi::effEditGetRect, &rect), 1);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->right, 400);
  EXPECT_EQ(rect->bottom, 250);
  EXPECT_EQ(other.plugin->editorsMade, 0);
  EXPECT_EQ(other.plugin->contents, 0);
  EXPECT_EQ(other.plugin->GetEditor(), nullptr);

  // It is built when it opens, at the size the host was told.
  ASSERT_EQ(other.Dispatch(vst2abi::effEditOpen, reinterpret_cast<void*>(kHostWindow)), 1);
  EXPECT_EQ(other.plugin->editorsMade, 1);
  EXPECT_EQ(other.plugin->Editor().GetCurrentWidth(), 400);
  EXPECT_EQ(other.plugin->Editor().GetCurrentHeight(), 250);
  EXPECT_TRUE(host.requests.empty());
  other.Dispatch(vst2abi::effEditClose);

  // A layout of another size is measured for itself.
  OtherInstance third({300, 180});
  ASSERT_EQ(third.Dispatch(vst2abi::effEditGetRect, &rect), 1);
  EXPECT_EQ(rect->right, 300);
  EXPECT_EQ(rect->bottom, 180);
}

TEST_F(Vst2EditorTest, AnEditorThatOpensAtAnotherSizeThanTheHostWasToldTellsTheHostOnce) {
  const vst2abi::ERect* rect = Rect();
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->right, 400);
  EXPECT_EQ(rect->bottom, 250);
  // Before it opens, the user stores a default size, wider than the
  // contents' minimum of 400 x 250 and lower.
  plugin->SetDefaultSize({500, 200});

  ASSERT_EQ(Dispatch(vst2abi::effEditOpen, 0, 0, reinterpret_cast<void*>(kHostWindow)), 1);
  EXPECT_EQ(plugin->Editor().GetCurrentWidth(), 500);
  EXPECT_EQ(plugin->Editor().GetCurrentHeight(), 250);
  ASSERT_EQ(host.requests.size(), 1u);
  EXPECT_EQ(host.requests[0], (MVector2DT<int32_t>{500, 250}));
  // Reopened, the host has that size already.
  Dispatch(vst2abi::effEditClose);
  ASSERT_EQ(Dispatch(vst2abi::effEditOpen, 0, 0, reinterpret_cast<void*>(kHostWindow)), 1);
  EXPECT_EQ(host.requests.size(), 1u);
}

TEST_F(Vst2EditorTest, TheEditorsTimerRunsOnlyWhileItIsOpen) {
  // A host that asks every instance its size and opens none: no editor is
  // left to tick.
  ASSERT_NE(Rect(), nullptr);
  EXPECT_EQ(plugin->GetEditor(), nullptr);
  ASSERT_TRUE(plugin->CreateEditor());
  plugin->PrepareEditor();
  MAudioPlugin::MEditor& editor = plugin->Editor();
  const auto ticking = [&] {
    return System()->offscreen.has_timer(System()->GetWindowHandle(editor), reinterpret_cast<uintptr_t>(&editor));
  };
  ASSERT_NE(Rect(), nullptr);
  EXPECT_FALSE(ticking());
  for (int open = 0; open < 2; ++open) {
    ASSERT_EQ(Dispatch(vst2abi::effEditOpen, 0, 0, reinterpret_cast<void*>(kHostWindow)), 1);
    EXPECT_TRUE(ticking()) << open;
    Dispatch(vst2abi::effEditClose);
    EXPECT_FALSE(ticking()) << open;
  }
}

TEST_F(Vst2EditorTest, IdleRunsTheUpdatesAndPumpsTheWindowSystem) {
  ASSERT_NE(Rect(), nullptr);
  const int before = plugin->updates;
  System()->offscreen.post(0, 0x7777, 1, 2);
  Dispatch(vst2abi::effEditIdle);
  EXPECT_EQ(plugin->updates, before + 1);
  const std::vector<uint32_t> posted = System()->PostedMessages();
  EXPECT_NE(std::find(posted.begin(), posted.end(), 0x7777u), posted.end());
}

TEST_F(Vst2EditorTest, KeysReachTheEditorWindow) {
  ASSERT_EQ(Dispatch(vst2abi::effEditOpen, 0, 0, reinterpret_cast<void*>(kHostWindow)), 1);
  // The left arrow: no character, VST key 11.
  EXPECT_EQ(Dispatch(vst2abi::effEditKeyDown, 0, 11), 1);
  EXPECT_EQ(Dispatch(vst2abi::effEditKeyUp, 0, 11), 1);
  ASSERT_EQ(plugin->record->keys.size(), 2u);
  EXPECT_EQ(plugin->record->keys[0].type, uint32_t(kInputKeyDown));
  EXPECT_EQ(plugin->record->keys[0].key, 37u);
  EXPECT_EQ(plugin->record->keys[1].type, uint32_t(kInputKeyUp));
  // A key nobody handles answers 0.
  plugin->record->handlesKeys = false;
  EXPECT_EQ(Dispatch(vst2abi::effEditKeyDown, 'q', 0), 0);
  ASSERT_EQ(plugin->record->keys.size(), 4u);
  EXPECT_EQ(plugin->record->keys[2].character, uint32_t('q'));
  EXPECT_EQ(plugin->record->keys[3].key, uint32_t('Q'));
}

TEST_F(Vst2EditorTest, AnOpenEditorAsksTheHostForItsNewSize) {
  // Without an open editor the host is not asked.
  EXPECT_FALSE(adapter->ChangeEditorSize({500, 300}));
  ASSERT_NE(Rect(), nullptr);
  EXPECT_FALSE(adapter->ChangeEditorSize({500, 300}));
  EXPECT_TRUE(host.requests.empty());

  ASSERT_EQ(Dispatch(vst2abi::effEditOpen, 0, 0, reinterpret_cast<void*>(kHostWindow)), 1);
  EXPECT_TRUE(plugin->ChangeEditorSize({500, 300}));
  ASSERT_EQ(host.requests.size(), 1u);
  EXPECT_EQ(host.requests[0], (MVector2DT<int32_t>{500, 300}));
  EXPECT_EQ(plugin->Editor().GetCurrentWidth(), 500);
  EXPECT_EQ(plugin->Editor().GetCurrentHeight(), 300);

  // A host that refuses keeps its window, and the editor its size.
  host.agrees = false;
  EXPECT_FALSE(plugin->ChangeEditorSize({600, 350}));
  EXPECT_EQ(host.requests.size(), 2u);
  EXPECT_EQ(plugin->Editor().GetCurrentWidth(), 500);
}

TEST_F(Vst2EditorTest, WithoutADisplayTheEditorFailsAndProcessingGoesOn) {
  // The last adapter takes the module with it: a new one for the next.
  adapter.reset();
  MCreateModuleInstance();
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display != nullptr ? display : "";
  ::unsetenv("DISPLAY");
  MPluginEditorHalf::SetContextMaker(nullptr);  // the X11 window system
  auto made = std::make_unique<EditorTestPlugin>();
  EditorTestPlugin* bare = made.get();
  adapter = std::make_unique<MAudioPluginVSTAdapter>(&SizingHost::Callback, std::move(made));
  adapter->setSampleRate(48000.0f);
  adapter->setBlockSize(64);
  adapter->resume();

  EXPECT_EQ(Rect(), nullptr);
  EXPECT_EQ(Dispatch(vst2abi::effEditOpen, 0, 0, reinterpret_cast<void*>(kHostWindow)), 0);
  Dispatch(vst2abi::effEditIdle);
  Dispatch(vst2abi::effEditClose);
  EXPECT_EQ(bare->GetEditor(), nullptr);
  EXPECT_EQ(MWindows::GetInstance(), nullptr);
  std::vector<float> in(64, 0.5f), outL(64, 0.0f), outR(64, 0.0f);
  float* inputs[] = {in.data(), in.data(), in.data(), in.data()};
  float* outputs[] = {outL.data(), outR.data()};
  const int32_t blocks = bare->blocks.load();
  adapter->processReplacing(inputs, outputs, 64);
  EXPECT_EQ(bare->blocks.load(), blocks + 1);
  EXPECT_NE(outL.back(), 0.0f);
  if (display != nullptr) ::setenv("DISPLAY", saved.c_str(), 1);
}

}  // namespace
