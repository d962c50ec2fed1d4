/*
 * Implements arithmetic on arrays of 32-bit words and builds modular exponentiation, modular
 * inverse and prime search on top of it. BigMultiply and BigDivide do the basic work; MultiplyMod
 * joins them into one modular step, which BigModExp and the prime test repeat. BigRandomPrime
 * fills a number once and then walks upwards until BigIsProbablePrime accepts a candidate.
 * BigDivide changes its divisor while it runs, so the callers here hand it private copies of a
 * modulus. The fixed work arrays rely on CheckOperandSize having run first.
 */
#include "streams/MBigInteger.h"

#include "foundation/MDateTime.h"
#include "foundation/MException.h"
#include "foundation/MList.h"
#include "foundation/threads/MRandom.h"
#include "platform/system/clock.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A product of two operands of the largest size needs twice their words.
constexpr int32_t kWorkWords = 2 * kBigIntegerMaxWords;
constexpr uint32_t kSmallPrimes[27] = {3,  5,  7,  11, 13, 17, 19, 23, 29, 31, 37,  41,  43, 47,
                                       53, 59, 61, 67, 71, 73, 79, 83, 89, 97, 101, 103, 107};

void CheckOperandSize(int32_t n) {
  if (n > kBigIntegerMaxWords) {
    throw MException(MString("Big integer operands are limited to 202 words."), MException::CodeGeneral);
  }
}

// Returns the length without the zero words at the top, which is 0 for the value zero.
int32_t SignificantLength(const uint32_t* words, int32_t n) {
  while (n > 0 && words[n - 1] == 0) --n;
  return n;
}

bool IsZero(const uint32_t* words, int32_t n) { return SignificantLength(words, n) == 0; }

// Starts at the most significant word, so the first difference decides.
int32_t Compare(const uint32_t* a, const uint32_t* b, int32_t n) {
  for (int32_t i = n - 1; i >= 0; --i) {
    if (a[i] != b[i]) return a[i] > b[i] ? 1 : -1;
  }
  return 0;
}

bool EqualsWord(const uint32_t* words, int32_t n, uint32_t value) {
  return n > 0 && words[0] == value && SignificantLength(words + 1, n - 1) == 0;
}

// The builtin is undefined for 0, hence the separate case.
int LeadingZeros(uint32_t word) { return word == 0 ? 32 : __builtin_clz(word); }

// x[0..n) shifted left by s (0 to 31) into out[0..n]; out may be x.
void ShiftLeft(uint32_t* out, const uint32_t* x, int32_t n, int s) {
  uint32_t carry = 0;
  for (int32_t i = 0; i < n; ++i) {
    // The word is copied before out[i] is written, which is what allows out to be x. The bits
    // pushed out go into the next word: 0x80000001 shifted by 4 stores 0x10 and carries 8.
    const uint32_t word = x[i];
    // A shift of 0 is handled apart because word >> 32 would be undefined.
    out[i] = s == 0 ? word : (word << s) | carry;
    carry = s == 0 ? 0 : word >> (32 - s);
  }
  out[n] = carry;
}

// x[0..n) shifted right by s (0 to 31) in place, with `above` shifted in.
void ShiftRight(uint32_t* x, int32_t n, int s, uint32_t above) {
  // Not just a shortcut: next << 32 below would be undefined.
  if (s == 0) return;
  for (int32_t i = 0; i < n; ++i) {
    // Going upwards, x[i + 1] has not been shifted yet when its low bits are taken.
    const uint32_t next = i + 1 < n ? x[i + 1] : above;
    x[i] = (x[i] >> s) | (next << (32 - s));
  }
}

