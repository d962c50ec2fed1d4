#pragma once
// The two-dimensional colour picker: a 256 x 256 square and, 16 pixels to
// its right, a 24 x 256 strip. The strip shows one of hue, saturation and
// value (the mode), the square the other two. The field keeps its own
// byte HSV copy, because converting back and forth through RGB would lose
// the hue of greys and the hue and saturation of black.
//
// Threads: GUI thread, under the root window lock (exclusive for writes).

#include "controls/core/MControl.h"
#include "graphics/MBitmap.h"
#include "values/MColor.h"

#include <cstdint>

class MDrawer;

class MColorEditorField : public MControl {
 public:
  static constexpr int32_t kSquareSize = 256;
  static constexpr int32_t kStripWidth = 24;
  static constexpr int32_t kStripLeft = kSquareSize + 16;
  // The strip zone starts with its left ticks.
  static constexpr int32_t kStripZone = 264;

  MColorEditorField(MControl* parent, const MString& id);
  ~MColorEditorField() override;

  void GetContentSize(int32_t& width, int32_t& height) override;
  void DrawContent(MDrawer& drawer) override;
  bool HandleEvent(const MInputEvent& event) override;

  // Takes the colour's HSV by the shared rule; no change notification.
  void SetColor(MColor color);
  // The field's HSV as RGB into `color`; its alpha stays.
  using MControl::GetColor;
  MColor& GetColor(MColor& color);

  void PaintStrip();
  void PaintSquare();

  // The shared RGB to HSV rule: value always; saturation only when value is
  // not 0; hue only when the new saturation is not 0 too. Red wins ties.
  static void ApplyRGB(MColor color, uint8_t& hue, uint8_t& saturation, uint8_t& value) noexcept;

  uint8_t hue = 0;
  uint8_t saturation = 128;
  uint8_t value = 128;
  // 0 the strip shows hue, 1 saturation, 2 value.
  uint32_t mode = 0;
  MBitmap square;
  MBitmap strip;

 private:
  uint8_t StripComponent() const noexcept;
  // Square coordinates of the position ring.
  int32_t RingX() const noexcept;
  int32_t RingY() const noexcept;
  void UpdateRendererBitmap(MBitmap& bitmap);
};
