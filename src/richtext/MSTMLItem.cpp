/*
 * Implements the behaviour the rich text items share: copying, backgrounds, the stacking of blocks
 * and the placing and drawing of objects. A container's Layout passes width and remaining height
 * down and stores the resulting heights; Draw then positions the children by those heights, so
 * Layout has to run first. The measuring methods answer size questions by asking the children in
 * the same way. Drawing also hands an inverted flag down the tree, which DrawBackground may flip
 * for an item's contents. The drawer, the document and the default colour come from the context
 * passed to each call.
 */
#include "richtext/MSTMLItem.h"

#include "graphics/MBitmap.h"
#include "graphics/MDrawer.h"
#include "graphics/base/MStyle.h"
#include "richtext/MSTML.h"
#include "richtext/MSTMLLineLayout.h"
#include "values/MColorOp.h"
#include "values/MContentRef.h"

#include <algorithm>
#include <climits>
#include <cmath>

using namespace MSTMLLayoutSupport;

namespace {

// One pixel in from each side. A box at the end of the coordinates comes out
// empty there rather than wrapping round to the other end.
MRect Inset1(const MRect& r) {
  // The edges are inclusive: a box from 0 to 2 shrinks to the single pixel 1, while one from 0 to
  // 1 becomes 1 to 0, which is empty.
  return MRect{Clamp32(int64_t{r.left} + 1), Clamp32(int64_t{r.top} + 1), Clamp32(int64_t{r.right} - 1),
               Clamp32(int64_t{r.bottom} - 1)};
}

}  // namespace

// A type that does not override this cannot be copied: the container's copy constructor drops a
// child whose clone is null.
MSTMLItem* MSTMLItem::Clone() const { return nullptr; }
int32_t MSTMLItem::Layout(MSTMLContext&, MVector2DT<int32_t>) { return 0; }
int32_t MSTMLItem::MeasureHeight(MSTMLContext&, int32_t, int32_t& usedWidth) {
  usedWidth = 0;
  return 0;
}
int32_t MSTMLItem::GetMinWidth(MSTMLContext&) { return 0; }
int32_t MSTMLItem::GetLineHeight(MSTMLContext&) { return 0; }
void MSTMLItem::Draw(MSTMLContext&, const MRect&, bool) {}
bool MSTMLItem::IsWrapping() const { return false; }

// Makes a deep copy: the virtual Clone gives each child its concrete type, so the two trees share
// no child. Null children and null clones are left out, so the copy can have fewer children than
// the source.
MSTMLContainer::MSTMLContainer(const MSTMLContainer& other) : MSTMLItem(other) {
  for (const MSTMLItem* child : other.children) {
    if (MSTMLItem* copy = child != nullptr ? child->Clone() : nullptr) children.Add(copy);
  }
}

MSTMLItem* MSTMLContainer::Clone() const { return new MSTMLContainer(*this); }

// One wrapping child is enough; a container without children does not wrap.
bool MSTMLContainer::IsWrapping() const {
  for (const MSTMLItem* child : children) {
    if (child->IsWrapping()) return true;
  }
  return false;
}

// The object is cloned rather than shared because each run deletes its own in the destructor; a
// copied pointer would be deleted twice.
MSTMLRun::MSTMLRun(const MSTMLRun& other)
    : text(other.text), font(other.font), color(other.color), alpha(other.alpha), highlight(other.highlight) {
  if (other.object != nullptr) object = static_cast<MSTMLObject*>(other.object->Clone());
}

MSTMLRun::~MSTMLRun() { delete object; }

MSTMLItem* MSTMLParagraph::Clone() const { return new MSTMLParagraph(*this); }
bool MSTMLParagraph::IsWrapping() const { return (flags & kSingleLine) == 0; }

MSTMLTableCell::MSTMLTableCell() { width.kind = MSTMLSize::kPercent; }
MSTMLItem* MSTMLTableCell::Clone() const { return new MSTMLTableCell(*this); }

MSTMLTableRow::MSTMLTableRow(const MSTMLTableRow& other) = default;
MSTMLItem* MSTMLTableRow::Clone() const { return new MSTMLTableRow(*this); }