// out = x * y mod m, all n words; out may be x or y. m is shifted and
// restored by BigDivide, so it is a work copy.
void MultiplyMod(uint32_t* out, const uint32_t* x, const uint32_t* y, uint32_t* m, int32_t n) {
  uint32_t product[kWorkWords];
  uint32_t quotient[kWorkWords];
  uint32_t remainder[kWorkWords + 1];
  // The product goes to its own array, so out is not written until x and y have been read. The
  // remainder is smaller than m and therefore fits in n words.
  BigMultiply(product, x, y, n);
  BigDivide(quotient, remainder, product, 2 * n, m, n);
  std::memcpy(out, remainder, sizeof(uint32_t) * static_cast<size_t>(n));
}

// The prime test's bases come from a generator of the C run-time kind
// (0 to 32767), seeded once per process from the millisecond clock.
uint32_t InitialRuntimeState() {
  // The low byte of the clock also decides how many generator steps are skipped, from 0 to 255.
  uint32_t state = vellisant::platform::tick_count_ms();
  const uint32_t discarded = state & 0xFF;
  for (uint32_t i = 0; i < discarded; ++i) state = state * 214013u + 2531011u;
  return state;
}

uint32_t RuntimeRandom() {
  static std::atomic<uint32_t> state{InitialRuntimeState()};
  const uint32_t next = state.load(std::memory_order_relaxed) * 214013u + 2531011u;
  state.store(next, std::memory_order_relaxed);
  return (next >> 16) & 0x7FFF;
}

}  // namespace

// --- MBigInteger -----------------------------------------------------------------

MBigInteger::~MBigInteger() { std::free(words); }

// The member initialisers have already made this an empty number, which the assignment needs in
// order to resize it.
MBigInteger::MBigInteger(const MBigInteger& other) { *this = other; }

MBigInteger& MBigInteger::operator=(const MBigInteger& other) {
  // Without this test, assigning a number to itself would lose its value, because Resize(0) would
  // also set other.count to 0.
  if (this != &other) {
    Resize(0);
    Resize(other.count);
    if (other.count > 0) std::memcpy(words, other.words, sizeof(uint32_t) * static_cast<size_t>(other.count));
  }
  return *this;
}

void MBigInteger::Resize(int32_t newCount) {
  if (newCount < 0) newCount = 0;
  if (newCount > capacity) {
    void* grown = std::realloc(words, sizeof(uint32_t) * static_cast<size_t>(newCount));
    // Checked before words is replaced, so after a failure the number still owns its old block.
    if (grown == nullptr) ThrowOutOfMemory();
    words = static_cast<uint32_t*>(grown);
    capacity = newCount;
  }
  // Words above count may hold leftovers from before a shrink, since capacity never goes down.
  // They have to be cleared even when nothing was allocated.
  for (int32_t i = count; i < newCount; ++i) words[i] = 0;
  count = newCount;
}

// --- word arrays -------------------------------------------------------------------

void BigSetWord(uint32_t* words, uint32_t value, int32_t n) {
  if (n <= 0) return;
  words[0] = value;
  for (int32_t i = 1; i < n; ++i) words[i] = 0;
}

// Schoolbook multiplication, one row per word of b. The product is cleared first, so it must not
// overlap a or b.
int32_t BigMultiply(uint32_t* product, const uint32_t* a, const uint32_t* b, int32_t n) {
  for (int32_t i = 0; i < 2 * n; ++i) product[i] = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (b[i] == 0) {
      product[i + n] = 0;
      continue;
    }
    uint64_t carry = 0;
    for (int32_t j = 0; j < n; ++j) {
      // This cannot overflow: the largest product plus two largest words is exactly 2^64 - 1.
      const uint64_t sum = static_cast<uint64_t>(a[j]) * b[i] + product[i + j] + carry;
      product[i + j] = static_cast<uint32_t>(sum);
      carry = sum >> 32;
    }
    // No earlier row has reached this word, so the carry is stored and not added.
    product[i + n] = static_cast<uint32_t>(carry);
  }
  return 0;
}

