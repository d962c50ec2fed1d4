/*
 * Turns a sorted list of labels into screen geometry. Values first become fractions of the visible
 * range and then pixels, and labels are placed greedily from the top value down, so the one nearer
 * the top wins a collision. DrawAxis runs Render over the whole range 0 to 1 and paints the
 * result. The derived kinds just fill the list through AddLabel in ascending order, which the
 * placement relies on because it looks for the end labels at the first and last index.
 */
#include "editors/graph/MAxisRendererList.h"

#include "controls/core/MControl.h"
#include "foundation/MStringFormatter.h"
#include "foundation/MTranslationTable.h"
#include "graphics/MDrawer.h"
#include "graphics/MTextLayout.h"

#include <algorithm>
#include <climits>
#include <cmath>

// Single line, centred vertically.
constexpr uint8_t kTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;

namespace {

// Labels whose values differ from an end by less than this stand at it.
constexpr double kEnd = 1e-50;

// Toward zero; NaN counts as 0 and the far ends are cut, so pixels of
// labels zoomed far outside stay integers.
int64_t Truncate(double v) noexcept {
  if (!(v == v)) return 0;
  constexpr double kFar = 4.0e18;
  // The cut at 4e18 stays below the 64-bit limit of about 9.2e18, so the conversion is defined and
  // a label's extent can still be added.
  return int64_t(std::trunc(std::fmax(-kFar, std::fmin(kFar, v))));
}

int32_t Clamp32(int64_t v) noexcept { return int32_t(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v); }

// Half up: floor, plus one from a remainder of 0.5 on.
int64_t RoundHalfUp(double v) noexcept {
  // 2.5 gives 3 and -2.5 gives -2: the floor is -3 and the remainder of 0.5 adds one.
  const double floor = std::floor(v);
  return Truncate(floor) + (v - floor >= 0.5 ? 1 : 0);
}

MContentRef Text(const MString& text) { return MContentRef::FromText(text, kTextFlags); }

MString Decimal(int64_t v) { return MString::FromInteger(v); }

MString Decibels(int64_t v) { return MStringFormatter::Create(MString("{0} dB")).AddArgument(v).GetResult(); }

}  // namespace

MAxisRendererList::~MAxisRendererList() { Clear(); }

// The list owns raw pointers, so an MAxisRenderResult filled earlier dangles after this.
void MAxisRendererList::ClearItems(MList<MAxisLabel*>& items) noexcept {
  for (MAxisLabel* label : items) delete label;
  items.Clear();
}

MAxisLabel* MAxisRendererList::AddLabel(MContentRef content, double value) {
  auto* label = new MAxisLabel(std::move(content), value);
  try {
    labels.Add(label);
  } catch (...) {
    // Until the list has taken the pointer nothing else owns the label, so a failing Add has to
    // free it here.
    delete label;
    throw;
  }
  return label;
}

