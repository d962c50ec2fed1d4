#include "graphics/MFont.h"

#include "foundation/MException.h"
#include "foundation/MStringFormatter.h"
#include "foundation/MStringList.h"
#include "foundation/MTranslationTable.h"
#include "foundation/Sorting.h"
#include "graphics/MAlphaMask.h"
#include "graphics/MFontEngine.h"
#include "graphics/MSharedFontFace.h"
#include "graphics/MSystemFontLookup.h"
#include "streams/MEncoding.h"
#include "streams/module/MModule.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_SIZES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string>

namespace {

// The process-wide list of system faces, sorted by CompareByName once the
// scan is complete.
struct SystemFontList {
  MOwnedList<MFontDescriptor> fonts;
  bool scanned = false;
};

// Never destroyed: the module releases it, from the library's unload hook
// or a program's exit handler, which may run after the static objects made
// since its start-up are gone; a destroyed list would be released twice.
SystemFontList& SystemFonts() {
  alignas(SystemFontList) static unsigned char storage[sizeof(SystemFontList)];
  static SystemFontList* const list = new (storage) SystemFontList;
  return *list;
}

int32_t StyleFlagCount(uint8_t flags) noexcept {
  return ((flags & MFontDescriptor::kItalic) != 0 ? 1 : 0) + ((flags & MFontDescriptor::kBold) != 0 ? 1 : 0);
}

bool IsStyleNameKept(const MString& style) noexcept {
  static const char* const kPlain[] = {"regular", "italic", "bold"};
  for (const char* plain : kPlain) {
    if (MString::CompareRange(style, 0, MString(plain), 0, MString::kWholeLength) == 0) return false;
  }
  return true;
}

// A face's name from its family and style, the rule of SetFromFace.
MString FaceName(MString family, const MString& style) {
  if (!style.IsEmpty() && IsStyleNameKept(style)) {
    family.Append(" ");
    family.Append(style);
  }
  return family;
}

[[noreturn]] void ThrowFontNotFound(const char* format, const MString& name) {
  throw MException(MStringFormatter::Create(TranslateText(MString(format))).AddArgument(name).GetResult());
}

FT_Library Library() noexcept { return GetFreeTypeLibrary(); }

// The module starts the font engine; without one no font can be read, and
// the fault is not in the font data.
FT_Library RequiredLibrary() {
  const FT_Library library = Library();
  if (library == nullptr) throw MException(TranslateText(MString("The font engine is not started: no module exists.")));
  return library;
}

// Installs the release of the list into the module once per process.
void InstallRelease() noexcept {
  static const bool installed = [] {
    SetSystemFontListRelease(&MFont::ReleaseSystemFonts);
    return true;
  }();
  (void)installed;
}

void ApplyTransform(FT_Face face, FT_Fixed xx, FT_Fixed xy) noexcept {
  FT_Matrix matrix{xx, xy, 0, 0x10000};
  FT_Set_Transform(face, &matrix, nullptr);
}

// The first face of `name` in a list sorted by CompareByName with exactly
// the styles, else (when accepted) the first of that name; null when the
// name is missing or (`mismatch` set) only other styles carry it.
const MFontDescriptor* FindIn(const MList<MFontDescriptor*>& fonts, const MString& name, bool bold, bool italic,
                              bool acceptOtherStyles, bool& mismatch) noexcept {
  int32_t index = MFontDescriptor::BinarySearchByName(0, fonts.GetCount() - 1, fonts, name);
  if (index < 0) return nullptr;
  while (index > 0 && CompareNames(fonts[index - 1]->GetName(), name) == 0) --index;
  const int32_t first = index;
  for (; index < fonts.GetCount() && CompareNames(fonts[index]->GetName(), name) == 0; ++index) {
    const MFontDescriptor& d = *fonts[index];
    if (d.IsBold() == bold && d.IsItalic() == italic) return &d;
  }
  if (acceptOtherStyles) return fonts[first];
  mismatch = true;
  return nullptr;
}

// Copies an 8-bit grey bitmap into the mask pixel by pixel, so sectors that
// stay empty keep no block; rows are read through the pitch, which may be
// negative for bitmaps stored bottom-up.
void CopyGreyBitmap(const FT_Bitmap& bitmap, MAlphaMask& mask) {
  const int32_t width = static_cast<int32_t>(bitmap.width);
  const int32_t rows = static_cast<int32_t>(bitmap.rows);
  for (int32_t v = 0; v < rows; ++v) {
    const uint8_t* row = bitmap.buffer + static_cast<ptrdiff_t>(v) * bitmap.pitch;
    for (int32_t u = 0; u < width; ++u) mask.SetCoverage(u, v, row[u]);
  }
}

}  // namespace

