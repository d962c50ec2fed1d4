#pragma once
// The items of a parsed rich-text document: a vertical stack of blocks
// (paragraphs, table rows of cells, drawable objects), each owning its
// subtree. The parser (MSTML) builds them; the layout code sizes and paints
// them through the virtual operations below.
//
// Threads: the owner's thread (GUI), one operation at a time; no lock.

#include "foundation/MEnumNameHash.h"
#include "foundation/MList.h"
#include "foundation/MObject.h"
#include "foundation/MString.h"
#include "foundation/MVector2DT.h"
#include "graphics/MRect.h"
#include "values/MColor.h"

#include <cstdint>

class MBitmap;
class MDrawer;
class MSTML;

// An object's placement in its line or cell (horizontalPlacement,
// verticalPlacement).
enum class MHorizontalObjectLayout : int32_t {
  Left,
  Center,
  Right,
};

template <>
struct MEnumDeclaration<MHorizontalObjectLayout> {
  static const MEnumNameHash& Names() noexcept;
};

enum class MVerticalObjectLayout : int32_t {
  Top,
  Center,
  Bottom,
};

template <>
struct MEnumDeclaration<MVerticalObjectLayout> {
  static const MEnumNameHash& Names() noexcept;
};

// The name-to-value function of the vertical layout placement.
inline MVerticalObjectLayout ParseVerticalObjectLayout(const MString& text) {
  return MEnumNames<MVerticalObjectLayout>::ParseName(text);
}

// A length as written in the mark-up; only the field the kind names is used.
struct MSTMLSize {
  static constexpr int32_t kPixels = 0;
  static constexpr int32_t kPercent = 1;
  static constexpr int32_t kStyleSize = 2;

  int32_t kind = kPixels;
  int32_t value = 0;
  int32_t styleSize = 0;  // the metric number asked of the drawer
};

// What every layout and paint operation is handed.
struct MSTMLContext {
  MSTML* document = nullptr;  // for image lookups
  MDrawer* drawer = nullptr;
  int32_t defaultFont = 0;
  MColor defaultColor;
};

class MSTMLItem : public MObject {
 public:
  MSTMLItem() = default;
  MSTMLItem(const MSTMLItem&) = default;
  MSTMLItem& operator=(const MSTMLItem&) = delete;
  ~MSTMLItem() override = default;

  // Deep copy, owned by the caller; the base item has none.
  virtual MSTMLItem* Clone() const;
  // Lays the item out for a width and an available height; stores and
  // returns its height.
  virtual int32_t Layout(MSTMLContext& context, MVector2DT<int32_t> size);
  virtual int32_t MeasureHeight(MSTMLContext& context, int32_t width, int32_t& usedWidth);
  virtual int32_t GetMinWidth(MSTMLContext& context);
  virtual int32_t GetLineHeight(MSTMLContext& context);
  // `inverted` carries the inversion of the enclosing items.
  virtual void Draw(MSTMLContext& context, const MRect& rect, bool inverted);
  virtual bool IsWrapping() const;

  // Draws the item's frame (border pixels wide, in the text colour) and
  // background into rect shrunk by the frame, and answers the inversion
  // state of the item's contents.
  bool DrawBackground(MSTMLContext& context, MRect rect, bool inverted, int32_t border, uint8_t borderAlpha) const;
  // The same hue and saturation at value 255 - value; alpha stays.
  static MColor InvertBrightness(MColor color);
  // Red, green and blue become 255 - each; alpha stays.
  static MColor InvertChannels(MColor color);
  // Top half from the colour to a brighter (dark colours) or darker one,
  // bottom half back; in the colour's alpha.
  static void FillTwoPartGradient(MDrawer& drawer, const MRect& rect, MColor color);

  int32_t height = 0;  // written by Layout
  uint8_t invert = 0;
  uint8_t fillAlpha = 0;
  MColor fillColor;  // alpha 0: no fill
};

class MSTMLContainer : public MSTMLItem {
 public:
  MSTMLContainer() = default;
  MSTMLContainer(const MSTMLContainer& other);
  ~MSTMLContainer() override = default;

