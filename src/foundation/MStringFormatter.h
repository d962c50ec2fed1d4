#pragma once
// "{0}"-style formatting: a format with numbered placeholders is parsed once,
// the arguments are added in index order (argument k fills "{k}"), and the
// result is read out.
//
//   MString text = MStringFormatter::Create("{1} of {0}").AddArgument(3).AddArgument(7).GetResult();
//
// Placeholder: '{' index (0-31, default 0) then format characters up
// to '}': 'x' hexadecimal, '+' sign shown, ' '<width> or '0'<width> fill and
// minimum digits of an integer, '.'<digits> digits of a double (below 10:
// after the point, 10 and more: significant); other characters (':', ';')
// are ignored. "{{" is a literal '{', "}}" a literal '}'.
//
// The handle is reference-counted: copies share one formatter block. A
// formatter belongs to the thread that made it.

#include "foundation/MString.h"

#include <concepts>
#include <cstdint>
#include <type_traits>

class MStringFormatter {
 public:
  // Throws MException "Formatting string ends in an argument specification."
  // when the format ends inside a placeholder.
  static MStringFormatter Create(const MString& format);

  MStringFormatter(const MStringFormatter& other) noexcept;
  MStringFormatter& operator=(const MStringFormatter& other) noexcept;
  ~MStringFormatter() { Release(); }

  MStringFormatter& AddArgument(const MString& text) noexcept;
  MStringFormatter& AddArgument(const char* text) noexcept;
  MStringFormatter& AddArgument(int64_t value) noexcept;
  MStringFormatter& AddArgument(uint64_t value) noexcept;
  MStringFormatter& AddArgument(double value) noexcept;
  // Other integer types go to the 64-bit forms by signedness.
  template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char16_t> &&
           !std::same_as<T, char32_t> && !std::same_as<T, wchar_t> && !std::same_as<T, int64_t> &&
           !std::same_as<T, uint64_t>) MStringFormatter& AddArgument(T value) noexcept {
    if constexpr (std::is_signed_v<T>)
      return AddArgument(static_cast<int64_t>(value));
    else
      return AddArgument(static_cast<uint64_t>(value));
  }

  // A copy of the result so far (shares its block).
  MString GetResult() const noexcept;

  // Drops this handle's reference; the last one frees the block. The handle
  // is empty afterwards (adds do nothing, the result is empty).
  void Release() noexcept;

 private:
  struct Block;
  explicit MStringFormatter(Block* block) noexcept : block_(block) {}
  MStringFormatter& Insert(const MString& text) noexcept;

  Block* block_;
};

// Gathers literal characters and appends them to a string 255 at a time.
class MStringAppender {
 public:
  explicit MStringAppender(MString* target) noexcept : target_(target) {}
  ~MStringAppender() { Flush(); }
  MStringAppender(const MStringAppender&) = delete;
  MStringAppender& operator=(const MStringAppender&) = delete;

  void AppendChar(char16_t character) noexcept {
    buffer_[count_++] = character;
    if (count_ >= 255) Flush();
  }
  // Appends what is gathered.
  void Flush() noexcept;
  // Characters gathered and not yet appended.
  int32_t GetCount() const noexcept { return count_; }

 private:
  MString* target_;
  char16_t buffer_[256];
  int32_t count_ = 0;
};
