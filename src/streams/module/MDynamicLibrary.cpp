#include "streams/module/MDynamicLibrary.h"

#include "foundation/MException.h"
#include "foundation/MTranslationTable.h"
#include "platform/system/library_hooks.h"
#include "streams/module/MModule.h"

MDynamicLibrary::~MDynamicLibrary() {
  if (handle != nullptr) {
    vellisant::platform::close_library(handle);
    handle = nullptr;
    module = nullptr;
  }
}

void MDynamicLibrary::CheckLoaded() const {
  if (handle == nullptr) throw MException(TranslateText(MString("Dynamic link library has not been loaded.")));
}

int64_t MDynamicLibrary::CallService(const char* name, MTaggedValue* arguments) {
  CheckLoaded();
  if (module == nullptr) {
    throw MException(TranslateText(MString("The library does not support Quorvane service access.")));
  }
  return module->CallNamedFunction(name, arguments);
}
