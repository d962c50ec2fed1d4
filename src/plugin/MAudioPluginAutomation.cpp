// MAudioPlugin: parameter blocks, their numbering and the routing of the
// parameter operations to them.
//
// The route of a host's parameter change. The product's object is the
// tower MQuorvaneAudioEffectPlugin > MAudioEffectPluginToAudioPluginMultiBandAdapter
// > MAudioEffectPluginToAudioPluginAdapter > MEffectAdapterLayer > MAudioPlugin
// > MMIDIProcessor. No layer replaces the parameter operations
// (SetParameter, SetParameterIfChanged): all inherit MAudioPlugin's. Paths
// are under src/. The host layer (host/MHost*.h, no format's types) holds
// what the formats share; each format adapter (host/vst2, host/vst3,
// host/lv2, and the JACK program's host/jack) only translates. The other
// way, the editor's change to the host, is written in
// plugin/editor/MPluginParameters.h; from the plug-in on it is:
//
//   The editor's edit: MAudioPlugin::SendAutomation, BeginEdit, EndEdit >
//   the adapter's MAudioPluginAdapter overrides > MHostEditQueue
//   (host/MHostEditQueue.h): at once on the host's thread and the audio
//   thread, other threads' edits queued for the next block (VST 2.4) or at
//   once (VST 3, with its open gestures) > the adapter's SendEdit:
//   audioMasterBeginEdit, audioMasterAutomate, audioMasterEndEdit, or the
//   component handler's beginEdit, performEdit, endEdit (inside process a
//   VST 3 value goes to the block's output changes instead).
//
//   A host's write, from whatever thread the host calls on (its GUI thread
//   mostly; Ardour's process threads too): VST 2.4's setParameter
//   (SetParameterThunk > MAudioPluginVSTAdapter::setParameter,
//   host/vst2/MAudioPluginVSTAdapter.cpp) and VST 3's setParamNormalized
//   (host/vst3/MAudioPluginVST3Adapter.cpp) each drop the host's echo of a
//   send of MHostEditQueue and call SetParameter(index, value, false): in
//   both the value is the plug-in's at once. Where the formats still
//   differ, and why:
//   - the shape rebuild a write leaves (RebuildWrittenShape,
//     adapter/ParameterSpecialMainBase.h): setParamNormalized opens an
//     MHostWriteScope (plugin/MHostWriteScope.h), so the rebuild goes to the
//     rebuild worker and the host's thread never builds a table (a VST 3
//     host's sweep over every parameter from its controller thread would
//     otherwise wait 0.2 ms a write); setParameter does not, and rebuilds on
//     the spot when the generator's lock is free, so that a harmonics
//     analysis the write of a harmonics setting asks for has published its
//     levels before setParameter returns: VST 2.4 hosts and test rigs set
//     values in any order and take the chunk at once, and a worker's
//     analysis publishing after that save would make the next save differ.
//     In both, an analysis asked for before a host's level write drops its
//     result for the levels written (MSignalGenerator::AnalysisAskedAt);
//   - the echo: a VST 2.4 host calls setParameter back inside our
//     audioMasterAutomate, on the sending thread, so the queue's
//     IsSendingOnThisThread finds it; a VST 3 handler may answer from
//     another thread while performEdit runs, so IsSending (any thread)
//     does;
//   - the second delivery: a VST 3 host sends the values again in the
//     process call's queues (audio thread). ApplyParameterChanges takes each
//     queue's last point, limited to 0..1, and under single tries of the
//     plug-in and processing locks ApplyParameterChange calls
//     SetParameterIfChanged(index, value, false), which changes nothing when
//     the controller's write came first; while the locks are busy the value
//     waits in pending_ for the next process call. VST 2.4 has no queues;
//   - bypass and the MIDI controllers are VST 3 parameters of the adapter
//     (setParamNormalized keeps them itself); VST 2.4 has neither;
//   - LV2 (host/lv2/MAudioPluginLV2Adapter.cpp) writes through its control
//     ports: each block compares them with their last values and takes the
//     moved ones as VST 3's second delivery does (SetParameterIfChanged
//     under single tries, in an MProcessingThreadScope); a value its UI
//     shows from the host (port_event) is a host write in an
//     MHostWriteScope. Its editor's edits are the UI's port writes inside
//     ui:touch, on the UI thread only (its MHostEditQueue sends at once and
//     counts the blocks for the changes' gestures): an LV2 host takes a
//     UI's writes on its UI thread alone. The JACK program
//     (host/jack) has no host to write or to automate.
//   Which thread may call what, and how work reaches the GUI thread:
//   docs/threads.md.
//   Then, on that thread and taking no further lock:
//     MAudioPlugin::SetParameter / SetParameterIfChanged
//       (plugin/MAudioPluginAutomation.cpp): a value that is not finite is
//       ignored, others are limited to 0..1; FindAutomationAdapter gives the
//       block and the local index; block->SetValue(local, value, silent)
//       (SetParameterIfChanged only when GetValue differs by more than 1e-7).
//     MMIDIProcessor (dsp/midi): not on this route, nor the band-change
//       hook OnBandChange, empty in MEffectAdapterLayer: the multiband
//       adapter replaces it to pass to its band editor a change of the band
//       set (MMultiBandBands::OnGlobalChange) and the editor's own band
//       panel edits; SetParameter does not call it.
//   The block of a band's flanger parameter is its wrapper
//     (adapter/ParameterMainBase.h): ParameterFloatT<ParameterBase>::SetValue
//     (ParameterIntT, ParameterEnumT, ParameterBoolT, ParameterGroupT alike)
//     writes the record, OndrelAudioEffectPlugin::parameters[i] (its
//     modulated value while a modulator or the core's ramp holds it), then
//     ParameterBase::AfterWrite (adapter/ParameterMainBase.cpp), unless
//     silent: MPlugin::ParameterChanged (empty; the flanger does not replace
//     it); for a record with FlagRecalculateOnChange
//     MPluginInfo::RaiseRecalculation, which sets the recalculation flag
//     (plugin/MPlugin.h); NeedUpdateEditor (plugin/MAudioPluginUpdates.cpp),
//     whose refresh the update thread posts to the GUI thread.
//   Audio thread, the next block (VST 3: the same process call): the host's
//     process (VST 2.4 Perform, VST 3 ProcessBuses) > ProcessAudio,
//     inside its tries of the plug-in and processing locks > ProcessBlock >
//     ProcessInternal (through ProcessUpsampledBlock when up-sampling) >
//     Process, that is MAudioEffectPluginToAudioPluginMultiBandAdapter::Process
//     (multiband/MAudioEffectPluginToAudioPluginMultiBandAdapter.cpp) >
//     ProcessBlock > MMultiBandProcessor::ProcessBlock > ProcessPiece
//     (multiband/MMultiBandProcessor.cpp), for each active band:
//     RecalculateIfNeeded (plugin/MPlugin.cpp) clears the flag under a try
//       of the effect's lock (the processing lock, so held already) and calls
//       OndrelAudioEffectPlugin::Recalculate (effect/OndrelAudioEffectPlugin.cpp):
//       band-limit filters, range target and line lengths, stored with the
//       oscillator's rate (MModulationPluginBase::StoreRate) and by Store,
//       which also sets the range glide rangeStep;
//     OndrelAudioEffectPlugin::Process > ProcessPiece: TakeRamp ramps Depth,
//       Feedback, Jet and Jet phase (records that do not recalculate) from
//       their previous value to the new one across the block; the loops of
//       effect/FlangerBlock.cpp and FlangerLanes.cpp step the ramps and the
//       glide per sample.
//   Records with FlagInterpolated (Phase difference, Delay, Min and Max
//     frequency) the core ramps as well, in a block longer than
//     interpolationSubBlock: MAudioPlugin::InterpolationPrepare,
//     InterpolationProcess and InterpolationFinish
//     (plugin/MAudioPluginProcessing.cpp; their records in
//     plugin/MAudioPluginProcessingState.h) write the steps between
//     sub-blocks through silent SetValue calls. The multiband adapter names
//     each record's band (GetRampReader): the block then runs once, and only
//     that band's flanger runs in sub-blocks, with StepReaderRamps and that
//     band's Recalculate between them (ProcessReaderRamps,
//     MMultiBandProcessor::RunSteppedEffect); a block that is cut anyway
//     (modulators that need sub-blocks, bands sharing one phase) is cut as
//     a whole, recalculating the ramping bands after each step.

