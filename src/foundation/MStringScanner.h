#pragma once
// The reverse of MStringFormatter: matches a text against a pattern with
// "{0}"-style placeholders and reads the captured fields back as numbers,
// in field-index order.
//
//   int8_t hour = 0, minute = 0;
//   MStringScanner("{0:02}:{1:02}", text).ReadInt8(hour).ReadInt8(minute);
//
// Matching: literal pattern characters above U+0020 must equal the input's;
// a white-space run in the pattern needs at least one white-space input
// character and skips the input's whole run; "{{" matches '{' and "}}" '}'.
// A placeholder's field runs up to the input character equal to the pattern
// character after it (or, when that is white space or the pattern's end, up
// to the next white space). The first mismatch or the end of either text
// ends the match quietly; later fields stay uncaptured and reads of them
// leave their targets unchanged.
//
// A scanner belongs to the thread that made it.

#include "foundation/MString.h"

#include <cstdint>

class MStringScanner {
 public:
  static constexpr int32_t kMaxFields = 32;
  static constexpr uint8_t kHexFlag = 1;   // 'x': the field is hexadecimal
  static constexpr uint8_t kSignFlag = 2;  // '+'

  // Matches `input` against `pattern`. Throws MException "Formatting string
  // ends in an argument specification." when the match reaches a
  // placeholder that the pattern's end cuts off.
  MStringScanner(const MString& pattern, const MString& input);
  static MStringScanner Create(const MString& pattern, const MString& input) { return MStringScanner(pattern, input); }

  // Integer reads: an optional '-', then decimal digits (hexadecimal for a
  // field flagged 'x') up to the first other character; the target gets
  // sign x value truncated to its width. ReadInt64 always moves on; the
  // narrower reads, when the field starts with neither sign nor digit, store
  // 0 and end the reading (every later read does nothing).
  MStringScanner& ReadInt64(int64_t& target);
  MStringScanner& ReadInt(int32_t& target);
  MStringScanner& ReadInt(uint32_t& target);
  MStringScanner& ReadInt16(int16_t& target);
  MStringScanner& ReadInt8(int8_t& target);
  MStringScanner& ReadInt8(uint8_t& target);
  // The field's leading number as MString::ToDouble reads it; moves on.
  MStringScanner& ReadDouble(double& target);
  MStringScanner& ReadFloat(float& target);

  // Placeholders matched.
  int32_t GetCapturedCount() const noexcept { return captured_; }
  // Highest placeholder index seen + 1.
  int32_t GetFieldCount() const noexcept { return fieldCount_; }
  // The captured text of placeholder `index` (empty when not captured).
  const MString& GetField(int32_t index) const noexcept;

 private:
  void Match(const MString& pattern);
  // The field of the next read, or null when reading has ended.
  const MString* NextField() const noexcept;
  template <class T>
  MStringScanner& ReadInteger(T& target, bool alwaysMoveOn);

  MString fields_[kMaxFields];
  uint8_t flags_[kMaxFields] = {};
  MString input_;
  int32_t captured_ = 0;
  int32_t fieldCount_ = 0;
  int32_t nextRead_ = 0;
};
