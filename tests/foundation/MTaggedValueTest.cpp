/*
 * Checks ownership by counting destructor runs: each Tracked object increments an int supplied by
 * the test, so a missed or doubled delete shows up as a wrong count. The tagged value and the
 * owned pointer are taken through borrowing, taking over, replacing and resetting, the counter
 * guard through explicit and scope-end decrements. Every counter is declared before the objects
 * that point to it, so it outlives their destructors.
 */
#include "foundation/MCounterGuard.h"
#include "foundation/MTaggedValue.h"

#include <gtest/gtest.h>

namespace {

struct Tracked : MObject {
  explicit Tracked(int* deaths) : deaths_(deaths) {}
  ~Tracked() override { ++*deaths_; }
  int* deaths_;
};

TEST(MTaggedValue, DeletesOnlyWhatItOwns) {
  int deaths = 0;
  Tracked borrowed(&deaths);
  {
    MTaggedValue value = MTaggedValue::FromBorrowed(&borrowed);
    EXPECT_EQ(value.GetKind(), MTaggedValue::KindValue);
    EXPECT_EQ(value.GetPointer(), &borrowed);
    EXPECT_EQ(value.GetObject(), nullptr);
  }
  EXPECT_EQ(deaths, 0);

  MTaggedValue owned = MTaggedValue::FromOwned(new Tracked(&deaths));
  MTaggedValue moved = std::move(owned);
  // The move has to empty its source; if both kept the pointer, the object would be deleted twice.
  EXPECT_EQ(owned.GetKind(), MTaggedValue::KindEmpty);
  moved.SetValue(5);  // replacing an owned object deletes it
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(moved.GetValue(), 5);
  moved.SetOwned(new Tracked(&deaths));
  moved.Reset();
  EXPECT_EQ(deaths, 2);
  EXPECT_EQ(moved.GetKind(), MTaggedValue::KindEmpty);
  moved.SetOwned(nullptr);
  moved.Reset();
  EXPECT_EQ(deaths, 2);
}

TEST(MOwnedPointer, ResetHonoursTheOwnedFlag) {
  int deaths = 0;
  MOwnedPointer fresh;
  EXPECT_EQ(fresh.Get(), nullptr);
  EXPECT_TRUE(fresh.IsOwned());

  Tracked outside(&deaths);
  MOwnedPointer borrowing(&outside, false);
  borrowing.Reset();
  EXPECT_EQ(borrowing.Get(), &outside);
  EXPECT_EQ(deaths, 0);

  {
    MOwnedPointer owning(new Tracked(&deaths), true);
    owning.Reset();
    EXPECT_EQ(owning.Get(), nullptr);
    EXPECT_EQ(deaths, 1);
    owning.Set(new Tracked(&deaths), true);
    // Two objects are counted here: Reset deleted the first, and the second dies only when the
    // block closes.
    owning.Set(owning.Get(), true);  // the same object again is kept, not deleted
    EXPECT_EQ(deaths, 1);
  }
  EXPECT_EQ(deaths, 2);
}

TEST(MCounterGuard, DecrementsOnceAtItsEnd) {
  int32_t running = 0;
  {
    ++running;
    MCounterGuard guard;
    guard.Arm(&running);
    EXPECT_GT(running, 0);
    // The count goes from 1 to 0 here, and the destructor must then leave it alone, or the check
    // after the block would read -1.
    guard.DecrementCounter();
    EXPECT_EQ(running, 0);
  }
  EXPECT_EQ(running, 0);
  {
    ++running;
    MCounterGuard guard(&running);
  }
  EXPECT_EQ(running, 0);
  MCounterGuard unarmed;
  unarmed.DecrementCounter();
}

}  // namespace
