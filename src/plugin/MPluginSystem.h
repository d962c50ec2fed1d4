#pragma once
// The plug-in framework's registry object. In this system it only stands as
// the creator (`owner`) of effect hosts: the multiband adapter makes one,
// empty, for the hosts of its bands and destroys it after them. It holds two
// texts, a list of texts, 32 buckets of named entries and one tagged value;
// destroying it releases them all (owned objects included).
//
// InitDll and ExitDll are the library's exported start and stop entries of
// the framework's plug-in convention; they do nothing and answer 1.
//
// Threads: the owner's.

#include "foundation/MList.h"
#include "foundation/MObject.h"
#include "foundation/MString.h"
#include "foundation/MStringList.h"
#include "foundation/MTaggedValue.h"
#include "platform/system/library_export.h"

#include <cstdint>

class MPluginSystem : public MObject {
 public:
  static constexpr int kBucketCount = 32;

  struct NamedEntry {
    MString name;
    MTaggedValue value;
  };

  MPluginSystem() noexcept = default;
  ~MPluginSystem() override;
  MPluginSystem(const MPluginSystem&) = delete;
  MPluginSystem& operator=(const MPluginSystem&) = delete;

  MString name;
  MString path;
  MStringList texts;
  MList<NamedEntry*, 2> buckets[kBucketCount];  // entries owned
  MTaggedValue value;
};

VELLISANT_EXPORT int InitDll();
VELLISANT_EXPORT int ExitDll();
