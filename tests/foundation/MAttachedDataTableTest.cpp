#include "foundation/MAttachedDataTable.h"

#include <gtest/gtest.h>

namespace {

struct Tracked : MObject {
  explicit Tracked(int* deaths) : deaths_(deaths) {}
  ~Tracked() override { ++*deaths_; }
  int* deaths_;
};

TEST(MAttachedDataTable, KeysPackInMemoryOrderAndFindTheirHomes) {
  constexpr uint32_t kW3CD = MakeAttachedDataKey("W3CD");
  static_assert(kW3CD == 0x44433357u);
  // 0x57 ^ 0x33 ^ 0x43 ^ 0x44 = 0x63; "W3WD" gives 0x77, "MBCP" 0x1C.
  EXPECT_EQ(MAttachedDataTable<8>::HomeOf(kW3CD), 3);
  EXPECT_EQ(MAttachedDataTable<16>::HomeOf(MakeAttachedDataKey("W3WD")), 7);
  EXPECT_EQ(MAttachedDataTable<16>::HomeOf(MakeAttachedDataKey("MBCP")), 12);

  MAttachedDataTable<8> table;
  EXPECT_EQ(table.Find(kW3CD), -1);
  EXPECT_EQ(table.Set(kW3CD, MTaggedValue::FromValue(1)), 3);
  EXPECT_EQ(table.Find(kW3CD), 3);
  // XOR 0x0B, home 11 mod 8 = 3 as well: it goes on to entry 4.
  constexpr uint32_t kSameHome = 0x0000000Bu;
  EXPECT_EQ(table.Set(kSameHome, MTaggedValue::FromValue(2)), 4);
  EXPECT_EQ(table.Find(kSameHome), 4);
  EXPECT_EQ(table.Get(kSameHome)->GetValue(), 2);
}

TEST(MAttachedDataTable, ProbingWrapsAround) {
  MAttachedDataTable<16> control;
  EXPECT_EQ(control.Set(0x0Fu, MTaggedValue::FromValue(1)), 15);
  EXPECT_EQ(control.Set(0x1Fu, MTaggedValue::FromValue(2)), 0);  // home 15, taken
  EXPECT_EQ(control.Find(0x1Fu), 0);

  MAttachedDataTable<8> other;
  EXPECT_EQ(other.Set(0x07u, MTaggedValue::FromValue(1)), 7);
  EXPECT_EQ(other.Set(0x0Fu, MTaggedValue::FromValue(2)), 0);
  EXPECT_EQ(other.Find(0x0Fu), 0);
}

TEST(MAttachedDataTable, FullTableMissesAndRefusesWithoutLooping) {
  MAttachedDataTable<8> table;
  for (uint32_t k = 0; k < 8; ++k) ASSERT_GE(table.Set(0x100u + k, MTaggedValue::FromValue(k)), 0);
  EXPECT_EQ(table.Find(0x12345678u), -1);
  int deaths = 0;
  EXPECT_EQ(table.Set(0x12345678u, MTaggedValue::FromOwned(new Tracked(&deaths))), -1);
  EXPECT_EQ(deaths, 1);  // a refused owned value is not leaked
  for (uint32_t k = 0; k < 8; ++k) EXPECT_EQ(table.Get(0x100u + k)->GetValue(), static_cast<int64_t>(k));
}

TEST(MAttachedDataTable, DestructionDeletesOwnedEntriesOnly) {
  int deaths = 0;
  Tracked borrowed(&deaths);
  {
    MAttachedDataTable<16> table;
    table.Set(MakeAttachedDataKey("MbIC"), MTaggedValue::FromOwned(new Tracked(&deaths)));
    table.Set(MakeAttachedDataKey("CSBC"), MTaggedValue::FromBorrowed(&borrowed));
    table.Set(MakeAttachedDataKey("W3WD"), MTaggedValue::FromValue(3));
  }
  EXPECT_EQ(deaths, 1);
}

}  // namespace