#include "foundation/MException.h"
#include "foundation/MStringList.h"
#include "foundation/threads/MRandom.h"
#include "plugin/MAudioPluginAutomationAdapter.h"
#include "plugin/MHostWriteScope.h"
#include "plugin/MLockOrder.h"
#include "plugin/MProcessingThreadScope.h"
#include "plugin/MStateLoadScope.h"

#include <algorithm>
#include <cmath>

namespace {

// Case-sensitive: does `text` contain `part`? An empty part never matches.
bool ContainsExactly(const MString& text, const MString& part) {
  const int32_t n = part.GetLength();
  if (n == 0) return false;
  for (int32_t start = 0; start + n <= text.GetLength(); ++start) {
    int32_t k = 0;
    while (k < n && text.GetChar(start + k) == part.GetChar(k)) ++k;
    if (k == n) return true;
  }
  return false;
}

}  // namespace

// --- the block base ------------------------------------------------------------

MAudioPlugin::AutomationAdapter::~AutomationAdapter() = default;

void MAudioPlugin::AutomationAdapter::SetValue(int32_t, double, bool) {}

void MAudioPlugin::AutomationAdapter::SetValueIfChanged(int32_t local, double value01, bool silent) {
  if (std::fabs(value01 - GetValue(local)) >= 1e-50) SetValue(local, value01, silent);
}

