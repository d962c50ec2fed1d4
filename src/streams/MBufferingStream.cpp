/*
 * Collects bytes into fixed-size blocks, passes them through a block processor and the EncodeBlock
 * and DecodeBlock steps, and exchanges the results with an inner stream. The processor's Prepare
 * call decides whether a block is coded or passed on raw, and its Finish call adjusts the result
 * and gives its size. SetBlockSizes has to come before any reading or writing, and Finish after
 * the last Write. Both directions share the blocks, plainCount_ and the processor's state, so a
 * stream handles one direction at a time.
 */
#include "streams/MBufferingStream.h"

#include "foundation/MException.h"

#include <cstring>

namespace {

uint8_t* NewZeroBlock(int32_t size) { return size > 0 ? new uint8_t[static_cast<size_t>(size)]() : nullptr; }

int32_t Smaller(int32_t a, int32_t b) { return a < b ? a : b; }

}  // namespace

// --- processors ----------------------------------------------------------------

MBufferingStream::BlockModificationProcessor::~BlockModificationProcessor() = default;

void MBufferingStream::BlockModificationProcessor::SetBlockSizes(int32_t plainSize, int32_t encodedSize) {
  plainSize_ = plainSize;
  encodedSize_ = encodedSize;
}

// Fills a short last block with zeros and has it coded like a full one: 3 bytes in a block of 8
// get five zeros. The count is left alone, so the original length is not recorded here.
bool MBufferingStream::BlockModificationProcessor::PrepareEncode(uint8_t* block, int32_t* count) {
  if (*count < plainSize_) {
    std::memset(block + *count, 0, static_cast<size_t>(plainSize_ - *count));
  }
  return true;
}

int32_t MBufferingStream::BlockModificationProcessor::FinishEncode(uint8_t*) { return encodedSize_; }

bool MBufferingStream::BlockModificationProcessor::PrepareDecode(uint8_t*, int32_t*) { return true; }

int32_t MBufferingStream::BlockModificationProcessor::FinishDecode(uint8_t*) { return plainSize_; }

MBufferingStream::CBCBlockModification::~CBCBlockModification() {
  delete[] registerA_;
  delete[] registerB_;
}

void MBufferingStream::CBCBlockModification::SetBlockSizes(int32_t plainSize, int32_t encodedSize) {
  BlockModificationProcessor::SetBlockSizes(plainSize, encodedSize);
  // The registers are combined with plain and encoded blocks alike, so they must not be longer
  // than the smaller one.
  chainSize_ = Smaller(plainSize, encodedSize);
  delete[] registerA_;
  delete[] registerB_;
  // New zero registers restart the chain, so both sides have to set their sizes at the same point
  // in the data.
  registerA_ = NewZeroBlock(chainSize_);
  registerB_ = NewZeroBlock(chainSize_);
  lastCount_ = 0;
}

bool MBufferingStream::CBCBlockModification::PrepareEncode(uint8_t* block, int32_t* count) {
  lastCount_ = *count;
  if (*count >= plainSize_) {
    // Keeps the plain block before it is mixed with the previous encoded one; a short tail is
    // masked with it.
    std::memcpy(registerA_, block, static_cast<size_t>(chainSize_));
    for (int32_t i = 0; i < chainSize_; ++i) block[i] ^= registerB_[i];
    return true;
  }
  const int32_t n = Smaller(*count, chainSize_);
  for (int32_t i = 0; i < n; ++i) block[i] ^= registerA_[i];
  // False makes EmitBlock write the tail without coding it, so it keeps its length.
  return false;
}

int32_t MBufferingStream::CBCBlockModification::FinishEncode(uint8_t* encodedBlock) {
  std::memcpy(registerB_, encodedBlock, static_cast<size_t>(chainSize_));
  return encodedSize_;
}

bool MBufferingStream::CBCBlockModification::PrepareDecode(uint8_t* block, int32_t* count) {
  lastCount_ = *count;
  if (*count >= encodedSize_) {
    // DecodeBlock writes elsewhere, but the encoded block is still needed afterwards as the chain
    // value for the next block.
    std::memcpy(registerA_, block, static_cast<size_t>(chainSize_));
    return true;
  }
  const int32_t n = Smaller(*count, chainSize_);
  // At this point registerA_ holds the last decoded plain block, the same mask the encoding side
  // used.
  for (int32_t i = 0; i < n; ++i) block[i] ^= registerA_[i];
  return false;
}

int32_t MBufferingStream::CBCBlockModification::FinishDecode(uint8_t* plainBlock) {
  // The order matters: registerB_ must undo the mixing before it takes over the encoded block, and
  // registerA_ must give that up before it receives the plain byte.
  for (int32_t i = 0; i < chainSize_; ++i) {
    plainBlock[i] ^= registerB_[i];
    registerB_[i] = registerA_[i];
    registerA_[i] = plainBlock[i];
  }
  return plainSize_;
}

// --- MBufferingStream --------------------------------------------------------------

MBufferingStream::MBufferingStream(MStream* inner) : inner_(inner) {}

