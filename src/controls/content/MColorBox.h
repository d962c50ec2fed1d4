#pragma once
// Decorating content controls: a box filled with one colour (optionally
// rounded, inset, with a content on top) and the gradient panel of headers
// and title bars, a static drawn over a vertical two-colour gradient framed
// by up to four edge lines, which can act as a link.
//
// Threads: GUI thread; drawing under the root's window lock.

#include "controls/content/MControlContent.h"
#include "values/MColor.h"

#include <cstdint>

class MColorBox : public MControlContent {
 public:
  // No tab stop, passive, no background, the style's default size; without
  // stretch the layout ratio x is 0.
  MColorBox(MControl* parent, const MString& id, const MContentRef& content, bool stretch);
  // An empty text content; the layout ratio x stays.
  MColorBox(MControl* parent, const MString& id);

  // 1 x 1 when the content shows nothing, else the content's size.
  void GetContentSize(int32_t& width, int32_t& height) override;
  // The fill in the client rectangle less the inset, then the content.
  void DrawContent(MDrawer& drawer) override;

  MStdColor colorRole = MStdColor::Shape;
  uint8_t alpha = 255;
  MColor explicitColor;  // used when its alpha is not 0
  uint32_t cornerRadius = 0;
  uint32_t inset = 0;
};

class MPanelGradient : public MStatic {
 public:
  static constexpr uint32_t kNoEdge = 0xFFFFFFFFu;

  MPanelGradient(MControl* parent, const MString& id, const MContentRef& content);

  // The edge lines, the gradient in the rest of the layout area, the content.
  void DrawContent(MDrawer& drawer) override;
  // A left press posts the change notification and is left unhandled.
  bool HandleEvent(const MInputEvent& event) override;
  // The link cursor once the passive flag is cleared.
  MStdCursor GetCursor(int32_t x, int32_t y, MCursor*& custom) override;
  // 43: posts the change notification.
  virtual void OnClicked(const MInputEvent& event);

  // No lock: used while the window is built.
  void ClearPassiveFlag() noexcept { flags.passive = false; }

  uint32_t startColorRole = uint32_t(MStdColor::Light);
  uint32_t endColorRole = uint32_t(MStdColor::Dark);
  MColor explicitStart;  // used when its alpha is not 0
  MColor explicitEnd;
  uint32_t leftEdgeRole = kNoEdge;
  uint32_t rightEdgeRole = kNoEdge;
  uint32_t topEdgeRole = kNoEdge;
  uint32_t bottomEdgeRole = kNoEdge;
  float startFactor = 1.0f;
  float endFactor = 1.0f;
  float leftEdgeFactor = 1.0f;
  float rightEdgeFactor = 1.0f;
  float topEdgeFactor = 1.0f;
  float bottomEdgeFactor = 1.0f;
};

// Their owners set their colours.
class MPanelGradientRed : public MPanelGradient {
 public:
  using MPanelGradient::MPanelGradient;
};

class MPanelGradientBlack : public MPanelGradient {
 public:
  using MPanelGradient::MPanelGradient;
};
