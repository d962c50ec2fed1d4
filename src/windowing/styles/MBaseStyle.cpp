/*
 * Reads a style definition, a resource pack that is also the root XML item, into the tables of
 * colours, sizes, metrics, bitmaps, fonts and cursors, and answers drawing and measuring queries
 * from them. Load only swaps in a pack, and LoadDefinition fills the tables from it, fetching a
 * default pack if none is there. LoadConfiguration writes its values into the pack's root, so they
 * reach the tables with the next LoadDefinition. Fonts loaded from the pack share its ownership,
 * which lets a pack be replaced while its bytes are still in use.
 */
#include "windowing/styles/MBaseStyle.h"

#include "foundation/MException.h"
#include "graphics/base/MControlBase.h"
#include "graphics/base/MRenderer.h"
#include "richtext/MSTMLValues.h"
#include "streams/MStdFileStream.h"
#include "streams/module/MFile.h"
#include "streams/module/MModule.h"
#include "streams/module/MPath.h"
#include "streams/module/MResourcePack.h"
#include "streams/xml/MXMLItem.h"
#include "windowing/MWindows.h"
#include "windowing/styles/MStyleBitmap.h"
#include "windowing/styles/MStyleDefinitionFile.h"
#include "windowing/styles/MStyleDefinitions.h"

#include <algorithm>
#include <climits>
#include <cmath>

// The hue circle has 256 steps, with red at 0, green at 85 and blue at 170. Orange (255, 128, 0)
// gives 128 * 255 / 1530 = 21.
void StyleColorToHSV(const MColor& c, uint8_t& hue, uint8_t& saturation, uint8_t& value) noexcept {
  const int32_t r = c.red, g = c.green, b = c.blue;
  const int32_t max = std::max({r, g, b}), min = std::min({r, g, b}), d = max - min;
  value = static_cast<uint8_t>(max);
  // Greys have no hue. Leaving here also keeps the divisions below from meeting a zero, since
  // black has both d and max at 0.
  if (d == 0) {
    hue = saturation = 0;
    return;
  }
  saturation = static_cast<uint8_t>(d * 255 / max);
  int32_t h;
  if (r == max)
    h = (g - b) * 255 / (6 * d);
  else if (g == max)
    h = (b - r) * 255 / (6 * d) + 85;
  else
    h = (r - g) * 255 / (6 * d) + 170;
  // Reds that lean to blue come out negative and wrap round: (255, 0, 128) gives -21, which
  // becomes 235.
  hue = static_cast<uint8_t>(h & 255);
}

namespace {

// The most a style definition may hold: far above the installed one (its
// images and a whole font, about 1 MB).
constexpr int64_t kMaxDefinitionBytes = int64_t{8} << 20;

// Control types beyond the table have no row, so every lookup by type needs this test first.
bool IsTable(MControlType type) { return static_cast<int32_t>(type) < MBaseStyle::kControlTypeCount; }

int32_t Index(MControlType type) { return static_cast<int32_t>(type); }

// LoadMetrics reads metric i under the name of style size i, so the two enumerations must stay
// equally long.
static_assert(MBaseStyle::kMetricCount == MSTMLValues::kStyleSizeCount, "the metrics are the style sizes");

// A palettised bitmap is inverted through its 256 palette entries and its pixel indices stay as
// they are. Alpha is left alone in both cases.
void Invert(MBitmap& bitmap) {
  MColor* p = bitmap.IsPalettised() ? bitmap.GetPalette() : bitmap.GetPixels();
  if (p == nullptr) return;
  const int64_t n = bitmap.IsPalettised() ? 256 : int64_t(bitmap.GetWidth()) * bitmap.GetHeight();
  for (int64_t i = 0; i < n; ++i) {
    p[i].red = static_cast<uint8_t>(255 - p[i].red);
    p[i].green = static_cast<uint8_t>(255 - p[i].green);
    p[i].blue = static_cast<uint8_t>(255 - p[i].blue);
  }
}

MString TypeName(int32_t type) { return MEnumNames<MControlType>::GetName(static_cast<MControlType>(type)); }

}  // namespace

