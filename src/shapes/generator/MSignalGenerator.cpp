#include "shapes/generator/MSignalGenerator.h"

#include "dsp/filters/BlockOperations.h"
#include "dsp/kernels/VectorKernels.h"
#include "foundation/MException.h"
#include "foundation/threads/MRandom.h"
#include "foundation/threads/MRelaxedAtomic.h"
#include "platform/dsp/vector_ops.h"
#include "presets/MPresetIds.h"
#include "presets/MPresetUserInterface.h"
#include "shapes/generator/MSignalGeneratorRebuilder.h"
#include "streams/xml/MXMLItem.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

namespace platform = vellisant::platform;

namespace {

constexpr int32_t N = MSignalGenerator::kTableLength;
constexpr int32_t kMask = N - 1;
constexpr int32_t kOrder = 13;  // log2 of the table length
constexpr double kPi = 3.14159265358979323846;
constexpr double kFull = 0.99999;   // a depth at or above replaces the layers below
constexpr double kPresent = 1e-5;   // a depth below leaves its layer out
constexpr double kNonZero = 1e-50;  // operation values below are off

bool IsSet(double value) { return std::fabs(value) >= kNonZero; }

// Linear interpolation in a periodic table at source position y (points).
// Positions far outside any sensible range, or not numbers, read point 0.
inline float ReadPeriodic(const float* table, double y) {
  if (!(y > -1e9 && y < 1e9)) y = 0.0;
  const int64_t i = int64_t(y);  // truncation, as the conversion does it
  const double f = y - double(i);
  return float((1.0 - f) * table[i & kMask] + f * table[(i + 1) & kMask]);
}

// The shape compressed h times into the period, added with weight a. The
// two tables are distinct, which lets the loops run without reloading.
void AddCompressed(float* __restrict w, const float* __restrict s, int32_t h, float a) {
  for (int32_t j = 0; j < N; ++j) w[j] += a * s[(j * h) & kMask];
}
// The same shifted by start + f points. The compressed shape repeats every
// N / g points, g the largest power of two in h: each value of one period is
// computed once (into v, N / g values) and added to every repeat.
void AddCompressedShifted(float* __restrict w, const float* __restrict s, float* __restrict v, int32_t h, int32_t start,
                          double f, double amount) {
  const int32_t period = N / (h & -h);
  for (int32_t j = 0; j < period; ++j) {
    const int32_t i = start + j * h;
    v[j] = float(amount * ((1.0 - f) * s[i & kMask] + f * s[(i + 1) & kMask]));
  }
  for (int32_t r = 0; r < N; r += period) {
    float* out = w + r;
    for (int32_t j = 0; j < period; ++j) out[j] += v[j];
  }
}

using Point = MEnvelope::Point;

void SetUpDefaultEnvelope(MEnvelope& e) {
  e.MinX = 0.0;
  e.MaxX = 1.0;
  e.MinY = -1.0;
  e.MaxY = 1.0;
  e.AddEndPoints(0.0, 0.0);
  for (Point* p : e.points) p->Flags |= Point::kFixedY;
  Point inner;
  inner.Type = MEnvelope::kMode2;
  inner.SmoothingType = 0;
  inner.Flags = Point::kLockSides | Point::kProportional;
  inner.x = 0.25;
  inner.y = 1.0;
  e.points.InsertAt(1, new Point(inner));
  inner.x = 0.75;
  inner.y = -1.0;
  e.points.InsertAt(2, new Point(inner));
}

}  // namespace

MSignalGenerator::Transformations::Transformations() {
  Transform.MinX = 0.0;
  Transform.MaxX = 1.0;
  Transform.MinY = 0.0;
  Transform.MaxY = 1.0;
  Transform.AddEndPoints(0.0, 1.0);
  AmplitudeTransform.MinX = -1.0;
  AmplitudeTransform.MaxX = 1.0;
  AmplitudeTransform.MinY = -1.0;
  AmplitudeTransform.MaxY = 1.0;
  AmplitudeTransform.AddEndPoints(-1.0, 1.0);
}

