#pragma once
// One period of a periodic control shape as an 8192-point wave table: the
// shape of the flanger and of every modulator in its signal mode.
//
// Normal mode stacks layers (a blend of two neighbouring built-in shapes,
// the drawn shape envelope, a step sequence, a custom sample), each over
// the ones below with its own depth, and passes the result through phase,
// skew, full skew, halve, added harmonics, a drawn time transform,
// smoothing, peak normalisation and a drawn amplitude transform. Harmonics
// mode sums up to 256 sine harmonics through an inverse FFT.
//
// Threads and hand-over:
// - Rebuilds never run on the audio thread. A rebuild writes the table the
//   audio thread does not play and publishes it; the audio thread takes the
//   published table at the start of its next block (RecalculateIfNeeded) and
//   plays the previous one until then. Swapping is one exchange of a word;
//   nothing waits and nothing is copied on the audio thread.
// - Readers on the audio thread use GetPlayedTable, GetPlayedLookupScale
//   and LookupPlayed8192. LookupTable, LookupTable8192, ValueAt and
//   GetWaveTable read the table last built, for the threads that build.
// - The settings that host automation writes (the fields the parameter
//   wrappers store through atomic_ref) may change on any thread, the audio
//   thread included, without a lock: the writer sets RecalculatePending
//   after the store. A rebuild of a pending change (RebuildPending, or the
//   worker of MSignalGeneratorRebuilder that RequestRebuild wakes) copies
//   the settings under LockTarget, builds the copy outside it and publishes
//   under it again, so a change that arrives meanwhile leaves the flag set
//   for one more rebuild. The audio thread asks the worker for a flag that
//   nobody has taken up.
// - Every other setting is written under LockTarget. Recalculate rebuilds
//   in place under it (editors' own copies, loads, set-up).
// - Rebuilds allocate nothing once the generator exists: every buffer, the
//   FFTs and the smoothing kernel are made at construction (or by the copy
//   or load that brought a larger envelope). The sample analysis that
//   AnalysisPending requests is the exception: it builds a pitch detector
//   and may size PeriodData.
// - Save, Load, SetCustomSample and AnalyzeCustomSample take no lock:
//   callers whose generator others also use hold LockTarget around them.
//
// The large tables live on the heap; copies are deep.

#include "dsp/audiofiles/MAudioData.h"
#include "dsp/filters/MRealFFT.h"
#include "foundation/MEnumNameHash.h"
#include "foundation/MString.h"
#include "foundation/threads/MLock.h"
#include "platform/dsp/zeroed_floats.h"
#include "presets/MPresetBase.h"
#include "presets/MPresetManagerT.h"
#include "shapes/envelope/MEnvelope.h"
#include "shapes/envelope/MEnvelopeComputer.h"
#include "shapes/generator/MGaussianKernel.h"

#include <atomic>
#include <cstdint>
#include <memory>

class MXMLItem;
class MSignalGenerator;

// The names of a generator's Mode (kModeNormal, kModeHarmonics).
enum class MSignalGeneratorMode : int32_t {
  Normal,
  Harmonics,
};

template <>
struct MEnumDeclaration<MSignalGeneratorMode> {
  static const MEnumNameHash& Names() noexcept;
};

// The signal generator's preset kind: a shape preset is the generator's own
// settings element (loaded, then recalculated).
template <>
struct MPresetKind<MSignalGenerator> {
  static bool Load(MPresetManagerT<MSignalGenerator>& manager, MXMLItem& plain);
  // A new preset: its name asked, then the generator's settings; false
  // when the user cancelled.
  static bool Store(MPresetManagerT<MSignalGenerator>& manager, MXMLItem& preset);
  // Writes the generator's settings into an emptied preset element; the
  // preset window names a new one first.
  static bool Resave(MPresetManagerT<MSignalGenerator>& manager, MXMLItem& preset, uint32_t presetCount);
};

class MSignalGenerator {
 public:
  static constexpr int32_t kTableLength = 8192;
  static constexpr int32_t kMaxSteps = 32;
  static constexpr int32_t kHarmonicCount = 256;
  static constexpr int32_t kShapeCount = 16;
  static constexpr int32_t kStepTypeCount = 37;
  static constexpr int32_t kStepCurveLength = 1024;
  static constexpr int32_t kAddedHarmonicCount = 7;  // 2 to 8 times the frequency
  // Built-in shape indexes the editors name.
  static constexpr int32_t kShapeTriangle = 1;
  static constexpr int32_t kShapeSine = 5;
  static constexpr int32_t kShapeRectangle = 11;
  // Smoothness 1 gives a kernel of 2 * 256 + 1 taps.
  static constexpr int32_t kMaxSmoothingHalfWidth = 256;
  // Values of Mode (MSignalGeneratorMode).
  static constexpr int32_t kModeNormal = 0;
  static constexpr int32_t kModeHarmonics = 1;

