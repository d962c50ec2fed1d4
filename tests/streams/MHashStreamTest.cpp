/*
 * Checks the MD5 and RIPEMD-160 streams against published vectors, OpenSSL's digests of generated
 * messages and known digests of a long one. Most checks go through DigestOf, which feeds a
 * message, finalizes the stream and takes the digest as upper-case hex text. Message lengths and
 * write sizes vary so that block buffering and padding are tried at their edges. The later tests
 * cover starting over with Reset, the raw digest bytes, and the operations the hash classes
 * refuse.
 */
#include "streams/MHashStream.h"
#include "streams/StreamTestSupport.h"

#include <cctype>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <openssl/evp.h>
#include <string>
#include <vector>

namespace {

using streams_test::ExpectFailure;
using streams_test::VectorStream;

// The tables hold lower-case hex while the streams produce upper case. The inner cast matters
// because toupper is undefined for a negative char.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Finalizes the hash, so the callers here pass a fresh stream for each message. An empty message
// makes no Write call in either mode, which leaves its digest to Finalize alone.
std::string DigestOf(MHashStream& hash, const std::string& message, bool byteAtATime) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(message.data());
  if (byteAtATime) {
    for (size_t i = 0; i < message.size(); ++i) hash.Write(bytes + i, 1);
  } else if (!message.empty()) {
    hash.Write(bytes, static_cast<int32_t>(message.size()));
  }
  hash.Finalize();
  return ToUTF8String(hash.GetDigestText());
}

// OpenSSL's digest of the same bytes: an independent reference.
std::string OpenSSLDigest(const EVP_MD* type, const std::string& message) {
  // Large enough for the longest digest OpenSSL supports; size then receives the real length, 16
  // for MD5 and 20 for RIPEMD-160.
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EXPECT_EQ(EVP_Digest(message.data(), message.size(), digest, &size, type, nullptr), 1);
  std::string text;
  // Two digits and the terminating zero. The format keeps a leading zero, so byte 0x0A becomes
  // "0A" and the text stays aligned.
  char pair[3];
  for (unsigned int i = 0; i < size; ++i) {
    std::snprintf(pair, sizeof(pair), "%02X", digest[i]);
    text += pair;
  }
  return text;
}

// The message is a C string and ends at its first zero byte, so binary input cannot go in this
// table.
struct Vector {
  const char* message;
  const char* md5;
  const char* ripemd160;
};

