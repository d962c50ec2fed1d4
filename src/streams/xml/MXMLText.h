#pragma once
// Small text helpers shared by the XML tokenizer, reader and writer: they
// scan and build UTF-16 text in plain buffers and turn it into MString once.

#include "foundation/MString.h"

#include <cstdint>
#include <string>

namespace MXMLText {

std::u16string ToU16(const MString& text);
MString FromU16(const char16_t* text, size_t length);
inline MString FromU16(const std::u16string& text) { return FromU16(text.data(), text.size()); }

inline char16_t FoldCase(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

// Whole-string comparison without regard to case or accents.
bool EqualNoCase(const MString& a, const MString& b);
// MString::CompareRange of the whole strings, the same result; quicker for
// the names of documents, which are mostly ASCII and often share a block.
int32_t CompareNamesQuickly(const MString& a, const MString& b);

// A name searched for among many: most names a search passes over differ
// from it in their first unit (or, for equality, in length), which is
// looked at here without a call.
class NameKey {
 public:
  explicit NameKey(const MString& key) : key_(key), first_(FirstUnit(key)) {}

  // CompareNamesQuickly(name, key), the same result.
  int32_t CompareWith(const MString& name) const {
    const char16_t unit = FirstUnit(name);
    if (unit != first_ && (unit | first_) < 128) {
      const int32_t d = int32_t(FoldCase(unit)) - int32_t(FoldCase(first_));
      if (d != 0) return d;
    }
    return CompareNamesQuickly(name, key_);
  }

  // CompareNamesQuickly(name, key) == 0. Texts of different lengths are
  // the same only up to a zero in both, at the shorter one's end or
  // before: never when the longer is 8-bit text, which holds no zero.
  bool IsSameAs(const MString& name) const {
    const char16_t unit = FirstUnit(name);
    if (unit != first_ && (unit | first_) < 128 && FoldCase(unit) != FoldCase(first_)) return false;
    const int32_t length = name.GetLength();
    const int32_t keyLength = key_.GetLength();
    if (length != keyLength) {
      const bool nameLonger = length > keyLength;
      const MString& longer = nameLonger ? name : key_;
      if (longer.IsStatic()) return false;
      if ((nameLonger ? key_ : name).IsStatic() && longer.GetWideText()[nameLonger ? keyLength : length] != 0)
        return false;
    }
    return CompareNamesQuickly(name, key_) == 0;
  }

 private:
  // Every text has at least its terminating zero to read; 8-bit text
  // widens by sign.
  static char16_t FirstUnit(const MString& text) {
    const char* narrow = text.GetStaticText();
    return narrow ? char16_t(int16_t(int8_t(*narrow))) : *text.GetWideText();
  }

  const MString& key_;
  const char16_t first_;
};

// "Invalid file contents. " followed by the detail, code 256; both parts
// are translated, the detail before its {0} is filled in.
[[noreturn]] void ThrowInvalidContents(const char* detail);
[[noreturn]] void ThrowInvalidContents(const char* detail, const MString& argument);

}  // namespace MXMLText
