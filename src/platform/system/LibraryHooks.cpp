/*
 * Funnels load, registration and unload into one shared object whose mutex guards the callbacks
 * and the load state. Each transition is decided under that mutex, but the callback runs after it
 * is released, so a callback may call back into these functions without deadlock.
 */
#include "platform/system/LibraryHooks.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <type_traits>

#include "platform/system/Process.h"

extern "C" {
int __cxa_atexit(void (*function)(void*), void* argument, void* dso);
extern void* __dso_handle;
}

namespace vellisant::platform {

namespace {

// Constant-initialised and never destroyed, so the hooks work whenever the
// loader runs them relative to other static objects.
constinit LibraryHooks theHooks;
// A destructor would end the object at exit while a later hook could still lock its mutex.
static_assert(std::is_trivially_destructible_v<LibraryHooks>);

void UnloadAtExit(void*) { theHooks.Unloading(); }

std::string RealPath(const char* path) {
  char resolved[PATH_MAX];
  if (::realpath(path, resolved) == nullptr) return std::string();
  return resolved;
}

}  // namespace

void LibraryHooks::Register(LibraryHook attach, LibraryHook detach) noexcept {
  bool runAttach = false;
  {
    std::lock_guard lock(mutex_);
    attach_ = attach;
    detach_ = detach;
    // Set even for a null attach, because Unloading runs detach only when attached_ is true.
    if (loaded_ && !attached_ && !IsUnloading()) runAttach = attached_ = true;
  }
  if (runAttach && attach != nullptr) attach();
}

void LibraryHooks::Loaded() noexcept {
  LibraryHook attach = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (loaded_) return;
    loaded_ = true;
    // With nothing registered yet, attached_ stays false and the attach is left to Register.
    if ((attach_ == nullptr && detach_ == nullptr) || IsUnloading()) return;
    attached_ = true;
    attach = attach_;
  }
  if (attach != nullptr) attach();
}

void LibraryHooks::Unloading() noexcept {
  LibraryHook detach = nullptr;
  {
    std::lock_guard lock(mutex_);
    // The first caller wins, so the at-exit handler and the unload hook cannot both run detach.
    if (unloading_.exchange(true, std::memory_order_acq_rel)) return;
    if (attached_) detach = detach_;
  }
  if (detach != nullptr) detach();
}

void RegisterLibraryHooks(LibraryHook attach, LibraryHook detach) noexcept {
  static std::once_flag atExit;
  // The DSO handle ties the handler to this library, so dlclose runs it too, before the code is
  // unmapped.
  std::call_once(atExit, [] { __cxa_atexit(&UnloadAtExit, nullptr, &__dso_handle); });
  theHooks.Register(attach, detach);
}

bool IsLibraryUnloading() noexcept { return theHooks.IsUnloading(); }

void NotifyLibraryLoaded() noexcept { theHooks.Loaded(); }

void NotifyLibraryUnloading() noexcept {
  theHooks.Unloading();
  CollectEndedPrograms();
}

std::string LibraryPath() {
  Dl_info info{};
  link_map* map = nullptr;
  if (::dladdr1(reinterpret_cast<const void*>(&LibraryPath), &info, reinterpret_cast<void**>(&map),
                RTLD_DL_LINKMAP) == 0 ||
      map == nullptr) {
    return std::string();
  }
  // The program's own entry has no name in the loader's list.
  if (map->l_name == nullptr || map->l_name[0] == '\0') return RealPath("/proc/self/exe");
  return RealPath(map->l_name);
}

}  // namespace vellisant::platform