void MSignalGenerator::Transformations::ResetValues() noexcept {
  Phase = Skew = FullSkew = Halve = 0.0;
  std::fill(std::begin(Harmonic), std::end(Harmonic), 0.0);
  std::fill(std::begin(HarmonicPhase), std::end(HarmonicPhase), 0.0);
  TransformEnable = 0;
  AmplitudeTransformEnable = 0;
}

MSignalGenerator::CustomSample::CustomSample() {
  std::fill(std::begin(Magnitudes), std::end(Magnitudes), 0.0f);
  std::fill(std::begin(Phases), std::end(Phases), 0.0f);
  Magnitudes[0] = 1.0f;
}

// --- construction and copies ---------------------------------------------------

namespace {

// Zeroed storage for one generator's tables (all floats).
vellisant::platform::zeroed_floats TablesStorage(std::size_t bytes) {
  return vellisant::platform::zeroed_floats(bytes / sizeof(float));
}

}  // namespace

void MSignalGenerator::BindTables() {
  buffers_[0] = tables_->wave;
  buffers_[1] = tables_->other;
  waveTable_ = tables_->wave;
  customTable_ = tables_->custom;
}

MSignalGenerator::MSignalGenerator()
    : LockTarget(&GeneratorLock),
      tablesStorage_(TablesStorage(sizeof(Tables))),
      tables_(std::launder(reinterpret_cast<Tables*>(tablesStorage_.get()))) {
  InitializeTables();
  MSignalGeneratorRebuilder::Start();
  BindTables();
  ShapePosition = GetDefaultShapePosition();
  SetUpDefaultEnvelope(Envelope);
  for (int32_t k = 0; k < kMaxSteps; ++k) {
    Item[k] = (k & 1) == 0 ? 1.0f : -1.0f;
    Types[k] = 0;
  }
  // Everything a rebuild may need, made now so that rebuilds never allocate.
  SmoothingKernel.Reserve(kMaxSmoothingHalfWidth, N);
  SmoothingKernel.SetWidth(1.0);
  PrepareHarmonicsFFT();
  ReserveComputer();
  PresetManager.SetId(MPresetIds::kSignalGenerator);
  PresetManager.SetOwner(this);
  Reset();
  PlayBuiltTable();
}

MSignalGenerator::MSignalGenerator(const MSignalGenerator& other) : MSignalGenerator(StagingTag{}) {
  CopySettingsFrom(other);
  PlayBuiltTable();
}

MSignalGenerator::MSignalGenerator(const MSignalGenerator& other, MSynchronizer* lock)
    : MSignalGenerator(StagingTag{}) {
  // The pages the copy writes, backed now rather than under the lock.
  constexpr std::size_t from = offsetof(Tables, work);
  constexpr std::size_t to = offsetof(Tables, gap4);
  std::memset(reinterpret_cast<char*>(tables_) + from, 0, to - from);
  std::fill(std::begin(tables_->wave), std::end(tables_->wave), 0.0f);
  std::fill(std::begin(tables_->other), std::end(tables_->other), 0.0f);
  SmoothingKernel.Reserve(kMaxSmoothingHalfWidth, N);
  PrepareHarmonicsFFT();
  {
    MLockGuard guard(lock);
    CopySettingsFrom(other);
  }
  PlayBuiltTable();
}

MSignalGenerator::MSignalGenerator(StagingTag)
    : LockTarget(&GeneratorLock),
      tablesStorage_(TablesStorage(sizeof(Tables))),
      tables_(std::launder(reinterpret_cast<Tables*>(tablesStorage_.get()))) {
  BindTables();
  PresetManager.SetId(MPresetIds::kSignalGenerator);
  PresetManager.SetOwner(this);
}

std::unique_ptr<MSignalGenerator> MSignalGenerator::MakeStaging() {
  return std::unique_ptr<MSignalGenerator>(new MSignalGenerator(StagingTag{}));
}

MSignalGenerator& MSignalGenerator::operator=(const MSignalGenerator& other) {
  if (this != &other) CopySettingsFrom(other);
  return *this;
}

// Not before the worker can no longer reach this generator.
MSignalGenerator::~MSignalGenerator() { MSignalGeneratorRebuilder::Forget(*this); }

