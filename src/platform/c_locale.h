#pragma once
// Number formatting and parsing that ignore the process locale: texts of the
// framework and its stored files always use '.' as the decimal point.

#include <cstdarg>
#include <cstddef>

namespace vellisant::platform {

// vsnprintf under the "C" locale. Returns what vsnprintf returns.
int format_c_locale(char* buffer, std::size_t size, const char* format, std::va_list args);

// strtod under the "C" locale (leading white space, optional sign, exponent;
// 0 when nothing converts). `end` may be null.
double parse_double_c_locale(const char* text, char** end = nullptr);

}  // namespace vellisant::platform