double MAudioPlugin::AutomationAdapter::GetValue(int32_t) { return 0.0; }

void MAudioPlugin::AutomationAdapter::GetValues(double* values) {
  for (int32_t local = 0; local < count; ++local) values[local] = GetValue(local);
}

int32_t MAudioPlugin::AutomationAdapter::GetValueSpans(ValueSpan*, int32_t) { return -1; }

void MAudioPlugin::AutomationAdapter::GetHeldByDocument(uint8_t* held) {
  for (int32_t local = 0; local < count; ++local) held[local] = 0;
}
MString MAudioPlugin::AutomationAdapter::GetName(int32_t) { return MString(); }
MString MAudioPlugin::AutomationAdapter::GetShortName(int32_t local) { return GetName(local); }
MString MAudioPlugin::AutomationAdapter::GetID(int32_t) { return identifier; }
MString MAudioPlugin::AutomationAdapter::GetValueText(int32_t) { return MString(); }
MString MAudioPlugin::AutomationAdapter::GetValueTextFrom01(int32_t, double) { return MString(); }
double MAudioPlugin::AutomationAdapter::ParseValueText(int32_t, const MString& text) { return MString::ToDouble(text); }
MString MAudioPlugin::AutomationAdapter::GetUnitsText(int32_t) { return MString(); }
bool MAudioPlugin::AutomationAdapter::IsInterpolated(int32_t) { return false; }
void MAudioPlugin::AutomationAdapter::SetModulated(int32_t, bool) {}

bool MAudioPlugin::AutomationAdapter::StepRamp(int32_t local, double seen, double value01) {
  if (GetValue(local) != seen) return false;
  SetValue(local, value01, true);
  return true;
}
int32_t MAudioPlugin::AutomationAdapter::GetType(int32_t) { return 1; }
int32_t MAudioPlugin::AutomationAdapter::GetStepCount(int32_t local) { return GetType(local) == 4 ? 1 : 0; }
double MAudioPlugin::AutomationAdapter::GetDefaultValue(int32_t) { return 0.5; }
void MAudioPlugin::AutomationAdapter::AttachEditor() {}
void MAudioPlugin::AutomationAdapter::NotifyValueChanged() {}
bool MAudioPlugin::AutomationAdapter::IsRandomizable() { return true; }

