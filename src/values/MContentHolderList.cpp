/*
 * Appends, removes and frees the list's records, with each deletion going through Free.
 */
#include "values/MContentHolderList.h"

MContentHolderList::~MContentHolderList() {
  for (MContentHolder* holder : holders_) Free(holder);
}

int32_t MContentHolderList::Add(MContentHolder* holder) {
  try {
    return holders_.Add(holder);
  } catch (...) {
    Free(holder);
    throw;
  }
}

void MContentHolderList::RemoveAt(int32_t index, bool keep) {
  MContentHolder* holder = holders_.GetAtChecked(index);
  holders_.RemoveAt(index);
  if (!keep) Free(holder);
}

void MContentHolderList::Free(MContentHolder* holder) noexcept {
  if (holder == nullptr) return;
  // The kind must be read before the record goes; an object that is only held stays alive.
  if (holder->kind == MContentData::kOwnedObject) delete holder->object;
  delete holder;
}
