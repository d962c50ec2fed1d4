/*
 * Carries a module through its life and answers calls made to it by name. Construction starts the
 * desktop services and the registered subsystems; Initialize later fills in path, name and
 * resources; destruction undoes the start-up in reverse. Subsystems must therefore be registered
 * before the first module is built, and the instance handle must be set before Initialize. Most
 * steps run inside CallGuarded, so a failure ends that step instead of reaching the host.
 */
#include "streams/module/MModule.h"

#include "foundation/MException.h"
#include "foundation/MMemoryFunctions.h"
#include "foundation/MTaggedValue.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MLock.h"
#include "platform/system/library_hooks.h"
#include "platform/system/shell_services.h"
#include "streams/MEncoding.h"
#include "streams/module/MDynamicLibrary.h"
#include "streams/module/MFile.h"
#include "streams/module/MModuleInstance.h"
#include "streams/module/MPath.h"

#include <atomic>
#include <cstring>
#include <string>

namespace platform = vellisant::platform;

namespace {

// Process-wide: the module's start-up state, set by the constructor and
// ended by the destructor of the module that completed it.
std::atomic<bool> gSubsystemsInitialized{false};
std::atomic<MFontListRelease> gFontListRelease{nullptr};

// Filled while the static objects are made, before any module exists.
constexpr int32_t kMaxSubsystems = 8;
MModuleSubsystem gSubsystems[kMaxSubsystems] = {};
// Number of filled slots and index of the next free one. Both functions of every filled slot are
// non-null, so the start and stop loops call them untested.
int32_t gSubsystemCount = 0;

// The maker's folder below the user's application data.
MString MakerUserFolder() { return MFile::GetSystemPath(MFile::kUserData); }

// Creates the folder and its parents; a failure is for whoever later opens
// a file there to find.
void CreateFolderQuietly(const MString& path) {
  CallGuarded("MModule::GetDataPath", [&path] { MFile::CreatePath(path); });
}

}  // namespace

bool RegisterModuleSubsystem(MModuleSubsystem subsystem) noexcept {
  if (subsystem.start == nullptr || subsystem.stop == nullptr || gSubsystemCount >= kMaxSubsystems) return false;
  gSubsystems[gSubsystemCount++] = subsystem;
  return true;
}

bool AreModuleSubsystemsInitialized() noexcept { return gSubsystemsInitialized.load(std::memory_order_acquire); }

void SetSystemFontListRelease(MFontListRelease release) noexcept {
  gFontListRelease.store(release, std::memory_order_release);
}

// Construction and destruction

MModule::MModule() : documentationFolder_("Doc") {
  CallGuarded("MModule::MModule", [] {
    platform::start_shell_services();
    for (int32_t i = 0; i < gSubsystemCount; ++i) gSubsystems[i].start();
    // Set last, with release order: a thread that reads true through
    // AreModuleSubsystemsInitialized also sees what the start functions wrote.
    gSubsystemsInitialized.store(true, std::memory_order_release);
  });
}

MModule::~MModule() {
  CallGuarded("MModule::~MModule", [] {
    // Reading and clearing the flag in one step lets a single destructor run the stops, even when
    // several modules exist.
    if (gSubsystemsInitialized.exchange(false, std::memory_order_acq_rel)) {
      // The fonts hold faces of the font engine: they go first.
      if (MFontListRelease release = gFontListRelease.load(std::memory_order_acquire)) release();
      for (int32_t i = gSubsystemCount - 1; i >= 0; --i) gSubsystems[i].stop();
    }
    // The code pages are static tables: nothing to release.
    DeleteTranslationTable();
    platform::stop_shell_services();
  });
}

// Start-up of the loaded library

