/*
 * Gives an effect's parameter records their automation wrappers in two passes that share the
 * adapter and block prefix. The first pass turns plain records into single wrappers, entered in
 * the index table and then registered with the plug-in. The second turns special records into
 * blocks, which are registered but get no table entry, so a lookup by index finds plain wrappers
 * only. The table borrows its wrappers: it allocates and frees just the arrays that point to them.
 */
#include "adapter/CreateEffectParameterWrappers.h"

#include "adapter/ParameterEnvelopeT.h"
#include "adapter/ParameterMainBase.h"
#include "adapter/ParameterSpecialMainBase.h"
#include "foundation/MException.h"
#include "modulation/MAudioEffectPluginHost.h"
#include "plugin/MPlugin.h"

#include <algorithm>
#include <cstdlib>
#include <new>

// --- the wrapper table ----------------------------------------------------------

void MEffectWrapperTable::Clear() noexcept {
  for (Bucket& bucket : buckets_) {
    std::free(bucket.entries);
    // Capacity and pointer go back to zero together, so the next insertion allocates afresh
    // instead of writing into the freed array.
    bucket = Bucket{};
  }
  total_ = 0;
}

int32_t MEffectWrapperTable::Add(const Entry& entry) {
  // The mask picks the bucket from the low three bits: index 13 lands in bucket 5, beside 5 and
  // 21. The total rises only after the insertion, so a failed allocation leaves it unchanged.
  const int32_t position = AddWrapperToTable(buckets_[entry.index & (kBucketCount - 1)], entry);
  ++total_;
  return position;
}

MAudioPlugin::AutomationAdapter* MEffectWrapperTable::Find(int32_t index) const noexcept {
  const Bucket& bucket = buckets_[index & (kBucketCount - 1)];
  // If an index was added twice, the later entry is found, because insertion puts it ahead of its
  // equals.
  for (int32_t i = 0; i < bucket.count; ++i)
    if (bucket.entries[i].index == index) return bucket.entries[i].wrapper;
  return nullptr;
}

int32_t AddWrapperToTable(MEffectWrapperTable::Bucket& bucket, const MEffectWrapperTable::Entry& entry) {
  // Example: a full bucket of capacity 2 holds 5 and 21, and 13 arrives. Position becomes 1,
  // capacity 4, 21 moves to slot 2 and 13 takes slot 1.
  int32_t position = 0;
  while (position < bucket.count && bucket.entries[position].index < entry.index) ++position;
  if (bucket.count + 1 > bucket.capacity) {
    int32_t capacity = 1;
    while (capacity < bucket.count + 1) capacity <<= 1;
    // With no array yet, realloc allocates one. On failure the old array stays valid and the
    // bucket still describes it, since its fields change only after the check.
    void* grown = std::realloc(bucket.entries, sizeof(MEffectWrapperTable::Entry) * size_t(capacity));
    if (grown == nullptr) throw MException("Out of memory.");
    bucket.entries = static_cast<MEffectWrapperTable::Entry*>(grown);
    bucket.capacity = capacity;
  }
  // Source and destination overlap, so the entries move from the last one down; a forward copy
  // would overwrite entries not yet moved. Appending moves nothing.
  std::move_backward(bucket.entries + position, bucket.entries + bucket.count, bucket.entries + bucket.count + 1);
  bucket.entries[position] = entry;
  ++bucket.count;
  return position;
}

// --- the factory ----------------------------------------------------------------

namespace {

// Wrappers of the effect's own step, type, transformation and harmonics
// blocks come after every effect parameter whose key is below this.
constexpr int32_t kShapeBlocksOrder = 78;

struct PlainWalk {
  MEffectAdapterState& adapter;
  MPlugin& effect;
  MEffectWrapperTable& table;
  MObject** panelRef;
  const MString& blockPrefix;
  int32_t index = 0;
  MString groupName;

  void Wrap(MPluginParameter& record, bool temporary) {
    // Tested before the automatable flag, so a record that gets no wrapper can still end the
    // group. The name otherwise carries over from one record to the next, which makes the order of
    // calls matter.
    if (record.HasFlag(MPluginParameter::FlagEndsGroup)) groupName.Clear();
    if (!record.HasFlag(MPluginParameter::FlagAutomatable)) return;
    ParameterBase* wrapper = nullptr;
    switch (record.type) {
      case MPluginParameter::TypeNone:
      case MPluginParameter::TypeText:
        return;
      case MPluginParameter::TypeFloat:
        wrapper = new ParameterFloatT<ParameterBase>();
        break;
      case MPluginParameter::TypeInteger:
        wrapper = new ParameterIntT<ParameterBase>();
        break;
      case MPluginParameter::TypeEnum:
        wrapper = new ParameterEnumT<ParameterBase>();
        break;
      case MPluginParameter::TypeBool:
        wrapper = new ParameterBoolT<ParameterBase>();
        break;
      case MPluginParameter::TypeGroup:
        groupName = record.name;
        // A group without a switch has nothing to automate, yet its name is already set for the
        // records after it.
        if (record.asGroup.groupSwitch == nullptr) return;
        wrapper = new ParameterGroupT<ParameterBase>();
        break;
      default:
        throw MException("Invalid plugin parameter type.");
    }
    wrapper->effect = &effect;
    wrapper->definition = &record;
    wrapper->index = uint32_t(index);
    wrapper->panelRef = panelRef;
    wrapper->name = record.name;
    wrapper->fullName = record.GetFullName();
    wrapper->groupName = groupName;
    wrapper->plugin = &adapter.plugin;
    wrapper->order = int32_t(record.hostTag);
    try {
      // The table comes before the registration: if the insertion throws, the plug-in does not
      // know the wrapper yet and it can be deleted here.
      table.Add(MEffectWrapperTable::Entry{index, wrapper});
    } catch (...) {
      delete wrapper;
      throw;
    }
    wrapper->blockPrefix = blockPrefix;
    wrapper->temporary = temporary;
    adapter.plugin.RegisterAutomationAdapter(wrapper);
  }
};

struct SpecialWalk {
  MEffectAdapterState& adapter;
  MPlugin& effect;
  const MString& blockPrefix;

