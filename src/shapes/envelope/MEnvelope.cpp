/*
 * Keeps an envelope as a list of points inside an X and Y range, edits and repairs that list, and
 * converts it to and from XML. Store works in both directions: a non-zero context mode writes the
 * settings and one child element per point, zero reads them back and finishes with ValidatePoints,
 * which clamps, spaces and if necessary sorts the points. Adding, copying and appending do not
 * validate, so order and range are up to the caller there. Curve values come from
 * MEnvelopeComputer, and preview drawing goes to whichever drawer is installed.
 */
#include "shapes/envelope/MEnvelope.h"

#include "foundation/MStringFormatter.h"
#include "foundation/Sorting.h"
#include "shapes/envelope/MEnvelopeComputer.h"
#include "shapes/envelope/MEnvelopePreviewDrawing.h"
#include "streams/xml/MXMLItem.h"
#include "values/MColorOp.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using Point = MEnvelope::Point;

// Indexed by point type, so the rows must keep the order of kMEnvelopeTypeNames. The flags tell
// which curvature fields a type uses, which HasNeutralCurvature relies on.
constexpr MEnvelope::TypeInfo kPointTypes[MEnvelope::kPointTypeCount] = {
    {MEnvelope::kUsesC | MEnvelope::kHandleOnCurve, "Fastest, minimal curvature freedom."},
    {MEnvelope::kUsesC | MEnvelope::kHandleOnCurve, "Fast, average curvature freedom."},
    {MEnvelope::kUsesC | MEnvelope::kHandleOnCurve, "Very slow, very high curvature freedom."},
    {MEnvelope::kUsesCX | MEnvelope::kUsesC, "Normal speed, curvature adjustable in both axes."},
    {MEnvelope::kUsesC | MEnvelope::kHandleOnCurve, "Double curved shape."},
    {MEnvelope::kHandleOnCurve, "Fast, no curvature, provides smooth connection between neighboring segments."},
    {MEnvelope::kHandleOnCurve, "Fast, no curvature, provides smooth connection between neighboring segments."},
    {MEnvelope::kUsesC, "Stairs-like image, curvature controls number of stairs."},
    {MEnvelope::kUsesC, "Pulses, curvature controls number of pulses."},
    {MEnvelope::kUsesC, "Saw, curvature controls number of saw teeth."},
    {MEnvelope::kUsesC, "Triangles, curvature controls number of triangles."},
    {MEnvelope::kUsesC, "Sines, curvature controls number of waves."},
};

constexpr MEnvelope::TypeInfo kSmoothingTypes[MEnvelope::kSmoothingTypeCount] = {
    {0, "Slower, but usually gives less unnecessary curving."},
    {0, "Faster, but can give unnecessary curving."},
};

// Rounds to an integer with halves going up.
int64_t RoundHalfUp(double v) {
  // 2.5 becomes 3 and -2.5 becomes -2.
  double r = std::floor(v);
  if (v - r >= 0.5) r += 1.0;
  // Converting a double outside the 64-bit range is undefined, so such values give 0; the negated
  // test catches NaN as well.
  if (!(r > -9.2e18 && r < 9.2e18)) return 0;
  return static_cast<int64_t>(r);
}

// Within 1e-50 of each other, the tolerance of reals in defaults and sorting.
bool Same(double a, double b) { return std::fabs(a - b) < 1e-50; }

// NaN and infinities lie outside every range; NaN becomes lo.
double Clamp(double v, double lo, double hi) {
  // The upper limit is applied first, so if lo exceeds hi the result is lo.
  if (v > hi) v = hi;
  if (!(v >= lo)) v = lo;
  return v;
}

// --- stored form helpers -----------------------------------------------------------

// A number read from text; text that is not a finite number reads as the
// fallback, as text without a number does.
double ReadNumber(MXMLItem& item, const char* name, double fallback) {
  // HasAttribute also selects the attribute that GetAttribute then reads, so nothing may come
  // between the two calls.
  if (!item.HasAttribute(MString(name))) return fallback;
  const double v = MString::ToDouble(item.GetAttribute());
  return std::isfinite(v) ? v : 0.0;
}

