#include "host/MPluginStateDocument.h"

#include "foundation/MException.h"
#include "plugin/MAudioPlugin.h"
#include "streams/MMemoryStream.h"
#include "streams/xml/MXMLBoundedLoad.h"
#include "streams/xml/MXMLItem.h"

namespace {

constexpr uint32_t kSave = 1;
constexpr uint32_t kLoad = 0;
constexpr char kRootName[] = "settings";

void StoreInto(MAudioPlugin& plugin, MXMLItem& root, uint32_t mode, bool writtenOnly = false) {
  MXMLStoreContext context(mode, &root);
  context.writtenOnly = writtenOnly;
  plugin.Store(context);
}

}  // namespace

void SaveStateDocument(MAudioPlugin& plugin, MMemoryStream& out) {
  MXMLItem root(MString("settings"));
  StoreInto(plugin, root, kSave, true);
  if (out.GetSize() != 0) {
    root.SaveCompressed(out, MString("utf-8"));
    return;
  }
  // The bytes of the last save of the same text are handed on, not copied.
  MSharedBuffer* packed = root.SaveCompressedShared(MString("utf-8"));
  out.SetSharedBuffer(packed);
  packed->Release();
  out.Seek(0, MStream::kFromEnd);
}

bool LoadStateDocument(MAudioPlugin& plugin, MMemoryStream& in) {
  MXMLItem document(MString("settings"));
  MXMLItem previous(MString("settings"));
  try {
    LoadCompressedWithin(document, in, kMaxStateDocumentBytes);
    // Any other document would load as a state that sets nothing, and
    // every setting it lacks would go back to its default.
    if (MString::CompareRange(document.name, 0, MString(kRootName), 0, MString::kWholeLength) != 0) return false;
    // A document that parses but fails part-way through loading would
    // leave a mixture of old and new settings: the settings of before are
    // kept to go back to.
    StoreInto(plugin, previous, kSave);
  } catch (const MException&) {
    return false;
  }
  try {
    StoreInto(plugin, document, kLoad);
    return true;
  } catch (const MException&) {
    CallGuarded("LoadStateDocument", [&] { StoreInto(plugin, previous, kLoad); });
    return false;
  } catch (...) {
    CallGuarded("LoadStateDocument", [&] { StoreInto(plugin, previous, kLoad); });
    throw;
  }
}
