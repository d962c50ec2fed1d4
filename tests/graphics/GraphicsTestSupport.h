#pragma once
// Small fixtures of the graphics tests: bitmaps filled with one colour,
// colour printing, and the check of a thrown MException's text and code.

#include "foundation/MException.h"
#include "graphics/MBitmap.h"
#include "support/MStringPrinting.h"
#include "values/MColor.h"

#include <gtest/gtest.h>
#include <ostream>

inline std::ostream& operator<<(std::ostream& out, const MColor& c) {
  return out << "(B" << int{c.blue} << " G" << int{c.green} << " R" << int{c.red} << " A" << int{c.alpha} << ")";
}

inline MColor Bgra(int b, int g, int r, int a) {
  return {static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r), static_cast<uint8_t>(a)};
}

inline void Fill(MBitmap& bitmap, const MColor& color) {
  MColor* p = bitmap.GetPixels();
  for (int64_t i = 0; i < int64_t{bitmap.GetWidth()} * bitmap.GetHeight(); ++i) p[i] = color;
}

inline MColor& At(MBitmap& bitmap, int x, int y) { return bitmap.GetPixels()[y * bitmap.GetWidth() + x]; }

#define EXPECT_MEXCEPTION_CODE(statement, text, code)                  \
  do {                                                                 \
    try {                                                              \
      statement;                                                       \
      ADD_FAILURE() << "no MException from " #statement;               \
    } catch (const MException& caught) {                               \
      EXPECT_EQ(vellisant::test::ToUtf8(caught.GetMessage()), (text)); \
      EXPECT_EQ(caught.GetCode(), (code));                             \
    }                                                                  \
  } while (0)
