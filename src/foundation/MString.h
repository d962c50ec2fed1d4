#pragma once
// The framework's text value. A string either refers to constant 8-bit text
// it never owns (literals, static tables; "static form") or shares a
// reference-counted UTF-16 block that a writer copies first ("shared form").
// Copies cost one atomic increment at most.
//
// Threads: one MString value must not be written by one thread while another
// reads or writes that same value; copies held by different threads are
// independent.
//
// 8-bit text is meant to be ASCII: where it becomes UTF-16 each byte is
// sign-extended (0x80-0xFF become U+FF80-U+FFFF).
//
// Allocation failures are not reported: a string that cannot get a block
// stays as it was (or empty, when being made) and the write does nothing.

#include "foundation/CompareNoCase.h"
#include "foundation/MSharedBuffer.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

class MStringList;

class MString {
 public:
  static constexpr uint8_t kStaticFlag = 1;
  // Callers comparing whole strings with CompareRange pass this count.
  static constexpr int32_t kWholeLength = 2147483647;

  // --- construction, assignment, release ---------------------------------
  MString() noexcept { InitEmpty(); }
  MString(std::nullptr_t) noexcept { InitEmpty(); }
  // Static form referring to `text` (which must outlive every copy); null
  // gives the empty text.
  MString(const char* text) noexcept {
    if (text)
      InitStatic(text);
    else
      InitEmpty();
  }
  // Shared form holding a copy of the NUL-terminated UTF-16 text.
  MString(const char16_t* text) noexcept;
  // Shared form holding a copy of `count` UTF-16 units.
  MString(const char16_t* text, int32_t count) noexcept;
  // One character in shared form; the character 0 gives a shared empty text.
  explicit MString(char16_t character) noexcept;
  MString(const MString& other) noexcept { other.CopyTo(this); }
  MString(MString&& other) noexcept : text_(other.text_), length_(other.length_), flags_(other.flags_) {
    other.InitEmpty();
  }
  ~MString() { Release(); }

  MString& operator=(const MString& other) noexcept;
  MString& operator=(MString&& other) noexcept;
  // Drops the own text and refers to `text` in static form.
  MString& operator=(const char* text) noexcept;

  // Shared form holding a private widened copy of the 8-bit text.
  static MString CreateCopy(const char* text) noexcept;

  // Raw-storage helpers: these overwrite the fields without releasing what
  // they held, for storage that holds no constructed text.
  void InitEmpty() noexcept {
    text_ = kEmptyText;
    length_ = 0;
    flags_ = kStaticFlag;
  }
  void InitStatic(const char* text) noexcept {  // text must not be null
    // Inline so that the length of a literal is known where it is built.
    text_ = text;
    length_ = NarrowLength(text);
    flags_ = kStaticFlag;
  }
  void CopyTo(MString* target) const noexcept {
    target->text_ = text_;
    target->length_ = length_;
    target->flags_ = flags_;
    if (!IsStatic()) BlockOf(text_)->Refs().fetch_add(1, std::memory_order_relaxed);
  }

  // Drops the text (freeing the block with the last reference) and leaves the
  // empty text. Clear is the same.
  void Release() noexcept {
    if (!IsStatic()) ReleaseBlock(BlockOf(text_));
    InitEmpty();
  }
  void Clear() noexcept { Release(); }

