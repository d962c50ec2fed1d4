#pragma once
// The replaceable table of memory functions. A host program of the same
// family hands its own table to the library's initialisation entry, which
// copies it over the global one, so that blocks passing between modules are
// freed by the heap that made them. The framework's own strings and
// containers use the run-time heap directly.
//
// The table is written once, at initialisation, before any other framework
// thread exists, and only read afterwards.

#include <cstddef>

struct MMemoryFunctions {
  using AllocFunction = void* (*)(size_t size);
  using FreeFunction = void (*)(void* block);
  using ReallocFunction = void* (*)(void* block, size_t size);
  using HookFunction = void (*)();

  // Slot order is fixed: other modules read the table by position.
  AllocFunction allocate;
  FreeFunction release;
  ReallocFunction reallocate;
  HookFunction hook4;  // further hooks; empty in the framework
  HookFunction hook5;

  // The defaults, over the run-time heap. Alloc and Realloc throw
  // MException "Out of memory." (translated); Free throws "NULL cannot be
  // released." for a null pointer.
  static void* Alloc(size_t size);
  static void Free(void* block);
  // Size 0 releases the block through the table's release slot (null
  // result); a null block is allocated through the table's allocate slot.
  // A failed resize leaves the block valid.
  static void* Realloc(void* block, size_t size);
  static void EmptyHook() noexcept;
};

// The one global table, starting with the defaults.
extern MMemoryFunctions gMemoryFunctions;

// Copies the five pointers of a host's table into the global table.
void InstallMemoryFunctions(const MMemoryFunctions& table) noexcept;
// Puts the defaults back.
void RestoreDefaultMemoryFunctions() noexcept;
