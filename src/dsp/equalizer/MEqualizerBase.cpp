/*
 * Holds the equalizer's bands, listening state and corners, turns them into filter sections and
 * runs those on audio. The setters store values under the band lock; Recalculate designs from them
 * into working_, and PublishSections copies the result to a triple buffer from which
 * ProcessChannel reads without that lock. Prepare skips the design when its inputs match those of
 * its last one bit for bit, so whatever a design reads must appear in both SameDesignInputs and
 * KeepDesignInputs. Graph and window work is forwarded to the installed editor halves, and changed
 * band values are sent to a registered plug-in.
 */
#include "dsp/equalizer/MEqualizerBase.h"

#include "dsp/equalizer/MEqualizerProcessor.h"
#include "foundation/MStringFormatter.h"
#include "platform/dsp/vector_ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace platform = vellisant::platform;

namespace {

// The anti-denormal offset added to every block after a section.
constexpr float kBlockOffset = 1e-15f;

// One row of the table below. The row's position is the type number, so rows must stay in the
// order of the filter type values.
struct TypeProperties {
  bool hasGain;
  bool hasWidth;
  bool hasOrder;
  int32_t slope;  // dB per octave and order step
};

// Types 0 to 9 (AllPass has no band use but a caption).
constexpr TypeProperties kTypeProperties[] = {
    {true, true, false, 0},  {true, true, false, 0},  {true, true, false, 0},  {false, true, true, 12},
    {false, true, true, 12}, {false, false, true, 6}, {false, false, true, 6}, {false, true, false, 0},
    {false, true, false, 0}, {false, true, true, 12},
};
constexpr int32_t kTypePropertyCount = static_cast<int32_t>(sizeof(kTypeProperties) / sizeof(kTypeProperties[0]));

// Null for a type without a row; the four Type queries turn that into false or 0, so callers may
// pass an unchecked type.
const TypeProperties* PropertiesOf(int32_t type) {
  return type >= 0 && type < kTypePropertyCount ? &kTypeProperties[type] : nullptr;
}

// The finite test comes first because std::clamp hands a NaN straight back. An infinity also takes
// the fallback instead of the nearer limit.
double ClampFinite(double value, double low, double high, double fallback) {
  if (!std::isfinite(value)) return fallback;
  return std::clamp(value, low, high);
}

// Checks the four remembered samples of the recursion. A set without a state counts as finite, as
// there is nothing in it to spoil.
bool StatesFinite(const IIRStateSet& set) {
  const auto* s = set.mixed.Get();
  return s == nullptr || (std::isfinite(s->y1) && std::isfinite(s->y2) && std::isfinite(s->x1) && std::isfinite(s->x2));
}

}  // namespace

// The base is (Q - 20) / 19.95 for Q = 0.7071: -19.2929 / 19.95 = -0.96706. The even power drops
// the sign, giving a width of about 0.8746.
double MEqualizerBase::DefaultWidth() noexcept { return std::pow(-0.9670623167325063, 4.0); }

// Needs a width of 0 or more, since the fourth root of a negative number is NaN. The default width
// 0.8746 has the root 0.96706, so Q = 20 - 19.2929 = 0.7071.
double MEqualizerBase::WidthToQ(double width) noexcept { return 20.0 - 19.95 * std::pow(width, 0.25); }

// Q 10 gives (-10 / 19.95)^4, about 0.063. Q 0 gives about 1.01, which the clamp brings to 1.
double MEqualizerBase::QToWidth(double q) noexcept {
  const double width = std::pow((q - 20.0) * kInverseQSpan, 4.0);
  return ClampFinite(width, 0.0, 1.0, 1.0);
}

// The range spans three decades, so bands lie 3/7 of a decade apart: band 0 at about 54 Hz, band 3
// at 1.301 + 12/7 = 3.0153 or about 1036 Hz, band 5 at about 7455 Hz.
double MEqualizerBase::DefaultBandX(int32_t band) noexcept {
  return kMinX + (kMaxX - kMinX) * static_cast<double>(band + 1) / 7.0;
}