void MAudioPlugin::AutomationAdapter::Randomize(double amount) {
  CallGuarded("MAudioPlugin::AutomationAdapter::Randomize", [&] {
    if (!IsRandomizable()) return;
    for (int32_t local = 0; local < count; ++local) {
      const double r = double(MRandom::Next()) / 32767.0;
      double value;
      if (amount >= 1.0) {
        value = r;
      } else {
        value = GetValue(local) + (r - 0.5) * 2.0 * amount;
        value = value < 0.0 ? 0.0 : value > 1.0 ? 1.0 : value;
      }
      SetValue(local, value, true);
    }
  });
}

void MAudioPlugin::AutomationAdapter::SendAutomation(int32_t local) {
  CallGuarded("MAudioPlugin::AutomationAdapter::SendAutomation", [&] {
    if (plugin == nullptr) return;
    const int32_t index = firstIndex + local;
    plugin->SendAutomation(index, plugin->GetParameter(index));
  });
}

void MAudioPlugin::AutomationAdapter::SendAutomationValue(int32_t local, const double& value) {
  CallGuarded("MAudioPlugin::AutomationAdapter::SendAutomationValue", [&] {
    if (plugin != nullptr) plugin->SendAutomation(firstIndex + local, value);
  });
}

void MAudioPlugin::AutomationAdapter::SendAutomationValueWithChange(int32_t local, double value) {
  CallGuarded("MAudioPlugin::AutomationAdapter::SendAutomationValueWithChange", [&] {
    const double beside = value > 1e-10 ? value - 1e-10 : value + 1e-10;
    SendAutomationValue(local, beside);
    SendAutomationValue(local, value);
  });
}

void MAudioPlugin::AutomationAdapter::SendAllAutomation() {
  CallGuarded("MAudioPlugin::AutomationAdapter::SendAllAutomation", [&] {
    if (plugin == nullptr) return;
    for (int32_t local = 0; local < count; ++local) {
      const int32_t index = firstIndex + local;
      plugin->SendAutomation(index, plugin->GetParameter(index));
    }
  });
}

// --- registration and numbering ------------------------------------------------

void MAudioPlugin::RegisterAutomationAdapter(AutomationAdapter* block) {
  automationAdapters_.Add(block);
  layoutVersion_.fetch_add(1, std::memory_order_release);
}

void MAudioPlugin::IndexAutomationAdapters() {
  const int32_t blocks = automationAdapters_.GetCount();
  if (sortBlocksByOrder) {
    // Stable: blocks of equal order keep the order they were registered in.
    // A merge sort: hundreds of blocks, renumbered several times while an
    // instance is made.
    AutomationAdapter** first = automationAdapters_.GetData();
    std::stable_sort(first, first + blocks,
                     [](const AutomationAdapter* a, const AutomationAdapter* b) { return a->order < b->order; });
  }
  int32_t total = 0;
  int32_t host = 0;
  bool anyInterpolated = false;
  for (AutomationAdapter* block : automationAdapters_) {
    block->firstIndex = total;
    total += block->count;
    if (!block->temporary) host += block->count;
    for (int32_t local = 0; local < block->count && !anyInterpolated; ++local)
      anyInterpolated = block->IsInterpolated(local);
  }
  totalParameterCount_ = total;
  hostParameterCount_ = host;
  layoutVersion_.fetch_add(1, std::memory_order_release);

  interpolationRecords.Clear();
  interpolatedParameters.Clear();
  interpolationGroups_.clear();
  NoteParameterWrite();
  if (anyInterpolated) {
    for (int32_t b = 0; b < blocks; ++b) {
      AutomationAdapter* block = automationAdapters_[b];
      InterpolationGroup group;
      group.writes = block->GetSharedWriteCount();
      group.first = interpolatedParameters.GetCount();
      for (int32_t local = 0; local < block->count; ++local) {
        InterpolationRecord record;
        record.block = b;
        record.local = local;
        record.interpolated = block->IsInterpolated(local);
        if (record.interpolated) {
          record.reader = GetRampReader(*block, local);
          if (record.reader >= kMaxRampReaders) record.reader = kRampWholeBlock;
          record.interpolated = record.reader != kRampNone;
        }
        if (record.interpolated) {
          record.previous = block->GetValue(local);
          interpolatedParameters.Add(block->firstIndex + local);
        }
        interpolationRecords.Add(record);
      }
      group.end = interpolatedParameters.GetCount();
      if (group.end > group.first) interpolationGroups_.push_back(group);
    }
  }
  rampingParameters_.assign(std::size_t(interpolatedParameters.GetCount()), 0);
  rampingCount_ = 0;
  ReservePendingUpdates();
}