// Descriptors

MFontDescriptor::~MFontDescriptor() = default;

void MFontDescriptor::SetFromFace(FT_FaceRec_* face) {
  // 8-bit text widened with sign extension, the framework's rule.
  name_ = FaceName(MString::CreateCopy(face->family_name != nullptr ? face->family_name : ""),
                   MString::CreateCopy(face->style_name != nullptr ? face->style_name : ""));
  styleFlags_ = static_cast<uint8_t>(styleFlags_ & ~(kItalic | kBold));
  if ((face->style_flags & FT_STYLE_FLAG_ITALIC) != 0) styleFlags_ |= kItalic;
  if ((face->style_flags & FT_STYLE_FLAG_BOLD) != 0) styleFlags_ |= kBold;
}

int32_t MFontDescriptor::CompareByName(const MFontDescriptor& a, const MFontDescriptor& b) noexcept {
  const int32_t byName = CompareNames(a.name_, b.name_);
  if (byName != 0) return byName;
  return StyleFlagCount(a.styleFlags_) - StyleFlagCount(b.styleFlags_);
}

int32_t MFontDescriptor::BinarySearchByName(int32_t low, int32_t high, const MList<MFontDescriptor*>& list,
                                            const MString& name) noexcept {
  if (high - low + 1 < 1) return -1;
  return BisectSearch(list.GetData(), low, high, name,
                      [](const MFontDescriptor* d, const MString& key) { return CompareNames(d->name_, key); });
}

// Glyphs

MGlyph::MGlyph() = default;
MGlyph::~MGlyph() = default;

// Fonts

MFont::MFont() { InstallRelease(); }

MFont::~MFont() { ReleaseFace(); }

void MFont::ClearGlyphCache() noexcept {
  for (MList<CacheEntry>& bucket : cache_) {
    for (int32_t i = 0; i < bucket.GetCount(); ++i) delete bucket[i].glyph;
    bucket.Clear();
  }
  cachedGlyphCount_ = 0;
}

void MFont::ReleaseFace() noexcept {
  ClearGlyphCache();
  if (shared_ != nullptr) {
    {
      const std::lock_guard<std::mutex> hold(shared_->GetLock());
      // An orphaned face's sizes went with the engine.
      if (faceSize_ != nullptr && !shared_->IsOrphaned()) FT_Done_Size(faceSize_);
    }
    shared_->Release();
  }
  shared_ = nullptr;
  faceSize_ = nullptr;
  face_ = nullptr;
}

void MFont::ThrowOpenError(int error) {
  const char* detail = error == FT_Err_Unknown_File_Format ? "Unknown font file format." : "Invalid font file format.";
  throw MException(TranslateText(MString("Invalid file contents. ")) + TranslateText(MString(detail)),
                   MException::CodeDataReadWrite);
}

void MFont::AdoptFace(MSharedFontFace* shared, int openError) {
  if (openError != 0) ThrowOpenError(openError);
  FT_Size size = nullptr;
  FT_Error error = 0;
  {
    const std::lock_guard<std::mutex> hold(shared->GetLock());
    error = FT_New_Size(shared->GetFace(), &size);
  }
  if (error != 0) {
    shared->Release();
    ThrowOpenError(error);
  }
  shared_ = shared;
  faceSize_ = size;
  face_ = shared->GetFace();
  transformXX_ = 0x10000;
  transformXY_ = 0;
  SetFromFace(face_);
  ascent_ = 0;
  descent_ = 0;
  lineHeight_ = 0;
}

