/*
 * Counts the wrappers that share one native handle and frees the handle with the last of them. The
 * pen, brush and region constructors that create a handle store the platform's result in a new
 * record first and throw afterwards if it is null. Region code also converts between the inclusive
 * edges of callers and the exclusive edges of the native rectangles.
 */
#include "graphics/native/MNativeObject.h"

#include "foundation/MException.h"
#include "foundation/MTranslationTable.h"

#include <cassert>
#include <vector>

namespace platform = vellisant::platform;

namespace {

[[noreturn]] void ThrowCreation(const char* message) { throw MException(TranslateText(MString(message)), 0); }

}  // namespace

MNativePreObject::MNativePreObject(const MNativePreObject& other) noexcept : MObject(other), record_(other.record_) {
  if (record_ != nullptr) ++record_->referenceCount;
}

MNativePreObject& MNativePreObject::operator=(const MNativePreObject& other) {
  // Without this test self-assignment would lose the record, because ReleaseRecord clears record_,
  // which is then also other.record_.
  if (record_ != other.record_) {
    ReleaseRecord();
    record_ = other.record_;
    if (record_ != nullptr) ++record_->referenceCount;
  }
  return *this;
}

// ReleaseHandle is pure virtual at this level, so a derived destructor has to release while its
// override can still be reached.
MNativePreObject::~MNativePreObject() { assert(record_ == nullptr); }

void MNativePreObject::ReleaseRecord() noexcept {
  if (record_ == nullptr) return;
  // With two wrappers, the first release leaves a count of 1 and only detaches; the second reaches
  // 0 and frees.
  if (--record_->referenceCount < 1) {
    if (record_->handle != nullptr && record_->owns != 0) ReleaseHandle(*record_);
    record_->handle = nullptr;
    delete record_;
  }
  record_ = nullptr;
}

void MNativePreObject::SetNewRecord(MNativeHandle handle, bool owns, int32_t kind, void* window) {
  // Copies made earlier keep the old record and its handle; they don't follow this wrapper to the
  // new one.
  ReleaseRecord();
  auto* record = new MNativeHandleRecord;
  record->handle = handle;
  record->owns = owns ? 1 : 0;
  record->kind = kind;
  record->window = window;
  record_ = record;
}

// Also runs when a derived constructor throws, since this base is complete by then, and so frees
// the record of a failed creation.
MNativeObject::~MNativeObject() { ReleaseRecord(); }

void MNativeObject::ReleaseHandle(MNativeHandleRecord& record) noexcept { platform::delete_object(record.handle); }

MNativePen::MNativePen(int32_t width, const MColor& color, int32_t style) {
  platform::native_pen* pen = platform::create_pen(style, width, NativeColorValue(color));
  SetNewRecord(pen, true);
  if (pen == nullptr) ThrowCreation("Could not create system pen.");
}

MNativeBrush::MNativeBrush() {
  platform::native_brush* brush = platform::stock_hollow_brush();
  SetNewRecord(brush, true);
  if (brush == nullptr) ThrowCreation("Could not create hollow brush.");
}

MNativeBrush::MNativeBrush(const MColor& color) {
  platform::native_brush* brush = platform::create_solid_brush(NativeColorValue(color));
  SetNewRecord(brush, true);
  if (brush == nullptr) ThrowCreation("Could not create solid brush.");
}

MNativeRegion::MNativeRegion(int32_t left, int32_t top, int32_t right, int32_t bottom, bool rectangular) {
  // Summed in 64 bits because an edge of INT32_MAX has no exclusive form in 32; the region then
  // stays null and the constructor throws.
  const int64_t r = int64_t{right} + 1, b = int64_t{bottom} + 1;
  platform::native_region* region = nullptr;
  if (r <= INT32_MAX && b <= INT32_MAX) {
    region = rectangular
                 ? platform::create_rect_region(left, top, static_cast<int32_t>(r), static_cast<int32_t>(b))
                 : platform::create_elliptic_region(left, top, static_cast<int32_t>(r), static_cast<int32_t>(b));
  }
  SetNewRecord(region, true);
  if (region == nullptr) ThrowCreation("Could not create rectangular region.");
}

void MNativeRegion::SetRectangles(const MRect* rects, int32_t count) {
  std::vector<platform::raster_rect> exclusive;
  for (int32_t i = 0; i < count; ++i) {
    // The INT32_MAX tests keep the + 1 below from overflowing; such rectangles are dropped
    // silently, where the constructor throws.
    if (rects[i].IsEmpty() || rects[i].right == INT32_MAX || rects[i].bottom == INT32_MAX) continue;
    exclusive.push_back({rects[i].left, rects[i].top, rects[i].right + 1, rects[i].bottom + 1});
  }
  platform::native_region* region =
      platform::create_region_of(exclusive.data(), static_cast<int32_t>(exclusive.size()));
  SetNewRecord(region, true);
  if (region == nullptr) ThrowCreation("Could not create rectangular region.");
}

int32_t MNativeRegion::GetRectangleCount() const noexcept {
  const auto* region = static_cast<const platform::native_region*>(GetHandle());
  return region != nullptr ? static_cast<int32_t>(region->rects.size()) : 0;
}

MRect MNativeRegion::GetRectangle(int32_t index) const noexcept {
  const auto* region = static_cast<const platform::native_region*>(GetHandle());
  if (region == nullptr || index < 0 || index >= static_cast<int32_t>(region->rects.size())) return MRect::Empty();
  const platform::raster_rect& r = region->rects[static_cast<size_t>(index)];
  // Undoes the + 1: a stored right edge of 10 comes back as 9.
  return {r.left, r.top, r.right - 1, r.bottom - 1};
}
