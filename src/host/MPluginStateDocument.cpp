#include "host/MPluginStateDocument.h"

#include "foundation/MException.h"
#include "plugin/MAudioPlugin.h"
#include "streams/MMemoryStream.h"
#include "streams/xml/MXMLBoundedLoad.h"
#include "streams/xml/MXMLItem.h"

#include <vector>

namespace {

constexpr uint32_t kSave = 1;
constexpr uint32_t kLoad = 0;
constexpr char kRootName[] = "settings";

void StoreInto(MAudioPlugin& plugin, MXMLItem& root, uint32_t mode, bool writtenOnly = false) {
  MXMLStoreContext context(mode, &root);
  context.writtenOnly = writtenOnly;
  plugin.Store(context);
}

// The tree of a save with every element written before read back in its
// place: a load reads trees, never written forms.
void ReadWrittenForms(MXMLItem& tree) {
  std::vector<MXMLItem*> written;
  MXMLTreeIterator walk;
  walk.Start(&tree);
  for (MXMLItem* item = walk.Next(); item != nullptr; item = walk.Next())
    if (item->GetWrittenForm() != nullptr) written.push_back(item);
  for (MXMLItem* item : written) item->ReadWrittenForm();
}

void LoadBack(MAudioPlugin& plugin, MXMLItem& previous) {
  ReadWrittenForms(previous);
  StoreInto(plugin, previous, kLoad);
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
    // A document that parses but fails part-way through loading would
    // leave a mixture of old and new settings: the settings of before are
    // kept to go back to, in the form a save writes (unchanged slots share
    // the elements written before), since going back is rare. Hosts mostly
    // load what they saved: the elements written before that the document
    // repeats are not read again.
    StoreInto(plugin, previous, kSave, true);
    LoadCompressedWithin(document, in, kMaxStateDocumentBytes, &previous);
    // Any other document would load as a state that sets nothing, and
    // every setting it lacks would go back to its default.
    if (MString::CompareRange(document.name, 0, MString(kRootName), 0, MString::kWholeLength) != 0) return false;
  } catch (const MException&) {
    return false;
  }
  const uint32_t failures = plugin.GetLoadFailureCount();
  try {
    StoreInto(plugin, document, kLoad);
    if (plugin.GetLoadFailureCount() == failures) return true;
  } catch (const MException&) {
  } catch (...) {
    CallGuarded("LoadStateDocument", [&] { LoadBack(plugin, previous); });
    throw;
  }
  CallGuarded("LoadStateDocument", [&] { LoadBack(plugin, previous); });
  return false;
}
