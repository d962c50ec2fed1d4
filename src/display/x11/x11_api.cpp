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
// What resolves one library's list of calls, for resolve().
#define VELLISANT_RESOLVER(FUNCTIONS) \
  [](void* library, x11_api& api) {   \
    bool complete = true;             \
    FUNCTIONS(VELLISANT_RESOLVE)      \
    return complete;                  \
  }

x11_api load_x11() {
  x11_api api;
  if (!resolve("libX11.so.6", api, VELLISANT_RESOLVER(VELLISANT_X11_FUNCTIONS))) return x11_api{};
  api.xlib_loaded = true;
  api.loaded = resolve("libXext.so.6", api, VELLISANT_RESOLVER(VELLISANT_XEXT_FUNCTIONS)) &&
               resolve("libXcursor.so.1", api, VELLISANT_RESOLVER(VELLISANT_XCURSOR_FUNCTIONS)) &&
               resolve("libXrandr.so.2", api, VELLISANT_RESOLVER(VELLISANT_XRANDR_FUNCTIONS));
  return api;
}

#undef VELLISANT_RESOLVER
#undef VELLISANT_RESOLVE

}  // namespace

const x11_api& x11() {
  static const x11_api api = load_x11();
  return api;
}

}  // namespace vellisant::platform::x11_detail
