#pragma once
// The "preset" elements of a presets file: the packed form in which named
// presets are kept (the whole element as hexadecimal text of zlib of its
// compact XML), the preset order of a file and a preset's caption.

#include "foundation/MList.h"
#include "foundation/MString.h"
#include "values/MContentRef.h"

#include <cstdint>

class MXMLItem;

using MPresetItemList = MList<MXMLItem*>;

// Text-drawing flags of captions in lists and trees.
constexpr uint8_t kPresetCaptionTextFlags = 24;

// Whether an element has an attribute of that name (no case).
bool HasPresetAttribute(const MXMLItem& item, const MString& name);
// Whether an element's name is that name (no case).
bool IsNamed(const MXMLItem& item, const MString& name);

// Packs every named, not yet packed "preset" element below root (pre-order)
// and returns how many it packed; stops at the first "preset" without a
// "name" and returns 0 then, leaving packed what it packed.
int32_t PackPresets(MXMLItem& root);

// The most a packed preset's payload may inflate to: far above the
// largest preset the product packs (the whole plug-in with six bands and
// every modulator on).
constexpr int64_t kMaxPresetPayloadBytes = int64_t{8} << 20;

// Makes target the plain form of the preset element source (unpacked when
// source has "compressed", else a deep copy); source is not changed. Throws
// the decoder's, zlib stream's or XML reader's MException for a damaged
// payload, the bounded reader's beyond kMaxPresetPayloadBytes, and
// "Invalid file contents. The packed preset is not a preset." for a payload
// whose element is not a "preset" (no case); target is empty then.
void UnpackPreset(const MXMLItem& source, MXMLItem& target);

// Appends the "preset" children of element in document order, then those of
// each "Directory" child, recursively: the preset order of a file.
void CollectPresetItems(MXMLItem& element, MPresetItemList& list);

// The caption of a preset for lists and menus ("Unnamed preset" for an
// empty name): false, content unchanged, without a "name".
bool GetPresetCaption(const MXMLItem& preset, MContentRef& content);
