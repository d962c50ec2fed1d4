#pragma once
// An interval graph of three intervals over borders at 0.3 and 0.6 with
// named values (a value's text is its name), for the graph editor's tests
// with a real editor.

#include "shapes/editor/MGraphIntervals.h"
#include "values/MValueNumber.h"

#include <cstdint>

namespace vellisant::test {

class NamedValue : public MValueNumber<double, double, 0, 0> {
 public:
  NamedValue(double position, const char* name)
      : MValueNumber(MValueLink<double>::Holding(position), 0.0, 1.0), name_(name) {}
  MString GetText() override { return MString(name_); }

 private:
  const char* name_;
};

// Borders "B0" at 0.3 and "B1" at 0.6; values 0.5, 0.25 and 0.75; the
// centre point of interval 1 at the handle level 0.1.
inline void BuildThreeIntervals(MGraphIntervals& graph) {
  const char* const borders[] = {"B0", "B1"};
  const double at[] = {0.3, 0.6};
  for (int32_t i = 0; i < 2; ++i) {
    auto* border = new MGraphIntervals::Boundary;
    border->value = new NamedValue(at[i], borders[i]);
    graph.boundaries.Add(border);
  }
  const char* const names[] = {"V0", "V1", "V2"};
  const double values[] = {0.5, 0.25, 0.75};
  for (int32_t i = 0; i < 3; ++i) {
    auto* interval = new MGraphIntervals::Interval;
    interval->value = new NamedValue(values[i], names[i]);
    graph.intervals.Add(interval);
  }
  graph.baseline = 0.1;
}

// The centre point of interval 1 in the editor's coordinates.
inline MVector2DT<int32_t> CentreOfMiddleInterval(const MGraphIntervals& graph) {
  return {static_cast<int32_t>((graph.XToPixel(0.3) + graph.XToPixel(0.6)) * 0.5),
          static_cast<int32_t>(graph.YToPixel(graph.baseline))};
}

}  // namespace vellisant::test