namespace {

// The fields host automation writes on any thread without a lock: read and
// written whole.
template <class T>
void CopyWhole(T& to, const T& from) noexcept {
  StoreWhole(to, LoadWhole(from));
}
template <class T, std::size_t M>
void CopyWhole(T (&to)[M], const T (&from)[M]) noexcept {
  for (std::size_t i = 0; i < M; ++i) CopyWhole(to[i], from[i]);
}

}  // namespace

void MSignalGenerator::CopyValuesFrom(const MSignalGenerator& other) {
  CopyPlainValuesFrom(other);
  SmoothingKernel = other.SmoothingKernel;
  SmoothingKernel.Reserve(kMaxSmoothingHalfWidth, N);
  PrepareHarmonicsFFT();
  ReserveComputer();
}

void MSignalGenerator::CopyPlainValuesFrom(const MSignalGenerator& other) {
  PeriodRatio = other.PeriodRatio;
  LookupScale = other.LookupScale;
  ShapeFraction = other.ShapeFraction;
  Mode = other.Mode;
  CopyWhole(ShapePosition, other.ShapePosition);
  RatioNumerator = other.RatioNumerator;
  RatioDenominator = other.RatioDenominator;
  Envelope = other.Envelope;
  CopyWhole(EnvelopeDepth, other.EnvelopeDepth);
  CustomSampleEnabled = other.CustomSampleEnabled;
  Depth = other.Depth;
  CopyWhole(Smoothness, other.Smoothness);
  CopyWhole(Item, other.Item);
  StepItemCount = other.StepItemCount;
  CopyWhole(Types, other.Types);
  StepBaseLowest = other.StepBaseLowest;
  CopyWhole(StepDepth, other.StepDepth);

  Transformations& op = Operations;
  const Transformations& from = other.Operations;
  CopyWhole(op.Phase, from.Phase);
  CopyWhole(op.Skew, from.Skew);
  CopyWhole(op.FullSkew, from.FullSkew);
  CopyWhole(op.Halve, from.Halve);
  CopyWhole(op.Harmonic, from.Harmonic);
  CopyWhole(op.HarmonicPhase, from.HarmonicPhase);
  op.TransformEnable = from.TransformEnable;
  op.AmplitudeTransformEnable = from.AmplitudeTransformEnable;
  op.Transform = from.Transform;
  op.AmplitudeTransform = from.AmplitudeTransform;

  CustomSample& h = Harmonics;
  const CustomSample& hf = other.Harmonics;
  h.Count = hf.Count;
  CopyWhole(h.Magnitudes, hf.Magnitudes);
  CopyWhole(h.Phases, hf.Phases);
  CopyWhole(h.Harmonicity, hf.Harmonicity);
  CopyWhole(h.Slope, hf.Slope);
  CopyWhole(h.Fullness, hf.Fullness);
  CopyWhole(h.FundamentalMinimum, hf.FundamentalMinimum);
  h.Seed = hf.Seed;
  CopyWhole(h.SampleRatio, hf.SampleRatio);
  h.SamplePosition = hf.SamplePosition;
  h.SampleFilePath = hf.SampleFilePath;
  h.SampleData = hf.SampleData;
  h.PeriodData = hf.PeriodData;
  h.AnalysisMessage = hf.AnalysisMessage;
  CopyWhole(h.PostProcessSharpen, hf.PostProcessSharpen);
  CopyWhole(h.PostProcessNoise, hf.PostProcessNoise);
  CopyWhole(h.PostProcessClean, hf.PostProcessClean);
  CopyWhole(h.PostProcessCompress, hf.PostProcessCompress);
  CopyWhole(h.PostProcessHarmonize, hf.PostProcessHarmonize);
}

void MSignalGenerator::TakeSettingsFrom(const MSignalGenerator& other) {
  CopyPlainValuesFrom(other);
  SmoothingKernel.CopyTapsFrom(other.SmoothingKernel);
  RecalculatePending.store(other.RecalculatePending.load());
  AnalysisPending.store(other.AnalysisPending.load());
  AnalysisAskedAt.store(LevelWrites.load());
}