  // --- reading -------------------------------------------------------------
  int32_t GetLength() const noexcept { return length_; }
  bool IsEmpty() const noexcept { return length_ == 0; }
  // The character at `index` (widened in static form); 0 outside the text.
  char16_t GetChar(int32_t index) const noexcept;
  char16_t operator[](int32_t index) const noexcept { return GetChar(index); }
  bool IsStatic() const noexcept { return (flags_ & kStaticFlag) != 0; }
  uint8_t GetFlags() const noexcept { return flags_; }
  // The 8-bit text in static form, null in shared form.
  const char* GetStaticText() const noexcept { return IsStatic() ? static_cast<const char*>(text_) : nullptr; }
  // The UTF-16 text in shared form, null in static form.
  const char16_t* GetWideText() const noexcept { return IsStatic() ? nullptr : static_cast<const char16_t*>(text_); }
  const void* GetText() const noexcept { return text_; }
  // Whether the text equals the 8-bit text (widened as the constructor
  // does); one made from that very literal is known to without reading it.
  bool IsText(const char* text) const noexcept;
  // Holders of the shared block (0 in static form); for tests and checks.
  int32_t GetRefCount() const noexcept;

  // --- writing -------------------------------------------------------------
  // Makes the text private, writable UTF-16 with room for n code units, the
  // terminator included (may shorten a text that was not private to n - 1).
  // False when no block could be had; the string is then unchanged.
  bool Reserve(int32_t n) noexcept;
  // After Reserve: the private text, writable up to the reserved room.
  char16_t* GetWritableText() noexcept;
  // After Reserve: sets the length (at most the reserved room - 1) and
  // writes the terminator.
  void SetLength(int32_t length) noexcept;

  MString& Append(const MString& text) noexcept;
  MString& Append(const char* text) noexcept;
  MString& Append(const char16_t* text, int32_t count) noexcept;
  MString& AppendNewLine() noexcept;

  MString operator+(const MString& other) const noexcept;
  friend MString operator+(const char* text, const MString& string) noexcept;

  // Inserts before the character at min(position, length).
  void Insert(int32_t position, const MString& text) noexcept;
  void Delete(int32_t position, int32_t count) noexcept;
  MString Mid(int32_t start, int32_t count) const noexcept;
  // Replaces every `character` by `replacement`; returns the count.
  int32_t ReplaceChar(char16_t character, const MString& replacement) noexcept;
  // Replaces every occurrence of `search` (A-Z case ignored); returns the count.
  int32_t Replace(const MString& search, const MString& replacement) noexcept;
  MString ToUpperCopy() const noexcept;
  MString ToLowerCopy() const noexcept;

  // --- searching -----------------------------------------------------------
  // -1 when absent or start >= length.
  int32_t Find(char16_t character, int32_t start = 0) const noexcept;
  // Last occurrence at or before start; -1 when absent or start < 0.
  int32_t FindLast(char16_t character, int32_t start = kWholeLength) const noexcept;
  // First occurrence of the needle at or after start, A-Z case ignored; -1
  // when absent, for an empty needle, or start > length.
  int32_t FindNoCase(const MString& needle, int32_t start = 0) const noexcept;
  // Appends the parts between separators to `list` (MStringList.h).
  void Split(char16_t separator, MStringList& list) const;
  // Appends the pieces between occurrences of `separator` (A-Z case
  // ignored) to `parts` (MStringList.h).
  void SplitAtText(const MString& separator, MStringList& parts) const;

  // --- comparison and hashing ---------------------------------------------
  // Up to n characters of a from startA and b from startB, without regard to
  // A-Z case and accents (CompareNoCase): < 0, 0 or > 0.
  static int32_t CompareRange(const MString& a, int32_t startA, const MString& b, int32_t startB, int32_t n) noexcept;
  // Hash that ignores A-Z case (not accents); reads at most two characters of
  // a text of 16 characters or more.
  int32_t HashNoCase() const noexcept;

  // Exact comparison of the code units (8-bit text widened).
  friend bool operator==(const MString& a, const MString& b) noexcept {
    return a.length_ == b.length_ && (a.text_ == b.text_ || EqualUnits(a, b));
  }

