#pragma once
// Growable sample queue: a FIFO (append at the end, take from the front) and,
// with the same storage, a ring delay line whose length can change while audio
// runs (the old content is stretched or squeezed, never cut).
//
// Storage layout: the ring occupies data[0 .. queued - 1]; its oldest sample is
// data[start], so the content in time order is data[start .. queued - 1]
// followed by data[0 .. start - 1]. `count` is the high-water mark of the
// array in use; the capacity follows it by the list growth rule (the count
// itself up to 2, the next power of two above that) and never shrinks, except
// when a very long delay line is shortened (see Resize).
//
// Thread: owned by one audio thread; not synchronised. Once the queue has held
// its largest content, Write, Read, Unwrap and a Resize within that size do not
// allocate.

#include "foundation/MObject.h"

#include <cstdint>

template <typename T>
class MArrayQueue : public MObject {
 public:
  // Delay lines at least this long give memory back when they are shortened.
  static constexpr int32_t kShrinkThreshold = 1250000;

  MArrayQueue() = default;
  ~MArrayQueue() override;
  MArrayQueue(const MArrayQueue&) = delete;
  MArrayQueue& operator=(const MArrayQueue&) = delete;

  // Makes the content linear (start = 0); allocates only when the rotated
  // part does not fit behind the ring.
  void Unwrap();
  // Appends n samples at the end.
  void Write(const T* samples, int32_t n);
  // Removes the first n samples into destination; throws MException "Not
  // enough data in the queue." (changing nothing) when fewer are queued.
  void Read(T* destination, int32_t n);
  // Sets the ring length to max(length, 1), stretching the content linearly
  // onto the new length; false when the length does not change.
  bool Resize(int32_t length);
  // Frees the array of a queue that stays in place (embedded in an owner).
  void ReleaseStorage();
  // Empties the queue (no samples, start 0); the array is kept.
  void Clear();
  // Ring use: passes n samples through the line of GetQueued() samples, each
  // output being the sample stored at the position, which then takes the
  // input and advances. output may be input. An empty line copies.
  void ProcessDelay(const T* input, T* output, int32_t n);

  int32_t GetCapacity() const { return capacity_; }
  T* GetData() { return data_; }
  const T* GetData() const { return data_; }
  // Samples of the array in use (at least start + queued).
  int32_t GetCount() const { return count_; }
  // Samples in the queue; the delay-line length in ring use.
  int32_t GetQueued() const { return queued_; }
  // Array index of the oldest sample (the ring's read/write position).
  int32_t GetStart() const { return start_; }
  // Ring users advance the position themselves; taken modulo the length.
  void SetStart(int32_t start);

 private:
  // Raises the count to at least `count`, growing the array (content kept).
  void GrowCount(int32_t count);
  void Reallocate(int32_t capacity);

  int32_t capacity_ = 0;
  T* data_ = nullptr;
  int32_t count_ = 0;
  int32_t queued_ = 0;
  int32_t start_ = 0;
};

// Changes the first n values of data into m values spanning the same content
// by linear interpolation, in place and in one pass; the end points are kept
// exactly. data must hold max(n, m) values.
template <typename T>
void ResampleLinearInPlace(T* data, int32_t n, int32_t m);

extern template class MArrayQueue<float>;
extern template class MArrayQueue<double>;
extern template void ResampleLinearInPlace<float>(float*, int32_t, int32_t);
extern template void ResampleLinearInPlace<double>(double*, int32_t, int32_t);