int32_t MFont::LoadFromFile(const MFontDescriptor& descriptor) {
  ReleaseFace();
  const MString path = descriptor.GetFilePath();  // the descriptor may be this font
  RequiredLibrary();
  // The face comes back through the reference: open it before it is read.
  MSharedFontFace* shared = nullptr;
  const int error = MSharedFontFace::OpenFile(ToUTF8String(path), shared);
  AdoptFace(shared, error);
  filePath_ = path;
  return 0;
}

void MFont::LoadFromMemory(const uint8_t* data, int32_t size) {
  ReleaseFace();
  RequiredLibrary();
  MSharedFontFace* shared = nullptr;
  const int error = MSharedFontFace::OpenMemory(data, size, shared);
  AdoptFace(shared, error);
}

void MFont::FindSystemFont(const MString& name, bool bold, bool italic, bool acceptOtherStyles) {
  const MFontDescriptor& descriptor = FindSystemFontDescriptor(name, bold, italic, acceptOtherStyles);
  LoadFromFile(descriptor);
  SetEmulatedStyle(bold, italic);
}

void MFont::SetEmulatedStyle(bool bold, bool italic) {
  ClearGlyphCache();
  if (face_ == nullptr) return;
  if (italic && !IsItalic()) {
    styleFlags_ |= kItalic;
    transformXY_ = 0x4000;
    transformXX_ = 0x10000;
    if (bold && !IsBold()) {
      styleFlags_ |= kBold;
      transformXX_ = 0x14000;
    }
  } else if (bold && !IsBold()) {
    styleFlags_ |= kBold;
    transformXX_ = 0x14000;
    transformXY_ = 0;
  } else {
    return;
  }
  const std::lock_guard<std::mutex> hold(shared_->GetLock());
  if (!shared_->IsOrphaned()) ApplyTransform(face_, transformXX_, transformXY_);
}

void MFont::SetSize(double height, double width) {
  ClearGlyphCache();
  FT_Error error = FT_Err_Invalid_Face_Handle;
  // Sizes beyond FreeType's range (and NaN) are refused like any it rejects.
  const auto inRange = [](double v) { return std::isfinite(v) && std::fabs(v) < 32768; };
  if (!inRange(height) || !inRange(width)) {
    error = FT_Err_Invalid_Pixel_Size;
  } else if (face_ != nullptr && !shared_->IsOrphaned()) {
    const std::lock_guard<std::mutex> hold(shared_->GetLock());
    FT_Activate_Size(faceSize_);
    if (height >= 0 && width >= 0) {
      error = FT_Set_Char_Size(face_, static_cast<FT_F26Dot6>(width * 64), static_cast<FT_F26Dot6>(height * 64), 0, 0);
    } else {
      error = FT_Set_Pixel_Sizes(face_, static_cast<FT_UInt>(static_cast<int64_t>(-width)),
                                 static_cast<FT_UInt>(static_cast<int64_t>(-height)));
    }
  }
  LineMetrics metrics{0, 0, 0};
  if (error == 0) {
    const FT_Size_Metrics& m = faceSize_->metrics;
    metrics = LineMetricsFrom(m.ascender, m.descender, m.height);
  }
  if (error != 0 || metrics.lineHeight <= 0) {
    throw MException(TranslateText(MString("Unable to accept required font size.")));
  }
  ascent_ = metrics.ascent;
  descent_ = metrics.descent;
  lineHeight_ = metrics.lineHeight;
  size_ = height;
  width_ = width;
}