using namespace style_xml;

MBaseStyle::MBaseStyle() = default;

// The faces let go of the pack bytes they read before the packs go; then
// the bitmaps, icons, fonts and cursors (reverse declaration order).
MBaseStyle::~MBaseStyle() {
  // ReleaseFace has to come before both resets below, since a font's share may be the last one
  // that keeps a pack alive.
  for (MFont& font : fonts) font.ReleaseFace();
  resources_.reset();
  for (auto& memory : fontMemory_) memory.reset();
}

double MBaseStyle::SanitizeResize(double factor) noexcept {
  // NaN, infinities, zero and negative factors become 1.0. Only a usable factor is clamped, so
  // infinity does not end up as kMaxResize.
  if (!std::isfinite(factor) || factor <= 0.0) return 1.0;
  return std::clamp(factor, kMinResize, kMaxResize);
}

void MBaseStyle::Load(MStream& stream) {
  // A definition beyond the bound is refused before any of it is read.
  int64_t remaining = -1;
  // A stream that throws when asked for its size or position leaves remaining at -1, and the bound
  // then does not apply to it.
  try {
    remaining = stream.GetSize() - stream.GetPosition();
  } catch (const MException&) {
  }
  if (remaining > kMaxDefinitionBytes) ThrowStreamReadError();
  auto pack = std::make_shared<MResourcePack>();
  pack->LoadFromStream(stream);  // a failure leaves resources_ as it was
  // Its compressed resources inflate within the same bound.
  for (int32_t i = 0; i < pack->GetEntryCount(); ++i)
    pack->GetEntryAt(i)->inflater.SetInflateLimit(kMaxDefinitionBytes);
  // Tables and fonts still come from the former pack at this point. The shares in fontMemory_ keep
  // that pack alive until LoadFonts replaces them.
  resources_ = std::move(pack);
}

// Tries three places in turn: a file beside the module, the module's own resource, and a file in
// the current directory. A failure in the first two is swallowed and the search goes on; in the
// last one the exception reaches the caller.
void MBaseStyle::LoadDefaultDefinition() {
  MModule* module = context_ != nullptr ? context_->GetModule() : nullptr;
  if (module != nullptr && !module->GetPath().IsEmpty()) {
    const MString beside = JoinPath(GetFolderOfPath(module->GetPath()), MString(kFallbackFileName));
    if (MFile::Exists(beside)) {
      try {
        MStdFileStream file(beside, MStdFileStream::kRead);
        Load(file);
        return;
      } catch (const MException&) {
      }
    }
  }
  if (module != nullptr) {
    try {
      // A compressed resource is read through its inflater, a plain one
      // from its start (OpenForReading rewinds it).
      MResourcePack::Entry* entry = module->GetResources().FindResource(MString(kFallbackResourceId));
      Load(entry->OpenForReading());
      return;
    } catch (const MException&) {
    }
  }
  const MString path = JoinPath(MFile::GetCurrentDirectory(), MString(kFallbackFileName));
  if (!MFile::Exists(path)) throw MException(MString("No style definition has been found."), 0);
  MStdFileStream file(path, MStdFileStream::kRead);
  Load(file);
}

