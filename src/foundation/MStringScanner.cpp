#include "foundation/MStringScanner.h"

#include "foundation/MException.h"

namespace {

bool IsBlank(char16_t c) noexcept { return c <= 0x20; }

// Skips a number of at most `limit` characters (an optional '-' and decimal
// digits) at pattern[position]; returns its value.
int32_t ReadSmallNumber(const MString& pattern, int32_t& position, int32_t limit) noexcept {
  int32_t value = 0;
  bool negative = false;
  for (int32_t k = 0; k < limit; ++k) {
    char16_t c = pattern.GetChar(position);
    if (k == 0 && c == u'-') {
      negative = true;
    } else if (c >= u'0' && c <= u'9') {
      value = value * 10 + (c - u'0');
    } else {
      break;
    }
    ++position;
  }
  return negative ? -value : value;
}

[[noreturn]] void ThrowPatternEnds() {
  throw MException(MString("Formatting string ends in an argument specification."));
}

}  // namespace

MStringScanner::MStringScanner(const MString& pattern, const MString& input) : input_(input) { Match(pattern); }

void MStringScanner::Match(const MString& pattern) {
  const int32_t patternLength = pattern.GetLength();
  const int32_t inputLength = input_.GetLength();
  int32_t p = 0;
  int32_t i = 0;
  for (;;) {
    if (p >= patternLength || i >= inputLength) return;
    char16_t c = pattern.GetChar(p);

    if (c == u'{' && pattern.GetChar(p + 1) == u'{') {
      if (input_.GetChar(i) != u'{') return;
      p += 2;
      ++i;
      continue;
    }

    if (c == u'}') {
      // Dropped; the character after it is taken literally.
      ++p;
      if (p >= patternLength || input_.GetChar(i) != pattern.GetChar(p)) return;
      ++p;
      ++i;
      continue;
    }

    if (c == u'{') {
      ++p;
      int32_t index = ReadSmallNumber(pattern, p, 3);
      uint8_t flags = 0;
      for (;;) {
        if (p >= patternLength) ThrowPatternEnds();
        char16_t s = pattern.GetChar(p++);
        if (s == u'}') break;
        if (s == u'x') {
          flags |= kHexFlag;
        } else if (s == u'+') {
          flags |= kSignFlag;
        } else if (s == u' ' || s == u'0' || s == u'.') {
          ReadSmallNumber(pattern, p, 2);
        }
      }

      int32_t end = i;
      char16_t after = p < patternLength ? pattern.GetChar(p) : 0;
      if (!IsBlank(after)) {
        while (end < inputLength && input_.GetChar(end) != after) ++end;
      } else {
        while (end < inputLength && !IsBlank(input_.GetChar(end))) ++end;
      }
      // Indexes outside the field table take their text from the input but
      // capture nothing.
      if (index >= 0 && index < kMaxFields) {
        fields_[index] = input_.Mid(i, end - i);
        flags_[index] = flags;
        ++captured_;
        if (index + 1 > fieldCount_) fieldCount_ = index + 1;
      }
      i = end;
      continue;
    }

    if (!IsBlank(c)) {
      if (input_.GetChar(i) != c) return;
      ++p;
      ++i;
      continue;
    }

    // White space: one blank input character at least, then both runs.
    if (!IsBlank(input_.GetChar(i))) return;
    while (p < patternLength && IsBlank(pattern.GetChar(p))) ++p;
    ++i;
    while (i < inputLength && IsBlank(input_.GetChar(i))) ++i;
  }
}

const MString& MStringScanner::GetField(int32_t index) const noexcept {
  static const MString kEmpty;
  return index >= 0 && index < kMaxFields ? fields_[index] : kEmpty;
}

const MString* MStringScanner::NextField() const noexcept {
  if (nextRead_ >= captured_ || nextRead_ >= kMaxFields) return nullptr;
  return &fields_[nextRead_];
}

template <class T>
MStringScanner& MStringScanner::ReadInteger(T& target, bool alwaysMoveOn) {
  const MString* field = NextField();
  if (field == nullptr) return *this;
  const bool hex = (flags_[nextRead_] & kHexFlag) != 0;
  const int32_t length = field->GetLength();
  int32_t position = 0;
  bool negative = false;
  if (length > 0 && field->GetChar(0) == u'-') {
    negative = true;
    position = 1;
  }
  uint64_t value = 0;
  for (; position < length; ++position) {
    char16_t c = field->GetChar(position);
    uint32_t digit;
    if (c >= u'0' && c <= u'9') {
      digit = c - u'0';
    } else if (hex && c >= u'A' && c <= u'F') {
      digit = c - u'A' + 10;
    } else if (hex && c >= u'a' && c <= u'f') {
      digit = c - u'a' + 10;
    } else {
      break;
    }
    value = value * (hex ? 16u : 10u) + digit;
  }
  if (position == 0 && !alwaysMoveOn) {
    target = 0;
    captured_ = nextRead_;
    return *this;
  }
  // Wrap-around to the target's width, as a cast of the 64-bit result.
  target = static_cast<T>(negative ? 0 - value : value);
  ++nextRead_;
  return *this;
}

MStringScanner& MStringScanner::ReadInt64(int64_t& target) { return ReadInteger(target, true); }
MStringScanner& MStringScanner::ReadInt(int32_t& target) { return ReadInteger(target, false); }
MStringScanner& MStringScanner::ReadInt(uint32_t& target) { return ReadInteger(target, false); }
MStringScanner& MStringScanner::ReadInt16(int16_t& target) { return ReadInteger(target, false); }
MStringScanner& MStringScanner::ReadInt8(int8_t& target) { return ReadInteger(target, false); }
MStringScanner& MStringScanner::ReadInt8(uint8_t& target) { return ReadInteger(target, false); }

MStringScanner& MStringScanner::ReadDouble(double& target) {
  const MString* field = NextField();
  if (field == nullptr) return *this;
  target = MString::ToDouble(*field);
  ++nextRead_;
  return *this;
}

MStringScanner& MStringScanner::ReadFloat(float& target) {
  double value = 0;
  int32_t before = nextRead_;
  ReadDouble(value);
  if (nextRead_ != before) target = static_cast<float>(value);
  return *this;
}
