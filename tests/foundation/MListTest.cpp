#include "ExpectMException.h"
#include "foundation/MList.h"
#include "foundation/MString.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// The rule written out independently: c up to 2, else the next power of two.
int32_t ExpectedCapacity(int32_t count) {
  if (count <= 2) return count;
  int32_t p = 4;
  while (p < count) p *= 2;
  return p;
}

std::vector<int> Contents(const MList<int>& list) { return std::vector<int>(list.begin(), list.end()); }

TEST(MList, CapacityFollowsTheRuleOnAddsAndRemovals) {
  MList<int> list;
  std::vector<int32_t> seen;
  for (int i = 0; i < 5; ++i) {
    list.Add(i);
    seen.push_back(list.GetCapacity());
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 4, 4, 8}));

  list.RemoveAt(0);
  EXPECT_EQ(list.GetCapacity(), 4);

  for (int i = 0; i < 60; ++i) {
    list.Add(i);
    ASSERT_EQ(list.GetCapacity(), ExpectedCapacity(list.GetCount())) << list.GetCount();
  }
  while (list.GetCount() > 0) {
    list.RemoveAt(list.GetCount() / 2);
    ASSERT_EQ(list.GetCapacity(), ExpectedCapacity(list.GetCount())) << list.GetCount();
  }
  EXPECT_EQ(list.GetData(), nullptr);
}

TEST(MList, BadIndexesThrowAndChangeNothing) {
  MList<int> list;
  for (int i = 0; i < 5; ++i) list.Add(i * 10);
  for (int32_t bad : {-1, 5}) {
    EXPECT_MEXCEPTION(list.RemoveAt(bad), "Index out of range.");
    EXPECT_MEXCEPTION(list.GetAtChecked(bad), "Index out of range.");
  }
  EXPECT_MEXCEPTION(list.InsertAt(6, 1), "Index out of range.");
  EXPECT_MEXCEPTION(list.InsertAt(-1, 1), "Index out of range.");
  EXPECT_EQ(Contents(list), (std::vector<int>{0, 10, 20, 30, 40}));
  EXPECT_EQ(list.GetCapacity(), 8);
  MList<int> empty;
  EXPECT_MEXCEPTION(empty.RemoveAt(0), "Index out of range.");
}

TEST(MList, InsertAndRemoveKeepTheOrderOfTheOthers) {
  MList<MString> list;
  list.Add("b");
  list.Add("d");
  list.InsertAt(0, "a");
  list.InsertAt(2, "c");
  list.InsertAt(4, "e");
  std::vector<MString> expected = {"a", "b", "c", "d", "e"};
  ASSERT_EQ(list.GetCount(), 5);
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(list[i], expected[i]);
  list.RemoveAt(1);
  EXPECT_EQ(list[1], MString("c"));
  EXPECT_EQ(list.TakeAt(3), MString("e"));
  EXPECT_EQ(list.GetCount(), 3);
}

