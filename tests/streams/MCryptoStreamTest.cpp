/*
 * The Blowfish and RSA streams are tested block by block against known results, then as whole
 * streams written through one object and read back through another. A key has to be in place
 * before data passes; for RSA the key length comes first, as it fixes the sizes of blocks and key
 * numbers. Encoded data and exported keys travel through in-memory streams, and OpenSSL recomputes
 * one RSA block independently.
 */
#include "streams/MCryptoStream.h"
#include "streams/MMemoryStream.h"
#include "streams/StreamTestSupport.h"

#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <string>
#include <vector>

namespace {

using streams_test::ExpectFailure;
using streams_test::VectorStream;

// Turns pairs of hex digits into bytes. The loop stops at the end of the text or before a single
// digit left over, and "%2x" reads no more than two digits at a time.
std::vector<uint8_t> Hex(const char* text) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; text[i] != 0 && text[i + 1] != 0; i += 2) {
    unsigned value = 0;
    std::sscanf(text + i, "%2x", &value);
    bytes.push_back(static_cast<uint8_t>(value));
  }
  return bytes;
}

// The published vectors read each half big-endian; this stream reads them
// little-endian, so the four bytes of each half are reversed around it.
std::vector<uint8_t> SwapHalves(std::vector<uint8_t> block) {
  // Reverses each group of four bytes. Doing it twice restores the block, so the same function
  // serves for input and output.
  std::swap(block[0], block[3]);
  std::swap(block[1], block[2]);
  std::swap(block[4], block[7]);
  std::swap(block[5], block[6]);
  return block;
}

