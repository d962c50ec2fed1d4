/*
 * Implements a string with two forms: a reference to zero-terminated 8-bit text it does not own,
 * or a counted UTF-16 block that strings share until one of them writes. Writers first call
 * Reserve, which gives the string a block of its own with enough room, then take the pointer from
 * GetWritableText; a pointer taken before Reserve may be stale. When memory runs out nothing
 * throws: constructors give an empty string, and Append and Insert leave the text as it was.
 * Number conversions and byte views are built on the same two forms.
 */
#include "foundation/MString.h"

#include "foundation/BaseCharacterTable.h"
#include "foundation/Heap.h"
#include "platform/c_locale.h"

#include <atomic>
#include <bit>
#include <charconv>
#include <cstdarg>
#include <cstring>
#include <system_error>

using vellisant::detail::HeapAlloc;
using vellisant::detail::HeapFree;
using vellisant::detail::HeapRealloc;

namespace {

// The largest block a capacity of 32 bits holds as a power of two.
constexpr uint32_t kMaxCapacity = 0x80000000u;

// Sign-extends, so byte 0xE9 becomes unit 0xFFE9, not 0x00E9. Copying, comparing and hashing share
// this mapping, which keeps a static text equal to its widened copy.
inline char16_t Widen(char c) { return static_cast<char16_t>(static_cast<int16_t>(static_cast<signed char>(c))); }

// Folds ASCII letters only; accented and other letters stay different from their capitals.
inline char16_t FoldAZ(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

inline int32_t TextLength(const char16_t* text) {
  int32_t n = 0;
  while (text[n]) ++n;
  return n;
}

// Copies `count` units of 8-bit (widened) or UTF-16 text.
inline void CopyUnits(char16_t* target, const void* source, bool wide, int32_t count) {
  // Callers may pass a null source with a count of 0, so this test must come before the copy.
  if (count <= 0) return;
  if (wide) {
    std::memmove(target, source, sizeof(char16_t) * static_cast<std::size_t>(count));
  } else {
    const char* bytes = static_cast<const char*>(source);
    for (int32_t i = 0; i < count; ++i) target[i] = Widen(bytes[i]);
  }
}

}  // namespace

uint32_t MString::CapacityFor(int32_t units) noexcept {
  // Computed in 64 bits because doubling a large unit count would wrap in 32. With an 8-byte
  // header, 13 units need 34 bytes and get a block of 64. A result of 0 means the text is too
  // large.
  uint64_t bytes = 2ull * static_cast<uint64_t>(units) + kHeaderBytes;
  if (bytes > kMaxCapacity) return 0;
  return std::bit_ceil(static_cast<uint32_t>(bytes));  // bytes >= 8 as units >= 0
}

inline MString::Block* MString::AllocateBlock(int32_t units) noexcept {
  // The unit count includes the terminator, and the first unit is written below, so there is room
  // for at least one.
  if (units < 1) units = 1;
  uint32_t capacity = CapacityFor(units);
  if (!capacity) return nullptr;
  auto* block = static_cast<Block*>(HeapAlloc(capacity));
  if (!block) return nullptr;
  block->capacity = capacity;
  block->refs = 1;
  block->Text()[0] = 0;
  return block;
}

// Points the string (which holds nothing) at a new block of count 1.
void MString::AdoptBlock(Block* block, int32_t length) noexcept {
  // The length must be below the block's room, since the terminator goes right after the text. The
  // old text_ is overwritten, not released; Reserve drops its old reference itself before it gets
  // here.
  block->Text()[length] = 0;
  text_ = block->Text();
  length_ = length;
  flags_ = 0;
}

// --- construction, assignment, release -------------------------------------

MString::MString(const char16_t* text) noexcept {
  // Being empty first keeps the string valid when the text is null or no block can be had.
  InitEmpty();
  if (!text) return;
  int32_t length = TextLength(text);
  if (Block* block = AllocateBlock(length + 1)) {
    CopyUnits(block->Text(), text, true, length);
    AdoptBlock(block, length);
  }
}

MString::MString(const char16_t* text, int32_t count) noexcept {
  // A null text or negative count still goes on to get a block, holding only the terminator.
  if (!text || count < 0) count = 0;
  if (Block* block = AllocateBlock(count + 1)) {
    // The count alone decides the length, so zero units inside the range are kept.
    if (count > 0) std::memcpy(block->Text(), text, sizeof(char16_t) * static_cast<std::size_t>(count));
    AdoptBlock(block, count);
  } else {
    InitEmpty();
  }
}

MString::MString(char16_t character) noexcept {
  InitEmpty();
  if (Block* block = AllocateBlock(2)) {
    block->Text()[0] = character;
    // A zero character gives an empty string, not a string of length 1.
    AdoptBlock(block, character ? 1 : 0);
  }
}

// Widens the text into a new block, so the source may go away afterwards. Use this for stack
// buffers; assigning a const char* only refers to the text.
MString MString::CreateCopy(const char* text) noexcept {
  MString result;
  if (!text) return result;
  int32_t length = NarrowLength(text);
  if (Block* block = AllocateBlock(length + 1)) {
    CopyUnits(block->Text(), text, false, length);
    result.AdoptBlock(block, length);
  }
  return result;
}

MString& MString::operator=(const MString& other) noexcept {
  // Both strings already refer to the same text, so no count has to change; only the lengths may
  // differ.
  if (this == &other || text_ == other.text_) {
    length_ = other.length_;
    return *this;
  }
  // The new reference is taken before the own one is dropped.
  if (!other.IsStatic()) BlockOf(other.text_)->Refs().fetch_add(1, std::memory_order_relaxed);
  if (!IsStatic()) ReleaseBlock(BlockOf(text_));
  text_ = other.text_;
  length_ = other.length_;
  flags_ = other.flags_;
  return *this;
}

MString& MString::operator=(MString&& other) noexcept {
  if (this == &other) return *this;
  // The own reference goes first; the other's is then taken over without touching its count, and
  // the other is left empty so that it does not release it too.
  Release();
  text_ = other.text_;
  length_ = other.length_;
  flags_ = other.flags_;
  other.InitEmpty();
  return *this;
}

MString& MString::operator=(const char* text) noexcept {
  Release();
  // The text is referred to, not copied, so it must outlive this string and every copy made of it.
  if (text) InitStatic(text);
  return *this;
}

void MString::ReleaseBlock(Block* block) noexcept {
  // The sole holder frees without a locked decrement: no one else can hold
  // a reference to copy from, so the count cannot move meanwhile.
  if (block->Refs().load(std::memory_order_acquire) == 1 || block->Refs().fetch_sub(1, std::memory_order_acq_rel) == 1)
    HeapFree(block);
}

// --- reading ---------------------------------------------------------------

char16_t MString::GetChar(int32_t index) const noexcept {
  // Reading outside the text gives 0, which lets ToInteger look at unit 0 of an empty string.
  if (index < 0 || index >= length_) return 0;
  return IsStatic() ? Widen(static_cast<const char*>(text_)[index]) : static_cast<const char16_t*>(text_)[index];
}

int32_t MString::GetRefCount() const noexcept {
  // Static text has no count, so 0 tells it apart from a block with a single holder.
  return IsStatic() ? 0 : BlockOf(text_)->Refs().load(std::memory_order_acquire);
}

bool MString::EqualUnits(const MString& a, const MString& b) noexcept {
  // Only a's length is used, so the caller must have found both lengths equal before calling.
  const std::size_t n = static_cast<std::size_t>(a.length_);
  if (a.IsStatic() == b.IsStatic())  // same unit width: equal units are equal bytes
    return std::memcmp(a.text_, b.text_, a.IsStatic() ? n : 2 * n) == 0;
  const char* bytes = static_cast<const char*>(a.IsStatic() ? a.text_ : b.text_);
  const char16_t* wide = static_cast<const char16_t*>(a.IsStatic() ? b.text_ : a.text_);
  for (std::size_t i = 0; i < n; ++i)
    if (Widen(bytes[i]) != wide[i]) return false;
  return true;
}

// --- writing ---------------------------------------------------------------

bool MString::Reserve(int32_t n) noexcept {
  // Here n counts units including the terminator. After success the string is the sole holder of a
  // UTF-16 block with room for n units, which is why the writers use GetWritableText without a
  // null test.
  if (n < 1) n = 1;
  if (IsStatic()) {
    Block* block = AllocateBlock(n);
    if (!block) return false;
    // When the text has to be copied, it is cut to fit: static "hello" with n = 3 becomes "he". A
    // block that is already unshared keeps its whole text even for a small n.
    int32_t length = length_ < n - 1 ? length_ : n - 1;
    CopyUnits(block->Text(), text_, false, length);
    AdoptBlock(block, length);
    return true;
  }
  Block* block = BlockOf(text_);
  if (block->Refs().load(std::memory_order_acquire) > 1) {
    // The copy is made before the shared block is let go, so a failed allocation leaves the string
    // unchanged.
    Block* copy = AllocateBlock(n);
    if (!copy) return false;
    int32_t length = length_ < n - 1 ? length_ : n - 1;
    CopyUnits(copy->Text(), text_, true, length);
    // Other holders may have dropped their references during the copying, so this decrement can be
    // the last one and must then free the block.
    if (block->Refs().fetch_sub(1, std::memory_order_acq_rel) == 1) HeapFree(block);
    AdoptBlock(copy, length);
    return true;
  }
  uint32_t capacity = CapacityFor(n);
  if (!capacity) return false;
  if (block->capacity < capacity) {
    // The string is the only holder here, so the block may move. The header and text move with it,
    // and text_ must be set again. Blocks only grow in this path; a smaller request keeps the
    // capacity.
    auto* grown = static_cast<Block*>(HeapRealloc(block, capacity));
    if (!grown) return false;
    grown->capacity = capacity;
    text_ = grown->Text();
  }
  return true;
}

char16_t* MString::GetWritableText() noexcept {
  // Null for static or shared text, so a caller that skipped Reserve cannot change what other
  // strings see.
  if (IsStatic() || BlockOf(text_)->Refs().load(std::memory_order_acquire) != 1) return nullptr;
  return static_cast<char16_t*>(const_cast<void*>(text_));
}

void MString::SetLength(int32_t length) noexcept {
  char16_t* text = GetWritableText();
  if (!text) return;
  // The length is held to 0 through room - 1, leaving a unit for the terminator. Lengthening does
  // not fill the new units, so the caller must have written them already.
  int32_t room = BlockOf(text_)->Room();
  if (length < 0) length = 0;
  if (length > room - 1) length = room - 1;
  text[length] = 0;
  length_ = length;
}

MString& MString::AppendRaw(const void* text, bool wide, int32_t count) noexcept {
  if (count < 0) count = 0;
  // The sum is taken in 64 bits, and a text whose length plus terminator would pass the 32-bit
  // limit is not appended at all.
  if (static_cast<int64_t>(length_) + count + 1 > 0x7FFFFFFF) return *this;
  if (!Reserve(length_ + count + 1)) return *this;
  // Fetched only after Reserve, which may have moved the block. For the same reason the source
  // must not lie in this string's block unless something else keeps it alive.
  char16_t* target = GetWritableText();
  CopyUnits(target + length_, text, wide, count);
  length_ += count;
  target[length_] = 0;
  return *this;
}

MString& MString::Append(const MString& text) noexcept {
  // The copy stays readable even when Reserve moves or leaves this string's block, so s.Append(s)
  // works.
  MString keep(text);  // the text may be this string's own block
  return AppendRaw(keep.text_, !keep.IsStatic(), keep.length_);
}

MString& MString::Append(const char* text) noexcept {
  if (!text) text = kEmptyText;
  return AppendRaw(text, false, NarrowLength(text));
}

MString& MString::Append(const char16_t* text, int32_t count) noexcept {
  if (!text) count = 0;
  const auto* own = static_cast<const char16_t*>(text_);
  // A pointer into the own block would dangle once Reserve moves it, so such text is first copied
  // into a separate string.
  if (!IsStatic() && text >= own && text <= own + length_) return Append(MString(text, count));
  return AppendRaw(text, true, count);
}

MString& MString::AppendNewLine() noexcept {
  static const char16_t kNewLine = u'\n';
  return AppendRaw(&kNewLine, true, 1);
}

MString MString::operator+(const MString& other) const noexcept {
  MString result;
  // A sum that is too long gives an empty result, not a shortened one.
  if (static_cast<int64_t>(length_) + other.length_ + 1 > 0x7FFFFFFF) return result;
  if (Block* block = AllocateBlock(length_ + other.length_ + 1)) {
    CopyUnits(block->Text(), text_, !IsStatic(), length_);
    CopyUnits(block->Text() + length_, other.text_, !other.IsStatic(), other.length_);
    result.AdoptBlock(block, length_ + other.length_);
  }
  return result;
}

MString operator+(const char* text, const MString& string) noexcept { return MString(text) + string; }

void MString::InsertRaw(int32_t position, const void* text, bool wide, int32_t count) noexcept {
  if (count < 0) count = 0;
  if (position < 0) position = 0;
  // A position past the end appends.
  int32_t p = position < length_ ? position : length_;
  if (static_cast<int64_t>(length_) + count + 1 > 0x7FFFFFFF) return;
  if (!Reserve(length_ + count + 1)) return;
  char16_t* target = GetWritableText();
  // The tail moves with its terminator, hence the + 1. Inserting "c" at 2 in "abd" moves two
  // units, "d" and the terminator, from 2 to 3.
  std::memmove(target + p + count, target + p, sizeof(char16_t) * static_cast<std::size_t>(length_ - p + 1));
  CopyUnits(target + p, text, wide, count);
  length_ += count;
}

void MString::Insert(int32_t position, const MString& text) noexcept {
  MString keep(text);
  InsertRaw(position, keep.text_, !keep.IsStatic(), keep.length_);
}

void MString::Delete(int32_t position, int32_t count) noexcept {
  if (position < 0) return;
  // Comparing the rest of the text with count avoids adding position and count, which could
  // overflow. A position at or past the end gives k <= 0 and changes nothing.
  int32_t k = length_ - position < count ? length_ - position : count;
  if (k <= 0) return;
  // Asks for no extra room; the call is there to get an unshared block before the text is changed
  // in place.
  if (!Reserve(length_ + 1)) return;
  char16_t* target = GetWritableText();
  // Deleting 2 units at 1 from "abcdef" gives k = 2 and moves 6 - 1 - 2 + 1 = 4 units, "def" and
  // the terminator, leaving "adef".
  std::memmove(target + position, target + position + k,
               sizeof(char16_t) * static_cast<std::size_t>(length_ - position - k + 1));
  length_ -= k;
}

MString MString::Mid(int32_t start, int32_t count) const noexcept {
  if (start < 0) return MString();
  // The count is cut at the end of the text: from "hello", start 3 and count 10 give k = 2 and
  // "lo".
  int32_t k = length_ - start < count ? length_ - start : count;
  if (k <= 0) return MString();
  if (start == 0 && k == length_) return *this;
  MString result;
  if (Block* block = AllocateBlock(k + 1)) {
    const void* source = IsStatic() ? static_cast<const void*>(static_cast<const char*>(text_) + start)
                                    : static_cast<const void*>(static_cast<const char16_t*>(text_) + start);
    CopyUnits(block->Text(), source, !IsStatic(), k);
    result.AdoptBlock(block, k);
  }
  return result;
}

int32_t MString::ReplaceChar(char16_t character, const MString& replacement) noexcept {
  // A separate copy, as the replacement may be this same string, which changes in the loop.
  MString r(replacement);
  int32_t count = 0;
  int32_t start = 0;
  for (;;) {
    int32_t i = Find(character, start);
    if (i < 0) break;
    int32_t before = length_;
    Delete(i, 1);
    Insert(i, r);
    // Delete and Insert report no failure, so the resulting length is what shows whether both took
    // effect.
    if (length_ != before - 1 + r.length_) break;  // no memory: stop rather than loop
    ++count;
    // The search goes on after the inserted text, so a replacement that contains the character is
    // not replaced again: "a-b" with "--" for '-' gives "a--b" and a count of 1.
    start = i + r.length_;
  }
  return count;
}

int32_t MString::Replace(const MString& search, const MString& replacement) noexcept {
  MString s(search);
  MString r(replacement);
  int32_t count = 0;
  int32_t start = 0;
  for (;;) {
    // Matching ignores ASCII case. An empty search text is never found, so the loop ends at once
    // with 0.
    int32_t i = FindNoCase(s, start);
    if (i < 0) break;
    int32_t removed = length_ - i < s.length_ ? length_ - i : s.length_;
    int32_t before = length_;
    Delete(i, removed);
    Insert(i, r);
    if (length_ != before - removed + r.length_) break;  // no memory: stop rather than loop
    ++count;
    start = i + r.length_;
  }
  return count;
}

MString MString::ToUpperCopy() const noexcept {
  MString result = Mid(0, length_);
  // The copy may still share this string's text, so it must be made separate before writing. If
  // that fails, GetWritableText gives null and the text comes back with its case unchanged.
  result.Reserve(length_ + 1);
  if (char16_t* text = result.GetWritableText())
    for (int32_t i = 0; i < result.length_; ++i)
      if (text[i] >= u'a' && text[i] <= u'z') text[i] = static_cast<char16_t>(text[i] - 32);
  return result;
}

MString MString::ToLowerCopy() const noexcept {
  MString result = Mid(0, length_);
  result.Reserve(length_ + 1);
  if (char16_t* text = result.GetWritableText())
    for (int32_t i = 0; i < result.length_; ++i) text[i] = FoldAZ(text[i]);
  return result;
}

void TrimBlanks(MString& string) noexcept {
  if (!string.Reserve(string.GetLength() + 1)) return;
  char16_t* text = string.GetWritableText();
  int32_t length = string.GetLength();
  int32_t lead = 0;
  while (lead < length && text[lead] <= u' ') ++lead;
  if (lead > 0) {
    // Moves the terminator too. For "  ab " lead is 2: four units move, length becomes 3, the
    // backward scan stops at 1 and the final length is 2. Everything up to U+0020 counts as blank,
    // control characters included.
    std::memmove(text, text + lead, sizeof(char16_t) * static_cast<std::size_t>(length - lead + 1));
    length -= lead;
  }
  int32_t last = length - 1;
  while (last >= 0 && text[last] <= u' ') --last;
  // The string's own length is out of date until this call. A text of blanks only arrives with
  // last = -1 and becomes empty.
  string.SetLength(last + 1 < length ? last + 1 : length);
}

// --- searching ---------------------------------------------------------------

int32_t MString::Find(char16_t character, int32_t start) const noexcept {
  if (start < 0) start = 0;
  for (int32_t i = start; i < length_; ++i)
    if (GetChar(i) == character) return i;
  return -1;
}

int32_t MString::FindLast(char16_t character, int32_t start) const noexcept {
  if (start < 0) return -1;
  // On an empty string this makes start -1, so the loop does not run and -1 is returned.
  if (start > length_ - 1) start = length_ - 1;
  for (int32_t i = start; i >= 0; --i)
    if (GetChar(i) == character) return i;
  return -1;
}

int32_t MString::FindNoCase(const MString& needle, int32_t start) const noexcept {
  if (start > length_) return -1;
  if (start < 0) start = 0;
  int32_t n = needle.length_;
  if (n == 0) return -1;
  // A needle longer than the text makes the upper bound negative, so nothing is compared. The
  // bound also keeps p + i inside the text.
  for (int32_t p = start; p <= length_ - n; ++p) {
    int32_t i = 0;
    while (i < n && FoldAZ(GetChar(p + i)) == FoldAZ(needle.GetChar(i))) ++i;
    if (i == n) return p;
  }
  return -1;
}

// --- comparison and hashing --------------------------------------------------

int32_t MString::CompareRange(const MString& a, int32_t startA, const MString& b, int32_t startB, int32_t n) noexcept {
  // A start past the end is moved to the terminator, so the pointers formed below stay inside
  // their texts. The four calls then cover each pairing of 8-bit and UTF-16 text.
  startA = startA < 0 ? 0 : (startA > a.length_ ? a.length_ : startA);
  startB = startB < 0 ? 0 : (startB > b.length_ ? b.length_ : startB);
  if (a.IsStatic()) {
    const char* ta = a.GetStaticText() + startA;
    return b.IsStatic() ? CompareNoCase(ta, b.GetStaticText() + startB, n)
                        : CompareNoCase(ta, b.GetWideText() + startB, n);
  }
  const char16_t* ta = a.GetWideText() + startA;
  return b.IsStatic() ? CompareNoCase(ta, b.GetStaticText() + startB, n)
                      : CompareNoCase(ta, b.GetWideText() + startB, n);
}

int32_t MString::HashNoCase() const noexcept {
  auto c = [this](int32_t i) {
    // Takes the low byte of the folded unit and sign-extends it, so 0xE9 enters as 0xFFFFFFE9.
    // Texts that differ only in ASCII case hash alike, which the hash tables need to find a key in
    // its bucket.
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(FoldAZ(GetChar(i)) & 0xFF)));
  };
  uint32_t hash = 0;
  if (length_ < 16) {
    // "Ab" gives 97 ^ (98 << 1) = 97 ^ 196 = 165. The shift stays at 15 or less because longer
    // texts take the other branch.
    for (int32_t i = 0; i < length_; ++i) hash ^= c(i) << i;
  } else {
    // The step of 4 means that lengths 16 to 19 use unit 0 only, and longer texts units 0 and 4.
    // Many long keys can therefore share a hash, and the key comparison tells them apart.
    int32_t m = length_ / 4 < 8 ? length_ / 4 : 8;
    for (int32_t i = 0; i < m; i += 4) hash ^= c(i) << i;
  }
  return static_cast<int32_t>(hash);
}

