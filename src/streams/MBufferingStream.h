#pragma once
// A stream of fixed-size blocks for a block transform: written bytes are
// gathered into plain blocks, each full block is encoded by the subclass and
// written to the inner stream; reading decodes blocks from the inner stream.
// A replaceable processor handles each block before and after the
// transform: the plain one pads the last block with zeros, the CBC one
// chains blocks in cipher-block-chaining mode.
//
// Threads: one thread uses a buffering stream at a time; a stream is used
// for one direction only.

#include "streams/MStream.h"

#include <cstdint>

class MBufferingStream : public MStream {
 public:
  class BlockModificationProcessor {
   public:
    BlockModificationProcessor() = default;
    virtual ~BlockModificationProcessor();
    BlockModificationProcessor(const BlockModificationProcessor&) = delete;
    BlockModificationProcessor& operator=(const BlockModificationProcessor&) = delete;

    virtual void SetBlockSizes(int32_t plainSize, int32_t encodedSize);
    // Before encoding count plain bytes of block (a full block or the last
    // piece): true to transform the block, false to write *count bytes of
    // the block as they are.
    virtual bool PrepareEncode(uint8_t* block, int32_t* count);
    // After encoding; returns the bytes of the encoded block to write.
    virtual int32_t FinishEncode(uint8_t* encodedBlock);
    // Before decoding count bytes read: true to transform them, false to
    // hand out *count bytes of block as they are.
    virtual bool PrepareDecode(uint8_t* block, int32_t* count);
    // After decoding; returns the bytes of the plain block to hand out.
    virtual int32_t FinishDecode(uint8_t* plainBlock);

    int32_t GetPlainSize() const { return plainSize_; }
    int32_t GetEncodedSize() const { return encodedSize_; }

   protected:
    int32_t plainSize_ = 0;
    int32_t encodedSize_ = 0;
  };

  // Cipher-block chaining from an all-zero vector over the first
  // min(plain, encoded) bytes of each block; a final piece shorter than a
  // block is XORed with the previous plain block and not transformed.
  class CBCBlockModification : public BlockModificationProcessor {
   public:
    ~CBCBlockModification() override;

    void SetBlockSizes(int32_t plainSize, int32_t encodedSize) override;
    bool PrepareEncode(uint8_t* block, int32_t* count) override;
    int32_t FinishEncode(uint8_t* encodedBlock) override;
    bool PrepareDecode(uint8_t* block, int32_t* count) override;
    int32_t FinishDecode(uint8_t* plainBlock) override;

   private:
    int32_t chainSize_ = 0;
    uint8_t* registerA_ = nullptr;
    uint8_t* registerB_ = nullptr;
    int32_t lastCount_ = 0;
  };

  explicit MBufferingStream(MStream* inner = nullptr);
  // Pending written bytes are not written: writers call Finish.
  ~MBufferingStream() override;
  MBufferingStream(const MBufferingStream&) = delete;
  MBufferingStream& operator=(const MBufferingStream&) = delete;

  // Both throw code 258 "Buffering stream has not been initialized." until
  // both block sizes are set.
  void Write(const uint8_t* data, int32_t count) override;
  int32_t Read(uint8_t* buffer, int32_t count) override;
  bool IsOpen() override { return true; }

  // Writes the last, partial block.
  virtual void Finish();
  virtual void EncodeBlock(const uint8_t* plain, uint8_t* encoded) = 0;
  virtual void DecodeBlock(const uint8_t* encoded, uint8_t* plain) = 0;

  // Takes ownership of processor (null: a plain one), deleting the old one.
  void SetBlockModification(BlockModificationProcessor* processor);
  BlockModificationProcessor* GetBlockModification() const { return processor_; }
  // Reallocates both blocks and restarts both directions and the chain.
  void SetBlockSizes(int32_t plainSize, int32_t encodedSize);
  int32_t GetPlainSize() const { return plainSize_; }
  int32_t GetEncodedSize() const { return encodedSize_; }

  MStream* GetInner() const { return inner_; }
  void SetInner(MStream* inner) { inner_ = inner; }

 private:
  void CheckSetUp() const;
  void EmitBlock(int32_t count);

  MStream* inner_;
  uint8_t* plain_ = nullptr;
  int32_t plainSize_ = 0;
  uint8_t* encoded_ = nullptr;
  int32_t encodedSize_ = 0;
  int32_t plainCount_ = 0;      // writing: bytes gathered; reading: bytes handed out
  int32_t rawCount_ = 0;        // reading: bytes of the untransformed piece handed out
  int32_t plainAvailable_ = 0;  // reading: bytes of the last decoded block
  int32_t rawAvailable_ = 0;    // reading: bytes of the last untransformed piece
  BlockModificationProcessor* processor_ = nullptr;
};