// Written only when it differs from the default; an equal value removes a
// stale attribute.
void WriteNumber(MXMLItem& item, const char* name, double value, double defaultValue) {
  // The reader has to use the same default, or a value left out here would come back changed.
  if (Same(value, defaultValue))
    item.RemoveAttribute(MString(name));
  else
    item.SetDoubleAttribute(MString(name), value);
}

void WriteInteger(MXMLItem& item, const char* name, int64_t value) {
  // Zero is left out because ReadInteger answers 0 for a missing attribute.
  if (value == 0)
    item.RemoveAttribute(MString(name));
  else
    item.SetIntAttribute(MString(name), value);
}

int64_t ReadInteger(MXMLItem& item, const char* name) {
  if (!item.HasAttribute(MString(name))) return 0;
  return MString::ToInteger(item.GetAttribute(), 10);
}

// The 8-bit settings accumulate their digits modulo 256.
int8_t ToSigned8(int64_t v) { return static_cast<int8_t>(static_cast<uint8_t>(static_cast<uint64_t>(v) & 0xFF)); }

// The type a point has when none is stored. Changing this rule would change the meaning of saved
// points that have no Type attribute.
int32_t DefaultType(double c) { return Same(c, 0.0) ? MEnvelope::kMode2 : MEnvelope::kMode3; }

bool SameName(const MString& a, const MString& b) {
  return MString::CompareRange(a, 0, b, 0, MString::kWholeLength) == 0;
}

}  // namespace

// --- tables -------------------------------------------------------------------------

const MEnvelope::TypeInfo* MEnvelope::GetPointTypeInfo(int32_t type) noexcept {
  // Numbers outside the table give null, which callers have to test for.
  return type >= 0 && type < kPointTypeCount ? &kPointTypes[type] : nullptr;
}

const MEnvelope::TypeInfo* MEnvelope::GetSmoothingTypeInfo(int32_t type) noexcept {
  return type >= 0 && type < kSmoothingTypeCount ? &kSmoothingTypes[type] : nullptr;
}

MString MEnvelope::PointTypeName(int32_t type) {
  return MEnumNames<MEnvelopeType>::GetName(static_cast<MEnvelopeType>(type));
}

int32_t MEnvelope::ParsePointType(const MString& text) {
  return static_cast<int32_t>(MEnumNames<MEnvelopeType>::ParseName(text));
}

MString MEnvelope::SmoothingTypeName(int32_t type) {
  return MEnumNames<MEnvelopeSmoothingType>::GetName(static_cast<MEnvelopeSmoothingType>(type));
}

int32_t MEnvelope::ParseSmoothingType(const MString& text) {
  return static_cast<int32_t>(MEnumNames<MEnvelopeSmoothingType>::ParseName(text));
}

// --- points -------------------------------------------------------------------------

bool MEnvelope::Point::HasNeutralCurvature() const noexcept {
  const TypeInfo* info = GetPointTypeInfo(Type);
  if (info == nullptr) return true;
  // Only the fields that the type uses count: a stairs point with cx 0.5 and c 0 is still neutral.
  if ((info->flags & kUsesCX) != 0 && std::fabs(cx) >= 1e-20) return false;
  if ((info->flags & kUsesC) != 0 && std::fabs(c) >= 1e-20) return false;
  return true;
}