int32_t BigDivideDoubleWord(uint32_t& quotient, uint32_t& remainder, const uint32_t* dividend, uint32_t divisor) {
  if ((divisor & 0x80000000u) == 0) {
    quotient = 0;
    remainder = 0;
    return -1;
  }
  const uint64_t value = (static_cast<uint64_t>(dividend[1]) << 32) | dividend[0];
  quotient = static_cast<uint32_t>(value / divisor);
  remainder = static_cast<uint32_t>(value % divisor);
  // The quotient fits in one word exactly when the high word is below the divisor. A high word
  // equal to the divisor already gives at least 2^32.
  return dividend[1] < divisor ? 0 : 1;
}

uint32_t BigDivideByWord(uint32_t* quotient, const uint32_t* a, uint32_t divisor, int32_t n) {
  if (divisor == 0 || n <= 0) return 0;
  uint64_t remainder = 0;
  // Long division from the top word down. The remainder stays below the divisor, so each quotient
  // digit fits in 32 bits. For the words {0, 1}, which is 2^32, divided by 3, the digits are 0 and
  // then 1431655765, with remainder 1.
  for (int32_t i = n - 1; i >= 0; --i) {
    const uint64_t value = (remainder << 32) | a[i];
    quotient[i] = static_cast<uint32_t>(value / divisor);
    remainder = value % divisor;
  }
  return static_cast<uint32_t>(remainder);
}

int32_t BigDivide(uint32_t* quotient, uint32_t* remainder, const uint32_t* a, int32_t aLength, uint32_t* b,
                  int32_t bLength) {
  // The outputs are cleared before a is read, so neither may share memory with a.
  for (int32_t i = 0; i < aLength; ++i) quotient[i] = 0;
  for (int32_t i = 0; i <= aLength; ++i) remainder[i] = 0;
  const int32_t nb = SignificantLength(b, bLength);
  const int32_t na = SignificantLength(a, aLength);
  if (nb == 0) return -1;
  // The general method below looks at the two top words of b, so a one-word divisor needs its own
  // path.
  if (nb == 1) {
    remainder[0] = BigDivideByWord(quotient, a, b[0], aLength);
    return 0;
  }
  // A dividend smaller than b is itself the remainder, and the quotient stays 0.
  if (na < nb || (na == nb && Compare(a, b, na) < 0)) {
    std::memcpy(remainder, a, sizeof(uint32_t) * static_cast<size_t>(na));
    return 0;
  }
  if (na == nb && Compare(a, b, na) == 0) {
    quotient[0] = 1;
    return 0;
  }

  // Knuth's algorithm D: normalise so that b's top bit is set.
  const int shift = LeadingZeros(b[nb - 1]);
  uint32_t spill = 0;
  {
    // ShiftLeft writes one word more than it reads, and b may have no room for it, so the shift
    // goes through a temporary array.
    std::vector<uint32_t> shifted(static_cast<size_t>(nb) + 1);
    ShiftLeft(shifted.data(), b, nb, shift);
    std::memcpy(b, shifted.data(), sizeof(uint32_t) * static_cast<size_t>(nb));
    spill = shifted[static_cast<size_t>(nb)];  // 0: the shift is the leading zeros
  }
  // Shifting a by the same amount leaves the quotient unchanged. The extra word this can produce
  // is why remainder has aLength + 1 words. From here on remainder holds what is left of the
  // dividend.
  ShiftLeft(remainder, a, na, shift);
  uint32_t* r = remainder;
  const uint64_t top = b[nb - 1];
  const uint64_t second = b[nb - 2];
  // Produces one quotient word per pass, from the most significant down: estimate it from the top
  // words, subtract that multiple of b, and correct the estimate if it was too large.
  for (int32_t j = na - nb; j >= 0; --j) {
    const uint64_t numerator = (static_cast<uint64_t>(r[j + nb]) << 32) | r[j + nb - 1];
    uint64_t estimate;
    uint64_t rest;
    // The plain quotient would not fit in a word here, so the largest digit is the starting
    // estimate.
    if (r[j + nb] >= top) {
      estimate = 0xFFFFFFFFu;
      rest = numerator - estimate * top;
    } else {
      estimate = numerator / top;
      rest = numerator % top;
    }
    // The second word of b brings the estimate down to at most one too many. Once rest exceeds 32
    // bits the test can no longer succeed, and rest << 32 would lose bits, so the loop stops.
    while (rest <= 0xFFFFFFFFu && estimate * second > ((rest << 32) | r[j + nb - 2])) {
      --estimate;
      rest += top;
    }
    // r[j .. j + nb] -= estimate * b
    int64_t borrow = 0;
    uint64_t carry = 0;
    for (int32_t i = 0; i < nb; ++i) {
      const uint64_t p = estimate * b[i] + carry;
      carry = p >> 32;
      const int64_t t = static_cast<int64_t>(r[i + j]) - static_cast<int64_t>(p & 0xFFFFFFFFu) + borrow;
      r[i + j] = static_cast<uint32_t>(t);
      // The arithmetic shift gives 0 or -1, which is added to the next word as the borrow.
      borrow = t >> 32;
    }
    const int64_t t = static_cast<int64_t>(r[j + nb]) - static_cast<int64_t>(carry) + borrow;
    r[j + nb] = static_cast<uint32_t>(t);
    // A negative result means the estimate was still one too large. Adding b back once repairs it,
    // and the carry out of the top cancels the borrow.
    if (t < 0) {
      --estimate;
      uint64_t add = 0;
      for (int32_t i = 0; i < nb; ++i) {
        const uint64_t sum = static_cast<uint64_t>(r[i + j]) + b[i] + add;
        r[i + j] = static_cast<uint32_t>(sum);
        add = sum >> 32;
      }
      r[j + nb] = static_cast<uint32_t>(r[j + nb] + add);
    }
    quotient[j] = static_cast<uint32_t>(estimate);
  }
  // The remainder was scaled along with a and has to be shifted back; the quotient needs no such
  // step.
  ShiftRight(remainder, nb, shift, remainder[nb]);
  for (int32_t i = nb; i <= aLength; ++i) remainder[i] = 0;
  // Callers such as MultiplyMod reuse the same modulus for many divisions and depend on b being
  // restored.
  ShiftRight(b, nb, shift, spill);
  return 0;
}