void MBaseStyle::LoadDefinition(MWindows* context) {
  MStyle::LoadDefinition(context);
  // A pack brought in by an earlier Load is kept; the default search runs only when there is none.
  if (!resources_) LoadDefaultDefinition();
  MXMLItem& root = GetStyleResources();

  static const char* const kMain[] = {"maincolor0", "maincolor1", "maincolor2", "maincolor3"};
  for (int32_t i = 0; i < 4; ++i) mainColors[i] = ReadColor(root, kMain[i], "FFFFFFFF");
  mainColors[4] = MColor::FromHexString(root.GetRequiredAttribute(MString("iconcolor")));
  // The factors must be set before the control sizes, metrics and fonts are loaded, because all
  // three multiply by them.
  ResizeX = SanitizeResize(ReadReal(root, "ResizeX", 1.0));
  ResizeY = SanitizeResize(ReadReal(root, "ResizeY", 1.0));

  LoadControlSizes(root);
  LoadMetrics(root);

  const bool invertIcons = ReadInt(root, "inverticons", 0) != 0;
  for (int32_t i = 0; i < kIconCount; ++i) {
    LoadStyleBitmap(*this, icons[i], "icon" + MEnumNames<MStdIcon>::GetName(static_cast<MStdIcon>(i)), true);
    // Inverting changes the bitmap in place, so it comes after loading and before the renderer is
    // given the bitmap below.
    if (invertIcons) Invert(icons[i]);
  }
  const bool invertBitmaps = ReadInt(root, "invertbitmaps", 0) != 0;
  for (int32_t i = 0; i < kBitmapCount; ++i) {
    LoadStyleBitmap(*this, bitmaps[i], "bitmap" + MEnumNames<MStdBitmap>::GetName(static_cast<MStdBitmap>(i)), true);
    if (invertBitmaps) Invert(bitmaps[i]);
  }
  if (renderer_ != nullptr) {
    for (MBitmap& icon : icons) renderer_->UpdateBitmap(icon);
    for (MBitmap& bitmap : bitmaps) renderer_->UpdateBitmap(bitmap);
  }

  LoadFonts(root);
  LoadCursors();

  MXMLItem& colorItem = *root.GetOrAddSubItem(MString("colors"));
  static const char* const kColors[] = {"text", "shape", "highlight", "light", "dark", "red", "green", "blue"};
  for (int32_t i = 0; i < kColorCount; ++i)
    colors[i] = MColor::FromHexString(colorItem.GetRequiredAttribute(MString(kColors[i])));
  static const char* const kFactors[] = {"disabledalpha", "focusedalpha", "highlightedalpha", "clickedalpha"};
  for (int32_t i = 0; i < 4; ++i)
    alphaFactors[i] = static_cast<float>(std::clamp(ReadReal(colorItem, kFactors[i], 1.0), -1e30, 1e30));

  MXMLItem& rendering = *root.GetOrAddSubItem(MString("contentrendering"));
  for (int32_t t = 0; t < kControlTypeCount; ++t) {
    MXMLItem& item = *rendering.GetOrAddSubItem(TypeName(t));
    // Only 0 and 1 decide anything. With the default of -1 PrepareControl goes on to ask the
    // parent.
    contentRendering[t].invert = static_cast<int8_t>(ReadInt(item, "invert", -1));
    contentRendering[t].textShadowAlpha = static_cast<uint8_t>(ReadInt(item, "textshadowalpha", 100));
  }
}

void MBaseStyle::LoadControlSizes(MXMLItem& root) {
  const MXMLItem& defaults = *root.GetRequiredSubItem(MString("defaultcontrolsizes"));
  const MXMLItem& minimals = *root.GetRequiredSubItem(MString("minimalcontrolsizes"));
  // Types up to and including Window get no sizes of their own and read as 0; the loop below
  // starts at Panel.
  for (int32_t t = 0; t <= Index(MControlType::Window); ++t) defaultSizes[t] = minimalSizes[t] = Size{};
  const int32_t dx = ReadInt(defaults, "x", 12), dy = ReadInt(defaults, "y", 12);
  const int32_t mx = ReadInt(minimals, "x", 12), my = ReadInt(minimals, "y", 12);
  for (int32_t t = Index(MControlType::Panel); t < kControlTypeCount; ++t) {
    const MString x = TypeName(t) + MString("x"), y = TypeName(t) + MString("y");
    Size& m = minimalSizes[t];
    m.width = ReadInt(minimals, x, dx);
    m.height = ReadInt(minimals, y, dy);
    // A type without its own default takes the larger of the general minimum and its own minimum,
    // and only the default is scaled. With a general minimum of 12, an own minimum of 20 and
    // ResizeX 1.5, the default becomes 30 and the minimum stays 20.
    defaultSizes[t].width = Truncate(ReadInt(defaults, x, std::max(mx, m.width)) * ResizeX);
    defaultSizes[t].height = Truncate(ReadInt(defaults, y, std::max(my, m.height)) * ResizeY);
  }
}

