/*
 * Holds the parameters of a set of frequency bands and turns them into crossover designs and
 * per-band mix factors. Band b lies between limits b - 1 and b, so inserting or deleting a band
 * shifts entries in parallel arrays and moves effect states between fixed slots. Inserting,
 * deleting and pasting end in OnGlobalChange, which rebuilds solo flags, design and mix factors
 * under the lock. Marked changes are picked up by ApplyMarkedChanges on the audio thread, which
 * redesigns the IIR crossover itself but leaves a linear-phase redesign to
 * ServiceLinearPhaseRedesign.
 */
#include "multiband/MMultiBandBands.h"

#include "adapter/MAdapterConverters.h"
#include "dsp/filters/MAudioFilters.h"
#include "foundation/MException.h"
#include "plugin/MPlugin.h"
#include "streams/xml/MXMLItem.h"
#include "values/ValueTexts.h"

#include <algorithm>
#include <cmath>

namespace {

// Row count - 1 holds the count - 1 crossover frequencies in Hz, ascending; one band has none. The
// limits store their log10.
constexpr double kDefaultFrequencies[6][5] = {
    {},
    {1000.0},
    {200.0, 2000.0},
    {200.0, 1000.0, 5000.0},
    {100.0, 500.0, 2000.0, 8000.0},
    {100.0, 300.0, 1000.0, 3000.0, 8000.0},
};

constexpr uint32_t kRandomizable = MPluginParameter::FlagRandomizable;

void InitRecord(MPluginParameter& record, const MString& name, double minimum, double maximum, double defaultValue,
                const MString& format, MPluginParameter::Converter converter, bool randomizable) {
  record.InitFloat(name, MString(), MString(), minimum, maximum, defaultValue, format, converter);
  if (randomizable) {
    // The flag is written either way, so the result does not depend on what InitFloat leaves in
    // it.
    record.flags.Set(kRandomizable);
  } else {
    record.flags.Clear(kRandomizable);
  }
}

}  // namespace

const char* const MMultiBandBands::kCrossoverModeNames[6] = {"12dB/oct", "24dB/oct", "48dB/oct",
                                                             "72dB/oct", "96dB/oct", "120dB/oct"};

// The factors start at the values of 0 dB and centre, matching the records' defaults. Every limit
// starts at the minimum; CreateDefaultBands then sets those the default count uses.
MMultiBandBands::MMultiBandBands() {
  InitRecord(dryWet, "Dry/wet", 0.0, 1.0, 1.0, MString(), &ConvertPercent, true);
  InitRecord(inputGain, "Input gain", -24.0, 24.0, 0.0, "{+0.2} dB", nullptr, false);
  InitRecord(outputGain, "Output gain", -24.0, 24.0, 0.0, "{+0.2} dB", nullptr, false);
  for (int32_t i = 0; i < kMaxLimits; ++i) {
    InitRecord(limits[i], MString("Band limit ") + MString::FromInteger(i + 1), kMinLimit, kMaxLimit, kMinLimit,
               MString(), &ConvertBandLimit, true);
  }
  for (int32_t b = 0; b < kMaxBands; ++b) {
    InitRecord(gains[b], MString("Band gain ") + MString::FromInteger(b + 1), -24.0, 24.0, 0.0, "{+0.2} dB", nullptr,
               false);
    InitRecord(pans[b], MString("Band panorama ") + MString::FromInteger(b + 1), -1.0, 1.0, 0.0, MString(),
               &ConvertBandPanorama, false);
    gainFactors[b] = 1.0;
    panoramas[b] = 0.0;
  }
  CreateDefaultBands(kDefaultBandCount, false);
}

MMultiBandBands::~MMultiBandBands() = default;

// Text without a leading integer gives the built-in default, while a number out of range is
// clamped: "0" gives 1 band.
int32_t MMultiBandBands::ReadDefaultBandCount(const MXMLItem& configuration) {
  const MString text = configuration.GetAttributeOrDefault("DefaultBandCount", "3");
  int32_t consumed = 0;
  const int64_t value = MString::ToInteger(text, 10, &consumed);
  if (consumed <= 0) return kDefaultBandCount;
  if (value < 1) return 1;
  return value > kMaxBands ? kMaxBands : static_cast<int32_t>(value);
}

