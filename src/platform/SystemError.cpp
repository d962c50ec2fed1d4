#include "platform/SystemError.h"

#include <cerrno>
#include <cstring>

namespace vellisant::platform {

int LastErrorCode() { return errno; }

void SetLastErrorCode(int code) { errno = code; }

const char* ErrorDescription(int code) {
  // strerrordesc_np is untranslated and returns null for unknown codes,
  // unlike strerror's "Unknown error N".
  return strerrordesc_np(code);
}

}  // namespace vellisant::platform