MString MEnvelope::Point::GetCurvatureText() const {
  switch (Type) {
    case kMode1:
    case kMode2:
    case kMode3:
    case kDouble1:
      return IntegerToString(RoundHalfUp(c * 100.0)) + MString("%");
    case kFree1:
      return MStringFormatter::Create("{0}% x {1}%")
          .AddArgument(RoundHalfUp(cx * 100.0))
          .AddArgument(RoundHalfUp(c * 100.0))
          .GetResult();
    case kStairs:
    case kPulses:
    case kSaw:
    case kTriangles:
    case kSines: {
      static const char* const kOne[] = {"1 stair", "1 pulse", "1 tooth", "1 triangle", "1 wave"};
      static const char* const kMany[] = {" stairs", " pulses", " teeth", " triangles", " waves"};
      // Both word tables are indexed from kStairs, so these five types must stay consecutive and
      // in this order.
      const int32_t row = Type - kStairs;
      // The square ignores the sign of c: 0.5 and -0.5 both give 64 * 0.25 = 16, and full
      // curvature gives 64.
      const int64_t count = RoundHalfUp(64.0 * c * c);
      // Counts of 0 and 1 both read as one, so c = 0 shows "1 stair".
      if (count < 2) return MString(kOne[row]);
      return IntegerToString(count) + MString(kMany[row]);
    }
    default:
      return MString();
  }
}

MEnvelope::Point* MEnvelope::AddPoint(const Point& point) {
  // The list holds its own copy, so later changes must go through the returned pointer and not the
  // argument.
  Point* copy = new Point(point);
  points.Add(copy);
  return copy;
}

void MEnvelope::DeletePointAt(int32_t index) { points.RemoveAt(index); }

// A point's fields fill it without gaps: its bytes are its values.
static_assert(sizeof(MEnvelope::Point) == 7 * sizeof(double) + 2 * sizeof(int32_t));

bool MEnvelope::IsIdentical(const MEnvelope& other) const noexcept {
  // Compares bytes, not numbers: 0.0 and -0.0 differ, while two NaNs with the same bits are equal.
  // This needs a Point without padding, whose bytes would be arbitrary.
  const auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; };
  const int32_t n = GetPointCount();
  // The counts are compared first, so the loop below never asks the other envelope for a point it
  // lacks.
  if (n != other.GetPointCount() || !same(MinX, other.MinX) || !same(MaxX, other.MaxX) || !same(MinY, other.MinY) ||
      !same(MaxY, other.MaxY) || DrawingMode != other.DrawingMode || SnapToGridX != other.SnapToGridX ||
      SnapToGridY != other.SnapToGridY || OverrideUnitsX != other.OverrideUnitsX ||
      OverrideUnitsY != other.OverrideUnitsY || StoreRanges != other.StoreRanges)
    return false;
  for (int32_t i = 0; i < n; ++i)
    if (!same(*GetPoint(i), *other.GetPoint(i))) return false;
  return true;
}

// Gives the X span that smoothing may use around a point, reaching halfway to each neighbour. For
// points at 0, 0.4 and 1, the middle one gets 0.2 to 0.7, or 0.2 to 0.6 when it is proportional,
// because the smaller half then applies to both sides.
void MEnvelope::GetSmoothingRange(int32_t index, double& left, double& right) const {
  const Point& p = *points.GetAtChecked(index);
  const int32_t count = points.GetCount();
  const double x = p.x;
  left = x;
  right = x;
  // A lone point has no neighbour to measure against and gets an empty span at its own x.
  if (count < 2) return;
  const bool hasLeft = index > 0;
  const bool hasRight = index < count - 1;
  if ((p.Flags & Point::kProportional) != 0) {
    // A starting value that gives way to the first real distance; with two or more points there is
    // at least one neighbour.
    double half = 1.7e308;
    if (hasLeft) half = std::fmin(half, x - (x + points.GetAt(index - 1)->x) / 2.0);
    if (hasRight) half = std::fmin(half, (x + points.GetAt(index + 1)->x) / 2.0 - x);
    left = x - half;
    right = x + half;
    return;
  }
  if (hasLeft) left = (points.GetAt(index - 1)->x + x) / 2.0;
  if (hasRight) right = (x + points.GetAt(index + 1)->x) / 2.0;
  // The side without a neighbour mirrors the other.
  if (!hasLeft) left = x - (right - x);
  // At least one side has been measured by now. An end point's mirrored side may reach beyond the
  // envelope's X range: a first point at 0 with a neighbour at 0.4 gets -0.2 to 0.2.
  if (!hasRight) right = x + (x - left);
}

