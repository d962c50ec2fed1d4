/*
 * Implements a control style whose look comes from an XML definition file. LoadConfiguration picks
 * the file and loads it; LoadDefinition then fills the records for each control kind, raises the
 * control sizes from their images and copies borders and offsets into typeTable. The size and
 * rectangle queries answer from those records, so they depend on a finished load. Drawing,
 * scroll-bar input and caption panels are passed to a process-wide ControlServices object, and
 * per-control caption state hangs on the control as attached data.
 */
#include "windowing/styles/MTexturedStyle.h"

#include "foundation/MException.h"
#include "foundation/MStringList.h"
#include "foundation/MTranslationTable.h"
#include "graphics/MFont.h"
#include "graphics/base/MControlBase.h"
#include "streams/MStdFileStream.h"
#include "streams/module/MFile.h"
#include "streams/module/MFileFilter.h"
#include "streams/module/MPath.h"
#include "streams/module/MResourcePack.h"
#include "streams/xml/MXMLItem.h"
#include "windowing/MRenderer_MBitmap.h"
#include "windowing/MWindows.h"
#include "windowing/layout/MLayout.h"
#include "windowing/styles/MStyleBitmap.h"
#include "windowing/styles/MStyleDefinitionFile.h"

#include <algorithm>
#include <atomic>
#include <cmath>

using namespace style_xml;

namespace {

int32_t Index(MControlType type) { return static_cast<int32_t>(type); }

const MXMLItem& Required(const MXMLItem& e, const char* name) { return *e.GetRequiredSubItem(MString(name)); }

// A "Style" value names a file of the styles folder by its base name only.
bool IsPlainStyleName(const MString& name) {
  // Accepts an empty name, so callers test for that themselves. "a.b" passes, while "a..b" and
  // "a/b" do not.
  return name.Find(u'/') < 0 && name.Find(u'\\') < 0 && name.FindNoCase(MString("..")) < 0;
}

}  // namespace

// Measures the normal state only. Without bitmaps the width and height attributes count. With
// minimalsizebycorners it is the largest minimum in each direction, so 100x10 and 20x30 give
// 100x30. Otherwise it is the pixel size of the last bitmap, the one ChooseBitmap tries last.
void MTexturedStyle::NaturalSize(const MStyleStateImage& set, int32_t& width, int32_t& height) {
  const MStyleImage& image = set.images[MStyleStateImage::Normal];
  width = height = 0;
  if (image.bitmaps.empty()) {
    width = image.width;
    height = image.height;
  } else if (image.minimalsizebycorners) {
    for (const auto& b : image.bitmaps) {
      width = std::max(width, b->minw);
      height = std::max(height, b->minh);
    }
  } else {
    width = image.bitmaps.back()->bitmap.GetWidth();
    height = image.bitmaps.back()->bitmap.GetHeight();
  }
}

// The tag owns its button, so destroying the tag deletes the button; GetCaptionButtonControl only
// lends the pointer out.
MTexturedStyle::SpecialCaptionButtonTag::~SpecialCaptionButtonTag() { delete button; }

// The instance owns its panel. Code that deletes the panel on its own must set the field to null
// first, as ReleaseCaptionButtons does, or it would be deleted twice.
MTexturedStyle::ControlCaptionInstance::~ControlCaptionInstance() { delete panel; }

namespace {
// Shared by all styles in the process and not owned: nothing here deletes the object, so whoever
// registers it must keep it alive while styles use it.
std::atomic<MTexturedStyle::ControlServices*> gControlServices{nullptr};
}  // namespace

// The release store pairs with the acquire load in GetControlServices: a thread that sees the new
// pointer also sees what was written to the object before it was registered. Passing null switches
// the services off.
void MTexturedStyle::SetControlServices(ControlServices* services) noexcept {
  gControlServices.store(services, std::memory_order_release);
}

MTexturedStyle::ControlServices* MTexturedStyle::GetControlServices() noexcept {
  return gControlServices.load(std::memory_order_acquire);
}