// Sets the fields that have no initializer in the class, so that a new record is fully defined and
// can serve as the source of fallbacks in ClampBand.
MEqualizerBase::BandPoint::BandPoint() noexcept : x(DefaultBandX(3)), width(DefaultWidth()) {
  for (bool& on : harmonics) on = true;
}

bool MEqualizerBase::TypeHasGain(int32_t type) noexcept {
  const TypeProperties* p = PropertiesOf(type);
  return p != nullptr && p->hasGain;
}

bool MEqualizerBase::TypeHasWidth(int32_t type) noexcept {
  const TypeProperties* p = PropertiesOf(type);
  return p != nullptr && p->hasWidth;
}

bool MEqualizerBase::TypeHasOrder(int32_t type) noexcept {
  const TypeProperties* p = PropertiesOf(type);
  return p != nullptr && p->hasOrder;
}

int32_t MEqualizerBase::TypeSlopePerOrder(int32_t type) noexcept {
  const TypeProperties* p = PropertiesOf(type);
  return p != nullptr ? p->slope : 0;
}

void MEqualizerBase::ClampBand(BandPoint& band) noexcept {
  // Supplies the fallback for fields that are not finite: a gain of -30 becomes -24, but a NaN
  // gain becomes 0. The integer fields need no fallback, and the switches are left as they are.
  const BandPoint fresh;
  band.x = ClampFinite(band.x, kMinX, kMaxX, fresh.x);
  band.y = ClampFinite(band.y, kMinGain, kMaxGain, fresh.y);
  band.width = ClampFinite(band.width, 0.0, 1.0, fresh.width);
  band.type = std::clamp<int32_t>(band.type, 0, kLastBandType);
  band.order = std::clamp<int32_t>(band.order, 0, kMaxOrder);
  band.harmonicsDepth = ClampFinite(band.harmonicsDepth, -1.0, 1.0, fresh.harmonicsDepth);
  band.harmonicsMaxCount = std::clamp<int32_t>(band.harmonicsMaxCount, 0, kMaxHarmonicsCount);
  band.harmonicsSemitones =
      ClampFinite(band.harmonicsSemitones, kMinSemitones, kMaxSemitones, fresh.harmonicsSemitones);
  band.dynamicGain = ClampFinite(band.dynamicGain, kMinGain, kMaxGain, fresh.dynamicGain);
}

MEqualizerBase::MEqualizerBase() {
  // -1 lies outside the 0 to 1 range of the parameter values, so it marks an entry that has not
  // been filled yet.
  for (double& value : cache_) value = -1.0;
  // The band list is still empty here, so even without force the count differs from six and the
  // full default set is built.
  SetDefaultBands(false);
}

MEqualizerBase::~MEqualizerBase() {
  // A graph exists only if a half made it, so Installed() is used without a null test. The half
  // must therefore stay installed until the equalizers that hold its graphs are gone.
  if (editorGraphs_ != nullptr) EditorHalf::Installed()->DestroyEditorGraphs(editorGraphs_);
  if (bandGraph_ != nullptr) BandGraphHalf::Installed()->DestroyBandGraph(bandGraph_);
}

void MEqualizerBase::SetBandLock(MSynchronizer* lock) noexcept {
  ownerBandLock_ = lock;
  // Passes GetBandLock() and not the argument: with a null argument the graph must fall back to
  // the equalizer's own lock, as LockBands does.
  if (bandGraph_ != nullptr) BandGraphHalf::Installed()->SetPointLock(*bandGraph_, &GetBandLock());
}

MObject* MEqualizerBase::GetBandGraph() {
  // Without a half the pointer stays null and the next call tries again, so a half installed later
  // still gets to make the graph.
  if (bandGraph_ == nullptr && BandGraphHalf::Installed() != nullptr)
    bandGraph_ = BandGraphHalf::Installed()->CreateBandGraph(*this);
  return bandGraph_;
}