int32_t MEnvelope::CountSelectedPoints() const noexcept {
  int32_t selected = 0;
  for (const Point* p : points)
    if ((p->Flags & Point::kSelected) != 0) ++selected;
  return selected;
}

void MEnvelope::DrawPreviewCurve(MDrawer& drawer, MColorOp op) const {
  // With no drawer installed nothing is drawn.
  if (MEnvelopePreviewDrawing* drawing = MEnvelopePreviewDrawing::Installed())
    drawing->DrawPreviewCurve(*this, drawer, op);
}

void MEnvelope::SelectAllPoints() noexcept {
  for (Point* p : points) p->Flags |= Point::kSelected;
}

void MEnvelope::DeselectAllPoints() noexcept {
  for (Point* p : points) p->Flags &= ~Point::kSelected;
}

void MEnvelope::DeleteSelectedPoints() noexcept {
  // Runs backwards so that a removal does not shift the points still to be visited.
  for (int32_t i = points.GetCount() - 1; i >= 0; --i) {
    const uint64_t flags = points.GetAt(i)->Flags;
    // One fixed bit is enough to keep a point here, whereas SortPoints favours only points with
    // both.
    if ((flags & Point::kSelected) != 0 && (flags & Point::kFixed) == 0) points.RemoveAt(i);
  }
}

void MEnvelope::AddEndPoints(double y0, double y1) {
  Point end;
  // The fixed X keeps ValidatePoints from nudging the end points off the range limits.
  end.Flags = Point::kFixedX | Point::kLockSides | Point::kProportional;
  end.Type = kMode2;
  end.x = MinX;
  end.y = y0;
  // AddPoint appends without sorting, so in a list that already has points both ends land behind
  // them until SortPoints runs.
  AddPoint(end);
  end.x = MaxX;
  end.y = y1;
  AddPoint(end);
}

void MEnvelope::SortPoints() noexcept {
  // Only the pointers in the list are rearranged; a Point keeps its address, so pointers to it
  // stay valid.
  CocktailSort(points.GetData(), points.GetCount(), [](const Point* a, const Point* b) {
    if (a->x < b->x - 1e-50) return -1;
    if (a->x > b->x + 1e-50) return 1;
    // Equal in x: a point with both fixed bits goes first.
    if ((a->Flags & Point::kFixed) == Point::kFixed) return -1;
    if ((b->Flags & Point::kFixed) == Point::kFixed) return 1;
    return 0;
  });
}

void MEnvelope::ValidatePoints() noexcept {
  // Clamp, noting whether any point lies left of its predecessor.
  bool outOfOrder = MinX > MaxX;
  double previous = MinX;
  for (Point* p : points) {
    // Clamping comes before the order check, so points beyond the same limit end up equal in x and
    // do not count as out of order.
    p->x = Clamp(p->x, MinX, MaxX);
    p->y = Clamp(p->y, MinY, MaxY);
    if (previous > p->x) outOfOrder = true;
    previous = p->x;
  }

  // Space the movable points 1e-10 from their neighbours; a point that this
  // pushes out of the X range goes.
  for (int32_t i = 0; i < points.GetCount(); ++i) {
    Point* p = points.GetAt(i);
    // Fixed and locked points stay where they are; a movable neighbour gives way instead.
    if ((p->Flags & (Point::kFixedX | Point::kLocked)) != 0) continue;
    // A point level with its predecessor moves up: behind a fixed point at 0.5 it goes to 0.5 +
    // 1e-10.
    if (i > 0 && points.GetAt(i - 1)->x >= p->x) {
      p->x = points.GetAt(i - 1)->x + 1e-10;
      if (p->x > MaxX) {
        points.RemoveAt(i);
        // The next point has moved into this slot, so the index steps back to visit it; the
        // removed point must not be touched again.
        --i;
        continue;
      }
    }
    // Then the same against the successor: of two movable points at 0.5, the earlier one moves to
    // 0.5 - 1e-10 and the later one stays.
    if (i < points.GetCount() - 1 && p->x >= points.GetAt(i + 1)->x) {
      p->x = points.GetAt(i + 1)->x - 1e-10;
      if (MinX > p->x) {
        points.RemoveAt(i);
        --i;
      }
    }
  }

  // Sorting waits until the end because the spacing loop works on neighbours in list order.
  if (outOfOrder) SortPoints();
}