// --- numbers ---------------------------------------------------------------------

namespace {

// Builds sign, fill and digits of a magnitude in a buffer of 87 units.
MString IntegerText(uint64_t magnitude, bool negative, int base, uint8_t width, char16_t fill) {
  static const char kDigits[] = "0123456789ABCDEF";
  constexpr int kBufferUnits = 87;
  if (base < 2 || base > 16) base = 10;
  // Leaves a place for the sign: 86 units of fill and digits plus '-' make 87.
  int w = width > kBufferUnits - 1 ? kBufferUnits - 1 : width;
  char16_t digits[64];
  int count = 0;
  // Digits come out lowest first and are reversed below. Testing at the end gives zero its one
  // digit, and base 2 needs at most the 64 places.
  do {
    digits[count++] = static_cast<char16_t>(kDigits[magnitude % static_cast<unsigned>(base)]);
    magnitude /= static_cast<unsigned>(base);
  } while (magnitude);
  char16_t buffer[kBufferUnits + 1];
  int n = 0;
  if (negative) buffer[n++] = u'-';
  // The sign comes before the fill and is not counted in the width: -5 with width 3 and fill '0'
  // gives "-005".
  for (int i = count; i < w; ++i) buffer[n++] = fill;
  while (count) buffer[n++] = digits[--count];
  return MString(buffer, n);
}

}  // namespace