void MSignalGenerator::AdoptLoad(const MSignalGenerator& staged) {
  // Only a Normal load with the custom layer on has read a custom period;
  // the other tables of the staged generator are its build's work.
  if (staged.Mode == kModeNormal && staged.CustomSampleEnabled != 0)
    std::memcpy(customTable_, staged.customTable_, sizeof(float) * N);
  CopyPlainValuesFrom(staged);
  SmoothingKernel.CopyTapsFrom(staged.SmoothingKernel);
  ReserveComputer();
  PublishTableOf(staged);
}

bool MSignalGenerator::HasNothingPending() const noexcept {
  return !RecalculatePending.load(std::memory_order_acquire) && !AnalysisPending.load(std::memory_order_acquire) &&
         snapshots_ == published_;
}

void MSignalGenerator::RepeatLoad() {
  if (Mode == kModeHarmonics) NoteLevelWrite();
  if (Mode == kModeNormal && IsSet(Smoothness))
    SmoothingKernel.SetWidth(std::clamp(Smoothness, 0.0, 1.0) * kMaxSmoothingHalfWidth);
}

void MSignalGenerator::CopySettingsFrom(const MSignalGenerator& other) {
  // The rebuild's tables and the custom period; the published tables are
  // not overwritten while the audio thread may play one of them.
  constexpr std::size_t from = offsetof(Tables, work);
  constexpr std::size_t to = offsetof(Tables, gap4);
  std::memcpy(reinterpret_cast<char*>(tables_) + from, reinterpret_cast<const char*>(other.tables_) + from, to - from);
  CopyValuesFrom(other);
  PublishTableOf(other);
}

void MSignalGenerator::PublishTableOf(const MSignalGenerator& other) noexcept {
  float* target = BeginPublication();
  std::memcpy(target, other.waveTable_, sizeof(float) * (N + 1));
  EndPublication(other.scales_[other.built_]);
  // Rebuilds of settings copied before are older than this table.
  published_ = ++snapshots_;
  RecalculatePending.store(other.RecalculatePending.load());
  AnalysisPending.store(other.AnalysisPending.load());
  AnalysisAskedAt.store(LevelWrites.load());
}

// --- publication ------------------------------------------------------------------

float* MSignalGenerator::BeginPublication() noexcept {
  // The audio thread swaps only a finished buffer: once the state says
  // "building", the played index stays until EndPublication.
  // An announced table not taken yet stays announced when replaced.
  uint32_t word = publication_.load(std::memory_order_acquire);
  while (!publication_.compare_exchange_weak(word, (word & kKept) | kBuilding, std::memory_order_acq_rel,
                                             std::memory_order_acquire)) {
  }
  built_ = int32_t(1u - (word & 1u));
  waveTable_ = buffers_[built_];
  return waveTable_;
}

void MSignalGenerator::EndPublication(double lookupScale, bool announced, bool deferred) noexcept {
  scales_[built_] = lookupScale;
  const uint32_t kept = publication_.load(std::memory_order_relaxed) & kKept;
  publication_.store(kept | kReady | (announced ? kAnnounced : 0u) | (deferred ? kDeferred : 0u),
                     std::memory_order_release);
}

void MSignalGenerator::PlayBuiltTable() noexcept { publication_.store(uint32_t(built_), std::memory_order_release); }

bool MSignalGenerator::TakePublished() noexcept {
  uint32_t word = publication_.load(std::memory_order_acquire);
  bool taken = false;
  if ((word & kStates) == kReady &&
      publication_.compare_exchange_strong(word, (1u - (word & 1u)) | kIdle, std::memory_order_acq_rel,
                                           std::memory_order_acquire)) {
    taken = (word & kAnnounced) != 0;
  }
  if (RecalculatePending.load(std::memory_order_acquire) && !queued_.load(std::memory_order_acquire)) RequestRebuild();
  return taken;
}

bool MSignalGenerator::RequestRebuild() noexcept { return MSignalGeneratorRebuilder::Request(*this); }

bool MSignalGenerator::RebuildPending(bool wait) { return MSignalGeneratorRebuilder::Rebuild(*this, wait); }

