// An opaque pointer gives back only what was handed in, and only as the
// class it was handed as.

#include "foundation/MObject.h"
#include "foundation/MOpaquePointer.h"

#include <gtest/gtest.h>

namespace {

struct Base : MObject {};
struct Derived : Base {};
struct Other : MObject {};
// Known here only by name, as the audio side knows a control.
struct Unseen;

TEST(MOpaquePointer, TakenBackAsTheClassItWasHandedAsAndAsNothingElse) {
  Derived derived;
  Other other;
  struct Case {
    const char* name;
    MOpaquePointer pointer;
    void* asBase;
    void* asDerived;
    void* asOther;
  } cases[] = {
      {"a Base", static_cast<Base*>(&derived), static_cast<Base*>(&derived), nullptr, nullptr},
      {"a Derived", &derived, nullptr, &derived, nullptr},
      {"an Other", &other, nullptr, nullptr, &other},
      {"null", nullptr, nullptr, nullptr, nullptr},
      {"a default", MOpaquePointer(), nullptr, nullptr, nullptr},
      {"a null Base", static_cast<Base*>(nullptr), nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.pointer.Get<Base>(), c.asBase);
    EXPECT_EQ(c.pointer.Get<Derived>(), c.asDerived);
    EXPECT_EQ(c.pointer.Get<Other>(), c.asOther);
    EXPECT_EQ(c.pointer.Get<MObject>(), nullptr);
    EXPECT_EQ(c.pointer.IsNull(), c.asBase == nullptr && c.asDerived == nullptr && c.asOther == nullptr);
  }
}

TEST(MOpaquePointer, HandsOnAPointerToAClassKnownOnlyByName) {
  Other object;
  auto* unseen = reinterpret_cast<Unseen*>(&object);
  const MOpaquePointer pointer = unseen;
  EXPECT_EQ(pointer.Get<Unseen>(), unseen);
  EXPECT_EQ(pointer.Get<Other>(), nullptr);
  EXPECT_FALSE(pointer.IsNull());
}

}  // namespace