  // The operation chain of the Normal mode.
  struct Transformations {
    // All values 0, both flags off, both envelopes identities.
    Transformations();
    // Zeroes the values and both flags; the envelopes stay.
    void ResetValues() noexcept;

    double Phase = 0.0;                              // rotation, periods
    double Skew = 0.0;                               // symmetric warp, end slopes 3^Skew
    double FullSkew = 0.0;                           // power-law warp, exponent 10^|FullSkew|
    double Halve = 0.0;                              // moves the middle of the period, -1 to 1
    double Harmonic[kAddedHarmonicCount] = {};       // index h - 2: the shape added at h times its frequency
    double HarmonicPhase[kAddedHarmonicCount] = {};  // periods
    uint8_t TransformEnable = 0;
    uint8_t AmplitudeTransformEnable = 0;
    MEnvelope Transform;           // output position (X 0 to 1) to source position (Y 0 to 1)
    MEnvelope AmplitudeTransform;  // value (X -1 to 1) to value (Y -1 to 1)
  };

  // The harmonic spectrum and the harmonics generator with its sample.
  struct CustomSample {
    CustomSample();

    int32_t Count = 32;                // harmonics the synthesis uses, 0 to 256
    float Magnitudes[kHarmonicCount];  // of harmonic k + 1; the square is the amplitude
    float Phases[kHarmonicCount];      // of harmonic k + 1, periods
    MRealFFT HarmonicsFFT{true};       // 8192 points, inverse divided by N
    double Harmonicity = 0.5;          // -1 to 1
    double Slope = -0.5;               // -1 to 1
    double Fullness = 0.5;             // 0 to 1
    double FundamentalMinimum = 0.75;  // 0 to 1
    uint64_t Seed = 0;
    double SampleRatio = 1.0;     // share of the analysed sample's spectrum
    double SamplePosition = 0.2;  // where the analysis starts, fraction of the sample
    MString SampleFilePath;
    MAudioData SampleData;  // the analysis sample
    MAudioData PeriodData;  // the period cut by the last analysis
    MString AnalysisMessage;
    double PostProcessSharpen = 0.0;  // -1 to 1
    double PostProcessNoise = 0.0;    // 0 to 1
    double PostProcessClean = 0.0;
    double PostProcessCompress = 0.0;
    double PostProcessHarmonize = 0.0;
  };

  // The first construction in the process builds the built-in tables. Ends
  // with Reset, which recalculates.
  MSignalGenerator();
  // Deep copies; LockTarget and the preset manager stay the target's own.
  MSignalGenerator(const MSignalGenerator& other);
  // The same copy, its allocations and first writes to its pages made
  // before `lock` is taken: only the copying itself holds it.
  MSignalGenerator(const MSignalGenerator& other, MSynchronizer* lock);
  MSignalGenerator& operator=(const MSignalGenerator& other);
  ~MSignalGenerator();

  // --- built-in tables (process-wide, read-only once built) ----------------

  // The 16 shape and 37 step-curve tables are computed at build time and
  // exist from the library's load on: nothing to do.
  static void InitializeTables();
  // Indexes outside the tables are clamped into them.
  static const float* GetBuiltInShape(int32_t index) noexcept;
  static const char* GetBuiltInShapeName(int32_t index) noexcept;
  static const float* GetStepCurve(int32_t type) noexcept;
  static const char* GetStepTypeName(int32_t type) noexcept;
  // 5 ("Sine").
  static double GetDefaultShapePosition() noexcept;

  // --- settings and recalculation ------------------------------------------

  // Back to the construction values except ShapePosition, the shape
  // envelope, the two transform envelopes and the step values, types and
  // count; draws a new Seed; recalculates.
  void Reset();
  void SetDefaults() { Reset(); }

