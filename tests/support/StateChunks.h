#pragma once
// State chunks as the product's library writes them (a zlib stream of the
// settings document) and a checksum of rendered samples, for tests that
// drive the whole library.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include <zlib.h>

namespace vellisant::test {

// The document in a chunk; empty when the bytes are not a zlib stream.
inline std::string InflateChunk(const std::vector<unsigned char>& bytes) {
  std::string text(16 << 20, '\0');
  uLongf size = text.size();
  if (::uncompress(reinterpret_cast<Bytef*>(text.data()), &size, bytes.data(), bytes.size()) != Z_OK) return {};
  text.resize(size);
  return text;
}

// A chunk of a document at zlib's default level; empty on failure.
inline std::vector<unsigned char> DeflateChunk(const std::string& text) {
  std::vector<unsigned char> bytes(::compressBound(text.size()));
  uLongf size = bytes.size();
  if (::compress(bytes.data(), &size, reinterpret_cast<const Bytef*>(text.data()), text.size()) != Z_OK) return {};
  bytes.resize(size);
  return bytes;
}

// The document without its element of the host parameters' values (the
// root's child "HostValuesOutside", or the release before's "HostValues",
// on a line of its own), as states were before them.
inline std::string WithoutHostValues(std::string document) {
  for (const char* name : {"\n<HostValuesOutside ", "\n<HostValues "}) {
    const auto at = document.find(name);
    if (at == std::string::npos) continue;
    const auto end = document.find("/>", at);
    if (end != std::string::npos) document.erase(at, end + 2 - at);
  }
  return document;
}

// 64-bit FNV-1a over the bytes, continuing from `hash`.
inline std::uint64_t Fnv1a(std::uint64_t hash, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ull;
  return hash;
}

}  // namespace vellisant::test