// RFC 1321 appendix A.5 and the RIPEMD-160 authors' published test values.
const Vector kPublished[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e", "9c1185a5c5e9fc54612808977ee8f548b2258d31"},
    {"a", "0cc175b9c0f1b6a831c399e269772661", "0bdc9d2d256b3ee9daae347be6f4dc835a467ffe"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72", "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0", "5d0689ef49d2fae572b881b123a85ffa21595f36"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b", "f71c27109c692c1b56bbdceb5b9d2865b3708dbc"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f",
     "b0e20b6e3116640286ed3a87a5713079b21f5189"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a", "9b752e45573d4b39f4dbd3323cab82bf63326bfb"},
};

TEST(MHashStreamTest, PublishedVectorsInOneCallAndByteByByte) {
  for (const Vector& v : kPublished) {
    // Both modes must give the same digest. The last message has 80 bytes, so writing it byte by
    // byte fills one 64-byte block and leaves 16 bytes for Finalize.
    for (bool byteAtATime : {false, true}) {
      MMD5Stream md5;
      EXPECT_EQ(DigestOf(md5, v.message, byteAtATime), Upper(v.md5)) << v.message;
      MRIPEMDStream ripemd;
      EXPECT_EQ(DigestOf(ripemd, v.message, byteAtATime), Upper(v.ripemd160)) << v.message;
    }
  }
  // The text helper must agree with the streams: these are the table's MD5 values for "" and "abc"
  // in upper case.
  EXPECT_EQ(ToUTF8String(MD5TextDigest(MString(""))), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(ToUTF8String(MD5TextDigest(MString("abc"))), "900150983CD24FB0D6963F7D28E17F72");
}

TEST(MHashStreamTest, PaddingBoundariesMatchOpenSSL) {
  // 56 bytes: the published RIPEMD-160 vector that needs the extra block.
  MRIPEMDStream published;
  EXPECT_EQ(DigestOf(published, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", false),
            "12A053384A9C0C88E405A06C27DCF49ADA62EB2B");
  // Padding adds one marker byte and an 8-byte length to 64-byte blocks. 55 bytes still fit in one
  // block (55 + 1 + 8 = 64), while 56 need a second; 119 and 120 are the same edge one block
  // later.
  for (size_t size : {55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 1000u}) {
    std::string message;
    // Gives 11, 48, 85 and so on, repeating after 256 bytes. Neighbouring blocks differ, so a
    // block that is skipped or hashed twice changes the digest.
    for (size_t i = 0; i < size; ++i) message.push_back(static_cast<char>((i * 37 + 11) & 0xFF));
    MMD5Stream md5;
    EXPECT_EQ(DigestOf(md5, message, false), OpenSSLDigest(EVP_md5(), message)) << size;
    // The fetch yields null when no loaded OpenSSL provider offers RIPEMD160. The comparison is
    // then skipped, and the published values remain the check for that hash.
    std::unique_ptr<EVP_MD, void (*)(EVP_MD*)> ripemd(EVP_MD_fetch(nullptr, "RIPEMD160", nullptr), EVP_MD_free);
    if (ripemd) {
      MRIPEMDStream stream;
      EXPECT_EQ(DigestOf(stream, message, true), OpenSSLDigest(ripemd.get(), message)) << size;
    }
  }
}

TEST(MHashStreamTest, MillionAsInUnevenPieces) {
  // 997 is not a multiple of 64 (it leaves 37), so the writes start at shifting offsets within a
  // block.
  const std::string piece(997, 'a');
  MMD5Stream md5;
  MRIPEMDStream ripemd;
  size_t left = 1000000;
  while (left > 0) {
    // 1003 full pieces make 999991 bytes, so the last write carries 9.
    const size_t n = left < piece.size() ? left : piece.size();
    md5.Write(reinterpret_cast<const uint8_t*>(piece.data()), static_cast<int32_t>(n));
    ripemd.Write(reinterpret_cast<const uint8_t*>(piece.data()), static_cast<int32_t>(n));
    left -= n;
  }
  md5.Finalize();
  ripemd.Finalize();
  EXPECT_EQ(ToUTF8String(md5.GetDigestText()), "7707D6AE4E027C70EEA2A935C2296F21");
  EXPECT_EQ(ToUTF8String(ripemd.GetDigestText()), "52783243C1697BDBE16D37F97F68F08325DC1528");
}

TEST(MHashStreamTest, ResetStartsOverAndDigestBytesAreWritten) {
  MRIPEMDStream ripemd;
  const uint8_t junk[3] = {1, 2, 3};
  // Reset has to drop both these three buffered bytes and their share of the message length; if
  // either stayed, the digest of "abc" below would be different.
  ripemd.Write(junk, 3);
  ripemd.Reset();
  ripemd.Write(reinterpret_cast<const uint8_t*>("abc"), 3);
  ripemd.Finalize();
  VectorStream target;
  // Writes the 20 raw bytes, not the 40 hex digits. The first and last must match the table's
  // entry for "abc", 8eb2...0bfc.
  ripemd.WriteDigest(target);
  ASSERT_EQ(target.Data().size(), 20u);
  EXPECT_EQ(target.Data()[0], 0x8E);
  EXPECT_EQ(target.Data()[19], 0xFC);
  EXPECT_EQ(ripemd.GetDigestSize(), 20);

  MMD5Stream md5;
  md5.Write(junk, 3);
  md5.Reset();
  // Finalizing straight after Reset must give the digest of the empty message.
  md5.Finalize();
  EXPECT_EQ(ToUTF8String(md5.GetDigestText()), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(md5.GetDigestSize(), 16);
}

// A hash without a block size of its own that keeps the base Write.
class UnsetHash : public MHashStream {
 public:
  UnsetHash() : MHashStream(0) {}
  void WriteDigest(MStream&) override {}
  int32_t GetDigestSize() override { return 0; }
};

TEST(MHashStreamTest, BaseWriteNeedsABlockSize) {
  // Built outside the failure check: construction with block size 0 succeeds, and the error comes
  // with the first Write.
  UnsetHash hash;
  const uint8_t byte = 1;
  ExpectFailure([&] { hash.Write(&byte, 1); }, MException::CodeGeneral,
                "Cryptographic hash stream has not been initialized.");
}

TEST(MHashStreamTest, ReadingIsNotAService) {
  // Data go into a hash stream through Write; Read is refused with an error instead of returning
  // 0.
  MMD5Stream md5;
  uint8_t byte = 0;
  ExpectFailure([&] { md5.Read(&byte, 1); }, MException::CodeNotImplemented,
                "Service \"read from stream\" is not implemented.");
}

}  // namespace
