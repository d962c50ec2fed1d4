/*
 * Builds, copies and frees the content record and counts the references to it. The From functions
 * fill a new block through the record's setters and return its first reference; copying a
 * reference only raises the count. Writers go through GetWritableData, which splits a shared block
 * by CopyConstruct, so other holders never see the change. In the record, the flags tell which
 * parts are present and whether the drawer is owned, while the user object carries its own kind.
 * The two name tables at the end serve the standard bitmap and icon enums.
 */
#include "values/MContentRef.h"

MContentDrawer::~MContentDrawer() = default;
void MContentDrawer::ComputeSize(const MContentRef&, MDrawer&, int32_t& width, int32_t& height) {
  width = 0;
  height = 0;
}
void MContentDrawer::Reserved() {}
int32_t MContentDrawer::WidthForHeight(const MContentRef&, MDrawer&, int32_t) { return 0; }
// The default leaves usedWidth unwritten, so a caller passing it should set it beforehand.
int32_t MContentDrawer::HeightForWidth(const MContentRef&, MDrawer&, int32_t, int32_t*) { return 0; }
int32_t MContentDrawer::MinimalWidth(const MContentRef&, MDrawer&) { return 0; }
int32_t MContentDrawer::NaturalHeight(const MContentRef&, MDrawer&) { return 0; }
bool MContentDrawer::CanWrap(const MContentRef&) { return false; }

MContentDocument::~MContentDocument() = default;

// --- record ----------------------------------------------------------------------------

MContentData::MContentData() { Reset(); }

// An unowned drawer, a held user object and the image are left alone, as they belong to others.
MContentData::~MContentData() {
  if ((flags & kOwnsDrawer) != 0) delete customDrawer;
  customDrawer = nullptr;
  delete document;
  document = nullptr;
  ReleaseUserObject();
}

// The pointer is cleared with the kind, so a second call deletes nothing.
void MContentData::ReleaseUserObject() noexcept {
  if (userObjectKind == kOwnedObject) delete userObject;
  userObject = nullptr;
  userObjectKind = kNoObject;
}

// The constructor runs this too; the field initialisers make the deletions harmless there. On
// later calls the ownership flag must be read before flags is cleared, or an owned drawer would
// leak.
void MContentData::Reset() {
  if ((flags & kOwnsDrawer) != 0) delete customDrawer;
  customDrawer = nullptr;
  delete document;
  document = nullptr;
  ReleaseUserObject();
  flags = 0;
  text = MString();
  textFlags = 8;
  textAlpha = 255;
  colorRole = 0;
  textProvider = nullptr;
  font = -1;
  imageOption = 0;
  imageAlpha = 255;
  maskColorRole = 1;
  imageMode = kBitmapImage;
  image = nullptr;
  imageNumber = 0;
  imageProvider = nullptr;
  iconPosition = kLeftOfText;
  textImageSpacing = 0;
  drawFunction = nullptr;
  // ReleaseUserObject has just left kind 0; the default is kHeldObject with a null pointer.
  userObjectKind = kHeldObject;
  userObject = nullptr;
}

// The source must be a different record, because Reset would empty it before anything is read.
void MContentData::CopyConstruct(const MContentData& source) {
  Reset();
  flags = source.flags;
  text = source.text;
  textFlags = source.textFlags;
  textAlpha = source.textAlpha;
  colorRole = source.colorRole;
  for (int i = 0; i < 4; ++i) ownColor[i] = source.ownColor[i];
  textProvider = source.textProvider;
  font = source.font;
  imageOption = source.imageOption;
  imageAlpha = source.imageAlpha;
  maskColorRole = source.maskColorRole;
  imageMode = source.imageMode;
  image = source.image;
  imageNumber = source.imageNumber;
  imageProvider = source.imageProvider;
  iconPosition = source.iconPosition;
  textImageSpacing = source.textImageSpacing;
  drawFunction = source.drawFunction;
  if (source.customDrawer != nullptr) {
    // The ownership flag was copied with the others, so an owning copy needs a drawer of its own;
    // sharing the pointer would delete it twice.
    customDrawer = (source.flags & kOwnsDrawer) != 0 ? source.customDrawer->Clone() : source.customDrawer;
  }
  if (source.document != nullptr) document = source.document->Clone();
  // Reset keeps borders and alignment, so they are copied here explicitly, as ownColor is above.
  borderX = source.borderX;
  borderY = source.borderY;
  alignment = source.alignment;
  // Two owners would delete the object twice: the copy holds none.
  if (source.userObjectKind == kOwnedObject) {
    userObjectKind = kNoObject;
    userObject = nullptr;
  } else {
    userObjectKind = source.userObjectKind;
    userObject = source.userObject;
  }
}

