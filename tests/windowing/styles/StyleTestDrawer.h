/*
 * Stands in for a real drawer by painting nothing: the drawing overrides append a DrawCall, in
 * call order, to one shared list. A test hands the drawer to the code that draws, then reads the
 * list or asks Count for a tag.
 */
#pragma once
// A drawer that records the primitives a style image draws.

#include "graphics/MDrawer.h"

#include <string>
#include <vector>

namespace vellisant::test {

struct DrawCall {
  std::string what;
  MRect rect;
  // A flat colour is stored in both from and to; bitmap and clip calls leave both at their
  // default.
  MColor from{};
  MColor to{};
  // Clip calls keep -1, which a real alpha of 0 to 255 cannot equal.
  int32_t alpha = -1;
};

class RecordingDrawer : public MDrawer {
 public:
  std::vector<DrawCall> calls;
  MRect clip{0, 0, 999, 999};

  MRect GetClipRect() const override { return clip; }
  void SetClipRect(const MRect& r) override {
    clip = r;
    calls.push_back({"clip", r});
  }
  void BitBlt(const MRect& d, MBitmap*, MVector2DT<int32_t>, uint8_t a, MColorOp) override {
    calls.push_back({"bitblt", d, {}, {}, a});
  }
  void StretchBlt(const MRect& d, MBitmap*, const MRect&, uint8_t a, MColorOp) override {
    calls.push_back({"stretch", d, {}, {}, a});
  }
  void DrawBitmapAligned(const MRect& d, MBitmap*, const MRect&, uint8_t, uint8_t a, MColorOp) override {
    calls.push_back({"aligned", d, {}, {}, a});
  }
  void FillRectangle(const MRect& r, MColor c, MColorOp) override { calls.push_back({"fill", r, c, c, c.alpha}); }
  void FillRectangleGradient(const MRect& r, MColor f, MColor t, int32_t, MColorOp) override {
    // The recorded alpha is that of the start colour; the end colour's alpha is found in to.
    calls.push_back({"gradient", r, f, t, f.alpha});
  }
  void Rectangle(const MRect& r, MColor c, MColorOp) override { calls.push_back({"outline", r, c, c, c.alpha}); }
  void FillRoundRectangle(const MRect& r, int32_t, MColor c, MColorOp) override {
    calls.push_back({"roundfill", r, c, c, c.alpha});
  }
  void RoundRectangle(const MRect& r, int32_t, MColor c, MColorOp) override {
    calls.push_back({"roundoutline", r, c, c, c.alpha});
  }
  int Count(const std::string& what) const {
    int n = 0;
    // The match is exact, so counting "fill" leaves out "roundfill".
    for (const auto& c : calls) n += c.what == what;
    return n;
  }
};

}  // namespace vellisant::test
