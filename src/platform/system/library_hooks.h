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

using library_hook = void (*)() noexcept;

class library_hooks {
 public:
  constexpr library_hooks() noexcept = default;
  library_hooks(const library_hooks&) = delete;
  library_hooks& operator=(const library_hooks&) = delete;

  // Meant to be called once. `attach` runs now when the library is loaded
  // already, else when it is; `detach` runs at unload when attach has run.
  // Either may be null.
  void set_hooks(library_hook attach, library_hook detach) noexcept;
  // Run by the load hook.
  void loaded() noexcept;
  // Run by the unload hook: sets the unloading flag, then runs detach.
  // Later calls do nothing.
  void unloading() noexcept;
  // Any thread; true from the start of unloading on.
  bool is_unloading() const noexcept { return unloading_.load(std::memory_order_acquire); }

 private:
  std::mutex mutex_;
  library_hook attach_ = nullptr;
  library_hook detach_ = nullptr;
  bool loaded_ = false;
  bool attached_ = false;
  std::atomic<bool> unloading_{false};
};

// The hooks of this library.
void register_library_hooks(library_hook attach, library_hook detach) noexcept;
bool is_library_unloading() noexcept;
// For the ELF constructor and destructor only.
void notify_library_loaded() noexcept;
void notify_library_unloading() noexcept;

// Absolute path of the file this code is linked into: the plug-in's .so,
// or the program for code linked into one. Empty when unknown.
std::string library_path();

// Loaded files are named by an opaque handle, their load address, in place
// of the system's module handles. The file this code is linked into:
const void* library_handle() noexcept;
// The program that runs (the host).
const void* program_handle() noexcept;
// Absolute path of the loaded file with that handle; empty when unknown.
std::string loaded_file_path(const void* handle);

// A library opened with dlopen: an export by name (null when it has none)
// and the release of the reference.
void* library_symbol(void* library, const char* name) noexcept;
void close_library(void* library) noexcept;

}  // namespace vellisant::platform
