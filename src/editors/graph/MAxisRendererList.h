#pragma once
// Labelled scales beside graphs and meters: a list of labels, each a
// content placed at a value between 0 and 1 along the axis, and the layout
// step (Render) that decides for a pixel extent which labels fit, where
// each goes and where unlabelled minor lines fall. The graph editor draws
// labels and grid lines from that result itself; MStaticAxis draws through
// DrawAxis. The renderer kinds differ only in the labels they make.
//
// Render writes the geometry of the renderer's labels and the result points
// at them: a result is valid until the renderer is rebuilt or laid out
// again (within one paint).
//
// Threads: GUI thread; nothing is locked.

#include "controls/content/MStaticAxis.h"
#include "foundation/MList.h"
#include "graphics/MRect.h"
#include "values/MContentRef.h"

#include <cstdint>
#include <utility>

class MDrawer;

// One label, owned by its renderer.
class MAxisLabel {
 public:
  MAxisLabel(MContentRef labelContent, double labelValue) noexcept
      : content(std::move(labelContent)), value(labelValue) {}
  MAxisLabel(const MAxisLabel&) = delete;
  MAxisLabel& operator=(const MAxisLabel&) = delete;

  MContentRef content;  // normally a text with text flags 24
  // From the last Render: the place along the axis (a screen column or row),
  // the fraction of the laid-out range, the content's width (horizontal) or
  // height (vertical) and where the content goes.
  double pixel = 0.0;
  double value = 0.0;  // 0 .. 1 is the whole axis
  double fraction = 0.0;
  uint32_t extent = 0;
  MRect rectangle = MRect::Empty();
  // Values of unlabelled lines that belong to this label.
  MList<double> minorValues;
};

// What Render fills; the labels point into the renderer.
struct MAxisRenderResult {
  struct MinorLine {
    double pixel = 0.0;
    double value = 0.0;  // a fraction, as the labels'
  };
  MList<MAxisLabel*> labels;  // ascending values
  MList<MinorLine> minorLines;
  bool minorLinesFlag = false;  // the renderer's
};

class MAxisRendererList : public MAxisRenderer {
 public:
  MAxisRendererList() noexcept = default;
  ~MAxisRendererList() override;
  MAxisRendererList(const MAxisRendererList&) = delete;
  MAxisRendererList& operator=(const MAxisRendererList&) = delete;

  // Lays the labels out along the rectangle (orientation 1 horizontal, 2
  // vertical) for the visible range [*minimum, *maximum] of label values;
  // the drawer only measures. Of the options only the gap counts. Nothing
  // without labels or with a range of no width.
  virtual void Render(MDrawer& drawer, const MRect& rect, int32_t orientation, MAxisRenderResult& result,
                      const MAxisRenderOptions& options, const double* minimum, const double* maximum);
  // Lays out for [0, 1] and draws ticks and the labels that fit.
  void DrawAxis(MDrawer& drawer, const MRect& rect, int32_t orientation, const MAxisRenderOptions& options) override;

  // Deletes every label.
  void Clear() noexcept { ClearItems(labels); }
  static void ClearItems(MList<MAxisLabel*>& items) noexcept;
  // Appends a label the renderer owns from now on.
  MAxisLabel* AddLabel(MContentRef content, double value);

  MList<MAxisLabel*> labels;  // owned, ascending values
  bool minorLines = false;    // Render also gives minor lines
  // The value-0 label gives way to the next one when only the two of them
  // collide: a count axis shows its first step ("1") rather than "0".
  bool zeroYields = false;
};

// "silence" at 0, then every 6 dB from -120 dB up to `top`, each at the
// square root of its amplitude relative to the top: the peak meters' scale.
class MAxisRendererVolumedB : public MAxisRendererList {
 public:
  explicit MAxisRendererVolumedB(int32_t top);
};

class MAxisRendererVolumedBValues : public MAxisRendererList {
 public:
  // Whole decibels from lo to hi (both rounded half up) in steps, the
  // start moved onto the raster through 0 when the range holds 0; "{0} dB"
  // with the unit, else the number. The label at hi has the value 1, the
  // others (v - lo) / (hi - lo). A step below 1 makes no labels.
  void SetRange(double lo, double hi, int32_t step, bool withUnit);
};

// The fixed frequencies 20 Hz to 20 kHz that lie in [lo, hi] (log10 of
// hertz), with the minor values between each and the next.
class MAxisRendererFrequencyLog : public MAxisRendererList {
 public:
  MAxisRendererFrequencyLog(double lo, double hi);
};

// from, from + step, ... up to to, at (v - from) / (to - from): "v%" or the
// number. A step below 1 makes no labels; to = from one label at 0.
class MAxisRendererPercents : public MAxisRendererList {
 public:
  void SetRange(int32_t from, int32_t to, int32_t step);
};

class MAxisRendererIntegers : public MAxisRendererList {
 public:
  void SetRange(int32_t from, int32_t to, int32_t step);
};
