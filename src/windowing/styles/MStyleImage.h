#pragma once
// Style images: what a textured style draws for one part of a control in
// one interaction state. An image is an optional list of bitmaps for
// different minimal sizes (drawn as nine-patches) plus an optional fill,
// gradient and outline. A state-image set gathers the seven states of a
// control part with one alpha per state.
//
// Layout attributes pass from the control element to the state element to
// each bitmap; image attributes from the control element to the state
// element; "Gradient" applies only where it is written.

#include "graphics/MBitmap.h"
#include "graphics/MDrawer.h"
#include "graphics/MRect.h"
#include "graphics/base/MStyle.h"
#include "values/MColor.h"
#include "values/MColorOp.h"

#include <cstdint>
#include <memory>
#include <vector>

class MBaseStyle;
class MXMLItem;

// An MBitmapFill name (no case): Stretch 0, HPattern 1, VPattern 2,
// Pattern 3, None 4; empty gives Stretch. Throws "Invalid MBitmapFill
// identifier to parse ({0})." for any other text.
uint8_t ParseBitmapFill(const MString& text);

struct MStyleBitmapLayout {
  int32_t minw = 0;
  int32_t minh = 0;
  int32_t hcorner = 0;
  int32_t vcorner = 0;
  uint8_t hfill = 0;
  uint8_t vfill = 0;
  uint8_t fill = 0;
  uint8_t changecolortomain[4] = {0, 0, 0, 0};
  uint8_t colorizewithsaturation = 1;

  // Missing attributes take the value of defaults (which may be target).
  static void LoadFromXML(MStyleBitmapLayout& target, const MXMLItem& element, const MStyleBitmapLayout& defaults);
};

struct MStyleSizedBitmap : MStyleBitmapLayout {
  MBitmap bitmap;

  // Reads one "image" element: layout over defaults, the bitmap named by
  // the required "id", then contrast, saturation and colourising.
  static void Load(MStyleSizedBitmap& target, const MXMLItem& element, MBaseStyle& style, MStyleBitmapLayout defaults);
};

// The image attributes shared by MStyleImage and MStyleImageDefaults.
struct MStyleImageAttributes {
  int32_t width = 0;
  int32_t height = 0;
  uint8_t minimalsizebycorners = 0;
  int32_t cornersize = 0;
  MColorOp op = MColorOp::Alphablend;
  uint8_t alpha = 255;
  MColor color{};
  MColor rectanglecolor{};
  int32_t rectangleborderx = 0;
  int32_t rectanglebordery = 0;
  int32_t Gradient = 16;
};

struct MStyleImageDefaults {
  MStyleBitmapLayout layout;
  MStyleImageAttributes image;
};

class MStyleImage : public MStyleImageAttributes {
 public:
  MStyleImage() = default;
  MStyleImage(const MStyleImage& other) { *this = other; }
  MStyleImage& operator=(const MStyleImage& other);

  // "Gradient" defaults to 16 whatever the defaults hold.
  static void LoadAttributes(MStyleImageAttributes& target, const MXMLItem& element,
                             const MStyleImageAttributes& defaults);
  static void Clear(MStyleImage& image);
  static void ClearBitmaps(MStyleImage& image);
  static void CopyBitmaps(MStyleImage& target, const MStyleImage& source);
  // Reads one state element with its "image" children; the defaults'
  // layout part takes the element's layout attributes.
  static void LoadFromXML(MStyleImage& image, const MXMLItem& element, MBaseStyle& style,
                          MStyleImageDefaults& defaults);

  // The first sized bitmap, in definition order, that fits the rectangle;
  // null when none does.
  MStyleSizedBitmap* ChooseBitmap(const MRect& rect) const;

  int32_t defined = 0;
  std::vector<std::unique_ptr<MStyleSizedBitmap>> bitmaps;
};

struct MStyleStateImage {
  enum State { Normal, Focused, HL, FocusedHL, Clicked, ClickedHL, Disabled, StateCount };

  MStyleImage images[StateCount];
  uint8_t alphas[StateCount] = {255, 255, 255, 255, 255, 255, 255};
  int32_t borderx = 0;
  int32_t bordery = 0;
  int32_t contentoffsetx = 0;
  int32_t contentoffsety = 0;

  // The image a draw state shows and the alpha it is drawn with.
  const MStyleImage& Choose(MDrawState drawState, uint8_t& alpha) const;

  // Reads a control element: its own layout and image attributes are the
  // defaults of its states; "normal" is required, the other states are
  // optional and cleared when absent; then the state alphas, borders and
  // content offsets.
  static void LoadFromXML(MStyleStateImage& set, const MXMLItem& element, MBaseStyle& style);
};

// Draws an image into rect (which is inset in place by the rectangle
// borders). Alpha scales the image's own alphas.
void DrawBitmapDefinition(const MStyleImage& image, MDrawer& drawer, MRect& rect, uint8_t alpha);
// The bitmap placed unscaled by alignment; no inset and no gradient.
void DrawBitmapDefinitionAligned(const MStyleImage& image, MDrawer& drawer, const MRect& rect, uint8_t alignment,
                                 uint8_t alpha);
void DrawStateImage(const MStyleStateImage& set, MDrawer& drawer, const MRect& rect, MDrawState drawState);
// Draws into the rectangle cut to the image's height, clipped to rect.
void DrawStateImageTop(const MStyleStateImage& set, MDrawer& drawer, const MRect& rect, MDrawState drawState);
void DrawStateImageAligned(const MStyleStateImage& set, MDrawer& drawer, const MRect& rect, uint8_t alignment,
                           MDrawState drawState);
