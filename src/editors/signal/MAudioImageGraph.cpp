/*
 * Draws a waveform into a cached bitmap and paints that bitmap into the graph area. SetAudio picks
 * the buffer and the target image and empties that image, so the size test in Draw fails at the
 * next paint and calls Render. Render sizes the image to the area, clears it, turns the visible
 * fractions into sample and amplitude ranges and has the buffer draw itself. UpdateTransform takes
 * the same path without waiting for a paint.
 */
#include "editors/signal/MAudioImageGraph.h"

#include "controls/core/MControl.h"
#include "dsp/audiofiles/MAudioData.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/MDrawer.h"
#include "graphics/MRect.h"
#include "graphics/base/MRenderer.h"
#include "graphics/base/MStyle.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Transparent white: the waveform's blends darken it where they draw.
constexpr MColor kClear{255, 255, 255, 0};

// Draw and Render both convert lengths here, so the size test in Draw compares like with like; a
// different rounding in one of them would cause a new render on each paint.
int32_t AreaLength(int64_t length) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(length, 0, std::numeric_limits<int32_t>::max()));
}

// The sample under a fraction of the buffer, inside it.
int32_t SampleAt(int32_t count, double fraction) noexcept {
  // With 100 samples, fraction 0.5 gives 50 and fraction 1.0 gives 100, which is cut to 99.
  const double position = std::trunc(static_cast<double>(count) * fraction);
  // The negated test also catches NaN, which would otherwise reach the integer cast.
  if (!(position > 0.0)) return 0;
  return static_cast<int32_t>(std::min(position, static_cast<double>(count - 1)));
}

MColor OpaqueStyleColor(MControl* control, MStdColor role) {
  MColor color;
  if (control != nullptr) {
    control->GetColor(color, role);
  } else if (MStyle* style = GetDefaultStyle()) {
    style->GetColor(color, role, nullptr, kDrawStateEnabled);
  }
  color.alpha = 255;
  return color;
}

void Clear(MBitmap& image) {
  // A palettised image is cleared through its palette alone: with all 256 entries alike, the
  // indices in the pixels do not matter.
  if (image.IsPalettised()) {
    std::fill_n(image.GetPalette(), 256, kClear);
    return;
  }
  std::fill_n(image.GetPixels(), int64_t{image.GetWidth()} * image.GetHeight(), kClear);
}

}  // namespace

MAudioImageGraph::~MAudioImageGraph() = default;

void MAudioImageGraph::SetAudio(MAudioData* audio, MBitmap* outside) {
  audio_ = audio;
  // Handing in the own image counts as no outside image.
  outsideImage_ = outside != nullptr && outside != &ownImage_;
  image_ = outsideImage_ ? outside : &ownImage_;
  // This empties the image just chosen; an outside image used before keeps its content.
  image_->Destroy();
}

void MAudioImageGraph::ReleaseImage() { SetAudio(audio_, nullptr); }

void MAudioImageGraph::Draw(MGraphEditorInterface& editor, MDrawer& drawer) {
  if (audio_ == nullptr) return;
  const MRect area = editor.GetGraphRect();
  if (image_->GetWidth() != AreaLength(area.Width()) || image_->GetHeight() != AreaLength(area.Height()))
    Render(editor);
  const int32_t width = image_->GetWidth(), height = image_->GetHeight();
  if (width > 0) drawer.StretchBlt(area, image_, {0, 0, width - 1, height - 1}, alpha, MColorOp::Alphablend);
}

void MAudioImageGraph::UpdateTransform(MGraphEditorInterface& editor) { Render(editor); }

void MAudioImageGraph::Render(MGraphEditorInterface& editor) {
  // Editors that are controls have a window; others (a bench's) neither a
  // lock nor a renderer.
  auto* control = dynamic_cast<MControl*>(&editor);
  MSynchronizationGuard guard(control != nullptr ? control->GetWindowLock() : nullptr, MERWLock::kExclusive);
  const MRect area = editor.GetGraphRect();
  if (audio_ == nullptr || area.IsEmpty()) {
    image_->Destroy();
    return;
  }
  image_->Create({AreaLength(area.Width()), AreaLength(area.Height())}, false);
  Clear(*image_);
  const MColor red = OpaqueStyleColor(control, MStdColor::Red);
  const MColor blue = OpaqueStyleColor(control, MStdColor::Blue);

  const MGraphEditorInterface::VisibleFractions view = editor.GetVisibleFractions();
  const bool vertical = HasFlags(kVertical);
  const double timeFrom = vertical ? view.y0 : view.x0, timeTo = vertical ? view.y1 : view.x1;
  const double valueFrom = vertical ? view.x0 : view.y0, valueTo = vertical ? view.x1 : view.y1;
  const int32_t count = audio_->length;
  if (count > 0) {
    const int32_t first = SampleAt(count, timeFrom), last = SampleAt(count, timeTo);
    const bool linear = scale == Linear;
    // Linear scale maps the fractions 0 to 1 onto amplitudes -1 to 1, so a view from 0.25 to 0.75
    // shows -0.5 to 0.5. The other scales take the fractions as they are.
    const float low = static_cast<float>(linear ? 2.0 * valueFrom - 1.0 : valueFrom);
    const float high = static_cast<float>(linear ? 2.0 * valueTo - 1.0 : valueTo);
    audio_->DrawWaveform(*image_, vertical, first, last, low, high, &red, &blue, scale);
  }
  // The window's blits keep a premultiplied copy of a source image.
  if (control != nullptr)
    if (MStyle* style = control->GetStyle())
      if (MRenderer* renderer = style->GetRenderer(*control)) renderer->UpdateBitmap(*image_);
}
