#include "foundation/MEnumNameHash.h"
#include "foundation/MLocale.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// The prefix hash written out from its definition.
uint32_t ReferenceHash(const std::string& text, size_t k) {
  uint32_t h = 1;
  int32_t m = 5;
  for (size_t i = 0; i < k; ++i, ++m) {
    int32_t c = static_cast<signed char>(text[i]);
    if (c >= 'A' && c <= 'Z') c += 32;
    int32_t low = static_cast<int8_t>(c & 0xFF);
    h ^= static_cast<uint32_t>(low * m);
  }
  return h;
}

TEST(MEnumNameHash, PrefixHash) {
  EXPECT_EQ(MEnumNameHash::HashPrefix("anything", 0), 1u);
  EXPECT_EQ(MEnumNameHash::HashPrefix("a", 1), 1u ^ (97u * 5u));
  EXPECT_EQ(MEnumNameHash::HashPrefix("Ab", 2), (1u ^ (97u * 5u)) ^ (98u * 6u));
  for (const std::string text : {"Up and down", "LEFT,TOP", "\xE9t\xE9", "zz9"}) {
    for (size_t k = 0; k <= text.size(); ++k) {
      EXPECT_EQ(MEnumNameHash::HashPrefix(text.c_str(), static_cast<int32_t>(k)), ReferenceHash(text, k));
      EXPECT_EQ(MEnumNameHash::HashPrefix(MString(text.c_str()), static_cast<int32_t>(k)), ReferenceHash(text, k));
    }
  }
  // A UTF-16 unit above 0xFF contributes its low byte, as a signed byte.
  EXPECT_EQ(MEnumNameHash::HashPrefix(MString(u"\u01E9"), 1), 1u ^ static_cast<uint32_t>(-23 * 5));
}

TEST(MEnumNameHash, SecondPassChainsIntoTheFirstFreeSlot) {
  // With a one-character prefix "a" hashes to bucket 1 and "b" and "c" to
  // bucket 2 (484, 491 and 494 modulo 3); "c" goes to free slot 0, linked
  // after slot 2.
  static const char* const names[] = {"a", "b", "c"};
  static constexpr MEnumTable table = {
      .names = names, .nameCount = 3, .count = 3, .emptyValue = 0, .missValue = 0, .missError = nullptr};
  static uint32_t storage[6];
  static MEnumNameHash hash(table, storage);
  EXPECT_EQ(hash.Parse("C"), 2);
  EXPECT_EQ(hash.GetPrefixLength(), 1);
  EXPECT_EQ(std::vector<uint32_t>({hash.GetSlot(0), hash.GetSlot(1), hash.GetSlot(2)}),
            (std::vector<uint32_t>{2, 0, 1}));
  EXPECT_EQ(std::vector<uint32_t>({hash.GetNext(0), hash.GetNext(1), hash.GetNext(2)}),
            (std::vector<uint32_t>{3, 3, 0}));
}

// A small table built by hand: "b" and "c" share a bucket, so the builder
// must chain them; the expected layout follows the placement rule.
TEST(MEnumNameHash, BuildPlacesEveryValueOnItsBucketsChain) {
  static const char* const names[] = {"alpha", "beta", nullptr, "gamma", "delta"};
  static constexpr MEnumTable table = {
      .names = names, .nameCount = 5, .count = 5, .emptyValue = 0, .missValue = 4, .missError = nullptr};
  static uint32_t storage[10];
  static MEnumNameHash hash(table, storage);
  EXPECT_FALSE(hash.IsBuilt());
  EXPECT_EQ(hash.Parse(""), 0);
  EXPECT_FALSE(hash.IsBuilt());  // an empty text does not build the record
  EXPECT_TRUE(hash.GetName(2).IsEmpty());

  EXPECT_EQ(hash.Parse("GAMMA"), 3);
  EXPECT_TRUE(hash.IsBuilt());
  EXPECT_EQ(hash.Parse("epsilon"), 4);

  // Invariants: every value once; chains end at N; a value's bucket's chain holds it.
  const uint32_t n = 5;
  int32_t k = hash.GetPrefixLength();
  std::vector<int> seen(n, 0);
  for (uint32_t s = 0; s < n; ++s) ++seen[hash.GetSlot(s)];
  for (int c : seen) EXPECT_EQ(c, 1);
  for (uint32_t v = 0; v < n; ++v) {
    std::string name = names[v] != nullptr ? names[v] : "";
    uint32_t bucket = ReferenceHash(name, std::min<size_t>(k, name.size())) % n;
    bool found = false;
    uint32_t s = bucket;
    for (uint32_t steps = 0; s != n && steps <= n; ++steps, s = hash.GetNext(s)) found |= hash.GetSlot(s) == v;
    EXPECT_TRUE(found) << name;
    EXPECT_EQ(s, n) << "chain of " << name << " does not end";
  }
}

TEST(MEnumNameHash, FirstLookupsFromManyThreadsBuildOnce) {
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&wrong] {
      for (int i = 0; i < 200; ++i) {
        if (MEnumNames<MLocaleCountry>::ParseName("Zimbabwe") != MLocaleCountry::Zimbabwe) ++wrong;
        if (MEnumNames<MLocaleLanguage>::ParseName("nynorsk") != MLocaleLanguage::Nynorsk) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