  // A plain container with clones of the children.
  MSTMLItem* Clone() const override;
  int32_t Layout(MSTMLContext& context, MVector2DT<int32_t> size) override;
  int32_t MeasureHeight(MSTMLContext& context, int32_t width, int32_t& usedWidth) override;
  int32_t GetMinWidth(MSTMLContext& context) override;
  int32_t GetLineHeight(MSTMLContext& context) override;
  void Draw(MSTMLContext& context, const MRect& rect, bool inverted) override;
  bool IsWrapping() const override;

  // Owned, laid out top to bottom.
  MOwnedList<MSTMLItem, 2> children;
};

class MSTMLObject;

// One stretch of a paragraph: styled text, or an inline object shown as the
// single text " ".
struct MSTMLRun {
  MSTMLRun() = default;
  // The object is cloned, the text shared (copy on write).
  MSTMLRun(const MSTMLRun& other);
  MSTMLRun& operator=(const MSTMLRun&) = delete;
  ~MSTMLRun();

  MSTMLObject* object = nullptr;  // owned; null for text
  MString text;
  int32_t font = -1;   // MStdFont; -1: the context's default
  int32_t color = -1;  // MStdColor; -1: the context's default
  uint8_t alpha = 255;
  bool highlight = false;
};

class MSTMLParagraph : public MSTMLItem {
 public:
  static constexpr uint8_t kAlignmentMask = 3;  // 0 left, 1 center, 2 right, 3 justify
  static constexpr uint8_t kSingleLine = 16;

  MSTMLParagraph() = default;
  MSTMLParagraph(const MSTMLParagraph& other) = default;
  ~MSTMLParagraph() override = default;

  MSTMLItem* Clone() const override;
  int32_t Layout(MSTMLContext& context, MVector2DT<int32_t> size) override;
  int32_t MeasureHeight(MSTMLContext& context, int32_t width, int32_t& usedWidth) override;
  int32_t GetMinWidth(MSTMLContext& context) override;
  int32_t GetLineHeight(MSTMLContext& context) override;
  void Draw(MSTMLContext& context, const MRect& rect, bool inverted) override;
  bool IsWrapping() const override;

  int32_t GetAlignment() const { return flags & kAlignmentMask; }
  bool IsSingleLine() const { return (flags & kSingleLine) != 0; }

  MOwnedList<MSTMLRun, 2> runs;
  uint8_t flags = 0;
};

class MSTMLTableCell : public MSTMLContainer {
 public:
  MSTMLTableCell();
  MSTMLTableCell(const MSTMLTableCell& other) = default;
  ~MSTMLTableCell() override = default;

  MSTMLItem* Clone() const override;
  int32_t Layout(MSTMLContext& context, MVector2DT<int32_t> size) override;
  int32_t MeasureHeight(MSTMLContext& context, int32_t width, int32_t& usedWidth) override;
  int32_t GetMinWidth(MSTMLContext& context) override;
  int32_t GetLineHeight(MSTMLContext& context) override;
  void Draw(MSTMLContext& context, const MRect& rect, bool inverted) override;

  // padding + border
  int32_t GetFrame() const { return int32_t(padding) + border; }
  bool IsPercent() const { return autoSize == 0 && width.kind == MSTMLSize::kPercent; }

  int32_t assignedWidth = 0;  // written by the row's layout
  MSTMLSize width;
  uint16_t padding = 2;
  uint8_t borderAlpha = 255;
  uint16_t border = 0;
  int32_t verticalPlacement = 0;  // MVerticalObjectLayout
  uint8_t autoSize = 0;
};

// Its children are cells.
class MSTMLTableRow : public MSTMLContainer {
 public:
  MSTMLTableRow() = default;
  // Each child is copied as a cell with its children cloned.
  MSTMLTableRow(const MSTMLTableRow& other);
  ~MSTMLTableRow() override = default;

  MSTMLItem* Clone() const override;
  int32_t Layout(MSTMLContext& context, MVector2DT<int32_t> size) override;
  int32_t MeasureHeight(MSTMLContext& context, int32_t width, int32_t& usedWidth) override;
  int32_t GetMinWidth(MSTMLContext& context) override;
  int32_t GetLineHeight(MSTMLContext& context) override;
  void Draw(MSTMLContext& context, const MRect& rect, bool inverted) override;

