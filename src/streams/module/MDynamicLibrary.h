#pragma once
// The record of another framework library that this library holds: its
// path, the loader's handle (from dlopen) and, once MModule::DLLLoaded has
// run, that library's module object. The record owns the handle.

#include "foundation/MString.h"

#include <cstdint>

class MModule;
class MTaggedValue;

class MDynamicLibrary {
 public:
  MDynamicLibrary() = default;
  // Lets go of the library when a handle is held.
  ~MDynamicLibrary();
  MDynamicLibrary(const MDynamicLibrary&) = delete;
  MDynamicLibrary& operator=(const MDynamicLibrary&) = delete;

  // Throws "Dynamic link library has not been loaded." without a handle.
  void CheckLoaded() const;
  // Calls a named function of the library's module (MModule::
  // CallNamedFunction: -1 for a name it does not serve). Throws as
  // CheckLoaded, then "The library does not support Quorvane service
  // access." when the library gave no module.
  int64_t CallService(const char* name, MTaggedValue* arguments);

  MString path;
  void* handle = nullptr;
  MModule* module = nullptr;
};
