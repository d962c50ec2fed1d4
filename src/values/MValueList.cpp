/*
 * Turns an integer index into one of a borrowed set of names and back, for display, storage,
 * stepping and 0-1 positions. Names are read through EntryName, which answers out-of-range indices
 * with an empty text. After construction, new indices go in through StoreIndex, which limits them
 * to 32 bits but not to the list. Step, SetNormalized and SetDefault therefore call Clamp
 * afterwards, while ParseText stores an index it has just found and SetStep leaves the index as
 * given.
 */
#include "values/MValueList.h"

#include <cmath>
#include <limits>
#include <type_traits>

namespace {

// trunc((count - 1) x position + 0.5) as an index, saturating (NaN gives 0).
int64_t IndexAt(int32_t count, double position) noexcept {
  // Rounds to the nearest entry: with 4 names, position 0.5 gives trunc(3 x 0.5 + 0.5) = 2, and
  // position 1 gives trunc(3.5) = 3.
  double index = std::trunc((count - 1) * position + 0.5);
  if (!(index == index)) return 0;
  if (index > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (index < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int64_t>(index);
}

int32_t ToIndex(int64_t index) noexcept {
  if (index > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (index < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(index);
}

}  // namespace

template <class Entry, class Names, class Index>
MValueList<Entry, Names, Index>::MValueList(const MValueLink<Index>& link, Names names, int32_t count)
    : names_(names), count_(count), link_(link) {
  Index v = *link_.target;
  // The upper bound goes first so that an empty list, whose last index would be -1, still ends at
  // 0.
  if (v > count_ - 1) v = count_ - 1;
  if (v < 0) v = 0;
  link_.hasValue = true;
  *link_.target = v;
  default_ = v;
}

template <class Entry, class Names, class Index>
MString MValueList<Entry, Names, Index>::EntryName(int64_t index) const {
  // The variable can hold an index outside the list after SetStep or a write by its owner, so the
  // names must not be read before this test.
  if (index < 0 || index >= count_) return MString();
  if constexpr (std::is_same_v<Entry, const char*>)
    return MString(names_[index]);  // refers to the table's text; null is empty
  else
    return names_.GetAt(static_cast<int32_t>(index));
}

template <class Entry, class Names, class Index>
bool MValueList<Entry, Names, Index>::StoreIndex(int64_t index) {
  Index before = *link_.target;
  *link_.target = ToIndex(index);
  link_.hasValue = true;
  // Compared after narrowing, so an index saturated to the number already held counts as no
  // change.
  return *link_.target != before;
}

template <class Entry, class Names, class Index>
MString MValueList<Entry, Names, Index>::ToString() {
  return FormatValue();
}

template <class Entry, class Names, class Index>
void MValueList<Entry, Names, Index>::FromString(const MString& text) {
  ParseText(text);
}

template <class Entry, class Names, class Index>
bool MValueList<Entry, Names, Index>::SetDefault() {
  // The result is taken before Clamp: with 3 names, index 2 and a default of 9, this returns true
  // although the variable ends at 2 again.
  bool changed = StoreIndex(default_);
  Clamp();
  return changed;
}

template <class Entry, class Names, class Index>
const MCharFilter::Interface& MValueList<Entry, Names, Index>::GetCharFilter() const {
  return MCharFilter::AllFilter::Instance();
}

template <class Entry, class Names, class Index>
MString MValueList<Entry, Names, Index>::FormatValue() const {
  return EntryName(GetValue());
}

template <class Entry, class Names, class Index>
MContentRef MValueList<Entry, Names, Index>::CreateContentAt(double position) const {
  return TextContent(EntryName(IndexAt(count_, position)));
}

template <class Entry, class Names, class Index>
std::vector<MString> MValueList<Entry, Names, Index>::GetNames() const {
  std::vector<MString> names;
  names.reserve(size_t(count_ > 0 ? count_ : 0));
  for (int32_t i = 0; i < count_; ++i) names.push_back(EntryName(i));
  return names;
}

template <class Entry, class Names, class Index>
bool MValueList<Entry, Names, Index>::ParseText(const MString& text) {
  for (int32_t i = 0; i < count_; ++i) {
    // With duplicate names the first one wins, so a later duplicate is stored by name but read
    // back as the earlier index. False also results when the entry found is already selected.
    if (MString::CompareRange(text, 0, EntryName(i), 0, MString::kWholeLength) == 0) return StoreIndex(i);
  }
  return false;
}

template <class Entry, class Names, class Index>
void MValueList<Entry, Names, Index>::Clamp() {
  Index& v = *link_.target;
  // An empty list needs its own case, since the branch below would store -1.
  if (count_ == 0 || v < 0) {
    if (v != 0) link_.hasValue = true;
    v = 0;
  } else if (v >= count_) {
    v = count_ - 1;
    link_.hasValue = true;
  }
}

template <class Entry, class Names, class Index>
bool MValueList<Entry, Names, Index>::StepAccelerated(int32_t steps, int32_t) {
  return Step(steps);
}

template <class Entry, class Names, class Index>
bool MValueList<Entry, Names, Index>::Step(int32_t steps) {
  Index before = *link_.target;
  // Added in 64 bits, so a large step near the end of int cannot overflow before Clamp limits it.
  // From index 2 of 3 names, one step up stores 3, clamps to 2 and reports no change.
  StoreIndex(static_cast<int64_t>(before) + steps);
  Clamp();
  return *link_.target != before;
}

template <class Entry, class Names, class Index>
double MValueList<Entry, Names, Index>::GetNormalized() const {
  // A single name would divide by zero below.
  if (count_ < 2) return 0.0;
  return static_cast<double>(GetValue()) / (count_ - 1);
}

template <class Entry, class Names, class Index>
bool MValueList<Entry, Names, Index>::SetNormalized(double position) {
  bool changed = StoreIndex(IndexAt(count_, position));
  Clamp();
  return changed;
}

template <class Entry, class Names, class Index>
int32_t MValueList<Entry, Names, Index>::GetStepCount() const {
  return count_;
}

template <class Entry, class Names, class Index>
MContentRef MValueList<Entry, Names, Index>::CreateStepContent(int32_t index) const {
  return TextContent(EntryName(index));
}

template <class Entry, class Names, class Index>
bool MValueList<Entry, Names, Index>::SetStep(int32_t index) {
  return StoreIndex(index);
}

// The method bodies live here, so another combination of types needs a line here and a matching
// extern line in the header.
template class MValueList<const char*, const char* const*, int>;
template class MValueList<MString, const MStringList&, int>;
