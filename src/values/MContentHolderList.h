#pragma once
// A list of content holders: records of a shared content and an object
// that goes with it, owned by the record (kind MContentData::kOwnedObject)
// or only held. The preset windows keep their items so. The list owns its
// records; its capacity follows the rule of MList<T, 2>.
//
// Not synchronised: its owner serialises access.

#include "foundation/MList.h"
#include "foundation/MObject.h"
#include "values/MContentRef.h"

#include <cstdint>

struct MContentHolder {
  MContentRef content;
  uint32_t kind = MContentData::kHeldObject;
  MObject* object = nullptr;
};

class MContentHolderList {
 public:
  MContentHolderList() noexcept = default;
  MContentHolderList(const MContentHolderList&) = delete;
  MContentHolderList& operator=(const MContentHolderList&) = delete;
  // Frees every record as RemoveAt does.
  ~MContentHolderList();

  int32_t GetCount() const noexcept { return holders_.GetCount(); }
  int32_t GetCapacity() const noexcept { return holders_.GetCapacity(); }
  MContentHolder* GetAt(int32_t index) const noexcept { return holders_.GetAt(index); }

  // Appends and takes the record over; when the list cannot grow the record
  // is freed and "Out of memory." thrown.
  int32_t Add(MContentHolder* holder);
  // Takes the entry out; unless keep is set (the caller has the record) its
  // owned object is deleted, its content released and the record freed.
  // Throws "Index out of range." outside 0 to count - 1, changing nothing.
  void RemoveAt(int32_t index, bool keep = false);

 private:
  static void Free(MContentHolder* holder) noexcept;

  MList<MContentHolder*, 2> holders_;
};
