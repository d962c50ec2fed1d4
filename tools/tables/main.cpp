// vellisant-shape-tables OUT.cpp: computes the signal generator's built-in
// shapes and step curves and writes them as C++ arrays of exact (hexadecimal)
// floats. The library reads the arrays: one copy in read-only memory that
// every instance and process shares, and nothing computed while a host waits
// for the first instance.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace {

// The table sizes of MSignalGenerator; the generated file checks them there.
constexpr int32_t N = 8192;
constexpr int32_t C = 1024;
constexpr int32_t kShapeCount = 16;
constexpr int32_t kStepTypeCount = 37;
constexpr double kPi = 3.14159265358979323846;

// Rows are indexed by shape or step type number, so a row's position is its identity in the
// generated arrays. Every row has to be filled by BuildShapes or BuildSteps before writing.
struct BuiltInTables {
  float shapes[kShapeCount][N];
  float steps[kStepTypeCount][C];
};

// f(i) for i = 0 .. 2048 written into a rising quarter, its mirror, and the
// negated second half.
template <class F>
void QuarterWave(float* t, F f) {
  // The zero points are set apart from the loop: at i = 0, N - i would be 8192, one past the row.
  // The last pass, i = 2048, sets the peaks at 2048 and 6144.
  t[0] = t[N / 2] = float(f(0));
  for (int32_t i = 1; i <= N / 4; ++i) {
    const float v = float(f(i));
    t[i] = t[N / 2 - i] = v;
    t[N / 2 + i] = t[N - i] = -v;
  }
}

double QuarterSine(int32_t i) { return std::sin(i * kPi / 4096.0); }

void BuildShapes(BuiltInTables& b) {
  QuarterWave(b.shapes[0], [](int32_t i) { return std::pow(i / 2048.0, 4.0); });
  QuarterWave(b.shapes[1], [](int32_t i) { return double(float(i) / 2048.0f); });
  QuarterWave(b.shapes[2], [](int32_t i) { return std::pow(QuarterSine(i), 8.0); });
  QuarterWave(b.shapes[3], [](int32_t i) { return std::pow(QuarterSine(i), 4.0); });
  QuarterWave(b.shapes[4], [](int32_t i) { return QuarterSine(i) * QuarterSine(i); });
  QuarterWave(b.shapes[5], [](int32_t i) { return QuarterSine(i); });
  for (int32_t n = 0; n < N; ++n) {
    const double t = 2.0 * kPi * n / N;
    const double harmonics = 0.5 * std::sin(t) + 0.3 * std::sin(2 * t) + 0.1 * std::sin(4 * t);
    b.shapes[6][n] = float(harmonics);
    b.shapes[7][n] = float(harmonics + 0.05 * std::sin(8 * t) + 0.02 * std::sin(16 * t));
    b.shapes[8][n] = float(0.3 * std::sin(t) + 0.2 * std::sin(1.1 * t) + 0.2 * std::sin(1.2 * t) +
                           0.2 * std::sin(1.3 * t) + 0.1 * std::sin(1.4 * t));
  }
  // The ratios 1.1 to 1.4 do not complete whole periods in the table, so its ends would not meet.
  // Fading 1024 samples at each end, from factor 0 to 1, makes entries 0 and 8191 zero and the
  // loop joins without a jump.
  for (int32_t j = 0; j < 1024; ++j) {
    const double fade = j / 1023.0;
    b.shapes[8][j] = float(b.shapes[8][j] * fade);
    b.shapes[8][N - 1 - j] = float(b.shapes[8][N - 1 - j] * fade);
  }
  // Fractional powers are defined here because the quarter sine is never negative; QuarterWave
  // supplies the negative half by negation.
  QuarterWave(b.shapes[9], [](int32_t i) { return std::sqrt(QuarterSine(i)); });
  QuarterWave(b.shapes[10], [](int32_t i) { return std::pow(QuarterSine(i), 0.2); });
  float* rectangle = b.shapes[11];
  for (int32_t n = 0; n < N; ++n) rectangle[n] = n < N / 2 ? 1.0f : -1.0f;
  // Both edges of each half become 16-sample ramps in steps of 1/15, so the sign changes pass
  // through zero at entries 4095 and 4096 and at the wrap.
  for (int32_t j = 0; j < 16; ++j) {
    const float v = float(j / 15.0);
    rectangle[j] = rectangle[N / 2 - 1 - j] = v;
    rectangle[N / 2 + j] = rectangle[N - 1 - j] = -v;
  }
  // The first falls from 1 to 1/8192 and stays positive; the second crosses zero at n = 4096 and
  // ends just above -1.
  for (int32_t n = 0; n < N; ++n) {
    b.shapes[12][n] = float(1.0 - double(n) / N);
    b.shapes[13][n] = float(1.0 - double(n) / (N / 2));
  }
  // A fixed start and unsigned wraparound give the same noise on every run. Fifteen bits of the
  // state are scaled to -1..1: the first state, 2531011, gives 38 and so about -0.9977.
  uint32_t x = 0;
  for (int32_t n = 0; n < N; ++n) {
    x = x * 214013u + 2531011u;
    b.shapes[14][n] = float(((x >> 16) & 0x7FFF) * (2.0 / 32767.0) - 1.0);
  }
  // The remainder, 0 to 999999, maps to -1..0.999998; the first is 39906, giving -0.920188.
  uint32_t k = 0;
  for (int32_t n = 0; n < N; ++n) {
    const uint32_t u = k ^ 0xCCDD1122u;
    b.shapes[15][n] = float((u % 1000000u) * 2e-6 - 1.0);
    k += 0x4246859Au;
  }
}

