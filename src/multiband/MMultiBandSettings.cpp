// The multiband layer's settings document, its latency and tail reports and
// the parameter overrides that cover every band.

#include "adapter/MAdapterXMLHelpers.h"
#include "foundation/MException.h"
#include "foundation/MString.h"
#include "foundation/MTranslationTable.h"
#include "modulation/MAudioEffectPluginHost.h"
#include "modulation/MWrittenOnlySave.h"
#include "multiband/MAudioEffectPluginToAudioPluginMultiBandAdapter.h"
#include "plugin/MAudioPluginAutomationAdapter.h"
#include "plugin/MLockOrder.h"
#include "plugin/MPluginEditorView.h"
#include "plugin/MPluginParameterStorage.h"
#include "plugin/MPluginWindowSystem.h"
#include "streams/xml/MXMLItem.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace {

constexpr int32_t kLinearPhaseLatency = MLinearPhaseCrossover::kLatency;
constexpr uint8_t kAltKey = 0x20;

// A load holds the plug-in lock, the editor lock and the processing lock
// to its end. A save keeps loads, randomisation and processing set-ups away
// with the editor lock for its whole run, but blocks only while it reads
// what a block may write: the layout and the levels (whose ramps it
// settles) under the plug-in lock, the modulators, controllers and
// multiparameters under the processing lock. The band effects' settings,
// the longest part, are records written whole and trees the audio thread
// only reads, so blocks go on meanwhile and a host's save silences fewer.
// Released in reverse.
class SettingsLocks {
 public:
  SettingsLocks(MAudioPlugin& plugin, bool loading) : owner_(plugin), loading_(loading) {
    plugin_.emplace(plugin.pluginLock, MLockLevel::Plugin);
    editor_.emplace(plugin.editorLock, MLockLevel::Editor);
    if (loading) processing_.emplace(plugin.processingLock, MLockLevel::Processing);
  }
  ~SettingsLocks() {
    processing_.reset();
    editor_.reset();
    plugin_.reset();
  }
  SettingsLocks(const SettingsLocks&) = delete;
  SettingsLocks& operator=(const SettingsLocks&) = delete;

  // A save: blocks run again, loads still wait.
  void LetBlocksRun() {
    if (!loading_) plugin_.reset();
  }
  // A save: blocks wait again.
  void HoldBlocks() {
    if (!loading_ && !processing_) processing_.emplace(owner_.processingLock, MLockLevel::Processing);
  }

 private:
  MAudioPlugin& owner_;
  const bool loading_;
  std::optional<MOrderedLockGuard> plugin_;
  std::optional<MOrderedLockGuard> editor_;
  std::optional<MOrderedLockGuard> processing_;
};