int32_t BigModExp(uint32_t* result, const uint32_t* base, const uint32_t* exponent, const uint32_t* modulus,
                  int32_t n) {
  if (n <= 0) return -1;
  CheckOperandSize(n);
  if (IsZero(modulus, n)) return -1;
  uint32_t m[kBigIntegerMaxWords];
  uint32_t reducedBase[kBigIntegerMaxWords];
  uint32_t current[kBigIntegerMaxWords];
  std::memcpy(m, modulus, sizeof(uint32_t) * static_cast<size_t>(n));
  {
    uint32_t quotient[kBigIntegerMaxWords];
    uint32_t remainder[kBigIntegerMaxWords + 1];
    // Reducing the base first keeps both factors of the later products below the modulus.
    BigDivide(quotient, remainder, base, n, m, n);
    std::memcpy(reducedBase, remainder, sizeof(uint32_t) * static_cast<size_t>(n));
  }
  int32_t topBit = -1;
  // Finds the highest set bit, so the loop below does not spend squarings on leading zeros.
  for (int32_t i = 32 * n - 1; i >= 0; --i) {
    if ((exponent[i / 32] >> (i % 32)) & 1u) {
      topBit = i;
      break;
    }
  }
  if (topBit < 0) {
    // x^0 is 1, and 0 modulo 1.
    BigSetWord(current, EqualsWord(m, n, 1) ? 0u : 1u, n);
  } else {
    std::memcpy(current, reducedBase, sizeof(uint32_t) * static_cast<size_t>(n));
    // Square for each remaining bit and multiply where the bit is 1. For exponent 13 (binary 1101)
    // the powers run x, x^3, x^6, x^13.
    for (int32_t i = topBit - 1; i >= 0; --i) {
      MultiplyMod(current, current, current, m, n);
      if ((exponent[i / 32] >> (i % 32)) & 1u) {
        MultiplyMod(current, current, reducedBase, m, n);
      }
    }
  }
  // The result is written last, so it may share memory with an input.
  std::memcpy(result, current, sizeof(uint32_t) * static_cast<size_t>(n));
  return 0;
}

