#include "host/MHostParameterValues.h"

#include "adapter/MAudioEffectPluginToAudioPluginAdapter.h"
#include "adapter/ParameterMainBase.h"
#include "adapter/ParameterSpecialMainBase.h"
#include "foundation/MString.h"
#include "foundation/threads/MLock.h"
#include "foundation/threads/MRelaxedAtomic.h"
#include "plugin/MAudioPluginAutomationAdapter.h"
#include "plugin/MHostWriteScope.h"
#include "plugin/MLockOrder.h"
#include "plugin/MPluginParameter.h"
#include "shapes/generator/MSignalGenerator.h"
#include "streams/xml/MXMLItem.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <string>
#include <thread>
#include <typeinfo>

namespace {

using Block = MAudioPlugin::AutomationAdapter;
using Value = std::pair<int32_t, double>;

// What a settings document's twelve digits, or a host that keeps values
// as floats and sets them again after the load, leave of a fresh value is
// still that value: such a value is neither listed nor set again, so that
// a state saved again after a load is the state that was loaded.
constexpr double kNearFresh = 1e-6;
// Rounds of the load's writes at most: values that move each other (a
// band limit its neighbours) settle in the second.
constexpr int32_t kRounds = 3;

// The bits of element i of a span, read as its writers write it.
template <class Read>
[[gnu::always_inline]] inline bool Moved(const MValueSpan& span, const uint64_t* copy, Read read) noexcept {
  uint64_t moved = 0;
  for (int32_t i = 0; i < span.count; ++i) moved |= read(i) ^ copy[i];
  return moved != 0;
}

// Whether a span's elements hold other bits than `copy`; with copy null,
// stores them there instead.
[[gnu::always_inline]] inline bool MovedOrCopy(const MValueSpan& span, const uint64_t* copy, uint64_t* into) noexcept {
  const void* a = span.address;
  const auto compare = [&](auto read) {
    if (into != nullptr) {
      for (int32_t i = 0; i < span.count; ++i) into[i] = read(i);
      return false;
    }
    return Moved(span, copy, read);
  };
  switch (span.kind) {
    case MValueSpan::PlainDouble:
      return compare([a](int32_t i) { return std::bit_cast<uint64_t>(LoadWhole(static_cast<const double*>(a)[i])); });
    case MValueSpan::PlainFloat:
      return compare(
          [a](int32_t i) { return uint64_t(std::bit_cast<uint32_t>(LoadWhole(static_cast<const float*>(a)[i]))); });
    case MValueSpan::PlainInt8:
      return compare([a](int32_t i) { return uint64_t(uint8_t(LoadWhole(static_cast<const int8_t*>(a)[i]))); });
    case MValueSpan::RelaxedDouble:
      return compare(
          [a](int32_t i) { return std::bit_cast<uint64_t>(static_cast<const MRelaxedAtomic<double>*>(a)[i].Load()); });
    case MValueSpan::RelaxedInt32:
      return compare(
          [a](int32_t i) { return uint64_t(uint32_t(static_cast<const MRelaxedAtomic<int32_t>*>(a)[i].Load())); });
    case MValueSpan::RelaxedUInt8:
      return compare([a](int32_t i) { return uint64_t(static_cast<const MRelaxedAtomic<uint8_t>*>(a)[i].Load()); });
    case MValueSpan::AtomicBool:
      return compare([a](int32_t i) {
        return uint64_t(static_cast<const std::atomic<bool>*>(a)[i].load(std::memory_order_relaxed) ? 1 : 0);
      });
  }
  return true;
}

// The values of a block's host parameters that are not exactly fresh.
void AddBlockDifferences(Block& block, const std::vector<double>& fresh, std::vector<double>& scratch,
                         std::vector<Value>& out) {
  const int32_t count = int32_t(fresh.size());
  const int32_t first = block.firstIndex;
  if (first < 0 || first >= count || block.count <= 0) return;
  scratch.resize(size_t(block.count));
  block.GetValues(scratch.data());
  const int32_t n = std::min(block.count, count - first);
  for (int32_t local = 0; local < n; ++local)
    if (scratch[size_t(local)] != fresh[size_t(first + local)]) out.emplace_back(first + local, scratch[size_t(local)]);
}

// The host parameters whose writes move others (a multiparameter's value
// writes its targets): set first, so that their targets keep what the
// state says.
std::vector<int32_t> DrivingParameters(MAudioPlugin& plugin) {
  std::vector<int32_t> driving;
  auto* adapter = dynamic_cast<MAudioEffectPluginToAudioPluginAdapter*>(&plugin);
  if (adapter == nullptr) return driving;
  for (MMultiParameter& multiParameter : adapter->multiParameters)
    if (multiParameter.automationBlock != nullptr) driving.push_back(multiParameter.automationBlock->firstIndex);
  std::sort(driving.begin(), driving.end());
  return driving;
}

// A value set by the load starts where it is: a float record's ramp (a
// preset trigger's edge among them) has nothing to move from.
void SettleRecord(Block& block) {
  MPluginParameter* record = nullptr;
  if (auto* wrapper = dynamic_cast<ParameterBase*>(&block)) record = wrapper->definition;
  if (auto* wrapper = dynamic_cast<ParameterBaseCustom*>(&block)) record = wrapper->definition;
  if (record != nullptr && record->type == MPluginParameter::TypeFloat)
    record->asFloat.previousValue = record->asFloat.value.Load();
}

// The generator whose harmonic levels the block's harmonics settings
// replace by an analysis (on the rebuild worker), or null.
MSignalGenerator* AnalysedGenerator(Block& block) {
  auto* harmonics = dynamic_cast<ParameterSignalGeneratorHarmonicsT<ParameterSGBase>*>(&block);
  return harmonics != nullptr ? harmonics->object : nullptr;
}

// Waits (briefly, without limit only in name) until no rebuild of the
// generator is asked for or under way, holding no lock of ours: a rebuild
// that took an analysis before the load's levels were set publishes its
// levels over them.
void WaitForRebuilds(MSignalGenerator& g) {
  for (int32_t attempt = 0; attempt < 2000; ++attempt) {
    (void)g.RebuildPending(true);
    MSynchronizer* lock = g.LockTarget;
    if (lock == nullptr) return;
    if (lock->Lock(MSynchronizer::kNoWait) == 0) {
      const bool settled = g.HasNothingPending();
      lock->Unlock();
      if (settled) return;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

// The attribute's characters as 8-bit text (the element holds digits,
// signs, points, colons and spaces only; anything else ends a number).
std::string Narrow(const MString& text) {
  std::string narrow(size_t(text.GetLength()), ' ');
  for (int32_t i = 0; i < text.GetLength(); ++i) {
    const char16_t c = text.GetChar(i);
    narrow[size_t(i)] = c < 0x80 ? char(c) : '?';
  }
  return narrow;
}

// "index:value" pairs separated by spaces, in index order; a pair that is
// not one, names no parameter or holds a value outside 0 to 1 is passed
// over, and of one index given twice the last counts.
std::vector<Value> ParseValues(const std::string& text, int32_t count) {
  std::vector<Value> values;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    while (p < end && *p == ' ') ++p;
    const char* next = p;
    while (next < end && *next != ' ') ++next;
    int32_t index = -1;
    double value = 0.0;
    const auto [afterIndex, indexError] = std::from_chars(p, next, index);
    if (indexError == std::errc() && afterIndex < next && *afterIndex == ':') {
      const auto [afterValue, valueError] = std::from_chars(afterIndex + 1, next, value);
      if (valueError == std::errc() && afterValue == next && index >= 0 && index < count && std::isfinite(value) &&
          value >= 0.0 && value <= 1.0)
        values.emplace_back(index, value);
    }
    p = next;
  }
  std::stable_sort(values.begin(), values.end(), [](const Value& a, const Value& b) { return a.first < b.first; });
  std::vector<Value> unique;
  for (const Value& value : values) {
    if (!unique.empty() && unique.back().first == value.first)
      unique.back() = value;
    else
      unique.push_back(value);
  }
  return unique;
}

}  // namespace

void MHostParameterValues::TakeFresh(MAudioPlugin& plugin) {
  const int32_t count = std::max(0, plugin.GetParameterCount());
  const int32_t blocks = plugin.GetAutomationAdapterCount();
  layout_ = plugin.GetAutomationLayoutVersion();
  spans_.clear();
  copies_.clear();
  watched_.clear();
  others_.clear();
  harmonics_.clear();
  fresh_.assign(size_t(count), 0.0);
  std::vector<double> scratch;
  MValueSpan spans[Block::kMaxValueSpans];
  for (int32_t b = 0; b < blocks; ++b) {
    Block* block = plugin.GetAutomationAdapterAt(b);
    const int32_t first = block->firstIndex;
    if (first < 0 || first >= count || block->count <= 0) continue;
    scratch.resize(size_t(block->count));
    block->GetValues(scratch.data());
    std::copy_n(scratch.begin(), std::min(block->count, count - first), fresh_.begin() + first);
    if (AnalysedGenerator(*block) != nullptr) harmonics_.push_back(block);
    // Temporary blocks come and go: only what stays is watched.
    const int32_t n = block->temporary ? -1 : block->GetValueSpans(spans, Block::kMaxValueSpans);
    if (n < 0) {
      others_.push_back(block);
      continue;
    }
    watched_.push_back(Watched{block, uint32_t(spans_.size()), uint32_t(n)});
    for (int32_t k = 0; k < n; ++k) {
      spans_.push_back(spans[k]);
      copies_.resize(copies_.size() + size_t(std::max(0, spans[k].count)));
      MovedOrCopy(spans[k], nullptr, copies_.data() + copies_.size() - size_t(std::max(0, spans[k].count)));
    }
  }
}

bool MHostParameterValues::Differences(MAudioPlugin& plugin, std::vector<std::pair<int32_t, double>>& out) const {
  out.clear();
  const int32_t count = plugin.GetParameterCount();
  if (count < 0 || size_t(count) != fresh_.size()) return false;
  std::vector<double> scratch;
  const int32_t blocks = plugin.GetAutomationAdapterCount();
  if (plugin.GetAutomationLayoutVersion() == layout_) {
    // A block whose memory holds the bits it had holds its fresh values.
    const uint64_t* copy = copies_.data();
    for (const Watched& watched : watched_) {
      bool moved = false;
      for (uint32_t k = watched.firstSpan; k < watched.firstSpan + watched.spanCount; ++k) {
        const MValueSpan& span = spans_[k];
        moved = moved || MovedOrCopy(span, copy, nullptr);
        copy += std::max(0, span.count);
      }
      if (moved) AddBlockDifferences(*watched.block, fresh_, scratch, out);
    }
    for (Block* block : others_) AddBlockDifferences(*block, fresh_, scratch, out);
  } else {
    // Blocks made anew since: each read as it is.
    for (int32_t b = 0; b < blocks; ++b) AddBlockDifferences(*plugin.GetAutomationAdapterAt(b), fresh_, scratch, out);
  }
  std::sort(out.begin(), out.end(), [](const Value& a, const Value& b) { return a.first < b.first; });
  return true;
}

void MHostParameterValues::Save(MAudioPlugin& plugin, MXMLItem& root) const {
  if (fresh_.empty()) return;
  std::vector<Value> differences;
  if (!Differences(plugin, differences)) return;
  std::string text;
  for (const auto& [index, value] : differences) {
    if (!std::isfinite(value) || std::fabs(value - fresh_[size_t(index)]) <= kNearFresh) continue;
    char piece[48];
    char* end = std::to_chars(piece, piece + sizeof piece, index).ptr;
    *end++ = ':';
    // The shortest text that reads back as the same double.
    end = std::to_chars(end, piece + sizeof piece, value).ptr;
    if (!text.empty()) text += ' ';
    text.append(piece, end);
  }
  auto* element = new MXMLItem(&root, MString(kElementName));
  element->SetIntAttribute(MString("Count"), int64_t(fresh_.size()));
  if (!text.empty()) element->SetAttribute(MString("Values"), MString::CreateCopy(text.c_str()));
}

int32_t MHostParameterValues::Load(MAudioPlugin& plugin, MXMLItem& root) const {
  const int32_t count = plugin.GetParameterCount();
  if (fresh_.empty() || size_t(count) != fresh_.size() || !root.HasSubItem(MString(kElementName))) return 0;
  MXMLItem& element = *root.GetSubItem();
  if (!element.HasAttribute(MString("Count")) || MString::ToInteger(element.GetAttribute(), 10) != count) return 0;
  const std::vector<Value> listed = element.HasAttribute(MString("Values"))
                                        ? ParseValues(Narrow(element.GetAttribute()), count)
                                        : std::vector<Value>();

  // What is to be set, in index order: a listed value where the parameter
  // does not hold it exactly; the fresh value where it holds another one
  // than what a document's digits keep of it.
  std::vector<Value> differences;
  const auto wanted = [&](std::vector<Value>& writes) {
    writes.clear();
    if (!Differences(plugin, differences)) return;
    size_t d = 0;
    size_t l = 0;
    while (d < differences.size() || l < listed.size()) {
      const int32_t index =
          std::min(d < differences.size() ? differences[d].first : count, l < listed.size() ? listed[l].first : count);
      const bool held = d < differences.size() && differences[d].first == index;
      const bool isListed = l < listed.size() && listed[l].first == index;
      const double value = held ? differences[d].second : fresh_[size_t(index)];
      if (isListed) {
        if (value != listed[l].second) writes.emplace_back(index, listed[l].second);
      } else if (!(std::fabs(value - fresh_[size_t(index)]) <= kNearFresh)) {
        writes.emplace_back(index, fresh_[size_t(index)]);
      }
      d += held ? 1 : 0;
      l += isListed ? 1 : 0;
    }
  };
  int32_t written = 0;
  // The generators whose harmonics the load wrote: the state holds their
  // levels, so no analysis of their settings may replace them.
  std::vector<MSignalGenerator*> analysed;
  const auto set = [&](const Value& write) {
    plugin.SetParameter(write.first, write.second, false);
    int32_t local = 0;
    if (Block* block = plugin.FindAutomationAdapter(write.first, local)) {
      SettleRecord(*block);
      if (MSignalGenerator* g = AnalysedGenerator(*block)) {
        g->AnalysisPending.store(false, std::memory_order_release);
        if (std::find(analysed.begin(), analysed.end(), g) == analysed.end()) analysed.push_back(g);
      }
    }
    ++written;
  };
  // An analysis of a generator's harmonics settings would replace the
  // levels the state holds: none is left asked for (the settings
  // document's load, the host's writes before and the load's own ask for
  // one), and levels that one the worker took up meanwhile replaced are set
  // again, by writes that ask for none.
  const auto keepLevels = [&](std::vector<Value>& writes) {
    const auto note = [&](Block& block) {
      MSignalGenerator* g = AnalysedGenerator(block);
      if (g != nullptr && g->AnalysisPending.exchange(false, std::memory_order_acq_rel) &&
          std::find(analysed.begin(), analysed.end(), g) == analysed.end())
        analysed.push_back(g);
    };
    if (plugin.GetAutomationLayoutVersion() == layout_) {
      for (Block* block : harmonics_) note(*block);
    } else {
      for (int32_t b = 0; b < plugin.GetAutomationAdapterCount(); ++b) note(*plugin.GetAutomationAdapterAt(b));
    }
    if (analysed.empty()) return;
    for (MSignalGenerator* g : analysed) WaitForRebuilds(*g);
    wanted(writes);
    if (writes.empty()) return;
    MOrderedLockGuard pluginLock(plugin.pluginLock, MLockLevel::Plugin);
    MOrderedLockGuard editorLock(plugin.editorLock, MLockLevel::Editor);
    MOrderedLockGuard processingLock(plugin.processingLock, MLockLevel::Processing);
    MHostWriteScope writing;
    for (const Value& write : writes) set(write);
  };
  std::vector<Value> writes;
  wanted(writes);
  if (writes.empty()) {
    keepLevels(writes);
    return written;
  }

  {
    // As the load itself: no block runs between the values set here.
    MOrderedLockGuard pluginLock(plugin.pluginLock, MLockLevel::Plugin);
    MOrderedLockGuard editorLock(plugin.editorLock, MLockLevel::Editor);
    MOrderedLockGuard processingLock(plugin.processingLock, MLockLevel::Processing);
    // Shapes are rebuilt once each, by the set-up below, not at every value.
    MHostWriteScope writing;
    const std::vector<int32_t> driving = DrivingParameters(plugin);
    const auto drives = [&](int32_t index) { return std::binary_search(driving.begin(), driving.end(), index); };
    bool drove = false;
    for (const Value& write : writes)
      if (drives(write.first)) {
        set(write);
        drove = true;
      }
    for (int32_t round = 0; round < kRounds && !writes.empty(); ++round) {
      if (round > 0 || drove) wanted(writes);
      for (const Value& write : writes)
        if (!drives(write.first)) set(write);
    }
    plugin.restartInterpolation = true;
  }
  // The first block plays what was set: shapes rebuilt, effects recalculated.
  if (auto* layer = dynamic_cast<MEffectAdapterLayer*>(&plugin))
    layer->ReinitialiseAfterLoad();
  else
    plugin.InitProcessing();
  keepLevels(writes);
  return written;
}