void MSignalGenerator::ReserveComputer() {
  computer_.Reserve(std::max(
      {Envelope.GetPointCount(), Operations.Transform.GetPointCount(), Operations.AmplitudeTransform.GetPointCount()}));
}

bool MSignalGenerator::PrepareHarmonicsFFT() { return Harmonics.HarmonicsFFT.Prepare(kOrder); }

// --- defaults and recalculation --------------------------------------------------

void MSignalGenerator::Reset() {
  Mode = kModeNormal;
  StepBaseLowest = 1;
  CustomSample& h = Harmonics;
  h.Count = 32;
  EnvelopeDepth = 0.0;
  StepDepth = 0.0;
  CustomSampleEnabled = 0;
  Depth = 0.0;
  Smoothness = 0.0;
  std::fill(std::begin(h.Magnitudes), std::end(h.Magnitudes), 0.0f);
  h.Magnitudes[0] = 1.0f;
  std::fill(std::begin(h.Phases), std::end(h.Phases), 0.0f);
  h.Slope = -0.5;
  h.Harmonicity = 0.5;
  h.Fullness = 0.5;
  h.FundamentalMinimum = 0.75;
  h.Seed = MRandom::NewSeed();
  h.PostProcessSharpen = h.PostProcessNoise = h.PostProcessClean = 0.0;
  h.PostProcessCompress = h.PostProcessHarmonize = 0.0;
  h.SampleRatio = 1.0;
  h.SamplePosition = 0.2;
  Operations.ResetValues();
  Recalculate();
}

void MSignalGenerator::Recalculate() {
  MLockGuard guard(LockTarget);
  RecalculateLocked();
}

void MSignalGenerator::Settle() {
  MLockGuard guard(LockTarget);
  // A copy taken by a rebuild not published yet counts as pending: the
  // table built here is newer, and the rebuild's result is dropped.
  const bool pending = RecalculatePending.load(std::memory_order_acquire) || snapshots_ > published_;
  if (pending) {
    // From a copy, as a rebuild: automation may write the values meanwhile.
    RecalculatePending.store(true, std::memory_order_release);
    RebuildPending(true);
  }
  const uint32_t word = publication_.load(std::memory_order_acquire);
  if ((word & kStates) == kReady && (pending || (word & kDeferred) != 0))
    publication_.store((1u - (word & 1u)) | kIdle, std::memory_order_release);
}

void MSignalGenerator::RecalculateLocked(bool announced) {
  const float* previous = waveTable_;
  float* wave = BeginPublication();
  if (Mode == kModeNormal) {
    BuildNormal();
  } else if (Mode == kModeHarmonics) {
    BuildHarmonics();
  } else {
    // No mode to build: the table stays as it was.
    std::memcpy(wave, previous, sizeof(float) * N);
  }
  // No setting, file or sample may hand the audio path a value that is not
  // a number.
  for (int32_t j = 0; j < N; ++j) {
    if (!std::isfinite(wave[j])) wave[j] = 0.0f;
  }
  wave[N] = wave[0];
  PeriodRatio = RatioDenominator / RatioNumerator;
  LookupScale = (RatioNumerator / RatioDenominator) * double(N);
  if (!std::isfinite(LookupScale)) LookupScale = double(N);
  EndPublication(LookupScale, announced);
  published_ = ++snapshots_;
}

void MSignalGenerator::RenderEnvelope(const MEnvelope& envelope, float* out, double step) {
  try {
    computer_.SetEnvelope(envelope);
  } catch (const MException&) {
    // An envelope the computer refuses renders as silence.
    computer_.Clear();
  }
  computer_.ComputeBlockFloat(out, 0.0, step, N);
}

void MSignalGenerator::BlendShapes(float* out) const noexcept {
  const int32_t lower = ShapePosition >= double(kShapeCount - 1) ? kShapeCount - 2 : int32_t(ShapePosition);
  MixFloats(out, GetBuiltInShape(lower), float(1.0 - ShapeFraction), GetBuiltInShape(lower + 1), float(ShapeFraction),
            N);
}

void MSignalGenerator::ClampShapePosition() noexcept {
  const double maxPosition = double(kShapeCount - 1);
  if (!(ShapePosition >= 0.0)) ShapePosition = 0.0;
  if (ShapePosition > maxPosition) ShapePosition = maxPosition;
  ShapeFraction = ShapePosition >= maxPosition ? 1.0 : ShapePosition - std::trunc(ShapePosition);
}

