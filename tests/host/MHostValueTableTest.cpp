#include "host/MHostValueTable.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<int32_t, double>> Drained(MHostValueTable& table) {
  std::vector<std::pair<int32_t, double>> out;
  table.Drain([&](int32_t index, double value) { out.emplace_back(index, value); });
  return out;
}

// Each index once, where it was first put, with its latest value; indices
// outside the table are ignored, and a drain leaves it empty for the next
// block.
TEST(MHostValueTable, KeepsEachIndexOnceInFirstPutOrderWithItsLatestValue) {
  MHostValueTable table;
  table.Resize(4);
  EXPECT_TRUE(table.IsEmpty());
  table.Put(2, 0.25);
  table.Put(0, 0.5);
  table.Put(2, 0.75);
  table.Put(-1, 1.0);
  table.Put(4, 1.0);
  EXPECT_FALSE(table.IsEmpty());
  const std::vector<std::pair<int32_t, double>> first{{2, 0.75}, {0, 0.5}};
  EXPECT_EQ(Drained(table), first);
  EXPECT_TRUE(table.IsEmpty());
  table.Put(0, 0.125);
  const std::vector<std::pair<int32_t, double>> second{{0, 0.125}};
  EXPECT_EQ(Drained(table), second);
}

}  // namespace