TEST(MCryptoStreamTest, BlowfishPublishedVectors) {
  // Eric Young's ECB test set (key, plain text, cipher text).
  const char* vectors[][3] = {
      {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
      {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
      {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
      {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
      {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
      {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
      {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
  };
  for (const auto& v : vectors) {
    // An 8-byte key repeated seven times fills the 56 key bytes exactly as
    // the key schedule cycles through the 8-byte key.
    std::vector<uint8_t> key;
    for (int i = 0; i < 7; ++i) {
      const std::vector<uint8_t> part = Hex(v[0]);
      key.insert(key.end(), part.begin(), part.end());
    }
    MBlowfishStream stream;
    stream.LoadKey(key.data(), static_cast<int32_t>(key.size()), false);
    const std::vector<uint8_t> plain = SwapHalves(Hex(v[1]));
    std::vector<uint8_t> encoded(8), decoded(8);
    // The block functions are called directly, so this stream needs no inner stream.
    stream.EncodeBlock(plain.data(), encoded.data());
    EXPECT_EQ(SwapHalves(encoded), Hex(v[2])) << v[0];
    stream.DecodeBlock(encoded.data(), decoded.data());
    EXPECT_EQ(decoded, plain) << v[0];
  }
}

TEST(MCryptoStreamTest, BlowfishKeysFromTextAndGenerated) {
  MBlowfishStream empty;
  empty.SetKeyText(MString(""));
  for (int i = 0; i < 56; ++i) EXPECT_EQ(empty.GetKey()[i], 0);
  const uint8_t zeros[8] = {};
  uint8_t encoded[8];
  empty.EncodeBlock(zeros, encoded);
  EXPECT_EQ(SwapHalves(std::vector<uint8_t>(encoded, encoded + 8)), Hex("4EF997456198DD78"));

  MBlowfishStream text;
  text.SetKeyText(MString(u"Ab\u0142"));  // low 8 bits of each character
  EXPECT_EQ(text.GetKey()[0], 'A');
  EXPECT_EQ(text.GetKey()[1], 'b');
  // U+0142 is cut to 0x42, so characters that differ only above the low 8 bits give the same key.
  // Bytes after the text are zero.
  EXPECT_EQ(text.GetKey()[2], 0x42);
  EXPECT_EQ(text.GetKey()[3], 0);

  MBlowfishStream generated;
  generated.GenerateKey(false);
  VectorStream written;
  generated.WriteKey(written, false);
  ASSERT_EQ(written.Data().size(), 56u);
  MBlowfishStream copy;
  copy.ReadKey(written, false);
  uint8_t a[8], b[8];
  // Encoding one block with both streams shows that the key read back was also put to use, not
  // merely stored.
  generated.EncodeBlock(zeros, a);
  copy.EncodeBlock(zeros, b);
  EXPECT_EQ(std::vector<uint8_t>(a, a + 8), std::vector<uint8_t>(b, b + 8));

  // A key takes 56 bytes, so 20 must end in an error and not in a partly filled key.
  VectorStream shortKey(std::vector<uint8_t>(20, 1));
  ExpectFailure([&] { copy.ReadKey(shortKey, false); }, MException::CodeDataReadWrite,
                "Could not read required data from stream.");
  ExpectFailure([&] { copy.SetKeyLength(128); }, MException::CodeNotImplemented,
                "Service \"set crypto key length\" is not implemented.");
}

TEST(MCryptoStreamTest, BlowfishStreamRoundTrip) {
  std::vector<uint8_t> message(45);
  for (size_t i = 0; i < message.size(); ++i) message[i] = static_cast<uint8_t>(i * 7);
  VectorStream inner;
  MBlowfishStream writer(&inner);
  writer.SetKeyText(MString("secret key"));
  writer.Write(message.data(), static_cast<int32_t>(message.size()));
  writer.Finish();
  // 45 bytes are five blocks and a piece of 5. The size stays the same because that piece is not
  // padded.
  ASSERT_EQ(inner.Data().size(), message.size());
  EXPECT_NE(inner.Data(), message);

  VectorStream source(inner.Data());
  MBlowfishStream reader(&source);
  reader.SetKeyText(MString("secret key"));
  std::vector<uint8_t> back(64);
  // Read returns the 45 bytes there are, not the 64 asked for, and the buffer is cut to that count
  // before comparing.
  back.resize(static_cast<size_t>(reader.Read(back.data(), 64)));
  EXPECT_EQ(back, message);
}

using BigNum = std::unique_ptr<BIGNUM, void (*)(BIGNUM*)>;

BigNum ToBN(const MBigInteger& number) {
  std::vector<unsigned char> bytes(static_cast<size_t>(number.count) * 4);
  for (int32_t i = 0; i < number.count; ++i) {
    for (int b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<unsigned char>(number.words[i] >> (8 * b));
  }
  return BigNum(BN_lebin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr), BN_free);
}

TEST(MCryptoStreamTest, RSAKeyLengthAndLimits) {
  MRSAStream rsa;
  // The length is given in bits and rounded up: 1000 becomes 1024, which is 128 bytes or 32 words.
  // A plain block is half the size of an encoded one.
  rsa.SetKeyLength(1000);
  EXPECT_EQ(rsa.GetKeyLength(), 128);
  EXPECT_EQ(rsa.GetPlainSize(), 64);
  EXPECT_EQ(rsa.GetEncodedSize(), 128);
  EXPECT_EQ(rsa.GetModulus().count, 32);
  // 6464 bits are exactly 202 words, the largest size the big-integer functions take; one bit more
  // is refused.
  rsa.SetKeyLength(6464);
  EXPECT_EQ(rsa.GetModulus().count, 202);
  EXPECT_THROW(rsa.SetKeyLength(6465), MException);
  ExpectFailure([&] { rsa.SetKeyText(MString("x")); }, MException::CodeNotImplemented,
                "Service \"set crypto-stream key in text form\" is not implemented.");

  MRSAStream unset;
  // Without a key length the key's numbers have no words, so there is nothing to generate into.
  ExpectFailure([&] { unset.GenerateKey(false); }, MException::CodeGeneral,
                "Big integer object has not been initialized.");
  VectorStream inner;
  unset.SetInner(&inner);
  uint8_t byte = 0;
  // Setting an inner stream is not enough; without a key length the write is refused too.
  ExpectFailure([&] { unset.Write(&byte, 1); }, MException::CodeStreamNotSetUp,
                "Buffering stream has not been initialized.");
}

TEST(MCryptoStreamTest, RSAGeneratedKeyEncryptsAndDecrypts) {
  VectorStream inner;
  MRSAStream writer(&inner);
  writer.SetKeyLength(512);
  writer.GenerateKey(false);
  const MBigInteger& e = writer.GetPublicExponent();
  EXPECT_EQ(e.words[0], 65537u);
  for (int32_t i = 1; i < e.count; ++i) EXPECT_EQ(e.words[i], 0u);

  // 32-byte plain blocks, 64-byte cipher blocks: 70 bytes make three.
  std::vector<uint8_t> message(70);
  for (size_t i = 0; i < message.size(); ++i) message[i] = static_cast<uint8_t>(i * 13 + 1);
  writer.Write(message.data(), static_cast<int32_t>(message.size()));
  writer.Finish();
  ASSERT_EQ(inner.Data().size(), 192u);

  // The first cipher block is m^e mod n as OpenSSL computes it.
  BigNum m(BN_lebin2bn(message.data(), 32, nullptr), BN_free);
  BigNum c(BN_new(), BN_free);
  BN_CTX* context = BN_CTX_new();
  BigNum bnE = ToBN(e), bnN = ToBN(writer.GetModulus());
  // A 32-byte plain block is always below the 512-bit modulus, so reducing by n loses nothing and
  // decryption can restore it.
  ASSERT_EQ(BN_mod_exp(c.get(), m.get(), bnE.get(), bnN.get(), context), 1);
  BN_CTX_free(context);
  std::vector<unsigned char> expected(64);
  // Padding to 64 bytes matters when the result has leading zeros, since the stream writes
  // full-size blocks.
  BN_bn2lebinpad(c.get(), expected.data(), 64);
  EXPECT_EQ(std::vector<uint8_t>(inner.Data().begin(), inner.Data().begin() + 64), expected);

  // Public key out and in: n and e come back exactly.
  VectorStream publicKey;
  writer.WriteKey(publicKey, false);
  // The modulus and the exponent take 64 bytes each, with nothing left over to record the length.
  ASSERT_EQ(publicKey.Data().size(), 128u);
  MRSAStream other;
  // The reader has to be told the key length before ReadKey, because the exported key doesn't
  // carry it.
  other.SetKeyLength(512);
  other.ReadKey(publicKey, false);
  EXPECT_EQ(std::vector<uint32_t>(other.GetModulus().words, other.GetModulus().words + 16),
            std::vector<uint32_t>(writer.GetModulus().words, writer.GetModulus().words + 16));
  EXPECT_EQ(other.GetPublicExponent().words[0], 65537u);

  // Decrypting with the private key restores every plain block (the last
  // one padded with zeros).
  VectorStream privateKey;
  writer.WriteKey(privateKey, true);
  VectorStream source(inner.Data());
  MRSAStream reader(&source);
  // The private key likewise needs the length set first.
  reader.SetKeyLength(512);
  reader.ReadKey(privateKey, true);
  std::vector<uint8_t> back(200);
  back.resize(static_cast<size_t>(reader.Read(back.data(), 200)));
  std::vector<uint8_t> padded = message;
  // Three blocks of 32 give 96 bytes, so 26 zeros follow the 70 message bytes. The stream does not
  // record where the message ended.
  padded.resize(96, 0);
  EXPECT_EQ(back, padded);

  // 70 bytes cover the first 64-byte number but just 6 bytes of the second, so the read fails
  // partway through the key.
  VectorStream truncated(std::vector<uint8_t>(70, 1));
  ExpectFailure([&] { other.ReadKey(truncated, false); }, MException::CodeDataReadWrite,
                "Could not read required data from stream.");
}

}  // namespace
