#pragma once
// A second connection to the X server of DISPLAY that reads windows as a
// user sees them: their size and their pixels. Kept apart from the
// framework's headers, whose names Xlib's macros would clash with.
//
// Threads: the thread that made it.

#include <cstdint>
#include <vector>

namespace gallery {

class XCapture {
 public:
  // Throws std::runtime_error without a display.
  XCapture();
  ~XCapture();
  XCapture(const XCapture&) = delete;
  XCapture& operator=(const XCapture&) = delete;

  // The window's size on the server; false when it has none.
  bool Size(uint64_t window, int32_t& width, int32_t& height);
  // The window's pixels as 8-bit RGB, rows top first.
  bool Grab(uint64_t window, int32_t& width, int32_t& height, std::vector<uint8_t>& rgb);

 private:
  void* display_ = nullptr;
};

}  // namespace gallery
