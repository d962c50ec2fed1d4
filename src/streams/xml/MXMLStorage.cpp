// The forms in which a settings tree leaves the process: files, one zlib
// stream (the host's state, packed presets), the clipboard and hex text
// inside another element.

#include "foundation/MException.h"
#include "foundation/MStringFormatter.h"
#include "streams/MMemoryStream.h"
#include "streams/MStdFileStream.h"
#include "streams/MZLibStream.h"
#include "streams/xml/MClipboard.h"
#include "streams/xml/MXMLBoundedLoad.h"
#include "streams/xml/MXMLCompactASCII.h"
#include "streams/xml/MXMLItem.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace {

constexpr int32_t kBestQuality = 100;
constexpr size_t kMostKeptText = size_t{1} << 20;

// A source without any tag is refused where a whole document is expected.
void LoadDocument(MXMLItem& item, MStream& stream) {
  if (!item.Load(stream)) throw MException(MString(), MString("The XML does not contain any elements."), 0);
}

// Refuses a source with more than maxBytes left at once: a document that
// large is nothing this system writes, and reading it whole is the cost.
void CheckRemaining(MStream& stream, int64_t start, int64_t maxBytes) {
  if (maxBytes <= 0) return;
  int64_t size = -1;
  try {
    size = stream.GetSize();
  } catch (const MException&) {
    return;  // a stream of unknown length meets the bound while it is read
  }
  if (size - start > maxBytes)
    ThrowStreamError(
        MStringFormatter::Create("Document exceeds the limit of {0} bytes.").AddArgument(maxBytes).GetResult(),
        MException::CodeDataReadWrite);
}

}  // namespace

void MXMLItem::SaveToFile(const MString& path, bool compact, const MString& encoding) const {
  MMemoryStream document;
  Save(document, compact, encoding);
  // The file is replaced only once the whole document exists.
  MStdFileStream file(path, MStdFileStream::kCreateNew);
  document.Seek(0, MStream::kFromBeginning);
  CopyStream(document, file);
  file.Close();
}

void MXMLItem::LoadFromFile(const MString& path) { LoadFileWithin(*this, path, 0); }

void LoadFileWithin(MXMLItem& item, const MString& path, int64_t maxBytes) {
  MStdFileStream file(path, MStdFileStream::kRead);
  // A file over its bound is named, so the user knows which one to look at.
  if (maxBytes > 0 && file.GetSize() > maxBytes)
    ThrowStreamError(MStringFormatter::Create("File \"{0}\" exceeds the limit of {1} bytes.")
                         .AddArgument(path)
                         .AddArgument(maxBytes)
                         .GetResult(),
                     MException::CodeDataReadWrite);
  LoadDocument(item, file);
}

namespace {

// Appends what is written to a byte vector the caller keeps, whose room
// stays for the next document.
class AppendingStream final : public MStream {
 public:
  explicit AppendingStream(std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  void Write(const uint8_t* data, int32_t count) override {
    if (count > 0) bytes_.insert(bytes_.end(), data, data + count);
  }
  int64_t GetPosition() override { return int64_t(bytes_.size()); }
  int64_t GetSize() override { return int64_t(bytes_.size()); }
  bool IsOpen() override { return true; }

 private:
  std::vector<uint8_t>& bytes_;
};

MSharedBuffer* Compress(const std::vector<uint8_t>& text) {
  MMemoryStream out;
  MZLibStream zlib;
  zlib.Open(&out, true, kBestQuality);
  const uint8_t* data = text.data();
  for (size_t left = text.size(); left > 0;) {
    const int32_t n = int32_t(std::min<size_t>(left, size_t{1} << 30));
    zlib.Write(data, n);
    data += n;
    left -= size_t(n);
  }
  zlib.Terminate();
  zlib.Close();
  out.Compact();
  return out.GetSharedBuffer();
}

// The last document compressed and what it became. Hosts ask for the state
// on every save and undo step, mostly unchanged, and compressing at the
// best level costs far more than writing the text: the same text gives the
// same bytes, so it is compressed once. Each text is written into the room
// the last one left, so a save of the same text allocates no block of its
// size.
class LastCompressed {
 public:
  ~LastCompressed() { MMemoryStream::ReleaseSharedBuffer(packed_); }

