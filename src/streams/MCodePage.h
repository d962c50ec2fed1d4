#pragma once
// The single-byte character sets: their names, the characters of the bytes
// 0x80 to 0xFF (below 0x80 every set is ASCII), and the one codec class that
// serves them all.

#include "streams/MEncoding.h"

#include <cstdint>
#include <mutex>

namespace MEncoding {

struct CodePage {
  // Up to seven names, the first being the set's own; the list ends at the
  // first null slot.
  const char* names[7];
  // Characters of the bytes 0x80..0xFF; U+FFFD where the set assigns none.
  char16_t table[128];
};

constexpr int kCodePageCount = 28;

// All code pages in registry order (KOI8-R first, HP Roman-8 last).
const CodePage* GetCodePages();

class TableCodec final : public Codec {
 public:
  explicit TableCodec(const CodePage* page = nullptr) : page_(page) {}

  MString GetName() const override;  // the code page's first name
  MString Decode(const MSharedBuffer& bytes) const override;
  // Characters the page does not hold are left out.
  MSharedBuffer* Encode(const MString& text, bool terminator) const override;
  bool ReadText(CodecBuffer& input, MString& line) const override;
  void WriteText(CodecBuffer& output, const MString& text) const override;
  using Codec::Decode;

  void Bind(const CodePage* page) { page_ = page; }
  const CodePage* GetCodePage() const { return page_; }
  // The byte of a character, or -1 when the page does not hold it.
  int32_t EncodeUnit(char16_t unit) const;

 private:
  struct ReverseEntry {
    char16_t character;
    uint8_t byte;
  };
  void BuildReverseIndex() const;

  const CodePage* page_;
  // Built on the first encoding; the once flag makes that safe when two
  // threads encode with a fresh page at the same time.
  mutable std::once_flag reverseBuilt_;
  mutable ReverseEntry reverse_[128] = {};
};

// The codec of a code page by any of its names (A-Z case and accents
// ignored), or null.
const Codec* FindCodePageCodec(const MString& name);

}  // namespace MEncoding
