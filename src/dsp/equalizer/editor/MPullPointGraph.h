#pragma once
// A graph of points the user pulls about: each point is a band of the
// equalizer, its X the frequency (log10 of Hz), its Y the gain (dB), with
// two horizontal handles that set its width. Points are dragged (finely
// with Ctrl, along one axis with Shift or Alt), switched on and off by a
// double click, widened by the handles and the wheel, and a double click on
// empty space brings back the nearest disabled point. A right click on a
// point asks for its menu.
//
// The points are a list the graph does not necessarily own: its own list,
// or the owner's (the equalizer's bands). Every change of a point and the
// whole point drawing run under the point lock, which the owner shares
// with the code that reads the points (the equalizer's Recalculate). The
// graph tells its owner through two posted events, never from inside
// ProcessInput.
//
// Threads: GUI thread, under the editor's window lock (taken exclusively
// around changes; the wheel takes only the point lock).

#include "dsp/equalizer/MEqualizerBase.h"
#include "foundation/MList.h"
#include "foundation/MString.h"
#include "foundation/MVector2DT.h"
#include "foundation/threads/MEvent.h"
#include "foundation/threads/MLock.h"
#include "graphics/MBitmap.h"
#include "shapes/editor/MGraphWithRanges.h"
#include "shapes/editor/MPullPointList.h"
#include "values/MColor.h"

#include <cstdint>
#include <type_traits>
#include <utility>

template <class List>
class MPullPointGraphBase : public MGraph {
 public:
  using Point = std::remove_pointer_t<decltype(std::declval<List&>()[0])>;
  using Points = MOwnedList<Point, 2>;
  using ItemEvent = MEvent<MOnItemParams<int32_t>, MHandlerNoAdditionals>;
  // The hint text of a dragged point at value (X, Y).
  using PointText = MString (*)(MGraphEditorInterface& editor, MVector2DT<double> value);

  // The range a graph starts with (MGraphWithRanges asks for one).
  static constexpr double kMinX = 0.0;
  static constexpr double kMaxX = 1.0;
  static constexpr double kMinY = 0.0;
  static constexpr double kMaxY = 1.0;

  List ownPoints;
  // Not owned unless it is ownPoints.
  Points* points = &ownPoints;
};

template <class List>
class MPullPointGraph : public MGraphWithRanges<MPullPointGraphBase<List>> {
 public:
  using Base = MGraphWithRanges<MPullPointGraphBase<List>>;
  using Point = typename MPullPointGraphBase<List>::Point;
  using PointText = typename MPullPointGraphBase<List>::PointText;
  using ItemEvent = typename MPullPointGraphBase<List>::ItemEvent;

  // Flag bits of the class.
  static constexpr uint32_t kDragPoint = 1u << 4;
  static constexpr uint32_t kDragWidth = 1u << 5;
  static constexpr uint32_t kChangePending = 1u << 6;
  // Post the change event on every change instead of once on the release.
  static constexpr uint32_t kNotifyImmediately = 1u << 7;
  static constexpr uint32_t kLeftHandle = 1u << 8;

  static constexpr int32_t kImageCount = 6;
  static constexpr int32_t kColorCount = 10;
  // Radius of a point without image.
  static constexpr int32_t kCircleRadius = 5;
  // Width per pixel of a handle drag, per wheel notch; fine with Ctrl.
  static constexpr double kWidthDragStep = 0.005;
  static constexpr double kFineWidthStep = 0.0005;
  static constexpr double kWheelStep = 0.025;
  // Of the range per pixel of a Ctrl point drag.
  static constexpr double kFinePointStep = 0.0005;
  // Pixels: between a point's edge and its handle at width 0; how far
  // beside a point its handles are found; handle travel per unit of width.
  static constexpr int32_t kHandleMargin = 10;
  static constexpr int32_t kHandleReach = 50;
  static constexpr int32_t kHandleTravel = 40;

  // Interactive, visible, notifying immediately; range 0..1 both ways.
  MPullPointGraph();
  // Deletes the owned object when ownedKind is 2; the events go with the
  // graph, their queued calls with them.
  ~MPullPointGraph() override;

