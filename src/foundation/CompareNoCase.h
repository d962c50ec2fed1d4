#pragma once
// Comparison of names without regard to A-Z case and to the accents of
// decomposable characters: the one name comparison of the framework.
//
// Each compares at most n characters: < 0, 0 or > 0, the difference of the
// first differing folded units. 8-bit bytes are sign-extended to UTF-16.
// Texts are NUL-terminated; a text sorts before every longer text it begins.

#include <cstdint>

int32_t CompareNoCase(const char* a, const char* b, int32_t n) noexcept;
int32_t CompareNoCase(const char* a, const char16_t* b, int32_t n) noexcept;
int32_t CompareNoCase(const char16_t* a, const char* b, int32_t n) noexcept;
int32_t CompareNoCase(const char16_t* a, const char16_t* b, int32_t n) noexcept;