int32_t BigModExp(MBigInteger& result, MBigInteger& base, MBigInteger& exponent, MBigInteger& modulus) {
  int32_t n = result.count;
  for (const MBigInteger* number : {&base, &exponent, &modulus}) n = number->count > n ? number->count : n;
  // Checked before the first Resize, so a refused call leaves all four numbers unchanged.
  CheckOperandSize(n);
  result.Resize(n);
  base.Resize(n);
  exponent.Resize(n);
  modulus.Resize(n);
  return BigModExp(result.words, base.words, exponent.words, modulus.words, n);
}

// Extended Euclid on unsigned numbers. The coefficients of b alternate in sign, so only their
// sizes are kept and positive tells the sign of u1. For b = 3 and modulus 7 the loop ends with u1
// = 2 and positive false, so the result is 7 - 2 = 5, and 3 * 5 = 15 is 1 modulo 7.
void BigModInverse(uint32_t* result, const uint32_t* b, const uint32_t* modulus, int32_t n) {
  if (n <= 0) return;
  const size_t size = static_cast<size_t>(n);
  std::vector<uint32_t> u1(size), v1(size), u3(b, b + n), v3(modulus, modulus + n);
  std::vector<uint32_t> q(size), t3(size + 1), product(2 * size), t1(size);
  u1[0] = 1;
  bool positive = true;
  while (!IsZero(v3.data(), n)) {
    BigDivide(q.data(), t3.data(), u3.data(), n, v3.data(), n);
    BigMultiply(product.data(), q.data(), v1.data(), n);
    uint64_t carry = 0;
    for (size_t i = 0; i < size; ++i) {
      const uint64_t sum = static_cast<uint64_t>(product[i]) + u1[i] + carry;
      t1[i] = static_cast<uint32_t>(sum);
      carry = sum >> 32;
    }
    u1 = v1;
    v1 = t1;
    u3 = v3;
    // t3 has one word more than v3, but a remainder is smaller than its divisor, so that word is
    // 0.
    std::copy(t3.begin(), t3.begin() + n, v3.begin());
    positive = !positive;
  }
  if (positive) {
    std::copy(u1.begin(), u1.end(), result);
    return;
  }
  // A negative coefficient -u1 is the same as modulus - u1, which brings the result back into
  // range.
  int64_t borrow = 0;
  for (size_t i = 0; i < size; ++i) {
    const int64_t t = static_cast<int64_t>(modulus[i]) - static_cast<int64_t>(u1[i]) + borrow;
    result[i] = static_cast<uint32_t>(t);
    borrow = t >> 32;
  }
}

uint64_t BigRandomSeed() {
  const MDateTime now = MDateTime::Now();
  return MRandom::SeedFromLocalTime(now.date.GetDayNumber(), now.time.hour, now.time.minute, now.time.second,
                                    static_cast<int>(now.time.microseconds / 1000));
}

void BigRandomFill(MBigInteger& number) {
  uint64_t x = BigRandomSeed();
  for (int32_t i = number.count - 1; i >= 0; --i) {
    x = x * 214013u + 2531011u;
    number.words[i] = static_cast<uint32_t>(x);
  }
}

