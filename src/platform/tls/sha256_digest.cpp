/*
 * Computes a SHA-256 digest through two libcrypto functions looked up at run time. The first call
 * fills a function-local static table, which C++ initialises once even with several threads; a
 * failed load is kept and not retried.
 */
#include "platform/tls/sha256_digest.h"

#include <dlfcn.h>
#include <openssl/evp.h>
#include <openssl/opensslv.h>

namespace vellisant::platform {

namespace {

#define VELLISANT_STRING(x) #x
#define VELLISANT_CRYPTO_SONAME(version) "libcrypto.so." VELLISANT_STRING(version)

struct digest_api {
  decltype(&::EVP_Digest) digest = nullptr;
  decltype(&::EVP_sha256) sha256 = nullptr;
};

digest_api load_digest() {
  digest_api api;
  // Kept for the life of the process, as a linked library would be.
  void* library = ::dlopen(VELLISANT_CRYPTO_SONAME(OPENSSL_SHLIB_VERSION), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return api;
  api.digest = reinterpret_cast<decltype(&::EVP_Digest)>(::dlsym(library, "EVP_Digest"));
  api.sha256 = reinterpret_cast<decltype(&::EVP_sha256)>(::dlsym(library, "EVP_sha256"));
  // All or nothing, so the caller need test only one pointer.
  if (api.digest == nullptr || api.sha256 == nullptr) api = digest_api{};
  return api;
}

}  // namespace

bool sha256_digest(const void* data, std::size_t size, std::uint8_t (&digest)[32]) noexcept {
  static const digest_api api = load_digest();
  if (api.digest == nullptr) return false;
  // Written to a local buffer first, so digest changes only after success and a length of 32 are
  // confirmed.
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (api.digest(data, size, out, &length, api.sha256(), nullptr) != 1 || length != sizeof digest) return false;
  for (unsigned int i = 0; i < length; ++i) digest[i] = out[i];
  return true;
}

}  // namespace vellisant::platform
