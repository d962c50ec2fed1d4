/*
 * Keeps the GUI thread's id in one atomic, where a default-constructed id means none is set.
 */
#include "foundation/threads/MGuiThread.h"

#include <atomic>

namespace {

static_assert(std::atomic<std::thread::id>::is_always_lock_free);
std::atomic<std::thread::id> gGuiThread{};  // none: no window system

}  // namespace

bool IsGuiThread() noexcept {
  // Loaded once, so both tests below judge the same id even if another thread sets or releases it
  // meanwhile.
  const std::thread::id gui = gGuiThread.load(std::memory_order_acquire);
  return gui != std::thread::id() && gui == std::this_thread::get_id();
}

bool HasGuiThread() noexcept { return gGuiThread.load(std::memory_order_acquire) != std::thread::id(); }

void SetGuiThread() noexcept { gGuiThread.store(std::this_thread::get_id(), std::memory_order_release); }

void ReleaseGuiThread(std::thread::id thread) noexcept {
  gGuiThread.compare_exchange_strong(thread, std::thread::id(), std::memory_order_acq_rel);
}
