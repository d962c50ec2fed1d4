/*
 * Turns an envelope's points into an ordered list of curve items and evaluates that list at single
 * positions or over blocks of evenly spaced samples. A build puts one item per pair of
 * neighbouring points between two constants, fills in the smooth segments once the others exist,
 * then inserts corner items and shortens the item before each. The items live in fixed-size slots
 * of one allocation, while items_ holds their order along x. Evaluation shares cursor_ and
 * position_ and moves the cursor forwards, so going to a smaller x needs SeekBack first. A
 * computer emptied by a failed build or a move evaluates to 0.
 */
#include "shapes/envelope/MEnvelopeComputer.h"

#include "dsp/kernels/ProcessorFeatures.h"
#include "foundation/MException.h"
#include "foundation/MList.h"
#include "platform/dsp/vector_ops.h"
#include "shapes/envelope/MEnvelope.h"
#include "shapes/envelope/MEnvelopeComputerItems.h"

#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// A smooth segment whose end slopes depend on its neighbours; it waits in a
// placeholder slot until all other segments exist.
struct MEnvelopeComputer::Pending {
  // Index of the reserved entry in items_. It holds only until SmoothCorners inserts items and
  // shifts the list.
  int32_t placeholder;
  int32_t type;
  double bx, by;  // the point before the left point (or the left point itself)
  double px, py;
  double qx, qy;
  double ax, ay;  // the point after the right point (or the right point itself)
};

namespace {

using Point = MEnvelope::Point;

// True when size and alignment of all listed kinds fit a slot. TakeSlot's fixed stride and the
// in-place replacement in PlaceSmoothSegments depend on it, so a new item kind belongs in the
// assertion below.
template <class... Kinds>
constexpr bool FitSlots() {
  return ((sizeof(Kinds) <= MEnvelopeComputer::kSlotSize && alignof(Kinds) <= MEnvelopeComputer::kSlotAlignment) &&
          ...);
}
static_assert(
    FitSlots<MEnvelopeComputer::ItemConstant, MEnvelopeComputer::ItemLinear, MEnvelopeComputer::ItemExponencial,
             MEnvelopeComputer::ItemStairs, MEnvelopeComputer::ItemPulses, MEnvelopeComputer::ItemSaw,
             MEnvelopeComputer::ItemTriangles, MEnvelopeComputer::ItemSines, MEnvelopeComputer::ItemFourthOrder,
             MEnvelopeComputer::ItemFourthOrderSSE, MEnvelopeComputer::ItemDouble, MEnvelopeComputer::ItemBezier,
             MEnvelopeComputer::ItemBezierSSE, MEnvelopeComputer::ItemCubic, MEnvelopeComputer::ItemCubicSSE,
             MEnvelopeComputer::ItemQuadratic, MEnvelopeComputer::ItemQuadraticSSE>(),
    "every item kind fits one slot");

[[noreturn]] void ThrowInvalidPointType() { throw MException(MString("Invalid control point type.")); }

// Type 6: the mean of the two neighbouring secants, flat at the ends and at a
// point that lies at or below its lower neighbour.
double NeighbourSlope(double prevX, double prevY, double x, double y, double nextX, double nextY) {
  // At an end of the envelope the caller passes the point itself as its missing neighbour, so the
  // distance is 0; returning here gives the flat end and avoids dividing by zero.
  if (std::fabs(prevX - x) < 1e-50 || std::fabs(x - nextX) < 1e-50) return 0.0;
  // Only low points are flattened; a peak still gets the mean. For (0,0), (1,1), (3,0) the secants
  // are 1 and -0.5, so the slope at the peak is 0.25.
  if (y - 1e-20 <= std::fmin(prevY, nextY)) return 0.0;
  return ((y - prevY) / (x - prevX) + (nextY - y) / (nextX - x)) / 2.0;
}

}  // namespace

// --- storage --------------------------------------------------------------------

MEnvelopeComputer::MEnvelopeComputer(const MEnvelopeComputer& other) { CopyFrom(other); }

MEnvelopeComputer::MEnvelopeComputer(MEnvelopeComputer&& other) noexcept { Steal(other); }

