#pragma once
// Fields that the audio thread reads while the GUI or the host writes them:
// parameter values, the record and info flag words, the shared ramp options.
//
// MRelaxedAtomic<T> is a single word read and written whole, without
// ordering: a reader sees either the old or the new value, never a torn one.
// It copies like a plain field (records are copied for the converters).
//
// MAtomicFlags is a 32-bit flag set whose bits are set and cleared with one
// atomic read-modify-write each, so two threads changing different bits at
// the same time never lose one another's change. Setting publishes (release)
// and TestAndClear consumes (acquire), so a flag raised after a write makes
// that write visible to the thread that takes the flag.
//
// Threads: any.

#include <atomic>
#include <cstdint>

// A plain field that one thread writes whole while another reads it (a
// settings field a copy or a save reads while automation writes it): read
// and written through std::atomic_ref, relaxed, so neither side sees it
// torn.
template <class T>
T LoadWhole(const T& field) noexcept {
  return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_relaxed);
}
template <class T>
void StoreWhole(T& field, T value) noexcept {
  std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}

template <class T>
class MRelaxedAtomic {
  static_assert(std::atomic<T>::is_always_lock_free, "audio-thread fields must be lock-free");

 public:
  constexpr MRelaxedAtomic() noexcept : value_(T{}) {}
  constexpr MRelaxedAtomic(T value) noexcept : value_(value) {}
  MRelaxedAtomic(const MRelaxedAtomic& other) noexcept : value_(other.Load()) {}
  MRelaxedAtomic& operator=(const MRelaxedAtomic& other) noexcept {
    Store(other.Load());
    return *this;
  }
  MRelaxedAtomic& operator=(T value) noexcept {
    Store(value);
    return *this;
  }

  operator T() const noexcept { return Load(); }
  T Load() const noexcept { return value_.load(std::memory_order_relaxed); }
  void Store(T value) noexcept { value_.store(value, std::memory_order_relaxed); }

 private:
  std::atomic<T> value_;
};

class MAtomicFlags {
 public:
  constexpr MAtomicFlags() noexcept : bits_(0) {}
  constexpr explicit MAtomicFlags(uint32_t bits) noexcept : bits_(bits) {}
  MAtomicFlags(const MAtomicFlags& other) noexcept : bits_(other.Load()) {}
  MAtomicFlags& operator=(const MAtomicFlags& other) noexcept {
    StoreAll(other.Load());
    return *this;
  }

  uint32_t Load() const noexcept { return bits_.load(std::memory_order_acquire); }
  // Replaces the whole word: only for set-up, before other threads see it.
  void StoreAll(uint32_t bits) noexcept { bits_.store(bits, std::memory_order_release); }

  // True when any bit of mask is set.
  bool Has(uint32_t mask) const noexcept { return (Load() & mask) != 0; }
  void Set(uint32_t mask) noexcept { bits_.fetch_or(mask, std::memory_order_release); }
  void Clear(uint32_t mask) noexcept { bits_.fetch_and(~mask, std::memory_order_release); }
  void Assign(uint32_t mask, bool on) noexcept {
    if (on)
      Set(mask);
    else
      Clear(mask);
  }
  // Clears the bits of mask; true when any of them was set.
  bool TestAndClear(uint32_t mask) noexcept { return (bits_.fetch_and(~mask, std::memory_order_acq_rel) & mask) != 0; }

 private:
  std::atomic<uint32_t> bits_;
};