void MTexturedStyle::ControlCaptionInstance::Update(MTexturedStyle& style, MControlBase& control) {
  if (ControlServices* services = GetControlServices()) services->UpdateCaption(*this, style, control);
}

// Returns null both when the control has no tag under this key and when the tag holds another kind
// of object. The control keeps ownership of the instance.
MTexturedStyle::ControlCaptionInstance* MTexturedStyle::FindCaptionInstance(MControlBase& control) noexcept {
  MTaggedValue* tag = control.attachedData.Get(kCaptionInstanceKey);
  return tag ? dynamic_cast<ControlCaptionInstance*>(tag->GetObject()) : nullptr;
}

// Can run repeatedly on one control: it reuses the attached instance, creates what is missing and
// then updates the panel. Without services only the base class's preparation happens.
void MTexturedStyle::PrepareControl(MControlBase& control) {
  MBaseStyle::PrepareControl(control);
  ControlServices* services = GetControlServices();
  if (services == nullptr) return;
  ControlCaptionInstance* instance = FindCaptionInstance(control);
  const bool hasCaption = GetCaption(control.controlType, control.captionType) != nullptr;
  if (instance == nullptr) {
    if (!hasCaption) return;
    // Ownership passes to the tagged value at once, so after a failed Set the pointer must not be
    // touched again.
    instance = new ControlCaptionInstance;
    // A full table has deleted it.
    if (control.attachedData.Set(kCaptionInstanceKey, MTaggedValue::FromOwned(instance)) < 0) return;
  }
  // A panel deleted with the control's children is made again.
  if (instance->panel == nullptr && hasCaption)
    instance->panel = services->CreateCaptionPanel(*instance, *this, control);
  // This does not test hasCaption, so a panel made earlier is still updated after the control's
  // caption type has changed to one without a caption.
  if (instance->panel != nullptr) instance->Update(*this, control);
}

MTexturedStyle::MTexturedStyle() : defaultStyleName_(kDefaultStyleName) {}

MTexturedStyle::~MTexturedStyle() { currentStyleName_ = MString(); }

void MTexturedStyle::GetDescription(MStyleDescription& d) {
  d.number = 0;
  d.flag = 1;
  d.className = MString("MTexturedStyle");
  d.description = MString("Universal textured style using XML definition");
  d.attribution = MString("Controls drawn from the images of the style definition");
}

// An explicitly set folder wins, then the user's styles folder if it exists, then the one in the
// data folder. The last is returned without a check, so callers must expect it to be absent or
// empty.
MString MTexturedStyle::GetStylesFolderName() {
  if (!stylesFolder_.IsEmpty()) return stylesFolder_;
  const MString candidate = JoinPath(MFile::GetSystemPath(MFile::kUserData), MString(kTexturedStylesFolder));
  if (!candidate.IsEmpty() && !MFile::Exists(candidate))
    return JoinPath(MFile::GetSystemPath(MFile::kData), MString(kTexturedStylesFolder));
  return candidate;
}

MString MTexturedStyle::JoinStyleFileName(const MString& name, const MString& extension) {
  return name + MString(".") + extension;
}