MSTMLItem* MSTMLLine::Clone() const { return new MSTMLLine(*this); }
MSTMLItem* MSTMLRectangle::Clone() const { return new MSTMLRectangle(*this); }
MSTMLItem* MSTMLIndicator::Clone() const { return new MSTMLIndicator(*this); }
MSTMLItem* MSTMLImage::Clone() const { return new MSTMLImage(*this); }
// A line asks for very little width of its own, so it is this 100 percent that lets PlaceBox
// stretch it across the space.
MSTMLLine::MSTMLLine() { width = {MSTMLSize::kPercent, 100, 0}; }

// --- backgrounds ------------------------------------------------------------

MColor MSTMLItem::InvertChannels(MColor color) {
  // Alpha is left as it is, so an inverted colour stays as transparent as before.
  color.red = uint8_t(255 - color.red);
  color.green = uint8_t(255 - color.green);
  color.blue = uint8_t(255 - color.blue);
  return color;
}

// Hue and saturation are kept and only the HSV value is mirrored, so a full-brightness colour,
// value 255, turns black.
MColor MSTMLItem::InvertBrightness(MColor color) {
  const uint8_t value = MColor::ValueOf(color);
  color.SetHSV(MColor::HueOf(color), MColor::SaturationOf(color), uint8_t(255 - value));
  return color;
}

// Runs from the colour to a slightly different middle and back again. The middle is 16 steps
// brighter for a value below 128 and 16 darker otherwise. Scaling all channels by the same ratio
// keeps the hue: 200, 100, 50 has value 200, so the middle has 184 and becomes 184, 92, 46.
void MSTMLItem::FillTwoPartGradient(MDrawer& drawer, const MRect& rect, MColor color) {
  if (rect.IsEmpty()) return;
  const int32_t v = MColor::ValueOf(color);
  const int32_t shifted = v < 128 ? v + 16 : v - 16;
  MColor middle = color;
  // Black has no ratio to scale by and would divide by zero, so its middle is set directly to the
  // grey 16, 16, 16.
  if (v == 0) {
    middle.red = middle.green = middle.blue = uint8_t(shifted);
  } else {
    middle.red = uint8_t(color.red * shifted / v);
    middle.green = uint8_t(color.green * shifted / v);
    middle.blue = uint8_t(color.blue * shifted / v);
  }
  // The sum is taken in 64 bits so that large coordinates cannot overflow. Rows 10 to 19 split at
  // 14: the upper part covers 10 to 14, the lower 15 to 19.
  const int32_t split = int32_t((int64_t{rect.top} + rect.bottom) / 2);
  drawer.FillRectangleGradient(MRect{rect.left, rect.top, rect.right, split}, color, middle, 2, MColorOp::Alphablend);
  // In a box one row high the upper part already covers everything.
  if (split < rect.bottom) {
    drawer.FillRectangleGradient(MRect{rect.left, split + 1, rect.right, rect.bottom}, middle, color, 2,
                                 MColorOp::Alphablend);
  }
}

