#pragma once
// The framework's list template and its pointer and owning forms.
//
// Capacity rule shared by every list: for a count c the target capacity is c
// when c <= N and otherwise the smallest power of two >= c. Adds grow the
// array to the target when it is above the capacity; removals reallocate it
// to the target whenever the two differ, so a shrinking list gives memory
// back at once and an empty list holds no array.
//
// Not synchronised: lists that several threads use are guarded by their
// owners' locks.

#include "foundation/MObject.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// Thrown by bad indexes and failed allocations of the containers: MException
// "Index out of range." and "Out of memory." (code 0).
[[noreturn]] void ThrowIndexOutOfRange();
[[noreturn]] void ThrowOutOfMemory();

template <class T, int32_t N = 2>
class MList {
  static_assert(N >= 0);

 public:
  static constexpr int32_t TargetCapacity(int32_t count) noexcept {
    if (count <= N) return count;
    uint32_t capacity = 1;
    while (capacity < static_cast<uint32_t>(count)) capacity <<= 1;
    return static_cast<int32_t>(capacity);
  }

  MList() noexcept = default;
  MList(const MList& other) { CopyFrom(other); }
  MList(MList&& other) noexcept { Steal(other); }
  MList& operator=(const MList& other) {
    if (this != &other) {
      MList copy(other);
      Clear();
      Steal(copy);
    }
    return *this;
  }
  MList& operator=(MList&& other) noexcept {
    if (this != &other) {
      Clear();
      Steal(other);
    }
    return *this;
  }
  ~MList() { Clear(); }

  int32_t GetCount() const noexcept { return count_; }
  int32_t GetCapacity() const noexcept { return capacity_; }
  bool IsEmpty() const noexcept { return count_ == 0; }

  // Unchecked reads.
  T& GetAt(int32_t index) noexcept { return data_[index]; }
  const T& GetAt(int32_t index) const noexcept { return data_[index]; }
  T& operator[](int32_t index) noexcept { return data_[index]; }
  const T& operator[](int32_t index) const noexcept { return data_[index]; }
  // Throws "Index out of range." outside 0 to count - 1.
  T& GetAtChecked(int32_t index) {
    CheckIndex(index);
    return data_[index];
  }
  const T& GetAtChecked(int32_t index) const {
    CheckIndex(index);
    return data_[index];
  }

  T* GetData() noexcept { return data_; }
  const T* GetData() const noexcept { return data_; }
  T* begin() noexcept { return data_; }
  T* end() noexcept { return data_ + count_; }
  const T* begin() const noexcept { return data_; }
  const T* end() const noexcept { return data_ + count_; }

  // Appends; returns the new element's index. On a failed allocation throws
  // "Out of memory." and the list is unchanged.
  int32_t Add(T element) {
    Grow(count_ + 1);
    ::new (static_cast<void*>(data_ + count_)) T(std::move(element));
    return count_++;
  }

  // Grows the array to the capacity the rule gives for `count` elements, for
  // a caller about to add that many; throws "Out of memory." as Add does.
  void Reserve(int32_t count) { Grow(count); }

  // Inserts before the element at index (index = count appends); later
  // elements move up. An index outside 0 to count throws "Index out of
  // range." before anything changes.
  void InsertAt(int32_t index, T element) {
    if (index < 0 || index > count_) ThrowIndexOutOfRange();
    Grow(count_ + 1);
    if (index == count_) {
      ::new (static_cast<void*>(data_ + count_)) T(std::move(element));
    } else if constexpr (std::is_trivially_copyable_v<T>) {
      std::memmove(static_cast<void*>(data_ + index + 1), static_cast<const void*>(data_ + index),
                   sizeof(T) * static_cast<size_t>(count_ - index));
      data_[index] = std::move(element);
    } else {
      ::new (static_cast<void*>(data_ + count_)) T(std::move(data_[count_ - 1]));
      for (int32_t i = count_ - 1; i > index; --i) data_[i] = std::move(data_[i - 1]);
      data_[index] = std::move(element);
    }
    ++count_;
  }

  // Releases the element at index; later elements move down and the array
  // shrinks by the rule. An index outside the list throws "Index out of
  // range." before anything changes.
  void RemoveAt(int32_t index) {
    CheckIndex(index);
    for (int32_t i = index; i + 1 < count_; ++i) data_[i] = std::move(data_[i + 1]);
    data_[count_ - 1].~T();
    --count_;
    Shrink();
  }

