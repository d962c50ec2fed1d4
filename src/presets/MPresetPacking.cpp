/*
 * Converts "preset" elements between their plain and packed forms and finds them in a tree.
 * PackPresets walks the tree and hands each plain preset to Pack, which swaps the content for a
 * hexadecimal payload; UnpackPreset reverses this into a separate element. The "compressed"
 * attribute alone tells the two forms apart, whatever its value.
 */
#include "presets/MPresetPacking.h"

#include "foundation/MTranslationTable.h"
#include "presets/MPresetStore.h"
#include "streams/MMemoryStream.h"
#include "streams/xml/MXMLBoundedLoad.h"
#include "streams/xml/MXMLItem.h"
#include "streams/xml/MXMLText.h"

namespace {

bool SameName(const MString& a, const MString& b) {
  return MString::CompareRange(a, 0, b, 0, MString::kWholeLength) == 0;
}

// The name is read and the payload is complete before anything is deleted, so an exception up to
// that point leaves the preset as it was. The name is then set again in the clear, so that a
// packed preset can be listed without unpacking it.
void Pack(MXMLItem& preset) {
  const MString name = preset.GetRequiredAttribute("name");
  MMemoryStream payload;
  preset.SaveCompressed(payload, "utf-8");
  preset.DeleteSubItems();
  while (preset.GetAttributeCount() > 0) preset.RemoveAttribute(preset.GetAttributeAt(0).name);
  preset.value.Clear();
  preset.SetAttribute("name", name);
  preset.SetAttribute("compressed", "1");
  preset.StoreAsHexValue(payload, false);
}

}  // namespace

bool HasPresetAttribute(const MXMLItem& item, const MString& name) {
  for (int32_t i = 0; i < item.GetAttributeCount(); ++i)
    if (SameName(item.GetAttributeAt(i).name, name)) return true;
  return false;
}

bool IsNamed(const MXMLItem& item, const MString& name) { return SameName(item.name, name); }

int32_t PackPresets(MXMLItem& root) {
  int32_t packed = 0;
  MXMLTreeIterator walk;
  walk.Start(&root);
  for (MXMLItem* item = walk.Next(); item != nullptr; item = walk.Next()) {
    if (!IsNamed(*item, "preset")) continue;
    // The 0 returned here looks the same to the caller as a tree with nothing to pack, although
    // presets met earlier may already be packed.
    if (!HasPresetAttribute(*item, "name")) return 0;
    if (HasPresetAttribute(*item, "compressed")) continue;
    Pack(*item);
    ++packed;
  }
  return packed;
}

void UnpackPreset(const MXMLItem& source, MXMLItem& target) {
  if (!HasPresetAttribute(source, "compressed")) {
    target.Assign(source);
    return;
  }
  MMemoryStream payload;
  source.ReadHexValue(payload, false);
  // Loading reads from the stream's current position, so the payload is rewound after being
  // filled.
  payload.Seek(0, MStream::kFromBeginning);
  LoadCompressedWithin(target, payload, kMaxPresetPayloadBytes);
  // Packing writes the "preset" element itself; any other document would
  // load as a preset that sets nothing, every setting back to its default.
  if (!IsNamed(target, "preset")) {
    // The foreign document is already in target at this point, so it is emptied before the throw.
    MPresetStore::Reset(target, MString());
    MXMLText::ThrowInvalidContents("The packed preset is not a preset.");
  }
}

// Two passes put an element's own presets ahead of those in its folders: a folder holding P2
// followed by a preset P1 gives P1, P2. The list receives pointers into the tree, so they are good
// only while the tree keeps those items.
void CollectPresetItems(MXMLItem& element, MPresetItemList& list) {
  const int32_t count = element.GetSubItemCount();
  for (int32_t i = 0; i < count; ++i) {
    MXMLItem* child = element.GetSubItemAt(i);
    if (IsNamed(*child, "preset")) list.Add(child);
  }
  for (int32_t i = 0; i < count; ++i) {
    MXMLItem* child = element.GetSubItemAt(i);
    if (IsNamed(*child, "Directory")) CollectPresetItems(*child, list);
  }
}

bool GetPresetCaption(const MXMLItem& preset, MContentRef& content) {
  if (!HasPresetAttribute(preset, "name")) return false;
  const MString name = preset.GetAttributeOrDefault("name", MString());
  content = MContentRef::FromText(name.IsEmpty() ? TranslateText("Unnamed preset") : name, kPresetCaptionTextFlags);
  return true;
}
