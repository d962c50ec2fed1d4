/*
 * Big-integer division, modular exponentiation, inversion and prime search run here on vectors of
 * 32-bit words, least significant word first. Random operands go to both the tested function and
 * OpenSSL, with ToBN and FromBN converting between the two forms, while edge cases use small
 * numbers worked by hand. The generators have constant seeds, so a trial number printed on failure
 * leads back to the same operands. Output vectors are sized before each call, because the
 * functions get bare pointers and write into the caller's memory.
 */
#include "foundation/MException.h"
#include "streams/MBigInteger.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <openssl/bn.h>
#include <random>
#include <vector>

namespace {

using Words = std::vector<uint32_t>;
using BigNum = std::unique_ptr<BIGNUM, void (*)(BIGNUM*)>;

// OpenSSL's big numbers are the independent reference.
BigNum ToBN(const Words& words) {
  // Bytes are taken out by shifting, lowest first, so the conversion does not depend on the host's
  // byte order. The word 0x01020304 becomes 04 03 02 01, which is what BN_lebin2bn expects.
  std::vector<unsigned char> bytes(words.size() * 4);
  for (size_t i = 0; i < words.size(); ++i) {
    for (int b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<unsigned char>(words[i] >> (8 * b));
  }
  return BigNum(BN_lebin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr), BN_free);
}

Words FromBN(const BIGNUM* number, size_t count) {
  std::vector<unsigned char> bytes(count * 4);
  // BN_bn2lebinpad returns -1 when the number needs more than count * 4 bytes, so a reference
  // result that is too wide fails the test instead of being cut. Shorter numbers are padded with
  // zeros, which lets whole vectors be compared.
  EXPECT_GT(BN_bn2lebinpad(number, bytes.data(), static_cast<int>(bytes.size())), -1);
  Words words(count);
  for (size_t i = 0; i < count; ++i) {
    for (int b = 0; b < 4; ++b) words[i] |= static_cast<uint32_t>(bytes[4 * i + b]) << (8 * b);
  }
  return words;
}

// Fills the low words and leaves those from significant upwards at zero, so operands may carry
// leading zero words. significant must not exceed count, or the loop writes past the vector.
Words Random(std::mt19937& generator, size_t count, size_t significant) {
  Words words(count, 0);
  for (size_t i = 0; i < significant; ++i) words[i] = generator();
  return words;
}

Words Small(uint32_t value, size_t count) {
  Words words(count, 0);
  words[0] = value;
  return words;
}

TEST(MBigIntegerTest, DivisionMatchesOpenSSL) {
  std::mt19937 generator(1234);
  BN_CTX* context = BN_CTX_new();
  for (int trial = 0; trial < 300; ++trial) {
    // Both lengths run from 1 to 12 independently, so some dividends have fewer words than their
    // divisor.
    const size_t aLength = 1 + generator() % 12;
    const size_t bLength = 1 + generator() % 12;
    Words a = Random(generator, aLength, 1 + generator() % aLength);
    Words b = Random(generator, bLength, 1 + generator() % bLength);
    if (trial % 7 == 0) b.back() = 0xFFFFFFFFu;  // no normalising shift
    if (trial % 11 == 0) b.back() = 1;           // a large shift
    // A zero divisor is an error case, which DivisionEdgeCases covers; here it would trip the
    // assertion on the return value.
    if (b == Words(bLength, 0)) b[0] = 1;
    // The divisor is passed through a mutable pointer, so this copy is needed to show that its
    // words are unchanged after the call.
    const Words bBefore = b;
    // The remainder takes one word more than the dividend, and the comparison below covers that
    // extra word too.
    Words quotient(aLength), remainder(aLength + 1);
    ASSERT_EQ(BigDivide(quotient.data(), remainder.data(), a.data(), static_cast<int32_t>(aLength), b.data(),
                        static_cast<int32_t>(bLength)),
              0);
    EXPECT_EQ(b, bBefore) << "divisor restored";
    BigNum q(BN_new(), BN_free), r(BN_new(), BN_free);
    BigNum bnA = ToBN(a), bnB = ToBN(b);
    ASSERT_EQ(BN_div(q.get(), r.get(), bnA.get(), bnB.get(), context), 1);
    EXPECT_EQ(quotient, FromBN(q.get(), aLength)) << trial;
    EXPECT_EQ(remainder, FromBN(r.get(), aLength + 1)) << trial;
  }
  BN_CTX_free(context);
}

TEST(MBigIntegerTest, DivisionEdgeCases) {
  Words q(3), r(4);
  // With the low word first, large is 1 + 2 * 2^32. Dividing 5 by it must give quotient 0 and
  // leave 5 as the remainder.
  Words small = {5, 0, 0}, large = {1, 2, 0};
  BigDivide(q.data(), r.data(), small.data(), 3, large.data(), 3);
  EXPECT_EQ(q, Words({0, 0, 0}));
  EXPECT_EQ(r, Words({5, 0, 0, 0}));
  BigDivide(q.data(), r.data(), large.data(), 3, large.data(), 3);
  EXPECT_EQ(q, Words({1, 0, 0}));
  EXPECT_EQ(r, Words({0, 0, 0, 0}));
  Words zero(3, 0);
  // q still holds {1, 0, 0} from the division before, so the next check proves that a zero divisor
  // clears the quotient as well as returning -1.
  EXPECT_EQ(BigDivide(q.data(), r.data(), large.data(), 3, zero.data(), 3), -1);
  EXPECT_EQ(q, zero);

  // Both start at 7 so that a result of 0 can't pass without having been written.
  uint32_t quotient = 7, remainder = 7;
  const uint32_t dividend[2] = {0, 1};
  // The dividend is 2^32. A divisor with its top bit clear is refused with -1 and a zero quotient;
  // 0x80000000 has the bit set and gives 2^32 / 2^31 = 2, remainder 0.
  EXPECT_EQ(BigDivideDoubleWord(quotient, remainder, dividend, 0x7FFFFFFFu), -1);
  EXPECT_EQ(quotient, 0u);
  EXPECT_EQ(BigDivideDoubleWord(quotient, remainder, dividend, 0x80000000u), 0);
  EXPECT_EQ(quotient, 2u);
  EXPECT_EQ(remainder, 0u);
  Words out = {9};
  // The zero argument makes the call return 0 and leave out[0] alone.
  EXPECT_EQ(BigDivideByWord(out.data(), large.data(), 0, 3), 0u);
  EXPECT_EQ(out[0], 9u);
}

TEST(MBigIntegerTest, ExponentiationAndInverse) {
  Words result(2);
  Words base = Small(4, 2), exponent = Small(13, 2), modulus = Small(497, 2);
  ASSERT_EQ(BigModExp(result.data(), base.data(), exponent.data(), modulus.data(), 2), 0);
  // 4^13 is 67108864, and 135027 * 497 is 67108419, which leaves 445.
  EXPECT_EQ(result, Small(445, 2));
  // A zero exponent gives 1; a base above the modulus is reduced first.
  Words zero(2, 0), big = {1000, 0}, one = Small(1, 2);
  BigModExp(result.data(), base.data(), zero.data(), modulus.data(), 2);
  EXPECT_EQ(result, Small(1, 2));
  BigModExp(result.data(), big.data(), one.data(), modulus.data(), 2);
  EXPECT_EQ(result, Small(1000 % 497, 2));
  // A zero modulus and, on the next line, a word count of zero are both reported as -1.
  EXPECT_EQ(BigModExp(result.data(), base.data(), one.data(), zero.data(), 2), -1);
  EXPECT_EQ(BigModExp(result.data(), base.data(), one.data(), modulus.data(), 0), -1);

  Words inverse(1);
  const uint32_t three = 3, eleven = 11, ten = 10, seventeen = 17;
  BigModInverse(inverse.data(), &three, &eleven, 1);
  // 3 * 4 = 12, which is 1 modulo 11; below, 10 * 12 = 120 = 7 * 17 + 1.
  EXPECT_EQ(inverse[0], 4u);
  BigModInverse(inverse.data(), &ten, &seventeen, 1);
  EXPECT_EQ(inverse[0], 12u);

  std::mt19937 generator(99);
  BN_CTX* context = BN_CTX_new();
  for (int trial = 0; trial < 20; ++trial) {
    const size_t n = 2 + generator() % 16;
    Words m = Random(generator, n, n);
    // Setting the low bit makes the modulus odd and rules out zero.
    m[0] |= 1;
    // The base keeps a zero top word, so it lies below the modulus whenever the modulus has a
    // non-zero one.
    Words b = Random(generator, n, n - 1), e = Random(generator, n, n);
    Words got(n);
    BigModExp(got.data(), b.data(), e.data(), m.data(), static_cast<int32_t>(n));
    BigNum expected(BN_new(), BN_free);
    BigNum bnB = ToBN(b), bnE = ToBN(e), bnM = ToBN(m);
    ASSERT_EQ(BN_mod_exp(expected.get(), bnB.get(), bnE.get(), bnM.get(), context), 1);
    EXPECT_EQ(got, FromBN(expected.get(), n)) << trial;
    // BN_mod_inverse returns null when base and modulus share a factor; such trials check the
    // exponentiation alone.
    BigNum inverseBN(BN_mod_inverse(nullptr, bnB.get(), bnM.get(), context), BN_free);
    if (inverseBN) {
      BigModInverse(got.data(), b.data(), m.data(), static_cast<int32_t>(n));
      EXPECT_EQ(got, FromBN(inverseBN.get(), n)) << trial;
    }
  }
  BN_CTX_free(context);
}

TEST(MBigIntegerTest, PrimeTest) {
  const uint32_t oddPrimes[] = {3,  5,  7,  11, 13, 17, 19, 23, 29, 31, 37,  41,  43, 47,
                                53, 59, 61, 67, 71, 73, 79, 83, 89, 97, 101, 103, 107};
  uint32_t value = 9;
  EXPECT_FALSE(BigIsProbablePrime(&value, 1, 20));
  for (uint32_t prime : oddPrimes) {
    value = prime;
    // The expected answer is false for these primes themselves, not just for their multiples, so a
    // caller can't use the function to recognise a small prime such as 3.
    EXPECT_FALSE(BigIsProbablePrime(&value, 1, 20)) << prime;
    // The largest product, 107 * 1000003 = 107000321, still fits in 32 bits, so no multiple wraps
    // round.
    value = prime * 1000003u;
    EXPECT_FALSE(BigIsProbablePrime(&value, 1, 20)) << prime;
  }
  value = 1;
  EXPECT_FALSE(BigIsProbablePrime(&value, 1, 20));
  value = 1000003;  // prime
  EXPECT_TRUE(BigIsProbablePrime(&value, 1, 20));

  // 2^127 - 1 and 2^521 - 1 are prime; 2^61 - 1 times 2^89 - 1 is not.
  Words m127 = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0x7FFFFFFFu};
  EXPECT_TRUE(BigIsProbablePrime(m127.data(), 4, 30));
  Words m521(17, 0xFFFFFFFFu);
  // Sixteen full words make 512 bits, and 0x1FF adds nine more, for 521 in all.
  m521[16] = 0x1FF;
  EXPECT_TRUE(BigIsProbablePrime(m521.data(), 17, 10));
  BigNum m61(BN_new(), BN_free), m89(BN_new(), BN_free), product(BN_new(), BN_free);
  // Setting one bit in a new, zero number gives 2^61; subtracting 1 turns it into 61 one bits. The
  // product of the two numbers stays below 2^150 and so fits the five words used below.
  BN_set_bit(m61.get(), 61);
  BN_sub_word(m61.get(), 1);
  BN_set_bit(m89.get(), 89);
  BN_sub_word(m89.get(), 1);
  BN_CTX* context = BN_CTX_new();
  BN_mul(product.get(), m61.get(), m89.get(), context);
  BN_CTX_free(context);
  Words composite = FromBN(product.get(), 5);
  EXPECT_FALSE(BigIsProbablePrime(composite.data(), 5, 30));
  Words even = {4, 1};
  EXPECT_FALSE(BigIsProbablePrime(even.data(), 2, 5));
  EXPECT_FALSE(BigIsProbablePrime(even.data(), 0, 5));
}

