/*
 * Copies a window's pixels into RGB bytes over its own Xlib connection. Grab asks Size for the
 * dimensions, fetches the image and separates the channels by the image's colour masks. Xlib
 * errors only raise a process-wide counter, which Grab compares before and after its request.
 */
#include "XCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdexcept>

namespace gallery {

namespace {

// Counts the zero bits below the mask: 0xFF0000 gives 16. An empty mask gives 0 instead of looping
// for ever.
int Shift(unsigned long mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

// A window that vanished or is not viewable yet answers an error, which
// fails the one request instead of the program.
int gErrors = 0;
int CountError(Display*, XErrorEvent*) {
  ++gErrors;
  return 0;
}

}  // namespace

XCapture::XCapture() {
  XSetErrorHandler(&CountError);
  display_ = XOpenDisplay(nullptr);
  if (display_ == nullptr) throw std::runtime_error("cannot open the X display (DISPLAY is not set or not reachable)");
}

XCapture::~XCapture() { XCloseDisplay(static_cast<Display*>(display_)); }

bool XCapture::Size(uint64_t window, int32_t& width, int32_t& height) {
  auto* display = static_cast<Display*>(display_);
  XWindowAttributes attributes{};
  if (window == 0 || !XGetWindowAttributes(display, Window(window), &attributes)) return false;
  if (attributes.map_state != IsViewable) return false;
  width = attributes.width;
  height = attributes.height;
  return true;
}

// On failure rgb keeps its old content, though width and height may already be set.
bool XCapture::Grab(uint64_t window, int32_t& width, int32_t& height, std::vector<uint8_t>& rgb) {
  auto* display = static_cast<Display*>(display_);
  XSync(display, False);
  if (!Size(window, width, height)) return false;
  // Read after the sync above, so errors of earlier requests are already counted and do not fail
  // this grab.
  const int errors = gErrors;
  XImage* image = XGetImage(display, Window(window), 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  XSync(display, False);
  if (image == nullptr || gErrors != errors) {
    if (image != nullptr) XDestroyImage(image);
    return false;
  }
  const int r = Shift(image->red_mask), g = Shift(image->green_mask), b = Shift(image->blue_mask);
  rgb.clear();
  rgb.reserve(size_t(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      rgb.push_back(static_cast<uint8_t>((p & image->red_mask) >> r));
      rgb.push_back(static_cast<uint8_t>((p & image->green_mask) >> g));
      rgb.push_back(static_cast<uint8_t>((p & image->blue_mask) >> b));
    }
  }
  XDestroyImage(image);
  return true;
}

}  // namespace gallery
