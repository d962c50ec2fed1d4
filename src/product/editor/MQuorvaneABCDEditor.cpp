/*
 * Blends four stored settings according to the place of a draggable dot. The constructor backs up
 * the live settings, loads the slots into them one after another to read their parameter values,
 * then puts the backup back. Mouse events turn pixels into x and y between 0 and 1 and call
 * ApplyMorph, which writes the blend to the plug-in; drawing uses the same x and y. The backup
 * lives as long as the pad, so the caller can still undo the blend after the modal loop.
 */
#include "product/editor/MQuorvaneABCDEditor.h"

#include "controls/core/MOkCancelButtonBar.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/MDrawer.h"
#include "graphics/MTextLayout.h"
#include "plugin/editor/MAudioPluginEditor.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kExclusive = MERWLock::kExclusive;
// The direction handed to MXMLStoreContext: the same StoreSettings call fills the tree with kSave
// and reads it back with kLoad.
constexpr uint32_t kSave = 1;
constexpr uint32_t kLoad = 0;
// The slots the corners stand for: A, B, C, D.
constexpr int32_t kCornerSlots = 4;

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// Replaces the alpha by the given value, limited to 0 to 255; the scaling itself is done by the
// callers.
MColor ScaledAlpha(MColor color, int32_t alpha) {
  color.alpha = uint8_t(std::clamp(alpha, 0, 255));
  return color;
}

}  // namespace

MQuorvaneABCDEditor::MQuorvaneABCDEditor(MControl* parent, MQuorvaneAudioEffectPlugin& plugin)
    : MWindow(nullptr, MString("ABCDEditor")), plugin_(plugin) {
  InitAsWindow(parent, TranslateText(MString("ABCD morphing")), false, {0, 0}, {1, 1});
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    controlType = MControlType::Window;
  }
  buttons = std::make_unique<MOkCancelButtonBar>(this, true);

  // The dot starts on the current slot's corner, where the blend equals that slot: slot 1 (B)
  // gives x = 1, y = 0. Slots E to H have no corner and leave the dot in the middle.
  const int32_t current = plugin_.GetCurrentSlot();
  static constexpr double kCornerX[kCornerSlots] = {0.0, 1.0, 0.0, 1.0};
  static constexpr double kCornerY[kCornerSlots] = {0.0, 0.0, 1.0, 1.0};
  if (current >= 0 && current < kCornerSlots) {
    x = kCornerX[current];
    y = kCornerY[current];
  }

  {
    // Has to come before the loop below, which overwrites the live settings once per corner slot.
    MXMLStoreContext context(kSave, &backup);
    plugin_.StoreSettings(context);
  }
  const int32_t count = std::max(plugin_.GetParameterCount(), 0);
  // With no parameters the table stays empty, and ApplyMorph then has nothing to write.
  corners.assign(std::size_t(count), {0.0, 0.0, 0.0, 0.0});
  for (int32_t s = 0; s < kCornerSlots; ++s) {
    MXMLItem tree{MString("settings")};
    plugin_.CopySlot(s, tree);
    // GetParameter reads the live settings, so a slot has to be loaded there before its values can
    // be collected.
    plugin_.LoadLiveSettingsFrom(tree);
    for (int32_t p = 0; p < count; ++p) corners[std::size_t(p)][std::size_t(s)] = plugin_.GetParameter(p);
  }
  RestoreBackup();

  minimalClientSize = {kClientSize, kClientSize};
}

// Defaulted here because the header only declares MOkCancelButtonBar, and unique_ptr needs the
// complete type to delete it.
MQuorvaneABCDEditor::~MQuorvaneABCDEditor() = default;

void MQuorvaneABCDEditor::RestoreBackup() {
  MXMLStoreContext context(kLoad, &backup);
  plugin_.StoreSettings(context);
}

// --- geometry ----------------------------------------------------------------------------