  // A new reference to the compressed bytes of item's compact document.
  MSharedBuffer* Save(const MXMLItem& item, const MString& encoding) {
    std::lock_guard<std::mutex> lock(mutex_);
    text_.clear();
    try {
      if (!SaveCompactASCII(item, encoding, text_)) {
        AppendingStream stream(text_);
        item.Save(stream, true, encoding);
      }
    } catch (...) {
      Forget(text_);
      throw;
    }
    MSharedBuffer* result;
    if (packed_ != nullptr && text_ == *last_) {
      packed_->AddRef();
      result = packed_;
    } else {
      result = Compress(text_);
      MMemoryStream::ReleaseSharedBuffer(packed_);
      // Settings documents are tens of kilobytes; a large one is not kept.
      if (text_.size() <= kMostKeptText) {
        result->AddRef();
        packed_ = result;
        // A loader may still be reading the text of before.
        if (last_.use_count() > 1) last_ = std::make_shared<std::vector<uint8_t>>();
        text_.swap(*last_);
      } else {
        last_ = std::make_shared<std::vector<uint8_t>>();
      }
    }
    if (text_.capacity() > kMostKeptText) Forget(text_);
    return result;
  }

  // When the `size` bytes at the stream's position are the last compressed
  // bytes, their text (the stream then stands after them); otherwise null
  // with the stream where it was. Hosts mostly give
  // back the state they were handed last, and inflating it again gives
  // nothing but this text.
  std::shared_ptr<const std::vector<uint8_t>> TextOf(MStream& stream, int64_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (packed_ == nullptr || size != int64_t(packed_->GetSize())) return nullptr;
    const int64_t start = stream.GetPosition();
    const uint8_t* expected = packed_->GetData();
    uint8_t block[1024];
    bool same = true;
    for (int64_t at = 0; same && at < size;) {
      const int32_t want = int32_t(std::min<int64_t>(size - at, int64_t(sizeof block)));
      same = stream.Read(block, want) == want && std::memcmp(block, expected + at, size_t(want)) == 0;
      at += want;
    }
    if (!same) {
      stream.Seek(start, MStream::kFromBeginning);
      return nullptr;
    }
    return last_;
  }

 private:
  static void Forget(std::vector<uint8_t>& bytes) { std::vector<uint8_t>().swap(bytes); }