int32_t ToInt32(const MString& text) {
  const int64_t v = MString::ToInteger(text, 10);
  return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

bool SameNoCase(const MString& a, const MString& b) {
  if (a.GetLength() != b.GetLength()) return false;
  for (int32_t i = 0; i < a.GetLength(); ++i) {
    char16_t x = a.GetChar(i), y = b.GetChar(i);
    if (x >= u'A' && x <= u'Z') x = char16_t(x - u'A' + u'a');
    if (y >= u'A' && y <= u'Z') y = char16_t(y - u'A' + u'a');
    if (x != y) return false;
  }
  return true;
}

// The direct child whose name is exactly `name` (case counts), or null.
MXMLItem* ExactChild(const MXMLItem& item, const MString& name) {
  if (item.GetSubItemCount() == 0) return nullptr;
  for (MXMLItem* child = item.GetSubItemAt(0); child != nullptr; child = child->GetNextSibling())
    if (child->name.GetLength() == name.GetLength() && child->name == name) return child;
  return nullptr;
}

// ExactChild for each of the band flags' keys, which all begin with
// `prefix`, in one pass over the children: a load looks for all six.
void ExactChildren(const MXMLItem& item, const char* prefix, const MString (&keys)[MMultiBandBands::kMaxBands],
                   MXMLItem* (&found)[MMultiBandBands::kMaxBands]) {
  if (item.GetSubItemCount() == 0) return;
  int32_t shortest = keys[0].GetLength();
  int32_t longest = shortest;
  for (const MString& key : keys) {
    shortest = std::min(shortest, key.GetLength());
    longest = std::max(longest, key.GetLength());
  }
  // Every key's first unit, when the prefix has one.
  const bool led = prefix[0] != 0;
  const char16_t lead = led ? keys[0].GetChar(0) : u'\0';
  for (MXMLItem* child = item.GetSubItemAt(0); child != nullptr; child = child->GetNextSibling()) {
    const int32_t length = child->name.GetLength();
    if (length < shortest || length > longest || (led && child->name.GetChar(0) != lead)) continue;
    for (int32_t k = 0; k < MMultiBandBands::kMaxBands; ++k)
      if (found[k] == nullptr && keys[k].GetLength() == length && child->name == keys[k]) found[k] = child;
  }
}

// The per-band keys, as literals: names that need no block of their own.
constexpr const char* kBandNames[MMultiBandBands::kMaxBands] = {"band0", "band1", "band2", "band3", "band4", "band5"};
constexpr const char* kLimitKeys[MMultiBandBands::kMaxLimits] = {"Limit0", "Limit1", "Limit2", "Limit3", "Limit4"};
constexpr const char* kGainKeys[MMultiBandBands::kMaxBands] = {"Gain0", "Gain1", "Gain2", "Gain3", "Gain4", "Gain5"};
constexpr const char* kPanKeys[MMultiBandBands::kMaxBands] = {"Pan0", "Pan1", "Pan2", "Pan3", "Pan4", "Pan5"};
constexpr const char* kMuteKeys[MMultiBandBands::kMaxBands] = {"Mute0", "Mute1", "Mute2", "Mute3", "Mute4", "Mute5"};
constexpr const char* kBypassKeys[MMultiBandBands::kMaxBands] = {"Bypass0", "Bypass1", "Bypass2",
                                                                 "Bypass3", "Bypass4", "Bypass5"};

// The literals of the flag keys name + (first + k) where there are some.
const char* const* LiteralFlagKeys(const char* name, int32_t first) {
  if (first != 0) return nullptr;
  if (std::strcmp(name, "Mute") == 0) return kMuteKeys;
  if (std::strcmp(name, "Bypass") == 0) return kBypassKeys;
  return nullptr;
}

// A flag byte: always written; read when present, else `absent` (negative:
// unchanged).
void StoreFlagByte(MXMLStoreContext& context, const char* key, MRelaxedAtomic<uint8_t>& flag, int32_t absent) {
  MXMLItem& item = *context.current;
  if (context.mode != 0) {
    item.SetAttribute(key, StoredIntegerText(flag.Load() != 0 ? 1 : 0));
  } else if (item.HasAttribute(key)) {
    flag = ToInt32(item.GetAttribute()) != 0 ? 1 : 0;
  } else if (absent >= 0) {
    flag = uint8_t(absent);
  }
}

// A flag written only when set (removed otherwise); absent loads 0.
void StoreFlagWhenSet(MXMLStoreContext& context, const char* key, MRelaxedAtomic<uint8_t>& flag) {
  MXMLItem& item = *context.current;
  if (context.mode != 0) {
    if (flag.Load() != 0)
      item.SetAttribute(key, StoredIntegerText(1));
    else
      item.RemoveAttribute(key);
  } else {
    flag = item.HasAttribute(key) && ToInt32(item.GetAttribute()) != 0 ? 1 : 0;
  }
}

// A record's value written always and read when present; a value from a
// document that is no finite number is ignored, others are kept within the
// record's range. The ramp start follows the value in both directions.
void StoreValueAlways(MXMLStoreContext& context, const MString& key, MPluginParameter& record) {
  MXMLItem& item = *context.current;
  auto& v = record.asFloat;
  if (context.mode != 0) {
    item.SetAttribute(key, StoredFloatText(v.value.Load()));
  } else if (item.HasAttribute(key)) {
    const double read = MString::ToDouble(item.GetAttribute());
    if (std::isfinite(read)) v.value = std::clamp(read, v.minimum, v.maximum);
  }
}

// A record's value written only when it differs from `neutral` by 1e-50 or
// more (removed otherwise); absent loads `neutral`.
void StoreValueUnlessNeutral(MXMLStoreContext& context, const char* key, MPluginParameter& record, double neutral) {
  MXMLItem& item = *context.current;
  auto& v = record.asFloat;
  if (context.mode != 0) {
    if (std::fabs(v.value.Load() - neutral) >= 1e-50)
      item.SetAttribute(key, StoredFloatText(v.value.Load()));
    else
      item.RemoveAttribute(key);
  } else if (item.HasAttribute(key)) {
    const double read = MString::ToDouble(item.GetAttribute());
    v.value = std::isfinite(read) ? std::clamp(read, v.minimum, v.maximum) : neutral;
  } else {
    v.value = neutral;
  }
}

void SettleRamp(MPluginParameter& record) { record.asFloat.previousValue = record.asFloat.value.Load(); }

// Empties an element for a band effect's save.
void ClearElement(MXMLItem& item) {
  while (item.GetAttributeCount() > 0) item.RemoveAttribute(item.GetAttributeAt(0).name);
  item.value.Clear();
  item.DeleteSubItems();
}

// The band element "band" + i: found by name without regard to case, or
// appended.
MXMLItem& BandElement(MXMLItem& item, int32_t i) { return *item.GetOrAddSubItem(kBandNames[i]); }

// "CrossoverMode" to "BandCount": the layout that the band values depend on.
void StoreLayout(MXMLStoreContext& context, MMultiBandBands& bands) {
  const bool loading = context.mode == 0;
  MXMLItem& item = *context.current;
  // "CrossoverMode" by name, no case; an unknown name is the first.
  if (!loading) {
    const int32_t mode = std::clamp(bands.crossoverMode.Load(), 0, 5);
    item.SetAttribute("CrossoverMode", MMultiBandBands::kCrossoverModeNames[mode]);
  } else if (item.HasAttribute("CrossoverMode")) {
    const MString name = item.GetAttribute();
    int32_t mode = 0;
    for (int32_t m = 0; m < 6; ++m)
      if (SameNoCase(name, MString(MMultiBandBands::kCrossoverModeNames[m]))) mode = m;
    bands.crossoverMode = mode;
  } else {
    bands.crossoverMode = 1;
  }
  StoreFlagByte(context, "LinearPhaseCrossover", bands.linearPhaseCrossover, -1);
  StoreFlagByte(context, "LinearPhaseCrossoverFixedQ", bands.linearPhaseCrossoverFixedQ, -1);
  StoreFlagByte(context, "DryWetAffectsInputGain", bands.dryWetAffectsInputGain, 0);
  if (!loading) {
    if (bands.dryWetAffectsInputPan != 0)
      item.RemoveAttribute("DryWetAffectsInputPan");
    else
      item.SetAttribute("DryWetAffectsInputPan", StoredIntegerText(0));
  } else {
    bands.dryWetAffectsInputPan =
        !item.HasAttribute("DryWetAffectsInputPan") || ToInt32(item.GetAttribute()) != 0 ? 1 : 0;
  }
  // The per-band loops below run for this count: a document's count is
  // kept within the six band slots.
  if (!loading) {
    item.SetAttribute("BandCount", StoredIntegerText(std::clamp(bands.GetBandCount(), 1, MMultiBandBands::kMaxBands)));
  } else if (item.HasAttribute("BandCount")) {
    bands.bandCount = std::clamp(ToInt32(item.GetAttribute()), 1, MMultiBandBands::kMaxBands);
  }
}

// The bits of what a host's document holds: limits, gains, panoramas and
// band elements, one bit per index from these on.
struct MultiBandDocument {
  static constexpr int32_t kLimits = 0;
  static constexpr int32_t kGains = 8;
  static constexpr int32_t kPans = 16;
  static constexpr int32_t kBands = 24;
};

// The links, limits, band gains and panoramas, dry/wet and the input and
// output gain of `count` bands (a load: those of the six the document
// has); their ramps settle at the values. Answers the limits, gains and
// panoramas the document holds (MultiBandDocument bits).
uint32_t StoreLevels(MXMLStoreContext& context, MMultiBandBands& bands, int32_t count) {
  const bool loading = context.mode == 0;
  const int32_t bandsOf = loading ? MMultiBandBands::kMaxBands : count;
  MXMLItem& item = *context.current;
  uint32_t held = 0;
  StoreFlagByte(context, "Link", bands.link, -1);
  for (int32_t i = 0; i < bandsOf - 1; ++i) {
    if (loading && !item.HasAttribute(kLimitKeys[i])) continue;
    StoreValueAlways(context, kLimitKeys[i], bands.limits[i]);
    held |= 1u << (MultiBandDocument::kLimits + i);
  }
  for (int32_t i = 0; i < bandsOf; ++i) {
    if (!loading || item.HasAttribute(kGainKeys[i])) {
      StoreValueAlways(context, kGainKeys[i], bands.gains[i]);
      held |= 1u << (MultiBandDocument::kGains + i);
    }
    if (!loading || item.HasAttribute(kPanKeys[i])) {
      StoreValueAlways(context, kPanKeys[i], bands.pans[i]);
      held |= 1u << (MultiBandDocument::kPans + i);
    }
    SettleRamp(bands.gains[i]);
    SettleRamp(bands.pans[i]);
  }
  StoreFlagWhenSet(context, "EditBandPanorama", bands.editBandPanorama);
  StoreValueUnlessNeutral(context, "DryWet", bands.dryWet, 1.0);
  StoreFlagWhenSet(context, "DryWet0", bands.dryWet0);
  StoreFlagWhenSet(context, "DryWet100", bands.dryWet100);
  SettleRamp(bands.dryWet);
  StoreValueUnlessNeutral(context, "InputGain", bands.inputGain, 0.0);
  SettleRamp(bands.inputGain);
  StoreValueUnlessNeutral(context, "OutputGain", bands.outputGain, 0.0);
  SettleRamp(bands.outputGain);
  return held;
}

// Each band effect's own settings in its element "bandN" (a document of
// one band without such elements: on the element itself): the first
// `count` (a save), and on a load also the further ones the document has.
// Answers the bands the document holds, one bit each.
uint32_t StoreBandEffects(MAudioPlugin& owner, MXMLStoreContext& context, MMultiBandBands& bands,
                          MAudioEffectPlugin* const* effects, int32_t count) {
  const bool loading = context.mode == 0;
  MXMLItem& item = *context.current;
  uint32_t held = 0;
  if (!loading) {
    const MWrittenOnlySave writtenOnly(context.writtenOnly);
    for (int32_t i = 0; i < count; ++i) {
      MXMLItem& element = BandElement(item, i);
      ClearElement(element);
      if (effects[i] != nullptr) effects[i]->Save(element);
      held |= 1u << i;
    }
  } else {
    owner.CallGuardedStore("MAudioEffectPluginToAudioPluginMultiBandAdapter::StoreSettings plugins", context, [&] {
      if (ExactChild(item, kBandNames[0]) != nullptr) {
        for (int32_t i = 0; i < MMultiBandBands::kMaxBands; ++i) {
          MXMLItem* element = i < count ? &BandElement(item, i) : ExactChild(item, kBandNames[i]);
          if (element == nullptr) continue;
          if (effects[i] != nullptr) effects[i]->Load(*element);
          held |= 1u << i;
        }
      } else {
        // A single-band document: the effect's settings sit on the element.
        bands.bandCount = 1;
        if (effects[0] != nullptr) effects[0]->Load(item);
        held = 1;
      }
    });
  }
  return held;
}

// What StoreBandEffects will load, built before the locks: the band
// elements it will find (none is added here), for the band count the
// document sets.
void PrepareBandEffects(MXMLItem& item, const MMultiBandBands& bands, MAudioEffectPlugin* const* effects) {
  if (ExactChild(item, kBandNames[0]) == nullptr) {
    if (effects[0] != nullptr) effects[0]->PrepareLoad(item);
    return;
  }
  const int32_t stored = item.HasAttribute("BandCount") ? ToInt32(item.GetAttribute()) : bands.GetBandCount();
  const int32_t count = std::clamp(stored, 1, MMultiBandBands::kMaxBands);
  for (int32_t i = 0; i < MMultiBandBands::kMaxBands; ++i) {
    if (effects[i] == nullptr) continue;
    MXMLItem* element = i < count ? FindSubItemByName(item, kBandNames[i]) : ExactChild(item, kBandNames[i]);
    if (element != nullptr) effects[i]->PrepareLoad(*element);
  }
}

}  // namespace

