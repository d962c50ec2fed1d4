/*
 * Loads, builds and writes a resource pack, where the pack object is itself the root of the index
 * tree. Both loaders clear the pack, have ReadHeader check the sizes, parse the index and set the
 * blob before ReadIndex attaches an entry to each declared range; one borrows the source's bytes,
 * the other copies them. Entries point into both the blob and the index tree, so they have to go
 * before either does. A reader asks FindResource for an entry and then the entry for a stream.
 */
#include "streams/module/MResourcePack.h"

#include "foundation/MException.h"
#include "foundation/MStringFormatter.h"
#include "foundation/MTranslationTable.h"
#include "streams/xml/MXMLBoundedLoad.h"

#include <algorithm>
#include <limits>
#include <new>

namespace {

constexpr int32_t kBestQuality = 100;
constexpr int32_t kCopyPiece = 65536;
// Memory streams count in int32: a larger index or blob cannot be held.
constexpr uint32_t kLargestPart = static_cast<uint32_t>(std::numeric_limits<int32_t>::max());
// The most an index may inflate to: a few thousand resources' elements
// take far less.
constexpr int64_t kMaxIndexBytes = int64_t{8} << 20;

uint32_t ReadWord(MStream& source) {
  uint8_t bytes[4];
  if (source.Read(bytes, 4) != 4) ThrowStreamReadError();
  // Assembling the word from bytes makes the result independent of the machine's byte order: 01 02
  // 00 00 is 513. Each byte is widened to unsigned first, as shifting a promoted int by 24 could
  // run into its sign bit.
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void WriteWord(MStream& target, uint32_t word) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                            static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
  target.Write(bytes, 4);
}

// The bytes a stream still holds, or -1 when it cannot tell.
int64_t RemainingBytes(MStream& source) {
  try {
    return std::max<int64_t>(source.GetSize() - source.GetPosition(), 0);
  } catch (const MException&) {
    // ReadHeader takes -1 as "unknown" and skips its comparison; ReadExactly then finds a short
    // source by itself.
    return -1;
  }
}

// Reads exactly count bytes in pieces, so that storage grows only as far as
// the data really reach: a header that claims more fails at the data's end.
std::vector<uint8_t> ReadExactly(MStream& source, uint32_t count) {
  std::vector<uint8_t> bytes;
  try {
    while (bytes.size() < count) {
      const size_t start = bytes.size();
      // A count of 150000 is read as 65536, 65536 and 18928 bytes.
      const int32_t piece = static_cast<int32_t>(std::min<size_t>(count - start, kCopyPiece));
      bytes.resize(start + static_cast<size_t>(piece));
      if (source.Read(bytes.data() + start, piece) != piece) ThrowStreamReadError();
    }
  } catch (const std::bad_alloc&) {
    ThrowStreamOutOfMemory();
  }
  return bytes;
}

bool DeclaresResource(const MXMLItem& item) {
  static const MString kPrefix("resource");
  // The length is tested first so that a shorter name is never compared over eight characters.
  return item.name.GetLength() >= 8 && MString::CompareRange(item.name, 0, kPrefix, 0, 8) == 0;
}

}  // namespace

MResourcePack::Entry::~Entry() = default;

MMemoryStream& MResourcePack::Entry::GetMemoryStream() {
  if (compressed) throw MException(MString("Attempt to attach compressed resource using memory-stream."));
  data.Seek(0, MStream::kFromBeginning);
  return data;
}

MStream& MResourcePack::Entry::OpenForReading() {
  // The inflater reads from data's own position, so the rewind is needed for compressed entries
  // too. Either stream belongs to the entry: it lives no longer than the entry, and a second call
  // restarts what the first one returned.
  data.Seek(0, MStream::kFromBeginning);
  if (!compressed) return data;
  inflater.Open(&data, false, kBestQuality);
  return inflater;
}

MResourcePack::MResourcePack() : MXMLItem(MString()) {}

MResourcePack::~MResourcePack() { Clear(); }

void MResourcePack::ReleaseBlob() noexcept {
  // Assigning a new vector gives the storage back, where clear() would keep its capacity.
  ownedBlob_ = std::vector<uint8_t>();
  blob_ = nullptr;
  blobSize_ = 0;
  blobNotOwned_ = false;
}

void MResourcePack::Clear() {
  // Entries go first, because their streams point into the blob and their indexItem into the
  // sub-items deleted below.
  entries_.Clear();
  while (GetAttributeCount() > 0) {
    // The name is copied so that it does not depend on the attribute being removed.
    const MString name = GetAttributeAt(0).name;
    RemoveAttribute(name);
  }
  value.Clear();
  DeleteSubItems();
  ReleaseBlob();
}

void MResourcePack::SetBlob(const uint8_t* data, uint32_t size) {
  std::vector<uint8_t> copy;
  try {
    // The copy is complete before the old blob is released, so running out of memory leaves the
    // pack as it was, and data may even point into the current blob.
    copy.assign(data, data + size);
  } catch (const std::bad_alloc&) {
    ThrowStreamOutOfMemory();
  }
  ReleaseBlob();
  ownedBlob_ = std::move(copy);
  blob_ = ownedBlob_.empty() ? nullptr : ownedBlob_.data();
  blobSize_ = size;
}

