#pragma once
// One open FreeType face per font file (or block of memory), shared by every
// font that loads it: a style's eight fonts of one file open it once, and
// each font sizes it through a FreeType size object of its own.
//
// Threads: any GUI thread. The registry of open faces takes a lock of its
// own; the face's lock is held around every FreeType call that reads or
// sets the face's active size, its transform or its glyph slot, which the
// fonts sharing it would otherwise race for. Neither is ever taken on the
// audio thread.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

struct FT_FaceRec_;

class MSharedFontFace {
 public:
  MSharedFontFace(const MSharedFontFace&) = delete;
  MSharedFontFace& operator=(const MSharedFontFace&) = delete;

  // The face of a file (opened with face index 0), or of `size` bytes at
  // `data`, which must stay valid while any font holds the face. Opened on
  // first use and shared after; each call holds one reference. FreeType's
  // error code, 0 when `shared` was set.
  static int OpenFile(const std::string& path, MSharedFontFace*& shared);
  static int OpenMemory(const uint8_t* data, int32_t size, MSharedFontFace*& shared);
  // Gives a reference back; the last one closes the face.
  void Release() noexcept;

  FT_FaceRec_* GetFace() const noexcept { return face_; }
  std::mutex& GetLock() noexcept { return lock_; }
  // True once the engine that opened the face has closed it with every
  // object of its own (sizes included): the holders then only let go.
  bool IsOrphaned() const noexcept { return orphaned_.load(std::memory_order_acquire); }

  // The faces open now (each file or block counted once).
  static int32_t GetOpenCount() noexcept;
  // Orphans every open face; the font engine runs it before it closes
  // FreeType, so that a later engine never shares a face of the old one.
  static void OrphanAll() noexcept;

 private:
  MSharedFontFace() = default;
  ~MSharedFontFace() = default;
  static int Open(const std::string& key, const uint8_t* data, int32_t size, const std::string& path,
                  MSharedFontFace*& shared);

  std::string key_;
  FT_FaceRec_* face_ = nullptr;
  int32_t references_ = 0;  // under the registry's lock
  std::atomic<bool> orphaned_{false};
  std::mutex lock_;
};