double MMultiBandBands::DefaultCrossoverFrequency(int32_t count, int32_t i) {
  // An index that is no crossover of this count gets 1000 Hz instead of reading past its row;
  // count 3 has only crossovers 0 and 1, at 200 and 2000 Hz.
  if (count < 1 || count > kMaxBands || i < 0 || i >= count - 1) return 1000.0;
  return kDefaultFrequencies[count - 1][i];
}

void MMultiBandBands::SetEffect(int32_t band, MPlugin* effect) noexcept {
  if (band >= 0 && band < kMaxBands) effects_[band] = effect;
}

void MMultiBandBands::SetSampleRate(double rate) noexcept {
  // A rate that is zero, negative or not finite is ignored and the previous one stays in use.
  if (rate > 0.0 && std::isfinite(rate)) {
    sampleRate_ = rate;
    OnBandParameterChanged();
  }
}

double MMultiBandBands::GetLimitFrequency(int32_t i) const noexcept {
  // The limit's value is a base-10 logarithm: 3.0 is 1000 Hz.
  return std::pow(10.0, limits[i].GetEffectiveFloat());
}

// --- GUI / host thread -------------------------------------------------------

void MMultiBandBands::RecomputeSolo() noexcept {
  const int32_t count = bandCount;
  for (int32_t i = 0; i < count; ++i) {
    bool only = count != 1 && mute[i] == 0;
    for (int32_t j = 0; j < count && only; ++j) {
      if (j != i && mute[j] == 0) only = false;
    }
    solo[i] = only ? 1 : 0;
  }
  for (int32_t i = count; i < kMaxBands; ++i) solo[i] = 0;
}

void MMultiBandBands::UpdateMixState() noexcept {
  const int32_t count = bandCount;
  for (int32_t i = 0; i < kMaxBands; ++i) {
    if (i < count) {
      // Decibels to an amplitude factor: 20 dB gives 10, -6 dB about 0.5.
      gainFactors[i] = std::pow(10.0, 0.05 * gains[i].GetEffectiveFloat());
      panoramas[i] = pans[i].GetEffectiveFloat();
    } else {
      gainFactors[i] = 1.0;
      panoramas[i] = 0.0;
    }
  }
}

bool MMultiBandBands::DesignIIR() noexcept {
  const int32_t count = bandCount;
  const double rate = sampleRate_;
  // A limit above what a design takes at the rate (20 kHz at 22.05 kHz) is
  // designed at the highest it takes: limits beyond it meet there, and the
  // band between them is what equal limits make of it.
  double frequencies[kMaxLimits];
  for (int32_t i = 0; i < count - 1; ++i)
    frequencies[i] = MAudioFilters::LimitDesignFrequency(GetLimitFrequency(i), rate);
  try {
    iirCrossover.SetBands(count, frequencies, rate, crossoverMode);
    return true;
  } catch (const MException&) {
    // A mode or rate the design refuses keeps the previous design.
    return false;
  }
}

// With recomputeSolo the band set or its mutes may have changed, so the solo flags and the band
// graph are rebuilt as well.
void MMultiBandBands::OnGlobalChange(bool recomputeSolo) {
  CallGuarded("MMultiBandBands::OnGlobalChange", [&] {
    // InsertBand, DeleteBand, CreateDefaultBands and PasteBandLayout already hold this lock when
    // they call, so it must be re-entrant. designLock_ is taken inside it; taking them the other
    // way round elsewhere could deadlock.
    MLockGuard guard(*lock_);
    if (recomputeSolo) {
      RecomputeSolo();
      InitBandGraph();
    }
    // Cleared before the parameters are read: a change marked during the design stays marked and
    // is applied at the next block. Clearing afterwards would lose it.
    changed_.store(false, std::memory_order_relaxed);
    const bool linear = linearPhaseCrossover != 0;
    if (linear) {
      // Its channel states exist before the audio thread can see it on.
      if (linearPhaseActive == 0 && linearPreparer_ != nullptr) linearPreparer_(linearPreparerContext_);
      std::lock_guard<std::mutex> design(designLock_);
      // The design below covers any pending request; one raised from here on stays set for
      // ServiceLinearPhaseRedesign.
      linearRedesign_.store(false, std::memory_order_relaxed);
      DesignLinearPhase();
    } else {
      DesignIIR();
    }
    // Switched only after the states and the design exist, so the linear path is not turned on
    // before it has kernels.
    linearPhaseActive = linear ? 1 : 0;
    UpdateMixState();
    // Raised after the design with release order, so a thread that acquires the new count also
    // sees the work done before it.
    if (recomputeSolo) designs_.fetch_add(1, std::memory_order_acq_rel);
    OnBandChange(-1, -1);
  });
}

