/*
 * Reads and writes whole presets files and decides which folder they live in. Read reports a bad
 * file through its result instead of an exception, which lets a caller move the file away with
 * SetAside before Write begins a new one. Write builds the complete document in memory first, so a
 * failure while saving the tree to XML does not touch the disk.
 */
#include "presets/MPresetStore.h"

#include "foundation/MException.h"
#include "foundation/MStringFormatter.h"
#include "foundation/MTranslationTable.h"
#include "platform/system/file_system.h"
#include "streams/MEncoding.h"
#include "streams/MMemoryStream.h"
#include "streams/module/MFile.h"
#include "streams/module/MPath.h"
#include "streams/xml/MXMLBoundedLoad.h"
#include "streams/xml/MXMLItem.h"

namespace {

// Empty means that no folder was set and the system's is used.
MString gFolder;

// Enough numbered names for any number of failures a user would let pile up.
constexpr int32_t kMaxSetAsideNames = 1000;

}  // namespace

MString MPresetStore::GetFolder() {
  if (!gFolder.IsEmpty()) return gFolder;
  return MFile::GetSystemPath(MFile::kUserData);
}

void MPresetStore::SetFolder(const MString& folder) { gFolder = folder; }

void MPresetStore::Reset(MXMLItem& item, const MString& name) {
  item.DeleteSubItems();
  while (item.GetAttributeCount() > 0) item.RemoveAttribute(item.GetAttributeAt(0).name);
  item.value.Clear();
  item.name = name;
}

MPresetStore::ReadResult MPresetStore::Read(const MString& path, MXMLItem& root) {
  // Copied before loading, because the load can replace the root's name and Reset has to put the
  // old one back.
  const MString name = root.name;
  if (!MFile::Exists(path)) {
    Reset(root, name);
    return ReadResult::kMissing;
  }
  try {
    LoadFileWithin(root, path, kMaxFileBytes);
    return ReadResult::kLoaded;
  } catch (const MException&) {
    // A failed load may have filled part of the tree; emptying it keeps a caller from taking that
    // part for the file's contents.
    Reset(root, name);
    return ReadResult::kUnreadable;
  }
}

MString MPresetStore::SetAside(const MString& path) {
  MString target = path + ".broken";
  // For "a.xml" the names tried are "a.xml.broken", then "a.xml.broken1" up to "a.xml.broken1000";
  // when that last one is taken too, n is 1001 and the loop throws with the file still under its
  // own name.
  for (int32_t n = 1; MFile::Exists(target); ++n) {
    if (n > kMaxSetAsideNames) {
      throw MException(MStringFormatter::Create(TranslateText("Could not keep the unreadable file \"{0}\"."))
                           .AddArgument(path)
                           .GetResult());
    }
    target = path + ".broken" + MString::FromInteger(n);
  }
  MFile::RenameFile(path, target);
  return target;
}

void MPresetStore::Write(const MXMLItem& root, const MString& path) {
  MMemoryStream document;
  root.Save(document, false, "utf-8");
  document.Compact();
  const MString folder = GetFolderOfPath(path);
  // A path without a folder part has nothing to create.
  if (!folder.IsEmpty()) MFile::CreatePath(folder);
  document.Seek(0, MStream::kFromBeginning);
  const int32_t size = int32_t(document.GetSize());
  const uint8_t* bytes = size > 0 ? document.GetCurrentData() : nullptr;
  // Any result other than 0 is a system error number, whose text is added to the message when
  // there is one.
  if (int error = vellisant::platform::replace_file_contents(ToUTF8String(path), bytes, size_t(size))) {
    MString message =
        MStringFormatter::Create(
            TranslateText("File \"{0}\" could not be created. Make sure there is no write-protected file already "
                          "existing."))
            .AddArgument(path)
            .GetResult();
    const MString reason = FormatSystemErrorText(error);
    if (!reason.IsEmpty()) message.Append(" ").Append(reason);
    throw MException(message, MException::CodeFileOpen);
  }
}