MAudioPlugin::AutomationAdapter* MAudioPlugin::FindAutomationAdapter(int32_t index, int32_t& local) {
  const int32_t n = automationAdapters_.GetCount();
  if (n == 0 || index < 0 || index >= totalParameterCount_) return nullptr;
  AutomationAdapter* const* blocks = automationAdapters_.GetData();
  AutomationAdapter* found;
  if (n == 1 || blocks[0]->firstIndex >= index) {
    found = blocks[0];
  } else if (blocks[n - 1]->firstIndex <= index) {
    found = blocks[n - 1];
  } else {
    // The block with the greatest first index not above the index; the
    // high end's first index is always above it.
    int32_t low = 0;
    int32_t high = n - 1;
    found = nullptr;
    while (low < high - 1) {
      const int32_t range = high - low + 1;
      const int32_t middle = low + range / 2 - ((range & 1) == 0 ? 1 : 0);
      const int32_t first = blocks[middle]->firstIndex;
      if (first == index) {
        found = blocks[middle];
        break;
      }
      if (first > index) {
        high = middle;
      } else {
        low = middle;
      }
    }
    if (found == nullptr) found = blocks[low];
  }
  local = index - found->firstIndex;
  // Blocks registered or removed since the last numbering leave gaps.
  if (local < 0 || local >= found->count) return nullptr;
  return found;
}

// --- routed parameter operations ----------------------------------------------

void MAudioPlugin::SetParameter(int32_t index, double value01, bool silent) {
  CallGuarded("MAudioPlugin::SetParameter", [&] {
    int32_t local = 0;
    AutomationAdapter* block = FindAutomationAdapter(index, local);
    if (block == nullptr || !std::isfinite(value01)) return;
    block->SetValue(local, std::clamp(value01, 0.0, 1.0), silent);
    NoteBlockWrite(block->GetSharedWriteCount());
    if (MProcessingThreadScope::Active()) KeepRampOver(index);
  });
}

void MAudioPlugin::SetParameterIfChanged(int32_t index, double value01, bool silent) {
  CallGuarded("MAudioPlugin::SetParameterIfChanged", [&] {
    int32_t local = 0;
    AutomationAdapter* block = FindAutomationAdapter(index, local);
    if (block == nullptr || !std::isfinite(value01)) return;
    value01 = std::clamp(value01, 0.0, 1.0);
    if (std::fabs(block->GetValue(local) - value01) > 1e-7) {
      block->SetValue(local, value01, silent);
      NoteBlockWrite(block->GetSharedWriteCount());
      if (MProcessingThreadScope::Active()) KeepRampOver(index);
    }
  });
}

void MAudioPlugin::ApplyLeftWrites() {
  if (!deferredWrites_.exchange(false, std::memory_order_acq_rel)) return;
  bool left = false;
  for (int32_t i = 0; i < automationAdapters_.GetCount(); ++i) {
    AutomationAdapter* block = automationAdapters_[i];
    if (block != nullptr &&
        !CallGuarded("MAudioPlugin::ApplyDeferredWrites", true, [&] { return block->ApplyDeferredWrites(); }))
      left = true;
  }
  if (left) NoteDeferredWrite();
}

