#pragma once
// What a control or an item shows as its face: a text, an image beside it,
// a rich-text document or a drawing of its own, with the colour, font,
// borders, spacing and alignment to draw it with (MContentData), shared
// between holders through a reference-counted, copy-on-write pointer
// (MContentRef).
//
// Values create text contents here; the record's measuring, drawing and XML
// reading need a drawer and are defined with the controls
// (controls/content), so this header names the GUI types only by
// declaration: images are held by pointer, the rich-text document through
// MContentDocument, a custom drawing through MContentDrawer.
//
// Threads: one MContentRef must not be used by two threads at once; copies
// held by different threads are independent (the count is atomic). A holder
// makes its reference unique under its own lock before changing it.

#include "foundation/MEnumNameHash.h"
#include "foundation/MObject.h"
#include "foundation/MString.h"
#include "foundation/MStringFormatter.h"
#include "foundation/MVector2DT.h"

#include <atomic>
#include <cstdint>

class MAlphaMask;
class MBitmap;
class MContentRef;
class MDrawer;
class MSTML;
class MXMLItem;
struct MRect;

// The standard bitmaps and icons a content shows; the style draws them.
enum class MStdBitmap : int32_t {
  Yes,
  No,
  Notice,
  Question,
  Exclamation,
};

template <>
struct MEnumDeclaration<MStdBitmap> {
  static const MEnumNameHash& Names() noexcept;
};

enum class MStdIcon : int32_t {
  Left,
  Right,
  Up,
  Down,
  Add,
  Delete,
  MoveUp,
  MoveDown,
  Duplicate,
  Report,
  List,
  Eye,
  Plus,
  Minus,
  Mul,
  Div,
  Close,
  Maximize,
  Unmaximize,
  Minimize,
  Help,
  Collapse,
  Load,
  Save,
  SaveAs,
  DeleteFile,
  Directory,
  DirectoryUp,
  Cancel,
  Ok,
  Default,
  Enable,
  Pencil,
  Selector,
  Eraser,
  Arrow,
  ClipboardCopy,
  ClipboardPaste,
  Process,
  Play,
  Pause,
  ZoomIn,
  ZoomOut,
  ZoomDefault,
  Bullet1,
  Bullet2,
  Bullet3,
  CheckBoxOff,
  CheckBoxOn,
  CheckBoxGrayed,
  Www,
  Mail,
  Phone,
};

template <>
struct MEnumDeclaration<MStdIcon> {
  static const MEnumNameHash& Names() noexcept;
};

// A content's own drawing. The clone serves the copy of a content that owns
// its drawer; operation 4 is kept free.
class MContentDrawer {
 public:
  virtual ~MContentDrawer();
  virtual MContentDrawer* Clone() const = 0;
  virtual void Draw(const MContentRef& content, MDrawer& drawer, const MRect& rect) = 0;
  virtual void ComputeSize(const MContentRef& content, MDrawer& drawer, int32_t& width, int32_t& height);
  virtual void Reserved();
  virtual int32_t WidthForHeight(const MContentRef& content, MDrawer& drawer, int32_t height);
  virtual int32_t HeightForWidth(const MContentRef& content, MDrawer& drawer, int32_t width, int32_t* usedWidth);
  virtual int32_t MinimalWidth(const MContentRef& content, MDrawer& drawer);
  virtual int32_t NaturalHeight(const MContentRef& content, MDrawer& drawer);
  // Whether the drawing can trade width for height; false here.
  virtual bool CanWrap(const MContentRef& content);
};

// The owner of a content's rich-text document (controls/content makes it).
class MContentDocument {
 public:
  virtual ~MContentDocument();
  // A deep copy.
  virtual MContentDocument* Clone() const = 0;
  virtual MSTML* GetDocument() = 0;
};

