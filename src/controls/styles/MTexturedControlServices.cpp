/*
 * Draws the backgrounds and captions of the textured style and serves its caption panels and
 * scroll bar input. Install hands one shared object to the style, which calls back with plain
 * MControlBase records; each override casts to the class it needs and does nothing, or gives a
 * neutral answer, when the cast fails. DrawControlBackground branches on the control type and
 * sends the framed kinds through DrawFrameAndCaption to DrawCaptionText, while rotators and knobs
 * share DrawRotary. The object has no fields, so looks and sizes come from the style and the
 * control passed in.
 */
#include "controls/styles/MTexturedControlServices.h"

#include "controls/arrange/MScrollBar.h"
#include "controls/buttons/MCheckBox.h"
#include "controls/core/MControl.h"
#include "controls/styles/MCaptionPanel.h"
#include "controls/values/MControlValue.h"
#include "controls/values/MProgressBar.h"
#include "graphics/MDrawer.h"
#include "graphics/MFont.h"
#include "graphics/MTextLayout.h"
#include "graphics/base/MInputEvent.h"

#include <algorithm>
#include <cmath>

// The panel is made with new and handed over as a plain pointer; nothing here keeps or deletes it.
MControlBase* MTexturedControlServices::CreateCaptionPanel(MTexturedStyle::ControlCaptionInstance& instance,
                                                           MTexturedStyle&, MControlBase& control) {
  auto* owner = dynamic_cast<MControl*>(&control);
  return owner ? new MCaptionPanel(*owner, instance) : nullptr;
}

void MTexturedControlServices::UpdateCaption(MTexturedStyle::ControlCaptionInstance& instance, MTexturedStyle& style,
                                             MControlBase& control) {
  if (auto* owner = dynamic_cast<MControl*>(&control)) textured_caption::UpdateCaptionInstance(instance, style, *owner);
}

void MTexturedControlServices::Install() noexcept {
  // A local static is built once even when several threads get here first, and it lives until the
  // program ends, so the pointer given to the style stays valid.
  static MTexturedControlServices services;
  MTexturedStyle::SetControlServices(&services);
}

// --- backgrounds --------------------------------------------------------------------------------

namespace {

constexpr double kPi = 3.14159265358979323846;
// The text flags of captions.
constexpr uint8_t kCaptionTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;

// Nearest integer, half up.
int32_t Nearest(double x) { return static_cast<int32_t>(std::floor(x + 0.5)); }

MRect Offset(const MRect& r, int32_t dx, int32_t dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// Edges that coincide count as inside.
bool Inside(const MRect& inner, const MRect& outer) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
         inner.bottom <= outer.bottom;
}

// Shrunk by `d` on the left and the right.
MRect ShrinkX(const MRect& r, int32_t d) { return {r.left + d, r.top, r.right - d, r.bottom}; }

double Normalized(const MValue* value) { return value ? value->GetNormalized() : 0.0; }

// Fills a small triangle in the lower right corner that leaves the last two columns and rows free.
void DrawSizeGrip(MDrawer& drawer, int32_t w, int32_t h) {
  MColor colour = drawer.GetColor(MStdColor::Shape);
  // Scales the alpha to 180/256 of the style's. Adding 1 first makes a full 255 come out as
  // exactly 180, and 0 stays 0.
  colour.alpha = static_cast<uint8_t>(((colour.alpha + 1) * 180) / 256);
  MPointList corners;
  corners.Add({w - 7, h - 3});
  corners.Add({w - 3, h - 3});
  corners.Add({w - 3, h - 7});
  drawer.FillPolygon(corners, colour, MColorOp::Alphablend);
}

void DrawCheckBox(MTexturedStyle& style, MCheckBox& box, MDrawer& drawer, const MRect& rect, MDrawState state) {
  const MStyleStateImage* images = box.group != nullptr ? style.radioButtonImages : style.checkBoxImages;
  // The image for the whole control goes down first; the check symbol is then drawn on top of it
  // at the left.
  DrawStateImage(images[MTexturedStyle::kCheckBoxImage], drawer, rect, state);
  const MRect symbol{0, 0, style.GetMetric(MStdMetric::CheckBoxIconSize), rect.bottom};
  // Limited to 2 because kByState has three entries; a higher state is shown as the grayed one.
  const uint8_t check = std::min<uint8_t>(box.GetState(), 2);
  uint8_t alpha = 255;
  // An image the box brings itself takes the place of the style's symbol. The source rectangle is
  // inclusive, hence the width and height less 1.
  if (MBitmap* own = box.GetStateImage(check, alpha)) {
    drawer.DrawBitmapAligned(symbol, own, {0, 0, own->GetWidth() - 1, own->GetHeight() - 1}, 0, alpha,
                             MColorOp::Alphablend);
    return;
  }
  static constexpr int32_t kByState[] = {MTexturedStyle::kCheckBoxOff, MTexturedStyle::kCheckBoxOn,
                                         MTexturedStyle::kCheckBoxGrayed};
  DrawStateImageAligned(images[kByState[check]], drawer, symbol, 0, state);
}

void DrawRotary(const MStyleRotaryDefinition& rotary, MDrawer& drawer, double v, MVector2DT<int32_t> centre, int32_t hw,
                int32_t hh, MDrawState state) {
  int32_t sw = 0, sh = 0;
  MTexturedStyle::NaturalSize(rotary.selector, sw, sh);
  const MRect pointer = MTexturedControlServices::RotaryPointerRect(rotary, v, centre, hw, hh);
  DrawStateImage(rotary.selector, drawer, pointer, state);
}

}  // namespace