double MAudioPlugin::GetParameter(int32_t index) {
  return CallGuarded("MAudioPlugin::GetParameter", 0.0, [&] {
    int32_t local = 0;
    AutomationAdapter* block = FindAutomationAdapter(index, local);
    return block != nullptr ? block->GetValue(local) : 0.0;
  });
}

MString MAudioPlugin::GetParameterName(int32_t index) {
  return CallGuarded("MAudioPlugin::GetParameterName", MString(), [&] {
    int32_t local = 0;
    AutomationAdapter* block = FindAutomationAdapter(index, local);
    return block != nullptr ? block->GetName(local) : MString();
  });
}

MString MAudioPlugin::GetParameterID(int32_t index) {
  return CallGuarded("MAudioPlugin::GetParameterID", MString(), [&] {
    int32_t local = 0;
    AutomationAdapter* block = FindAutomationAdapter(index, local);
    if (block == nullptr) return MString();
    return JoinWithDash(block->blockPrefix, block->GetID(local), block->GetName(local));
  });
}

MString MAudioPlugin::GetParameterValueName(int32_t index) {
  return CallGuarded("MAudioPlugin::GetParameterValueName", MString(), [&] {
    int32_t local = 0;
    AutomationAdapter* block = FindAutomationAdapter(index, local);
    return block != nullptr ? block->GetValueText(local) : MString();
  });
}

MString MAudioPlugin::GetParameterValueNameFrom01(int32_t index, double value01) {
  return CallGuarded("MAudioPlugin::GetParameterValueNameFrom01", MString(), [&] {
    int32_t local = 0;
    AutomationAdapter* block = FindAutomationAdapter(index, local);
    return block != nullptr ? block->GetValueTextFrom01(local, value01) : MString();
  });
}

double MAudioPlugin::ParseParameterValueName(int32_t index, const MString& text) {
  return CallGuarded("MAudioPlugin::ParseParameterValueName", 0.0, [&] {
    int32_t local = 0;
    AutomationAdapter* block = FindAutomationAdapter(index, local);
    return block != nullptr ? block->ParseValueText(local, text) : 0.0;
  });
}

MString MAudioPlugin::GetParameterUnitsName(int32_t index) {
  return CallGuarded("MAudioPlugin::GetParameterUnitsName", MString(), [&] {
    int32_t local = 0;
    AutomationAdapter* block = FindAutomationAdapter(index, local);
    return block != nullptr ? block->GetUnitsText(local) : MString();
  });
}

int32_t MAudioPlugin::GetParameterType(int32_t index) {
  return CallGuarded("MAudioPlugin::GetParameterType", int32_t(1), [&] {
    int32_t local = 0;
    AutomationAdapter* block = FindAutomationAdapter(index, local);
    return block != nullptr ? block->GetType(local) : int32_t(1);
  });
}

double MAudioPlugin::GetParameterDefaultValue(int32_t index) {
  return CallGuarded("MAudioPlugin::GetParameterDefaultValue", 0.5, [&] {
    int32_t local = 0;
    AutomationAdapter* block = FindAutomationAdapter(index, local);
    return block != nullptr ? block->GetDefaultValue(local) : 0.5;
  });
}

bool MAudioPlugin::IsParameterRandomizable(int32_t index) {
  return CallGuarded("MAudioPlugin::IsParameterRandomizable", false, [&] {
    int32_t local = 0;
    AutomationAdapter* block = FindAutomationAdapter(index, local);
    return block != nullptr && block->IsRandomizable();
  });
}

int32_t MAudioPlugin::GetParameterStepCount(int32_t index) {
  return CallGuarded("MAudioPlugin::GetParameterStepCount", int32_t(0), [&] {
    int32_t local = 0;
    AutomationAdapter* block = FindAutomationAdapter(index, local);
    return block != nullptr ? std::max(0, block->GetStepCount(local)) : int32_t(0);
  });
}

