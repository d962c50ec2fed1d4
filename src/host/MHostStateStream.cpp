/*
 * Carries the state document through an MMemoryStream both ways: saving fills one and hands out
 * its shared buffer, loading fills one piece by piece or attaches the caller's bytes, then passes
 * it to LoadStateDocument.
 */
#include "host/MHostStateStream.h"

#include "foundation/MSharedBuffer.h"
#include "host/MHostStateDocument.h"
#include "streams/MMemoryStream.h"

#include <algorithm>
#include <limits>

MSharedBuffer* MHostStateStream::SaveShared(MAudioPlugin& plugin, const MHostParameterValues* hostValues) {
  MMemoryStream stream;
  SaveStateDocument(plugin, stream, hostValues);
  stream.Compact();
  return stream.GetSharedBuffer();
}

bool MHostStateStream::Save(MAudioPlugin& plugin, const MHostParameterValues* hostValues, const Writer& write) {
  MSharedBuffer* buffer = SaveShared(plugin, hostValues);
  // Stands before the size check and the writer call, so the reference is given back on refusal,
  // on success and when the writer throws.
  struct Release {
    MSharedBuffer*& buffer;
    ~Release() { MMemoryStream::ReleaseSharedBuffer(buffer); }
  } release{buffer};
  if (buffer == nullptr || buffer->GetSize() > uint32_t(std::numeric_limits<int32_t>::max())) return false;
  return write(buffer->GetData(), int32_t(buffer->GetSize()));
}

bool MHostStateStream::Read(const Reader& read, MMemoryStream& into) {
  uint8_t piece[kReadPiece];
  for (;;) {
    int32_t count = 0;
    // The end and a failed read look alike here, so both answer true and the document's load
    // judges what arrived; a count that comes with false is dropped.
    if (!read(piece, kReadPiece, count) || count < 1) return true;
    // A host that reports more than it was asked for is not believed.
    into.Write(piece, std::min(count, kReadPiece));
    // Beyond the bound nothing is ours: refused without reading the rest.
    if (into.GetSize() > kMaxStateDocumentBytes) return false;
  }
}

bool MHostStateStream::Load(MAudioPlugin& plugin, const MHostParameterValues* hostValues, const Reader& read) {
  MMemoryStream stream;
  if (!Read(read, stream)) return false;
  // The writes left the position at the end, and LoadStateDocument reads from the position.
  stream.Seek(0, MStream::kFromBeginning);
  return LoadStateDocument(plugin, stream, hostValues);
}

bool MHostStateStream::Load(MAudioPlugin& plugin, const MHostParameterValues* hostValues, const uint8_t* data,
                            int32_t size) {
  if (data == nullptr || size <= 0) return false;
  MMemoryStream stream;
  // Only read: the bytes are neither copied nor written.
  stream.AttachBuffer(const_cast<uint8_t*>(data), size);
  return LoadStateDocument(plugin, stream, hostValues);
}