  // padding + border
  int32_t GetFrame() const { return int32_t(padding) + border; }
  // Gives every cell its assigned width for an inner width (cell spacing
  // already taken off); answers the fixed cells' sum.
  int64_t Distribute(MSTMLContext& context, int64_t width);
  // Sizes the fixed and auto-size cells and shares the unclaimed
  // percentages out once; answers the fixed cells' sum.
  int64_t ComputeFixedWidths(MSTMLContext& context);
  MSTMLTableCell* GetCell(int32_t index) const { return static_cast<MSTMLTableCell*>(children.GetAt(index)); }

  MSTMLSize height;
  uint16_t padding = 0;
  uint8_t borderAlpha = 255;
  uint16_t border = 0;
  uint16_t cellSpacing = 0;
};

class MSTMLObject : public MSTMLItem {
 public:
  MSTMLObject() = default;
  MSTMLObject(const MSTMLObject& other) = default;
  ~MSTMLObject() override = default;

  // The natural size of the object.
  virtual MVector2DT<int32_t> GetSize(MSTMLContext& context);
  virtual void DrawContent(MSTMLContext& context, const MRect& rect, bool inverted) = 0;

  int32_t Layout(MSTMLContext& context, MVector2DT<int32_t> size) override;
  int32_t MeasureHeight(MSTMLContext& context, int32_t width, int32_t& usedWidth) override;
  int32_t GetMinWidth(MSTMLContext& context) override;
  int32_t GetLineHeight(MSTMLContext& context) override;
  // Places the box (PlaceBox) and draws the content into it.
  void Draw(MSTMLContext& context, const MRect& rect, bool inverted) override;
  // The object's box in a rectangle: its explicit or natural size, placed
  // by its alignment, clipped to the rectangle.
  MRect PlaceBox(MSTMLContext& context, const MRect& rect);

  MSTMLSize width;
  MSTMLSize height;
  int32_t horizontalPlacement = 0;  // MHorizontalObjectLayout
  int32_t verticalPlacement = 1;    // MVerticalObjectLayout; Center
};

class MSTMLLine : public MSTMLObject {
 public:
  MSTMLLine();
  MSTMLLine(const MSTMLLine& other) = default;

  MSTMLItem* Clone() const override;
  MVector2DT<int32_t> GetSize(MSTMLContext& context) override;
  void DrawContent(MSTMLContext& context, const MRect& rect, bool inverted) override;

  int32_t size = 1;
  int32_t color = 1;  // MStdColor (shape); -1: the context's default
  int32_t alpha = 200;
  int32_t horizontalSpace = 6;
  int32_t verticalSpace = 6;
};

class MSTMLRectangle : public MSTMLObject {
 public:
  MSTMLRectangle() = default;
  MSTMLRectangle(const MSTMLRectangle& other) = default;

  MSTMLItem* Clone() const override;
  MVector2DT<int32_t> GetSize(MSTMLContext& context) override;
  void DrawContent(MSTMLContext& context, const MRect& rect, bool inverted) override;

  MColor fillColor = MColor::FromRGBA(255, 0, 0, 255);
  MColor borderColor;  // alpha 0: no frame
};

class MSTMLIndicator : public MSTMLObject {
 public:
  MSTMLIndicator() = default;
  MSTMLIndicator(const MSTMLIndicator& other) = default;

  MSTMLItem* Clone() const override;
  MVector2DT<int32_t> GetSize(MSTMLContext& context) override;
  void DrawContent(MSTMLContext& context, const MRect& rect, bool inverted) override;

  MColor barColor = MColor::FromRGBA(255, 0, 0, 255);
  MColor borderColor = MColor::FromRGBA(0, 0, 0, 255);
  double value = 0.0;
  double minimum = 0.0;
  double maximum = 1.0;
  double middle = 0.0;
};

class MSTMLImage : public MSTMLObject {
 public:
  static constexpr int32_t kRegistered = 0;
  static constexpr int32_t kStdIcon = 1;
  static constexpr int32_t kStdBitmap = 2;

  MSTMLImage() = default;
  MSTMLImage(const MSTMLImage& other) = default;

  MSTMLItem* Clone() const override;
  MVector2DT<int32_t> GetSize(MSTMLContext& context) override;
  void DrawContent(MSTMLContext& context, const MRect& rect, bool inverted) override;
  // The image shown, or null.
  MBitmap* FindBitmap(const MSTMLContext& context) const;

  int32_t sourceKind = kRegistered;
  int32_t number = 0;
};