void MSignalGenerator::BuildNormal() {
  Tables& t = *tables_;
  ClampShapePosition();

  const bool envelopeFull = EnvelopeDepth >= kFull;
  const bool envelopePresent = EnvelopeDepth >= kPresent;
  const bool stepsFull = StepDepth >= kFull;
  const bool stepsPresent = StepDepth >= kPresent;
  if (CustomSampleEnabled == 0) Depth = 0.0;
  const bool customFull = Depth >= kFull;
  const bool customPresent = Depth >= kPresent;
  const double step = 1.0 / double(N);

  auto blend = [](float* w, const float* layer, double d) { MixFloats(w, w, float(1.0 - d), layer, float(d), N); };

  if (customFull) {
    platform::copy_f32(t.work, t.custom, N);
    ApplyOperations();
    return;
  }
  if (stepsPresent) {
    float* target = stepsFull && !customPresent ? t.work : t.layer;
    // No steps make a silent layer, not what an earlier build left there.
    if (StepItemCount <= 0) platform::zero_f32(target, N);
    RenderSteps(target, StepDepth);
  }
  if (stepsFull && !customPresent) {
    ApplyOperations();
    return;
  }
  if (envelopeFull && !stepsPresent && !customPresent) {
    RenderEnvelope(Envelope, t.work, step);
    ApplyOperations();
    return;
  }
  if (!envelopePresent && !stepsPresent && !customPresent) {
    BlendShapes(t.work);
    ApplyOperations();
    return;
  }
  if (envelopeFull) {
    if (!customPresent) {
      platform::copy_f32(t.work, t.layer, N);
      RenderEnvelope(Envelope, t.layer, step);
      AddScaledFloats(t.work, t.layer, N, float(1.0 - StepDepth));
      ApplyOperations();
      return;
    }
  } else if (!stepsFull) {
    BlendShapes(t.work);
  }
  // Under a full layer there is nothing: the blends below must not mix in
  // what an earlier build left in the work table.
  if (envelopeFull || stepsFull) platform::zero_f32(t.work, N);
  if (envelopePresent && !stepsFull) {
    RenderEnvelope(Envelope, t.scratch, step);
    blend(t.work, t.scratch, EnvelopeDepth);
  }
  if (stepsPresent) blend(t.work, t.layer, StepDepth);
  if (customPresent) blend(t.work, t.custom, Depth);
  ApplyOperations();
}

