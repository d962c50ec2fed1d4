// The plug-in's editor in a host's window for any format, on the off-screen
// backend: measured for the host, opened into its window, sized by it,
// handed its keys and closed out of it again.

#include "host/HostEditorFixture.h"
#include "host/MHostEditorEmbedding.h"

#include <gtest/gtest.h>
#include <memory>

using vellisant::test::EditorTestPlugin;

namespace {

constexpr std::uintptr_t kHostWindow = 0x5a0001;

class HostEditorEmbeddingTest : public vellisant::test::HostEditorTest {
 protected:
  void SetUp() override {
    HostEditorTest::SetUp();
    plugin = std::make_unique<EditorTestPlugin>();
  }
  void TearDown() override {
    plugin.reset();
    HostEditorTest::TearDown();
  }

  std::unique_ptr<EditorTestPlugin> plugin;
};

TEST_F(HostEditorEmbeddingTest, WithoutAPreparedEditorNothingButMeasureAndOpenMakesOne) {
  MVector2DT<int32_t> size{-1, -1};
  EXPECT_EQ(MHostEditorEmbedding::WindowOf(*plugin), nullptr);
  EXPECT_FALSE(MHostEditorEmbedding::IsPrepared(*plugin));
  EXPECT_FALSE(MHostEditorEmbedding::Close(*plugin));
  EXPECT_FALSE(MHostEditorEmbedding::ApplyHostSize(*plugin, {500, 300}));
  EXPECT_FALSE(MHostEditorEmbedding::MinimalSize(*plugin, size));
  EXPECT_FALSE(MHostEditorEmbedding::SendKey(*plugin, 'q', 0, true));
  EXPECT_EQ(size, (MVector2DT<int32_t>{-1, -1}));
  EXPECT_EQ(plugin->editorsMade, 0);

  // The first measure makes the editor, measures it and frees it; the next
  // answers the size measured without making one.
  ASSERT_TRUE(MHostEditorEmbedding::Measure(*plugin, size));
  EXPECT_EQ(size, (MVector2DT<int32_t>{400, 250}));
  EXPECT_EQ(plugin->editorsMade, 1);
  size = {};
  ASSERT_TRUE(MHostEditorEmbedding::Measure(*plugin, size));
  EXPECT_EQ(size, (MVector2DT<int32_t>{400, 250}));
  EXPECT_EQ(plugin->editorsMade, 1);
}

TEST_F(HostEditorEmbeddingTest, OpenSizeKeysAndCloseReachTheEditorInTheHostsWindow) {
  ASSERT_TRUE(MHostEditorEmbedding::Open(*plugin, kHostWindow));
  ASSERT_TRUE(MHostEditorEmbedding::IsPrepared(*plugin));
  MAudioPlugin::MEditor* editor = &plugin->Editor();
  EXPECT_TRUE(plugin->editorOpened);
  const auto* window = WindowOf(*editor);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->parent, kHostWindow);
  EXPECT_TRUE(window->visible);

  // Measured while it stands: the editor answers.
  MVector2DT<int32_t> size;
  ASSERT_TRUE(MHostEditorEmbedding::Measure(*plugin, size));
  EXPECT_EQ(size, (MVector2DT<int32_t>{400, 250}));
  ASSERT_TRUE(MHostEditorEmbedding::ApplyHostSize(*plugin, {500, 300}));
  EXPECT_EQ(editor->GetCurrentWidth(), 500);
  EXPECT_EQ(editor->GetCurrentHeight(), 300);
  ASSERT_TRUE(MHostEditorEmbedding::MinimalSize(*plugin, size));
  EXPECT_EQ(size, (MVector2DT<int32_t>{400, 250}));

  // The left arrow: no character, host key 11.
  EXPECT_TRUE(MHostEditorEmbedding::SendKey(*plugin, 0, 11, true));
  ASSERT_EQ(plugin->record->keys.size(), 1u);
  EXPECT_EQ(plugin->record->keys[0].key, 37u);
  plugin->record->handlesKeys = false;
  EXPECT_FALSE(MHostEditorEmbedding::SendKey(*plugin, 0, 11, false));

  ASSERT_TRUE(MHostEditorEmbedding::Close(*plugin));
  EXPECT_FALSE(plugin->editorOpened);
  EXPECT_EQ(WindowOf(*editor)->parent, 0u);
  EXPECT_FALSE(WindowOf(*editor)->visible);
  // The editor stays for the next open, into another window.
  constexpr std::uintptr_t kSecondWindow = 0x5a0002;
  ASSERT_TRUE(MHostEditorEmbedding::Open(*plugin, kSecondWindow));
  EXPECT_EQ(&plugin->Editor(), editor);
  EXPECT_EQ(plugin->editorsMade, 1);
  EXPECT_EQ(WindowOf(*editor)->parent, kSecondWindow);
}

}  // namespace