  // Rebuilds the wave table from the settings under LockTarget (waits
  // without limit; "Could not acquire mutex." when refused) and publishes
  // it for the audio thread's next block. RecalculatePending stays as it is.
  void Recalculate();
  // Not the audio thread: the rebuild of a pending change (the analysis
  // first when AnalysisPending is set), built in this thread's own copy and
  // published. With `wait` false only tries LockTarget and answers false
  // when it is busy, leaving the flag set. True when no change is pending
  // any more (also when there was none).
  bool RebuildPending(bool wait);
  // Any thread, the audio thread included (no lock, no allocation): has
  // the worker rebuild the pending change. False when its queue is full;
  // the flag then stays for the next request.
  bool RequestRebuild() noexcept;
  // Set-up, while no block runs (under the player's processing lock): what
  // the audio thread's own writes left to the worker (pending, being
  // rebuilt, or published and not taken) is rebuilt here from a copy and
  // played from the first block on, silently, as if the blocks before had
  // taken it; so the first block never depends on the worker's progress. A
  // table that another thread's write published stays for the first block
  // to take. Takes LockTarget (waits); never waits for the worker.
  void Settle();
  // Audio thread, once per block: takes the table published since the last
  // block; a pending change that no rebuild has taken up goes to the
  // worker. Nothing is rebuilt here. True when the table taken is the
  // rebuild of a pending change (the players de-click it); a table that
  // Recalculate or a copy published changes silently, as before.
  bool RecalculateIfNeeded() noexcept {
    // Mostly nothing was published or left pending since the last block.
    if ((publication_.load(std::memory_order_acquire) & kStates) != kReady &&
        !RecalculatePending.load(std::memory_order_acquire))
      return false;
    return TakePublished();
  }

  // The table the audio thread plays and its points per cycle.
  const float* GetPlayedTable() const noexcept { return buffers_[PlayedIndex()]; }
  double GetPlayedLookupScale() const noexcept { return scales_[PlayedIndex()]; }
  double LookupPlayed8192(double phase) const noexcept {
    return Interpolate(GetPlayedTable(), phase * double(kTableLength));
  }

  // Replaces the harmonic spectrum by the spectrum of an 8192-point wave
  // (which may be this generator's own table), switches to Harmonics mode
  // and recalculates.
  void ConvertToHarmonics(const float* table);

  // Stretches channel 0 of audio onto CustomTable without interpolation,
  // peak-normalises it and switches the custom layer on; no recalculation.
  // Throws "Specified sample is empty" for a buffer without samples.
  // Samples that are not finite numbers count as 0.
  void SetCustomSample(const MAudioData& audio);
  // Analyses SampleData (pitch, one period, its spectrum), generates a
  // spectrum from Seed and the harmonics settings, blends, normalises and
  // post-processes into Magnitudes and Phases; AnalysisMessage tells the
  // outcome. The caller recalculates.
  void AnalyzeCustomSample();
  // New harmonics generator settings from the shared random state: with an
  // amount of 1 or more fresh ones and a new Seed; below 1 each setting but
  // Seed moved by up to the amount and kept in its range. No recalculation
  // and no analysis.
  static void RandomizeHarmonicsGenerator(MSignalGenerator& generator, double amount);

  // Writes the current mode's settings into element; always true.
  bool Save(MXMLItem& element);
  // Reads them back and recalculates. Throws the XML layer's MException for
  // a damaged block; settings read before stay read.
  void Load(MXMLItem& element);
  // Load without the rebuild: the settings as the rebuild then finds them.
  void LoadSettings(MXMLItem& element);

  // --- loads built outside the locks ------------------------------------------

  // A generator for a load built away from the one it is for: its tables
  // bound, nothing built, no plans made (a build makes what it needs), no
  // seed drawn. TakeSettingsFrom fills it.
  static std::unique_ptr<MSignalGenerator> MakeStaging();
  // Under other's LockTarget: other's settings and pending flags, without
  // the tables (a load rebuilds the wave and replaces the custom period it
  // reads) and without the kernel's own transforms.
  void TakeSettingsFrom(const MSignalGenerator& other);
  // Under LockTarget: takes a load built in staged (TakeSettingsFrom,
  // LoadSettings or Load, and its rebuild): its settings and flags, the
  // table it built and, when the load read one, its custom period.
  void AdoptLoad(const MSignalGenerator& staged);
  // Under LockTarget: no change pending, no analysis asked for and no
  // rebuild under way, so the table last published is the build of the
  // settings as they are.
  bool HasNothingPending() const noexcept;
  // Under LockTarget: what a load that changes no setting still does to a
  // generator with nothing pending: its rebuild would set the smoothing
  // kernel's width. A load of the Harmonics mode writes the levels, to what
  // they hold: an analysis under way publishes none over them.
  void RepeatLoad();

