/*
 * Tests the sorting and searching templates together with the comparisons they are used with.
 * Ranges are given as first and last index, both inclusive, so a last index below the first means
 * an empty range. Sort results are compared with std::sort or with a known order, and comparison
 * functions that count or record their calls show which elements an algorithm looks at. The
 * searches rely on data already ordered by the same comparison they are given.
 */
#include "foundation/MString.h"
#include "foundation/Sorting.h"
#include "support/MStringPrinting.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

// Compares instead of subtracting, since x - y can overflow for operands of opposite sign.
int CompareInts(int x, int y) { return x < y ? -1 : (x > y ? 1 : 0); }

// Sorted by the comparison and a permutation of the input; the arrangement of
// equal keys is the partition's business and is not checked.
void ExpectSortedPermutation(std::vector<int> input, const std::vector<int>& output) {
  // Adjacent pairs are checked first so that a failure names the index where the order breaks; the
  // comparison with the sorted input then catches lost or duplicated elements.
  for (size_t i = 1; i < output.size(); ++i) ASSERT_LE(output[i - 1], output[i]) << "at " << i;
  std::sort(input.begin(), input.end());
  EXPECT_EQ(input, output);
}

TEST(QuickSortList, SortsEveryShapeOfInput) {
  std::mt19937 random(1234);
  for (int size : {0, 1, 2, 7, 8, 9, 15, 16, 17, 31, 64, 100, 257, 1000, 4099}) {
    // The small ranges force many equal keys: with range 1 every value is 0, with range 2 only 0
    // and 1 occur.
    for (int range : {1, 2, 5, 1000000}) {
      std::vector<int> input(size);
      for (int& v : input) v = static_cast<int>(random() % range);
      std::vector<int> output = input;
      // Size 0 passes the range 0 to -1, which must leave the empty vector untouched.
      QuickSortList(output.data(), 0, size - 1, CompareInts);
      ExpectSortedPermutation(input, output);
    }
  }
}

// With this many elements, a partition that splits off one element at a time would need about n
// levels and n * n / 2 compares, so poor pivots on ordered or constant input would show as a stack
// overflow or a very long run.
TEST(QuickSortList, LargeAdversarialOrdersStayShallowAndSorted) {
  const int n = 200000;
  std::vector<std::vector<int>> inputs(4, std::vector<int>(n));
  for (int i = 0; i < n; ++i) {
    inputs[0][i] = i;
    inputs[1][i] = n - i;
    inputs[2][i] = 7;
    inputs[3][i] = (i % 2) ? i : n - i;  // organ pipe
  }
  for (const std::vector<int>& input : inputs) {
    std::vector<int> output = input;
    QuickSortList(output.data(), 0, n - 1, CompareInts);
    ExpectSortedPermutation(input, output);
  }
}

