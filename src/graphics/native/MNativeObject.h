#pragma once
// Wrappers of native drawing objects. Wrappers that refer to one handle
// share one handle record that counts them; the last one releases the
// handle when the record owns it. Records are not atomic: the wrappers of
// one record are used by one thread at a time.
//
// Rectangles of these wrappers have inclusive right and bottom edges, like
// MRect; the wrappers add 1 where the native calls take exclusive edges.
// Failures are MExceptions; a wrapper whose creation failed keeps a record
// without a handle, and selecting it fails as "not initialized".

#include "display/graphics/native_graphics.h"
#include "foundation/MObject.h"
#include "graphics/MRect.h"
#include "values/MColor.h"

#include <cstdint>

using MNativeHandle = vellisant::platform::native_object*;

struct MNativeHandleRecord {
  MNativeHandle handle = nullptr;
  // The object this one replaced when it was selected into a context.
  MNativeHandle previous = nullptr;
  int32_t owns = 0;
  // 0: made by the wrapper; 1: a window's context.
  int32_t kind = 0;
  void* window = nullptr;
  int32_t referenceCount = 1;
};

// The native colour value of a pen or brush: red + 256 green + 65536 blue;
// alpha plays no part.
constexpr uint32_t NativeColorValue(const MColor& color) noexcept {
  return uint32_t{color.red} + 256u * color.green + 65536u * color.blue;
}

class MNativePreObject : public MObject {
 public:
  MNativePreObject() noexcept = default;
  // Copies share the record.
  MNativePreObject(const MNativePreObject& other) noexcept;
  MNativePreObject& operator=(const MNativePreObject& other);
  // Derived destructors apply the release rule; this one only checks that
  // they did.
  ~MNativePreObject() override;

  MNativeHandleRecord* GetRecord() const noexcept { return record_; }
  MNativeHandle GetHandle() const noexcept { return record_ != nullptr ? record_->handle : nullptr; }

 protected:
  // Frees the native handle of a record that owns it.
  virtual void ReleaseHandle(MNativeHandleRecord& record) noexcept = 0;
  // The release rule: one owner less; the last releases the handle (when it
  // is set and owned) and frees the record. No record afterwards.
  void ReleaseRecord() noexcept;
  // Releases the current record and takes a new one with count 1.
  void SetNewRecord(MNativeHandle handle, bool owns, int32_t kind = 0, void* window = nullptr);

 private:
  MNativeHandleRecord* record_ = nullptr;
};

// Objects released by deleting them: bitmaps, pens, brushes, regions.
class MNativeObject : public MNativePreObject {
 public:
  MNativeObject() noexcept = default;
  MNativeObject(const MNativeObject&) noexcept = default;
  MNativeObject& operator=(const MNativeObject&) = default;
  ~MNativeObject() override;

 protected:
  void ReleaseHandle(MNativeHandleRecord& record) noexcept override;
};

class MNativePen : public MNativeObject {
 public:
  // Throws "Could not create system pen." when the style is unknown.
  MNativePen(int32_t width, const MColor& color, int32_t style = vellisant::platform::kPenSolid);
};

class MNativeBrush : public MNativeObject {
 public:
  // The hollow brush. Throws "Could not create hollow brush.".
  MNativeBrush();
  // A solid brush. Throws "Could not create solid brush.".
  explicit MNativeBrush(const MColor& color);
};

// Regions are lists of rectangles: clips and window shapes.
class MNativeRegion : public MNativeObject {
 public:
  // An empty region without handle.
  MNativeRegion() noexcept = default;
  // The rectangle (inclusive corners), or the ellipse inside it. Throws
  // "Could not create rectangular region." for both kinds.
  MNativeRegion(int32_t left, int32_t top, int32_t right, int32_t bottom, bool rectangular);

  // Becomes the region of the given rectangles (inclusive corners, not
  // overlapping; empty ones are left out). Throws like the constructor.
  void SetRectangles(const MRect* rects, int32_t count);
  // The rectangles, inclusive corners; none without handle.
  int32_t GetRectangleCount() const noexcept;
  MRect GetRectangle(int32_t index) const noexcept;
};
