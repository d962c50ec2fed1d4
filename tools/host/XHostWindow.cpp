/*
 * Opens an X connection for each host window, creates and maps a top-level window there, and turns
 * its pixels into an RGB picture that can be written as a PNG. The constructor returns only once
 * the server reports the window mapped; after that, state changes reach the object only when
 * ProcessEvents drains the queue, while sizes and pixels are asked of the server directly. One
 * error handler serves the whole process: it counts failed requests on the connections listed in
 * gDisplays, and Grab compares that count before and after its request. The list and the count are
 * plain globals without a lock.
 */
#include "host/XHostWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <poll.h>
#include <stdexcept>
#include <unordered_set>
#include <zlib.h>

namespace vellisant::tools {

namespace {

Display* Of(void* display) { return static_cast<Display*>(display); }

// Position of the mask's lowest set bit, which brings a masked colour down to bit 0: 0xFF0000
// gives 16. A zero mask gives 0 instead of looping forever.
int Shift(unsigned long mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

// A request of ours that fails (a window gone, not viewable yet) fails
// alone instead of the program. Errors of other connections (the plug-in's
// window system, which chains its own handler the same way) go to the
// handler that was there before.
int gErrors = 0;
// A connection stays listed from its opening until the last XSync before it closes, so that late
// errors of its requests still count as ours.
std::vector<Display*> gDisplays;
XErrorHandler gPrevious = nullptr;

int CountError(Display* display, XErrorEvent* error) {
  if (std::find(gDisplays.begin(), gDisplays.end(), display) == gDisplays.end())
    return gPrevious != nullptr ? gPrevious(display, error) : 0;
  ++gErrors;
  return 0;
}

// The static initialiser runs once however many windows are made. A second XSetErrorHandler would
// return CountError itself as the previous handler, and a foreign error would then recurse without
// end.
void InstallErrorHandler() {
  static const bool installed = [] {
    gPrevious = XSetErrorHandler(&CountError);
    return true;
  }();
  (void)installed;
}

// Most significant byte first, as PNG wants its integers: 640 (0x280) becomes 00 00 02 80.
void PutBig(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += char((v >> shift) & 0xFF);
}

// The length counts the data alone, while the CRC covers the four type letters as well. An empty
// chunk such as IEND is therefore 12 bytes: length 0, type and CRC.
void Chunk(std::string& out, const char* type, const std::string& data) {
  PutBig(out, static_cast<std::uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  PutBig(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

}  // namespace

// Each pixel is packed into one integer, so (255, 128, 0) becomes 0xFF8000 and the set drops
// duplicates. The scan stops as soon as the limit is reached, and an incomplete pixel at the end
// is ignored.
std::size_t RgbImage::CountColours(std::size_t limit) const {
  std::unordered_set<std::uint32_t> seen;
  for (std::size_t i = 0; i + 2 < rgb.size() && seen.size() < limit; i += 3)
    seen.insert(std::uint32_t(rgb[i]) << 16 | std::uint32_t(rgb[i + 1]) << 8 | rgb[i + 2]);
  return seen.size();
}

bool WritePng(const std::string& path, const RgbImage& image, std::string& error) {
  // The row copies below rely on this exact size. Widening the width first keeps the product out
  // of 32-bit arithmetic.
  if (image.width <= 0 || image.height <= 0 || image.rgb.size() != std::size_t(image.width) * image.height * 3) {
    error = "no picture to write to " + path;
    return false;
  }
  // Each row is preceded by its filter byte: a 2 x 3 picture gives 3 * (2 * 3 + 1) = 21 bytes.
  std::string raw;
  raw.reserve(std::size_t(image.height) * (std::size_t(image.width) * 3 + 1));
  for (std::int32_t y = 0; y < image.height; ++y) {
    raw += char(0);  // no filter
    raw.append(reinterpret_cast<const char*>(image.rgb.data()) + std::size_t(y) * image.width * 3,
               std::size_t(image.width) * 3);
  }
  // Goes in as the room available and comes back from compress2 as the bytes used, hence the
  // resize afterwards.
  uLongf packedSize = compressBound(uLong(raw.size()));
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                uLong(raw.size()), 6) != Z_OK) {
    error = "cannot compress the picture for " + path;
    return false;
  }
  packed.resize(packedSize);
  std::string header;
  PutBig(header, std::uint32_t(image.width));
  PutBig(header, std::uint32_t(image.height));
  // The explicit length is needed because the literal holds zero bytes, at which a plain C string
  // would end.
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB
  std::string file = "\x89PNG\r\n\x1a\n";
  Chunk(file, "IHDR", header);
  Chunk(file, "IDAT", packed);
  Chunk(file, "IEND", "");
  // Opened only now that the whole file stands in memory, so a failed compression leaves an
  // existing file untouched.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << file;
  // Flushing here brings out a write error that would otherwise go unnoticed in the stream's
  // destructor.
  if (!out.flush()) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

XHostWindow::XHostWindow(std::int32_t width, std::int32_t height, const std::string& title, std::int32_t x,
                         std::int32_t y) {
  InstallErrorHandler();
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) throw std::runtime_error("cannot open the X display (DISPLAY is not set or not reachable)");
  display_ = display;
  gDisplays.push_back(display);
  const int screen = DefaultScreen(display);
  const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), x, y, unsigned(width > 0 ? width : 1),
                                            unsigned(height > 0 ? height : 1), 0, BlackPixel(display, screen),
                                            BlackPixel(display, screen));
  window_ = window;
  XStoreName(display, window, title.c_str());
  Atom deleteAtom = XInternAtom(display, "WM_DELETE_WINDOW", False);
  protocolsAtom_ = XInternAtom(display, "WM_PROTOCOLS", False);
  deleteAtom_ = deleteAtom;
  XSetWMProtocols(display, window, &deleteAtom, 1);
  // As hosts that watch the sizes their window's child takes.
  XSelectInput(display, window, StructureNotifyMask | SubstructureNotifyMask);
  // The event mask has to be selected before this, or the MapNotify awaited below would not be
  // sent to us.
  XMapWindow(display, window);
  // The editor goes into a window that is on the screen.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The queue is drained before each poll, since events Xlib has already read no longer make the
  // descriptor readable; XPending also sends the buffered map request. The 100 ms limit lets the
  // deadline be checked on a silent connection. Other events arriving meanwhile are dropped.
  for (;;) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && event.xmap.window == window) return;
    }
    if (std::chrono::steady_clock::now() > deadline) break;
    pollfd p = {ConnectionNumber(display), POLLIN, 0};
    ::poll(&p, 1, 100);
  }
  // A constructor that throws gets no destructor call, so the window, the list entry and the
  // connection are released by hand.
  XDestroyWindow(display, window);
  XSync(display, False);
  gDisplays.erase(std::find(gDisplays.begin(), gDisplays.end(), display));
  XCloseDisplay(display);
  throw std::runtime_error("the X server does not map the host window");
}

