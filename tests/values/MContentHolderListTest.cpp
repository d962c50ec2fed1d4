// Removing entries from a list of content holders.

#include "foundation/ExpectMException.h"
#include "values/MContentHolderList.h"

#include <gtest/gtest.h>

namespace {

// The destructor increments an int that belongs to the test, so a deletion can still be seen once
// the object is gone. That int must outlive the object.
class CountedObject : public MObject {
 public:
  explicit CountedObject(int* deaths) : deaths_(deaths) {}
  ~CountedObject() override { ++*deaths_; }

 private:
  int* deaths_;
};

// Four holders whose contents the fixture keeps a reference to as well; the
// odd ones own their object, the even ones only hold it.
class ContentHolderList : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 4; ++i) {
      contents[i] = MContentRef::FromLiteral("item", 0);
      objects[i] = new CountedObject(&deaths[i]);
      // The holder's reference joins the one in contents[i], so each content starts at a count of
      // 2 and drops to 1 when its holder is destroyed.
      auto* holder = new MContentHolder{
          contents[i], i % 2 == 1 ? MContentData::kOwnedObject : MContentData::kHeldObject, objects[i]};
      holders[i] = holder;
      list.Add(holder);
    }
  }
  // Deletes only objects 0 and 2; 1 and 3 go with their records or in the test itself. The list is
  // destroyed after this, so destroying a record must not touch a held object.
  void TearDown() override {
    for (int i = 0; i < 4; ++i)
      if (i % 2 == 0) delete objects[i];
  }

  MContentRef contents[4];
  CountedObject* objects[4] = {};
  int deaths[4] = {};
  MContentHolder* holders[4] = {};
  MContentHolderList list;
};

TEST_F(ContentHolderList, RemovingDeletesAnOwnedObjectReleasesTheContentAndShrinks) {
  list.RemoveAt(1);
  EXPECT_EQ(deaths[1], 1);
  EXPECT_EQ(contents[1].GetRefCount(), 1);
  ASSERT_EQ(list.GetCount(), 3);
  // Three entries in four slots keep the allocation.
  EXPECT_EQ(list.GetCapacity(), 4);
  EXPECT_EQ(list.GetAt(1), holders[2]);
  EXPECT_EQ(list.GetAt(2), holders[3]);

  // A held object stays; three entries down to two reallocate to two.
  list.RemoveAt(0);
  EXPECT_EQ(deaths[0], 0);
  EXPECT_EQ(contents[0].GetRefCount(), 1);
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetCapacity(), 2);
  EXPECT_EQ(list.GetAt(0), holders[2]);
}

TEST_F(ContentHolderList, AKeptEntryLeavesItsRecordToTheCaller) {
  // With true the list gives up the entry but destroys nothing, so object and content reference
  // stay alive.
  list.RemoveAt(3, true);
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_EQ(deaths[3], 0);
  EXPECT_EQ(contents[3].GetRefCount(), 2);
  // The object is reached through the record, so it has to go first.
  delete holders[3]->object;
  delete holders[3];
}

TEST_F(ContentHolderList, AnIndexOutsideTheListThrowsAndChangesNothing) {
  for (int32_t index : {-1, 4}) {
    EXPECT_MEXCEPTION(list.RemoveAt(index), "Index out of range.");
    EXPECT_EQ(list.GetCount(), 4);
    EXPECT_EQ(list.GetCapacity(), 4);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(list.GetAt(i), holders[i]);
      EXPECT_EQ(deaths[i], 0);
      EXPECT_EQ(contents[i].GetRefCount(), 2);
    }
  }
}

TEST(MContentHolderList, DestroyingFreesEveryRecord) {
  MContentRef content = MContentRef::FromLiteral("item", 0);
  int deaths = 0;
  {
    // The inner scope ends the list before the counts are read.
    MContentHolderList list;
    list.Add(new MContentHolder{content, MContentData::kOwnedObject, new CountedObject(&deaths)});
    list.Add(new MContentHolder{content, MContentData::kOwnedObject, new CountedObject(&deaths)});
  }
  EXPECT_EQ(deaths, 2);
  EXPECT_EQ(content.GetRefCount(), 1);
}

}  // namespace