void MBaseStyle::LoadMetrics(MXMLItem& root) {
  for (int32_t i = 0; i < kMetricCount; ++i) metrics[i] = ReadInt(root, MSTMLValues::GetStyleSizeName(i), 0);
  const int32_t box = metrics[static_cast<int32_t>(MStdMetric::CheckBoxIconSize)];
  // A check box must be at least as wide as its icon, in the default and in the minimal table
  // alike.
  for (Size* sizes : {defaultSizes, minimalSizes}) {
    Size& c = sizes[Index(MControlType::CheckBox)];
    c.width = std::max(c.width, box);
    c.height = std::max(c.height, 0);
  }
  // Only the metrics named in these two lists are scaled, the first by ResizeX and the second by
  // ResizeY; the others keep the value from the definition. A new metric that should follow the
  // resize must be added here.
  for (MStdMetric m : {MStdMetric::XSpaceInMContent, MStdMetric::XBorderInMContent, MStdMetric::MaxStdIconSizeX,
                       MStdMetric::MaxStdBitmapSizeX, MStdMetric::VSplitterSize, MStdMetric::WindowBorderSizeX}) {
    int32_t& v = metrics[static_cast<int32_t>(m)];
    v = Truncate(v * ResizeX);
  }
  for (MStdMetric m : {MStdMetric::DefaultListBoxItemHeight, MStdMetric::DefaultTreeItemHeight,
                       MStdMetric::MaxStdIconSizeY, MStdMetric::MaxStdBitmapSizeY, MStdMetric::HSplitterSize}) {
    int32_t& v = metrics[static_cast<int32_t>(m)];
    v = Truncate(v * ResizeY);
  }
}

