/*
 * Keeps the current default style in one atomic pointer, supplies the fallback behaviour of the
 * style base class and ties the style enums to their names. The base class owns the renderer that
 * a subclass puts into renderer_, and its own LoadDefinition only remembers the context. The name
 * tables are constant-initialized and reached through the Names() functions at the end.
 */
#include "graphics/base/MStyle.h"

#include "graphics/base/MRenderer.h"
#include "streams/module/MFile.h"
#include "streams/module/MPath.h"

#include <atomic>

namespace {

// Not an owner: storing another pointer deletes nothing. The release store pairs with the acquire
// load, so a reader that gets the new pointer also sees what was written to the style before it
// was installed.
std::atomic<MStyle*> gDefaultStyle{nullptr};

}  // namespace

MStyle* GetDefaultStyle() noexcept { return gDefaultStyle.load(std::memory_order_acquire); }

void SetDefaultStyle(MStyle* style) noexcept { gDefaultStyle.store(style, std::memory_order_release); }

// Runs after the subclass destructor, so the renderer's own destructor must not reach into
// subclass tables. A style that never made a renderer is fine, since deleting null does nothing.
MStyle::~MStyle() {
  delete renderer_;
  renderer_ = nullptr;
}

// The default path is built anew on each call and not stored, so setting an empty folder later
// brings it back.
MString MStyle::GetStylesFolderName() {
  if (!stylesFolder_.IsEmpty()) return stylesFolder_;
  return JoinPath(MFile::GetSystemPath(MFile::kData), MString("MStyles"));
}

void MStyle::LoadConfiguration(MXMLItem&) {}

void MStyle::StoreConfiguration(MXMLItem&) {}

// An override has to call this or set context_ itself, otherwise GetContext() keeps its old value,
// null at first.
void MStyle::LoadDefinition(MWindows* context) { context_ = context; }

bool MStyle::Configure(MControlBase*) { return false; }

uint8_t MStyle::GetTextShadowAlpha(const MControlBase&) { return 255; }

int32_t MStyle::ScaleX(int32_t length) { return length; }

int32_t MStyle::ScaleY(int32_t length) { return length; }

// Null until a subclass has set renderer_. The control is ignored here, so one renderer serves
// them all.
MRenderer* MStyle::GetRenderer(const MControlBase&) { return renderer_; }

void MStyle::UpdateWindowShape(MControlBase&) {}

namespace {

// Same order as the MControlType enumerators: "button" stands at index 6, the value of Button. A
// new enumerator needs its name at the same position and larger counts in the table and the
// storage below.
const char* const kMControlTypeNames[] = {
    "empty",       "nobackground", "window",      "panel",  "control",    "static",     "button", "captionbutton",
    "checkbox",    "tracker",      "rotator",     "knob",   "hscrollbar", "vscrollbar", "edit",   "switcher",
    "progressbar", "listbox",      "treecontrol", "tabset", "menu",       "menubar",
};

constexpr MEnumTable kMControlTypeTable = {
    .names = kMControlTypeNames, .nameCount = 22, .count = 22, .emptyValue = 0, .missValue = 0, .missError = nullptr};

uint32_t gMControlTypeStorage[2 * 22];
// constinit rules out initialization at run time, so static initializers in other files can
// already use the object.
constinit MEnumNameHash gMControlTypeNames(kMControlTypeTable, gMControlTypeStorage);

const char* const kMCaptionTypeNames[] = {
    "none",
    "small",
    "normal",
    "large",
};

constexpr MEnumTable kMCaptionTypeTable = {
    .names = kMCaptionTypeNames, .nameCount = 4, .count = 4, .emptyValue = 0, .missValue = 0, .missError = nullptr};

uint32_t gMCaptionTypeStorage[2 * 4];
constinit MEnumNameHash gMCaptionTypeNames(kMCaptionTypeTable, gMCaptionTypeStorage);

const char* const kMStdCursorNames[] = {
    "arrow",  "wait",      "cross", "ibeam", "link",    "no",      "pen",
    "eraser", "selection", "move",  "size",  "arrowud", "arrowlr", "hollow",
};

constexpr MEnumTable kMStdCursorTable = {
    .names = kMStdCursorNames, .nameCount = 14, .count = 14, .emptyValue = 0, .missValue = 0, .missError = nullptr};

uint32_t gMStdCursorStorage[2 * 14];
constinit MEnumNameHash gMStdCursorNames(kMStdCursorTable, gMStdCursorStorage);

const char* const kMStdFontNames[] = {
    "normal", "bold", "italic", "small", "large1", "large2", "large3", "large4",
};

constexpr MEnumTable kMStdFontTable = {
    .names = kMStdFontNames, .nameCount = 8, .count = 8, .emptyValue = 0, .missValue = 0, .missError = nullptr};

uint32_t gMStdFontStorage[2 * 8];
constinit MEnumNameHash gMStdFontNames(kMStdFontTable, gMStdFontStorage);

const char* const kMStdColorNames[] = {
    "text", "shape", "highlight", "light", "dark", "red", "green", "blue", "control", "controlitem", "info", "shortcut",
};

// count is 8 although 12 names are listed, and the storage below is sized by that 8; change the
// two together.
constexpr MEnumTable kMStdColorTable = {
    .names = kMStdColorNames, .nameCount = 12, .count = 8, .emptyValue = 0, .missValue = 0, .missError = nullptr};

uint32_t gMStdColorStorage[2 * 8];
constinit MEnumNameHash gMStdColorNames(kMStdColorTable, gMStdColorStorage);

}  // namespace

const MEnumNameHash& MEnumDeclaration<MControlType>::Names() noexcept { return gMControlTypeNames; }

const MEnumNameHash& MEnumDeclaration<MCaptionType>::Names() noexcept { return gMCaptionTypeNames; }

const MEnumNameHash& MEnumDeclaration<MStdCursor>::Names() noexcept { return gMStdCursorNames; }

const MEnumNameHash& MEnumDeclaration<MStdFont>::Names() noexcept { return gMStdFontNames; }

const MEnumNameHash& MEnumDeclaration<MStdColor>::Names() noexcept { return gMStdColorNames; }
