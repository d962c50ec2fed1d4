#include "foundation/MList.h"

#include "foundation/MException.h"
#include "foundation/MTranslationTable.h"

void ThrowIndexOutOfRange() { throw MException(MString("Index out of range.")); }

void ThrowOutOfMemory() { throw MException(TranslateText("Out of memory.", MString())); }

void MPointerList::DeleteAll() noexcept {
  for (void*& block : *this) {
    std::free(block);
    block = nullptr;
  }
  Clear();
}

void MPointerList::DeleteAt(int32_t index, bool keep) {
  CheckIndex(index);
  if (!keep) std::free(GetAt(index));
  RemoveAt(index);
}

int32_t InsertSortedByKey(MSortedKeyArray& list, const MIntKeyRecord& record) {
  // Plain comparison: a 32-bit difference would wrap for keys more than
  // 2^31 apart and break the order.
  return InsertSorted(list, record, [](const MIntKeyRecord& a, const MIntKeyRecord& b) {
    return a.key < b.key ? -1 : (a.key > b.key ? 1 : 0);
  });
}
