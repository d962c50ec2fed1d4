#pragma once
// A pack of named binary resources (images, style definitions) in one block:
// a header of three unsigned 32-bit little-endian words (0, L = index bytes,
// B = blob bytes), an XML index of L bytes (a zlib stream of a compact utf-8
// document, or plain XML) and a blob of B bytes holding the resources back to
// back. Every child of the index's element "resources" whose name begins with
// "resource" (no case) declares one resource by "id", "offset", "size" and
// an optional "compressed"; other children stay in the index untouched.
//
// The pack is its index's root element. Loading checks that the header and
// every resource lie inside the data before anything is allocated or read.
//
// No lock: a pack is loaded once and then only read. An entry's streams keep
// one position, so one entry is read by one thread at a time.

#include "foundation/MList.h"
#include "foundation/MString.h"
#include "streams/MMemoryStream.h"
#include "streams/MZLibStream.h"
#include "streams/xml/MXMLItem.h"

#include <cstdint>
#include <vector>

class MResourcePack : public MXMLItem {
 public:
  class Entry {
   public:
    Entry() = default;
    // Closes the inflater; the data stream lets go of the pack's bytes
    // without touching them.
    ~Entry();
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    // The raw bytes, rewound. Throws "Attempt to attach compressed resource
    // using memory-stream." for a compressed entry.
    MMemoryStream& GetMemoryStream();
    // Where the resource is read from: the data rewound, or for a compressed
    // entry the inflater opened anew over them.
    MStream& OpenForReading();

    MString id;
    MMemoryStream data;    // the resource's bytes inside the blob, not owned
    MZLibStream inflater;  // closed until a compressed resource is read
    bool compressed = false;
    MXMLItem* indexItem = nullptr;  // the declaring element, owned by the pack
  };

  MResourcePack();
  ~MResourcePack();
  MResourcePack(const MResourcePack&) = delete;
  MResourcePack& operator=(const MResourcePack&) = delete;

  // Reads the pack in place: the blob stays in the source's bytes, which
  // must outlive the pack (the built-in pack's are static data).
  void LoadFromMemory(MMemoryStream& source);
  // Reads the pack by copying it from any stream.
  void LoadFromStream(MStream& source);
  // Builds the entries from the index. Throws "Could not find required
  // attribute ({0})." for a resource without "id", "offset" or "size", and
  // "Could not read required data from stream." for one outside the blob;
  // the entries before it stay.
  void ReadIndex();
  // Writes the header, the index compressed (level 9) and the blob. The
  // index is written as it is: its builder keeps offsets and sizes in step
  // with the blob.
  void Save(MStream& target) const;
  // The first entry whose id equals id without regard to case, its data
  // rewound. Throws "Cannot find requested resource ({0}).".
  Entry* FindResource(const MString& id);
  // Deletes the entries, empties the index (the root's name stays) and
  // releases the blob (freed when owned, forgotten when not).
  void Clear();

  // For whoever builds a pack: the blob becomes an owned copy of the bytes.
  void SetBlob(const uint8_t* data, uint32_t size);
  const uint8_t* GetBlob() const { return blob_; }
  uint32_t GetBlobSize() const { return blobSize_; }
  bool IsBlobOwned() const { return blob_ != nullptr && !blobNotOwned_; }

  int32_t GetEntryCount() const { return entries_.GetCount(); }
  Entry* GetEntryAt(int32_t index) const { return entries_.GetAtChecked(index); }

 private:
  void ReleaseBlob() noexcept;
  void ReadHeader(MStream& source, uint32_t& indexSize, uint32_t& blobSize);

  MOwnedList<Entry, 2> entries_;
  uint8_t* blob_ = nullptr;
  uint32_t blobSize_ = 0;
  bool blobNotOwned_ = false;
  std::vector<uint8_t> ownedBlob_;  // the blob's bytes when the pack owns them
};
