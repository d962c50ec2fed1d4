#pragma once
// The records the textured style reads per control kind from its
// definition: captions, frames, buttons, sliders, rotaries, scroll bars and
// item lists, each made of state-image sets and a few numbers. Every reader
// takes one element and fills its record in place; a missing required part
// throws "Could not find required subitem ({0})." or "Could not find
// required attribute ({0}).".

#include "foundation/MString.h"
#include "graphics/base/MStyle.h"
#include "values/MColor.h"
#include "values/MColorOp.h"
#include "windowing/styles/MStyleImage.h"

#include <cstdint>

class MBaseStyle;
class MXMLItem;

struct MStyleCaption {
  MStyleStateImage image;
  MColor textColor = MColor::FromRGBA(255, 255, 255, 255);
  MColorOp textOp = MColorOp::Alphablend;
  MStdFont font = MStdFont::Normal;
  int32_t captionHeight = 0;  // scaled by ResizeY
  int32_t topBorder = 0;
  int32_t captionImageHeight = 0;  // scaled by ResizeY
  int32_t contentTopBorder = 0;
  int32_t contentBottomBorder = 0;
  int32_t contentLeftBorder = 0;
  int32_t contentRightBorder = 0;
  int32_t textOffset = 0;
  int32_t backgroundUnderCaption = 0;
  int32_t centerText = 1;

  static void LoadFromXML(MStyleCaption& caption, const MXMLItem& element, MBaseStyle& style);
};

struct MStyleFrameDefinition {
  MStyleStateImage image;
  MStyleCaption smallCaption;
  MStyleCaption normalCaption;
  MStyleCaption largeCaption;

  static void LoadFromXML(MStyleFrameDefinition& frame, const MXMLItem& element, MBaseStyle& style);
};

struct MStyleButtonDefinition {
  MStyleStateImage image;
  int32_t contentmovex = 0;
  int32_t contentmovey = 0;

  static void LoadFromXML(MStyleButtonDefinition& button, const MXMLItem& element, MBaseStyle& style);
};

struct MStyleSliderDefinition {
  MStyleStateImage image;
  MStyleStateImage selector;
  MStyleStateImage valueButton;
  int32_t selectorOverlay = 0;
  int32_t borderSize = 0;
  int32_t enableValueButton = 0;

  // The value box is read only when "enablevaluebutton" is not 0; else it
  // keeps what it held.
  static void LoadFromXML(MStyleSliderDefinition& slider, const MXMLItem& element, MBaseStyle& style);
};

struct MStyleRotaryDefinition {
  MStyleStateImage image;
  MStyleStateImage selector;
  MStyleStateImage valueButton;
  double baseAngle = 0.7853981633974483;  // radians
  double selectorRatio = 0.5;

  // Every child is optional; an absent one keeps its set.
  static void LoadFromXML(MStyleRotaryDefinition& rotary, const MXMLItem& element, MBaseStyle& style);
};

struct MStyleScrollBarDefinition {
  MStyleStateImage image;
  MStyleStateImage locator;
  int32_t arrowSize = 0;
  int32_t minimalLocatorLength = 0;  // the locator's height

  static void LoadFromXML(MStyleScrollBarDefinition& bar, const MXMLItem& element, MBaseStyle& style);
};

struct MStyleItemListDefinition {
  MStyleStateImage image;
  MStyleStateImage item;
  MStyleStateImage selectedItem;

  static void LoadFromXML(MStyleItemListDefinition& list, const MXMLItem& element, MBaseStyle& style);
};

// Attribute readers shared by the definition readers: names without regard
// to case; integers are the leading decimal number, saturated.
namespace style_xml {
const MString* FindValue(const MXMLItem& element, const MString& key);
const MXMLItem* FindChild(const MXMLItem& element, const MString& name);
const MXMLItem* FindChild(const MXMLItem& element, const char* name);
int32_t ReadInt(const MXMLItem& element, const MString& key, int32_t def);
int32_t ReadInt(const MXMLItem& element, const char* key, int32_t def);
int32_t ReadRequiredInt(const MXMLItem& element, const char* key);
// A text that is not a finite number reads as 0.
double ReadReal(const MXMLItem& element, const char* key, double def);
MColor ReadColor(const MXMLItem& element, const char* key, const char* def);
// trunc(v), saturated to the 32-bit range.
int32_t Truncate(double v) noexcept;
}  // namespace style_xml