TEST(QuickSortList, SmallAndEmptyRanges) {
  int calls = 0;
  auto counting = [&calls](int x, int y) {
    ++calls;
    return CompareInts(x, y);
  };
  int values[7] = {5, 1, 4, 7, 2, 6, 3};
  // The range 3 to 2 is empty and 4 to 4 holds one element; neither may call the comparison.
  QuickSortList(values, 3, 2, counting);
  QuickSortList(values, 4, 4, counting);
  EXPECT_EQ(calls, 0);
  // Seven elements go to the selection sort alone: 6 + 5 + 4 + 3 + 2 + 1 compares.
  QuickSortList(values, 0, 6, counting);
  EXPECT_EQ(calls, 21);
  EXPECT_EQ(std::vector<int>(values, values + 7), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
}

TEST(QuickSortList, NamesIgnoreCaseAndAccents) {
  std::vector<MString> names = {"b", "A", "c", "a"};
  QuickSortList(names.data(), 0, 3, CompareNames);
  // "A" and "a" compare equal and may land in either order, so the first two places are checked
  // with CompareNames and not for exact text.
  EXPECT_EQ(CompareNames(names[0], "a"), 0);
  EXPECT_EQ(CompareNames(names[1], "a"), 0);
  EXPECT_EQ(names[2], MString("b"));
  EXPECT_EQ(names[3], MString("c"));
}

// The double tolerance lies between 1e-60 and 1e-49, the float one between 1e-21 and 1e-19; a
// difference below it counts as equal.
TEST(SortComparisons, TolerancesMakeNearKeysEqual) {
  EXPECT_EQ(CompareDoubles(1e-60, 0.0), 0);
  EXPECT_EQ(CompareDoubles(-1e-60, 0.0), 0);
  EXPECT_GT(CompareDoubles(1e-49, 0.0), 0);
  EXPECT_LT(CompareDoubles(0.0, 1e-49), 0);
  EXPECT_EQ(CompareFloatKeys(1e-21f, 0.0f), 0);
  EXPECT_GT(CompareFloatKeys(1e-19f, 0.0f), 0);
  EXPECT_LT(CompareFloatKeys(-1e-19f, 0.0f), 0);

  std::vector<double> values = {3.5, -1.0, 2.0, 1e-60, 0.0, 9.0, -7.25, 2.0, 1.0, 0.5};
  QuickSortDoubles(values.data(), 0, static_cast<int32_t>(values.size()) - 1);
  // 1e-60 and 0.0 are equal keys here, so the check uses the same tolerant comparison and accepts
  // them in either order.
  for (size_t i = 1; i < values.size(); ++i) EXPECT_LE(CompareDoubles(values[i - 1], values[i]), 0);
}

TEST(CocktailSort, KeepsEqualNamesInTheirOrder) {
  struct Record {
    MString name;
    int id;
  };
  std::vector<Record> storage = {{"beta", 0}, {"Alpha", 1}, {"gamma", 2}, {"ALPHA", 3}, {"alpha", 4}, {"Beta", 5}};
  std::vector<Record*> records;
  // The sort rearranges these pointers and leaves the records in place; storage must not grow from
  // here on, or they would dangle.
  for (Record& r : storage) records.push_back(&r);
  CocktailSortByName(records.data(), static_cast<int32_t>(records.size()), [](Record* r) { return r->name; });
  std::vector<int> ids;
  for (Record* r : records) ids.push_back(r->id);
  // The three spellings of alpha keep their input order 1, 3, 4, then come both betas as 0, 5, and
  // gamma last.
  EXPECT_EQ(ids, (std::vector<int>{1, 3, 4, 0, 5, 2}));
}

TEST(BisectSearch, ProbesByTheFixedMiddleRule) {
  std::vector<MString> letters = {"a", "b", "c", "d"};
  std::vector<MString> probed;
  auto recording = [&probed](const MString& element, const MString& key) {
    probed.push_back(element);
    return CompareNames(element, key);
  };
  EXPECT_EQ(BisectSearch(letters.data(), 0, 3, MString("c"), recording), 2);
  // The middle is rounded down: 0 to 3 probes index 1, "b", which is too small, then 2 to 3 probes
  // index 2 and hits. Rounding up would probe "c" first.
  EXPECT_EQ(probed, (std::vector<MString>{"b", "c"}));

  probed.clear();
  EXPECT_EQ(BisectSearch(letters.data(), 2, 1, MString("c"), recording), -1);
  EXPECT_TRUE(probed.empty());
  EXPECT_EQ(BisectSearch(letters.data(), 1, 1, MString("b"), recording), 1);
  EXPECT_EQ(BisectSearch(letters.data(), 1, 1, MString("c"), recording), -1);
}

TEST(BisectSearch, FindsEveryElementAndMissesTheGaps) {
  for (int n = 1; n <= 40; ++n) {
    std::vector<int> odd(n);
    for (int i = 0; i < n; ++i) odd[i] = 2 * i + 1;
    // Key 2 * i falls just below element i, so every gap under an element is tried. For n = 3 the
    // elements are 1, 3, 5, the missing keys 0, 2, 4, and finally 7 beyond the end.
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(BisectSearch(odd.data(), 0, n - 1, 2 * i + 1, CompareInts), i) << n;
      ASSERT_EQ(BisectSearch(odd.data(), 0, n - 1, 2 * i, CompareInts), -1) << n;
    }
    ASSERT_EQ(BisectSearch(odd.data(), 0, n - 1, 2 * n + 1, CompareInts), -1);
  }
}

TEST(NameSearches, RecordsByName) {
  struct Header {
    MString name;
    MString value;
  };
  Header a{"Content-Length", "5"}, b{"Host", "x"}, c{"date", "today"};
  std::vector<Header*> headers = {&b, &c, &a};
  QuickSortByName(headers.data(), 0, 2, [](Header* h) { return h->name; });
  EXPECT_EQ(headers[0], &a);
  EXPECT_EQ(headers[2], &b);
  auto name = [](Header* const& h) { return h->name; };
  // Without case the order is Content-Length, date, Host. A sort by character code would put
  // "date" last, and the search would then disagree with the order of the data.
  EXPECT_EQ(BinarySearchByName(headers.data(), 0, 2, "DATE", name), 1);
  EXPECT_EQ(BinarySearchByName(headers.data(), 0, 2, "Server", name), -1);
}

}  // namespace
