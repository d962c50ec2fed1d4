/*
 * Encrypts and decrypts stream blocks with Blowfish or RSA and loads, stores and generates their
 * keys. The buffering base gathers the bytes and calls EncodeBlock or DecodeBlock for full blocks.
 * Blowfish works from tables that ScheduleKey derives, so whatever changes the key bytes must run
 * it again. RSA works on numbers sized by the key length, which has to be set before a key is read
 * or generated or a block is transformed.
 */
#include "streams/MCryptoStream.h"

#include "foundation/MException.h"
#include "streams/MMemoryStream.h"

#include <cstring>
#include <vector>

namespace {

#include "streams/MBlowfishTables.inc"

// Each byte is widened before its shift, since a byte shifted by 24 as a signed int could
// overflow. Bytes 01 02 03 04 give 0x04030201.
inline uint32_t LoadLittleEndian(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

inline void StoreLittleEndian(uint8_t* p, uint32_t word) {
  for (int b = 0; b < 4; ++b) p[b] = static_cast<uint8_t>(word >> (8 * b));
}

// Writes exactly 4 * count bytes whatever the number's own length, filling missing high words with
// zeros, so ReadWords can rely on a fixed size.
void WriteWords(MStream& stream, const MBigInteger& number, int32_t count) {
  std::vector<uint8_t> bytes(4 * static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    StoreLittleEndian(bytes.data() + 4 * i, i < number.count ? number.words[i] : 0u);
  }
  if (count > 0) stream.Write(bytes.data(), 4 * count);
}

void ReadWords(MStream& stream, MBigInteger& number, int32_t count) {
  number.Resize(count);
  for (int32_t i = 0; i < count; ++i) {
    uint8_t bytes[4];
    if (stream.Read(bytes, 4) < 4) ThrowStreamReadError();
    number.words[i] = LoadLittleEndian(bytes);
  }
}

// Lengths may differ: missing high words count as zero, so {5} equals {5, 0}.
bool SameValue(const MBigInteger& a, const MBigInteger& b) {
  const int32_t n = a.count > b.count ? a.count : b.count;
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t x = i < a.count ? a.words[i] : 0u;
    const uint32_t y = i < b.count ? b.words[i] : 0u;
    if (x != y) return false;
  }
  return true;
}

// A fresh number of `count` zero words.
void MakeZero(MBigInteger& number, int32_t count) {
  // Resize keeps the words already there, so the number is emptied first to get rid of old ones.
  number.Resize(0);
  number.Resize(count);
}

}  // namespace

// --- MCryptoStream -----------------------------------------------------------------

void MCryptoStream::SetKeyLength(int32_t) { ThrowNotImplemented("set crypto key length"); }

// RSA inherits this refusal; Blowfish overrides it.
void MCryptoStream::SetKeyText(const MString&) { ThrowNotImplemented("set crypto-stream key in text form"); }

// The virtual ReadKey sets the format and the length needed: 56 bytes for Blowfish, twice the key
// length in bytes for RSA.
void MCryptoStream::LoadKey(const uint8_t* bytes, int32_t length, bool privateKey) {
  MMemoryStream stream;
  // Only read: the memory stream never writes into or frees the bytes.
  stream.AttachBuffer(const_cast<uint8_t*>(bytes), length);
  ReadKey(stream, privateKey);
}

// --- MBlowfishStream ----------------------------------------------------------------

MBlowfishStream::MBlowfishStream(MStream* inner) : MCryptoStream(inner) {
  SetBlockSizes(8, 8);
  SetBlockModification(new CBCBlockModification());
  // The tables start as zeros, so they must be derived even before a caller sets a key.
  ScheduleKey();
}

// The four bytes of x, highest first, each index their own box; for 0x01020304 these are entries
// 1, 2, 3 and 4. The additions are meant to wrap at 32 bits.
uint32_t MBlowfishStream::Round(uint32_t x) const {
  return ((s_[0][x >> 24] + s_[1][(x >> 16) & 0xFF]) ^ s_[2][(x >> 8) & 0xFF]) + s_[3][x & 0xFF];
}

void MBlowfishStream::Encrypt(uint32_t& left, uint32_t& right) const {
  uint32_t l = left;
  uint32_t r = right;
  for (int i = 0; i < 16; ++i) {
    l ^= p_[i];
    r ^= Round(l);
    const uint32_t t = l;
    l = r;
    r = t;
  }
  // Undoes the swap of the last round, which the final two subkeys expect.
  const uint32_t t = l;
  l = r;
  r = t;
  r ^= p_[16];
  l ^= p_[17];
  left = l;
  right = r;
}

