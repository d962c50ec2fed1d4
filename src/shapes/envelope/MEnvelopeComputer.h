#pragma once
// The envelope computer: builds an envelope into an ordered list of
// evaluable segments (items) and evaluates it at one x or over blocks of
// equally spaced x. It is a pure function of x: users map their own
// coordinate (table index, modulation input, level difference) into the
// envelope's X range first.
//
// Threads: a lookup moves the cursor, so even reading is not safe from two
// threads at once; the owner serialises building and evaluating. Lookups
// and blocks never allocate. A build allocates only when the envelope needs
// more item slots than any earlier build (or Reserve) provided, so an owner
// that reserves for its largest envelope can rebuild on the audio thread.

#include <cstddef>
#include <cstdint>

class MEnvelope;

class MEnvelopeComputer {
 public:
  // One segment. The item holds x from the previous item's end (inclusive)
  // up to its own end (exclusive); the first item holds everything left of
  // its end and the last one ends at kUnlimited.
  class Item {
   public:
    explicit Item(double end) noexcept : end(end) {}
    virtual ~Item() = default;

    // A heap copy of the same kind.
    virtual Item* Clone() const;
    // A copy of the same kind constructed in place (kSlotSize bytes).
    virtual Item* CopyTo(void* place) const;
    // The values at x, x + dx, ... into n outputs; n < 1 writes nothing.
    virtual void FillFloat(float* out, double x, double dx, int32_t n) const;
    virtual void FillDouble(double* out, double x, double dx, int32_t n) const;
    virtual double Value(double x) const;
    // Numeric by default: differences over 1e-10.
    virtual double LeftSlope(double x) const;
    virtual double RightSlope(double x) const;

    double end;

   protected:
    Item(const Item&) = default;
    Item& operator=(const Item&) = default;
  };

  // The seventeen kinds (MEnvelopeComputerItems.h).
  class ItemConstant;
  class ItemLinear;
  class ItemExponencial;
  class ItemStairs;
  class ItemPulses;
  class ItemSaw;
  class ItemTriangles;
  class ItemSines;
  class ItemFourthOrder;
  class ItemFourthOrderSSE;
  class ItemDouble;
  class ItemBezier;
  class ItemBezierSSE;
  class ItemCubic;
  class ItemCubicSSE;
  class ItemQuadratic;
  class ItemQuadraticSSE;

  // Room of one item; every kind fits.
  static constexpr size_t kSlotSize = 128;
  static constexpr size_t kSlotAlignment = 16;
  // The x that stands for "no limit".
  static constexpr double kUnlimited = 1.7e308;

  MEnvelopeComputer() noexcept = default;
  MEnvelopeComputer(const MEnvelopeComputer& other);
  MEnvelopeComputer(MEnvelopeComputer&& other) noexcept;
  MEnvelopeComputer& operator=(const MEnvelopeComputer& other);
  MEnvelopeComputer& operator=(MEnvelopeComputer&& other) noexcept;
  ~MEnvelopeComputer();

  // Rebuilds the items. A point type outside 0 to 11 throws MException
  // "Invalid control point type." and leaves the computer empty.
  void SetEnvelope(const MEnvelope& envelope);
  // Provides item room for envelopes of up to pointCount points, so that
  // later builds of such envelopes do not allocate.
  void Reserve(int32_t pointCount);
  // Releases the items (the room is kept). An empty computer evaluates to 0.
  void Clear() noexcept;

  // n values at x + k dx (dx > 0). Blocks only move the cursor forward: a
  // block that starts left of the cursor's item uses that item's formula,
  // so users that go back call SeekBack first.
  void ComputeBlock(double* out, double x, double dx, int32_t n) noexcept;
  void ComputeBlockFloat(float* out, double x, double dx, int32_t n) noexcept;

  // Moves the cursor back for an x below the position.
  void SeekBack(double x) noexcept;
  // Moves the cursor forward to the item that holds x and returns its value.
  // Users whose x never decreases between builds call this alone.
  double GetValue(double x) noexcept;
  // Any x: SeekBack, then GetValue.
  double GetValueAt(double x) noexcept {
    SeekBack(x);
    return GetValue(x);
  }

  int32_t GetItemCount() const noexcept { return count_; }
  const Item* GetItem(int32_t index) const noexcept { return items_[index]; }
  double GetPosition() const noexcept { return position_; }
  int32_t GetCursor() const noexcept { return cursor_; }
  // Copies of the envelope's X range taken at the last build.
  double GetMinX() const noexcept { return minX_; }
  double GetMaxX() const noexcept { return maxX_; }
  // The x from which the envelope stays zero to its end; kUnlimited when it
  // does not (set by builds of two or more points).
  double GetZeroTailStart() const noexcept { return zeroTailStart_; }

  // Building blocks of SetEnvelope, public so that the kinds can be built
  // and checked one by one: constructs an item of kind T in a free slot and
  // appends it (or inserts it at index). The kinds and InsertAt come with
  // MEnvelopeComputerItems.h.
  template <class T, class... Args>
  T* Append(Args&&... args);
  template <class T, class... Args>
  T* InsertAt(int32_t index, Args&&... args);

 private:
  struct Pending;

  void* TakeSlot();
  void EnsureCapacity(int32_t items);
  void Release() noexcept;
  void CopyFrom(const MEnvelopeComputer& other);
  void Steal(MEnvelopeComputer& other) noexcept;
  void Build(const MEnvelope& envelope);
  // The item of the segment from point i - 1 to point i; a smooth segment
  // appends a placeholder and waits for PlaceSmoothSegments.
  void AppendSegment(const MEnvelope& envelope, int32_t i, bool sse);
  void PlaceSmoothSegments(bool sse);
  void SmoothCorners(const MEnvelope& envelope);
  template <class T>
  void ComputeRuns(T* out, double x, double dx, int32_t n) noexcept;

  Item** items_ = nullptr;  // in x order
  void* slots_ = nullptr;   // capacity_ slots of kSlotSize bytes, used in creation order
  Pending* pending_ = nullptr;
  int32_t count_ = 0;
  int32_t slotsUsed_ = 0;
  int32_t capacity_ = 0;
  int32_t pendingCount_ = 0;

  double position_ = 0.0;
  int32_t cursor_ = 0;
  double minX_ = 0.0;
  double maxX_ = 1.0;
  double zeroTailStart_ = kUnlimited;
};

template <class T, class... Args>
T* MEnvelopeComputer::Append(Args&&... args) {
  return InsertAt<T>(count_, static_cast<Args&&>(args)...);
}