  // The settings a load reads or derives from what it reads, recorded bit
  // for bit. Loading an element again onto settings that still match the
  // record its load left changes nothing (a load is idempotent), which
  // lets loads of unchanged shapes skip the copy, the load and the rebuild.
  class LoadRecord {
   public:
    LoadRecord();
    ~LoadRecord();
    LoadRecord(const LoadRecord&) = delete;
    LoadRecord& operator=(const LoadRecord&) = delete;
    // Records g's settings (g not shared, or under its LockTarget).
    void Take(const MSignalGenerator& g);
    bool Matches(const MSignalGenerator& g) const;

   private:
    struct Values;
    std::unique_ptr<Values> values_;
    MEnvelope envelope_;
    MEnvelope transform_;
    MEnvelope amplitudeTransform_;
    MString sampleFilePath_;
    std::unique_ptr<float[]> custom_;  // with the custom layer on in the Normal mode
  };

  // Renders the step sequence scaled by depth into out (8192 values).
  // Nothing is written for a step count of 0 or below.
  void RenderSteps(float* out, double depth) const noexcept;

  // --- reading the table (any thread that owns the rebuilds; no lock) -----

  // The table at a phase in cycles (readers keep it in [0, 1)), linearly
  // interpolated; LookupScale points per cycle.
  double LookupTable(double phase) const noexcept { return Interpolate(waveTable_, phase * LookupScale); }
  // The same with 8192 points per cycle.
  double LookupTable8192(double phase) const noexcept { return Interpolate(waveTable_, phase * double(kTableLength)); }
  double ValueAt(double phase) const noexcept { return LookupTable(phase); }

  // 8193 values: the table last built and a guard copy of entry 0.
  const float* GetWaveTable() const noexcept { return waveTable_; }
  // 8192 values: one period of the custom sample, peak-normalised.
  float* GetCustomTable() noexcept { return customTable_; }
  const float* GetCustomTable() const noexcept { return customTable_; }

  MPresetManagerT<MSignalGenerator>& GetPresetManager() noexcept { return PresetManager; }

  // --- settings (public like the record they are) --------------------------

  double PeriodRatio = 1.0;     // RatioDenominator / RatioNumerator, set by recalculation
  double LookupScale = 8192.0;  // table points per cycle, set by recalculation
  double ShapeFraction = 0.0;   // weight of the upper shape of the pair, set by recalculation
  int32_t Mode = kModeNormal;
  double ShapePosition = 5.0;  // among the built-in shapes, 0 to 15
  double RatioNumerator = 1.0;
  double RatioDenominator = 1.0;
  MEnvelope Envelope;  // the shape envelope, X 0 to 1, Y -1 to 1
  double EnvelopeDepth = 0.0;
  uint8_t CustomSampleEnabled = 0;
  double Depth = 0.0;       // of the custom sample layer
  double Smoothness = 0.0;  // 0 to 1
  MGaussianKernel SmoothingKernel;
  MSynchronizer* LockTarget;  // the lock rebuilds take; GeneratorLock unless replaced
  MLock GeneratorLock;
  MPresetManagerT<MSignalGenerator> PresetManager;
  float Item[kMaxSteps];       // step levels, -1 to 1
  int32_t StepItemCount = 8;   // 1 to 32
  int8_t Types[kMaxSteps];     // step types, 0 to 36
  uint8_t StepBaseLowest = 1;  // shaped steps rise from -1 instead of 0
  double StepDepth = 0.0;
  Transformations Operations;
  CustomSample Harmonics;
  std::atomic<bool> RecalculatePending{false};
  std::atomic<bool> AnalysisPending{false};
  // Moved after each write of the values automation reads, by whoever
  // automates them; a copy starts its own count.
  std::atomic<uint32_t> ValueWrites{0};
  // Moved by every write of the harmonics' levels or phases that is not an
  // analysis's (a host's, automation's, a load's): an analysis that took
  // its settings before such a write leaves the levels as written.
  std::atomic<uint32_t> LevelWrites{0};
  void NoteLevelWrite() noexcept { LevelWrites.fetch_add(1, std::memory_order_acq_rel); }
  // LevelWrites when the pending analysis was asked for. A rebuild that
  // finds its generator busy keeps the analysis pending, and a later
  // rebuild still measures from the ask: a level written since then wins.
  std::atomic<uint32_t> AnalysisAskedAt{0};
  void AskAnalysis() noexcept {
    AnalysisAskedAt.store(LevelWrites.load(std::memory_order_acquire), std::memory_order_release);
    AnalysisPending.store(true, std::memory_order_release);
  }

