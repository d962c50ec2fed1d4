#pragma once
// Unsigned multi-precision integers for the RSA stream: arrays of 32-bit
// words, least significant first, with every operation working on arrays of
// one agreed length. Results go into arrays the caller supplies.
//
// Modular exponentiation and the prime test keep their intermediate values
// in fixed work arrays, so their operands may have at most
// kBigIntegerMaxWords words (6,464 bits); larger ones are refused with an
// MException, never computed.
//
// Threads: the functions share only the prime test's generator (atomic).

#include <cstdint>

inline constexpr int32_t kBigIntegerMaxWords = 202;

struct MBigInteger {
  MBigInteger() = default;
  ~MBigInteger();
  MBigInteger(const MBigInteger& other);
  MBigInteger& operator=(const MBigInteger& other);

  // New words up to newCount are 0, so the value stays; a smaller count
  // drops the upper words.
  void Resize(int32_t newCount);

  uint32_t* words = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
};

// word 0 = value, words 1 to n-1 = 0.
void BigSetWord(uint32_t* words, uint32_t value, int32_t n);
// product[2n] = a[n] * b[n]. Returns 0.
int32_t BigMultiply(uint32_t* product, const uint32_t* a, const uint32_t* b, int32_t n);
// Divides dividend[1]:dividend[0] by a divisor whose top bit is set. 0 when
// the quotient fits in one word, non-zero otherwise (the quotient's low
// word is given), -1 with both results 0 for a divisor without its top bit.
int32_t BigDivideDoubleWord(uint32_t& quotient, uint32_t& remainder, const uint32_t* dividend, uint32_t divisor);
// quotient[n] = a[n] / divisor; returns the remainder. Writes nothing and
// returns 0 for divisor 0 or n 0.
uint32_t BigDivideByWord(uint32_t* quotient, const uint32_t* a, uint32_t divisor, int32_t n);
// quotient[aLength] and remainder[aLength + 1] of a / b (the remainder in
// its first bLength words). -1, both zero, when b is zero; else 0. b is
// shifted in place while dividing and restored.
int32_t BigDivide(uint32_t* quotient, uint32_t* remainder, const uint32_t* a, int32_t aLength, uint32_t* b,
                  int32_t bLength);
// result = base^exponent mod modulus, all n words. -1 for n 0 or a zero
// modulus, else 0. Throws code 0 above kBigIntegerMaxWords.
int32_t BigModExp(uint32_t* result, const uint32_t* base, const uint32_t* exponent, const uint32_t* modulus, int32_t n);
// The same after resizing all four numbers to the largest of their counts.
int32_t BigModExp(MBigInteger& result, MBigInteger& base, MBigInteger& exponent, MBigInteger& modulus);
// result = b^-1 mod modulus, for b coprime to the modulus; n words each.
void BigModInverse(uint32_t* result, const uint32_t* b, const uint32_t* modulus, int32_t n);
// Fills every word from the time-seeded generator, most significant first.
void BigRandomFill(MBigInteger& number);
// The time-seeded generator's start value for the local time now: the seed
// of BigRandomFill and of the random cipher keys.
uint64_t BigRandomSeed();
// Trial division by the odd primes 3 to 107, then `rounds` Miller-Rabin
// rounds. Throws code 0 above kBigIntegerMaxWords.
bool BigIsProbablePrime(const uint32_t* words, int32_t n, int32_t rounds);
// Turns the number (of its current count) into a random probable prime with
// its two top bits set. Throws code 0 "Big integer object has not been
// initialized." for a number without words.
void BigRandomPrime(MBigInteger& number, int32_t rounds);
