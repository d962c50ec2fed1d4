#pragma once
// Waits for the shape rebuilds a loaded plug-in library has queued on its
// rebuild worker, for tests that drive the built library through a host
// and check what those rebuilds leave.

#include <chrono>

namespace vellisant::test {

// True once every loaded Vellisant.so has finished its queued rebuilds;
// false when no loaded library holds the wait (none is loaded, or it was
// stripped). A worker still busy after `bound` fails the test and ends the
// process: the wait cannot be abandoned while the library may unload.
bool WaitForShapeRebuilds(std::chrono::seconds bound = std::chrono::seconds(60));

}  // namespace vellisant::test
