#pragma once
// The part of every preset manager that does not depend on the preset
// type: the id, the presets file's name and path (with the one-time move
// from the previous location), and reading the file's preset list.

#include "foundation/MString.h"
#include "foundation/threads/MEvent.h"
#include "presets/MPresetPacking.h"

#include <cstdint>

class MXMLItem;

class MPresetManagerBase : public MEventTarget {
 public:
  MPresetManagerBase() = default;
  ~MPresetManagerBase() override;

  const MString& GetId() const { return id_; }
  void SetId(const MString& id) { id_ = id; }

  // id + "presets.xml".
  MString GetPresetsFileName() const;
  // id + "presets": the root element of a new presets file.
  MString GetRootName() const;
  // The presets file in the maker's user data folder (MPresetStore). Every
  // call first moves a file of the same name found directly in the folder
  // above: merged into the new file (exchange index 0), then deleted. A
  // failed move is dropped silently and tried again on the next call.
  MString GetPresetsFilePath() const;

  // Reads the presets file into root (named GetRootName() first) and lists
  // its presets in preset order; false when the file cannot be read.
  bool ReadPresetList(MXMLItem& root, MPresetItemList& list) const;

  // The preset reached from the current index by a signed step among count
  // presets (count > 0): wraps at both ends; an index far below 0 gives 0.
  static int32_t StepIndex(int32_t current, int32_t step, int32_t count);

 protected:
  MString id_;
};