  // The width of Q = 1/sqrt(2).
  static double DefaultWidth() noexcept;
  // The ten band colours (point i uses colour i modulo ten) and the six
  // point images (empty until LoadPointImages).
  static const MColor* BandColors() noexcept;
  static MBitmap* PointImages() noexcept;
  // Reads the images "eqeqpoint1" to "eqeqpoint6" of the module's resource
  // pack, each tinted with its band colour, once per process. A failure is
  // reported once; images not read stay empty and their points are circles.
  static void LoadPointImages();
  // The same from a pack (null: none), each time it is called; false when an
  // image could not be read.
  static bool LoadPointImagesFrom(MResourcePack* pack);

  // Positions in control coordinates. The first enabled point within its
  // radius of (x, y) in both directions, else the last disabled one, else
  // -1; FindPointAt answers the point itself.
  int32_t HitTestPoint(MGraphEditorInterface& editor, int32_t x, int32_t y);
  Point* FindPointAt(MGraphEditorInterface& editor, int32_t x, int32_t y);
  // The first enabled point with a width whose row is within its radius of
  // y and whose column is within its radius plus kHandleReach of x, or -1;
  // with recordSide, kLeftHandle tells whether x is left of the point.
  int32_t HitTestWidthHandle(MGraphEditorInterface& editor, int32_t x, int32_t y, bool recordSide);
  // Posts the change event (notifying immediately) or remembers it for the
  // release.
  void NotifyPointChanged(bool changed, int32_t index);
  // Every point back into the range: X, Y, width 0..1, type 0..8.
  void ClampPoints() noexcept;

  // --- MGraph ------------------------------------------------------------------------
  void GetRange(double& minX, double& maxX, double& minY, double& maxY) override;
  void Draw(MGraphEditorInterface& editor, MDrawer& drawer) override;
  int32_t ProcessInput(MGraphEditorInterface& editor, const MInputEvent& event) override;
  int32_t GetCursor(MGraphEditorInterface& editor, int32_t x, int32_t y, MCursor*& custom) override;
  void GetHelp(MXMLItem& help) override;
  void UpdateTransform(MGraphEditorInterface& editor) override;
  // The points as "point" children (the band format); Load then clamps.
  bool Store(MXMLItem& item) override;
  void Load(MXMLItem& item) override;

  // X minimum, X maximum, Y minimum, Y maximum.
  double range[4] = {0.0, 1.0, 0.0, 1.0};
  // The point whose change waits for the release (kChangePending).
  int32_t pendingIndex = -1;
  int32_t draggedPoint = -1;
  int32_t widthDragIndex = -1;
  MVector2DT<int32_t> lastMouse;
  // The point or handle the right button went down on, -1 for none.
  int32_t rightPressIndex = -1;
  // The radius of the point drawn last.
  int32_t hitRadius = kCircleRadius;
  // Null: the editor's point text.
  PointText pointText = nullptr;
  // Not owned: receives the index of the point or handle pressed last and
  // -1 after the release.
  int32_t* currentIndexLink = nullptr;
  // Not owned; null: no lock.
  MSynchronizer* pointLock = nullptr;
  ItemEvent OnPointMenu;
  ItemEvent OnChange;
  // Deleted by the graph when ownedKind is 2.
  int32_t ownedKind = 0;
  MObject* ownedObject = nullptr;

 private:
  int32_t Count() const noexcept { return this->points->GetCount(); }
  bool Valid(int32_t index) const noexcept { return index >= 0 && index < Count(); }
  int32_t RadiusOf(int32_t index) const noexcept;
  static bool HasWidth(int32_t type) noexcept;
  void ClearDrags() noexcept;
  void PostChange(int32_t index);
  void WriteLink(int32_t index);
  int32_t MovePoint(MGraphEditorInterface& editor, MVector2DT<int32_t> mouse, uint32_t modifiers);
  int32_t MoveWidth(MGraphEditorInterface& editor, MVector2DT<int32_t> mouse, uint32_t modifiers);
  int32_t BringBackNearest(MGraphEditorInterface& editor, MVector2DT<int32_t> mouse);
};

// The graph of the equalizer's bands.
extern template class MPullPointGraph<MPullPointList<MEqualizerBase::BandPoint>>;