// --- latency, tail, parameter overrides --------------------------------------------------

int32_t MAudioEffectPluginToAudioPluginMultiBandAdapter::GetLatency() {
  const int32_t count = std::clamp(bands_.GetBandCount(), 1, kMaxBands);
  int32_t latency = 0;
  for (int32_t b = 0; b < count; ++b)
    if (bandEffects_[b] != nullptr) latency = std::max(latency, bandEffects_[b]->GetLatency());
  if (bands_.linearPhaseActive != 0 && count > 1) latency += kLinearPhaseLatency;
  return latency;
}

int32_t MAudioEffectPluginToAudioPluginMultiBandAdapter::GetTailSize() {
  const int32_t tail = bandEffects_[0] != nullptr ? bandEffects_[0]->GetTailSize() : 0;
  if (tail < 0) return -1;
  if (bands_.GetBandCount() <= 1) return tail;
  // The FFT blocks of the linear-phase split ring two samples longer than
  // the IIR filters are counted.
  const int32_t ringing = bands_.linearPhaseActive != 0 ? 4098 : 4096;
  return tail > std::numeric_limits<int32_t>::max() - ringing ? std::numeric_limits<int32_t>::max() : tail + ringing;
}

void MAudioEffectPluginToAudioPluginMultiBandAdapter::UpdateEffectParameters() {
  const int32_t count = std::clamp(bands_.GetBandCount(), 1, kMaxBands);
  for (int32_t b = 0; b < count; ++b)
    if (bandEffects_[b] != nullptr) bandEffects_[b]->Recalculate();
}

