#pragma once
// How the library enters and leaves the process, and how its one module
// object comes into being and goes.
//
// Start-up: when the library is loaded its static objects register the
// built-in resource pack and then the load and unload hooks; the attach
// hook stores the library's instance handle. The first plug-in entry calls
// InitializeLibraryOnce, a host program of the same family calls the
// exported CorlithDLLInitialize (InitializeLibraryForHost) instead: either
// creates the module (MCreateModuleInstance) and initialises it.
// Shut-down: the host integration calls DeleteModuleInstance when its last
// plug-in instance goes; the detach hook, at unload or process exit, sets
// the process-detaching flag and deletes a module still there.

#include "foundation/MMemoryFunctions.h"
#include "foundation/MString.h"
#include "foundation/threads/MLock.h"
#include "streams/module/MModule.h"

#include <cstdint>

// What a loading program of the same family hands to CorlithDLLInitialize.
// Field order is fixed: the record crosses library boundaries.
struct MSharedServices {
  MMemoryFunctions* memoryFunctions;
  MSynchronizer* globalLock;
  MString name;  // the library as the loader knows it
};

// The module singleton; null before start-up and after shut-down.
MModule* GetModuleInstance() noexcept;

// The product installs the factory of its module class; without one a
// plain MModule is made.
using MModuleFactory = MModule* (*)();
void SetModuleFactory(MModuleFactory factory) noexcept;

// Creates the module, gives it the library's instance handle (the program's
// when the library has none) and makes it the singleton. Nothing leaves it:
// on a failure no singleton exists.
void MCreateModuleInstance() noexcept;

// Any number of times, from any thread: the first call creates the module,
// loads the built-in pack and initialises the module, under a lock of its
// own. Throws "Could not acquire mutex." when that lock cannot be taken.
void InitializeLibraryOnce();

// The body of the exported CorlithDLLInitialize: takes over the caller's
// memory functions and global lock (on every call; null ones leave the
// library's own), then answers the singleton, creating, naming and
// initialising it first when there is none. Null when no module could be
// made or the record is null. Never throws; takes no lock (the loading
// program calls it from one thread before it uses the library).
MModule* InitializeLibraryForHost(const MSharedServices* services) noexcept;

// Deletes the singleton, if any; the singleton still points at the module
// while its destructor runs, and is null afterwards in every case.
void DeleteModuleInstance() noexcept;

// Registers the built-in pack (a later registration replaces an earlier
// one). The bytes must live as long as the library.
void MLoadGlobalResources(const uint8_t* data, uint32_t size) noexcept;
// Loads the registered pack, in place, into the singleton's resources; a
// pack that cannot be read leaves them empty. Never throws.
void LoadGlobalResourcePack() noexcept;

// The handle the attach hook stored; null in a program that is not a
// loaded library.
MInstanceHandle GetLibraryInstanceHandle() noexcept;
// True from the start of the library's unloading on.
bool IsProcessDetaching() noexcept;