void MBaseStyle::LoadFonts(MXMLItem& root) {
  const MXMLItem& list = *root.GetRequiredSubItem(MString("fonts"));
  const MString faceName("face");
  for (int32_t i = 0; i < kFontCount; ++i) {
    const MString name = MEnumNames<MStdFont>::GetName(static_cast<MStdFont>(i));
    double f = 1.0;
    const MXMLItem* item = nullptr;
    // Large4 may be absent from a definition. It is then built from large3 at three times the
    // size, so a large3 height of 20 gives 60 before ResizeY. Every other font is required.
    if (i == static_cast<int32_t>(MStdFont::Large4)) {
      item = FindChild(list, name);
      if (item == nullptr) {
        item = list.GetRequiredSubItem(MString("large3"));
        f = 3.0;
      }
    } else {
      item = list.GetRequiredSubItem(name);
    }
    MFont& font = fonts[i];
    double height = ReadReal(*item, "height", 12.0 * f) * f * ResizeY;
    double width = ReadReal(*item, "width", 0.0) * f * ResizeX;

    bool found = false;
    // The faces are tried in the order listed and the first one the system can supply wins; one
    // that throws is passed over.
    for (int32_t k = 0, n = item->GetSubItemCount(); k < n && !found; ++k) {
      const MXMLItem& face = *item->GetSubItemAt(k);
      if (face.GetName() != faceName) continue;  // exactly "face"
      const MString* faceFont = FindValue(face, MString("name"));
      if (faceFont == nullptr || faceFont->IsEmpty()) continue;
      try {
        font.FindSystemFont(*faceFont, ReadInt(face, "bold", 0) != 0, ReadInt(face, "italic", 0) != 0, true);
      } catch (const MException&) {
        continue;
      }
      found = true;
      // The share in the pack is dropped only after the system face has been taken, as the former
      // face may have been reading from it.
      fontMemory_[i].reset();
      // A size given on the face replaces the one given on the font, with the same factors
      // applied.
      if (FindValue(face, MString("height"))) height = ReadReal(face, "height", 0.0) * f * ResizeY;
      if (FindValue(face, MString("width"))) width = ReadReal(face, "width", 0.0) * f * ResizeX;
    }
    // No listed system face was found, so the font data comes from the pack, and bold and italic
    // are emulated from the font's own attributes.
    if (!found) {
      const MString id = item->GetRequiredAttribute(MString("id"));
      MMemoryStream& data = GetStyleResources().FindResource(id)->GetMemoryStream();
      font.LoadFromMemory(data.GetCurrentData(), static_cast<int32_t>(data.GetSize()));
      // The face keeps reading these bytes after loading, so the font holds a share of the pack;
      // otherwise the next Load could free them under it.
      fontMemory_[i] = resources_;
      font.SetEmulatedStyle(ReadInt(*item, "bold", 0) != 0, ReadInt(*item, "italic", 0) != 0);
    }
    // A font that takes no size shrinks its height step by step; the width
    // may never let the loop end, so the number of tries is bounded.
    for (int32_t tries = 1; height >= 1.0 || width >= 1.0; ++tries) {
      try {
        font.SetSize(height, width);
        break;
      } catch (const MException&) {
        // The last permitted try passes the font's own exception on to the caller.
        if (tries >= kMaxFontSizeTries) throw;
        height *= 0.9;
      }
    }
    font.characterSpacing = ReadInt(*item, "spacebetweenchars", 0);
  }
}

void MBaseStyle::LoadCursors() {
  MResourcePack& pack = GetStyleResources();
  for (int32_t i = 0; i < kCursorCount; ++i) {
    MResourcePack::Entry& entry =
        *pack.FindResource("cursor" + MEnumNames<MStdCursor>::GetName(static_cast<MStdCursor>(i)));
    int32_t hotX = 0, hotY = 0, minAlpha = 50;
    // Without an index item the hot spot stays at the top left corner and the alpha threshold at
    // 50.
    if (entry.indexItem != nullptr) {
      hotX = ReadInt(*entry.indexItem, "hotx", 0);
      hotY = ReadInt(*entry.indexItem, "hoty", 0);
      minAlpha = ReadInt(*entry.indexItem, "minalpha", 50);
    }
    // The new image is read before the cursor is touched, so if reading throws, the cursor keeps
    // its old image and the unique_ptr frees the new one.
    auto image = std::make_unique<MBitmap>();
    MBitmap::LoadTGAResource(*image, entry, false);
    MCursor& cursor = cursors[i];
    // The desktop cursor was made from the old image.
    cursor.attachedData.Remove(MCursor::kSystemCursorKey);
    // The cursor owns its image through a plain pointer: the old one is deleted here and release()
    // hands over the new one.
    delete cursor.image;
    cursor.image = image.release();
    // Hot spots are stored in 16 bits; 40000 is held at 32767 instead of wrapping to a negative
    // value.
    cursor.hotSpotX = static_cast<int16_t>(std::clamp(hotX, -32768, 32767));
    cursor.hotSpotY = static_cast<int16_t>(std::clamp(hotY, -32768, 32767));
    cursor.alphaThreshold = static_cast<uint8_t>(minAlpha);
  }
}