bool BigIsProbablePrime(const uint32_t* words, int32_t n, int32_t rounds) {
  if (n <= 0 || (words[0] & 1u) == 0) return false;
  CheckOperandSize(n);
  // The count of trailing zero bits below would also never find a set bit in 0.
  if (EqualsWord(words, n, 1)) return false;  // 1 - 1 has no odd part to test
  uint32_t scratch[kBigIntegerMaxWords];
  for (uint32_t prime : kSmallPrimes) {
    if (BigDivideByWord(scratch, words, prime, n) == 0) return false;
  }
  uint32_t m[kBigIntegerMaxWords];
  uint32_t minusOne[kBigIntegerMaxWords];
  uint32_t d[kBigIntegerMaxWords];
  std::memcpy(m, words, sizeof(uint32_t) * static_cast<size_t>(n));
  std::memcpy(minusOne, words, sizeof(uint32_t) * static_cast<size_t>(n));
  minusOne[0] &= ~1u;  // odd, so no borrow
  // Splits the number minus 1 into d * 2^s with d odd. For 13 this is 12 = 3 * 2^2, so s = 2 and d
  // = 3.
  int32_t s = 0;
  while (((minusOne[s / 32] >> (s % 32)) & 1u) == 0) ++s;
  std::memcpy(d, minusOne, sizeof(uint32_t) * static_cast<size_t>(n));
  // ShiftRight takes at most 31 bits, so whole words are moved first.
  for (int32_t k = 0; k < s / 32; ++k) {
    for (int32_t i = 0; i + 1 < n; ++i) d[i] = d[i + 1];
    d[n - 1] = 0;
  }
  ShiftRight(d, n, s % 32, 0);

  // A base is one word, so it is always below a number of two or more words. A one-word number has
  // to draw again until the base is smaller.
  const bool wide = SignificantLength(words, n) > 1;
  uint32_t a[kBigIntegerMaxWords];
  uint32_t y[kBigIntegerMaxWords];
  for (int32_t round = 0; round < rounds; ++round) {
    uint32_t base;
    do {
      const double r = RuntimeRandom();
      base = static_cast<uint32_t>(2 + static_cast<uint64_t>(std::floor(r / 32767.0 * 4294967295.0)));
    } while (!wide && base >= words[0]);
    BigSetWord(a, base, n);
    BigModExp(y, a, d, m, n);
    // a^d being 1 or -1 modulo the number is what a prime may give, so this round is passed.
    if (EqualsWord(y, n, 1) || Compare(y, minusOne, n) == 0) continue;
    bool passed = false;
    for (int32_t k = 1; k < s; ++k) {
      MultiplyMod(y, y, y, m, n);
      if (Compare(y, minusOne, n) == 0) {
        passed = true;
        break;
      }
      // Reaching 1 without passing -1 means 1 has another square root, which cannot happen modulo
      // a prime.
      if (EqualsWord(y, n, 1)) return false;
    }
    if (!passed) return false;
  }
  return true;
}

void BigRandomPrime(MBigInteger& number, int32_t rounds) {
  if (number.count <= 0) {
    throw MException(MString("Big integer object has not been initialized."), MException::CodeGeneral);
  }
  CheckOperandSize(number.count);
  BigRandomFill(number);
  // Makes the number odd; the steps of 2 below keep it odd, so even candidates are not tested.
  number.words[0] |= 1u;
  for (;;) {
    uint64_t carry = 2;
    for (int32_t i = 0; i < number.count && carry != 0; ++i) {
      const uint64_t sum = static_cast<uint64_t>(number.words[i]) + carry;
      number.words[i] = static_cast<uint32_t>(sum);
      carry = sum >> 32;
    }
    if (carry != 0) {
      number.Resize(number.count + 1);
      number.words[number.count - 1] = static_cast<uint32_t>(carry);
    }
    // Applied again for each candidate, since the addition may have changed the top word. With
    // both bits set, the product of two such numbers of equal length has its top bit set too,
    // because 0.75 * 0.75 is above 0.5.
    number.words[number.count - 1] |= 0xC0000000u;
    if (BigIsProbablePrime(number.words, number.count, rounds)) return;
  }
}
