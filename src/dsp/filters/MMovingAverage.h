#pragma once
// A window of the last L samples of a stream with their running sum; the mean
// is sum · inverseLength. Owners (the follower's true-RMS detector, the
// output-gain analysis) run the window themselves, per sample:
//   sum -= data[position]; data[position] = x; sum += x;
//   position = (position + 1) % length.
//
// Thread: SetLength allocates and belongs to set-up (prepare, settings
// changes); running the window never allocates.

#include <cstdint>

class MMovingAverage {
 public:
  MMovingAverage() = default;
  ~MMovingAverage();
  MMovingAverage(const MMovingAverage&) = delete;
  MMovingAverage& operator=(const MMovingAverage&) = delete;

  // Sets the window to L = max(trunc(n), 1) zeroed samples, the position and
  // the sum to 0 and inverseLength to 1 / L. Storage grows to the next power
  // of two of L, and shrinks with it.
  void SetLength(double n);

  // Runs n values through the window. A block at least as long as the
  // window replaces it outright (sum of its last L values, position 0).
  // Audio thread: allocates nothing.
  void Push(const float* values, int32_t n);

  float* GetData() { return data_; }
  const float* GetData() const { return data_; }
  int32_t GetLength() const { return length_; }
  int32_t GetCapacity() const { return capacity_; }

  int32_t position = 0;
  double sum = 0.0;
  double inverseLength = 0.0;

 private:
  void Reallocate(int32_t capacity);

  int32_t capacity_ = 0;
  float* data_ = nullptr;
  int32_t length_ = 0;
};