double Frac(double y) { return y - std::floor(y); }

// The rows must differ, since reversing in place would overwrite entries still to be read.
void Mirror(float* dst, const float* src) {
  for (int32_t i = 0; i < C; ++i) dst[i] = src[C - 1 - i];
}

void BuildSteps(BuiltInTables& b) {
  auto fill = [&b](int32_t type, auto f) {
    // Dividing by 1023 rather than 1024 makes the last entry fall exactly on x = 1.
    for (int32_t i = 0; i < C; ++i) b.steps[type][i] = float(f(i, i / 1023.0));
  };
  fill(0, [](int32_t, double) { return 1.0; });
  fill(1, [](int32_t i, double) { return double(float(i) / 1023.0f); });
  fill(3, [](int32_t i, double) {
    const float x = float(i) / 1023.0f;
    return double(x * x);
  });
  fill(5, [](int32_t, double x) { return std::pow(x, 4.0); });
  fill(7, [](int32_t, double x) { return std::sqrt(x); });
  fill(9, [](int32_t, double x) { return std::pow(x, 0.25); });
  fill(11, [](int32_t, double x) { return 0.5 + 0.5 * std::sin(kPi * x - kPi / 2); });
  // The base is 0.5 at both ends, so this bump starts and ends at 1/256, not 0, and peaks near 1
  // in the middle.
  fill(13, [](int32_t, double x) { return std::pow(0.5 + 0.5 * std::cos(kPi * x - kPi / 2), 8.0); });
  fill(15, [](int32_t i, double) { return i < 512 ? 0.0 : 1.0; });
  fill(17, [](int32_t, double x) { return 1.0 - std::fabs(2.0 * x - 1.0); });
  // Type 17 is symmetric, so reversing it would change nothing; its partner is the complement
  // instead, as is 20 for 19.
  for (int32_t i = 0; i < C; ++i) b.steps[18][i] = 1.0f - b.steps[17][i];
  fill(19, [](int32_t, double x) { return 0.5 + 0.5 * std::sin(2 * kPi * x - kPi / 2); });
  for (int32_t i = 0; i < C; ++i) b.steps[20][i] = float(1.0 - b.steps[19][i]);
  // The exponents are reciprocals: 1.6 sags below the straight line and 0.625 bulges above it.
  const double exponents[2] = {1.6, 0.625};
  for (int32_t set = 0; set < 2; ++set) {
    const double e = exponents[set];
    const int32_t first = 21 + 4 * set;
    fill(first, [e](int32_t, double x) { return std::pow(x, e); });
    // Types first + 1 to first + 3 repeat the curve 2 to 4 times, each tooth higher than the last.
    // With n = 2 the first tooth peaks near 0.9. At x = 1 Frac gives 0, so these curves end at 0.
    for (int32_t n = 2; n <= 4; ++n)
      fill(first + n - 1, [e, n](int32_t, double x) { return std::pow(Frac(n * x), e) * (0.8 + 0.2 * x); });
  }
  // Mirrors come last because they copy finished rows: 1 to 15 go to the even types 2 to 16, and
  // 21 to 28 go to 29 to 36.
  for (int32_t m : {1, 3, 5, 7, 9, 11, 13, 15}) Mirror(b.steps[m + 1], b.steps[m]);
  for (int32_t i = 0; i < 8; ++i) Mirror(b.steps[29 + i], b.steps[21 + i]);
}

bool WriteArray(FILE* out, const char* name, const float* values, int32_t rows, int32_t length) {
  // The extern declaration comes first because a const array at namespace scope would otherwise
  // have internal linkage and be invisible to other source files.
  if (std::fprintf(out, "extern const float %s[%d][%d];\nalignas(64) const float %s[%d][%d] = {\n", name, rows, length,
                   name, rows, length) < 0)
    return false;
  for (int32_t r = 0; r < rows; ++r) {
    std::fputs("{", out);
    for (int32_t i = 0; i < length; ++i) {
      if (std::fprintf(out, "%a,%s", double(values[r * length + i]), i % 8 == 7 ? "\n" : "") < 0) return false;
    }
    std::fputs("},\n", out);
  }
  return std::fputs("};\n", out) >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vellisant-shape-tables OUT.cpp\n");
    return 2;
  }
  // The tables take 675840 bytes, so they live on the heap rather than the stack.
  auto tables = std::make_unique<BuiltInTables>();
  BuildShapes(*tables);
  BuildSteps(*tables);
  FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) return 1;
  // The sizes in this text are literals; a change to the constants above must be repeated here.
  bool written =
      std::fputs(
          "// Generated by vellisant-shape-tables: the signal generator's built-in\n"
          "// shapes and step curves.\n"
          "#include \"shapes/generator/MSignalGenerator.h\"\n"
          "static_assert(MSignalGenerator::kShapeCount == 16 && MSignalGenerator::kTableLength == 8192);\n"
          "static_assert(MSignalGenerator::kStepTypeCount == 37 && MSignalGenerator::kStepCurveLength == 1024);\n"
          "namespace signal_generator_tables {\n",
          out) >= 0;
  written = written && WriteArray(out, "kShapes", &tables->shapes[0][0], kShapeCount, N);
  written = written && WriteArray(out, "kStepCurves", &tables->steps[0][0], kStepTypeCount, C);
  written = written && std::fputs("}  // namespace signal_generator_tables\n", out) >= 0;
  // fclose runs even after a failed write, and its result counts because buffered data may only
  // reach the disk then.
  return std::fclose(out) == 0 && written ? 0 : 1;
}
