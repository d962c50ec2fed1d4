#include "windowing/styles/MBaseStyle.h"

#include "foundation/MException.h"
#include "graphics/base/MControlBase.h"
#include "streams/module/MResourcePack.h"

#include <algorithm>
#include <cmath>

void StyleColorToHSV(const MColor& c, uint8_t& hue, uint8_t& saturation, uint8_t& value) noexcept {
  const int32_t r = c.red, g = c.green, b = c.blue;
  const int32_t max = std::max({r, g, b}), min = std::min({r, g, b}), d = max - min;
  value = static_cast<uint8_t>(max);
  if (d == 0) {
    hue = saturation = 0;
    return;
  }
  saturation = static_cast<uint8_t>(d * 255 / max);
  int32_t h;
  if (r == max)
    h = (g - b) * 255 / (6 * d);
  else if (g == max)
    h = (b - r) * 255 / (6 * d) + 85;
  else
    h = (r - g) * 255 / (6 * d) + 170;
  hue = static_cast<uint8_t>(h & 255);
}

namespace {

bool IsTable(MControlType type) { return static_cast<int32_t>(type) < MBaseStyle::kControlTypeCount; }

int32_t Index(MControlType type) { return static_cast<int32_t>(type); }

}  // namespace

MBaseStyle::MBaseStyle() = default;

// The pack goes first, then the bitmaps, icons, fonts and cursors (reverse
// declaration order does that).
MBaseStyle::~MBaseStyle() { resources_.reset(); }

void MBaseStyle::Load(MStream& stream) {
  auto pack = std::make_unique<MResourcePack>();
  pack->LoadFromStream(stream);  // a failure leaves resources_ as it was
  resources_ = std::move(pack);
}

void MBaseStyle::Save(MStream& stream) { GetStyleResources().Save(stream); }

MResourcePack& MBaseStyle::GetStyleResources() {
  if (!resources_) throw MException(MString("Style resources have not been loaded."));
  return *resources_;
}

MBitmap* MBaseStyle::GetIcon(MStdIcon icon, const MControlBase*, uint8_t) { return &icons[static_cast<int>(icon)]; }

MBitmap* MBaseStyle::GetBitmap(MStdBitmap bitmap, const MControlBase*, uint8_t) {
  return &bitmaps[static_cast<int>(bitmap)];
}

MFont* MBaseStyle::GetFont(MStdFont font, const MControlBase*, uint8_t) { return &fonts[static_cast<int>(font)]; }

MCursor* MBaseStyle::GetCursor(MStdCursor cursor) { return &cursors[static_cast<int>(cursor)]; }

int32_t MBaseStyle::GetMetric(MStdMetric metric) { return metrics[static_cast<int>(metric)]; }

MColor& MBaseStyle::GetColor(MColor& color, MStdColor role, const MControlBase* control, uint8_t drawState) {
  // The base style keeps no colours for the roles after blue; they read as
  // text so that what is drawn in them stays readable.
  const int32_t r = static_cast<int32_t>(role);
  const int32_t stored = (r >= 0 && r < kColorCount) ? r : 0;
  color = colors[stored];
  if (control == nullptr) return color;

  float f = (drawState & kDrawStateEnabled) ? 1.0f : alphaFactors[kDisabledFactor];
  if (drawState & kDrawStateFocused) f *= alphaFactors[kFocusedFactor];
  if (drawState & kDrawStateHighlighted) f *= alphaFactors[kHighlightedFactor];
  if (drawState & kDrawStateClicked) f *= alphaFactors[kClickedFactor];
  color.alpha = static_cast<uint8_t>(std::trunc(std::min(std::max(color.alpha * f, 0.0f), 255.0f)));

  const bool inverted = control->flags.ownInversion != control->flags.invertedColors;
  uint8_t h, s, v;
  if (stored <= static_cast<int32_t>(MStdColor::Dark)) {
    if (inverted) {
      StyleColorToHSV(color, h, s, v);
      color.SetHSV(h, s, static_cast<uint8_t>(255 - v));
    }
    return color;
  }
  StyleColorToHSV(color, h, s, v);
  const MColor& text = colors[0];
  int32_t base = std::max({text.red, text.green, text.blue});
  if (inverted) base = 255 - base;
  color.SetHSV(h, s, static_cast<uint8_t>(base / 3 + 2 * v / 3));
  return color;
}

uint8_t MBaseStyle::GetTextShadowAlpha(const MControlBase& control) {
  return IsTable(control.controlType) ? contentRendering[Index(control.controlType)].textShadowAlpha : 0;
}

void MBaseStyle::GetFrameBorder(const MControlBase& control, uint8_t kind, int32_t& x, int32_t& y) {
  if (control.flags.topLevel) {
    x = GetMetric(MStdMetric::WindowBorderSizeX);
    y = GetMetric(MStdMetric::WindowBorderSizeY);
    return;
  }
  GetBorderSize(control.controlType, kind, x, y);
}

