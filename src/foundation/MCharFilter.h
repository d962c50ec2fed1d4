#pragma once
// Character filters: which characters an edit field takes. The filters keep
// no state; the program holds one constant instance of each (Instance()),
// and value types and dialogs hand out pointers to those.
//
// Tests compare whole 16-bit characters: a-z means U+0061-U+007A only.

#include <cstdint>

namespace MCharFilter {

class Interface {
 public:
  virtual bool Accepts(const char16_t& character) const noexcept = 0;
  // Class bits: 1 letters, 2 digits, 4 sign and point, 8 hexadecimal
  // letters, 16 all other characters.
  virtual uint8_t GetClasses() const noexcept = 0;

 protected:
  constexpr Interface() = default;
  ~Interface() = default;
};

struct Instances;

// Every character; classes 23
class AllFilter final : public Interface {
 public:
  bool Accepts(const char16_t& character) const noexcept override;
  uint8_t GetClasses() const noexcept override;
  static const AllFilter& Instance() noexcept;

 private:
  constexpr AllFilter() = default;
  friend struct Instances;
};

// Letters a-z, A-Z; classes 1
class LettersFilter final : public Interface {
 public:
  bool Accepts(const char16_t& character) const noexcept override;
  uint8_t GetClasses() const noexcept override;
  static const LettersFilter& Instance() noexcept;

 private:
  constexpr LettersFilter() = default;
  friend struct Instances;
};

// Letters, digits, '-', '.', space; classes 7
class AlphaFilter final : public Interface {
 public:
  bool Accepts(const char16_t& character) const noexcept override;
  uint8_t GetClasses() const noexcept override;
  static const AlphaFilter& Instance() noexcept;

 private:
  constexpr AlphaFilter() = default;
  friend struct Instances;
};

// Letters and digits; classes 3
class AlphaStrictFilter final : public Interface {
 public:
  bool Accepts(const char16_t& character) const noexcept override;
  uint8_t GetClasses() const noexcept override;
  static const AlphaStrictFilter& Instance() noexcept;

 private:
  constexpr AlphaStrictFilter() = default;
  friend struct Instances;
};

// Digits and minus; classes 2
class IntegerFilter final : public Interface {
 public:
  bool Accepts(const char16_t& character) const noexcept override;
  uint8_t GetClasses() const noexcept override;
  static const IntegerFilter& Instance() noexcept;

 private:
  constexpr IntegerFilter() = default;
  friend struct Instances;
};

// Digits, minus and point; classes 6
class FloatFilter final : public Interface {
 public:
  bool Accepts(const char16_t& character) const noexcept override;
  uint8_t GetClasses() const noexcept override;
  static const FloatFilter& Instance() noexcept;

 private:
  constexpr FloatFilter() = default;
  friend struct Instances;
};

// Digits, a-f and A-F; classes 10
class IntegerHexaFilter final : public Interface {
 public:
  bool Accepts(const char16_t& character) const noexcept override;
  uint8_t GetClasses() const noexcept override;
  static const IntegerHexaFilter& Instance() noexcept;

 private:
  constexpr IntegerHexaFilter() = default;
  friend struct Instances;
};

}  // namespace MCharFilter
