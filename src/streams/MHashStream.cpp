/*
 * Computes MD5 and RIPEMD-160 digests as streams. Bytes written are gathered into 64-byte blocks,
 * and each full block is mixed into the running state at once, so the input is never held whole.
 * The base class buffers for RIPEMD-160 through ProcessBlock, while MD5 does its own buffering in
 * Write. Finalize adds the padding and the message length, and must run once after the last Write
 * and before the digest is read. Reset must come before another message, because Finalize leaves
 * the finished state in place.
 */
#include "streams/MHashStream.h"

#include "foundation/MException.h"
#include "foundation/MSharedBuffer.h"
#include "streams/MMemoryStream.h"

#include <cstring>

namespace {

// n must be 1 to 31, since a shift by 32 is undefined for a 32-bit value; the shift tables and the
// fixed 10 keep to that.
inline uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Assembled byte by byte, so neither the alignment of p nor the byte order of the machine matters.
inline uint32_t LoadLittleEndian(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// The local array holds 20 bytes, so count may be at most 5. Low byte first: 0x67452301 goes out
// as 01 23 45 67.
void WriteWordsLittleEndian(MStream& stream, const uint32_t* words, int32_t count) {
  uint8_t bytes[20];
  for (int32_t i = 0; i < count; ++i) {
    for (int b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<uint8_t>(words[i] >> (8 * b));
  }
  stream.Write(bytes, 4 * count);
}

// RIPEMD-160 starts from all five words, MD5 from the first four.
constexpr uint32_t kInitialState[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};

// MD5: the sine table and the shifts of the four rounds.
constexpr uint32_t kMD5Table[64] = {
    0xD76AA478, 0xE8C7B756, 0x242070DB, 0xC1BDCEEE, 0xF57C0FAF, 0x4787C62A, 0xA8304613, 0xFD469501,
    0x698098D8, 0x8B44F7AF, 0xFFFF5BB1, 0x895CD7BE, 0x6B901122, 0xFD987193, 0xA679438E, 0x49B40821,
    0xF61E2562, 0xC040B340, 0x265E5A51, 0xE9B6C7AA, 0xD62F105D, 0x02441453, 0xD8A1E681, 0xE7D3FBC8,
    0x21E1CDE6, 0xC33707D6, 0xF4D50D87, 0x455A14ED, 0xA9E3E905, 0xFCEFA3F8, 0x676F02D9, 0x8D2A4C8A,
    0xFFFA3942, 0x8771F681, 0x6D9D6122, 0xFDE5380C, 0xA4BEEA44, 0x4BDECFA9, 0xF6BB4B60, 0xBEBFBC70,
    0x289B7EC6, 0xEAA127FA, 0xD4EF3085, 0x04881D05, 0xD9D4D039, 0xE6DB99E5, 0x1FA27CF8, 0xC4AC5665,
    0xF4292244, 0x432AFF97, 0xAB9423A7, 0xFC93A039, 0x655B59C3, 0x8F0CCC92, 0xFFEFF47D, 0x85845DD1,
    0x6FA87E4F, 0xFE2CE6E0, 0xA3014314, 0x4E0811A1, 0xF7537E82, 0xBD3AF235, 0x2AD7D2BB, 0xEB86D391,
};
// The row is the round, the column the step modulo 4.
constexpr int kMD5Shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// RIPEMD-160: word orders, shifts and constants of the left and right lines.
constexpr uint8_t kLeftWords[80] = {
    0,  1, 2,  3,  4, 5,  6,  7,  8, 9, 10, 11, 12, 13, 14, 15, 7, 4,  13, 1, 10, 6, 15, 3,  12, 0,  9,
    5,  2, 14, 11, 8, 3,  10, 14, 4, 9, 15, 8,  1,  2,  7,  0,  6, 13, 11, 5, 12, 1, 9,  11, 10, 0,  8,
    12, 4, 13, 3,  7, 15, 14, 5,  6, 2, 4,  0,  5,  9,  7,  12, 2, 10, 14, 1, 3,  8, 11, 6,  15, 13,
};
constexpr uint8_t kRightWords[80] = {
    5,  14, 7, 0,  9, 2,  11, 4, 13, 6,  15, 8,  1,  10, 3, 12, 6, 11, 3, 7, 0,  13, 5, 10, 14, 15, 8,
    12, 4,  9, 1,  2, 15, 5,  1, 3,  7,  14, 6,  9,  11, 8, 12, 2, 10, 0, 4, 13, 8,  6, 4,  1,  3,  11,
    15, 0,  5, 12, 2, 13, 9,  7, 10, 14, 12, 15, 10, 4,  1, 5,  8, 7,  6, 2, 13, 14, 0, 3,  9,  11,
};
constexpr uint8_t kLeftShifts[80] = {
    11, 14, 15, 12, 5,  8,  7,  9, 11, 13, 14, 15, 6,  7,  9, 8,  7,  6,  8,  13, 11, 9,  7,  15, 7,  12, 15,
    9,  11, 7,  13, 12, 11, 13, 6, 7,  14, 9,  13, 15, 14, 8, 13, 6,  5,  12, 7,  5,  11, 12, 14, 15, 14, 15,
    9,  8,  9,  14, 5,  6,  8,  6, 5,  12, 9,  15, 5,  11, 6, 8,  13, 12, 5,  12, 13, 14, 11, 8,  5,  6,
};
constexpr uint8_t kRightShifts[80] = {
    8, 9,  9,  11, 13, 15, 15, 5,  7,  7, 8, 11, 14, 14, 12, 6, 9,  13, 15, 7,  12, 8,  9,  11, 7,  7,  12,
    7, 6,  15, 13, 11, 9,  7,  15, 11, 8, 6, 6,  14, 12, 13, 5, 14, 13, 13, 7,  5,  15, 5,  8,  11, 14, 14,
    6, 14, 6,  9,  12, 9,  12, 5,  15, 8, 8, 5,  12, 9,  12, 5, 14, 6,  8,  13, 6,  5,  15, 13, 11, 11,
};
constexpr uint32_t kLeftConstants[5] = {0x00000000u, 0x5A827999u, 0x6ED9EBA1u, 0x8F1BBCDCu, 0xA953FD4Eu};
constexpr uint32_t kRightConstants[5] = {0x50A28BE6u, 0x5C4DD124u, 0x6D703EF3u, 0x7A6D76E9u, 0x00000000u};

// The left line passes its round number, the right line passes 4 - round, so both take the same
// five functions in opposite order.
inline uint32_t RipemdFunction(int round, uint32_t x, uint32_t y, uint32_t z) {
  switch (round) {
    case 0:
      return x ^ y ^ z;
    case 1:
      return (x & y) | (~x & z);
    case 2:
      return (x | ~y) ^ z;
    case 3:
      return (x & z) | (y & ~z);
    default:
      return x ^ (y | ~z);
  }
}

}  // namespace

// --- MHashStream ---------------------------------------------------------------

MHashStream::MHashStream(int32_t blockSize) : blockSize_(blockSize) {
  // With size 0, which MMD5Stream passes, no block is allocated; that class overrides Write and
  // uses its own buffer.
  if (blockSize_ > 0) {
    block_ = new uint8_t[static_cast<size_t>(blockSize_)]();
  }
}

MHashStream::~MHashStream() { delete[] block_; }

void MHashStream::Write(const uint8_t* data, int32_t count) {
  if (blockSize_ < 1) {
    ThrowStreamError("Cryptographic hash stream has not been initialized.", MException::CodeGeneral);
  }
  // A block is processed as soon as it is full, so buffered_ is below blockSize_ on return. With
  // 60 of 64 bytes waiting, a write of 10 completes the block with 4 and keeps 6.
  while (count > 0 && count >= blockSize_ - buffered_) {
    const int32_t piece = blockSize_ - buffered_;
    std::memcpy(block_ + buffered_, data, static_cast<size_t>(piece));
    ProcessBlock(block_);
    buffered_ = 0;
    data += piece;
    count -= piece;
  }
  if (count > 0) {
    std::memcpy(block_ + buffered_, data, static_cast<size_t>(count));
    buffered_ += count;
  }
}

void MHashStream::Reset() { buffered_ = 0; }

// Default padding: a partial block is filled up with zeros, and nothing is processed when no bytes
// wait. MRIPEMDStream and MMD5Stream replace this with padding that carries the length.
void MHashStream::Finalize() {
  if (buffered_ > 0) {
    std::memset(block_ + buffered_, 0, static_cast<size_t>(blockSize_ - buffered_));
    ProcessBlock(block_);
    buffered_ = 0;
  }
}

void MHashStream::ProcessBlock(const uint8_t*) {}

// Only formats the current state, so Finalize has to come first.
MString MHashStream::GetDigestText() {
  MMemoryStream digest;
  WriteDigest(digest);
  return MStream::ReadHexText(digest, true);
}

// --- MMD5Stream ----------------------------------------------------------------

MMD5Stream::MMD5Stream() : MHashStream(0) { Reset(); }

void MMD5Stream::Reset() {
  MHashStream::Reset();
  bitCountLow_ = 0;
  bitCountHigh_ = 0;
  std::memcpy(state_, kInitialState, sizeof(state_));
}

void MMD5Stream::Write(const uint8_t* data, int32_t count) {
  if (count <= 0) return;
  // The fill of buffer_ is derived from the bit count, so it must be read before the count grows.
  // After 70 bytes the count is 560 bits, and 560 / 8 modulo 64 gives 6.
  uint32_t at = (bitCountLow_ >> 3) & 63;
  const uint32_t bits = static_cast<uint32_t>(count) << 3;
  bitCountLow_ += bits;
  // A sum smaller than what was added means the low word wrapped.
  if (bitCountLow_ < bits) ++bitCountHigh_;
  // These are the top bits of count that the shift by 3 pushed out of the low word.
  bitCountHigh_ += static_cast<uint32_t>(count) >> 29;
  while (count > 0) {
    const int32_t room = static_cast<int32_t>(64 - at);
    const int32_t piece = count < room ? count : room;
    std::memcpy(buffer_ + at, data, static_cast<size_t>(piece));
    at += static_cast<uint32_t>(piece);
    data += piece;
    count -= piece;
    if (at == 64) {
      Transform(buffer_);
      at = 0;
    }
  }
}

// Not used by this class's Write, which calls Transform directly.
void MMD5Stream::ProcessBlock(const uint8_t*) {}

void MMD5Stream::Finalize() {
  // The length is saved first, because the padding goes through Write and would be counted too.
  uint8_t length[8];
  for (int b = 0; b < 4; ++b) {
    length[b] = static_cast<uint8_t>(bitCountLow_ >> (8 * b));
    length[4 + b] = static_cast<uint8_t>(bitCountHigh_ >> (8 * b));
  }
  const uint32_t at = (bitCountLow_ >> 3) & 63;
  // Padding ends 8 bytes short of a block boundary and is at least 1 byte long. With at = 55 it is
  // 1 byte; with at = 56 the length no longer fits, so 64 bytes run on into the next block.
  const uint32_t padding = at < 56 ? 56 - at : 120 - at;
  static const uint8_t kPadding[64] = {0x80};
  Write(kPadding, static_cast<int32_t>(padding));
  // These 8 bytes fill the block exactly, which triggers the last Transform.
  Write(length, 8);
}

void MMD5Stream::WriteDigest(MStream& stream) { WriteWordsLittleEndian(stream, state_, 4); }

void MMD5Stream::Transform(const uint8_t* block) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = LoadLittleEndian(block + 4 * i);
  uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  // Each round visits all 16 words in its own order: round 1 begins with words 1, 6, 11, 0. Sums
  // wrap modulo 2^32, as the algorithm requires.
  for (int i = 0; i < 64; ++i) {
    const int round = i / 16;
    uint32_t f;
    int word;
    switch (round) {
      case 0:
        f = (b & c) | (~b & d);
        word = i;
        break;
      case 1:
        f = (d & b) | (~d & c);
        word = (5 * i + 1) & 15;
        break;
      case 2:
        f = b ^ c ^ d;
        word = (3 * i + 5) & 15;
        break;
      default:
        f = c ^ (b | ~d);
        word = (7 * i) & 15;
        break;
    }
    const uint32_t rotated = RotateLeft(a + f + x[word] + kMD5Table[i], kMD5Shifts[round][i & 3]);
    a = d;
    d = c;
    c = b;
    b = b + rotated;
  }
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
}

// --- MRIPEMDStream -------------------------------------------------------------

MRIPEMDStream::MRIPEMDStream() : MHashStream(64) { Reset(); }

void MRIPEMDStream::Reset() {
  MHashStream::Reset();
  std::memcpy(state_, kInitialState, sizeof(state_));
  byteCountLow_ = 0;
  byteCountHigh_ = 0;
}

void MRIPEMDStream::ProcessBlock(const uint8_t* block) {
  uint32_t words[16];
  for (int i = 0; i < 16; ++i) words[i] = LoadLittleEndian(block + 4 * i);
  Compress(words);
  byteCountLow_ += 64;
  // Below 64 after adding 64 means the low word wrapped.
  if (byteCountLow_ < 64) ++byteCountHigh_;
}

void MRIPEMDStream::Finalize() {
  // ProcessBlock has counted full blocks only, so the waiting bytes are added here.
  const uint32_t rest = static_cast<uint32_t>(buffered_);
  byteCountLow_ += rest;
  if (byteCountLow_ < rest) ++byteCountHigh_;
  uint32_t words[16] = {};
  for (uint32_t i = 0; i < rest; ++i) words[i >> 2] |= static_cast<uint32_t>(block_[i]) << (8 * (i & 3));
  // The end marker 0x80 goes right behind the last byte: with 3 bytes waiting it becomes the top
  // byte of words[0]. Since rest is at most 63, the index stays within the 16 words.
  words[rest >> 2] |= 0x80u << (8 * (rest & 3));
  // From 56 bytes on, the marker reaches into the two words kept for the length, so this block is
  // compressed as it is and the length goes into a fresh zero block.
  if (rest > 55) {
    Compress(words);
    std::memset(words, 0, sizeof(words));
  }
  // Byte count to bit count: times 8, with the three bits lost from the low word carried into the
  // high one.
  words[14] = byteCountLow_ << 3;
  words[15] = (byteCountLow_ >> 29) | (byteCountHigh_ << 3);
  Compress(words);
  buffered_ = 0;
}

void MRIPEMDStream::WriteDigest(MStream& stream) { WriteWordsLittleEndian(stream, state_, 5); }

void MRIPEMDStream::Compress(const uint32_t* x) {
  uint32_t al = state_[0], bl = state_[1], cl = state_[2], dl = state_[3], el = state_[4];
  // Both lines start from the same state and run independently until they are combined after the
  // loop.
  uint32_t ar = al, br = bl, cr = cl, dr = dl, er = el;
  for (int j = 0; j < 80; ++j) {
    const int round = j / 16;
    uint32_t t =
        RotateLeft(al + RipemdFunction(round, bl, cl, dl) + x[kLeftWords[j]] + kLeftConstants[round], kLeftShifts[j]) +
        el;
    al = el;
    el = dl;
    dl = RotateLeft(cl, 10);
    cl = bl;
    bl = t;
    t = RotateLeft(ar + RipemdFunction(4 - round, br, cr, dr) + x[kRightWords[j]] + kRightConstants[round],
                   kRightShifts[j]) +
        er;
    ar = er;
    er = dr;
    dr = RotateLeft(cr, 10);
    cr = br;
    br = t;
  }
  // Each new word mixes an old state word with one from each line, shifted by one place. The first
  // sum waits in t because state_[0] is still needed for state_[4].
  const uint32_t t = state_[1] + cl + dr;
  state_[1] = state_[2] + dl + er;
  state_[2] = state_[3] + el + ar;
  state_[3] = state_[4] + al + br;
  state_[4] = state_[0] + bl + cr;
  state_[0] = t;
}

// --- texts -----------------------------------------------------------------------

MString MD5TextDigest(const MString& text) {
  MMD5Stream md5;
  // The buffer is released on both paths, also when Write throws. A null or empty buffer gives the
  // digest of zero bytes.
  MSharedBuffer* bytes = text.ToCharBuffer(false);
  if (bytes != nullptr) {
    try {
      if (bytes->GetSize() > 0) md5.Write(bytes->GetData(), static_cast<int32_t>(bytes->GetSize()));
    } catch (...) {
      bytes->Release();
      throw;
    }
    bytes->Release();
  }
  md5.Finalize();
  return md5.GetDigestText();
}