// Draws the frame and fill, and returns whether the contents are to be drawn inverted. The caller
// has to pass that result on to the children instead of its own flag. Without a drawer nothing is
// drawn and the flag comes back unchanged.
bool MSTMLItem::DrawBackground(MSTMLContext& context, MRect rect, bool inverted, int32_t border,
                               uint8_t borderAlpha) const {
  if (context.drawer == nullptr) return inverted;
  MDrawer& drawer = *context.drawer;
  MColor text = drawer.GetColor(MStdColor::Text);
  // Inside an inverted parent the frame and the text-based fills start from the inverted text
  // colour, to match the contents.
  if (inverted) text = InvertChannels(text);
  MColor fill;
  bool result = inverted;
  if (invert == 0) {
    if (border > 0) {
      MColor frame = text;
      frame.alpha = ScaleAlpha(text.alpha, borderAlpha);
      // Draws the frame as nested one-pixel rectangles, shrinking the box each time, so the fill
      // below starts inside it. The loop ends when the box is used up, however large the border
      // is.
      for (int32_t i = 0; i < border && !rect.IsEmpty(); ++i) {
        drawer.Rectangle(rect, frame, MColorOp::Alphablend);
        rect = Inset1(rect);
      }
    }
    // A fill alpha takes precedence over the fill colour and tints with the text colour. With
    // neither set there is no fill, though the frame has been drawn by then.
    if (fillAlpha == 0) {
      if (fillColor.alpha == 0) return inverted;
      fill = inverted ? InvertBrightness(fillColor) : fillColor;
    } else {
      fill = text;
      fill.alpha = ScaleAlpha(text.alpha, fillAlpha);
    }
  } else {
    // The frame's place stays empty: an inverted item is all fill.
    if (border > 0) {
      // A border of half the box or more leaves an empty rectangle, which FillTwoPartGradient
      // skips.
      const int32_t b = std::min(border, 1 << 20);
      rect = MRect{rect.left + b, rect.top + b, rect.right - b, rect.bottom - b};
    }
    fill = text;
    fill.alpha = ScaleAlpha(text.alpha, 255);
    // Flipping rather than setting the flag means that an inverted item within an inverted one
    // shows its contents normally again.
    result = !inverted;
  }
  FillTwoPartGradient(drawer, rect, fill);
  return result;
}

// --- containers -------------------------------------------------------------

int32_t MSTMLContainer::Layout(MSTMLContext& context, MVector2DT<int32_t> size) {
  int64_t sum = 0;
  for (MSTMLItem* child : children) {
    // A child beyond the space is still laid out, with height 0, so that its own stored height is
    // not left over from an earlier layout.
    const int32_t remaining = Clamp32(std::max<int64_t>(0, int64_t{size.y} - sum));
    sum += child->Layout(context, {size.x, remaining});
  }
  height = Clamp32(std::min<int64_t>(size.y, sum));
  return height;
}

// Unlike Layout, this sets no limit on the height and does not store the container's own. Heights
// add up, but the used width is that of the widest child, as the children lie below one another.
int32_t MSTMLContainer::MeasureHeight(MSTMLContext& context, int32_t width, int32_t& usedWidth) {
  int64_t sum = 0;
  usedWidth = 0;
  for (MSTMLItem* child : children) {
    int32_t used = 0;
    sum += child->MeasureHeight(context, width, used);
    usedWidth = std::max(usedWidth, used);
  }
  return Clamp32(sum);
}

int32_t MSTMLContainer::GetMinWidth(MSTMLContext& context) {
  int32_t widest = 0;
  for (MSTMLItem* child : children) widest = std::max(widest, child->GetMinWidth(context));
  return widest;
}

int32_t MSTMLContainer::GetLineHeight(MSTMLContext& context) {
  int64_t sum = 0;
  for (MSTMLItem* child : children) sum += child->GetLineHeight(context);
  return Clamp32(sum);
}

void MSTMLContainer::Draw(MSTMLContext& context, const MRect& rect, bool inverted) {
  // A plain container has no border, so only its fill and its invert flag have an effect here.
  const bool contentsInverted = DrawBackground(context, rect, inverted, 0, 255);
  const int32_t clipBottom = ClipBottom(context);
  int64_t y = rect.top;
  for (MSTMLItem* child : children) {
    // The children run from top to bottom, so once one starts below the clip area the rest do too.
    if (y > clipBottom) break;
    // The bottom edge is inclusive: a child of height 20 at 10 gets rows 10 to 29.
    child->Draw(context, MRect{rect.left, Clamp32(y), rect.right, Clamp32(y + child->height - 1)}, contentsInverted);
    y += child->height;
  }
}

// --- objects ----------------------------------------------------------------

MVector2DT<int32_t> MSTMLObject::GetSize(MSTMLContext&) { return {0, 0}; }