MEnvelopeComputer& MEnvelopeComputer::operator=(const MEnvelopeComputer& other) {
  if (this != &other) {
    // Clear keeps the allocation, so copying a list that fits the present capacity allocates no
    // new storage.
    Clear();
    CopyFrom(other);
  }
  return *this;
}

MEnvelopeComputer& MEnvelopeComputer::operator=(MEnvelopeComputer&& other) noexcept {
  if (this != &other) {
    // Steal overwrites the pointers without freeing them, so the old storage has to go first.
    Release();
    Steal(other);
  }
  return *this;
}

MEnvelopeComputer::~MEnvelopeComputer() { Release(); }

// Destroys the items but keeps the three allocations for the next build. cursor_ is left alone;
// Build resets it and CopyFrom overwrites it.
void MEnvelopeComputer::Clear() noexcept {
  for (int32_t i = 0; i < count_; ++i) items_[i]->~Item();
  count_ = 0;
  slotsUsed_ = 0;
  pendingCount_ = 0;
}

void MEnvelopeComputer::Release() noexcept {
  // The item destructors must run while items_ and slots_ still exist.
  Clear();
  ::operator delete(items_);
  ::operator delete(pending_);
  if (slots_ != nullptr) ::operator delete(slots_, std::align_val_t(kSlotAlignment));
  items_ = nullptr;
  pending_ = nullptr;
  slots_ = nullptr;
  capacity_ = 0;
}

// Expects an empty target. The copies take slots in list order, whatever slots the source's items
// occupy. Pending records are not copied, because a finished build has none left.
void MEnvelopeComputer::CopyFrom(const MEnvelopeComputer& other) {
  EnsureCapacity(other.count_);
  for (int32_t i = 0; i < other.count_; ++i) {
    items_[i] = other.items_[i]->CopyTo(TakeSlot());
    // Counted one by one, so that count_ covers exactly the items constructed so far.
    count_ = i + 1;
  }
  position_ = other.position_;
  cursor_ = other.cursor_;
  minX_ = other.minX_;
  maxX_ = other.maxX_;
  zeroTailStart_ = other.zeroTailStart_;
}

// Takes over the storage and leaves the other with null pointers and zero counts, a state that can
// be destroyed, evaluated or built again. The target's own storage must already be released or
// never allocated.
void MEnvelopeComputer::Steal(MEnvelopeComputer& other) noexcept {
  items_ = std::exchange(other.items_, nullptr);
  slots_ = std::exchange(other.slots_, nullptr);
  pending_ = std::exchange(other.pending_, nullptr);
  count_ = std::exchange(other.count_, 0);
  slotsUsed_ = std::exchange(other.slotsUsed_, 0);
  capacity_ = std::exchange(other.capacity_, 0);
  pendingCount_ = std::exchange(other.pendingCount_, 0);
  position_ = other.position_;
  cursor_ = std::exchange(other.cursor_, 0);
  minX_ = other.minX_;
  maxX_ = other.maxX_;
  zeroTailStart_ = other.zeroTailStart_;
}

// Hands out slots in order of creation, which need not be the list order. It does not check the
// capacity; EnsureCapacity has to come first.
void* MEnvelopeComputer::TakeSlot() { return static_cast<unsigned char*>(slots_) + kSlotSize * slotsUsed_++; }

