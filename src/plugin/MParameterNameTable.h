#pragma once
// Looking parameters up by the text that stored settings keep for them: a
// hashed table of names in case-insensitive order, and the word similarity
// that the tolerant lookup falls back on when no table knows a name.
//
// Threads: a table belongs to its owner; building it and looking up in it
// must not overlap. The free functions keep no state.

#include "foundation/MList.h"
#include "foundation/MString.h"
#include "foundation/MStringList.h"

#include <cstdint>

// One name and the parameter index it stands for.
struct MParameterNameEntry {
  MString name;
  int32_t value = 0;
};

using MParameterNameList = MList<MParameterNameEntry, 2>;

// Inserts a copy of the entry before the first entry whose name does not
// sort before it (no case, no accents), else at the end, and returns where
// it went: among equal names the newest comes first.
int32_t InsertEntrySortedNoCase(MParameterNameList& list, const MParameterNameEntry& entry);
// Bisection of entries first..last of a list kept by InsertEntrySortedNoCase
// for a name (no case, no accents): its index, or -1.
int32_t BinarySearchEntryByNameNoCase(int32_t first, int32_t last, const MParameterNameList& list, const MString& name);

// Up to n characters, each from U+00C0 up replaced by its base character,
// letters keeping their case: < 0, 0 or > 0 (first minus second); 0 for n
// below 1.
int32_t CompareNoAccent(const MString& a, const MString& b, int32_t n) noexcept;

// Normalises the words of a parameter name in place: drops from every word
// what is not an ASCII letter or digit, removes words left empty, and
// appends a word of digits only (not the first) to the word before it after
// one blank: "Band", "2", "Gain" become "Band 2", "Gain".
void NormalizeNameWords(MStringList& words);

// How alike two parameter names are, larger is better: kEveryWordMatches
// when every word of one name occurs in the other (case kept) or the first
// has no words; otherwise the sum of the squared lengths of the runs of
// consecutive words (case ignored) found in both names in the same order.
int32_t ScoreParameterNameMatch(const MString& a, const MString& b);
inline constexpr int32_t kEveryWordMatches = 2147483647;

// Names hashed into 32 buckets (the no-case hash, low five bits), each
// bucket a list in case-insensitive order.
class MParameterNameTable {
 public:
  static constexpr int32_t kBucketCount = 32;

  void Clear() noexcept;
  void Add(const MString& name, int32_t value);
  // The value stored for a name equal to `name` without regard to case;
  // false when there is none. With duplicates, one of them.
  bool Find(const MString& name, int32_t& value) const;
  int32_t GetCount() const noexcept { return count_; }

 private:
  static int32_t BucketOf(const MString& name) noexcept { return name.HashNoCase() & (kBucketCount - 1); }

  MParameterNameList buckets_[kBucketCount];
  int32_t count_ = 0;
};
