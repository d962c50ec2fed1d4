/*
 * Keeps the reference count of a shared content block: copying adds one, Release subtracts one and
 * deletes the block with the last, and GetWritableData gives a holder its own block before it
 * writes.
 */
#include "foundation/values/MContentRef.h"

MContentRef::MContentRef(const MContentRef& other) noexcept : block_(other.block_) {
  if (block_) block_->refs.fetch_add(1, std::memory_order_relaxed);
}

MContentRef& MContentRef::operator=(const MContentRef& other) noexcept {
  if (block_ != other.block_) {
    MContentRef keep(other);
    Release();
    block_ = keep.block_;
    keep.block_ = nullptr;
  }
  return *this;
}

MContentRef& MContentRef::operator=(MContentRef&& other) noexcept {
  if (this != &other) {
    // If both references name the same block, its count is at least 2, so this leaves 1 and the
    // block survives to be taken over.
    Release();
    block_ = other.block_;
    other.block_ = nullptr;
  }
  return *this;
}

MContentRef MContentRef::FromText(const MString& text, uint8_t textFlags) {
  Block* block = new Block();
  block->data.SetText(text);
  block->data.textFlags = textFlags;
  return MContentRef(block);
}

MContentData& MContentRef::GetWritableData() {
  if (!block_) {
    block_ = new Block();
  } else if (block_->refs.load(std::memory_order_acquire) > 1) {
    Block* copy = new Block();
    copy->data = block_->data;
    // Given up only after the copy is made: with three holders, the old block drops to 2 and the
    // copy starts at 1.
    Release();
    block_ = copy;
  }
  return block_->data;
}

int32_t MContentRef::GetRefCount() const noexcept { return block_ ? block_->refs.load(std::memory_order_relaxed) : 0; }

void MContentRef::Release() noexcept {
  if (block_ && block_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete block_;
  block_ = nullptr;
}
