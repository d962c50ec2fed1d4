#pragma once
// A mouse cursor: a 32-bit image with alpha, a hot spot and an alpha
// threshold; pixels whose alpha is below the threshold are transparent.
// The style makes cursors; the window system shows them and, the first time
// it shows one, makes the desktop's cursor from it and keeps that in the
// cursor's attached data (key "W3CD") for the cursor's whole life.
//
// Threads: GUI thread.

#include "foundation/MAttachedDataTable.h"
#include "foundation/MObject.h"

#include <cstdint>

class MBitmap;

namespace vellisant::platform {
class window_backend;
}

class MCursor : public MObject {
 public:
  static constexpr uint32_t kSystemCursorKey = MakeAttachedDataKey("W3CD");

  MCursor() = default;
  // Destroys the desktop's cursor (the attached data), then the image.
  ~MCursor() override;
  MCursor(const MCursor&) = delete;
  MCursor& operator=(const MCursor&) = delete;

  MBitmap* image = nullptr;  // owned
  int16_t hotSpotX = 0;
  int16_t hotSpotY = 0;
  uint8_t alphaThreshold = 0;
  MAttachedDataTable<8> attachedData;
};

// The desktop's cursor made from an MCursor; owned by the cursor's attached
// data. The backend must outlive it (the GUI context deletes its style, and
// with it the style's cursors, before its window system).
class MSystemCursor : public MObject {
 public:
  // Throws "Could not create system cursor." when the cursor has no image or
  // the desktop refuses it.
  MSystemCursor(vellisant::platform::window_backend& backend, const MCursor& cursor);
  ~MSystemCursor() override;
  MSystemCursor(const MSystemCursor&) = delete;
  MSystemCursor& operator=(const MSystemCursor&) = delete;

  uint64_t GetHandle() const noexcept { return handle_; }

 private:
  vellisant::platform::window_backend& backend_;
  uint64_t handle_ = 0;
};