void MResourcePack::ReadHeader(MStream& source, uint32_t& indexSize, uint32_t& blobSize) {
  ReadWord(source);  // reserved
  indexSize = ReadWord(source);
  blobSize = ReadWord(source);
  if (indexSize > kLargestPart || blobSize > kLargestPart) ThrowStreamReadError();
  const int64_t remaining = RemainingBytes(source);
  // With 100 bytes left, an index of 40 and a blob of 70 are refused, since 70 > 60. The index is
  // compared first, so the difference cannot be negative. Bytes beyond both parts are accepted.
  if (remaining >= 0 && (indexSize > remaining || blobSize > remaining - indexSize)) ThrowStreamReadError();
}

void MResourcePack::LoadFromMemory(MMemoryStream& source) {
  Clear();
  uint32_t indexSize = 0;
  uint32_t blobSize = 0;
  ReadHeader(source, indexSize, blobSize);

  MMemoryStream index;
  // The index is viewed where it lies, not copied; its length relies on the check made in
  // ReadHeader.
  index.AttachBuffer(source.GetCurrentData(), static_cast<int32_t>(indexSize));
  LoadCompressedWithin(*this, index, kMaxIndexBytes);

  // The index was read through a stream of its own, so source still stands right behind the header
  // and this step lands on the blob.
  source.Seek(indexSize, MStream::kFromCurrent);
  blob_ = source.GetCurrentData();
  blobSize_ = blobSize;
  blobNotOwned_ = true;
  ReadIndex();
}

void MResourcePack::LoadFromStream(MStream& source) {
  Clear();
  uint32_t indexSize = 0;
  uint32_t blobSize = 0;
  ReadHeader(source, indexSize, blobSize);

  std::vector<uint8_t> indexBytes = ReadExactly(source, indexSize);
  MMemoryStream index;
  index.AttachBuffer(indexBytes.data(), static_cast<int32_t>(indexBytes.size()));
  LoadCompressedWithin(*this, index, kMaxIndexBytes);

  // The blob is read only after the index has been parsed, so a broken index costs no storage for
  // the blob.
  std::vector<uint8_t> blob = ReadExactly(source, blobSize);
  ownedBlob_ = std::move(blob);
  // The pointer is taken after the move, from the vector that now holds the bytes. An empty blob
  // is stored as null, which IsBlobOwned reports as not owned.
  blob_ = ownedBlob_.empty() ? nullptr : ownedBlob_.data();
  blobSize_ = blobSize;
  blobNotOwned_ = false;
  ReadIndex();
}

void MResourcePack::ReadIndex() {
  // An index without this element gets an empty one and so yields no entries. Entries are appended
  // to those already there; the loaders have cleared the list before.
  MXMLItem* resources = GetOrAddSubItem(MString("resources"));
  const int32_t count = resources->GetSubItemCount();
  for (int32_t i = 0; i < count; ++i) {
    MXMLItem* item = resources->GetSubItemAt(i);
    if (!DeclaresResource(*item)) continue;
    const MString id = item->GetRequiredAttribute(MString("id"));
    const bool compressed = MString::ToInteger(item->GetAttributeOrDefault(MString("compressed"), MString("0"))) != 0;
    // Offset and size stay 64 bits wide until they are checked. In a blob of 100 bytes, offset 90
    // with size 10 passes and size 11 is refused; testing the offset first keeps the difference
    // from going negative.
    const int64_t size = MString::ToInteger(item->GetRequiredAttribute(MString("size")));
    const int64_t offset = MString::ToInteger(item->GetRequiredAttribute(MString("offset")));
    // An entry must look only into the blob.
    if (offset < 0 || size < 0 || offset > blobSize_ || size > blobSize_ - offset) ThrowStreamReadError();

    Entry* entry = new Entry;
    entry->id = id;
    entry->compressed = compressed;
    entry->indexItem = item;
    // Until Add the list does not own the entry, so a failure here has to delete it.
    try {
      entry->data.AttachBuffer(blob_ != nullptr ? blob_ + offset : nullptr, static_cast<int32_t>(size));
    } catch (...) {
      delete entry;
      throw;
    }
    entries_.Add(entry);
  }
}

void MResourcePack::Save(MStream& target) const {
  MMemoryStream index;
  // The index is compressed into memory first, because the header in front of it must state its
  // compressed size.
  SaveCompressed(index, MString("utf-8"));
  const int64_t indexSize = index.GetSize();
  WriteWord(target, 0);
  WriteWord(target, static_cast<uint32_t>(indexSize));
  WriteWord(target, blobSize_);
  index.Seek(0, MStream::kFromBeginning);
  target.Write(index.GetCurrentData(), static_cast<int32_t>(indexSize));
  // An empty blob writes nothing, and its null pointer is not used.
  for (uint32_t written = 0; written < blobSize_;) {
    const int32_t piece = static_cast<int32_t>(std::min<uint32_t>(blobSize_ - written, kCopyPiece));
    target.Write(blob_ + written, piece);
    written += static_cast<uint32_t>(piece);
  }
}

MResourcePack::Entry* MResourcePack::FindResource(const MString& id) {
  for (Entry* entry : entries_) {
    if (MString::CompareRange(entry->id, 0, id, 0, MString::kWholeLength) == 0) {
      // This moves the position of anyone still reading the same entry.
      entry->data.Seek(0, MStream::kFromBeginning);
      return entry;
    }
  }
  throw MException(MStringFormatter::Create(TranslateText(MString("Cannot find requested resource ({0}).")))
                       .AddArgument(id)
                       .GetResult());
}