XHostWindow::~XHostWindow() {
  Display* display = Of(display_);
  XDestroyWindow(display, Window(window_));
  XSync(display, False);
  gDisplays.erase(std::find(gDisplays.begin(), gDisplays.end(), display));
  XCloseDisplay(display);
}

int XHostWindow::Descriptor() const noexcept { return ConnectionNumber(Of(display_)); }

void XHostWindow::ProcessEvents() {
  Display* display = Of(display_);
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == ClientMessage && event.xclient.window == Window(window_) &&
        event.xclient.message_type == Atom(protocolsAtom_) && event.xclient.format == 32 &&
        Atom(event.xclient.data.l[0]) == Atom(deleteAtom_))
      closeRequested_ = true;
    // For the window's own changes both fields name the same window; they differ for a child,
    // reported through SubstructureNotifyMask. A child that only moves adds its unchanged size
    // again.
    if (event.type == ConfigureNotify && event.xconfigure.event == Window(window_) &&
        event.xconfigure.window != Window(window_))
      childSizes_.emplace_back(event.xconfigure.width, event.xconfigure.height);
  }
}

void XHostWindow::Resize(std::int32_t width, std::int32_t height) {
  if (width <= 0 || height <= 0) return;
  XResizeWindow(Of(display_), Window(window_), unsigned(width), unsigned(height));
  XSync(Of(display_), False);
}

bool XHostWindow::ResizeChild(std::int32_t width, std::int32_t height) {
  Display* display = Of(display_);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (width <= 0 || height <= 0 || !XQueryTree(display, Window(window_), &root, &parent, &children, &count))
    return false;
  // XQueryTree lists children from the bottom of the stacking order up, so with several this is
  // the lowest. The list is freed before any return.
  const Window child = count > 0 ? children[0] : 0;
  if (children != nullptr) XFree(children);
  if (child == 0) return false;
  XResizeWindow(display, child, unsigned(width), unsigned(height));
  XSync(display, False);
  return true;
}

bool XHostWindow::Size(std::int32_t& width, std::int32_t& height) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(Of(display_), Window(window_), &attributes)) return false;
  width = attributes.width;
  height = attributes.height;
  return true;
}

bool XHostWindow::ChildRect(std::int32_t& x, std::int32_t& y, std::int32_t& width, std::int32_t& height) {
  Display* display = Of(display_);
  XSync(display, False);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, Window(window_), &root, &parent, &children, &count)) return false;
  const Window child = count > 0 ? children[0] : 0;
  if (children != nullptr) XFree(children);
  if (child == 0) return false;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, child, &attributes)) return false;
  x = attributes.x;
  y = attributes.y;
  width = attributes.width;
  height = attributes.height;
  return true;
}

bool XHostWindow::Grab(RgbImage& image) {
  Display* display = Of(display_);
  XSync(display, False);
  std::int32_t width = 0, height = 0;
  if (!Size(width, height)) return false;
  // The XSync above has already delivered errors of earlier requests, so a higher count after
  // XGetImage belongs to this grab.
  const int errors = gErrors;
  XImage* picture = XGetImage(display, Window(window_), 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  XSync(display, False);
  if (picture == nullptr || gErrors != errors) {
    if (picture != nullptr) XDestroyImage(picture);
    return false;
  }
  const int r = Shift(picture->red_mask), g = Shift(picture->green_mask), b = Shift(picture->blue_mask);
  image.width = width;
  image.height = height;
  image.rgb.clear();
  image.rgb.reserve(std::size_t(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // With a green mask of 0xFF00, pixel 0x336699 gives 0x6600, shifted by 8 to 0x66.
      const unsigned long p = XGetPixel(picture, x, y);
      image.rgb.push_back(static_cast<std::uint8_t>((p & picture->red_mask) >> r));
      image.rgb.push_back(static_cast<std::uint8_t>((p & picture->green_mask) >> g));
      image.rgb.push_back(static_cast<std::uint8_t>((p & picture->blue_mask) >> b));
    }
  }
  XDestroyImage(picture);
  return true;
}

}  // namespace vellisant::tools