void MAxisRendererList::Render(MDrawer& drawer, const MRect& rect, int32_t orientation, MAxisRenderResult& result,
                               const MAxisRenderOptions& options, const double* minimum, const double* maximum) {
  const int32_t count = labels.GetCount();
  if (count == 0) return;
  const double low = *minimum, span = *maximum - *minimum;
  // The full range skips the division, so fractions equal the label values exactly. For a range of
  // 0.25 to 0.75 a label at 0.5 gets (0.5 - 0.25) / 0.5 = 0.5.
  const bool identity = std::fabs(low) < kEnd && std::fabs(*maximum - 1.0) < kEnd;
  if (!identity && !(span != 0.0 && std::isfinite(span))) return;
  const auto fraction = [&](double v) { return identity ? v : (v - low) / span; };
  const bool horizontal = orientation == 1;
  // Horizontal: columns from the left edge; vertical: rows up from the
  // bottom edge, turned into screen rows at the end.
  const double a = horizontal ? rect.left : 0.0;
  const double b = horizontal ? rect.right : double(rect.bottom) - rect.top;
  const auto pixel = [&](double v) { return (b - a) * fraction(v) + a; };

  // All labels are measured before any is placed, since the end labels claim their room first.
  // Null content has extent 0.
  for (MAxisLabel* label : labels) {
    int32_t width = 0, height = 0;
    if (!label->content.IsNull()) label->content.GetData().ComputeSize(label->content, drawer, width, height);
    label->extent = uint32_t(std::max(horizontal ? width : height, 0));
    label->fraction = fraction(label->value);
    label->pixel = pixel(label->value);
  }

  struct Placed {
    MAxisLabel* label;
    int64_t start;
    int64_t end;
  };
  MList<Placed> placed;
  MList<double> dropped;
  // The free stretch, both ends included; placed labels shrink it from above and the zero label
  // from below.
  int64_t lower = INT32_MIN, upper = INT32_MAX;
  const int64_t gap = options.gap;
  int32_t first = 0, last = count - 1;
  result.minorLinesFlag = minorLines;

  // The end labels keep to the pixels of 0 and 1, also when zoomed.
  if (std::fabs(labels[last]->value - 1.0) < kEnd) {
    MAxisLabel* top = labels[last];
    // The top label ends at its pixel instead of being centred on it. With pixel 100, extent 20
    // and gap 4 it covers 81 to 100, and the next label must end by 76.
    const int64_t end = Truncate(pixel(1.0));
    const int64_t start = end - top->extent + 1;
    placed.Add({top, start, end});
    upper = start - gap - 1;
    --last;
  }
  bool bottomHeld = false;
  Placed bottom{};
  if (count >= 2 && std::fabs(labels[0]->value) < kEnd) {
    const int64_t start = Truncate(pixel(0.0));
    // The zero label starts at its pixel: extent 10 at pixel 0 covers 0 to 9, and with gap 4 the
    // next label starts at 14 or later. It is held back because it may still yield.
    bottom = {labels[0], start, start + labels[0]->extent - 1};
    lower = bottom.end + gap + 1;
    bottomHeld = true;
    first = 1;
  }
  for (int32_t i = last; i >= first; --i) {
    MAxisLabel* label = labels[i];
    const int64_t start = Truncate(label->pixel) - int64_t(label->extent) / 2;
    const int64_t end = start + label->extent - 1;
    if (start >= lower && end <= upper) {
      placed.Add({label, start, end});
      upper = start - gap - 1;
    } else if (zeroYields && bottomHeld && i == first && start >= bottom.start && end <= upper) {
      // The label next to zero overlaps the zero label or its gap but does not start before it, so
      // it takes that place and zero is dropped.
      placed.Add({label, start, end});
      bottomHeld = false;
    } else if (minorLines && (identity || (label->fraction >= 0.0 && label->fraction < 1.0))) {
      dropped.Add(label->value);
    }
  }
  // Added last, as the lowest value: the list runs downwards, and the loop below reads it
  // backwards to return ascending labels.
  if (bottomHeld) placed.Add(bottom);

  for (int32_t i = placed.GetCount() - 1; i >= 0; --i) {
    const Placed& p = placed[i];
    MAxisLabel& label = *p.label;
    if (horizontal) {
      label.rectangle = {Clamp32(p.start), rect.top, Clamp32(p.end), rect.bottom};
    } else {
      // Rows grow downwards, so start and end change places: with bottom 200, a label from 40 to
      // 52 covers rows 148 to 160. Labels that were not placed keep their unturned pixel.
      label.pixel = rect.bottom - label.pixel;
      label.rectangle = {rect.left, Clamp32(rect.bottom - p.end), rect.right, Clamp32(rect.bottom - p.start)};
    }
    result.labels.Add(&label);
  }

  // A vertical axis on which no label fitted gets no minor lines; a horizontal one still does.
  if (!minorLines || (!horizontal && result.labels.IsEmpty())) return;
  const auto addMinor = [&](double v) {
    const double at = pixel(v);
    result.minorLines.Add({horizontal ? at : rect.bottom - at, fraction(v)});
  };
  // The labels that did not fit, or, when all fit, their subdivisions.
  if (!dropped.IsEmpty()) {
    for (double v : dropped) addMinor(v);
  } else {
    // Subdivisions are not cut to the visible range, so their pixels can lie outside the
    // rectangle.
    for (MAxisLabel* label : result.labels)
      for (double v : label->minorValues) addMinor(v);
  }
}

void MAxisRendererList::DrawAxis(MDrawer& drawer, const MRect& rect, int32_t orientation,
                                 const MAxisRenderOptions& options) {
  MAxisRenderResult result;
  const double low = 0.0, high = 1.0;
  Render(drawer, rect, orientation, result, options, &low, &high);
  MColor tick = drawer.GetColor(MStdColor::Shape);
  // Halves the opacity: 255 becomes 256 * 128 / 256 = 128, and 0 stays 0.
  tick.alpha = uint8_t(((tick.alpha + 1) * 128) / 256);
  const int32_t length = options.tickLength;
  for (MAxisLabel* label : result.labels) {
    const int32_t q = Clamp32(Truncate(label->pixel));
    if (options.ticks) {
      MRect mark;
      if (orientation == 1) {
        mark = options.mirrored ? MRect{q, rect.top, q, rect.top + length - 1}
                                : MRect{q, rect.bottom - length + 1, q, rect.bottom};
      } else {
        mark = options.mirrored ? MRect{rect.left, q, rect.left + length - 1, q}
                                : MRect{rect.right - length + 1, q, rect.right, q};
      }
      drawer.FillRectangle(mark, tick, MColorOp::Alphablend);
    }
    // A label without content still has its tick. On an unmirrored vertical axis the text is set
    // flush right, towards the ticks, and the label keeps that alignment.
    if (label->content.IsNull()) continue;
    if (orientation != 1 && !options.mirrored)
      label->content.GetWritableData().alignment = uint8_t(MAlignment::RightCenter);
    label->content.GetData().Draw(label->content, drawer, label->rectangle);
  }
}

