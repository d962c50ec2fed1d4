#include "editors/records/MRecordValue.h"

namespace {

// The value's text through the record's converter; with a typed text the
// converter reads it into the record and the answer is not used.
MString ConvertThroughRecord(MValue& value, const MString& text) {
  auto* record = static_cast<MPluginParameter*>(value.GetUserValue().GetPointer());
  MString output;
  if (record != nullptr && record->converter != nullptr) record->converter(output, *record, text);
  return output;
}

}  // namespace

MString BoundObjectText(const MContentRef& content) {
  const MContentData& data = content.GetData();
  if (auto* value = dynamic_cast<MValue*>(data.userObject)) return value->GetText();
  return data.GetText();
}

void BindRecordConverter(MValue& value, MPluginParameter& record) {
  value.SetUserValue(MTaggedValue::FromBorrowed(&record));
  value.SetTextConverter(&ConvertThroughRecord);
}

template class MRecordValue<MValueNumber<double, double, 0, 0>, double>;
template class MRecordValue<MValueNumber<int, int, 1, 0>, int>;
template class MRecordValue<MValueList<const char*, const char* const*, int>, int>;
template class MBoundContentValue<MValueScaleSqr>;
template class MBoundContentValue<MValueScalePower<4>>;
