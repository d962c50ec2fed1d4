#include "host/MHostStateDocument.h"

#include "foundation/MException.h"
#include "foundation/MSharedBuffer.h"
#include "host/MHostLastState.h"
#include "host/MHostParameterValues.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MLockOrder.h"
#include "streams/MMemoryStream.h"
#include "streams/xml/MXMLBoundedLoad.h"
#include "streams/xml/MXMLItem.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kSave = 1;
constexpr uint32_t kLoad = 0;
constexpr char kRootName[] = "settings";

void StoreInto(MAudioPlugin& plugin, MXMLItem& root, uint32_t mode, bool writtenOnly = false, bool hostState = false) {
  MXMLStoreContext context(mode, &root);
  context.writtenOnly = writtenOnly;
  context.hostState = hostState;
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

// Whether a document's first bytes are those of a state: an optional
// byte-order mark and processing instruction (the XML declaration), then
// the root's start tag.
bool BeginsWithRoot(const uint8_t* text, size_t size) {
  size_t i = 0;
  if (size >= 3 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF) i = 3;
  const auto blanks = [&] {
    while (i < size && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
  };
  blanks();
  if (size - i >= 2 && text[i] == '<' && text[i + 1] == '?') {
    for (i += 2; i + 1 < size && !(text[i] == '?' && text[i + 1] == '>');) ++i;
    if (i + 1 >= size) return false;
    i += 2;
    blanks();
  }
  constexpr size_t kRootLength = sizeof kRootName - 1;
  if (size - i < kRootLength + 2 || text[i] != '<') return false;
  for (size_t k = 0; k < kRootLength; ++k)
    if ((text[i + 1 + k] | 0x20) != kRootName[k]) return false;
  const uint8_t after = text[i + 1 + kRootLength];
  return after == '>' || after == '/' || after == ' ' || after == '\t' || after == '\r' || after == '\n';
}

// A refusal costs what is read of the input: a state above the bound, or
// one whose first bytes (inflated first when they are compressed) are not
// those of a state, is refused before the rest is read.
bool BeginsLikeState(MMemoryStream& in) {
  constexpr int32_t kLook = 256;
  const int64_t start = in.GetPosition();
  if (in.GetSize() - start > kMaxStateDocumentBytes) return false;
  uint8_t head[kLook];
  int32_t got = 0;
  bool begins = false;
  try {
    got = in.Read(head, 2);
    const bool zlib = got == 2 && (head[0] & 0x0F) == 8 && (head[0] >> 4) <= 7 && (head[1] & 0x20) == 0 &&
                      ((head[0] << 8) | head[1]) % 31 == 0;
    in.Seek(start, MStream::kFromBeginning);
    if (zlib) {
      got = PeekInflated(in, head, kLook, kMaxStateDocumentBytes);
    } else {
      got = 0;
      for (int32_t n = 1; got < kLook && n > 0; got += n) n = in.Read(head + got, kLook - got);
    }
    begins = BeginsWithRoot(head, size_t(got));
  } catch (const MException&) {
    begins = false;
  }
  in.Seek(start, MStream::kFromBeginning);
  return begins;
}

void LoadBack(MAudioPlugin& plugin, MXMLItem& previous) {
  ReadWrittenForms(previous);
  StoreInto(plugin, previous, kLoad);
}

// Whether the bytes from the stream's position are those of the last save
// while the plug-in still has what it saved: loading them sets nothing.
bool RepeatsLastState(MAudioPlugin& plugin, MMemoryStream& in, const MXMLItem& settings,
                      const MHostParameterValues& hostValues) {
  MOrderedLockGuard guard(plugin.editorLock, MLockLevel::Editor);
  return hostValues.LastState().Holds(plugin, settings, in.GetCurrentData(), in.GetSize() - in.GetPosition());
}

}  // namespace

void SaveStateDocument(MAudioPlugin& plugin, MMemoryStream& out, const MHostParameterValues* hostValues) {
  auto root = std::make_unique<MXMLItem>(MString("settings"));
  StoreInto(plugin, *root, kSave, true, hostValues != nullptr);
  if (hostValues == nullptr) {
    root->SaveCompressed(out, MString("utf-8"));
    return;
  }
  const int32_t settingsCount = root->GetSubItemCount();
  std::vector<uint64_t> values;
  {
    // The values are read record by record: a load on another thread (a
    // program change's slot switch) rewrites them under the editor lock.
    MOrderedLockGuard guard(plugin.editorLock, MLockLevel::Editor);
    MHostLastState& last = hostValues->LastState();
    last.ReadValues(plugin, values);
    const bool shared = out.GetSize() == 0;
    if (MSharedBuffer* same = shared ? last.Repeat(plugin, *root, values) : nullptr) {
      out.SetSharedBuffer(same);
      same->Release();
      out.Seek(0, MStream::kFromEnd);
      return;
    }
    hostValues->Save(plugin, *root);
    // Kept only where the values did not move meanwhile (a ramp's steps
    // take no lock): the bytes must be those of the values kept with them.
    std::vector<uint64_t> after;
    last.ReadValues(plugin, after);
    if (after != values) values.clear();
  }
  if (out.GetSize() != 0) {
    root->SaveCompressed(out, MString("utf-8"));
    return;
  }
  // The bytes of the last save of the same text are handed on, not copied.
  MSharedBuffer* packed = root->SaveCompressedShared(MString("utf-8"));
  out.SetSharedBuffer(packed);
  if (values.empty())
    hostValues->LastState().Forget();
  else
    hostValues->LastState().Remember(plugin, std::move(root), settingsCount, std::move(values), packed);
  packed->Release();
  out.Seek(0, MStream::kFromEnd);
}

bool LoadStateDocument(MAudioPlugin& plugin, MMemoryStream& in, const MHostParameterValues* hostValues) {
  if (!BeginsLikeState(in)) return false;
  MXMLItem document(MString("settings"));
  MXMLItem previous(MString("settings"));
  bool repeated = false;
  try {
    // A document that parses but fails part-way through loading would
    // leave a mixture of old and new settings: the settings of before are
    // kept to go back to, in the form a save writes (unchanged slots share
    // the elements written before), since going back is rare. Hosts mostly
    // load what they saved: the elements written before that the document
    // repeats are not read again.
    StoreInto(plugin, previous, kSave, true, hostValues != nullptr);
    repeated = hostValues != nullptr && RepeatsLastState(plugin, in, previous, *hostValues);
    if (!repeated) {
      // The values beside it as the last save wrote them, for the parse only:
      // going back sets no host values.
      MXMLItem* written = hostValues != nullptr ? hostValues->AppendLastWritten(previous) : nullptr;
      try {
        LoadCompressedWithin(document, in, kMaxStateDocumentBytes, &previous);
      } catch (...) {
        if (written != nullptr) MXMLItem::Delete(written);
        throw;
      }
      if (written != nullptr) MXMLItem::Delete(written);
      // Any other document would load as a state that sets nothing, and
      // every setting it lacks would go back to its default.
      if (MString::CompareRange(document.name, 0, MString(kRootName), 0, MString::kWholeLength) != 0) return false;
    }
  } catch (const MException&) {
    return false;
  }
  if (repeated) {
    // Nothing to set; what every load does beside that still happens.
    try {
      plugin.RepeatStateLoad();
      plugin.ReinitialiseAfterStateLoad();
      return true;
    } catch (const MException&) {
      return false;
    }
  }
  const uint32_t failures = plugin.GetLoadFailureCount();
  try {
    StoreInto(plugin, document, kLoad, false, hostValues != nullptr);
    if (plugin.GetLoadFailureCount() == failures) {
      // One reinitialisation, after the values beside the document.
      if (hostValues != nullptr) {
        hostValues->Load(plugin, document);
        plugin.ReinitialiseAfterStateLoad();
      }
      return true;
    }
  } catch (const MException&) {
  } catch (...) {
    CallGuarded("LoadStateDocument", [&] { LoadBack(plugin, previous); });
    throw;
  }
  CallGuarded("LoadStateDocument", [&] { LoadBack(plugin, previous); });
  return false;
}