// Places the selector on an ellipse around the centre, at the share of its radius that
// selectorRatio gives. DrawRotary uses the result for both rotators and knobs.
MRect MTexturedControlServices::RotaryPointerRect(const MStyleRotaryDefinition& rotary, double v,
                                                  MVector2DT<int32_t> centre, int32_t hw, int32_t hh) {
  const double b = rotary.baseAngle, r = rotary.selectorRatio;
  // The base angle is left out on both sides of the bottom. With b = pi/4, v = 0 gives a = -pi/4,
  // which is lower left; v = 0.5 gives pi/2, straight up; v = 1 gives 5*pi/4, lower right. The
  // minus signs below fit a y axis that grows downwards.
  const double a = (2 * kPi - 2 * b) * v + b - kPi / 2;
  // Rounded on the rim first and again after the ratio: hw = 41 with cos(a) = -1 and r = 0.5 gives
  // 41, then 20.5, then 21. Merging the two roundings could move the selector by a pixel.
  const int32_t dx = Nearest(Nearest(hw * -std::cos(a)) * r);
  const int32_t dy = Nearest(Nearest(hh * -std::sin(a)) * r);
  int32_t sw = 0, sh = 0;
  MTexturedStyle::NaturalSize(rotary.selector, sw, sh);
  // The selector keeps its natural size and has its middle on the point found; the right and
  // bottom edges are inclusive.
  const int32_t left = centre.x + dx - sw / 2, top = centre.y + dy - sh / 2;
  return {left, top, left + sw - 1, top + sh - 1};
}