void MEqualizerBase::SetUpGraphEditor(MObject& editor) {
  EditorHalf* half = EditorHalf::Installed();
  if (half == nullptr) return;
  // The graphs are made once and used again for every later editor.
  if (editorGraphs_ == nullptr) editorGraphs_ = half->CreateEditorGraphs(*this);
  half->SetUpGraphEditor(*editorGraphs_, editor);
}

void MEqualizerBase::BuildBandInfoText(MObject& window) {
  if (EditorHalf* half = EditorHalf::Installed()) half->BuildBandInfoText(*this, window);
}

void MEqualizerBase::OnBandEdited(MAttachedDataTable<16>& arguments) {
  if (EditorHalf* half = EditorHalf::Installed()) half->OnBandEdited(*this, editorGraphs_, arguments);
}

void MEqualizerBase::SetDefaultBands(bool force) {
  auto lock = LockBands();
  // Without force, six existing bands keep their settings; any other count resets all of them,
  // including those that were already there.
  if (!force && bands_.GetCount() == kBandCount) return;
  while (bands_.GetCount() < kBandCount) bands_.Add(new BandPoint());
  while (bands_.GetCount() > kBandCount) bands_.RemoveAt(bands_.GetCount() - 1);
  for (int32_t i = 0; i < kBandCount; ++i) {
    BandPoint& band = *bands_[i];
    band.width = DefaultWidth();
    band.type = MAudioFilters::Peak;
    band.order = 0;
    band.harmonicsDepth = 0.0;
    band.harmonicsMaxCount = 16;
    band.harmonicsSemitones = 12.0;
    for (bool& on : band.harmonics) on = true;
    band.harmonicsLinear = false;
    band.left = true;
    band.right = true;
    band.enabled = i == 3;
    band.y = 0.0;
    band.x = DefaultBandX(i);
  }
  // Runs after the loop, which has made every band a Peak; the outer two bands become shelves but
  // stay disabled.
  bands_[0]->type = MAudioFilters::LowShelf;
  bands_[kBandCount - 1]->type = MAudioFilters::HighShelf;
}

void MEqualizerBase::Prepare(double sampleRate) {
  // Held through the design, so that the inputs kept are the ones it read.
  auto lock = LockBands();
  // A rate that is not a positive number leaves the equalizer inactive.
  sampleRate_ = std::isfinite(sampleRate) && sampleRate > 0.0 ? sampleRate : 0.0;
  bandGainFactor_ = 1.0f;
  // Every load prepares again, mostly from the inputs of the last design;
  // the cache then holds the values of its bands unless a report wrote it.
  const bool same = designKept_ && SameDesignInputs();
  // The cache is refilled when the inputs differ, or when ReportBandParameterChanges has written
  // to it since. A slot without a band gets zeros.
  if (!same || !cacheKept_) {
    for (int32_t b = 0; b < kBandCount; ++b) {
      const BandPoint* band = GetBand(b);
      double* values = cache_ + b * kParametersPerBand;
      if (band != nullptr)
        NormalizedValues(*band, values);
      else
        std::fill(values, values + kParametersPerBand, 0.0);
    }
    // With equal inputs the refilled cache belongs to the kept design at once. Otherwise it stays
    // unmarked until the new inputs are kept below.
    cacheKept_ = same;
  }
  // The sections already published came from these very inputs, so they stay in use.
  if (same) return;
  // Recalculate takes the band lock again while this method holds it, so a lock supplied by the
  // owner must be re-entrant like the built-in one.
  Recalculate();
  // Must follow Recalculate: PublishSections clears designKept_, and keeping the inputs earlier
  // would lose the mark and cause a new design on every Prepare.
  KeepDesignInputs();
  cacheKept_ = true;
}