// Both callers hold designLock_, which keeps the reading of the limits and the publishing of their
// design together; otherwise an older set of limits could be published last.
void MMultiBandBands::DesignLinearPhase() {
  const int32_t count = std::clamp(bandCount.Load(), 1, kMaxBands);
  const double rate = sampleRate_;
  double frequencies[kMaxLimits];
  for (int32_t i = 0; i < count - 1; ++i)
    frequencies[i] = MAudioFilters::LimitDesignFrequency(GetLimitFrequency(i), rate);
  linearPhaseCrossoverDesign.SetBands(count, frequencies, rate, linearPhaseCrossoverFixedQ != 0);
}

bool MMultiBandBands::ServiceLinearPhaseRedesign() {
  // The request is taken before designing, so one arriving meanwhile causes another round. It is
  // dropped without a design if linear phase is off by now.
  if (!linearRedesign_.exchange(false, std::memory_order_acq_rel)) return false;
  std::lock_guard<std::mutex> design(designLock_);
  if (linearPhaseActive == 0) return false;
  DesignLinearPhase();
  return true;
}

// Copies all that belongs to a band except its limits and its solo flag, which follows from the
// mutes. The effects stay in their slots and only their state travels, through a temporary XML
// item; if either slot is empty, no state is copied.
void MMultiBandBands::CopyBand(int32_t from, int32_t to) {
  gains[to].asFloat.value = gains[from].asFloat.value.Load();
  pans[to].asFloat.value = pans[from].asFloat.value.Load();
  mute[to] = mute[from].Load();
  bypass[to] = bypass[from].Load();
  MPlugin* source = effects_[from];
  MPlugin* target = effects_[to];
  if (source != nullptr && target != nullptr) {
    MXMLItem temp("temp");
    source->Save(temp);
    target->Load(temp);
  }
}

// Gain and panorama are left alone: after InsertBand the new band keeps those of the band it was
// split from, and CreateDefaultBands zeroes them itself.
void MMultiBandBands::ResetBand(int32_t band) {
  mute[band] = 0;
  bypass[band] = 0;
  MPlugin* effect = effects_[band];
  if (effect != nullptr && defaultEffectState != nullptr) effect->Load(*defaultEffectState);
}

// Splits band k at value, a log10 frequency that must lie within the band. With 3 bands and k = 1,
// limit 1 moves to 2 and value becomes limit 1; bands 2 and 1 move to 3 and 2. Then band 1 is
// reset if before is set, otherwise band 2.
void MMultiBandBands::InsertBand(int32_t k, double value, bool before) {
  MLockGuard guard(*lock_);
  const int32_t count = bandCount;
  if (count >= kMaxBands || k < 0 || k >= count) return;
  const double lower = k > 0 ? limits[k - 1].asFloat.value.Load() : kMinLimit;
  const double upper = k < count - 1 ? limits[k].asFloat.value.Load() : kMaxLimit;
  // Written as a negated test so that NaN is refused too.
  if (!(value >= lower && value <= upper)) return;
  // Both loops run from the top down, so each entry is copied on before it is overwritten.
  for (int32_t j = count - 2; j >= k; --j) limits[j + 1].asFloat.value = limits[j].asFloat.value.Load();
  limits[k].asFloat.value = value;
  for (int32_t j = count - 1; j >= k; --j) CopyBand(j, j + 1);
  const int32_t added = before ? k : k + 1;
  ResetBand(added);
  editedBand = added;
  bandCount = count + 1;
  OnGlobalChange(true);
}