// Finds the definition file in steps: the configured name, or defaultStyleName_ if that is empty
// or refused; then kDefaultStyleName; then the first style file in the folder. It throws when
// there is none. currentStyleName_ follows each step, so StoreConfiguration writes the style
// really used and not the one asked for.
void MTexturedStyle::LoadConfiguration(MXMLItem& configuration) {
  currentStyleName_ = configuration.GetAttributeOrDefault(MString("Style"), MString());
  if (!IsPlainStyleName(currentStyleName_)) currentStyleName_ = MString();
  if (currentStyleName_.IsEmpty()) currentStyleName_ = defaultStyleName_;

  const MString folder = GetStylesFolderName();
  const MFileFilter filter = MFileFilter::Build(MString(), MString(kStyleFileExtensions));
  const MString extension = filter.GetDefaultExtension();
  MString path = JoinPath(folder, JoinStyleFileName(currentStyleName_, extension));
  if (!MFile::Exists(path)) {
    currentStyleName_ = MString(kDefaultStyleName);
    path = JoinPath(folder, JoinStyleFileName(currentStyleName_, extension));
    if (!MFile::Exists(path)) {
      MFileFilterList filters;
      filters.Add(&filter);
      MStringList files;
      // The names found are joined to the folder again below, and only the base name is kept as
      // the style name, so that the next load can add the extension itself.
      MFile::FindFiles(false, true, folder, folder, false, files, &filters, nullptr);
      if (files.GetCount() == 0)
        throw MException(TranslateText(MString("No styles are available. Please reinstall the software.")));
      currentStyleName_ = GetBaseNameOfPath(files[0]);
      path = JoinPath(folder, files[0]);
    }
  }
  // The name has already been changed here, so a throw from opening or loading the file leaves
  // currentStyleName_ on the new style. The base configuration is read only after the definition
  // has loaded.
  MStdFileStream file(path, MStdFileStream::kRead);
  Load(file);
  MBaseStyle::LoadConfiguration(configuration);
}

void MTexturedStyle::StoreConfiguration(MXMLItem& configuration) {
  MBaseStyle::StoreConfiguration(configuration);
  configuration.SetAttribute(MString("Style"), currentStyleName_);
}

// Saves the current definition as a new style file. It returns false, writing nothing, for an
// empty or refused name, for a file that already exists, and when the data folder already offers
// styles; a failed write is not turned into false here.
bool MTexturedStyle::InstallDefinitionAs(const MString& name) {
  if (name.IsEmpty() || !IsPlainStyleName(name)) return false;
  const MFileFilter filter = MFileFilter::Build(MString(), MString(kStyleFileExtensions));
  const MString fileName = JoinStyleFileName(name, filter.GetDefaultExtension());
  MString folder = GetStylesFolderName();
  if (MFile::Exists(JoinPath(folder, fileName))) return false;
  const MString user = JoinPath(MFile::GetSystemPath(MFile::kUserData), MString(kTexturedStylesFolder));
  // Reached with the data folder as the choice, which means that the user folder does not exist
  // yet. Creating it would make GetStylesFolderName prefer it from then on and hide the styles of
  // the data folder, so the user folder is used only when there are none to hide.
  if (stylesFolder_.IsEmpty() && folder != user) {
    MFileFilterList filters;
    filters.Add(&filter);
    MStringList files;
    if (MFile::DirectoryExists(folder)) MFile::FindFiles(false, true, folder, folder, false, files, &filters, nullptr);
    if (files.GetCount() > 0) return false;
    folder = user;
  }
  MFile::CreatePath(folder);
  // Through a new file of this writer's own beside its place, renamed once
  // whole: a write that stops half-way leaves no broken style in the list,
  // and another instance installing it at the same time has its own.
  SaveStyleDefinitionFile(*this, JoinPath(folder, fileName));
  return true;
}

// Returns false when no configurator is registered, just as when the configurator itself returns
// false.
bool MTexturedStyle::Configure(MControlBase* owner) {
  MStyleConfigurator configure = GetTexturedStyleConfigurator();
  return configure != nullptr && configure(*this, owner);
}

// The order matters: the base class loads first, then the records are filled from the style
// resources, and only then can FillTypeTable copy numbers out of them. The renderer is made on the
// first load and kept for later ones.
void MTexturedStyle::LoadDefinition(MWindows* context) {
  MBaseStyle::LoadDefinition(context);
  if (renderer_ == nullptr) {
    renderer_ = new MRenderer_MBitmap;
    renderer_->SetOwner(context);
  }
  LoadTexturedDefinitions(GetStyleResources());
  FillTypeTable();
}