 private:
  // The tables of one generator, on the heap.
  // The gaps keep equal indexes of two tables from sharing their low 12
  // address bits, which would make the processor stall loads from one table
  // behind stores to the other. They live in zeroed pages (tablesStorage_)
  // that are backed only where written: a generator that never uses a
  // custom sample, steps or operations never touches those tables.
  struct Tables {
    static constexpr int32_t kGap = 528;
    float wave[kTableLength + 1];  // a published table; entry 8192 repeats entry 0
    float gap0[kGap - 1];
    float work[kTableLength];  // where a rebuild builds the wave
    float gap1[kGap];
    float scratch[kTableLength];  // the wave before an operation; envelope renders
    float gap2[kGap];
    float layer[kTableLength];  // the step layer and rendered envelopes
    float gap3[kGap];
    float custom[kTableLength];  // one period of the custom sample
    float gap4[kGap];
    float other[kTableLength + 1];  // the second published table
  };
  static_assert(sizeof(Tables) % sizeof(float) == 0);

  void RecalculateLocked(bool announced = false);
  // The publication word: bit 0 the played buffer, the bits above the
  // state of the other one.
  static constexpr uint32_t kIdle = 0;       // nothing new
  static constexpr uint32_t kBuilding = 2;   // being written; not to be taken
  static constexpr uint32_t kReady = 4;      // finished; taken at the next block
  static constexpr uint32_t kAnnounced = 8;  // with kReady: a pending change's rebuild
  static constexpr uint32_t kDeferred = 16;  // with kReady: published by the worker
  static constexpr uint32_t kStates = kBuilding | kReady;
  static constexpr uint32_t kKept = 1u | kAnnounced | kDeferred;
  int32_t PlayedIndex() const noexcept { return int32_t(publication_.load(std::memory_order_acquire) & 1u); }
  // RecalculateIfNeeded past its first test.
  bool TakePublished() noexcept;
  // Under LockTarget (or before the generator is shared): marks the buffer
  // that is not played as being written and makes it the build target.
  float* BeginPublication() noexcept;
  // Publishes the build target with the points per cycle of its table;
  // `announced` for the rebuild of a pending change, `deferred` for the
  // worker's.
  void EndPublication(double lookupScale, bool announced = false, bool deferred = false) noexcept;
  // Construction: the table built is the one played.
  void PlayBuiltTable() noexcept;
  // The settings of `other` that are not tables; automated fields read and
  // written whole.
  void CopyValuesFrom(const MSignalGenerator& other);
  // The same without the smoothing kernel, the transforms and the
  // computer's room.
  void CopyPlainValuesFrom(const MSignalGenerator& other);
  // Publishes a copy of other's built table and takes its pending flags.
  void PublishTableOf(const MSignalGenerator& other) noexcept;
  struct StagingTag {};
  explicit MSignalGenerator(StagingTag);
  // Clamps ShapePosition into the built-in shapes and sets ShapeFraction.
  void ClampShapePosition() noexcept;
  friend class MSignalGeneratorRebuilder;
  void BuildNormal();
  void BuildHarmonics();
  void ApplyOperations();
  void RenderEnvelope(const MEnvelope& envelope, float* out, double step);
  void BlendShapes(float* out) const noexcept;
  bool PrepareHarmonicsFFT();
  void ReserveComputer();
  // Points the table views into this generator's own storage.
  void BindTables();
  void CopySettingsFrom(const MSignalGenerator& other);
  void GenerateSpectrum(double share, uint64_t& state);
  void PostProcessSpectrum(uint64_t& state);
  double AnalyzeSample();

  static double Interpolate(const float* table, double x) noexcept {
    // Far outside the table (or not a number) reads position 0.
    if (!(x > -1e15 && x < 1e15)) x = 0.0;
    double whole = static_cast<double>(static_cast<int64_t>(x));
    if (whole > x) whole -= 1.0;
    const float f = static_cast<float>(x - whole);
    const int64_t i = static_cast<int64_t>(whole) & (kTableLength - 1);
    return (1.0f - f) * table[i] + f * table[i + 1];
  }

  vellisant::platform::zeroed_floats tablesStorage_;
  Tables* tables_;
  float* waveTable_;  // the buffer last built
  float* customTable_;
  float* buffers_[2];  // the two published tables
  double scales_[2] = {double(kTableLength), double(kTableLength)};
  int32_t built_ = 0;  // the buffer of the last publication, under LockTarget
  std::atomic<uint32_t> publication_{0};
  // In the worker's queue or being rebuilt by it.
  std::atomic<bool> queued_{false};
  std::atomic<bool> dying_{false};
  // Under LockTarget: settings copies taken for rebuilds, and the copy whose
  // table (or a table built in place or copied) was published last.
  uint64_t snapshots_ = 0;
  uint64_t published_ = 0;
  MEnvelopeComputer computer_;
};