void MModule::Initialize() {
  CallGuarded("MModule::Initialize", [this] {
    const std::string file = platform::loaded_file_path(instanceHandle_);
    // An unknown file leaves the path empty, which also rules out the search for a sibling pack
    // below.
    path_ = file.empty() ? MString() : MFile::NormalizePath(FromUTF8String(file));
    // Finds its target through GetModuleInstance, so this module must already be stored there. It
    // handles its own failures and clears a half-read pack, which lets the sibling file be tried
    // next.
    LoadGlobalResourcePack();
    if (name_.IsEmpty()) name_ = GetBaseNameOfPath(path_);
    if (resources_.GetSubItemCount() == 0 && resources_.GetAttributeCount() == 0 && !path_.IsEmpty()) {
      const MString sibling = ReplaceExtension(path_, MString("qrf"));
      // MFile::Exists answers true for the empty path, so emptiness needs its own test before the
      // stream is opened.
      if (!sibling.IsEmpty() && MFile::Exists(sibling)) {
        MStdFileStream pack(sibling, MStdFileStream::kRead);
        resources_.LoadFromStream(pack);
      }
    }
  });
}

void MModule::DLLLoaded(MDynamicLibrary& library) {
  CallGuarded("MModule::DLLLoaded", [&library] {
    // Lives on this stack frame, so the pointer passed to the entry is good only during that call.
    MSharedServices services{&gMemoryFunctions, &GetGlobalLock(), library.path};
    library.CheckLoaded();
    using Entry = MModule* (*)(MSharedServices*);
    const auto entry = reinterpret_cast<Entry>(platform::library_symbol(library.handle, "CorlithDLLInitialize"));
    library.module = entry != nullptr ? entry(&services) : nullptr;
  });
}

int32_t MModule::QueryHook() { return 0; }

void MModule::RegisterAllPlugins(const MString&) {}

// Named functions

int64_t MModule::CallNamedFunction(const char* name, MTaggedValue* arguments) {
  if (name == nullptr) return -1;
  // Tested before the table, so an entry added under this name is never reached.
  if (std::strcmp(name, "MRegisterAllPlugins") == 0) {
    const char* path = arguments != nullptr ? static_cast<const char*>(arguments[0].GetPointer()) : nullptr;
    // Missing arguments or a null pointer become the empty text.
    RegisterAllPlugins(path != nullptr ? MString::CreateCopy(path) : MString());
    return 0;
  }
  for (int32_t i = 0; i < namedFunctionCount_; ++i) {
    // The first match wins: a later entry with the same name stays in the table but is not called.
    if (std::strcmp(namedFunctions_[i].name, name) == 0) return namedFunctions_[i].function(this, arguments);
  }
  return -1;
}

bool MModule::AddNamedFunction(const char* name, MNamedFunction function) noexcept {
  if (name == nullptr || function == nullptr || namedFunctionCount_ >= kNamedFunctionCapacity) return false;
  // Only the pointer is stored, not the characters.
  namedFunctions_[namedFunctionCount_++] = NamedFunction{name, function};
  return true;
}

// Data folders and documentation

MString MModule::GetDataPath(const MString& moduleName) {
  const MString path = MFile::NormalizePath(JoinPath(MakerUserFolder(), moduleName));
  CreateFolderQuietly(path);
  return path;
}

MString MModule::GetGlobalDataPath() {
  const MString path = JoinPath(MakerUserFolder(), MString("Data"));
  CreateFolderQuietly(path);
  return path;
}

MString MModule::LoadDocumentation(const MString& name) const {
  // The folder lookup sits inside the guard too, so a missing home folder gives the empty text
  // here, whereas GetGlobalDataPath called directly would throw. With the default folder, "Reverb"
  // is read from Data/Doc/Reverb.txt.
  return CallGuarded("MModule::LoadDocumentation", MString(), [&]() -> MString {
    MString fileName = name;
    fileName.Append(".txt");
    const MString path = JoinPath(JoinPath(GetGlobalDataPath(), documentationFolder_), fileName);
    if (!MFile::Exists(path)) return MString();
    MStdFileStream file(path, MStdFileStream::kRead);
    return file.ReadAllText(false);
  });
}
