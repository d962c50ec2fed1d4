/*
 * Finds parameter values by name and rates how alike two names are. Add and Find pick a bucket
 * with the same function and order it with the same comparison; if the two ever differed, the
 * bisection would miss entries. The scoring does not touch the table: it splits both names into
 * cleaned words, looks for a full match and otherwise rewards words that follow one another in
 * both names.
 */
#include "plugin/MParameterNameTable.h"

#include "foundation/BaseCharacterTable.h"
#include "foundation/MCharFilter.h"
#include "foundation/Sorting.h"

#include <algorithm>

namespace {

// Accented Latin letters begin at 192, so lower characters need no lookup.
char16_t FoldAccent(char16_t c) noexcept { return c >= 192 ? FindBaseCharacter(c) : c; }

bool IsDigitsOnly(const MString& word) noexcept {
  if (word.IsEmpty()) return false;
  for (int32_t i = 0; i < word.GetLength(); ++i) {
    const char16_t c = word.GetChar(i);
    if (c < u'0' || c > u'9') return false;
  }
  return true;
}

void SplitWords(const MString& text, MStringList& words) {
  MStringList parts;
  text.Split(u' ', parts);
  for (const MString& part : parts)
    if (!part.IsEmpty()) words.Add(part);
  NormalizeNameWords(words);
}

}  // namespace

int32_t InsertEntrySortedNoCase(MParameterNameList& list, const MParameterNameEntry& entry) {
  // The new entry goes in front of entries with an equal name, so duplicates are kept, the latest
  // first.
  int32_t index = 0;
  while (index < list.GetCount() && CompareNames(list[index].name, entry.name) < 0) ++index;
  list.InsertAt(index, entry);
  return index;
}

int32_t BinarySearchEntryByNameNoCase(int32_t first, int32_t last, const MParameterNameList& list,
                                      const MString& name) {
  // An empty bucket comes in as first 0 and last -1 and passes this check, which leaves the empty
  // range to BisectSearch.
  if (first < 0 || last >= list.GetCount()) return -1;
  return BisectSearch(list, first, last, name, [](const MParameterNameEntry& entry, const MString& key) {
    return CompareNames(entry.name, key);
  });
}

int32_t CompareNoAccent(const MString& a, const MString& b, int32_t n) noexcept {
  for (int32_t i = 0; i < n; ++i) {
    const char16_t x = FoldAccent(a.GetChar(i));
    const char16_t y = FoldAccent(b.GetChar(i));
    if (x != y) return int32_t(x) - int32_t(y);
    // Equal zeros mean that both strings ended together, so n may be larger than their lengths.
    if (x == 0) return 0;
  }
  return 0;
}

void NormalizeNameWords(MStringList& words) {
  const MCharFilter::AlphaStrictFilter& filter = MCharFilter::AlphaStrictFilter::Instance();
  int32_t i = 0;
  while (i < words.GetCount()) {
    MString& word = words[i];
    MString kept;
    for (int32_t k = 0; k < word.GetLength(); ++k) {
      const char16_t c = word.GetChar(k);
      if (filter.Accepts(c)) kept.Append(&c, 1);
    }
    word = kept;
    if (word.IsEmpty()) {
      words.RemoveAt(i);
      continue;
    }
    // A number joins the word before it, so that it only matches together with that word; a
    // leading number stays alone. The index does not move after a removal, so further numbers join
    // as well: Band, 2, 3 becomes "Band 2 3".
    if (i > 0 && IsDigitsOnly(word)) {
      words[i - 1].Append(" ").Append(word);
      words.RemoveAt(i);
      continue;
    }
    ++i;
  }
}

int32_t ScoreParameterNameMatch(const MString& a, const MString& b) {
  MStringList wordsA;
  MStringList wordsB;
  SplitWords(a, wordsA);
  SplitWords(b, wordsB);
  const int32_t countA = wordsA.GetCount();
  const int32_t countB = wordsB.GetCount();

  int32_t found = 0;
  for (const MString& word : wordsA) {
    for (const MString& other : wordsB) {
      if (CompareNoAccent(word, other, MString::kWholeLength) == 0) {
        ++found;
        break;
      }
    }
  }
  // It is enough that the words of one name are all found: "Gain" fully matches "Band Gain". A
  // name without words also ends here, as 0 >= 0.
  if (found >= countA || found >= countB) return kEveryWordMatches;

  auto same = [](const MString& x, const MString& y) { return CompareNames(x, y) == 0; };
  int64_t score = 0;
  for (int32_t i = 0; i < countA; ++i) {
    int32_t j = 0;
    while (j < countB) {
      if (!same(wordsA[i], wordsB[j])) {
        ++j;
        continue;
      }
      int32_t run = 1;
      while (i + run < countA && j + run < countB && same(wordsA[i + run], wordsB[j + run])) ++run;
      // Squaring favours unbroken runs. "Low Band Gain" against "Low Band Mix" gives 4 for the run
      // of two and 1 for Band, which starts a run of its own, so 5; against "Band Mix Low" the two
      // single words give 2.
      score += int64_t(run) * run;
      j += run;
    }
  }
  // Below the every-word answer, whatever the names.
  return int32_t(std::min<int64_t>(score, kEveryWordMatches - 1));
}

void MParameterNameTable::Clear() noexcept {
  for (MParameterNameList& bucket : buckets_) bucket.Clear();
  count_ = 0;
}

void MParameterNameTable::Add(const MString& name, int32_t value) {
  InsertEntrySortedNoCase(buckets_[BucketOf(name)], MParameterNameEntry{name, value});
  ++count_;
}

bool MParameterNameTable::Find(const MString& name, int32_t& value) const {
  const MParameterNameList& bucket = buckets_[BucketOf(name)];
  const int32_t index = BinarySearchEntryByNameNoCase(0, bucket.GetCount() - 1, bucket, name);
  // The caller's value stays untouched when the name is not found.
  if (index < 0) return false;
  value = bucket[index].value;
  return true;
}
