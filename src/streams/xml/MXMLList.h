#pragma once
// The owning lists of the XML tree (subitems, attributes): pointers to
// objects the list deletes unless told to let them go.

#include <cstdint>
#include <vector>

#include "foundation/MException.h"
#include "foundation/MString.h"

template <class T>
class MXMLOwnedList {
 public:
  MXMLOwnedList() = default;
  ~MXMLOwnedList() { Clear(false); }
  MXMLOwnedList(const MXMLOwnedList&) = delete;
  MXMLOwnedList& operator=(const MXMLOwnedList&) = delete;

  int32_t GetCount() const { return int32_t(items_.size()); }
  T* GetAt(int32_t index) const { return items_[size_t(index)]; }
  T* GetAtChecked(int32_t index) const {
    if (index < 0 || index >= GetCount()) throw MException(MString("Index out of range."));
    return items_[size_t(index)];
  }
  void Add(T* item) { items_.push_back(item); }
  void Insert(int32_t index, T* item) { items_.insert(items_.begin() + index, item); }
  // With detach the element is only taken out; otherwise it is deleted.
  void RemoveAt(int32_t index, bool detach) {
    if (index < 0 || index >= GetCount()) throw MException(MString("Index out of range."));
    T* item = items_[size_t(index)];
    items_.erase(items_.begin() + index);
    if (!detach) delete item;
  }
  // With keep the elements are only forgotten (the caller took them over).
  void Clear(bool keep) {
    std::vector<T*> items;
    items.swap(items_);
    if (!keep) {
      for (T* item : items) delete item;
    }
  }
  // Inserts before the first element whose name is not below the new one's
  // (no case), or at the end; for lists kept in name order.
  int32_t InsertSorted(T* item) {
    int32_t index = 0;
    while (index < GetCount() && MString::CompareRange(items_[size_t(index)]->name, 0, item->name, 0,
                                                       MString::kWholeLength) < 0)
      ++index;
    Insert(index, item);
    return index;
  }

 private:
  std::vector<T*> items_;
};