// --- the renderer kinds ------------------------------------------------------------------------

MAxisRendererVolumedB::MAxisRendererVolumedB(int32_t top) {
  minorLines = true;
  AddLabel(Text(TranslateText(MString("silence"))), 0.0);
  // The square root spreads out the quiet end: with a top of 6, the -6 dB label is 12 dB down, an
  // amplitude ratio of about 0.25, and stands at about 0.5. A top off the 6 dB raster leaves the
  // last label below 1.
  const double topAmplitude = std::pow(10.0, top * 0.05);
  for (int64_t d = -120; d <= top; d += 6)
    AddLabel(Text(Decibels(d)), std::sqrt(std::pow(10.0, d * 0.05) / topAmplitude));
}

void MAxisRendererVolumedBValues::SetRange(double lo, double hi, int32_t step, bool withUnit) {
  Clear();
  // A step below 1 would never reach the end.
  if (step < 1 || !std::isfinite(lo) || !std::isfinite(hi)) return;
  int64_t l = RoundHalfUp(lo);
  const int64_t h = RoundHalfUp(hi);
  // Integer division cuts toward zero, so -20 with step 6 becomes -18 and the labels run -18, -12,
  // -6, 0.
  if (l < 0 && h >= 0) l = (l / step) * step;
  // The exact 1.0 lets Render recognise the end label despite rounding, and avoids dividing by
  // zero when lo equals hi.
  for (int64_t v = l; v <= h; v += step)
    AddLabel(Text(withUnit ? Decibels(v) : Decimal(v)), v == h ? 1.0 : (double(v) - lo) / (hi - lo));
}

MAxisRendererFrequencyLog::MAxisRendererFrequencyLog(double lo, double hi) {
  minorLines = true;
  struct Mark {
    double hertz;
    const char* text;
    int32_t divisions;  // up to the next mark
  };
  static constexpr Mark kMarks[] = {{20, "20", 3},     {50, "50", 5},    {100, "100", 1}, {200, "200", 3},
                                    {500, "500", 5},   {1000, "1k", 1},  {2000, "2k", 3}, {5000, "5k", 5},
                                    {10000, "10k", 1}, {20000, "20k", 0}};
  constexpr int32_t kCount = int32_t(sizeof(kMarks) / sizeof(kMarks[0]));
  const double span = hi - lo;
  for (int32_t i = 0; i < kCount; ++i) {
    const Mark& mark = kMarks[i];
    const double at = std::log10(mark.hertz);
    if (at < lo - 1e-20 || at > hi + 1e-20) continue;
    MAxisLabel* label = AddLabel(MContentRef::FromLiteral(mark.text, kTextFlags), (at - lo) / span);
    if (i + 1 == kCount) continue;
    const double next = kMarks[i + 1].hertz;
    for (int32_t j = 1; j < mark.divisions; ++j) {
      // Steps are even in hertz, not in the logarithm: 20 to 50 in 3 divisions gives lines at 30
      // and 40, and a single division gives none.
      const double t = double(j) / mark.divisions;
      label->minorValues.Add((std::log10((1.0 - t) * mark.hertz + t * next) - lo) / span);
    }
  }
}

namespace {

// The labels of the integer and percent axes.
void MakeSteps(MAxisRendererList& renderer, int32_t from, int32_t to, int32_t step, bool percent) {
  renderer.Clear();
  if (step < 1) return;
  const auto text = [percent](int64_t v) {
    MString s = Decimal(v);
    if (percent) s.Append("%");
    return s;
  };
  // No width to divide: one label at the start.
  if (to == from) {
    renderer.AddLabel(Text(text(from)), 0.0);
    return;
  }
  // From 0 to 8 in steps of 3 gives 0, 3 and 6 at 0, 0.375 and 0.75, with no label at the end. The
  // 64-bit counter can step past the largest 32-bit end.
  for (int64_t v = from; v <= to; v += step) renderer.AddLabel(Text(text(v)), double(v - from) / double(to - from));
}

}  // namespace

void MAxisRendererPercents::SetRange(int32_t from, int32_t to, int32_t step) { MakeSteps(*this, from, to, step, true); }

void MAxisRendererIntegers::SetRange(int32_t from, int32_t to, int32_t step) {
  MakeSteps(*this, from, to, step, false);
}
