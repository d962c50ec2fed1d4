/*
 * Stands in for the screen while text is laid out and drawn. Queries are answered from small fixed
 * tables filled by the constructor, so positions in the tests can be worked out by hand, and
 * drawing calls add an entry to one list in call order without producing pixels. Tests draw, then
 * filter that list by kind with Calls or read line positions with GlyphsAt. Nothing resets the
 * lists, so a second drawing adds to the first.
 */
#pragma once
// A drawer for the rich-text layout tests: fixed-advance fonts (font 0 and
// the control's font: 10 pixels a character, ascent 8, 10 high; bold: 12
// wide, ascent 12, 16 high; the others like font 0), a colour table, style
// metrics and one icon of a chosen size. It records what is drawn and
// keeps the clip rectangle it is given.

#include "graphics/FakeFont.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawer.h"
#include "graphics/base/MStyle.h"

#include <memory>
#include <string>
#include <vector>

namespace vellisant::test {

struct STMLCall {
  // AlignedTextOut and DrawBitmapAligned add "text" and "image" to these.
  std::string what;  // "fill", "gradient", "frame", "mask", "stretch"
  MRect rect;
  MColor color{};
  // Differs from color only for a gradient, where it is the end colour.
  MColor to{};
  // The colour's own alpha for shapes, the opacity argument for bitmaps, and the alignment flags
  // for "text".
  int32_t alpha = -1;
};

class STMLTestDrawer : public MDrawer {
 public:
  STMLTestDrawer() {
    for (int32_t i = 0; i < 8; ++i) {
      fonts.push_back(i == 1 ? std::make_unique<FakeFont>(12, 12, 16) : std::make_unique<FakeFont>(10, 8, 10));
    }
    // Every index gets its own colour, so a mixed-up index shows: colour 5 is (50, 25, 30).
    for (int32_t i = 0; i < 12; ++i) colors[i] = MColor::FromRGBA(uint8_t(10 * i), uint8_t(20 + i), 30, 255);
    colors[0] = MColor::FromRGBA(0, 0, 0, 255);  // text
    // The array has no initializer, so it is cleared before single metrics are set.
    for (int32_t& m : metrics) m = 0;
    metrics[19] = 16;  // MaxStdIconSizeX
    SetIconSize(7, 4);
  }

  void SetIconSize(int32_t w, int32_t h) { icon.Create({w, h}, false); }

  MFont* GetFont(MStdFont font) const override {
    const int32_t n = int32_t(font);
    // -1 is the control's font and shares font 0, so both measure alike.
    if (n == -1) return fonts[0].get();
    return n >= 0 && n < 8 ? fonts[n].get() : nullptr;
  }
  MColor GetColor(MStdColor color) const override {
    const int32_t n = int32_t(color);
    return n >= 0 && n < 12 ? colors[n] : MColor{};
  }
  int32_t GetMetric(MStdMetric metric) const override {
    const int32_t n = int32_t(metric);
    // Indices 0 to 26 are valid; the rest read as 0 rather than beyond the array.
    return n >= 0 && n < 27 ? metrics[n] : 0;
  }
  int32_t GetStateMetric() const override { return 200; }
  MBitmap* GetIcon(MStdIcon) const override { return &icon; }
  MBitmap* GetBitmap(MStdBitmap) const override { return &icon; }
  MRect GetClipRect() const override { return clip; }
  // clip is the current state, clips the history. Together they let a test check that a narrowed
  // clip was put back.
  void SetClipRect(const MRect& r) override {
    clip = r;
    clips.push_back(r);
  }
  void AlignedTextOut(MFont*, const MRect& r, const MString& text, uint8_t flags, MColor c, MColorOp) override {
    // Kept in step with texts: the n-th "text" entry belongs to the n-th string.
    calls.push_back({"text", r, c, c, flags});
    texts.push_back(text);
  }
  void DrawBitmapAligned(const MRect& r, MBitmap* bitmap, const MRect& src, uint8_t flags, uint8_t a,
                         MColorOp) override {
    calls.push_back({"image", r, {}, {}, a});
    lastSource = src;
    lastPlacement = flags;
    lastBitmap = bitmap;
    // Reads the first pixel only if there is one, since the bitmap may be null or have no area.
    if (bitmap != nullptr && bitmap->GetWidth() > 0 && bitmap->GetHeight() > 0) lastPixel = bitmap->GetPixels()[0];
  }

  void FillRectangle(const MRect& r, MColor c, MColorOp) override { calls.push_back({"fill", r, c, c, c.alpha}); }
  void FillRectangleGradient(const MRect& r, MColor f, MColor t, int32_t, MColorOp) override {
    calls.push_back({"gradient", r, f, t, f.alpha});
  }
  void Rectangle(const MRect& r, MColor c, MColorOp) override { calls.push_back({"frame", r, c, c, c.alpha}); }
  void AlphaMask(const MRect& r, MAlphaMask*, MVector2DT<int32_t>, MColor c, MColorOp) override {
    calls.push_back({"mask", r, c, c, c.alpha});
  }
  void StretchBlt(const MRect& r, MBitmap*, const MRect& src, uint8_t a, MColorOp) override {
    calls.push_back({"stretch", r, {}, {}, a});
    lastSource = src;
  }

  std::vector<STMLCall> Calls(const std::string& what) const {
    std::vector<STMLCall> found;
    for (const STMLCall& c : calls) {
      if (c.what == what) found.push_back(c);
    }
    return found;
  }
  // The left edges of the glyphs drawn on the line at top y.
  std::vector<int32_t> GlyphsAt(int32_t y) const {
    std::vector<int32_t> xs;
    for (const STMLCall& c : calls) {
      // Glyphs arrive as alpha masks; their lefts come back in drawing order, unsorted.
      if (c.what == "mask" && c.rect.top == y) xs.push_back(c.rect.left);
    }
    return xs;
  }

  // Owned here, so font pointers last as long as the drawer.
  std::vector<std::unique_ptr<FakeFont>> fonts;
  MColor colors[12];
  int32_t metrics[27];
  // Mutable because the const getters hand out a non-const pointer to it.
  mutable MBitmap icon;
  MRect clip{-100000, -100000, 100000, 100000};
  std::vector<STMLCall> calls;
  std::vector<MRect> clips;
  std::vector<MString> texts;
  MRect lastSource;
  uint8_t lastPlacement = 0;
  MBitmap* lastBitmap = nullptr;
  MColor lastPixel{};
};

}  // namespace vellisant::test
