#pragma once
// A two-dimensional point or size. The integer pair has a text form,
// "x,y" in plain decimal, which settings files keep (an editor's default
// size, for one); the pair of doubles is read from the same two forms (the
// 2-D vector editor's typed points).

#include "foundation/MString.h"

#include <cstdint>

template <class T>
struct MVector2DT {
  T x{};
  T y{};

  constexpr MVector2DT() noexcept = default;
  constexpr MVector2DT(T x, T y) noexcept : x(x), y(y) {}

  friend constexpr bool operator==(const MVector2DT&, const MVector2DT&) noexcept = default;

  // "640,480": the two numbers in decimal, a comma between them, no blanks.
  MString ToString() const;
  // Reads "x,y", or "x;y" when the comma form does not give both numbers.
  // Never fails: what cannot be read stays 0 ("a,b" gives 0, 0; "7" gives
  // 7, 0).
  static MVector2DT FromString(const MString& text);
  // FromString that also tells whether one of the two forms gave both
  // numbers; readers that must not take half a pair use it.
  static MVector2DT FromString(const MString& text, bool& complete);
};

template <>
MString MVector2DT<int32_t>::ToString() const;
template <>
MVector2DT<int32_t> MVector2DT<int32_t>::FromString(const MString& text);
template <>
MVector2DT<int32_t> MVector2DT<int32_t>::FromString(const MString& text, bool& complete);
template <>
MVector2DT<double> MVector2DT<double>::FromString(const MString& text);
template <>
MVector2DT<double> MVector2DT<double>::FromString(const MString& text, bool& complete);