MString MString::FromInteger(int64_t value, int base, uint8_t width, char16_t fill) noexcept {
  // Negating in unsigned arithmetic gives the most negative value a text too.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  return IntegerText(magnitude, value < 0, base, width, fill);
}

MString MString::FromUnsignedInteger(uint64_t value, int base, uint8_t width, char16_t fill) noexcept {
  return IntegerText(value, false, base, width, fill);
}

MString IntegerToString(int64_t value, int base, uint8_t width, char16_t fill) noexcept {
  return MString::FromInteger(value, base, width, fill);
}

MString UnsignedToString(uint64_t value, int base, uint8_t width, char16_t fill) noexcept {
  return MString::FromUnsignedInteger(value, base, width, fill);
}

MString MString::FromFormat(const char* format, ...) noexcept {
  if (!format) return MString();
  char buffer[8192];
  std::va_list args;
  va_start(args, format);
  int written = vellisant::platform::format_c_locale(buffer, sizeof buffer, format, args);
  va_end(args);
  if (written < 0) return MString();
  // Must be a real copy, because the buffer ends with this call.
  return CreateCopy(buffer);
}

MString DoubleToString(double value, int digits) noexcept {
  if (digits < 0) digits = 0;
  if (digits > 99) digits = 99;
  // The standard conversion gives printf's "%.Nf" and "%.Ng" texts in the C
  // locale, at a fraction of its cost; settings documents hold hundreds.
  {
    // Below 10, digits counts places after the point; from 10 on, significant digits. So 1.5 gives
    // "1.500" for 3 and "1.5" for 10. One byte is held back for the terminator.
    char text[128];
    const std::to_chars_result r =
        std::to_chars(text, text + sizeof text - 1, value,
                      digits < 10 ? std::chars_format::fixed : std::chars_format::general, digits);
    if (r.ec == std::errc()) {
      *r.ptr = 0;
      return MString::CreateCopy(text);
    }
  }
  // Reached when the text does not fit above, as for 1e200 in fixed notation with its 201 digits.
  // The format is built by hand: 3 gives "%.3f" and 17 gives "%.17g".
  char format[8];
  if (digits < 10) {
    format[0] = '%', format[1] = '.', format[2] = static_cast<char>('0' + digits), format[3] = 'f', format[4] = 0;
  } else {
    format[0] = '%', format[1] = '.', format[2] = static_cast<char>('0' + digits / 10);
    format[3] = static_cast<char>('0' + digits % 10), format[4] = 'g', format[5] = 0;
  }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  return MString::FromFormat(format, value);
#pragma GCC diagnostic pop
}

