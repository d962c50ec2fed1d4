/*
 * Connects a module to the GUI context: it deletes the context it was made owner of, hands the
 * current context to libraries as they load, and offers named functions through which another
 * library can pass in a context, create a style or register styles. Derived modules supply the
 * styles by overriding the two hooks at the end.
 */
#include "windowing/MWindowsModule.h"

#include "foundation/MException.h"
#include "foundation/MTaggedValue.h"
#include "streams/module/MDynamicLibrary.h"
#include "windowing/MWindows.h"

namespace {

MString TextArgument(const MTaggedValue& argument) {
  const char* text = static_cast<const char*>(argument.GetPointer());
  return text == nullptr ? MString() : MString::CreateCopy(text);
}

// Receiving side of DLLLoaded. The context is only borrowed: ownedContext_ stays untouched, so
// this module will not delete it.
int64_t Configure(MModule*, MTaggedValue* arguments) {
  MWindows::SetInstance(static_cast<MWindows*>(arguments[0].GetPointer()));
  return 0;
}

int64_t CreateStyleByName(MModule* module, MTaggedValue* arguments) {
  auto* windowsModule = dynamic_cast<MWindowsModule*>(module);
  if (windowsModule == nullptr) return 0;
  // The style pointer travels as an integer; 0 means that no style was made.
  return static_cast<int64_t>(reinterpret_cast<intptr_t>(windowsModule->CreateStyle(TextArgument(arguments[0]))));
}

int64_t RegisterStyles(MModule* module, MTaggedValue* arguments) {
  if (auto* windowsModule = dynamic_cast<MWindowsModule*>(module))
    windowsModule->RegisterStyle(arguments[0].GetValue() != 0);
  return 0;
}

}  // namespace

MWindowsModule::~MWindowsModule() {
  MWindows* context = ownedContext_;
  ownedContext_ = nullptr;
  if (context == nullptr) return;
  // Only the context this module made is deleted; one handed to it by
  // another library stays with that library.
  if (MWindows::GetInstance() == context) MWindows::SetInstance(nullptr);
  delete context;
}

void MWindowsModule::DLLLoaded(MDynamicLibrary& library) {
  MModule::DLLLoaded(library);
  MWindows* context = MWindows::GetInstance();
  if (context == nullptr) return;
  CallGuarded("MWindowsModule::DLLLoaded", [&] {
    // Configure reads just the first argument; the other three are zero fillers.
    MTaggedValue arguments[4] = {MTaggedValue::FromBorrowed(context), MTaggedValue::FromValue(0),
                                 MTaggedValue::FromValue(0), MTaggedValue::FromValue(0)};
    library.CallService("MWindowsConfiguration", arguments);
  });
}

void MWindowsModule::Initialize() {
  MModule::Initialize();
  AddNamedFunction("MWindowsConfiguration", &Configure);
  AddNamedFunction("MWindowsCreateStyle", &CreateStyleByName);
  AddNamedFunction("MWindowsRegisterStyle", &RegisterStyles);
}

MStyle* MWindowsModule::CreateStyle(const MString&) { return nullptr; }

void MWindowsModule::RegisterStyle(bool) {}
