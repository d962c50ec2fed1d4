#pragma once
// The library's own life, in place of the DLL entry: its file path, and
// attach and detach callbacks that the module code registers and the ELF
// constructor and destructor of the plug-in (src/entry) run.
//
// Order. The load hook can run before the library's static objects are
// built, so attach runs at load or at registration, whichever comes later.
// Detach runs once, at the first of: the unload hook (dlclose, before the
// library's static objects are destroyed) or process exit, through an
// at-exit handler registered with the hooks, so that at exit it runs before
// the destructors of every static object built before the registration.

#include <atomic>
#include <mutex>
#include <string>

namespace vellisant::platform {

using LibraryHook = void (*)() noexcept;

class LibraryHooks {
 public:
  constexpr LibraryHooks() noexcept = default;
  LibraryHooks(const LibraryHooks&) = delete;
  LibraryHooks& operator=(const LibraryHooks&) = delete;

  // Meant to be called once. `attach` runs now when the library is loaded
  // already, else when it is; `detach` runs at unload when attach has run.
  // Either may be null.
  void Register(LibraryHook attach, LibraryHook detach) noexcept;
  // Run by the load hook.
  void Loaded() noexcept;
  // Run by the unload hook: sets the unloading flag, then runs detach.
  // Later calls do nothing.
  void Unloading() noexcept;
  // Any thread; true from the start of unloading on.
  bool IsUnloading() const noexcept { return unloading_.load(std::memory_order_acquire); }

 private:
  std::mutex mutex_;
  LibraryHook attach_ = nullptr;
  LibraryHook detach_ = nullptr;
  bool loaded_ = false;
  bool attached_ = false;
  std::atomic<bool> unloading_{false};
};

// The hooks of this library.
void RegisterLibraryHooks(LibraryHook attach, LibraryHook detach) noexcept;
bool IsLibraryUnloading() noexcept;
// For the ELF constructor and destructor only.
void NotifyLibraryLoaded() noexcept;
void NotifyLibraryUnloading() noexcept;

// Absolute path of the file this code is linked into: the plug-in's .so,
// or the program for code linked into one. Empty when unknown.
std::string LibraryPath();

}  // namespace vellisant::platform
