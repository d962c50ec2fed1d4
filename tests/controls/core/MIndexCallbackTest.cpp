/*
 * Tests that InvokeIndexCallback hands a callback its context, code 4 and a table of four values,
 * and frees the objects the callback leaves in that table. Record copies what it is given into the
 * Seen behind the context, and Counted counts destructions in a global.
 */
#include "controls/core/MIndexCallback.h"
#include "foundation/MObject.h"
#include "foundation/MTaggedValue.h"

#include <gtest/gtest.h>

namespace {

int deleted = 0;

class Counted : public MObject {
 public:
  ~Counted() override { ++deleted; }
};

struct Seen {
  int calls = 0;
  int32_t code = 0;
  int64_t index = -1;
  MTaggedValue::Kind kinds[4] = {};
  int64_t values[4] = {};
};

void Record(void* context, int32_t code, MTaggedValue* arguments) {
  auto& seen = *static_cast<Seen*>(context);
  ++seen.calls;
  seen.code = code;
  // Entries are copied before two of them are overwritten below, so seen holds what the caller
  // passed, not the callee's objects.
  for (int i = 0; i < 4; ++i) {
    seen.kinds[i] = arguments[i].GetKind();
    seen.values[i] = arguments[i].GetValue();
  }
  // The callee hands two objects back in the table.
  arguments[1].SetOwned(new Counted);
  arguments[3].SetOwned(new Counted);
}

TEST(IndexCallback, PassesTheIndexAsArgumentZeroWithCodeFourAndFreesOwnedValues) {
  deleted = 0;
  Seen seen;
  InvokeIndexCallback({&Record, &seen}, 37);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.code, 4);
  EXPECT_EQ(seen.kinds[0], MTaggedValue::KindValue);
  EXPECT_EQ(seen.values[0], 37);
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(seen.kinds[i], MTaggedValue::KindValue) << i;
    EXPECT_EQ(seen.values[i], 0) << i;
  }
  EXPECT_EQ(deleted, 2);
}

TEST(IndexCallback, AHolderWithoutFunctionCallsNothing) {
  Seen seen;
  InvokeIndexCallback({nullptr, &seen}, 3);
  EXPECT_EQ(seen.calls, 0);
}

}  // namespace
