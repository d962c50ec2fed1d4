#pragma once
// Fonts: a FreeType face with its name and styles, a size in pixels with the
// line metrics that follow from it, an extra space after every character,
// and a cache of rendered glyphs (coverage masks with their placement).
//
// Faces come from the system font list (every face fontconfig lists,
// described once per process from its cache and sorted by name) or from a
// block of memory (fonts of the resource pack). Fonts of one file or block
// share one open face (MSharedFontFace), each sizing it through a size
// object of its own. A wanted bold or italic style the face lacks is
// emulated by a FreeType transform: bold is a 1.25 horizontal stretch,
// italic a slant of 0.25.
//
// The usual sequence: FindSystemFont (or LoadFromMemory and
// SetEmulatedStyle), SetSize, set the character spacing, then GetGlyph and
// the measuring operations any number of times. Glyph pointers stay valid
// until the next size, style or face change.
//
// Threads: the painting thread. A font is used by one thread at a time and
// the system font list takes no lock; the face a font shares with others is
// used under the face's lock.

#include "foundation/MList.h"
#include "foundation/MObject.h"
#include "foundation/MString.h"
#include "foundation/MVector2DT.h"
#include "graphics/MNameText.h"

#include <cstdint>
#include <memory>

class MAlphaMask;
class MSharedFontFace;
struct FT_FaceRec_;
struct FT_SizeRec_;

// One face: the file it comes from, its name and its style flags.
class MFontDescriptor : public MObject, public MNameText {
 public:
  static constexpr uint8_t kItalic = 1;
  static constexpr uint8_t kBold = 2;

  MFontDescriptor() = default;
  MFontDescriptor(const MFontDescriptor&) = default;
  MFontDescriptor& operator=(const MFontDescriptor&) = default;
  ~MFontDescriptor() override;

  MString GetName() const { return name_; }
  MString GetNameText() const override { return name_; }
  const MString& GetFilePath() const noexcept { return filePath_; }
  void SetFilePath(const MString& path) { filePath_ = path; }
  uint8_t GetStyleFlags() const noexcept { return styleFlags_; }
  bool IsBold() const noexcept { return (styleFlags_ & kBold) != 0; }
  bool IsItalic() const noexcept { return (styleFlags_ & kItalic) != 0; }

  // The name becomes the family name, followed by a blank and the style
  // name unless that is empty, "regular", "italic" or "bold" (any case);
  // the italic and bold flags become the face's. The path stays.
  virtual void SetFromFace(FT_FaceRec_* face);

  // Names without regard to case; equal names by their number of style
  // flags, so the plainest face of a name comes first.
  static int32_t CompareByName(const MFontDescriptor& a, const MFontDescriptor& b) noexcept;
  // An index of list[low..high] (sorted by CompareByName) whose name equals
  // name without regard to case, or -1.
  static int32_t BinarySearchByName(int32_t low, int32_t high, const MList<MFontDescriptor*>& list,
                                    const MString& name) noexcept;

 protected:
  MString filePath_;
  MString name_;
  uint8_t styleFlags_ = 0;
};

// The cached glyph of one character.
struct MGlyph {
  int32_t advanceX = 0;              // pixels the pen moves right (spacing not included)
  int32_t advanceY = 0;              // pixels the pen moves down
  int32_t left = 0;                  // the mask's left edge relative to the pen
  int32_t top = 0;                   // font ascent minus the mask's rows above the baseline
  std::unique_ptr<MAlphaMask> mask;  // none for a glyph without pixels

  MGlyph();
  ~MGlyph();
};

class MFont : public MFontDescriptor {
 public:
  MFont();
  ~MFont() override;
  MFont(const MFont&) = delete;
  MFont& operator=(const MFont&) = delete;

  // Deletes every cached glyph.
  virtual void ClearGlyphCache() noexcept;
  // Clears the cache and lets go of the face (closed when no other font
  // shares it).
  virtual void ReleaseFace() noexcept;
  // Looks the face up in the system font list (FindSystemFontDescriptor),
  // loads it and emulates the wanted styles it lacks.
  virtual void FindSystemFont(const MString& name, bool bold, bool italic, bool acceptOtherStyles);
  // Opens the descriptor's file. Throws "Invalid file contents. " followed
  // by "Unknown font file format." or "Invalid font file format." (code
  // 256); the font is then without face. Metrics become 0 until SetSize.
  // Without a module there is no font engine: this, LoadFromMemory and the
  // system font lookup throw "The font engine is not started: no module
  // exists." (code 0).
  virtual int32_t LoadFromFile(const MFontDescriptor& descriptor);
  // The same from memory, which is not copied: it must stay valid while
  // the face is open. The file path stays as it was.
  virtual void LoadFromMemory(const uint8_t* data, int32_t size);
  virtual void SetEmulatedStyle(bool bold, bool italic);
  // Height and width at 72 dots per inch (a width of 0 follows the height);
  // either negative: their absolute values are pixel sizes. Throws "Unable
  // to accept required font size." when FreeType refuses or the line height
  // would not be positive; the metrics then keep their values.
  virtual void SetSize(double height, double width);
  // Renders one character into the record; FreeType's error code, 0 on
  // success (the record is then empty).
  virtual int32_t RenderGlyph(char16_t character, MGlyph& glyph);
  // The cached glyph, rendered on first use; a glyph that failed to render
  // is cached empty. Throws "Out of memory." when the cache cannot grow.
  virtual MGlyph* GetGlyph(char16_t character);