// Reads the whole definition in a fixed order. A missing required part throws and ends the load
// there, with the earlier records already replaced. Each RaiseControlSizes has to follow the load
// of the image it measures.
void MTexturedStyle::LoadTexturedDefinitions(MXMLItem& root) {
  MStyleFrameDefinition::LoadFromXML(window, Required(root, "window"), *this);
  MStyleFrameDefinition::LoadFromXML(panel, Required(root, "panel"), *this);
  RaiseControlSizes(MControlType::Panel, panel.image);
  MStyleFrameDefinition::LoadFromXML(control, Required(root, "control"), *this);
  RaiseControlSizes(MControlType::Control, control.image);
  MStyleFrameDefinition::LoadFromXML(edit, Required(root, "edit"), *this);
  RaiseControlSizes(MControlType::Edit, edit.image);
  MStyleFrameDefinition::LoadFromXML(menu, Required(root, "menu"), *this);
  RaiseControlSizes(MControlType::Menu, menu.image);

  MStyleButtonDefinition::LoadFromXML(button, Required(root, "button"), *this);
  RaiseControlSizes(MControlType::Button, button.image);
  MStyleButtonDefinition::LoadFromXML(captionbutton, Required(root, "captionbutton"), *this);
  RaiseControlSizes(MControlType::CaptionButton, captionbutton.image);

  // The names give the slot order of both image arrays, so entry i must match the slot constants,
  // and kCheckBoxImageCount must not exceed the four names.
  static const char* const kCheckParts[] = {"image", "on", "off", "grayed"};
  const MXMLItem& check = Required(root, "checkbox");
  for (int32_t i = 0; i < kCheckBoxImageCount; ++i)
    MStyleStateImage::LoadFromXML(checkBoxImages[i], Required(check, kCheckParts[i]), *this);
  // The block is optional as a whole, but once present it needs all four parts. Without it the
  // radio images are copies with bitmaps of their own, not references to the check-box images.
  if (const MXMLItem* radio = FindChild(root, "radiobutton")) {
    for (int32_t i = 0; i < kCheckBoxImageCount; ++i)
      MStyleStateImage::LoadFromXML(radioButtonImages[i], Required(*radio, kCheckParts[i]), *this);
  } else {
    for (int32_t i = 0; i < kCheckBoxImageCount; ++i) radioButtonImages[i] = checkBoxImages[i];
  }

  MStyleSliderDefinition::LoadFromXML(tracker, Required(root, "tracker"), *this);
  RaiseControlSizes(MControlType::Tracker, tracker.image);
  MStyleSliderDefinition::LoadFromXML(progressbar, Required(root, "progressbar"), *this);
  RaiseControlSizes(MControlType::ProgressBar, progressbar.image);

  // Each rotary block fails alone: its definition keeps what was read.
  CallGuarded("Load rotator", [&] { MStyleRotaryDefinition::LoadFromXML(rotator, Required(root, "rotator"), *this); });
  // The knob's size is set outright, not raised, from the first bitmap of its value button. Only
  // the height is scaled: 48x60 with ResizeY 1.5 gives 48x90. If reading the definition throws,
  // these lines are skipped and the sizes stay as they were.
  CallGuarded("Load knob", [&] {
    MStyleRotaryDefinition::LoadFromXML(knob, Required(root, "knob"), *this);
    const auto& bitmaps = knob.valueButton.images[MStyleStateImage::Normal].bitmaps;
    Size size;
    if (!bitmaps.empty()) size = {bitmaps.front()->bitmap.GetWidth(), bitmaps.front()->bitmap.GetHeight()};
    size.height = Truncate(size.height * ResizeY);
    minimalSizes[Index(MControlType::Knob)] = size;
    defaultSizes[Index(MControlType::Knob)] = size;
  });

  MStyleScrollBarDefinition::LoadFromXML(hscrollbar, Required(root, "hscrollbar"), *this);
  RaiseControlSizes(MControlType::HScrollBar, hscrollbar.image);
  MStyleScrollBarDefinition::LoadFromXML(vscrollbar, Required(root, "vscrollbar"), *this);
  RaiseControlSizes(MControlType::VScrollBar, vscrollbar.image);

  MStyleItemListDefinition::LoadFromXML(tabset, Required(root, "tabset"), *this);
  // Background and item both raise the same entry, and each direction takes its own maximum: 10x30
  // and 40x24 need at least 40x30.
  RaiseControlSizes(MControlType::TabSet, tabset.image);
  RaiseControlSizes(MControlType::TabSet, tabset.item);
  MStyleItemListDefinition::LoadFromXML(menubar, Required(root, "menubar"), *this);
  RaiseControlSizes(MControlType::MenuBar, menubar.image);
  RaiseControlSizes(MControlType::MenuBar, menubar.item);

  const MXMLItem& box = Required(root, "controlcheckbox");
  LoadStyleBitmap(*this, itemCheckBoxOn, box.GetRequiredAttribute(MString("iconon")), false);
  LoadStyleBitmap(*this, itemCheckBoxOff, box.GetRequiredAttribute(MString("iconoff")), false);
  LoadStyleBitmap(*this, itemCheckBoxGrayed, box.GetRequiredAttribute(MString("icongrayed")), false);
  // The cast keeps only the low byte, so values from 0 to 255 pass unchanged and 256 becomes 0.
  itemCheckBoxAlpha = static_cast<uint8_t>(ReadInt(box, "alpha", 255));

  const MXMLItem& list = Required(root, "listcontrol");
  MStyleStateImage::LoadFromXML(listSelector, Required(list, "selector"), *this);
  MStyleStateImage::LoadFromXML(listSelectedItem, Required(list, "selecteditem"), *this);
  // The "menu" element is used twice: above as the frame of menus, here for the images of their
  // entries.
  const MXMLItem& menuItems = Required(root, "menu");
  MStyleStateImage::LoadFromXML(menuSelector, Required(menuItems, "selector"), *this);
  MStyleStateImage::LoadFromXML(menuSelectedItem, Required(menuItems, "selecteditem"), *this);

  // The element is required, but each of its attributes has a default, so an empty "treecontrol"
  // is enough.
  const MXMLItem& tree = Required(root, "treecontrol");
  treeLineColor = ReadColor(tree, "linecolor", "000000A0");
  treeFillColor = ReadColor(tree, "fillcolor", "C0C0C0C0");
  treeCrossOffset = ReadInt(tree, "parentcrossoffset", 3);

  const MXMLItem& splitter = Required(root, "splitter");
  MStyleStateImage::LoadFromXML(vSplitterImage, Required(splitter, "vimage"), *this);
  MStyleStateImage::LoadFromXML(hSplitterImage, Required(splitter, "himage"), *this);
}

