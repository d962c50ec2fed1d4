#pragma once
// The probe library of the module tests: the plug-in's real load and unload
// hooks and exports, the module code, and a module class that reports each
// step of its life to a recorder the test installs. Shared by the library
// and the tests that load it.

#include <cstddef>
#include <cstdint>

class MModule;
struct MMemoryFunctions;
class MSynchronizer;

struct ProbeState {
  const void* instanceHandle;  // what the attach hook stored
  bool sse;
  bool sse2;
  bool detaching;
  bool freeTypeOpen;
  MModule* module;
  const MMemoryFunctions* memoryFunctions;  // the library's table
  void* (*allocate)(size_t);                // its first slot
  const MSynchronizer* globalLock;
};

using ProbeRecorder = void (*)(const char* step);

// The exports besides CorlithDLLInitialize, by name.
extern "C" {
using ProbeSetRecorderFunction = void (*)(ProbeRecorder recorder);
using ProbeGetStateFunction = void (*)(ProbeState* state);
using ProbeInitializeLibraryOnceFunction = void (*)();
using ProbeDeleteModuleInstanceFunction = void (*)();
using ProbeLoadGlobalResourcesFunction = void (*)(const uint8_t* data, uint32_t size);
}