int32_t MSTMLObject::Layout(MSTMLContext& context, MVector2DT<int32_t>) {
  int32_t h = GetSize(context).y;
  // A fixed height can enlarge the natural one but not reduce it. A percentage is left out here
  // and is resolved in PlaceBox, against the rectangle the object is drawn in.
  if (IsExplicit(height) && height.kind != MSTMLSize::kPercent) h = std::max(h, ResolveLength(context, height, true));
  // Within this class the name height means the requested size, so the laid-out height that
  // containers read has to be named through the base class.
  MSTMLItem::height = h;
  return h;
}

int32_t MSTMLObject::MeasureHeight(MSTMLContext& context, int32_t, int32_t& usedWidth) {
  const MVector2DT<int32_t> size = GetSize(context);
  usedWidth = size.x;
  return size.y;
}

int32_t MSTMLObject::GetMinWidth(MSTMLContext& context) { return GetSize(context).x; }
int32_t MSTMLObject::GetLineHeight(MSTMLContext& context) { return GetSize(context).y; }

namespace {

// One axis of the box: its length from the explicit size or the natural
// one, and its start by the placement (0 start, 2 end, others centre).
void PlaceAxis(MSTMLContext& context, const MSTMLSize& size, bool vertical, int32_t natural, int32_t first,
               int32_t last, int32_t placement, int64_t& start, int64_t& length) {
  // Both ends belong to the box, hence the plus one; 64 bits keep extreme coordinates from
  // overflowing.
  const int64_t space = int64_t{last} - first + 1;
  length = natural;
  if (IsExplicit(size)) {
    if (size.kind == MSTMLSize::kPercent) {
      // The natural length is the lower limit: 50 percent of 200 is 100, but an object that needs
      // 120 keeps 120.
      length = std::max<int64_t>(int64_t{size.value} * Clamp32(space) / 100, natural);
    } else {
      // A fixed length is cut to the space first and raised to the natural length afterwards, so
      // the result can exceed the space. PlaceBox cuts that off.
      length = std::max<int64_t>(natural, std::min<int64_t>(ResolveLength(context, size, vertical), space));
    }
  }
  start = first;
  // An object that fills or exceeds the space stays at the start, whatever its placement. For
  // length 20 in 10 to 109, end placement starts at 90 and centre at 99 / 2 = 49.
  if (length < space && placement != 0) {
    start = placement == 2 ? int64_t{last} - length + 1 : (int64_t{first} - length + last) / 2;
  }
}

}  // namespace

// Places each axis on its own, then clips the box to the rectangle, so an object that is too large
// loses its right and bottom parts.
MRect MSTMLObject::PlaceBox(MSTMLContext& context, const MRect& rect) {
  const MVector2DT<int32_t> natural = GetSize(context);
  int64_t x = 0, y = 0, w = 0, h = 0;
  PlaceAxis(context, width, false, natural.x, rect.left, rect.right, horizontalPlacement, x, w);
  PlaceAxis(context, height, true, natural.y, rect.top, rect.bottom, verticalPlacement, y, h);
  return MRect{Clamp32(std::max<int64_t>(rect.left, x)), Clamp32(std::max<int64_t>(rect.top, y)),
               Clamp32(std::min<int64_t>(rect.right, x + w - 1)), Clamp32(std::min<int64_t>(rect.bottom, y + h - 1))};
}

void MSTMLObject::Draw(MSTMLContext& context, const MRect& rect, bool inverted) {
  DrawContent(context, PlaceBox(context, rect), inverted);
}

// The width leaves one pixel between the two side spaces, the least that can still be seen. A line
// of size 2 with a vertical space of 3 asks for a height of 8.
MVector2DT<int32_t> MSTMLLine::GetSize(MSTMLContext&) {
  return {Clamp32(2 * int64_t{horizontalSpace} + 1), Clamp32(int64_t{size} + 2 * int64_t{verticalSpace})};
}