class MContentData {
 public:
  // flags
  static constexpr uint16_t kText = 1;
  static constexpr uint16_t kImage = 2;
  static constexpr uint16_t kCustom = 4;
  static constexpr uint16_t kSTML = 8;
  static constexpr uint16_t kOwnsDrawer = 16;
  static constexpr uint16_t kExplicitBorders = 32;
  // colour role selecting the own colour
  static constexpr uint32_t kOwnColor = 0xFFFFFFFFu;
  // image modes
  static constexpr uint32_t kBitmapImage = 0;
  static constexpr uint32_t kMaskImage = 1;  // an MAlphaMask in the mask colour role
  static constexpr uint32_t kIconImage = 2;
  static constexpr uint32_t kStdBitmapImage = 3;
  static constexpr uint32_t kProvidedImage = 4;
  // icon positions
  static constexpr uint32_t kRightOfText = 0;
  static constexpr uint32_t kLeftOfText = 1;
  static constexpr uint32_t kBelowText = 2;
  static constexpr uint32_t kAboveText = 3;
  // user object kinds
  static constexpr uint32_t kNoObject = 0;
  static constexpr uint32_t kHeldObject = 1;
  static constexpr uint32_t kOwnedObject = 2;

  using TextProvider = MString (*)(const MContentRef& content);
  using ImageProvider = MBitmap* (*)(const MContentRef& content);
  using DrawFunction = void (*)(const MContentRef& content, MDrawer& drawer, const MRect& rect);

  // Every field at its default, alignment 5.
  MContentData();
  // Deletes what the record owns: an owned custom drawer, the document, an
  // owned user object.
  virtual ~MContentData();
  MContentData(const MContentData&) = delete;
  MContentData& operator=(const MContentData&) = delete;

  // Fills a default record with a copy of another: the text shared, an
  // owned custom drawer cloned (an unowned one shared), the document deep
  // copied. An owned user object is left out (kind 0): one record owns it.
  void CopyConstruct(const MContentData& source);
  // The defaults again; alignment, borders and the own colour stay, the
  // explicit-border flag goes.
  void Reset();

  // --- record operations ---------------------------------------------------------------
  void SetText(const MString& text);
  // The stored text.
  const MString& GetText() const noexcept { return text; }
  // The provider's text when there is one, else the stored text.
  MString GetText(const MContentRef& content) const;
  bool IsTextContent() const noexcept { return (flags & kText) != 0; }
  void SetBitmap(MBitmap* bitmap);
  void SetIcon(MStdIcon icon);
  void SetStdBitmap(MStdBitmap bitmap);
  void SetAlphaMask(MAlphaMask* mask, uint32_t maskColorRole);
  // Explicit borders: the low 16 bits of x and y.
  void SetBorder(MVector2DT<int32_t> border);
  void SetCustomDrawFunction(DrawFunction function);
  void SetCustomDrawer(MContentDrawer* drawer, bool owned);
  // Deletes an owned object held before.
  void SetUserObject(MObject* object, bool owned);
  // Deletes an owned user object; kind 0.
  void ReleaseUserObject() noexcept;
  // The own colour as blue, green, red and alpha bytes.
  void SetOwnColor(uint8_t blue, uint8_t green, uint8_t red, uint8_t alpha);

  // --- with a drawer (controls/content) ---------------------------------------
  // Reset, then the document is taken over (null: an empty one).
  void SetSTMLObject(MSTML* document);
  // Reset, then a document parsed from the text, single line when the text
  // flags asked for it. For mark-up from our own resources only: names from
  // presets, files or the user go in as plain text (MSTML::AppendPlainText).
  void SetSTML(const MString& text);
  MSTML* GetSTML() const;

  void ComputeSize(const MContentRef& content, MDrawer& drawer, int32_t& width, int32_t& height) const;
  int32_t MeasureWidthForHeight(const MContentRef& content, MDrawer& drawer, int32_t height) const;
  int32_t MeasureHeightForWidth(const MContentRef& content, MDrawer& drawer, int32_t width,
                                int32_t* usedWidth = nullptr) const;
  int32_t GetNaturalHeight(const MContentRef& content, MDrawer& drawer) const;
  int32_t GetMinimalWidth(const MContentRef& content, MDrawer& drawer) const;
  // Whether the content can trade width for height (lists measure the width
  // for their height only then): a custom drawing without draw callback
  // asks its drawer, a document whether any item wraps, a text unless it
  // is single line; images and empty contents cannot.
  bool CanWrap(const MContentRef& content) const;
  // The larger of the spacing field and the style's spacing for the icon
  // position.
  int32_t GetTextImageSpacing(MDrawer& drawer) const;
  // "stml", else "text", "icon" or "bitmap"; "font", "alignment", "borderx",
  // "bordery", "spacebetweentextandbitmap". Throws "Invalid MAlignment
  // identifier to parse ({0})." for an unknown alignment.
  void LoadFromXML(MXMLItem& item);
  // Draws into the rectangle and never outside it.
  void Draw(const MContentRef& content, MDrawer& drawer, const MRect& rect) const;
  // The image part; an alpha mask (mode 1) in its colour role.
  void DrawImage(const MContentRef& content, MDrawer& drawer, const MRect& rect, uint8_t placement,
                 uint8_t alpha) const;

