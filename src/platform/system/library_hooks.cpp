#include "platform/system/library_hooks.h"

#include "platform/system/process.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <link.h>
#include <sys/auxv.h>
#include <type_traits>
#include <unistd.h>

extern "C" {
int __cxa_atexit(void (*function)(void*), void* argument, void* dso);
extern void* __dso_handle;
}

namespace vellisant::platform {

namespace {

// Constant-initialised and never destroyed, so the hooks work whenever the
// loader runs them relative to other static objects.
constinit library_hooks the_hooks;
static_assert(std::is_trivially_destructible_v<library_hooks>);

void unload_at_exit(void*) { the_hooks.unloading(); }

std::string real_path(const char* path) {
  char resolved[PATH_MAX];
  if (::realpath(path, resolved) == nullptr) return std::string();
  return resolved;
}

}  // namespace

void library_hooks::set_hooks(library_hook attach, library_hook detach) noexcept {
  bool run_attach = false;
  {
    std::lock_guard lock(mutex_);
    attach_ = attach;
    detach_ = detach;
    if (loaded_ && !attached_ && !is_unloading()) run_attach = attached_ = true;
  }
  if (run_attach && attach != nullptr) attach();
}

void library_hooks::loaded() noexcept {
  library_hook attach = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (loaded_) return;
    loaded_ = true;
    if ((attach_ == nullptr && detach_ == nullptr) || is_unloading()) return;
    attached_ = true;
    attach = attach_;
  }
  if (attach != nullptr) attach();
}

void library_hooks::unloading() noexcept {
  library_hook detach = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (unloading_.exchange(true, std::memory_order_acq_rel)) return;
    if (attached_) detach = detach_;
  }
  if (detach != nullptr) detach();
}

void register_library_hooks(library_hook attach, library_hook detach) noexcept {
  static std::once_flag at_exit;
  std::call_once(at_exit, [] { __cxa_atexit(&unload_at_exit, nullptr, &__dso_handle); });
  the_hooks.set_hooks(attach, detach);
}

bool is_library_unloading() noexcept { return the_hooks.is_unloading(); }

void notify_library_loaded() noexcept { the_hooks.loaded(); }

void notify_library_unloading() noexcept {
  the_hooks.unloading();
  collect_ended_programs();
}

std::string library_path() { return loaded_file_path(library_handle()); }

const void* library_handle() noexcept {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<const void*>(&library_path), &info) == 0) return nullptr;
  return info.dli_fbase;
}

const void* program_handle() noexcept {
  // The program headers lie in the program's first loaded segment.
  Dl_info info{};
  const auto headers = reinterpret_cast<const void*>(::getauxval(AT_PHDR));
  if (headers == nullptr || ::dladdr(headers, &info) == 0) return nullptr;
  return info.dli_fbase;
}

std::string loaded_file_path(const void* handle) {
  if (handle == nullptr) return std::string();
  Dl_info info{};
  link_map* map = nullptr;
  if (::dladdr1(handle, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 || map == nullptr ||
      info.dli_fbase != handle) {
    return std::string();
  }
  // The program's own entry has no name in the loader's list.
  if (map->l_name == nullptr || map->l_name[0] == '\0') return real_path("/proc/self/exe");
  return real_path(map->l_name);
}

void* library_symbol(void* library, const char* name) noexcept {
  if (library == nullptr || name == nullptr) return nullptr;
  return ::dlsym(library, name);
}

void close_library(void* library) noexcept {
  if (library != nullptr) ::dlclose(library);
}

}  // namespace vellisant::platform