int64_t MString::ToInteger(const MString& text, int base, int32_t* consumed) noexcept {
  int32_t i = 0;
  bool negative = false;
  if (text.GetChar(0) == u'-') {
    negative = true;
    i = 1;
  }
  uint64_t value = 0;
  for (; i < text.length_; ++i) {
    char16_t c = text.GetChar(i);
    int digit;
    if (c >= u'0' && c <= u'9')
      digit = c - u'0';
    else if (base != 10 && c >= u'A' && c <= u'F')
      digit = c - u'A' + 10;
    else if (base != 10 && c >= u'a' && c <= u'f')
      digit = c - u'a' + 10;
    else
      break;
    // Letters pass the tests above for every base but 10, so the base is checked here: "19" in
    // base 8 stops at the 9 and gives 1.
    if (base != 10 && digit >= base) break;
    // No overflow test: a value too large wraps modulo 2^64.
    value = value * static_cast<uint64_t>(static_cast<int64_t>(base)) + static_cast<uint64_t>(digit);
  }
  // The count includes the '-': "-12x" gives -12 and 3. A caller can compare it with the length to
  // detect trailing text.
  if (consumed) *consumed = i;
  return static_cast<int64_t>(negative ? 0 - value : value);
}

namespace {

// A text that std::from_chars reads as the C library does: an optional '-',
// then a digit or the point, and no hexadecimal prefix. Blanks, '+',
// hexadecimal numbers, infinities and NaNs go the C library's way.
bool IsPlainDecimal(const char* text, const char* end) noexcept {
  if (text < end && *text == '-') ++text;
  if (text == end || !((*text >= '0' && *text <= '9') || *text == '.')) return false;
  return !(text[0] == '0' && text + 1 < end && (text[1] == 'x' || text[1] == 'X'));
}

// Going through unsigned char keeps bytes from 128 up positive, so the tests for ASCII hold. The
// unsigned result also lets one comparison, Code - '0' < 10u, reject units below '0', which wrap
// to large values.
inline uint32_t Code(char c) { return static_cast<unsigned char>(c); }
inline uint32_t Code(char16_t c) { return c; }

// Clinger's fast path, for a text of ASCII units that is an optional '-',
// digits with an optional point and no exponent: a mantissa of at most 2^53
// and at most 22 digits after the point are exact doubles, so their one
// correctly rounded quotient is the value any correctly rounding reader
// gives. False for every other text, which goes to the full readers.
template <typename Unit>
bool ReadShortDecimal(const Unit* text, const Unit* end, double& value) noexcept {
  static constexpr double kPowers[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const bool negative = text < end && Code(*text) == '-';
  if (negative) ++text;
  uint64_t mantissa = 0;
  int digits = 0;
  int fraction = 0;
  for (; text < end && Code(*text) - '0' < 10u; ++text, ++digits) mantissa = mantissa * 10 + (Code(*text) - '0');
  if (text < end && Code(*text) == '.')
    for (++text; text < end && Code(*text) - '0' < 10u; ++text, ++digits, ++fraction)
      mantissa = mantissa * 10 + (Code(*text) - '0');
  // At most 19 digits fit in 64 bits, so the digit test shows that the mantissa has not wrapped
  // before its size is judged. Leading zeros count as digits too, which only sends more texts to
  // the full readers.
  if (digits == 0 || digits > 19 || fraction > 22 || mantissa > (uint64_t{1} << 53)) return false;
  if (text < end) {
    // An exponent, or a hexadecimal prefix after a 0.
    const uint32_t next = Code(*text) | 0x20;
    if (next == 'e' || next == 'x') return false;
    // The full readers take non-ASCII texts their own way.
    for (const Unit* rest = text; rest < end; ++rest)
      if (Code(*rest) >= 128) return false;
  }
  // For "-12.50" the mantissa is 1250 and fraction is 2, so 1250 / 100 = 12.5 is negated to -12.5.
  // The division must stay the only rounding step.
  const double magnitude = static_cast<double>(mantissa) / kPowers[fraction];
  value = negative ? -magnitude : magnitude;
  return true;
}

}  // namespace

double MString::ToDouble(const MString& text) noexcept {
  // Plain decimal numbers, nearly all that settings hold, are read without
  // a byte buffer: both readers round correctly, so the value is the same;
  // what they refuse (out of range included) is read the C library's way.
  if (text.length_ < 64) {
    double value = 0.0;
    if (text.IsStatic() ? ReadShortDecimal(text.GetStaticText(), text.GetStaticText() + text.length_, value)
                        : ReadShortDecimal(text.GetWideText(), text.GetWideText() + text.length_, value))
      return value;
    char narrow[64];
    const char* units = text.GetStaticText();
    const int32_t length = text.length_;
    int32_t n = 0;
    // A null here means UTF-16 text, which is narrowed into the local buffer; the length limit of
    // 63 makes it fit. Copying stops at the first non-ASCII unit, leaving n below length.
    if (units == nullptr) {
      const char16_t* wide = text.GetWideText();
      while (n < length && wide[n] < 128) {
        narrow[n] = char(wide[n]);
        ++n;
      }
      units = narrow;
    } else {
      while (n < length && static_cast<unsigned char>(units[n]) < 128) ++n;
    }
    // Only texts that are ASCII throughout get here. A read that stops early still counts, as
    // trailing text is ignored, but a range error falls through.
    if (n == length && IsPlainDecimal(units, units + n)) {
      const std::from_chars_result read = std::from_chars(units, units + n, value);
      if (read.ec == std::errc() && read.ptr != units) return value;
    }
  }
  // The terminator is requested because the parser receives only a pointer, with no length.
  MSharedBuffer* bytes = text.ToCharBuffer(true);
  if (!bytes) return 0.0;
  double value = vellisant::platform::parse_double_c_locale(reinterpret_cast<const char*>(bytes->GetData()));
  bytes->Release();
  return value;
}

// --- byte views --------------------------------------------------------------------

MSharedBuffer* MString::ToCharBuffer(bool terminator) const noexcept {
  uint32_t size = static_cast<uint32_t>(length_) + (terminator ? 1u : 0u);
  // The view points at the text itself without a copy, and its size can include the terminator
  // because static text ends with one.
  if (IsStatic()) return MSharedBuffer::CreateNotOwned(const_cast<void*>(text_), size);
  MSharedBuffer* buffer = MSharedBuffer::Create(size);
  if (!buffer) return nullptr;
  uint8_t* bytes = buffer->GetData();
  const char16_t* text = GetWideText();
  for (int32_t i = 0; i < length_; ++i) {
    char16_t c = text[i];
    // Units from 192 up are first mapped through the base character table; then only the low byte
    // is kept, so the result can lose information.
    if (c >= 192) c = FindBaseCharacter(c);
    bytes[i] = static_cast<uint8_t>(c & 0xFF);
  }
  if (terminator) bytes[length_] = 0;
  return buffer;
}

MSharedBuffer* MString::GetWideBuffer(bool terminator) const noexcept {
  uint32_t units = static_cast<uint32_t>(length_) + (terminator ? 1u : 0u);
  // The view takes no reference to the block, so it is valid only while this string keeps its text
  // unchanged. Sizes are in bytes: 3 units with the terminator give 8.
  if (!IsStatic()) return MSharedBuffer::CreateNotOwned(const_cast<void*>(text_), 2 * units);
  MSharedBuffer* buffer = MSharedBuffer::Create(2 * units);
  if (!buffer) return nullptr;
  auto* target = reinterpret_cast<char16_t*>(buffer->GetData());
  CopyUnits(target, text_, false, length_);
  if (terminator) target[length_] = 0;
  return buffer;
}
