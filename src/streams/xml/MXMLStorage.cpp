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
#include "streams/xml/MXMLItem.h"

#include <algorithm>
#include <cstring>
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
  CheckRemaining(file, 0, maxBytes);
  LoadDocument(item, file);
}

namespace {

// The last document compressed and what it became. Hosts ask for the state
// on every save and undo step, mostly unchanged, and compressing at the
// best level costs far more than writing the text: the same text gives the
// same bytes, so it is compressed once.
class LastCompressed {
 public:
  bool Find(const uint8_t* text, size_t size, std::vector<uint8_t>& packed) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (size != text_.size() || (size > 0 && std::memcmp(text, text_.data(), size) != 0)) return false;
    packed = packed_;
    return true;
  }

  void Keep(const uint8_t* text, size_t size, const std::vector<uint8_t>& packed) {
    std::lock_guard<std::mutex> lock(mutex_);
    text_.assign(text, text + size);
    packed_ = packed;
  }

 private:
  std::mutex mutex_;
  std::vector<uint8_t> text_;
  std::vector<uint8_t> packed_;
};

LastCompressed& Compressed() {
  static LastCompressed last;
  return last;
}

void WriteAll(MStream& stream, const uint8_t* data, size_t size) {
  while (size > 0) {
    const int32_t n = int32_t(std::min<size_t>(size, size_t{1} << 30));
    stream.Write(data, n);
    data += n;
    size -= size_t(n);
  }
}

}  // namespace

void MXMLItem::SaveCompressed(MStream& stream, const MString& encoding) const {
  MMemoryStream text;
  Save(text, true, encoding);
  const size_t size = size_t(text.GetSize());
  text.Seek(0, MStream::kFromBeginning);
  const uint8_t* bytes = text.GetCurrentData();
  std::vector<uint8_t> packed;
  if (!Compressed().Find(bytes, size, packed)) {
    MMemoryStream out;
    MZLibStream zlib;
    zlib.Open(&out, true, kBestQuality);
    WriteAll(zlib, bytes, size);
    zlib.Terminate();
    zlib.Close();
    out.Seek(0, MStream::kFromBeginning);
    const uint8_t* data = out.GetCurrentData();
    packed.assign(data, data + out.GetSize());
    // Settings documents are tens of kilobytes; a large one is not kept.
    if (size <= kMostKeptText) Compressed().Keep(bytes, size, packed);
  }
  WriteAll(stream, packed.data(), packed.size());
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

}  // namespace

void MXMLItem::LoadCompressed(MStream& stream) { LoadCompressedWithin(*this, stream, 0); }

// Compressed first, plain XML as the fallback. When both fail, data that
// begins like a zlib stream reports the compressed attempt's failure
// (damaged data, the size limit, the document's own errors); anything else
// reports the plain attempt's.
void LoadCompressedWithin(MXMLItem& item, MStream& stream, int64_t maxBytes) {
  const int64_t start = stream.GetPosition();
  // What this system compresses is smaller than the document it holds, so
  // more input than the bound, compressed or plain, is none of its own.
  CheckRemaining(stream, start, maxBytes);
  const bool zlibHeader = StartsLikeZlib(stream, start);
  std::optional<MException> compressedFailure;
  try {
    MZLibStream zlib;
    zlib.Open(&stream, false, kBestQuality);
    if (maxBytes > 0) zlib.SetInflateLimit(maxBytes);
    if (item.Load(zlib)) {
      ReadToEnd(zlib);
      zlib.Close();
      return;
    }
  } catch (const MException& e) {
    compressedFailure = e;
  }
  stream.Seek(start, MStream::kFromBeginning);
  bool found = false;
  try {
    found = item.Load(stream);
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