double MEnvelope::GetValueAt(double x) const {
  // The computer is set up anew on each call, so reading many values this way repeats that work
  // every time.
  MEnvelopeComputer computer;
  computer.SetEnvelope(*this);
  return computer.GetValue(x);
}

void MEnvelope::AssignPoints(const MEnvelope& other) {
  if (this == &other) return;
  // Only the points are taken over. The ranges and settings stay, and the points are not clamped
  // to this envelope's range.
  points = other.points;
}

void MEnvelope::AppendPoints(const MEnvelope& other) {
  const int32_t count = other.points.GetCount();  // other may be this envelope
  // With the count fixed beforehand, appending an envelope to itself doubles it; reading the count
  // anew would never end.
  for (int32_t i = 0; i < count; ++i) AddPoint(*other.points.GetAt(i));
}

void MEnvelope::ScaleYToRange() noexcept {
  if (points.IsEmpty()) return;
  double lowest = points.GetAt(0)->y;
  double highest = lowest;
  for (const Point* p : points) {
    lowest = std::fmin(lowest, p->y);
    highest = std::fmax(highest, p->y);
  }
  const double span = highest - lowest;
  // A flat curve has no span to stretch and is left alone; the negated test also stops on NaN.
  if (!(span > 1e-20)) return;
  // Every point, the first too: nothing stored depends on a first point
  // left outside the range, and it would start the curve off its scale.
  const double scale = (MaxY - MinY) / span;
  // In a range of 0 to 1, the values 2, 3 and 4 become 0, 0.5 and 1.
  for (Point* p : points) p->y = MinY + (p->y - lowest) * scale;
}

// --- stored form ------------------------------------------------------------------

void MEnvelope::Point::Store(MXMLStoreContext& context) {
  MXMLItem& item = *context.current;
  if (context.mode != 0) {
    WriteNumber(item, "x", x, 0.0);
    WriteNumber(item, "y", y, 0.0);
    WriteNumber(item, "c", c, 0.0);
    WriteNumber(item, "cx", cx, 0.0);
    // A point with c = 0.3 and Mode 3 stores no Type, since the reader derives the same one from
    // c.
    if (Type != DefaultType(c)) item.SetAttribute(MString("Type"), PointTypeName(Type));
    // Written even when 0, because its absence makes the reader fall back to "fixed". Bits above
    // the lowest eight are not saved.
    item.SetIntAttribute(MString("Flags"), static_cast<int64_t>(Flags & 0xFF));
    if (SmoothingType != 0) item.SetAttribute(MString("SmoothingType"), SmoothingTypeName(SmoothingType));
    WriteNumber(item, "SmoothX1", SmoothX1, 0.0);
    // Locked sides share one value, so the reader restores SmoothX2 from SmoothX1.
    if ((Flags & kLockSides) == 0) WriteNumber(item, "SmoothX2", SmoothX2, 0.0);
    return;
  }

  // Missing attributes keep the field's current value, while the writer omits zeros, so loading
  // expects a freshly constructed point.
  x = ReadNumber(item, "x", x);
  y = ReadNumber(item, "y", y);
  c = Clamp(ReadNumber(item, "c", c), -1.0, 1.0);
  cx = Clamp(ReadNumber(item, "cx", cx), -1.0, 1.0);
  // c has to be read by now, since a missing Type is derived from it.
  Type = item.HasAttribute(MString("Type")) ? ParsePointType(item.GetAttribute()) : DefaultType(c);
  if (item.HasAttribute(MString("Flags"))) {
    Flags = static_cast<uint64_t>(MString::ToInteger(item.GetAttribute(), 10)) & 0xFF;
  } else {
    // Files of older versions knew only a "fixed" number.
    const int64_t fixed = item.HasAttribute(MString("fixed")) ? MString::ToInteger(item.GetAttribute(), 10) : 0;
    Flags = (static_cast<uint64_t>(fixed) & 0xFF) | kLockSides | kProportional;
  }
  SmoothingType = item.HasAttribute(MString("SmoothingType")) ? ParseSmoothingType(item.GetAttribute()) : 0;
  // Smoothing beyond its neighbourhood would let corners overlap.
  SmoothX1 = Clamp(ReadNumber(item, "SmoothX1", SmoothX1), 0.0, 1.0);
  // Depends on Flags and SmoothX1, so both must be read before this.
  if ((Flags & kLockSides) != 0)
    SmoothX2 = SmoothX1;
  else
    SmoothX2 = Clamp(ReadNumber(item, "SmoothX2", SmoothX2), 0.0, 1.0);
}