TEST(MBigIntegerTest, RandomPrimesFillTheirWords) {
  MBigInteger p, q;
  p.Resize(16);
  q.Resize(16);
  BigRandomPrime(p, 20);
  BigRandomPrime(q, 20);
  ASSERT_EQ(p.count, 16);
  // With the top two bits set, each prime is at least 3 * 2^510. Their product is then at least 9
  // * 2^1020, which is above 2^1023, so it fills all 32 words. One top bit alone would not
  // guarantee that.
  EXPECT_EQ(p.words[15] & 0xC0000000u, 0xC0000000u);
  EXPECT_EQ(q.words[15] & 0xC0000000u, 0xC0000000u);
  BigNum bnP = ToBN(Words(p.words, p.words + 16));
  EXPECT_EQ(BN_check_prime(bnP.get(), nullptr, nullptr), 1);
  Words product(32);
  BigMultiply(product.data(), p.words, q.words, 16);
  EXPECT_NE(product[31], 0u);

  // This number was never resized and has no words to fill, which must raise an exception with
  // code 0.
  MBigInteger empty;
  try {
    BigRandomPrime(empty, 5);
    ADD_FAILURE() << "no exception";
  } catch (const MException& e) {
    EXPECT_EQ(e.GetCode(), 0);
  }
}

TEST(MBigIntegerTest, OperandsBeyondTheWorkArraysAreRefused) {
  // The limit is 202 words: 203 must throw, while 202 is accepted further down.
  Words big(203, 1);
  Words result(203);
  EXPECT_THROW(BigModExp(result.data(), big.data(), big.data(), big.data(), 203), MException);
  EXPECT_THROW(BigIsProbablePrime(big.data(), 203, 1), MException);
  // The modulus is 2^6464 - 1, so 2^3 needs no reduction and the result is plainly 8.
  Words largest(202, 0xFFFFFFFFu);
  Words exponent(202, 0);
  exponent[0] = 3;
  Words value(202, 0);
  value[0] = 2;
  Words out(202);
  EXPECT_EQ(BigModExp(out.data(), value.data(), exponent.data(), largest.data(), 202), 0);
  EXPECT_EQ(out[0], 8u);

  MBigInteger grown;
  grown.Resize(2);
  grown.words[0] = 5;
  grown.words[1] = 6;
  // Growing keeps the words already there and sets the added ones to zero.
  grown.Resize(4);
  EXPECT_EQ(grown.words[1], 6u);
  EXPECT_EQ(grown.words[3], 0u);
}

}  // namespace
