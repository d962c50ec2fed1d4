/*
 * Measures and draws the content record: text, an image, both together, rich text or a custom
 * drawing. Gather collects font, borders, image size and text for the measures, which add the
 * borders to what they find for the inside. Custom drawing is tested first, then rich text, then
 * text and image; measures and Draw must keep this same order, or a content would be measured as
 * one kind and painted as another. Draw places the content with the height and width measures, and
 * FitTextToWidth shortens a line by measuring it repeatedly with ComputeSize.
 */
#include "controls/content/MContentDrawing.h"

#include "controls/core/MControl.h"
#include "graphics/MAlphaMask.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawer.h"
#include "graphics/MFont.h"
#include "graphics/base/MStyle.h"
#include "richtext/MSTML.h"
#include "richtext/MSTMLValues.h"
#include "streams/xml/MXMLItem.h"
#include "values/MColorOp.h"
#include "values/MContentRef.h"

#include <algorithm>
#include <climits>

namespace {

constexpr int32_t kUnlimited = 0x7FFFFFFD;
constexpr int32_t kUnlimitedBottom = 0x7FFFFFFE;

// Sums are formed in 64 bits and cut here, because an extent near the unlimited values plus
// borders would overflow 32 bits.
int32_t Clamp32(int64_t value) { return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// A full alpha returns the factor itself: 255 with 100 gives 256 * 100 >> 8 = 100.
uint8_t ScaleAlpha(int32_t alpha, int32_t factor) {
  return uint8_t(std::clamp<int64_t>(((int64_t{alpha} + 1) * factor) >> 8, 0, 255));
}

// The text laid out in (0, 0, right, bottom) with the flags; a text
// without font has no size.
struct TextBox {
  int32_t width = 0;
  int32_t height = 0;
};

// The right and bottom edges are inclusive, so callers pass an available width less 1. The layout
// runs on a copy started at position 0, whatever position the source carries.
TextBox LayOut(const MTextSource& source, int32_t right, int32_t bottom, uint8_t flags) {
  if (source.font == nullptr) return {};
  MTextLayout layout;
  MTextSource copy = source;
  copy.position = 0;
  layout.Initialize(MRect{0, 0, right, bottom}, copy, flags);
  return {layout.widestLine, layout.totalHeight};
}

// Gives the narrowest width at which no word has to be broken. Characters below 33, the blank and
// the control characters, end a word; a no-break space does not.
int32_t WidestWord(const MTextSource& source) {
  if (source.font == nullptr) return 0;
  int64_t widest = 0, word = 0;
  const MString& text = source.text;
  for (int32_t i = 0; i < text.GetLength(); ++i) {
    const char16_t c = text.GetChar(i);
    if (c < 33) {
      widest = std::max(widest, word);
      word = 0;
    } else {
      word += MTextLayout::CharWidth(*source.font, c);
    }
  }
  // The last word has no separator after it, so it is compared here.
  return Clamp32(std::max(widest, word));
}

// What every measure needs of a content.
struct Quantities {
  MFont* font = nullptr;
  int32_t bx = 0;
  int32_t by = 0;
  bool hasImage = false;
  int32_t iw = 0;
  int32_t ih = 0;
  MString text;
  bool hasText = false;  // a non-empty text
  bool sideBySide = true;

  MTextSource Source() const { return MTextSource{text, font, 0}; }
};

// Null means there is no picture to show: a number outside the table, no provider or another mode.
// Gather and Draw then count its size as 0 x 0.
const MBaseBitmap* ResolveImage(const MContentData& data, const MContentRef& content, MDrawer& drawer) {
  switch (data.imageMode) {
    case MContentData::kBitmapImage:
      return static_cast<const MBitmap*>(data.image);
    case MContentData::kMaskImage:
      return static_cast<const MAlphaMask*>(data.image);
    case MContentData::kIconImage:
      // The number is checked before the cast, so the drawer is asked only for icons within the
      // table.
      return data.imageNumber >= 0 && data.imageNumber < MSTML::kStdIconCount
                 ? drawer.GetIcon(static_cast<MStdIcon>(data.imageNumber))
                 : nullptr;
    case MContentData::kStdBitmapImage:
      return data.imageNumber >= 0 && data.imageNumber < MSTML::kStdBitmapCount
                 ? drawer.GetBitmap(static_cast<MStdBitmap>(data.imageNumber))
                 : nullptr;
    case MContentData::kProvidedImage:
      return data.imageProvider != nullptr ? data.imageProvider(content) : nullptr;
    default:
      return nullptr;
  }
}

void Borders(const MContentData& data, MDrawer& drawer, int32_t& bx, int32_t& by) {
  if ((data.flags & MContentData::kExplicitBorders) != 0) {
    bx = data.borderX;
    by = data.borderY;
  } else {
    bx = drawer.GetMetric(MStdMetric::XBorderInMContent);
    by = drawer.GetMetric(MStdMetric::YBorderInMContent);
  }
}

Quantities Gather(const MContentData& data, const MContentRef& content, MDrawer& drawer) {
  Quantities q;
  q.font = drawer.GetFont(static_cast<MStdFont>(data.font));
  Borders(data, drawer, q.bx, q.by);
  if ((data.flags & MContentData::kImage) != 0) {
    // Set by the flag alone. An image that cannot be resolved has size 0 x 0, yet its spacing to
    // the text still counts.
    q.hasImage = true;
    if (const MBaseBitmap* image = ResolveImage(data, content, drawer)) {
      q.iw = image->GetWidth();
      q.ih = image->GetHeight();
    }
  }
  if ((data.flags & MContentData::kText) != 0) {
    q.text = data.GetText(content);
    q.hasText = !q.text.IsEmpty();
  }
  // Any position other than above or below counts as side by side in the measures.
  q.sideBySide = data.iconPosition != MContentData::kBelowText && data.iconPosition != MContentData::kAboveText;
  return q;
}

MSTML* DocumentOf(const MContentData& data) {
  return data.document != nullptr ? data.document->GetDocument() : nullptr;
}

// Font -1 becomes 0 for the natural height and the minimal width; the other rich text calls are
// given the number as it is.
int32_t FontNumber(const MContentData& data) { return data.font == -1 ? 0 : data.font; }

}  // namespace

// --- document owner -------------------------------------------------------------------

MSTMLContentDocument::~MSTMLContentDocument() { delete document_; }

// The document itself is copied, since each owner deletes its own in the destructor and a shared
// pointer would be deleted twice. An owner without a document yields another without one.
MContentDocument* MSTMLContentDocument::Clone() const {
  return new MSTMLContentDocument(document_ != nullptr ? new MSTML(*document_) : nullptr);
}

// --- text measures --------------------------------------------------------------------

int32_t GetTextMinimalWidth(const MTextSource& source, uint8_t textFlags) {
  // A single line cannot wrap, so its minimum is the whole line; otherwise the widest word
  // decides.
  if ((textFlags & MTextLayout::kSingleLine) != 0) return LayOut(source, kUnlimited, kUnlimited, textFlags).width;
  return WidestWord(source);
}

// Searches by halving for a narrow width at which the wrapped text stays within the height. The
// search runs between the widest word and the unwrapped width.
int32_t GetTextWidthForHeight(const MTextSource& source, int32_t height, uint8_t textFlags) {
  if ((textFlags & MTextLayout::kSingleLine) != 0) return LayOut(source, kUnlimited, kUnlimited, 0).width;
  int32_t lo = WidestWord(source);
  int32_t hi = LayOut(source, kUnlimited, kUnlimitedBottom, 0).width;
  // With a single word both bounds meet, and there is nothing to search.
  if (int64_t{hi} - lo < 2) return hi;
  while (int64_t{hi} - lo > 1) {
    const int32_t mid = int32_t((int64_t{hi} + lo) / 2);
    // With bounds 40 and 200 the trial width is 120, laid out up to the inclusive edge 119. If
    // that fits and the widest line is 112, the upper bound drops straight to 112; if it is too
    // tall, the lower bound rises to 120. When no trial fits, the lower bound climbs to just below
    // the upper one and the unwrapped width is returned.
    const TextBox box = LayOut(source, mid - 1, kUnlimitedBottom, 0);
    if (box.height <= height) {
      hi = box.width;
    } else {
      lo = mid;
    }
  }
  return hi;
}

// --- record operations with a drawer ----------------------------------------------

void MContentData::SetSTMLObject(MSTML* stml) {
  // Reset comes before the flag and the document are set. The record's document owner takes over
  // the pointer and deletes it later, so the caller must not; null is replaced by an empty
  // document.
  Reset();
  flags |= kSTML;
  document = new MSTMLContentDocument(stml != nullptr ? stml : new MSTML);
}

void MContentData::SetSTML(const MString& markup) {
  // Read before SetSTMLObject runs Reset, so it reflects the flags as they were on entry.
  const bool singleLine = (textFlags & MTextLayout::kSingleLine) != 0;
  auto* stml = new MSTML;
  stml->SetSingleLineDefault(singleLine);
  // The record owns the document before the markup is parsed into it.
  SetSTMLObject(stml);
  // A tokenizer error leaves the blocks read before it.
  stml->SetText(markup);
}

MSTML* MContentData::GetSTML() const { return DocumentOf(*this); }

int32_t MContentData::GetTextImageSpacing(MDrawer& drawer) const {
  const bool side = iconPosition != kBelowText && iconPosition != kAboveText;
  // The style's metric is a lower bound: a spacing of 2 with a metric of 4 gives 4, while 6 stays
  // 6.
  return std::max(textImageSpacing,
                  drawer.GetMetric(side ? MStdMetric::XSpaceInMContent : MStdMetric::YSpaceInMContent));
}

void MContentData::ComputeSize(const MContentRef& content, MDrawer& drawer, int32_t& width, int32_t& height) const {
  const Quantities q = Gather(*this, content, drawer);
  int64_t w = 0, h = 0;
  if ((flags & kCustom) != 0) {
    // A draw function reports no size, so only the vertical borders count. It takes precedence
    // over a custom drawer, as it does in Draw.
    if (drawFunction != nullptr || customDrawer == nullptr) {
      width = 0;
      height = Clamp32(2 * int64_t{q.by});
      return;
    }
    int32_t cw = 0, ch = 0;
    customDrawer->ComputeSize(content, drawer, cw, ch);
    w = cw;
    h = ch;
  } else if ((flags & kSTML) != 0) {
    if (MSTML* stml = DocumentOf(*this)) {
      // The natural height comes first, then the width the document needs for that height.
      h = stml->GetNaturalHeight(drawer, FontNumber(*this));
      w = stml->ComputeWidthForHeight(drawer, Clamp32(h), font);
    }
  } else if ((flags & kText) != 0) {
    int64_t tw = 0, th = 0;
    if (q.font != nullptr) {
      if (q.text.IsEmpty()) {
        // An empty text keeps the height of one line, so a control does not collapse when its text
        // is cleared.
        th = q.font->GetLineHeight();
      } else {
        const MVector2DT<int32_t> size = q.font->GetTextSize(q.text);
        tw = size.x;
        th = size.y;
      }
    }
    if (q.hasImage) {
      const int32_t s = GetTextImageSpacing(drawer);
      // An image of 16 x 16, a spacing of 4 and a text of 50 x 12 give 70 x 16 side by side and 50
      // x 32 stacked.
      if (q.sideBySide) {
        w = int64_t{q.iw} + s + tw;
        h = std::max<int64_t>(q.ih, th);
      } else {
        w = std::max<int64_t>(q.iw, tw);
        h = int64_t{s} + q.ih + th;
      }
    } else {
      w = tw;
      h = th;
    }
  } else if (q.hasImage) {
    w = q.iw;
    h = q.ih;
  }
  // A content without width gets no horizontal borders and stays at 0, while the vertical borders
  // are added in either case.
  if (w > 0) w += 2 * int64_t{q.bx};
  h += 2 * int64_t{q.by};
  width = Clamp32(w);
  height = Clamp32(h);
}

int32_t MContentData::MeasureWidthForHeight(const MContentRef& content, MDrawer& drawer, int32_t height) const {
  const Quantities q = Gather(*this, content, drawer);
  // The given height includes the borders, so they come off before the inside is measured.
  const int32_t inner = Clamp32(int64_t{height} - 2 * int64_t{q.by});
  int64_t w = 0;
  if ((flags & kCustom) != 0) {
    if (drawFunction != nullptr || customDrawer == nullptr) return 0;
    w = customDrawer->WidthForHeight(content, drawer, inner);
  } else if ((flags & kSTML) != 0) {
    MSTML* stml = DocumentOf(*this);
    w = stml != nullptr ? stml->ComputeWidthForHeight(drawer, inner, font) : 0;
  } else {
    w = q.hasImage ? q.iw : 0;
    if (q.hasText) {
      const MTextSource source = q.Source();
      if (q.sideBySide || !q.hasImage) {
        w += GetTextWidthForHeight(source, inner, textFlags);
        if (q.hasImage) w += GetTextImageSpacing(drawer);
      } else {
        // Stacked text gets what the image leaves: an inner height of 40 less 16 for the image and
        // 4 for the spacing leaves 20. The wider of image and text then decides.
        const int64_t left = int64_t{inner} - q.ih - GetTextImageSpacing(drawer);
        w = std::max<int64_t>(w, GetTextWidthForHeight(source, Clamp32(left), textFlags));
      }
    }
  }
  return Clamp32(w + 2 * int64_t{q.bx});
}

int32_t MContentData::MeasureHeightForWidth(const MContentRef& content, MDrawer& drawer, int32_t width,
                                            int32_t* usedWidth) const {
  const Quantities q = Gather(*this, content, drawer);
  const int64_t inner = int64_t{width} - 2 * int64_t{q.bx};
  int64_t h = 0, used = 0;
  if ((flags & kCustom) != 0) {
    // On this return the caller's used width is left untouched.
    if (drawFunction != nullptr || customDrawer == nullptr) return 0;
    // The caller's value is handed to the custom drawer as a starting value, through a local, so
    // that the borders can be added to the answer below. If the caller wants no width, the drawer
    // gets null.
    int32_t drawerUsed = usedWidth != nullptr ? *usedWidth : 0;
    h = customDrawer->HeightForWidth(content, drawer, Clamp32(inner), usedWidth != nullptr ? &drawerUsed : nullptr);
    used = drawerUsed;
  } else if ((flags & kSTML) != 0) {
    MSTML* stml = DocumentOf(*this);
    int32_t widest = 0;
    h = stml != nullptr ? stml->ComputeHeightForWidth(drawer, Clamp32(inner), &widest, font) : 0;
    used = widest;
  } else {
    h = q.hasImage ? q.ih : 0;
    used = q.hasImage ? q.iw : 0;
    if (q.hasText) {
      const MTextSource source = q.Source();
      if (q.hasImage && q.sideBySide) {
        const int32_t s = GetTextImageSpacing(drawer);
        // With an inner width of 100, an image of 16 and a spacing of 4, the inclusive right edge
        // is 79, which gives the text 80 pixels.
        const TextBox box = LayOut(source, Clamp32(inner - q.iw - s - 1), kUnlimitedBottom, textFlags);
        h = std::max<int64_t>(h, box.height);
        used += int64_t{box.width} + s;
      } else if (q.hasImage) {
        const int32_t s = GetTextImageSpacing(drawer);
        const TextBox box = LayOut(source, Clamp32(inner - 1), kUnlimitedBottom, textFlags);
        h = int64_t{q.ih} + s + box.height;
        used = std::max<int64_t>(used, box.width);
      } else {
        const TextBox box = LayOut(source, Clamp32(inner - 1), kUnlimitedBottom, textFlags);
        h = box.height;
        used = box.width;
      }
    }
  }
  // The width really used can be smaller than the one offered, since wrapped lines may end early.
  if (usedWidth != nullptr) *usedWidth = Clamp32(used + 2 * int64_t{q.bx});
  return Clamp32(h + 2 * int64_t{q.by});
}

int32_t MContentData::GetNaturalHeight(const MContentRef& content, MDrawer& drawer) const {
  const Quantities q = Gather(*this, content, drawer);
  int64_t h = 0;
  if ((flags & kCustom) != 0) {
    if (drawFunction != nullptr || customDrawer == nullptr) return 0;
    h = customDrawer->NaturalHeight(content, drawer);
  } else if ((flags & kSTML) != 0) {
    MSTML* stml = DocumentOf(*this);
    h = stml != nullptr ? stml->GetNaturalHeight(drawer, FontNumber(*this)) : 0;
  } else {
    h = q.hasImage ? q.ih : 0;
    if (q.hasText) {
      // Both limits are out of reach and the flags are 0, so the text is measured without a width
      // forcing it to wrap.
      const TextBox box = LayOut(q.Source(), kUnlimited, kUnlimited, 0);
      if (!q.sideBySide) {
        h += box.height;
        if (q.hasImage) h += GetTextImageSpacing(drawer);
      } else {
        h = std::max<int64_t>(h, box.height);
      }
    }
  }
  return Clamp32(h + 2 * int64_t{q.by});
}

// Follows the same order of kinds as the measures. An image alone cannot wrap, and neither can a
// drawing without a custom drawer.
bool MContentData::CanWrap(const MContentRef& content) const {
  if ((flags & kCustom) != 0) {
    if (drawFunction != nullptr || customDrawer == nullptr) return false;
    return customDrawer->CanWrap(content);
  }
  if ((flags & kSTML) != 0) {
    const MSTML* stml = DocumentOf(*this);
    return stml != nullptr && stml->IsWrapping();
  }
  if ((flags & kText) != 0) return (textFlags & MTextLayout::kSingleLine) == 0;
  return false;
}

int32_t MContentData::GetMinimalWidth(const MContentRef& content, MDrawer& drawer) const {
  const Quantities q = Gather(*this, content, drawer);
  int64_t w = 0;
  if ((flags & kCustom) != 0) {
    if (drawFunction != nullptr || customDrawer == nullptr) return 0;
    w = customDrawer->MinimalWidth(content, drawer);
  } else if ((flags & kSTML) != 0) {
    MSTML* stml = DocumentOf(*this);
    w = stml != nullptr ? stml->GetMinimalWidth(drawer, FontNumber(*this)) : 0;
  } else {
    w = q.hasImage ? q.iw : 0;
    if (q.hasText) {
      const int32_t word = GetTextMinimalWidth(q.Source(), textFlags);
      // Image, spacing and text add up in a row; stacked, the wider of the two is enough.
      if (q.sideBySide) {
        w += word;
        if (q.hasImage) w += GetTextImageSpacing(drawer);
      } else {
        w = std::max<int64_t>(w, word);
      }
    }
  }
  return Clamp32(w + 2 * int64_t{q.bx});
}

// --- XML --------------------------------------------------------------------------------

void MContentData::LoadFromXML(MXMLItem& item) {
  // Markup excludes the text, icon and bitmap attributes. Without it a text can be combined with
  // one image, and an icon wins over a bitmap when both are given.
  if (item.HasAttribute(MString("stml"))) {
    SetSTML(item.GetAttribute());
  } else {
    if (item.HasAttribute(MString("text"))) SetText(item.GetAttribute());
    if (item.HasAttribute(MString("icon"))) {
      SetIcon(MEnumNames<MStdIcon>::ParseName(item.GetAttribute()));
    } else if (item.HasAttribute(MString("bitmap"))) {
      SetStdBitmap(MEnumNames<MStdBitmap>::ParseName(item.GetAttribute()));
    }
  }
  // Read after the content, because SetSTML goes through Reset; the settings given here then stand
  // over what that leaves.
  if (item.HasAttribute(MString("font")))
    font = static_cast<int32_t>(MEnumNames<MStdFont>::ParseName(item.GetAttribute()));
  if (item.HasAttribute(MString("alignment")))
    alignment = static_cast<uint8_t>(MEnumNames<MAlignment>::ParseName(item.GetAttribute()));
  if (item.HasAttribute(MString("borderx"))) {
    borderX = static_cast<int16_t>(MSTMLValues::ReadDecimal(item.GetAttribute()));
    // One flag covers both axes: with only "borderx" given, the vertical border also comes from
    // the record instead of the style.
    flags |= kExplicitBorders;
  }
  if (item.HasAttribute(MString("bordery"))) {
    borderY = static_cast<int16_t>(MSTMLValues::ReadDecimal(item.GetAttribute()));
    flags |= kExplicitBorders;
  }
  if (item.HasAttribute(MString("spacebetweentextandbitmap")))
    textImageSpacing = static_cast<int32_t>(MSTMLValues::ReadDecimal(item.GetAttribute()));
}

// --- drawing ------------------------------------------------------------------------------

void MContentData::DrawImage(const MContentRef& content, MDrawer& drawer, const MRect& rect, uint8_t placement,
                             uint8_t alpha) const {
  if (rect.IsEmpty()) return;
  // A mask holds coverage only, so it is turned into a bitmap in the role's colour before it can
  // be drawn.
  if (imageMode == kMaskImage) {
    const auto* mask = static_cast<const MAlphaMask*>(image);
    if (mask == nullptr || mask->GetWidth() < 1 || mask->GetHeight() < 1) return;
    MColor tint = drawer.GetColor(static_cast<MStdColor>(maskColorRole));
    tint.alpha = ScaleAlpha(tint.alpha, imageAlpha);
    MBitmap tinted({mask->GetWidth(), mask->GetHeight()}, false);
    MColor* pixels = tinted.GetPixels();
    for (int32_t v = 0; v < mask->GetHeight(); ++v) {
      for (int32_t u = 0; u < mask->GetWidth(); ++u) {
        MColor c = tint;
        // A tint alpha of 255 with an image alpha of 128 becomes 128, and a coverage of 127 then
        // gives 128 * 128 >> 8 = 64.
        c.alpha = ScaleAlpha(mask->GetCoverage(u, v), tint.alpha);
        // Rows follow one another without gaps: column 3 of row 2 in a mask 16 wide is pixel 35.
        pixels[int64_t{v} * mask->GetWidth() + u] = c;
      }
    }
    // Drawn at 255 because the pixels already carry imageAlpha; applying it again would fade the
    // mask twice.
    drawer.DrawBitmapAligned(rect, &tinted, MRect{0, 0, mask->GetWidth() - 1, mask->GetHeight() - 1}, placement, 255,
                             MColorOp::Alphablend);
    return;
  }
  // The mask mode has returned above. The cast needs the remaining modes, a provider included, to
  // yield an MBitmap.
  auto* bitmap = const_cast<MBitmap*>(static_cast<const MBitmap*>(ResolveImage(*this, content, drawer)));
  if (bitmap == nullptr || bitmap->GetWidth() < 1 || bitmap->GetHeight() < 1) return;
  drawer.DrawBitmapAligned(rect, bitmap, MRect{0, 0, bitmap->GetWidth() - 1, bitmap->GetHeight() - 1}, placement, alpha,
                           MColorOp::Alphablend);
}

void MContentData::Draw(const MContentRef& content, MDrawer& drawer, const MRect& rect) const {
  int32_t bx = 0, by = 0;
  Borders(*this, drawer, bx, by);
  MColor color = colorRole == kOwnColor ? MColor{ownColor[0], ownColor[1], ownColor[2], ownColor[3]}
                                        : drawer.GetColor(static_cast<MStdColor>(colorRole));
  color.alpha = ScaleAlpha(color.alpha, textAlpha);
  // The state metric is brought into 0..255 and then scaled by the image's own alpha.
  const uint8_t alpha = ScaleAlpha(std::clamp(drawer.GetStateMetric(), 0, 255), imageAlpha);
  MFont* textFont = drawer.GetFont(static_cast<MStdFont>(font));

  MRect r = rect;
  // 5 is 1 | 4, for which neither branch below would move an edge, so both measures are skipped.
  if (alignment != 5) {
    const int64_t rw = rect.Width(), rh = rect.Height();
    // The height is found for the full width first, then the width for that height. Both are
    // capped at the rectangle, so an aligned content never starts outside it.
    const int64_t h = std::min<int64_t>(MeasureHeightForWidth(content, drawer, Clamp32(rw)), rh);
    const int64_t w = std::min<int64_t>(MeasureWidthForHeight(content, drawer, Clamp32(h)), rw);
    // Bit 1 keeps the full width, bit 2 aligns right, and neither centres. In 0..99 a width of 40
    // gives 60..99 on the right and 30..69 centred. Bits 4 and 8 do the same for top and bottom.
    if ((alignment & 1) == 0) {
      if ((alignment & 2) != 0) {
        r.left = Clamp32(int64_t{rect.right} - w + 1);
      } else {
        r.left = Clamp32(rect.left + (rw - w) / 2);
        r.right = Clamp32(int64_t{r.left} + w - 1);
      }
    }
    if ((alignment & 4) == 0) {
      if ((alignment & 8) != 0) {
        r.top = Clamp32(int64_t{rect.bottom} - h + 1);
      } else {
        r.top = Clamp32(rect.top + (rh - h) / 2);
        r.bottom = Clamp32(int64_t{r.top} + h - 1);
      }
    }
  }
  // The borders come off after aligning, because the measured sizes include them.
  r = MRect{Clamp32(int64_t{r.left} + bx), Clamp32(int64_t{r.top} + by), Clamp32(int64_t{r.right} - bx),
            Clamp32(int64_t{r.bottom} - by)};

  // Clips to the rectangle passed in, not to the aligned one, for as long as the guard lives.
  MDrawerClipGuard clip(drawer, rect);
  if ((flags & kCustom) != 0) {
    if (drawFunction != nullptr) {
      drawFunction(content, drawer, r);
    } else if (customDrawer != nullptr) {
      customDrawer->Draw(content, drawer, r);
    }
    return;
  }
  if ((flags & kSTML) != 0) {
    // Only an own colour is handed over; for a colour role the document gets a default MColor.
    if (MSTML* stml = DocumentOf(*this)) stml->DrawInto(drawer, r, font, colorRole == kOwnColor ? color : MColor{});
    return;
  }
  const bool hasText = (flags & kText) != 0;
  const bool hasImage = (flags & kImage) != 0;
  if (hasText && hasImage) {
    const MBaseBitmap* resolved = ResolveImage(*this, content, drawer);
    const int64_t w = resolved != nullptr ? resolved->GetWidth() : 0;
    const int64_t h = resolved != nullptr ? resolved->GetHeight() : 0;
    const int64_t s = GetTextImageSpacing(drawer);
    MRect textRect = r, imageRect = r;
    // The image takes its size at one edge and the text the rest. For r of 0..99, an image 16 wide
    // and a spacing of 4, an image on the right takes 84..99 and the text 0..79; on the left they
    // take 0..15 and 20..99.
    switch (iconPosition) {
      case kRightOfText:
        textRect.right = Clamp32(r.right - s - w);
        imageRect.left = Clamp32(r.right - w + 1);
        break;
      case kLeftOfText:
        textRect.left = Clamp32(r.left + s + w);
        imageRect.right = Clamp32(r.left + w - 1);
        break;
      case kBelowText:
        textRect.bottom = Clamp32(r.bottom - s - h);
        imageRect.top = Clamp32(r.bottom - h + 1);
        break;
      case kAboveText:
        textRect.top = Clamp32(r.top + s + h);
        imageRect.bottom = Clamp32(r.top + h - 1);
        break;
      // Any other position draws neither text nor image.
      default:
        return;
    }
    drawer.AlignedTextOut(textFont, textRect, GetText(content), textFlags, color, MColorOp::Alphablend);
    DrawImage(content, drawer, imageRect, imageOption, alpha);
  } else if (hasText) {
    drawer.AlignedTextOut(textFont, r, GetText(content), textFlags, color, MColorOp::Alphablend);
  } else if (hasImage) {
    DrawImage(content, drawer, r, imageOption, alpha);
  }
}

MContentRef FitTextToWidth(const MContentRef& content, MDrawer& drawer, int32_t width) {
  if (content.IsNull()) return content;
  const MContentData& data = content.GetData();
  // Only a fixed single-line text can be cut: rich text, custom drawings and provided texts are
  // returned as they are. An image may accompany the text.
  const bool plainLine =
      (data.flags & (MContentData::kText | MContentData::kSTML | MContentData::kCustom)) == MContentData::kText &&
      data.textProvider == nullptr && (data.textFlags & MTextLayout::kSingleLine) != 0;
  if (!plainLine || data.text.IsEmpty()) return content;
  // Measures the whole content, so borders, image and spacing count against the width too.
  const auto widthOf = [&](const MContentRef& c) {
    int32_t w = 0, h = 0;
    c.GetData().ComputeSize(c, drawer, w, h);
    return w;
  };
  if (widthOf(content) <= width) return content;
  // The full text is kept aside, since each trial overwrites the shortened content and the next
  // one must cut from the whole again.
  const MString text = data.text;
  const MString ellipsis(u"\u2026");
  MContentRef shortened = content;
  const auto withPrefix = [&](int32_t count) {
    shortened.GetWritableData().SetText(text.Mid(0, count) + ellipsis);
    return widthOf(shortened);
  };
  // The longest start that fits with the ellipsis; the ellipsis alone when
  // none does.
  int32_t low = 0, high = text.GetLength() - 1;
  while (low < high) {
    // Rounding up guarantees progress: with low 3 and high 4 it tries 4, whereas rounding down
    // would try 3 again and never end. A fitting count becomes low, a failing one puts high just
    // below it.
    const int32_t mid = (low + high + 1) / 2;
    if (withPrefix(mid) <= width) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  // A cut at a blank leaves no blank before the ellipsis.
  while (low > 0 && MTextLayout::IsSpace(text.GetChar(low - 1))) --low;
  // The last trial may have been a longer text that did not fit, or blanks may have been dropped
  // since, so the final text is set once more.
  withPrefix(low);
  return shortened;
}
