#include "streams/module/MModuleInstance.h"

#include "foundation/MException.h"
#include "platform/system/library_hooks.h"
#include "streams/MMemoryStream.h"

#include <atomic>
#include <cstdio>
#include <limits>

namespace platform = vellisant::platform;

// The built-in pack, generated at build time by tools/pack.
extern const uint8_t gBuiltInResourcePack[];
extern const uint32_t gBuiltInResourcePackSize;

namespace {

// Process-wide state; all of it zero or null when the library is loaded.
std::atomic<MModule*> gModule{nullptr};
std::atomic<MModuleFactory> gModuleFactory{nullptr};
std::atomic<MInstanceHandle> gInstanceHandle{nullptr};
std::atomic<const uint8_t*> gRegisteredPack{nullptr};
std::atomic<uint32_t> gRegisteredPackSize{0};
// Ready before any initialiser runs; destroyed when the library is unloaded.
constinit MLock gInitializationLock;

// An exception out of the entry has no one to go to but the user.
void ReportFatalEntryFailure() noexcept {
  std::fputs("Fatal exception occured. Please contact the developer.\n", stderr);
}

void AttachLibrary() noexcept {
  try {
    gInstanceHandle.store(platform::library_handle(), std::memory_order_release);
  } catch (...) {
    ReportFatalEntryFailure();
  }
}

// The platform has set the unloading flag before it calls this.
void DetachLibrary() noexcept {
  try {
    DeleteModuleInstance();
  } catch (...) {
    ReportFatalEntryFailure();
  }
}

// Static objects, in this order: the built-in pack's registration, then the
// hooks, whose attach runs at once when the library has been loaded already.
const bool gBuiltInPackRegistered = (MLoadGlobalResources(gBuiltInResourcePack, gBuiltInResourcePackSize), true);
const bool gHooksRegistered = (platform::register_library_hooks(&AttachLibrary, &DetachLibrary), true);

}  // namespace

MModule* GetModuleInstance() noexcept { return gModule.load(std::memory_order_acquire); }

void SetModuleFactory(MModuleFactory factory) noexcept { gModuleFactory.store(factory, std::memory_order_release); }

MInstanceHandle GetLibraryInstanceHandle() noexcept { return gInstanceHandle.load(std::memory_order_acquire); }

bool IsProcessDetaching() noexcept { return platform::is_library_unloading(); }

void MCreateModuleInstance() noexcept {
  CallGuarded("MCreateModuleInstance", [] {
    if (GetModuleInstance() != nullptr) return;
    const MModuleFactory factory = gModuleFactory.load(std::memory_order_acquire);
    MModule* module = factory != nullptr ? factory() : new MModule();
    if (module == nullptr) return;
    MInstanceHandle handle = GetLibraryInstanceHandle();
    module->SetInstanceHandle(handle != nullptr ? handle : platform::program_handle());
    gModule.store(module, std::memory_order_release);
  });
}

void InitializeLibraryOnce() {
  MLockGuard guard(gInitializationLock);
  if (GetModuleInstance() != nullptr) return;
  MCreateModuleInstance();
  // The module's initialisation loads the built-in pack (every module's
  // Initialize reaches MModule::Initialize): loading it here as well would
  // only read it twice.
  if (MModule* module = GetModuleInstance()) module->Initialize();
}

MModule* InitializeLibraryForHost(const MSharedServices* services) noexcept {
  if (services == nullptr) return nullptr;
  if (services->memoryFunctions != nullptr) InstallMemoryFunctions(*services->memoryFunctions);
  SetGlobalLock(services->globalLock);
  if (MModule* module = GetModuleInstance()) return module;
  return CallGuarded("CorlithDLLInitialize", static_cast<MModule*>(nullptr), [services]() -> MModule* {
    MCreateModuleInstance();
    MModule* module = GetModuleInstance();
    if (module == nullptr) return nullptr;
    // Initialize puts the library's own file path in its place.
    module->SetPath(services->name);
    module->Initialize();
    return GetModuleInstance();
  });
}

void DeleteModuleInstance() noexcept {
  MModule* module = GetModuleInstance();
  if (module == nullptr) return;
  CallGuarded("DeleteModuleInstance", [module] { delete module; });
  gModule.store(nullptr, std::memory_order_release);
}

void MLoadGlobalResources(const uint8_t* data, uint32_t size) noexcept {
  gRegisteredPackSize.store(size, std::memory_order_relaxed);
  gRegisteredPack.store(data, std::memory_order_release);
}

void LoadGlobalResourcePack() noexcept {
  MModule* module = GetModuleInstance();
  const uint8_t* data = gRegisteredPack.load(std::memory_order_acquire);
  const uint32_t size = gRegisteredPackSize.load(std::memory_order_relaxed);
  if (module == nullptr || data == nullptr) return;
  MResourcePack& resources = module->GetResources();
  CallGuarded("LoadGlobalResourcePack", [&] {
    try {
      if (size > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) ThrowStreamReadError();
      MMemoryStream source;
      // The pack is only ever read: the stream's writes never reach it.
      source.AttachBuffer(const_cast<uint8_t*>(data), static_cast<int32_t>(size));
      resources.LoadFromMemory(source);
    } catch (const MException&) {
      // Half a pack is no pack: the sibling file may still serve.
      resources.Clear();
      throw;
    }
  });
}
