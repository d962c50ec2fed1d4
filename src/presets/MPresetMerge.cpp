/*
 * Merges one tree of presets and nested folders into another, matching by name within each folder
 * and leaving entries the destination already has as they are. Each merge level indexes the
 * destination's names, copies in what is new and recurses into folders both sides share. Copied
 * presets are stamped with the caller's exchange index, and the count of added presets travels
 * back up to decide whether the file is written.
 */
#include "presets/MPresetMerge.h"

#include "foundation/MList.h"
#include "presets/MPresetPacking.h"
#include "presets/MPresetStore.h"
#include "streams/xml/MXMLBoundedLoad.h"
#include "streams/xml/MXMLItem.h"

namespace {

int32_t CompareNames(const MString& a, const MString& b) {
  return MString::CompareRange(a, 0, b, 0, MString::kWholeLength);
}

// Names hashed into B buckets (B a power of two), each kept sorted, so a
// lookup is one binary search in one bucket.
template <int32_t B>
class NameIndex {
 public:
  struct Entry {
    MString name;
    MXMLItem* element;
  };

  // Inserts before the first entry that is not smaller, which keeps the order Find's binary search
  // relies on; equal names are all kept.
  void Add(const MString& name, MXMLItem* element) {
    MList<Entry>& bucket = BucketOf(name);
    int32_t at = 0;
    while (at < bucket.GetCount() && CompareNames(bucket[at].name, name) < 0) ++at;
    bucket.InsertAt(at, Entry{name, element});
  }

  MXMLItem* Find(const MString& name) {
    MList<Entry>& bucket = BucketOf(name);
    int32_t low = 0;
    // An empty bucket gives -1 here, so the loop is skipped and the result is null.
    int32_t high = bucket.GetCount() - 1;
    while (low <= high) {
      const int32_t mid = low + (high - low) / 2;
      const int32_t order = CompareNames(bucket[mid].name, name);
      if (order == 0) return bucket[mid].element;
      if (order < 0) {
        low = mid + 1;
      } else {
        high = mid - 1;
      }
    }
    return nullptr;
  }

 private:
  // The unsigned cast and mask keep any hash in range, negative ones too: with B = 32, 77 gives
  // bucket 13 and -1 gives bucket 31.
  MList<Entry>& BucketOf(const MString& name) { return buckets_[uint32_t(name.HashNoCase()) & uint32_t(B - 1)]; }

  MList<Entry> buckets_[B];
};

MXMLItem* AppendCopy(MXMLItem& parent, const MXMLItem& source) {
  MXMLItem* copy = new MXMLItem(&parent, source.name);
  copy->Assign(source);
  return copy;
}

}  // namespace

int32_t MergePresetTrees(MXMLItem& destination, MXMLItem& source, int32_t index) {
  const MString indexText = MString::FromInteger(index);
  int32_t added = 0;

  // Filled before anything is copied and not updated afterwards, so a new name occurring twice in
  // the source is appended twice.
  NameIndex<32> presets;
  for (int32_t i = 0; i < destination.GetSubItemCount(); ++i) {
    MXMLItem* item = destination.GetSubItemAt(i);
    if (IsNamed(*item, "preset")) presets.Add(item->GetRequiredAttribute("name"), item);
  }
  for (int32_t i = 0; i < source.GetSubItemCount(); ++i) {
    MXMLItem* item = source.GetSubItemAt(i);
    if (!IsNamed(*item, "preset")) continue;
    if (presets.Find(item->GetRequiredAttribute("name")) != nullptr) continue;
    AppendCopy(destination, *item)->SetAttribute("ExchangeIndex", indexText);
    ++added;
  }

  NameIndex<8> folders;
  for (int32_t i = 0; i < destination.GetSubItemCount(); ++i) {
    MXMLItem* item = destination.GetSubItemAt(i);
    if (IsNamed(*item, "Directory")) folders.Add(item->GetRequiredAttribute("Name"), item);
  }
  for (int32_t i = 0; i < source.GetSubItemCount(); ++i) {
    MXMLItem* item = source.GetSubItemAt(i);
    if (!IsNamed(*item, "Directory")) continue;
    if (MXMLItem* found = folders.Find(item->GetRequiredAttribute("Name"))) {
      // Names are compared only inside the matching folder; the same preset name in another folder
      // does not block a copy.
      added += MergePresetTrees(*found, *item, index);
      continue;
    }
    // An unmatched folder is copied whole, then its presets are stamped at every depth, replacing
    // any index they brought. Two presets plus a subfolder of three add 5; an empty folder adds 0.
    MXMLItem* copy = AppendCopy(destination, *item);
    for (int32_t j = 0; j < copy->GetSubItemCount(); ++j) {
      MXMLItem* child = copy->GetSubItemAt(j);
      if (IsNamed(*child, "preset")) {
        child->SetAttribute("ExchangeIndex", indexText);
        ++added;
      } else if (IsNamed(*child, "Directory")) {
        added += SetExchangeIndex(*child, true, indexText);
      }
    }
  }
  return added;
}

int32_t MergePresetFiles(const MString& destinationPath, const MString& sourcePath, int32_t index) {
  MXMLItem destination{MString()};
  LoadFileWithin(destination, destinationPath, MPresetStore::kMaxFileBytes);
  MXMLItem source{MString()};
  LoadFileWithin(source, sourcePath, MPresetStore::kMaxFileBytes);
  const int32_t added = MergePresetTrees(destination, source, index);
  // With nothing added, the destination file is left untouched.
  if (added > 0) MPresetStore::Write(destination, destinationPath);
  return added;
}

// With all false, presets that already carry an index keep it and are not counted; subfolders are
// visited either way.
int32_t SetExchangeIndex(MXMLItem& folder, bool all, const MString& value) {
  int32_t set = 0;
  for (int32_t i = 0; i < folder.GetSubItemCount(); ++i) {
    MXMLItem* child = folder.GetSubItemAt(i);
    if (child->name == MString("preset")) {
      if (all || !child->HasAttribute("ExchangeIndex")) {
        child->SetAttribute("ExchangeIndex", value);
        ++set;
      }
    } else if (child->name == MString("Directory")) {
      set += SetExchangeIndex(*child, all, value);
    }
  }
  return set;
}
