// Items and attributes made from the blocks that others gave back.

#include "streams/xml/MXMLItem.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// A root with `count` items below it, each with two attributes, all named
// after the round and their place.
void Build(MXMLItem& root, int32_t round, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const std::string tag = std::to_string(round) + "_" + std::to_string(i);
    auto* item = new MXMLItem(&root, MString::CreateCopy(("n" + tag).c_str()));
    item->SetAttribute(MString("b"), MString::CreateCopy(tag.c_str()));
    item->SetAttribute(MString("a"), MString::FromInteger(i));
  }
}

// Whether the tree is what Build made, and every item and attribute has a
// block of its own.
bool IsBuilt(MXMLItem& root, int32_t round, int32_t count) {
  std::set<const void*> blocks;
  if (root.GetSubItemCount() != count) return false;
  for (int32_t i = 0; i < count; ++i) {
    MXMLItem* item = root.GetSubItemAt(i);
    const std::string tag = std::to_string(round) + "_" + std::to_string(i);
    if (item->name != MString::CreateCopy(("n" + tag).c_str()) || item->GetParent() != &root || item->GetDepth() != 1 ||
        item->GetAttributeCount() != 2 ||
        item->GetAttributeOrDefault(MString("a"), MString()) != MString::FromInteger(i) ||
        item->GetAttributeOrDefault(MString("b"), MString()) != MString::CreateCopy(tag.c_str()))
      return false;
    blocks.insert(item);
    blocks.insert(&item->GetAttributeAt(0));
    blocks.insert(&item->GetAttributeAt(1));
  }
  return blocks.size() == size_t(count) * 3;
}

// More items than are kept, dropped and made again: each one alive has a
// block of its own and keeps what it was given.
TEST(MXMLBlocks, BlocksGivenBackServeNewItemsWhole) {
  MXMLItem root(MString("r"));
  for (int32_t round = 0; round < 3; ++round) {
    Build(root, round, 3000);
    ASSERT_TRUE(IsBuilt(root, round, 3000)) << round;
    root.DeleteSubItems();
  }
}

// Threads making and dropping trees at once share the blocks without
// handing one out twice.
TEST(MXMLBlocks, ThreadsShareTheBlocks) {
  std::vector<std::thread> threads;
  std::vector<int> whole(4, 0);
  for (size_t t = 0; t < whole.size(); ++t)
    threads.emplace_back([t, &whole] {
      for (int32_t round = 0; round < 100; ++round) {
        MXMLItem root(MString("r"));
        Build(root, round, 200);
        whole[t] += IsBuilt(root, round, 200) ? 1 : 0;
      }
    });
  for (std::thread& thread : threads) thread.join();
  for (int count : whole) EXPECT_EQ(count, 100);
}

}  // namespace