  // Measuring, in whole pixels; a character's width is its advance plus
  // the character spacing.
  // The width of every character of the text, control characters included.
  int32_t GetTextWidth(const MString& text);
  // Characters for the first line when wrapping at blanks in width.
  int32_t GetWordWrapCharCount(const MString& text, int32_t width, int32_t* widthUsed = nullptr);
  // Characters from the start, up to the first line feed, that fit.
  int32_t GetFittingCharCount(const MString& text, int32_t width, int32_t* widthUsed = nullptr);
  // {widest line, total height}, lines broken at line feeds only.
  MVector2DT<int32_t> GetTextSize(const MString& text);

  // The face to load for a name and styles: the first of that name with
  // exactly the styles, else (when accepted) the one with the fewest style
  // flags. A name no face carries is looked up, by the same rule, as each
  // family fontconfig binds to it strongly (MSystemFontLookup), in turn.
  // Scans the system fonts on first use. Throws "Font {0} was not found in
  // the system." or "Font {0} was not found in the system with correct
  // styles." (code 0).
  static const MFontDescriptor& FindSystemFontDescriptor(const MString& name, bool bold, bool italic,
                                                         bool acceptOtherStyles);
  // The lookup rule of FindSystemFontDescriptor over a list sorted by
  // CompareByName, and that sort.
  static const MFontDescriptor& FindDescriptorIn(const MList<MFontDescriptor*>& list, const MString& name, bool bold,
                                                 bool italic, bool acceptOtherStyles);
  static void SortByName(MList<MFontDescriptor*>& list);
  // Line metrics from 26.6 size metrics, each truncated toward zero; the
  // line height is never below ascent + descent.
  struct LineMetrics {
    int32_t ascent;
    int32_t descent;
    int32_t lineHeight;
  };
  static LineMetrics LineMetricsFrom(int64_t ascender, int64_t descender, int64_t height) noexcept;
  // Appends every face fontconfig lists (the first of each file), once for
  // each name its families and styles give it, then sorts the list. Opens
  // no font file. Never throws.
  static void ReScanSystemFonts() noexcept;
  // Deletes the list and clears its scanned flag; the module runs it before
  // it closes FreeType.
  static void ReleaseSystemFonts() noexcept;
  // The list as it stands, for tests and diagnostics.
  static const MList<MFontDescriptor*>& GetSystemFonts() noexcept;

  FT_FaceRec_* GetFace() const noexcept { return face_; }
  double GetSize() const noexcept { return size_; }
  double GetWidth() const noexcept { return width_; }
  int32_t GetAscent() const noexcept { return ascent_; }
  int32_t GetDescent() const noexcept { return descent_; }
  int32_t GetLineHeight() const noexcept { return lineHeight_; }
  int32_t GetCachedGlyphCount() const noexcept { return cachedGlyphCount_; }
  // The owner writes it directly (the style, from its font definition).
  int32_t characterSpacing = 0;

 protected:
  struct CacheEntry {
    char16_t character;
    MGlyph* glyph;
  };
  static constexpr int32_t kBuckets = 64;

  // Takes a share of the face with a size of its own (the earlier face
  // released first) and names the font from it; throws as the loads do.
  void AdoptFace(MSharedFontFace* shared, int openError);
  [[noreturn]] static void ThrowOpenError(int error);

  FT_FaceRec_* face_ = nullptr;
  MSharedFontFace* shared_ = nullptr;  // face_'s share
  FT_SizeRec_* faceSize_ = nullptr;    // this font's size of the shared face
  // The emulation's transform (16.16), applied before each glyph: the face
  // may be shared by fonts of other styles.
  long transformXX_ = 0x10000;
  long transformXY_ = 0;
  double size_ = 0;
  double width_ = 0;
  MList<CacheEntry> cache_[kBuckets];
  int32_t cachedGlyphCount_ = 0;
  int32_t ascent_ = 0;
  int32_t descent_ = 0;
  int32_t lineHeight_ = 0;
};