// Copies the borders and content offsets of each control type into typeTable, which GetBorderSize
// and GetClientRects read. These are copies, so the table must be filled again whenever the
// records change. List boxes and trees share the control frame and switchers the edit frame;
// GetCaption repeats this grouping, so change both together.
void MTexturedStyle::FillTypeTable() {
  const MStyleStateImage* sets[kControlTypeCount] = {};
  sets[Index(MControlType::Window)] = &window.image;
  sets[Index(MControlType::Panel)] = &panel.image;
  sets[Index(MControlType::Control)] = &control.image;
  sets[Index(MControlType::Edit)] = &edit.image;
  sets[Index(MControlType::Menu)] = &menu.image;
  sets[Index(MControlType::ListBox)] = &control.image;
  sets[Index(MControlType::TreeControl)] = &control.image;
  sets[Index(MControlType::Switcher)] = &edit.image;
  sets[Index(MControlType::Button)] = &button.image;
  sets[Index(MControlType::CaptionButton)] = &captionbutton.image;
  // Check boxes take the radio-button background, which a definition
  // without radio buttons copies from the check box.
  sets[Index(MControlType::CheckBox)] = &radioButtonImages[kCheckBoxImage];
  sets[Index(MControlType::Tracker)] = &tracker.image;
  sets[Index(MControlType::ProgressBar)] = &progressbar.image;
  sets[Index(MControlType::Rotator)] = &rotator.image;
  sets[Index(MControlType::Knob)] = &knob.image;
  sets[Index(MControlType::HScrollBar)] = &hscrollbar.image;
  sets[Index(MControlType::VScrollBar)] = &vscrollbar.image;
  sets[Index(MControlType::TabSet)] = &tabset.image;
  sets[Index(MControlType::MenuBar)] = &menubar.image;
  // A type without a set gets a default record instead of keeping values from an earlier
  // definition.
  for (int32_t t = 0; t < kControlTypeCount; ++t) {
    const MStyleStateImage* s = sets[t];
    typeTable[t] = s ? TypeRecord{s->borderx, s->bordery, s->contentoffsetx, s->contentoffsety} : TypeRecord{};
  }
}

