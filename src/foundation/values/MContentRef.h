#pragma once
// What a control shows, as far as values create it: a shared, copy-on-write
// content block whose data holds a text and its drawing flags. Values hand
// out new contents (one reference, owned by the caller) for their texts;
// the controls read them and add their own kinds of content (colour, font,
// image, mark-up) to MContentData.
//
// Threads: one MContentRef must not be used by two threads at once; copies
// held by different threads are independent (the count is atomic).

#include "foundation/MString.h"

#include <atomic>
#include <cstdint>

class MContentData {
 public:
  MContentData() = default;

  // Shows `text`; the content becomes a text content.
  void SetText(const MString& text) {
    text_ = text;
    isText_ = true;
  }
  const MString& GetText() const noexcept { return text_; }
  bool IsTextContent() const noexcept { return isText_; }

  uint8_t textFlags = 0;  // text-drawing flags
  uint8_t alignment = 5;

 private:
  MString text_;
  bool isText_ = false;
};

class MContentRef {
 public:
  // A null reference: no content.
  MContentRef() noexcept = default;
  MContentRef(const MContentRef& other) noexcept;
  MContentRef(MContentRef&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
  MContentRef& operator=(const MContentRef& other) noexcept;
  MContentRef& operator=(MContentRef&& other) noexcept;
  ~MContentRef() { Release(); }

  // A new content (one reference) showing `text` with the drawing flags.
  static MContentRef FromText(const MString& text, uint8_t textFlags);

  bool IsNull() const noexcept { return block_ == nullptr; }
  // Must not be called on a null reference.
  const MContentData& GetData() const noexcept { return block_->data; }
  // The data for writing: a shared block is first replaced by a private copy.
  MContentData& GetWritableData();
  // Holders of the block (0 for a null reference); for checks.
  int32_t GetRefCount() const noexcept;

  // Drops this reference; the last one destroys the content.
  void Release() noexcept;

 private:
  struct Block {
    std::atomic<int32_t> refs{1};
    MContentData data;
  };
  explicit MContentRef(Block* block) noexcept : block_(block) {}

  Block* block_ = nullptr;
};
