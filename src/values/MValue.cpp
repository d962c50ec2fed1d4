/*
 * Supplies the text, name and step behaviour that value classes share, built on their virtual
 * parsing, formatting, clamping and position functions.
 */
#include "values/MValue.h"

#include "streams/xml/MXMLItem.h"

void MValue::Load(MXMLItem& item) {
  MStorable::Load(item);
  // A stored text or a default may lie outside the range.
  Clamp();
}

void MValue::LoadProperties(MXMLItem& item) {
  if (item.HasAttribute("id")) name_ = item.GetAttribute();
}

const MCharFilter::Interface& MValue::GetCharFilter() const { return MCharFilter::AllFilter::Instance(); }

MString MValue::GetText() {
  // One converter works both ways: its result is used here and dropped in SetText.
  if (textConverter_) return textConverter_(*this, MString());
  return FormatValue();
}

MContentRef MValue::CreateContent() { return TextContent(GetText()); }

bool MValue::SetText(const MString& text) {
  bool changed;
  if (textConverter_) {
    textConverter_(*this, text);
    // The converter's result is not examined, so its call counts as a change.
    changed = true;
  } else {
    changed = ParseText(text);
  }
  Clamp();
  return changed;
}

std::vector<MString> MValue::GetNames() const { return {}; }

// Comparing lengths first keeps a mere prefix of a name from matching.
bool MValue::TakesText(const MString& text) const {
  const std::vector<MString> names = GetNames();
  if (names.empty()) return true;
  for (const MString& name : names)
    if (text.GetLength() == name.GetLength() && MString::CompareRange(text, 0, name, 0, MString::kWholeLength) == 0)
      return true;
  return false;
}

MContentRef MValue::CreateStepContent(int32_t index) const {
  int32_t n = GetStepCount();
  // Index 2 of 5 steps is position 0.5; a single step would divide by zero.
  return CreateContentAt(n > 1 ? static_cast<double>(index) / (n - 1) : 0.0);
}

int32_t MValue::GetMenuColumnCount() const { return 0; }

bool MValue::SetStep(int32_t index) {
  int32_t n = GetStepCount();
  return SetNormalized(n > 1 ? static_cast<double>(index) / (n - 1) : 0.0);
}