// Changes only the pack's root, so a pack must be loaded beforehand and LoadDefinition must run
// afterwards. A missing main colour keeps the pack's value, while a missing resize factor is set
// to 1.0.
void MBaseStyle::LoadConfiguration(MXMLItem& configuration) {
  MXMLItem& root = GetStyleResources();
  for (int32_t i = 0; i < 4; ++i) {
    const MString key = "maincolor" + MString::FromInteger(i);
    if (const MString* value = FindValue(configuration, key)) root.SetAttribute(key, *value);
  }
  for (const char* key : {"ResizeX", "ResizeY"}) {
    const MString* value = FindValue(configuration, MString(key));
    const double factor = value ? MString::ToDouble(*value) : 1.0;
    root.SetDoubleAttribute(MString(key), SanitizeResize(factor));
  }
}

// The colours come from the pack's root, but the factors come from the members LoadDefinition has
// set.
void MBaseStyle::StoreConfiguration(MXMLItem& configuration) {
  MXMLItem& root = GetStyleResources();
  for (int32_t i = 0; i < 4; ++i) {
    const MString key = "maincolor" + MString::FromInteger(i);
    configuration.SetAttribute(key, root.GetRequiredAttribute(key));
  }
  configuration.SetDoubleAttribute(MString("ResizeX"), ResizeX);
  configuration.SetDoubleAttribute(MString("ResizeY"), ResizeY);
}

void MBaseStyle::Save(MStream& stream) { GetStyleResources().Save(stream); }

bool MBaseStyle::Configure(MControlBase* owner) {
  // The configurator is looked up at each call and may be null, in which case nothing is
  // configured and the answer is false.
  MStyleConfigurator configure = GetBaseStyleConfigurator();
  return configure != nullptr && configure(*this, owner);
}

// Throws instead of returning null, so callers use the reference without a check; they do have to
// run after a successful Load.
MResourcePack& MBaseStyle::GetStyleResources() {
  if (!resources_) throw MException(MString("Style resources have not been loaded."));
  return *resources_;
}

// This getter and the next ones return pointers into the style's own arrays: the style keeps
// ownership, and the next LoadDefinition changes what they point to. Control and draw state make
// no difference here.
MBitmap* MBaseStyle::GetIcon(MStdIcon icon, const MControlBase*, uint8_t) { return &icons[static_cast<int>(icon)]; }

MBitmap* MBaseStyle::GetBitmap(MStdBitmap bitmap, const MControlBase*, uint8_t) {
  return &bitmaps[static_cast<int>(bitmap)];
}

MFont* MBaseStyle::GetFont(MStdFont font, const MControlBase*, uint8_t) { return &fonts[static_cast<int>(font)]; }

MCursor* MBaseStyle::GetCursor(MStdCursor cursor) { return &cursors[static_cast<int>(cursor)]; }

int32_t MBaseStyle::GetMetric(MStdMetric metric) { return metrics[static_cast<int>(metric)]; }

MColor& MBaseStyle::GetColor(MColor& color, MStdColor role, const MControlBase* control, uint8_t drawState) {
  // The base style keeps no colours for the roles after blue; they read as
  // text so that what is drawn in them stays readable.
  const int32_t r = static_cast<int32_t>(role);
  const int32_t stored = (r >= 0 && r < kColorCount) ? r : 0;
  color = colors[stored];
  // Without a control there is no inversion to follow and the draw state is ignored, so the stored
  // colour is returned as it is.
  if (control == nullptr) return color;

  // The factors multiply: a disabled and focused control with 0.5 for each turns alpha 255 into
  // 63. They come from the definition and may be negative or above 1, hence the clamp below.
  float f = (drawState & kDrawStateEnabled) ? 1.0f : alphaFactors[kDisabledFactor];
  if (drawState & kDrawStateFocused) f *= alphaFactors[kFocusedFactor];
  if (drawState & kDrawStateHighlighted) f *= alphaFactors[kHighlightedFactor];
  if (drawState & kDrawStateClicked) f *= alphaFactors[kClickedFactor];
  color.alpha = static_cast<uint8_t>(std::trunc(std::min(std::max(color.alpha * f, 0.0f), 255.0f)));

  // The control's own inversion and the one found by PrepareControl cancel each other when both
  // are set.
  const bool inverted = control->flags.ownInversion != control->flags.invertedColors;
  uint8_t h, s, v;
  // The roles from text to dark are mirrored in brightness when inverted, with hue and saturation
  // kept: a value of 200 becomes 55.
  if (stored <= static_cast<int32_t>(MStdColor::Dark)) {
    if (inverted) {
      StyleColorToHSV(color, h, s, v);
      color.SetHSV(h, s, static_cast<uint8_t>(255 - v));
    }
    return color;
  }
  StyleColorToHSV(color, h, s, v);
  const MColor& text = colors[0];
  // Red, green and blue take a third of their brightness from the text colour, so they follow it
  // from dark to light. With black text a full red of 255 becomes 0 + 170 = 170, and inverted it
  // becomes 85 + 170 = 255.
  int32_t base = std::max({text.red, text.green, text.blue});
  if (inverted) base = 255 - base;
  color.SetHSV(h, s, static_cast<uint8_t>(base / 3 + 2 * v / 3));
  return color;
}