void MEnvelope::StorePoints(MXMLStoreContext& context, const MString& childName, bool clear) {
  MXMLItem& item = *context.current;
  if (context.mode != 0) {
    if (clear) {
      // A second save into the same element must not leave the first
      // save's points behind: a load reads every child of the name.
      for (int32_t i = item.GetSubItemCount() - 1; i >= 0; --i) {
        MXMLItem* child = item.GetSubItemAt(i);
        if (SameName(child->GetName(), childName)) MXMLItem::Delete(child);
      }
    }
    for (Point* p : points) {
      MXMLStoreContext child(context.mode, new MXMLItem(&item, childName));
      p->Store(child);
    }
    return;
  }

  if (clear) points.Clear();
  const int32_t children = item.GetSubItemCount();
  // The limit counts points already in the list, so when loading without clear they use up part of
  // it. Children beyond the limit are ignored.
  for (int32_t i = 0; i < children && GetPointCount() < kMaxPoints; ++i) {
    MXMLItem* child = item.GetSubItemAt(i);
    if (!SameName(child->GetName(), childName)) continue;
    // A new point for each child keeps the values of one from leaking into the next where
    // attributes are missing.
    Point point;
    point.Flags = Point::kLockSides | Point::kProportional;
    point.Type = kMode2;
    MXMLStoreContext pointContext(context.mode, child);
    point.Store(pointContext);
    AddPoint(point);
  }
}

void MEnvelope::LimitStoredPoints(MXMLItem& tree) {
  const MString name("Point");
  // Counts direct children only; deeper levels are reached by the walk.
  const auto points = [&](const MXMLItem& item) {
    int32_t count = 0;
    for (int32_t i = 0; i < item.GetSubItemCount(); ++i) count += SameName(item.GetSubItemAt(i)->GetName(), name);
    return count;
  };
  // Found first, trimmed after the walk: only points are deleted.
  std::vector<MXMLItem*> overlong;
  // Should an element be listed twice, the second pass finds no excess and deletes nothing.
  if (points(tree) > kMaxPoints) overlong.push_back(&tree);
  MXMLTreeIterator walk;
  walk.Start(&tree);
  // The total number of children is the cheap test; names are compared only where that total could
  // exceed the limit.
  for (MXMLItem* item = walk.Next(); item != nullptr; item = walk.Next())
    if (item->GetSubItemCount() > kMaxPoints && points(*item) > kMaxPoints) overlong.push_back(item);
  for (MXMLItem* item : overlong) {
    int32_t excess = points(*item) - kMaxPoints;
    // Deletes from the end, so the first kMaxPoints points remain, the same ones StorePoints would
    // load into an empty list.
    for (int32_t i = item->GetSubItemCount() - 1; i >= 0 && excess > 0; --i) {
      MXMLItem* child = item->GetSubItemAt(i);
      if (!SameName(child->GetName(), name)) continue;
      MXMLItem::Delete(child);
      --excess;
    }
  }
}

