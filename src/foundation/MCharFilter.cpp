/*
 * Defines the one constant instance of each character filter and the two answers it gives: a test
 * of a single 16-bit unit, built from ASCII range checks, and a mask of the classes it takes. The
 * mask is a constant written beside the test, not computed from it, so a change to one calls for a
 * look at the other.
 */
#include "foundation/MCharFilter.h"

namespace MCharFilter {
namespace {

constexpr bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
constexpr bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
constexpr bool IsHexLetter(char16_t c) { return (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

}  // namespace

// Constant-initialised, so filters are usable from other static objects.
struct Instances {
  // Members of a named struct because the filters' constructors are private and only Instances is
  // their friend.
  static constinit const AllFilter all;
  static constinit const LettersFilter letters;
  static constinit const AlphaFilter alpha;
  static constinit const AlphaStrictFilter alphaStrict;
  static constinit const IntegerFilter integer;
  static constinit const FloatFilter floating;
  static constinit const IntegerHexaFilter integerHexa;
};
// constinit stops the build if a filter ever needs a constructor run at start-up, which would let
// Instance() return an object not yet constructed.
constinit const AllFilter Instances::all;
constinit const LettersFilter Instances::letters;
constinit const AlphaFilter Instances::alpha;
constinit const AlphaStrictFilter Instances::alphaStrict;
constinit const IntegerFilter Instances::integer;
constinit const FloatFilter Instances::floating;
constinit const IntegerHexaFilter Instances::integerHexa;

bool AllFilter::Accepts(const char16_t&) const noexcept { return true; }
// 23 = 1 + 2 + 4 + 16; the hexadecimal letters already count as letters (1).
uint8_t AllFilter::GetClasses() const noexcept { return 23; }
const AllFilter& AllFilter::Instance() noexcept { return Instances::all; }

bool LettersFilter::Accepts(const char16_t& c) const noexcept { return IsLetter(c); }
uint8_t LettersFilter::GetClasses() const noexcept { return 1; }
const LettersFilter& LettersFilter::Instance() noexcept { return Instances::letters; }

bool AlphaFilter::Accepts(const char16_t& c) const noexcept {
  return IsLetter(c) || IsDigit(c) || c == u'-' || c == u'.' || c == u' ';
}
uint8_t AlphaFilter::GetClasses() const noexcept { return 7; }
const AlphaFilter& AlphaFilter::Instance() noexcept { return Instances::alpha; }

bool AlphaStrictFilter::Accepts(const char16_t& c) const noexcept { return IsLetter(c) || IsDigit(c); }
uint8_t AlphaStrictFilter::GetClasses() const noexcept { return 3; }
const AlphaStrictFilter& AlphaStrictFilter::Instance() noexcept { return Instances::alphaStrict; }

bool IntegerFilter::Accepts(const char16_t& c) const noexcept { return IsDigit(c) || c == u'-'; }
// Digit bit alone: the mask does not show that '-' is accepted too.
uint8_t IntegerFilter::GetClasses() const noexcept { return 2; }
const IntegerFilter& IntegerFilter::Instance() noexcept { return Instances::integer; }

bool FloatFilter::Accepts(const char16_t& c) const noexcept { return IsDigit(c) || c == u'-' || c == u'.'; }
uint8_t FloatFilter::GetClasses() const noexcept { return 6; }
const FloatFilter& FloatFilter::Instance() noexcept { return Instances::floating; }

bool IntegerHexaFilter::Accepts(const char16_t& c) const noexcept { return IsDigit(c) || IsHexLetter(c); }
// 10 = 2 + 8; bit 1 stays clear because g to z are refused.
uint8_t IntegerHexaFilter::GetClasses() const noexcept { return 10; }
const IntegerHexaFilter& IntegerHexaFilter::Instance() noexcept { return Instances::integerHexa; }

}  // namespace MCharFilter