bool MAudioEffectPluginToAudioPluginMultiBandAdapter::IsParameterUsed(int32_t index) {
  return CallGuarded("MAudioEffectPluginToAudioPluginMultiBandAdapter::IsParameterUsed", true, [&] {
    const MString id = GetParameterID(index);
    const int32_t p = id.FindNoCase(MString("Band "));
    // The band gains, limits and panoramas have a word there: 0, in use.
    if (p >= 0) return MString::ToInteger(id.Mid(p + 5, id.GetLength()), 10) <= bands_.GetBandCount();
    return true;
  });
}

bool MAudioEffectPluginToAudioPluginMultiBandAdapter::ApplyOutputGainCorrection(double factor) {
  if (!(factor > 0.0) || !std::isfinite(factor)) return false;
  auto& v = bands_.outputGain.asFloat;
  v.value = std::clamp(v.value.Load() + 20.0 * std::log10(factor), v.minimum, v.maximum);
  if (GetEditor() != nullptr) GetEditor()->Update();
  return true;
}

std::vector<int32_t> MAudioEffectPluginToAudioPluginMultiBandAdapter::LinkedParameters(int32_t index) {
  std::vector<int32_t> linkedTo;
  bool linked = bands_.link != 0;
  if (!linked && GetEditor() != nullptr) {
    // Alt held over the editor links for this one change.
    linked = (GetPluginMouseKeyFlags() & kAltKey) != 0;
  }
  if (!linked) return linkedTo;
  const MString id = GetParameterID(index);
  if (id.GetLength() < 6 || !SameNoCase(id.Mid(0, 5), MString("band "))) return linkedTo;
  const int32_t count = std::clamp(bands_.GetBandCount(), 1, kMaxBands);
  const int32_t own = int32_t(id.GetChar(5)) - int32_t(u'1');
  if (own < 0 || own >= count) return linkedTo;
  const MString tail = id.Mid(6, id.GetLength());
  const MString head = id.Mid(0, 5);
  for (int32_t k = 0; k < count; ++k) {
    if (k == own) continue;
    const int32_t target = FindParameterByExactName(head + IntegerToString(k + 1) + tail);
    if (target >= 0 && target != index) linkedTo.push_back(target);
  }
  return linkedTo;
}

