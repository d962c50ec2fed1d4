#include "platform/c_locale.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace vellisant::platform {
namespace {

// One "C" locale object for the whole process, made on first use and kept
// until exit (the C library frees nothing we need to free).
locale_t c_locale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

// Switches the calling thread to the "C" locale for one call.
class thread_locale_scope {
 public:
  thread_locale_scope() : previous_(c_locale() ? uselocale(c_locale()) : static_cast<locale_t>(0)) {}
  ~thread_locale_scope() {
    if (previous_) uselocale(previous_);
  }
  thread_locale_scope(const thread_locale_scope&) = delete;
  thread_locale_scope& operator=(const thread_locale_scope&) = delete;

 private:
  locale_t previous_;
};

}  // namespace

int format_c_locale(char* buffer, std::size_t size, const char* format, std::va_list args) {
  thread_locale_scope scope;
  return std::vsnprintf(buffer, size, format, args);
}

double parse_double_c_locale(const char* text, char** end) {
  if (locale_t locale = c_locale()) return strtod_l(text, end, locale);
  return std::strtod(text, end);
}

}  // namespace vellisant::platform