// Grows to a power of two, at least 4: a need of 11 gives 16. Growth moves the items to new slots,
// so item pointers held across it become invalid.
void MEnvelopeComputer::EnsureCapacity(int32_t needed) {
  if (needed <= capacity_) return;
  int32_t capacity = 4;
  while (capacity < needed) {
    // Stops the doubling at 2^29, before the shift could overflow int32_t.
    if (capacity > (1 << 28)) ThrowOutOfMemory();
    capacity <<= 1;
  }
  auto** items = static_cast<Item**>(::operator new(sizeof(Item*) * size_t(capacity), std::nothrow));
  auto* pending = static_cast<Pending*>(::operator new(sizeof(Pending) * size_t(capacity), std::nothrow));
  void* slots = ::operator new(kSlotSize* size_t(capacity), std::align_val_t(kSlotAlignment), std::nothrow);
  // All three blocks are obtained before the old ones are touched, so a failure leaves the
  // existing list intact.
  if (items == nullptr || pending == nullptr || slots == nullptr) {
    ::operator delete(items);
    ::operator delete(pending);
    if (slots != nullptr) ::operator delete(slots, std::align_val_t(kSlotAlignment));
    ThrowOutOfMemory();
  }
  // Move the live items over in list order; their slots follow suit.
  for (int32_t i = 0; i < count_; ++i) {
    items[i] = items_[i]->CopyTo(static_cast<unsigned char*>(slots) + kSlotSize * i);
    items_[i]->~Item();
  }
  // Pending is plain data and can be copied as bytes; the items are polymorphic and went through
  // CopyTo above.
  if (pendingCount_ > 0) std::memcpy(pending, pending_, sizeof(Pending) * size_t(pendingCount_));
  ::operator delete(items_);
  ::operator delete(pending_);
  if (slots_ != nullptr) ::operator delete(slots_, std::align_val_t(kSlotAlignment));
  items_ = items;
  pending_ = pending;
  slots_ = slots;
  slotsUsed_ = count_;
  capacity_ = capacity;
}

void MEnvelopeComputer::Reserve(int32_t pointCount) {
  // With at most 2^27 points the need is 2^28 + 1 items, which EnsureCapacity can still reach with
  // 2^29.
  if (pointCount > (1 << 27)) ThrowOutOfMemory();
  // A pair item per neighbouring pair, a corner per point, and the leading
  // and trailing constants.
  EnsureCapacity(pointCount >= 2 ? 2 * pointCount + 1 : 1);
}

// --- build ----------------------------------------------------------------------

void MEnvelopeComputer::SetEnvelope(const MEnvelope& envelope) {
  try {
    Build(envelope);
  } catch (...) {
    // A partial list lacks its trailing item; an empty one is safe to use.
    Clear();
    throw;
  }
}

void MEnvelopeComputer::Build(const MEnvelope& envelope) {
  Clear();
  cursor_ = 0;
  minX_ = envelope.MinX;
  maxX_ = envelope.MaxX;
  const bool sse = ProcessorFeatureFlags::SSE2;
  const int32_t n = envelope.GetPointCount();
  if (n == 0) {
    // Without points the curve is the middle of the Y range: -1 to 1 gives 0.
    Append<ItemConstant>((envelope.MinY + envelope.MaxY) / 2.0, kUnlimited);
    return;
  }
  if (n == 1) {
    Append<ItemConstant>(envelope.GetPoint(0)->y, kUnlimited);
    return;
  }
  Reserve(n);

  // Holds the first point's y for everything left of it. As item 0 it also shifts the numbering so
  // that items_[i] ends at point i.
  Append<ItemConstant>(envelope.GetPoint(0)->y, envelope.GetPoint(0)->x);
  for (int32_t i = 1; i < n; ++i) AppendSegment(envelope, i, sse);
  Append<ItemConstant>(envelope.GetPoint(n - 1)->y, kUnlimited);

  // Must come before SmoothCorners: inserted corners would shift the placeholder indices, and the
  // corners read values and slopes from the finished segments.
  PlaceSmoothSegments(sse);

  SmoothCorners(envelope);
  position_ = envelope.MinX;
}