  // Moves the element at index out of the list, then removes its slot (the
  // caller takes it over).
  T TakeAt(int32_t index) {
    CheckIndex(index);
    T element(std::move(data_[index]));
    RemoveAt(index);
    return element;
  }

  // Takes the element at `from` out and puts it at `to`; the elements in
  // between shift one place toward `from`. Both positions are clamped into
  // the list; nothing happens on an empty list.
  void Move(int32_t from, int32_t to) noexcept {
    if (count_ == 0) return;
    from = from < 0 ? 0 : (from >= count_ ? count_ - 1 : from);
    to = to < 0 ? 0 : (to >= count_ ? count_ - 1 : to);
    if (from == to) return;
    T element(std::move(data_[from]));
    if (from < to) {
      for (int32_t i = from; i < to; ++i) data_[i] = std::move(data_[i + 1]);
    } else {
      for (int32_t i = from; i > to; --i) data_[i] = std::move(data_[i - 1]);
    }
    data_[to] = std::move(element);
  }

  // Releases every element and frees the array; capacity and count 0.
  void Clear() noexcept {
    for (int32_t i = 0; i < count_; ++i) data_[i].~T();
    std::free(static_cast<void*>(data_));
    data_ = nullptr;
    capacity_ = 0;
    count_ = 0;
  }

 protected:
  void CheckIndex(int32_t index) const {
    if (index < 0 || index >= count_) ThrowIndexOutOfRange();
  }

 private:
  void Grow(int32_t count) {
    int32_t target = TargetCapacity(count);
    if (target > capacity_ && !Reallocate(target)) ThrowOutOfMemory();
  }

  void Shrink() noexcept {
    int32_t target = TargetCapacity(count_);
    if (target == capacity_) return;
    if (target == 0) {
      std::free(static_cast<void*>(data_));
      data_ = nullptr;
      capacity_ = 0;
      return;
    }
    // A failed shrink keeps the larger array; the next change tries again.
    Reallocate(target);
  }

  // Moves the elements into an array of `capacity` slots; false (nothing
  // changed) when it cannot be had.
  bool Reallocate(int32_t capacity) noexcept {
    size_t bytes = sizeof(T) * static_cast<size_t>(capacity);
    if constexpr (std::is_trivially_copyable_v<T>) {
      void* block = std::realloc(static_cast<void*>(data_), bytes);
      if (block == nullptr) return false;
      data_ = static_cast<T*>(block);
    } else {
      static_assert(std::is_nothrow_move_constructible_v<T>, "list elements must move without throwing");
      T* block = static_cast<T*>(std::malloc(bytes));
      if (block == nullptr) return false;
      for (int32_t i = 0; i < count_; ++i) {
        ::new (static_cast<void*>(block + i)) T(std::move(data_[i]));
        data_[i].~T();
      }
      std::free(static_cast<void*>(data_));
      data_ = block;
    }
    capacity_ = capacity;
    return true;
  }

  void CopyFrom(const MList& other) {
    if (other.count_ == 0) return;
    if (!Reallocate(TargetCapacity(other.count_))) ThrowOutOfMemory();
    for (; count_ < other.count_; ++count_) {
      try {
        ::new (static_cast<void*>(data_ + count_)) T(other.data_[count_]);
      } catch (...) {
        Clear();
        throw;
      }
    }
  }

  void Steal(MList& other) noexcept {
    capacity_ = std::exchange(other.capacity_, 0);
    data_ = std::exchange(other.data_, nullptr);
    count_ = std::exchange(other.count_, 0);
  }

  int32_t capacity_ = 0;
  T* data_ = nullptr;
  int32_t count_ = 0;
};

// Pointers the list does not own.
class MPointerList : public MList<void*, 2> {
 public:
  // Frees every non-null element as a plain run-time heap block (no
  // destructor runs), then clears the list.
  void DeleteAll() noexcept;
  // Removes the element at index, freeing it as DeleteAll does unless keep
  // is set; later elements move down and the array shrinks by the rule. An
  // index outside the list throws "Index out of range." before anything
  // changes.
  void DeleteAt(int32_t index, bool keep = false);
};