// Sizes only grow here: an entry of 50x20 and an image of 30x40 give 50x40. Smaller images in a
// later definition do not bring an entry down by themselves.
void MTexturedStyle::RaiseControlSizes(MControlType type, const MStyleStateImage& image) {
  const int32_t t = Index(type);
  if (t < 0 || t >= kControlTypeCount) return;
  int32_t w = 0, h = 0;
  NaturalSize(image, w, h);
  for (Size* sizes : {minimalSizes, defaultSizes}) {
    sizes[t].width = std::max(sizes[t].width, w);
    sizes[t].height = std::max(sizes[t].height, h);
  }
}

// Returns a pointer into this style's own records, or null for a type without a frame or a caption
// type outside the three sizes. Callers use the null to tell that a control has no caption.
MStyleCaption* MTexturedStyle::GetCaption(MControlType type, MCaptionType caption) {
  MStyleFrameDefinition* frame = nullptr;
  switch (type) {
    case MControlType::Window:
      frame = &window;
      break;
    case MControlType::Panel:
      frame = &panel;
      break;
    case MControlType::Control:
    case MControlType::ListBox:
    case MControlType::TreeControl:
      frame = &control;
      break;
    case MControlType::Edit:
    case MControlType::Switcher:
      frame = &edit;
      break;
    case MControlType::Menu:
      frame = &menu;
      break;
    default:
      return nullptr;
  }
  switch (caption) {
    case MCaptionType::Small:
      return &frame->smallCaption;
    case MCaptionType::Normal:
      return &frame->normalCaption;
    case MCaptionType::Large:
      return &frame->largeCaption;
    default:
      return nullptr;
  }
}

int32_t MTexturedStyle::GetCaptionHeight(MControlType type, MCaptionType caption, bool withoutTopBorder) {
  // A switcher would find the edit frame's caption through GetCaption, so it is ruled out first.
  if (type == MControlType::Switcher) return 0;
  const MStyleCaption* record = GetCaption(type, caption);
  if (record == nullptr) return 0;
  // A caption height of 30 with a top border of 2 gives 32, or 30 when the border is left out.
  return record->captionHeight + (withoutTopBorder ? 0 : record->topBorder);
}

// The second argument is ignored, so every frame kind gets the same border. A type outside the
// table gets 0 for both.
void MTexturedStyle::GetBorderSize(MControlType type, uint8_t, int32_t& width, int32_t& height) {
  const int32_t t = Index(type);
  if (t < 0 || t >= kControlTypeCount) {
    width = height = 0;
    return;
  }
  width = typeTable[t].borderWidth;
  height = typeTable[t].borderHeight;
}