MRect MQuorvaneABCDEditor::GetActiveRect() const {
  const MRect& c = clientRect;
  // Rectangle bounds are inclusive, hence the + 1 here and the - 1 below: a client area of 0 to
  // 299 gives 284 pixels, from 8 to 291.
  const int32_t width = c.right - c.left - 2 * kMargin + 1;
  const int32_t height = c.bottom - c.top - 2 * kMargin + 1;
  return {c.left + kMargin, c.top + kMargin, c.left + kMargin + width - 1, c.top + kMargin + height - 1};
}

MQuorvaneABCDEditor::Point MQuorvaneABCDEditor::GetDotCentre() const {
  const MRect a = GetActiveRect();
  const int32_t width = a.right - a.left + 1;
  const int32_t height = a.bottom - a.top + 1;
  // Truncated to whole pixels: with a left edge of 8 and a width of 284, x = 0.5 lands on 8 + 142
  // = 150.
  return {a.left + int32_t(std::trunc(width * x)), a.top + int32_t(std::trunc(height * y))};
}

bool MQuorvaneABCDEditor::IsInDot(int32_t px, int32_t py) const {
  const Point c = GetDotCentre();
  // The hit area is a square of 17 by 17 pixels around the centre, not the drawn circle.
  return px >= c.x - kDotRadius && px <= c.x + kDotRadius && py >= c.y - kDotRadius && py <= c.y + kDotRadius;
}

// --- the blend ---------------------------------------------------------------------------

void MQuorvaneABCDEditor::ApplyMorph() {
  // Through the parameter route, without the processing lock: the audio
  // thread reads the records at its next block (see the header).
  const int32_t count = std::min<int32_t>(plugin_.GetParameterCount(), int32_t(corners.size()));
  bool changed = false;
  for (int32_t p = 0; p < count; ++p) {
    const auto& [a, b, c, d] = corners[std::size_t(p)];
    // The four weights add up to 1. For x = 0.25 and y = 0.5 they are 0.375 for A and C and 0.125
    // for B and D.
    const double v = (1.0 - x) * ((1.0 - y) * a + y * c) + x * ((1.0 - y) * b + y * d);
    // Negated on purpose of the comparison's result: a NaN difference compares false and is
    // skipped too.
    if (!(std::fabs(v - plugin_.GetParameter(p)) > kThreshold)) continue;
    plugin_.SetParameter(p, v, true);
    // The host is sent the value read back after the write, so it learns what the plug-in holds
    // rather than what was asked for.
    plugin_.SendAutomation(p, plugin_.GetParameter(p));
    changed = true;
  }
  if (!changed) return;
  // Silent writes raise no recalculation: every band recalculates at its
  // next block.
  const int32_t bands =
      std::clamp(plugin_.GetBands().GetBandCount(), 1, int32_t(MQuorvaneAudioEffectPlugin::kMaxBands));
  for (int32_t b = 0; b < bands; ++b)
    if (MAudioEffectPlugin* effect = plugin_.GetBandEffect(b)) effect->info.RaiseRecalculation();
  plugin_.NoteParameterWrite();
  if (MAudioPlugin::MEditor* editor = GetPluginEditor(plugin_)) editor->Update();
}

// --- the control operations --------------------------------------------------------------

