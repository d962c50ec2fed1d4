#pragma once
// Encrypting streams over the block-buffering stream: Blowfish with 8-byte
// blocks chained in CBC mode, and RSA with plain blocks of half the key
// length and cipher blocks of the full key length. Their base adds the key
// services.
//
// Threads: a cipher stream belongs to one thread at a time; key generation
// can take long and blocks the caller.

#include "foundation/MString.h"
#include "streams/MBigInteger.h"
#include "streams/MBufferingStream.h"

#include <cstdint>

class MCryptoStream : public MBufferingStream {
 public:
  explicit MCryptoStream(MStream* inner = nullptr) : MBufferingStream(inner) {}

  virtual void SetKeyLength(int32_t bits);
  virtual void GenerateKey(bool randomExponent) = 0;
  virtual void WriteKey(MStream& stream, bool privateKey) = 0;
  virtual void ReadKey(MStream& stream, bool privateKey) = 0;
  virtual void SetKeyText(const MString& text);

  // ReadKey from a byte block the caller keeps.
  void LoadKey(const uint8_t* bytes, int32_t length, bool privateKey);
};

// Blowfish, 16 rounds, with a 56-byte key (shorter keys are zero-padded).
// Each 8-byte block is two little-endian 32-bit halves.
class MBlowfishStream : public MCryptoStream {
 public:
  static constexpr int32_t kKeySize = 56;

  // Set up with 8-byte blocks, CBC chaining and the all-zero key.
  explicit MBlowfishStream(MStream* inner = nullptr);

  void EncodeBlock(const uint8_t* plain, uint8_t* encoded) override;
  void DecodeBlock(const uint8_t* encoded, uint8_t* plain) override;
  void GenerateKey(bool randomExponent) override;
  void WriteKey(MStream& stream, bool privateKey) override;
  // Reads 56 key bytes; a stream that ends sooner throws code 256 "Could
  // not read required data from stream." and leaves the key as it was.
  void ReadKey(MStream& stream, bool privateKey) override;
  // Key byte i is the low 8 bits of character i.
  void SetKeyText(const MString& text) override;

  const uint8_t* GetKey() const { return key_; }

 private:
  void ScheduleKey();
  uint32_t Round(uint32_t x) const;
  void Encrypt(uint32_t& left, uint32_t& right) const;
  void Decrypt(uint32_t& left, uint32_t& right) const;

  uint8_t key_[kKeySize] = {};
  uint32_t p_[18] = {};
  uint32_t s_[4][256] = {};
};

// RSA over MBigInteger; keys up to 6,464 bits.
class MRSAStream : public MCryptoStream {
 public:
  static constexpr int32_t kMaxKeyBits = 32 * kBigIntegerMaxWords;

  explicit MRSAStream(MStream* inner = nullptr) : MCryptoStream(inner) {}

  // Bits rounded up to a multiple of 64; throws code 0 above kMaxKeyBits.
  void SetKeyLength(int32_t bits) override;
  void EncodeBlock(const uint8_t* plain, uint8_t* encoded) override;
  void DecodeBlock(const uint8_t* encoded, uint8_t* plain) override;
  void GenerateKey(bool randomExponent) override;
  // n, then d (private) or e; each word 4 little-endian bytes, least
  // significant word first.
  void WriteKey(MStream& stream, bool privateKey) override;
  void ReadKey(MStream& stream, bool privateKey) override;

  int32_t GetKeyLength() const { return keyLength_; }  // bytes
  const MBigInteger& GetPublicExponent() const { return e_; }
  const MBigInteger& GetPrivateExponent() const { return d_; }
  const MBigInteger& GetModulus() const { return n_; }

 private:
  int32_t keyLength_ = 0;
  MBigInteger e_;
  MBigInteger d_;
  MBigInteger n_;
  MBigInteger plainValue_;
  MBigInteger cipherValue_;
};