void MEnvelope::Store(MXMLStoreContext& context) {
  MXMLItem& item = *context.current;
  if (context.mode != 0) {
    WriteInteger(item, "DrawingMode", DrawingMode);
    WriteInteger(item, "SnapToGridX", SnapToGridX);
    WriteInteger(item, "SnapToGridY", SnapToGridY);
    WriteInteger(item, "OverrideUnitsX", OverrideUnitsX);
    WriteInteger(item, "OverrideUnitsY", OverrideUnitsY);
    // StoreRanges itself is not stored, so the loading envelope must have the same setting to pick
    // up the ranges.
    if (StoreRanges) {
      WriteNumber(item, "MinX", MinX, 0.0);
      WriteNumber(item, "MinY", MinY, 0.0);
      WriteNumber(item, "MaxX", MaxX, 1.0);
      WriteNumber(item, "MaxY", MaxY, 1.0);
    }
    StorePoints(context, MString("Point"), true);
    return;
  }

  // Only the low eight bits survive: a stored 200 becomes -56 and 256 becomes 0.
  DrawingMode = ToSigned8(ReadInteger(item, "DrawingMode"));
  SnapToGridX = ToSigned8(ReadInteger(item, "SnapToGridX"));
  SnapToGridY = ToSigned8(ReadInteger(item, "SnapToGridY"));
  OverrideUnitsX = static_cast<int32_t>(ReadInteger(item, "OverrideUnitsX"));
  OverrideUnitsY = static_cast<int32_t>(ReadInteger(item, "OverrideUnitsY"));
  // The ranges are read ahead of the validation below, which clamps the points to them.
  if (StoreRanges) {
    MinX = ReadNumber(item, "MinX", 0.0);
    MinY = ReadNumber(item, "MinY", 0.0);
    MaxX = ReadNumber(item, "MaxX", 1.0);
    MaxY = ReadNumber(item, "MaxY", 1.0);
  }
  StorePoints(context, MString("Point"), true);
  // May shift or drop loaded points, so the final count can be lower than the number of stored
  // children.
  ValidatePoints();
}

namespace {

// In order of the type number, matching kPointTypes. These texts are written to saved data, so
// renaming one would keep older data from matching it.
const char* const kMEnvelopeTypeNames[] = {
    "Mode 1",   "Mode 2", "Mode 3", "Free 1", "Double 1",  "Smooth 1",
    "Smooth 2", "Stairs", "Pulses", "Saw",    "Triangles", "Sines",
};

// Both counts must follow the length of the name list, as must the storage below with its two
// slots per name.
constexpr MEnumTable kMEnvelopeTypeTable = {
    .names = kMEnvelopeTypeNames, .nameCount = 12, .count = 12, .emptyValue = 0, .missValue = 0, .missError = nullptr};

uint32_t gMEnvelopeTypeStorage[2 * 12];
// Initialised at compile time, so the names can be used from other static initialisers whatever
// their order.
constinit MEnumNameHash gMEnvelopeTypeNames(kMEnvelopeTypeTable, gMEnvelopeTypeStorage);

// Same rules as the type names: the position is the stored number's meaning, here shared with
// kSmoothingTypes.
const char* const kMEnvelopeSmoothingTypeNames[] = {
    "Mode 1",
    "Mode 2",
};

constexpr MEnumTable kMEnvelopeSmoothingTypeTable = {.names = kMEnvelopeSmoothingTypeNames,
                                                     .nameCount = 2,
                                                     .count = 2,
                                                     .emptyValue = 0,
                                                     .missValue = 0,
                                                     .missError = nullptr};

uint32_t gMEnvelopeSmoothingTypeStorage[2 * 2];
constinit MEnumNameHash gMEnvelopeSmoothingTypeNames(kMEnvelopeSmoothingTypeTable, gMEnvelopeSmoothingTypeStorage);

}  // namespace

const MEnumNameHash& MEnumDeclaration<MEnvelopeType>::Names() noexcept { return gMEnvelopeTypeNames; }

const MEnumNameHash& MEnumDeclaration<MEnvelopeSmoothingType>::Names() noexcept { return gMEnvelopeSmoothingTypeNames; }