// Finds the content area in two stages: first the value field of a tracker or rotator, or else the
// base class's rectangles; then the type's content offset is added to both rectangles, whichever
// way they were found.
void MTexturedStyle::GetClientRects(const MControlBase& c, MRect& outer, MRect& inner) {
  bool done = false;
  if (c.controlType == MControlType::Tracker && tracker.enableValueButton != 0 && c.flags.showValue) {
    MRect box;
    GetTrackerValueRect(box, c);
    // Rectangles include their right and bottom edges, so left == right is still one pixel wide.
    // An empty box falls through to the base class.
    if (box.left <= box.right && box.top <= box.bottom) {
      outer = inner = box;
      done = true;
    }
  } else if (c.controlType == MControlType::Rotator) {
    // The value is shown in the value button's strip under the dial when
    // the definition has one, else over the whole control.
    const int32_t w = c.GetCurrentWidth(), h = c.GetCurrentHeight();
    int32_t bw = 0, bh = 0;
    NaturalSize(rotator.valueButton, bw, bh);
    // With height 80 and a value button 16 high the strip covers rows 64 to 79. A button as high
    // as the control or higher leaves no dial above it, so the whole control is used.
    outer = inner = {0, bh > 0 && bh < h ? h - bh : 0, w - 1, h - 1};
    done = true;
  }
  if (!done) MBaseStyle::GetClientRects(c, outer, inner);
  const int32_t t = Index(c.controlType);
  if (t < 0 || t >= kControlTypeCount) return;
  const int32_t dx = typeTable[t].contentOffsetX, dy = typeTable[t].contentOffsetY;
  // Both edges move by the same amount, so the rectangles shift without changing size.
  for (MRect* r : {&outer, &inner}) {
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
  }
}

// Starts from the base class's answer and only ever raises the width, first for the value text and
// then for the caption; the height stays as the base class gave it.
void MTexturedStyle::GetMinimalSize(const MControlBase& c, int32_t& width, int32_t& height) {
  MBaseStyle::GetMinimalSize(c, width, height);
  // A value's field holds its widest text: a tracker's box (with its
  // track beside it), a knob's strip under the dial.
  if (c.controlType == MControlType::Tracker && tracker.enableValueButton != 0 && c.flags.showValue &&
      c.valueTextWidth > 0) {
    int32_t w = 0, h = 0;
    NaturalSize(tracker.valueButton, w, h);
    const int32_t box = std::max(w, c.valueTextWidth + kValueTextPadding);
    // The extra part is 30 percent of the button's natural width, rounded up, and does not grow
    // with the text: a natural width of 45 and a box of 60 ask for 60 + 14 = 74.
    width = std::max(width, box + int32_t(std::ceil(w * 0.3)));
  } else if (c.controlType == MControlType::Rotator && c.valueTextWidth > 0) {
    width = std::max(width, c.valueTextWidth + kValueTextPadding);
  }
  const MStyleCaption* record = GetCaption(c.controlType, c.captionType);
  if (record == nullptr || c.caption.IsEmpty()) return;
  MFont* font = GetFont(record->font, &c, kDrawStateEnabled);
  if (font == nullptr) return;
  // The caption band spans the control: its borders, the text with a
  // little room, and what the caption panel's button bands take, the
  // spacing between them and any gap included (the text has the rest).
  int32_t needed = record->contentLeftBorder + record->contentRightBorder + font->GetTextWidth(c.caption) + 4;
  if (ControlCaptionInstance* instance = FindCaptionInstance(const_cast<MControlBase&>(c));
      instance != nullptr && instance->panel != nullptr) {
    MControlBase& panel = *instance->panel;
    // One accumulator runs through all the panel's layouts, so usedWidth ends up as their combined
    // need.
    MLayout::Accumulators bands;
    for (int32_t i = 0; i < panel.layouts.GetCount(); ++i)
      MLayout::LayoutAt(panel, i)->ComputeMinimalSize(panel, bands);
    needed += bands.usedWidth;
  }
  int32_t bx = 0, by = 0;
  GetFrameBorder(c, kOuterFrame, bx, by);
  // needed spans the whole control, while width does not count the outer frame, so the left and
  // right borders come off: 120 with a border of 5 asks for 110.
  width = std::max(width, needed - 2 * bx);
}