void MTexturedControlServices::DrawCaptionText(MTexturedStyle& style, MControl& control, MDrawer& drawer,
                                               const MStyleCaption& caption, MDrawState state) {
  // Without a caption panel the text has the full width of the control and the height of the
  // caption image.
  MRect free{0, 0, control.GetCurrentWidth() - 1, caption.captionImageHeight - 1};
  MRect whole = free;
  if (MTexturedStyle::ControlCaptionInstance* instance = MTexturedStyle::FindCaptionInstance(control)) {
    if (const MControlBase* panel = instance->panel) {
      // The panel's rectangles count from its own corner, so its position is added to bring them
      // into the control's coordinates. The client rectangle is the room left for text, the
      // content rectangle the full width used for centring.
      free = Offset(panel->clientRect, panel->position.x, panel->position.y);
      whole = Offset(panel->contentRect, panel->position.x, panel->position.y);
    }
  }
  // Both rectangles move by the same amount; moving just one could make the Inside test below fail
  // because of the offset.
  free = Offset(free, 0, caption.textOffset);
  whole = Offset(whole, 0, caption.textOffset);
  MColor colour = caption.textColor;
  const double alpha = std::trunc(colour.alpha * static_cast<double>(style.GetStateAlphaFactor(state)));
  // Clamped before the cast, because converting a double outside the range of uint8_t is
  // undefined.
  colour.alpha = static_cast<uint8_t>(std::clamp(alpha, 0.0, 255.0));

  // The centred rectangle for content `width` wide: inside the free room
  // when it fits there, else centred in the free room, else the free room.
  const auto centred = [&](int32_t width) {
    if (caption.centerText == 0) return free;
    // With whole from 0 to 199 and text 80 wide, 60 comes off both sides, giving 60 to 139. If
    // free ends at 120 that does not fit, so the text is centred in free instead: 121 - 80 = 41,
    // 20 off both sides, giving 20 to 100.
    const int64_t d = whole.Width() - width;
    if (d > 0) {
      const MRect shrunk = ShrinkX(whole, static_cast<int32_t>(d / 2));
      if (Inside(shrunk, free)) return shrunk;
    }
    const int64_t room = free.Width() - width;
    // Text wider than the free room gets all of that room and no negative shrinking, which would
    // push it under the buttons.
    return room > 0 ? ShrinkX(free, static_cast<int32_t>(room / 2)) : free;
  };

  if (control.captionContent.IsNull()) {
    MFont* font = style.GetFont(caption.font, &control, state);
    if (font == nullptr) return;
    const MRect rect = centred(font->GetTextWidth(control.caption));
    drawer.AlignedTextOut(font, rect, control.caption, kCaptionTextFlags, colour, caption.textOp);
    return;
  }
  // A private copy: the caption's font, colour and one line.
  MContentRef content = control.captionContent;
  MContentData& data = content.GetWritableData();
  data.font = static_cast<int32_t>(caption.font);
  data.SetOwnColor(colour.blue, colour.green, colour.red, colour.alpha);
  data.textFlags = kCaptionTextFlags;  // one line, as plain captions
  int32_t width = 0, height = 0;
  // Measured after the font and the flags are set, since the width depends on them, and the
  // centring needs that width.
  data.ComputeSize(content, drawer, width, height);
  data.Draw(content, drawer, centred(width));
}

void MTexturedControlServices::DrawFrameAndCaption(MTexturedStyle& style, const MStyleFrameDefinition& frame,
                                                   MControl& control, MDrawer& drawer, const MRect& rect,
                                                   MDrawState state) {
  // Stays null for a caption type other than the three below; the frame image then fills the whole
  // rectangle and no text is drawn.
  const MStyleCaption* caption = nullptr;
  switch (control.captionType) {
    case MCaptionType::Small:
      caption = &frame.smallCaption;
      break;
    case MCaptionType::Normal:
      caption = &frame.normalCaption;
      break;
    case MCaptionType::Large:
      caption = &frame.largeCaption;
      break;
    default:
      break;
  }
  if (caption == nullptr) {
    DrawStateImage(frame.image, drawer, rect, state);
    return;
  }
  MRect band = rect;
  // The height is counted from row 0 and not from rect.top, which suits the rectangles starting at
  // 0 that DrawControlBackground passes.
  band.bottom = caption->captionImageHeight - 1;
  // A nonzero flag splits the area: with a caption image 20 high, the caption gets rows 0 to 19
  // and the frame image starts at row 20. With zero the frame covers everything and the caption is
  // painted over it, so there the order of the two calls matters.
  if (caption->backgroundUnderCaption != 0) {
    DrawStateImageTop(caption->image, drawer, band, state);
    MRect rest = rect;
    rest.top = caption->captionImageHeight;
    DrawStateImage(frame.image, drawer, rest, state);
  } else {
    DrawStateImage(frame.image, drawer, rect, state);
    DrawStateImage(caption->image, drawer, band, state);
  }
  // The text comes last, as both images would cover it.
  DrawCaptionText(style, control, drawer, *caption, state);
}

