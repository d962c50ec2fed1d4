/*
 * The set_ flags let each index into list_ once, so the list never outgrows the one entry per
 * index that Resize reserves.
 */
#include "host/MHostValueTable.h"

void MHostValueTable::Resize(std::size_t n) {
  values_.assign(n, 0.0);
  set_.assign(n, 0);
  list_.clear();
  list_.reserve(n);
}

void MHostValueTable::Put(int32_t index, double value) noexcept {
  if (index < 0 || std::size_t(index) >= values_.size()) return;
  values_[std::size_t(index)] = value;
  if (set_[std::size_t(index)] == 0) {
    set_[std::size_t(index)] = 1;
    list_.push_back(index);  // within the reserved room: never allocates
  }
}