TEST(MList, MoveShiftsTheElementsBetweenAndClampsBothPositions) {
  struct Case {
    int32_t from, to;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {1, 3, {0, 2, 3, 1, 4}},  {3, 1, {0, 3, 1, 2, 4}},  {2, 2, {0, 1, 2, 3, 4}},
      {-4, 9, {1, 2, 3, 4, 0}}, {7, -1, {4, 0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    MList<int> list;
    for (int i = 0; i < 5; ++i) list.Add(i);
    list.Move(c.from, c.to);
    EXPECT_EQ(Contents(list), c.expected) << c.from << " to " << c.to;
  }
  MList<int> empty;
  empty.Move(0, 3);
  EXPECT_EQ(empty.GetCount(), 0);

  // Elements with their own storage arrive intact.
  MList<MString> strings;
  for (const char* text : {"a", "b", "c"}) strings.Add(text);
  strings.Move(0, 2);
  EXPECT_EQ(strings[0], MString("b"));
  EXPECT_EQ(strings[1], MString("c"));
  EXPECT_EQ(strings[2], MString("a"));
}

TEST(MList, ValueListsReleaseTheirStrings) {
  MString shared(u"shared text");
  ASSERT_EQ(shared.GetRefCount(), 1);
  {
    MList<MString> list;
    for (int i = 0; i < 9; ++i) list.Add(shared);  // regrowth moves, never leaks a reference
    EXPECT_EQ(shared.GetRefCount(), 10);
    list.RemoveAt(4);
    EXPECT_EQ(shared.GetRefCount(), 9);
    MList<MString> copy(list);
    EXPECT_EQ(shared.GetRefCount(), 17);
    EXPECT_EQ(copy.GetCapacity(), 8);
  }
  EXPECT_EQ(shared.GetRefCount(), 1);
}

struct Counted {
  explicit Counted(int v) : value(v) { ++alive; }
  Counted(const Counted& other) : value(other.value) { ++alive; }
  ~Counted() { --alive; }
  int value;
  static int alive;
};
int Counted::alive = 0;

TEST(MOwnedList, DeletesUnlessDetachedOrKept) {
  {
    MOwnedList<Counted> list;
    for (int i = 0; i < 4; ++i) list.Add(new Counted(i));
    list.Add(nullptr);
    EXPECT_EQ(Counted::alive, 4);

    list.RemoveAt(0);
    EXPECT_EQ(Counted::alive, 3);
    Counted* kept = list.GetAt(0);
    list.RemoveAt(0, true);
    EXPECT_EQ(Counted::alive, 3);
    delete kept;

    EXPECT_MEXCEPTION(list.RemoveAt(3), "Index out of range.");
    EXPECT_EQ(list.GetCount(), 3);

    std::vector<Counted*> takenOver(list.begin(), list.end());
    list.Clear(true);
    EXPECT_EQ(list.GetCapacity(), 0);
    EXPECT_EQ(Counted::alive, 2);
    for (Counted* c : takenOver) delete c;

    list.Add(new Counted(7));
  }
  EXPECT_EQ(Counted::alive, 0);
}

TEST(MOwnedList, AssignmentMakesNewCopies) {
  MOwnedList<Counted> source;
  for (int i = 0; i < 3; ++i) source.Add(new Counted(i + 1));
  MOwnedList<Counted> target;
  for (int i = 0; i < 5; ++i) target.Add(new Counted(-1));
  target = source;
  EXPECT_EQ(Counted::alive, 6);
  ASSERT_EQ(target.GetCount(), 3);
  EXPECT_EQ(target.GetCapacity(), 4);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_NE(target[i], source[i]);
    EXPECT_EQ(target[i]->value, i + 1);
  }
  source.Clear();
  target.Clear();
  EXPECT_EQ(Counted::alive, 0);
}

TEST(MObjectList, DeletesThroughTheVirtualDestructor) {
  static int deaths = 0;
  struct Derived : MObject {
    ~Derived() override { ++deaths; }
  };
  MObjectList list;
  list.Add(new Derived);
  list.Add(new Derived);
  list.DeleteAll();
  EXPECT_EQ(deaths, 2);
  EXPECT_EQ(list.GetCapacity(), 0);
}

TEST(MPointerList, DeleteAllFreesTheBlocks) {
  MPointerList list;
  list.Add(std::malloc(16));
  list.Add(nullptr);
  list.Add(std::malloc(32));
  list.DeleteAll();  // the leak checker of the sanitizer build sees any block left
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetCapacity(), 0);
}

TEST(InsertSortedByKey, GoesBeforeTheFirstKeyNotSmaller) {
  MSortedKeyArray keys;
  for (int32_t k : {1, 3, 5}) keys.Add(MIntKeyRecord{k, 100 + k});
  EXPECT_EQ(InsertSortedByKey(keys, MIntKeyRecord{3, 42}), 1);
  EXPECT_EQ(keys[1].value, 42);
  EXPECT_EQ(keys[2].value, 103);
  EXPECT_EQ(InsertSortedByKey(keys, MIntKeyRecord{9, 9}), 4);
  EXPECT_EQ(InsertSortedByKey(keys, MIntKeyRecord{-7, 0}), 0);
  // Keys far apart: a wrapped 32-bit difference would misplace these.
  EXPECT_EQ(InsertSortedByKey(keys, MIntKeyRecord{INT32_MIN, 0}), 0);
  EXPECT_EQ(InsertSortedByKey(keys, MIntKeyRecord{INT32_MAX, 0}), 7);
  std::vector<int32_t> order;
  for (const MIntKeyRecord& r : keys) order.push_back(r.key);
  EXPECT_EQ(order, (std::vector<int32_t>{INT32_MIN, -7, 1, 3, 3, 5, 9, INT32_MAX}));
}

}  // namespace
