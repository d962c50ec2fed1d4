#include "platform/system/ErrorText.h"

#include <cerrno>
#include <cstring>

namespace vellisant::platform {

int LastError() noexcept { return errno; }

std::string ErrorText(int error) {
  // Unlike strerror, strerrordesc_np is never translated and answers null
  // instead of "Unknown error N" for numbers it does not know.
  const char* text = ::strerrordesc_np(error);
  return text ? std::string(text) : std::string();
}

std::string LastErrorText() {
  const int error = errno;
  return ErrorText(error);
}

}  // namespace vellisant::platform