void MSTMLLine::DrawContent(MSTMLContext& context, const MRect& rect, bool inverted) {
  if (context.drawer == nullptr || size <= 0) return;
  // The colour -1 stands for the context's default; other numbers are looked up.
  MColor c = color == -1 ? context.defaultColor : MSTMLLayoutSupport::GetColor(context, color);
  // Multiplies the two alphas: an opaque colour with alpha 128 gives 256 * 128 / 256 = 128. A
  // product below 256 would come out as 0, so nothing is drawn, and the cap of 255 keeps the
  // result within a byte.
  const int64_t product = (int64_t{c.alpha} + 1) * alpha;
  if (product < 256) return;
  c.alpha = uint8_t(std::min<int64_t>(product >> 8, 255));
  if (inverted) c = InvertChannels(c);
  const int64_t top = (int64_t{rect.top} + rect.bottom - size) / 2;
  context.drawer->FillRectangle(MRect{Clamp32(int64_t{rect.left} + horizontalSpace), Clamp32(top),
                                      Clamp32(int64_t{rect.right} - horizontalSpace), Clamp32(top + size - 1)},
                                c, MColorOp::Alphablend);
}

// The natural size is a bare minimum; the extent has to come from the requested width and height.
MVector2DT<int32_t> MSTMLRectangle::GetSize(MSTMLContext&) { return {1, 1}; }

void MSTMLRectangle::DrawContent(MSTMLContext& context, const MRect& rect, bool) {
  if (context.drawer == nullptr || rect.IsEmpty()) return;
  MRect box = rect;
  if (borderColor.alpha != 0) {
    context.drawer->Rectangle(box, borderColor, MColorOp::Alphablend);
    // The fill starts inside the border, so translucent colours do not overlap. A box two pixels
    // wide or high is all border.
    box = Inset1(box);
  }
  if (fillColor.alpha != 0 && !box.IsEmpty()) context.drawer->FillRectangle(box, fillColor, MColorOp::Alphablend);
}

MVector2DT<int32_t> MSTMLIndicator::GetSize(MSTMLContext&) { return {1, 1}; }

// Draws a bar between the positions of middle and value, in either direction. With a range of 0 to
// 100 in a box from 10 to 210, value 25 lies at 60 and middle 50 at 110, so the bar covers 60 to
// 110. The inverted flag has no effect on its colours.
void MSTMLIndicator::DrawContent(MSTMLContext& context, const MRect& rect, bool) {
  if (context.drawer == nullptr || rect.IsEmpty()) return;
  MDrawer& drawer = *context.drawer;
  const double span = double(rect.right) - rect.left;
  // A range without extent (or not a number) puts both positions at the
  // left edge; positions far outside the box are held where the drawer
  // clips them anyway.
  const auto position = [&](double v) -> int32_t {
    const double t = (v - minimum) * span / (maximum - minimum);
    if (!std::isfinite(t)) return rect.left;
    // The clamp comes before the cast because converting a double that does not fit the integer
    // type is undefined.
    return Clamp32(int64_t{rect.left} + int64_t(std::clamp(t, -1e9, 1e9)));
  };
  // Plain comparisons pass a value that is not a number through, and position then puts it at the
  // left edge. Only the value is held to the range; middle is used as given.
  const double clamped = value < minimum ? minimum : value > maximum ? maximum : value;
  const int32_t xm = position(middle);
  const int32_t xv = position(clamped);
  const MRect frame = Inset1(rect);
  if (barColor.alpha != 0) {
    FillTwoPartGradient(drawer, MRect{std::min(xm, xv), frame.top, std::max(xm, xv), frame.bottom}, barColor);
  }
  if (borderColor.alpha != 0) {
    if (frame.IsEmpty()) return;
    drawer.Rectangle(frame, borderColor, MColorOp::Alphablend);
    // A mark three pixels wide at the middle position, kept inside the frame's top and bottom
    // edges and drawn over the bar.
    const MRect line{Clamp32(int64_t{xm} - 1), frame.top + 1, Clamp32(int64_t{xm} + 1), frame.bottom - 1};
    if (!line.IsEmpty()) drawer.FillRectangle(line, borderColor, MColorOp::Alphablend);
  }
}