// Appends exactly one item for the pair (i - 1, i), or throws; the index arithmetic of the later
// passes relies on that. The left point's type decides, so the last point's type is never looked
// at.
void MEnvelopeComputer::AppendSegment(const MEnvelope& envelope, int32_t i, bool sse) {
  const int32_t n = envelope.GetPointCount();
  const Point& p = *envelope.GetPoint(i - 1);
  const Point& q = *envelope.GetPoint(i);
  // Points this close form a vertical step. The constant keeps the item numbering intact and
  // avoids dividing by a tiny width; the type is not checked here.
  if (std::fabs(q.x - p.x) <= 1e-8) {
    Append<ItemConstant>(p.y, q.x);
    return;
  }
  switch (p.Type) {
    case MEnvelope::kStairs:
      if (CorlithInternals::EnvelopePatternCount(p.c) <= 1.0)
        Append<ItemConstant>(p.y, q.x);
      else
        Append<ItemStairs>(p.x, p.y, q.x, q.y, p.c);
      break;
    case MEnvelope::kPulses:
      Append<ItemPulses>(p.x, p.y, q.x, q.y, p.c);
      break;
    case MEnvelope::kSaw:
      Append<ItemSaw>(p.x, p.y, q.x, q.y, p.c);
      break;
    case MEnvelope::kTriangles:
      Append<ItemTriangles>(p.x, p.y, q.x, q.y, p.c);
      break;
    case MEnvelope::kSines:
      Append<ItemSines>(p.x, p.y, q.x, q.y, p.c);
      break;
    case MEnvelope::kSmooth1:
    case MEnvelope::kSmooth2: {
      // At either end of the envelope the neighbour falls back to p or q itself, which
      // NeighbourSlope recognises by the zero distance.
      const Point& before = *envelope.GetPoint(i >= 2 ? i - 2 : 0);
      const Point& after = *envelope.GetPoint(i + 1 < n ? i + 1 : n - 1);
      // count_ is the index the placeholder is about to get, so the record has to be written
      // before the Append. Reserve has already made room for it.
      pending_[pendingCount_++] = Pending{count_, p.Type, before.x, before.y, p.x, p.y, q.x, q.y, after.x, after.y};
      Append<ItemConstant>(p.y, q.x);  // placeholder
      break;
    }
    case MEnvelope::kMode1:
    case MEnvelope::kMode2:
    case MEnvelope::kMode3:
    case MEnvelope::kFree1:
    case MEnvelope::kDouble1:
      // Between equal heights the curvature is ignored and the segment is level.
      if (std::fabs(p.y - q.y) < 1e-20) {
        Append<ItemConstant>(p.y, q.x);
      } else if (p.HasNeutralCurvature()) {
        Append<ItemLinear>(p.x, p.y, q.x, q.y);
      } else if (p.Type == MEnvelope::kMode1) {
        if (sse)
          Append<ItemQuadraticSSE>(p.x, p.y, q.x, q.y, p.c);
        else
          Append<ItemQuadratic>(p.x, p.y, q.x, q.y, p.c);
      } else if (p.Type == MEnvelope::kMode2) {
        if (sse)
          Append<ItemFourthOrderSSE>(p.x, p.y, q.x, q.y, p.c);
        else
          Append<ItemFourthOrder>(p.x, p.y, q.x, q.y, p.c);
      } else if (p.Type == MEnvelope::kMode3) {
        Append<ItemExponencial>(p.x, p.y, q.x, q.y, p.c);
      } else if (p.Type == MEnvelope::kFree1) {
        if (sse)
          Append<ItemBezierSSE>(p.x, p.y, q.x, q.y, p.cx, p.c);
        else
          Append<ItemBezier>(p.x, p.y, q.x, q.y, p.cx, p.c);
      } else {
        Append<ItemDouble>(p.x, p.y, q.x, q.y, p.c);
      }
      break;
    default:
      ThrowInvalidPointType();
  }
}

// The smooth segments, in the order recorded; a following smooth segment
// still waiting counts as flat.
void MEnvelopeComputer::PlaceSmoothSegments(bool sse) {
  for (int32_t j = 0; j < pendingCount_; ++j) {
    const Pending& r = pending_[j];
    const int32_t index = r.placeholder;
    double s0 = 0.0;
    double s1 = 0.0;
    if (r.type == MEnvelope::kSmooth1) {
      s0 = items_[index - 1]->LeftSlope(r.px);
      // The next item is still a placeholder constant when its own record follows directly, so its
      // slope would mean nothing. The item on the left needs no such test, since records are
      // handled in ascending order and it is already final.
      const bool nextWaiting = j + 1 < pendingCount_ && pending_[j + 1].placeholder == index + 1;
      s1 = nextWaiting ? 0.0 : items_[index + 1]->RightSlope(r.qx);
    } else if (r.type == MEnvelope::kSmooth2) {
      s0 = NeighbourSlope(r.bx, r.by, r.px, r.py, r.qx, r.qy);
      s1 = NeighbourSlope(r.px, r.py, r.qx, r.qy, r.ax, r.ay);
    } else {
      ThrowInvalidPointType();
    }
    // The new item is built in the placeholder's own slot, so neither the slot count nor the list
    // length changes.
    Item* slot = items_[index];
    slot->~Item();
    if (sse)
      items_[index] = ::new (static_cast<void*>(slot)) ItemCubicSSE(r.px, r.py, s0, r.qx, r.qy, s1);
    else
      items_[index] = ::new (static_cast<void*>(slot)) ItemCubic(r.px, r.py, s0, r.qx, r.qy, s1);
  }
  pendingCount_ = 0;
}

