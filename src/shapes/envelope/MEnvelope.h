#pragma once
// An envelope: the curve behind every shape the user draws (modulator and
// flanger shapes, ADSR shapes, follower curves). It is an ordered list of
// control points inside an X and a Y range; each point carries the type of
// the segment that starts at it, its curvatures and the smoothing of the
// corner at the point. MEnvelopeComputer turns it into values.
//
// A plain value class: copies are deep. Not synchronised; owners guard an
// envelope that two threads can reach.

#include "foundation/MEnumNameHash.h"
#include "foundation/MList.h"
#include "foundation/MString.h"
#include "values/MColorOp.h"

#include <cstdint>

class MDrawer;
class MXMLItem;
class MXMLStoreContext;

// An envelope's type and its smoothing type, by name.
enum class MEnvelopeType : int32_t {
  Mode1,
  Mode2,
  Mode3,
  Free1,
  Double1,
  Smooth1,
  Smooth2,
  Stairs,
  Pulses,
  Saw,
  Triangles,
  Sines,
};

template <>
struct MEnumDeclaration<MEnvelopeType> {
  static const MEnumNameHash& Names() noexcept;
};

enum class MEnvelopeSmoothingType : int32_t {
  Mode1,
  Mode2,
};

template <>
struct MEnumDeclaration<MEnvelopeSmoothingType> {
  static const MEnumNameHash& Names() noexcept;
};

class MEnvelope {
 public:
  struct Point {
    // Flags bits.
    static constexpr uint64_t kFixedX = 1;  // end points: x never moves when the order is repaired
    static constexpr uint64_t kFixedY = 2;
    static constexpr uint64_t kLockSides = 4;     // SmoothX1 counts for both sides
    static constexpr uint64_t kProportional = 8;  // symmetric neighbourhood, the smaller half-width
    static constexpr uint64_t kSelected = 16;
    static constexpr uint64_t kLocked = 64;  // the editors neither move nor change it
    static constexpr uint64_t kFixed = kFixedX | kFixedY;

    double x = 0.0;
    double y = 0.0;
    uint64_t Flags = 0;     // only the low byte is used
    double cx = 0.0;        // curvature along X, -1 to 1 (Bezier type only)
    double c = 0.0;         // curvature, -1 to 1; the pattern types' count
    double SmoothX1 = 0.0;  // corner smoothing left of the point, 0 to 1
    double SmoothX2 = 0.0;  // right of the point; ignored while kLockSides is set
    int32_t Type = 1;       // segment type starting here, 0 to 11
    int32_t SmoothingType = 0;

    // True when every curvature the type uses is below 1e-20 in magnitude.
    bool HasNeutralCurvature() const noexcept;
    // "12%", "-50% x 25%", "4 stairs", "1 wave"; empty for the smooth types.
    MString GetCurvatureText() const;
    // Loads (context mode 0) or saves the point through the context's item.
    void Store(MXMLStoreContext& context);
  };

  // Point types (Point::Type).
  enum PointType : int32_t {
    kMode1,
    kMode2,
    kMode3,
    kFree1,
    kDouble1,
    kSmooth1,
    kSmooth2,
    kStairs,
    kPulses,
    kSaw,
    kTriangles,
    kSines,
  };
  static constexpr int32_t kPointTypeCount = 12;
  static constexpr int32_t kSmoothingTypeCount = 2;
  // The most points an envelope takes from a document, and the most its
  // editors insert: one for each sample of a signal generator's table.
  static constexpr int32_t kMaxPoints = 8192;

  // Row bits of the point type table.
  static constexpr uint64_t kUsesCX = 1;
  static constexpr uint64_t kUsesC = 2;
  static constexpr uint64_t kHandleOnCurve = 4;
  struct TypeInfo {
    uint64_t flags;
    const char* description;
  };
  // Null outside the table.
  static const TypeInfo* GetPointTypeInfo(int32_t type) noexcept;
  static const TypeInfo* GetSmoothingTypeInfo(int32_t type) noexcept;

  // Stored names; the empty text outside the tables. Parsing ignores case
  // and gives 0 for an empty or unknown name.
  static MString PointTypeName(int32_t type);
  static int32_t ParsePointType(const MString& text);
  static MString SmoothingTypeName(int32_t type);
  static int32_t ParseSmoothingType(const MString& text);

