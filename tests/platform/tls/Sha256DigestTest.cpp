/*
 * Hashes three known messages with sha256_digest and compares each result, written as lowercase
 * hex, with its published digest.
 */
#include "platform/tls/sha256_digest.h"

#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

std::string Hex(const std::uint8_t (&digest)[32]) {
  std::string text;
  // Two hex digits and the terminating zero that snprintf writes.
  char pair[3];
  for (std::uint8_t byte : digest) {
    std::snprintf(pair, sizeof pair, "%02x", byte);
    text += pair;
  }
  return text;
}

}  // namespace

// The FIPS 180-2 examples, through the library the first digest loads.
TEST(Sha256DigestTest, GivesTheStandardsExampleDigests) {
  // The longest message has 56 bytes; with the padding byte and the 8-byte length that makes 65,
  // so it needs a second 64-byte block.
  struct Case {
    std::string message;
    const char* digest;
  };
  const Case cases[] = {
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
  };
  for (const Case& c : cases) {
    std::uint8_t digest[32] = {};
    ASSERT_TRUE(vellisant::platform::sha256_digest(c.message.data(), c.message.size(), digest)) << c.message;
    EXPECT_EQ(Hex(digest), c.digest) << c.message;
  }
}