namespace {

// The steps of ApplyOperations: each transforms the work table w in place,
// with s as scratch.
void ShiftWavePhase(float* w, float* s, double phase) {
  const double shift = std::floor(phase * N + 0.5);
  if (shift > -N && shift < N) {
    int32_t n = int32_t(shift);
    if (n < 0) n += N;
    if (n >= 1 && n <= N - 1) {
      platform::copy_f32(s, w, N);
      for (int32_t j = 0; j < N; ++j) w[j] = s[(j - n) & kMask];
    }
  }
}

void SkewWave(float* w, float* s, double skew) {
  platform::copy_f32(s, w, N);
  const double a = std::pow(3.0, skew);
  const double c3 = 2.0 * a - 2.0;
  const double c2 = 3.0 - 3.0 * a;
  for (int32_t j = 0; j < N; ++j) {
    const double x = j / double(N - 1);
    const double y = double(float(((c3 * x + c2) * x + a) * x)) * (N - 1);
    w[j] = ReadPeriodic(s, y);
  }
}

// The logarithms of the full skew's positions x = j / (N - 1) and of 1 - x,
// the same for every rebuild: made once, so that a power costs one exp.
struct SkewLogarithms {
  SkewLogarithms() {
    for (int32_t j = 0; j < N; ++j) {
      const double x = j / double(N - 1);
      of[j] = x > 0.0 ? std::log(x) : 0.0;
      ofRest[j] = 1.0 - x > 0.0 ? std::log(1.0 - x) : 0.0;
    }
  }
  double of[N];
  double ofRest[N];
};

const SkewLogarithms& FullSkewLogarithms() {
  static const SkewLogarithms logarithms;
  return logarithms;
}

void FullSkewWave(float* w, float* s, double fullSkew) {
  platform::copy_f32(s, w, N);
  const double e = std::pow(10.0, std::fabs(fullSkew));
  const bool positive = fullSkew > 0.0;
  const SkewLogarithms& logarithms = FullSkewLogarithms();
  // b^e for b in [0, 1] and e > 0 as exp(e log b), which costs far less
  // than the general power function, log b from the table.
  auto power = [e](double b, double logarithm) { return b > 0.0 ? std::exp(e * logarithm) : 0.0; };
  for (int32_t j = 0; j < N; ++j) {
    const double x = j / double(N - 1);
    const double y = (positive ? power(x, logarithms.of[j]) : 1.0 - power(1.0 - x, logarithms.ofRest[j])) * (N - 1);
    w[j] = ReadPeriodic(s, y);
  }
}

void HalveWave(float* w, float* s, double halve) {
  // The middle moves from 2 to 8190 points over Halve -1 to 1.
  const double amount = std::clamp(halve, -1.0, 1.0);
  const int32_t n = N / 2 - int32_t(std::trunc(amount * -4094.0));
  if (n != N / 2) {
    platform::copy_f32(s, w, N);
    ResampleBlockLinear(w, n, s, N / 2);
    ResampleBlockLinear(w + n, N - n, s + N / 2, N / 2);
  }
}

// v: room for one period of a compressed shape.
void AddWaveHarmonics(float* w, float* s, float* v, const MSignalGenerator::Transformations& op) {
  bool anyHarmonic = false;
  for (double amount : op.Harmonic) anyHarmonic = anyHarmonic || IsSet(amount);
  if (anyHarmonic) {
    platform::copy_f32(s, w, N);
    for (int32_t h = 2; h <= 8; ++h) {
      const double amount = op.Harmonic[h - 2];
      if (!IsSet(amount)) continue;
      const float a = float(amount);
      double p = std::fmod(op.HarmonicPhase[h - 2], 1.0);
      if (!std::isfinite(p)) p = 0.0;
      if (p == 0.0) {
        AddCompressed(w, s, h, a);
      } else {
        const double position = p * N;
        const int32_t start = int32_t(position);
        AddCompressedShifted(w, s, v, h, start, position - start, amount);
      }
    }
  }
}

}  // namespace

void MSignalGenerator::ApplyOperations() {
  Tables& t = *tables_;
  float* w = t.work;
  float* s = t.scratch;
  const Transformations& op = Operations;

  if (IsSet(op.Phase)) ShiftWavePhase(w, s, op.Phase);
  if (IsSet(op.Skew)) SkewWave(w, s, op.Skew);
  if (IsSet(op.FullSkew)) FullSkewWave(w, s, op.FullSkew);
  if (IsSet(op.Halve)) HalveWave(w, s, op.Halve);
  AddWaveHarmonics(w, s, t.layer, op);

  if (op.TransformEnable != 0) {
    platform::copy_f32(s, w, N);
    RenderEnvelope(op.Transform, t.layer, 1.0 / double(N - 1));
    // The source position spans the same 8191 intervals as the output, so
    // the identity reproduces every point, the last one included.
    for (int32_t j = 0; j < N; ++j) w[j] = ReadPeriodic(s, double(t.layer[j]) * (N - 1));
  }

  if (IsSet(Smoothness)) {
    const double width = std::clamp(Smoothness, 0.0, 1.0) * kMaxSmoothingHalfWidth;
    SmoothingKernel.SetWidth(width);
    SmoothingKernel.ConvolveCircular(w, w, N, true);
  }

  float peak = AbsMaxFloats(w, N);
  if (!(peak >= 0.1f)) peak = 0.1f;
  ScaleVector(waveTable_, w, N, 1.0f / peak);

  if (op.AmplitudeTransformEnable != 0) {
    try {
      computer_.SetEnvelope(op.AmplitudeTransform);
    } catch (const MException&) {
      computer_.Clear();
    }
    for (int32_t j = 0; j < N; ++j) {
      const float v = waveTable_[j];
      waveTable_[j] = std::isfinite(v) ? float(computer_.GetValueAt(v)) : 0.0f;
    }
  }
}

