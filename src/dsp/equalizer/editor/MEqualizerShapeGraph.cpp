/*
 * Samples the equalizer's combined response once per pixel column and draws it as a line over a
 * filled area. Draw first calls Paint, which copies the filter sections under the band lock.
 * EvaluateResponse then reads only that copy, multiplies the magnitudes of the sections and turns
 * the product into decibels. Paint therefore has to run before any evaluation, or the curve shows
 * older sections.
 */
#include "dsp/equalizer/editor/MEqualizerShapeGraph.h"

#include "dsp/equalizer/MEqualizerProcessor.h"
#include "foundation/MException.h"
#include "graphics/MDrawer.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTwoPi = 6.283185307179586;

double Magnitude(const MComplex& c) { return std::sqrt(c.re * c.re + c.im * c.im); }

MComplex Multiply(const MComplex& a, const MComplex& b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

// H(z) = (b0 + b1 z1 + b2 z2) / (1 + a1 z1 + a2 z2), z1 = z^-1, z2 = z^-2.
MComplex SectionResponse(const MAudioFilters::Filter<double>& f, const MComplex& z1, const MComplex& z2) {
  MComplex numerator{f.b0 + f.b1 * z1.re + f.b2 * z2.re, f.b1 * z1.im + f.b2 * z2.im};
  // The filter stores its feedback coefficients negated, so they are subtracted here: 1 - minusA1
  // * z1 is the 1 + a1 * z1 of the formula.
  const MComplex denominator{1.0 - f.minusA1 * z1.re - f.minusA2 * z2.re, -f.minusA1 * z1.im - f.minusA2 * z2.im};
  // The quotient replaces the numerator, which is why that one is not const.
  ComplexDivide(numerator, denominator);
  return numerator;
}

template <int32_t N>
double CascadeMagnitude(const MFilterCascade<N>& set, const MComplex& z1, const MComplex& z2) {
  MComplex product{1.0, 0.0};
  // The count is limited to the array's size, so a bad value cannot index past sections.
  const int32_t count = std::clamp<int32_t>(set.count, 0, N);
  for (int32_t k = 0; k < count; ++k) product = Multiply(product, SectionResponse(set.sections[k], z1, z2));
  return Magnitude(product);
}

}  // namespace

void MEqualizerShapeGraphBase::Paint(MGraphEditorInterface&, MDrawer&) {
  if (equalizer == nullptr) return;
  try {
    auto lock = equalizer->LockBands();
    const MEqualizerBase::Sections& s = equalizer->GetSections();
    sampleRate = equalizer->GetSampleRate();
    sectionCount = std::clamp<int32_t>(s.count, 0, MEqualizerBase::kBandSectionCapacity);
    std::copy(s.bands, s.bands + sectionCount, snapshot.bands);
    highCutActive = s.highPassActive;
    lowCutActive = s.lowPassActive;
    anyCutActive = highCutActive || lowCutActive;
    // An inactive cascade is not copied and keeps its old sections in the snapshot; readers must
    // test its flag first.
    if (highCutActive) snapshot.highPass = s.highPass;
    if (lowCutActive) snapshot.lowPass = s.lowPass;
  } catch (...) {
    ReportUnexpectedException(MString("EqShapeGraph::Paint"));
  }
}

double MEqualizerShapeGraphBase::EvaluateResponse(double x) const {
  const double f = std::pow(10.0, x);
  double m = 1.0;
  if ((sectionCount > 0 || anyCutActive) && sampleRate > 0.0) {
    const double w = kTwoPi * f / sampleRate;
    // Dividing 1 by e^(jw) gives z^-1 on the unit circle; the same with 2w gives z^-2.
    MComplex z1{1.0, 0.0};
    ComplexDivide(z1, {std::cos(w), std::sin(w)});
    MComplex z2{1.0, 0.0};
    ComplexDivide(z2, {std::cos(2.0 * w), std::sin(2.0 * w)});
    for (int32_t k = 0; k < sectionCount; ++k) m *= Magnitude(SectionResponse(snapshot.bands[k], z1, z2));
    if (highCutActive) m *= CascadeMagnitude(snapshot.highPass, z1, z2);
    if (lowCutActive) m *= CascadeMagnitude(snapshot.lowPass, z1, z2);
  }
  // A product of 1 gives 0 dB and 10 gives 20 dB. A product of 0 gives minus infinity, which Draw
  // clamps to the lower edge.
  return 20.0 * std::log10(m);
}

