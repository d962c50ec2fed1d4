/*
 * Calls the library's internal wait on a helper thread, so that the calling thread can give up
 * after a bound.
 */
#include "support/ShapeRebuilds.h"

#include "support/HiddenSymbols.h"

#include <cstdlib>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace vellisant::test {

bool WaitForShapeRebuilds(std::chrono::seconds bound) {
  // MSignalGeneratorRebuilder::WaitIdle()
  const std::vector<void*> waits = FindHiddenFunctions("Vellisant.so", "_ZN25MSignalGeneratorRebuilder8WaitIdleEv");
  if (waits.empty()) return false;
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  std::thread waiter([&waits, done = std::move(done)]() mutable {
    // Called with no object and no arguments, one library after another, all within the one bound.
    for (void* wait : waits) reinterpret_cast<void (*)()>(wait)();
    done.set_value();
  });
  if (finished.wait_for(bound) != std::future_status::ready) {
    ADD_FAILURE() << "the plug-in's shape rebuilds did not finish within " << bound.count() << " s";
    // _Exit runs no destructors; that of the still joinable thread would call std::terminate.
    std::_Exit(1);
  }
  waiter.join();
  return true;
}

}  // namespace vellisant::test
