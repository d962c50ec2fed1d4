// Feeds arbitrary bytes to the presets-file reading: the document, its
// folders, the preset order, each preset's caption and plain form. Every
// named plain preset must pack and unpack to the same elements.

#include "XmlShape.h"
#include "foundation/MException.h"
#include "presets/MPresetPacking.h"
#include "presets/MPresetTree.h"
#include "streams/MMemoryStream.h"
#include "streams/xml/MXMLItem.h"
#include "values/MContentRef.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 18)) return 0;
  MMemoryStream input;
  input.AttachBuffer(const_cast<uint8_t*>(data), int32_t(size));
  MXMLItem root(MString("Vellisantpresets"));
  try {
    if (!root.Load(input)) return 0;
  } catch (const MException&) {
    return 0;
  }
  try {
    MPresetTree folders;
    folders.LoadFolders(&root);
  } catch (const MException&) {
  }
  MPresetItemList presets;
  CollectPresetItems(root, presets);
  for (int32_t i = 0; i < presets.GetCount(); ++i) {
    MXMLItem& preset = *presets.GetAt(i);
    MContentRef caption;
    GetPresetCaption(preset, caption);
    MXMLItem plain(MString(""));
    bool unpacked = false;
    try {
      UnpackPreset(preset, plain);
      unpacked = true;
    } catch (const MException&) {
    }
    if (!unpacked || !HasPresetAttribute(plain, MString("name"))) continue;
    // Packed alone and unpacked again, a plain preset keeps its elements.
    MXMLItem holder(MString("presets"));
    MXMLItem* copy = new MXMLItem(&holder, MString("preset"));
    copy->Assign(plain);
    copy->name = MString("preset");
    MXMLItem before(MString(""));
    before.Assign(*copy);
    try {
      PackPresets(holder);
    } catch (const MException&) {
      continue;  // names that are not XML names are refused
    }
    MXMLItem again(MString(""));
    try {
      UnpackPreset(*holder.GetSubItemAt(0), again);
    } catch (const MException&) {
      if (HasPresetAttribute(before, MString("compressed"))) continue;
      __builtin_trap();
    }
    if (!HasPresetAttribute(before, MString("compressed")) && !SameShape(before, again)) __builtin_trap();
  }
  return 0;
}
