#pragma once
// The Xlib calls the window backend and the warning box make, as a table of
// pointers.

#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>

namespace vellisant::platform::x11_detail {

// Xlib and its extensions are loaded by the first editor that opens a
// display, not with the library: a plug-in that only processes never needs
// them, and loading them is a good part of what a host waits for when it
// loads the plug-in. Every call below goes through this table (the macros
// after it).
#define VELLISANT_X11_FUNCTIONS(X) \
  X(XChangeProperty)               \
  X(XChangeWindowAttributes)       \
  X(XClearWindow)                  \
  X(XCloseDisplay)                 \
  X(XCloseIM)                      \
  X(XConvertSelection)             \
  X(XCreateBitmapFromData)         \
  X(XCreateGC)                     \
  X(XCreateIC)                     \
  X(XCreateImage)                  \
  X(XCreateSimpleWindow)           \
  X(XCreateWindow)                 \
  X(XDefineCursor)                 \
  X(XDeleteProperty)               \
  X(XDestroyIC)                    \
  X(XDestroyWindow)                \
  X(XDrawRectangle)                \
  X(XDrawString)                   \
  X(XExtendedMaxRequestSize)       \
  X(XFetchName)                    \
  X(XFillPolygon)                  \
  X(XFillRectangle)                \
  X(XFillRectangles)               \
  X(XFilterEvent)                  \
  X(XFlush)                        \
  X(XFree)                         \
  X(XFreeCursor)                   \
  X(XFreeFont)                     \
  X(XFreeGC)                       \
  X(XFreePixmap)                   \
  X(XGetGeometry)                  \
  X(XGetInputFocus)                \
  X(XGetSelectionOwner)            \
  X(XGetWMNormalHints)             \
  X(XGetWindowAttributes)          \
  X(XGetWindowProperty)            \
  X(XGrabPointer)                  \
  X(XIconifyWindow)                \
  X(XInternAtom)                   \
  X(XLoadQueryFont)                \
  X(XLookupKeysym)                 \
  X(XLookupString)                 \
  X(XMapRaised)                    \
  X(XMaxRequestSize)               \
  X(XMoveResizeWindow)             \
  X(XNextEvent)                    \
  X(XOpenDisplay)                  \
  X(XOpenIM)                       \
  X(XPending)                      \
  X(XPutImage)                     \
  X(XQueryPointer)                 \
  X(XQueryTree)                    \
  X(XRaiseWindow)                  \
  X(XReparentWindow)               \
  X(XResizeWindow)                 \
  X(XSelectInput)                  \
  X(XSendEvent)                    \
  X(XSetErrorHandler)              \
  X(XSetFont)                      \
  X(XSetForeground)                \
  X(XSetICFocus)                   \
  X(XSetInputFocus)                \
  X(XSetLocaleModifiers)           \
  X(XSetSelectionOwner)            \
  X(XSetTransientForHint)          \
  X(XSetWindowBackground)          \
  X(XSetWMNormalHints)             \
  X(XSetWMProtocols)               \
  X(XStoreName)                    \
  X(XSync)                         \
  X(XTextWidth)                    \
  X(XTranslateCoordinates)         \
  X(XUndefineCursor)               \
  X(XUngrabPointer)                \
  X(XUnmapWindow)                  \
  X(XUnsetICFocus)                 \
  X(XWarpPointer)                  \
  X(Xutf8LookupString)
#define VELLISANT_XEXT_FUNCTIONS(X) \
  X(XShapeCombineMask)              \
  X(XShmAttach)                     \
  X(XShmCreateImage)                \
  X(XShmDetach)                     \
  X(XShmPutImage)                   \
  X(XShmQueryVersion)
#define VELLISANT_XCURSOR_FUNCTIONS(X) \
  X(XcursorImageCreate)                \
  X(XcursorImageDestroy)               \
  X(XcursorImageLoadCursor)
#define VELLISANT_XRANDR_FUNCTIONS(X) \
  X(XRRFreeMonitors)                  \
  X(XRRGetMonitors)                   \
  X(XRRQueryExtension)

struct x11_api {
#define VELLISANT_MEMBER(name) decltype(&::name) name = nullptr;
  VELLISANT_X11_FUNCTIONS(VELLISANT_MEMBER)
  VELLISANT_XEXT_FUNCTIONS(VELLISANT_MEMBER)
  VELLISANT_XCURSOR_FUNCTIONS(VELLISANT_MEMBER)
  VELLISANT_XRANDR_FUNCTIONS(VELLISANT_MEMBER)
#undef VELLISANT_MEMBER
  // libX11's calls are all there: enough for what uses no extension.
  bool xlib_loaded = false;
  bool loaded = false;
};

// The table, loaded on the first call; `loaded` is false when a library or
// a call is missing.
const x11_api& x11();

}  // namespace vellisant::platform::x11_detail