  std::mutex mutex_;
  std::vector<uint8_t> text_;  // the text being saved
  // The text packed_ holds, shared with loaders that read it.
  std::shared_ptr<std::vector<uint8_t>> last_ = std::make_shared<std::vector<uint8_t>>();
  MSharedBuffer* packed_ = nullptr;
};

LastCompressed& Compressed() {
  static LastCompressed last;
  return last;
}

}  // namespace

MSharedBuffer* MXMLItem::SaveCompressedShared(const MString& encoding) const {
  return Compressed().Save(*this, encoding);
}

void MXMLItem::SaveCompressed(MStream& stream, const MString& encoding) const {
  MSharedBuffer* packed = SaveCompressedShared(encoding);
  try {
    const uint8_t* data = packed->GetData();
    for (uint32_t left = packed->GetSize(); left > 0;) {
      const int32_t n = int32_t(std::min<uint32_t>(left, uint32_t{1} << 30));
      stream.Write(data, n);
      data += n;
      left -= uint32_t(n);
    }
  } catch (...) {
    packed->Release();
    throw;
  }
  packed->Release();
}

void MXMLItem::SaveCompressedToFile(const MString& path, const MString& encoding) const {
  MMemoryStream document;
  SaveCompressed(document, encoding);
  MStdFileStream file(path, MStdFileStream::kCreateNew);
  document.Seek(0, MStream::kFromBeginning);
  CopyStream(document, file);
  file.Close();
}

namespace {

// Whether the bytes at the stream's position begin with a zlib header. Plain
// XML never does (its first byte is '<', a blank or a byte-order mark).
bool StartsLikeZlib(MStream& stream, int64_t start) {
  uint8_t header[2] = {0, 0};
  const int32_t got = stream.Read(header, 2);
  stream.Seek(start, MStream::kFromBeginning);
  return got == 2 && (header[0] & 0x0F) == 8 && (header[0] >> 4) <= 7 && (header[1] & 0x20) == 0 &&
         ((header[0] << 8) | header[1]) % 31 == 0;
}

// Reads a compressed stream to its end: parsing stops at the document
// element's end tag, and only the end of the data carries the checksum that
// tells damaged data from good.
void ReadToEnd(MZLibStream& zlib) {
  uint8_t block[4096];
  while (zlib.Read(block, int32_t(sizeof(block))) == int32_t(sizeof(block))) {
  }
}

// The text of the bytes left in the stream when they are the last ones
// compressed here and within the bound.
std::shared_ptr<const std::vector<uint8_t>> KnownText(MStream& stream, int64_t start, int64_t maxBytes) {
  int64_t size = -1;
  try {
    size = stream.GetSize() - start;
  } catch (const MException&) {
    return nullptr;
  }
  if (size <= 0 || size > int64_t(kMostKeptText)) return nullptr;
  std::shared_ptr<const std::vector<uint8_t>> text = Compressed().TextOf(stream, size);
  if (text != nullptr && maxBytes > 0 && int64_t(text->size()) > maxBytes) {
    stream.Seek(start, MStream::kFromBeginning);
    return nullptr;
  }
  return text;
}

// The compressed attempt: true when it loaded the document.
bool LoadInflated(MXMLItem& item, MStream& stream, int64_t maxBytes, const MXMLItem* writtenBefore,
                  std::optional<MException>& failure) {
  try {
    MZLibStream zlib;
    zlib.Open(&stream, false, kBestQuality);
    if (maxBytes > 0) zlib.SetInflateLimit(maxBytes);
    if (item.Load(zlib, writtenBefore)) {
      ReadToEnd(zlib);
      zlib.Close();
      return true;
    }
  } catch (const MException& e) {
    failure = e;
  }
  return false;
}

}  // namespace

int32_t PeekInflated(MStream& stream, uint8_t* head, int32_t count, int64_t maxBytes) {
  const int64_t start = stream.GetPosition();
  int32_t got = 0;
  if (std::shared_ptr<const std::vector<uint8_t>> known = KnownText(stream, start, maxBytes)) {
    got = int32_t(std::min<size_t>(size_t(std::max(count, 0)), known->size()));
    std::memcpy(head, known->data(), size_t(got));
  } else {
    try {
      MZLibStream inflated;
      inflated.Open(&stream, false, kBestQuality);
      if (maxBytes > 0) inflated.SetInflateLimit(maxBytes);
      for (int32_t n = 1; got < count && n > 0; got += n) n = inflated.Read(head + got, count - got);
    } catch (...) {
      stream.Seek(start, MStream::kFromBeginning);
      throw;
    }
  }
  stream.Seek(start, MStream::kFromBeginning);
  return got;
}

void MXMLItem::LoadCompressed(MStream& stream) { LoadCompressedWithin(*this, stream, 0); }

// Compressed first, plain XML as the fallback. When both fail, data that
// begins like a zlib stream reports the compressed attempt's failure
// (damaged data, the size limit, the document's own errors); anything else
// reports the plain attempt's.
void LoadCompressedWithin(MXMLItem& item, MStream& stream, int64_t maxBytes, const MXMLItem* writtenBefore) {
  const int64_t start = stream.GetPosition();
  // What this system compresses is smaller than the document it holds, so
  // more input than the bound, compressed or plain, is none of its own.
  CheckRemaining(stream, start, maxBytes);
  const bool zlibHeader = StartsLikeZlib(stream, start);
  std::optional<MException> compressedFailure;
  std::shared_ptr<const std::vector<uint8_t>> known;
  if (zlibHeader) known = KnownText(stream, start, maxBytes);
  if (known != nullptr) {
    try {
      if (item.LoadText(known->data(), known->size(), writtenBefore)) return;
    } catch (const MException& e) {
      compressedFailure = e;
    }
  } else if (LoadInflated(item, stream, maxBytes, writtenBefore, compressedFailure)) {
    return;
  }
  stream.Seek(start, MStream::kFromBeginning);
  bool found = false;
  try {
    found = item.Load(stream, writtenBefore);
  } catch (const MException&) {
    if (!zlibHeader) throw;
  }
  if (found) return;
  if (zlibHeader && compressedFailure) throw *compressedFailure;
  throw MException(MString(), MString("The XML does not contain any elements."), 0);
}

void MXMLItem::SaveToClipboard(uint32_t format, bool compact) const {
  MMemoryStream document;
  Save(document, compact, MString("utf-8"));
  document.Compact();
  MSharedBuffer* buffer = document.GetSharedBuffer();
  try {
    MClipboard::SetData(format, buffer);
  } catch (...) {
    MMemoryStream::ReleaseSharedBuffer(buffer);
    throw;
  }
  MMemoryStream::ReleaseSharedBuffer(buffer);
}

void MXMLItem::LoadFromClipboard(uint32_t format) {
  MSharedBuffer* buffer = MSharedBuffer::Create(0);
  if (!buffer) throw MException(MString("System memory error occured. "));
  try {
    MClipboard::GetData(format, buffer);
  } catch (...) {
    MMemoryStream::ReleaseSharedBuffer(buffer);
    throw;
  }
  MMemoryStream document;
  document.SetSharedBuffer(buffer);
  MMemoryStream::ReleaseSharedBuffer(buffer);
  LoadDocument(*this, document);
}

void MXMLItem::StoreDocumentAsHex(const MXMLItem& source, bool compress) {
  MMemoryStream document;
  source.Save(document, false, MString("utf-8"));
  StoreAsHexValue(document, compress);
}