void MEnvelopeComputer::SmoothCorners(const MEnvelope& envelope) {
  // Right to left, so that a corner inserted at i + 1 never shifts the items
  // of a point still to be visited: items_[i] ends at point i and
  // items_[i + 1] starts there.
  const bool sse = ProcessorFeatureFlags::SSE2;
  const int32_t n = envelope.GetPointCount();
  // Going leftwards, a visited point with y of 0 pulls this to its x until a non-zero height is
  // met. Heights 1, 0.5, 0, 0 at x 0, 0.2, 0.6, 1 without smoothing give 0.6.
  double zeroTail = kUnlimited;
  bool nonZeroSeen = false;
  for (int32_t i = n - 1; i >= 0; --i) {
    const Point& p = *envelope.GetPoint(i);
    // A point that is part of a vertical step gets no corner, which keeps the step sharp.
    if ((i + 1 < n && std::fabs(envelope.GetPoint(i + 1)->x - p.x) <= 1e-8) ||
        (i > 0 && std::fabs(envelope.GetPoint(i - 1)->x - p.x) <= 1e-8))
      continue;
    if (std::fabs(p.y) >= 1e-50)
      nonZeroSeen = true;
    else if (!nonZeroSeen)
      zeroTail = p.x;
    if (std::fabs(p.SmoothX2) < 1e-5 && std::fabs(p.SmoothX1) < 1e-5) continue;

    double left = p.x;
    double right = p.x;
    envelope.GetSmoothingRange(i, left, right);
    const double sL = p.SmoothX1;
    const double sR = (p.Flags & Point::kLockSides) != 0 ? p.SmoothX1 : p.SmoothX2;
    // The corner spans [a, b]. For x = 0.5, left = 0.25 and a smoothing of 0.4, a is 0.6 * 0.5 +
    // 0.4 * 0.25 = 0.4. The range ends half-way to each neighbour, so with smoothing up to 1
    // adjacent corners can touch but not overlap.
    const double a = (1.0 - sL) * p.x + sL * left;
    const double b = (1.0 - sR) * p.x + sR * right;
    Item* before = items_[i];
    const Item* after = items_[i + 1];
    const double ya = before->Value(a);
    const double yb = after->Value(b);
    // Both ends already lie at the point's height, so no corner is inserted and the item before
    // keeps its full length.
    if (std::fabs(ya - yb) < 1e-50 && std::fabs(ya - p.y) < 1e-50) continue;

    const double ma = before->LeftSlope(a);
    const double mb = after->RightSlope(b);
    bool cubic = false;
    if (p.SmoothingType == 0) {
      // The offset from a at which the two tangents meet.
      const double t = std::fabs(ma - mb) >= 1e-50 ? ((ya - yb) - (a - b) * mb) / (mb - ma) : kUnlimited;
      // The tangents must meet strictly inside the corner. With a = 0.4, b = 0.6, both heights 0.8
      // and slopes 2 and -2, t is 0.1 and the curve is led by (0.5, 1). Parallel tangents, or ones
      // that meet outside, fall back to the cubic, which needs just the end slopes.
      if (t >= 1e-10 && t <= (b - a) - 1e-10) {
        if (sse)
          InsertAt<ItemBezierSSE>(i + 1, ItemBezier::ThroughPoints{}, a, ya, a + t, ya + t * ma, b, yb);
        else
          InsertAt<ItemBezier>(i + 1, ItemBezier::ThroughPoints{}, a, ya, a + t, ya + t * ma, b, yb);
      } else {
        cubic = true;
      }
    } else if (p.SmoothingType == 1) {
      cubic = true;
    }
    if (cubic) {
      if (sse)
        InsertAt<ItemCubicSSE>(i + 1, a, ya, ma, b, yb, mb);
      else
        InsertAt<ItemCubic>(i + 1, a, ya, ma, b, yb, mb);
    }

    // The corner itself may leave zero, so a zero tail can start no earlier than the corner's
    // right end.
    if (std::fabs(yb) >= 1e-50)
      nonZeroSeen = true;
    else if (!nonZeroSeen)
      zeroTail = b;
    // Lookup goes by item ends, so this hands over to the corner at a; the item after it needs no
    // change. The pointer is still valid because Reserve made room for a corner per point, so
    // inserting does not move the items.
    before->end = a;
  }
  zeroTailStart_ = zeroTail;
}