bool MQuorvaneABCDEditor::HandleEvent(const MInputEvent& event) {
  const MRect& c = clientRect;
  const bool inside = event.x >= c.left && event.x <= c.right && event.y >= c.top && event.y <= c.bottom;
  const MRect a = GetActiveRect();
  const double width = double(a.right - a.left + 1);
  const double height = double(a.bottom - a.top + 1);
  switch (event.type) {
    case kInputLeftDown: {
      if (!inside) break;
      // A press beside the dot moves it there at once; a press on the dot leaves the blend
      // untouched and just starts the drag.
      if (!IsInDot(event.x, event.y) && width > 0.0 && height > 0.0) {
        x = Clamp01((event.x - a.left) / width);
        y = Clamp01((event.y - a.top) / height);
        Invalidate();
        ApplyMorph();
      }
      dragging = true;
      const Point centre = GetDotCentre();
      // Taken after a possible jump and subtracted on each move, so a dot grabbed 3 pixels off its
      // centre keeps that distance instead of snapping to the pointer.
      grabOffset = {event.x - centre.x, event.y - centre.y};
      return true;
    }
    case kInputLeftUp:
      // Ends the drag wherever the button is released, also outside the client area.
      dragging = false;
      return true;
    case kInputMove:
      // The size test keeps the divisions below from dividing by zero in a window too small for
      // its margins.
      if (!dragging || width <= 0.0 || height <= 0.0) break;
      x = Clamp01((event.x - grabOffset.x - a.left) / width);
      y = Clamp01((event.y - grabOffset.y - a.top) / height);
      Invalidate();
      ApplyMorph();
      return true;
    default:
      break;
  }
  return MWindow::HandleEvent(event);
}

MStdCursor MQuorvaneABCDEditor::GetCursor(int32_t px, int32_t py, MCursor*& custom) {
  if (dragging) return MStdCursor::Hollow;
  if (IsInDot(px, py)) return MStdCursor::Move;
  return MWindow::GetCursor(px, py, custom);
}

void MQuorvaneABCDEditor::DrawContent(MDrawer& drawer) {
  MWindow::DrawContent(drawer);
  const MRect& c = clientRect;
  MColor shape;
  GetColor(shape, MStdColor(7));
  MColor dot;
  GetColor(dot, MStdColor(1));

  // About a third of the shape's opacity: alpha 255 gives (1280 * 16) >> 8 = 80.
  const MColor line = ScaledAlpha(shape, ((shape.alpha * 5 + 5) * 16) >> 8);
  const Point centre{(c.left + c.right) / 2, (c.top + c.bottom) / 2};
  const auto segment = [&](Point from, Point to) {
    drawer.MoveTo(from);
    drawer.LineTo(to, line, MColorOp::Alphablend);
  };
  segment({c.left, c.top}, {c.right, c.bottom});
  segment({c.right, c.top}, {c.left, c.bottom});
  segment({centre.x, c.top}, {centre.x, c.bottom});
  segment({c.left, centre.y}, {c.right, centre.y});
  drawer.FillCircle(centre, 3, line, MColorOp::Alphablend);

  MFont* font = drawer.GetFont(MStdFont::Normal);
  const MColor black = MColor::FromRGBA(0, 0, 0, 255);
  const struct {
    MRect box;
    const char* letter;
  } cornersDrawn[kCornerSlots] = {
      {{c.left, c.top, c.left + kCornerSize, c.top + kCornerSize}, "A"},
      {{c.right - kCornerSize, c.top, c.right, c.top + kCornerSize}, "B"},
      {{c.left, c.bottom - kCornerSize, c.left + kCornerSize, c.bottom}, "C"},
      {{c.right - kCornerSize, c.bottom - kCornerSize, c.right, c.bottom}, "D"},
  };
  for (const auto& corner : cornersDrawn) {
    drawer.FillRectangle(corner.box, shape, MColorOp::Alphablend);
    // Without a font the corner squares are still drawn, just without letters.
    if (font != nullptr)
      drawer.AlignedTextOut(font, corner.box, MString(corner.letter),
                            MTextLayout::kSingleLine | MTextLayout::kVerticalCentre | MTextLayout::kCentre, black,
                            MColorOp::Alphablend);
  }

  const Point at = GetDotCentre();
  // A faint fill under the full-strength outline: alpha 255 gives (256 * 60) >> 8 = 60.
  drawer.FillCircle(at, kDotRadius, ScaledAlpha(dot, ((dot.alpha + 1) * 60) >> 8), MColorOp::Alphablend);
  drawer.Circle(at, kDotRadius, dot, MColorOp::Alphablend);
  drawer.FillCircle(at, 2, dot, MColorOp::Alphablend);
}
