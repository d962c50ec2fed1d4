// Snapping to the grid lines of the last paint.

#include "editors/graph/MGraphEditor.h"
#include "shapes/envelope/MEnvelopeGraphBase.h"

#include <algorithm>

namespace {

constexpr uint8_t kXPrepared = 1;
constexpr uint8_t kYPrepared = 2;

}  // namespace

double MGraphEditor::SnapXToGrid(double value) { return SnapToGrid(xGridValues, kXPrepared, value); }

double MGraphEditor::SnapYToGrid(double value) { return SnapToGrid(yGridValues, kYPrepared, value); }

double MGraphEditor::SnapToGrid(MList<double>& values, uint8_t preparedBit, double value) {
  if (values.IsEmpty()) return value;
  // The paint adds the lines in drawing order, majors before minors, and
  // leaves out the range's ends.
  if ((gridValuesPrepared & preparedBit) == 0) {
    gridValuesPrepared |= preparedBit;
    values.Add(0.0);
    values.Add(1.0);
    std::sort(values.begin(), values.end());
  }
  const int32_t i = FindIntervalIndex(values.GetData(), values.GetCount(), value);
  const double lower = values[i];
  const double upper = values[i + 1];
  return value - lower < upper - value ? lower : upper;
}