// The same network as Encrypt with the subkeys taken from 17 down to 0, which reverses it round by
// round.
void MBlowfishStream::Decrypt(uint32_t& left, uint32_t& right) const {
  uint32_t l = left;
  uint32_t r = right;
  for (int i = 17; i > 1; --i) {
    l ^= p_[i];
    r ^= Round(l);
    const uint32_t t = l;
    l = r;
    r = t;
  }
  const uint32_t t = l;
  l = r;
  r = t;
  r ^= p_[1];
  l ^= p_[0];
  left = l;
  right = r;
}

// Starts again from the initial tables because the previous key has overwritten them. It does not
// touch the chaining state, which belongs to the block processor.
void MBlowfishStream::ScheduleKey() {
  std::memcpy(p_, kBlowfishInitialP, sizeof(p_));
  std::memcpy(s_, kBlowfishInitialS, sizeof(s_));
  int32_t at = 0;
  for (uint32_t& word : p_) {
    uint32_t data = 0;
    for (int b = 0; b < 4; ++b) {
      data = (data << 8) | key_[at];
      // The 18 words need 72 bytes but the key has 56, so words 14 to 17 use key bytes 0 to 15 a
      // second time.
      at = (at + 1) % kKeySize;
    }
    word ^= data;
  }
  uint32_t left = 0;
  uint32_t right = 0;
  for (int i = 0; i < 18; i += 2) {
    // Each result replaces table entries that the next encryption already uses, and left and right
    // carry on into the boxes below, so the order of these loops is part of the cipher.
    Encrypt(left, right);
    p_[i] = left;
    p_[i + 1] = right;
  }
  for (auto& box : s_) {
    for (int i = 0; i < 256; i += 2) {
      Encrypt(left, right);
      box[i] = left;
      box[i + 1] = right;
    }
  }
}

// Both halves are loaded before anything is stored, so plain and encoded may be the same block.
void MBlowfishStream::EncodeBlock(const uint8_t* plain, uint8_t* encoded) {
  uint32_t left = LoadLittleEndian(plain);
  uint32_t right = LoadLittleEndian(plain + 4);
  Encrypt(left, right);
  StoreLittleEndian(encoded, left);
  StoreLittleEndian(encoded + 4, right);
}

void MBlowfishStream::DecodeBlock(const uint8_t* encoded, uint8_t* plain) {
  uint32_t left = LoadLittleEndian(encoded);
  uint32_t right = LoadLittleEndian(encoded + 4);
  Decrypt(left, right);
  StoreLittleEndian(plain, left);
  StoreLittleEndian(plain + 4, right);
}

void MBlowfishStream::SetKeyText(const MString& text) {
  // Clearing first keeps the tail of an earlier key from surviving behind a shorter text;
  // characters past the 56th are ignored.
  std::memset(key_, 0, sizeof(key_));
  const int32_t n = text.GetLength() < kKeySize ? text.GetLength() : kKeySize;
  for (int32_t i = 0; i < n; ++i) key_[i] = static_cast<uint8_t>(text.GetChar(i));
  ScheduleKey();
}

void MBlowfishStream::ReadKey(MStream& stream, bool) {
  uint8_t key[kKeySize];
  int32_t got = 0;
  // A read may return fewer bytes than asked for, so the pieces are gathered in a local array and
  // key_ changes only once all 56 are there.
  while (got < kKeySize) {
    const int32_t n = stream.Read(key + got, kKeySize - got);
    if (n < 1) ThrowStreamReadError();
    got += n;
  }
  std::memcpy(key_, key, sizeof(key_));
  ScheduleKey();
}

void MBlowfishStream::WriteKey(MStream& stream, bool) { stream.Write(key_, kKeySize); }

void MBlowfishStream::GenerateKey(bool) {
  uint64_t x = BigRandomSeed();
  for (uint8_t& byte : key_) {
    x = x * 214013u + 2531011u;
    byte = static_cast<uint8_t>(x);
  }
  ScheduleKey();
}

// --- MRSAStream -------------------------------------------------------------------

void MRSAStream::SetKeyLength(int32_t bits) {
  if (bits > kMaxKeyBits) {
    throw MException(MString("RSA keys are limited to 6464 bits."), MException::CodeGeneral);
  }
  // 1000 bits become 1024, or 128 bytes: plain blocks of 64, encoded blocks of 128 and numbers of
  // 32 words. The limit is itself a multiple of 64, so rounding cannot pass it. Zero or less gives
  // empty blocks.
  keyLength_ = bits > 0 ? (bits + 63) / 64 * 64 / 8 : 0;
  SetBlockSizes(keyLength_ / 2, keyLength_);
  const int32_t words = keyLength_ / 4;
  e_.Resize(words);
  d_.Resize(words);
  n_.Resize(words);
}