// Pointers to objects the list owns: removing or clearing deletes them
// (through T's destructor, virtual for MObject), unless the caller takes
// them over. Null elements are allowed and skipped.
template <class T, int32_t N = 2>
class MOwnedList {
 public:
  MOwnedList() noexcept = default;
  MOwnedList(const MOwnedList& other) { CopyFrom(other); }
  MOwnedList(MOwnedList&& other) noexcept : items_(std::move(other.items_)) {}
  // Deletes this list's objects, then fills it with new copies of the
  // other's (T's copy constructor), capacity by the rule.
  MOwnedList& operator=(const MOwnedList& other) {
    if (this != &other) {
      Clear();
      CopyFrom(other);
    }
    return *this;
  }
  MOwnedList& operator=(MOwnedList&& other) noexcept {
    if (this != &other) {
      Clear();
      items_ = std::move(other.items_);
    }
    return *this;
  }
  ~MOwnedList() { Clear(); }

  int32_t GetCount() const noexcept { return items_.GetCount(); }
  int32_t GetCapacity() const noexcept { return items_.GetCapacity(); }
  bool IsEmpty() const noexcept { return items_.IsEmpty(); }
  T* GetAt(int32_t index) const noexcept { return items_.GetAt(index); }
  T* operator[](int32_t index) const noexcept { return items_.GetAt(index); }
  T* GetAtChecked(int32_t index) const { return items_.GetAtChecked(index); }
  T* const* GetData() const noexcept { return items_.GetData(); }
  T** GetData() noexcept { return items_.GetData(); }
  T* const* begin() const noexcept { return items_.begin(); }
  T* const* end() const noexcept { return items_.end(); }

  // Takes ownership. When the list cannot grow the object is deleted and
  // "Out of memory." thrown, so nothing leaks.
  int32_t Add(T* object) {
    try {
      return items_.Add(object);
    } catch (...) {
      delete object;
      throw;
    }
  }
  // Takes ownership; a bad index throws before ownership passes.
  void InsertAt(int32_t index, T* object) {
    if (index < 0 || index > items_.GetCount()) ThrowIndexOutOfRange();
    try {
      items_.InsertAt(index, object);
    } catch (...) {
      delete object;
      throw;
    }
  }

  // Deletes the element at index unless detach is set (the caller has taken
  // it over); later elements move down. A bad index throws "Index out of
  // range." before anything changes.
  void RemoveAt(int32_t index, bool detach = false) {
    T* object = items_.GetAtChecked(index);
    items_.RemoveAt(index);
    if (!detach) delete object;
  }
  // Removes the element at index without deleting it and returns it.
  T* Detach(int32_t index) {
    T* object = items_.GetAtChecked(index);
    items_.RemoveAt(index);
    return object;
  }

  // Deletes every element (unless keep is set: the caller has taken them
  // over) and frees the array.
  void Clear(bool keep = false) noexcept {
    if (!keep) {
      for (T*& object : items_) {
        delete object;
        object = nullptr;
      }
    }
    items_.Clear();
  }

  // The pointers, for sorting and searching in place.
  MList<T*, N>& GetList() noexcept { return items_; }
  const MList<T*, N>& GetList() const noexcept { return items_; }

 private:
  void CopyFrom(const MOwnedList& other) {
    for (T* object : other) Add(object != nullptr ? new T(*object) : nullptr);
  }

  MList<T*, N> items_;
};

// Objects of any class derived from MObject, deleted through its virtual
// destructor. Not copyable: a copy could not know the elements' classes.
class MObjectList : public MOwnedList<MObject, 2> {
 public:
  MObjectList() noexcept = default;
  MObjectList(const MObjectList&) = delete;
  MObjectList& operator=(const MObjectList&) = delete;
  MObjectList(MObjectList&&) noexcept = default;
  MObjectList& operator=(MObjectList&&) noexcept = default;

  // Deletes every element and frees the array.
  void DeleteAll() noexcept { Clear(); }
};

// Inserts before the first element e with cmp(e, element) >= 0, or at the
// end; returns the index. cmp(x, y) is < 0, 0 or > 0 as x sorts before, with
// or after y.
template <class T, int32_t N, class Compare>
int32_t InsertSorted(MList<T, N>& list, T element, Compare cmp) {
  int32_t index = 0;
  while (index < list.GetCount() && cmp(list.GetAt(index), element) < 0) ++index;
  list.InsertAt(index, std::move(element));
  return index;
}

// Key record of the sorted key arrays and integer-key tables.
struct MIntKeyRecord {
  int32_t key;
  int64_t value;
};
using MSortedKeyArray = MList<MIntKeyRecord, 2>;

// Inserts before the first record whose key is not smaller, or at the end;
// returns the index.
int32_t InsertSortedByKey(MSortedKeyArray& list, const MIntKeyRecord& record);