namespace {

template <typename T>
bool SameBits(const T& a, const T& b) noexcept {
  // Compares bytes, not values: a NaN equals an identical NaN, while 0.0 and -0.0 differ. A false
  // mismatch costs one design; a false match would keep stale filters.
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace

bool MEqualizerBase::SameDesignInputs() const noexcept {
  const DesignInputs& d = designed_;
  // The list may hold more than six bands after a load, but the kept copy has room for kBandCount.
  const int32_t count = std::min<int32_t>(bands_.GetCount(), kBandCount);
  if (count != d.bandCount) return false;
  // Bytes, padding included: a difference there only costs a design.
  for (int32_t b = 0; b < count; ++b)
    if (std::memcmp(bands_[b], d.bands[b], sizeof(BandPoint)) != 0) return false;
  // The corners are compared by pointer and by value, since the owner can change the number behind
  // an unchanged pointer without calling a setter. The pointers are compared first and null is
  // ruled out before either is read.
  return SameBits(sampleRate_, d.sampleRate) && SameBits(bandGainFactor_, d.bandGainFactor) &&
         autoListen_ == d.autoListen && currentBand_ == d.currentBand && listening_ == d.listening &&
         SameBits(listeningFrequency_, d.listeningFrequency) && SameBits(listeningWidth_, d.listeningWidth) &&
         highPassCorner_ == d.highPassCorner && lowPassCorner_ == d.lowPassCorner &&
         (highPassCorner_ == nullptr || SameBits(*highPassCorner_, d.highPassX)) &&
         (lowPassCorner_ == nullptr || SameBits(*lowPassCorner_, d.lowPassX)) && highPassSlope_ == d.highPassSlope &&
         lowPassSlope_ == d.lowPassSlope;
}

void MEqualizerBase::KeepDesignInputs() noexcept {
  // The records are kept as raw bytes and compared with memcmp, so a member with its own copy
  // behaviour, such as a string, must not be added to BandPoint.
  static_assert(std::is_trivially_copyable_v<BandPoint>);
  DesignInputs& d = designed_;
  d.bandCount = std::min<int32_t>(bands_.GetCount(), kBandCount);
  for (int32_t b = 0; b < d.bandCount; ++b) std::memcpy(d.bands[b], bands_[b], sizeof(BandPoint));
  d.sampleRate = sampleRate_;
  d.bandGainFactor = bandGainFactor_;
  d.autoListen = autoListen_;
  d.currentBand = currentBand_;
  d.listening = listening_;
  d.listeningFrequency = listeningFrequency_;
  d.listeningWidth = listeningWidth_;
  d.highPassCorner = highPassCorner_;
  d.lowPassCorner = lowPassCorner_;
  // Stores the number itself next to the pointer, as the owner may overwrite it later. The 0.0 for
  // a missing corner is never compared.
  d.highPassX = highPassCorner_ != nullptr ? *highPassCorner_ : 0.0;
  d.lowPassX = lowPassCorner_ != nullptr ? *lowPassCorner_ : 0.0;
  d.highPassSlope = highPassSlope_;
  d.lowPassSlope = lowPassSlope_;
  designKept_ = true;
}

void MEqualizerBase::SetBandGainFactor(float factor) {
  auto lock = LockBands();
  // A factor that is not finite becomes 0, which silences the band sections instead of spreading
  // NaN into their coefficients. The next Prepare sets the factor back to 1.
  bandGainFactor_ = std::isfinite(factor) ? factor : 0.0f;
}

void MEqualizerBase::Recalculate() {
  auto lock = LockBands();
  // The design must be complete in working_ before the publish, which copies whatever is there.
  RecalculateCornerFilters();
  PublishSections();
}

void MEqualizerBase::RecalculateCornerFilters() {
  Sections& s = working_;
  // Both flags are cleared before the early returns, so while listening or unprepared the corners
  // are off rather than left over from the last design.
  s.highPassActive = false;
  s.lowPassActive = false;
  if (autoListen_ && currentBand_ >= 0) return;
  if (listening_) return;
  if (!IsPrepared()) return;
  const double nyquist = sampleRate_ * 0.5;
  if (highPassCorner_ != nullptr) {
    double f = std::pow(10.0, *highPassCorner_);
    // A corner at the bottom of the range, 10^1.30103 = 20 Hz, thus switches the high-pass off.
    if (f >= 21.0) {
      // Above half the rate the section would be unstable; just below it the
      // high-pass already removes everything audible.
      f = std::min(f, sampleRate_ * kHighestDesignFraction);
      s.highPassActive = true;
      DesignHighPassCascade(s.highPass, f, sampleRate_, std::clamp<int32_t>(highPassSlope_, 0, kMaxSlope));
    }
  }
  if (lowPassCorner_ != nullptr) {
    const double f = std::pow(10.0, *lowPassCorner_);
    // A low-pass at or above half the rate would pass everything anyway.
    if (f + 1.0 <= 20000.0 && f < nyquist) {
      s.lowPassActive = true;
      DesignLowPassCascade(s.lowPass, f, sampleRate_, std::clamp<int32_t>(lowPassSlope_, 0, kMaxSlope));
    }
  }
}

void MEqualizerBase::PublishSections() {
  // The slot may hold an older design, so every field a reader uses is written before Publish.
  // Band sections beyond count are not copied, and readers must stay below count.
  Sections& target = published_.WriteSlot();
  const Sections& s = working_;
  const int32_t count = std::clamp<int32_t>(s.count, 0, kBandSectionCapacity);
  std::copy(s.bands, s.bands + count, target.bands);
  target.count = count;
  target.highPass = s.highPass;
  target.lowPass = s.lowPass;
  target.highPassActive = s.highPassActive;
  target.lowPassActive = s.lowPassActive;
  published_.Publish();
  // A design from other inputs may now be the latest.
  designKept_ = false;
}

void MEqualizerBase::SetAutoListen(bool on) {
  auto lock = LockBands();
  autoListen_ = on;
}

void MEqualizerBase::SetCurrentBand(int32_t band) {
  auto lock = LockBands();
  currentBand_ = band;
}

void MEqualizerBase::SetListening(bool on, double frequencyHz, double width) {
  auto lock = LockBands();
  listening_ = on;
  // An invalid frequency or width leaves the previous one in place, while the on switch is taken
  // in any case.
  if (std::isfinite(frequencyHz) && frequencyHz > 0.0) listeningFrequency_ = frequencyHz;
  if (std::isfinite(width)) listeningWidth_ = std::clamp(width, 0.0, 1.0);
}

void MEqualizerBase::SetCornerValues(const double* highPassX, const double* lowPassX) {
  auto lock = LockBands();
  // Keeps the addresses, not the numbers: each design reads through them, so both doubles must
  // stay alive until other pointers or null are set here.
  highPassCorner_ = highPassX;
  lowPassCorner_ = lowPassX;
}

void MEqualizerBase::SetSlopes(int32_t highPassSlope, int32_t lowPassSlope) {
  auto lock = LockBands();
  highPassSlope_ = std::clamp<int32_t>(highPassSlope, 0, kMaxSlope);
  lowPassSlope_ = std::clamp<int32_t>(lowPassSlope, 0, kMaxSlope);
}

void MEqualizerBase::SetEditorLink(EditorLink* link) {
  auto lock = LockBands();
  editor_ = link;
}

void MEqualizerBase::ReportBandParameterChanges(int32_t band, int32_t firstKind, int32_t lastKind) {
  // Without a plug-in the cache is not touched either, so it keeps the values of the last Prepare.
  if (adapter_.plugin == nullptr || band < 0 || band >= kBandCount) return;
  firstKind = std::max<int32_t>(firstKind, 0);
  lastKind = std::min<int32_t>(lastKind, kParametersPerBand - 1);
  // Compared and cached under the band lock; sent after it is released, so
  // the plug-in may call back into the equalizer.
  int32_t changed[kParametersPerBand];
  double values[kParametersPerBand];
  int32_t count = 0;
  {
    auto lock = LockBands();
    const BandPoint* record = GetBand(band);
    if (record == nullptr) return;
    for (int32_t kind = firstKind; kind <= lastKind; ++kind) {
      // Index over all bands: gain (kind 2) of the second band (1) is 1 x 7 + 2 = 9.
      const int32_t k = band * kParametersPerBand + kind;
      const double v = NormalizedValue(*record, kind);
      // The threshold is so small that practically any change counts. A NaN fails the comparison
      // and is not reported.
      if (std::fabs(cache_[k] - v) >= 1e-50) {
        cache_[k] = v;
        // The cache no longer matches the kept design inputs, so the next Prepare has to fill it
        // again even if it keeps the design.
        cacheKept_ = false;
        changed[count] = k;
        values[count++] = v;
      }
    }
  }
  for (int32_t i = 0; i < count; ++i)
    adapter_.plugin->SendAutomation(adapter_.firstGlobalIndex + changed[i], values[i]);
}

void MEqualizerBase::OnBandPointChanged(int32_t band) {
  // Call this without holding the band lock: the report releases its own hold before it calls the
  // plug-in, but a hold of the caller would last through that call.
  ReportBandParameterChanges(band, 0, kParametersPerBand - 1);
  Recalculate();
  if (editor_ != nullptr) editor_->RefreshBand(band);
}

void MEqualizerBase::OpenBandWindow(int32_t band) {
  if (editor_ != nullptr && GetBand(band) != nullptr) editor_->OpenBandWindow(band);
}

void MEqualizerBase::RefreshBands() {
  if (editor_ != nullptr) editor_->RefreshAllBands();
}

void MEqualizerBase::RefreshBand(int32_t band) {
  if (editor_ != nullptr && GetBand(band) != nullptr) editor_->RefreshBand(band);
}

// audio thread: no allocation, no blocking

void MEqualizerBase::ProcessChannel(ChannelState& state, const float* input, float* output, int32_t n) {
  if (n <= 0) return;
  // Fetched once per call, so the whole block runs on one design even if another is published
  // meanwhile.
  const Sections& s = published_.ReadLatest();
  // The first section that runs reads the input and moves source to output; the sections after it
  // then work in place on output.
  const float* source = input;
  const int32_t count = std::clamp<int32_t>(s.count, 0, kBandSectionCapacity);
  for (int32_t k = 0; k < count; ++k) {
    IIRStateSet& set = state.bandSections[k];
    set.Update(s.bands[k]);
    set.mixed.Filter(source, output, n);
    // Keeps the recursions of later sections out of the very slow denormal range when the signal
    // falls silent. At 1e-15 the offset is inaudible.
    platform::add_constant_inplace_f32(output, kBlockOffset, n);
    source = output;
  }
  // An inactive corner counts as zero sections. The same count is used again below, so the check
  // and the release cover just the sections that ran.
  const int32_t highPassCount = s.highPassActive ? std::clamp<int32_t>(s.highPass.count, 0, kCutSectionCapacity) : 0;
  for (int32_t k = 0; k < highPassCount; ++k) {
    IIRStateSet& set = state.highPassSections[k];
    set.Update(s.highPass.sections[k]);
    set.mixed.Filter(source, output, n);
    platform::add_constant_inplace_f32(output, kBlockOffset, n);
    source = output;
  }
  const int32_t lowPassCount = s.lowPassActive ? std::clamp<int32_t>(s.lowPass.count, 0, kCutSectionCapacity) : 0;
  for (int32_t k = 0; k < lowPassCount; ++k) {
    IIRStateSet& set = state.lowPassSections[k];
    set.Update(s.lowPass.sections[k]);
    set.mixed.Filter(source, output, n);
    platform::add_constant_inplace_f32(output, kBlockOffset, n);
    source = output;
  }
  // Still different only if no section ran and the buffers are separate, so the input is copied.
  // In place, the samples are already where they belong.
  if (source != output) {
    platform::move_f32(output, source, n);
    return;
  }

  // A non-finite input sample would stay in the recursions for good: drop
  // the block and start the filters afresh.
  bool finite = true;
  for (int32_t k = 0; k < count && finite; ++k) finite = StatesFinite(state.bandSections[k]);
  for (int32_t k = 0; k < highPassCount && finite; ++k) finite = StatesFinite(state.highPassSections[k]);
  for (int32_t k = 0; k < lowPassCount && finite; ++k) finite = StatesFinite(state.lowPassSections[k]);
  if (!finite) {
    for (int32_t k = 0; k < count; ++k) state.bandSections[k].Release();
    for (int32_t k = 0; k < highPassCount; ++k) state.highPassSections[k].Release();
    for (int32_t k = 0; k < lowPassCount; ++k) state.lowPassSections[k].Release();
    // The output already carries the bad values, so this block is silenced as well.
    platform::zero_f32(output, n);
  }
}

void MEqualizerBase::ReleaseChannelState(ChannelState& state) {
  // Goes through the full capacity, not the current section count, because an earlier design with
  // more sections may have left states behind.
  for (IIRStateSet& set : state.bandSections) set.Release();
  for (IIRStateSet& set : state.highPassSections) set.Release();
  for (IIRStateSet& set : state.lowPassSections) set.Release();
}

MString FormatBandTypeCaption(int32_t type, int32_t orderCount, const MString& separator) {
  MString name = type >= 0 && type < MAudioFilters::FilterTypeCount
                     ? MString(MAudioFilters::FilterTypeDisplayNames[type])
                     : MString();
  const int32_t slope = MEqualizerBase::TypeSlopePerOrder(type);
  // Also taken for a type without a table row, whose name is empty if it has no display name
  // either.
  if (slope == 0) return name;
  // The placeholders go by the order of AddArgument, so the separator added last is {2} although
  // it stands before the number. Slope 12 with orderCount 2 gives 24; the product is formed in 64
  // bits so that a large count cannot overflow.
  return MStringFormatter::Create("{0}{2}({1} dB/oct)")
      .AddArgument(name)
      .AddArgument(static_cast<int64_t>(slope) * orderCount)
      .AddArgument(separator)
      .GetResult();
}

namespace {

// The position is the enum value and also the slope number of SetSlopes: entry 0 is first order,
// entry k is 12 k dB per octave. Changes must be made to the enum, this list and the counts of 11
// together.
const char* const kMLowPassTypeNames[] = {
    "LP 6", "LP 12", "LP 24", "LP 36", "LP 48", "LP 60", "LP 72", "LP 84", "LP 96", "LP 108", "LP 120",
};

constexpr MEnumTable kMLowPassTypeTable = {
    .names = kMLowPassTypeNames, .nameCount = 11, .count = 11, .emptyValue = 0, .missValue = 0, .missError = nullptr};

uint32_t gMLowPassTypeStorage[2 * 11];
// constinit makes the compiler reject any run-time initialisation, so Names() can hand out this
// object even while other static objects are being constructed.
constinit MEnumNameHash gMLowPassTypeNames(kMLowPassTypeTable, gMLowPassTypeStorage);

// Follows the same order rule as the low-pass names, against MHighPassType.
const char* const kMHighPassTypeNames[] = {
    "HP 6", "HP 12", "HP 24", "HP 36", "HP 48", "HP 60", "HP 72", "HP 84", "HP 96", "HP 108", "HP 120",
};

constexpr MEnumTable kMHighPassTypeTable = {
    .names = kMHighPassTypeNames, .nameCount = 11, .count = 11, .emptyValue = 0, .missValue = 0, .missError = nullptr};

uint32_t gMHighPassTypeStorage[2 * 11];
constinit MEnumNameHash gMHighPassTypeNames(kMHighPassTypeTable, gMHighPassTypeStorage);

}  // namespace

const MEnumNameHash& MEnumDeclaration<MLowPassType>::Names() noexcept { return gMLowPassTypeNames; }

const MEnumNameHash& MEnumDeclaration<MHighPassType>::Names() noexcept { return gMHighPassTypeNames; }
