#include "display/x11/x11_api.h"

#include <dlfcn.h>

namespace vellisant::platform::x11_detail {

namespace {

// The libraries stay loaded for the life of the process, as linked ones
// would: Xlib keeps callbacks and per-display state that must not vanish.
bool resolve(const char* soname, x11_api& api, bool (*each)(void* library, x11_api& api)) {
  void* library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  return library != nullptr && each(library, api);
}

#define VELLISANT_RESOLVE(name)                                            \
  api.name = reinterpret_cast<decltype(&::name)>(::dlsym(library, #name)); \
  complete = complete && api.name != nullptr;

x11_api load_x11() {
  x11_api api;
  if (!resolve("libX11.so.6", api, [](void* library, x11_api& api) {
        bool complete = true;
        VELLISANT_X11_FUNCTIONS(VELLISANT_RESOLVE)
        return complete;
      }))
    return x11_api{};
  api.xlib_loaded = true;
  api.loaded = resolve("libXext.so.6", api,
                       [](void* library, x11_api& api) {
                         bool complete = true;
                         VELLISANT_XEXT_FUNCTIONS(VELLISANT_RESOLVE)
                         return complete;
                       }) &&
               resolve("libXcursor.so.1", api,
                       [](void* library, x11_api& api) {
                         bool complete = true;
                         VELLISANT_XCURSOR_FUNCTIONS(VELLISANT_RESOLVE)
                         return complete;
                       }) &&
               resolve("libXrandr.so.2", api, [](void* library, x11_api& api) {
                 bool complete = true;
                 VELLISANT_XRANDR_FUNCTIONS(VELLISANT_RESOLVE)
                 return complete;
               });
  return api;
}

#undef VELLISANT_RESOLVE

}  // namespace

const x11_api& x11() {
  static const x11_api api = load_x11();
  return api;
}

}  // namespace vellisant::platform::x11_detail