template <class G>
double MFunctionGraphT<G>::DisplayRange() const noexcept {
  const double* range = this->equalizer != nullptr ? this->equalizer->GetDisplayRange() : nullptr;
  return range != nullptr && std::isfinite(*range) && *range > 0.0 ? *range : 24.0;
}

template <class G>
void MFunctionGraphT<G>::UpdateTransform(MGraphEditorInterface& editor) {
  const double r = DisplayRange();
  this->ComputeTransform(editor, MEqualizerBase::kMinX, MEqualizerBase::kMaxX, -r, r);
}

template <class G>
void MFunctionGraphT<G>::Draw(MGraphEditorInterface& editor, MDrawer& drawer) {
  MDrawerClipGuard guard(drawer, editor.GetGraphRect());
  G::Paint(editor, drawer);
  if (!this->HasTransform()) return;
  const MRect clip = drawer.GetClipRect();
  if (clip.IsEmpty()) return;

  const MColor line = this->GetDrawColor(editor, drawer);
  MColor area = line;
  // Scales the fill by the line's alpha: with 255 and fillAlpha 100, (256 * 100) >> 8 is 100.
  area.alpha = static_cast<uint8_t>(((line.alpha + 1) * fillAlpha) >> 8);
  const double r = DisplayRange();
  const int32_t y0 = RoundPixel(this->YToPixel(baseline));

  // Every column is evaluated before anything is drawn, so a response that
  // cannot be evaluated gives a flat shape rather than half of one.
  columns_.resize(size_t(clip.Width()));
  try {
    for (int32_t x = clip.left; x <= clip.right; ++x) {
      const double v = this->EvaluateResponse(this->PixelToX(x));
      // std::clamp would let NaN through, so it is replaced by 0 dB first; infinities end at -r or
      // r.
      columns_[size_t(x - clip.left)] = std::clamp(std::isnan(v) ? 0.0 : v, -r, r);
    }
  } catch (const MException&) {
    std::fill(columns_.begin(), columns_.end(), std::clamp(0.0, -r, r));
  }

  double previous = 0.0;
  for (int32_t x = clip.left; x <= clip.right; ++x) {
    const double y = this->YToPixel(columns_[size_t(x - clip.left)]);
    if (fill) {
      const int32_t ry = RoundPixel(y);
      drawer.FillRectangle({x, std::min(y0, ry), x, std::max(y0, ry)}, area, MColorOp::Alphablend);
    }
    // A segment needs the previous column's value, so the first column only fills and sets
    // previous.
    if (drawLine && x > clip.left) {
      const double fx = x;
      drawer.MoveToF({fx - 1.0, previous});
      drawer.LineToF({fx, y}, line, MColorOp::Alphablend);
      // Thickens the line with three more segments one pixel lower: straight below, one pixel left
      // and one pixel right.
      if (thickLine) {
        drawer.MoveToF({fx - 1.0, previous + 1.0});
        drawer.LineToF({fx, y + 1.0}, line, MColorOp::Alphablend);
        drawer.MoveToF({fx - 2.0, previous + 1.0});
        drawer.LineToF({fx - 1.0, y + 1.0}, line, MColorOp::Alphablend);
        drawer.MoveToF({fx, previous + 1.0});
        drawer.LineToF({fx + 1.0, y + 1.0}, line, MColorOp::Alphablend);
      }
    }
    previous = y;
  }
}

template class MFunctionGraphT<MEqualizerShapeGraphBase>;