void MAudioEffectPluginToAudioPluginMultiBandAdapter::SendAutomation(int32_t index, double value01) {
  MEffectAdapterLayer::SendAutomation(index, value01);
  CallGuarded("MAudioEffectPluginToAudioPluginMultiBandAdapter::SendAutomation", [&] {
    const std::vector<int32_t> linkedTo = LinkedParameters(index);
    if (linkedTo.empty()) return;
    for (int32_t target : linkedTo) {
      // Silent: the host hears of it once, below.
      MAudioPlugin::SetParameter(target, value01, true);
      MEffectAdapterLayer::SendAutomation(target, value01);
    }
    UpdateEffectParameters();
  });
}

void MAudioEffectPluginToAudioPluginMultiBandAdapter::LearnParameterRange(int32_t index, double low, double high) {
  MEffectAdapterLayer::LearnParameterRange(index, low, high);
  CallGuarded("MAudioEffectPluginToAudioPluginMultiBandAdapter::LearnParameterRange", [&] {
    for (int32_t target : LinkedParameters(index)) MEffectAdapterLayer::LearnParameterRange(target, low, high);
  });
}

void MAudioEffectPluginToAudioPluginMultiBandAdapter::ServiceDeferredWork() {
  MAudioEffectPluginToAudioPluginAdapter::ServiceDeferredWork();
  CallGuarded("MAudioEffectPluginToAudioPluginMultiBandAdapter::ServiceDeferredWork",
              [&] { bands_.ServiceLinearPhaseRedesign(); });
}