int32_t MAudioPlugin::GetRandomParameterIndex(const MStringList& excluded) {
  MList<int32_t, 2> kept;
  for (int32_t index = 0; index < totalParameterCount_; ++index) {
    if (!IsParameterRandomizable(index)) continue;
    const MString id = GetParameterID(index);
    bool skip = false;
    for (const MString& text : excluded) {
      if (ContainsExactly(id, text)) {
        skip = true;
        break;
      }
    }
    if (skip || !IsParameterUsed(index)) continue;
    kept.Add(index);
  }
  if (kept.IsEmpty()) return -1;
  return kept[int32_t((MRandom::NextState() >> 16) % uint32_t(kept.GetCount()))];
}

// --- removal -------------------------------------------------------------------

void MAudioPlugin::DestroyTemporaryAutomationAdapters() {
  CallGuarded("MAudioPlugin::DestroyTemporaryAutomationAdapters", [&] {
    DropPendingUpdates();
    exactNamesBuilt_ = false;
    tolerantNamesBuilt_ = false;
    for (int32_t i = automationAdapters_.GetCount() - 1; i >= 0; --i) {
      AutomationAdapter* block = automationAdapters_[i];
      if (!block->temporary) continue;
      automationAdapters_.RemoveAt(i);
      layoutVersion_.fetch_add(1, std::memory_order_release);
      if (block->owned) delete block;
    }
  });
}

void MAudioPlugin::ClearAutomationAdapters() {
  CallGuarded("ClearAutomationAdapters", [&] {
    updateThread_.RequestStop();
    updateThread_.WaitForEnd(MSynchronizer::kWaitForever);
  });
  // A delivery still queued would reach deleted blocks.
  DropPendingUpdates();
  exactNamesBuilt_ = false;
  tolerantNamesBuilt_ = false;
  for (int32_t i = automationAdapters_.GetCount() - 1; i >= 0; --i) {
    AutomationAdapter* block = automationAdapters_[i];
    automationAdapters_.RemoveAt(i);
    if (block != nullptr && block->owned) delete block;
  }
  automationAdapters_.Clear();
  layoutVersion_.fetch_add(1, std::memory_order_release);
  totalParameterCount_ = 0;
  hostParameterCount_ = 0;
  interpolationRecords.Clear();
  interpolatedParameters.Clear();
  interpolationGroups_.clear();
  rampingCount_ = 0;
  NoteParameterWrite();
}

// --- a host's state beside the settings document -------------------------------

void MAudioPlugin::GetParametersHeldByDocument(std::vector<uint8_t>& held) {
  const int32_t n = std::max(0, GetParameterCount());
  held.assign(size_t(n), 0);
  std::vector<uint8_t> block;
  for (int32_t b = 0; b < GetAutomationAdapterCount(); ++b) {
    AutomationAdapter* adapter = GetAutomationAdapterAt(b);
    const int32_t first = adapter->firstIndex;
    if (adapter->temporary || first < 0 || first >= n || adapter->count <= 0) continue;
    if (adapter->count <= n - first) {
      adapter->GetHeldByDocument(held.data() + first);
      continue;
    }
    block.assign(size_t(adapter->count), 0);
    adapter->GetHeldByDocument(block.data());
    std::copy_n(block.begin(), n - first, held.begin() + first);
  }
}

std::vector<int32_t> MAudioPlugin::GetDrivingParameters() { return {}; }

std::vector<double> MAudioPlugin::GetParameterValues() {
  const int32_t n = std::max(0, GetParameterCount());
  std::vector<double> values(size_t(n), 0.0);
  std::vector<double> scratch;
  for (int32_t b = 0; b < GetAutomationAdapterCount(); ++b) {
    AutomationAdapter* block = GetAutomationAdapterAt(b);
    const int32_t first = block->firstIndex;
    if (block->temporary || first < 0 || first >= n || block->count <= 0) continue;
    // In place, but for a block that reaches past the last index.
    if (block->count <= n - first) {
      block->GetValues(values.data() + first);
      continue;
    }
    scratch.resize(size_t(block->count));
    block->GetValues(scratch.data());
    std::copy_n(scratch.begin(), n - first, values.begin() + first);
  }
  return values;
}

