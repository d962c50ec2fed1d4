#pragma once
// The state document (host/MHostStateDocument.h) between a host and the
// plug-in, whichever the format: saved whole, to a writer or into a buffer
// the caller keeps, and loaded from a reader in bounded pieces or from
// bytes in memory. What a host hands over is not trusted:
// - a reader is asked for pieces of kReadPiece bytes until it answers
//   false or less than one byte, and a count above what it was asked for
//   is taken as the piece's size;
// - a state beyond kMaxStateDocumentBytes is refused at once, its rest
//   never read;
// - a reader that fails part-way leaves what it gave, which is then a
//   document or (mostly) not.
//
// Threads: the host's GUI or main thread, as the state document's calls.

#include <cstdint>
#include <functional>

class MAudioPlugin;
class MHostParameterValues;
class MMemoryStream;
class MSharedBuffer;

class MHostStateStream {
 public:
  static constexpr int32_t kReadPiece = 1024;
  // Up to `room` bytes into `to` and their count into `read`; false at the
  // end or when reading fails.
  using Reader = std::function<bool(uint8_t* to, int32_t room, int32_t& read)>;
  // The whole document in one call; false when it is refused.
  using Writer = std::function<bool(const uint8_t* data, int32_t size)>;

  // The document of the plug-in's settings (a host's, with hostValues) as
  // one buffer of its size, the caller's reference (release it with
  // MMemoryStream::ReleaseSharedBuffer). Throws as SaveStateDocument does.
  static MSharedBuffer* SaveShared(MAudioPlugin& plugin, const MHostParameterValues* hostValues);
  // The document to `write`. False when there is none, it does not fit an
  // int32_t count or the writer refuses it. Throws as SaveStateDocument.
  static bool Save(MAudioPlugin& plugin, const MHostParameterValues* hostValues, const Writer& write);

  // Appends what `read` gives to `into`, by the rules above; false when
  // that passes kMaxStateDocumentBytes.
  static bool Read(const Reader& read, MMemoryStream& into);
  // Read, then LoadStateDocument of what was read. False when refused, or
  // not a state (the plug-in then keeps its settings).
  static bool Load(MAudioPlugin& plugin, const MHostParameterValues* hostValues, const Reader& read);
  // The same from `size` bytes the caller keeps: only read, in place.
  // False for none.
  static bool Load(MAudioPlugin& plugin, const MHostParameterValues* hostValues, const uint8_t* data, int32_t size);
};