bool MAudioEffectPluginToAudioPluginMultiBandAdapter::HasWorkForNextBlock() const noexcept {
  return bands_.LinearPhaseRedesignPending() || MAudioEffectPluginToAudioPluginAdapter::HasWorkForNextBlock();
}

void MAudioEffectPluginToAudioPluginMultiBandAdapter::ServiceWorkForNextBlock() {
  MAudioEffectPluginToAudioPluginAdapter::ServiceWorkForNextBlock();
  // Faster than real time the update thread would redesign seconds of
  // audio later.
  CallGuarded("MAudioEffectPluginToAudioPluginMultiBandAdapter::ServiceWorkForNextBlock",
              [&] { bands_.ServiceLinearPhaseRedesign(); });
}

// --- settings document ------------------------------------------------------------------

void MAudioEffectPluginToAudioPluginMultiBandAdapter::StoreBandFlags(MXMLStoreContext& context,
                                                                     MRelaxedAtomic<uint8_t>* flags, const char* name,
                                                                     int32_t first) {
  MXMLItem& item = *context.current;
  const char* const* literals = LiteralFlagKeys(name, first);
  auto key = [&](int32_t k) {
    return literals != nullptr ? MString(literals[k]) : MString(name) + IntegerToString(first + k);
  };
  static_assert(kMaxBands == 6);
  const MString keys[kMaxBands] = {key(0), key(1), key(2), key(3), key(4), key(5)};
  if (context.mode != 0) {
    for (int32_t k = 0; k < kMaxBands; ++k) item.SetAttribute(keys[k], StoredIntegerText(flags[k].Load() != 0 ? 1 : 0));
    return;
  }
  MXMLItem* children[kMaxBands] = {};
  ExactChildren(item, name, keys, children);
  for (int32_t k = 0; k < kMaxBands; ++k) {
    if (children[k] != nullptr)
      flags[k] = ToInt32(children[k]->GetRequiredAttribute("value")) != 0 ? 1 : 0;
    else
      flags[k] = item.HasAttribute(keys[k]) && ToInt32(item.GetAttribute()) != 0 ? 1 : 0;
  }
}

void MAudioEffectPluginToAudioPluginMultiBandAdapter::StoreSettings(MXMLStoreContext& context) {
  bool completed = false;
  const bool loading = context.mode == 0;
  // Read before the layout is: a design counted after it already matches it.
  uint32_t designs = bands_.GetDesignCount();
  CallGuardedStore("MAudioEffectPluginToAudioPluginMultiBandAdapter::StoreSettings", context, [&] {
    if (loading) PrepareBandEffects(*context.current, bands_, bandEffects_);
    {
      SettingsLocks locks(*this, loading);
      designs = bands_.GetDesignCount();
      StoreLayout(context, bands_);
      const int32_t count = std::clamp(bands_.GetBandCount(), 1, kMaxBands);
      StoreBandFlags(context, bands_.mute, "Mute", 0);
      StoreBandFlags(context, bands_.bypass, "Bypass", 0);
      // A host's state keeps every band, used or not.
      const int32_t written = context.hostState && !loading ? kMaxBands : count;
      const uint32_t levels = StoreLevels(context, bands_, written);
      locks.LetBlocksRun();
      const uint32_t effects = StoreBandEffects(*this, context, bands_, bandEffects_, written);
      locks.HoldBlocks();
      StoreStandardSettings(context);
      if (loading || context.hostState)
        documentHolds_.store(levels | (effects << MultiBandDocument::kBands), std::memory_order_release);

      if (loading) {
        restartInterpolation = true;
        UpdateEffectParameters();
        if (!context.hostState) ReinitialiseAfterLoad();
      }
    }
    MAudioPlugin::Store(context);
    completed = true;
  });
  if (!loading) return;
  CallGuarded("MAudioEffectPluginToAudioPluginMultiBandAdapter::StoreSettings", [&] {
    for (MAudioEffectPlugin* effect : bandEffects_)
      if (effect != nullptr) effect->FinishLoad();
    if (completed) ActualiseAfterLoading();
    // Also after a failed load: the values read so far (a band count among
    // them) must not meet a crossover designed for the old layout. Where the
    // re-initialisation under the locks already designed it, a second design
    // would only take the processing lock once more and silence a block.
    // A host's state: the caller's reinitialisation designs it.
    if (!completed || (!context.hostState && bands_.GetDesignCount() == designs)) bands_.OnGlobalChange(true);
  });
}

