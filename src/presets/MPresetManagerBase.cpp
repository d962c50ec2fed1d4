#include "presets/MPresetManagerBase.h"

#include "foundation/MException.h"
#include "presets/MPresetMerge.h"
#include "presets/MPresetStore.h"
#include "streams/module/MFile.h"
#include "streams/module/MPath.h"
#include "streams/xml/MXMLItem.h"

MPresetManagerBase::~MPresetManagerBase() = default;

MString MPresetManagerBase::GetPresetsFileName() const { return id_ + "presets.xml"; }

MString MPresetManagerBase::GetRootName() const { return id_ + "presets"; }

MString MPresetManagerBase::GetPresetsFilePath() const {
  const MString folder = MPresetStore::GetFolder();
  const MString name = GetPresetsFileName();
  const MString path = JoinPath(folder, name);
  const MString oldPath = JoinPath(GetFolderOfPath(folder), name);
  if (MFile::Exists(oldPath)) {
    try {
      // Until a new file exists the merge fails and the old file stays.
      MergePresetFiles(path, oldPath, 0);
      MFile::DeleteFile(oldPath);
    } catch (const MException&) {
    } catch (...) {
      ReportUnexpectedException("Merge " + oldPath);
    }
  }
  return path;
}

bool MPresetManagerBase::ReadPresetList(MXMLItem& root, MPresetItemList& list) const {
  root.name = GetRootName();
  if (MPresetStore::Read(GetPresetsFilePath(), root) != MPresetStore::ReadResult::kLoaded) return false;
  CollectPresetItems(root, list);
  return true;
}

int32_t MPresetManagerBase::StepIndex(int32_t current, int32_t step, int32_t count) {
  // 32-bit signed like the index itself, wrapping instead of overflowing.
  const int32_t sum = int32_t(uint32_t(current) + uint32_t(step));
  int64_t i = sum;
  if (i < 0) i += int64_t{100} * count;
  if (i < 0) i = 0;
  return int32_t(i % count);
}