  // --- fields --------------------------------------------------------------------
  uint16_t flags = 0;
  MString text;
  uint8_t textFlags = 8;
  uint8_t textAlpha = 255;
  uint32_t colorRole = 0;
  uint8_t ownColor[4] = {0, 0, 0, 0};  // blue, green, red, alpha
  TextProvider textProvider = nullptr;
  int32_t font = -1;
  uint8_t imageOption = 0;
  uint8_t imageAlpha = 255;
  uint32_t maskColorRole = 1;
  uint32_t imageMode = kBitmapImage;
  void* image = nullptr;                  // MBitmap (mode 0), MAlphaMask (mode 1)
  int32_t imageNumber = 0;                // icon or bitmap number (modes 2, 3)
  ImageProvider imageProvider = nullptr;  // mode 4
  uint32_t iconPosition = kLeftOfText;
  int32_t textImageSpacing = 0;
  DrawFunction drawFunction = nullptr;
  MContentDrawer* customDrawer = nullptr;
  MContentDocument* document = nullptr;  // owned
  int16_t borderX = 0;
  int16_t borderY = 0;
  uint8_t alignment = 5;
  uint32_t userObjectKind = kHeldObject;
  MObject* userObject = nullptr;
};

class MContentRef {
 public:
  // A null reference: no content.
  MContentRef() noexcept = default;
  MContentRef(const MContentRef& other) noexcept;
  MContentRef(MContentRef&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
  MContentRef& operator=(const MContentRef& other) noexcept;
  MContentRef& operator=(MContentRef&& other) noexcept;
  ~MContentRef() { Release(); }

  // Takes a reference on the other block first, so that assigning a
  // reference to itself keeps the content.
  void Assign(const MContentRef& other) noexcept { *this = other; }

  // Builders: a new content (one reference).
  static MContentRef FromText(const MString& text, uint8_t textFlags);
  static MContentRef FromFormat(MStringFormatter& formatter, uint8_t textFlags);
  static MContentRef FromLiteral(const char* literal, uint8_t textFlags);
  static MContentRef FromBitmap(MBitmap* bitmap, uint8_t imageOption);
  // The text (null: empty) beside a bitmap that the caller keeps alive.
  static MContentRef FromTextAndBitmap(const char* text, MBitmap* bitmap, uint32_t iconPosition);
  static MContentRef FromIcon(MStdIcon icon, uint8_t imageOption);
  static MContentRef FromStdBitmap(MStdBitmap bitmap, uint8_t imageOption);
  static MContentRef FromBitmapObject(MAlphaMask* mask, uint32_t maskColorRole, uint8_t imageOption);
  static MContentRef FromTextAndIcon(const MString& text, MStdIcon icon, uint32_t iconPosition);
  static MContentRef FromTextAndBitmapObject(const MString& text, MAlphaMask* mask, uint32_t maskColorRole,
                                             uint32_t iconPosition);

  bool IsNull() const noexcept { return block_ == nullptr; }
  // Must not be called on a null reference.
  const MContentData& GetData() const noexcept { return block_->data; }
  // The data for writing: a shared block is first replaced by a private
  // copy (a null reference gets a new default content).
  MContentData& GetWritableData();
  // Holders of the block (0 for a null reference); for checks.
  int32_t GetRefCount() const noexcept;

  // Drops this reference; the last one destroys the content.
  void Release() noexcept;

 private:
  struct Block {
    std::atomic<int32_t> refs{1};
    MContentData data;
  };
  explicit MContentRef(Block* block) noexcept : block_(block) {}

  Block* block_ = nullptr;
};

// The clean-up of item records holding a text and a user object: an owned
// object is deleted, the kind becomes 0, the text is released.
template <class Record>
void ReleaseTextAndObject(Record& record) {
  if (record.userObjectKind == MContentData::kOwnedObject) delete record.userObject;
  record.userObject = nullptr;
  record.userObjectKind = MContentData::kNoObject;
  record.text = MString();
}
