#pragma once
// The framework's static locks that belong to no single object. The
// global lock and the random state have their own headers; all of them live
// from load to unload. The locks are constant-initialised, ready before any
// dynamic initialiser runs.

#include "foundation/threads/MLock.h"

// Taken by the effect adapter's modulators and multiparameters.
MLock& GetModulatorsGlobalLock() noexcept;
MLock& GetMultiParametersGlobalLock() noexcept;
