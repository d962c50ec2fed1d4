#include "platform/CLocale.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace vellisant::platform {
namespace {

// One "C" locale object for the whole process, made on first use and kept
// until exit (the C library frees nothing we need to free).
locale_t CLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

// Switches the calling thread to the "C" locale for one call.
class ThreadLocaleScope {
 public:
  ThreadLocaleScope() : previous_(CLocale() ? uselocale(CLocale()) : static_cast<locale_t>(0)) {}
  ~ThreadLocaleScope() {
    if (previous_) uselocale(previous_);
  }
  ThreadLocaleScope(const ThreadLocaleScope&) = delete;
  ThreadLocaleScope& operator=(const ThreadLocaleScope&) = delete;

 private:
  locale_t previous_;
};

}  // namespace

int FormatCLocale(char* buffer, std::size_t size, const char* format, std::va_list args) {
  ThreadLocaleScope scope;
  return std::vsnprintf(buffer, size, format, args);
}

double ParseDoubleCLocale(const char* text, char** end) {
  if (locale_t locale = CLocale()) return strtod_l(text, end, locale);
  return std::strtod(text, end);
}

}  // namespace vellisant::platform