const std::vector<int32_t>& MAudioPlugin::GetParameterValueGrids() {
  const int32_t n = std::max(0, GetParameterCount());
  if (valueGridsLayout_ == GetAutomationLayoutVersion() && valueGrids_.size() == size_t(n)) return valueGrids_;
  valueGridsLayout_ = GetAutomationLayoutVersion();
  valueGrids_.assign(size_t(n), 0);
  for (int32_t b = 0; b < GetAutomationAdapterCount(); ++b) {
    AutomationAdapter* block = GetAutomationAdapterAt(b);
    const int32_t first = block->firstIndex;
    if (block->temporary || first < 0 || first >= n || block->count <= 0) continue;
    for (int32_t local = 0; local < block->count && first + local < n; ++local)
      valueGrids_[size_t(first + local)] = std::max(0, block->GetValueGrid(local));
  }
  return valueGrids_;
}

void MAudioPlugin::ApplyStateValues(const std::vector<std::pair<int32_t, double>>& values) {
  // Values that move each other (a band limit its neighbours) settle in
  // the second round.
  constexpr int32_t kRounds = 3;
  MOrderedLockGuard pluginGuard(pluginLock, MLockLevel::Plugin);
  MOrderedLockGuard editorGuard(editorLock, MLockLevel::Editor);
  MOrderedLockGuard processingGuard(processingLock, MLockLevel::Processing);
  // Shapes are rebuilt once, by the reinitialisation after the load.
  MHostWriteScope writing;
  // The state holds what an analysis would derive from the settings it sets
  // (the levels): none is asked for, and none asked before lands on the
  // values the rounds below compare and set.
  MStateLoadScope loading;
  for (int32_t b = 0; b < GetAutomationAdapterCount(); ++b) GetAutomationAdapterAt(b)->BeforeStateValues();
  // Looked up for every value in every round: a flag by index.
  std::vector<uint8_t> driving;
  for (const int32_t index : GetDrivingParameters()) {
    if (index < 0) continue;
    if (size_t(index) >= driving.size()) driving.resize(size_t(index) + 1, 0);
    driving[size_t(index)] = 1;
  }
  const auto drives = [&](int32_t index) {
    return index >= 0 && size_t(index) < driving.size() && driving[size_t(index)] != 0;
  };
  const auto set = [&](const std::pair<int32_t, double>& value) {
    SetParameter(value.first, value.second, false);
    int32_t local = 0;
    if (AutomationAdapter* block = FindAutomationAdapter(value.first, local)) block->SettleAfterLoad(local);
  };
  std::vector<double> now = GetParameterValues();
  const auto holds = [&](const std::pair<int32_t, double>& value) {
    return value.first >= 0 && size_t(value.first) < now.size() && now[size_t(value.first)] == value.second;
  };
  // Hosts mostly load what they saved: where every value holds already,
  // no round below sets one.
  const bool allHold = std::all_of(values.begin(), values.end(), holds);
  // What the drivers' writes move and the state does not list (the
  // document's values) goes back to where the document put it.
  bool drove = false;
  for (const auto& value : values)
    if (!allHold && drives(value.first) && !holds(value)) {
      set(value);
      drove = true;
    }
  if (drove) {
    std::vector<uint8_t> listed(now.size(), 0);
    for (const auto& value : values) listed[size_t(value.first)] = 1;
    const std::vector<double> driven = GetParameterValues();
    for (size_t i = 0; i < now.size() && i < driven.size(); ++i)
      if (listed[i] == 0 && driven[i] != now[i]) set({int32_t(i), now[i]});
  }
  for (int32_t round = 0; round < kRounds && !allHold; ++round) {
    if (round > 0) now = GetParameterValues();
    bool moved = false;
    for (const auto& value : values) {
      if (drives(value.first) || holds(value)) continue;
      set(value);
      moved = true;
    }
    if (!moved) break;
  }
  for (int32_t b = 0; b < GetAutomationAdapterCount(); ++b) GetAutomationAdapterAt(b)->AfterStateValues();
  restartInterpolation = true;
}