// The provider is dropped because GetText(content) prefers it and would hide the new text. An
// empty text still sets kText.
void MContentData::SetText(const MString& value) {
  flags |= kText;
  text = value;
  textProvider = nullptr;
}

MString MContentData::GetText(const MContentRef& content) const {
  return textProvider != nullptr ? textProvider(content) : text;
}

void MContentData::SetBitmap(MBitmap* bitmap) {
  imageMode = kBitmapImage;
  image = bitmap;
  flags |= kImage;
}

// The icon is kept as a number; the image pointer keeps its old value, and imageMode tells which
// of the two counts.
void MContentData::SetIcon(MStdIcon icon) {
  imageMode = kIconImage;
  imageNumber = static_cast<int32_t>(icon);
  flags |= kImage;
}

void MContentData::SetStdBitmap(MStdBitmap bitmap) {
  imageMode = kStdBitmapImage;
  imageNumber = static_cast<int32_t>(bitmap);
  flags |= kImage;
}

// The mask is held by pointer and not owned, so it must outlive every content that shows it.
void MContentData::SetAlphaMask(MAlphaMask* mask, uint32_t role) {
  imageMode = kMaskImage;
  image = mask;
  maskColorRole = role;
  flags |= kImage;
}

// Each coordinate is cut to 16 bits: 40 stays 40, but 70000 becomes 4464.
void MContentData::SetBorder(MVector2DT<int32_t> border) {
  flags |= kExplicitBorders;
  borderX = static_cast<int16_t>(border.x);
  borderY = static_cast<int16_t>(border.y);
}

void MContentData::SetCustomDrawFunction(DrawFunction function) {
  drawFunction = function;
  flags |= kCustom;
}

// Setting the same drawer again does not delete it, only its ownership changes. The owner bit is
// cleared first and then set on request: flags 17 (text, owned drawer) become 5 for an unowned
// drawer and 21 for an owned one.
void MContentData::SetCustomDrawer(MContentDrawer* drawer, bool owned) {
  if ((flags & kOwnsDrawer) != 0 && customDrawer != drawer) delete customDrawer;
  customDrawer = drawer;
  flags = static_cast<uint16_t>((flags | kCustom) & ~kOwnsDrawer);
  if (owned) flags |= kOwnsDrawer;
}

// Passing the present object again keeps it and only changes its kind. A null object is stored as
// held, even when owned is set.
void MContentData::SetUserObject(MObject* object, bool owned) {
  if (object != userObject) ReleaseUserObject();
  userObject = object;
  userObjectKind = object == nullptr ? kHeldObject : owned ? kOwnedObject : kHeldObject;
}

void MContentData::SetOwnColor(uint8_t blue, uint8_t green, uint8_t red, uint8_t alpha) {
  ownColor[0] = blue;
  ownColor[1] = green;
  ownColor[2] = red;
  ownColor[3] = alpha;
}

// --- reference -------------------------------------------------------------------------

MContentRef::MContentRef(const MContentRef& other) noexcept : block_(other.block_) {
  if (block_) block_->refs.fetch_add(1, std::memory_order_relaxed);
}

// References to the same block need no work, which covers self-assignment. Otherwise the new block
// is counted before the old one is released, since destroying the old content could also destroy
// the reference being assigned from. Emptying keep then hands its count to this reference.
MContentRef& MContentRef::operator=(const MContentRef& other) noexcept {
  if (block_ != other.block_) {
    MContentRef keep(other);
    Release();
    block_ = keep.block_;
    keep.block_ = nullptr;
  }
  return *this;
}

// The count moves over with the pointer. If both shared one block, Release lowers its count from 2
// to 1 and the block lives on through the other's share.
MContentRef& MContentRef::operator=(MContentRef&& other) noexcept {
  if (this != &other) {
    Release();
    block_ = other.block_;
    other.block_ = nullptr;
  }
  return *this;
}

// A new block starts with count 1 and the private constructor adopts it without adding, so the
// returned reference is the sole holder.
MContentRef MContentRef::FromText(const MString& text, uint8_t textFlags) {
  Block* block = new Block();
  block->data.SetText(text);
  block->data.textFlags = textFlags;
  return MContentRef(block);
}

MContentRef MContentRef::FromFormat(MStringFormatter& formatter, uint8_t textFlags) {
  return FromText(formatter.GetResult(), textFlags);
}

MContentRef MContentRef::FromLiteral(const char* literal, uint8_t textFlags) {
  return FromText(MString(literal), textFlags);
}

MContentRef MContentRef::FromBitmap(MBitmap* bitmap, uint8_t imageOption) {
  Block* block = new Block();
  block->data.SetBitmap(bitmap);
  block->data.imageOption = imageOption;
  return MContentRef(block);
}

