#include "platform/system_error.h"

#include <cerrno>
#include <cstring>

namespace vellisant::platform {

int last_error_code() { return errno; }

void set_last_error_code(int code) { errno = code; }

const char* error_description(int code) {
  // strerrordesc_np is untranslated and returns null for unknown codes,
  // unlike strerror's "Unknown error N".
  return strerrordesc_np(code);
}

}  // namespace vellisant::platform