// Width 0 sets no demand in that direction. With a caption the height is the caption plus one
// border, without one it is both borders: caption 30 and border 4 give 34, otherwise 8.
void MTexturedStyle::GetCollapsedSize(const MControlBase& c, int32_t& width, int32_t& height) {
  width = 0;
  int32_t bx = 0, by = 0;
  GetBorderSize(c.controlType, kOuterFrame, bx, by);
  const MStyleCaption* record = GetCaption(c.controlType, c.captionType);
  height = record ? record->captionHeight + by : 2 * by;
}

// Follows the record to its tag and the tag to its button. It gives null when the object is no
// caption-button record or has no button yet; the button still belongs to the tag.
MControlBase* MTexturedStyle::GetCaptionButtonControl(MControlBase&, MObject* captionButton) {
  auto* record = dynamic_cast<MStyleCaptionButtonRecord*>(captionButton);
  if (record == nullptr) return nullptr;
  MTaggedValue* tag = record->attachedData.Get(kCaptionButtonKey);
  auto* special = tag ? dynamic_cast<SpecialCaptionButtonTag*>(tag->GetObject()) : nullptr;
  return special ? special->button : nullptr;
}

// Takes down what was attached for the caption: first the button tags on the control's records,
// then the panel, last the instance itself. Without an instance tag it returns at once and leaves
// the records alone. PrepareControl can build everything anew afterwards.
void MTexturedStyle::ReleaseCaptionButtons(MControlBase& c) {
  MTaggedValue* tag = c.attachedData.Get(kCaptionInstanceKey);
  if (tag == nullptr) return;
  for (int32_t i = c.ownedObjects.GetCount() - 1; i >= 0; --i)
    if (auto* record = dynamic_cast<MStyleCaptionButtonRecord*>(c.ownedObjects[i]))
      record->attachedData.Remove(kCaptionButtonKey);
  if (auto* instance = dynamic_cast<ControlCaptionInstance*>(tag->GetObject())) {
    MControlBase* panel = instance->panel;
    // Cleared before the delete, so that neither the instance's destructor nor code running while
    // the panel goes down finds a pointer to a dying object.
    instance->panel = nullptr;
    delete panel;
  }
  c.attachedData.Remove(kCaptionInstanceKey);
}

// Moves the content of a pressed button or caption button by the distance in its definition,
// keeping its size; other control types and unpressed buttons are left unchanged.
void MTexturedStyle::OffsetPressedContent(const MControlBase& c, MRect& rect) {
  const MStyleButtonDefinition* definition = c.controlType == MControlType::Button          ? &button
                                             : c.controlType == MControlType::CaptionButton ? &captionbutton
                                                                                            : nullptr;
  if (definition == nullptr) return;
  if ((const_cast<MControlBase&>(c).GetDrawState() & kDrawStateClicked) == 0) return;
  rect.left += definition->contentmovex;
  rect.right += definition->contentmovex;
  rect.top += definition->contentmovey;
  rect.bottom += definition->contentmovey;
}

// The control-level bodies come through the control services; without
// them nothing is drawn and the answers are neutral.
void MTexturedStyle::DrawControlBackground(MControlBase& control, MDrawer& drawer) {
  if (ControlServices* services = GetControlServices()) services->DrawControlBackground(*this, control, drawer);
}

// Without services the result is 0.
int32_t MTexturedStyle::HandleScrollBarMouse(MControlBase& control, const MInputEvent& event) {
  ControlServices* services = GetControlServices();
  return services ? services->HandleScrollBarMouse(*this, control, event) : 0;
}

// The cursor parameter is both input and output: the services get the present value and their
// answer replaces it. Without services it comes back unchanged, both in the parameter and as the
// result.
MStdCursor MTexturedStyle::GetScrollBarCursor(const MControlBase& control, int32_t x, int32_t y, MStdCursor& cursor) {
  if (ControlServices* services = GetControlServices())
    cursor = services->GetScrollBarCursor(*this, control, x, y, cursor);
  return cursor;
}
