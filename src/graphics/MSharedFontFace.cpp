/*
 * Keeps one open FreeType face per file path or memory block and counts its users. Both ways of
 * opening build a key and meet in Open, which shares a registered face or makes a new one; the
 * last Release closes it. OrphanAll cuts the registered faces loose before their library closes,
 * after which Release frees just the record.
 */
#include "graphics/MSharedFontFace.h"

#include "graphics/MFontEngine.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cinttypes>
#include <cstdio>
#include <map>
#include <new>

namespace {

// The open faces by key. Never destroyed: fonts may let go of their faces
// from exit handlers that run after the static objects are gone. FreeType's
// library is not safe for faces made or closed from two threads at once,
// so the lock also serialises those.
struct Registry {
  std::mutex lock;
  std::map<std::string, MSharedFontFace*> faces;
};

// Placement in raw storage registers no destructor, and the function's static pointer has the
// registry built once even when threads race to the first call.
Registry& Faces() {
  alignas(Registry) static unsigned char storage[sizeof(Registry)];
  static Registry* const registry = new (storage) Registry;
  return *registry;
}

}  // namespace

int MSharedFontFace::OpenFile(const std::string& path, MSharedFontFace*& shared) {
  return Open("file:" + path, nullptr, 0, path, shared);
}

int MSharedFontFace::OpenMemory(const uint8_t* data, int32_t size, MSharedFontFace*& shared) {
  if (data == nullptr || size <= 0) return FT_Err_Unknown_File_Format;
  char key[64];
  // The key is address and size, not contents, so equal fonts in two blocks get separate faces.
  std::snprintf(key, sizeof key, "memory:%" PRIxPTR ":%" PRId32, reinterpret_cast<std::uintptr_t>(data), size);
  return Open(key, data, size, std::string(), shared);
}

int MSharedFontFace::Open(const std::string& key, const uint8_t* data, int32_t size, const std::string& path,
                          MSharedFontFace*& shared) {
  Registry& registry = Faces();
  // Held from lookup to insertion, so two threads cannot both open the same key.
  const std::lock_guard<std::mutex> hold(registry.lock);
  if (const auto found = registry.faces.find(key); found != registry.faces.end()) {
    ++found->second->references_;
    shared = found->second;
    return 0;
  }
  const FT_Library library = GetFreeTypeLibrary();
  if (library == nullptr) return FT_Err_Invalid_Library_Handle;
  FT_Face face = nullptr;
  const FT_Error error = data != nullptr ? FT_New_Memory_Face(library, data, size, 0, &face)
                                         : FT_New_Face(library, path.c_str(), 0, &face);
  if (error != 0) return error;
  auto* made = new (std::nothrow) MSharedFontFace;
  if (made == nullptr) {
    FT_Done_Face(face);
    return FT_Err_Out_Of_Memory;
  }
  made->key_ = key;
  made->face_ = face;
  made->references_ = 1;
  // A failed insertion closes the face and deletes the record; shared is written only on success.
  try {
    registry.faces.emplace(key, made);
  } catch (...) {
    FT_Done_Face(face);
    delete made;
    return FT_Err_Out_Of_Memory;
  }
  shared = made;
  return 0;
}

void MSharedFontFace::Release() noexcept {
  Registry& registry = Faces();
  const std::lock_guard<std::mutex> hold(registry.lock);
  // Counting down under the lock keeps Open from picking up a face that is about to be closed.
  if (--references_ > 0) return;
  // An orphaned face is closed by its library, and its key may already belong to a newer entry, so
  // neither is touched.
  if (!IsOrphaned()) {
    registry.faces.erase(key_);
    FT_Done_Face(face_);
  }
  delete this;
}

int32_t MSharedFontFace::GetOpenCount() noexcept {
  Registry& registry = Faces();
  const std::lock_guard<std::mutex> hold(registry.lock);
  return static_cast<int32_t>(registry.faces.size());
}

void MSharedFontFace::OrphanAll() noexcept {
  Registry& registry = Faces();
  const std::lock_guard<std::mutex> hold(registry.lock);
  // The records stay allocated because fonts still point at them; each goes with its last Release.
  for (auto& [key, face] : registry.faces) face->orphaned_.store(true, std::memory_order_release);
  registry.faces.clear();
}
