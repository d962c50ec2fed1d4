#pragma once
// The JACK client's state between runs: one file holding the plug-in's
// state document (MHostStateDocument) behind a header of its own, so that
// a file that is not ours, was cut short or written by a newer program is
// known before the plug-in reads a byte of it:
//
//   8 bytes  "VLSJACK1" (the format's mark)
//   4 bytes  the format version, little-endian (kVersion)
//   4 bytes  the document's length, little-endian
//   4 bytes  the document's CRC-32 (zlib's), little-endian
//   the document
//
// A save writes a temporary file beside the file, flushes it to the disk
// and renames it over the file: an interrupted save leaves the file of
// before.
//
// Threads: the program's main thread.

#include <cstdint>
#include <string>
#include <vector>

class MHostJackStateFile {
 public:
  static constexpr uint32_t kVersion = 1;
  static constexpr std::size_t kHeaderBytes = 20;

  enum class Read : int32_t {
    kLoaded,      // the document is in `document`
    kMissing,     // no file: the program starts at the defaults
    kUnreadable,  // the file is there but cannot be read
    kNotOurs,     // another program's file
    kNewer,       // a later version of this format
    kDamaged,     // cut short, too long, or its bytes do not match the check
  };

  // The file's document, or why there is none (`why` says it for the user).
  static Read Load(const std::string& path, std::vector<uint8_t>& document, std::string& why);
  // The header and document as the file holds them.
  static std::vector<uint8_t> Encode(const uint8_t* document, std::size_t size);
  // Writes the file through a temporary file and a rename; false, with why,
  // when it cannot (the file of before is then as it was).
  static bool Save(const std::string& path, const uint8_t* document, std::size_t size, std::string& why);
  // Removes the temporary files that saves of `path` left when they were
  // killed: the regular files beside it named as Save names them (path,
  // a dot, six letters or digits), except one a save still holds locked.
  // Nothing else in the folder is touched. The number removed.
  static int32_t RemoveStaleTemporaries(const std::string& path);
};
