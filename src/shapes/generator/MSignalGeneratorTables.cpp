// The built-in shapes and step curves of the signal generator, computed at
// build time (tools/tables) into read-only arrays, and the step-sequence
// renderer that reads them.

#include "shapes/generator/MSignalGenerator.h"
#include "values/SignalGeneratorShapeNames.h"

#include <algorithm>

namespace signal_generator_tables {
// Defined in the file the build generates (tools/tables).
extern const float kShapes[MSignalGenerator::kShapeCount][MSignalGenerator::kTableLength];
extern const float kStepCurves[MSignalGenerator::kStepTypeCount][MSignalGenerator::kStepCurveLength];
}  // namespace signal_generator_tables

namespace {

constexpr int32_t N = MSignalGenerator::kTableLength;
constexpr int32_t C = MSignalGenerator::kStepCurveLength;

// The name and shape lookups below both clamp by kShapeCount, so a shorter name list would be read
// past its end.
static_assert(SignalGeneratorShapeCount == MSignalGenerator::kShapeCount);

// The position in this list is the step type. Names repeat (types 21 and 25 are both "Wobble 1"),
// so a name alone does not identify a type.
const char* const kStepTypeNames[MSignalGenerator::kStepTypeCount] = {
    "Default",         "Linear up",        "Linear down",       "Sqr up",          "Sqr down",        "4th up",
    "4th down",        "SqrRoot up",       "SqrRoot down",      "1/4th up",        "1/4th down",      "Sine up",
    "Sine down",       "Step left smooth", "Step right smooth", "Step left",       "Step right",      "Saw",
    "Saw down",        "Sine saw",         "Sine saw down",     "Wobble 1",        "Wobble 2",        "Wobble 3",
    "Wobble 4",        "Wobble 1",         "Wobble 2",          "Wobble 3",        "Wobble 4",        "Wobble 1 mirror",
    "Wobble 2 mirror", "Wobble 3 mirror",  "Wobble 4 mirror",   "Wobble 1 mirror", "Wobble 2 mirror", "Wobble 3 mirror",
    "Wobble 4 mirror",
};

}  // namespace

void MSignalGenerator::InitializeTables() {}

const float* MSignalGenerator::GetBuiltInShape(int32_t index) noexcept {
  return signal_generator_tables::kShapes[std::clamp(index, 0, kShapeCount - 1)];
}

const char* MSignalGenerator::GetBuiltInShapeName(int32_t index) noexcept {
  return SignalGeneratorShapeNames[std::clamp(index, 0, kShapeCount - 1)];
}

const float* MSignalGenerator::GetStepCurve(int32_t type) noexcept {
  return signal_generator_tables::kStepCurves[std::clamp(type, 0, kStepTypeCount - 1)];
}

const char* MSignalGenerator::GetStepTypeName(int32_t type) noexcept {
  return kStepTypeNames[std::clamp(type, 0, kStepTypeCount - 1)];
}

double MSignalGenerator::GetDefaultShapePosition() noexcept { return double(kShapeSine); }

void MSignalGenerator::RenderSteps(float* out, double depth) const noexcept {
  // Without any steps the function returns and leaves out as it was.
  const int32_t n = std::min(StepItemCount, kMaxSteps);
  if (n <= 0) return;
  int32_t previousEnd = 0;
  for (int32_t k = 0; k < n; ++k) {
    const double a = double(Item[k]) * depth;
    // The end is computed from the whole table instead of by adding up a rounded step length, so
    // rounding does not accumulate and the last step ends exactly at N. With N = 10 and three
    // steps the ends are 3, 6 and 10, which gives lengths 3, 3 and 4.
    const int32_t end = int32_t(double(N) * (k + 1) / n);
    const int32_t length = end - previousEnd;
    previousEnd = end;
    const int32_t type = std::clamp(int32_t(Types[k]), 0, kStepTypeCount - 1);
    // Type 0 is a flat level, so StepBaseLowest has no effect on it.
    if (type == 0) {
      std::fill(out, out + length, float(a));
    } else {
      const float* curve = signal_generator_tables::kStepCurves[type];
      for (int32_t j = 0; j < length; ++j) {
        // j stays below length, so the index stays below C. With C = 100 and length 4 the points
        // read are 0, 25, 50 and 75.
        const double c = curve[(j * C) / length];
        // With StepBaseLowest the curve starts from -1 instead of 0, while c = 1 still reaches a.
        // For a = 0.5 and c = 0.5 this gives -0.25, otherwise 0.25.
        out[j] = StepBaseLowest != 0 ? float(c * (a + 1.0)) - 1.0f : float(c * a);
      }
    }
    out += length;
  }
}
