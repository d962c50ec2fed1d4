#include "controls/core/MIndexCallback.h"

#include "foundation/MTaggedValue.h"

void InvokeIndexCallback(const MIndexCallback& callback, int64_t index) {
  if (callback.function == nullptr) return;
  // Owned entries go with the table, also when the callee throws.
  MTaggedValue arguments[4] = {MTaggedValue::FromValue(index), MTaggedValue::FromValue(0), MTaggedValue::FromValue(0),
                               MTaggedValue::FromValue(0)};
  callback.function(callback.context, MIndexCallback::kIndexPicked, arguments);
}
