/*
 * Shows a warning with an OK button in a plain Xlib window and blocks until the user dismisses it.
 * The text is wrapped first, because the number of lines decides the height of the window and the
 * place of the button. The window, its drawing and its event loop use a display connection opened
 * for this one call and closed at its end, so the loop takes no events from other connections.
 * Where no display or font is to be had, the message goes to stderr instead.
 */
#include "display/x11/x11_message_box.h"

#include "display/x11/x11_api.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace vellisant::platform {
namespace {

using x11_detail::x11_api;

constexpr int kMargin = 16;
constexpr int kIcon = 32;
constexpr int kTextWidth = 360;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 26;

// Words to lines no wider than `width` pixels; a word wider than that has
// a line of its own.
std::vector<std::string> wrap(const x11_api& x, XFontStruct* font, const std::string& text, int width) {
  std::vector<std::string> lines;
  std::string line;
  size_t start = 0;
  while (start < text.size()) {
    // Only spaces separate words. Two in a row give an empty word, which keeps the extra space
    // within a line; leading spaces vanish because the line is still empty.
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    const std::string candidate = line.empty() ? word : line + " " + word;
    // Only a width above the limit breaks: at 6 pixels a character, 60 characters make exactly 360
    // and stay together. The test for an empty line lets an overlong word through without pushing
    // a blank line before it.
    if (!line.empty() && x.XTextWidth(font, candidate.c_str(), int(candidate.size())) > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = candidate;
    }
    start = end + 1;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

// Returns true once the box was shown and dismissed, false when the message went to stderr.
bool show_x11_warning_box(const std::string& caption, const std::string& text) {
  // Xlib is loaded on the first call, with or without an editor open; the
  // box needs none of the extensions the editor's backend needs.
  const x11_api& x = x11_detail::x11();
  // The function pointers may be called only if the library was loaded, hence the test before
  // XOpenDisplay.
  Display* display = x.xlib_loaded ? x.XOpenDisplay(nullptr) : nullptr;
  if (display == nullptr) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return false;
  }
  XFontStruct* font = x.XLoadQueryFont(display, "fixed");
  if (font == nullptr) {
    x.XCloseDisplay(display);
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return false;
  }
  const int screen = DefaultScreen(display);
  const std::vector<std::string> lines = wrap(x, font, text, kTextWidth);
  const int lineHeight = font->ascent + font->descent + 2;
  // Never less than the icon, so a short or empty text still leaves room for it.
  const int textHeight = std::max(kIcon, int(lines.size()) * lineHeight);
  // 16 + 32 + 16 + 360 + 16 gives 440 pixels. With text no taller than the icon the height is 16 +
  // 32 + 16 + 26 + 16, or 106.
  const int width = kMargin + kIcon + kMargin + kTextWidth + kMargin;
  const int height = kMargin + textHeight + kMargin + kButtonHeight + kMargin;
  // On a screen smaller than the box the top left corner stays visible.
  const int left = std::max(0, (DisplayWidth(display, screen) - width) / 2);
  const int top = std::max(0, (DisplayHeight(display, screen) - height) / 2);
  const unsigned long white = WhitePixel(display, screen), black = BlackPixel(display, screen);
  // From this depth on the RGB constants serve as pixel values; below it only the screen's black
  // and white are used.
  const bool trueColour = DefaultDepth(display, screen) >= 24;

  Window window = x.XCreateSimpleWindow(display, RootWindow(display, screen), left, top, unsigned(width),
                                        unsigned(height), 1, black, trueColour ? 0xF0F0F0 : white);
  x.XStoreName(display, window, caption.c_str());
  Atom type = x.XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
  Atom dialog = x.XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  x.XChangeProperty(display, window, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&dialog), 1);
  Atom close = x.XInternAtom(display, "WM_DELETE_WINDOW", False);
  // Without this protocol a window manager would cut the connection to close the window, and
  // Xlib's default handler for that ends the process.
  x.XSetWMProtocols(display, window, &close, 1);
  // A fixed size, where the window manager lets it be.
  XSizeHints hints{};
  hints.flags = PPosition | PMinSize | PMaxSize;
  hints.x = left;
  hints.y = top;
  hints.min_width = hints.max_width = width;
  hints.min_height = hints.max_height = height;
  x.XSetWMNormalHints(display, window, &hints);
  // Selected before the window is mapped, since the first Expose is what gets the box drawn.
  x.XSelectInput(display, window, ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask);
  GC gc = x.XCreateGC(display, window, 0, nullptr);
  x.XSetFont(display, gc, font->fid);
  x.XMapRaised(display, window);

  const int buttonLeft = (width - kButtonWidth) / 2, buttonTop = height - kMargin - kButtonHeight;
  auto inButton = [&](int px, int py) {
    return px >= buttonLeft && px < buttonLeft + kButtonWidth && py >= buttonTop && py < buttonTop + kButtonHeight;
  };
  auto draw = [&] {
    // The warning sign: a triangle with an exclamation mark.
    XPoint triangle[3] = {{short(kMargin + kIcon / 2), short(kMargin)},
                          {short(kMargin + kIcon), short(kMargin + kIcon)},
                          {short(kMargin), short(kMargin + kIcon)}};
    x.XSetForeground(display, gc, trueColour ? 0xF0B400 : black);
    x.XFillPolygon(display, window, gc, triangle, 3, Convex, CoordModeOrigin);
    x.XSetForeground(display, gc, trueColour ? black : white);
    x.XFillRectangle(display, window, gc, kMargin + kIcon / 2 - 1, kMargin + 10, 3, 13);
    x.XFillRectangle(display, window, gc, kMargin + kIcon / 2 - 1, kMargin + 26, 3, 3);
    x.XSetForeground(display, gc, black);
    // XDrawString takes the baseline, so the first line starts one ascent below the margin.
    int y = kMargin + font->ascent;
    for (const std::string& line : lines) {
      x.XDrawString(display, window, gc, kMargin + kIcon + kMargin, y, line.c_str(), int(line.size()));
      y += lineHeight;
    }
    // XDrawRectangle covers one pixel more than the size given; the - 1 makes the outline match
    // the area inButton tests.
    x.XDrawRectangle(display, window, gc, buttonLeft, buttonTop, kButtonWidth - 1, kButtonHeight - 1);
    const int okWidth = x.XTextWidth(font, "OK", 2);
    // Centres the text around its baseline: with ascent 11 and descent 2, (26 + 11 - 2) / 2 is 17,
    // which leaves 6 pixels above and 7 below.
    x.XDrawString(display, window, gc, buttonLeft + (kButtonWidth - okWidth) / 2,
                  buttonTop + (kButtonHeight + font->ascent - font->descent) / 2, "OK", 2);
  };

  // Set while a press that began on the button is held, so that dragging off it before the release
  // cancels the click.
  bool pressed = false;
  for (bool done = false; !done;) {
    XEvent event;
    x.XNextEvent(display, &event);
    switch (event.type) {
      case Expose:
        // A count above zero announces more Expose events; one drawing after the last covers them
        // all.
        if (event.xexpose.count == 0) draw();
        break;
      case KeyPress: {
        const KeySym key = x.XLookupKeysym(&event.xkey, 0);
        done = key == XK_Return || key == XK_KP_Enter || key == XK_Escape || key == XK_space;
        break;
      }
      case ButtonPress:
        pressed = event.xbutton.button == Button1 && inButton(event.xbutton.x, event.xbutton.y);
        break;
      case ButtonRelease:
        done = pressed && inButton(event.xbutton.x, event.xbutton.y);
        pressed = false;
        break;
      case ClientMessage:
        done = static_cast<Atom>(event.xclient.data.l[0]) == close;
        break;
      default:
        break;
    }
  }
  // The graphics context, window and font are released through the connection, so it is closed
  // last.
  x.XFreeGC(display, gc);
  x.XDestroyWindow(display, window);
  x.XFreeFont(display, font);
  x.XCloseDisplay(display);
  return true;
}

}  // namespace vellisant::platform