void MRSAStream::EncodeBlock(const uint8_t* plain, uint8_t* encoded) {
  const int32_t words = keyLength_ / 4;
  MakeZero(plainValue_, words);
  // Only the lower half of the words is filled, which keeps the value below any modulus whose
  // upper half is not zero.
  for (int32_t i = 0; i < keyLength_ / 8; ++i) plainValue_.words[i] = LoadLittleEndian(plain + 4 * i);
  MakeZero(cipherValue_, words);
  BigModExp(cipherValue_, plainValue_, e_, n_);
  for (int32_t i = 0; i < words; ++i) StoreLittleEndian(encoded + 4 * i, cipherValue_.words[i]);
}

void MRSAStream::DecodeBlock(const uint8_t* encoded, uint8_t* plain) {
  const int32_t words = keyLength_ / 4;
  MakeZero(cipherValue_, words);
  for (int32_t i = 0; i < words; ++i) cipherValue_.words[i] = LoadLittleEndian(encoded + 4 * i);
  MakeZero(plainValue_, words);
  BigModExp(plainValue_, cipherValue_, d_, n_);
  // The upper half is dropped, as EncodeBlock left it zero; this holds only when d_ and n_ match
  // the encoding key.
  for (int32_t i = 0; i < keyLength_ / 8; ++i) StoreLittleEndian(plain + 4 * i, plainValue_.words[i]);
}

void MRSAStream::WriteKey(MStream& stream, bool privateKey) {
  const int32_t words = keyLength_ / 4;
  WriteWords(stream, n_, words);
  WriteWords(stream, privateKey ? d_ : e_, words);
}

// The key length is not in the data, so SetKeyLength must have been called with the writer's
// length. The exponent that is not read keeps its value.
void MRSAStream::ReadKey(MStream& stream, bool privateKey) {
  const int32_t words = keyLength_ / 4;
  ReadWords(stream, n_, words);
  ReadWords(stream, privateKey ? d_ : e_, words);
}

void MRSAStream::GenerateKey(bool randomExponent) {
  const int32_t words = keyLength_ / 4;
  const int32_t half = (keyLength_ / 2 + 3) / 4;
  MBigInteger p;
  MBigInteger q;
  for (;;) {
    MakeZero(p, half);
    BigRandomPrime(p, 50);
    // The primes must differ, since (p - 1) * (q - 1) is the right phi only for two distinct
    // primes.
    do {
      MakeZero(q, half);
      BigRandomPrime(q, 50);
    } while (SameValue(p, q));
    // A prime that grew by a carry would make the modulus too long.
    if (p.count != half || q.count != half) continue;

    MBigInteger n;
    MakeZero(n, 2 * half);
    BigMultiply(n.words, p.words, q.words, half);
    MBigInteger p1 = p;
    MBigInteger q1 = q;
    p1.words[0] &= ~1u;  // odd primes: minus one clears bit 0
    q1.words[0] &= ~1u;
    MBigInteger phi;
    MakeZero(phi, 2 * half);
    BigMultiply(phi.words, p1.words, q1.words, half);

    MBigInteger e;
    if (randomExponent) {
      MakeZero(e, words);
      BigRandomPrime(e, words + 50);
    } else {
      MakeZero(e, words);
      e.words[0] = 0x10001u;
    }
    // The arithmetic below takes one length for both operands, so both are brought to the longer
    // one.
    const int32_t size = e.count > phi.count ? e.count : phi.count;
    e.Resize(size);
    phi.Resize(size);
    MBigInteger d;
    MakeZero(d, size);
    BigModInverse(d.words, e.words, phi.words, size);

    // (e * d - 1) mod phi must be 0.
    std::vector<uint32_t> product(2 * static_cast<size_t>(size));
    // An inverse exists only if e and phi share no factor, so the result is tested. With e = 3,
    // phi = 40 and d = 27 the product is 81, and 80 leaves no remainder.
    BigMultiply(product.data(), e.words, d.words, size);
    for (uint32_t& word : product) {
      // Subtracts one with borrow: a zero word wraps to 0xFFFFFFFF and the loop goes on, a nonzero
      // word ends it. {0, 1} becomes {0xFFFFFFFF, 0}.
      if (word-- != 0) break;
    }
    std::vector<uint32_t> quotient(product.size());
    std::vector<uint32_t> remainder(product.size() + 1);
    BigDivide(quotient.data(), remainder.data(), product.data(), 2 * size, phi.words, size);
    bool inverse = true;
    for (uint32_t word : remainder) inverse = inverse && word == 0;
    // Starts over with new primes; the stored key is replaced only after a pair has passed.
    if (!inverse) continue;
    n_ = n;
    e_ = e;
    d_ = d;
    n_.Resize(words);
    e_.Resize(words);
    d_.Resize(words);
    return;
  }
}
