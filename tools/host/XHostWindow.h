#pragma once
// The window a host gives a plug-in's editor: a top-level window of its own
// on the X server of DISPLAY, on a connection of its own, that the editor's
// window is put into (its id is what effEditOpen and attached are handed),
// and a picture of it as a user sees it. Kept apart from the other headers,
// whose names Xlib's macros would clash with.
//
// Threads: the thread that made it.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vellisant::tools {

// 8-bit RGB, rows top first.
struct RgbImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> rgb;

  // Distinct colours, counted up to `limit`.
  std::size_t CountColours(std::size_t limit = 1 << 20) const;
};

// Writes the image as an 8-bit RGB PNG; false with `error` set when the
// file cannot be written.
bool WritePng(const std::string& path, const RgbImage& image, std::string& error);

class XHostWindow {
 public:
  // A mapped window of the size (at least 1 x 1) with a black background,
  // its top-left corner at (x, y) of the screen; throws std::runtime_error
  // without a display.
  XHostWindow(std::int32_t width, std::int32_t height, const std::string& title, std::int32_t x = 0,
              std::int32_t y = 0);
  ~XHostWindow();
  XHostWindow(const XHostWindow&) = delete;
  XHostWindow& operator=(const XHostWindow&) = delete;

  std::uint64_t Id() const noexcept { return window_; }
  // The connection's descriptor, for a host loop's poll.
  int Descriptor() const noexcept;
  // Takes the window's own events (its configure notifications and the
  // window manager's close request) and its child's configure
  // notifications.
  void ProcessEvents();
  // The window manager asked the window to close (its close button): the
  // window takes part in WM_DELETE_WINDOW, so a manager asks instead of
  // cutting the tool's connection.
  bool CloseRequested() const noexcept { return closeRequested_; }
  // The sizes its child (the editor's window) took inside it, as far as
  // ProcessEvents took their notifications, oldest first.
  const std::vector<std::pair<std::int32_t, std::int32_t>>& ChildSizesSeen() const noexcept { return childSizes_; }
  // As a host does when the plug-in asks for another size.
  void Resize(std::int32_t width, std::int32_t height);
  // As hosts that size the window put into this one themselves (one does
  // at each move of its window); false when there is none.
  bool ResizeChild(std::int32_t width, std::int32_t height);
  // The size on the server.
  bool Size(std::int32_t& width, std::int32_t& height);
  // Where the window put into this one (the editor's) is in it, and its
  // size, on the server; false when there is none.
  bool ChildRect(std::int32_t& x, std::int32_t& y, std::int32_t& width, std::int32_t& height);
  // The window's pixels with what is inside it (XGetImage), as far as no
  // other window covers it; false when the server gives none.
  bool Grab(RgbImage& image);

 private:
  void* display_ = nullptr;
  std::uint64_t window_ = 0;
  std::uint64_t protocolsAtom_ = 0;
  std::uint64_t deleteAtom_ = 0;
  bool closeRequested_ = false;
  std::vector<std::pair<std::int32_t, std::int32_t>> childSizes_;
};

}  // namespace vellisant::tools