// Text and image flags are both set, giving flags 3, even when the text is null.
MContentRef MContentRef::FromTextAndBitmap(const char* text, MBitmap* bitmap, uint32_t iconPosition) {
  Block* block = new Block();
  block->data.SetText(text != nullptr ? MString::CreateCopy(text) : MString());
  block->data.SetBitmap(bitmap);
  block->data.iconPosition = iconPosition;
  return MContentRef(block);
}

MContentRef MContentRef::FromIcon(MStdIcon icon, uint8_t imageOption) {
  Block* block = new Block();
  block->data.SetIcon(icon);
  block->data.imageOption = imageOption;
  return MContentRef(block);
}

MContentRef MContentRef::FromStdBitmap(MStdBitmap bitmap, uint8_t imageOption) {
  Block* block = new Block();
  block->data.SetStdBitmap(bitmap);
  block->data.imageOption = imageOption;
  return MContentRef(block);
}

MContentRef MContentRef::FromBitmapObject(MAlphaMask* mask, uint32_t maskColorRole, uint8_t imageOption) {
  Block* block = new Block();
  block->data.SetAlphaMask(mask, maskColorRole);
  block->data.imageOption = imageOption;
  return MContentRef(block);
}

MContentRef MContentRef::FromTextAndIcon(const MString& text, MStdIcon icon, uint32_t iconPosition) {
  Block* block = new Block();
  block->data.SetText(text);
  block->data.SetIcon(icon);
  block->data.iconPosition = iconPosition;
  return MContentRef(block);
}

MContentRef MContentRef::FromTextAndBitmapObject(const MString& text, MAlphaMask* mask, uint32_t maskColorRole,
                                                 uint32_t iconPosition) {
  Block* block = new Block();
  block->data.SetText(text);
  block->data.SetAlphaMask(mask, maskColorRole);
  block->data.iconPosition = iconPosition;
  return MContentRef(block);
}

// The returned data is private only until this reference is copied again, so call this anew before
// each change rather than keeping the result.
MContentData& MContentRef::GetWritableData() {
  if (!block_) {
    block_ = new Block();
  } else if (block_->refs.load(std::memory_order_acquire) > 1) {
    Block* copy = new Block();
    copy->data.CopyConstruct(block_->data);
    // Only after copying, as this may drop the last count if the other holders let go meanwhile.
    Release();
    block_ = copy;
  }
  return block_->data;
}

int32_t MContentRef::GetRefCount() const noexcept { return block_ ? block_->refs.load(std::memory_order_relaxed) : 0; }

// fetch_sub returns the count before the decrement, so 1 marks the last holder, which deletes the
// block. Clearing the pointer makes a repeated call harmless.
void MContentRef::Release() noexcept {
  if (block_ && block_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete block_;
  block_ = nullptr;
}

namespace {

// Ordered as MStdBitmap: the index is the enumerator's value.
const char* const kMStdBitmapNames[] = {
    "yes", "no", "notice", "question", "exclamation",
};

constexpr MEnumTable kMStdBitmapTable = {
    .names = kMStdBitmapNames, .nameCount = 5, .count = 5, .emptyValue = 0, .missValue = 0, .missError = nullptr};

uint32_t gMStdBitmapStorage[2 * 5];
constinit MEnumNameHash gMStdBitmapNames(kMStdBitmapTable, gMStdBitmapStorage);

// Ordered as MStdIcon, so "duplicate" at index 8 is MStdIcon::Duplicate. A new icon needs its name
// at the same position, and both the counts and the storage size of 53 raised.
const char* const kMStdIconNames[] = {
    "left",          "right",          "up",        "down",        "add",     "delete",
    "moveup",        "movedown",       "duplicate", "report",      "list",    "eye",
    "plus",          "minus",          "mul",       "div",         "close",   "maximize",
    "unmaximize",    "minimize",       "help",      "collapse",    "load",    "save",
    "saveas",        "deletefile",     "directory", "directoryup", "cancel",  "ok",
    "default",       "enable",         "pencil",    "selector",    "eraser",  "arrow",
    "clipboardcopy", "clipboardpaste", "process",   "play",        "pause",   "zoomin",
    "zoomout",       "zoomdefault",    "bullet1",   "bullet2",     "bullet3", "checkboxoff",
    "checkboxon",    "checkboxgrayed", "www",       "mail",        "phone",
};

constexpr MEnumTable kMStdIconTable = {
    .names = kMStdIconNames, .nameCount = 53, .count = 53, .emptyValue = 0, .missValue = 0, .missError = nullptr};

uint32_t gMStdIconStorage[2 * 53];
constinit MEnumNameHash gMStdIconNames(kMStdIconTable, gMStdIconStorage);

}  // namespace

const MEnumNameHash& MEnumDeclaration<MStdBitmap>::Names() noexcept { return gMStdBitmapNames; }

const MEnumNameHash& MEnumDeclaration<MStdIcon>::Names() noexcept { return gMStdIconNames; }