int32_t MBaseStyle::AddFrameSize(const MControlBase& control, bool vertical, int32_t size) {
  int32_t bx = 0, by = 0;
  GetFrameBorder(control, kOuterFrame, bx, by);
  return size + 2 * (vertical ? by : bx);
}

int32_t MBaseStyle::SubtractFrameSize(const MControlBase& control, bool vertical, int32_t size) {
  int32_t bx = 0, by = 0;
  GetFrameBorder(control, kOuterFrame, bx, by);
  return size - 2 * (vertical ? by : bx);
}

void MBaseStyle::GetMinimalSize(const MControlBase& control, int32_t& width, int32_t& height) {
  if (!IsTable(control.controlType)) {
    width = height = 0;
    return;
  }
  int32_t bx = 0, by = 0;
  GetFrameBorder(control, kOuterFrame, bx, by);
  const Size& m = minimalSizes[Index(control.controlType)];
  width = m.width - 2 * bx;
  height = m.height - 2 * by;
}

void MBaseStyle::GetDefaultSize(const MControlBase& control, int32_t& width, int32_t& height) {
  if (!IsTable(control.controlType)) {
    width = height = 0;
    return;
  }
  const Size& d = defaultSizes[Index(control.controlType)];
  const Size& m = minimalSizes[Index(control.controlType)];
  width = std::max(d.width, m.width);
  height = std::max(d.height, m.height);
}

void MBaseStyle::ApplyCaptionHeight(const MControlBase& control, MRect& rect) {
  if (control.captionType == MCaptionType::None) return;
  rect.top = GetCaptionHeight(control.controlType, control.captionType, control.flags.topLevel);
}

void MBaseStyle::GetClientRects(const MControlBase& control, MRect& outer, MRect& inner) {
  const int32_t w = control.GetCurrentWidth(), h = control.GetCurrentHeight();
  int32_t bx = 0, by = 0;
  GetFrameBorder(control, kOuterFrame, bx, by);
  outer = {bx, by, w - 1 - bx, h - 1 - by};
  ApplyCaptionHeight(control, outer);
  GetFrameBorder(control, kInnerFrame, bx, by);
  inner = {bx, by, w - 1 - bx, h - 1 - by};
  ApplyCaptionHeight(control, inner);
}

bool MBaseStyle::HitTest(const MControlBase& control, int32_t x, int32_t y) {
  const MRect& r = control.visibleRect;
  return r.left <= x && x <= r.right && r.top <= y && y <= r.bottom;
}

bool MBaseStyle::IsInCaption(const MControlBase& control, int32_t, int32_t y) {
  if (control.captionType != MCaptionType::None)
    return y < GetCaptionHeight(control.controlType, control.captionType, false);
  int32_t bx = 0, by = 0;
  GetBorderSize(control.controlType, kInnerFrame, bx, by);
  return y < by;
}

void MBaseStyle::GetCollapsedSize(const MControlBase& control, int32_t& width, int32_t& height) {
  width = 0;
  if (control.captionType != MCaptionType::None) {
    height = GetCaptionHeight(control.controlType, control.captionType, control.flags.topLevel);
    return;
  }
  int32_t bx = 0, by = 0;
  GetBorderSize(control.controlType, kInnerFrame, bx, by);
  height = 2 * by;
}

void MBaseStyle::ComputeOuterSize(const MControlBase& control, int32_t cw, int32_t ch, int32_t& width, int32_t& height,
                                  uint8_t kind) {
  int32_t bx = 0, by = 0;
  GetFrameBorder(control, kind, bx, by);
  width = cw + 2 * bx;
  height = control.captionType != MCaptionType::None
               ? GetCaptionHeight(control.controlType, control.captionType, control.flags.topLevel) + by + ch
               : ch + 2 * by;
}

MControlBase* MBaseStyle::GetCaptionButtonControl(MControlBase&, MObject*) { return nullptr; }

int32_t MBaseStyle::ScaleX(int32_t length) { return static_cast<int32_t>(length * ResizeX); }

int32_t MBaseStyle::ScaleY(int32_t length) { return static_cast<int32_t>(length * ResizeY); }

void MBaseStyle::PrepareControl(MControlBase& control) {
  bool result = false;
  for (const MControlBase* c = &control; c != nullptr; c = c->parent) {
    const int8_t invert = IsTable(c->controlType) ? contentRendering[Index(c->controlType)].invert : -1;
    if (invert == 0 || invert == 1) {
      result = invert == 1;
      break;
    }
  }
  control.flags.invertedColors = result;
}

int32_t MBaseStyle::ProcessEvent(MControlBase&, const MInputEvent&) { return 0; }

void MBaseStyle::ReleaseCaptionButtons(MControlBase&) {}