// --- evaluation -------------------------------------------------------------------

void MEnvelopeComputer::SeekBack(double x) noexcept {
  // An x equal to an item's end belongs to the next item, hence the strict test below. With ends
  // 0, 0.5, 1 and the cursor at 2, x = 0.5 stays at 2 and x = 0.3 goes back to 1.
  if (x < position_) {
    while (cursor_ > 0 && items_[cursor_ - 1]->end > x) --cursor_;
    position_ = x;
  }
}

double MEnvelopeComputer::GetValue(double x) noexcept {
  if (count_ == 0) return 0.0;
  // The last item is never passed, whatever its end, so the cursor stays inside the list.
  const int32_t last = count_ - 1;
  while (cursor_ < last && x >= items_[cursor_]->end) ++cursor_;
  position_ = x;
  return items_[cursor_]->Value(x);
}

namespace {

// The overloads let ComputeRuns pick the sample format from the type of its output pointer.
void FillItem(const MEnvelopeComputer::Item* item, double* out, double x, double dx, int32_t n) {
  item->FillDouble(out, x, dx, n);
}
void FillItem(const MEnvelopeComputer::Item* item, float* out, double x, double dx, int32_t n) {
  item->FillFloat(out, x, dx, n);
}
void FillZero(double* out, int32_t n) { vellisant::platform::fill_f64(out, 0.0, n); }
void FillZero(float* out, int32_t n) { vellisant::platform::fill_f32(out, 0.0f, n); }

}  // namespace

// Splits the block into runs that each lie within one item, so the item is looked up once per run
// and not per sample. dx must be positive for the runs to follow the items.
template <class T>
void MEnvelopeComputer::ComputeRuns(T* out, double x, double dx, int32_t n) noexcept {
  if (count_ == 0) {
    if (n > 0) FillZero(out, n);
    position_ = x;
    return;
  }
  const int32_t last = count_ - 1;
  while (cursor_ < last && x >= items_[cursor_]->end) ++cursor_;
  while (n > 0) {
    const Item* item = items_[cursor_];
    int32_t run = n;
    bool moveOn = false;
    if (cursor_ != last) {
      // Exactly the samples whose x lies below the item's end.
      double below = std::ceil((item->end - x) / dx);
      // The negated test also turns a NaN into 0. For end = 0.5, x = 0.125 and dx = 0.125 the
      // count is 3; the sample at 0.5 goes to the next item. A count of 0 skips an item that lies
      // wholly between two samples.
      if (!(below > 0.0)) below = 0.0;
      // Compared as doubles, because a distant end gives a count too large for int32_t. When the
      // count equals n the cursor stays, and the next call's opening loop moves it on.
      if (below < static_cast<double>(n)) {
        run = static_cast<int32_t>(below);
        moveOn = true;
      }
    }
    FillItem(item, out, x, dx, run);
    out += run;
    n -= run;
    // One multiplication per run keeps rounding errors from adding up with each sample.
    x += run * dx;
    if (moveOn) {
      // Float blocks never let the accumulated x fall short of the item
      // they have finished.
      if constexpr (std::is_same_v<T, float>) x = std::fmax(x, item->end);
      ++cursor_;
    }
  }
  // This is the x just after the block, so a following block that starts there needs no step back.
  position_ = x;
}

void MEnvelopeComputer::ComputeBlock(double* out, double x, double dx, int32_t n) noexcept {
  ComputeRuns(out, x, dx, n);
}

void MEnvelopeComputer::ComputeBlockFloat(float* out, double x, double dx, int32_t n) noexcept {
  ComputeRuns(out, x, dx, n);
}
