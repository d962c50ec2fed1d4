#pragma once
// Hash streams: write-only streams that digest every byte written to them.
// MD5 (RFC 1321, 16 bytes) and RIPEMD-160 (20 bytes). Finalize ends the
// message; the digest is then written to another stream or read as text.
//
// Threads: a hash stream belongs to one thread at a time.

#include "foundation/MString.h"
#include "streams/MStream.h"

#include <cstdint>

class MHashStream : public MStream {
 public:
  ~MHashStream() override;
  MHashStream(const MHashStream&) = delete;
  MHashStream& operator=(const MHashStream&) = delete;

  // Gathers whole blocks for ProcessBlock; throws code 0 "Cryptographic
  // hash stream has not been initialized." with a block size below 1.
  void Write(const uint8_t* data, int32_t count) override;

  virtual void Reset();
  // Ends the message; the state then holds the digest.
  virtual void Finalize();
  virtual void WriteDigest(MStream& stream) = 0;
  virtual int32_t GetDigestSize() = 0;
  virtual void ProcessBlock(const uint8_t* block);

  // The finalised digest as upper-case hexadecimal, first byte first.
  MString GetDigestText();

 protected:
  // blockSize 0: the subclass buffers for itself.
  explicit MHashStream(int32_t blockSize);

  int32_t blockSize_;
  int32_t buffered_ = 0;
  uint8_t* block_ = nullptr;
};

class MMD5Stream : public MHashStream {
 public:
  MMD5Stream();

  void Write(const uint8_t* data, int32_t count) override;
  void Reset() override;
  void Finalize() override;
  void WriteDigest(MStream& stream) override;
  int32_t GetDigestSize() override { return 16; }
  void ProcessBlock(const uint8_t* block) override;

 private:
  void Transform(const uint8_t* block);

  uint32_t bitCountLow_ = 0;
  uint32_t bitCountHigh_ = 0;
  uint8_t buffer_[64] = {};
  uint32_t state_[4] = {};
};

class MRIPEMDStream : public MHashStream {
 public:
  MRIPEMDStream();

  void Reset() override;
  void Finalize() override;
  void WriteDigest(MStream& stream) override;
  int32_t GetDigestSize() override { return 20; }
  void ProcessBlock(const uint8_t* block) override;

 private:
  void Compress(const uint32_t* words);

  uint32_t state_[5] = {};
  uint32_t byteCountLow_ = 0;
  uint32_t byteCountHigh_ = 0;
};

// The MD5 digest of the text's 8-bit form as 32 upper-case hexadecimal digits.
MString MD5TextDigest(const MString& text);
