#pragma once
// The heap behind the foundation's own blocks (string blocks, shared buffers,
// formatters). Strings come into being before exceptions can be thrown, so
// these never throw: a failure is a null result that the caller handles.

#include <cstddef>
#include <cstdlib>

namespace vellisant::detail {

inline void* HeapAlloc(std::size_t size) noexcept { return std::malloc(size ? size : 1); }
inline void* HeapRealloc(void* block, std::size_t size) noexcept { return std::realloc(block, size ? size : 1); }
inline void HeapFree(void* block) noexcept { std::free(block); }

}  // namespace vellisant::detail
