#include "foundation/MEnumNameHash.h"

#include "foundation/MException.h"
#include "foundation/MStringFormatter.h"

#include <cstring>
#include <limits>
#include <vector>

namespace {

// One step of the prefix hash: fold A-Z, keep the low 8 bits as a signed
// byte, mix it in with the running multiplier.
inline uint32_t HashStep(uint32_t h, int32_t character, uint32_t multiplier) noexcept {
  if (character >= 'A' && character <= 'Z') character += 32;
  int32_t c = static_cast<int8_t>(static_cast<uint8_t>(character & 0xFF));
  return h ^ (static_cast<uint32_t>(c) * multiplier);
}

}  // namespace

uint32_t MEnumNameHash::HashPrefix(const MString& text, int32_t k) noexcept {
  uint32_t h = 1;
  uint32_t m = 5;
  for (int32_t i = 0; i < k; ++i, ++m) h = HashStep(h, text.GetChar(i), m);
  return h;
}

uint32_t MEnumNameHash::HashPrefix(const char* text, int32_t k) noexcept {
  uint32_t h = 1;
  uint32_t m = 5;
  for (int32_t i = 0; i < k; ++i, ++m) h = HashStep(h, static_cast<signed char>(text[i]), m);
  return h;
}

MString MEnumNameHash::GetName(int32_t value) const noexcept {
  // Callers keep values in range; one outside reads as the empty text
  // rather than beyond the table.
  if (value < 0 || value >= table_->nameCount) return MString();
  return MString(table_->names[value]);
}

int32_t MEnumNameHash::Parse(const MString& text) const {
  if (text.IsEmpty()) return table_->emptyValue;
  int32_t value = Find(text);
  if (value >= 0) return value;
  if (table_->missError != nullptr)
    throw MException(MStringFormatter::Create(table_->missError).AddArgument(text).GetResult());
  return table_->missValue;
}

int32_t MEnumNameHash::Find(const MString& text) const {
  EnsureBuilt();
  const uint32_t n = static_cast<uint32_t>(table_->count);
  if (n == 0) return -1;
  int32_t length = text.GetLength();
  int32_t k = prefixLength_ < length ? prefixLength_ : length;
  uint32_t s = HashPrefix(text, k) % n;
  // A chain has at most N slots; the step bound only guards the invariant.
  for (uint32_t steps = 0; s < n && steps < n; ++steps) {
    uint32_t value = slot_[s];
    if (MString::CompareRange(MString(table_->names[value]), 0, text, 0, MString::kWholeLength) == 0)
      return static_cast<int32_t>(value);
    s = next_[s];
  }
  return -1;
}

int32_t MEnumNameHash::GetPrefixLength() const {
  EnsureBuilt();
  return prefixLength_;
}

uint32_t MEnumNameHash::GetSlot(int32_t index) const {
  EnsureBuilt();
  return slot_[index];
}

uint32_t MEnumNameHash::GetNext(int32_t index) const {
  EnsureBuilt();
  return next_[index];
}

void MEnumNameHash::EnsureBuilt() const {
  if (built_.load(std::memory_order_acquire)) return;
  std::call_once(once_, [this] { Build(); });
}

void MEnumNameHash::Build() const {
  const int32_t n = table_->count;
  const char* const* names = table_->names;
  std::vector<int32_t> lengths(static_cast<size_t>(n));
  std::vector<uint32_t> bucketOf(static_cast<size_t>(n));
  std::vector<int32_t> perBucket(static_cast<size_t>(n));
  int32_t longest = 0;
  for (int32_t v = 0; v < n; ++v) {
    lengths[v] = names[v] != nullptr ? static_cast<int32_t>(std::strlen(names[v])) : 0;
    if (lengths[v] > longest) longest = lengths[v];
  }
  auto computeBuckets = [&](int32_t p) {
    for (int32_t v = 0; v < n; ++v) {
      int32_t k = p < lengths[v] ? p : lengths[v];
      bucketOf[v] = (names[v] != nullptr ? HashPrefix(names[v], k) : 1u) % static_cast<uint32_t>(n);
    }
  };

  // Shortest prefix that keeps every bucket at two names at most, else the
  // one with the least collision cost.
  int32_t best = std::numeric_limits<int32_t>::max();
  int32_t bestPrefix = 1;
  int32_t prefix = 1;
  bool stopped = false;
  for (int32_t p = 1; p <= longest; ++p) {
    prefix = p;
    computeBuckets(p);
    std::fill(perBucket.begin(), perBucket.end(), 0);
    for (int32_t v = 0; v < n; ++v) ++perBucket[bucketOf[v]];
    int32_t maxCount = 0;
    int32_t collisions = 0;
    for (int32_t count : perBucket) {
      if (count > maxCount) maxCount = count;
      if (count > 1) collisions += count - 1;
    }
    int32_t cost = collisions * maxCount;
    if (p + cost < best) {
      best = cost + p / 4;
      bestPrefix = p;
      if (maxCount <= 2) {
        stopped = true;
        break;
      }
    }
  }
  if (!stopped) {
    prefix = bestPrefix;
    computeBuckets(prefix);
  }

  // Each bucket's lowest value takes the bucket's own slot; the rest go to
  // the free slots in order and join their bucket's chain after its head.
  std::vector<bool> taken(static_cast<size_t>(n), false);
  std::vector<bool> placed(static_cast<size_t>(n), false);
  for (int32_t i = 0; i < n; ++i) next_[i] = static_cast<uint32_t>(n);
  for (int32_t v = 0; v < n; ++v) {
    uint32_t b = bucketOf[v];
    if (!taken[b]) {
      taken[b] = true;
      slot_[b] = static_cast<uint32_t>(v);
      placed[v] = true;
    }
  }
  int32_t c = 0;
  for (int32_t v = 0; v < n; ++v) {
    if (placed[v]) continue;
    while (taken[c]) ++c;
    uint32_t b = bucketOf[v];
    next_[c] = next_[b];
    next_[b] = static_cast<uint32_t>(c);
    slot_[c] = static_cast<uint32_t>(v);
    ++c;
  }

  prefixLength_ = prefix;
  built_.store(true, std::memory_order_release);
}