void MTexturedControlServices::DrawControlBackground(MTexturedStyle& style, MControlBase& base, MDrawer& drawer) {
  auto* control = dynamic_cast<MControl*>(&base);
  if (control == nullptr) return;
  const MControlType type = control->controlType;
  if (type == MControlType::Empty || type == MControlType::NoBackground) return;
  const MDrawState state = control->GetDrawState();
  drawer.SetClipRect(drawer.GetClipRect());
  const int32_t w = control->GetCurrentWidth(), h = control->GetCurrentHeight();
  // Rectangles are inclusive, so a control 100 wide runs from 0 to 99.
  const MRect all{0, 0, w - 1, h - 1};
  switch (type) {
    case MControlType::Window:
      DrawFrameAndCaption(style, style.window, *control, drawer, all, state);
      // Being resizable in one direction is enough for the grip, which is drawn over the frame.
      if (control->flags.resizableX || control->flags.resizableY) DrawSizeGrip(drawer, w, h);
      break;
    case MControlType::Panel:
      DrawFrameAndCaption(style, style.panel, *control, drawer, all, state);
      break;
    case MControlType::Control:
    case MControlType::ListBox:
    case MControlType::TreeControl:
      DrawFrameAndCaption(style, style.control, *control, drawer, all, state);
      break;
    case MControlType::Edit:
    case MControlType::Switcher:
      DrawFrameAndCaption(style, style.edit, *control, drawer, all, state);
      break;
    case MControlType::Menu:
      DrawFrameAndCaption(style, style.menu, *control, drawer, all, state);
      break;
    case MControlType::Button:
      DrawStateImage(style.button.image, drawer, all, state);
      break;
    case MControlType::CaptionButton:
      DrawStateImage(style.captionbutton.image, drawer, all, state);
      break;
    case MControlType::CheckBox:
      if (auto* box = dynamic_cast<MCheckBox*>(control)) DrawCheckBox(style, *box, drawer, all, state);
      break;
    case MControlType::Tracker: {
      // With two values the slider is filled from the first to the second, with one from 0 to the
      // value. A tracker that is not an MControlValue is drawn empty.
      double from = 0.0, to = 0.0;
      if (auto* tracker = dynamic_cast<MControlValue*>(control)) {
        if (tracker->GetSecondValue() != nullptr) {
          from = Normalized(tracker->GetValue());
          to = Normalized(tracker->GetSecondValue());
        } else {
          to = Normalized(tracker->GetValue());
        }
      }
      MTexturedStyle::DrawSlider(style.tracker, drawer, *control, from, to, all, state);
      break;
    }
    case MControlType::ProgressBar:
      if (auto* bar = dynamic_cast<MProgressBar*>(control))
        MTexturedStyle::DrawSlider(style.progressbar, drawer, *control, 0.0, bar->GetPosition(), all, state);
      break;
    case MControlType::Rotator: {
      const auto* value = dynamic_cast<MControlValue*>(control);
      int32_t bw = 0, bh = 0, iw = 0, ih = 0;
      MTexturedStyle::NaturalSize(style.rotator.valueButton, bw, bh);
      MTexturedStyle::NaturalSize(style.rotator.image, iw, ih);
      const MVector2DT<int32_t> centre{w / 2, (h - bh) / 2};
      // The dial fits above the value's strip, which keeps the text off it.
      const int32_t dialHeight = bh > 0 && bh < h ? h - bh : h;
      if (w > 0 && h > 0 && iw > 0 && ih > 0) {
        // The smaller factor fits the dial both ways and keeps its shape. With w = 60, h = 80, a
        // strip of 20 and an image of 100 by 100, k is 0.6, the dial 60 by 60 and its centre (30,
        // 30). The test above keeps zero sizes out of the divisions.
        const double k = std::min(double(w) / iw, double(dialHeight) / ih);
        iw = Nearest(iw * k);
        ih = Nearest(ih * k);
      }
      const int32_t hw = iw / 2, hh = ih / 2;
      DrawStateImage(style.rotator.image, drawer, {centre.x - hw, centre.y - hh, centre.x + hw, centre.y + hh}, state);
      // Drawn after the dial so that the selector lies on top, and with the scaled half sizes so
      // that it follows the dial's rim.
      DrawRotary(style.rotator, drawer, value ? Normalized(value->GetValue()) : 0.0, centre, hw, hh, state);
      break;
    }
    case MControlType::Knob: {
      // The dial is the square at the left, as high as the control (or as
      // wide, in a narrower one): round whatever the control's size, with
      // the caption and value beside it.
      const auto* value = dynamic_cast<MControlValue*>(control);
      // A knob 100 by 40 gets a dial of 40 at top 0. One of 30 by 50 gets 30 at top 10, with its
      // centre at (15, 25).
      const int32_t side = std::min(w, h), top = (h - side) / 2;
      DrawStateImage(style.knob.image, drawer, {0, top, side - 1, top + side - 1}, state);
      DrawStateImage(style.knob.valueButton, drawer, all, state);
      DrawRotary(style.knob, drawer, value ? Normalized(value->GetValue()) : 0.0, {side / 2, h / 2}, side / 2, side / 2,
                 state);
      break;
    }
    case MControlType::HScrollBar:
    case MControlType::VScrollBar:
      if (auto* bar = dynamic_cast<MScrollBar*>(control)) {
        const MStyleScrollBarDefinition& definition =
            type == MControlType::HScrollBar ? style.hscrollbar : style.vscrollbar;
        DrawStateImage(definition.image, drawer, all, state);
        // The thumb's start and end are worked out here from the sizes in the style, so this must
        // come before they are read below.
        bar->UpdateThumb(definition.arrowSize, definition.minimalLocatorLength);
        // The thumb moves along the bar's length and fills its full breadth.
        const MRect thumb = type == MControlType::HScrollBar ? MRect{bar->thumbStart, 0, bar->thumbEnd, h - 1}
                                                             : MRect{0, bar->thumbStart, w - 1, bar->thumbEnd};
        DrawStateImage(definition.locator, drawer, thumb, state);
      }
      break;
    case MControlType::TabSet:
      DrawStateImage(style.tabset.image, drawer, all, state);
      break;
    case MControlType::MenuBar:
      DrawStateImage(style.menubar.image, drawer, all, state);
      break;
    default:
      break;
  }
}

// --- scroll bars --------------------------------------------------------------------------------

int32_t MTexturedControlServices::HandleScrollBarMouse(MTexturedStyle& style, MControlBase& control,
                                                       const MInputEvent& event) {
  auto* bar = dynamic_cast<MScrollBar*>(&control);
  if (bar == nullptr) return 0;
  // The arrow size comes from the same definition as in drawing, so clicks and cursor zones match
  // the arrows on the screen.
  const MStyleScrollBarDefinition& d = bar->IsHorizontal() ? style.hscrollbar : style.vscrollbar;
  return bar->HandleMouse(d.arrowSize, event);
}

MStdCursor MTexturedControlServices::GetScrollBarCursor(MTexturedStyle& style, const MControlBase& control, int32_t x,
                                                        int32_t y, MStdCursor cursor) {
  const auto* bar = dynamic_cast<const MScrollBar*>(&control);
  // For a control that is not a scroll bar, the caller's cursor goes back unchanged.
  if (bar == nullptr) return cursor;
  const MStyleScrollBarDefinition& d = bar->IsHorizontal() ? style.hscrollbar : style.vscrollbar;
  return bar->GetCursorAt(d.arrowSize, x, y);
}