void MMultiBandBands::DeleteBand(int32_t k) {
  MLockGuard guard(*lock_);
  const int32_t count = bandCount;
  if (count < 2 || k < 0 || k >= count) return;
  // Upward this time, since entries move down. Band k loses its upper limit: with 4 bands and k =
  // 1, limit 2 moves to 1 and bands 2 and 3 move to 1 and 2. Deleting the top band moves nothing;
  // its lower limit just falls out of use.
  for (int32_t j = k; j <= count - 3; ++j) limits[j].asFloat.value = limits[j + 1].asFloat.value.Load();
  for (int32_t j = k; j <= count - 2; ++j) CopyBand(j + 1, j);
  bandCount = count - 1;
  // Keeps the selection on an existing band when it was the last one.
  if (editedBand >= count - 1) editedBand = count - 2;
  OnGlobalChange(true);
}

void MMultiBandBands::CreateDefaultBands(int32_t count, bool update) {
  MLockGuard guard(*lock_);
  count = count < 1 ? 1 : (count > kMaxBands ? kMaxBands : count);
  for (int32_t i = 0; i < count - 1; ++i) limits[i].asFloat.value = std::log10(kDefaultFrequencies[count - 1][i]);
  for (int32_t i = 0; i < count; ++i) {
    gains[i].asFloat.value = 0.0;
    pans[i].asFloat.value = 0.0;
    ResetBand(i);
  }
  // The middle band is selected, the upper of the two for an even count: 1 of 3, 2 of 4.
  editedBand = count / 2;
  bandCount = count;
  OnBandParameterChanged();
  if (update) OnGlobalChange(true);
}

void MMultiBandBands::SetSolo(int32_t k, bool on) {
  const int32_t count = bandCount;
  // Solo is set through the mutes: on mutes every other band, off unmutes all of them, including
  // bands muted by hand before.
  for (int32_t j = 0; j < count; ++j) mute[j] = on ? (j != k ? 1 : 0) : 0;
  UpdateSoloFlags();
}

void MMultiBandBands::UpdateSoloFlags() {
  RecomputeSolo();
  InitBandGraph();
}

void MMultiBandBands::OnBandButtonClicked(int32_t band, int32_t button) {
  if (band < 0 || band >= kMaxBands) return;
  switch (button) {
    case 0:
      mute[band] = mute[band] != 0 ? 0 : 1;
      UpdateSoloFlags();
      break;
    case 1:
      SetSolo(band, solo[band] == 0);
      // Read again because SetSolo has recomputed the flags; the band is selected only if it
      // really became solo, which a single band never does.
      if (solo[band] != 0) SelectBand(band);
      break;
    case 2:
      bypass[band] = bypass[band] != 0 ? 0 : 1;
      break;
    default:
      return;
  }
  InvalidateBandEditor();
}

void MMultiBandBands::CopyBandLayout(MXMLItem& element) const {
  const int32_t count = std::clamp(bandCount.Load(), 1, kMaxBands);
  element.SetIntAttribute("BandCount", count);
  // The limits are written as log10 values. Twelve significant digits keep the 1e-10 step
  // PasteBandLayout may put between neighbours, as in 3.0000000001.
  for (int32_t i = 0; i < count - 1; ++i)
    element.SetAttribute("BandLimit" + MString::FromInteger(i),
                         MString::FromFormat("%.12g", limits[i].asFloat.value.Load()));
  for (int32_t i = 0; i < count; ++i) {
    element.SetIntAttribute("BandMute" + MString::FromInteger(i), mute[i] != 0 ? 1 : 0);
    element.SetIntAttribute("BandBypass" + MString::FromInteger(i), bypass[i] != 0 ? 1 : 0);
  }
}

