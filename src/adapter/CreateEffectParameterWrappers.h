#pragma once
// The wrapper factory: walks a hosted effect's parameter records and special
// records and builds, fills and registers their automation wrappers in the
// records' order, so that the owner, after sorting by order, shows the
// effect's parameters where their order keys put them. It also keeps the
// table from the effect's parameter index to its wrapper and points the
// effect at the adapter's shape lock and shared ramp state.
//
// Threads: GUI thread, while the adapter builds its parameters (no
// processing meanwhile).

#include "adapter/MEffectAdapterState.h"
#include "foundation/MString.h"
#include "plugin/MAudioPluginAutomationAdapter.h"

#include <cstdint>

class MAudioEffectPluginHost;
class MPlugin;

// The wrappers of an effect's plain records by parameter index: eight
// buckets (index & 7), each kept in ascending index order.
class MEffectWrapperTable {
 public:
  static constexpr int32_t kBucketCount = 8;

  struct Entry {
    int32_t index = 0;
    MAudioPlugin::AutomationAdapter* wrapper = nullptr;
  };
  struct Bucket {
    int32_t capacity = 0;
    Entry* entries = nullptr;
    int32_t count = 0;
  };

  MEffectWrapperTable() noexcept = default;
  ~MEffectWrapperTable() { Clear(); }
  MEffectWrapperTable(const MEffectWrapperTable&) = delete;
  MEffectWrapperTable& operator=(const MEffectWrapperTable&) = delete;

  // Frees every bucket.
  void Clear() noexcept;
  // Inserts into the entry's bucket and counts it; returns the position.
  int32_t Add(const Entry& entry);
  // The wrapper of a parameter index, or null.
  MAudioPlugin::AutomationAdapter* Find(int32_t index) const noexcept;
  int32_t GetTotal() const noexcept { return total_; }
  const Bucket& GetBucket(int32_t b) const noexcept { return buckets_[b & (kBucketCount - 1)]; }

 private:
  Bucket buckets_[kBucketCount];
  int32_t total_ = 0;
};

// Inserts before the first entry whose index is not smaller (the array grows
// to the next power of two of the new count); returns the position.
int32_t AddWrapperToTable(MEffectWrapperTable::Bucket& bucket, const MEffectWrapperTable::Entry& entry);

// Builds every wrapper of the effect behind `host`. Throws MException
// "Invalid plugin parameter type." for a plain record of a type it does not
// know; the wrappers made until then stay registered and the special records
// are not walked.
void CreateEffectParameterWrappers(MEffectAdapterState& adapter, MAudioEffectPluginHost& host, MPlugin& effect,
                                   MEffectWrapperTable& table, MObject** panelRef, const MString& blockPrefix);