// The bitmap is looked up at each call rather than kept, so measuring and drawing both depend on
// the context's document or drawer. Callers have to handle null.
MBitmap* MSTMLImage::FindBitmap(const MSTMLContext& context) const {
  switch (sourceKind) {
    case kRegistered:
      return context.document != nullptr ? context.document->FindImage(uint32_t(number), context.drawer) : nullptr;
    case kStdIcon:
      // The range is checked before the cast, so the drawer only sees icon numbers from 0 to 53.
      return context.drawer != nullptr && number >= 0 && number < MSTML::kStdIconCount
                 ? context.drawer->GetIcon(static_cast<MStdIcon>(number))
                 : nullptr;
    case kStdBitmap:
      return context.drawer != nullptr && number >= 0 && number < MSTML::kStdBitmapCount
                 ? context.drawer->GetBitmap(static_cast<MStdBitmap>(number))
                 : nullptr;
    default:
      return nullptr;
  }
}

// An image that cannot be found has size 0 by 0 and so asks for no room, instead of failing the
// layout.
MVector2DT<int32_t> MSTMLImage::GetSize(MSTMLContext& context) {
  const MBitmap* image = FindBitmap(context);
  return image != nullptr ? MVector2DT<int32_t>{image->GetWidth(), image->GetHeight()} : MVector2DT<int32_t>{0, 0};
}

void MSTMLImage::DrawContent(MSTMLContext& context, const MRect& rect, bool) {
  MBitmap* image = FindBitmap(context);
  if (image == nullptr || context.drawer == nullptr || rect.IsEmpty() || image->GetWidth() < 1 ||
      image->GetHeight() < 1)
    return;
  // The drawer's state metric serves as the opacity, clamped first so that it does not wrap round
  // in the byte.
  const uint8_t alpha = uint8_t(std::clamp(context.drawer->GetStateMetric(), 0, 255));
  // The whole bitmap is scaled to the box, so a requested size different from the natural one
  // stretches it.
  context.drawer->StretchBlt(rect, image, MRect{0, 0, image->GetWidth() - 1, image->GetHeight() - 1}, alpha,
                             MColorOp::Alphablend);
}

namespace {

// The order is that of the placement numbers PlaceAxis works with: 0 start, 1 centre, 2 end.
const char* const kMHorizontalObjectLayoutNames[] = {
    "Left",
    "Center",
    "Right",
};

// The values for empty and unmatched names are both 0, which PlaceAxis treats as the start edge.
constexpr MEnumTable kMHorizontalObjectLayoutTable = {.names = kMHorizontalObjectLayoutNames,
                                                      .nameCount = 3,
                                                      .count = 3,
                                                      .emptyValue = 0,
                                                      .missValue = 0,
                                                      .missError = nullptr};

uint32_t gMHorizontalObjectLayoutStorage[2 * 3];
// constinit guarantees initialisation at compile time, so the table does not depend on the order
// in which static objects of other sources are set up.
constinit MEnumNameHash gMHorizontalObjectLayoutNames(kMHorizontalObjectLayoutTable, gMHorizontalObjectLayoutStorage);

// The vertical counterpart, in the same order, so that PlaceAxis can treat both axes alike.
const char* const kMVerticalObjectLayoutNames[] = {
    "Top",
    "Center",
    "Bottom",
};

constexpr MEnumTable kMVerticalObjectLayoutTable = {.names = kMVerticalObjectLayoutNames,
                                                    .nameCount = 3,
                                                    .count = 3,
                                                    .emptyValue = 0,
                                                    .missValue = 0,
                                                    .missError = nullptr};

uint32_t gMVerticalObjectLayoutStorage[2 * 3];
constinit MEnumNameHash gMVerticalObjectLayoutNames(kMVerticalObjectLayoutTable, gMVerticalObjectLayoutStorage);

}  // namespace

// The reference is to a static object and stays valid for the whole run of the program.
const MEnumNameHash& MEnumDeclaration<MHorizontalObjectLayout>::Names() noexcept {
  return gMHorizontalObjectLayoutNames;
}

const MEnumNameHash& MEnumDeclaration<MVerticalObjectLayout>::Names() noexcept { return gMVerticalObjectLayoutNames; }
