#pragma once
// The value of an int variable holding an index into a set of names that the
// owner hands in: a table of constant 8-bit texts or a string list. The
// names are neither copied nor owned and must outlive the value; the count
// is fixed at construction. Stored by name, never by index; one discrete
// step per name.
//
// Instances: MValueList<const char*, const char* const*, int> and
// MValueList<MString, const MStringList&, int>.

#include "foundation/MStringList.h"
#include "values/MValue.h"

#include <cstdint>

template <class Entry, class Names, class Index>
class MValueList : public MValue {
 public:
  // Clamps the index to 0..count - 1 (0 for an empty list); the default is
  // the clamped index.
  MValueList(const MValueLink<Index>& link, Names names, int32_t count);

  // The entry name (the text converter is not used); reading by ParseText.
  MString ToString() override;
  void FromString(const MString& text) override;
  bool SetDefault() override;
  const MCharFilter::Interface& GetCharFilter() const override;
  // The current entry's name; empty when the index names no entry.
  MString FormatValue() const override;
  MContentRef CreateContentAt(double position) const override;
  // The first entry equal to the text, ignoring case; no clamping.
  bool ParseText(const MString& text) override;
  // The entries' names.
  std::vector<MString> GetNames() const override;
  void Clamp() override;
  // Both move by whole entries; the acceleration is ignored.
  bool StepAccelerated(int32_t steps, int32_t acceleration) override;
  bool Step(int32_t steps) override;
  double GetNormalized() const override;
  bool SetNormalized(double position) override;
  int32_t GetStepCount() const override;
  MContentRef CreateStepContent(int32_t index) const override;
  // Stores the index as given, without clamping.
  bool SetStep(int32_t index) override;

  Index GetValue() const noexcept { return *link_.target; }
  const MValueLink<Index>& GetLink() const noexcept { return link_; }
  int32_t GetCount() const noexcept { return count_; }
  Index GetDefaultValue() const noexcept { return default_; }
  void SetDefaultValue(Index index) noexcept { default_ = index; }

 private:
  // Entry `index`'s name; empty outside the entries.
  MString EntryName(int64_t index) const;
  bool StoreIndex(int64_t index);

  Names names_;
  int32_t count_;
  Index default_;
  MValueLink<Index> link_;
};

extern template class MValueList<const char*, const char* const*, int>;
extern template class MValueList<MString, const MStringList&, int>;