uint8_t MBaseStyle::GetTextShadowAlpha(const MControlBase& control) {
  return IsTable(control.controlType) ? contentRendering[Index(control.controlType)].textShadowAlpha : 0;
}

void MBaseStyle::GetFrameBorder(const MControlBase& control, uint8_t kind, int32_t& x, int32_t& y) {
  // A top-level control uses the window border metrics for either kind of frame, whatever its
  // type.
  if (control.flags.topLevel) {
    x = GetMetric(MStdMetric::WindowBorderSizeX);
    y = GetMetric(MStdMetric::WindowBorderSizeY);
    return;
  }
  GetBorderSize(control.controlType, kind, x, y);
}

int32_t MBaseStyle::AddFrameSize(const MControlBase& control, bool vertical, int32_t size) {
  int32_t bx = 0, by = 0;
  GetFrameBorder(control, kOuterFrame, bx, by);
  // The border counts once on each side: a size of 100 with a border of 3 gives 106.
  // SubtractFrameSize takes the same amount off again.
  return size + 2 * (vertical ? by : bx);
}

int32_t MBaseStyle::SubtractFrameSize(const MControlBase& control, bool vertical, int32_t size) {
  int32_t bx = 0, by = 0;
  GetFrameBorder(control, kOuterFrame, bx, by);
  return size - 2 * (vertical ? by : bx);
}

void MBaseStyle::GetMinimalSize(const MControlBase& control, int32_t& width, int32_t& height) {
  if (!IsTable(control.controlType)) {
    width = height = 0;
    return;
  }
  int32_t bx = 0, by = 0;
  GetFrameBorder(control, kOuterFrame, bx, by);
  const Size& m = minimalSizes[Index(control.controlType)];
  // The table holds sizes with the frame included, so the outer frame is taken off to give the
  // size inside it.
  width = m.width - 2 * bx;
  height = m.height - 2 * by;
}

void MBaseStyle::GetDefaultSize(const MControlBase& control, int32_t& width, int32_t& height) {
  if (!IsTable(control.controlType)) {
    width = height = 0;
    return;
  }
  const Size& d = defaultSizes[Index(control.controlType)];
  const Size& m = minimalSizes[Index(control.controlType)];
  // The default was scaled on loading and the minimum was not, so a small factor can push it
  // below: 20 scaled by 0.5 is 10, and a minimum of 20 brings it back to 20.
  width = std::max(d.width, m.width);
  height = std::max(d.height, m.height);
}

void MBaseStyle::ApplyCaptionHeight(const MControlBase& control, MRect& rect) {
  if (control.captionType == MCaptionType::None) return;
  // The caption height replaces the top border instead of being added to it; ComputeOuterSize
  // counts the same way, and the two must stay in step.
  rect.top = GetCaptionHeight(control.controlType, control.captionType, control.flags.topLevel);
}