// The inner stream is not deleted, and bytes still waiting in the plain block are not written.
MBufferingStream::~MBufferingStream() {
  delete processor_;
  delete[] plain_;
  delete[] encoded_;
}

// Takes ownership of the processor. Null selects the default one, so processor_ is not null
// afterwards.
void MBufferingStream::SetBlockModification(BlockModificationProcessor* processor) {
  delete processor_;
  processor_ = processor != nullptr ? processor : new BlockModificationProcessor();
  // If the sizes came first, the new processor still has to learn them.
  if (plainSize_ > 0 && encodedSize_ > 0) {
    processor_->SetBlockSizes(plainSize_, encodedSize_);
  }
}

void MBufferingStream::SetBlockSizes(int32_t plainSize, int32_t encodedSize) {
  uint8_t* plain = NewZeroBlock(plainSize);
  uint8_t* encoded = NewZeroBlock(encodedSize);
  delete[] plain_;
  delete[] encoded_;
  plain_ = plain;
  encoded_ = encoded;
  plainSize_ = plainSize > 0 ? plainSize : 0;
  encodedSize_ = encodedSize > 0 ? encodedSize : 0;
  // Bytes not yet written or handed out are dropped along with the old blocks.
  plainCount_ = 0;
  rawCount_ = 0;
  plainAvailable_ = 0;
  rawAvailable_ = 0;
  if (processor_ == nullptr) {
    processor_ = new BlockModificationProcessor();
  }
  processor_->SetBlockSizes(plainSize_, encodedSize_);
}

void MBufferingStream::CheckSetUp() const {
  if (plainSize_ < 1 || encodedSize_ < 1) {
    ThrowStreamError("Buffering stream has not been initialized.", MException::CodeStreamNotSetUp);
  }
  if (inner_ == nullptr) {
    ThrowStreamError("Buffering stream has no inner stream.", MException::CodeStreamNotSetUp);
  }
}

// Encodes (or passes on) the first count bytes of the plain block and
// writes the result to the inner stream.
void MBufferingStream::EmitBlock(int32_t count) {
  int32_t n = count;
  if (processor_->PrepareEncode(plain_, &n)) {
    EncodeBlock(plain_, encoded_);
    const int32_t size = processor_->FinishEncode(encoded_);
    inner_->Write(encoded_, size);
  } else if (n > 0) {
    inner_->Write(plain_, n);
  }
}

void MBufferingStream::Write(const uint8_t* data, int32_t count) {
  CheckSetUp();
  // A block is sent as soon as it is full. With blocks of 8, 5 bytes waiting and 12 arriving, 3
  // complete the first block, 8 make a second and 1 stays behind.
  while (count > 0 && count >= plainSize_ - plainCount_) {
    const int32_t room = plainSize_ - plainCount_;
    std::memcpy(plain_ + plainCount_, data, static_cast<size_t>(room));
    EmitBlock(plainSize_);
    data += room;
    count -= room;
    plainCount_ = 0;
  }
  if (count > 0) {
    std::memcpy(plain_ + plainCount_, data, static_cast<size_t>(count));
    plainCount_ += count;
  }
}

void MBufferingStream::Finish() {
  CheckSetUp();
  // Write leaves less than a full block behind, so this is always a short one, and nothing is sent
  // when no bytes wait.
  if (plainCount_ >= 1) {
    EmitBlock(plainCount_);
  }
  plainCount_ = 0;
  rawCount_ = 0;
}

int32_t MBufferingStream::Read(uint8_t* buffer, int32_t count) {
  CheckSetUp();
  if (count < 1) {
    return 0;
  }
  int32_t delivered = 0;
  auto handOut = [&](const uint8_t* source, int32_t available, int32_t& taken) {
    const int32_t n = Smaller(available - taken, count - delivered);
    if (n > 0) {
      std::memcpy(buffer + delivered, source + taken, static_cast<size_t>(n));
      taken += n;
      delivered += n;
    }
  };
  // First hands out what an earlier call left over. The counters are reset together for each new
  // piece, so at most one of the two blocks has bytes left.
  handOut(plain_, plainAvailable_, plainCount_);
  handOut(encoded_, rawAvailable_, rawCount_);
  while (delivered < count) {
    const int32_t got = inner_->Read(encoded_, encodedSize_);
    if (got <= 0) {
      break;
    }
    int32_t n = got;
    plainCount_ = rawCount_ = plainAvailable_ = rawAvailable_ = 0;
    if (processor_->PrepareDecode(encoded_, &n)) {
      DecodeBlock(encoded_, plain_);
      plainAvailable_ = Smaller(processor_->FinishDecode(plain_), plainSize_);
      handOut(plain_, plainAvailable_, plainCount_);
    } else {
      // A tail that was not coded is delivered straight from the encoded block.
      rawAvailable_ = Smaller(n, encodedSize_);
      handOut(encoded_, rawAvailable_, rawCount_);
    }
    // A short piece is the last of the data.
    if (got < encodedSize_) {
      break;
    }
  }
  return delivered;
}