  template <class W>
  W* Make(MPluginSpecialParameter& record, bool temporary, int32_t count, int32_t order) {
    auto* wrapper = new W();
    wrapper->effect = &effect;
    // The cast is unchecked: the record's type must match the object it carries, which the switch
    // in Wrap relies on when it picks W.
    wrapper->object = static_cast<typename W::ObjectType*>(record.object);
    wrapper->editorRef = static_cast<MObject**>(record.editorSlot);
    wrapper->plugin = &adapter.plugin;
    wrapper->name = record.name;
    wrapper->temporary = temporary;
    wrapper->blockPrefix = blockPrefix;
    wrapper->identifier = record.GetFullName();
    wrapper->order = order;
    wrapper->count = count;
    adapter.plugin.RegisterAutomationAdapter(wrapper);
    return wrapper;
  }

  void Wrap(MPluginSpecialParameter& record, bool temporary) {
    const int32_t tag = record.hostTag;
    // With tag 10 the generator's main block keeps 10 and its other five get 78; with tag 90 all
    // six get 90.
    const int32_t later = std::max(tag, kShapeBlocksOrder);
    switch (record.type) {
      case MPluginSpecialParameter::TypeSignalGenerator:
      case MPluginSpecialParameter::TypeSignalGeneratorAlt:
        Make<ParameterSignalGeneratorT<ParameterSGBase>>(record, temporary, 4, tag);
        Make<ParameterSignalGeneratorStepSequencerT<ParameterSGBase>>(record, temporary, 32, later);
        Make<ParameterSignalGeneratorStepSequencerTypesT<ParameterSGBase>>(record, temporary, 32, later);
        Make<ParameterSignalGeneratorTransformationsT<ParameterSGBase>>(record, temporary, 4, later);
        Make<ParameterSignalGeneratorShapeHarmonicsT<ParameterSGBase>>(record, temporary, 14, later);
        Make<ParameterSignalGeneratorHarmonicsT<ParameterSGBase>>(record, temporary, 138, later);
        break;
      case MPluginSpecialParameter::TypeADSR:
        Make<ParameterADSRT<ParameterADSRBase>>(record, temporary, 11, tag)->reserved = 0.5;
        break;
      case MPluginSpecialParameter::TypeEnvelope:
        Make<ParameterEnvelopeOfEnvelope>(record, temporary, ParameterEnvelopeOfEnvelope::kBlockSize, tag)->viewRef =
            static_cast<MObject**>(record.viewSlot);
        break;
      case MPluginSpecialParameter::TypeEnvelopeGraph:
        Make<ParameterEnvelopeOfGraph>(record, temporary, ParameterEnvelopeOfGraph::kBlockSize, tag);
        break;
      case MPluginSpecialParameter::TypeAutomationAdapter: {
        // The effect's own block: detached, not deleted, when the owner
        // clears its blocks.
        auto* block = static_cast<MAudioPlugin::AutomationAdapter*>(record.object);
        if (block == nullptr) break;
        block->plugin = &adapter.plugin;
        block->owned = false;
        block->temporary = temporary;
        block->blockPrefix = blockPrefix;
        block->identifier = record.GetFullName();
        block->order = tag;
        adapter.plugin.RegisterAutomationAdapter(block);
        break;
      }
      default:
        // Unlike a plain record, a special record of an unknown type is passed over without an
        // exception.
        break;
    }
  }
};

}  // namespace

void CreateEffectParameterWrappers(MEffectAdapterState& adapter, MAudioEffectPluginHost& host, MPlugin& effect,
                                   MEffectWrapperTable& table, MObject** panelRef, const MString& blockPrefix) {
  MPluginInfo& info = host.info != nullptr ? *host.info : effect.info;
  adapter.plugin.followsHostTime = true;
  adapter.hostTimeWanted = true;
  effect.lockRef = &adapter.shapeLock;
  effect.lockHeldRef = nullptr;
  info.rampStateRef = &adapter.rampState;
  // Entries of an earlier build go first, so no lookup returns a wrapper from that build.
  table.Clear();
  const bool second = info.infoFlags.Has(MPluginInfo::InfoFlagExtraParameters);
  // Only ever adds the bit: a later effect without extra parameters does not clear it.
  adapter.temporaryParameters |= info.infoFlags.Load() & MPluginInfo::InfoFlagExtraParameters;

  PlainWalk plain{adapter, effect, table, panelRef, blockPrefix, 0, MString()};
  for (int32_t i = 0; i < info.parameterCount; ++i, ++plain.index) plain.Wrap(info.parameters[i], false);
  if (second) {
    for (MPluginParameter* record : info.extraParameters) {
      if (record != nullptr) plain.Wrap(*record, true);
      // Empty slots use up an index too, so an index depends on the slot alone: after 20 ordinary
      // parameters, extra slot 2 is 22 even if slots 0 and 1 are null.
      ++plain.index;
    }
  }

  SpecialWalk special{adapter, effect, blockPrefix};
  for (int32_t i = 0; i < info.specialParameterCount; ++i) special.Wrap(info.specialParameters[i], false);
  if (second) {
    for (MPluginSpecialParameter* record : info.extraSpecialParameters)
      if (record != nullptr) special.Wrap(*record, true);
  }
}