namespace {

// A leading number of the text; false for a text that starts with none or
// reads as no finite number.
bool ReadLayoutNumber(const MXMLItem& element, const MString& name, double& number) {
  const MString text = element.GetAttributeOrDefault(name, MString());
  if (text.IsEmpty()) return false;
  int32_t consumed = 0;
  // The integer parse serves only to tell a written "0", which consumes a character, from text
  // that yields zero because it holds no number.
  MString::ToInteger(text, 10, &consumed);
  const double value = MString::ToDouble(text);
  if (!std::isfinite(value) || (value == 0.0 && consumed == 0)) return false;
  number = value;
  return true;
}

}  // namespace

// Attributes that are absent or unreadable keep the current values, except that an unreadable band
// count throws. That check comes before the first write, so a refused layout changes nothing.
void MMultiBandBands::PasteBandLayout(const MXMLItem& element) {
  int32_t count = bandCount;
  const MString countText = element.GetAttributeOrDefault("BandCount", MString());
  if (!countText.IsEmpty()) {
    int32_t consumed = 0;
    const int64_t n = MString::ToInteger(countText, 10, &consumed);
    if (consumed == 0 || n < 1 || n > kMaxBands) throw MException(MString("Invalid number of bands."));
    count = int32_t(n);
  }
  MLockGuard guard(*lock_);
  bandCount = count;
  for (int32_t i = 0; i < count - 1; ++i) {
    double value = limits[i].asFloat.value.Load();
    ReadLayoutNumber(element, "BandLimit" + MString::FromInteger(i), value);
    value = std::clamp(value, limits[i].asFloat.minimum, limits[i].asFloat.maximum);
    if (i > 0) {
      const double below = limits[i - 1].asFloat.value.Load();
      // Keeps the limits strictly ascending: 3.0 followed by 2.5 becomes 3.0 and 3.0000000001.
      if (!(below < value)) value = below + 1e-10;
    }
    limits[i].asFloat.value = value;
  }
  for (int32_t i = 0; i < count; ++i) {
    double flag = 0.0;
    if (ReadLayoutNumber(element, "BandMute" + MString::FromInteger(i), flag)) mute[i] = flag != 0.0 ? 1 : 0;
    if (ReadLayoutNumber(element, "BandBypass" + MString::FromInteger(i), flag)) bypass[i] = flag != 0.0 ? 1 : 0;
  }
  OnGlobalChange(true);
}

// --- audio thread ----------------------------------------------------------------

void MMultiBandBands::ApplyMarkedChanges() noexcept {
  // The mark is taken before the parameters are read, so a change made during the update is
  // handled at a later call.
  if (!changed_.exchange(false, std::memory_order_acquire)) return;
  UpdateMixState();
  // The linear-phase design is made off the audio thread: this only asks
  // for it; the current kernels stay until the new ones are published.
  if (linearPhaseCrossover == 0) {
    DesignIIR();
    linearPhaseActive = 0;
  } else if (linearPhaseActive != 0) {
    linearRedesign_.store(true, std::memory_order_release);
  }
}

// --- converters --------------------------------------------------------------------

void ConvertBandLimit(MString& output, MPluginParameter& record, const MString& input) {
  if (input.IsEmpty()) {
    output = FormatLogFrequency(record.asFloat.value.Load());
    return;
  }
  double hz = MString::ToDouble(input);
  // Limits from 1 kHz on are shown in kHz ("14.7 kHz"), and read back so.
  if (input.FindNoCase(MString("khz")) >= 0) hz *= 1000.0;
  if (std::isfinite(hz) && hz > 0.0)
    record.asFloat.value = std::clamp(std::log10(hz), record.asFloat.minimum, record.asFloat.maximum);
  output.Clear();
}

void ConvertBandPanorama(MString& output, MPluginParameter& record, const MString& input) {
  if (input.IsEmpty()) {
    output = FormatPan(record.asFloat.value.Load());
    return;
  }
  // A shown text reads back as the panorama it shows; a plain number is
  // percent, as the shown texts are.
  double pan = 0.0;
  // Text that ParsePan does not take is read as percent: "50" gives 0.5.
  if (!ParsePan(input, pan)) pan = MString::ToDouble(input) * 0.01;
  if (std::isfinite(pan)) record.asFloat.value = pan;
  output.Clear();
}