void MSignalGenerator::BuildHarmonics() {
  float* wave = waveTable_;
  platform::zero_f32(wave, N);
  const CustomSample& h = Harmonics;
  const int32_t m = std::clamp(h.Count, 0, kHarmonicCount);
  for (int32_t k = 0; k < m; ++k) {
    const float angle = 6.2831855f * h.Phases[k];
    const float amplitude = h.Magnitudes[k] * h.Magnitudes[k];
    wave[2 + 2 * k] = amplitude * std::sin(angle);
    wave[3 + 2 * k] = -(amplitude * std::cos(angle));
  }
  if (!PrepareHarmonicsFFT()) return;
  Harmonics.HarmonicsFFT.InverseScaled(wave);
  const float peak = AbsMaxFloats(wave, N);
  if (peak > 1e-10f) ScaleFloats(wave, N, 1.0f / peak);
}

void MSignalGenerator::ConvertToHarmonics(const float* table) {
  MLockGuard guard(LockTarget);
  Tables& t = *tables_;
  std::memmove(t.work, table, sizeof(float) * N);
  if (!PrepareHarmonicsFFT()) return;
  Harmonics.HarmonicsFFT.Forward(t.work);
  platform::add_constant_inplace_f32(t.work, 1e-15f, N);
  float* magnitudes = t.scratch;
  float* phases = t.layer;
  platform::magnitude_complex_f32(magnitudes, t.work + 2, kHarmonicCount);
  platform::phase_complex_f32(phases, t.work + 2, kHarmonicCount);
  platform::sqrt_inplace_f32(magnitudes, kHarmonicCount);
  NormalizeToUnitRange(magnitudes, magnitudes, kHarmonicCount);
  for (int32_t k = 0; k < kHarmonicCount; ++k) {
    const float v = std::isfinite(magnitudes[k]) ? magnitudes[k] : 0.0f;
    Harmonics.Magnitudes[k] = v;
    double phase = 0.0;
    if (v > 0.001f) {
      phase = std::fmod(double(phases[k]) + kPi / 2 + 2 * kPi, 2 * kPi) / (2 * kPi);
      if (phase >= 0.99999 || !std::isfinite(phase)) phase = 0.0;
    }
    Harmonics.Phases[k] = float(phase);
  }
  Mode = kModeHarmonics;
  Recalculate();
}

bool MPresetKind<MSignalGenerator>::Load(MPresetManagerT<MSignalGenerator>& manager, MXMLItem& plain) {
  MSignalGenerator* generator = manager.GetOwner();
  if (generator == nullptr) return false;
  generator->Load(plain);
  return true;
}

bool MPresetKind<MSignalGenerator>::Store(MPresetManagerT<MSignalGenerator>& manager, MXMLItem& preset) {
  MSignalGenerator* generator = manager.GetOwner();
  return generator != nullptr && AskNewPresetName(preset, 0, nullptr, false) && generator->Save(preset);
}

bool MPresetKind<MSignalGenerator>::Resave(MPresetManagerT<MSignalGenerator>& manager, MXMLItem& preset, uint32_t) {
  MSignalGenerator* generator = manager.GetOwner();
  return generator != nullptr && generator->Save(preset);
}

namespace {

const char* const kMSignalGeneratorModeNames[] = {
    "Normal",
    "Harmonics",
};

constexpr MEnumTable kMSignalGeneratorModeTable = {.names = kMSignalGeneratorModeNames,
                                                   .nameCount = 2,
                                                   .count = 2,
                                                   .emptyValue = 0,
                                                   .missValue = 0,
                                                   .missError = nullptr};

uint32_t gMSignalGeneratorModeStorage[2 * 2];
constinit MEnumNameHash gMSignalGeneratorModeNames(kMSignalGeneratorModeTable, gMSignalGeneratorModeStorage);

}  // namespace

const MEnumNameHash& MEnumDeclaration<MSignalGeneratorMode>::Names() noexcept { return gMSignalGeneratorModeNames; }