  // --- numbers (locale-independent) ----------------------------------------
  // Digits "0123456789ABCDEF"; base 2-16 (others give base 10); the fill pads
  // the digits to `width` (at most 86), a '-' comes before the fill.
  static MString FromInteger(int64_t value, int base = 10, uint8_t width = 0, char16_t fill = u' ') noexcept;
  static MString FromUnsignedInteger(uint64_t value, int base = 10, uint8_t width = 0, char16_t fill = u' ') noexcept;
  // printf-style formatting under the "C" locale; output beyond 8191
  // characters is cut.
  static MString FromFormat(const char* format, ...) noexcept __attribute__((format(printf, 1, 2)));
  // Optional '-', then digits of the base; the first other character ends
  // the number. Wraps on overflow. `consumed` receives the characters taken.
  static int64_t ToInteger(const MString& text, int base = 10, int32_t* consumed = nullptr) noexcept;
  // The leading number as C's atof reads it under the "C" locale; 0 when none.
  static double ToDouble(const MString& text) noexcept;

  // --- byte views (each a new MSharedBuffer reference, or null) ------------
  // 8-bit bytes: static form refers to the text itself; shared form maps
  // accented characters to their base and keeps the low 8 bits.
  MSharedBuffer* ToCharBuffer(bool terminator) const noexcept;
  // UTF-16 units: shared form refers to the block without a reference (valid
  // while this string keeps its text); static form gets a widened copy.
  MSharedBuffer* GetWideBuffer(bool terminator) const noexcept;

 private:
  static constexpr int32_t kHeaderBytes = 8;
  // Header of a shared block; the UTF-16 text follows it.
  struct Block {
    uint32_t capacity;  // bytes, header included
    int32_t refs;

    char16_t* Text() { return reinterpret_cast<char16_t*>(reinterpret_cast<char*>(this) + kHeaderBytes); }
    std::atomic_ref<int32_t> Refs() { return std::atomic_ref<int32_t>(refs); }
    // Code units the block holds, the terminator included.
    int32_t Room() const { return static_cast<int32_t>((capacity - kHeaderBytes) / 2); }
  };
  static_assert(sizeof(Block) == kHeaderBytes, "block header is two 32-bit words");
  static constexpr char kEmptyText[1] = {0};

  static Block* BlockOf(const void* text) noexcept {
    return reinterpret_cast<Block*>(const_cast<char*>(static_cast<const char*>(text)) - kHeaderBytes);
  }
  // The length of 8-bit text, kept within what a length can hold.
  static int32_t NarrowLength(const char* text) noexcept {
    const std::size_t n = std::strlen(text);
    return n > 0x7FFFFFF0u ? 0x7FFFFFF0 : static_cast<int32_t>(n);
  }
  // Bytes of a block for `units` code units, the terminator included: 2n + 8
  // rounded up to a power of two; 0 when it cannot be had.
  static uint32_t CapacityFor(int32_t units) noexcept;
  static void ReleaseBlock(Block* block) noexcept;
  // Same length, different text pointers: compares the code units.
  static bool EqualUnits(const MString& a, const MString& b) noexcept;
  static Block* AllocateBlock(int32_t units) noexcept;
  void AdoptBlock(Block* block, int32_t length) noexcept;
  MString& AppendRaw(const void* text, bool wide, int32_t count) noexcept;
  void InsertRaw(int32_t position, const void* text, bool wide, int32_t count) noexcept;

  const void* text_;
  int32_t length_;
  uint8_t flags_;
};

inline bool MString::IsText(const char* text) const noexcept {
  return GetStaticText() == text || *this == MString(text);
}

// Wrappers kept for the number texts of the value types.
MString IntegerToString(int64_t value, int base = 10, uint8_t width = 0, char16_t fill = u' ') noexcept;
MString UnsignedToString(uint64_t value, int base = 10, uint8_t width = 0, char16_t fill = u' ') noexcept;
// digits < 10: "%.<digits>f"; 10 to 99: "%.<digits>g" (significant digits).
MString DoubleToString(double value, int digits) noexcept;

// Removes the characters U+0020 and below from both ends, in place; the
// string is in shared form afterwards.
void TrimBlanks(MString& string) noexcept;
