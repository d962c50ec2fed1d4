/*
 * Converts text to single bytes and back for a fixed set of code pages, and finds a page's codec
 * by name. One registry, built on the first lookup, binds a codec to each page and files it under
 * the page's names; callers receive pointers into that registry. Decoding indexes the page's table
 * directly, while encoding searches a reverse index that a codec builds when it first meets a
 * character from 0x80 up.
 */
#include "streams/MCodePage.h"

#include "streams/MStream.h"

#include <algorithm>
#include <vector>

namespace MEncoding {

namespace {

// Regenerate with gen_code_pages.py.
const CodePage kCodePages[kCodePageCount] = {
#include "streams/MCodePageTables.inc"
};

char16_t DecodeByte(const CodePage& page, uint8_t byte) {
  return byte < 0x80 ? static_cast<char16_t>(byte) : page.table[byte - 0x80];
}

int32_t CompareNames(const MString& a, const MString& b) {
  return MString::CompareRange(a, 0, b, 0, MString::kWholeLength);
}

// Every name of every page, in 32 buckets by the no-case hash, each sorted
// by name; built once on the first lookup.
class Registry {
 public:
  Registry() {
    for (int i = 0; i < kCodePageCount; ++i) {
      codecs_[i].Bind(&kCodePages[i]);
      for (const char* name : kCodePages[i].names) {
        if (name == nullptr) {
          break;
        }
        MString key(name);
        std::vector<Entry>& bucket = buckets_[key.HashNoCase() & 31];
        // Inserting before the first name that is not smaller keeps the bucket in the order that
        // the binary search in Find relies on.
        auto at =
            std::find_if(bucket.begin(), bucket.end(), [&](const Entry& e) { return CompareNames(e.name, key) >= 0; });
        bucket.insert(at, Entry{key, &codecs_[i]});
      }
    }
  }

  const Codec* Find(const MString& name) const {
    // Names that compare equal must also hash equal, or the search would look in the wrong bucket
    // and miss a stored name.
    const std::vector<Entry>& bucket = buckets_[name.HashNoCase() & 31];
    size_t low = 0;
    size_t high = bucket.size();
    while (low < high) {
      size_t middle = (low + high) / 2;
      int32_t order = CompareNames(bucket[middle].name, name);
      if (order == 0) {
        return bucket[middle].codec;
      }
      if (order < 0) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    return nullptr;
  }

 private:
  struct Entry {
    MString name;
    const TableCodec* codec;
  };
  // Entries hold pointers into this array, so the codecs must stay where they are; their once flag
  // rules out copying them anyway.
  TableCodec codecs_[kCodePageCount];
  std::vector<Entry> buckets_[32];
};

const Registry& GetRegistry() {
  static const Registry registry;  // thread-safe one-time build
  return registry;
}

}  // namespace

const CodePage* GetCodePages() { return kCodePages; }

const Codec* FindCodePageCodec(const MString& name) { return GetRegistry().Find(name); }

MString TableCodec::GetName() const { return page_->names[0]; }

MString TableCodec::Decode(const MSharedBuffer& bytes) const {
  const uint8_t* data = bytes.GetData();
  uint32_t size = bytes.GetSize();
  std::u16string text;
  text.reserve(size);
  for (uint32_t i = 0; i < size && data[i] != 0; ++i) {
    text.push_back(DecodeByte(*page_, data[i]));
  }
  return MString(text.data(), static_cast<int32_t>(text.size()));
}

// Where several bytes share a character, the lowest byte wins: entries are filled in byte order,
// the stable sort keeps that order, and the lower-bound search in EncodeUnit lands on the first.
void TableCodec::BuildReverseIndex() const {
  for (int b = 0x80; b <= 0xFF; ++b) {
    reverse_[b - 0x80] = ReverseEntry{page_->table[b - 0x80], static_cast<uint8_t>(b)};
  }
  std::stable_sort(std::begin(reverse_), std::end(reverse_),
                   [](const ReverseEntry& a, const ReverseEntry& b) { return a.character < b.character; });
}

int32_t TableCodec::EncodeUnit(char16_t unit) const {
  if (unit < 0x80) {
    return unit;
  }
  // The index is never rebuilt, so Bind has to come before the first lookup that gets here; ASCII
  // units return earlier and do not need it.
  std::call_once(reverseBuilt_, [this] { BuildReverseIndex(); });
  const ReverseEntry* begin = reverse_;
  const ReverseEntry* end = reverse_ + 128;
  const ReverseEntry* at =
      std::lower_bound(begin, end, unit, [](const ReverseEntry& e, char16_t c) { return e.character < c; });
  if (at != end && at->character == unit) {
    return at->byte;
  }
  return -1;
}

MSharedBuffer* TableCodec::Encode(const MString& text, bool terminator) const {
  int32_t length = text.GetLength();
  // One byte per unit is the upper bound. Five characters with one not in the page, plus a
  // terminator, take 6 bytes here, fill 5, and the buffer is cut to 5 below.
  MSharedBuffer* buffer = MSharedBuffer::Create(static_cast<uint32_t>(length) + (terminator ? 1u : 0u));
  if (buffer == nullptr) {
    ThrowStreamOutOfMemory();
  }
  uint8_t* out = buffer->GetData();
  uint32_t written = 0;
  for (int32_t i = 0; i < length; ++i) {
    int32_t byte = EncodeUnit(text.GetChar(i));
    if (byte >= 0) {
      out[written++] = static_cast<uint8_t>(byte);
    }
  }
  if (terminator) {
    out[written++] = 0;
  }
  if (written != buffer->GetSize() && !buffer->Reallocate(written)) {
    buffer->Release();
    ThrowStreamOutOfMemory();
  }
  return buffer;
}

bool TableCodec::ReadText(CodecBuffer& input, MString& line) const {
  line.Clear();
  input.lineCut = false;
  char16_t batch[64];
  int32_t count = 0;
  int64_t units = 0;
  bool any = false;
  uint8_t byte;
  while (input.NextByte(byte)) {
    if (byte == 13) {
      continue;
    }
    if (byte == 10 || byte == 0) {
      line.Append(batch, count);
      return true;
    }
    if (count == 64) {
      line.Append(batch, count);
      count = 0;
    }
    batch[count++] = DecodeByte(*page_, byte);
    any = true;
    // With a limit of 3, "abc" and LF give "abc" marked as cut; the LF stays in the input, so the
    // next call returns true with an empty line.
    if (input.lineLimit > 0 && ++units >= input.lineLimit) {
      input.lineCut = true;
      break;
    }
  }
  line.Append(batch, count);
  return any;
}

void TableCodec::WriteText(CodecBuffer& output, const MString& text) const {
  int32_t length = text.GetLength();
  for (int32_t i = 0; i < length; ++i) {
    int32_t byte = EncodeUnit(text.GetChar(i));
    if (byte >= 0) {
      output.PutByte(static_cast<uint8_t>(byte));
    }
  }
}

}  // namespace MEncoding