int32_t MFont::RenderGlyph(char16_t character, MGlyph& glyph) {
  glyph.advanceX = glyph.advanceY = glyph.left = glyph.top = 0;
  glyph.mask.reset();
  // A face the engine closed with itself is gone too.
  if (face_ == nullptr || shared_->IsOrphaned()) return FT_Err_Invalid_Face_Handle;
  // The glyph slot, the active size and the transform are the shared face's.
  const std::lock_guard<std::mutex> hold(shared_->GetLock());
  FT_Activate_Size(faceSize_);
  ApplyTransform(face_, transformXX_, transformXY_);
  const FT_Error error = FT_Load_Char(face_, character, FT_LOAD_RENDER | FT_LOAD_FORCE_AUTOHINT);
  if (error != 0) return error;
  FT_GlyphSlot slot = face_->glyph;
  const FT_Bitmap* bitmap = &slot->bitmap;
  // Embedded bitmaps may come in other pixel modes: they are converted to
  // one coverage byte per pixel, or the glyph keeps no mask.
  FT_Bitmap converted;
  FT_Bitmap_Init(&converted);
  bool usable = bitmap->pixel_mode == FT_PIXEL_MODE_GRAY && bitmap->num_grays == 256 &&
                bitmap->width <= static_cast<unsigned>(std::abs(bitmap->pitch));
  // A glyph many times its em, as only a damaged or hostile font draws,
  // keeps no mask: copying millions of pixels would stall every text.
  const unsigned largest = 8u * std::max<unsigned>(faceSize_->metrics.x_ppem, faceSize_->metrics.y_ppem) + 64u;
  const bool oversized = bitmap->width > largest || bitmap->rows > largest;
  if (oversized) usable = false;
  if (!usable && !oversized && bitmap->width != 0 && bitmap->rows != 0 && Library() != nullptr &&
      FT_Bitmap_Convert(Library(), bitmap, &converted, 1) == 0 && converted.pixel_mode == FT_PIXEL_MODE_GRAY &&
      converted.width <= static_cast<unsigned>(std::abs(converted.pitch))) {
    // Conversion leaves levels 0 .. num_grays - 1; they are scaled to 0 .. 255.
    const int levels = converted.num_grays;
    if (levels > 1 && levels != 256) {
      for (unsigned v = 0; v < converted.rows; ++v) {
        uint8_t* row = converted.buffer + static_cast<ptrdiff_t>(v) * converted.pitch;
        for (unsigned u = 0; u < converted.width; ++u) row[u] = static_cast<uint8_t>(row[u] * 255 / (levels - 1));
      }
    }
    bitmap = &converted;
    usable = true;
  }
  try {
    if (usable && bitmap->width != 0 && bitmap->rows != 0) {
      auto mask = std::make_unique<MAlphaMask>();
      mask->Create(static_cast<int32_t>(bitmap->width), static_cast<int32_t>(bitmap->rows));
      CopyGreyBitmap(*bitmap, *mask);
      mask->BuildRunList();
      glyph.mask = std::move(mask);
    }
  } catch (...) {
    FT_Bitmap_Done(Library(), &converted);
    throw;
  }
  if (Library() != nullptr) FT_Bitmap_Done(Library(), &converted);
  glyph.advanceX = static_cast<int32_t>(slot->advance.x / 64);
  glyph.advanceY = static_cast<int32_t>(slot->advance.y / 64);
  glyph.left = slot->bitmap_left;
  glyph.top = ascent_ - slot->bitmap_top;
  return 0;
}

MGlyph* MFont::GetGlyph(char16_t character) {
  MList<CacheEntry>& bucket = cache_[character & (kBuckets - 1)];
  const int32_t found =
      BisectSearch(bucket.GetData(), 0, bucket.GetCount() - 1, character,
                   [](const CacheEntry& e, char16_t key) { return int32_t{e.character} - int32_t{key}; });
  if (found >= 0) return bucket[found].glyph;
  auto glyph = std::make_unique<MGlyph>();
  RenderGlyph(character, *glyph);  // a failure is cached as an empty glyph
  int32_t at = 0;
  while (at < bucket.GetCount() && bucket[at].character < character) ++at;
  MGlyph* raw = glyph.get();
  bucket.InsertAt(at, CacheEntry{character, raw});
  glyph.release();
  ++cachedGlyphCount_;
  return raw;
}

