#pragma once
// A vertical line across the graph that shows one value of its owner and
// that the user drags sideways. The value maps to an X position of the
// graph's range through ValueToPosition and back through PositionToValue,
// the identity here; MLineGraphVerticalLogFrequency shows a frequency
// (log10 of Hz) over 20 Hz to 20 kHz. The value belongs to the owner, which
// points the graph at it (null: the graph shows and takes nothing) and
// hears of every change through the posted OnChange.
//
// Threads: GUI thread.

#include "foundation/threads/MEvent.h"
#include "graphics/MDrawer.h"
#include "graphics/base/MStyle.h"
#include "shapes/editor/MGraphWithRanges.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

template <class Base>
class MLineGraphBase : public MGraphWithRanges<Base> {
 public:
  // Not owned; null shows nothing.
  double* value = nullptr;
  // Posted whenever a drag changes the value.
  MEvent<MOnNotifyParams> OnChange;
};

template <class Base>
class MLineGraphVertical : public MLineGraphBase<Base> {
 public:
  // Set by the graph while the line is dragged; set by the owner to
  // highlight the line.
  static constexpr uint32_t kDragging = 16;
  static constexpr uint32_t kHighlighted = 32;
  // A press closer than this (pixels) to the line takes it.
  static constexpr int32_t kHitDistance = 4;

  MLineGraphVertical() noexcept { this->SetFlags(kDragging | kHighlighted, false); }

  // The X position (in the graph's range) of a value, and back.
  virtual double ValueToPosition(const double* v) { return *v; }
  virtual double PositionToValue(const double* position) { return *position; }

  // The line's pixel column, unrounded.
  double LinePixel() { return this->XToPixel(ValueToPosition(this->value)); }

  // The line in the draw colour at 120/256 of its alpha, with its two
  // neighbours at half that when highlighted; while dragged, the editor's
  // X text of the value as the hint.
  void Draw(MGraphEditorInterface& editor, MDrawer& drawer) override {
    if (this->value == nullptr || !this->HasTransform()) return;
    MColor color = this->GetDrawColor(editor, drawer);
    color.alpha = static_cast<uint8_t>(((color.alpha + 1) * 120) >> 8);
    const MRect rect = editor.GetGraphRect();
    const double x = RoundPixel(LinePixel());
    drawer.MoveToF({x, double(rect.top)});
    drawer.LineToF({x, double(rect.bottom)}, color, MColorOp::Alphablend);
    if (this->HasFlags(kHighlighted)) {
      MColor side = color;
      side.alpha = static_cast<uint8_t>(((color.alpha + 1) * 128) >> 8);
      for (const double at : {x - 1.0, x + 1.0}) {
        drawer.MoveToF({at, double(rect.top)});
        drawer.LineToF({at, double(rect.bottom)}, side, MColorOp::Alphablend);
      }
    }
    if (this->HasFlags(kDragging)) editor.SetInfoText(editor.FormatXText(*this->value), MColor{});
  }

  int32_t ProcessInput(MGraphEditorInterface& editor, const MInputEvent& event) override {
    if (this->value == nullptr || !this->HasTransform()) return 0;
    const int32_t x = event.x - editor.GetPositionInWindow().x;
    switch (event.type) {
      case kInputLeftDown:
        if (!Near(x)) return 0;
        this->SetFlags(kDragging, true);
        return 1;
      case kInputLeftUp:
        if (!this->HasFlags(kDragging)) return 0;
        this->SetFlags(kDragging, false);
        return 1;
      case kInputMove: {
        if (!this->HasFlags(kDragging)) return 0;
        double position = this->PixelToX(x);
        position = std::isnan(position) ? this->transform.minX
                                        : std::clamp(position, this->transform.minX, this->transform.maxX);
        *this->value = PositionToValue(&position);
        editor.InvalidateGraphs();
        this->OnChange.Post(MOnNotifyParams{nullptr, this});
        return 1;
      }
      default:
        return 0;
    }
  }

  int32_t GetCursor(MGraphEditorInterface&, int32_t x, int32_t, MCursor*&) override {
    if (this->HasFlags(kDragging)) return static_cast<int32_t>(MStdCursor::ArrowLR);
    if (this->value == nullptr || !this->HasTransform()) return -1;
    return Near(x) ? static_cast<int32_t>(MStdCursor::ArrowLR) : -1;
  }

 private:
  bool Near(int32_t x) { return std::llabs(int64_t{TruncatePixel(LinePixel())} - x) < kHitDistance; }
};

// A frequency line: its value is log10 of Hz, its position 0 at 20 Hz and
// 1 at 20 kHz, both clamped to that span.
class MLineGraphVerticalLogFrequency : public MLineGraphVertical<MGraphWithRangesBase<0, 1, 0, 1>> {
 public:
  static constexpr double kMinValue = 1.3010299956639813;  // log10 20
  static constexpr double kMaxValue = 4.301029995663981;   // log10 20000

  double ValueToPosition(const double* v) override;
  double PositionToValue(const double* position) override;
};
