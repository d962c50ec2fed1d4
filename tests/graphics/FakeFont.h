#pragma once
// A font without FreeType for the layout and text tests: every character
// is `advance` pixels wide (the table may give others), and visible
// characters (above the space) carry a mask of one fully covered column at
// the pen, rows 0 .. maskHeight - 1.

#include "graphics/MAlphaMask.h"
#include "graphics/MFont.h"

#include <map>
#include <memory>

class FakeFont : public MFont {
 public:
  explicit FakeFont(int32_t advance = 1, int32_t ascent = 8, int32_t lineHeight = 10, int32_t maskHeight = 1)
      : advance_(advance), maskHeight_(maskHeight) {
    ascent_ = ascent;
    descent_ = lineHeight - ascent;
    lineHeight_ = lineHeight;
  }
  void SetAdvance(char16_t c, int32_t advance) { advances_[c] = advance; }
  int32_t renders = 0;

  int32_t RenderGlyph(char16_t character, MGlyph& glyph) override {
    ++renders;
    auto it = advances_.find(character);
    glyph.advanceX = it != advances_.end() ? it->second : advance_;
    glyph.advanceY = 0;
    glyph.left = 0;
    glyph.top = 0;
    glyph.mask.reset();
    if (character > 0x20 && maskHeight_ > 0) {
      glyph.mask = std::make_unique<MAlphaMask>();
      glyph.mask->Create(1, maskHeight_);
      for (int32_t v = 0; v < maskHeight_; ++v) glyph.mask->SetCoverage(0, v, 255);
      glyph.mask->BuildRunList();
    }
    return 0;
  }

 private:
  int32_t advance_;
  int32_t maskHeight_;
  std::map<char16_t, int32_t> advances_;
};