void MAudioEffectPluginToAudioPluginMultiBandAdapter::GetParametersHeldByDocument(std::vector<uint8_t>& held) {
  MAudioEffectPluginToAudioPluginAdapter::GetParametersHeldByDocument(held);
  CallGuarded("MAudioEffectPluginToAudioPluginMultiBandAdapter::GetParametersHeldByDocument", [&] {
    // Each block's bit of documentHolds_ (kAlways: held; a band's effect
    // block: none while its band's element is missing), learnt once per
    // layout of the blocks.
    constexpr uint8_t kNone = 0xFF;
    constexpr uint8_t kAlways = 0xFE;
    constexpr uint8_t kEffect = 0x80;
    if (documentRolesLayout_ != GetAutomationLayoutVersion()) {
      documentRolesLayout_ = GetAutomationLayoutVersion();
      documentRoles_.clear();
      MString prefixes[kMaxBands];
      for (int32_t b = 0; b < kMaxBands; ++b)
        prefixes[b] = TranslateText("Band") + MString(" ") + MString::FromInteger(b + 1);
      for (int32_t k = 0; k < GetAutomationAdapterCount(); ++k) {
        AutomationAdapter* block = GetAutomationAdapterAt(k);
        uint8_t role = kNone;
        if (const MPluginParameter* record = block->GetOwnRecord()) {
          if (record == &bands_.dryWet || record == &bands_.inputGain || record == &bands_.outputGain) role = kAlways;
          for (int32_t i = 0; i < kMaxBands; ++i) {
            if (i < MMultiBandBands::kMaxLimits && record == &bands_.limits[i])
              role = uint8_t(MultiBandDocument::kLimits + i);
            if (record == &bands_.gains[i]) role = uint8_t(MultiBandDocument::kGains + i);
            if (record == &bands_.pans[i]) role = uint8_t(MultiBandDocument::kPans + i);
          }
        } else {
          for (int32_t b = 0; b < kMaxBands; ++b)
            if (block->blockPrefix == prefixes[b]) role = uint8_t(kEffect | (MultiBandDocument::kBands + b));
        }
        const int32_t first = block->firstIndex;
        if (role != kNone && !block->temporary && first >= 0)
          documentRoles_.push_back({first, first + std::max(0, block->count), role});
      }
    }
    const uint32_t holds = documentHolds_.load(std::memory_order_acquire);
    const int32_t n = int32_t(held.size());
    for (const DocumentRole& entry : documentRoles_) {
      const uint8_t role = entry.role;
      const int32_t first = entry.first;
      if (first >= n) continue;
      const int32_t last = std::min(n, entry.end);
      const bool in = role == kAlways || ((holds >> (role & 0x7Fu)) & 1u) != 0;
      // A band effect's blocks keep their own answer while its element is there.
      if ((role & kEffect) != 0 && role != kAlways && in) continue;
      for (int32_t index = first; index < last; ++index) held[size_t(index)] = in ? 1 : 0;
    }
  });
}

bool MAudioEffectPluginToAudioPluginMultiBandAdapter::LoadPreset(MXMLItem& element) {
  const uint8_t zero = bands_.dryWet0.Load();
  const uint8_t full = bands_.dryWet100.Load();
  MXMLStoreContext context(0, &element);
  StoreSettings(context);
  CallGuarded("MAudioEffectPluginToAudioPluginMultiBandAdapter::LoadPreset", [&] { SendAllParametersToHost(); });
  bands_.dryWet0 = zero;
  bands_.dryWet100 = full;
  return true;
}
