#pragma once
// The point list of the pull-point graphs (the equalizer's band graph): the
// list owns its points, and destroying it deletes every one of them.
//
// Threads: GUI thread, like its graph.

#include "foundation/MList.h"
#include "foundation/MObject.h"

template <class Point>
class MPullPointList : public MObject, public MOwnedList<Point, 2> {
 public:
  MPullPointList() noexcept = default;
  MPullPointList(const MPullPointList&) = delete;
  MPullPointList& operator=(const MPullPointList&) = delete;
  ~MPullPointList() override { this->Clear(); }
};