MFont::LineMetrics MFont::LineMetricsFrom(int64_t ascender, int64_t descender, int64_t height) noexcept {
  const auto pixels = [](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v / 64, -INT32_MAX, INT32_MAX));
  };
  LineMetrics m{pixels(ascender), -pixels(descender), 0};
  m.lineHeight = static_cast<int32_t>(
      std::clamp<int64_t>(std::max<int64_t>(pixels(height), int64_t{m.ascent} + m.descent), INT32_MIN, INT32_MAX));
  return m;
}

// The system font list

void MFont::SortByName(MList<MFontDescriptor*>& list) {
  QuickSortList(list.GetData(), 0, list.GetCount() - 1,
                [](const MFontDescriptor* a, const MFontDescriptor* b) { return CompareByName(*a, *b); });
}

const MList<MFontDescriptor*>& MFont::GetSystemFonts() noexcept { return SystemFonts().fonts.GetList(); }

void MFont::ReleaseSystemFonts() noexcept {
  SystemFontList& list = SystemFonts();
  list.fonts.Clear();
  list.scanned = false;
}

// A descriptor with the name and flags fontconfig gives, which are those
// the face's own names and flags give once it is open.
class MListedFontDescriptor : public MFontDescriptor {
 public:
  MListedFontDescriptor(const MString& path, const MString& name, bool bold, bool italic) {
    filePath_ = path;
    name_ = name;
    styleFlags_ = static_cast<uint8_t>((bold ? kBold : 0) | (italic ? kItalic : 0));
  }
};

void MFont::ReScanSystemFonts() noexcept {
  CallGuarded("MFont::ReScanSystemFonts", [] {
    SystemFontList& list = SystemFonts();
    for (const MSystemFontLookup::Face& face : MSystemFontLookup::ListFaces()) {
      const MString path = FromUTF8String(face.file);
      MStringList names;
      for (const auto& [family, style] : face.names) {
        const MString name = FaceName(FromUTF8String(family), FromUTF8String(style));
        bool seen = false;
        for (int32_t k = 0; k < names.GetCount() && !seen; ++k) seen = CompareNames(names[k], name) == 0;
        if (seen) continue;
        names.Add(name);
        list.fonts.Add(new MListedFontDescriptor(path, name, face.bold, face.italic));
      }
    }
    SortByName(list.fonts.GetList());
  });
}

const MFontDescriptor& MFont::FindSystemFontDescriptor(const MString& name, bool bold, bool italic,
                                                       bool acceptOtherStyles) {
  SystemFontList& list = SystemFonts();
  if (!list.scanned) {
    // Not marked scanned without an engine: a module made later scans.
    RequiredLibrary();
    list.scanned = true;
    ReScanSystemFonts();
  }
  const MList<MFontDescriptor*>& fonts = list.fonts.GetList();
  bool mismatch = false;
  if (const MFontDescriptor* found = FindIn(fonts, name, bold, italic, acceptOtherStyles, mismatch)) return *found;
  if (!mismatch) {
    for (const std::string& family : MSystemFontLookup::StrongSubstitutes(ToUTF8String(name))) {
      const MFontDescriptor* found = FindIn(fonts, FromUTF8String(family), bold, italic, acceptOtherStyles, mismatch);
      if (found != nullptr) return *found;
    }
  }
  if (mismatch) ThrowFontNotFound("Font {0} was not found in the system with correct styles.", name);
  ThrowFontNotFound("Font {0} was not found in the system.", name);
}

const MFontDescriptor& MFont::FindDescriptorIn(const MList<MFontDescriptor*>& fonts, const MString& name, bool bold,
                                               bool italic, bool acceptOtherStyles) {
  bool mismatch = false;
  if (const MFontDescriptor* found = FindIn(fonts, name, bold, italic, acceptOtherStyles, mismatch)) return *found;
  if (mismatch) ThrowFontNotFound("Font {0} was not found in the system with correct styles.", name);
  ThrowFontNotFound("Font {0} was not found in the system.", name);
}