  MEnvelope() = default;

  int32_t GetPointCount() const noexcept { return points.GetCount(); }
  // Unchecked.
  Point* GetPoint(int32_t index) const noexcept { return points.GetAt(index); }
  // Appends a copy; returns it.
  Point* AddPoint(const Point& point);
  // Deletes one point; an index outside the list throws "Index out of range.".
  void DeletePointAt(int32_t index);
  void ClearPoints() noexcept { points.Clear(); }
  // Every field the same as the other's, bit for bit, the points included.
  bool IsIdentical(const MEnvelope& other) const noexcept;

  // The smoothing neighbourhood [left, right] of a point: half-way to each
  // neighbour, mirrored at the ends; with kProportional symmetric with the
  // smaller half-width. A lone point gives [x, x]. A bad index throws
  // "Index out of range.".
  void GetSmoothingRange(int32_t index, double& left, double& right) const;

  int32_t CountSelectedPoints() const noexcept;
  void SelectAllPoints() noexcept;
  void DeselectAllPoints() noexcept;
  // Deletes the selected points that are neither X- nor Y-fixed.
  void DeleteSelectedPoints() noexcept;

  // Appends (MinX, y0) and (MaxX, y1) as fixed end points; meant for an
  // empty envelope.
  void AddEndPoints(double y0, double y1);

  // Orders the points by x (stable; at equal x a point with both fixed bits
  // goes first).
  void SortPoints() noexcept;

  // Brings the points into the ranges and makes x strictly increasing: every
  // point is clamped into the ranges; a point that is neither X-fixed nor
  // locked is moved 1e-10 right of its predecessor or left of its successor
  // when it touches them, and deleted when that leaves the X range; the list
  // is sorted when it was out of order. Callers that hold point pointers look
  // them up again afterwards.
  void ValidatePoints() noexcept;

  // The envelope's value at x through a temporary computer (GUI use: it
  // allocates). Throws "Invalid control point type." for a type outside the
  // table.
  double GetValueAt(double x) const;

  // Draws the curve across the drawer (columns 1 to width - 2, rows 0 at
  // MaxY to height - 2 at MinY) with double-precision lines in the
  // drawer's colour 1 and the operation; a drawer 2 pixels wide or high, or
  // less, gets nothing. Drawn by the shapes' editor half (nothing without
  // it). GUI thread: it allocates.
  void DrawPreviewCurve(MDrawer& drawer, MColorOp op) const;

  // Replaces the points by copies of other's; ranges and settings stay.
  void AssignPoints(const MEnvelope& other);
  // Appends copies of other's points.
  void AppendPoints(const MEnvelope& other);
  // When the points' y span more than 1e-20, maps the y of every point
  // linearly from [lowest, highest] onto [MinY, MaxY].
  void ScaleYToRange() noexcept;

  // Loads (context mode 0) or saves the settings as attributes of the
  // context's item and the points as its "Point" children. A load replaces
  // every point and ends with ValidatePoints.
  void Store(MXMLStoreContext& context);
  // The point part of Store. Load: with clear set the points are emptied
  // first; every child named childName adds one point, up to kMaxPoints in
  // all (the rest are dropped). Save: with clear set
  // the item's old childName children are removed first; then one child per
  // point is appended.
  void StorePoints(MXMLStoreContext& context, const MString& childName, bool clear);
  // Drops from every element of a stored tree (the element itself
  // included) the "Point" children beyond the first kMaxPoints, which a
  // load would not take: a tree kept as it came (a stored preset slot)
  // holds no more than the envelope it loads into.
  static void LimitStoredPoints(MXMLItem& tree);

  // Owned points, in ascending x once validated.
  MOwnedList<Point, 2> points;
  double MinX = 0.0;
  double MaxX = 1.0;
  double MinY = 0.0;
  double MaxY = 1.0;
  int8_t DrawingMode = 0;
  int8_t SnapToGridX = 0;
  int8_t SnapToGridY = 0;
  int32_t OverrideUnitsX = 0;  // 3 to 100: that many axis divisions
  int32_t OverrideUnitsY = 0;
  bool StoreRanges = false;  // the four ranges are part of the stored form
};

static_assert(sizeof(MEnvelope::Point) == 64, "the point record is stored and copied as 64 bytes");
