#pragma once
// The presets files on disk: the folder they live in, and reading and
// writing one file whole. Every preset operation reads its file afresh and
// writes it back whole through here, so a file is always either the old one
// or the new one, and a file that cannot be read is never written over.
//
// Threads: the folder setting is process-wide and set before use (tests set
// it once per case); the file operations may run on any thread, one file
// operation at a time per file as the preset operations do.

#include "foundation/MString.h"

#include <cstdint>

class MXMLItem;

// What a save reports besides its exceptions.
struct MPresetSaveOutcome {
  bool written = false;
  // Not empty when the presets file could not be read: it was kept under
  // this name, and the save began a new file. The caller tells the user.
  MString keptUnreadableFile;
};

class MPresetStore {
 public:
  enum class ReadResult { kLoaded, kMissing, kUnreadable };

  // The most a presets file (and an exchange's offer) may hold or inflate
  // to: thousands of the largest presets the product packs.
  static constexpr int64_t kMaxFileBytes = int64_t{16} << 20;

  // The maker's folder of the user's data ("/" separated): the folder set
  // for this process, else the system's user data folder of the maker.
  static MString GetFolder();
  // Points every presets file at another folder; empty goes back to the
  // system's.
  static void SetFolder(const MString& folder);

  // Parses the file into root. kMissing when no file is there; kUnreadable
  // when one is there but does not open or parse, or holds more than
  // kMaxFileBytes (refused unread). On any failure root is left empty with
  // the name it had.
  static ReadResult Read(const MString& path, MXMLItem& root);

  // Keeps a file that is there but could not be read under a new name (its
  // name with ".broken", numbered when that is taken) before a save begins
  // a new file, and returns that name. Throws when it cannot, so the file
  // is never written over.
  static MString SetAside(const MString& path);

  // Writes root as a tab-indented "utf-8" XML document at path, creating
  // the file's folders, through a temporary file that then replaces the old
  // file. Throws MException (code 257) when the file cannot be written; the
  // old file is then unchanged.
  static void Write(const MXMLItem& root, const MString& path);

  // Empties an item (attributes, text and subitems) and names it.
  static void Reset(MXMLItem& item, const MString& name);
};