void MBaseStyle::GetClientRects(const MControlBase& control, MRect& outer, MRect& inner) {
  const int32_t w = control.GetCurrentWidth(), h = control.GetCurrentHeight();
  int32_t bx = 0, by = 0;
  GetFrameBorder(control, kOuterFrame, bx, by);
  // Coordinates are relative to the control's own corner and include both edges: a width of 100
  // with a border of 3 gives 3 to 96.
  outer = {bx, by, w - 1 - bx, h - 1 - by};
  ApplyCaptionHeight(control, outer);
  GetFrameBorder(control, kInnerFrame, bx, by);
  inner = {bx, by, w - 1 - bx, h - 1 - by};
  ApplyCaptionHeight(control, inner);
}

bool MBaseStyle::HitTest(const MControlBase& control, int32_t x, int32_t y) {
  const MRect& r = control.visibleRect;
  return r.left <= x && x <= r.right && r.top <= y && y <= r.bottom;
}

bool MBaseStyle::IsInCaption(const MControlBase& control, int32_t, int32_t y) {
  if (control.captionType != MCaptionType::None)
    return y < GetCaptionHeight(control.controlType, control.captionType, false);
  // Without a caption, the top strip of the inner frame counts as one.
  int32_t bx = 0, by = 0;
  GetBorderSize(control.controlType, kInnerFrame, bx, by);
  return y < by;
}

// A collapsed control shows its caption alone, or just the upper and lower inner border if it has
// none. The width is reported as 0 in both cases.
void MBaseStyle::GetCollapsedSize(const MControlBase& control, int32_t& width, int32_t& height) {
  width = 0;
  if (control.captionType != MCaptionType::None) {
    height = GetCaptionHeight(control.controlType, control.captionType, control.flags.topLevel);
    return;
  }
  int32_t bx = 0, by = 0;
  GetBorderSize(control.controlType, kInnerFrame, bx, by);
  height = 2 * by;
}

void MBaseStyle::ComputeOuterSize(const MControlBase& control, int32_t cw, int32_t ch, int32_t& width, int32_t& height,
                                  uint8_t kind) {
  int32_t bx = 0, by = 0;
  GetFrameBorder(control, kind, bx, by);
  width = cw + 2 * bx;
  // A caption stands in for the top border, so only the bottom one is added: content of 50 with a
  // border of 3 needs 73 under a caption of 20, and 56 without one.
  height = control.captionType != MCaptionType::None
               ? GetCaptionHeight(control.controlType, control.captionType, control.flags.topLevel) + by + ch
               : ch + 2 * by;
}

MControlBase* MBaseStyle::GetCaptionButtonControl(MControlBase&, MObject*) { return nullptr; }

// The result is cut toward zero, not rounded: 5 at a factor of 1.5 gives 7.
int32_t MBaseStyle::ScaleX(int32_t length) { return static_cast<int32_t>(length * ResizeX); }

int32_t MBaseStyle::ScaleY(int32_t length) { return static_cast<int32_t>(length * ResizeY); }

// Walks from the control up through its parents to the first type whose setting is 0 or 1; if none
// decides, the control is not inverted. GetColor reads the stored flag, so this has to run before
// drawing and again when the control gets another parent.
void MBaseStyle::PrepareControl(MControlBase& control) {
  bool result = false;
  for (const MControlBase* c = &control; c != nullptr; c = c->parent) {
    const int8_t invert = IsTable(c->controlType) ? contentRendering[Index(c->controlType)].invert : -1;
    if (invert == 0 || invert == 1) {
      result = invert == 1;
      break;
    }
  }
  control.flags.invertedColors = result;
}

int32_t MBaseStyle::ProcessEvent(MControlBase&, const MInputEvent&) { return 0; }

void MBaseStyle::ReleaseCaptionButtons(MControlBase&) {}
