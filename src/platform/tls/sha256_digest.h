#pragma once
// SHA-256 digests through OpenSSL's libcrypto, which the first digest loads
// (found as the system finds libraries) rather than the library's own load:
// only the documentation generator asks for digests.

#include <cstddef>
#include <cstdint>

namespace vellisant::platform {

// The digest of `size` bytes; false (digest untouched) when libcrypto
// cannot be loaded or the digest fails. Any thread.
bool sha256_digest(const void* data, std::size_t size, std::uint8_t (&digest)[32]) noexcept;

}  // namespace vellisant::platform
